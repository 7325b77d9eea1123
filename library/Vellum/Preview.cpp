#include "library/Vellum/VmPageComposer_p.h"
#include "library/Vellum/VmReportThread.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/Vm3Const/VmError.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "platform/core/Errors.h"
#include "platform/core/Messages.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <mutex>

namespace {

// The end of a run on a worker thread, delivered on the report's thread.
const QEvent::Type kRunEndedEvent = QEvent::Type(QEvent::registerEventType());

class RunEndedEvent : public QEvent {
public:
    RunEndedEvent(TVmPrinter* device, bool failed, const QString& error)
        : QEvent(kRunEndedEvent), Device(device), Failed(failed), Error(error) {}
    TVmPrinter* Device;
    bool Failed;
    QString Error;
};

// Made here and nowhere else, so that a thread checker can tell the event object handed through
// Qt's queue from the run's own data.
[[gnu::noinline]] void PostRunEnded(QObject* report, TVmPrinter* device, bool failed, const QString& error)
{
    QCoreApplication::postEvent(report, new RunEndedEvent(device, failed, error));
}

// Workers in progress, so that the application can stop them before it goes down.
std::mutex g_workersLock;
std::vector<TVmCreateReportThread*> g_workers;

QString FailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EVmError& e) {
        return e.Message();
    } catch (const vp::EPlatformError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return Vm3Const().engine.RunFailedUnknown;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The worker
// ---------------------------------------------------------------------------------------------

TVmCreateReportThread::TVmCreateReportThread(TCustomVellum* report, TVmPrinter* device)
    : QThread(report), m_report(report), m_device(device)
{
    {
        std::lock_guard lock(g_workersLock);
        g_workers.push_back(this);
    }
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // Once per process: an application that quits while a report is being prepared stops the
    // run and waits for it before its objects go.
    static const bool hooked = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { StopAll(); });
        return true;
    }();
    (void)hooked;
}

TVmCreateReportThread::~TVmCreateReportThread()
{
    wait();
    std::lock_guard lock(g_workersLock);
    g_workers.erase(std::remove(g_workers.begin(), g_workers.end(), this), g_workers.end());
}

void TVmCreateReportThread::StopAll()
{
    std::vector<QPointer<TVmCreateReportThread>> workers;
    {
        std::lock_guard lock(g_workersLock);
        for (TVmCreateReportThread* worker : g_workers)
            workers.emplace_back(worker);
    }
    for (const QPointer<TVmCreateReportThread>& worker : workers) {
        if (!worker)
            continue;
        worker->m_report->CancelRun();
        worker->wait();
    }
}

void TVmCreateReportThread::run()
{
    bool failed = false;
    QString error;
    try {
        TVmRunOptions options;
        options.Device = m_device;
        m_report->Run(options, TCustomVellum::Claim{true});
    } catch (...) {
        failed = true;
        error = FailureText(std::current_exception());
    }
    // Posted last: once the report has it, the worker is done with the report and the device.
    PostRunEnded(m_report, m_device, failed, error);
}

// ---------------------------------------------------------------------------------------------
// Devices the report holds
// ---------------------------------------------------------------------------------------------

bool TCustomVellum::Holds(const TVmPrinter* device) const
{
    return device && std::any_of(m_devices.begin(), m_devices.end(),
                                 [device](const auto& held) { return held.get() == device; });
}

void TCustomVellum::FreeDevice(TVmPrinter* device)
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(),
                           [device](const auto& held) { return held.get() == device; });
    if (it == m_devices.end())
        return;
    // Out of the list first: freeing it may reach handlers that look at the list.
    std::unique_ptr<TVmPrinter> going = std::move(*it);
    m_devices.erase(it);
}

bool TCustomVellum::NewOutputDevice()
{
    if (Busy())
        return false;
    std::unique_ptr<TVmPrinter> device = MakeDevice();
    // The device made before stays only while a preview still shows its pages.
    if (TVmPrinter* old = m_outputDevice; old && Holds(old) && !old->PreviewOpen())
        FreeDevice(old);
    m_outputDevice = device.get();
    m_devices.push_back(std::move(device));
    return true;
}

