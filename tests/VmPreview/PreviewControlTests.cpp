#include "library/VmPreview/VmPreview.h"

#include "tests/VmPreview/WidgetFixture.h"
#include "platform/core/Messages.h"

#include <QImage>
#include <QScrollBar>

#include <atomic>
#include <thread>

namespace {

using vmtest::Deliver;
using vmtest::DeviceWithPages;

class PreviewControlTest : public vmtest::WidgetTest {};

TEST_F(PreviewControlTest, ZoomOutsideTwoToTwoThousandIsIgnored)
{
    struct Case {
        int zoom;
        bool accepted;
    };
    const Case cases[] = {{1, false}, {2, true}, {100, true}, {2000, true}, {2001, false}, {-5, false}};
    for (const Case& c : cases) {
        TVmPreview preview;
        preview.resize(644, 501);
        preview.FitPage();
        const int fitted = preview.Zoom();
        preview.SetZoom(c.zoom);
        EXPECT_EQ(preview.Zoom(), c.accepted ? c.zoom : fitted) << c.zoom;
        EXPECT_EQ(preview.ZoomMode(), c.accepted ? zmFixed : zmFitPage) << c.zoom;
    }
}

// Pages are recorded at 96 pixels per inch: A4 is 794 x 1123 pixels, plus the frame's 4.
TEST_F(PreviewControlTest, ImageIsThePageAtTheZoomPlusItsFrame)
{
    auto device = DeviceWithPages(1);
    TVmPrinter idle;  // no document yet: its conversions are not the page store's
    idle.SetPaperSize(TVmPaperSize::A4);
    struct Case {
        const char* name;
        TVmPrinter* device;
        int zoom;
        QSize size;
    };
    const Case cases[] = {
        {"A4 at 100", device.get(), 100, {798, 1127}},
        {"A4 at 50", device.get(), 50, {401, 565}},
        {"A4 before its first run", &idle, 100, {798, 1127}},
        {"no device: Letter in millimetres", nullptr, 100, {220, 283}},
    };
    for (const Case& c : cases) {
        TVmPreview preview;
        preview.SetOutputDevice(c.device);
        preview.SetZoom(c.zoom);
        EXPECT_EQ(preview.Image()->size(), c.size) << c.name;
        EXPECT_EQ(preview.Image()->Zoom(), c.zoom) << c.name;
        preview.SetOutputDevice(nullptr);
    }
}

TEST_F(PreviewControlTest, FitsThePageOrItsWidth)
{
    auto device = DeviceWithPages(1);
    struct Case {
        const char* name;
        bool withDevice;
        bool wholePage;
        int zoom;
    };
    const Case cases[] = {
        {"page: the height limits", true, true, 42},   // min(644/794*95 = 77, 501/1123*95 = 42)
        {"width, 90 %", true, false, 73},              // 644/794*90 = 72.99
        {"page without a device", false, true, 170},   // min(283.4, 170.3) on 215.9 x 279.4
        {"width without a device, 95 %", false, false, 283},
    };
    for (const Case& c : cases) {
        TVmPreview preview;
        if (c.withDevice)
            preview.SetOutputDevice(device.get());
        preview.resize(644, 501);
        if (c.wholePage)
            preview.FitPage();
        else
            preview.FitWidth();
        EXPECT_EQ(preview.Zoom(), c.zoom) << c.name;
        EXPECT_EQ(preview.ZoomMode(), c.wholePage ? zmFitPage : zmFitWidth) << c.name;
        preview.SetOutputDevice(nullptr);
    }
}

TEST_F(PreviewControlTest, ResizingRefitsInTheFitModesOnly)
{
    TVmPreview preview;
    preview.resize(644, 501);
    preview.show();  // a hidden widget gets its resize events only when shown
    preview.FitPage();
    preview.resize(644, 1002);
    EXPECT_EQ(preview.Zoom(), 283);  // now the width limits
    EXPECT_EQ(preview.ZoomMode(), zmFitPage);
    preview.SetZoom(120);
    preview.resize(300, 300);
    EXPECT_EQ(preview.Zoom(), 120);
    EXPECT_EQ(preview.Image()->size(), QSize(263, 339));
}

TEST_F(PreviewControlTest, PageNumbersOutsideThePagesAreIgnored)
{
    auto device = DeviceWithPages(3);
    TVmPreview preview;
    preview.SetOutputDevice(device.get());
    ASSERT_TRUE(preview.Image()->HasPage());
    preview.SetPageNumber(2);
    EXPECT_EQ(preview.PageNumber(), 2);
    EXPECT_EQ(preview.Image()->PageNumber(), 2);
    for (int n : {0, -1, 4}) {
        preview.SetPageNumber(n);
        EXPECT_EQ(preview.PageNumber(), 2) << n;
        EXPECT_EQ(preview.Image()->PageNumber(), 2) << n;
    }
    // Without a device every number is ignored and nothing is shown.
    preview.SetOutputDevice(nullptr);
    preview.SetPageNumber(3);
    EXPECT_EQ(preview.PageNumber(), 2);
    EXPECT_FALSE(preview.Image()->HasPage());
}

TEST_F(PreviewControlTest, ChangingPageReturnsToTheTopLeftCorner)
{
    auto device = DeviceWithPages(2);
    TVmPreview preview;
    preview.resize(300, 300);
    preview.SetOutputDevice(device.get());
    preview.verticalScrollBar()->setValue(200);
    preview.horizontalScrollBar()->setValue(100);
    preview.SetPageNumber(2);
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 0);
}

