/*
 * Holds one EMF page as its bytes plus a pixel size, and moves it between byte arrays, devices and
 * painters. Reading from a device takes the header first, then the stated length in pieces, and
 * hands the result to LoadFromBytes. LoadFromBytes checks every record with CheckEmf before it
 * takes the page size from the header's frame, or from its bounds when the frame has no area.
 * Saving a page with nothing recorded writes an empty page of the same size through a
 * MetafileCanvas on a temporary copy.
 */
#include "platform/draw/Metafile.h"

#include "platform/draw/Canvas.h"
#include "platform/draw/EmfFormat_p.h"
#include "platform/draw/EmfPlayer.h"
#include "platform/core/Errors.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/Picture.h"
#include "platform/core/LengthUnits.h"
#include "platform/core/Rounding.h"

#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vp {

namespace {

// Pages are measured at 96 pixels per inch; the frame is in hundredths of a millimetre.
int ClampToInt(long long v) { return int(std::clamp<long long>(v, 0, std::numeric_limits<int>::max())); }

// Rounds half to even before clamping, so a negative extent becomes 0 and a huge one INT_MAX.
int FramePixels(long long hundredthsMm)
{
    return ClampToInt(RoundHalfEven(units::HundredthsMMToPixels(double(hundredthsMm), units::StandardDpi)));
}

}  // namespace

// Negative sizes become 0.
Metafile::Metafile(int width, int height) : m_width(std::max(0, width)), m_height(std::max(0, height)) {}

QByteArray Metafile::SaveToBytes() const
{
    if (!m_bytes.isEmpty())
        return m_bytes;
    // m_bytes stays empty, so IsEmpty keeps answering true while the caller still gets a complete
    // metafile of the page's size.
    Metafile empty(m_width, m_height);
    MetafileCanvas canvas(empty);
    canvas.Finish();
    return empty.m_bytes;
}

void Metafile::SaveToDevice(QIODevice& device) const
{
    QByteArray bytes = SaveToBytes();
    // A short write throws rather than leaving a silently truncated page in the stream.
    if (device.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("cannot write the metafile: %1").arg(device.errorString()));
}

Metafile Metafile::LoadFromBytes(const QByteArray& bytes)
{
    QString problem = CheckEmf(bytes);
    if (!problem.isEmpty())
        throw EGraphicError(problem);
    EmfHeader h;
    ReadEmfHeader(bytes, h);
    Metafile m;
    // Bytes past the header's stated length never reach m_bytes, so a following page or trailing
    // data is dropped.
    m.m_bytes = qint64(h.bytes) == bytes.size() ? bytes : bytes.left(qsizetype(h.bytes));
    // The frame is in hundredths of a millimetre, so its width is right minus left without the +1
    // that inclusive device bounds need. For example, a frame of 0..21000 is 210 mm, which is
    // about 793.7 pixels at 96 per inch and rounds to 794.
    long long fw = (long long)h.frame.right() - h.frame.left(), fh = (long long)h.frame.bottom() - h.frame.top();
    if (fw > 0 && fh > 0) {
        m.m_width = FramePixels(fw);
        m.m_height = FramePixels(fh);
    } else {
        // This is the fallback when the frame has no area, for example bounds 0..99 give a width
        // of 100 pixels.
        m.m_width = ClampToInt((long long)h.bounds.right() - h.bounds.left() + 1);
        m.m_height = ClampToInt((long long)h.bounds.bottom() - h.bounds.top() + 1);
    }
    return m;
}

Metafile Metafile::LoadFromDevice(QIODevice& device)
{
    QByteArray head = device.read(emf::kMinHeaderSize);
    EmfHeader h;
    if (head.size() < emf::kMinHeaderSize || !ReadEmfHeader(head, h))
        throw EGraphicError(QStringLiteral("not an enhanced metafile (no EMF header)"));
    // Read in pieces so that a lying length costs no more memory than the stream holds.
    QByteArray bytes = head;
    while (quint32(bytes.size()) < h.bytes) {
        // Each read asks for at most 1 MiB (1 << 20), so a header that states a huge length only
        // grows the buffer as far as the stream actually delivers.
        QByteArray piece = device.read(std::min<qint64>(h.bytes - quint32(bytes.size()), 1 << 20));
        if (piece.isEmpty())
            throw EGraphicError(QStringLiteral("metafile truncated: %1 of %2 bytes").arg(bytes.size()).arg(h.bytes));
        bytes += piece;
    }
    return LoadFromBytes(bytes);
}

// A Canvas receives the page wrapped in a Picture, so the canvas decides how to draw it.
void Metafile::Play(Canvas& canvas, const QRect& rect) const { canvas.StretchDraw(rect, Picture(*this)); }

void Metafile::Play(QPainter& painter, const QRectF& rect) const { PlayEmf(painter, SaveToBytes(), rect); }

}  // namespace vp
