// The design surface painted into images: geometry as the arrangement computes it, the ruler
// grid, the colours of margins, disabled bands and captions, the printables' design texts, and
// that painting leaves the design as it was.
#include "tests/VmDesignView/SurfaceDesign.h"

#include "library/Vellum/Vellum.h"
#include "library/Vm3Const/VmError.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmDesign/VmDesign.h"
#include "platform/draw/PainterCanvas.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kDpi = 96;
const QColor kMargin(128, 128, 255);
const QColor kMajor(240, 240, 240);
const QColor kMinor(249, 249, 249);

class DesignSurface : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "design_surface_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
        VmRegisterDesignClasses();
    }

    void SetUp() override
    {
        form = VmLoadDesignText(QByteArray(vmtest::kSurfaceDesign), QStringLiteral("surface.vmd"));
        report = VmFindDesignReport(form.get());
        ASSERT_NE(report, nullptr);
    }

    template <class T>
    T* Find(const char* name) const
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The surface at `zoom` in the many-colours scheme, at 96 pixels per inch.
    QImage Paint(int zoom, std::optional<TVmUnit> units = std::nullopt) const
    {
        TVmDesignSurfaceOptions options;
        options.zoom = zoom;
        options.dpi = kDpi;
        options.units = units;
        options.colours = TVmDesignColours::ManyColours();
        QImage image(VmDesignSurfaceSize(*report, options), QImage::Format_RGB32);
        image.fill(Qt::black);  // anything left unpainted shows
        vp::DeviceInfo info;
        info.dpiX = info.dpiY = kDpi;
        vp::PainterCanvas canvas(image, info);
        VmPaintDesignSurface(*report, canvas, options);
        return image;
    }

    std::unique_ptr<vp::design::Form> form;
    TCustomVellum* report = nullptr;
};

// Pixels of `image` inside `rect` for which `test` holds.
int Count(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool Dark(QColor c)
{
    return c.red() < 200 && c.green() < 200 && c.blue() < 200;
}

}  // namespace

TEST_F(DesignSurface, GeometryIsTheArrangementsAtAnyZoom)
{
    // 210 by 100 mm with 10 mm margins and 5 mm between two columns, at 96 pixels per inch.
    const TVmDesignLayout layout(*report, 100, kDpi);
    EXPECT_EQ(layout.SurfaceSize(), QSize(794, 378));
    EXPECT_EQ(layout.MarginRect(), QRect(QPoint(38, 38), QPoint(755, 339)));
    // g = round((794 - 2 x 37.795 - 18.898) / 2) = 350; marks at L + g and L + S + g.
    EXPECT_EQ(layout.ColumnGapMarks(), (std::vector<int>{388, 407}));
    // Full width 794 - 76 = 718; a column (718 - 19) div 2 = 349.
    EXPECT_EQ(layout.BandRect(Find<TVmCustomBand>("PageHeaderBand1")), QRect(38, 38, 718, 38));
    EXPECT_EQ(layout.BandRect(Find<TVmCustomBand>("DetailBand1")), QRect(38, 76, 349, 113));
    EXPECT_EQ(layout.BandRect(Find<TVmCustomBand>("SummaryBand1")), QRect(38, 189, 718, 57));

    // At the report's own zoom the surface stands where the controls do.
    const TVmDesignLayout own(*report, report->Zoom(), VmScreenResolution());
    EXPECT_EQ(own.SurfaceSize(), report->BoundsRect().size());
    for (TVmCustomBand* band : report->BandOrder()) {
        SCOPED_TRACE(band->Name().toStdString());
        EXPECT_EQ(own.BandRect(band), band->BoundsRect());
        for (vp::Control* child : band->ControlList()) {
            if (auto* printable = qobject_cast<TVmPrintable*>(child)) {
                EXPECT_EQ(own.PrintableRect(printable), printable->BoundsRect()) << printable->Name().toStdString();
            }
        }
    }

    // Half the zoom, half the page.
    EXPECT_EQ(TVmDesignLayout(*report, 50, kDpi).SurfaceSize(), QSize(397, 189));
}

