#pragma once

#include "platform/draw/Canvas.h"
#include "platform/core/LengthUnits.h"

#include <memory>

class QPainter;
class QPaintDevice;

namespace vp {

// What a device tells about itself through DeviceCaps.
struct DeviceInfo {
    double dpiX = units::StandardDpi;
    double dpiY = units::StandardDpi;
    int physicalWidth = 0;  // the whole sheet, device pixels
    int physicalHeight = 0;
    int offsetX = 0;  // unprintable margins, device pixels
    int offsetY = 0;
    int horzRes = 0;  // printable area, device pixels
    int vertRes = 0;
    int numColors = -1;

    // Resolution and size as the paint device reports them, no unprintable margins.
    static DeviceInfo FromPaintDevice(const QPaintDevice& device);
};

// A canvas that draws with QPainter: images (PNG), PDF through QPdfWriter, printers and
// windows. One canvas pixel is one device pixel of the painter's coordinates. Text is measured
// as on every other canvas (TextMetrics at this device's resolution) and each character is
// placed at its measured advance, so PDF text stays text and lines keep their measured width.
class PainterCanvas : public Canvas {
public:
    // Begins a painter of its own on `device`; it ends when the canvas is destroyed.
    PainterCanvas(QPaintDevice& device, const DeviceInfo& info);
    // Draws with a painter begun elsewhere, leaving its state as it found it.
    PainterCanvas(QPainter& painter, const DeviceInfo& info);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    QPainter& Painter() { return *m_painter; }
    const DeviceInfo& Info() const { return m_info; }

    void LineTo(int x, int y) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void FillRect(const QRect& rect) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void ExtTextOut(int x, int y, const QString& text, const QRect* clip = nullptr) override;
    void TextRect(const QRect& rect, int x, int y, const QString& text) override;
    void IntersectClipRect(const QRect& rect) override;
    void RemoveClip() override;
    void StretchDraw(const QRect& rect, const Picture& picture) override;
    int DeviceCaps(DeviceCap cap) const override;

private:
    void Prepare();
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter;
    DeviceInfo m_info;
    bool m_clipped = false;
};

}  // namespace vp
