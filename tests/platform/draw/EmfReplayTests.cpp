// Replaying recorded pages against the same drawing done directly, and in other viewers.
#include "tests/platform/draw/DrawTestSupport.h"

#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/NullCanvas.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/draw/Picture.h"
#include "platform/draw/TextMetrics.h"

#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace vp;
using namespace vp::test;

namespace {

constexpr int kW = 400, kH = 300;

// Finish is called explicitly, and the bytes are loaded back, so the tests see what the file holds
// rather than the recorder's memory.
Metafile RecordEverything()
{
    Metafile page(kW, kH);
    MetafileCanvas canvas(page, 96);
    DrawEverything(canvas);
    canvas.Finish();
    return Metafile::LoadFromBytes(page.SaveToBytes());
}

// The device dpi is overridden so the canvas works at the requested resolution, not the image's
// own. At 600 dpi, scale is 6.25 and the image is 2500 x 1875.
QImage DrawDirect(double dpi)
{
    double scale = dpi / 96;
    QImage image(int(std::lround(kW * scale)), int(std::lround(kH * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    DeviceInfo info = DeviceInfo::FromPaintDevice(image);
    info.dpiX = info.dpiY = dpi;
    {
        PainterCanvas canvas(image, info);
        DrawEverything(canvas, scale);
    }
    return image;
}

}  // namespace

TEST(EmfReplay, MatchesDirectDrawing)
{
    struct Case {
        const char* name;
        double dpi;
        double allowed;  // fraction of pixels that may differ noticeably
    };
    const Case cases[] = {{"screen", 96, 0.002}, {"printer", 600, 0.004}};
    Metafile page = RecordEverything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage direct = DrawDirect(c.dpi);
        QImage replayed = RenderPageImage(page, c.dpi);
        ASSERT_EQ(direct.size(), replayed.size());
        // A tolerance of 64 per channel ignores anti-aliasing shades; only larger differences
        // count.
        double different = DifferentFraction(direct, replayed, 64);
        EXPECT_LE(different, c.allowed);
        // RecordProperty puts the fraction into the test's XML report.
        RecordProperty(std::string(c.name) + "_different", std::to_string(different));
        // VELLUM_DRAW_DUMP_DIR keeps both images for a look; a failure keeps them in /tmp.
        QString dump = qEnvironmentVariable("VELLUM_DRAW_DUMP_DIR");
        if (dump.isEmpty() && different > c.allowed)
            dump = QStringLiteral("/tmp");
        if (!dump.isEmpty()) {
            direct.save(QStringLiteral("%1/vellum-direct-%2.png").arg(dump).arg(c.dpi));
            replayed.save(QStringLiteral("%1/vellum-replayed-%2.png").arg(dump).arg(c.dpi));
        }
        // Picture colours survive the DIB round trip.
        double s = c.dpi / 96;
        // Probes scale 96-dpi positions by s; at 600 dpi, (40, 268) becomes (250, 1675).
        EXPECT_EQ(replayed.pixelColor(int(40 * s), int(268 * s)), QColor(200, 40, 40));
        EXPECT_EQ(replayed.pixelColor(int(120 * s), int(268 * s)), QColor(30, 160, 30));
        // The clip confined the fill to its rectangle.
        EXPECT_EQ(replayed.pixelColor(int(60 * s), int(220 * s)), QColor(0, 150, 150));
        EXPECT_EQ(replayed.pixelColor(int(160 * s), int(220 * s)), QColor(Qt::white));
    }
}

TEST(EmfReplay, TextStaysInsideItsMeasuredWidthAtPrinterScale)
{
    // Layout measures at 96 dpi; the page prints at 600. No ink may pass the measured box.
    const QString texts[] = {QStringLiteral("Mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"), QStringLiteral("Total 1,234,567.89 EUR"),
                             QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii")};
    Metafile page(600, 40 * 3);
    std::vector<int> widths;
    {
        MetafileCanvas canvas(page, 96);
        FontSpec font;
        font.size = 11;
        canvas.SetFont(font);
        canvas.SetTransparentBackground(true);
        int y = 10;
        for (const QString& t : texts) {
            // The width is measured by the recording canvas at 96 dpi, as layout would measure it.
            widths.push_back(canvas.TextWidth(t));
            canvas.ExtTextOut(10, y, t);
            y += 40;
        }
    }
    QImage image = RenderPageImage(page, 600);
    double s = 600.0 / 96;
    for (size_t i = 0; i < widths.size(); ++i) {
        int rightmost = -1;
        // Each line's band runs from its y to 30 px lower, scaled to 600 dpi. The rightmost pixel
        // darker than grey 200 is taken as the end of the ink.
        for (int y = int((10 + 40 * i) * s); y < int((10 + 40 * i + 30) * s); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    rightmost = std::max(rightmost, x);
        // For a measured width of 200, the ink must end past (10 + 160) × 6.25 = 1062 and at most
        // at ceil(210 × 6.25) = 1313.
        EXPECT_GT(rightmost, int((10 + widths[i] * 0.8) * s)) << texts[i].toStdString();
        EXPECT_LE(rightmost, int(std::ceil((10 + widths[i]) * s))) << texts[i].toStdString();
    }
}

TEST(EmfReplay, TextMeasuresAlikeOnEveryCanvas)
{
    struct Case {
        const char* name;
        const char* family;
        const char* resolved;
        double size;
    };
    const Case cases[] = {{"arial", "Arial", "Liberation Sans", 10},
                          {"times", "Times New Roman", "Liberation Serif", 12},
                          {"courier", "Courier New", "Liberation Mono", 9}};
    const QString sample = QStringLiteral("Hello World");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontSpec font;
        font.name = QString::fromLatin1(c.family);
        font.size = c.size;
        // Substitutions are installed before QFontInfo resolves the family, so Arial, Times New
        // Roman and Courier New map to the Liberation fonts.
        TextMetrics::InstallSubstitutions();
        EXPECT_EQ(QFontInfo(QFont(font.name)).family(), QString::fromLatin1(c.resolved));
        EXPECT_EQ(TextMetrics(font, 96).ResolvedFamily(), QString::fromLatin1(c.resolved));

        Metafile page(100, 100);
        MetafileCanvas recorder(page, 96);
        NullCanvas null(96);
        QImage image(10, 10, QImage::Format_RGB32);
        DeviceInfo info;
        PainterCanvas painter(image, info);
        for (Canvas* canvas : std::initializer_list<Canvas*>{&recorder, &null, &painter})
            canvas->SetFont(font);
        // The recorder's width and height are the reference; the null and painter canvases must
        // match them exactly.
        int w = recorder.TextWidth(sample), h = recorder.TextHeight(QStringLiteral("W"));
        EXPECT_EQ(null.TextWidth(sample), w);
        EXPECT_EQ(painter.TextWidth(sample), w);
        EXPECT_EQ(null.TextHeight(QStringLiteral("W")), h);
        EXPECT_EQ(painter.TextHeight(QStringLiteral("W")), h);
    }
    // Liberation Sans has Arial's widths: "Hello World" is 10584 font units of 2048 per em,
    // at 10 pt on a 96-dpi page (13.33 px, not rounded to 13).
    FontSpec arial;
    // 10584 × 13.333 / 2048 ≈ 68.906 px.
    EXPECT_NEAR(TextMetrics(arial, 96).Width(sample), 10584 * (40.0 / 3) / 2048, 1e-6);
    EXPECT_EQ(NullCanvas(96).TextHeight(QStringLiteral("W")), 15);
}

TEST(EmfReplay, PdfKeepsTextAsText)
{
    QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // Each of the two pages holds "Styled Times" once, so a count of 2 shows both pages kept it as
    // text.
    WritePagesPdf({RecordEverything(), RecordEverything()}, pdf);
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    // A tool that hangs beyond 30 s fails the test instead of blocking it.
    ASSERT_TRUE(p.waitForFinished(30000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Hello World, left"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("right aligned 12,345.67")));
    EXPECT_EQ(text.count(QStringLiteral("Styled Times")), 2);
}

TEST(EmfReplay, OtherViewersAcceptOurPages)
{
    QString converter = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (converter.isEmpty())
        GTEST_SKIP() << "emf2svg-conv (package emf2svg) is not installed; cannot check the EMF independently";
    QTemporaryDir dir;
    QString emf = dir.filePath(QStringLiteral("page.emf")), svg = dir.filePath(QStringLiteral("page.svg"));
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    RecordEverything().SaveToDevice(f);
    f.close();
    QProcess p;
    p.start(converter, {QStringLiteral("-i"), emf, QStringLiteral("-o"), svg});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile out(svg);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QString content = QString::fromUtf8(out.readAll());
    EXPECT_TRUE(content.contains(QStringLiteral("Hello World, left")));
    // The SVG must show the picture and the ellipse as their own elements, not only text.
    EXPECT_TRUE(content.contains(QStringLiteral("<image")));
    EXPECT_TRUE(content.contains(QStringLiteral("<ellipse")));
}

TEST(EmfReplay, LibreOfficeOpensOurPages)
{
    // LibreOffice is large, slow to start and not part of the bootstrap: the check runs on
    // request (VELLUM_LIBREOFFICE_CHECK=1) where it is installed.
    if (qEnvironmentVariableIntValue("VELLUM_LIBREOFFICE_CHECK") != 1)
        GTEST_SKIP() << "set VELLUM_LIBREOFFICE_CHECK=1 to check the EMF with LibreOffice";
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-draw-nogui) is not installed; cannot check the EMF with it";
    QTemporaryDir dir;
    QString emf = dir.filePath(QStringLiteral("page.emf"));
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    RecordEverything().SaveToDevice(f);
    f.close();
    QProcess p;
    // The profile lives in the temporary directory, so no user profile is touched. --convert-to
    // writes page.png into the working directory.
    p.setWorkingDirectory(dir.path());
    p.start(soffice, {QStringLiteral("--headless"),
                      QStringLiteral("-env:UserInstallation=file://%1/profile").arg(dir.path()),
                      QStringLiteral("--convert-to"), QStringLiteral("png"), emf});
    ASSERT_TRUE(p.waitForFinished(120000));
    QImage png(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(png.isNull()) << p.readAllStandardError().toStdString();
    // Something of the page was drawn: the teal clip fill appears somewhere.
    bool teal = false;
    // The scan stops at the first pixel with red under 40 and green and blue within 30 of 150.
    for (int y = 0; y < png.height() && !teal; ++y)
        for (int x = 0; x < png.width() && !teal; ++x) {
            QColor c = png.pixelColor(x, y);
            teal = c.red() < 40 && std::abs(c.green() - 150) < 30 && std::abs(c.blue() - 150) < 30;
        }
    EXPECT_TRUE(teal);
}

TEST(EmfReplay, MetafilePictureInsideARecordedPage)
{
    // A 40 x 40 blue page is drawn as a Picture into 10..90 of the outer page, so the centre is
    // blue and the 10-px margin white. Played directly into 20..40, (30, 30) falls inside and (45,
    // 45) outside.
    Metafile inner(40, 40);
    {
        MetafileCanvas canvas(inner, 96);
        canvas.SetBrush(Brush{QColor(0, 0, 255), BrushStyle::Solid});
        canvas.FillRect(QRect(0, 0, 40, 40));
    }
    Metafile outer(100, 100);
    {
        MetafileCanvas canvas(outer, 96);
        Picture(inner).Draw(canvas, QRect(10, 10, 80, 80));
    }
    QImage image = RenderPageImage(outer);
    EXPECT_EQ(image.pixelColor(50, 50), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    // And played directly on a painter canvas.
    QImage direct(100, 100, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        PainterCanvas canvas(direct, DeviceInfo{});
        inner.Play(canvas, QRect(20, 20, 20, 20));
    }
    EXPECT_EQ(direct.pixelColor(30, 30), QColor(0, 0, 255));
    EXPECT_EQ(direct.pixelColor(45, 45), QColor(Qt::white));
}
