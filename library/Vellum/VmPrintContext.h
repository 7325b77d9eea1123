#pragma once

// What a printable prints with: the canvas of the current page (none while a run only lays
// out texts), the mapping from page units to device pixels, the export that receives the
// texts, and the band whose room a stretching printable grows into. The run makes one for
// each print; a printable needs nothing else of the report to print.

#include "platform/core/Alignment.h"
#include "platform/gui/Font.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QVariant>

namespace vp {
class Canvas;
}
class TVmPrinter;
class TVmExportFilter;
class TVmCustomBand;
class TVmFrame;

class TVmPrintContext {
public:
    // `device` maps units (and draws when `draw`); `band` is null for a printable placed on
    // the report itself.
    TVmPrintContext(TVmPrinter* device, bool draw, TVmExportFilter* textSink,
                    TVmCustomBand* band);

    // The current page's canvas; null when nothing is drawn.
    vp::Canvas* Canvas() const;
    bool Drawing() const { return Canvas() != nullptr; }
    TVmPrinter* Device() const { return m_device; }
    TVmExportFilter* TextSink() const { return m_textSink; }
    TVmCustomBand* Band() const { return m_band; }

    int ToDeviceX(long double x) const;
    int ToDeviceY(long double y) const;
    // Device rectangle of the box from (left, top), `width` by `height` in page units.
    QRect DeviceRect(long double left, long double top, long double width,
                     long double height) const;
    long double ScaleX() const;
    long double ScaleY() const;

    // Room for the band to grow by `x` below what it has grown already.
    bool CanGrowBy(long double x) const;
    // Grows the band; `total` and `grown` are the printable's own.
    void GrowBy(long double x, long double& total, bool& grown) const;

    // One line of text with its top-left, top-right or top-centre reference point at (x, y) in
    // page units, as `alignment` says: drawn in the canvas's current font and alignment when
    // drawing, and handed to the export, with the number or date it shows when `value` holds
    // one.
    void Text(long double x, long double y, const vp::FontSpec& font, const QColor& color,
              TAlignment alignment, const QString& line, const QVariant& value = {}) const;
    // The frame's lines around the box, when drawing.
    void DrawFrame(const TVmFrame& frame, long double left, long double top, long double width,
                   long double height) const;

private:
    TVmPrinter* m_device;
    bool m_draw;
    TVmExportFilter* m_textSink;
    TVmCustomBand* m_band;
};
