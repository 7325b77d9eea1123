// The recorder's bytes: header fields, record walk, object and text records.
#include "tests/platform/draw/DrawTestSupport.h"

#include "platform/draw/EmfPlayer.h"
#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/TextMetrics.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace vp;
using namespace vp::test;

namespace {

constexpr int kW = 400, kH = 300;

// The canvas ends with its block, before the bytes are taken.
QByteArray RecordEverything()
{
    Metafile page(kW, kH);
    {
        MetafileCanvas canvas(page, 96);
        DrawEverything(canvas);
    }
    return page.SaveToBytes();
}

// Signed fields such as font heights and text positions are read through U32At and reinterpreted
// as int32.
int32_t I32At(const QByteArray& b, qsizetype at) { return int32_t(U32At(b, at)); }

}  // namespace

TEST(EmfRecord, HeaderFieldsAreTrue)
{
    QByteArray emf = RecordEverything();
    EXPECT_EQ(U32At(emf, 0), 1u);
    EXPECT_EQ(U32At(emf, 4), 108u);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    // The prepared-report probe reads "EMF" and a zero byte at offset 41 of a page.
    EXPECT_EQ(emf.mid(41, 4), QByteArray("EMF\0", 4));
    // Version 0x10000 is stored little-endian as 00 00 01 00. Byte 44 is therefore zero, and that
    // is the zero the probe at 41 sees after "EMF".
    EXPECT_EQ(U32At(emf, 44), 0x10000u);
    EXPECT_EQ(U32At(emf, 48), uint32_t(emf.size()));

    std::vector<RecordInfo> records = WalkRecords(emf);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().type, 14u);
    // The EOF record must come last and end exactly at the file's end.
    EXPECT_EQ(records.back().offset + records.back().size, uint32_t(emf.size())) << "records must walk to EOF exactly";
    EXPECT_EQ(U32At(emf, 52), uint32_t(records.size()));

    // The handle index sits 8 bytes into each pen, brush and font creation record. The header's
    // handle count, in the low 16 bits at 56, must be greater than the largest index used.
    uint32_t maxHandle = 0;
    for (const RecordInfo& r : records)
        if (r.type == 38 || r.type == 39 || r.type == 82)
            maxHandle = std::max(maxHandle, U32At(emf, r.offset + 8));
    EXPECT_GT(uint32_t(U32At(emf, 56) & 0xFFFF), maxHandle);

    EmfHeader h;
    ASSERT_TRUE(ReadEmfHeader(emf, h));
    // Bounds are inclusive and inside the page. The 20 and 379 limits show the drawing reaches
    // within 20 px of both side edges.
    EXPECT_TRUE(h.bounds.left() >= 0 && h.bounds.top() >= 0 && h.bounds.right() < kW && h.bounds.bottom() < kH);
    EXPECT_LE(h.bounds.left(), 20);
    EXPECT_GE(h.bounds.right(), 379);
    EXPECT_EQ(h.frame, QRect(QPoint(0, 0), QPoint(10583, 7938)));  // 400 x 300 px at 96 dpi in 0.01 mm
    EXPECT_EQ(h.device, QSize(kW, kH));
    // 400 px at 96 dpi is 105.83 mm and 300 px is 79.375 mm. These round to 106 x 79 mm, or 105833
    // x 79375 µm.
    EXPECT_EQ(h.millimeters, QSize(106, 79));
    EXPECT_EQ(h.micrometers, QSize(105833, 79375));
    EXPECT_TRUE(CheckEmf(emf).isEmpty());
}

