// The player on metafiles as other writers make them, and on hostile bytes.
#include "tests/platform/draw/DrawTestSupport.h"

#include "platform/draw/EmfPlayer.h"
#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"

#include <QFile>

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace vp;
using namespace vp::test;

namespace {

// Handles with this top bit set name stock objects instead of entries in the metafile's handle
// table. The uses below rely on that: stock 8 as "no pen", stock 4 as the black brush.
constexpr uint32_t kStock = 0x80000000u;
// The checks compare exact colours, so every probe sits well inside a shape or well outside it,
// away from anti-aliased edges.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// Renders the bytes into a white square `size` pixels wide, stretching the metafile over the whole
// square. The tests call this outside any try block, so any exception out of PlayEmf fails the
// test.
QImage Play(const QByteArray& emf, int size = 100)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PlayEmf(p, emf, QRectF(0, 0, size, size));
    return image;
}

// Red solid brush in handle 1 and no pen: shapes show as red areas.
EmfBuilder& RedFill(EmfBuilder& b)
{
    // Record 39 creates a solid brush in handle 1 with colour 0x0000FF. COLORREF keeps red in the
    // low byte, so this is red. Record 37 then selects handle 1, and then stock object 8 as the
    // pen.
    return b.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1}).Record(37, {int32_t(kStock | 8)});
}

// Payload order is a zeroed bounds rectangle of four 32-bit values, the point count, then each
// point as two 16-bit values. The count comes from the list, so it always matches the points.
// Negative values keep their two's-complement bits through uint16_t, so -1 becomes 0xFFFF.
QByteArray Poly16(std::initializer_list<std::pair<int16_t, int16_t>> points)
{
    QByteArray p;
    for (int i = 0; i < 4; ++i)
        Put32(p, 0);  // bounds
    Put32(p, uint32_t(points.size()));
    for (auto [x, y] : points) {
        Put16(p, uint16_t(x));
        Put16(p, uint16_t(y));
    }
    return p;
}

// The payload puts handle 2 first, then height, width, escapement, orientation and weight 400.
// Eight zero bytes follow for the italic, underline, strike-out, charset and other byte fields.
// Last comes the face as 32 UTF-16 units, zero-padded; a longer face is cut at 32.
QByteArray FontRecord(int32_t height, const QString& face)
{
    QByteArray p;
    Put32(p, 2);
    for (int32_t v : {height, 0, 0, 0, 400})
        Put32(p, uint32_t(v));
    p.append(QByteArray(8, '\0'));
    for (int i = 0; i < 32; ++i)
        Put16(p, i < face.size() ? face[i].unicode() : 0);
    return p;
}

// QRect's right() and bottom() are inclusive, so every pixel of `area` is tested. Nothing clamps
// the area to the image, so callers must keep it inside.
bool HasInk(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

}  // namespace

