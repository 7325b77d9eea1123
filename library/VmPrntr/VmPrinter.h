#pragma once

#include "platform/draw/Metafile.h"
#include "library/VmPrntr/PrinterSettings.h"
#include "library/VmStore/VmPageList.h"
#include "library/VmPrntr/VmPaper.h"

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vp {
class Canvas;
class MetafileCanvas;
class PrinterDevice;
}  // namespace vp

class TVmExportFilter;

enum TVmOutputTarget { votPageStore = 0, votPrinter = 1 };
enum TVmPrinterState { vpsIdle = 0, vpsPreparing = 1, vpsComplete = 2 };
// How the run that prepared the device's pages ended, as the report took it; None while one
// runs or when no report prepared them.
enum class TVmRunOutcome { None = 0, Completed = 1, Cancelled = 2, Failed = 3 };

// The one object a report run draws its pages on. Pages go either to the page store (recorded
// as EMF pages at 96 pixels per inch, whatever the screen, so files are portable) or straight
// to a printer. The paper a report asks for is what its pages are recorded at; what the printer
// supports limits only what is sent to the printer.
//
// OpenDocument, NewPage, CloseDocument, AbandonDocument and the canvas belong to the thread
// that prepares the report; PageAt and the state may be read from any thread.
class TVmPrinter : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 SpillThreshold = 100000;

    explicit TVmPrinter(QObject* parent = nullptr);
    ~TVmPrinter() override;

    // Run preparation.
    TVmOutputTarget OutputTarget() const { return m_outputTarget; }
    void SetOutputTarget(TVmOutputTarget target) { m_outputTarget = target; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    int FirstPage() const { return m_firstPage; }
    void SetFirstPage(int page) { m_firstPage = page; }
    int LastPage() const { return m_lastPage; }
    void SetLastPage(int page) { m_lastPage = page; }
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size);
    QPageLayout::Orientation Orientation() const { return m_orientation; }
    void SetOrientation(QPageLayout::Orientation orientation);
    // 0.1 mm; the size used for `Custom` (and for `Default` without a printer sheet).
    int SheetWidth() const;
    int SheetLength() const;
    void SetSheetWidth(int width);
    void SetSheetLength(int length);
    void SetCopies(int copies);
    void SetOutputBin(TVmBin bin);
    void SetDuplex(bool duplex);
    // Selects printer `number` (-1: the default printer) when there are printers. A number
    // the machine does not have leaves the selection alone, so previews and exports still run;
    // printing then raises vp::EPrinterError naming it.
    void SetPrinterNumber(int number);
    void SetCompression(bool compression) { m_pages.SetCompression(compression); }

    // The document.
    void OpenDocument();
    void NewPage();
    void CloseDocument();
    void AbandonDocument();
    void DiscardPages();
    // The surface of the page being drawn; none between pages.
    vp::Canvas* Canvas() const { return m_canvas; }

    // Page position (0.1 mm from the paper's top-left corner) and lengths to device pixels,
    // rounded half to even.
    int ToDeviceX(long double x) const;
    int ToDeviceY(long double y) const;
    int ToDeviceWidth(long double w) const;
    int ToDeviceHeight(long double h) const;
    long double ScaleX() const { return m_scaleX; }
    long double ScaleY() const { return m_scaleY; }
    // Paper size after orientation, 0.1 mm.
    int OrientedPaperWidth() const;
    int OrientedPaperLength() const;
    int DeviceOffsetLeft() const { return m_deviceOffsetLeft; }
    int DeviceOffsetTop() const { return m_deviceOffsetTop; }

    // State, readable from any thread.
    TVmPrinterState State() const { return m_state; }
    int PageTotal() const { return m_pageTotal; }
    int PageNumber() const { return m_pageNumber; }
    int CompletedPages() const { return m_completedPages; }
    void SetCompletedPages(int pages);
    int Progress() const { return m_progress; }
    void SetProgress(int percent);
    bool Cancelled() const { return m_cancelled; }
    void RequestCancel()
    {
        m_cancelled = true;
        ++m_cancelRequests;
    }
    // Clears Cancelled for a run about to start on another thread; the document that run
    // opens then keeps a cancel requested in between instead of clearing it.
    void ClaimForRun();
    bool PrinterAvailable() const { return m_printerAvailable; }
    bool LoadedFromFile() const { return m_loadedFromFile; }

    // Set by the report on the device's own thread once the run that prepared it has ended and
    // its worker (if any) is done with it; tells the progress client. A failed run carries its
    // error text.
    TVmRunOutcome RunOutcome() const { return m_runOutcome; }
    QString RunError() const;
    void SetRunEnded(TVmRunOutcome outcome, const QString& error = QString());

    // Stored page n (1-based) as a new metafile; none outside 1..PageTotal, before a document,
    // or for the page still being drawn.
    std::optional<vp::Metafile> PageAt(int n);

    // The window told about progress (1024), finished pages (1025) and the run's end (1029),
    // and the report's window (print requests 1026, preview closed 1028). Notices are posted
    // under the device's lock, so a client that clears itself here before it goes (as every
    // window does in its destructor) is never posted to once cleared, whichever thread runs.
    QObject* ProgressClient() const;
    void SetProgressClient(QObject* client);
    QObject* OwnerControl() const { return m_ownerControl; }
    void SetOwnerControl(QObject* owner) { m_ownerControl = owner; }
    bool PreviewOpen() const { return m_previewOpen; }
    void SetPreviewOpen(bool open);
    // Tells the owner, and waits until it has handled it, that the preview closes.
    void RequestPreviewClose(QObject* window);
    QObject* PreviewWindow() const { return m_previewWindow; }

    void PrintStoredPages();
    void ShowPrintSetup(QObject* sender);
    // Saves the stored pages of a complete run, telling the progress client the percent
    // written. A cancel requested while it saves stops it with nothing written and a file
    // already there kept as it was; returns whether the file was written.
    bool SavePreparedReport(const QString& fileName);
    void LoadPreparedReport(const QString& fileName);
    void RunExport(TVmExportFilter* filter);
    void ShowPreview();
    void ShowPreviewModal();

    TPrinterSettings& Settings() { return m_settings; }
    TVmPageList& Pages() { return m_pages; }
    vp::PrinterDevice* Device() const { return m_device.get(); }

    std::function<void(TVmPrinter*)> OnPrintComplete;
    std::function<void(TVmPrinter*)> OnPreviewClosed;
    std::function<void(TVmExportFilter*)> OnExportRequest;
    std::function<void(TVmPrinter*)> PreviewHandler;
    std::function<void(QObject*)> OnPrintSetup;
    // When set, finished pages of the page store go here, as they are recorded, instead of
    // into Pages: an export that draws keeps no pages. Called on the preparing thread.
    std::function<void(const vp::Metafile&)> PageSink;

