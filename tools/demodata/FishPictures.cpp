/*
 * Draws a simple fish for an index and returns it as PNG bytes. LookOf turns the index into
 * colours, a stripe count and a body height ratio, and FishPicture paints bubbles, tail, dorsal
 * fin, body, stripes and eye on a 160 by 120 image in that order, so later parts cover earlier
 * ones.
 */
#include "tools/demodata/DemoData.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace vp::demo {

namespace {

struct Look {
    QColor body;
    QColor fin;
    QColor stripe;
    int stripes;
    double slim;  // height of the body against its length
};

// Every feature comes from the index alone: body colour index % 10, fin (3i + 4) % 10 darkened,
// stripe (7i + 2) % 10, 0 to 3 stripes and slim 0.32 to 0.52. Index 6 gives a dark grey body, blue
// fins, two green stripes and slim 0.37.
Look LookOf(int index)
{
    static const QColor palette[] = {
        QColor(240, 200, 40), QColor(220, 70, 50),  QColor(40, 120, 200), QColor(250, 140, 30),
        QColor(90, 170, 90),  QColor(150, 90, 180), QColor(60, 60, 70),   QColor(230, 230, 240),
        QColor(30, 170, 170), QColor(200, 120, 150),
    };
    Look look;
    look.body = palette[index % 10];
    look.fin = palette[(index * 3 + 4) % 10].darker(120);
    look.stripe = palette[(index * 7 + 2) % 10];
    look.stripes = index % 4;
    look.slim = 0.32 + 0.05 * (index % 5);
    return look;
}

}  // namespace

QByteArray FishPicture(int index)
{
    const int w = 160, h = 120;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 230, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = LookOf(index);
    // Water: a few bubbles, placed by the index so each picture differs.
    p.setPen(QPen(QColor(255, 255, 255), 1.5));
    p.setBrush(Qt::NoBrush);
    for (int b = 0; b < 3; ++b)
        p.drawEllipse(QPointF(130 - b * 8 + (index % 3) * 4, 20 + b * 14), 3 + b, 3 + b);
    const double bodyLength = 100, bodyHeight = bodyLength * look.slim;
    const QPointF centre(70, 62);
    // Tail
    QPainterPath tail;
    // The tail root starts 8 px inside the body's left end, so the body drawn later hides the
    // join.
    tail.moveTo(centre.x() - bodyLength / 2 + 8, centre.y());
    tail.lineTo(centre.x() - bodyLength / 2 - 22, centre.y() - bodyHeight / 2);
    tail.lineTo(centre.x() - bodyLength / 2 - 16, centre.y());
    tail.lineTo(centre.x() - bodyLength / 2 - 22, centre.y() + bodyHeight / 2);
    tail.closeSubpath();
    p.setPen(QPen(look.fin.darker(150), 1));
    p.setBrush(look.fin);
    p.drawPath(tail);
    // Dorsal fin
    QPainterPath fin;
    fin.moveTo(centre.x() - 20, centre.y() - bodyHeight / 2 + 4);
    fin.quadTo(centre.x(), centre.y() - bodyHeight / 2 - 18 - (index % 3) * 4, centre.x() + 22, centre.y() - bodyHeight / 2 + 6);
    fin.closeSubpath();
    // The fin reuses the tail's pen and brush, and drawn before the body its base sits under it.
    p.drawPath(fin);
    // Body
    const QRectF body(centre.x() - bodyLength / 2, centre.y() - bodyHeight / 2, bodyLength, bodyHeight);
    p.setBrush(look.body);
    p.setPen(QPen(look.body.darker(160), 1.5));
    p.drawEllipse(body);
    // Stripes, clipped to the body
    if (look.stripes > 0) {
        QPainterPath clip;
        clip.addEllipse(body);
        // save and restore keep the clip to the stripes, so the eye is not clipped.
        p.save();
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        p.setBrush(look.stripe);
        for (int s = 0; s < look.stripes; ++s)
            p.drawRect(QRectF(centre.x() - 25 + s * 18, body.top(), 7, bodyHeight));
        p.restore();
    }
    // Eye
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(centre.x() + bodyLength / 2 - 18, centre.y() - bodyHeight / 8), 5, 5);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(centre.x() + bodyLength / 2 - 17, centre.y() - bodyHeight / 8), 2.5, 2.5);
    // Painting ends before the image is encoded.
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace vp::demo
