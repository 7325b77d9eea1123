#pragma once

// Draws test pages on an output device: page i carries a dark block in column i of eight
// (readable back from a PDF with PdfPageMarks) and its number as text.

#include "library/VmPrntr/VmPrntr.h"

#include "platform/draw/Canvas.h"

namespace vmtest {

inline void DrawMarkedPage(TVmPrinter& device, int page, int columns = 8)
{
    vp::Canvas* c = device.Canvas();
    const long double w = device.OrientedPaperWidth(), h = device.OrientedPaperLength();
    vp::Brush brush;
    brush.color = Qt::black;
    c->SetBrush(brush);
    const long double x = (page - 1) * w / columns;
    c->FillRect(QRect(device.ToDeviceX(x), device.ToDeviceY(h / 4), device.ToDeviceWidth(w / (2 * columns)),
                      device.ToDeviceHeight(h / 4)));
    c->ExtTextOut(device.ToDeviceX(w / 10), device.ToDeviceY(h * 3 / 4), QStringLiteral("Page %1").arg(page));
}

inline void RunDocument(TVmPrinter& device, int pages)
{
    device.OpenDocument();
    for (int i = 1; i <= pages; ++i) {
        device.NewPage();
        DrawMarkedPage(device, i);
    }
    device.CloseDocument();
}

}  // namespace vmtest
