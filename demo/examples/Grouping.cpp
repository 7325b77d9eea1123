/*
 * Builds the grouping report in code, with no event handlers. A master query reads the orders of
 * companies starting with A, and a detail query reads each order's items through DataSource1. A
 * customer group band on custno prints the company, the detail band prints each order number, and
 * a sub-detail band prints that order's items. Three SUM expressions over the item quantities,
 * each reset after it prints, give totals per order, per customer and over the whole report.
 */
#include "demo/examples/Examples.h"
#include "demo/examples/Examples_p.h"

#include "platform/data/Query.h"

using namespace examples;

TVellum* BuildGrouping(vp::Component* form)
{
    // The rows are ordered by company and then by order number, so the orders of each company
    // arrive together and the group band below can break once per customer.
    vp::Query* master = NewQuery(form, "MasterQry",
                                 {QStringLiteral("select c.company, o.orderno, o.custno, o.ItemsTotal"),
                                  QStringLiteral("from orders o join customer c on o.custno=c.custno"),
                                  QStringLiteral("where c.company LIKE 'A%'"),
                                  QStringLiteral("order by c.company, o.orderno")});
    // These are the persistent fields as the design declares them. The 30 is the size of the
    // company string.
    master->SetFieldDefs({Field("company", vp::FieldKind::String, 30),
                          Field("orderno", vp::FieldKind::Float),
                          Field("custno", vp::FieldKind::Float),
                          Field("ItemsTotal", vp::FieldKind::Currency)});
    vp::DataSource* source = NewDataSource(form, "DataSource1", master);
    vp::Query* items = NewQuery(form, "DetailQry",
                                {QStringLiteral("SELECT OrderNo, Qty, ItemNo"),
                                 QStringLiteral("FROM ITEMS I"),
                                 QStringLiteral("WHERE (i.OrderNo = :OrderNo)"),
                                 QStringLiteral("ORDER BY OrderNo, ItemNo")});
    items->SetFieldDefs({Field("OrderNo", vp::FieldKind::Float),
                         Field("Qty", vp::FieldKind::Integer),
                         Field("ItemNo", vp::FieldKind::Float)});
    // :OrderNo is typed Float to match the master's orderno field. With DataSource1 as its data
    // source, the query takes this parameter from the master's current order row.
    items->ParamByName(QStringLiteral("orderno"))->SetDataType(vp::FieldKind::Float);
    items->SetDataSource(source);

    TVellum* report = NewReport(form);
    report->SetReportTitle(QStringLiteral("Grouping with SubTotals"));
    report->SetDescription({QStringLiteral("This report uses  two queries to demonstrate how to "
                                           "handle subtotals and group breaks."),
                            QString(),
                            QStringLiteral("Most grouping and totaling tasks can be accomplished "
                                           "without coding.  This report does not have any code, "
                                           "everything is set by the component properties.")});
    report->SetDataSet(master);

    // Px turns the 40 design pixels into about 105.8 tenths of a millimetre (40 × 254 / 96).
    TVmBand* header = NewBand(form, report, "PageHeaderBand1", rbPageHeader, 40);
    header->Font()->SetName(QStringLiteral("Arial"));
    header->Font()->SetSize(20);
    // The title shows the report title set above, centred, in the band's 20-point Arial.
    auto* title = NewPrintable<TVmSysData>(form, header, "VmSysData1", 211, 0, 298, 33, taCenter);
    title->SetData(vmsReportTitle);
    title->SetAlignToBand(true);
    title->Font()->SetSize(20);
    auto* page = NewPrintable<TVmSysData>(form, header, "VmSysData2", 0, 0, 42, 25);
    page->SetData(vmsPageNumber);
    page->SetText(QStringLiteral("Page "));
    page->Font()->SetName(QStringLiteral("Arial"));
    page->Font()->SetSize(10);

    TVmBand* columns = NewBand(form, report, "ColumnHeaderBand1", rbColumnHeader, 24);
    // A bold italic font and a black bottom frame of width 2 set the column captions apart from
    // the rows under them.
    columns->Font()->SetStyle(vp::FontStyle::Bold | vp::FontStyle::Italic);
    columns->Frame()->SetDrawBottom(true);
    columns->Frame()->SetColor(Qt::black);
    columns->Frame()->SetWidth(2);
    struct Caption {
        const char* text;
        int left;
        QColor color;
    };
    const Caption captions[] = {
        {"Company", 0, Qt::black},          {"Order#", 80, Qt::black},
        {"Item#", 136, Qt::black},          {"Item Qty", 184, Qt::black},
        {"Total Qty/Order", 256, Qt::blue}, {"Total Qty/Customer", 376, kGreen},
        {"Total Qty/All", 520, kNavy},
    };
    // The labels are named VmLabel1 to VmLabel7 in caption order, matching the names the design
    // uses.
    int n = 1;
    for (const Caption& c : captions) {
        const QByteArray name = "VmLabel" + QByteArray::number(n++);
        auto* label = NewPrintable<TVmLabel>(form, columns, name.constData(), c.left, 0, 60, 17);
        label->SetCaption(QString::fromLatin1(c.text));
        // Only the three total captions get a colour of their own, and each matches the total
        // printed under it: blue per order, green per customer, navy for the whole report.
        if (c.color != Qt::black)
            label->Font()->SetColor(c.color);
    }

    // The group breaks whenever MasterQry.custno changes. With ReprintOnNewPage set, it repeats
    // the company line at the top of a page that continues a customer.
    auto* group = NewBand<TVmGroup>(form, report, "VmGroup1", 26);
    group->SetExpression(QStringLiteral("MasterQry.custno"));
    group->SetMaster(report);
    group->SetReprintOnNewPage(true);
    NewDBText(form, group, "VmDBText4", 0, 8, 54, 17, master, "company");

    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 17);
    NewDBText(form, detail, "VmDBText2", 80, 0, 44, 17, master, "orderno");

    auto* sub = NewBand<TVmSubDetail>(form, report, "VmSubDetail1", 17);
    sub->SetMaster(report);
    sub->SetDataSet(items);
    // The item rows print after their order's line, and they still print when an order has no
    // items.
    sub->SetPrintBefore(false);
    sub->SetPrintIfEmpty(true);
    NewDBText(form, sub, "VmDBText1", 136, 0, 42, 17, items, "ItemNo");
    NewDBText(form, sub, "VmDBText5", 184, 0, 49, 17, items, "Qty", taRightJustify, false);

    TVmBand* orderFooter = NewBand(form, report, "VmBand1", rbGroupFooter, 17);
    TVmBand* customerFooter = NewBand(form, report, "VmBand2", rbGroupFooter, 18);
    TVmBand* summary = NewBand(form, report, "SummaryBand1", rbSummary, 19);
    // Each footer is given to the band whose run it closes: the order footer to the item
    // sub-detail, and the customer footer to the group.
    sub->SetFooterBand(orderFooter);
    group->SetFooterBand(customerFooter);
    struct Total {
        TVmBand* band;
        const char* name;
        int left;
        QColor color;
    };
    const Total totals[] = {{orderFooter, "VmExpr1", 232, Qt::blue},
                            {customerFooter, "VmExpr2", 376, kGreen},
                            {summary, "VmExpr3", 488, kNavy}};
    // All three sums add DetailQry.Qty once for each item row the sub-detail prints. Because each
    // one resets after it prints, the order total starts again at every order and the customer
    // total at every customer, while the summary prints only once.
    for (const Total& t : totals) {
        // These are right-justified without auto-size, so the figures line up on a fixed right
        // edge. The order total, for example, ends at 232 + 117 = 349 pixels.
        auto* sum = NewPrintable<TVmExpr>(form, t.band, t.name, t.left, 0, 117, 17, taRightJustify, false);
        sum->SetExpression(QStringLiteral("SUM(DetailQry.Qty)"));
        sum->Font()->SetName(QStringLiteral("Arial"));
        sum->Font()->SetSize(10);
        sum->Font()->SetColor(t.color);
        sum->SetMaster(sub);
        sum->SetResetAfterPrint(true);
    }

    // The layout is finished before any query opens. The master opens first, so the detail query
    // has a current order to take its parameter from.
    FinishReport(report);
    master->Open();
    items->Open();
    return report;
}
