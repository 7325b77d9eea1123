/*
 * Holds the record type numbers and flag values of the enhanced metafile format, with two helpers
 * for its little-endian fields. Writer appends to a QByteArray the caller owns and can overwrite a
 * 32-bit field already written. Reader reads from a borrowed buffer and answers 0 for any read
 * past its end. It also keeps a flag that records such a read and is never cleared.
 */
#pragma once

// Record types, constants and little-endian helpers of the enhanced metafile format, shared by
// the recorder, the player and the validator. Not part of the public API.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace vp::emf {

// Each record starts with one of these numbers as a 32-bit type, followed by its 32-bit size in
// bytes.
enum RecordType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_REALIZEPALETTE = 52,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    // The 16-bit point forms of the first five records are their 32-bit forms plus 83: 85 - 2, 86
    // - 3 and so on up to 89 - 6. The player relies on this fixed offset to map one form onto the
    // other.
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_SMALLTEXTOUT = 108,
};

constexpr uint32_t kSignature = 0x464D4520;  // " EMF" read as a little-endian uint32
constexpr uint32_t kVersion = 0x00010000;
// ReadEmfHeader accepts 88 bytes at least, and reads the micrometre size at bytes 100 to 107 only
// when the header is 108 bytes or more.
constexpr int kHeaderSize = 108;  // with both header extensions
constexpr int kMinHeaderSize = 88;

// Object handles above this bit name stock objects.
constexpr uint32_t kStockObject = 0x80000000u;
// A stock handle is the index ORed with kStockObject: the null pen is 0x80000008.
enum StockObject : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};

// Map modes; the player ignores any value outside 1 to 8.
enum : uint32_t {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

enum : uint32_t { BKMODE_TRANSPARENT = 1, BKMODE_OPAQUE = 2 };
enum : uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Options of the text records; with ETO_PDY each advance is an x, y pair of 32-bit values rather
// than one value.
enum : uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80,
                  ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200, ETO_PDY = 0x2000 };
enum : uint32_t { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
                  BS_DIBPATTERNPT = 6 };
enum : uint32_t { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                  PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8 };
enum : uint32_t { PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_BEVEL = 0x1000,
                  PS_JOIN_MITER = 0x2000, PS_GEOMETRIC = 0x10000 };
// The trailing underscores keep these apart from Canvas.h's TextAlignFlag enumerators of equal
// value. TA_BASELINE includes the TA_BOTTOM bit, so vertical alignment is tested with the mask 24.
enum : uint32_t { TA_UPDATECP = 1, TA_RIGHT_ = 2, TA_CENTER_ = 6, TA_BOTTOM = 8,
                  TA_BASELINE = 24, TA_RTLREADING_ = 256 };
// The raster operation the player assumes for records that carry none.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t DIB_RGB_COLORS = 0;

// Appends little-endian values to a record under construction.
class Writer {
public:
    // Holds a reference, so the array must outlive the writer.
    explicit Writer(QByteArray& out) : m_out(out) {}
    void U32(uint32_t v)
    {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        Put(b, 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U16(uint16_t v)
    {
        char b[2] = {char(v), char(v >> 8)};
        Put(b, 2);
    }
    void U8(uint8_t v) { m_out.append(char(v)); }
    // Copies the float's bit pattern unchanged, so NaN and infinities are written as they are.
    void F32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Bytes(const char* data, qsizetype n) { m_out.append(data, n); }
    void Zeros(qsizetype n) { m_out.append(n, '\0'); }
    // Pads the whole array, not one record, to a multiple of 4, so the padding is counted from the
    // array's start.
    void PadTo4()
    {
        while (m_out.size() % 4)
            m_out.append('\0');
    }
    qsizetype Size() const { return m_out.size(); }
    // Overwrites four bytes already appended, least significant first; `at` must lie at least four
    // bytes before the end.
    void PatchU32(qsizetype at, uint32_t v)
    {
        m_out[at] = char(v);
        m_out[at + 1] = char(v >> 8);
        m_out[at + 2] = char(v >> 16);
        m_out[at + 3] = char(v >> 24);
    }

private:
    // Every coordinate of a page passes here: QByteArray::append goes the general insert way,
    // which cost a tenth of a report run; growing the array and copying in place does not.
    void Put(const char* data, qsizetype n)
    {
        const qsizetype at = m_out.size();
        m_out.resize(at + n);
        std::memcpy(m_out.data() + at, data, size_t(n));
    }

    QByteArray& m_out;
};

// Bounds-checked little-endian reads from a record. Every read outside the record answers
// 0 and marks the reader bad, so callers check Ok() once after reading a structure.
class Reader {
public:
    // Neither owns nor copies the bytes; they must outlive the reader.
    Reader(const uchar* data, size_t size) : m_data(data), m_size(size) {}
    size_t Size() const { return m_size; }
    // Written as length <= size - offset after testing offset <= size, so nothing can wrap. Offset
    // 10 with length SIZE_MAX on a 16-byte record answers false.
    bool Has(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }
    uint32_t U32(size_t at) const
    {
        if (!Has(at, 4))
            return Fail();
        return uint32_t(m_data[at]) | uint32_t(m_data[at + 1]) << 8 | uint32_t(m_data[at + 2]) << 16 |
               uint32_t(m_data[at + 3]) << 24;
    }
    // The same four bytes read as two's complement: 0xFFFFFFFF gives -1.
    int32_t I32(size_t at) const { return int32_t(U32(at)); }
    uint16_t U16(size_t at) const
    {
        if (!Has(at, 2))
            return Fail();
        return uint16_t(m_data[at] | m_data[at + 1] << 8);
    }
    int16_t I16(size_t at) const { return int16_t(U16(at)); }
    uint8_t U8(size_t at) const
    {
        if (!Has(at, 1))
            return Fail();
        return m_data[at];
    }
    // Any bit pattern comes back, NaN and infinity included, which is why the player tests such
    // values with std::isfinite before use.
    float F32(size_t at) const
    {
        uint32_t u = U32(at);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // Unchecked: callers test Has over the range first.
    const uchar* Data(size_t at) const { return m_data + at; }
    bool Ok() const { return m_ok; }

private:
    // A const method, since reads are const; m_ok is mutable so that one failure stays recorded
    // for a later Ok() check.
    uint32_t Fail() const
    {
        m_ok = false;
        return 0;
    }
    const uchar* m_data;
    size_t m_size;
    mutable bool m_ok = true;
};

}  // namespace vp::emf
