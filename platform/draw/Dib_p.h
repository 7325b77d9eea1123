#pragma once

// Device-independent bitmaps as metafile records carry them. Not part of the public API.

#include <QByteArray>
#include <QImage>

#include <cstddef>

namespace vp::dib {

// Decodes a BITMAPINFO (`info`, `infoSize` bytes) and its pixel bits into an image. Checks
// every size against the buffers and refuses dimensions the bits cannot hold; answers a null
// image for anything it cannot read.
QImage Decode(const uchar* info, size_t infoSize, const uchar* bits, size_t bitsSize);

// A bottom-up 24-bit BITMAPINFOHEADER and its bits; transparency is laid over white, as a
// page shows it.
struct Encoded {
    QByteArray info;
    QByteArray bits;
};
Encoded Encode(const QImage& image);

}  // namespace vp::dib
