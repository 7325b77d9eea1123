#pragma once

#include "library/VmPrntr/VmPrinter.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>

class TVmPreviewImage;

enum TVmZoomMode { zmFitPage = 0, zmFitWidth = 1, zmFixed = 2 };

using TVmPageAvailableEvent = std::function<void(QObject* sender, int pageNum)>;
using TVmProgressUpdateEvent = std::function<void(QObject* sender, int progress)>;
using TVmRunEndedEvent = std::function<void(QObject* sender, TVmRunOutcome outcome)>;

// Shows one stored page of an output device at a chosen zoom, follows a report that is still
// being prepared (a page asked for before it is stored shows once the device has stored it) and
// passes the device's notifications on as events.
//
// While a device is attached the control is its progress client and the device's preview is
// marked open; detaching (another device, none, or the control's destruction) marks it closed,
// which stops a preparation still running. A device destroyed first leaves the control
// without a device.
class TVmPreview : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(int PageNumber READ PageNumber WRITE SetPageNumber)
    Q_PROPERTY(int Zoom READ Zoom WRITE SetZoom)

public:
    static constexpr int MinZoom = 2;
    static constexpr int MaxZoom = 2000;

    explicit TVmPreview(QWidget* parent = nullptr);
    ~TVmPreview() override;

    TVmPrinter* OutputDevice() const { return m_device; }
    void SetOutputDevice(TVmPrinter* device);

    int PageNumber() const { return m_pageNumber; }
    // Ignored for numbers below 1 or above the device's page total, without a device, and for
    // the page already shown. A page counted but not yet stored shows empty until it is.
    void SetPageNumber(int n);

    int Zoom() const { return m_zoom; }
    // Percent, 2..2000; other values are ignored. Fixes the zoom (ZoomMode becomes zmFixed).
    void SetZoom(int zoom);
    TVmZoomMode ZoomMode() const { return m_zoomMode; }

    // The zoom that fits the whole page, or the page's width, into the control; the control
    // keeps fitting it when resized.
    void FitPage();
    void FitWidth();
    // Sizes the image for the zoom and returns to the page's top-left corner.
    void LayOutImage();
    void RefitOnResize();

    TVmPreviewImage* Image() const { return m_image; }

    TVmPageAvailableEvent OnPageAvailable;
    TVmProgressUpdateEvent OnProgressUpdate;
    // The run that prepares the pages has ended (or a file was loaded).
    TVmRunEndedEvent OnRunEnded;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Detach();
    void RefreshAwaitedPage();
    // A length on the page (0.1 mm) in screen pixels.
    int PagePixels(long double tenthsMM, bool horizontal) const;

    TVmPreviewImage* m_image;
    QPointer<TVmPrinter> m_device;
    int m_pageNumber = 1;
    int m_zoom = 100;
    TVmZoomMode m_zoomMode = zmFixed;
};
