#include "tools/vellum/Command.h"

#include "library/VmPrntr/VmPrntr.h"

#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// Re-packs a prepared report page by page through a fresh page list, so the copy is written by
// this version whatever wrote the original.
int ConvertToPrepared(TVmPageList& source, const QString& target, bool compress)
{
    TVmPageList copy;
    copy.SetStream(std::make_unique<TVmStream>(100000));
    copy.SetCompression(compress);
    for (int n = 1; n <= source.StoredCount(); ++n)
        copy.AddPage(*source.FetchPage(n));
    copy.CompleteList();
    copy.CopyToFile(target);
    QTextStream(stdout) << copy.StoredCount() << " pages written to " << target
                        << (compress ? " (compressed)" : " (plain)") << "\n";
    return 0;
}

int ConvertToPdf(TVmPageList& source, const QString& target)
{
    // Page by page: a long report is never held whole.
    const int count = source.StoredCount();
    vp::WritePagesPdf(
        count, [&source](int n) { return vp::Metafile::LoadFromBytes(*source.FetchPage(n)); }, target,
        QFileInfo(target).completeBaseName());
    QTextStream(stdout) << count << " pages written to " << target << "\n";
    return 0;
}

// One PNG per page; the name's %d becomes the page number.
int ConvertToPng(TVmPageList& source, const QString& pattern, double dpi)
{
    if (!pattern.contains(QStringLiteral("%d")) && source.StoredCount() > 1)
        return UsageError(QStringLiteral("'%1' needs %d for the page number").arg(pattern));
    for (int n = 1; n <= source.StoredCount(); ++n) {
        vp::Metafile page = vp::Metafile::LoadFromBytes(*source.FetchPage(n));
        QString name = pattern;
        name.replace(QStringLiteral("%d"), QString::number(n));
        if (!vp::RenderPageImage(page, dpi).save(name, "PNG"))
            return UsageError(QStringLiteral("cannot write %1").arg(name));
        QTextStream(stdout) << name << "\n";
    }
    return 0;
}

int RunConvert(const QStringList& args)
{
    static const QString usage = QStringLiteral(
        "usage: vellum convert FILE.VMP OUT.VMP [--compress|--plain] | OUT.PDF | OUT-%d.PNG [--dpi N]");
    QStringList files;
    std::optional<bool> compress;
    double dpi = 96;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--dpi") && i + 1 < args.size()) {
            bool ok = false;
            dpi = args[++i].toDouble(&ok);
            if (!ok || dpi < 10 || dpi > 1200)
                return UsageError(QStringLiteral("--dpi takes a resolution from 10 to 1200"));
        } else if (a == QStringLiteral("--compress"))
            compress = true;
        else if (a == QStringLiteral("--plain"))
            compress = false;
        else if (a.startsWith(QLatin1Char('-')))
            return UsageError(usage);
        else
            files << a;
    }
    if (files.size() != 2)
        return UsageError(usage);
    TVmPageList source;
    source.OpenFile(files[0]);
    // A PDF cannot hold no page (a writer adds a blank one), so an empty report is refused for
    // every output alike rather than turned into pages it never had.
    if (source.StoredCount() == 0) {
        QTextStream(stderr) << "vellum: " << files[0] << " holds no pages; nothing written\n";
        return 1;
    }
    const QString suffix = QFileInfo(files[1]).suffix().toLower();
    if (suffix == QStringLiteral("vmp"))
        return ConvertToPrepared(source, files[1], compress.value_or(source.Compression()));
    if (suffix == QStringLiteral("pdf"))
        return ConvertToPdf(source, files[1]);
    if (suffix == QStringLiteral("png"))
        return ConvertToPng(source, files[1], dpi);
    return UsageError(QStringLiteral("cannot write '%1': the output must be a .VMP, .PDF or .PNG file").arg(files[1]));
}

VellumCommand convert("convert", "convert FILE.VMP OUT   to PDF, PNG per page (name with %d) or re-packed VMP (--compress/--plain)",
                      RunConvert);

}  // namespace
