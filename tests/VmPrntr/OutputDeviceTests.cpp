/*
 * Exercises TVmPrinter as an output device: the order its document calls must come in, the paper
 * sizes its pages are recorded at, when a drawn page reaches the page store, saving and reloading
 * prepared reports, and the messages it sends to progress clients and owner controls. The suite
 * runs as a machine without printers, and a test that needs a printer installs a printer factory
 * and removes it again. Pages are drawn with DrawMarkedPage so that a stored page can be rendered
 * and checked. Receiver records the message events the device delivers, in order of arrival, so a
 * test can compare the whole list at once.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "tests/VmPrntr/DevicePages.h"
#include "platform/core/Errors.h"
#include "platform/core/Messages.h"
#include "platform/draw/PageRender.h"
#include "platform/gui/Printer.h"
#include "library/Vm3Const/VmError.h"
#include "tests/support/FakePrinter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects (number, parameter) pairs from message events in the WM_USER to WM_USER+4 range; the
// tests compare the list against the numbers 1024 to 1028.
class Receiver : public QObject {
public:
    std::vector<std::pair<int, qintptr>> seen;

protected:
    bool event(QEvent* e) override
    {
        // Any other event goes on to QObject::event, so Qt's own events keep their normal
        // handling.
        if (e->type() >= QEvent::Type(vp::WM_USER) && e->type() <= QEvent::Type(vp::WM_USER + 4)) {
            auto* m = static_cast<vp::MessageEvent*>(e);
            // VM_PREVIEW_CLOSED carries its value in LParam and every other recorded number
            // carries it in WParam, so each entry holds the one value that matters.
            seen.emplace_back(m->Number(), m->Number() == vp::VM_PREVIEW_CLOSED ? m->LParam() : m->WParam());
            // Returning true marks the event as handled, so it is not passed on.
            return true;
        }
        return QObject::event(e);
    }
};

class OutputDeviceTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests. QGuiApplication needs argc and argv to stay valid while
    // it lives, so they are static. The application is created only if none exists yet, which lets
    // other suites in the same binary share one instance.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "output_device_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        vp::SetPrinterDeviceFactory(nullptr);  // a machine without printers
    }
    // Every file a test writes goes into the fixture's own temporary folder, which QTemporaryDir
    // removes together with the fixture.
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// One A4 printer at 96 dpi that takes jobs and refuses numbers it does not have.
std::unique_ptr<vp::PrinterDevice> OnePrinter()
{
    // Built fresh on each factory call, so every TVmPrinter gets its own fake printer.
    auto printer = std::make_unique<vmtest::FakePrinter>();
    printer->mode.Fields = vp::DM_PAPERSIZE;
    printer->mode.PaperSize = 9;
    // At 96 dpi, A4's 210 by 297 millimetres come to about 793.7 by 1122.5 pixels, which round to
    // 794 by 1123.
    printer->metrics = {96, 96, 794, 1123, 0, 0, 794, 1123};
    printer->papers = {9};
    // The loop below relies on this: numbers 1, 7 and -2 are refused when printing, while number 0
    // is accepted.
    printer->refusesOtherNumbers = true;
    return printer;
}

// SetPrinterNumber accepts a printer number the machine lacks, and the number does not stop
// preparation into the page store. The complaint comes only when pages go to the printer, either
// by printing the stored pages or by opening a document with the printer as output target.
TEST_F(OutputDeviceTest, AMissingPrinterNumberIsReportedOnlyWhenPrinting)
{
    vp::SetPrinterDeviceFactory([] { return OnePrinter(); });
    for (int number : {1, 7, -2}) {
        SCOPED_TRACE(number);
        TVmPrinter device;
        ASSERT_TRUE(device.PrinterAvailable());
        EXPECT_NO_THROW(device.SetPrinterNumber(number)) << "a run into the page store goes on";
        device.OpenDocument();
        device.NewPage();
        device.CloseDocument();
        EXPECT_EQ(device.Pages().StoredCount(), 1);
        try {
            device.PrintStoredPages();
            ADD_FAILURE() << "printing the stored pages";
        } catch (const vp::EPrinterError& e) {
            // The message names the number that was set, for example "There is no printer number
            // 7".
            EXPECT_EQ(e.Message(), QStringLiteral("There is no printer number %1").arg(number));
        }
        device.DiscardPages();
        device.SetOutputTarget(votPrinter);
        // A failed OpenDocument leaves the device idle rather than half open, so a later
        // OpenDocument can still succeed.
        EXPECT_THROW(device.OpenDocument(), vp::EPrinterError);
        EXPECT_EQ(device.State(), vpsIdle);
        device.SetPrinterNumber(0);  // a printer the machine has clears the complaint
        EXPECT_NO_THROW(device.OpenDocument());
        // Ends the opened document before the device goes out of scope.
        device.AbandonDocument();
    }
    // Puts back the printerless setup, so later tests again see no printer.
    vp::SetPrinterDeviceFactory(nullptr);
}

// The order checked is OpenDocument, then NewPage as often as needed, then CloseDocument.
// DiscardPages returns a completed device to idle and drops its pages.
TEST_F(OutputDeviceTest, CallsOutOfTurnRaise)
{
    TVmPrinter device;
    EXPECT_FALSE(device.PrinterAvailable());
    try {
        device.NewPage();
        ADD_FAILURE() << "NewPage before OpenDocument";
    } catch (const EVmError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal call to NewPage"));
    }
    // CloseDocument while idle does not throw and leaves the state as it was.
    device.CloseDocument();
    EXPECT_EQ(device.State(), vpsIdle);
    device.OpenDocument();
    device.NewPage();
    try {
        device.OpenDocument();
        ADD_FAILURE() << "second OpenDocument";
    } catch (const EVmError& e) {
        // A second OpenDocument during preparation is refused without changing the state or the
        // page already begun, as the next two checks show.
        EXPECT_EQ(e.Message(), QStringLiteral("VmPrinter not ready"));
    }
    EXPECT_EQ(device.State(), vpsPreparing);
    EXPECT_EQ(device.PageTotal(), 1);
    device.CloseDocument();
    // Once the document is closed, no more pages can be added.
    EXPECT_THROW(device.NewPage(), EVmError);
    device.DiscardPages();
    EXPECT_EQ(device.State(), vpsIdle);
    EXPECT_FALSE(device.PageAt(1));
}

// Opening and closing with no NewPage still completes the document. CompletedPages then reports 1,
// while no page is stored or counted in PageTotal.
TEST_F(OutputDeviceTest, ADocumentWithoutPages)
{
    TVmPrinter device;
    device.OpenDocument();
    device.CloseDocument();
    EXPECT_EQ(device.State(), vpsComplete);
    EXPECT_EQ(device.CompletedPages(), 1);
    EXPECT_EQ(device.PageTotal(), 0);
    EXPECT_EQ(device.Pages().StoredCount(), 0);
}

// Conversions round ties to the even integer: 100.5 gives 100 and 101.5 gives 102. Before
// OpenDocument the values come out at a one-to-one scale.
TEST_F(OutputDeviceTest, ConversionsRoundHalfToEven)
{
    TVmPrinter device;
    EXPECT_EQ(device.ToDeviceX(100.5L), 100);
    EXPECT_EQ(device.ToDeviceX(101.5L), 102);
    EXPECT_EQ(device.ToDeviceWidth(2.5L), 2);
    device.OpenDocument();
    // After OpenDocument the input counts in tenths of a millimetre: 2100 is 210 mm, or 8.27
    // inches, or 793.7 pixels, which rounds to 794. Likewise 2970 gives about 1122.5, which rounds
    // to 1123.
    EXPECT_EQ(device.ToDeviceWidth(2100), 794);  // 96 pixels per inch
    EXPECT_EQ(device.ToDeviceHeight(2970), 1123);
}

// Each case sets paper and orientation, runs a two-page document, and checks both the composition
// size and the pixel size of the stored pages.
TEST_F(OutputDeviceTest, PagesHaveTheSizeTheReportAsksFor)
{
    // Without printers the report's paper still decides the recorded size.
    const struct {
        const char* name;
        TVmPaperSize size;
        QPageLayout::Orientation orientation;
        int sheetWidth, sheetLength;
        // The recorded page size in device pixels, after orientation.
        int width, height;
        // The sheet page composition measures with, before orientation.
        int composedWidth, composedLength;
    } cases[] = {
        {"A4 portrait", TVmPaperSize::A4, QPageLayout::Portrait, 0, 0, 794, 1123, 2100, 2970},
        {"Letter portrait", TVmPaperSize::Letter, QPageLayout::Portrait, 0, 0, 816, 1056, 2159, 2794},
        {"Letter landscape", TVmPaperSize::Letter, QPageLayout::Landscape, 0, 0, 1056, 816, 2159, 2794},
        {"custom", TVmPaperSize::Custom, QPageLayout::Portrait, 1000, 1500, 378, 567, 1000, 1500},
        {"custom landscape", TVmPaperSize::Custom, QPageLayout::Landscape, 1000, 1500, 567, 378, 1000, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVmPrinter device;
        device.SetPaperSize(c.size);
        device.SetOrientation(c.orientation);
        // A zero sheet width means the case uses the paper size's own sheet.
        if (c.sheetWidth) {
            device.SetSheetWidth(c.sheetWidth);
            device.SetSheetLength(c.sheetLength);
        }
        // The composed sheet keeps its portrait measures in landscape: Letter stays 2159 by 2794
        // while its pages come out 1056 by 816.
        EXPECT_EQ(device.SheetWidth(), c.composedWidth);
        EXPECT_EQ(device.SheetLength(), c.composedLength);
        vmtest::RunDocument(device, 2);
        for (int n : {1, 2}) {
            auto page = device.PageAt(n);
            ASSERT_TRUE(page);
            // A custom sheet of 1000 by 1500 tenths of a millimetre gives 378 by 567 pixels at 96
            // dpi, swapped for landscape.
            EXPECT_EQ(page->Width(), c.width);
            EXPECT_EQ(page->Height(), c.height);
        }
    }
}

// A page reaches the store only when the next NewPage or CloseDocument ends it, and each stored
// page is announced to the progress client.
TEST_F(OutputDeviceTest, APageIsStoredWhenTheNextBegins)
{
    TVmPrinter device;
    Receiver client;
    device.SetProgressClient(&client);
    device.SetCompression(true);
    device.OpenDocument();
    device.NewPage();
    vmtest::DrawMarkedPage(device, 1);
    // PageAt gives nothing for the page still being drawn.
    EXPECT_FALSE(device.PageAt(1)) << "still being drawn";
    device.NewPage();
    vmtest::DrawMarkedPage(device, 2);
    auto first = device.PageAt(1);
    ASSERT_TRUE(first);
    // The block of page 1 is in the first of eight columns, a quarter down the page.
    QImage image = vp::RenderPageImage(*first);
    // DrawMarkedPage fills a block one sixteenth of the width wide, from a quarter to half way
    // down the page. Row 3/8 of the height runs through that block, so x 20 is dark whenever the
    // image is wider than 320 pixels. One eighth of the width further right lies in the second
    // column, which is empty on page 1.
    EXPECT_LT(qGray(image.pixel(20, image.height() * 3 / 8)), 64);
    EXPECT_GT(qGray(image.pixel(image.width() / 8 + 20, image.height() * 3 / 8)), 192);
    device.SetProgress(50);
    device.CloseDocument();
    EXPECT_EQ(device.CompletedPages(), 2);
    EXPECT_TRUE(device.PageAt(2));
    EXPECT_FALSE(device.PageAt(3));
    EXPECT_FALSE(device.PageAt(0));
    vp::ProcessPendingMessages();
    // Delivered after ProcessPendingMessages, in this order: 1025 when page 1 was stored, 1024 for
    // the progress of 50, and 1025 again when CloseDocument stored page 2.
    const std::vector<std::pair<int, qintptr>> expected = {{1025, 1}, {1024, 50}, {1025, 2}};
    EXPECT_EQ(client.seen, expected);
}

// A saved report reloads complete, with its pages byte for byte and its orientation unchanged. The
// paper size is read back from the stored pages; for A4 and Letter this gives the other size
// member listed under detected.
TEST_F(OutputDeviceTest, SavedReportsReloadWithTheirPaper)
{
    const struct {
        const char* name;
        TVmPaperSize size;
        QPageLayout::Orientation orientation;
        TVmPaperSize detected;
    } cases[] = {
        {"A4", TVmPaperSize::A4, QPageLayout::Portrait, TVmPaperSize::A4Small},
        {"A4 landscape", TVmPaperSize::A4, QPageLayout::Landscape, TVmPaperSize::A4Small},
        {"Letter matches Note", TVmPaperSize::Letter, QPageLayout::Portrait, TVmPaperSize::Note},
        {"A3", TVmPaperSize::A3, QPageLayout::Portrait, TVmPaperSize::A3},
        {"A5 landscape", TVmPaperSize::A5, QPageLayout::Landscape, TVmPaperSize::A5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVmPrinter device;
        device.SetPaperSize(c.size);
        device.SetOrientation(c.orientation);
        vmtest::RunDocument(device, 3);
        device.SavePreparedReport(Path("report.vmp"));

        TVmPrinter loaded;
        // Set before loading, to check that LoadPreparedReport clears the handler.
        loaded.OnExportRequest = [](TVmExportFilter*) {};
        loaded.LoadPreparedReport(Path("report.vmp"));
        EXPECT_EQ(loaded.State(), vpsComplete);
        EXPECT_TRUE(loaded.LoadedFromFile());
        EXPECT_FALSE(loaded.OnExportRequest);
        EXPECT_EQ(loaded.PageTotal(), 3);
        EXPECT_EQ(loaded.PaperSize(), c.detected);
        EXPECT_EQ(loaded.Orientation(), c.orientation);
        // The reloaded page's bytes must match the prepared page's bytes exactly.
        EXPECT_EQ(loaded.PageAt(3)->SaveToBytes(), device.PageAt(3)->SaveToBytes());
        // Saving over the file that is loaded keeps every page.
        loaded.SavePreparedReport(Path("report.vmp"));
        EXPECT_TRUE(loaded.PageAt(2));
    }
}

// Abandoning while page 3 is being drawn completes the document with two completed pages. Page 3
// is stored as well, and it survives a save and reload.
TEST_F(OutputDeviceTest, AbandonedDocumentsKeepTheirPages)
{
    TVmPrinter device;
    device.OpenDocument();
    for (int i = 1; i <= 3; ++i) {
        device.NewPage();
        vmtest::DrawMarkedPage(device, i);
    }
    device.AbandonDocument();
    EXPECT_EQ(device.State(), vpsComplete);
    EXPECT_EQ(device.CompletedPages(), 2);
    EXPECT_TRUE(device.PageAt(3));
    device.SavePreparedReport(Path("abandoned.vmp"));
    TVmPrinter loaded;
    loaded.LoadPreparedReport(Path("abandoned.vmp"));
    EXPECT_EQ(loaded.PageTotal(), 3);

    // A file that cannot be read leaves the loaded pages alone.
    EXPECT_THROW(loaded.LoadPreparedReport(Path("missing.vmp")), vp::EFileError);
    // After the failed load, the three pages already loaded are still there.
    EXPECT_EQ(loaded.PageTotal(), 3);
    EXPECT_TRUE(loaded.PageAt(1));
}

// Pages discarded in the middle of a page leave that page's canvas open; the next document
// must close it before its recording goes (the sanitizer build sees the difference).
TEST_F(OutputDeviceTest, ADocumentAfterPagesDiscardedMidPage)
{
    TVmPrinter device;
    device.OpenDocument();
    device.NewPage();
    vmtest::DrawMarkedPage(device, 1);
    device.DiscardPages();
    // After the discard, the second document starts over, so only its single page is counted.
    device.OpenDocument();
    device.NewPage();
    vmtest::DrawMarkedPage(device, 1);
    device.CloseDocument();
    EXPECT_EQ(device.PageTotal(), 1);
    EXPECT_TRUE(device.PageAt(1));
}

// Closing the preview during preparation cancels it and calls OnPreviewClosed once. Preview-close
// requests and printing reach the owner control as messages.
TEST_F(OutputDeviceTest, PreviewAndOwnerNotifications)
{
    TVmPrinter device;
    Receiver owner;
    device.SetOwnerControl(&owner);
    int closed = 0;
    device.OnPreviewClosed = [&](TVmPrinter*) { ++closed; };
    device.OpenDocument();
    device.NewPage();
    // Opening and then closing the preview is what triggers the cancel.
    device.SetPreviewOpen(true);
    device.SetPreviewOpen(false);
    EXPECT_TRUE(device.Cancelled()) << "closing the preview stops the preparation";
    EXPECT_EQ(closed, 1);
    device.AbandonDocument();

    device.RequestPreviewClose(nullptr);
    ASSERT_EQ(owner.seen.size(), 1u) << "sent, handled before the call returns";
    // The request's message carries the device's address as its parameter.
    EXPECT_EQ(owner.seen[0], std::make_pair(1028, qintptr(&device)));

    device.PrintStoredPages();  // not loaded from a file: the report prints by running again
    vp::ProcessPendingMessages();
    ASSERT_EQ(owner.seen.size(), 2u);
    // The print message is looked for only after pending messages have been processed.
    EXPECT_EQ(owner.seen[1].first, 1026);
}

}  // namespace
