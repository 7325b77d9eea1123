/*
 * TVmFrame holds a border's colour, pen style, width in points and a switch for each side, and
 * draws the switched-on sides as filled strips; each setter invalidates the owning control so it
 * repaints. TVmBasePanel is a control with its own frame and zoom. It pushes a zoom change down to
 * nested panels and to the TVmPrintableSize child of each other control. When a child is inserted,
 * it gives that child's size object the panel's report, units and zoom, then syncs it.
 */
#include "library/Vellum/Vellum.h"

#include "platform/draw/Canvas.h"
#include "platform/core/Rounding.h"
#include "platform/core/LengthUnits.h"

// ---------------------------------------------------------------------------------------------
// TVmFrame
// ---------------------------------------------------------------------------------------------

TVmFrame::TVmFrame(vp::Control* control) : vp::Persistent(control), m_control(control) {}

void TVmFrame::Changed() const
{
    // A frame without a control changes silently, with no repaint.
    if (m_control)
        m_control->Invalidate();
}

void TVmFrame::SetColor(const QColor& color)
{
    m_color = color;
    Changed();
}

void TVmFrame::SetDraw(int side, bool on)
{
    // An out-of-range side is ignored and triggers no repaint.
    if (side < SideTop || side > SideRight)
        return;
    m_draw[side] = on;
    Changed();
}

void TVmFrame::SetStyle(TPenStyle style)
{
    m_style = style;
    Changed();
}

// The width is in points. DrawFrame treats -1 as a one-pixel hairline and 0 as no line at all.
void TVmFrame::SetWidth(int width)
{
    m_width = width;
    Changed();
}

bool TVmFrame::HasLines() const
{
    return m_draw[SideTop] || m_draw[SideBottom] || m_draw[SideLeft] || m_draw[SideRight];
}

void TVmFrame::ApplyPen(vp::Canvas& canvas) const
{
    vp::Pen pen;
    pen.width = 1;
    pen.style = vp::PenStyle(int(m_style));
    pen.color = m_color;
    canvas.SetPen(pen);
}

void TVmFrame::DrawFrame(vp::Canvas& canvas, const QRect& rect, long double xScale,
                         long double yScale) const
{
    // Points to tenths of a millimetre (254 per inch, 72 points per inch), then to pixels.
    long long tV =
        vp::RoundHalfEven(xScale / vp::units::PointsPerInch * vp::units::TenthsMMPerInch * m_width);
    // tV is the thickness of the left and right strips and uses xScale; tH is the thickness of the
    // top and bottom strips and uses yScale. Example: at 96 dpi with no zoom, the scale is about
    // 0.378 pixels per tenth mm, so a 2-point frame gives 0.378 / 72 * 254 * 2 ≈ 2.67, which
    // rounds to 3 pixels.
    long long tH =
        vp::RoundHalfEven(yScale / vp::units::PointsPerInch * vp::units::TenthsMMPerInch * m_width);
    // A hairline stays visible however small the scale.
    if ((tV < 1 && m_width >= 1) || m_width == -1)
        tV = 1;
    if ((tH < 1 && m_width >= 1) || m_width == -1)
        tH = 1;

    canvas.SetBrush(vp::Brush{m_color, vp::BrushStyle::Solid});
    ApplyPen(canvas);

    const int left = rect.left();
    const int top = rect.top();
    // right and bottom are exclusive, one past the last pixel; fill converts back to inclusive
    // QRect corners by subtracting 1.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    auto fill = [&canvas](long long l, long long t, long long r, long long b) {
        // A strip of zero or negative thickness, as with width 0, is skipped.
        if (r > l && b > t)
            canvas.FillRect(QRect(QPoint(int(l), int(t)), QPoint(int(r) - 1, int(b) - 1)));
    };
    if (m_draw[SideTop])
        fill(left, top, right, top + tH);
    if (m_draw[SideBottom])
        fill(left, bottom - tH, right, bottom);
    if (m_draw[SideLeft])
        fill(left, top, left + tV, bottom);
    if (m_draw[SideRight])
        fill(right - tV, top, right, bottom);

    // The brush is left clear afterwards, so later shape calls on the canvas draw outlines only.
    vp::Brush clear = canvas.GetBrush();
    clear.style = vp::BrushStyle::Clear;
    canvas.SetBrush(clear);
}

// ---------------------------------------------------------------------------------------------
// TVmBasePanel
// ---------------------------------------------------------------------------------------------

TVmBasePanel::TVmBasePanel(vp::Component* owner)
    : vp::Control(owner), m_frame(new TVmFrame(this))
{
    SetControlColor(Qt::white);
}

TVmPrintableSize* TVmBasePanel::PrintableSizeOf(vp::Control* control)
{
    // Panels return null here because SetZoom handles them by recursion. Any other control yields
    // its direct TVmPrintableSize child, or null if it has none.
    if (!control || qobject_cast<TVmBasePanel*>(control))
        return nullptr;
    return control->findChild<TVmPrintableSize*>(QString(), Qt::FindDirectChildrenOnly);
}

void TVmBasePanel::SetZoom(int zoom)
{
    // A zoom of 0 is ignored and leaves the current zoom and the children unchanged.
    if (zoom == 0)
        return;
    m_zoom = zoom;
    // Iterates over a copy of the child list, so the loop does not depend on the live list while
    // children are synced.
    for (vp::Control* child : std::vector<vp::Control*>(ControlList())) {
        if (auto* panel = qobject_cast<TVmBasePanel*>(child)) {
            panel->SetZoom(zoom);
        } else if (TVmPrintableSize* size = PrintableSizeOf(child)) {
            size->SetZoom(zoom);
            size->SyncControl();
        }
    }
}

void TVmBasePanel::ControlInserted(vp::Control* child)
{
    if (TVmPrintableSize* size = PrintableSizeOf(child)) {
        // The size object gets its report, units and zoom before SyncControl, so it syncs with the
        // panel's settings.
        size->SetOwnerReport(PanelReport());
        size->SetUnits(PanelUnits());
        size->SetZoom(m_zoom);
        size->SyncControl();
    }
}
