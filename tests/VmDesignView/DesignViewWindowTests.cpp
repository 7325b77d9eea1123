// The design view window on the offscreen platform: it shows the surface at the zoom chosen,
// scrolls, opens the preview through its seam, and outlives the report it shows.
#include "tests/VmDesignView/SurfaceDesign.h"

#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmDesign/VmDesign.h"
#include "library/VmDesignView/VmDesignView.h"
#include "library/VmPrev/VmPrev.h"
#include "library/VmPreview/VmPreview.h"
#include "platform/gui/Printer.h"
#include "tests/support/SpinUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Each test gets a freshly loaded copy of the surface design and a pointer to its report;
// resetting `form` is how a test takes the report away from a window that shows it.
class DesignViewWindow : public ::testing::Test {
protected:
    // Runs once before the suite's tests: Qt widgets need a QApplication, and one is made only
    // when the process has none yet; argc and argv are static because QApplication keeps referring
    // to them for its whole life.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "design_view_window_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // lives until the process ends
        }
        // Done here, so it has run before any SetUp loads design text.
        VmRegisterDesignClasses();
    }

    void SetUp() override
    {
        form = VmLoadDesignText(QByteArray(vmtest::kSurfaceDesign), QStringLiteral("surface.vmd"));
        report = VmFindDesignReport(form.get());
        // Stops the test when the design yields no report, so no test body ever sees a null
        // report.
        ASSERT_NE(report, nullptr);
    }

    // The size the engine lays out for this report with default options except the zoom; the
    // window checks compare against it rather than against fixed numbers.
    static QSize SurfaceAt(TCustomVellum* report, int zoom)
    {
        TVmDesignSurfaceOptions options;
        options.zoom = zoom;
        return VmDesignSurfaceSize(*report, options);
    }

    std::unique_ptr<vp::design::Form> form;
    TCustomVellum* report = nullptr;
};

}  // namespace

TEST_F(DesignViewWindow, ShowsTheSurfaceAtTheChosenZoom)
{
    // Held in a QPointer, so the test would read null rather than a dangling pointer if the window
    // were deleted.
    QPointer<TVmDesignViewWindow> window = VmShowDesignView(report);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Design - Vellum1"));
    // A new window starts at 100 %.
    EXPECT_EQ(window->Surface()->size(), SurfaceAt(report, 100));

    struct Step {
        const char* name;
        std::function<void(TVmDesignViewWindow*)> act;
        int zoom;
    };
    // Steps run in order, each from the zoom the previous one left: 100 goes to 125 and then 150;
    // typed 37 is kept as is; zooming out from 37 lands on the next lower step, 25, not 37 - 25 =
    // 12; then 10, which is the least and stays 10; typed 300 is the largest and zooming in there
    // stays 300.
    const Step steps[] = {
        {"zoom in", [](TVmDesignViewWindow* w) { w->ZoomIn(); }, 125},
        {"zoom in again", [](TVmDesignViewWindow* w) { w->ZoomIn(); }, 150},
        {"typed", [](TVmDesignViewWindow* w) { w->ZoomField()->setValue(37); }, 37},
        {"zoom out from between steps", [](TVmDesignViewWindow* w) { w->ZoomOut(); }, 25},
        {"zoom out", [](TVmDesignViewWindow* w) { w->ZoomOut(); }, 10},
        {"zoom out at the least step", [](TVmDesignViewWindow* w) { w->ZoomOut(); }, 10},
        {"largest", [](TVmDesignViewWindow* w) { w->ZoomField()->setValue(300); }, 300},
        {"zoom in at the largest", [](TVmDesignViewWindow* w) { w->ZoomIn(); }, 300},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(window);
        EXPECT_EQ(window->Surface()->Zoom(), s.zoom);
        // The surface widget is resized each time, not just given a new zoom value.
        EXPECT_EQ(window->Surface()->size(), SurfaceAt(report, s.zoom));
    }
    // At 300 % the page is larger than the window: it scrolls.
    QCoreApplication::processEvents();
    // Read after processEvents, so the scroll area has handled the pending layout of the enlarged
    // surface.
    EXPECT_GT(window->ScrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(window->ScrollArea()->horizontalScrollBar()->maximum(), 0);
    // The window only looks: the report keeps its zoom.
    EXPECT_EQ(report->Zoom(), 100);

    // What it shows is what the engine paints.
    window->ZoomField()->setValue(100);
    // One pixel of the grabbed widget is then checked against a fixed colour, with the zoom back
    // at 100 and this grid chosen.
    window->GridChoice()->setCurrentIndex(1);  // millimetres
    const QImage shown = window->Surface()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(38, 20), QColor(240, 240, 240));
    window->close();
    QCoreApplication::processEvents();
}

