/*
 * Implements the `reports` command, which runs each built-in example report into a given
 * directory. For each example, Render generates the pages once. It saves them as a .VMP file and
 * one PNG per page, then runs five exports: text, CSV, HTML, XLSX and PDF. The paths written are
 * printed under the example's name. The first failure is printed to standard error and ends the
 * command with exit code 1, so later examples are not run.
 */
#include "tools/vellum/Command.h"

#include "demo/examples/Examples.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrntr/VmPrntr.h"

#include <QDir>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

// Runs `report` into the page store and writes the prepared-report file, a PNG per page and
// the exports under `base`.
QStringList Render(TVellum* report, const QDir& dir, const QString& base)
{
    QStringList written;
    if (!report->NewOutputDevice())
        throw std::runtime_error("the report is busy");
    // The generated pages feed the .VMP file and the PNGs; each export below runs the report again
    // through ExportReport.
    report->GeneratePages(false);
    TVmPrinter* device = report->OutputDevice();
    const QString vmp = dir.absoluteFilePath(base + QStringLiteral(".VMP"));
    device->Pages().CopyToFile(vmp);
    written << vmp;
    const int count = device->Pages().StoredCount();
    for (int n = 1; n <= count; ++n) {
        const vp::Metafile page = vp::Metafile::LoadFromBytes(*device->Pages().FetchPage(n));
        // For base "sales", page 2 is written as "sales-page2.png".
        const QString png = dir.absoluteFilePath(QStringLiteral("%1-page%2.png").arg(base).arg(n));
        if (!vp::RenderPageImage(page).save(png, "PNG"))
            throw std::runtime_error("cannot write " + png.toStdString());
        written << png;
    }
    const QString txt = dir.absoluteFilePath(base + QStringLiteral(".txt"));
    const QString csv = dir.absoluteFilePath(base + QStringLiteral(".csv"));
    const QString htm = dir.absoluteFilePath(base + QStringLiteral(".htm"));
    const QString xlsx = dir.absoluteFilePath(base + QStringLiteral(".xlsx"));
    const QString pdf = dir.absoluteFilePath(base + QStringLiteral(".pdf"));
    {
        TVmAsciiExportFilter filter(txt);
        report->ExportReport(&filter);
    }
    {
        TVmCommaSeparatedFilter filter(csv);
        report->ExportReport(&filter);
    }
    {
        TVmHTMLDocumentFilter filter(htm);
        report->ExportReport(&filter);
    }
    {
        TVmXLSXWorkbookFilter filter(xlsx);
        report->ExportReport(&filter);
    }
    {
        TVmPDFDocumentFilter filter(pdf);
        report->ExportReport(&filter);
    }
    // The list holds the .VMP file first, then the PNGs in page order, then the five exports.
    written << txt << csv << htm << xlsx << pdf;
    return written;
}

int RunReports(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum reports OUTDIR"));
    QDir dir(args[0]);
    // mkpath(".") creates the directory along with any missing parents, and succeeds if it already
    // exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return UsageError(QStringLiteral("cannot create %1").arg(args[0]));
    QTextStream out(stdout);
    for (const VmExampleReport& e : kExampleReports) {
        try {
            // A fresh form is made for each example, inside the try, and it stays in scope while
            // Render uses the report loaded into it.
            vp::design::Form form;
            const QStringList written = Render(VmLoadExample(e, &form), dir, QString::fromLatin1(e.name));
            out << e.name << " report written to\n";
            for (const QString& file : written)
                out << "  " << file << "\n";
        } catch (const std::exception& error) {
            QTextStream(stderr) << e.name << " report failed: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}

VellumCommand reports("reports", "reports OUTDIR         run the example reports into pages and exports",
                      RunReports);

}  // namespace
