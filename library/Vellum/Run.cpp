#include "library/Vellum/VmPageComposer_p.h"

#include "platform/data/DataCancel.h"
#include "platform/data/DataSet.h"
#include "platform/core/Errors.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "platform/core/Rounding.h"

#include <QPageLayout>
#include <QRegularExpression>

namespace {

// Datasets of a run: those owned by the report's top-level owner and, recursively, by the
// controls it owns.
void CollectDataSets(const vp::Component* holder, TVmDataSetList& list, int depth)
{
    if (!holder || depth > 64)
        return;
    for (vp::Component* c : holder->ComponentList()) {
        if (auto* data = qobject_cast<vp::DataSet*>(c)) {
            if (!list.contains(data))
                list.append(data);
        } else if (qobject_cast<vp::Control*>(c)) {
            CollectDataSets(c, list, depth + 1);
        }
    }
}

// Every printable on the report and on its bands, in the order they are prepared.
std::vector<TVmPrintable*> RunPrintables(const TCustomVellum* report)
{
    std::vector<TVmPrintable*> list;
    std::function<void(const vp::Control*, int)> walk = [&](const vp::Control* panel, int depth) {
        if (depth > 64)
            return;
        for (vp::Control* child : panel->ControlList()) {
            if (auto* printable = qobject_cast<TVmPrintable*>(child))
                list.push_back(printable);
            else if (qobject_cast<TVmBasePanel*>(child))
                walk(child, depth + 1);
        }
    };
    walk(report, 0);
    return list;
}

}  // namespace

void TCustomVellum::RunControllers()
{
    if (MainController())
        MainController()->RunLoop();
}

void TVellum::RunControllers()
{
    AssignStandardBands();
    Controller()->OnNeedData = OnNeedData;
    Controller()->RunLoop();
}

// ---------------------------------------------------------------------------------------------
// Devices and entry points
// ---------------------------------------------------------------------------------------------

void TCustomVellum::CancelRun()
{
    if (!Busy())
        return;
    m_cancelRequested = true;
    if (TVmPrinter* device = m_runDevice.load())
        device->RequestCancel();
    std::lock_guard counting(m_countingLock);
    if (m_countingDevice)
        m_countingDevice->RequestCancel();
}

void TCustomVellum::ApplyPrinterSettings()
{
    ApplyPrinterSettings(m_outputDevice);
}

