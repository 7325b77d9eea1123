#include "library/Vellum/VmCompositeReport.h"

#include "library/VmPrntr/VmPrinter.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "platform/core/Messages.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

bool ApplicationClosing()
{
    return !QCoreApplication::instance() || QCoreApplication::closingDown();
}

// What a composite run lends out of a member for its part, given back however the part ends:
// the member must come out of the run as it went in, ready to run on its own device again.
class MemberLoan {
public:
    explicit MemberLoan(TCustomVellum* report)
        : m_report(report),
          m_device(report->OutputDevice()),
          m_paperSize(report->Page()->PaperSize()),
          m_orientation(report->Page()->Orientation()),
          m_tag(report->Tag())
    {
    }
    MemberLoan(const MemberLoan&) = delete;
    MemberLoan& operator=(const MemberLoan&) = delete;

    ~MemberLoan()
    {
        if (!m_report)
            return;
        m_report->SetOutputDevice(m_device);
        // Only what changed is set again: setting the paper lays the page out anew.
        TVmPage* page = m_report->Page();
        if (page->PaperSize() != m_paperSize)
            page->SetPaperSize(m_paperSize);
        if (page->Orientation() != m_orientation)
            page->SetOrientation(m_orientation);
        m_report->SetTag(m_tag);
    }

private:
    QPointer<TCustomVellum> m_report;
    TVmPrinter* m_device;
    TVmPaperSize m_paperSize;
    TPrinterOrientation m_orientation;
    int m_tag;
};