TEST_F(DesignViewWindow, PreviewButtonOpensTheReportsPreview)
{
    // On the stack, so it is destroyed at the end of the test; OpenPreview is replaced so that a
    // click is recorded instead of opening a window.
    TVmDesignViewWindow window(report);
    std::vector<TCustomVellum*> opened;
    window.OpenPreview = [&](TCustomVellum* r) { opened.push_back(r); };
    window.show();
    window.PreviewButton()->click();
    // Exactly one call, with this window's report.
    EXPECT_EQ(opened, std::vector<TCustomVellum*>{report});
}

// The button as it is: the report is prepared on a worker thread while the standard preview
// window shows its pages.
TEST_F(DesignViewWindow, PreviewButtonShowsTheStandardPreview)
{
    vp::SetPrinterDeviceFactory(nullptr);
    VmInstallStandardWindows();
    std::vector<QPointer<TVmStandardPreview>> previews;
    // Records every standard preview window made; QPointer lets a window that was deleted read as
    // null.
    PreviewWindowCreated() = [&](TVmStandardPreview* w) { previews.push_back(w); };
    {
        TVmDesignViewWindow window(report);
        window.show();
        window.PreviewButton()->click();
        // The preview window exists as soon as click returns; the pages arrive later, so the next
        // checks spin the event loop.
        ASSERT_EQ(previews.size(), 1u);
        ASSERT_TRUE(vmtest::SpinUntil([&] { return !report->Busy(); }));
        ASSERT_TRUE(previews[0]);
        ASSERT_TRUE(vmtest::SpinUntil([&] { return previews[0]->Preview()->Image()->HasPage(); }));
        EXPECT_EQ(previews[0]->OutputDevice()->PageTotal(), 1);
        previews[0]->close();
        // Deferred deletions are delivered here, inside the block, before the design window is
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The hook captures `previews` by reference, so it is cleared before that vector goes away.
    PreviewWindowCreated() = nullptr;
}

TEST_F(DesignViewWindow, OutlivesItsReport)
{
    TVmDesignViewWindow window(report);
    std::vector<TCustomVellum*> opened;
    window.OpenPreview = [&](TCustomVellum* r) { opened.push_back(r); };
    window.show();
    // Destroys the report while the window still shows it.
    form.reset();
    // Gives the window a turn of the event loop to react to the loss.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.PreviewButton()->isEnabled());
    window.PreviewButton()->click();
    EXPECT_TRUE(opened.empty());
    // The window states a problem instead of showing the report.
    EXPECT_FALSE(window.Surface()->Problem().isEmpty());
    window.ZoomIn();
    window.repaint();  // painting an empty view must not reach for the report
    // Even after zooming in, an empty view keeps a zero size.
    EXPECT_EQ(window.Surface()->size(), QSize(0, 0));
}

TEST_F(DesignViewWindow, SurfaceTooLargeIsSaidNotPainted)
{
    // A page far wider than any surface can be; the window must report it and repaint without
    // painting it.
    report->Page()->SetNativeValue(TVmPage::IndexWidth, 1e7);
    TVmDesignViewWindow window(report);
    window.show();
    EXPECT_TRUE(window.Surface()->Problem().contains(QStringLiteral("too large")))
        << window.Surface()->Problem().toStdString();
    window.repaint();
}