TEST(EmfRecord, EveryOperationLeavesItsRecords)
{
    QByteArray emf = RecordEverything();
    std::multiset<uint32_t> types;
    for (const RecordInfo& r : WalkRecords(emf))
        types.insert(r.type);
    const std::pair<const char*, uint32_t> expected[] = {
        {"SETMAPMODE", 17},        {"SETWINDOWEXTEX", 9},   {"SETVIEWPORTEXTEX", 11},    {"CREATEPEN", 38},
        {"CREATEBRUSHINDIRECT", 39}, {"EXTCREATEFONTINDIRECTW", 82}, {"SELECTOBJECT", 37}, {"DELETEOBJECT", 40},
        {"MOVETOEX", 27},          {"LINETO", 54},          {"RECTANGLE", 43},           {"ELLIPSE", 42},
        {"SETBKMODE", 18},         {"SETBKCOLOR", 25},      {"SETTEXTALIGN", 22},        {"SETTEXTCOLOR", 24},
        {"EXTTEXTOUTW", 84},       {"INTERSECTCLIPRECT", 30}, {"EXTSELECTCLIPRGN", 75},  {"STRETCHDIBITS", 81},
        {"EOF", 14}};
    for (const auto& [name, type] : expected)
        EXPECT_GT(types.count(type), 0u) << name;

    // Outlines never rely on the default pen: a pen is selected before the first line.
    bool penSelected = false;
    // A select without the stock bit counts as selecting a created object; the first such select
    // must come before the first LINETO.
    for (const RecordInfo& r : WalkRecords(emf)) {
        if (r.type == 37 && (U32At(emf, r.offset + 8) & 0x80000000u) == 0)
            penSelected = true;
        if (r.type == 54) {
            EXPECT_TRUE(penSelected);
            break;
        }
    }
}

TEST(EmfRecord, FontsAndTextCarryTheirMeasures)
{
    QByteArray emf = RecordEverything();
    std::vector<RecordInfo> records = WalkRecords(emf);
    std::map<QString, int> fontsByFace;
    bool sawStyled = false;
    // The face starts 40 bytes into the record as up to 32 UTF-16 units, ending at the first zero.
    // The height at +12 is stored by face; if a face repeats, its last record wins.
    for (const RecordInfo& r : records) {
        if (r.type != 82)
            continue;
        QString face;
        for (int i = 0; i < 32; ++i) {
            uint16_t c = uint16_t(U32At(emf, r.offset + 40 + i * 2) & 0xFFFF);
            if (!c)
                break;
            face.append(QChar(c));
        }
        fontsByFace[face] = I32At(emf, r.offset + 12);
        if (face == QStringLiteral("Times New Roman")) {
            sawStyled = true;
            // The weight is at +28; the italic, underline, strike-out and charset bytes follow at
            // +32 to +35.
            EXPECT_EQ(I32At(emf, r.offset + 28), 700);
            EXPECT_EQ(emf[r.offset + 32], 1);  // italic
            EXPECT_EQ(emf[r.offset + 33], 1);  // underline
            EXPECT_EQ(emf[r.offset + 34], 1);  // strike-out
            EXPECT_EQ(emf[r.offset + 35], 1);  // DEFAULT_CHARSET
        }
    }
    EXPECT_TRUE(sawStyled);
    EXPECT_EQ(fontsByFace[QStringLiteral("Arial")], -213);  // 10 pt at 96 dpi = 13.33 px, in 1/16 px
    // -192 is 12 px in sixteenths, which is 9 pt at 96 dpi.
    EXPECT_EQ(fontsByFace[QStringLiteral("Courier New")], -192);

    // The first text: "Hello World, left" at (24, 84) with a dx for every character.
    const RecordInfo* text = nullptr;
    for (const RecordInfo& r : records)
        if (r.type == 84) {
            text = &r;
            break;
        }
    ASSERT_NE(text, nullptr);
    const QString expected = QStringLiteral("Hello World, left");
    // Offsets are from the record start: the character count is at +44, the string offset at +48
    // and the dx offset at +72. The reference point is at +36 and +40, in sixteenths of a pixel,
    // so 24 px reads 384.
    uint32_t n = U32At(emf, text->offset + 44), offString = U32At(emf, text->offset + 48);
    uint32_t offDx = U32At(emf, text->offset + 72);
    ASSERT_EQ(n, uint32_t(expected.size()));
    EXPECT_EQ(I32At(emf, text->offset + 36), 24 * 16);
    EXPECT_EQ(I32At(emf, text->offset + 40), 84 * 16);
    QString got;
    for (uint32_t i = 0; i < n; ++i)
        got.append(QChar(uint16_t(U32At(emf, text->offset + offString + i * 2) & 0xFFFF)));
    EXPECT_EQ(got, expected);
    // The dx array must lie inside the record before it is summed.
    ASSERT_LE(offDx + n * 4, text->size);
    long long sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += I32At(emf, text->offset + offDx + i * 4);
    // The dx values must add up to the 96-dpi width in sixteenths rounded once, so per-character
    // rounding cannot drift the total.
    FontSpec body;
    double width = TextMetrics(body, 96).Width(expected);
    EXPECT_EQ(sum, std::llround(width * 16));
}

