#include "library/VmPrntr/VmPrinter.h"

#include "platform/core/Errors.h"
#include "platform/core/Messages.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/gui/Printer.h"
#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/VmStore/VmEmfHeader.h"
#include "library/Vm3Const/VmError.h"
#include "library/VmPrntr/VmPreviewInterface.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "library/VmStore/VmStream.h"
#include "platform/core/LengthUnits.h"

#include <QPainter>

#include <exception>

namespace {

// Pages are recorded at this resolution whatever the screen, so files are portable.
constexpr long double kPageScale = vp::units::PixelsPerTenthMM<long double>(VmPagePixelsPerInch);

}  // namespace

TVmPreviewInterfaceClass& PreviewInterfaceClass()
{
    static TVmPreviewInterfaceClass factory = nullptr;
    return factory;
}

TVmProgressFormClass& ProgressFormClass()
{
    static TVmProgressFormClass factory;
    return factory;
}

TVmPrintSetupDialog& PrintSetupDialogClass()
{
    static TVmPrintSetupDialog dialog;
    return dialog;
}

bool VmRunPrintSetup(TVmPrintSetupRequest& request, const TVmPrinter* device, int* firstPage, int* lastPage)
{
    if (device && device->State() == vpsComplete) {
        request.MinPage = 1;
        request.MaxPage = device->PageTotal();
        request.FromPage = 1;
        request.ToPage = device->PageTotal();
    }
    const TVmPrintSetupDialog& dialog = PrintSetupDialogClass();
    if (!dialog || !dialog(request))
        return false;
    const bool pages = request.Range == prPageNums;
    *firstPage = pages ? request.FromPage : 0;
    *lastPage = pages ? request.ToPage : 0;
    return true;
}

TVmPrinter::TVmPrinter(QObject* parent) : QObject(parent)
{
    m_device = vp::CreatePrinterDevice();
    m_printerAvailable = m_device && !m_device->Printers().isEmpty();
    if (m_printerAvailable) {
        m_settings.SetPrinter(m_device.get());
        vp::ProcessPendingMessages();
        // The report asks for its own paper later; until then the printer's is the default.
        m_paperSize = m_settings.PaperSize();
        m_orientation = m_settings.Orientation();
        if (m_settings.SheetWidth() > 0 && m_settings.SheetLength() > 0) {
            m_sheetWidth = m_settings.SheetWidth();
            m_sheetLength = m_settings.SheetLength();
        }
    }
    m_deviceOffsetTop = m_settings.UnprintableTop();
    m_deviceOffsetLeft = m_settings.UnprintableLeft();
}

TVmPrinter::~TVmPrinter()
{
    if (m_state != vpsIdle)
        DiscardPages();
    m_recordingCanvas.reset();
    m_printerCanvas.reset();
    if (m_device && m_device->Printing())
        m_device->Abort();
}

// ----- paper ---------------------------------------------------------------------------------

void TVmPrinter::PushPaperToSettings()
{
    m_settings.SetPaperSize(m_paperSize);
    m_settings.SetOrientation(m_orientation);
    m_settings.SetSheetWidth(m_sheetWidth);
    m_settings.SetSheetLength(m_sheetLength);
}

void TVmPrinter::ClaimForRun()
{
    m_cancelled = false;
    m_cancelClaimed = true;
    // The page store's resolution is known now; the document the run opens finds it set and
    // leaves it, so windows reading it meanwhile never meet a write.
    if (m_outputTarget == votPageStore)
        SetScale(kPageScale, kPageScale);
}

void TVmPrinter::SetScale(long double x, long double y)
{
    if (m_scaleX != x)
        m_scaleX = x;
    if (m_scaleY != y)
        m_scaleY = y;
}

void TVmPrinter::SetPaperSize(TVmPaperSize size)
{
    m_paperSize = size;
    m_paperChosen = true;
    m_settings.SetPaperSize(size);
    m_settings.SetSheetWidth(m_sheetWidth);
    m_settings.SetSheetLength(m_sheetLength);
}

void TVmPrinter::SetOrientation(QPageLayout::Orientation orientation)
{
    m_orientation = orientation;
    m_paperChosen = true;
    m_settings.SetOrientation(orientation);
}

// The paper pages are recorded on, also for page composition: the settings keep their own
// paper when no printer takes the size asked for (always so without printers), and a report
// laid out on that paper would run past the bottom of the pages it records.
int TVmPrinter::SheetWidth() const
{
    return PaperWidth();
}

int TVmPrinter::SheetLength() const
{
    return PaperLength();
}