void TCustomVellum::ApplyPrinterSettings(TVmPrinter* device) const
{
    if (!device)
        return;
    device->SetPrinterNumber(m_printerSettings->PrinterNumber());
    device->SetPaperSize(Page()->PaperSize());
    if (device->PaperSize() == TVmPaperSize::Custom) {
        // The page holds custom paper as laid out, the device as the sheet comes from the
        // printer, before landscape turns it.
        const bool landscape = Page()->Orientation() == poLandscape;
        const int width = int(vp::RoundHalfEven(Page()->NativeValue(TVmPage::IndexWidth)));
        const int length = int(vp::RoundHalfEven(Page()->NativeValue(TVmPage::IndexLength)));
        device->SetSheetWidth(landscape ? length : width);
        device->SetSheetLength(landscape ? width : length);
    }
    device->SetOrientation(Page()->Orientation() == poLandscape ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    device->SetCopies(m_printerSettings->Copies());
    device->SetOutputBin(m_printerSettings->OutputBin());
    device->SetDuplex(m_printerSettings->Duplex());
    device->SetFirstPage(m_printerSettings->FirstPage());
    device->SetLastPage(m_printerSettings->LastPage());
}

std::unique_ptr<TVmPrinter> TCustomVellum::MakeDevice() const
{
    auto device = std::make_unique<TVmPrinter>();
    device->SetProgressClient(m_outputDevice ? m_outputDevice->ProgressClient() : nullptr);
    auto* self = const_cast<TCustomVellum*>(this);
    device->OnPreviewClosed = [self](TVmPrinter*) {
        if (self->AfterPreview)
            self->AfterPreview(self);
    };
    device->OnPrintComplete = [self](TVmPrinter*) {
        if (self->AfterPrint)
            self->AfterPrint(self);
    };
    return device;
}

namespace {

// The progress window of a print or export run, when a program installed one; it is the
// device's progress client for as long as it lives.
std::unique_ptr<QObject> MakeProgressForm(TVmPrinter* device, bool show)
{
    const TVmProgressFormClass& factory = ProgressFormClass();
    if (!factory)
        return nullptr;
    std::unique_ptr<QObject> form = factory(device, show);
    if (form)
        device->SetProgressClient(form.get());
    return form;
}

}  // namespace

void TCustomVellum::PrintDirect()
{
    if (Busy())
        return;
    // The device made for this print goes with it; the one the report had stays.
    std::unique_ptr<TVmPrinter> device = MakeDevice();
    if (!device->PrinterAvailable())
        return;
    device->SetOutputTarget(votPrinter);
    // The window goes before the device: it leaves the device as it goes.
    std::unique_ptr<QObject> progress = MakeProgressForm(device.get(), ShowProgress());
    TVmRunOptions options;
    options.Device = device.get();
    GeneratePages(options);
}

void TCustomVellum::ExportReport(TVmExportFilter* filter)
{
    ExportReport(filter, m_outputDevice);
}

void TCustomVellum::ExportReport(TVmExportFilter* filter, TVmPrinter* source)
{
    if (!filter || Busy())
        return;
    // The export runs on a device of its own; the report's, with its pages, stays. The filter
    // learns that one (with the pages the user sees), not the throw-away one.
    std::unique_ptr<TVmPrinter> device = MakeDevice();
    std::unique_ptr<QObject> progress = MakeProgressForm(device.get(), ShowProgress());
    struct Attach {
        TVmExportFilter* filter;
        Attach(TVmExportFilter* f, TCustomVellum* report, TVmPrinter* source) : filter(f)
        {
            filter->SetOwnerReport(report);
            filter->SetSourceDevice(source);
            filter->SetDocumentTitle(report->ReportTitle());
        }
        ~Attach()
        {
            filter->SetSourceDevice(nullptr);
            filter->SetOwnerReport(nullptr);
        }
    } attach(filter, this, source);
    TVmRunOptions options;
    options.Device = device.get();
    options.ExportTarget = filter;
    // Only the texts go to the filter, unless it takes the pages too: then each page goes to
    // it as it is finished, and none is kept.
    options.Draw = filter->DrawsPages();
    if (options.Draw)
        device->PageSink = [filter](const vp::Metafile& page) { filter->ExportPage(page); };
    GeneratePages(options);
}

// ---------------------------------------------------------------------------------------------
// Run state, answered by the run in progress or kept from the last one
// ---------------------------------------------------------------------------------------------

int TCustomVellum::CursorX() const
{
    return m_composer ? m_composer->State().CursorX : m_lastRun.CursorX;
}

int TCustomVellum::CursorY() const
{
    return m_composer ? m_composer->State().CursorY : m_lastRun.CursorY;
}

void TCustomVellum::SetCursorY(int y)
{
    (m_composer ? m_composer->State() : m_lastRun).CursorY = y;
}

int TCustomVellum::ColumnIndex() const
{
    return m_composer ? m_composer->State().ColumnIndex : m_lastRun.ColumnIndex;
}

int TCustomVellum::ColumnTopY() const
{
    return m_composer ? m_composer->State().ColumnTopY : m_lastRun.ColumnTopY;
}

int TCustomVellum::PageCounter() const
{
    return m_composer ? m_composer->State().PageCounter : m_lastRun.PageCounter;
}

int TCustomVellum::PageTotal() const
{
    const TVmRunState& s = m_composer ? m_composer->State() : m_lastRun;
    return s.PageTotal > 0 ? s.PageTotal : s.PageCounter;
}

bool TCustomVellum::MentionsPageTotal(const QString& expressionText)
{
    static const QRegularExpression name(QStringLiteral("(?<![\\w.])PAGECOUNT(?!\\w)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return expressionText.contains(name);
}

bool TCustomVellum::UsesPageTotal() const
{
    for (TVmPrintable* printable : RunPrintables(this))
        if (printable->UsesPageTotal())
            return true;
    for (const QString& text : m_functions->Data())
        if (MentionsPageTotal(text))
            return true;
    return false;
}

void TCustomVellum::SetPageCounter(int pages)
{
    (m_composer ? m_composer->State() : m_lastRun).PageCounter = pages;
}

long double TCustomVellum::PageFooterHeight() const
{
    return m_composer ? m_composer->State().PageFooterHeight : m_lastRun.PageFooterHeight;
}

bool TCustomVellum::OnLastPage() const
{
    return m_composer ? m_composer->State().OnLastPage : m_lastRun.OnLastPage;
}

bool TCustomVellum::SkipNextPageBreak() const
{
    return m_composer && m_composer->State().SkipNextPageBreak;
}

void TCustomVellum::SetSkipNextPageBreak(bool on)
{
    if (m_composer)
        m_composer->State().SkipNextPageBreak = on;
}

bool TCustomVellum::DrawPass() const
{
    return !m_composer || m_composer->Draw();
}

bool TCustomVellum::CountingPass() const
{
    return m_composer && m_composer->Counting();
}

TVmExportFilter* TCustomVellum::ExportTarget() const
{
    return m_composer ? m_composer->ExportTarget() : nullptr;
}

TVmDataSetList* TCustomVellum::RunDataSets() const
{
    return m_composer ? &m_composer->DataSets() : nullptr;
}

TVmPrinter* TCustomVellum::RunDevice() const
{
    return m_composer ? m_composer->Device() : m_outputDevice.data();
}

bool TCustomVellum::InColumnChange() const
{
    return m_composer && m_composer->InColumnChange();
}

void TCustomVellum::EmitBand(TVmCustomBand* band)
{
    if (m_composer)
        m_composer->EmitBand(band);
}

int TCustomVellum::SpaceLeft() const
{
    return m_composer ? m_composer->SpaceLeft() : 0;
}

void TCustomVellum::AdvanceColumn()
{
    if (m_composer)
        m_composer->AdvanceColumn();
}

void TCustomVellum::StartNewPage()
{
    if (m_composer)
        m_composer->StartNewPage();
}

void TCustomVellum::EndCurrentPage()
{
    if (m_composer)
        m_composer->EndCurrentPage();
}

void TCustomVellum::ForcePageBreak()
{
    if (m_composer)
        m_composer->ForcePageBreak();
}

void TCustomVellum::ForceColumnBreak()
{
    if (m_composer)
        m_composer->ForceColumnBreak();
}

std::vector<TVmPrintable*> TCustomVellum::ReportPrintables() const
{
    std::vector<TVmPrintable*> list;
    for (vp::Control* child : ControlList())
        if (auto* printable = qobject_cast<TVmPrintable*>(child))
            list.push_back(printable);
    return list;
}

// ---------------------------------------------------------------------------------------------
// One run
// ---------------------------------------------------------------------------------------------

// What one run has begun, ended in reverse whatever happens: printables, controllers and
// expression environments first, then, for a run that failed, the export and the document.
// The run's state goes back to the report as where the run ended.
class TCustomVellum::RunScope {
public:
    RunScope(TCustomVellum& report, TVmPrinter* device, const TVmRunOptions& options, Claim claim)
        : m_report(report), m_options(options), m_composer(report, device, options), m_claim(claim)
    {
        report.m_composer = &m_composer;
        // A counting run leaves the run's device in place: a cancel, or a window closing on
        // that device, stops the count as it would the run.
        if (!options.CountingPages)
            report.m_runDevice = device;
        if (!claim.Claimed && !claim.KeepCancel)
            report.m_cancelRequested = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    ~RunScope()
    {
        Release();
        TVmPrinter* device = m_composer.Device();
        TVmExportFilter* target = m_composer.ExportTarget();
        // A failed export leaves no file behind, and an earlier one in its place.
        if (exportBegun && failed && target && target->ExportActive())
            Step([target] { target->AbandonExport(); });
        // A failed run drops its document, also the composite's it was appending to. A run
        // that ends normally has closed its document already.
        if (failed && (documentOpen || m_options.Appending) && device)
            Step([device] { device->AbandonDocument(); });
        m_report.m_lastRun = m_composer.State();
        m_report.m_composer = nullptr;
        // A claimed run stays busy, on its device, until the thread that claimed it has
        // taken its end.
        if (!m_claim.Claimed) {
            m_report.m_runDevice = nullptr;
            m_report.m_busy = false;
        }
        m_report.m_runsClosed.fetch_add(1, std::memory_order_release);
    }

    TVmPageComposer& Composer() { return m_composer; }
    const TVmRunOptions& Options() const { return m_options; }

    // Ends what the run began but its document, in the order it was begun; once.
    void Release()
    {
        for (TVmPrintable* p : printing)
            Step([p] { p->EndPrinting(); });
        if (controllersBegun && m_report.MainController())
            Step([this] { m_report.MainController()->EndRun(); });
        if (pageTotalDefined)
            Step([this] { m_report.Functions()->Remove(QStringLiteral("PAGECOUNT")); });
        if (functionsOpen)
            Step([this] { m_report.Functions()->Close(); });
        if (sharedOpen)
            Step([] { SharedEnvironment().Close(); });
        controllersBegun = functionsOpen = sharedOpen = pageTotalDefined = false;
        printing.clear();
    }

    bool documentOpen = false;
    bool exportBegun = false;
    bool sharedOpen = false;
    bool functionsOpen = false;
    bool controllersBegun = false;
    bool pageTotalDefined = false;
    std::vector<TVmPrintable*> printing;
    bool failed = true;

private:
    static void Step(const std::function<void()>& f)
    {
        // Each step may raise too; the rest is undone all the same.
        try {
            f();
        } catch (...) {
        }
    }

    TCustomVellum& m_report;
    TVmRunOptions m_options;
    TVmPageComposer m_composer;
    Claim m_claim;
};

void TCustomVellum::GeneratePages(bool appending)
{
    TVmRunOptions options;
    options.Appending = appending;
    if (appending) {
        options.CursorY = m_lastRun.CursorY;
        options.PageCounter = m_lastRun.PageCounter;
        // Callers that mark the last report of a document with the tag, as composites did.
        options.EndsDocument = Tag() == 999;
    }
    GeneratePages(options);
}

void TCustomVellum::GeneratePages(const TVmRunOptions& options)
{
    if (m_busy.exchange(true))
        return;
    Run(options, Claim{});
}

void TCustomVellum::Run(const TVmRunOptions& options, Claim claim)
{
    // An appending run cannot count alone: the composite it belongs to counts the whole
    // document and passes the total on.
    if (options.CountingPages || options.PageTotal > 0 || options.Appending || !UsesPageTotal()) {
        RunPass(options, claim);
        return;
    }
    if (!claim.Claimed) {
        m_cancelRequested = false;
        m_runDevice = options.Device ? options.Device : m_outputDevice.data();
    }
    TVmRunOptions drawing = options;
    try {
        drawing.PageTotal = CountPages(options);
    } catch (...) {
        // The counting run holds the report for the one that follows; a failure ends both.
        if (!claim.Claimed) {
            m_runDevice = nullptr;
            m_busy = false;
        }
        throw;
    }
    claim.KeepCancel = true;
    RunPass(drawing, claim);
}

int TCustomVellum::CountPages(const TVmRunOptions& options)
{
    // A device of its own, without progress client or events: the user sees one run.
    TVmPrinter device;
    TVmRunOptions counting = options;
    counting.Device = &device;
    counting.ExportTarget = nullptr;
    counting.ContinuousPage =
        options.ContinuousPage || (options.ExportTarget && options.ExportTarget->ContinuousPage());
    counting.Draw = false;
    counting.CountingPages = true;
    // Gone from view before the device goes: a cancel holds the lock while it reaches it.
    struct Counting {
        TCustomVellum& report;
        ~Counting()
        {
            std::lock_guard lock(report.m_countingLock);
            report.m_countingDevice = nullptr;
        }
    } during{*this};
    {
        std::lock_guard lock(m_countingLock);
        m_countingDevice = &device;
    }
    RunPass(counting, Claim{true, true});
    return m_lastRun.PageCounter;
}

void TCustomVellum::RunPass(const TVmRunOptions& options, Claim claim)
{
    TVmPrinter* device = options.Device ? options.Device : m_outputDevice.data();
    RunScope run(*this, device, options, claim);
    TVmPageComposer& composer = run.Composer();

    const vp::Component* top = this;
    while (top->Owner())
        top = top->Owner();
    CollectDataSets(top, composer.DataSets(), 0);

    bool printReport = true;
    if (BeforePrint && !IsDesigning())
        BeforePrint(this, printReport);
    if (!printReport || !device) {
        run.failed = false;
        return;
    }

    OpenOutput(run, device);
    PrepareRun(run);
    RunBody(run);
    FinishRun(run, device);
}

void TCustomVellum::OpenOutput(RunScope& run, TVmPrinter* device)
{
    const TVmRunOptions& options = run.Options();
    if (!options.Appending) {
        ApplyPrinterSettings(device);
        device->SetTitle(ReportTitle());
        device->SetCompression(Options().testFlag(Compression));
        device->OpenDocument();
        run.documentOpen = true;
    }
    TVmPageComposer& composer = run.Composer();
    composer.Begin();
    if (TVmExportFilter* target = options.ExportTarget; target && !target->ExportActive()) {
        target->BeginExport(int(vp::RoundHalfEven(composer.Page().Width)),
                            int(vp::RoundHalfEven(composer.Page().Length)), Font()->Spec());
        run.exportBegun = true;
    }
}

void TCustomVellum::PrepareRun(RunScope& run)
{
    for (TVmCustomBand* band : std::vector<TVmCustomBand*>(BandOrder()))
        band->SetOwnerReport(this);
    for (TVmPrintable* printable : ReportPrintables())
        printable->SetOwnerReport(this);
    MainController()->CollectDependents();

    SharedEnvironment().Open();
    run.sharedOpen = true;
    // Defined for the run only, so that designs saved afterwards keep the names they had;
    // before the others are compiled, which may name it.
    const QString pageTotal = QStringLiteral("PAGECOUNT");
    if (Functions()->IndexOf(pageTotal) < 0) {
        Functions()->Define(pageTotal, QStringLiteral("0"));
        run.pageTotalDefined = true;
    }
    Functions()->SetDatasetList(&run.Composer().DataSets());
    Functions()->Open();
    run.functionsOpen = true;
    // A PAGECOUNT of the report's own keeps its value.
    TVmEvElement* total = run.pageTotalDefined ? Functions()->ConstantOf(pageTotal) : nullptr;
    run.Composer().FollowNumbers(Functions()->ConstantOf(QStringLiteral("PAGENUMBER")),
                                 Functions()->ConstantOf(QStringLiteral("COLUMNNUMBER")), total);
    if (TVmEvElement* title = Functions()->ConstantOf(QStringLiteral("REPORTTITLE")))
        TVmEvEnvironment::StoreString(title, ReportTitle());
}

void TCustomVellum::RunBody(RunScope& run)
{
    TVmPrinter* device = run.Composer().Device();
    // A stop request also ends a wait for the database server: the read then fails, and that
    // failure is the cancel, not an error of the run.
    auto stopping = [this, device] { return m_cancelRequested || device->Cancelled(); };
    const vp::DataCancelScope dataCancel(stopping);
    run.controllersBegun = true;
    MainController()->BeginRun();
    for (TVmPrintable* printable : RunPrintables(this)) {
        run.printing.push_back(printable);
        printable->BeginPrinting();
    }
    try {
        RunControllers();
    } catch (const vp::EDatabaseError&) {
        if (!stopping())
            throw;
        m_cancelRequested = true;
    }
}

void TCustomVellum::FinishRun(RunScope& run, TVmPrinter* device)
{
    const bool appending = run.Options().Appending;
    run.Composer().Finish(m_cancelRequested);
    // A print or an export the user cancelled from its progress window is dropped whole:
    // nothing half-printed, no truncated file. A preview keeps the pages made so far.
    TVmExportFilter* target = run.Options().ExportTarget;
    const bool dropped = m_cancelRequested ||
                         (device->Cancelled() && (device->OutputTarget() == votPrinter || target));
    // A filter that takes the drawn pages gets the last one when the document closes, which
    // must come before the export ends.
    if (target && !appending && !dropped && run.documentOpen && run.Options().Draw) {
        device->CloseDocument();
        run.documentOpen = false;
    }
    if (target && !appending) {
        if (dropped)
            target->AbandonExport();
        else
            target->EndExport();
        run.exportBegun = false;
    }
    run.Release();
    // Closing may fail on a printer; that error is the caller's like any other.
    if (dropped) {
        if (run.documentOpen || appending)
            device->AbandonDocument();
    } else if (run.documentOpen) {
        if (run.Options().Draw)
            device->CloseDocument();
        else
            device->AbandonDocument();
    }
    run.documentOpen = false;
    run.failed = false;
}
