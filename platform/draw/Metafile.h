#pragma once

#include <QByteArray>
#include <QRect>
#include <QRectF>

class QIODevice;
class QPainter;

namespace vp {

class Canvas;

// A recorded page: an enhanced metafile in the published EMF format, with a size in pixels
// at 96 pixels per inch. Created empty with a size and recorded through a MetafileCanvas, or
// loaded from bytes written here or by any other EMF writer. A value type: copies share the
// bytes.
class Metafile {
public:
    Metafile() = default;
    // An empty page of the given size; a MetafileCanvas records into it.
    Metafile(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // True until something has been recorded or loaded.
    bool IsEmpty() const { return m_bytes.isEmpty(); }

    // The EMF bytes (an empty page of the metafile's size when nothing was recorded). The
    // header states their length, so pages can be written one after another into a stream.
    QByteArray SaveToBytes() const;
    void SaveToDevice(QIODevice& device) const;
    // Loads an EMF, checking the header and that its records walk exactly to EMR_EOF; bytes
    // after the metafile's stated length are ignored. Throws EGraphicError on bad input.
    static Metafile LoadFromBytes(const QByteArray& bytes);
    // Reads one metafile at the device's position, exactly as many bytes as its header
    // states, leaving the position behind it. Throws EGraphicError on bad or short input.
    static Metafile LoadFromDevice(QIODevice& device);

    // Replays the page stretched into `rect` of `canvas`.
    void Play(Canvas& canvas, const QRect& rect) const;
    // Replays the page stretched into `rect` in the painter's current coordinates.
    void Play(QPainter& painter, const QRectF& rect) const;

private:
    friend class MetafileCanvas;
    int m_width = 0;
    int m_height = 0;
    QByteArray m_bytes;
};

}  // namespace vp
