/*
 * Shared support for the drawing tests. A global gtest environment makes sure a GUI application
 * exists, DrawEverything paints one fixed scene through a Canvas at any scale, and
 * DifferentFraction compares two renderings within a tolerance. EmfBuilder and WalkRecords write
 * and walk a little-endian metafile record stream. Records are added with Record or Raw, and
 * Finish is called once at the end, since it appends the closing type 14 record and puts the
 * header in front.
 */
#include "tests/platform/draw/DrawTestSupport.h"

#include "platform/draw/Picture.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace vp::test {

namespace {

// Fonts need a GUI application; every test program starts on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            // argc and argv are static because Qt requires them to stay valid for the
            // application's whole life; an existing application is reused instead.
            static int argc = 1;
            static char name[] = "draw_tests";
            static char* argv[] = {name, nullptr};
            m_app = new QGuiApplication(argc, argv);
        }
    }
    void TearDown() override {}

private:
    QGuiApplication* m_app = nullptr;
};

// Registered during static initialisation so the environment is set up before any test runs; gtest
// owns it from then on.
[[maybe_unused]] ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QImage SolidImage(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void DrawEverything(Canvas& c, double scale)
{
    // Every coordinate, size and pen width goes through s and is rounded to the nearest pixel. At
    // scale 1.5, s(20) is 30; at scale 0.4, a 1-pixel pen rounds to 0.
    auto s = [scale](int v) { return int(std::lround(v * scale)); };
    auto r = [&](int l, int t, int w, int h) { return QRect(s(l), s(t), s(w), s(h)); };
    c.SelectPalette();
    c.RealizePalette();

    c.SetPen(Pen{Qt::black, s(1), PenStyle::Solid});
    c.MoveTo(s(20), s(20));
    c.LineTo(s(380), s(20));
    c.SetPen(Pen{QColor(200, 0, 0), s(4), PenStyle::Solid});
    c.MoveTo(s(20), s(32));
    c.LineTo(s(200), s(32));
    c.LineTo(s(200), s(60));

    c.SetBrush(Brush{QColor(220, 230, 255), BrushStyle::Solid});
    c.SetPen(Pen{QColor(0, 0, 160), s(2), PenStyle::Solid});
    c.Rectangle(s(220), s(32), s(300), s(72));
    c.Ellipse(s(308), s(32), s(380), s(72));
    c.SetPen(Pen{Qt::black, s(1), PenStyle::Clear});
    c.SetBrush(Brush{Qt::white, BrushStyle::Clear});
    c.Rectangle(s(20), s(64), s(40), s(72));
    c.SetBrush(Brush{QColor(255, 220, 120), BrushStyle::Solid});
    c.FillRect(r(20, 80, 120, 24));

    FontSpec body;
    body.size = 10;
    c.SetFont(body);
    c.SetTransparentBackground(true);
    c.SetTextAlign(TA_LEFT);
    c.ExtTextOut(s(24), s(84), QStringLiteral("Hello World, left"));
    c.SetTextAlign(TA_RIGHT);
    c.ExtTextOut(s(380), s(112), QStringLiteral("right aligned 12,345.67"));
    c.SetTextAlign(TA_CENTER);
    c.ExtTextOut(s(200), s(132), QStringLiteral("centred text"));
    c.SetTextAlign(TA_LEFT | TA_RTLREADING);
    c.ExtTextOut(s(24), s(132), QStringLiteral("abc"));
    c.SetTextAlign(TA_LEFT);

    FontSpec styled;
    styled.name = QStringLiteral("Times New Roman");
    styled.size = 14;
    styled.style = FontStyle::Bold | FontStyle::Italic | FontStyle::Underline | FontStyle::StrikeOut;
    styled.color = QColor(0, 110, 0);
    c.SetFont(styled);
    c.ExtTextOut(s(24), s(152), QStringLiteral("Styled Times"));

    FontSpec mono;
    mono.name = QStringLiteral("Courier New");
    mono.size = 9;
    c.SetFont(mono);
    c.SetTransparentBackground(false);
    c.SetBrush(Brush{QColor(255, 255, 160), BrushStyle::Solid});
    c.ExtTextOut(s(220), s(152), QStringLiteral("opaque mono"));
    c.SetTransparentBackground(true);

    QRect clip = r(24, 184, 80, 16);
    c.ExtTextOut(s(24), s(184), QStringLiteral("clipped by its rectangle"), &clip);
    c.TextRect(r(220, 184, 60, 16), s(220), s(184), QStringLiteral("text rect clipping"));

    // The clip limits the wide fill to the 100 by 20 area. It is removed before the dashed line,
    // which would otherwise be cut off.
    c.IntersectClipRect(r(20, 210, 100, 20));
    c.SetBrush(Brush{QColor(0, 150, 150), BrushStyle::Solid});
    c.FillRect(r(0, 200, 400, 40));
    c.RemoveClip();
    c.SetPen(Pen{Qt::black, s(1), PenStyle::Dash});
    c.MoveTo(s(140), s(236));
    c.LineTo(s(380), s(236));

    // The left half is red and the right half green, so a flipped or wrongly stretched picture
    // shows in the comparison.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 30));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            picture.setPixelColor(x, y, QColor(200, 40, 40));
    c.StretchDraw(r(20, 244, 120, 48), Picture(picture));
}

double DifferentFraction(const QImage& a, const QImage& b, int tolerance)
{
    // Images of different sizes count as entirely different.
    if (a.size() != b.size())
        return 1.0;
    QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long long different = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel differs when its largest channel difference exceeds tolerance; with
            // tolerance 2, a green value off by 3 counts. Alpha is dropped by the conversion to
            // RGB32.
            int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col]))});
            if (d > tolerance)
                ++different;
        }
    }
    return double(different) / (double(x.width()) * x.height());
}

