#pragma once

// The report component: owns its page, frame, band switches, main controller and band order,
// and runs itself into pages, a printer or an export.

#include "library/Vellum/VmBasePanel.h"
#include "library/Vellum/VmBand.h"
#include "library/Vellum/VmController.h"
#include "platform/data/DataSet.h"
#include "library/Vellum/VellumBands.h"
#include "library/Vellum/VmPage.h"
#include "library/Vellum/VmRunState.h"
#include "library/Vellum/VmReportThread.h"
#include "library/VmExpr/VmExpr.h"
#include "library/VmPrntr/VmPrntr.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vp {
class NullCanvas;
}

// The paper a new report starts with.
struct TVmDefaultPaper {
    TVmPaperSize PaperSize;
    TPrinterOrientation Orientation;
};

// The report engine: owns its page, frame, band switches, main controller and band order.
class TCustomVellum : public TVmBasePanel {
    Q_OBJECT
    Q_PROPERTY(TVellumBands* Bands READ Bands)
    Q_PROPERTY(QStringList Description READ Description WRITE SetDescription)
    Q_PROPERTY(TVmEvEnvironment* Functions READ Functions)
    Q_PROPERTY(VmEngine::TVellumOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TVmPage* Page READ Page)
    Q_PROPERTY(bool PrintIfEmpty READ PrintIfEmpty WRITE SetPrintIfEmpty)
    Q_PROPERTY(TVellumPrinterSettings* PrinterSettings READ PrinterSettings)
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowProgress READ ShowProgress WRITE SetShowProgress)
    Q_PROPERTY(bool SnapToGrid READ SnapToGrid WRITE SetSnapToGrid)
    Q_PROPERTY(VmEngine::TVmUnit Units READ Units WRITE SetUnits)
    Q_PROPERTY(int Zoom READ Zoom WRITE SetZoom)
    VM_DEFAULT(Options, "FirstPageHeader|LastPageFooter")
    VM_DEFAULT(PrintIfEmpty, "true")
    VM_DEFAULT(ReportTitle, "")
    VM_DEFAULT(ShowProgress, "true")
    VM_DEFAULT(SnapToGrid, "true")
    VM_DEFAULT(Zoom, "100")

