#include "Command.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

namespace {

// Draws the sample page: a title, a rule and a few lines of text, in page pixels at 96 dpi.
void DrawSample(QPainter& p)
{
    QFont title(QStringLiteral("Arial"));
    title.setPointSizeF(20);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QPointF(48, 80), QStringLiteral("Vellum"));
    p.drawLine(QPointF(48, 92), QPointF(768, 92));
    QFont body(QStringLiteral("Arial"));
    body.setPointSizeF(10);
    p.setFont(body);
    for (int i = 0; i < 10; ++i)
        p.drawText(QPointF(48, 120 + i * 18), QStringLiteral("Sample line %1 of a banded report page.").arg(i + 1));
}

int RunSample(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum sample OUTDIR"));
    QDir dir(args[0]);
    if (!dir.mkpath(QStringLiteral(".")))
        return UsageError(QStringLiteral("cannot create %1").arg(args[0]));
    QString png = dir.absoluteFilePath(QStringLiteral("sample.png"));
    QString pdf = dir.absoluteFilePath(QStringLiteral("sample.pdf"));

    QImage image(816, 1056, QImage::Format_RGB32);  // Letter at 96 dpi
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawSample(p);
    }
    if (!image.save(png))
        return UsageError(QStringLiteral("cannot write %1").arg(png));

    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    {
        QPainter p(&writer);
        DrawSample(p);
    }
    QTextStream(stdout) << "sample page written to\n  " << png << "\n  " << pdf << "\n";
    return 0;
}

VellumCommand sample("sample", "sample OUTDIR          render a sample page to PNG and PDF", RunSample);

}  // namespace