void Put32(QByteArray& out, uint32_t v)
{
    // Written little-endian, lowest byte first.
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

void Put16(QByteArray& out, uint16_t v)
{
    char b[2] = {char(v), char(v >> 8)};
    out.append(b, 2);
}

uint32_t U32At(const QByteArray& b, qsizetype at)
{
    // A read that would run past the end yields 0 instead of reaching outside the array.
    if (at < 0 || at + 4 > b.size())
        return 0;
    auto u = [&](qsizetype i) { return uint32_t(uint8_t(b[at + i])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

EmfBuilder::EmfBuilder(int w, int h) : m_w(w), m_h(h) {}

EmfBuilder& EmfBuilder::Record(uint32_t type, std::initializer_list<int32_t> values)
{
    QByteArray payload;
    for (int32_t v : values)
        Put32(payload, uint32_t(v));
    return Raw(type, payload);
}

EmfBuilder& EmfBuilder::Raw(uint32_t type, const QByteArray& payload)
{
    QByteArray p = payload;
    // Payloads are padded to a multiple of 4, and the size field also counts the 8 bytes of type
    // and size, so a 5-byte payload gives a 16-byte record.
    while (p.size() % 4)
        p.append('\0');
    Put32(m_records, type);
    Put32(m_records, uint32_t(8 + p.size()));
    m_records += p;
    ++m_count;
    return *this;
}

QByteArray EmfBuilder::Finish(uint16_t handles)
{
    // Calling Finish a second time would append another closing record.
    Record(14, {0, 16, 20});
    QByteArray out;
    Put32(out, 1);
    Put32(out, 88);
    // The bounds are inclusive, hence width and height minus 1.
    for (int v : {0, 0, m_w - 1, m_h - 1})
        Put32(out, uint32_t(v));
    // The frame in 0.01 mm for a 96-dpi device of the given size.
    for (int v : {0, 0, int(std::lround(m_w * 2540.0 / 96)), int(std::lround(m_h * 2540.0 / 96))})
        Put32(out, uint32_t(v));
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    Put32(out, uint32_t(88 + m_records.size()));
    // The count includes the header itself; the closing record was already counted by Record.
    Put32(out, m_count + 1);
    Put16(out, handles);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // A 96-dpi reference device: 960 pixels on 254 mm.
    Put32(out, 960);
    Put32(out, 960);
    Put32(out, 254);
    Put32(out, 254);
    return out + m_records;
}

std::vector<RecordInfo> WalkRecords(const QByteArray& emf)
{
    std::vector<RecordInfo> out;
    uint32_t at = 0;
    // Walking stops at a size under 8, a size that is not a multiple of 4, a record running past
    // the end, or after a type 14 record, so a damaged stream yields only the records before the
    // damage.
    while (qsizetype(at) + 8 <= emf.size()) {
        uint32_t type = U32At(emf, at), size = U32At(emf, at + 4);
        if (size < 8 || size % 4 || qsizetype(at) + size > emf.size())
            break;
        out.push_back({type, at, size});
        at += size;
        if (type == 14)
            break;
    }
    return out;
}

}  // namespace vp::test
