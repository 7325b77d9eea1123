// Print from the demo's main window on a private spooler's PDF queue: a designed report, the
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

TEST_F(DemoPrint, PrintMakesOneJobOfTheSelectedReport)
{
    struct Case {
        const char* name;
        const char* button;
        const char* text;  // on the first page
    };
    const Case cases[] = {
        {"history", "rbAbout", "Demo History Report"},
        {"list-example", "rbCreateList", "Country Listing"},
        {"composite", "rbComposite", "Master / Detail Demo Report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_cups->ClearOutput();
        Click(c.button);
        Click("btnPrint");
        ASSERT_TRUE(vmtest::SpinUntil([&] { return window->ListRuns().Pending() == 0; }));
        const QStringList pdfs = s_cups->WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        const QStringList pages = vmtest::PdfPageTexts(pdfs[0]);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_TRUE(pages[0].contains(QString::fromLatin1(c.text))) << pages[0].toStdString();
        EXPECT_TRUE(PreviewCloser::OpenPreviews().empty());
    }
    EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? std::string() : script.errors[0].toStdString());
}
