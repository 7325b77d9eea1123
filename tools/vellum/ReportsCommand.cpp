#include "Command.h"

#include "Metafile.h"
#include "PageRender.h"
#include "Query.h"
#include "VmCtrls.h"
#include "VmExport.h"
#include "VmPrntr.h"

#include <QDir>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

// Places a control with its size in screen pixels, the unit the examples are drawn in.
template <class Control>
void Place(Control* c, long double left, long double top, long double width, long double height)
{
    c->Size()->SetUnits(TVmUnit::Pixels);
    c->Size()->SetLeft(left);
    c->Size()->SetTop(top);
    c->Size()->SetWidth(width);
    c->Size()->SetHeight(height);
}

template <class Band>
Band* NewBand(vp::Component* form, TCustomVellum* report, const char* name, long double height)
{
    auto* band = new Band(form);
    band->SetName(QString::fromLatin1(name));
    band->SetParent(report);
    band->Size()->SetUnits(TVmUnit::Pixels);
    band->Size()->SetHeight(height);
    return band;
}

TVmBand* NewBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type,
                 long double height)
{
    TVmBand* band = NewBand<TVmBand>(form, report, name, height);
    band->SetBandType(type);
    return band;
}

template <class Label>
Label* NewLabel(vp::Component* form, TVmCustomBand* band, const char* name, long double left,
                long double top, long double width, long double height)
{
    auto* label = new Label(form);
    label->SetName(QString::fromLatin1(name));
    label->SetParent(band);
    Place(label, left, top, width, height);
    return label;
}

void TitleFont(vp::Font* font)
{
    font->SetName(QStringLiteral("Arial"));
    font->SetSize(20);
    font->SetStyle(vp::FontStyle::Bold);
}

TVellum* BuildHistory(vp::Component* form)
{
    auto* report = new TVellum(form);
    report->SetName(QStringLiteral("Vellum1"));
    report->SetReportTitle(QStringLiteral("Demo History Report"));
    report->SetDescription({QStringLiteral(
        "A simple report to display the version history for the VM3DEMO")});
    TVmBand* header = NewBand(form, report, "PageHeaderBand1", rbPageHeader, 40);
    TitleFont(header->Font());
    auto* title = NewLabel<TVmSysData>(form, header, "VmSysData1", 277, 0, 165, 33);
    title->SetData(vmsReportTitle);
    title->SetAlignment(taCenter);
    title->SetAlignToBand(true);
    title->SetAutoSize(true);
    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 20);
    auto* memo = NewLabel<TVmMemo>(form, detail, "VmMemo1", 0, 0, 601, 17);
    memo->SetAlignment(taLeftJustify);
    memo->SetAutoSize(false);
    memo->SetAutoStretch(true);
    memo->SetLines({
        QStringLiteral("Version 3.1.0"),
        QStringLiteral("  Modified to work with Vellum 3 Standard"),
        QStringLiteral("Version 3.0.5"),
        QStringLiteral("  Added version history report"),
        QStringLiteral("  Added Grouping and Subtotaling report"),
        QStringLiteral("  Augmented the OnNeedData example to update the preview's  progress indicator"),
    });
    return report;
}

