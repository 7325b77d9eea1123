// Soak: one process runs the grouping example many times, as a report server would, and shows
// whether anything piles up. Every iteration loads the design into a fresh form, runs the report
// into the page store, saves the prepared report, writes the text, CSV and HTML exports and a
// PNG of the first page, then drops everything.
//
//   bench_soak [ITERATIONS [WARMUP]]      (default 1000 and 50)
//
// It prints resident memory, open file descriptors and files in its private temporary folder
// after the warm-up, every hundred iterations and at the end. After the warm-up the figures
// should stay flat; a steady climb is a leak. Not a CTest test: a thousand runs take minutes.
#include "demo/examples/Examples.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"
#include "platform/gui/Printer.h"
#include "library/Vellum/Vellum.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrntr/VmPrntr.h"
#include "bench/ProcessMemory.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <exception>

namespace {

qsizetype Entries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
}

void RunOnce(const QDir& out)
{
    vp::design::Form form;
    TVellum* report = VmLoadExample(*VmFindExample(QStringLiteral("grouping")), &form);
    if (!report->NewOutputDevice())
        throw std::runtime_error("the report is busy");
    report->GeneratePages(false);
    TVmPrinter* device = report->OutputDevice();
    device->Pages().CopyToFile(out.filePath(QStringLiteral("grouping.vmp")));
    const vp::Metafile page = vp::Metafile::LoadFromBytes(*device->Pages().FetchPage(1));
    if (!vp::RenderPageImage(page).save(out.filePath(QStringLiteral("page1.png")), "PNG"))
        throw std::runtime_error("cannot write the PNG");
    {
        TVmAsciiExportFilter filter(out.filePath(QStringLiteral("grouping.txt")));
        report->ExportReport(&filter);
    }
    {
        TVmCommaSeparatedFilter filter(out.filePath(QStringLiteral("grouping.csv")));
        report->ExportReport(&filter);
    }
    {
        TVmHTMLDocumentFilter filter(out.filePath(QStringLiteral("grouping.htm")));
        report->ExportReport(&filter);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A private temporary folder, set before Qt reads it, so that the count is of our files only.
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // Qt wants a private runtime folder and warns without one; the folder itself is expected.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QDir(temp.path()).mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(temp.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.filePath(QStringLiteral("runtime"))));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vp::SetPrinterDeviceFactory(nullptr);
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int warmup = argc > 2 ? std::atoi(argv[2]) : 50;

    QTemporaryDir outFolder(temp.filePath(QStringLiteral("out-XXXXXX")));
    const qsizetype baseline = Entries(temp.path());
    const QDir out(outFolder.path());
    std::printf("%10s %12s %8s %10s\n", "iteration", "rss_kB", "fds", "tempfiles");
    auto report = [&](int i) {
        // New entries of the temporary folder, and files of the output folder past its five.
        std::printf("%10d %12ld %8lld %10lld\n", i, vmbench::ProcStatusKB("VmRSS:"),
                    static_cast<long long>(Entries(QStringLiteral("/proc/self/fd"))),
                    static_cast<long long>(Entries(temp.path()) - baseline + Entries(out.path()) - 5));
        std::fflush(stdout);
    };
    try {
        for (int i = 1; i <= iterations; ++i) {
            RunOnce(out);
            if (i == warmup || i % 100 == 0 || i == iterations)
                report(i);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak run failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