TEST(EmfRecord, EmptyPageHasItsSize)
{
    // An A4 page at 96 dpi.
    Metafile page(794, 1123);
    QByteArray bytes = page.SaveToBytes();
    EXPECT_TRUE(CheckEmf(bytes).isEmpty());
    Metafile loaded = Metafile::LoadFromBytes(bytes);
    EXPECT_EQ(loaded.Width(), 794);
    EXPECT_EQ(loaded.Height(), 1123);
    EmfHeader h;
    ASSERT_TRUE(ReadEmfHeader(bytes, h));
    // An inclusive rectangle from (0, 0) to (-1, -1) is empty: a page with no drawing has no
    // bounds.
    EXPECT_EQ(h.bounds, QRect(QPoint(0, 0), QPoint(-1, -1)));
}

TEST(EmfRecord, PagesFollowOneAnotherInAStream)
{
    QByteArray first = RecordEverything();
    QByteArray second = Metafile(100, 50).SaveToBytes();
    // LoadFromDevice must stop exactly at each page's end, leaving the second page and then
    // "trailing" to the next calls. Reading "trailing" throws. The first page must also save back
    // to identical bytes.
    QByteArray stream = first + second + QByteArray("trailing");
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    Metafile a = Metafile::LoadFromDevice(buffer);
    EXPECT_EQ(buffer.pos(), first.size());
    Metafile b = Metafile::LoadFromDevice(buffer);
    EXPECT_EQ(buffer.pos(), first.size() + second.size());
    EXPECT_EQ(a.SaveToBytes(), first);
    EXPECT_EQ(a.Width(), kW);
    EXPECT_EQ(b.Width(), 100);
    EXPECT_EQ(b.Height(), 50);
    EXPECT_THROW(Metafile::LoadFromDevice(buffer), EGraphicError);
}

TEST(EmfRecord, FinishedCanvasRecordsNothingMore)
{
    // After Finish, more drawing and a second Finish change nothing in the saved bytes. DeviceCaps
    // still answers from the page's width and dpi.
    Metafile page(50, 50);
    MetafileCanvas canvas(page, 96);
    canvas.Rectangle(1, 1, 10, 10);
    canvas.Finish();
    QByteArray done = page.SaveToBytes();
    canvas.Rectangle(2, 2, 20, 20);
    canvas.Finish();
    EXPECT_EQ(page.SaveToBytes(), done);
    EXPECT_EQ(canvas.DeviceCaps(DeviceCap::LogPixelsY), 96);
    EXPECT_EQ(canvas.DeviceCaps(DeviceCap::HorzRes), 50);
}

// Printables remove the clip after every print; only a clip that is set costs a record, so a
// page (or an export's one open page) does not grow with fields that never clipped.
TEST(EmfRecord, RemovingAClipRecordsOnlyWhenOneIsSet)
{
    // With no clip set, the first three removals write nothing. The intersect writes 30 and the
    // next removal writes 75; the removal after that writes nothing. The second intersect and
    // removal add 30 and 75.
    Metafile page(100, 100);
    {
        MetafileCanvas canvas(page, 96);
        for (int i = 0; i < 3; ++i)
            canvas.RemoveClip();
        canvas.IntersectClipRect(QRect(10, 10, 50, 50));
        canvas.FillRect(QRect(0, 0, 100, 100));
        canvas.RemoveClip();
        canvas.RemoveClip();
        canvas.IntersectClipRect(QRect(20, 20, 10, 10));
        canvas.RemoveClip();
    }
    std::vector<uint32_t> clips;
    for (const RecordInfo& r : WalkRecords(page.SaveToBytes()))
        if (r.type == 30 || r.type == 75)
            clips.push_back(r.type);
    EXPECT_EQ(clips, (std::vector<uint32_t>{30, 75, 30, 75}));
}
