/*
 * Converts between QImage and device-independent bitmaps as metafile records carry them. Decode
 * checks the header against the buffers. It then hands an embedded JPEG or PNG to Qt, or puts a
 * 14-byte file header in front of the pieces so Qt's BMP reader can decode them. Encode goes the
 * other way, writing a 40-byte header and bottom-up 24-bit rows.
 */
#include "platform/draw/Dib_p.h"

#include "platform/core/LengthUnits.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace vp::dib {

namespace {

// No bounds check here: Decode reads only offsets that its header-size tests have already shown to
// lie inside the info block.
uint32_t U32(const uchar* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uchar* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(QByteArray& out, uint32_t v)
{
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}
void Put16(QByteArray& out, uint16_t v)
{
    char b[2] = {char(v), char(v >> 8)};
    out.append(b, 2);
}

// Pictures on pages are small; this bounds what hostile bytes can make us allocate.
constexpr long long kMaxPixels = 1LL << 25;

}  // namespace

QImage Decode(const uchar* info, size_t infoSize, const uchar* bits, size_t bitsSize)
{
    if (!info || infoSize < 12)
        return {};
    // A size of 12 selects the core layout with 16-bit dimensions; 40 or more selects the info
    // layout, whose extra fields go unread here.
    uint32_t headerSize = U32(info);
    long long width = 0, height = 0;
    int bitCount = 0;
    uint32_t compression = 0, colorsUsed = 0;
    if (headerSize == 12) {  // BITMAPCOREHEADER
        width = U16(info + 4);
        height = int16_t(U16(info + 6));
        bitCount = U16(info + 10);
    } else if (headerSize >= 40 && headerSize <= infoSize) {
        width = int32_t(U32(info + 4));
        height = int32_t(U32(info + 8));
        bitCount = U16(info + 14);
        compression = U32(info + 16);
        colorsUsed = U32(info + 32);
    } else {
        return {};
    }
    long long absHeight = height < 0 ? -height : height;
    // 8000 by 5000 is 40 million pixels, above kMaxPixels (2^25, about 33.5 million), so it is
    // refused before anything is allocated.
    if (width <= 0 || absHeight <= 0 || width > 65535 || absHeight > 65535 || width * absHeight > kMaxPixels)
        return {};

    if (compression == 4 || compression == 5) {  // BI_JPEG, BI_PNG: the bits are a whole file
        if (!bits || bitsSize == 0)
            return {};
        QImage image;
        image.loadFromData(bits, qsizetype(bitsSize), compression == 4 ? "JPEG" : "PNG");
        // The embedded file's own dimensions may differ from the header's, so the decoded size is
        // bounded again.
        if (image.isNull() || (long long)image.width() * image.height() > kMaxPixels)
            return {};
        return image;
    }
    if (compression != 0 && compression != 1 && compression != 2 && compression != 3 && compression != 6)
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return {};
    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows pad to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 words,
        // a stride of 12 bytes. Run-length data has no size known in advance, so only its presence
        // is checked.
        long long stride = ((width * bitCount + 31) / 32) * 4;
        if (!bits || (unsigned long long)(stride * absHeight) > bitsSize)
            return {};
    } else if (!bits || bitsSize == 0) {
        return {};
    }
    // The colour table follows the header; make sure the info block really holds it.
    size_t colors = 0;
    // The table holds colorsUsed entries, or 2^bitCount when that is 0, capped at 256. At 8 bits
    // with colorsUsed 0 that is 256 entries, so a 40-byte header needs 40 + 256 * 4 = 1064 info
    // bytes.
    if (bitCount <= 8)
        colors = colorsUsed ? colorsUsed : (size_t(1) << bitCount);
    if (colors > 256)
        colors = 256;
    // With a plain 40-byte header the channel masks follow it as 12 or 16 bytes; larger headers
    // hold them inside themselves.
    size_t masks = (compression == 3 && headerSize == 40) ? 12 : (compression == 6 && headerSize == 40 ? 16 : 0);
    size_t entry = headerSize == 12 ? 3 : 4;
    size_t needed = headerSize + masks + colors * entry;
    if (needed > infoSize)
        return {};

    // Let Qt's BMP reader do the pixel work on a file assembled from the pieces.
    QByteArray file;
    size_t total = 14 + infoSize + bitsSize;
    if (total > size_t(std::numeric_limits<int>::max()))
        return {};
    file.reserve(qsizetype(total));
    file.append("BM", 2);
    // Total size, one zero for the two reserved 16-bit words, then the pixel offset, which lies
    // past the whole info block with its colour table.
    Put32(file, uint32_t(total));
    Put32(file, 0);
    Put32(file, uint32_t(14 + infoSize));
    file.append(reinterpret_cast<const char*>(info), qsizetype(infoSize));
    if (bitsSize)
        file.append(reinterpret_cast<const char*>(bits), qsizetype(bitsSize));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // The limit is in megabytes: 2^25 pixels at 4 bytes is 2^27 bytes, which shifted right by 20
    // gives 128.
    reader.setAllocationLimit(int((kMaxPixels * 4) >> 20));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

Encoded Encode(const QImage& source)
{
    Encoded out;
    // Painting onto white flattens any transparency and gives three bytes per pixel in R, G, B
    // order.
    QImage image(source.size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawImage(0, 0, source);
    }
    int w = image.width(), h = image.height();
    int stride = ((w * 24 + 31) / 32) * 4;
    Put32(out.info, 40);
    Put32(out.info, uint32_t(w));
    Put32(out.info, uint32_t(h));  // positive: bottom-up rows, which every reader handles
    Put16(out.info, 1);
    Put16(out.info, 24);
    Put32(out.info, 0);  // BI_RGB
    Put32(out.info, uint32_t(stride * h));
    Put32(out.info, uint32_t(units::PixelsPerMetre(units::StandardDpi)));
    Put32(out.info, uint32_t(units::PixelsPerMetre(units::StandardDpi)));
    Put32(out.info, 0);
    Put32(out.info, 0);
    out.bits.resize(qsizetype(stride) * h);
    char* dst = out.bits.data();
    for (int y = 0; y < h; ++y) {
        // The first stored row is the bottom one, so output row y takes image row h - 1 - y.
        const uchar* src = image.constScanLine(h - 1 - y);
        char* row = dst + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            // Stored pixels are blue, green, red, so the first and third bytes swap.
            row[x * 3] = char(src[x * 3 + 2]);
            row[x * 3 + 1] = char(src[x * 3 + 1]);
            row[x * 3 + 2] = char(src[x * 3]);
        }
        std::memset(row + w * 3, 0, size_t(stride - w * 3));
    }
    return out;
}

}  // namespace vp::dib
