/*
 * Builds the basic master/detail example in code. A customer table drives the report, and a
 * parameterised orders query, linked through a data source, gives each customer's orders to a
 * sub-detail band. The report has a bold underlined column header, one detail line per customer, a
 * group on payment terms inside the sub-detail, and a footer that sums the order totals of each
 * customer. The report is finished before either dataset is opened.
 */
#include "demo/examples/Examples.h"
#include "demo/examples/Examples_p.h"

#include "platform/data/Query.h"
#include "platform/data/Table.h"

using namespace examples;

TVellum* BuildBasicMasterDetail(vp::Component* form)
{
    auto* customers = new vp::Table(form);
    customers->SetName(QStringLiteral("tbCustomer"));
    customers->SetDatabaseName(QStringLiteral("DBDEMOS"));
    customers->SetTableName(QStringLiteral("CUSTOMER.DB"));
    customers->SetIndexName(QStringLiteral("ByCompany"));
    vp::DataSource* source = NewDataSource(form, "dsCustomer", customers);
    vp::Query* orders = NewQuery(form, "qryOrders",
                                 {QStringLiteral("select * from orders "),
                                  QStringLiteral("WHERE (CustNo = :CustNo)"),
                                  QStringLiteral("order by custno, Terms")});
    // The query's data source is the customer source, and the :CustNo parameter in the WHERE
    // clause takes its value from it for the current customer.
    orders->ParamByName(QStringLiteral("CustNo"))->SetDataType(vp::FieldKind::Float);
    orders->SetDataSource(source);

    TVellum* report = NewReport(form);
    report->SetDescription({QStringLiteral("Basic Master/Detail report with grouping")});
    report->SetDataSet(customers);

    TVmBand* columns = NewBand(form, report, "ColumnHeaderBand1", rbColumnHeader, 23);
    columns->Font()->SetStyle(vp::FontStyle::Bold | vp::FontStyle::Underline);
    struct Caption {
        const char* text;
        int left;
        int width;
    };
    // Each caption's left edge lines up with the field printed below it: Terms at 128 above
    // VmDBText3, Order Number at 232 above VmDBText2.
    const Caption captions[] = {{"Company", 0, 61},
                                {"Terms", 128, 40},
                                {"Order Number", 232, 91},
                                {"Items Total", 376, 71},
                                {"Customer Total", 480, 97}};
    // The labels are named in array order, from VmLabel1 for Company to VmLabel5 for Customer
    // Total.
    int n = 1;
    for (const Caption& c : captions) {
        const QByteArray name = "VmLabel" + QByteArray::number(n++);
        auto* label = NewPrintable<TVmLabel>(form, columns, name.constData(), c.left, 0, c.width, 17);
        label->SetCaption(QString::fromLatin1(c.text));
    }

    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 17);
    NewDBText(form, detail, "VmDBText1", 0, 0, 56, 17, customers, "Company");

    auto* sub = NewBand<TVmSubDetail>(form, report, "VmSubDetail1", 18);
    // The sub-detail's master is the report itself, so its orders repeat once for each customer
    // record.
    sub->SetMaster(report);
    sub->SetDataSet(orders);
    sub->SetPrintBefore(false);
    sub->SetPrintIfEmpty(true);
    NewDBText(form, sub, "VmDBText2", 232, 0, 49, 17, orders, "OrderNo");
    NewDBText(form, sub, "VmDBText4", 386, 0, 61, 17, orders, "ItemsTotal", taRightJustify);

    // The payment terms head each run of a customer's orders with the same terms: a group
    // within the sub-detail, not within the customers.
    auto* group = NewBand<TVmGroup>(form, report, "VmGroup1", 18);
    group->SetExpression(QStringLiteral("qryOrders.Terms"));
    group->SetMaster(sub);
    group->SetReprintOnNewPage(false);
    NewDBText(form, group, "VmDBText3", 128, 0, 37, 17, orders, "Terms");

    TVmBand* footer = NewBand(form, report, "VmBand1", rbGroupFooter, 21);
    // The group-footer band is attached to the sub-detail as its footer, so it follows the run of
    // one customer's orders.
    sub->SetFooterBand(footer);
    auto* total = NewPrintable<TVmExpr>(form, footer, "VmExpr1", 416, 0, 159, 17, taRightJustify);
    total->SetExpression(QStringLiteral("SUM(qryOrders.ItemsTotal)"));
    total->SetMask(QStringLiteral("$,###.00"));
    // The sum takes the sub-detail as its master and resets after it prints, so each footer shows
    // one customer's ItemsTotal and not a running total over all customers.
    total->SetMaster(sub);
    total->SetResetAfterPrint(true);

    // The datasets are opened last. The customers open before the orders query, which reads its
    // parameter through the customer source.
    FinishReport(report);
    customers->Open();
    orders->Open();
    return report;
}