TEST(EmfPlayer, ReplaysTypicalGdiRecords)
{
    // Each case builds its metafile on a 100 x 100 frame and plays it at 100 px. The probes
    // therefore assume one logical unit is one pixel unless the case sets a mapping mode.
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> build;
        std::function<void(const QImage&)> check;
    };
    const Case cases[] = {
        {"polygon16",
         [](EmfBuilder& b) { RedFill(b).Raw(86, Poly16({{10, 10}, {50, 10}, {50, 50}, {10, 50}})); },
         [](const QImage& i) {
             EXPECT_EQ(i.pixelColor(30, 30), kRed);
             EXPECT_EQ(i.pixelColor(70, 70), kWhite);
         }},
        {"world transform",
         [](EmfBuilder& b) {
             // The six transform floats are stored by bit pattern: an identity scale with a
             // translation of 40, 40. The rectangle from 0 to 20 then lands at 40..60, which
             // covers (50, 50) but not (10, 10).
             QByteArray x;
             for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 40.0f, 40.0f}) {
                 uint32_t u;
                 std::memcpy(&u, &f, 4);
                 Put32(x, u);
             }
             RedFill(b).Raw(35, x).Record(43, {0, 0, 20, 20});
         },
         [](const QImage& i) {
             EXPECT_EQ(i.pixelColor(50, 50), kRed);
             EXPECT_EQ(i.pixelColor(10, 10), kWhite);
         }},
        {"savedc restores the brush",
         [](EmfBuilder& b) {
             // SaveDC comes first, then a second brush in handle 3 (0xFF0000 is blue in COLORREF
             // order) is selected. RestoreDC with -1 goes back one level, so the rectangle must
             // come out red, not blue.
             RedFill(b).Record(33, {}).Record(39, {3, 0, 0xFF0000, 0}).Record(37, {3}).Record(34, {-1}).Record(
                 43, {10, 10, 90, 90});
         },
         [](const QImage& i) { EXPECT_EQ(i.pixelColor(50, 50), kRed); }},
        {"metric mapping mode",
         [](EmfBuilder& b) { RedFill(b).Record(17, {2}).Record(43, {0, 0, 100, -100}); },  // 10 mm square
         [](const QImage& i) {
             // The probes sit either side of about 38 px, the length of 10 mm at 96 px per inch.
             EXPECT_EQ(i.pixelColor(20, 20), kRed);
             EXPECT_EQ(i.pixelColor(45, 45), kWhite);
         }},
        {"window and viewport extents",
         [](EmfBuilder& b) {
             // In mode 8, a window extent of 1000 over a viewport extent of 100 maps ten logical
             // units to one pixel. The rectangle 500..1000 therefore covers pixels 50..100: (75,
             // 75) is inside it and (25, 25) is not.
             RedFill(b).Record(17, {8}).Record(9, {1000, 1000}).Record(11, {100, 100}).Record(43, {500, 500, 1000, 1000});
         },
         [](const QImage& i) {
             EXPECT_EQ(i.pixelColor(75, 75), kRed);
             EXPECT_EQ(i.pixelColor(25, 25), kWhite);
         }},
        {"small text out",
         [](EmfBuilder& b) {
             // The payload holds seven 32-bit values (position 5, 5, three characters, option
             // bits, graphics mode, two scales) followed directly by three bytes of text.
             QByteArray t;
             for (int32_t v : {5, 5, 3, 0x100 | 0x200, 1, 0, 0})
                 Put32(t, uint32_t(v));
             t.append("WWW", 3);
             // A 40-unit Arial font goes in handle 2 and is selected. Background mode is set to 1
             // and text colour to 0 (black). The text drawn at y 5 must leave ink in the top band
             // and none from y 60 down.
             b.Raw(82, FontRecord(-40, QStringLiteral("Arial"))).Record(37, {2}).Record(18, {1}).Record(24, {0}).Raw(108, t);
         },
         [](const QImage& i) {
             EXPECT_TRUE(HasInk(i, QRect(5, 5, 90, 45)));
             EXPECT_FALSE(HasInk(i, QRect(0, 60, 100, 40)));
         }},
        {"ext pen, comment in between",
         [](EmfBuilder& b) {
             // An extended pen in handle 1 gets width 10 and colour 0xFF0000 (blue), with no
             // bitmap and no style entries. A comment record carrying 8 data bytes sits between
             // selecting the pen and drawing. The player must step over it. The line at y 50 is 10
             // wide, so it covers about 45..55: (50, 47) is blue and (50, 40) stays white.
             b.Record(95, {1, 0, 0, 0, 0, int32_t(0x10000 | 0x200), 10, 0, 0xFF0000, 0, 0})
                 .Record(37, {1})
                 .Record(70, {8, 0x2B464D45, 0})
                 .Record(27, {10, 50})
                 .Record(54, {90, 50});
         },
         [](const QImage& i) {
             EXPECT_EQ(i.pixelColor(50, 47), kBlue);
             EXPECT_EQ(i.pixelColor(50, 40), kWhite);
         }},
        {"polyline16 with the stock pen",
         [](EmfBuilder& b) { b.Record(37, {int32_t(kStock | 7)}).Raw(87, Poly16({{10, 80}, {90, 80}})); },
         [](const QImage& i) { EXPECT_TRUE(HasInk(i, QRect(40, 79, 20, 3))); }},
        {"clip region",
         [](EmfBuilder& b) {
             // The first value is the region data size, 48: a 32-byte region header plus one
             // 16-byte rectangle. The header holds type 1, one rectangle, 16 bytes of rectangles
             // and bounds 0,0,50,100, followed by that same rectangle. Only the left half may take
             // the fill.
             QByteArray rgn;
             Put32(rgn, 48);
             Put32(rgn, 5);  // RGN_COPY
             for (int32_t v : {32, 1, 1, 16, 0, 0, 50, 100, 0, 0, 50, 100})
                 Put32(rgn, uint32_t(v));
             RedFill(b).Raw(75, rgn).Record(43, {0, 0, 100, 100});
         },
         [](const QImage& i) {
             EXPECT_EQ(i.pixelColor(25, 50), kRed);
             EXPECT_EQ(i.pixelColor(75, 50), kWhite);
         }},
    };
    // CheckEmf must pass before playing, so a failure in a case points at the built bytes, not at
    // the player.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b(100, 100);
        c.build(b);
        QByteArray emf = b.Finish();
        ASSERT_TRUE(CheckEmf(emf).isEmpty()) << CheckEmf(emf).toStdString();
        c.check(Play(emf));
    }
}

