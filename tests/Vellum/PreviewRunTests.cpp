// Previews of a report, in the calling thread and on a worker thread, with a stand-in preview
// window (the real one lives in a widget module) and a dataset that holds the worker between
// records, so that each race happens on purpose.
#include "tests/support/SpinUntil.h"
#include "tests/Vellum/RunFixture.h"

#include "platform/core/Messages.h"
#include "tests/support/GateData.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>


namespace {

using vmtest::SpinUntil;

// What a preview window does with a device, without widgets: it is the device's progress
// client, marks the preview open, notes every notice, and on closing tells the report and
// detaches, as the standard window does.
class FakePreview : public QObject {
public:
    // Takes the device's progress-client slot, which is where the notices handled in event()
    // arrive, and marks the preview open. Detach undoes both, so a window that is destroyed
    // without Close still releases the device.
    explicit FakePreview(TVmPrinter* device) : m_device(device)
    {
        device->SetProgressClient(this);
        device->SetPreviewOpen(true);
    }
    ~FakePreview() override { Detach(); }

    // The close request must go out before Detach, because Detach nulls m_device. The guard covers
    // a device the report has already freed and a second Close. `closed` is the flag the modal
    // loop polls.
    void Close()
    {
        if (m_device)
            m_device->RequestPreviewClose(this);
        Detach();
        closed = true;
    }

    std::vector<int> pages;
    std::vector<int> ended;
    std::vector<std::string> notices;
    bool closed = false;
    std::function<void(FakePreview*)> onEnded;
    std::function<void(FakePreview*)> onPages;
    TVmPrinter* Device() const { return m_device; }

protected:
    // WParam carries a page count for VM_PAGES_AVAILABLE and an int-cast TVmRunOutcome for
    // VM_RUN_ENDED. The notice is logged before the callback runs, so a callback that closes the
    // window still finds its notice recorded.
    bool event(QEvent* e) override
    {
        switch (int(e->type())) {
        case vp::VM_PAGES_AVAILABLE:
            pages.push_back(int(static_cast<vp::MessageEvent*>(e)->WParam()));
            notices.push_back("pages");
            if (onPages)
                onPages(this);
            return true;
        case vp::VM_RUN_ENDED:
            ended.push_back(int(static_cast<vp::MessageEvent*>(e)->WParam()));
            notices.push_back("ended");
            if (onEnded)
                onEnded(this);
            return true;
        default:
            return QObject::event(e);
        }
    }

private:
    // Clears the progress client only while it is still this window, so a newer client on the same
    // device is left in place. Nulling m_device afterwards makes the destructor's call after Close
    // do nothing.
    void Detach()
    {
        if (m_device) {
            m_device->SetPreviewOpen(false);
            if (m_device->ProgressClient() == this)
                m_device->SetProgressClient(nullptr);
        }
        m_device = nullptr;
    }
    // The QPointer turns null once the report deletes the device, so a late Close or destructor
    // never touches a freed printer.
    QPointer<TVmPrinter> m_device;
};

// The factory the tests install: modeless windows stay open until a test closes them; a modal
// one runs a loop of its own that `modal` ends by closing the window.
struct Windows {
    // Static, so every Interface that Make returns shares the same lists. Clearing `open` destroys
    // the windows, and each one detaches from its device.
    static inline std::vector<std::unique_ptr<FakePreview>> open;
    // Runs on the modal window before its loop starts, so a test can close it early or attach
    // callbacks.
    static inline std::function<void(FakePreview*)> modal;
    static inline std::function<void(FakePreview*)> created;

    class Interface : public TVmPreviewInterface {
    public:
        // Returns without a loop; the window stays alive in `open` until the test closes it or
        // clears the list.
        QObject* OpenPreview(TVmPrinter* device) override
        {
            open.push_back(std::make_unique<FakePreview>(device));
            if (created)
                created(open.back().get());
            return open.back().get();
        }
        // The window lives on this stack frame, and it is gone once the call returns, hence the
        // nullptr result. Close only sets a flag, so a 1 ms timer polls it to end the loop. If
        // `modal` already closed the window, the loop is skipped entirely.
        QObject* OpenPreviewModal(TVmPrinter* device) override
        {
            FakePreview window(device);
            if (modal)
                modal(&window);
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (window.closed)
                    loop.quit();
            });
            poll.start(1);
            if (!window.closed)
                loop.exec();
            return nullptr;
        }
    };
    static std::unique_ptr<TVmPreviewInterface> Make() { return std::make_unique<Interface>(); }
};

