#pragma once

#include "platform/draw/Metafile.h"

#include <QImage>

#include <optional>

class QPainter;

namespace vp {

class Canvas;

// A graphic: a bitmap (BMP or DIB, PNG, JPEG) or a metafile, with a width and height in
// pixels, drawn stretched into a rectangle.
class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image);
    explicit Picture(Metafile metafile);

    // Recognises an EMF by its signature, a DIB without file header by its header size, and
    // any image format Qt reads. Throws EGraphicError when the bytes are none of these.
    static Picture FromBytes(const QByteArray& bytes);
    static Picture FromFile(const QString& path);

    bool IsEmpty() const { return m_image.isNull() && !m_metafile; }
    bool IsMetafile() const { return m_metafile.has_value(); }
    int Width() const;
    int Height() const;
    const QImage& Image() const { return m_image; }
    const Metafile* GetMetafile() const { return m_metafile ? &*m_metafile : nullptr; }

    // Draws through the canvas (the canvas's StretchDraw).
    void Draw(Canvas& canvas, const QRect& rect) const;
    // Draws directly on a painter; canvases built on QPainter use this.
    void Draw(QPainter& painter, const QRectF& rect) const;

private:
    QImage m_image;
    std::optional<Metafile> m_metafile;
};

}  // namespace vp
