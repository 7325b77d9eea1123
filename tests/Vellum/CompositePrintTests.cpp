// Printing a composite report: a private spooler with a cups-pdf queue.
#include "tests/Vellum/CompositeFixture.h"

#include "tests/Vellum/CupsRunFixture.h"

namespace {

// CupsRunFixture wraps CompositeFixture. SetUpTestSuite starts the spooler under the queue name
// "VmComposite" once for the whole suite, before any test's SetUp.
class CompositePrintTest : public CupsRunFixture<CompositeFixture> {
protected:
    static void SetUpTestSuite() { StartSpooler(QStringLiteral("VmComposite")); }
};

TEST_F(CompositePrintTest, PrintsTheWholeDocumentOrItsPageRange)
{
    // A first run fills the composite's own device. The 5 + 30 + 3 details of 100 give 2 pages,
    // since 27 fit a page.
    composite->GenerateComposite();
    TVmPrinter* stored = composite->OutputDevice();
    ASSERT_EQ(stored->PageTotal(), 2);

    TVmPrinter probe;
    // The printer number is this queue's index in the device's printer list. The local printer is
    // used only to read that list.
    const int index = int(probe.Device()->Printers().indexOf(s_queue));
    ASSERT_GE(index, 0);
    composite->PrinterSettings()->SetPrinterNumber(index);
    struct Case {
        const char* name;
        int firstPage, lastPage, pages;
    };
    // First and last page 0 print the whole document, which is 2 pages. A range of 2 to 2 prints
    // only the second page.
    const Case cases[] = {{"all pages", 0, 0, 2}, {"the second page", 2, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no PDFs and no finished senders, so it counts only its own.
        s_cups->ClearOutput();
        finished.clear();
        composite->PrinterSettings()->SetFirstPage(c.firstPage);
        composite->PrinterSettings()->SetLastPage(c.lastPage);
        composite->PrintComposite();

        // Printing runs all three members again, so OnFinished fires four times.
        EXPECT_EQ(Finished().size(), 4u);
        EXPECT_EQ(composite->OutputDevice(), stored) << "the composite's device is back";
        EXPECT_EQ(stored->PageTotal(), 2) << "and keeps its pages";
        const QStringList pdfs = s_cups->WaitForPdfs(1);
        // If the PDF is missing, the end of the spooler log is shown.
        ASSERT_EQ(pdfs.size(), 1) << s_cups->Log().right(2000).toStdString();
        EXPECT_EQ(vmtest::PdfPages(pdfs[0]), c.pages);
    }
}

}  // namespace
