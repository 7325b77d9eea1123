/*
 * Builds the version history report in code. It has a page header with the report title centred in
 * 20-point bold Arial, and a single detail band holding a memo of version notes. There is no
 * dataset and no event handler.
 */
#include "demo/examples/Examples.h"
#include "demo/examples/Examples_p.h"

using namespace examples;

TVellum* BuildHistory(vp::Component* form)
{
    TVellum* report = NewReport(form);
    report->SetReportTitle(QStringLiteral("Demo History Report"));
    report->SetDescription({QStringLiteral(
        "A simple report to display the version history for the VM3DEMO")});

    TVmBand* header = NewBand(form, report, "PageHeaderBand1", rbPageHeader, 40);
    header->Font()->SetName(QStringLiteral("Arial"));
    header->Font()->SetSize(20);
    header->Font()->SetStyle(vp::FontStyle::Bold);
    // Centre alignment and AlignToBand together place the title across the header, at its design
    // bounds of 277 to 442 pixels.
    auto* title = NewPrintable<TVmSysData>(form, header, "VmSysData1", 277, 0, 165, 33, taCenter);
    title->SetData(vmsReportTitle);
    title->SetAlignToBand(true);
    title->Font()->SetSize(20);

    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 20);
    // Auto-size is off and AutoStretch is on, so the memo keeps its 601-pixel width and grows
    // downward to fit its lines instead of staying at 17 pixels high.
    auto* memo = NewPrintable<TVmMemo>(form, detail, "VmMemo1", 0, 0, 601, 17, taLeftJustify, false);
    memo->SetAutoStretch(true);
    memo->SetLines({
        QStringLiteral("Version 3.1.0"),
        QStringLiteral("  Modified to work with Vellum 3 Standard"),
        QStringLiteral("Version 3.0.5"),
        QStringLiteral("  Added version history report"),
        QStringLiteral("  Added Grouping and Subtotaling report"),
        QStringLiteral("  Augmented the OnNeedData example to update the preview's  progress indicator"),
    });

    FinishReport(report);
    return report;
}
