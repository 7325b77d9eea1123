#pragma once

// The border lines of a band, a printable or the printable area of a page.

#include "platform/gui/Control.h"
#include "platform/core/Persistent.h"
#include "library/Vellum/VmReportTypes.h"

#include <QColor>
#include <QRect>

namespace vp {
class Canvas;
}

// Up to four border lines around a band, a printable or the printable area of a page.
class TVmFrame : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool DrawTop READ DrawTop WRITE SetDrawTop)
    Q_PROPERTY(bool DrawBottom READ DrawBottom WRITE SetDrawBottom)
    Q_PROPERTY(bool DrawLeft READ DrawLeft WRITE SetDrawLeft)
    Q_PROPERTY(bool DrawRight READ DrawRight WRITE SetDrawRight)
    Q_PROPERTY(VmEngine::TPenStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    VM_DEFAULT(Color, "#000000")
    VM_DEFAULT(DrawTop, "false")
    VM_DEFAULT(DrawBottom, "false")
    VM_DEFAULT(DrawLeft, "false")
    VM_DEFAULT(DrawRight, "false")
    VM_DEFAULT(Style, "psSolid")
    VM_DEFAULT(Width, "1")

public:
    enum Side { SideTop, SideBottom, SideLeft, SideRight };
    explicit TVmFrame(vp::Control* control);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    bool DrawTop() const { return m_draw[SideTop]; }
    void SetDrawTop(bool on) { SetDraw(SideTop, on); }
    bool DrawBottom() const { return m_draw[SideBottom]; }
    void SetDrawBottom(bool on) { SetDraw(SideBottom, on); }
    bool DrawLeft() const { return m_draw[SideLeft]; }
    void SetDrawLeft(bool on) { SetDraw(SideLeft, on); }
    bool DrawRight() const { return m_draw[SideRight]; }
    void SetDrawRight(bool on) { SetDraw(SideRight, on); }
    void SetDraw(int side, bool on);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    // Points (1/72 inch); -1 means one device pixel.
    int Width() const { return m_width; }
    void SetWidth(int width);

    bool HasLines() const;
    // Width 1 in the frame's style and colour.
    void ApplyPen(vp::Canvas& canvas) const;
    // Draws the lines inside `rect`; the scales are device pixels per tenth of a millimetre.
    void DrawFrame(vp::Canvas& canvas, const QRect& rect, long double xScale,
                   long double yScale) const;

    vp::Control* ControlOf() const { return m_control; }

private:
    void Changed() const;

    vp::Control* m_control;
    QColor m_color = Qt::black;
    bool m_draw[4] = {false, false, false, false};
    TPenStyle m_style = psSolid;
    int m_width = 1;
};
