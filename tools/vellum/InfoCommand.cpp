/*
 * Registers `info`, which prints the header facts of a prepared report file and then a line for
 * each page. Pages are numbered from 1, and a page that cannot be fetched is reported and skipped.
 * The paper is detected from the first page only.
 */
#include "tools/vellum/Command.h"

#include "library/VmPrntr/VmPrntr.h"

#include <QTextStream>

namespace {

int RunInfo(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum info FILE.VMP"));
    TVmPageList list;
    list.OpenFile(args[0]);
    const TVmPageListHeader h = list.Header();
    QTextStream out(stdout);
    out << "file: " << args[0] << "\n"
        << "format version: " << h.FormatVersion << "\n"
        << "library version: " << h.LibraryVersion << "\n"
        << "header: " << h.HeaderSize << " bytes" << (h.HeaderSize == TVmPageList::OldHeaderSize ? " (older layout)" : "")
        << "\n"
        << "pages: " << list.StoredCount() << "\n"
        << "compression: " << (h.Compressed ? "yes" : "no") << "\n";
    QDateTime created = VmFromFileDate(h.Created);
    out << "created: " << (created.isValid() ? created.toString(Qt::ISODate) : QStringLiteral("unknown")) << "\n";

    int failed = 0;
    for (int n = 1; n <= list.StoredCount(); ++n) {
        std::optional<QByteArray> page;
        try {
            page = list.FetchPage(n);
        } catch (const std::exception& e) {
            // The failure is recorded and the remaining pages are still listed.
            out << "page " << n << ": " << QString::fromUtf8(e.what()) << "\n";
            ++failed;
            continue;
        }
        auto header = VmReadEmfHeader(page->constData(), page->size());
        QSize px = VmEmfPagePixels(*header);
        if (n == 1) {
            // Converts pixels to millimetres by dividing 25.4 mm per inch by the page's pixels per
            // inch. At 96 pixels per inch, for example, one pixel is about 0.2646 mm.
            const long double mmPerPixel = 25.4L / VmPagePixelsPerInch;
            auto paper = VmDetectPaper(px.width() * mmPerPixel, px.height() * mmPerPixel);
            out << "paper: "
                << (paper ? QStringLiteral("%1, %2").arg(VmPaperDisplayName(paper->PaperSize),
                                                         paper->Orientation == QPageLayout::Landscape
                                                             ? QStringLiteral("landscape")
                                                             : QStringLiteral("portrait"))
                          : QStringLiteral("no standard size"))
                << "\n";
        }
        out << "page " << n << ": " << px.width() << " x " << px.height() << " px, " << page->size() << " bytes, "
            << header->Records << " records\n";
    }
    // Returns 1 if any page could not be fetched, even when every other page was listed.
    return failed ? 1 : 0;
}

VellumCommand info("info", "info FILE.VMP          versions, pages, compression, date, paper and page sizes of a prepared report",
                   RunInfo);

}  // namespace
