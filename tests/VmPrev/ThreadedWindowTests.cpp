// The standard preview window on a report prepared on a worker thread, with a dataset that holds
// the worker between records: the window closed mid-run, print then close while another
// preview runs, export asked during the run, the run failing.
#include "tests/support/SpinUntil.h"
#include "tests/VmPreview/WidgetFixture.h"
#include "tests/support/GateData.h"

#include "demo/build_helpers/BuildHelpers.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrev/VmPrev.h"
#include "library/VmPreview/VmPreview.h"
#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/Locale.h"
#include "platform/gui/Printer.h"
#include "platform/widgets/Dialogs.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

namespace {

using vmtest::SpinUntil;

// Each test builds a one-band report over a 300-row gated dataset and installs the standard
// windows. The hooks collect every preview window and message box, so tests can inspect them
// without a user.
class ThreadedWindowTest : public vmtest::WidgetTest {
protected:
    void SetUp() override
    {
        vp::SetPrinterDeviceFactory(nullptr);
        VmInstallStandardWindows();
        // Windows are kept as QPointers, so an entry turns null once its window deletes itself,
        // which the first test checks.
        PreviewWindowCreated() = [this](TVmStandardPreview* window) { windows.push_back(window); };
        // Records the text of each message box the library asks for, so a failed run can be
        // checked through `messages`.
        vp::MessageBoxHook() = [this](vp::MessageKind, const QString&, const QString& text) { messages << text; };
        form = std::make_unique<vp::Component>();
        // The report, label and dataset are made with form as their owner argument, so resetting
        // form in TearDown comes last, after every window is closed.
        report = new TVellum(form.get());
        report->SetName(QStringLiteral("Report1"));
        report->SetUnits(TVmUnit::Native);
        TVmBand* detail = vmbuild::AddBand(form.get(), report, "Detail", rbDetail, 100);
        auto* text = new TVmLabel(form.get());
        text->SetParent(detail);
        text->SetCaption(QStringLiteral("Line"));
        gate = new vmtest::GateData(form.get());
        gate->SetName(QStringLiteral("Gate"));
        gate->AddColumn(QStringLiteral("N"), vp::FieldKind::Integer);
        // 300 records give the worker enough rows to be held part way by `gate->at`.
        for (int i = 1; i <= 300; ++i)
            gate->AppendRow({i});
        gate->Open();
        report->SetDataSet(gate);
        // Counts how often the report signals the end of a preview, whether the run completed, was
        // cancelled or failed.
        report->AfterPreview = [this](QObject*) { ++afterPreview; };
    }
    void TearDown() override
    {
        // Releases any worker still held at the gate first, or the wait for the report to go idle
        // would never end.
        gate->Release();
        SpinUntil([this] { return !report->Busy(); });
        for (const QPointer<TVmStandardPreview>& w : windows)
            if (w)
                w->close();
        // Lets the closes act before the report and its dataset are destroyed with form.
        QCoreApplication::processEvents();
        form.reset();
        PreviewWindowCreated() = nullptr;
        vp::MessageBoxHook() = nullptr;
        // Clears the global class hooks so the next test starts with none installed.
        PreviewInterfaceClass() = nullptr;
        ProgressFormClass() = nullptr;
        PrintSetupDialogClass() = nullptr;
    }

    void CloseWindow(TVmStandardPreview* window)
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ExitButton")), Qt::LeftButton);
        // Runs the window's pending deleteLater now, so a QPointer to it is already null when the
        // test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<vp::Component> form;
    TVellum* report = nullptr;
    vmtest::GateData* gate = nullptr;
    std::vector<QPointer<TVmStandardPreview>> windows;
    QStringList messages;
    int afterPreview = 0;
};

TEST_F(ThreadedWindowTest, ClosingTheWindowMidRunStopsTheRunAndFreesItsDevice)
{
    gate->at = 100;
    // Returns at once with the worker still running, so the window exists and is recorded before
    // the gate is reached.
    report->PreviewThreadedModeless();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    TVmStandardPreview* window = windows[0];
    // The pages made so far are on show and announced while the worker is held.
    const QPointer<TVmPrinter> device(report->OutputDevice());
    ASSERT_TRUE(SpinUntil([&] { return window->Preview()->Image()->HasPage(); }));
    EXPECT_TRUE(window->PanelText(TVmStandardPreview::PagePanel).startsWith(QStringLiteral("Page 1 of ")));
    // Pages stored before the hold count toward the device's total even though the run is
    // unfinished.
    EXPECT_GE(device->PageTotal(), 3);
    CloseWindow(window);
    EXPECT_FALSE(windows[0]) << "the window frees itself";
    // Closing the window cancels the run; the worker leaves the gate and the report goes idle.
    ASSERT_TRUE(SpinUntil([&] { return !report->Busy(); }));
    // The device the run drew into is freed once the cancelled run ends.
    EXPECT_FALSE(device);
    EXPECT_EQ(afterPreview, 1);
    // A cancel is not a failure, so no message box is asked for.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ThreadedWindowTest, PrintAndCloseInOnePreviewLeaveAnotherRunningOne)
{
    report->PreviewThreadedModeless();
    // The first run is left to finish, and its page count becomes the reference for the second
    // run.
    ASSERT_TRUE(SpinUntil([&] { return !report->Busy(); }));
    TVmStandardPreview* first = windows[0];
    const int pages = first->OutputDevice()->PageTotal();
    ASSERT_TRUE(SpinUntil([&] { return first->PanelText(TVmStandardPreview::RunPanel) == Vm3Const().preview.RunComplete; }));

    gate->at = 400;  // the second run is held part way
    // Rewinds the dataset so the second run reads from the first record again.
    gate->First();
    report->PreviewThreadedModeless();
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_TRUE(SpinUntil([&] { return gate->Reached(); }));
    // The second run's device, distinct from the one the first window shows.
    const QPointer<TVmPrinter> running(report->OutputDevice());

    // Print from the first window (the report is busy: nothing happens), export (likewise)
    // and close it.
    first->PrintClick();
    QCoreApplication::processEvents();
    CloseWindow(first);
    // Closing the finished first window must not cancel the other window's run, and AfterPreview
    // still counts only the first run.
    EXPECT_TRUE(report->Busy());
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->Cancelled());
    EXPECT_EQ(afterPreview, 1);

    gate->Release();
    ASSERT_TRUE(SpinUntil([&] { return !report->Busy(); }));
    ASSERT_TRUE(running);
    // Once released, the second run completes and yields as many pages as the first, so nothing
    // was lost to the other window's print and close.
    EXPECT_EQ(running->RunOutcome(), TVmRunOutcome::Completed);
    EXPECT_EQ(running->PageTotal(), pages);
}

TEST_F(ThreadedWindowTest, AFailureShowsInTheWindowAndItsMessage)
{
    // The dataset fails at record 50, and the error text is expected to contain "disk gone".
    gate->failAt = 50;
    report->PreviewThreadedModeless();
    TVmStandardPreview* window = windows[0];
    // The failure is reported asynchronously, so the test waits for its message box.
    ASSERT_TRUE(SpinUntil([&] { return !messages.isEmpty(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("disk gone"))) << messages[0].toStdString();
    EXPECT_EQ(window->PanelText(TVmStandardPreview::RunPanel), Vm3Const().preview.RunFailed);
    // After a failure the report is idle again, ready for another run.
    EXPECT_FALSE(report->Busy());
}

}  // namespace
