/*
 * Forwards drawing, coordinate conversion and band growth to an optional output device and an
 * optional band, and sends text to an optional export sink. With drawing off, the canvas is null,
 * so text reaches only the sink. With no device, coordinates come out 0 and scales 1.
 */
#include "library/Vellum/VmPrintContext.h"

#include "platform/draw/Canvas.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "library/Vellum/Vellum.h"

TVmPrintContext::TVmPrintContext(TVmPrinter* device, bool draw, TVmExportFilter* textSink,
                                 TVmCustomBand* band)
    : m_device(device), m_draw(draw), m_textSink(textSink), m_band(band)
{
}

vp::Canvas* TVmPrintContext::Canvas() const
{
    // Asked each time: a band continued on the next page draws on that page's canvas.
    return m_draw && m_device ? m_device->Canvas() : nullptr;
}

int TVmPrintContext::ToDeviceX(long double x) const
{
    return m_device ? m_device->ToDeviceX(x) : 0;
}

int TVmPrintContext::ToDeviceY(long double y) const
{
    return m_device ? m_device->ToDeviceY(y) : 0;
}

QRect TVmPrintContext::DeviceRect(long double left, long double top, long double width,
                                  long double height) const
{
    const int l = ToDeviceX(left);
    const int t = ToDeviceY(top);
    // Both edges are converted and their difference taken, so rectangles sharing an edge get the
    // same device coordinate there. For example, left 10 and width 5 gives ToDeviceX(15) -
    // ToDeviceX(10).
    return QRect(l, t, ToDeviceX(left + width) - l, ToDeviceY(top + height) - t);
}

long double TVmPrintContext::ScaleX() const
{
    return m_device ? m_device->ScaleX() : 1;
}

long double TVmPrintContext::ScaleY() const
{
    return m_device ? m_device->ScaleY() : 1;
}

// Without a band, nothing can grow.
bool TVmPrintContext::CanGrowBy(long double x) const
{
    return m_band && m_band->CanGrowBy(x);
}

void TVmPrintContext::GrowBy(long double x, long double& total, bool& grown) const
{
    if (m_band)
        m_band->GrowBy(x, total, grown);
}

void TVmPrintContext::Text(long double x, long double y, const vp::FontSpec& font,
                           const QColor& color, TAlignment alignment, const QString& line,
                           const QVariant& value) const
{
    // An empty line draws nothing but still reaches the sink below.
    if (vp::Canvas* canvas = Canvas(); canvas && !line.isEmpty())
        canvas->ExtTextOut(ToDeviceX(x), ToDeviceY(y), line);
    if (!m_textSink)
        return;
    // A valid value means a data field, so the sink gets the value along with its formatted line.
    if (value.isValid())
        m_textSink->PlaceValue(x, y, font, color, alignment, line, value);
    else
        m_textSink->PlaceText(x, y, font, color, alignment, line);
}

void TVmPrintContext::DrawFrame(const TVmFrame& frame, long double left, long double top,
                                long double width, long double height) const
{
    if (vp::Canvas* canvas = Canvas())
        frame.DrawFrame(*canvas, DeviceRect(left, top, width, height), ScaleX(), ScaleY());
}
