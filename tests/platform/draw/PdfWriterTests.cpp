// The PDF writer against the page's own rendering: what poppler draws from the file must be
// what the recorded page draws, and text must stay text. (Its thread is tested apart, in a
// program without child processes, which the thread checker cannot follow.)

#include "platform/core/Errors.h"
#include "platform/draw/EmfFormat_p.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/PdfPageWriter.h"
#include "platform/draw/Picture.h"
#include "tests/platform/draw/DrawTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

namespace vp {
namespace {

using namespace vp::emf;

QString Tool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

Metafile Record(int width, int height, const std::function<void(Canvas&)>& draw)
{
    Metafile page(width, height);
    MetafileCanvas canvas(page, 96);
    draw(canvas);
    canvas.Finish();
    return page;
}

QImage PdfPage(const QString& file, int page, const QString& prefix)
{
    Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                      QString::number(page), QStringLiteral("-l"), QString::number(page),
                                      QStringLiteral("-png"), QStringLiteral("-singlefile"), file, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Painted pixels of `a` (anything not near white) with no pixel of like colour in `b` within a
// pixel around, as a share of a's painted pixels: rasterisers differ on edges, not on what
// they paint.
double UnmatchedPaint(const QImage& a, const QImage& b)
{
    auto near = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) <= 72;
    };
    long painted = 0, unmatched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            if (near(p, qRgb(255, 255, 255)))
                continue;
            ++painted;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && near(p, b.pixel(u, v));
                }
            if (!found)
                ++unmatched;
        }
    return painted == 0 ? 1.0 : double(unmatched) / double(painted);
}

int32_t F(float v) { return std::bit_cast<int32_t>(v); }

// What recorded report pages never hold but metafiles from elsewhere do: hatched brushes,
// dashed pens, a rotated world transform, a clip region.
Metafile ForeignShapes()
{
    test::EmfBuilder b(300, 220);
    b.Record(EMR_CREATEPEN, {1, 1 /* PS_DASH */, 1, 0, 0x0000C0});
    b.Record(EMR_SELECTOBJECT, {1});
    b.Record(EMR_CREATEBRUSHINDIRECT, {2, int32_t(BS_HATCHED), 0xC00000, 4 /* HS_CROSS */});
    b.Record(EMR_SELECTOBJECT, {2});
    b.Record(EMR_RECTANGLE, {20, 20, 140, 100});
    b.Record(EMR_CREATEBRUSHINDIRECT, {3, int32_t(BS_HATCHED), 0x008000, 2 /* HS_FDIAGONAL */});
    b.Record(EMR_SELECTOBJECT, {3});
    b.Record(EMR_ELLIPSE, {160, 20, 280, 100});
    b.Record(EMR_CREATEBRUSHINDIRECT, {4, int32_t(BS_SOLID), 0x3080F0, 0});
    b.Record(EMR_SELECTOBJECT, {4});
    b.Record(EMR_INTERSECTCLIPRECT, {0, 110, 300, 200});
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    b.Record(EMR_MODIFYWORLDTRANSFORM, {F(c), F(s), F(-s), F(c), F(150), F(150), 2 /* MWT_LEFTMULTIPLY */});
    b.Record(EMR_RECTANGLE, {-60, -40, 60, 40});
    return Metafile::LoadFromBytes(b.Finish());
}

class PdfWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "pdf_writer_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) is not installed";
    }

    QString Write(const std::vector<Metafile>& pages, const QString& name = QStringLiteral("out.pdf"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        PdfPageWriter writer(file, QStringLiteral("Test pages"));
        for (const Metafile& page : pages)
            writer.AddPage(page);
        writer.Finish();
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(PdfWriterTest, PagesLookAsTheirOwnRendering)
{
    // Hatches and thin dashes are a pixel's worth of edge throughout: they differ more.
    struct Case {
        const char* name;
        Metafile page;
        double unmatched;
    };
    const Case cases[] = {
        {"every canvas operation", Record(400, 300, [](Canvas& c) { test::DrawEverything(c); }), 0.03},
        {"hatches, dashes, a rotation and a clip", ForeignShapes(), 0.06},
    };
    int number = 0;
    std::vector<Metafile> pages;
    for (const Case& c : cases)
        pages.push_back(c.page);
    const QString file = Write(pages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QImage own = RenderPageImage(c.page).convertToFormat(QImage::Format_RGB32);
        const QImage pdf = PdfPage(file, number, dir.filePath(QStringLiteral("p%1").arg(number)));
        ASSERT_EQ(pdf.size(), own.size());

        EXPECT_LT(UnmatchedPaint(own, pdf), c.unmatched);
        EXPECT_LT(UnmatchedPaint(pdf, own), c.unmatched);
    }
    // The comparison tells the pages apart.
    const QImage first = RenderPageImage(cases[0].page).convertToFormat(QImage::Format_RGB32);
    const QImage second = PdfPage(file, 2, dir.filePath(QStringLiteral("other")));
    EXPECT_GT(UnmatchedPaint(second, first.copy(0, 0, second.width(), second.height())), 0.2);
}

// Text stays text in every face, with the characters it was written from; a picture drawn on
// every page is stored once.
TEST_F(PdfWriterTest, TextIsSearchableAndPicturesAreStoredOnce)
{
    QImage logo(64, 32, QImage::Format_RGB32);
    logo.fill(QColor(20, 90, 200));
    std::vector<Metafile> pages;
    for (int i = 1; i <= 3; ++i)
        pages.push_back(Record(400, 200, [&](Canvas& c) {
            FontSpec font;
            font.size = 12;
            c.SetFont(font);
            c.SetTransparentBackground(true);
            c.ExtTextOut(10, 10, QStringLiteral("Grüße, naïve café %1 €").arg(i));
            font.name = QStringLiteral("Times New Roman");
            font.style = FontStyle::Italic;
            c.SetFont(font);
            c.ExtTextOut(10, 40, QStringLiteral("Seite %1").arg(i));
            c.StretchDraw(QRect(10, 80, 128, 64), Picture(logo));
        }));
    const QString file = Write(pages);
    const QString text = Tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(text.contains(QStringLiteral("Grüße, naïve café %1 €").arg(i))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1").arg(i))) << text.toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count("/Subtype /Image"), 1);
    const QString info = Tool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QStringLiteral("Test pages"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
}

}  // namespace
}  // namespace vp
