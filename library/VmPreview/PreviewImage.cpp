#include "library/VmPreview/VmPreviewImage.h"

#include "platform/core/Errors.h"
#include "library/VmPrntr/VmPrinter.h"

#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

// Above this many device pixels (64 MB of image) the page is not cached but played into the
// exposed part on every paint: a page at the highest zooms would need gigabytes.
constexpr qint64 kMaxCachedPixels = 16'000'000;

}  // namespace

TVmPreviewImage::TVmPreviewImage(QWidget* parent) : QWidget(parent)
{
    resize(100, 50);
}

void TVmPreviewImage::SetPageNumber(int n)
{
    m_page.reset();
    m_cache = QImage();
    if (m_device) {
        try {
            m_page = m_device->PageAt(n);
        } catch (const vp::EPlatformError&) {
            // A page that cannot be read stays empty; the next page notice tries again.
            m_page.reset();
        }
    }
    m_pageNumber = n;
    update();
}

void TVmPreviewImage::paintEvent(QPaintEvent* event)
{
    if (!m_page)
        return;
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(QRect(1, 1, w - 4, h - 4), Qt::white);
    PaintPage(painter, event->rect());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    const QPoint frame[] = {{0, 0}, {0, h - 3}, {w - 3, h - 3}, {w - 3, 0}, {0, 0}};
    painter.drawPolyline(frame, 5);
    painter.fillRect(QRect(w - 2, 2, 2, h - 2), Qt::black);
    painter.fillRect(QRect(2, h - 2, w - 2, 2), Qt::black);
}

void TVmPreviewImage::PaintPage(QPainter& painter, const QRect& exposed)
{
    const QRectF target(0, 0, width(), height());
    // The target's own density: a high-density screen, or an image rendered at one.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const qreal ratio = (device ? device : painter.device())->devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    try {
        if (qint64(pixels.width()) * pixels.height() > kMaxCachedPixels) {
            painter.save();
            painter.setClipRect(exposed);
            painter.setRenderHint(QPainter::Antialiasing);
            m_page->Play(painter, target);
            painter.restore();
            return;
        }
        if (m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
            // Played at the screen's own pixels, so pages stay sharp on high-density screens.
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter player(&image);
            player.setRenderHint(QPainter::Antialiasing);
            player.setRenderHint(QPainter::SmoothPixmapTransform);
            m_page->Play(player, target);
            player.end();
            m_cache = image;
            ++m_renderCount;
        }
        painter.drawImage(target, m_cache);
    } catch (const vp::EPlatformError&) {
        // A page whose records cannot be played shows as far as it got; the frame still shows.
    }
}
