// Running a report straight to a printer: a private spooler with a cups-pdf queue.
#include "tests/support/CancellingProgress.h"
#include "tests/Vellum/RunFixture.h"

#include "tests/Vellum/CupsRunFixture.h"
#include "platform/core/Messages.h"

#include <QTimer>

#include <thread>

namespace {

// The spooler starts once for the whole suite, and its queue, s_queue, is what each test looks up.
class PrintDirectTest : public CupsRunFixture<RunFixture> {
protected:
    static void SetUpTestSuite() { StartSpooler(QStringLiteral("VmEngine")); }
};

TEST_F(PrintDirectTest, PrintsAsManyPagesAsThePageStoreHolds)
{
    Band("PH", rbPageHeader, 100);
    Band("D", rbDetail, 100);
    Band("PF", rbPageFooter, 100);
    report->SetDataSet(Numbers("Data", 60));
    report->SetReportTitle(QStringLiteral("Engine direct print"));
    Run();
    // 60 rows with a header and footer band store three pages, and the printed PDF must match that
    // count.
    const int stored = device->PageTotal();
    ASSERT_EQ(stored, 3);

    // A spare device gives the printer list, and the queue's index there selects it; -1 means the
    // queue is absent.
    TVmPrinter probe;
    const int index = int(probe.Device()->Printers().indexOf(s_queue));
    ASSERT_GE(index, 0);
    report->PrinterSettings()->SetPrinterNumber(index);
    int printed = 0;
    report->AfterPrint = [&](QObject* sender) {
        EXPECT_EQ(sender, report);
        ++printed;
    };
    log.entries.clear();
    report->PrintDirect();
    EXPECT_EQ(printed, 1);
    // PrintDirect swaps in a device for the job and then restores the report's own one.
    EXPECT_EQ(report->OutputDevice(), device.get()) << "the report's own device is back";
    EXPECT_FALSE(report->Busy());
    const QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
    EXPECT_EQ(vmtest::PdfPages(pdfs[0]), stored);
}

TEST_F(PrintDirectTest, PrintRequestFromAPreviewRunsTheReportAgainAndCancelPrintsNothing)
{
    auto* detail = Band("D", rbDetail, 100);
    report->SetDataSet(Numbers("Data", 60));
    // Slow enough for the progress window to be heard between records.
    detail->AfterPrint = [](TVmCustomBand*, bool) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    TVmPrinter probe;
    const int index = int(probe.Device()->Printers().indexOf(s_queue));
    ASSERT_GE(index, 0);
    report->PrinterSettings()->SetPrinterNumber(index);
    report->SetOutputDevice(nullptr);
    int printed = 0;
    report->AfterPrint = [&](QObject*) { ++printed; };

    // Cancelled from its progress window: the job is dropped whole.
    int forms = 0;
    ProgressFormClass() = [&](TVmPrinter* device, bool show) -> std::unique_ptr<QObject> {
        ++forms;
        EXPECT_TRUE(show);
        return std::make_unique<vmtest::CancellingProgress>(device);
    };
    // The progress window cancels, so AfterPrint never fires and no PDF results; the single PDF
    // below comes from the second job.
    report->PrintDirect();
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(printed, 0);
    ProgressFormClass() = nullptr;

    // A preview's print request runs the report again, straight to the printer.
    report->PreviewThreadedModeless();
    // Events are processed while waiting up to 20 s, so the preview's notices can arrive.
    QDeadlineTimer deadline(20000);
    while (report->Busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TVmPrinter* shown = report->OutputDevice();
    ASSERT_TRUE(shown);
    const int stored = shown->PageTotal();
    // The print request runs the report again to the printer, which fires AfterPrint once.
    shown->PrintStoredPages();
    QCoreApplication::processEvents();
    EXPECT_EQ(printed, 1);
    const QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << "only the second job prints";
    EXPECT_EQ(vmtest::PdfPages(pdfs[0]), stored);
}

}  // namespace
