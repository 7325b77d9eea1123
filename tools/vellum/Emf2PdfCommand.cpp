/*
 * Registers `emf2pdf`, which reads one EMF page and writes it as a one-page vector PDF.
 */
#include "tools/vellum/Command.h"

#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

int RunEmf2Pdf(const QStringList& args)
{
    if (args.size() != 2)
        return UsageError(QStringLiteral("usage: vellum emf2pdf PAGE.emf OUT.pdf"));
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return UsageError(QStringLiteral("cannot open %1: %2").arg(args[0], in.errorString()));
    vp::Metafile page = vp::Metafile::LoadFromBytes(in.readAll());
    // The document title is the input file's name without its last suffix, so "page.v2.emf" gives
    // "page.v2".
    vp::WritePagesPdf({page}, args[1], QFileInfo(args[0]).completeBaseName());
    QTextStream(stdout) << args[1] << ": 1 page, " << page.Width() << " x " << page.Height() << " pixels at 96 dpi\n";
    return 0;
}

VellumCommand emf2pdf("emf2pdf", "emf2pdf PAGE.emf OUT.pdf   render an EMF page to a vector PDF", RunEmf2Pdf);

}  // namespace
