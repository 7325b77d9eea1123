#pragma once

#include "platform/core/Component.h"
#include "platform/gui/Font.h"

#include <QColor>
#include <QRect>

#include <vector>

namespace vp {

// A component shown on a surface: it has a display parent (separate from its owner) with an
// ordered list of child controls, pixel bounds relative to the parent, a colour and a font that
// follows the parent's while ParentFont is set. Destroying a control destroys its child
// controls, whoever owns them.
class Control : public Component {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    VM_DEFAULT(Visible, "true")

public:
    explicit Control(Component* owner = nullptr);
    ~Control() override;

    Control* Parent() const { return m_parent; }
    // Re-parents: leaves the old parent's list (ControlRemoved there) and joins the end of the
    // new one's (ControlInserted there). nullptr detaches.
    virtual void SetParent(Control* parent);
    int ControlCount() const { return int(m_controls.size()); }
    Control* Controls(int index) const { return m_controls.at(size_t(index)); }
    const std::vector<Control*>& ControlList() const { return m_controls; }
    // Moves a child to a new index in the list (display order).
    void SetChildIndex(Control* child, int index);
    bool ContainsControl(const Control* control) const;

    int Left() const { return m_bounds.left(); }
    int Top() const { return m_bounds.top(); }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    QRect BoundsRect() const { return m_bounds; }
    QRect ClientRect() const { return QRect(0, 0, Width(), Height()); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ControlEnabled() const { return m_enabled; }
    void SetControlEnabled(bool enabled);

    QColor ControlColor() const { return m_color; }
    void SetControlColor(const QColor& color);

    vp::Font* ControlFont() const { return m_font; }
    bool ParentFontFlag() const { return m_parentFont; }
    void SetParentFontFlag(bool on);

    // Asks for a repaint; does nothing unless a surface shows the control.
    virtual void Invalidate() {}

protected:
    virtual void ControlInserted(Control* child) { Q_UNUSED(child); }
    virtual void ControlRemoved(Control* child) { Q_UNUSED(child); }
    virtual void BoundsChanged(const QRect& old) { Q_UNUSED(old); }
    virtual void FontChanged() {}
    // Called on the parent's children when the parent's font changes.
    void ParentFontChanged();

private:
    void OwnFontChanged();

    Control* m_parent = nullptr;
    std::vector<Control*> m_controls;
    QRect m_bounds{0, 0, 0, 0};
    QColor m_color = Qt::white;
    vp::Font* m_font;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_parentFont = true;
    bool m_syncingFont = false;
};

}  // namespace vp
