/*
 * Measures text with TextMetrics at the canvas resolution, rounded to whole pixels, and reports
 * only resolution and colour count as device capabilities.
 */
#include "platform/draw/NullCanvas.h"

#include "platform/draw/TextMetrics.h"

#include <cmath>

namespace vp {

int NullCanvas::TextWidth(const QString& text) { return WholePixels(TextMetrics(m_font, m_dpi).Width(text)); }

int NullCanvas::TextHeight(const QString&) { return WholePixels(TextMetrics(m_font, m_dpi).Height()); }

int NullCanvas::DeviceCaps(DeviceCap cap) const
{
    switch (cap) {
    case DeviceCap::LogPixelsX:
    case DeviceCap::LogPixelsY: return int(std::lround(m_dpi));
    // Reported as -1, like PainterCanvas for deep-colour devices.
    case DeviceCap::NumColors: return -1;
    default: return 0;
    }
}

}  // namespace vp
