/*
 * Implements the painter-backed canvas. It turns Pen and Brush values into QPen and QBrush, insets
 * outlines by half the pen width, and places text from TextMetrics advances scaled by the
 * horizontal-to-vertical resolution ratio. Prepare saves the painter state twice: the destructor
 * restores the outer save to return the caller's state. The inner layer holds clipping, so
 * RemoveClip restores and saves it again to drop every clip at once. Render hints live in that
 * layer and must be set again after each such restore.
 */
#include "platform/draw/PainterCanvas.h"

#include "platform/draw/Picture.h"
#include "platform/draw/TextMetrics.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace vp {

DeviceInfo DeviceInfo::FromPaintDevice(const QPaintDevice& device)
{
    DeviceInfo info;
    info.dpiX = device.logicalDpiX() > 0 ? device.logicalDpiX() : units::StandardDpi;
    info.dpiY = device.logicalDpiY() > 0 ? device.logicalDpiY() : units::StandardDpi;
    info.physicalWidth = info.horzRes = device.width();
    info.physicalHeight = info.vertRes = device.height();
    // Below 24 bits the count is 2 to the power of the depth, so 8 bits gives 256; 24 bits or more
    // gives -1.
    info.numColors = device.depth() >= 24 ? -1 : (1 << std::min(device.depth(), 24));
    return info;
}

