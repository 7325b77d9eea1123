// `vellum design png`: the real program draws design surfaces of design files into PNG files.
#include "tests/VmDesignView/SurfaceDesign.h"
#include "tests/tools/TestDesigns.h"
#include "tests/tools/ToolProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vmtest;

namespace {

// Two reports in one design and no --report given: the png command cannot pick one, and the test
// expects it to list both names, First and Second.
constexpr char kTwoReports[] = R"(object frmTwo: TfrmTwo
  object First: TVellum
  end
  object Second: TVellum
  end
end
)";

// Every Page.Values entry is zero on a custom paper size, so the page has no extent and the
// command must refuse with exit code 1 rather than write an empty image.
constexpr char kNoPage[] = R"(object frmFlat: TfrmFlat
  object Vellum1: TVellum
    Page.Values = (0.0 0.0 0.0 0.0 0.0 0.0 0.0)
    Page.PaperSize = Custom
  end
end
)";

// One Page.Values entry is 1000000.0, the case named a page of 100 m: 100000 mm / 25.4 × 96 ≈
// 377953 pixels, which the test expects to be too large to paint.
constexpr char kWidePage[] = R"(object frmWide: TfrmWide
  object Vellum1: TVellum
    Page.Values = (0.0 0.0 0.0 1000000.0 0.0 0.0 0.0)
    Page.PaperSize = Custom
  end
end
)";