void TVmPrinter::SetSheetWidth(int width)
{
    if (m_paperSize == TVmPaperSize::Custom) {
        m_sheetWidth = width;
        m_settings.SetSheetWidth(width);
    }
}

void TVmPrinter::SetSheetLength(int length)
{
    if (m_paperSize == TVmPaperSize::Custom) {
        m_sheetLength = length;
        m_settings.SetSheetLength(length);
    }
}

void TVmPrinter::SetCopies(int copies)
{
    m_settings.SetCopies(copies);
}

void TVmPrinter::SetOutputBin(TVmBin bin)
{
    m_settings.SetOutputBin(bin);
}

void TVmPrinter::SetDuplex(bool duplex)
{
    m_settings.SetDuplex(duplex);
}

void TVmPrinter::SetPrinterNumber(int number)
{
    if (!m_printerAvailable)
        return;
    if (number < -1 || number >= int(m_device->Printers().size())) {
        m_missingPrinter = number;
        return;
    }
    m_missingPrinter.reset();
    // A fresh selection starts from the driver's defaults.
    m_device->SetPrinterIndex(number);
    m_settings.ReadFromPrinter();
    if (m_paperChosen)
        PushPaperToSettings();
}

void TVmPrinter::CheckPrinterNumber() const
{
    if (m_missingPrinter)
        throw vp::EPrinterError(Vm3Const().printer.NoSuchPrinter.arg(*m_missingPrinter));
}

int TVmPrinter::PaperWidth() const
{
    if (auto d = VmPaperDimensions(m_paperSize))
        return int(vp::RoundHalfEven(d->Width * 10));
    if (m_paperSize == TVmPaperSize::Default && m_settings.SheetWidth() > 0)
        return m_settings.SheetWidth();
    return m_sheetWidth;
}

int TVmPrinter::PaperLength() const
{
    if (auto d = VmPaperDimensions(m_paperSize))
        return int(vp::RoundHalfEven(d->Length * 10));
    if (m_paperSize == TVmPaperSize::Default && m_settings.SheetLength() > 0)
        return m_settings.SheetLength();
    return m_sheetLength;
}

int TVmPrinter::OrientedPaperWidth() const
{
    return m_orientation == QPageLayout::Landscape ? PaperLength() : PaperWidth();
}

int TVmPrinter::OrientedPaperLength() const
{
    return m_orientation == QPageLayout::Landscape ? PaperWidth() : PaperLength();
}

// ----- conversions ---------------------------------------------------------------------------

int TVmPrinter::ToDeviceX(long double x) const
{
    return int(vp::RoundHalfEven((x - m_deviceOffsetLeft) * m_scaleX));
}

int TVmPrinter::ToDeviceY(long double y) const
{
    return int(vp::RoundHalfEven((y - m_deviceOffsetTop) * m_scaleY));
}

int TVmPrinter::ToDeviceWidth(long double w) const
{
    return int(vp::RoundHalfEven(w * m_scaleX));
}

int TVmPrinter::ToDeviceHeight(long double h) const
{
    return int(vp::RoundHalfEven(h * m_scaleY));
}

// ----- notifications -------------------------------------------------------------------------

QObject* TVmPrinter::ProgressClient() const
{
    std::lock_guard lock(m_clientLock);
    return m_progressClient;
}

void TVmPrinter::SetProgressClient(QObject* client)
{
    std::lock_guard lock(m_clientLock);
    m_progressClient = client;
}

void TVmPrinter::SetCompletedPages(int pages)
{
    m_completedPages = pages;
    std::lock_guard lock(m_clientLock);
    if (QObject* client = m_progressClient)
        vp::PostMessage(client, vp::VM_PAGES_AVAILABLE, pages);
}

void TVmPrinter::SetProgress(int percent)
{
    m_progress = percent;
    std::lock_guard lock(m_clientLock);
    if (QObject* client = m_progressClient)
        vp::PostMessage(client, vp::VM_PROGRESS, percent);
}

QString TVmPrinter::RunError() const
{
    std::lock_guard lock(m_clientLock);
    return m_runError;
}

void TVmPrinter::SetRunEnded(TVmRunOutcome outcome, const QString& error)
{
    std::lock_guard lock(m_clientLock);
    m_runError = error;
    m_runOutcome = outcome;
    if (QObject* client = m_progressClient)
        vp::PostMessage(client, vp::VM_RUN_ENDED, int(outcome));
}

