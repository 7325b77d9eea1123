#include "library/VmPreview/VmPreviewControl.h"

#include "platform/core/LengthUnits.h"
#include "platform/core/Messages.h"
#include "platform/core/Rounding.h"
#include "library/VmPreview/VmPreviewImage.h"
#include "library/VmStore/VmEmfHeader.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Without a device the control shows a Letter page, its millimetres taken as pixels.
constexpr long double kLetterWidth = 215.9L;
constexpr long double kLetterLength = 279.4L;

}  // namespace

TVmPreview::TVmPreview(QWidget* parent) : QScrollArea(parent), m_image(new TVmPreviewImage)
{
    setWidgetResizable(false);
    setWidget(m_image);
    // The scroll area fills its page widget; the image paints only the page and its shadow.
    m_image->setAutoFillBackground(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    resize(250, 250);
}

TVmPreview::~TVmPreview()
{
    Detach();
}

void TVmPreview::Detach()
{
    QPointer<TVmPrinter> device = m_device;
    if (device && device->ProgressClient() == this) {
        // Closing the preview may make the device's owner free the device.
        device->SetPreviewOpen(false);
        if (device)
            device->SetProgressClient(nullptr);
    }
}

void TVmPreview::SetOutputDevice(TVmPrinter* device)
{
    Detach();
    m_device = device;
    m_image->SetOutputDevice(device);
    if (device) {
        device->SetProgressClient(this);
        device->SetPreviewOpen(true);
    }
    SetPageNumber(1);
    m_image->SetPageNumber(1);
    // The new device's paper decides the image's size.
    RefitOnResize();
    viewport()->update();
}

void TVmPreview::SetPageNumber(int n)
{
    if ((n == m_pageNumber && m_image->HasPage()) || n <= 0 || !m_device || n > m_device->PageTotal())
        return;
    m_image->SetPageNumber(n);
    m_pageNumber = n;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

int TVmPreview::PagePixels(long double tenthsMM, bool horizontal) const
{
    // Stored pages are recorded at the page store's resolution, which the device's conversions
    // take only once it has held a document.
    if (m_device->State() == vpsIdle) {
        constexpr long double scale = vp::units::PixelsPerTenthMM<long double>(VmPagePixelsPerInch);
        return int(vp::RoundHalfEven(tenthsMM * scale));
    }
    return horizontal ? m_device->ToDeviceWidth(tenthsMM) : m_device->ToDeviceHeight(tenthsMM);
}

void TVmPreview::LayOutImage()
{
    int w, h;
    if (m_device) {
        w = PagePixels(m_device->OrientedPaperWidth() / 100.0L * m_zoom, true) + 4;
        h = PagePixels(m_device->OrientedPaperLength() / 100.0L * m_zoom, false) + 4;
    } else {
        w = int(vp::RoundHalfEven(kLetterWidth / 100 * m_zoom)) + 4;
        h = int(vp::RoundHalfEven(kLetterLength / 100 * m_zoom)) + 4;
    }
    m_image->resize(w, h);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_image->SetZoom(m_zoom);
}

void TVmPreview::SetZoom(int zoom)
{
    if (zoom < MinZoom || zoom > MaxZoom)
        return;
    m_zoomMode = zmFixed;
    m_zoom = zoom;
    LayOutImage();
}

void TVmPreview::FitPage()
{
    long double pageWidth = kLetterWidth, pageLength = kLetterLength;
    if (m_device) {
        pageWidth = PagePixels(m_device->OrientedPaperWidth(), true);
        pageLength = PagePixels(m_device->OrientedPaperLength(), false);
    }
    if (pageWidth <= 0 || pageLength <= 0)
        return;
    const long long a = vp::RoundHalfEven(width() / pageWidth * 95);
    const long long b = vp::RoundHalfEven(height() / pageLength * 95);
    SetZoom(int(std::clamp<long long>(std::min(a, b), 0, MaxZoom + 1)));
    m_zoomMode = zmFitPage;
}

void TVmPreview::FitWidth()
{
    long double pageWidth = kLetterWidth;
    long double factor = 95;
    if (m_device) {
        pageWidth = PagePixels(m_device->OrientedPaperWidth(), true);
        factor = 90;
    }
    if (pageWidth <= 0)
        return;
    SetZoom(int(std::clamp<long long>(vp::RoundHalfEven(width() / pageWidth * factor), 0, MaxZoom + 1)));
    LayOutImage();
    m_zoomMode = zmFitWidth;
}

void TVmPreview::RefitOnResize()
{
    if (m_zoomMode == zmFitPage)
        FitPage();
    else if (m_zoomMode == zmFitWidth)
        FitWidth();
    LayOutImage();
}

void TVmPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    RefitOnResize();
}

void TVmPreview::RefreshAwaitedPage()
{
    if (m_image->HasPage() || !m_device || m_device->CompletedPages() < m_image->PageNumber())
        return;
    // The zoom the user chose stays; only a width fit follows the page that arrives.
    if (m_zoomMode == zmFitWidth)
        FitWidth();
    m_image->SetPageNumber(m_image->PageNumber());
}

bool TVmPreview::event(QEvent* event)
{
    const int type = int(event->type());
    if (type != vp::VM_PROGRESS && type != vp::VM_PAGES_AVAILABLE && type != vp::VM_RUN_ENDED)
        return QScrollArea::event(event);
    auto* message = dynamic_cast<vp::MessageEvent*>(event);
    if (!message)
        return QScrollArea::event(event);
    const int value = int(message->WParam());
    switch (type) {
    case vp::VM_PROGRESS:
        if (OnProgressUpdate)
            OnProgressUpdate(this, value);
        break;
    case vp::VM_PAGES_AVAILABLE:
        // Every later page's notice retries too: a page that could not be read, or whose own
        // notice came before the control asked for it, fills in then.
        if (value >= m_pageNumber)
            RefreshAwaitedPage();
        if (OnPageAvailable)
            OnPageAvailable(this, value);
        break;
    case vp::VM_RUN_ENDED:
        // A cancelled run stores the page it was drawing without a page notice.
        RefreshAwaitedPage();
        if (OnRunEnded)
            OnRunEnded(this, TVmRunOutcome(value));
        break;
    }
    return true;
}