public:
    explicit TCustomVellum(vp::Component* owner);
    ~TCustomVellum() override;

    // Where a new report takes its paper from: by default the default printer's, asked
    // through a temporary output device, or without printers the locale's (LocaleDefaultPaper:
    // Letter for U.S. measurement, A4 otherwise). A new report's orientation is portrait
    // whatever this answers. May be replaced by tests; not synchronised.
    static std::function<TVmDefaultPaper()> DefaultPaper;
    static TVmDefaultPaper LocaleDefaultPaper();
    // Shows the design-time message of a refused circular link; a designer sets it. Library
    // code never shows windows itself.
    static std::function<void(const QString&)> DesignMessage;
    // A form designer's unique-naming service, used for bands created while designing.
    static std::function<QString(const QString&)> DesignerUniqueName;

    TVellumBands* Bands() const { return m_bands; }
    TVmPage* Page() const { return m_page; }
    // Named values and expressions of every expression in the report; starts with PAGENUMBER,
    // COLUMNNUMBER and REPORTTITLE. During a run it also holds PAGECOUNT, the total of pages
    // (not stored: designs keep the names they had).
    TVmEvEnvironment* Functions() const { return m_functions; }
    QStringList Description() const { return m_description; }
    void SetDescription(const QStringList& lines) { m_description = lines; }
    TVellumOptions Options() const { return m_options; }
    void SetOptions(TVellumOptions options) { m_options = options; }
    bool PrintIfEmpty() const;
    virtual void SetPrintIfEmpty(bool on);
    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool on) { m_showProgress = on; }
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool on) { m_snapToGrid = on; }
    TVmUnit Units() const;
    // The page's units, then those of every band and its printables, then those of the
    // printables placed directly on the report.
    virtual void SetUnits(TVmUnit units);
    // Values outside 1 to 300 are ignored.
    void SetZoom(int zoom) override;

    TVmCustomController* MainController() const { return m_mainController; }
    const std::vector<TVmCustomBand*>& BandOrder() const { return m_bandOrder; }

    // Creates a band of the type, named from the type's base name, owned by the report's owner
    // (or the report) and placed on the report.
    TVmBand* AddBand(TVmBandType type);
    void ReorderBands();
    void ArrangeBands();
    // Adds `band`, unless it is there or going, and the chain of child bands that continue it.
    void RegisterBand(std::vector<TVmCustomBand*>& order, TVmCustomBand* band) const;
    // Drops a band that leaves without passing through ControlRemoved: a group or sub-detail
    // collected as a dependant while it sits on another report's surface.
    void ForgetBand(TVmCustomBand* band);
    // Title, headers, footers, summary and overlay span the printable width; the rest, and
    // child bands of them, are as wide as a column. A child band is as wide as its parent.
    static bool IsFullWidthBand(TVmCustomBand* band);

    // Text measurement on a screen-compatible reference context, in pixels; 0 when it fails.
    int ReferenceTextWidth(const vp::FontSpec& font, const QString& text) const;
    int ReferenceTextHeight(const vp::FontSpec& font, const QString& text) const;

    // Hands the standard bands to the main controller; nothing at this level.
    virtual void AssignStandardBands() {}
    virtual void RunControllers();

    TVellumPrinterSettings* PrinterSettings() const { return m_printerSettings; }

    // Page composition during a run; outside one these do nothing (SpaceLeft answers 0).
    void EmitBand(TVmCustomBand* band);
    int SpaceLeft() const;
    void AdvanceColumn();
    // A page break like an automatic one: the next page starts with its page header, column
    // header and reprinted group headers, in column 1. Ignored outside a run and while a page
    // or column is being started.
    void StartNewPage();
    void EndCurrentPage();
    void ForcePageBreak();
    void ForceColumnBreak();
    // Set while a column or page change prints its headers and footers: those print where
    // the cursor stands, so that a header with no room cannot start changes without end.
    bool InColumnChange() const;
    // Printables placed directly on the report, in child order.
    std::vector<TVmPrintable*> ReportPrintables() const;

    // One run into OutputDevice. Appending continues the document a composite report opened,
    // from the cursor and page counter set with SetCursorY and SetPageCounter; a report whose
    // Tag is 999 ends that document's last page.
    void GeneratePages(bool appending);
    // One run as `options` say; the report's own settings are not touched.
    void GeneratePages(const TVmRunOptions& options);
    // Sets up OutputDevice as the report's printer settings and page say.
    void ApplyPrinterSettings();
    // A fresh device for the next run, replacing the one the report made before; false while
    // a run is in progress.
    bool NewOutputDevice();
    // Runs the report straight to the printer; nothing when no printer is installed.
    void PrintDirect();
    // Runs the report into `filter` instead of pages: the filter receives every laid-out text
    // and writes its file. The report's device and its pages stay as they were.
    void ExportReport(TVmExportFilter* filter);
    void CancelRun();

    // Previews. Each makes a fresh device the report keeps until the preview that shows it
    // closes (an earlier preview keeps its own pages). PreviewReport runs in the calling thread
    // while the window fills as pages arrive, and returns when the preview closes; the threaded
    // ones prepare the pages on a worker thread while the calling thread shows them, modally
    // (returns when the preview closes) or not (returns at once). Each does nothing while a run
    // is in progress.
    void PreviewReport();
    void PreviewThreadedModal();
    void PreviewThreadedModeless();
    // The print dialog for the report's settings: Tag becomes 1 when the user cancels, 0 when
    // the choices are taken.
    void PrintSetupFromPreview(QObject* sender);
    // The worker thread of a threaded preview in progress; null otherwise.
    TVmCreateReportThread* RunThread() const { return m_thread; }
    // Page 1 of the last preview, when the report is its device's progress client (as on a
    // design surface).
    const std::optional<vp::Metafile>& DesignPage() const { return m_designPage; }

    // The device runs draw on; a composite or a preview may set another. A device that is
    // freed leaves this empty, whoever freed it.
    TVmPrinter* OutputDevice() const { return m_outputDevice; }
    void SetOutputDevice(TVmPrinter* device) { m_outputDevice = device; }

    // Run state. During a run each answers the run in progress; after it, where that run
    // ended. The cursor and page counter may be set before an appending run, which starts
    // from them.
    bool Busy() const { return m_busy; }
    bool CancelRequested() const { return m_cancelRequested; }
    void SetCancelRequested(bool on) { m_cancelRequested = on; }
    int CursorX() const;
    int CursorY() const;
    void SetCursorY(int y);
    int ColumnIndex() const;
    int ColumnTopY() const;
    int PageCounter() const;
    void SetPageCounter(int pages);
    // The document's number of pages ("page N of M"): exact in a run of a report that shows
    // it, which counts its pages first without drawing; the page counter while counting or
    // when the report shows no total.
    int PageTotal() const;
    // Whether a run counts its pages first: a printable shows the total or a named expression
    // of Functions mentions PAGECOUNT. A program that reads PageTotal from its own handlers
    // overrides this.
    virtual bool UsesPageTotal() const;
    // Whether an expression text names PAGECOUNT (in any case, as a whole word).
    static bool MentionsPageTotal(const QString& expressionText);
    long double PageFooterHeight() const;
    bool OnLastPage() const;
    bool SkipNextPageBreak() const;
    void SetSkipNextPageBreak(bool on);
    // Whether the run draws pages (false while only texts go to an export).
    bool DrawPass() const;
    // Whether the run in progress only counts the pages for the total, before the run that
    // draws or exports them: handlers with effects beyond the page may skip it.
    bool CountingPass() const;
    TVmExportFilter* ExportTarget() const;
    // Datasets gathered for a run; null outside one.
    TVmDataSetList* RunDataSets() const;
    // The device the run in progress draws on (the report's own, or the one an export or a
    // direct print made for itself); OutputDevice outside a run.
    TVmPrinter* RunDevice() const;
    // The page composition of the run in progress; null outside one.
    TVmPageComposer* Composer() const { return m_composer; }

    // Shows the circular-link message when designing; silent otherwise.
    void CircularLinkRefused() const;

    // Events.
    TVmReportBeforePrintEvent BeforePrint;
    TVmAfterPrintEvent AfterPrint;
    TVmAfterPreviewEvent AfterPreview;
    TVmNotifyEvent OnStartPage;
    TVmNotifyEvent OnEndPage;
    TVmOnNeedDataEvent OnNeedData;
    TNotifyEvent OnPreview;