void TVmPrinter::SetPreviewOpen(bool open)
{
    // The flag goes first: a handler of the notice (or a second detach) must see the preview
    // closed, so that it is announced once.
    const bool wasOpen = m_previewOpen.exchange(open);
    if (wasOpen == open)
        return;
    if (!open && m_state == vpsPreparing)
        RequestCancel();
    emit PreviewOpenChanged(open);
    // Last: the handler may free this device.
    if (!open && OnPreviewClosed)
        OnPreviewClosed(this);
}

void TVmPrinter::RequestPreviewClose(QObject* window)
{
    // The owner may free this device while handling the notice: nothing here is touched after.
    if (QObject* owner = m_ownerControl)
        vp::SendMessage(owner, vp::VM_PREVIEW_CLOSED, 0, qintptr(this));
}

void TVmPrinter::ShowPrintSetup(QObject* sender)
{
    if (OnPrintSetup)
        OnPrintSetup(sender);
}

void TVmPrinter::RunExport(TVmExportFilter* filter)
{
    if (OnExportRequest)
        OnExportRequest(filter);
}

void TVmPrinter::ShowPreview()
{
    if (PreviewHandler) {
        PreviewHandler(this);
        return;
    }
    if (TVmPreviewInterfaceClass factory = PreviewInterfaceClass()) {
        std::unique_ptr<TVmPreviewInterface> preview = factory();
        m_previewWindow = preview->OpenPreview(this);
    }
}

void TVmPrinter::ShowPreviewModal()
{
    if (PreviewHandler) {
        PreviewHandler(this);
        return;
    }
    if (TVmPreviewInterfaceClass factory = PreviewInterfaceClass()) {
        std::unique_ptr<TVmPreviewInterface> preview = factory();
        preview->OpenPreviewModal(this);
    }
}

// ----- the document --------------------------------------------------------------------------

void TVmPrinter::OpenDocument()
{
    // Checked first, so that a refused call changes nothing.
    if (m_state != vpsIdle)
        throw EVmError(Vm3Const().printer.NotReady);
    if (m_outputTarget == votPrinter && !m_printerAvailable)
        throw vp::EPrinterError(Vm3Const().printer.NoPrinter);
    if (m_outputTarget == votPrinter)
        CheckPrinterNumber();
    // The canvas of a page left open (pages discarded mid-run) writes into its recording as it
    // goes, so it goes first.
    m_canvas = nullptr;
    m_recordingCanvas.reset();
    m_recording.reset();
    m_completedPages = 0;
    if (!m_cancelClaimed.exchange(false))
        m_cancelled = false;
    m_runOutcome = TVmRunOutcome::None;
    if (m_outputTarget == votPrinter) {
        PushPaperToSettings();
        m_settings.ApplyToPrinter();
        m_deviceOffsetTop = m_settings.UnprintableTop();
        m_deviceOffsetLeft = m_settings.UnprintableLeft();
    } else {
        m_deviceOffsetTop = 0;
        m_deviceOffsetLeft = 0;
    }
    m_pageNumber = 0;
    m_pageTotal = 0;
    if (m_outputTarget == votPageStore) {
        m_pages.SetStream(std::make_unique<TVmStream>(SpillThreshold));
        m_pages.Reset();
        SetScale(kPageScale, kPageScale);
    } else {
        const vp::PrinterMetrics m = m_device->Metrics();
        SetScale(vp::units::PixelsPerTenthMM<long double>(m.DpiX),
                 vp::units::PixelsPerTenthMM<long double>(m.DpiY));
    }
    m_loadedFromFile = false;
    m_state = vpsPreparing;
}

bool TVmPrinter::PageInRange() const
{
    const int page = m_pageTotal;
    return (m_firstPage <= 0 || page >= m_firstPage) && (m_lastPage <= 0 || page <= m_lastPage);
}

void TVmPrinter::NewPage()
{
    if (m_state != vpsPreparing)
        throw EVmError(Vm3Const().printer.IllegalNewPage);
    try {
        if (m_pageNumber > 0) {
            EndPage();
            SetCompletedPages(m_completedPages + 1);
        }
        ++m_pageTotal;
        ++m_pageNumber;
        if (m_outputTarget == votPrinter && PageInRange())
            BeginPrinterPage();
        else
            BeginMetafilePage();
    } catch (const vp::EPrinterError&) {
        AbortPrinterJob();
        throw;
    }
}

// Ends the open page: stored, sent to the printer's sheet, or thrown away.
void TVmPrinter::EndPage()
{
    if (m_recording) {
        FinishRecording(m_outputTarget == votPageStore);
        return;
    }
    if (m_printerCanvas) {
        DropPrinterCanvas();
        // One page break per new sheet; none after the last page of the range.
        if (m_device->Printing() && m_pageTotal != m_lastPage)
            m_device->NewPage();
    }
}