class PreviewRunTest : public RunFixture {
protected:
    // Static state left over from an earlier test is reset here. A null output device makes each
    // preview run build its own device, which the tests later expect to see freed.
    void SetUp() override
    {
        RunFixture::SetUp();
        PreviewInterfaceClass() = &Windows::Make;
        Windows::open.clear();
        Windows::modal = nullptr;
        Windows::created = nullptr;
        // The report makes its own devices here.
        report->SetOutputDevice(nullptr);
        report->AfterPreview = [this](QObject*) { ++afterPreview; };
        Band("D", rbDetail, 100);
    }
    // The gate is released first, so a worker held in the dataset can reach its end. The form is
    // destroyed only once the report is idle, and then the global dialog factories are unset so
    // they cannot reach the next test.
    void TearDown() override
    {
        if (gate)
            gate->Release();
        SpinUntil([this] { return !report->Busy(); });
        Windows::open.clear();
        form.reset();
        PreviewInterfaceClass() = nullptr;
        PrintSetupDialogClass() = nullptr;
        report = nullptr;
        ReportFixture::TearDown();
    }

    // `rows` records; the worker stops before record `blockAt` until the gate opens.
    vmtest::GateData* Gate(int rows, int blockAt)
    {
        // The dataset is parented to the form, so form.reset destroys it. Tests pass -1 as blockAt
        // for runs that end without a Release.
        gate = new vmtest::GateData(form.get());
        gate->SetName(QStringLiteral("Gate"));
        gate->AddColumn(QStringLiteral("N"), vp::FieldKind::Integer);
        for (int i = 1; i <= rows; ++i)
            gate->AppendRow({i});
        gate->at = blockAt;
        gate->Open();
        report->SetDataSet(gate);
        return gate;
    }

    // SpinUntil returns false when it gives up, which is why callers wrap this in ASSERT_TRUE.
    bool WaitForEnd() { return SpinUntil([this] { return !report->Busy(); }); }

    vmtest::GateData* gate = nullptr;
    int afterPreview = 0;
};

TEST_F(PreviewRunTest, ThreadedModelessWindowHearsEveryNoticeOfAShortReport)
{
    Gate(3, -1);
    report->PreviewThreadedModeless();
    ASSERT_EQ(Windows::open.size(), 1u);
    // The run-ended notice is awaited separately, because it can arrive after Busy() has already
    // cleared.
    ASSERT_TRUE(WaitForEnd());
    FakePreview* window = Windows::open[0].get();
    ASSERT_TRUE(SpinUntil([&] { return !window->ended.empty(); }));
    TVmPrinter* device = report->OutputDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->State(), vpsComplete);
    EXPECT_EQ(device->PageTotal(), 1);
    EXPECT_EQ(window->pages, std::vector<int>{1}) << "the one page is announced to the window";
    EXPECT_EQ(window->ended, std::vector<int>{int(TVmRunOutcome::Completed)});
    EXPECT_EQ(device->RunOutcome(), TVmRunOutcome::Completed);
    EXPECT_EQ(afterPreview, 0);

    // AfterPreview fires only on close, through the device's close request, which also frees the
    // device.
    window->Close();
    EXPECT_EQ(afterPreview, 1);
    EXPECT_FALSE(report->OutputDevice()) << "a closed preview frees its device";
}

TEST_F(PreviewRunTest, ClosingThePreviewMidRunCancelsAndFreesItsDeviceOnce)
{
    Gate(200, 5);
    report->PreviewThreadedModeless();
    // The worker is now held before record 5, so the close below happens mid-run.
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    const QPointer<TVmPrinter> device(report->OutputDevice());
    Windows::open[0]->Close();
    // The close only cancels; the device is freed once the worker stops, as the next checks show.
    EXPECT_TRUE(device) << "the worker still draws on it";
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(device);
    EXPECT_FALSE(report->OutputDevice());
    EXPECT_EQ(afterPreview, 1);
    EXPECT_FALSE(report->RunThread() && report->RunThread()->isRunning());
}