protected:
    // Print requests, closed previews and pages available from the report's devices, and
    // the end of a run on a worker thread.
    bool event(QEvent* event) override;
    // A component going while a worker prepares pages may be one the run uses (a dataset, a
    // band on the form): the worker stops first.
    void Notification(vp::Component* component, vp::Operation operation) override;
    // Replaces the main controller; the report owns it.
    void SetMainController(TVmCustomController* controller);
    void ControlInserted(vp::Control* child) override;
    void ControlRemoved(vp::Control* child) override;
    void BoundsChanged(const QRect& old) override;
    void Loaded() override;
    TVmUnit PanelUnits() const override { return Units(); }
    TCustomVellum* PanelReport() const override { return const_cast<TCustomVellum*>(this); }

private:
    class RunScope;
    friend class TVmCreateReportThread;
    // How a run that was claimed before it began (Busy set, cancel cleared, by the thread
    // that starts a worker) goes: a cancel made in between stays, and Busy stays until the
    // starting thread has taken the run's end.
    struct Claim {
        bool Claimed = false;
        // The cancel flag was cleared before a counting run: a cancel made during that run
        // stays for the run that follows it.
        bool KeepCancel = false;
    };
    // A device set up like NewOutputDevice's, for a run of its own.
    std::unique_ptr<TVmPrinter> MakeDevice() const;
    void Run(const TVmRunOptions& options, Claim claim);
    void RunPass(const TVmRunOptions& options, Claim claim);
    // A run that draws nothing on a device of its own and answers the pages it made.
    int CountPages(const TVmRunOptions& options);
    // The print dialog offering the pages of `device` (the preview's that asked).
    void PrintSetup(TVmPrinter* device);
    // The device of a preview: the report answers its print, setup and export requests.
    void SetUpPreviewDevice(TVmPrinter* device);
    void ExportReport(TVmExportFilter* filter, TVmPrinter* source);
    // Claims the report for a run on `device` on a worker thread; false while busy.
    bool ClaimRun(TVmPrinter* device);
    // A fresh preview device, claimed for a threaded run; null while busy.
    TVmPrinter* ClaimPreview();
    void StartThread(TVmPrinter* device);
    // The starting thread takes the end of a run: the device learns how it ended and is
    // freed when it was cancelled and no preview shows it.
    void RunEnded(TVmPrinter* device, bool failed, const QString& error);
    // Whether `device` is one the report made and still holds.
    bool Holds(const TVmPrinter* device) const;
    void FreeDevice(TVmPrinter* device);
    // Waits, dispatching events, while `device` exists and a preview shows it.
    void WaitForPreview(TVmPrinter* device);
    // Cancels a worker thread in progress and waits for it.
    void StopThread();
    void ApplyPrinterSettings(TVmPrinter* device) const;
    // GeneratePages' steps.
    void OpenOutput(RunScope& run, TVmPrinter* device);
    void PrepareRun(RunScope& run);
    void RunBody(RunScope& run);
    void FinishRun(RunScope& run, TVmPrinter* device);

    struct Registration;
    // Lookups of the reorder in progress, so that registering stays linear in the bands.
    Registration* m_registration = nullptr;
    TVmPage* m_page = nullptr;
    TVellumBands* m_bands;
    TVmEvEnvironment* m_functions;
    // Screen-compatible context for text measurement; measuring selects fonts into it.
    std::unique_ptr<vp::NullCanvas> m_reference;
    TVmCustomController* m_mainController = nullptr;
    std::vector<TVmCustomBand*> m_bandOrder;
    TVellumPrinterSettings* m_printerSettings;
    // Devices the report made and holds: the current one and those earlier previews still
    // show. OutputDevice may point elsewhere (a composite's device).
    std::vector<std::unique_ptr<TVmPrinter>> m_devices;
    QPointer<TVmPrinter> m_outputDevice;
    QPointer<TVmCreateReportThread> m_thread;
    std::optional<vp::Metafile> m_designPage;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancelRequested{false};
    // Counts runs whose scope has closed. The worker releases it after its last write to the
    // report's run state and the thread that takes the run's end acquires it, so that what
    // the worker left is seen there (the notice itself crosses in Qt's event queue, whose
    // locking the thread checker cannot see).
    std::atomic<unsigned> m_runsClosed{0};
    // The run in progress, and where the last one ended (or where an appending run starts).
    TVmPageComposer* m_composer = nullptr;
    // The run's device, for a cancel from another thread.
    std::atomic<TVmPrinter*> m_runDevice{nullptr};
    // The device of a counting run in progress, which a cancel stops too. It lives on the
    // counting thread's stack: the lock keeps it there while a cancel from another thread
    // reaches it.
    TVmPrinter* m_countingDevice = nullptr;
    std::mutex m_countingLock;
    TVmRunState m_lastRun;
    QStringList m_description;
    QString m_reportTitle;
    TVellumOptions m_options = TVellumOptions(FirstPageHeader | LastPageFooter);
    bool m_showProgress = true;
    bool m_snapToGrid = true;
};

// The report component used on forms; its main controller walks `DataSet`.
class TVellum : public TCustomVellum {
    Q_OBJECT
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    VM_DEFAULT(DataSet, "")

public:
    explicit TVellum(vp::Component* owner);

    TVmController* Controller() const;
    vp::DataSet* DataSet() const;
    void SetDataSet(vp::DataSet* dataSet);

    // Records of the report's dataset, as the progress and the record-count printables see
    // them: 1 when there is no open dataset or counting fails.
    int RecordCount() const;

    // Title band as header, detail band as detail, summary band as footer.
    void AssignStandardBands() override;
    void RunControllers() override;
};
