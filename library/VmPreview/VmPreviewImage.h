#pragma once

#include "platform/draw/Metafile.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class TVmPrinter;

// The page inside a preview control: a widget of exactly the page's size on screen (plus a
// frame and a drop shadow) that paints the stored page it holds. It holds no page, and paints
// nothing, until the device has stored the page asked for.
class TVmPreviewImage : public QWidget {
    Q_OBJECT

public:
    explicit TVmPreviewImage(QWidget* parent = nullptr);

    TVmPrinter* OutputDevice() const { return m_device; }
    void SetOutputDevice(TVmPrinter* device) { m_device = device; }
    int PageNumber() const { return m_pageNumber; }
    // Fetches page n from the device (again, when it is the page held) and repaints.
    void SetPageNumber(int n);
    bool HasPage() const { return m_page.has_value(); }
    // The zoom the control laid the image out for; painting follows the widget's size.
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }

    // How many times the held page has been played into the page cache; repaints of an
    // unchanged page at an unchanged size reuse the cache.
    int RenderCount() const { return m_renderCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintPage(QPainter& painter, const QRect& exposed);

    QPointer<TVmPrinter> m_device;
    int m_pageNumber = 1;
    std::optional<vp::Metafile> m_page;
    int m_zoom = 100;
    // The held page as last played, at the screen's device pixels.
    QImage m_cache;
    int m_renderCount = 0;
};
