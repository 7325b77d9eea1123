// Runs a report with one title band holding one label, with a text export attached, through
// the installed package alone. Succeeds when the page store holds a page and the text file
// holds the label's caption.

#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExport/VmExport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString caption = QStringLiteral("Hello from the package");

    vp::Component form;
    auto* report = new TVellum(&form);
    report->SetUnits(TVmUnit::Native);
    auto* band = new TVmBand(&form);
    band->SetBandType(rbTitle);
    band->SetParent(report);
    band->Size()->SetHeight(100);
    auto* label = new TVmLabel(&form);
    label->SetParent(band);
    label->Size()->SetWidth(1000);
    label->Size()->SetHeight(50);
    label->SetCaption(caption);

    QTemporaryDir dir;
    const QString textFile = dir.filePath(QStringLiteral("report.txt"));
    TVmAsciiExportFilter filter(textFile);
    if (!report->NewOutputDevice()) {
        std::fprintf(stderr, "no output device\n");
        return 1;
    }
    // Pages into the page store and, in the same run, the texts into the file.
    TVmRunOptions options;
    options.ExportTarget = &filter;
    report->GeneratePages(options);

    const int pages = report->OutputDevice()->PageTotal();
    QFile text(textFile);
    const QString written = text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
    std::printf("pages: %d, text: %s\n", pages, written.trimmed().toUtf8().constData());
    return pages >= 1 && report->OutputDevice()->PageAt(1) && written.contains(caption) ? 0 : 1;
}
