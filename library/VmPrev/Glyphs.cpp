/*
 * Draws the preview toolbar's icons in code rather than loading images. VmPreviewGlyph paints
 * glyph `index` into a 16 by 16 logical square at scales 1 and 2 and puts both pixmaps into one
 * QIcon. Draw chooses the picture by index and builds it from small helpers that share three
 * colours and each set their own pen and brush. An index with no case draws nothing, which gives a
 * fully transparent icon.
 */
#include "library/VmPrev/VmPrev_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(0x30, 0x30, 0x30);
const QColor kAccent(0x1f, 0x5f, 0xa8);
const QColor kPaper(Qt::white);

// A white rectangle with a one-pixel ink outline, standing for a sheet of paper; the fit page, fit
// width and export glyphs build on it.
void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// A triangle pointing left (or right) in a box of the given height centred at y = 8.
void Arrow(QPainter& p, qreal x, bool right)
{
    // The triangle is 5 wide and `x` is its left edge in both directions, so the tip is at `x`
    // when pointing left and at x + 5 when pointing right; Arrow(p, 10.5, true) spans 10.5 to
    // 15.5.
    QPainterPath path;
    if (right) {
        path.moveTo(x, 3.5);
        path.lineTo(x + 5, 8);
        path.lineTo(x, 12.5);
    } else {
        path.moveTo(x + 5, 3.5);
        path.lineTo(x, 8);
        path.lineTo(x + 5, 12.5);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(path);
}

// A bar running from 3.5 to 12.5, the same height as Arrow's triangle, so the first and last page
// glyphs line up.
void Bar(QPainter& p, qreal x)
{
    p.fillRect(QRectF(x, 3.5, 1.6, 9), kAccent);
}

// The paper feed is drawn first, then the grey body over it, and the output tray last so it
// overlaps the body.
void Printer(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
}

// The lens spans 1.5 to 10.5 with its centre at (6, 6), where the 1:1 text and the zoom signs are
// drawn; the thicker round-capped handle leaves it towards the lower right.
void Magnifier(QPainter& p)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
}

void Folder(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xe8, 0xc0, 0x50));
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
}

void Disk(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kAccent);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

// Only indexes 0 to 14 draw anything, and the toolbar uses each of them.
void Draw(QPainter& p, int index)
{
    switch (index) {
    case 0:  // fit page: a whole page in a frame
        p.setPen(QPen(kAccent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, 15, 15));
        Page(p, QRectF(4.5, 2.5, 7, 11));
        break;
    case 1: {  // 100 %
        Magnifier(p);
        QFont font = p.font();
        font.setPixelSize(6);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kInk);
        // The text is centred in the same rectangle as the lens, so it sits inside the circle.
        p.drawText(QRectF(1.5, 1.5, 9, 9), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case 2:  // fit width: a page between two arrows
        Page(p, QRectF(4.5, 1.5, 7, 13));
        p.setPen(QPen(kAccent, 1.5));
        p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
        Arrow(p, 0.5, false);
        Arrow(p, 10.5, true);
        break;
    case 3:  // first page
        Bar(p, 3);
        Arrow(p, 5, false);
        Arrow(p, 9, false);
        break;
    case 4:  // previous page
        Arrow(p, 5.5, false);
        break;
    case 5:  // next page
        Arrow(p, 5.5, true);
        break;
    case 6:  // last page
        Arrow(p, 2, true);
        Arrow(p, 6, true);
        Bar(p, 11.4);
        break;
    case 7:  // printer setup: a printer with a tick box of settings
        Printer(p);
        p.setPen(QPen(kAccent, 1.5));
        // Two crossing accent strokes above the right of the printer.
        p.drawLine(QPointF(10, 2), QPointF(15, 2));
        p.drawLine(QPointF(12.5, 0), QPointF(12.5, 4.5));
        break;
    case 8:  // print
        Printer(p);
        break;
    case 9:  // load report: an open folder
        Folder(p);
        break;
    case 10:  // save report: a disk
        Disk(p);
        break;
    case 11:  // export: a page with an arrow out of it
        Page(p, QRectF(1.5, 1.5, 9, 13));
        p.setPen(QPen(kAccent, 1.6));
        p.drawLine(QPointF(6, 8), QPointF(13, 8));
        Arrow(p, 10.5, true);
        break;
    case 12:  // zoom in
    case 13:  // zoom out
        Magnifier(p);
        p.setPen(QPen(kAccent, 1.5));
        p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
        // Only zoom in adds the vertical stroke, turning the shared minus sign into a plus.
        if (index == 12)
            p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
        break;
    case 14:  // stop
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc0, 0x30, 0x30));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.fillRect(QRectF(5, 5, 6, 6), Qt::white);
        break;
    default:
        break;
    }
}

}  // namespace

QIcon VmPreviewGlyph(int index)
{
    QIcon icon;
    // Drawn for both common screen densities, so the glyphs stay sharp.
    for (int scale : {1, 2}) {
        // The painter is scaled so that Draw always works in 16-unit coordinates, whatever the
        // pixmap's real size.
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        Draw(painter, index);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        // With the ratio set, the 32-pixel pixmap reports a logical size of 16, so the icon uses
        // it on high-density screens instead of enlarging the 16-pixel one.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
