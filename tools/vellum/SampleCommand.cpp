/*
 * Adds a `sample` command that draws a fixed test page, records it into a Letter-size metafile at
 * 96 dpi, and writes it as EMF. It then reloads the saved bytes and replays them to PNG and PDF.
 * DrawSample uses only the vp::Canvas interface, covering fonts, text alignment, pens, brushes,
 * shapes, clipped text and a bitmap stretched from SampleImage. The recording canvas lives in its
 * own scope, which closes before the metafile is saved.
 */
#include "tools/vellum/Command.h"

#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/Picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

namespace {

// A small bitmap for the sample: a colour band with a frame.
QImage SampleImage()
{
    QImage image(120, 60, QImage::Format_RGB32);
    QPainter p(&image);
    // Each of the 120 columns gets its own hue, x * 3, so the band runs from 0 to 357 degrees.
    for (int x = 0; x < 120; ++x)
        p.fillRect(x, 0, 1, 60, QColor::fromHsv(x * 3, 160, 230));
    p.setPen(Qt::black);
    // The far corner at 119, 59 keeps the one-pixel frame inside the 120 x 60 image.
    p.drawRect(0, 0, 119, 59);
    return image;
}

// Draws the sample page on any canvas, in page pixels at 96 dpi (Letter: 816 x 1056).
void DrawSample(vp::Canvas& c)
{
    vp::FontSpec title;
    title.size = 20;
    title.style = vp::FontStyle::Bold;
    c.SetFont(title);
    c.SetTransparentBackground(true);
    c.ExtTextOut(48, 48, QStringLiteral("Vellum"));
    c.SetPen(vp::Pen{Qt::black, 1, vp::PenStyle::Solid});
    c.MoveTo(48, 92);
    c.LineTo(768, 92);

    vp::FontSpec body;
    body.size = 10;
    c.SetFont(body);
    // One "W" height spaces the lines: line i sits at 104 + i * line, so index 10 falls just below
    // the tenth line.
    int line = c.TextHeight(QStringLiteral("W"));
    for (int i = 0; i < 10; ++i)
        c.ExtTextOut(48, 104 + i * line, QStringLiteral("Sample line %1 of a banded report page.").arg(i + 1));

    c.SetTextAlign(vp::TA_RIGHT);
    c.ExtTextOut(768, 104, QStringLiteral("right aligned"));
    c.SetTextAlign(vp::TA_CENTER);
    // 408 is the midpoint of the 48 to 768 rule drawn under the title.
    c.ExtTextOut(408, 104 + 10 * line, QStringLiteral("centred under the lines"));
    // Alignment stays in effect until changed, so it goes back to left for the text that follows.
    c.SetTextAlign(vp::TA_LEFT);

    c.SetBrush(vp::Brush{QColor(230, 240, 255), vp::BrushStyle::Solid});
    c.SetPen(vp::Pen{QColor(40, 60, 140), 2, vp::PenStyle::Solid});
    c.Rectangle(48, 300, 368, 380);
    c.Ellipse(400, 300, 560, 380);
    c.SetBrush(vp::Brush{QColor(255, 235, 200), vp::BrushStyle::Solid});
    // The rectangle spans 592 to 768 across and 300 to 380 down, matching the height of the two
    // shapes beside it.
    c.FillRect(QRect(592, 300, 176, 80));

    vp::FontSpec memo;
    memo.size = 12;
    memo.style = vp::FontStyle::Italic | vp::FontStyle::Underline;
    memo.color = QColor(120, 0, 0);
    c.SetFont(memo);
    c.ExtTextOut(60, 330, QStringLiteral("A clipped text that runs far beyond its box"), nullptr);
    c.TextRect(QRect(600, 320, 160, 40), 600, 330, QStringLiteral("Clipped into the box on the right"));

    c.StretchDraw(QRect(48, 400, 240, 120), vp::Picture(SampleImage()));
}

int RunSample(const QStringList& args)
{
    // Exactly one argument, the output folder, is accepted.
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum sample OUTDIR"));
    QDir dir(args[0]);
    // mkpath creates any missing parents and also succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return UsageError(QStringLiteral("cannot create %1").arg(args[0]));
    QString emf = dir.absoluteFilePath(QStringLiteral("sample.emf"));
    QString png = dir.absoluteFilePath(QStringLiteral("sample.png"));
    QString pdf = dir.absoluteFilePath(QStringLiteral("sample.pdf"));

    vp::Metafile page(816, 1056);  // Letter at 96 dpi
    {
        vp::MetafileCanvas canvas(page, 96);
        DrawSample(canvas);
    }
    QFile out(emf);
    if (!out.open(QIODevice::WriteOnly))
        return UsageError(QStringLiteral("cannot write %1: %2").arg(emf, out.errorString()));
    page.SaveToDevice(out);
    out.close();

    // Replay what was recorded, as a preview and a printer would.
    vp::Metafile loaded = vp::Metafile::LoadFromBytes(page.SaveToBytes());
    if (!vp::RenderPageImage(loaded).save(png, "PNG"))
        return UsageError(QStringLiteral("cannot write %1").arg(png));
    vp::WritePagesPdf({loaded}, pdf, QStringLiteral("Vellum sample"));
    QTextStream(stdout) << "sample page recorded and replayed to\n  " << emf << "\n  " << png << "\n  " << pdf << "\n";
    return 0;
}

// This static object registers the command under "sample" before main runs, and the usage text
// appears in the help listing.
VellumCommand sample("sample", "sample OUTDIR          record a sample page (EMF) and replay it to PNG and PDF", RunSample);

}  // namespace
