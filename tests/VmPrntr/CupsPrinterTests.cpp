/*
 * Drives the Qt printer device, TPrinterSettings and TVmPrinter against a private spooler that has
 * two cups-pdf queues, one plain and one given a duplex option. The tests check what the spooler
 * produces: the pages in each PDF, read back from dark marks; the options logged for each job; and
 * the paper size that pdfinfo reports. The sandbox and both queues are set up once per suite. Each
 * test then clears the PDF folder so that waiting sees only its own output, while the spooler log
 * keeps every job since start. Tests skip when spooler tools are absent and fail when setup
 * failed.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "tests/VmPrntr/CupsSandbox.h"
#include "tests/VmPrntr/DevicePages.h"
#include "platform/core/Errors.h"
#include "platform/print/QtPrinter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CupsPrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Missing tools make every test skip in SetUp instead of failing.
        s_missing = vmtest::CupsSandbox::Missing();
        if (!s_missing.isEmpty())
            return;
        s_cups = new vmtest::CupsSandbox;
        QString why;
        // The process id keeps queue names apart, since each queue's cups-pdf configuration is
        // written to the shared /etc/cups folder.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        s_plain = QStringLiteral("VmPlain") + suffix;
        s_duplex = QStringLiteral("VmDuplex") + suffix;
        // The first failing step stops the chain. Its reason is kept in s_failure, and every test
        // then fails with it in SetUp.
        if (!s_cups->Start(&why) || !s_cups->AddQueue(s_plain, false, &why) || !s_cups->AddQueue(s_duplex, true, &why))
            s_failure = why;
        // QGuiApplication keeps references to argc and argv, so these are static to outlive it.
        static int argc = 1;
        static char name[] = "cups_printer_tests";
        static char* argv[] = {name, nullptr};
        // This comes after Start has pointed CUPS_SERVER at the private socket. The application
        // and InstallQtPrinters therefore look up queues on the sandbox.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        vp::InstallQtPrinters();
    }
    static void TearDownTestSuite()
    {
        // Deleting the sandbox removes the queues, stops cupsd and deletes the configuration
        // files. The pointer is null when the suite was skipped.
        delete s_cups;
        s_cups = nullptr;
    }
    void SetUp() override
    {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no print spooler here: " << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        // Removes earlier tests' PDFs so that WaitForPdfs counts only this test's.
        s_cups->ClearOutput();
    }

    static void Select(vp::QtPrinterDevice& device, const QString& queue)
    {
        // The failure message lists every queue name the device sees.
        int index = int(device.Printers().indexOf(queue));
        ASSERT_GE(index, 0) << device.Printers().join(QLatin1Char(',')).toStdString();
        device.SetPrinterIndex(index);
    }

    static void PrintPages(vp::PrinterDevice& device, const QString& title, int pages)
    {
        device.SetTitle(title);
        device.BeginDoc();
        // Page i gets a black block half a column wide in column i - 1 of kSlots. It sits between
        // a quarter and half of the height, the band PdfPageMarks averages. For page 3 on a sheet
        // 800 wide, the block spans x from 200 to 250. NewPage comes only between pages because
        // BeginDoc opens the first.
        for (int i = 1; i <= pages; ++i) {
            if (i > 1)
                device.NewPage();
            QPainter* p = device.Painter();
            const vp::PrinterMetrics m = device.Metrics();
            const int w = m.PhysicalWidth, h = m.PhysicalHeight;
            p->fillRect(QRect((i - 1) * w / kSlots, h / 4, w / (2 * kSlots), h / 4), Qt::black);
            p->drawText(QPointF(w / 10, h * 3 / 4), QStringLiteral("Vellum page %1").arg(i));
        }
        device.EndDoc();
    }

    // Page 9 would start its block at the right edge, so PrintPages can mark at most eight pages.
    static constexpr int kSlots = 8;
    static inline vmtest::CupsSandbox* s_cups = nullptr;
    static inline QString s_missing, s_failure, s_plain, s_duplex;
};

TEST_F(CupsPrinterTest, SettingsReadFromTheQueue)
{
    vp::QtPrinterDevice device;
    Select(device, s_plain);
    TPrinterSettings s;
    s.SetPrinter(&device);
    EXPECT_EQ(s.PaperSize(), TVmPaperSize::A4);  // the queue's default size
    // A4 is 210 by 297 mm, so sheet sizes are in tenths of a millimetre.
    EXPECT_EQ(s.SheetWidth(), 2100);
    EXPECT_EQ(s.SheetLength(), 2970);
    EXPECT_GT(s.DotsPerInchX(), 0);
    EXPECT_EQ(s.DotsPerInchX(), s.DotsPerInchY());
    EXPECT_EQ(s.UnprintableLeft(), 0);  // cups-pdf prints to the edge
    EXPECT_EQ(s.Copies(), 1);
    EXPECT_FALSE(s.Duplex());
    EXPECT_TRUE(s.PaperSupported(TVmPaperSize::Letter));
    EXPECT_TRUE(s.PaperSupported(TVmPaperSize::A3));
    EXPECT_TRUE(s.PaperSupported(TVmPaperSize::Custom));
    // The stock PPD of the plain queue has no duplex option; the duplex queue's PPD has one added.
    EXPECT_FALSE(s.FieldSupported(vp::DM_DUPLEX));

    vp::QtPrinterDevice duplex;
    Select(duplex, s_duplex);
    TPrinterSettings d;
    d.SetPrinter(&duplex);
    EXPECT_TRUE(d.FieldSupported(vp::DM_DUPLEX));
}

TEST_F(CupsPrinterTest, AppliedSettingsReachTheJob)
{
    vp::QtPrinterDevice device;
    Select(device, s_duplex);
    TPrinterSettings s;
    s.SetPrinter(&device);
    s.SetPaperSize(TVmPaperSize::Letter);
    s.SetCopies(2);
    s.SetDuplex(true);
    s.ApplyToPrinter();
    PrintPages(device, QStringLiteral("settings"), 2);
    QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(3000).toStdString();
    // Two copies of a two-page document arrive as one collated PDF.
    EXPECT_EQ(vmtest::PdfPageMarks(pdfs[0], kSlots), (std::vector<int>{1, 2, 1, 2}));  // two copies
    QStringList jobs = vmtest::JobOptions(s_cups->Log());
    ASSERT_EQ(jobs.size(), 1);
    // The duplex request reaches the spooler as short-edge two-sided printing.
    EXPECT_TRUE(jobs[0].contains(QStringLiteral("sides=two-sided-short-edge"))) << jobs[0].toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdfs[0]});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromLocal8Bit(info.readAllStandardOutput()).contains(QStringLiteral("(letter)")));
}

TEST_F(CupsPrinterTest, OrientationReachesTheJob)
{
    vp::QtPrinterDevice device;
    Select(device, s_plain);
    TPrinterSettings s;
    s.SetPrinter(&device);
    s.SetOrientation(QPageLayout::Landscape);
    s.ApplyToPrinter();
    // ApplyToPrinter changes the device mode and metrics before any page is drawn.
    EXPECT_EQ(device.GetDeviceMode().Orientation, vp::DMORIENT_LANDSCAPE);
    const vp::PrinterMetrics m = device.Metrics();
    EXPECT_GT(m.PhysicalWidth, m.PhysicalHeight);
    PrintPages(device, QStringLiteral("turned"), 1);
    ASSERT_EQ(s_cups->WaitForPdfs(1).size(), 1);
    QStringList jobs = vmtest::JobOptions(s_cups->Log());
    ASSERT_FALSE(jobs.isEmpty());
    // The log keeps jobs from earlier tests, so the last job logged is this one.
    EXPECT_TRUE(jobs.last().contains(QStringLiteral("landscape"))) << jobs.last().toStdString();
}

TEST_F(CupsPrinterTest, AnAbortedJobPrintsNothing)
{
    vp::QtPrinterDevice device;
    Select(device, s_plain);
    device.SetTitle(QStringLiteral("aborted"));
    device.BeginDoc();
    device.Painter()->drawText(QPointF(100, 100), QStringLiteral("never"));
    device.Abort();
    EXPECT_FALSE(device.Printing());
    // The same device must still print after an abort.
    PrintPages(device, QStringLiteral("after"), 1);
    QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1);
    // Waits again after a pause, so that a late PDF from the aborted job would be counted.
    QThread::msleep(500);
    pdfs = s_cups->WaitForPdfs(1, 100);
    ASSERT_EQ(pdfs.size(), 1) << "only the second job lands";
    EXPECT_EQ(vmtest::PdfPageMarks(pdfs[0], kSlots), std::vector<int>{1});
    // After EndDoc no document is open.
    EXPECT_THROW(device.NewPage(), vp::EPrinterError);
}

// A device on a sandbox queue, as a report run gets it.
std::unique_ptr<TVmPrinter> DeviceOn(const QString& queue)
{
    // SetPrinterNumber takes the queue's index in the printer list of this TVmPrinter's own
    // device.
    auto device = std::make_unique<TVmPrinter>();
    EXPECT_TRUE(device->PrinterAvailable());
    int index = int(device->Device()->Printers().indexOf(queue));
    EXPECT_GE(index, 0);
    device->SetPrinterNumber(index);
    return device;
}

TEST_F(CupsPrinterTest, PrintsTheRequestedRangeOfARun)
{
    // A first or last page of 0 leaves that end open. Copies repeat the whole range, so pages 3 to
    // 4 twice give 3, 4, 3, 4.
    const struct {
        const char* name;
        int first, last, copies;
        std::vector<int> marks;
    } cases[] = {
        {"pages 3 and 4, twice", 3, 4, 2, {3, 4, 3, 4}},
        {"no range", 0, 0, 1, {1, 2, 3, 4, 5, 6}},
        {"from page 5", 5, 0, 1, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears output once per test, so each case clears its own.
        s_cups->ClearOutput();
        auto device = DeviceOn(s_plain);
        device->SetOutputTarget(votPrinter);
        device->SetTitle(QString::fromLatin1(c.name));
        device->SetPaperSize(TVmPaperSize::A4);
        device->SetFirstPage(c.first);
        device->SetLastPage(c.last);
        device->SetCopies(c.copies);
        int completed = 0;
        device->OnPrintComplete = [&](TVmPrinter*) { ++completed; };
        vmtest::RunDocument(*device, 6);
        EXPECT_EQ(completed, 1);
        // PageTotal counts all six pages, although only some were printed.
        EXPECT_EQ(device->PageTotal(), 6);
        EXPECT_FALSE(device->PageAt(1)) << "printed pages are not stored";
        QStringList pdfs = s_cups->WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        EXPECT_EQ(vmtest::PdfPageMarks(pdfs[0], kSlots), c.marks);
    }
}

// A queue that rejects jobs (cupsreject, as an administrator or a failing printer leaves it):
// the run ends in an error that carries the spooler's reason, nothing is reported as printed,
// and once the queue accepts again a run prints.
TEST_F(CupsPrinterTest, ARejectingQueueFailsTheRunWithTheSpoolersReason)
{
    // cupsreject must succeed, or the queue would still take the job.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/sbin/cupsreject"), {s_plain}), 0);
    auto device = DeviceOn(s_plain);
    device->SetOutputTarget(votPrinter);
    device->SetTitle(QStringLiteral("rejected"));
    int completed = 0;
    device->OnPrintComplete = [&](TVmPrinter*) { ++completed; };
    try {
        vmtest::RunDocument(*device, 2);
        ADD_FAILURE() << "a rejecting queue took the job";
    } catch (const vp::EPrinterError& e) {
        EXPECT_TRUE(e.Message().contains(s_plain)) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("accept"), Qt::CaseInsensitive)) << e.what();
    }
    // The completion callback must not fire, and no PDF may appear within 1.5 s.
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(s_cups->WaitForPdfs(1, 1500).isEmpty());

    // The counter is shared by both runs, so a total of 1 shows the rejected run added none.
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/sbin/cupsaccept"), {s_plain}), 0);
    auto again = DeviceOn(s_plain);
    again->SetOutputTarget(votPrinter);
    again->OnPrintComplete = [&](TVmPrinter*) { ++completed; };
    vmtest::RunDocument(*again, 2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(s_cups->WaitForPdfs(1).size(), 1) << s_cups->Log().right(2000).toStdString();
}

TEST_F(CupsPrinterTest, PrintsTheStoredPagesOfALoadedReport)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stored.vmp"));
    {
        // A null factory lets the recorder run with no printer device, keeping pages only.
        // InstallQtPrinters restores the factory so that DeviceOn finds the queues, and the block
        // destroys the recorder before the file is loaded.
        vp::SetPrinterDeviceFactory(nullptr);
        TVmPrinter recorder;
        recorder.SetPaperSize(TVmPaperSize::A4);
        // This saved file is compressed; the one in the next test is not.
        recorder.SetCompression(true);
        vmtest::RunDocument(recorder, 4);
        recorder.SavePreparedReport(file);
        vp::InstallQtPrinters();
    }
    auto device = DeviceOn(s_plain);
    QObject owner;
    device->SetOwnerControl(&owner);  // loaded from a file: prints itself, asks nobody
    device->LoadPreparedReport(file);
    device->SetFirstPage(2);
    // Pages 2 to 9 of four stored pages print as 2, 3, 4.
    device->SetLastPage(9);  // clamped to the stored pages
    device->PrintStoredPages();
    QStringList pdfs = s_cups->WaitForPdfs(1);
    ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
    EXPECT_EQ(vmtest::PdfPageMarks(pdfs[0], kSlots), (std::vector<int>{2, 3, 4}));
}

// The cancel that ended a preparation, or the load that replaced it, is not a cancel of the
// print of the stored pages that follows.
TEST_F(CupsPrinterTest, StoredPagesPrintAfterACancelledOrReplacedPreparation)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stored.vmp"));
    {
        vp::SetPrinterDeviceFactory(nullptr);
        TVmPrinter recorder;
        recorder.SetPaperSize(TVmPaperSize::A4);
        vmtest::RunDocument(recorder, 4);
        recorder.SavePreparedReport(file);
        vp::InstallQtPrinters();
    }
    const struct {
        const char* name;
        bool load;
        std::vector<int> marks;
    } cases[] = {
        {"cancelled preparation", false, {1, 2}},
        {"file loaded during the preparation", true, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_cups->ClearOutput();
        auto device = DeviceOn(s_plain);
        device->SetPaperSize(TVmPaperSize::A4);
        device->SetTitle(QString::fromLatin1(c.name));
        // After OpenDocument, NewPage starts each page, the first included.
        device->OpenDocument();
        for (int i = 1; i <= 2; ++i) {
            device->NewPage();
            vmtest::DrawMarkedPage(*device, i);
        }
        // Loading replaces the two drawn pages with the file's four; cancelling keeps the two
        // already drawn.
        if (c.load) {
            device->LoadPreparedReport(file);
        } else {
            device->RequestCancel();
            device->AbandonDocument();
        }
        EXPECT_TRUE(device->Cancelled()) << "the preparation stays cancelled";
        // Prints even though Cancelled() is still true.
        device->PrintStoredPages();
        QStringList pdfs = s_cups->WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        EXPECT_EQ(vmtest::PdfPageMarks(pdfs[0], kSlots), c.marks);
    }
}

}  // namespace
