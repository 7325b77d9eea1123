// Running a report straight to a printer: a private spooler with a cups-pdf queue.
#include "tests/Vellum/RunFixture.h"

#include "tests/VmPrntr/CupsSandbox.h"
#include "platform/print/QtPrinter.h"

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

}  // namespace