TEST(EmfPlayer, ReplaysAnotherWritersPage)
{
    // If VELLUM_SOURCE_DIR is unset, the path starts at the filesystem root and the open assertion
    // below fails.
    QFile file(qEnvironmentVariable("VELLUM_SOURCE_DIR") + QStringLiteral("/tests/data/emf/third-party-shapes.emf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    Metafile page = Metafile::LoadFromBytes(file.readAll());
    EXPECT_EQ(page.Width(), 187);
    EXPECT_EQ(page.Height(), 137);
    // At 384 dpi the 187 x 137 page becomes 748 x 548 pixels.
    QImage image = RenderPageImage(page, 384);  // 4 image pixels per page pixel
    // Places in the 748 x 548 image, as the drawing lays them out (its frame is the
    // drawing's bounds, starting at the outer edge of the rectangle's outline).
    EXPECT_EQ(image.pixelColor(130, 90), kRed);               // rectangle fill
    EXPECT_EQ(image.pixelColor(12, 90), QColor(Qt::black));   // its outline
    EXPECT_EQ(image.pixelColor(493, 93), kBlue);              // circle, a filled Bezier path
    EXPECT_EQ(image.pixelColor(600, 93), kWhite);
    EXPECT_EQ(image.pixelColor(213, 372), QColor(0, 160, 0)); // polyline vertex
    EXPECT_TRUE(HasInk(image, QRect(450, 300, 160, 60)));      // "Third"
    EXPECT_FALSE(HasInk(image, QRect(450, 190, 260, 50)));
    // This counts starts of dark runs along row 452, a dark pixel whose left neighbour is light. A
    // solid rule would give one start. Starting at x 40 keeps x - 1 inside the image.
    int dashes = 0;
    for (int x = 40; x < 700; ++x)
        dashes += qGray(image.pixel(x, 452)) < 128 && qGray(image.pixel(x - 1, 452)) >= 128;
    EXPECT_GE(dashes, 15);  // a dashed rule, not a solid one
}

TEST(EmfPlayer, RejectsAndSurvivesTruncatedBytes)
{
    Metafile page(400, 300);
    {
        // The block ends the canvas before the page is saved.
        MetafileCanvas canvas(page, 96);
        DrawEverything(canvas);
    }
    QByteArray good = page.SaveToBytes();
    // The step is a three-hundredth of the size but at least 1, so a page shorter than 300 bytes
    // tries every length. Each cut is a strict prefix, which Load must reject with EGraphicError
    // and Play must get through without crashing.
    for (qsizetype n = 0; n < good.size(); n += std::max<qsizetype>(1, good.size() / 300)) {
        QByteArray cut = good.left(n);
        EXPECT_THROW(Metafile::LoadFromBytes(cut), EGraphicError) << n;
        Play(cut);
    }
}

TEST(EmfPlayer, SurvivesCorruptedBytes)
{
    Metafile page(400, 300);
    {
        MetafileCanvas canvas(page, 96);
        DrawEverything(canvas);
    }
    QByteArray good = page.SaveToBytes();
    // A fixed seed gives the same corrupted inputs on every run, so a failure reproduces.
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        // Each round overwrites one to eight bytes. A third of the writes use 0xFF, which pushes
        // any size or count it lands in toward the top of its range.
        int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            qsizetype at = qsizetype(random() % uint32_t(bad.size()));
            bad[at] = char(random() % 3 == 0 ? 0xFF : random());
        }
        // Load may accept or reject the bytes, but only EGraphicError may escape; any other
        // exception fails the test. Play runs either way, at 64 px to keep 300 rounds cheap.
        try {
            Metafile::LoadFromBytes(bad);
        } catch (const EGraphicError&) {
        }
        Play(bad, 64);
    }
}

