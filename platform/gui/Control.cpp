/*
 * Keeps the display tree of controls: each control lists its children in display order and points
 * at its parent. Re-parenting, bounds, visibility, enabled state and colour call their hooks or
 * Invalidate only when the value actually changes. A font change reaches every child whose
 * ParentFont flag is set, and setting a font directly clears that flag.
 */
#include "platform/gui/Control.h"

#include <algorithm>

namespace vp {

Control::Control(Component* owner) : Component(owner), m_font(new vp::Font(this))
{
    connect(m_font, &vp::Font::Changed, this, [this] { OwnFontChanged(); });
}

Control::~Control()
{
    BeginDestroy();
    // Each child's destructor calls SetParent(nullptr), which erases it from this list, so the
    // loop ends once the list is empty.
    while (!m_controls.empty())
        delete m_controls.back();  // its destructor leaves our list
    SetParent(nullptr);
}

void Control::SetParent(Control* parent)
{
    // Re-parenting to the current parent, or to the control itself, does nothing.
    if (parent == m_parent || parent == this)
        return;
    if (m_parent) {
        Control* old = m_parent;
        auto& list = old->m_controls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The link is cleared before ControlRemoved, so that hook sees a detached child.
        m_parent = nullptr;
        old->ControlRemoved(this);
    }
    if (parent) {
        m_parent = parent;
        parent->m_controls.push_back(this);
        // The inherited font is copied before ControlInserted, so that hook sees the child with
        // its new font.
        if (m_parentFont)
            ParentFontChanged();
        parent->ControlInserted(this);
    }
}

void Control::SetChildIndex(Control* child, int index)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), child);
    if (it == m_controls.end())
        return;
    m_controls.erase(it);
    // Clamped after erasing: with three children, moving one to index 10 puts it last, at index 2.
    index = std::clamp(index, 0, int(m_controls.size()));
    m_controls.insert(m_controls.begin() + index, child);
}

bool Control::ContainsControl(const Control* control) const
{
    // The walk starts at the control itself, so a control counts as containing itself.
    for (const Control* c = control; c; c = c->m_parent)
        if (c == this)
            return true;
    return false;
}

void Control::SetBounds(int left, int top, int width, int height)
{
    QRect next(left, top, width, height);
    if (next == m_bounds)
        return;
    QRect old = m_bounds;
    m_bounds = next;
    BoundsChanged(old);
}

void Control::SetVisible(bool visible)
{
    if (visible != m_visible) {
        m_visible = visible;
        Invalidate();
    }
}

void Control::SetControlEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Invalidate();
    }
}

void Control::SetControlColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        Invalidate();
    }
}

void Control::SetParentFontFlag(bool on)
{
    if (on == m_parentFont)
        return;
    m_parentFont = on;
    if (on)
        ParentFontChanged();
}

void Control::ParentFontChanged()
{
    if (!m_parent || !m_parentFont)
        return;
    // The flag tells OwnFontChanged that this change came from the parent, so inheritance stays
    // on.
    m_syncingFont = true;
    m_font->SetSpec(m_parent->m_font->Spec());  // OwnFontChanged passes it on
    m_syncingFont = false;
}

void Control::OwnFontChanged()
{
    // A font set directly (not copied from the parent) ends the inheritance.
    if (!m_syncingFont)
        m_parentFont = false;
    FontChanged();
    // Each child with ParentFont set copies this font and passes it on in turn, so the change
    // reaches the whole inheriting subtree.
    for (Control* c : m_controls)
        c->ParentFontChanged();
    Invalidate();
}

}  // namespace vp