namespace {

// The geometry shared with the metafile recorder: outlines lie inside the given corners, so
// the pen's centre line is half a pen width in from them; lines run through pixel centres.
double PenWidth(const Pen& pen) { return pen.style == PenStyle::Clear ? 0.0 : double(std::max(1, pen.width)); }

// Clear pens draw nothing; other widths are at least 1, with round caps and joins, and styles not
// listed stay solid.
QPen MakePen(const Pen& p)
{
    if (p.style == PenStyle::Clear)
        return Qt::NoPen;
    QPen pen(p.color, std::max(1, p.width));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (p.style) {
    case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    return pen;
}

QBrush MakeBrush(const Brush& b) { return b.style == BrushStyle::Clear ? QBrush(Qt::NoBrush) : QBrush(b.color); }

}  // namespace

PainterCanvas::PainterCanvas(QPaintDevice& device, const DeviceInfo& info)
    : m_ownPainter(std::make_unique<QPainter>(&device)), m_painter(m_ownPainter.get()), m_info(info)
{
    Prepare();
}

PainterCanvas::PainterCanvas(QPainter& painter, const DeviceInfo& info) : m_painter(&painter), m_info(info)
{
    Prepare();
}

void PainterCanvas::Prepare()
{
    TextMetrics::InstallSubstitutions();
    m_painter->save();
    m_painter->save();  // the clip layer, replaced by RemoveClip
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

PainterCanvas::~PainterCanvas()
{
    // A painter that has already ended cannot be restored, so Prepare's two saves are undone only
    // while it is active.
    if (m_painter->isActive()) {
        m_painter->restore();
        m_painter->restore();
    }
    if (m_ownPainter)
        m_ownPainter->end();
}

void PainterCanvas::LineTo(int x, int y)
{
    // Both ends move half a pen width, putting lines on pixel centres: a 1-pixel line from (0,0)
    // to (10,0) runs at y 0.5 and fills row 0 exactly. A clear pen only moves the position.
    double o = PenWidth(m_pen) / 2;
    if (o > 0) {
        m_painter->setPen(MakePen(m_pen));
        m_painter->drawLine(QPointF(m_penPos.x() + o, m_penPos.y() + o), QPointF(x + o, y + o));
    }
    m_penPos = QPoint(x, y);
}

void PainterCanvas::Rectangle(int left, int top, int right, int bottom)
{
    double o = PenWidth(m_pen) / 2;
    m_painter->setPen(MakePen(m_pen));
    m_painter->setBrush(MakeBrush(m_brush));
    // With a 2-pixel pen, Rectangle(0,0,10,10) strokes from 1 to 9, so the outer edge lands
    // exactly on 0 and 10.
    m_painter->drawRect(QRectF(QPointF(left + o, top + o), QPointF(right - o, bottom - o)));
}

void PainterCanvas::Ellipse(int left, int top, int right, int bottom)
{
    double o = PenWidth(m_pen) / 2;
    m_painter->setPen(MakePen(m_pen));
    m_painter->setBrush(MakeBrush(m_brush));
    m_painter->drawEllipse(QRectF(QPointF(left + o, top + o), QPointF(right - o, bottom - o)));
}

void PainterCanvas::FillRect(const QRect& rect)
{
    // Fills the whole rectangle with no outline or inset; a clear brush leaves it unfilled.
    if (m_brush.style != BrushStyle::Clear)
        m_painter->fillRect(QRectF(rect), m_brush.color);
}

int PainterCanvas::TextWidth(const QString& text)
{
    // Measured at the vertical resolution, then scaled by dpiX/dpiY to match ExtTextOut's
    // advances; at 300 by 600 dpi the width is halved.
    return WholePixels(TextMetrics(m_font, m_info.dpiY).Width(text) * m_info.dpiX / m_info.dpiY);
}

int PainterCanvas::TextHeight(const QString&) { return WholePixels(TextMetrics(m_font, m_info.dpiY).Height()); }

void PainterCanvas::ExtTextOut(int x, int y, const QString& text, const QRect* clip)
{
    if (text.isEmpty())
        return;
    TextMetrics tm(m_font, m_info.dpiY);
    std::vector<double> advances = tm.Advances(text);
    double total = 0;
    for (double& a : advances) {
        a *= m_info.dpiX / m_info.dpiY;
        total += a;
    }
    double left = x;
    // Centre is tested as a full mask before right, so a value that shares bits with TA_RIGHT is
    // not taken for right alignment.
    if ((m_textAlign & TA_CENTER) == TA_CENTER)
        left = x - total / 2;
    else if (m_textAlign & TA_RIGHT)
        left = x - total;
    if (clip) {
        m_painter->save();
        m_painter->setClipRect(QRectF(*clip), Qt::IntersectClip);
    }
    // The opaque background covers the full line height from y, in the brush colour, unless
    // transparency is on or the brush is clear.
    if (!m_transparent && m_brush.style != BrushStyle::Clear)
        m_painter->fillRect(QRectF(left, y, total, tm.Height()), m_brush.color);
    m_painter->setPen(m_font.color);
    TextMetrics::Decoration d{m_font.style.testFlag(FontStyle::Underline), m_font.style.testFlag(FontStyle::StrikeOut),
                              (m_textAlign & TA_RTLREADING) != 0};
    // y is the top of the text cell, so the baseline sits one ascent below it.
    tm.Draw(*m_painter, QPointF(left, y + tm.Ascent()), text, advances, d);
    if (clip)
        m_painter->restore();
}

void PainterCanvas::TextRect(const QRect& rect, int x, int y, const QString& text) { ExtTextOut(x, y, text, &rect); }

void PainterCanvas::IntersectClipRect(const QRect& rect)
{
    m_painter->setClipRect(QRectF(rect), Qt::IntersectClip);
    m_clipped = true;
}

void PainterCanvas::RemoveClip()
{
    // With no recorded clip there is nothing to undo and the inner layer stays as it is.
    if (!m_clipped)
        return;
    // Back to the clip the painter had when the canvas was made.
    m_painter->restore();
    // Saving again keeps an inner layer for later clips; the restore dropped the render hints, so
    // they are set again as in Prepare.
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_clipped = false;
}

void PainterCanvas::StretchDraw(const QRect& rect, const Picture& picture) { picture.Draw(*m_painter, QRectF(rect)); }

int PainterCanvas::DeviceCaps(DeviceCap cap) const
{
    switch (cap) {
    case DeviceCap::LogPixelsX: return int(std::lround(m_info.dpiX));
    case DeviceCap::LogPixelsY: return int(std::lround(m_info.dpiY));
    case DeviceCap::PhysicalWidth: return m_info.physicalWidth;
    case DeviceCap::PhysicalHeight: return m_info.physicalHeight;
    case DeviceCap::PhysicalOffsetX: return m_info.offsetX;
    case DeviceCap::PhysicalOffsetY: return m_info.offsetY;
    case DeviceCap::HorzRes: return m_info.horzRes;
    case DeviceCap::VertRes: return m_info.vertRes;
    case DeviceCap::NumColors: return m_info.numColors;
    }
    return 0;
}

}  // namespace vp
