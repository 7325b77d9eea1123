/*
 * Registers `emf2png`, which renders one EMF page to a PNG at a chosen dpi, 96 unless changed.
 */
#include "tools/vellum/Command.h"

#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"

#include <QFile>
#include <QImage>
#include <QTextStream>

namespace {

int RunEmf2Png(const QStringList& args)
{
    QStringList files;
    double dpi = 96;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dpi")) {
            bool ok = false;
            // A missing value leaves `ok` false, so "--dpi" given last is a usage error.
            dpi = i + 1 < args.size() ? args[i + 1].toDouble(&ok) : 0;
            if (!ok || dpi < 1 || dpi > 2400)
                return UsageError(QStringLiteral("--dpi wants a number from 1 to 2400"));
            // Skips the value that was just consumed, so that it is not taken as a file name.
            ++i;
        } else {
            files << args[i];
        }
    }
    // Files are collected in order, so the first one is the page and the second is the output,
    // wherever "--dpi" stands.
    if (files.size() != 2)
        return UsageError(QStringLiteral("usage: vellum emf2png PAGE.emf OUT.png [--dpi N]"));
    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly))
        return UsageError(QStringLiteral("cannot open %1: %2").arg(files[0], in.errorString()));
    vp::Metafile page = vp::Metafile::LoadFromBytes(in.readAll());
    QImage image = vp::RenderPageImage(page, dpi);
    // Failing to write the image is reported through UsageError, with exit code 1.
    if (!image.save(files[1], "PNG"))
        return UsageError(QStringLiteral("cannot write %1").arg(files[1]));
    QTextStream(stdout) << files[1] << ": " << image.width() << " x " << image.height() << " pixels\n";
    return 0;
}

VellumCommand emf2png("emf2png", "emf2png PAGE.emf OUT.png [--dpi N]   render an EMF page to PNG (default 96 dpi, "
                                 "the page's own pixel size)",
                      RunEmf2Png);

}  // namespace