TVellum* BuildGrouping(vp::Component* form)
{
    auto* master = new vp::Query(form);
    master->SetName(QStringLiteral("MasterQry"));
    master->SetDatabaseName(QStringLiteral("DBDEMOS"));
    master->SetSQL(QStringList{QStringLiteral("select c.company, o.orderno, o.custno, o.ItemsTotal"),
                               QStringLiteral("from orders o join customer c on o.custno=c.custno"),
                               QStringLiteral("where c.company LIKE 'A%'"),
                               QStringLiteral("order by c.company, o.orderno")});
    auto* source = new vp::DataSource(form);
    source->SetName(QStringLiteral("DataSource1"));
    source->SetDataSet(master);
    auto* items = new vp::Query(form);
    items->SetName(QStringLiteral("DetailQry"));
    items->SetDatabaseName(QStringLiteral("DBDEMOS"));
    items->SetSQL(QStringList{QStringLiteral("SELECT OrderNo, Qty, ItemNo"),
                              QStringLiteral("FROM ITEMS I"),
                              QStringLiteral("WHERE (i.OrderNo = :OrderNo)"),
                              QStringLiteral("ORDER BY OrderNo, ItemNo")});
    items->SetDataSource(source);

    auto* report = new TVellum(form);
    report->SetName(QStringLiteral("Vellum1"));
    report->SetReportTitle(QStringLiteral("Grouping with SubTotals"));
    report->SetDataSet(master);

    TVmBand* header = NewBand(form, report, "PageHeaderBand1", rbPageHeader, 40);
    header->Font()->SetSize(20);
    auto* title = NewLabel<TVmSysData>(form, header, "VmSysData1", 211, 0, 298, 33);
    title->SetData(vmsReportTitle);
    title->SetAlignment(taCenter);
    title->SetAlignToBand(true);
    title->SetAutoSize(true);
    title->Font()->SetSize(20);
    auto* page = NewLabel<TVmSysData>(form, header, "VmSysData2", 0, 0, 42, 25);
    page->SetData(vmsPageNumber);
    page->SetText(QStringLiteral("Page "));
    page->SetAlignment(taLeftJustify);
    page->SetAutoSize(true);
    page->SetParentFont(false);
    page->Font()->SetSize(10);

    TVmBand* columns = NewBand(form, report, "ColumnHeaderBand1", rbColumnHeader, 24);
    columns->Font()->SetStyle(vp::FontStyle::Bold | vp::FontStyle::Italic);
    struct Caption {
        const char* text;
        int left;
        QColor color;
    };
    const Caption captions[] = {
        {"Company", 0, Qt::black},          {"Order#", 80, Qt::black},
        {"Item#", 136, Qt::black},          {"Item Qty", 184, Qt::black},
        {"Total Qty/Order", 256, Qt::blue}, {"Total Qty/Customer", 376, QColor(0, 128, 0)},
        {"Total Qty/All", 520, QColor(0, 0, 128)},
    };
    int n = 1;
    for (const Caption& c : captions) {
        const QByteArray name = "VmLabel" + QByteArray::number(n++);
        auto* label = NewLabel<TVmLabel>(form, columns, name.constData(), c.left, 0, 60, 17);
        label->SetCaption(QString::fromLatin1(c.text));
        label->SetAutoSize(true);
        label->Font()->SetColor(c.color);
    }

    auto* group = NewBand<TVmGroup>(form, report, "VmGroup1", 26);
    group->SetExpression(QStringLiteral("MasterQry.custno"));
    group->SetMaster(report);
    group->SetReprintOnNewPage(true);
    auto* company = NewLabel<TVmDBText>(form, group, "VmDBText4", 0, 8, 54, 17);
    company->SetDataSet(master);
    company->SetDataField(QStringLiteral("company"));

    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 17);
    auto* order = NewLabel<TVmDBText>(form, detail, "VmDBText2", 80, 0, 44, 17);
    order->SetDataSet(master);
    order->SetDataField(QStringLiteral("orderno"));

    auto* sub = NewBand<TVmSubDetail>(form, report, "VmSubDetail1", 17);
    sub->SetMaster(report);
    sub->SetDataSet(items);
    auto* item = NewLabel<TVmDBText>(form, sub, "VmDBText1", 136, 0, 42, 17);
    item->SetDataSet(items);
    item->SetDataField(QStringLiteral("ItemNo"));
    auto* qty = NewLabel<TVmDBText>(form, sub, "VmDBText5", 184, 0, 49, 17);
    qty->SetDataSet(items);
    qty->SetDataField(QStringLiteral("Qty"));
    qty->SetAlignment(taRightJustify);
    qty->SetAutoSize(false);

    TVmBand* orderFooter = NewBand(form, report, "VmBand1", rbGroupFooter, 17);
    TVmBand* customerFooter = NewBand(form, report, "VmBand2", rbGroupFooter, 18);
    TVmBand* summary = NewBand(form, report, "SummaryBand1", rbSummary, 19);
    sub->SetFooterBand(orderFooter);
    group->SetFooterBand(customerFooter);
    struct Total {
        TVmBand* band;
        const char* name;
        int left;
        QColor color;
    };
    const Total totals[] = {{orderFooter, "VmExpr1", 232, Qt::blue},
                            {customerFooter, "VmExpr2", 376, QColor(0, 128, 0)},
                            {summary, "VmExpr3", 488, QColor(0, 0, 128)}};
    for (const Total& t : totals) {
        auto* sum = NewLabel<TVmExpr>(form, t.band, t.name, t.left, 0, 117, 17);
        sum->SetExpression(QStringLiteral("SUM(DetailQry.Qty)"));
        sum->SetAlignment(taRightJustify);
        sum->SetAutoSize(false);
        sum->SetParentFont(false);
        sum->Font()->SetName(QStringLiteral("Arial"));
        sum->Font()->SetSize(10);
        sum->Font()->SetColor(t.color);
        sum->SetMaster(sub);
        sum->SetResetAfterPrint(true);
    }
    master->Open();
    items->Open();
    return report;
}

// Runs `report` into the page store and writes the prepared-report file, a PNG per page and
// the three exports under `base`.
QStringList Render(TVellum* report, const QDir& dir, const QString& base)
{
    QStringList written;
    if (!report->NewOutputDevice())
        throw std::runtime_error("the report is busy");
    report->GeneratePages(false);
    TVmPrinter* device = report->OutputDevice;
    const QString vmp = dir.absoluteFilePath(base + QStringLiteral(".VMP"));
    device->Pages().CopyToFile(vmp);
    written << vmp;
    const int count = device->Pages().StoredCount();
    for (int n = 1; n <= count; ++n) {
        const vp::Metafile page = vp::Metafile::LoadFromBytes(*device->Pages().FetchPage(n));
        const QString png = dir.absoluteFilePath(QStringLiteral("%1-page%2.png").arg(base).arg(n));
        if (!vp::RenderPageImage(page).save(png, "PNG"))
            throw std::runtime_error("cannot write " + png.toStdString());
        written << png;
    }
    const QString txt = dir.absoluteFilePath(base + QStringLiteral(".txt"));
    const QString csv = dir.absoluteFilePath(base + QStringLiteral(".csv"));
    const QString htm = dir.absoluteFilePath(base + QStringLiteral(".htm"));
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
    written << txt << csv << htm;
    return written;
}

int RunReports(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("usage: vellum reports OUTDIR"));
    QDir dir(args[0]);
    if (!dir.mkpath(QStringLiteral(".")))
        return UsageError(QStringLiteral("cannot create %1").arg(args[0]));
    QTextStream out(stdout);
    struct Example {
        const char* base;
        TVellum* (*build)(vp::Component*);
    };
    const Example examples[] = {{"history", BuildHistory}, {"grouping", BuildGrouping}};
    for (const Example& e : examples) {
        try {
            vp::Component form;
            form.SetName(QStringLiteral("Form1"));
            const QStringList written = Render(e.build(&form), dir, QString::fromLatin1(e.base));
            out << e.base << " report written to\n";
            for (const QString& file : written)
                out << "  " << file << "\n";
        } catch (const std::exception& error) {
            QTextStream(stderr) << e.base << " report failed: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}

VellumCommand reports("reports", "reports OUTDIR         run the history and grouping examples into pages and exports",
                      RunReports);

}  // namespace
