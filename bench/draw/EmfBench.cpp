// Recording and replaying a typical text-heavy page: 60 lines of text, some rules and a
// picture on an A4 page at 96 dpi.
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/draw/Picture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

// Built once on first use: a 200 x 100 image of one-pixel vertical hue stripes, shared by every
// page that is drawn.
const vp::Picture& Logo()
{
    static const vp::Picture logo = [] {
        QImage image(200, 100, QImage::Format_RGB32);
        QPainter p(&image);
        for (int x = 0; x < 200; ++x)
            p.fillRect(x, 0, 1, 100, QColor::fromHsv(x % 360, 150, 220));
        return vp::Picture(image);
    }();
    return logo;
}

// Draws the same page on any canvas, so recording, direct drawing and replay all start from
// identical drawing calls.
void DrawPage(vp::Canvas& c)
{
    vp::FontSpec title;
    title.size = 16;
    title.style = vp::FontStyle::Bold;
    c.SetFont(title);
    c.SetTransparentBackground(true);
    c.ExtTextOut(48, 40, QStringLiteral("Customer list, page 1"));
    c.StretchDraw(QRect(596, 24, 150, 75), Logo());
    c.SetPen(vp::Pen{Qt::black, 1, vp::PenStyle::Solid});
    c.MoveTo(48, 104);
    c.LineTo(746, 104);
    vp::FontSpec body;
    body.size = 10;
    c.SetFont(body);
    // The line pitch comes from the body font's height of "W", and row i sits at 112 + i times
    // that pitch.
    int line = c.TextHeight(QStringLiteral("W"));
    for (int i = 0; i < 60; ++i) {
        int y = 112 + i * line;
        c.SetTextAlign(vp::TA_LEFT);
        c.ExtTextOut(48, y, QStringLiteral("%1  Kauai Dive Shoppe, 4-976 Sugarloaf Hwy, Suite 103").arg(1221 + i));
        c.SetTextAlign(vp::TA_RIGHT);
        // The amount for i = 1 reads "1037.01 USD": 1000 + 37, then i % 100 padded to two digits.
        c.ExtTextOut(746, y, QStringLiteral("%1.%2 USD").arg(1000 + i * 37).arg(i % 100, 2, 10, QLatin1Char('0')));
        // A rule is drawn under every tenth row, at i = 9, 19 and so on up to 59, six rules in
        // all.
        if (i % 10 == 9) {
            c.MoveTo(48, y + line);
            c.LineTo(746, y + line);
        }
    }
    c.SetTextAlign(vp::TA_LEFT);
    c.SetBrush(vp::Brush{QColor(240, 240, 240), vp::BrushStyle::Solid});
    c.Rectangle(48, 1040, 746, 1080);
}

vp::Metafile RecordPage()
{
    // The page size in pixels, given with the same 96 dpi that the canvas records at.
    vp::Metafile page(794, 1123);
    vp::MetafileCanvas canvas(page, 96);
    DrawPage(canvas);
    // Finish ends the recording before the page is returned and saved.
    canvas.Finish();
    return page;
}

void BM_RecordPage(benchmark::State& state)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        vp::Metafile page = RecordPage();
        // Saving is timed along with recording, and the size from the last iteration is reported
        // as bytes per page.
        bytes = page.SaveToBytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_page"] = double(bytes);
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMicrosecond);

void BM_LoadPage(benchmark::State& state)
{
    // The page is recorded and saved once, outside the loop, so only loading is timed.
    QByteArray bytes = RecordPage().SaveToBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(vp::Metafile::LoadFromBytes(bytes).Width());
}
BENCHMARK(BM_LoadPage)->Unit(benchmark::kMicrosecond);

void BM_ReplayPageToImage(benchmark::State& state)
{
    vp::Metafile page = RecordPage();
    double dpi = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(vp::RenderPageImage(page, dpi).width());
    state.counters["dpi"] = dpi;
}
BENCHMARK(BM_ReplayPageToImage)->Arg(96)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_DrawPageDirectToImage(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh white image on each iteration, drawn on directly as the baseline against replay.
        QImage image(794, 1123, QImage::Format_RGB32);
        image.fill(Qt::white);
        vp::PainterCanvas canvas(image, vp::DeviceInfo{});
        DrawPage(canvas);
    }
}
BENCHMARK(BM_DrawPageDirectToImage)->Unit(benchmark::kMicrosecond);

void BM_ReplayPageToPdf(benchmark::State& state)
{
    vp::Metafile page = RecordPage();
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Uses the same 96 dpi as the recording, and Play is given the page's full 794 x 1123
        // rectangle.
        writer.setResolution(96);
        QPainter painter(&writer);
        page.Play(painter, QRectF(0, 0, 794, 1123));
        // Ending the painter finishes the PDF into the buffer before its size is read.
        painter.end();
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_ReplayPageToPdf)->Unit(benchmark::kMicrosecond);

}  // namespace