// Runs `f` when the scope ends, however it ends.
template <typename F>
class AtExit {
public:
    explicit AtExit(F f) : m_f(std::move(f)) {}
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { m_f(); }

private:
    F m_f;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings and the message window
// ---------------------------------------------------------------------------------------------

TPrinterOrientation TVmCompositePrinterSettings::PaperOrientation() const
{
    return Orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TVmCompositePrinterSettings::SetPaperOrientation(TPrinterOrientation orientation)
{
    SetOrientation(orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

TVmCompositeWinControl::TVmCompositeWinControl(TVmCompositeReport* composite)
    : QObject(composite), m_composite(composite)
{
}

TVmCompositeWinControl::~TVmCompositeWinControl()
{
    if (m_composite && m_composite->m_messageWindow == this)
        m_composite->m_messageWindow = nullptr;
}

bool TVmCompositeWinControl::event(QEvent* event)
{
    const int number = int(event->type());
    if (number != vp::VM_PRINT_REQUEST && number != vp::VM_PREVIEW_CLOSED)
        return QObject::event(event);
    if (!m_composite)
        return true;
    if (number == vp::VM_PRINT_REQUEST) {
        m_composite->PrintComposite();
    } else if (auto* message = dynamic_cast<vp::MessageEvent*>(event)) {
        m_composite->PreviewClosed(reinterpret_cast<TVmPrinter*>(message->LParam()));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The composite
// ---------------------------------------------------------------------------------------------

TVmCompositeReport::TVmCompositeReport(vp::Component* owner)
    : vp::Component(owner),
      m_printerSettings(new TVmCompositePrinterSettings(this)),
      m_messageWindow(new TVmCompositeWinControl(this))
{
}

TVmCompositeReport::~TVmCompositeReport()
{
    BeginDestroy();
    // Gone before the devices, whose preview windows may still send to it.
    delete m_messageWindow;
    m_device.reset();
}

std::unique_ptr<TVmPrinter> TVmCompositeReport::MakeDevice()
{
    return std::make_unique<TVmPrinter>();
}

void TVmCompositeReport::ApplyCompositePrinterSettings()
{
    ApplyCompositePrinterSettings(m_device.get());
}

void TVmCompositeReport::ApplyCompositePrinterSettings(TVmPrinter* device) const
{
    if (!device)
        return;
    const TVmCompositePrinterSettings& s = *m_printerSettings;
    device->SetPrinterNumber(s.PrinterNumber());
    device->SetPaperSize(s.PaperSize());
    device->SetOrientation(s.Orientation());
    device->SetCopies(s.Copies());
    device->SetOutputBin(s.OutputBin());
    // Passed on as a report's own settings are, so that a combined document prints on both
    // sides when a single report would.
    device->SetDuplex(s.Duplex());
    device->SetFirstPage(s.FirstPage());
    device->SetLastPage(s.LastPage());
}

void TVmCompositeReport::GenerateComposite()
{
    if (m_compositeRunning)
        return;
    m_reportList.clear();
    m_cancelPending = false;
    {
        // Set from the start, so that a handler cannot start the composite again, nor a
        // closed preview free the device, before the document is done.
        m_compositeRunning = true;
        AtExit running([this] {
            m_compositeRunning = false;
            m_reportBeingRun = nullptr;
        });
        if (!m_device)
            m_device = MakeDevice();
        m_device->SetPrinterNumber(m_printerSettings->PrinterNumber());
        if (OnAddReports)
            OnAddReports(this);

        std::vector<QPointer<TCustomVellum>> reports;
        for (const QPointer<TCustomVellum>& report : m_reportList)
            if (report)
                reports.push_back(report);
        for (const QPointer<TCustomVellum>& report : reports)
            if (report->Busy())
                return;
        if (!reports.empty())
            RunMembers(reports);
    }
    if (OnFinished)
        OnFinished(this);
}

std::optional<int> TVmCompositeReport::CountMemberPages(const std::vector<QPointer<TCustomVellum>>& reports)
{
    bool shown = false;
    for (const QPointer<TCustomVellum>& report : reports)
        if (report && report->UsesPageTotal())
            shown = true;
    if (!shown)
        return 0;
    // The members run as they will, on a device that keeps nothing: the total counts every
    // page of the document.
    TVmPrinter device;
    ApplyCompositePrinterSettings(&device);
    device.OpenDocument();
    AtExit abandon([&device] {
        try {
            device.AbandonDocument();
        } catch (...) {
        }
    });
    int cursorY = -1;
    int pages = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        TCustomVellum* report = reports[i];
        if (!report)
            continue;
        if (m_cancelPending)
            return std::nullopt;
        m_reportBeingRun = report;
        {
            MemberLoan loan(report);
            report->SetOutputDevice(&device);
            if (i + 1 == reports.size())
                report->SetTag(999);
            TVmRunOptions options;
            options.Appending = true;
            options.EndsDocument = i + 1 == reports.size();
            options.CursorY = cursorY;
            options.PageCounter = pages;
            options.Device = &device;
            options.Draw = false;
            options.CountingPages = true;
            report->GeneratePages(options);
        }
        m_reportBeingRun = nullptr;
        if (!report || report->CancelRequested())
            return std::nullopt;
        cursorY = report->CursorY();
        pages = report->PageCounter();
    }
    return pages;
}

void TVmCompositeReport::RunMembers(const std::vector<QPointer<TCustomVellum>>& reports)
{
    const std::optional<int> total = CountMemberPages(reports);
    if (!total || m_cancelPending) {
        // Nothing of a cancelled document is kept.
        m_device.reset();
        return;
    }
    ApplyCompositePrinterSettings();
    QPointer<TVmPrinter> device = m_device.get();
    // A run again into the same device replaces the document it holds.
    if (device->State() == vpsComplete)
        device->DiscardPages();
    device->OpenDocument();
    // An error in a member's part drops the document; the error goes on to the caller.
    AtExit abandon([device] {
        if (device && device->State() == vpsPreparing) {
            try {
                device->AbandonDocument();
            } catch (...) {
            }
        }
    });

    // The first member starts before any page, as a report of its own does: its first band
    // starts page 1.
    int cursorY = -1;
    int pages = 0;
    bool cancelled = false;
    for (size_t i = 0; i < reports.size() && !cancelled; ++i) {
        TCustomVellum* report = reports[i];
        if (!report)
            continue;
        if (m_cancelPending) {
            cancelled = true;
            break;
        }
        m_reportBeingRun = report;
        const bool last = i + 1 == reports.size();
        {
            MemberLoan loan(report);
            report->SetOutputDevice(device);
            // Handlers of the last report may still read the tag a composite has always set.
            if (last)
                report->SetTag(999);
            TVmRunOptions options;
            options.Appending = true;
            options.EndsDocument = last;
            options.CursorY = cursorY;
            options.PageCounter = pages;
            options.Device = device;
            options.PageTotal = *total;
            report->GeneratePages(options);
        }
        m_reportBeingRun = nullptr;
        if (!report || report->CancelRequested()) {
            cancelled = true;
            break;
        }
        if (OnFinished)
            OnFinished(report);
        if (!report)
            continue;
        cursorY = report->CursorY();
        pages = report->PageCounter();
    }

    if (cancelled || m_cancelPending) {
        if (device)
            device->AbandonDocument();
        // Nothing of a cancelled document is kept.
        m_device.reset();
    } else if (device) {
        device->CloseDocument();
    }
}

void TVmCompositeReport::PreviewComposite()
{
    if (m_compositeRunning)
        return;
    // The preview runs on a device of its own; whatever device the composite had comes back
    // when the preview has closed, and the preview's device goes.
    std::unique_ptr<TVmPrinter> remembered = std::move(m_device);
    AtExit restore([this, &remembered] { m_device = std::move(remembered); });
    m_device = MakeDevice();
    m_device->OnPrintSetup = [this](QObject* sender) { CompositePrintSetup(sender); };
    m_device->SetOwnerControl(m_messageWindow);
    const QPointer<TVmPrinter> preview = m_device.get();
    preview->ShowPreview();
    GenerateComposite();
    if (ApplicationClosing())
        return;
    QEventLoop loop;
    while (preview && preview->PreviewOpen() && !ApplicationClosing())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void TVmCompositeReport::PrintComposite()
{
    if (m_compositeRunning)
        return;
    std::unique_ptr<TVmPrinter> device = MakeDevice();
    if (!device->PrinterAvailable())
        return;
    device->SetOutputTarget(votPrinter);
    std::unique_ptr<TVmPrinter> remembered = std::move(m_device);
    m_device = std::move(device);
    AtExit restore([this, &remembered] { m_device = std::move(remembered); });
    GenerateComposite();
}

void TVmCompositeReport::CompositePrintSetup(QObject* sender)
{
    Q_UNUSED(sender);
    TVmCompositePrinterSettings& s = *m_printerSettings;
    TVmPrintSetupRequest request;
    request.PrinterNumber = s.PrinterNumber();
    request.Copies = s.Copies();
    request.Orientation = s.Orientation();
    int first = 0, last = 0;
    if (!VmRunPrintSetup(request, m_device.get(), &first, &last)) {
        SetTag(1);
        return;
    }
    s.SetCopies(request.Copies);
    s.SetPrinterNumber(request.PrinterNumber);
    s.SetOrientation(request.Orientation);
    s.SetFirstPage(first);
    s.SetLastPage(last);
    SetTag(0);
}

void TVmCompositeReport::PreviewClosed(TVmPrinter* device)
{
    // Only the composite's own device counts: a notice about another (an earlier preview's,
    // or one the composite never made) must not cancel this run or free this device.
    if (!device || device != m_device.get())
        return;
    if (m_compositeRunning) {
        m_cancelPending = true;
        if (m_reportBeingRun)
            m_reportBeingRun->CancelRun();
        return;
    }
    m_device.reset();
}