TEST_F(PreviewRunTest, TwoPreviewsOfOneReportKeepTheirOwnPages)
{
    Gate(30, -1);
    report->PreviewThreadedModeless();
    ASSERT_TRUE(WaitForEnd());
    const QPointer<TVmPrinter> first(report->OutputDevice());
    ASSERT_TRUE(first);
    const int pages = first->PageTotal();

    // gate->First() rewinds the data, so the second run reads the same rows.
    gate->at = 40;  // the second run stops part way
    gate->First();
    report->PreviewThreadedModeless();
    ASSERT_EQ(Windows::open.size(), 2u);
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    const QPointer<TVmPrinter> second(report->OutputDevice());
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first) << "the first preview still shows its pages";

    // The first window prints (the report is busy: nothing happens), exports (likewise) and
    // closes: only its own device goes, the run of the second goes on.
    first->PrintStoredPages();
    QCoreApplication::processEvents();
    struct Recorder : TVmExportFilter {
        Recorder() : TVmExportFilter(nullptr) {}
        int begun = 0;
        void BeginExport(int, int, const vp::FontSpec&) override { ++begun; }
    } filter;
    first->RunExport(&filter);
    EXPECT_EQ(filter.begun, 0);
    Windows::open[0]->Close();
    EXPECT_FALSE(first);
    EXPECT_TRUE(report->Busy());
    EXPECT_FALSE(second->Cancelled());

    // The same data is used, so the second run ends with the first run's page total.
    gate->Release();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->RunOutcome(), TVmRunOutcome::Completed);
    EXPECT_EQ(second->PageTotal(), pages);
    EXPECT_EQ(afterPreview, 1);
}

TEST_F(PreviewRunTest, AFailureOnTheWorkerReachesTheWindow)
{
    // The dataset fails at record 3 with the error text that is checked below.
    Gate(20, -1)->failAt = 3;
    report->PreviewThreadedModeless();
    ASSERT_TRUE(WaitForEnd());
    FakePreview* window = Windows::open[0].get();
    ASSERT_TRUE(SpinUntil([&] { return !window->ended.empty(); }));
    EXPECT_EQ(window->ended, std::vector<int>{int(TVmRunOutcome::Failed)});
    TVmPrinter* device = window->Device();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->RunError(), QStringLiteral("disk gone"));
    EXPECT_FALSE(report->RunDataSets());

    // The report runs again once the data behaves.
    gate->failAt = 0;
    gate->First();
    report->PreviewThreadedModeless();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(SpinUntil([&] { return !Windows::open[1]->ended.empty(); }));
    EXPECT_EQ(Windows::open[1]->ended, std::vector<int>{int(TVmRunOutcome::Completed)});
}

TEST_F(PreviewRunTest, ACancelBeforeTheWorkerStartsIsKept)
{
    Gate(50, -1);
    int printed = 0;
    report->BeforePrint = [&](QObject*, bool&) { ++printed; };
    // The modal window closes before its loop runs, so before the worker starts.
    Windows::modal = [](FakePreview* window) { window->Close(); };
    report->PreviewThreadedModal();
    ASSERT_TRUE(WaitForEnd());
    // At most one log entry is allowed, because the cancel was made before the worker's first
    // check.
    EXPECT_LE(log.entries.size(), 1u) << "the run stops at its first check";
    EXPECT_FALSE(report->OutputDevice());
    EXPECT_EQ(afterPreview, 1);
}

TEST_F(PreviewRunTest, ThreadedModalReturnsWhenTheWindowCloses)
{
    Gate(30, -1);
    Windows::modal = [](FakePreview* window) {
        // The close is deferred with a zero-time timer so it does not run inside the notice
        // handler. The modal loop's poll then sees `closed` and returns.
        window->onEnded = [](FakePreview* w) { QTimer::singleShot(0, [w] { w->Close(); }); };
    };
    report->PreviewThreadedModal();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(afterPreview, 1);
    EXPECT_FALSE(report->OutputDevice());
}

TEST_F(PreviewRunTest, CallingThreadPreviewShowsTheWindowFirstAndWaitsForItToClose)
{
    Gate(200, -1);
    bool pageWhileRunning = false;
    Windows::created = [&](FakePreview* window) {
        window->onPages = [&](FakePreview*) { pageWhileRunning |= report->Busy(); };
        window->onEnded = [](FakePreview* w) { QTimer::singleShot(0, [w] { w->Close(); }); };
    };
    // Runs in the calling thread and returns only after the window has closed. Here the window
    // closes on the run-ended notice.
    report->PreviewReport();
    // Returns once the window closed: here it closes when told the run ended.
    ASSERT_EQ(Windows::open.size(), 1u);
    FakePreview* window = Windows::open[0].get();
    EXPECT_TRUE(window->closed);
    EXPECT_TRUE(pageWhileRunning) << "pages reach the window while the report runs";
    EXPECT_EQ(window->notices.back(), "ended");
    EXPECT_GT(window->pages.size(), 2u);
    EXPECT_EQ(afterPreview, 1);
    EXPECT_FALSE(report->OutputDevice());
}

TEST_F(PreviewRunTest, DestroyingTheReportMidRunStopsTheWorkerFirst)
{
    Gate(200, 5);
    report->PreviewThreadedModeless();
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    const QPointer<TVmCreateReportThread> worker(report->RunThread());
    ASSERT_TRUE(worker);
    // Destroying the form destroys the report, which must stop its worker first; the QPointer
    // shows the thread finished or gone.
    form.reset();
    report = nullptr;
    gate = nullptr;
    EXPECT_TRUE(!worker || worker->isFinished());
    Windows::open.clear();
    // Keeps TearDown from touching the report.
    report = NewReport();
}