signals:
    // PreviewOpen changed; those waiting for a preview to close listen.
    void PreviewOpenChanged(bool open);

private:
    bool PageInRange() const;
    void EndPage();
    void BeginMetafilePage();
    void BeginPrinterPage();
    void FinishRecording(bool store);
    void DropPrinterCanvas();
    void AbortPrinterJob();
    void PushPaperToSettings();
    void SetScale(long double x, long double y);
    void CheckPrinterNumber() const;
    int PaperWidth() const;
    int PaperLength() const;

    std::unique_ptr<vp::PrinterDevice> m_device;
    TPrinterSettings m_settings;
    TVmPageList m_pages;
    bool m_printerAvailable = false;

    TVmOutputTarget m_outputTarget = votPageStore;
    QString m_title;
    int m_firstPage = 0;
    int m_lastPage = 0;
    // The paper and the conversions are set by the thread that prepares the pages and read by
    // the windows that show them: values a reader may take at any time.
    std::atomic<TVmPaperSize> m_paperSize{TVmPaperSize::A4};
    std::atomic<QPageLayout::Orientation> m_orientation{QPageLayout::Portrait};
    std::atomic<int> m_sheetWidth{2100};
    std::atomic<int> m_sheetLength{2970};
    bool m_paperChosen = false;
    // A printer number asked for that the machine does not have; raised when printing.
    std::optional<int> m_missingPrinter;

    std::atomic<TVmPrinterState> m_state{vpsIdle};
    std::atomic<int> m_pageTotal{0};
    std::atomic<int> m_pageNumber{0};
    std::atomic<int> m_completedPages{0};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_cancelClaimed{false};
    // Counts every RequestCancel: a print of stored pages stops only for a request made while
    // it runs, not for the one that ended the preparation before it.
    std::atomic<unsigned> m_cancelRequests{0};
    std::atomic<bool> m_previewOpen{false};
    std::atomic<TVmRunOutcome> m_runOutcome{TVmRunOutcome::None};
    QString m_runError;
    std::atomic<bool> m_loadedFromFile{false};
    std::atomic<int> m_deviceOffsetLeft{0};
    std::atomic<int> m_deviceOffsetTop{0};
    // Written only when they change (SetScale): a run claimed for another thread sets them
    // first, so its preparation never writes them while a window reads them.
    long double m_scaleX = 1.0L;
    long double m_scaleY = 1.0L;

    // The page being recorded (page store, or a printer page outside the range).
    std::unique_ptr<vp::Metafile> m_recording;
    std::unique_ptr<vp::MetafileCanvas> m_recordingCanvas;
    std::unique_ptr<vp::Canvas> m_printerCanvas;
    vp::Canvas* m_canvas = nullptr;

    mutable std::mutex m_clientLock;
    QPointer<QObject> m_progressClient;
    QPointer<QObject> m_ownerControl;
    QPointer<QObject> m_previewWindow;
};