TEST_F(DesignSurface, GridSetsFollowTheUnitsAndZoom)
{
    struct Case {
        const char* name;
        TVmUnit units;
        int zoom;
        long double fontSize;
        std::vector<int> majors;  // the first vertical majors
        std::vector<int> minors;  // the first vertical minors
        std::vector<QString> numbers;
    };
    const Case cases[] = {
        {"mm at 100: 5 mm lines, whole centimetres major, numbered", TVmUnit::MM, 100, 10, {38, 76, 113}, {19, 57, 94},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {"mm at 60: minors and numbers still", TVmUnit::MM, 60, 10, {23, 45}, {11, 34}, {QStringLiteral("1")}},
        {"mm at 59: majors only, unnumbered", TVmUnit::MM, 59, 10, {22, 45}, {}, {}},
        {"inches at 100: quarters, whole inches major", TVmUnit::Inches, 100, 10, {96, 192}, {24, 48, 72},
         {QStringLiteral("1"), QStringLiteral("2")}},
        {"inches at 49: majors only, numbered", TVmUnit::Inches, 49, 10, {47, 94}, {}, {QStringLiteral("1")}},
        {"characters: every 10 widths, unzoomed", TVmUnit::Characters, 300, 10, {119, 238}, {},
         {QStringLiteral("10"), QStringLiteral("20")}},
        {"mm at zoom 1: a centimetre is 0.38 px, no lines", TVmUnit::MM, 1, 10, {}, {}, {}},
        {"inches at zoom 1: an inch is 0.96 px, no lines", TVmUnit::Inches, 1, 10, {}, {}, {}},
        {"characters of a font of size 0: no lines", TVmUnit::Characters, 100, 0, {}, {}, {}},
        {"pixels: no grid", TVmUnit::Pixels, 100, 10, {}, {}, {}},
        {"native: no grid", TVmUnit::Native, 100, 10, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVmDesignGrid grid = VmDesignGrid(c.units, QSize(250, 250), c.zoom, kDpi, c.fontSize, true);
        std::vector<int> majors, minors;
        for (const TVmGridLine& line : grid.lines)
            if (line.vertical)
                (line.major ? majors : minors).push_back(line.pos);
        majors.resize(std::min(majors.size(), c.majors.size()));
        minors.resize(std::min(minors.size(), c.minors.size()));
        EXPECT_EQ(majors, c.majors);
        EXPECT_EQ(minors, c.minors);
        std::vector<QString> numbers;
        for (const TVmGridNumber& n : grid.numbers)
            if (n.at.y() == 2 && numbers.size() < c.numbers.size())
                numbers.push_back(n.text);
        EXPECT_EQ(numbers, c.numbers);
        for (const TVmGridLine& line : grid.lines)
            ASSERT_TRUE(line.pos > 0 && line.pos < 250) << line.pos;
    }
    // A band's grid is never numbered; a negative font size counts by its size.
    EXPECT_TRUE(VmDesignGrid(TVmUnit::MM, QSize(250, 250), 100, kDpi, 10, false).numbers.empty());
    EXPECT_EQ(VmDesignGrid(TVmUnit::Characters, QSize(250, 250), 100, kDpi, -10, false).lines.size(),
              VmDesignGrid(TVmUnit::Characters, QSize(250, 250), 100, kDpi, 10, false).lines.size());
}

TEST_F(DesignSurface, MarginLineIsDottedInItsColour)
{
    const QImage image = Paint(100);
    // Along the bottom margin line, below the bands (the page header covers the top one).
    const QRect line(QPoint(60, 339), QPoint(370, 339));
    const int dots = Count(image, line, [](QColor c) { return c == kMargin; });
    EXPECT_GT(dots, line.width() / 5);
    EXPECT_LT(dots, line.width() * 4 / 5) << "a solid line, not a dotted one";
    // The other edges too, right and bottom exclusive.
    EXPECT_GT(Count(image, QRect(QPoint(755, 250), QPoint(755, 330)), [](QColor c) { return c == kMargin; }), 10);
    EXPECT_GT(Count(image, QRect(QPoint(38, 250), QPoint(38, 330)), [](QColor c) { return c == kMargin; }), 10);
    EXPECT_EQ(Count(image, QRect(QPoint(756, 250), QPoint(756, 330)), [](QColor c) { return c == kMargin; }), 0);

    // Fewer colours: grey and dashed.
    TVmDesignSurfaceOptions options;
    options.zoom = 100;
    options.dpi = kDpi;
    options.colours = TVmDesignColours::FewColours();
    QImage few(VmDesignSurfaceSize(*report, options), QImage::Format_RGB32);
    {
        vp::PainterCanvas canvas(few, vp::DeviceInfo{});
        VmPaintDesignSurface(*report, canvas, options);
    }
    EXPECT_GT(Count(few, line, [](QColor c) { return c == QColor(128, 128, 128); }), line.width() / 5);
    EXPECT_EQ(Count(few, line, [](QColor c) { return c == kMargin; }), 0);
}

TEST_F(DesignSurface, ColumnGapMarksStandAtTheComputedX)
{
    const QImage image = Paint(100);
    // From the page top to the top margin, at x = 388 and 407 and nowhere between.
    const auto marks = [&](int x) { return Count(image, QRect(x, 12, 1, 20), [](QColor c) { return c == kMargin; }); };
    EXPECT_GT(marks(388), 5);
    EXPECT_GT(marks(407), 5);
    for (int x : {387, 389, 397, 406, 408})
        EXPECT_EQ(marks(x), 0) << x;
    // One column: no marks.
    report->Page()->SetColumns(1);
    const QImage single = Paint(100);
    EXPECT_EQ(Count(single, QRect(388, 12, 20, 20), [](QColor c) { return c == kMargin; }), 0);
}

TEST_F(DesignSurface, GridMajorLinesEveryCentimetreAndNoMinorLinesAtZoom50)
{
    // Above the top margin, clear of the numbers and the column marks.
    const QImage full = Paint(100, TVmUnit::MM);
    EXPECT_EQ(full.pixelColor(38, 20), kMajor);
    EXPECT_EQ(full.pixelColor(76, 20), kMajor);
    EXPECT_EQ(full.pixelColor(19, 20), kMinor);
    EXPECT_EQ(full.pixelColor(28, 20), QColor(Qt::white));
    EXPECT_EQ(full.pixelColor(30, 76), kMajor) << "horizontal major at 2 cm";

    const QImage half = Paint(50, TVmUnit::MM);
    EXPECT_EQ(half.pixelColor(19, 12), kMajor);
    EXPECT_EQ(half.pixelColor(38, 12), kMajor);
    EXPECT_EQ(half.pixelColor(9, 12), QColor(Qt::white)) << "no minor lines at zoom 50";
    EXPECT_EQ(half.pixelColor(28, 12), QColor(Qt::white));

    // Without the ruler, no grid at all.
    report->Page()->SetRuler(false);
    EXPECT_EQ(Paint(100, TVmUnit::MM).pixelColor(38, 20), QColor(Qt::white));
}

TEST_F(DesignSurface, BandsShowFillsOutlinesAndCaptions)
{
    const QImage image = Paint(100, TVmUnit::Pixels);
    // The disabled page header is silver, the enabled detail band its own white.
    EXPECT_EQ(image.pixelColor(43, 41), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(43, 79), QColor(Qt::white));
    // The dotted outline along the detail band's left edge.
    EXPECT_GT(Count(image, QRect(38, 120, 1, 40), [](QColor c) { return c == QColor(96, 96, 96); }), 5);

    // "Detail" at 2 px from the left, 4 px above the bottom less a line; nothing of it elsewhere.
    const QRect detail(38, 76, 349, 113);
    const QRect caption(detail.left() + 2, detail.bottom() - 4 - 14, 40, 14);
    EXPECT_GT(Count(image, caption, Dark), 10);
    EXPECT_EQ(Count(image, caption.translated(250, 0), Dark), 0);
    EXPECT_EQ(Count(image, QRect(detail.left() + 2, detail.top() + 2, 4, 4), Dark), 0);
}

TEST_F(DesignSurface, PrintablesShowWhatTheyStandFor)
{
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        {"VmLabel1", {QStringLiteral("Hello")}},
        {"VmMemo1", {QStringLiteral("VmMemo1")}},
        {"VmSysData1", {QStringLiteral("Page (Page#)")}},
        {"VmDBText1", {QStringLiteral("Customer")}},
        {"VmExpr1", {QStringLiteral("(none)")}},
    };
    for (const Case& c : cases) {
        auto* label = Find<TVmCustomLabel>(c.name);
        ASSERT_NE(label, nullptr);
        for (int zoom : {25, 100, 300})
            EXPECT_EQ(label->DesignLines(zoom, label->Width() * zoom / 100), c.lines) << c.name << " at " << zoom;
    }
    EXPECT_EQ(Find<TVmDBImage>("VmDBImage1")->DesignCaption(), QStringLiteral("(VmDBImage1)"));

    const QImage image = Paint(100, TVmUnit::Pixels);
    // The label's text inside its box, clear of the corner marks (box at 46, 84).
    EXPECT_GT(Count(image, QRect(52, 86, 30, 14), Dark), 10);
    // The circle's outline crosses the middle of its box's top edge (box 189, 144, 76 x 30).
    EXPECT_GT(Count(image, QRect(222, 144, 10, 2), Dark), 3);
    // The image box's caption in its middle (box 46, 193, 151 x 45).
    EXPECT_GT(Count(image, QRect(80, 205, 80, 20), Dark), 10);
}

TEST_F(DesignSurface, PaintingLeavesTheDesignAsItWas)
{
    const QByteArray before = VmSaveDesignText(form.get());
    auto* label = Find<TVmCustomLabel>("VmLabel1");
    const QStringList lines = label->LaidOutLines();
    for (int zoom : {1, 37, 100, 300})
        for (TVmUnit units : {TVmUnit::MM, TVmUnit::Inches, TVmUnit::Characters, TVmUnit::Pixels})
            Paint(zoom, units);
    QImage own(label->Width(), label->Height(), QImage::Format_RGB32);
    {
        vp::PainterCanvas canvas(own, vp::DeviceInfo{});
        label->PaintDesign(canvas);
    }
    EXPECT_EQ(VmSaveDesignText(form.get()), before);
    EXPECT_EQ(label->LaidOutLines(), lines);
    EXPECT_EQ(report->Zoom(), 100);
}

TEST_F(DesignSurface, BadValuesGiveClearErrors)
{
    TVmDesignSurfaceOptions options;
    options.dpi = kDpi;
    for (int zoom : {-5, 301, 100000}) {
        options.zoom = zoom;
        EXPECT_THROW(VmDesignSurfaceSize(*report, options), EVmError) << zoom;
    }
    // A sheet of a kilometre would need an image no machine holds.
    report->Page()->SetNativeValue(TVmPage::IndexWidth, 1e7);
    options.zoom = 100;
    try {
        VmDesignSurfaceSize(*report, options);
        ADD_FAILURE() << "no error for a page of a kilometre";
    } catch (const EVmError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("too large"))) << e.Message().toStdString();
    }
    // A font of size 0 gives the Characters grid no lines: painting still ends.
    report->Page()->SetNativeValue(TVmPage::IndexWidth, 2100);
    report->Font()->SetSize(0);
    const QImage image = Paint(100, TVmUnit::Characters);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
}