// A page asked for while the report draws it shows empty and fills in once it is stored; the
// zoom fits the width only when that is the mode the user left.
TEST_F(PreviewControlTest, AwaitedPageFillsInWhenStored)
{
    struct Case {
        const char* name;
        bool fitWidth;
        int zoom;
    };
    const Case cases[] = {{"fit width", true, 73}, {"user's zoom stays", false, 150}};
    for (const Case& c : cases) {
        TVmPrinter device;
        device.SetPaperSize(TVmPaperSize::A4);
        device.OpenDocument();
        device.NewPage();
        vmtest::DrawMarkedPage(device, 1);
        TVmPreview preview;
        preview.resize(644, 501);
        preview.SetOutputDevice(&device);
        if (c.fitWidth)
            preview.FitWidth();
        else
            preview.SetZoom(150);
        EXPECT_FALSE(preview.Image()->HasPage()) << c.name;

        int seen = 0;
        preview.OnPageAvailable = [&](QObject* sender, int page) {
            EXPECT_EQ(sender, &preview);
            seen = page;
        };
        device.NewPage();  // page 1 is stored
        vmtest::DrawMarkedPage(device, 2);
        Deliver();
        EXPECT_EQ(seen, 1) << c.name;
        EXPECT_TRUE(preview.Image()->HasPage()) << c.name;
        EXPECT_EQ(preview.Zoom(), c.zoom) << c.name;

        // The page being drawn is counted: moving there shows it empty until it is stored.
        preview.SetPageNumber(2);
        EXPECT_EQ(preview.PageNumber(), 2) << c.name;
        EXPECT_FALSE(preview.Image()->HasPage()) << c.name;
        device.CloseDocument();
        Deliver();
        EXPECT_EQ(seen, 2) << c.name;
        EXPECT_TRUE(preview.Image()->HasPage()) << c.name;
    }
}

