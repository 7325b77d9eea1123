// Print from the demo's main window on a private spooler's PDF queue: designed reports, the
// list example (built afresh for the print) and the composite each make one print job.
#include "tests/demo/DemoFixture.h"
#include "tests/Vellum/CupsRunFixture.h"

#include <QProcess>

using namespace demotest;

class DemoPrint : public CupsRunFixture<DemoFixture> {
protected:
    static void SetUpTestSuite()
    {
        StartSpooler(QStringLiteral("VmDemo"));
        if (s_missing.isEmpty() && s_failure.isEmpty()) {
            // The reports print to the default printer: the sandbox's queue.
            QProcess lpadmin;
            lpadmin.setProcessChannelMode(QProcess::MergedChannels);
            lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-d"), s_queue});
            lpadmin.waitForFinished(20000);
            if (lpadmin.exitCode() != 0)
                s_failure = QStringLiteral("lpadmin -d failed: %1").arg(QString::fromLocal8Bit(lpadmin.readAll()));
        }
    }
};

// Each prints as many pages as its preview shows; the list example is built afresh for each.
TEST_F(DemoPrint, PrintMakesOneJobOfThePagesThePreviewShows)
{
    const char* const entries[] = {"rbAbout", "rbCreateList", "rbComposite", "rbGrouping"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        Click(entry);
        closer->shown.clear();
        Click("btnPreview");
        ASSERT_TRUE(vmtest::SpinUntil([&] { return closer->shown.size() == 1 && window->ListRuns().Pending() == 0; }));
        const int previewed = closer->shown[0].pages;
        s_cups->ClearOutput();
        Click("btnPrint");
        ASSERT_TRUE(vmtest::SpinUntil([&] { return window->ListRuns().Pending() == 0; }));
        const QStringList pdfs = s_cups->WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        EXPECT_EQ(vmtest::PdfPages(pdfs[0]), previewed);
        EXPECT_TRUE(PreviewCloser::OpenPreviews().empty());
    }
    EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? std::string() : script.errors[0].toStdString());
}
