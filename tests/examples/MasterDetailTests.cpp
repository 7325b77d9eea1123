// The master/detail example whose event handlers move the customer block between bands, show
// an order's number and date on its first item row only, and shade the item rows alternately.
#include "tests/examples/ExampleFixture.h"


#include <cmath>
#include <map>

namespace {

// A design stores its sizes as doubles, so positions are compared to well within a pixel, not
// to the last bit of a long double.
bool At(long double position, long double expected)
{
    return std::fabs(position - expected) < 1e-6L;
}

// Runs `band`'s handler, then `after` with the outcome.
void Observe(TVmCustomBand* band, std::function<void(bool)> after)
{
    TVmBandBeforePrintEvent handler = band->BeforePrint;
    band->BeforePrint = [handler, after](TVmCustomBand* sender, bool& print) {
        if (handler)
            handler(sender, print);
        after(print);
    };
}

}  // namespace

class MasterDetailExample : public ExampleFixture {
protected:
    void SetUp() override
    {
        ExampleFixture::SetUp();
        report = Load("masterdetail");
        detail = form->findChild<TVmCustomBand*>(QStringLiteral("DetailBand1"));
        group = form->findChild<TVmCustomBand*>(QStringLiteral("VmGroupCust"));
        items = form->findChild<TVmCustomBand*>(QStringLiteral("VmSubDetailItems"));
        customers = form->findChild<vp::DataSet*>(QStringLiteral("qryCustomer"));
        ASSERT_TRUE(detail && group && items && customers);
    }

    // The company of the current customer.
    QString Company() const { return customers->FieldByName(QStringLiteral("Company"))->AsString(); }

    TVellum* report = nullptr;
    TVmCustomBand* detail = nullptr;
    TVmCustomBand* group = nullptr;
    TVmCustomBand* items = nullptr;
    vp::DataSet* customers = nullptr;
};

// A customer without orders prints its number and company on the detail band; one with orders
// prints them in the group header and suppresses the detail band, also right after a customer
// without orders.
TEST_F(MasterDetailExample, CustomerBlockGoesWhereTheCustomerPrints)
{
    std::map<QString, bool> detailPrinted;
    std::map<QString, int> groupPrinted;
    Observe(detail, [&](bool print) {
        detailPrinted[Company()] = print;
        if (print) {
            EXPECT_EQ(detail->ControlCount(), 8) << Company().toStdString();
        }
    });
    Observe(group, [&](bool print) {
        ++groupPrinted[Company()];
        EXPECT_TRUE(print);
        EXPECT_EQ(group->ControlCount(), 8) << Company().toStdString();
        EXPECT_EQ(detail->ControlCount(), 0);
    });
    RecordingFilter filter;
    Run(report, &filter);

    const std::vector<QString> companies = SqlColumn(QStringLiteral(
        "select Company from customer where CustNo <= 1354 order by CustNo"));
    const std::vector<QString> withoutOrders = SqlColumn(QStringLiteral(
        "select Company from customer c where CustNo <= 1354 and not exists "
        "(select 1 from orders o where o.CustNo = c.CustNo) order by CustNo"));
    ASSERT_FALSE(withoutOrders.empty());
    ASSERT_EQ(detailPrinted.size(), companies.size());
    for (const QString& company : companies) {
        SCOPED_TRACE(company.toStdString());
        const bool none = std::find(withoutOrders.begin(), withoutOrders.end(), company) !=
                          withoutOrders.end();
        EXPECT_EQ(detailPrinted[company], none);
        EXPECT_EQ(groupPrinted[company] > 0, !none);
    }
    // Every customer's number and company reach the page, in customer order.
    std::vector<QString> printed;
    for (const RecordingFilter::Text& t : filter.texts)
        if (At(t.x, 127 + Px(64)) && (printed.empty() || printed.back() != t.text))
            printed.push_back(t.text);
    EXPECT_EQ(printed, companies);
}

// An order's number and sale date print on its first item row and on the first item row of a
// page its items continue on, and on no other row.
TEST_F(MasterDetailExample, OrderNumberOnlyOnTheFirstItemRowOfAnOrderOrPage)
{
    RecordingFilter filter;
    Run(report, &filter);
    struct Row {
        int page;
        long double y;
        QString itemNo;
        QString orderNo, saleDate;
    };
    std::vector<Row> rows;
    const long double itemColumn = 127 + Px(360), orderColumn = 127 + Px(176),
                      dateColumn = 127 + Px(256);
    for (const RecordingFilter::Text& t : filter.texts)
        // The page header's title is centred on the same column.
        if (At(t.x, itemColumn) && t.y >= 127 + Px(57) && !t.text.isEmpty() &&
            t.text != QLatin1String("Item No."))
            rows.push_back({t.page, t.y, t.text, {}, {}});
    for (const RecordingFilter::Text& t : filter.texts)
        for (Row& row : rows)
            if (row.page == t.page && row.y == t.y) {
                if (At(t.x, orderColumn))
                    row.orderNo = t.text;
                else if (At(t.x, dateColumn))
                    row.saleDate = t.text;
            }
    ASSERT_FALSE(rows.empty());
    int continued = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool firstOfOrder = row.itemNo == QLatin1String("1");
        const bool firstOnPage = i == 0 || rows[i - 1].page != row.page;
        SCOPED_TRACE("page " + std::to_string(row.page) + " item " + row.itemNo.toStdString());
        EXPECT_EQ(!row.orderNo.isEmpty(), firstOfOrder || firstOnPage);
        EXPECT_EQ(!row.saleDate.isEmpty(), firstOfOrder || firstOnPage);
        continued += firstOnPage && !firstOfOrder;
    }
    EXPECT_GT(continued, 0) << "no order's items continue on a new page";
    // The order numbers shown are the customers' orders, each once where it starts.
    std::vector<QString> starts;
    for (const Row& row : rows)
        if (row.itemNo == QLatin1String("1"))
            starts.push_back(row.orderNo);
    EXPECT_EQ(starts, SqlColumn(QStringLiteral(
                          "select o.OrderNo from orders o join customer c on o.CustNo = c.CustNo "
                          "where c.CustNo <= 1354 and exists "
                          "(select 1 from items i where i.OrderNo = o.OrderNo) "
                          "order by o.CustNo, o.OrderNo")));
}

// Item rows are shaded alternately, the first row of a run light, and the shade carries over
// to the next run as the form keeps it.
TEST_F(MasterDetailExample, ItemRowsShadeAlternately)
{
    auto* shade = form->findChild<TVmShape*>(QStringLiteral("VmShapeGray"));
    ASSERT_TRUE(shade);
    const QColor light(0xF0, 0xF0, 0xF0), dark(0xE0, 0xE0, 0xE0);
    std::vector<QColor> colors;
    Observe(items, [&](bool) { colors.push_back(shade->Brush()->Color()); });
    Run(report, nullptr);
    ASSERT_GT(colors.size(), 10u);
    for (size_t i = 0; i < colors.size(); ++i)
        ASSERT_EQ(colors[i], i % 2 == 0 ? light : dark) << "row " << i;
    const QColor last = colors.back();
    colors.clear();
    Run(report, nullptr);
    ASSERT_FALSE(colors.empty());
    EXPECT_NE(colors.front(), last);
}
