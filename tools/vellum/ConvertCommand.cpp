#include "Command.h"

#include "VmPrntr.h"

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

int RunConvert(const QStringList& args)
{
    static const QString usage = QStringLiteral("usage: vellum convert FILE.VMP OUT.VMP [--compress|--plain]");
    QStringList files;
    std::optional<bool> compress;
    for (const QString& a : args) {
        if (a == QStringLiteral("--compress"))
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
    const QString suffix = QFileInfo(files[1]).suffix().toLower();
    if (suffix == QStringLiteral("vmp"))
        return ConvertToPrepared(source, files[1], compress.value_or(source.Compression()));
    return UsageError(QStringLiteral("cannot write '%1': the output must be a .VMP file").arg(files[1]));
}

VellumCommand convert("convert", "convert FILE.VMP OUT   re-pack a prepared report (OUT.VMP with --compress or --plain)",
                      RunConvert);

}  // namespace