TEST(EmfPlayer, SurvivesHostileRecords)
{
    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
    };
    // Each case selects the red fill and then adds one raw record holding `values` as 32-bit
    // words. The values are copied into a vector because the initializer_list's array does not
    // outlive this call.
    auto one = [](uint32_t type, std::initializer_list<int32_t> values) {
        return [type, values = std::vector<int32_t>(values)] {
            EmfBuilder b(100, 100);
            QByteArray p;
            for (int32_t v : values)
                Put32(p, uint32_t(v));
            RedFill(b).Raw(type, p);
            return b.Finish();
        };
    };
    const Case cases[] = {
        {"record size zero",
         [] {
             // A type-43 record with size 0 is spliced in at offset 88, where the builder's first
             // record starts. A reader that advanced by the record size would never move. The
             // header's size and count are left as they were.
             QByteArray e = EmfBuilder(100, 100).Finish();
             QByteArray zero;
             Put32(zero, 43);
             Put32(zero, 0);
             return e.left(88) + zero + e.mid(88);
         }},
        {"record size not a multiple of four",
         [] {
             QByteArray e = EmfBuilder(100, 100).Record(43, {0, 0, 10, 10}).Finish();
             // Byte 92 is the low byte of the first record's size field (the record starts at 88
             // and its size sits 4 bytes in); 23 is not a multiple of four.
             e[88 + 4] = char(23);
             return e;
         }},
        {"nBytes beyond the buffer",
         [] {
             QByteArray e = EmfBuilder(100, 100).Finish();
             // Bytes 48 to 50 are the low three bytes of the header's total-size field, so the
             // header claims about 16 MiB in a buffer of a few hundred bytes.
             e[48] = char(0xFF);
             e[49] = char(0xFF);
             e[50] = char(0xFF);
             return e;
         }},
        {"polygon with a huge count", one(3, {0, 0, 0, 0, int32_t(0xFFFFFFF0), 1, 2})},
        {"polypolygon with counts that lie", one(8, {0, 0, 0, 0, 2, 3, 2, 100, 0, 0, 1, 1, 2, 2})},
        {"text with offsets outside", one(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1000000, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0x7FFFFFF0})},
        {"text with a huge count", one(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0})},
        {"enormous font", [] {
             // The height is INT32_MIN + 1 so that its negation still fits in int32.
             EmfBuilder b(100, 100);
             QByteArray t;
             for (int32_t v : {5, 5, 1, 0x300, 1, 0, 0})
                 Put32(t, uint32_t(v));
             t.append("W", 1);
             b.Raw(82, FontRecord(INT32_MIN + 1, QStringLiteral("Arial"))).Record(37, {2}).Raw(108, t);
             return b.Finish();
         }},
        {"bad handles", [] {
             // The handles cover several bad cases. One select carries the stock bit with an index
             // past any stock object, and another selects stock index 200. One delete targets
             // handle 0x7FFFFFFF, and one brush is created at 0xFFFFFF. Finish(0) declares a
             // handle table of zero entries.
             return EmfBuilder(100, 100)
                 .Record(37, {int32_t(0xFFFFFFFE)})
                 .Record(40, {int32_t(0x7FFFFFFF)})
                 .Record(39, {int32_t(0xFFFFFF), 0, 0, 0})
                 .Record(37, {int32_t(kStock | 200)})
                 .Record(43, {0, 0, 10, 10})
                 .Finish(0);
         }},
        {"bitmap claiming to be huge", one(81, {0, 0, 0, 0, 0, 0, 0, 0, 60000, 60000, 80, 40, 120, 4, 0, 0x00CC0020,
                                                 100, 100, 40, 60000, 60000, 0x00200001, 0, 0, 0, 0, 0, 0, 0})},
        {"region with too many rectangles", one(75, {48, 5, 32, 1, int32_t(0x7FFFFFFF), 16, 0, 0, 1, 1})},
        {"restoring more than was saved", one(34, {-1000000})},
        {"non-finite world transform", one(35, {0x7FC00000, 0, 0, 0x7F800000, 0, 0})},
        {"degenerate extents", [] {
             // A window extent of 0 by 0 and a viewport extent of 0 by 5 would divide by zero if
             // the mapping ratio were taken directly.
             return EmfBuilder(100, 100).Record(17, {8}).Record(9, {0, 0}).Record(11, {0, 5}).Record(43, {0, 0, 10, 10}).Finish();
         }},
        {"huge coordinates with a dashed pen", [] {
             // A style-1 pen draws a line and an ellipse spanning -2e9 to 2e9. That span, 4e9,
             // does not fit in int32, and dashing it at one-unit scale would need billions of
             // segments.
             return EmfBuilder(100, 100)
                 .Record(38, {1, 1, 1, 0, 0})
                 .Record(37, {1})
                 .Record(27, {-2000000000, -2000000000})
                 .Record(54, {2000000000, 2000000000})
                 .Record(42, {-2000000000, -2000000000, 2000000000, 2000000000})
                 .Finish();
         }},
    };
    // Every case goes through both the player and the loader; only EGraphicError may leave the
    // loader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes();
        Play(bytes);
        try {
            Metafile::LoadFromBytes(bytes);
        } catch (const EGraphicError&) {
        }
    }
    // Complex clip regions combined again and again stay affordable.
    EmfBuilder regions(100, 100);
    // Each round's region has 790 one-pixel rectangles on a grid with a stride of 2: x 0..98 and y
    // 0..30. Odd rounds shift x by one and XOR, even rounds OR. Every combination therefore
    // changes many edges.
    for (int round = 0; round < 10; ++round) {
        QByteArray rgn;
        const int n = 790;
        Put32(rgn, 32 + n * 16);
        Put32(rgn, round % 2 ? 3 : 2);  // RGN_XOR, RGN_OR
        for (int32_t v : {32, 1, n, n * 16, 0, 0, 100, 100})
            Put32(rgn, uint32_t(v));
        for (int i = 0; i < n; ++i)
            for (int32_t v : {i % 50 * 2 + round % 2, i / 50 * 2, i % 50 * 2 + round % 2 + 1, i / 50 * 2 + 1})
                Put32(rgn, uint32_t(v));
        regions.Raw(75, rgn);
    }
    regions.Record(43, {0, 0, 100, 100});
    Play(regions.Finish());

    // Many saved states stay bounded.
    EmfBuilder deep(100, 100);
    // 20,000 SaveDC records with no restore; the page ends with all of them still saved.
    for (int i = 0; i < 20000; ++i)
        deep.Record(33, {});
    Play(deep.Finish());
}

