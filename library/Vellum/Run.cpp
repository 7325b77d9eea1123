#include "library/Vellum/Vellum.h"

#include "platform/data/DataCancel.h"
#include "platform/data/DataSet.h"
#include "platform/core/Errors.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "platform/core/Rounding.h"

#include <QPageLayout>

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

void TCustomVellum::CancelRun()
{
    if (!Busy)
        return;
    CancelRequested = true;
    if (OutputDevice)
        OutputDevice->RequestCancel();
}

void TCustomVellum::ApplyPrinterSettings()
{
    TVmPrinter* device = OutputDevice;
    if (!device)
        return;
    device->SetPrinterNumber(m_printerSettings->PrinterNumber());
    device->SetPaperSize(Page()->PaperSize());
    if (device->PaperSize() == TVmPaperSize::Custom) {
        // The page holds custom paper as laid out, the device as the sheet comes from the
        // printer, before landscape turns it.
        const bool landscape = Page()->Orientation() == poLandscape;
        const int width = int(vp::RoundHalfEven(Page()->Width()));
        const int length = int(vp::RoundHalfEven(Page()->Length()));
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

bool TCustomVellum::NewOutputDevice()
{
    if (Busy)
        return false;
    QObject* progress = OutputDevice ? OutputDevice->ProgressClient() : nullptr;
    auto device = std::make_unique<TVmPrinter>();
    device->SetProgressClient(progress);
    device->OnPreviewClosed = [this](TVmPrinter*) {
        if (AfterPreview)
            AfterPreview(this);
    };
    device->OnPrintComplete = [this](TVmPrinter*) {
        if (AfterPrint)
            AfterPrint(this);
    };
    OutputDevice = device.get();
    m_ownedDevice = std::move(device);
    return true;
}

void TCustomVellum::PrintDirect()
{
    TVmPrinter* remembered = OutputDevice;
    std::unique_ptr<TVmPrinter> previousOwned;
    if (Busy)
        return;
    // The device made for this print goes with it; the one the report had stays.
    previousOwned = std::move(m_ownedDevice);
    if (!NewOutputDevice()) {
        m_ownedDevice = std::move(previousOwned);
        return;
    }
    auto restore = [&] {
        m_ownedDevice = std::move(previousOwned);
        OutputDevice = remembered;
    };
    if (!OutputDevice->PrinterAvailable()) {
        restore();
        return;
    }
    try {
        OutputDevice->SetOutputTarget(votPrinter);
        GeneratePages(false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomVellum::GeneratePages(bool appending)
{
    if (Busy.exchange(true))
        return;
    const bool wasVisible = Visible();

    // What the run began, undone in reverse whatever happens.
    struct Undo {
        TCustomVellum* r;
        bool appending;
        bool unitsChanged = false;
        TVmUnit units = TVmUnit::Native;
        bool documentOpen = false;
        bool exportBegun = false;
        bool sharedOpen = false;
        bool functionsOpen = false;
        bool controllersBegun = false;
        std::vector<TVmPrintable*> printing;
        bool wasVisible = true;
        bool failed = true;

        Undo(TCustomVellum* report, bool append) : r(report), appending(append) {}
        Undo(const Undo&) = delete;
        Undo& operator=(const Undo&) = delete;
        static void Step(const std::function<void()>& f)
        {
            // Each step may raise too; the rest is undone all the same.
            try {
                f();
            } catch (...) {
            }
        }
        // Ends what the run began but its document, in the order it was begun; once.
        void Release()
        {
            auto step = &Undo::Step;
            if (unitsChanged)
                step([this] { r->SetUnits(units); });
            for (TVmPrintable* p : printing)
                step([p] { p->EndPrinting(); });
            if (controllersBegun && r->MainController())
                step([this] { r->MainController()->EndRun(); });
            if (functionsOpen)
                step([this] { r->Functions()->Close(); });
            if (sharedOpen)
                step([] { SharedEnvironment().Close(); });
            r->m_pageNumber = nullptr;
            r->m_columnNumber = nullptr;
            unitsChanged = controllersBegun = functionsOpen = sharedOpen = false;
            printing.clear();
        }
        ~Undo()
        {
            auto step = &Undo::Step;
            Release();
            if (exportBegun && failed && r->ExportTarget && r->ExportTarget->ExportActive())
                step([this] { r->ExportTarget->EndExport(); });
            // A failed run drops its document, also the composite's it was appending to. A run
            // that ends normally has closed its document already.
            if (failed && (documentOpen || appending) && r->OutputDevice)
                step([device = r->OutputDevice] { device->AbandonDocument(); });
            r->RunDataSets.reset();
            r->SetVisible(wasVisible);
            r->Busy = false;
        }
    } undo(this, appending);
    undo.wasVisible = wasVisible;

    Page()->CheckMargins();
    CancelRequested = false;
    OnLastPage = false;
    SkipNextPageBreak = false;
    ColumnBreakArmed = false;
    bool printReport = true;
    RunDataSets = std::make_unique<TVmDataSetList>();

    const vp::Component* top = this;
    while (top->Owner())
        top = top->Owner();
    CollectDataSets(top, *RunDataSets, 0);

    if (BeforePrint && !IsDesigning())
        BeforePrint(this, printReport);
    if (!printReport || !OutputDevice) {
        undo.failed = false;
        return;
    }

    undo.units = Units();
    undo.unitsChanged = true;
    SetUnits(TVmUnit::Native);
    if (!appending) {
        ApplyPrinterSettings();
        OutputDevice->SetTitle(ReportTitle());
        OutputDevice->SetCompression(Options().testFlag(Compression));
        OutputDevice->OpenDocument();
        undo.documentOpen = true;
        CursorY = -1;
        PageCounter = 0;
        ColumnIndex = Page()->Columns();
    } else {
        Page()->SetPaperSize(OutputDevice->PaperSize());
        Page()->SetOrientation(OutputDevice->Orientation() == QPageLayout::Landscape ? poLandscape
                                                                                     : poPortrait);
        // The first report of a document starts its first page as a run of its own does.
        ColumnIndex = PageCounter == 0 ? Page()->Columns() : 1;
    }
    if (ExportTarget && !ExportTarget->ExportActive()) {
        ExportTarget->BeginExport(int(vp::RoundHalfEven(Page()->Width())),
                                  int(vp::RoundHalfEven(Page()->Length())), Font()->Spec());
        undo.exportBegun = true;
    }
    ComputePageFooterHeight();
    const long double columnWidth = (long double)Page()->ColumnWidth();
    for (TVmCustomBand* band : std::vector<TVmCustomBand*>(BandOrder())) {
        band->SetOwnerReport(this);
        band->RunWidth = IsFullWidthBand(band) ? Page()->PrintableWidth() : columnWidth;
    }
    for (TVmPrintable* printable : ReportPrintables())
        printable->SetOwnerReport(this);
    CursorX = int(vp::RoundHalfEven(Page()->LeftMargin()));
    if (appending)
        ColumnTopY = CursorY;  // the column continues below the previous report's last band
    m_pageContentBottom = appending ? CursorY : 0;
    m_columnBodyTop = appending ? CursorY : -1;
    MainController()->CollectDependents();

    SharedEnvironment().Open();
    undo.sharedOpen = true;
    Functions()->SetDatasetList(RunDataSets.get());
    Functions()->Open();
    undo.functionsOpen = true;
    m_pageNumber = Functions()->ConstantOf(QStringLiteral("PAGENUMBER"));
    m_columnNumber = Functions()->ConstantOf(QStringLiteral("COLUMNNUMBER"));
    if (TVmEvElement* title = Functions()->ConstantOf(QStringLiteral("REPORTTITLE")))
        TVmEvEnvironment::StoreString(title, ReportTitle());

    // A stop request also ends a wait for the database server: the read then fails, and that
    // failure is the cancel, not an error of the run.
    auto stopping = [this] { return CancelRequested || (OutputDevice && OutputDevice->Cancelled()); };
    const vp::DataCancelScope dataCancel(stopping);
    undo.controllersBegun = true;
    MainController()->BeginRun();
    for (TVmPrintable* printable : RunPrintables(this)) {
        undo.printing.push_back(printable);
        printable->BeginPrinting();
    }

    try {
        RunControllers();
    } catch (const vp::EDatabaseError&) {
        if (!stopping())
            throw;
        CancelRequested = true;
    }

    if (!appending) {
        CursorX = int(vp::RoundHalfEven(Page()->LeftMargin()));
        OnLastPage = true;
        if (!CancelRequested)
            EndCurrentPage();
        if (ExportTarget) {
            ExportTarget->EndExport();
            undo.exportBegun = false;
        }
    } else if (Tag() == 999) {
        OnLastPage = true;
        EndCurrentPage();
    }
    undo.Release();
    // Closing may fail on a printer; that error is the caller's like any other.
    if (CancelRequested) {
        if (undo.documentOpen || appending)
            OutputDevice->AbandonDocument();
    } else if (undo.documentOpen) {
        if (DrawPass)
            OutputDevice->CloseDocument();
        else
            OutputDevice->AbandonDocument();
    }
    undo.documentOpen = false;
    undo.failed = false;
}
