// Printing a composite report: a private spooler with a cups-pdf queue.
#include "tests/Vellum/CompositeFixture.h"

#include "tests/VmPrntr/CupsSandbox.h"
#include "platform/print/QtPrinter.h"

namespace {

class CompositePrintTest : public CompositeFixture {
protected:
    static void SetUpTestSuite()
    {
        s_missing = vmtest::CupsSandbox::Missing();
        if (!s_missing.isEmpty())
            return;
        s_cups = new vmtest::CupsSandbox;
        QString why;
        s_queue = QStringLiteral("VmComposite") + QString::number(QCoreApplication::applicationPid());
        if (!s_cups->Start(&why) || !s_cups->AddQueue(s_queue, false, &why))
            s_failure = why;
        CompositeFixture::SetUpTestSuite();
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
        CompositeFixture::SetUp();
        if (!s_missing.isEmpty())
            GTEST_SKIP() << "no print spooler here: " << s_missing.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        s_cups->ClearOutput();
    }

    static inline vmtest::CupsSandbox* s_cups = nullptr;
    static inline QString s_missing, s_failure, s_queue;
};

TEST_F(CompositePrintTest, PrintsTheWholeDocumentOrItsPageRange)
{
    composite->GenerateComposite();
    TVmPrinter* stored = composite->OutputDevice();
    ASSERT_EQ(stored->PageTotal(), 2);

    TVmPrinter probe;
    const int index = int(probe.Device()->Printers().indexOf(s_queue));
    ASSERT_GE(index, 0);
    composite->PrinterSettings()->SetPrinterNumber(index);
    struct Case {
        const char* name;
        int firstPage, lastPage, pages;
    };
    const Case cases[] = {{"all pages", 0, 0, 2}, {"the second page", 2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_cups->ClearOutput();
        finished.clear();
        composite->PrinterSettings()->SetFirstPage(c.firstPage);
        composite->PrinterSettings()->SetLastPage(c.lastPage);
        composite->PrintComposite();

        EXPECT_EQ(Finished().size(), 4u);
        EXPECT_EQ(composite->OutputDevice(), stored) << "the composite's device is back";
        EXPECT_EQ(stored->PageTotal(), 2) << "and keeps its pages";
        const QStringList pdfs = s_cups->WaitForPdfs(1);
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        EXPECT_EQ(vmtest::PdfPages(pdfs[0]), c.pages);
    }
}

}  // namespace