// Pages of a few kilobytes whose drawing once took minutes: the cost now follows what shows.
// Rendered at 120 dpi, where a one-pixel pen is no longer exactly one device pixel.
TEST(EmfPlayer, SmallHostilePagesDrawQuickly)
{
    // At 120 dpi, 794 x 1123 becomes 992.5 x 1403.75, which rounds to the 993 x 1404 checked
    // below.
    constexpr int W = 794, H = 1123;
    // This uses the same layout as Poly16 but takes int points. The int16_t cast keeps only the
    // low 16 bits, so the callers stay within ±32,000.
    auto polyline = [](const std::vector<std::pair<int, int>>& points, uint32_t type) {
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            Put32(p, 0);  // bounds
        Put32(p, uint32_t(points.size()));
        for (auto [x, y] : points) {
            Put16(p, uint16_t(int16_t(x)));
            Put16(p, uint16_t(int16_t(y)));
        }
        return std::make_pair(type, p);
    };
    std::mt19937 random(28);
    // The lambda shares `random` with the rest of the test, so the order of calls decides which
    // pages are built.
    auto spread = [&](int n, int x0, int x1, int y0, int y1) {
        std::vector<std::pair<int, int>> points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(std::uniform_int_distribution<int>(x0, x1)(random),
                                std::uniform_int_distribution<int>(y0, y1)(random));
        return points;
    };
    // A solid pen of `width` goes in handle 1, plus the stock black brush, then the one shape
    // record.
    auto withPen = [&](int width, const std::pair<uint32_t, QByteArray>& shape) {
        EmfBuilder b(W, H);
        b.Record(38, {1, 0, width, 0, 0}).Record(37, {1}).Record(37, {int32_t(kStock | 4)});  // black brush
        b.Raw(shape.first, shape.second);
        return b.Finish();
    };
    // The x coordinates alternate between ±32,000, far outside the 794-pixel page, so every
    // segment crosses the whole page.
    std::vector<std::pair<int, int>> crossing;
    for (int i = 0; i < 2000; ++i)
        crossing.emplace_back(i % 2 ? -32000 : 32000, std::uniform_int_distribution<int>(-32000, 32000)(random));
    // 400 XOR records each add 50 rectangles with sides of 1 to 19 px (1 + x % 19) at random
    // places. A black fill of the whole page then shows whatever clip results.
    auto xorRegions = [&] {
        EmfBuilder b(W, H);
        for (int round = 0; round < 400; ++round) {
            QByteArray rgn;
            const int n = 50;
            Put32(rgn, 32 + n * 16);
            Put32(rgn, 3);  // RGN_XOR
            for (int32_t v : {32, 1, n, n * 16, 0, 0, W, H})
                Put32(rgn, uint32_t(v));
            for (auto [x, y] : spread(n, 0, W - 20, 0, H - 20))
                for (int32_t v : {x, y, x + 1 + x % 19, y + 1 + y % 19})
                    Put32(rgn, uint32_t(v));
            b.Raw(75, rgn);
        }
        return b.Record(37, {int32_t(kStock | 4)}).Record(43, {0, 0, W, H}).Finish();
    };
    auto xorOutlines = [&] {
        EmfBuilder b(W, H);
        for (int round = 0; round < 400; ++round) {
            // The centre stays 60 px inside the page, so the polygon points within 60 px of it
            // stay on the page.
            auto [x, y] = spread(1, 60, W - 60, 60, H - 60).front();
            auto shape = polyline(spread(5, x - 60, x + 60, y - 60, y + 60), 86);
            // Each round opens a path, adds a random five-point polygon, closes the path and XORs
            // it into the clip.
            b.Record(59, {}).Raw(shape.first, shape.second).Record(60, {}).Record(67, {3});  // RGN_XOR
        }
        return b.Record(37, {int32_t(kStock | 4)}).Record(43, {0, 0, W, H}).Finish();
    };
    struct Case {
        const char* name;
        QByteArray page;
        QPoint inked;  // a pixel at 96 dpi that ends up dark
    };
    // An inked point of (-1, -1) means no pixel probe; the check below tests x >= 0.
    const Case cases[] = {
        {"2,000-point thin polyline from outside across the page", withPen(1, polyline(crossing, 87)), QPoint(-1, -1)},
        {"8,000-point thin polyline inside the page", withPen(1, polyline(spread(8000, 0, W, 0, H), 87)), QPoint(-1, -1)},
        {"8,000-point polygon", withPen(1, polyline(spread(8000, 0, W, 0, H), 86)), QPoint(-1, -1)},
        {"2,000-point polyline whose pen covers the page", withPen(30000, polyline(spread(2000, 0, W, 0, H), 87)),
         QPoint(W / 2, H / 2)},
        {"400 regions combined by XOR", xorRegions(), QPoint(-1, -1)},
        {"400 clip outlines combined by XOR", xorOutlines(), QPoint(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every page stays under 400 KiB, so any slowness comes from what is drawn, not from file
        // size.
        EXPECT_LT(c.page.size(), 400 * 1024);
        const QImage image = RenderPageImage(Metafile::LoadFromBytes(c.page), 120);
        ASSERT_EQ(image.size(), QSize(993, 1404));
        EXPECT_TRUE(HasInk(image, image.rect()));
        // The 96-dpi point is scaled by 120/96: (397, 561) becomes (496.25, 701.25), which QPoint
        // rounds to (496, 701).
        if (c.inked.x() >= 0)
            EXPECT_LT(qGray(image.pixel(c.inked * 120 / 96)), 128);
    }
}

TEST(EmfPlayer, LoadNamesWhatIsWrong)
{
    QByteArray good = Metafile(10, 10).SaveToBytes();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // This drops the last 20 bytes, the EOF record, then rewrites the low two bytes of the
    // header's size field to the new length. The higher bytes are already zero for a 10 x 10 page,
    // so only the missing EOF is wrong.
    QByteArray noEof = good.left(good.size() - 20);
    noEof[48] = char(noEof.size());
    noEof[49] = char(noEof.size() >> 8);
    const Case cases[] = {{"empty", QByteArray()},
                          {"text", QByteArray("hello, this is not a metafile at all, not even close to one, no")},
                          {"no EOF", noEof},
                          {"truncated", good.left(good.size() - 4)}};
    // Every broken input must both get a message from CheckEmf and make Load throw, so the two
    // paths agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CheckEmf(c.bytes).isEmpty());
        EXPECT_THROW(Metafile::LoadFromBytes(c.bytes), EGraphicError);
    }
}
