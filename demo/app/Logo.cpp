/*
 * Paints the demo logo into a transparent 44 x 43 pixmap with antialiasing: a white sheet outlined
 * in dark grey with a folded top-right corner, a dark blue band near its top, and five thinner
 * rows below it in two alternating lighter blues.
 */
#include "demo/app/Logo.h"

#include <QPainter>

QPixmap DemoLogo()
{
    QPixmap logo(44, 43);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    // A sheet of paper with a folded corner.
    const QPolygonF sheet({QPointF(6, 1), QPointF(32, 1), QPointF(40, 9), QPointF(40, 42), QPointF(6, 42)});
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    painter.drawLine(QPointF(32, 1), QPointF(32, 9));
    painter.drawLine(QPointF(32, 9), QPointF(40, 9));
    // The title band, then rows of detail bands.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0x9a));
    painter.drawRect(QRectF(10, 12, 26, 5));
    for (int row = 0; row < 5; ++row) {
        painter.setBrush(row % 2 ? QColor(0xb0, 0xc4, 0xe8) : QColor(0x6a, 0x8c, 0xc8));
        // The rows start at y 21 and step 4 pixels, so the last one ends at 39.5, inside the
        // sheet's bottom edge at 42.
        painter.drawRect(QRectF(10, 21 + row * 4, 26, 2.5));
    }
    return logo;
}
