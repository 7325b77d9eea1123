/*
 * Runs the built command-line tool as a child process against report files written in a fresh
 * temporary folder, and checks its exit codes, its output, the files it writes and the files it
 * must not write. A fixture writes a three-page compressed report before each test. The `Vellum`
 * helper starts the tool and returns its exit code and both output streams. Exit code 1 marks
 * input that cannot be used and 2 marks wrong arguments, as the tests expect. The view tests build
 * only when `VELLUM_VIEW` is defined, and the X screen test skips itself without xvfb-run.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "tests/VmPrntr/TestEmf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One finished run of the tool: its exit code, and its standard output and error decoded as UTF-8.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the executable named by `VELLUM_EXE` with the given arguments, in the caller's environment
// unless another is passed. It returns only after the process ends or the 60 s wait runs out.
ToolRun Vellum(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELLUM_EXE), args);
    // A timeout is recorded as a test failure, but what the process has produced so far is still
    // returned, so the caller's own checks report as well.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets its own temporary folder holding in.vmp, so no test sees the files of another.
class VellumToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds the report in memory, compressed, then writes it as in.vmp. `CompleteList` comes
        // after the last page and before the copy.
        TVmPageList list;
        list.SetStream(std::make_unique<TVmStream>(100000));
        list.SetCompression(true);
        // The pages are numbered 1 to 3, and later tests rebuild page n the same way to compare it
        // byte for byte.
        for (int n = 1; n <= 3; ++n)
            list.AddPage(vmtest::PageEmf(n, 3000, 1056, 816));  // Letter landscape
        list.CompleteList();
        list.CopyToFile(Path("in.vmp"));
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(VellumToolTest, InfoDescribesAPreparedReport)
{
    ToolRun r = Vellum({QStringLiteral("info"), Path("in.vmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only substrings are checked. The last entry stops after the pixel size so that the rest of
    // that line is free.
    for (const char* line : {"format version: 3", "library version: 309", "pages: 3", "compression: yes",
                             "paper: Note 8 1/2 x 11 in, landscape", "page 2: 1056 x 816 px, "}) {
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(line))) << line << "\n" << r.out.toStdString();
    }
    // Only the label is checked, because the time it shows differs from run to run.
    EXPECT_TRUE(r.out.contains(QStringLiteral("created: ")));
}

TEST_F(VellumToolTest, ConvertRepacksPlainAndCompressed)
{
    // A round trip: compressed to plain, then plain back to compressed. Both results are then read
    // back and compared with the pages that were written.
    ToolRun plain = Vellum({QStringLiteral("convert"), Path("in.vmp"), Path("plain.vmp"), QStringLiteral("--plain")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    ToolRun packed = Vellum({QStringLiteral("convert"), Path("plain.vmp"), Path("packed.vmp"), QStringLiteral("--compress")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err.toStdString();
    TVmPageList a, b;
    a.OpenFile(Path("plain.vmp"));
    b.OpenFile(Path("packed.vmp"));
    EXPECT_FALSE(a.Compression());
    EXPECT_TRUE(b.Compression());
    ASSERT_EQ(a.StoredCount(), 3);
    ASSERT_EQ(b.StoredCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        // `FetchPage` is indexed from 1 here, matching the page numbers used by `PageEmf`.
        EXPECT_EQ(a.FetchPage(n), vmtest::PageEmf(n, 3000, 1056, 816));
        EXPECT_EQ(b.FetchPage(n), a.FetchPage(n));
    }
}

TEST_F(VellumToolTest, ConvertWritesPdfAndPngPages)
{
    ToolRun pdf = Vellum({QStringLiteral("convert"), Path("in.vmp"), Path("out.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    QProcess info;
    // Runs the pdfinfo tool to read back the page count and page size. The spaces in "Pages:
    // 3" follow pdfinfo's column layout.
    info.start(QStringLiteral("pdfinfo"), {Path("out.pdf")});
    info.waitForFinished(30000);
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Pages:           3"))) << text.toStdString();
    // 792 x 612 is 1056 x 816 scaled by 3/4, so the pages keep their proportions and their
    // landscape orientation.
    EXPECT_TRUE(text.contains(QStringLiteral("792 x 612 pts"))) << text.toStdString();  // Letter landscape

    // The "%d" in the name is replaced by each page number, giving page-1.png to page-3.png, each
    // with the page's pixel size.
    ToolRun png = Vellum({QStringLiteral("convert"), Path("in.vmp"), Path("page-%d.png")});
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
    for (const char* name : {"page-1.png", "page-2.png", "page-3.png"}) {
        QImage image(Path(name));
        EXPECT_EQ(image.size(), QSize(1056, 816)) << name;
    }
    // A PNG target with no "%d" is refused with exit code 2, the same code given for a missing
    // argument.
    EXPECT_EQ(Vellum({QStringLiteral("convert"), Path("in.vmp"), Path("page.png")}).exitCode, 2);
}

TEST_F(VellumToolTest, RunsQuietlyOutsideADesktopSession)
{
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no `XDG_RUNTIME_DIR`, the tool must print nothing on error output. Pointing `TMPDIR` at
    // a new empty folder makes anything the tool leaves behind show up in the emptiness check.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    ToolRun r = Vellum({QStringLiteral("info"), Path("in.vmp")}, env);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QString());
    EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << "the private runtime directory goes at exit";
}

TEST_F(VellumToolTest, AReportWithoutPagesWritesNothing)
{
    // A report with no pages and no compression, completed and written like the fixture's report.
    TVmPageList empty;
    empty.SetStream(std::make_unique<TVmStream>(100000));
    empty.CompleteList();
    empty.CopyToFile(Path("empty.vmp"));
    for (const char* out : {"out.pdf", "page-%d.png", "out.vmp"}) {
        SCOPED_TRACE(out);
        ToolRun r = Vellum({QStringLiteral("convert"), Path("empty.vmp"), Path(out)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("holds no pages"))) << r.err.toStdString();
        // No output file appears for any of the three targets. `QDir` lists the folder sorted by
        // name, so the expected list is exactly the two input files.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("empty.vmp"), QStringLiteral("in.vmp")}));
    }
}

TEST_F(VellumToolTest, APageClaimingAHugeFrameIsRefusedBeforeRendering)
{
    // A few bytes that claim a 10 m square sheet: gigabytes as an image.
    const QByteArray page = vmtest::MakeEmf(37795, 37795, "huge");
    // The same page is written both as a bare EMF and inside a report, so both emf2png and convert
    // must hit the size check.
    QFile emf(Path("huge.emf"));
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    emf.write(page);
    emf.close();
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));
    list.AddPage(page);
    list.CompleteList();
    list.CopyToFile(Path("huge.vmp"));
    const QStringList runs[] = {{QStringLiteral("emf2png"), Path("huge.emf"), Path("huge.png")},
                                {QStringLiteral("convert"), Path("huge.vmp"), Path("huge-%d.png")}};
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.first().toStdString());
        ToolRun r = Vellum(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("too large to render"))) << r.err.toStdString();
    }
    // Neither the named PNG nor a first numbered page may exist, so the refusal comes before any
    // file is created.
    EXPECT_FALSE(QFile::exists(Path("huge.png")));
    EXPECT_FALSE(QFile::exists(Path("huge-1.png")));
}

TEST_F(VellumToolTest, BadInputFailsWithAMessage)
{
    ToolRun missing = Vellum({QStringLiteral("info"), Path("missing.vmp")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("missing.vmp")));
    // convert given only an input path is a usage error.
    ToolRun usage = Vellum({QStringLiteral("convert"), Path("in.vmp")});
    EXPECT_EQ(usage.exitCode, 2);
}

#ifdef VELLUM_VIEW
// Dark pixels in a band of the picture: text and lines, as opposed to an empty area.
int DarkPixels(const QImage& image, const QRect& area)
{
    // Clips the area to the image first, so an area that runs past an edge counts only the pixels
    // inside it, and an area wholly outside counts 0. A pixel counts as dark when its grey level
    // is below 100.
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

TEST_F(VellumToolTest, ViewShowsAPreparedReportInThePreviewWindow)
{
    const ToolRun run = Vellum({QStringLiteral("view"), Path("in.vmp"), QStringLiteral("--screenshot"), Path("view.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage shot(Path("view.png"));
    ASSERT_FALSE(shot.isNull());
    // The top 30 rows of the screenshot and the bottom 22 rows of its first 300 columns must hold
    // drawn content.
    EXPECT_GT(DarkPixels(shot, QRect(0, 0, shot.width(), 30)), 50) << "the tool bar";
    EXPECT_GT(DarkPixels(shot, QRect(0, shot.height() - 22, 300, 22)), 20) << "the status bar";

    const ToolRun missing = Vellum({QStringLiteral("view"), Path("none.vmp")});
    // view given a missing file exits with 2, where info exits with 1.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("does not exist")));
}

// The real window on a real X screen: the grouping example prepared on a worker thread while
// the window shows it, pictured from the screen once the run has ended.
TEST_F(VellumToolTest, ThreadedPreviewOfTheGroupingExampleOnAnXScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (package xvfb)";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes any platform override from the test environment, so the program uses the X display
    // that xvfb-run provides.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The X keyboard library (libxkbcommon-x11) passes strndup a length past the end of a string
    // it knows to be terminated: strict string checks of a sanitizer build count that, so the
    // program on the X screen runs without them. Everything else stays checked.
    if (QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0")));
    QProcess p;
    p.setProcessEnvironment(env);
    // "-a" picks a free display number, and "-s" passes a 1280x1024 screen with 24-bit colour to
    // the X server.
    p.start(QStringLiteral("xvfb-run"),
            {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
             QStringLiteral(VELLUM_EXE), QStringLiteral("view"), QStringLiteral("--example"),
             QStringLiteral("grouping"), QStringLiteral("--screenshot"), Path("x.png")});
    ASSERT_TRUE(p.waitForFinished(90000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage shot(Path("x.png"));
    // The screenshot has a fixed size, so the pixel positions checked below are absolute.
    ASSERT_EQ(shot.size(), QSize(1000, 760));
    // The page, fitted to the width: white paper with the title and the first lines on it.
    EXPECT_EQ(shot.pixel(shot.width() / 2, 60), qRgb(255, 255, 255));
    EXPECT_GT(DarkPixels(shot, QRect(300, 85, 400, 35)), 200) << "the report title";
    EXPECT_GT(DarkPixels(shot, QRect(80, 160, 300, 500)), 500) << "the first lines";
    // The grey desk on each side of the page.
    EXPECT_LT(qGray(shot.pixel(10, 400)), 200);
}
#endif

}  // namespace
