#pragma once

#include "platform/gui/Font.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace vp {

class Picture;

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };
enum class BrushStyle { Solid = 0, Clear = 1 };

struct Pen {
    QColor color = Qt::black;
    int width = 1;  // device pixels
    PenStyle style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    QColor color = Qt::white;
    BrushStyle style = BrushStyle::Solid;
    bool operator==(const Brush&) const = default;
};

// Text alignment flags, with the platform's values.
enum TextAlignFlag : unsigned {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_RTLREADING = 256,
};

enum class DeviceCap {
    LogPixelsX,      // pixels per inch, horizontal
    LogPixelsY,      // pixels per inch, vertical
    PhysicalWidth,   // whole sheet, device pixels
    PhysicalHeight,
    PhysicalOffsetX,  // unprintable margin, device pixels
    PhysicalOffsetY,
    HorzRes,  // printable area, device pixels
    VertRes,
    NumColors,  // -1 for true colour
};

// The drawing surface every output goes through: screen, images, PDF, printers and recorded
// pages. Coordinates are integer device pixels. The pen, brush and font are state, as on the
// platform's canvas: set them, then draw.
class Canvas {
public:
    virtual ~Canvas() = default;

    const Pen& GetPen() const { return m_pen; }
    void SetPen(const Pen& pen) { m_pen = pen; }
    const Brush& GetBrush() const { return m_brush; }
    void SetBrush(const Brush& brush) { m_brush = brush; }
    const FontSpec& GetFont() const { return m_font; }
    // Later text uses a copy of the font; the size in points is scaled by LogPixelsY.
    void SetFont(const FontSpec& font) { m_font = font; }

    void SetTransparentBackground(bool transparent) { m_transparent = transparent; }
    bool TransparentBackground() const { return m_transparent; }
    void SetTextAlign(unsigned flags) { m_textAlign = flags; }
    unsigned TextAlign() const { return m_textAlign; }

    virtual void MoveTo(int x, int y) { m_penPos = QPoint(x, y); }
    QPoint PenPos() const { return m_penPos; }
    virtual void LineTo(int x, int y) = 0;
    // Outline in the pen, interior in the brush, inside the given corners (right and bottom
    // exclusive, as on the platform).
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // Interior in the brush only.
    virtual void FillRect(const QRect& rect) = 0;

    // Extent of a string in device pixels in the current font. The height of "W" is the line
    // height of printables.
    virtual int TextWidth(const QString& text) = 0;
    virtual int TextHeight(const QString& text) = 0;
    // Draws `text` with its reference point at (x, y) by TextAlign (top reference), optionally
    // clipped to `clip`. Every character is placed at the advance layout measured.
    virtual void ExtTextOut(int x, int y, const QString& text, const QRect* clip = nullptr) = 0;
    // Draws `text` at (x, y), clipped to `rect` (design surface).
    virtual void TextRect(const QRect& rect, int x, int y, const QString& text) = 0;

    virtual void IntersectClipRect(const QRect& rect) = 0;
    virtual void RemoveClip() = 0;

    // Draws a picture scaled into `rect`.
    virtual void StretchDraw(const QRect& rect, const Picture& picture) = 0;

    // Palettes: true-colour targets have nothing to do.
    virtual void SelectPalette() {}
    virtual void RealizePalette() {}

    virtual int DeviceCaps(DeviceCap cap) const = 0;

protected:
    Pen m_pen;
    Brush m_brush;
    FontSpec m_font;
    QPoint m_penPos;
    unsigned m_textAlign = TA_LEFT;
    bool m_transparent = false;
};

}  // namespace vp