void TVmPrinter::FinishRecording(bool store)
{
    m_canvas = nullptr;
    m_recordingCanvas.reset();  // completes the recording
    std::unique_ptr<vp::Metafile> page = std::move(m_recording);
    if (!store || !page)
        return;
    if (PageSink)
        PageSink(*page);
    else
        m_pages.AddPage(page->SaveToBytes());
}

void TVmPrinter::DropPrinterCanvas()
{
    m_canvas = nullptr;
    m_printerCanvas.reset();
}

void TVmPrinter::BeginMetafilePage()
{
    const int width = int(vp::RoundHalfEven(OrientedPaperWidth() * kPageScale));
    const int height = int(vp::RoundHalfEven(OrientedPaperLength() * kPageScale));
    m_recording = std::make_unique<vp::Metafile>(width, height);
    m_recordingCanvas = std::make_unique<vp::MetafileCanvas>(*m_recording, VmPagePixelsPerInch);
    m_canvas = m_recordingCanvas.get();
    SetScale(kPageScale, kPageScale);
}

void TVmPrinter::BeginPrinterPage()
{
    if (!m_device->Printing()) {
        m_device->SetTitle(m_title);
        m_device->BeginDoc();
    }
    const vp::PrinterMetrics m = m_device->Metrics();
    vp::DeviceInfo info;
    info.dpiX = m.DpiX;
    info.dpiY = m.DpiY;
    info.physicalWidth = m.PhysicalWidth;
    info.physicalHeight = m.PhysicalHeight;
    info.offsetX = m.PhysicalOffsetX;
    info.offsetY = m.PhysicalOffsetY;
    info.horzRes = m.PageWidth;
    info.vertRes = m.PageHeight;
    m_printerCanvas = std::make_unique<vp::PainterCanvas>(*m_device->Painter(), info);
    m_canvas = m_printerCanvas.get();
    SetScale(vp::units::PixelsPerTenthMM<long double>(m.DpiX),
             vp::units::PixelsPerTenthMM<long double>(m.DpiY));
}

void TVmPrinter::AbortPrinterJob()
{
    DropPrinterCanvas();
    if (m_recording) {
        m_canvas = nullptr;
        m_recordingCanvas.reset();
        m_recording.reset();
    }
    if (m_device && m_device->Printing())
        m_device->Abort();
    m_state = vpsComplete;
}

void TVmPrinter::CloseDocument()
{
    if (m_state != vpsPreparing)
        return;
    if (m_outputTarget == votPrinter) {
        try {
            if (m_recording)
                FinishRecording(false);
            DropPrinterCanvas();
            if (m_device->Printing())
                m_device->EndDoc();
        } catch (const vp::EPrinterError&) {
            AbortPrinterJob();
            throw;
        }
    } else if (m_pageTotal > 0 && m_recording) {
        FinishRecording(true);
    }
    // The list is complete before anyone can see the device complete: a window that saves
    // the pages on the last notice gets them all, with their count.
    if (m_outputTarget == votPageStore)
        m_pages.CompleteList();
    m_state = vpsComplete;
    vp::ProcessPendingMessages();
    SetCompletedPages(m_completedPages + 1);
    if (m_outputTarget != votPageStore && OnPrintComplete)
        OnPrintComplete(this);
}

