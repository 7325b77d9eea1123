#pragma once

#include <QByteArray>
#include <QRect>
#include <QRectF>
#include <QString>

class QPainter;

namespace vp {

// What the EMR_HEADER record of a metafile says, in its own units.
struct EmfHeader {
    QRect bounds;  // device units, inclusive
    QRect frame;   // 0.01 mm, inclusive
    quint32 bytes = 0;
    quint32 records = 0;
    quint16 handles = 0;
    QSize device;       // reference device, pixels
    QSize millimeters;  // reference device, mm
    QSize micrometers;  // reference device, um (0 when the header has no second extension)
    quint32 headerSize = 0;
};

// Reads the header; false when the bytes do not start with a plausible EMR_HEADER.
bool ReadEmfHeader(const QByteArray& bytes, EmfHeader& header);

// Checks a whole metafile: header, every record's size (at least 8, a multiple of 4, inside
// the stated length) and that the walk ends exactly on EMR_EOF. Answers an empty string when
// the metafile is sound, else what is wrong.
QString CheckEmf(const QByteArray& bytes);

// Replays an EMF stretched into `target` (in the painter's current coordinates), mapping the
// header's frame onto it. Never throws and never reads outside `bytes`: records it does not
// know or cannot trust are skipped, and the walk stops at the first record whose size is
// impossible. Leaves the painter's state as it found it.
void PlayEmf(QPainter& painter, const QByteArray& bytes, const QRectF& target);

}  // namespace vp