TEST_F(PreviewRunTest, QuittingTheApplicationMidRunStopsTheWorker)
{
    Gate(200, 5);
    report->PreviewThreadedModeless();
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    const QPointer<TVmCreateReportThread> worker(report->RunThread());
    ASSERT_TRUE(worker);
    // The quit is queued so that exec starts and then returns. The worker must already be finished
    // when it does.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(!worker || worker->isFinished()) << "stopped before the application went on";
    EXPECT_TRUE(report->CancelRequested());
}

TEST_F(PreviewRunTest, PrintSetupTakesTheChoicesOrMarksTheCancel)
{
    struct Case {
        bool confirm;
        TPrintRange range;
        int tag, first, last;
    };
    // A cancel leaves Tag at 1 and pages 7..9. A confirmed page range takes 2..3, while all pages
    // or a selection set both bounds to 0.
    const Case cases[] = {
        {false, prPageNums, 1, 7, 9},  // cancelled: nothing changes
        {true, prPageNums, 0, 2, 3},
        {true, prAllPages, 0, 0, 0},
        {true, prSelection, 0, 0, 0},
    };
    Gate(3, -1);
    report->PreviewThreadedModeless();
    ASSERT_TRUE(WaitForEnd());
    for (const Case& c : cases) {
        report->PrinterSettings()->SetFirstPage(7);
        report->PrinterSettings()->SetLastPage(9);
        report->Page()->SetOrientation(poPortrait);
        TVmPrintSetupRequest seen;
        PrintSetupDialogClass() = [&](TVmPrintSetupRequest& r) {
            seen = r;
            r.Range = c.range;
            r.FromPage = 2;
            r.ToPage = 3;
            r.Copies = 4;
            r.Orientation = QPageLayout::Landscape;
            return c.confirm;
        };
        // The dialog sees MinPage and MaxPage of 1, because the finished preview holds a single
        // page. Orientation changes only on confirm.
        report->OutputDevice()->ShowPrintSetup(nullptr);
        SCOPED_TRACE(int(c.range));
        EXPECT_EQ(report->Tag(), c.tag);
        EXPECT_EQ(report->PrinterSettings()->FirstPage(), c.first);
        EXPECT_EQ(report->PrinterSettings()->LastPage(), c.last);
        EXPECT_EQ(seen.MinPage, 1) << "a complete preview offers its pages";
        EXPECT_EQ(seen.MaxPage, 1);
        EXPECT_EQ(report->Page()->Orientation(), c.confirm ? poLandscape : poPortrait);
    }
    PrintSetupDialogClass() = nullptr;
    report->OutputDevice()->ShowPrintSetup(nullptr);
    // With no dialog installed, the request is treated as cancelled, so Tag is 1.
    EXPECT_EQ(report->Tag(), 1) << "without a dialog the setup counts as cancelled";
}

}  // namespace

// A page footer that shows the total of pages.
class TotalShown : public TVmPrintable {
public:
    using TVmPrintable::TVmPrintable;
    // Returning true makes the report run a counting pass before it draws.
    bool UsesPageTotal() const override { return true; }
};

// A report that shows the total counts its pages on the worker first; closing the window while
// it counts ends the run there, and nothing is drawn.
TEST_F(PreviewRunTest, ThreadedRunCountsFirstAndAClosedWindowStopsTheCount)
{
    (new TotalShown(form.get()))->SetParent(Band("F", rbPageFooter, 100));
    Gate(60, -1);  // 26 rows of 10 mm to a page: three pages
    report->PreviewThreadedModeless();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(report->OutputDevice());
    EXPECT_EQ(report->OutputDevice()->PageTotal(), 3);
    EXPECT_EQ(report->PageTotal(), 3);
    Windows::open[0]->Close();

    // The first dataset is renamed so that the new one can take the name Gate.
    gate->SetName(QStringLiteral("FirstGate"));
    Gate(200, 5);
    report->PreviewThreadedModeless();
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    const QPointer<TVmPrinter> device(report->OutputDevice());
    ASSERT_TRUE(device);
    // A device with no pages while the worker is held shows the counting pass draws elsewhere;
    // closing now ends the run before any drawing.
    EXPECT_EQ(device->PageTotal(), 0) << "the counting run draws on a device of its own";
    Windows::open[1]->Close();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(device);
    EXPECT_TRUE(report->CancelRequested());
}