void TVmPrinter::AbandonDocument()
{
    if (m_state != vpsPreparing)
        return;
    if (m_outputTarget == votPrinter) {
        AbortPrinterJob();
    } else if (m_recording) {
        FinishRecording(true);
    }
    // The header counts the pages actually stored, so a saved copy reloads them all. A page
    // that could not be written is still the caller's error, but the document ends.
    std::exception_ptr failure;
    if (m_outputTarget == votPageStore && m_pages.Stream()) {
        try {
            m_pages.CompleteList();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    m_state = vpsComplete;
    if (failure)
        std::rethrow_exception(failure);
}

void TVmPrinter::DiscardPages()
{
    if (m_state == vpsPreparing)
        RequestCancel();
    m_pages.ReleaseStream();
    m_pages.Reset();
    m_state = vpsIdle;
}

std::optional<vp::Metafile> TVmPrinter::PageAt(int n)
{
    const TVmPrinterState state = m_state;
    if ((state != vpsPreparing && state != vpsComplete) || n < 1 || n > m_pageTotal)
        return std::nullopt;
    std::optional<QByteArray> bytes = m_pages.FetchPage(n);
    if (!bytes)
        return std::nullopt;
    return vp::Metafile::LoadFromBytes(*bytes);
}

// ----- stored pages --------------------------------------------------------------------------

void TVmPrinter::PrintStoredPages()
{
    if (m_ownerControl && !m_loadedFromFile) {
        vp::PostMessage(m_ownerControl, vp::VM_PRINT_REQUEST);
        return;
    }
    if (m_state != vpsComplete || !m_printerAvailable)
        return;
    CheckPrinterNumber();
    // Cancelled may still be set by the preparation that was cancelled (or replaced by a load);
    // it stays set for that preparation, and this print has a cancel state of its own.
    const unsigned cancelsBefore = m_cancelRequests;
    m_device->SetTitle(m_title);
    if (m_device->Printing())
        m_device->Abort();
    PushPaperToSettings();
    m_settings.ApplyToPrinter();
    const int from = std::max(1, m_firstPage > 0 ? m_firstPage : 1);
    const int total = m_pageTotal;
    const int to = std::min(total, m_lastPage > 0 ? m_lastPage : total);
    const vp::PrinterMetrics m = m_device->Metrics();
    bool drawn = false;
    try {
        m_device->BeginDoc();
        for (int i = from; i <= to; ++i) {
            vp::ProcessPendingMessages();
            std::optional<vp::Metafile> page;
            try {
                page = PageAt(i);
            } catch (const vp::EPlatformError&) {
                page.reset();  // a damaged page is left out; the others still print
            }
            if (page) {
                if (drawn)
                    m_device->NewPage();
                // The page's own size on the sheet, from the paper's corner: the painter's
                // origin is the printable area's corner.
                const QRectF rect(-m.PhysicalOffsetX, -m.PhysicalOffsetY,
                                  page->Width() * (qreal)m.DpiX / VmPagePixelsPerInch,
                                  page->Height() * (qreal)m.DpiY / VmPagePixelsPerInch);
                page->Play(*m_device->Painter(), rect);
                drawn = true;
            }
            if (m_cancelRequests != cancelsBefore) {
                m_device->Abort();
                return;
            }
        }
        if (!drawn)
            m_device->Abort();
        else if (m_device->Printing())
            m_device->EndDoc();
    } catch (const vp::EPrinterError&) {
        if (m_device->Printing())
            m_device->Abort();
        throw;
    }
}

bool TVmPrinter::SavePreparedReport(const QString& fileName)
{
    if (m_state != vpsComplete)
        return false;
    // As for a print of stored pages: a cancel that ended the preparation is not this save's.
    const unsigned cancelsBefore = m_cancelRequests;
    int told = -1;
    return m_pages.CopyToFile(fileName, [this, cancelsBefore, &told](qint64 copied, qint64 total) {
        const int percent = total > 0 ? int(copied * 100 / total) : 100;
        if (percent != told) {
            told = percent;
            SetProgress(percent);
            // The progress window hears of it, and its Cancel reaches us, while we save.
            vp::ProcessPendingMessages();
        }
        return m_cancelRequests == cancelsBefore;
    });
}

void TVmPrinter::LoadPreparedReport(const QString& fileName)
{
    if (m_state == vpsPreparing)
        RequestCancel();
    // The page list keeps the current pages when the file cannot be read.
    m_pages.OpenFile(fileName);
    m_pageTotal = m_pages.StoredCount();
    m_pageNumber = 0;
    SetScale(kPageScale, kPageScale);
    m_state = vpsComplete;
    if (m_pageTotal > 0) {
        try {
            if (std::optional<vp::Metafile> first = PageAt(1)) {
                const long double mmPerPixel =
                    vp::units::MMPerInch<long double> / VmPagePixelsPerInch;
                if (auto paper = VmDetectPaper(first->Width() * mmPerPixel, first->Height() * mmPerPixel)) {
                    m_paperSize = paper->PaperSize;
                    m_orientation = paper->Orientation;
                    m_paperChosen = true;
                    PushPaperToSettings();
                }
            }
        } catch (const vp::EPlatformError&) {
            // A damaged first page leaves the paper as it was; the page shows its own error.
        }
    }
    OnPrintSetup = nullptr;
    OnExportRequest = nullptr;
    // A range chosen for the report's own run is not this file's: a loaded file prints
    // whole unless the user picks pages again.
    m_firstPage = 0;
    m_lastPage = 0;
    m_loadedFromFile = true;
    SetRunEnded(TVmRunOutcome::Completed);
}
