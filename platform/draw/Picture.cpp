/*
 * Turns raw bytes or a file into a Picture by trying, in order, an EMF header, a BMP file, a bare
 * DIB, and then any format QImage reads. A Picture holds either a metafile or an image, and its
 * width, height and drawing all use the metafile when one is present.
 */
#include "platform/draw/Picture.h"

#include "platform/draw/Canvas.h"
#include "platform/draw/Dib_p.h"
#include "platform/draw/EmfFormat_p.h"
#include "platform/core/Errors.h"

#include <QFile>
#include <QPainter>

namespace vp {

Picture::Picture(QImage image) : m_image(std::move(image)) {}

Picture::Picture(Metafile metafile) : m_metafile(std::move(metafile)) {}

Picture Picture::FromBytes(const QByteArray& bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    size_t n = size_t(bytes.size());
    emf::Reader r(d, n);
    // Only bytes whose EMF header record type and signature both match go to the metafile loader;
    // anything shorter than the minimum header falls through to the bitmap checks.
    if (r.Has(0, emf::kMinHeaderSize) && r.U32(0) == emf::EMR_HEADER && r.U32(40) == emf::kSignature)
        return Picture(Metafile::LoadFromBytes(bytes));
    // A BMP file: checked like the bitmaps inside metafiles, so a cut-off file is refused
    // instead of showing whatever part arrived.
    if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
        uint32_t offBits = r.U32(10);
        // The bits offset must lie past the 14-byte file header and inside the bytes. For example,
        // offBits 54 gives a 40-byte info block starting at offset 14 and bits running from offset
        // 54 to the end.
        if (offBits > 14 && offBits <= n) {
            QImage image = dib::Decode(d + 14, offBits - 14, d + offBits, n - offBits);
            if (!image.isNull())
                return Picture(image);
        }
        throw EGraphicError(QStringLiteral("damaged BMP picture"));
    }
    // A DIB as the clipboard and resources hold it: BITMAPINFO followed by the bits.
    uint32_t headerSize = r.Has(0, 4) ? r.U32(0) : 0;
    if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
        uint32_t bitCount = r.U16(14), compression = r.U32(16), colorsUsed = r.U32(32);
        // A palette exists only up to 8 bits per pixel: a zero count means all 1 << bitCount
        // entries, and larger counts are capped at 256. With 8 bits, colorsUsed 0 and a 40-byte
        // header, infoSize is 40 + 1024 = 1064.
        size_t colors = bitCount <= 8 ? (colorsUsed ? std::min<uint32_t>(colorsUsed, 256) : (1u << bitCount)) : 0;
        size_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
        size_t infoSize = headerSize + masks + colors * 4;
        if (infoSize <= n) {
            QImage image = dib::Decode(d, infoSize, d + infoSize, n - infoSize);
            if (!image.isNull())
                return Picture(image);
        }
    }
    QImage image;
    if (!bytes.isEmpty() && image.loadFromData(bytes) && !image.isNull())
        return Picture(image);
    throw EGraphicError(QStringLiteral("unknown or damaged picture format"));
}

Picture Picture::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    return FromBytes(file.readAll());
}

int Picture::Width() const { return m_metafile ? m_metafile->Width() : m_image.width(); }
int Picture::Height() const { return m_metafile ? m_metafile->Height() : m_image.height(); }

void Picture::Draw(Canvas& canvas, const QRect& rect) const { canvas.StretchDraw(rect, *this); }

void Picture::Draw(QPainter& painter, const QRectF& rect) const
{
    if (m_metafile) {
        m_metafile->Play(painter, rect);
    } else if (!m_image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, m_image);
        painter.restore();
    }
}

}  // namespace vp