// Pages prepared on a worker thread reach the control through its notices; closing the control
// cancels the run, and the worker never posts to it again.
TEST_F(PreviewControlTest, FollowsAReportPreparedOnAnotherThread)
{
    TVmPrinter device;
    device.SetPaperSize(TVmPaperSize::A4);
    auto preview = std::make_unique<TVmPreview>();
    preview->resize(400, 400);
    preview->SetOutputDevice(&device);
    preview->FitWidth();
    int seen = 0;
    preview->OnPageAvailable = [&](QObject*, int page) { seen = page; };
    std::thread worker([&device] {
        device.OpenDocument();
        // Runs until cancelled; the bound only keeps a broken cancel from filling the disk.
        for (int i = 1; i <= 20000 && !device.Cancelled(); ++i) {
            device.NewPage();
            vmtest::DrawMarkedPage(device, (i - 1) % 8 + 1);
            device.SetProgress(i % 100);
        }
        device.AbandonDocument();
    });
    while (seen < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(preview->Image()->HasPage());
    EXPECT_EQ(preview->Zoom(), 45);  // 400 / 794 * 90
    preview.reset();
    worker.join();
    EXPECT_TRUE(device.Cancelled());
    EXPECT_EQ(device.ProgressClient(), nullptr);
    EXPECT_FALSE(device.PreviewOpen());
    Deliver();
}

TEST_F(PreviewControlTest, PassesProgressAndRunEndOnAsEvents)
{
    auto device = DeviceWithPages(1);
    TVmPreview preview;
    preview.SetOutputDevice(device.get());
    std::vector<int> progress;
    TVmRunOutcome outcome = TVmRunOutcome::None;
    preview.OnProgressUpdate = [&](QObject*, int value) { progress.push_back(value); };
    preview.OnRunEnded = [&](QObject*, TVmRunOutcome o) { outcome = o; };
    device->SetProgress(40);
    device->SetProgress(100);
    device->SetRunEnded(TVmRunOutcome::Cancelled);
    Deliver();
    EXPECT_EQ(progress, (std::vector<int>{40, 100}));
    EXPECT_EQ(outcome, TVmRunOutcome::Cancelled);
}

TEST_F(PreviewControlTest, AttachingMarksThePreviewOpenAndDetachingClosesIt)
{
    auto first = DeviceWithPages(1);
    auto second = DeviceWithPages(1);
    int closed = 0;
    first->OnPreviewClosed = [&](TVmPrinter*) { ++closed; };
    {
        TVmPreview preview;
        preview.SetOutputDevice(first.get());
        EXPECT_EQ(first->ProgressClient(), &preview);
        EXPECT_TRUE(first->PreviewOpen());
        preview.SetOutputDevice(second.get());
        EXPECT_EQ(first->ProgressClient(), nullptr);
        EXPECT_FALSE(first->PreviewOpen());
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(second->ProgressClient(), &preview);
    }
    // Destroyed: the device no longer posts to it.
    EXPECT_EQ(second->ProgressClient(), nullptr);
    EXPECT_FALSE(second->PreviewOpen());
    second->SetProgress(50);
    Deliver();
}

TEST_F(PreviewControlTest, ClosingWhilePreparingCancelsTheRun)
{
    TVmPrinter device;
    device.OpenDocument();
    device.NewPage();
    {
        TVmPreview preview;
        preview.SetOutputDevice(&device);
    }
    EXPECT_TRUE(device.Cancelled());
    device.CloseDocument();
}

TEST_F(PreviewControlTest, OutlivesItsDevice)
{
    auto device = DeviceWithPages(2);
    TVmPreview preview;
    preview.resize(400, 400);
    preview.SetOutputDevice(device.get());
    preview.show();
    device.reset();
    EXPECT_EQ(preview.OutputDevice(), nullptr);
    preview.SetPageNumber(2);
    preview.SetZoom(80);
    preview.FitPage();
    preview.Image()->SetPageNumber(1);
    preview.grab();
    Deliver();
}

// The page is played once into the cache; repaints at the same size reuse it.
TEST_F(PreviewControlTest, RepaintsReuseTheRenderedPage)
{
    auto device = DeviceWithPages(2);
    TVmPreview preview;
    preview.resize(400, 400);
    preview.SetOutputDevice(device.get());
    preview.SetZoom(50);
    preview.Image()->grab();
    preview.Image()->grab();
    EXPECT_EQ(preview.Image()->RenderCount(), 1);
    preview.SetPageNumber(2);
    preview.Image()->grab();
    EXPECT_EQ(preview.Image()->RenderCount(), 2);
    preview.SetZoom(60);
    preview.Image()->grab();
    EXPECT_EQ(preview.Image()->RenderCount(), 3);

    // On a screen of twice the density the page is played again at that density's pixels.
    QImage dense(preview.Image()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    dense.setDevicePixelRatio(2);
    dense.fill(Qt::gray);
    preview.Image()->render(&dense);
    EXPECT_EQ(preview.Image()->RenderCount(), 4);
    // Page 2's mark ends at 3/16 of the width; it spans a quarter to half of the height.
    const int edge = 2 * preview.Image()->width() * 3 / 16;
    const int y = 2 * preview.Image()->height() * 3 / 8;
    EXPECT_LT(qGray(dense.pixel(edge - 3, y)), 64);
    EXPECT_GT(qGray(dense.pixel(edge + 3, y)), 240);
}

// White page, stretched page, black frame, and the shadow on the right and bottom; nothing at
// all without a page.
TEST_F(PreviewControlTest, PaintsThePageWithFrameAndShadow)
{
    auto device = DeviceWithPages(2);
    TVmPreview preview;
    preview.SetOutputDevice(device.get());
    preview.SetPageNumber(2);
    QImage shot = preview.Image()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(798, 1127));
    const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 64; };
    const auto white = [&](int x, int y) { return qGray(shot.pixel(x, y)) > 240; };
    EXPECT_TRUE(dark(0, 0));
    EXPECT_TRUE(dark(0, 600));
    EXPECT_TRUE(dark(795, 600));      // frame, right
    EXPECT_TRUE(dark(400, 1124));     // frame, bottom
    EXPECT_TRUE(dark(797, 1126));     // shadow corner
    EXPECT_TRUE(dark(796, 300));      // shadow, right
    EXPECT_FALSE(dark(797, 0));       // the shadow starts two pixels down
    EXPECT_TRUE(white(400, 100));
    // Page 2's mark: column 2 of eight, from a quarter to half of the height.
    EXPECT_TRUE(dark(99 + 25, 420));
    EXPECT_TRUE(white(25, 420));
    shot.save(QStringLiteral(VELLUM_TEST_BINARY_DIR "/preview-control-page2.png"));

    device->DiscardPages();
    preview.Image()->SetPageNumber(2);
    QImage empty(preview.Image()->size(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    preview.Image()->render(&empty, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(empty.pixel(0, 0), 0u);
    EXPECT_EQ(empty.pixel(400, 100), 0u);
}

}  // namespace