void TCustomVellum::SetUpPreviewDevice(TVmPrinter* device)
{
    device->SetOutputTarget(votPageStore);
    device->SetOwnerControl(this);
    // Each request names the device it came from: a second preview of the report has its own.
    QPointer<TVmPrinter> from(device);
    device->OnPrintSetup = [this, from](QObject* sender) {
        if (from)
            PrintSetup(from);
    };
    device->OnExportRequest = [this, from](TVmExportFilter* filter) {
        if (from)
            ExportReport(filter, from);
    };
    device->SetTitle(ReportTitle());
    if (OnPreview)
        device->PreviewHandler = [this](TVmPrinter*) { OnPreview(this); };
}

// ---------------------------------------------------------------------------------------------
// Previews
// ---------------------------------------------------------------------------------------------

void TCustomVellum::WaitForPreview(TVmPrinter* device)
{
    const QPointer<TVmPrinter> shown(device);
    if (!shown || !shown->PreviewOpen() || QCoreApplication::closingDown())
        return;
    // Left when the preview closes or its device goes, and when the application quits (its
    // exit leaves every loop): the program then ends with the preview still open.
    QEventLoop loop;
    QObject::connect(device, &TVmPrinter::PreviewOpenChanged, &loop, [&loop](bool open) {
        if (!open)
            loop.quit();
    });
    QObject::connect(device, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TCustomVellum::PreviewReport()
{
    vp::ProcessPendingMessages();
    if (!NewOutputDevice())
        return;
    const QPointer<TVmPrinter> device(m_outputDevice);
    SetUpPreviewDevice(device);
    // The window first, so that it fills as the pages arrive.
    device->ShowPreview();
    if (!device)
        return;
    try {
        TVmRunOptions options;
        options.Device = device;
        GeneratePages(options);
    } catch (...) {
        RunEnded(device, true, FailureText(std::current_exception()));
        throw;
    }
    RunEnded(device, false, QString());
    if (device)
        WaitForPreview(device);
}

bool TCustomVellum::ClaimRun(TVmPrinter* device)
{
    if (m_busy.exchange(true))
        return false;
    m_cancelRequested = false;
    m_runDevice = device;
    device->ClaimForRun();
    return true;
}

void TCustomVellum::StartThread(TVmPrinter* device)
{
    m_thread = new TVmCreateReportThread(this, device);
    m_thread->start();
}

TVmPrinter* TCustomVellum::ClaimPreview()
{
    if (!NewOutputDevice())
        return nullptr;
    TVmPrinter* device = m_outputDevice;
    SetUpPreviewDevice(device);
    return ClaimRun(device) ? device : nullptr;
}

void TCustomVellum::PreviewThreadedModeless()
{
    TVmPrinter* device = ClaimPreview();
    if (!device)
        return;
    // The window is the device's client before the first page can be announced.
    const QPointer<TVmPrinter> guard(device);
    device->ShowPreview();
    if (!guard) {
        m_busy = false;
        return;
    }
    StartThread(device);
}

void TCustomVellum::PreviewThreadedModal()
{
    TVmPrinter* device = ClaimPreview();
    if (!device)
        return;
    // The worker starts from the modal window's own loop, once the window shows the device;
    // without a window it starts when the call returns.
    const QPointer<TVmPrinter> guard(device);
    auto started = std::make_shared<bool>(false);
    auto start = [this, guard, started] {
        if (*started)
            return;
        *started = true;
        if (guard)
            StartThread(guard);
        else
            m_busy = false;
    };
    QMetaObject::invokeMethod(this, start, Qt::QueuedConnection);
    device->ShowPreviewModal();
    start();
}

void TCustomVellum::RunEnded(TVmPrinter* device, bool failed, const QString& error)
{
    m_runsClosed.load(std::memory_order_acquire);
    const bool cancelled = m_cancelRequested || (device && Holds(device) && device->Cancelled());
    m_busy = false;
    m_runDevice = nullptr;
    if (!device || !Holds(device))
        return;
    device->SetRunEnded(failed      ? TVmRunOutcome::Failed
                        : cancelled ? TVmRunOutcome::Cancelled
                                    : TVmRunOutcome::Completed,
                        error);
    // A preview closed while the run went on leaves nothing to show the pages.
    if (m_cancelRequested && !device->PreviewOpen()) {
        if (m_outputDevice == device)
            m_outputDevice = nullptr;
        FreeDevice(device);
    }
}

void TCustomVellum::StopThread()
{
    // Never from the worker itself: a run that frees a component of its own must not wait
    // for its own end.
    if (TVmCreateReportThread* thread = m_thread; thread && QThread::currentThread() != thread) {
        CancelRun();
        thread->wait();
    }
}

void TCustomVellum::Notification(vp::Component* component, vp::Operation operation)
{
    if (operation == vp::Operation::Remove && component != this)
        StopThread();
    TVmBasePanel::Notification(component, operation);
}

// ---------------------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------------------

bool TCustomVellum::event(QEvent* event)
{
    if (event->type() == kRunEndedEvent) {
        auto* ended = static_cast<RunEndedEvent*>(event);
        if (m_thread)
            m_thread->wait();
        m_thread = nullptr;
        RunEnded(ended->Device, ended->Failed, ended->Error);
        return true;
    }
    switch (int(event->type())) {
    case vp::VM_PAGES_AVAILABLE: {
        const auto* message = static_cast<vp::MessageEvent*>(event);
        TVmPrinter* device = m_outputDevice;
        if (message->WParam() == 1 && device) {
            try {
                m_designPage = device->PageAt(1);
            } catch (const vp::EPlatformError&) {
                m_designPage.reset();
            }
        }
        return true;
    }
    case vp::VM_PRINT_REQUEST:
        PrintDirect();
        return true;
    case vp::VM_PREVIEW_CLOSED: {
        // The notice names its device; only a device the report holds is touched, and the
        // run in progress is cancelled only when it is that device's.
        auto* device = reinterpret_cast<TVmPrinter*>(static_cast<vp::MessageEvent*>(event)->LParam());
        if (Busy() && device == m_runDevice.load()) {
            CancelRun();
            return true;
        }
        if (!Holds(device)) {
            if (device && device == m_outputDevice)
                device->SetPreviewOpen(false);
            return true;
        }
        if (device->PreviewOpen())
            device->SetPreviewOpen(false);
        if (m_outputDevice == device)
            m_outputDevice = nullptr;
        FreeDevice(device);
        return true;
    }
    default:
        break;
    }
    return TVmBasePanel::event(event);
}

// ---------------------------------------------------------------------------------------------
// Print setup
// ---------------------------------------------------------------------------------------------

void TCustomVellum::PrintSetupFromPreview(QObject* sender)
{
    PrintSetup(m_outputDevice);
}

void TCustomVellum::PrintSetup(TVmPrinter* device)
{
    TVmPrintSetupRequest request;
    request.PrinterNumber = PrinterSettings()->PrinterNumber();
    request.Copies = PrinterSettings()->Copies();
    request.Orientation =
        Page()->Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    int first = 0, last = 0;
    if (!VmRunPrintSetup(request, device, &first, &last)) {
        SetTag(1);
        return;
    }
    PrinterSettings()->SetCopies(request.Copies);
    PrinterSettings()->SetPrinterNumber(request.PrinterNumber);
    Page()->SetOrientation(request.Orientation == QPageLayout::Landscape ? poLandscape : poPortrait);
    PrinterSettings()->SetFirstPage(first);
    PrinterSettings()->SetLastPage(last);
    SetTag(0);
}