// Each test gets a fresh temporary folder holding all five designs; the tool runs with that folder
// as its working directory, so bare names such as out.png resolve inside it.
class DesignPng : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteFile(Path("surface.vmd"), kSurfaceDesign);
        WriteFile(Path("two.vmd"), kTwoReports);
        WriteFile(Path("people.vmd"), kPeopleDesign);
        WriteFile(Path("flat.vmd"), kNoPage);
        WriteFile(Path("wide.vmd"), kWidePage);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // Prefixes "design png" to the arguments, starts the real program in the test folder and
    // returns its exit code and output once it has finished.
    ToolRun Png(const QStringList& args) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        StartTool(process, QStringList{QStringLiteral("design"), QStringLiteral("png")} + args);
        return Finish(process);
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(DesignPng, DrawsTheSurfaceAtTheZoomAndUnitsAsked)
{
    struct Case {
        const char* name;
        QStringList args;
        QSize size;
        QPoint probe;  // a pixel of the colour below
        QColor colour;
    };
    // At zoom 50 both sides halve, 794 × 378 to 397 × 189. The probe reads grid colour (240, 240,
    // 240) except with px units, which draw no grid. With inches the probe sits at x = 96, one
    // inch at 96 pixels per inch. The lowercase name vellum1 still selects the report Vellum1, as
    // the output line shows.
    const Case cases[] = {
        {"the report's zoom and units", {}, {794, 378}, {38, 20}, QColor(240, 240, 240)},
        {"zoom 50", {QStringLiteral("--zoom"), QStringLiteral("50")}, {397, 189}, {19, 12}, QColor(240, 240, 240)},
        {"no grid in pixels", {QStringLiteral("--units=px")}, {794, 378}, {38, 20}, QColor(Qt::white)},
        {"inches", {QStringLiteral("--units"), QStringLiteral("in")}, {794, 378}, {96, 20}, QColor(240, 240, 240)},
        {"the disabled band", {QStringLiteral("--report"), QStringLiteral("vellum1")}, {794, 378}, {43, 41},
         QColor(192, 192, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = Png(QStringList{QStringLiteral("surface.vmd"), QStringLiteral("out.png")} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("surface.vmd: Vellum1 drawn to out.png"))) << r.out.toStdString();
        const QImage image(Path("out.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixelColor(c.probe), c.colour);
        // 96 pixels per inch ÷ 0.0254 m per inch ≈ 3779.5 dots per metre, so the PNG carries the
        // screen resolution.
        EXPECT_NEAR(image.dotsPerMeterX(), 3780, 1) << "96 pixels per inch";
    }
}

TEST_F(DesignPng, BadRequestsSayWhatIsWrongAndWriteNothing)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString message;  // text standard error holds
    };
    // Exit code 2 marks a bad command line (option, value or usage); 1 marks a design that cannot
    // be opened or drawn.
    const Case cases[] = {
        {"zoom too large", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--zoom=301")}, 2,
         QStringLiteral("--zoom takes a whole percentage from 1 to 300, not '301'")},
        {"zoom not a number", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--zoom"),
          QStringLiteral("big")}, 2, QStringLiteral("not 'big'")},
        {"unknown units", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--units=cm")}, 2,
         QStringLiteral("--units takes mm, in, chars or px, not 'cm'")},
        {"value missing", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--zoom")}, 2,
         QStringLiteral("--zoom needs a value")},
        {"unknown option", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--colour")}, 2,
         QStringLiteral("unknown option --colour")},
        {"no output named", {QStringLiteral("surface.vmd")}, 2, QStringLiteral("usage: vellum design png")},
        {"missing design", {QStringLiteral("missing.vmd"), QStringLiteral("out.png")}, 1,
         QStringLiteral("missing.vmd: cannot open the file")},
        {"two reports", {QStringLiteral("two.vmd"), QStringLiteral("out.png")}, 1,
         QStringLiteral("choose one with --report NAME; its reports: First, Second")},
        {"a page of no size", {QStringLiteral("flat.vmd"), QStringLiteral("out.png")}, 1,
         QStringLiteral("the page of Vellum1 has no width or no length: nothing to draw")},
        {"a page of 100 m", {QStringLiteral("wide.vmd"), QStringLiteral("out.png")}, 1,
         QStringLiteral("The design surface of 377953 by 0 pixels is too large to paint")},
        {"no such report", {QStringLiteral("surface.vmd"), QStringLiteral("out.png"), QStringLiteral("--report=Other")},
         1, QStringLiteral("has no report Other; its reports: Vellum1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = Png(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // All the cases share the name out.png, so this holds only if no earlier case left a file
        // behind either.
        EXPECT_FALSE(QFileInfo::exists(Path("out.png")));
    }
}

// Drawing a design needs no database: the design's datasets stay closed.
TEST_F(DesignPng, NeedsNoDatabase)
{
    // No --db option is passed, so the design's TESTDB alias leads nowhere; exit code 0 shows that
    // nothing tried to open it.
    const ToolRun r = Png({QStringLiteral("people.vmd"), QStringLiteral("people.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QImage(Path("people.png")).isNull());
}

#ifdef VELLUM_TEST_DESIGN_VIEW
// `vellum designview`: the window on a design, pictured once it is on show.
TEST_F(DesignPng, DesignViewWindowPicturesItself)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // --screenshot makes the window save a picture of itself once it is on show, and the program
    // then exits on its own so Finish can collect the result.
    StartTool(process, {QStringLiteral("designview"), QStringLiteral("surface.vmd"), QStringLiteral("--zoom"),
                        QStringLiteral("50"), QStringLiteral("--screenshot"), QStringLiteral("window.png")});
    const ToolRun r = Finish(process);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(Path("window.png"));
    ASSERT_FALSE(shot.isNull());
    // At zoom 50 the surface alone is 397 pixels wide, so the window holding it is at least that
    // wide.
    EXPECT_GE(shot.width(), 397);

    // Zoom 0 lies below the 1–300 range, so designview checks its options like design png and
    // exits with code 2; the absolute path is needed because RunTool sets no working directory
    // here.
    const ToolRun bad = RunTool({QStringLiteral("designview"), Path("surface.vmd"), QStringLiteral("--zoom"),
                                 QStringLiteral("0")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--zoom takes a whole percentage from 1 to 300"))) << bad.err.toStdString();
}
#endif
