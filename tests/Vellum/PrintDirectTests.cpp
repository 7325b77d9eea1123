// Running a report straight to a printer: a private spooler with a cups-pdf queue.
#include "tests/Vellum/RunFixture.h"

#include "tests/VmPrntr/CupsSandbox.h"
#include "platform/print/QtPrinter.h"
#include "platform/core/Messages.h"

#include <QTimer>

#include <thread>

namespace {

class PrintDirectTest : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        s_missing = vmtest::CupsSandbox::Missing();
        if (!s_missing.isEmpty())
            return;
        s_cups = new vmtest::CupsSandbox;
        QString why;
        s_queue = QStringLiteral("VmEngine") + QString::number(QCoreApplication::applicationPid());
        if (!s_cups->Start(&why) || !s_cups->AddQueue(s_queue, false, &why))
            s_failure = why;
        RunFixture::SetUpTestSuite();
        vp::InstallQtPrinters();
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
        vp::SetPrinterDeviceFactory(nullptr);
    }
    void SetUp() override
    {
        RunFixture::SetUp();
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no print spooler here: " << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        s_cups->ClearOutput();
    }

    static inline vmtest::CupsSandbox* s_cups = nullptr;
    static inline QString s_missing, s_failure, s_queue;
};

TEST_F(PrintDirectTest, PrintsAsManyPagesAsThePageStoreHolds)
{
    Band("PH", rbPageHeader, 100);
    Band("D", rbDetail, 100);
    Band("PF", rbPageFooter, 100);
    report->SetDataSet(Numbers("Data", 60));
    report->SetReportTitle(QStringLiteral("Engine direct print"));
    Run();
    const int stored = device->PageTotal();
    ASSERT_EQ(stored, 3);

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
    EXPECT_EQ(report->OutputDevice(), device.get()) << "the report's own device is back";
    EXPECT_FALSE(report->Busy());
    const QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
    EXPECT_EQ(vmtest::PdfPages(pdfs[0]), stored);
}

// A progress window that cancels its run as soon as it hears of progress.
class CancellingProgress : public QObject {
public:
    explicit CancellingProgress(TVmPrinter* device) : m_device(device) {}
    ~CancellingProgress() override
    {
        if (m_device && m_device->ProgressClient() == this)
            m_device->SetProgressClient(nullptr);
    }
    bool shown = false;

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == vp::VM_PROGRESS && m_device)
            m_device->RequestCancel();
        return QObject::event(e);
    }

private:
    QPointer<TVmPrinter> m_device;
};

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
        return std::make_unique<CancellingProgress>(device);
    };
    report->PrintDirect();
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(printed, 0);
    ProgressFormClass() = nullptr;

    // A preview's print request runs the report again, straight to the printer.
    report->PreviewThreadedModeless();
    QDeadlineTimer deadline(20000);
    while (report->Busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TVmPrinter* shown = report->OutputDevice();
    ASSERT_TRUE(shown);
    const int stored = shown->PageTotal();
    shown->PrintStoredPages();
    QCoreApplication::processEvents();
    EXPECT_EQ(printed, 1);
    const QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << "only the second job prints";
    EXPECT_EQ(vmtest::PdfPages(pdfs[0]), stored);
}

}  // namespace
