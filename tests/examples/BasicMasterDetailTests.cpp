// The basic master/detail example: customers in company order, each followed by its orders
// under a line per payment terms and by the total of the orders' item totals.
#include "tests/examples/ExampleFixture.h"


namespace {

// What one customer's block printed.
struct CustomerBlock {
    QString company;
    std::vector<QString> terms;
    int orders = 0;
    std::vector<QString> totals;
};

// Splits the texts of a run into customer blocks by the column each text stands in: company,
// terms, order number, items total, customer total. The column header at the top of every page
// is left out.
std::vector<CustomerBlock> Blocks(const RecordingFilter& filter)
{
    const long double margin = 127;
    std::vector<CustomerBlock> blocks;
    for (const RecordingFilter::Text& t : filter.texts) {
        if (t.y < margin + Px(23) || t.text.isEmpty())
            continue;
        const long double column = t.x - margin;
        if (column < Px(100)) {
            blocks.push_back({t.text, {}, 0, {}});
            continue;
        }
        if (blocks.empty()) {
            ADD_FAILURE() << "text before the first customer: " << t.text.toStdString();
            continue;
        }
        CustomerBlock& block = blocks.back();
        if (column < Px(200))
            block.terms.push_back(t.text);
        else if (column < Px(300))
            ++block.orders;
        else if (column > Px(500))
            block.totals.push_back(t.text);
    }
    return blocks;
}

}  // namespace

class BasicMasterDetail : public ExampleFixture {};

// Every customer shows one line per payment terms of its orders and exactly one total, which
// restarts for the next customer: the totals equal SQL's per customer, also for customers
// without orders and for those whose orders run onto the next page.
TEST_F(BasicMasterDetail, GroupLinesAndTotalsPerCustomerEqualSql)
{
    TVellum* report = Load("basicmd");
    RecordingFilter filter;
    Run(report, &filter);
    const std::vector<CustomerBlock> blocks = Blocks(filter);

    vp::Query expected;
    expected.SetDatabaseName(QStringLiteral("DBDEMOS"));
    expected.SetSQL(QStringLiteral(
        "select c.Company,"
        " (select group_concat(Terms, '|') from"
        "   (select distinct Terms from ORDERS o where o.CustNo = c.CustNo order by Terms)),"
        " (select count(*) from ORDERS o where o.CustNo = c.CustNo),"
        " (select coalesce(sum(ItemsTotal), 0) from ORDERS o where o.CustNo = c.CustNo)"
        " from CUSTOMER c order by c.Company"));
    expected.Open();
    size_t n = 0;
    int twoTerms = 0, withoutOrders = 0;
    for (expected.First(); !expected.Eof(); expected.Next(), ++n) {
        ASSERT_LT(n, blocks.size());
        const CustomerBlock& block = blocks[n];
        const QString company = expected.Fields(0)->AsString();
        SCOPED_TRACE(company.toStdString());
        EXPECT_EQ(block.company, company);
        const QString terms = expected.Fields(1)->AsString();
        std::vector<QString> termLines;
        for (const QString& t : terms.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            termLines.push_back(t);
        EXPECT_EQ(block.terms, termLines);
        EXPECT_EQ(block.orders, expected.Fields(2)->AsInteger());
        EXPECT_EQ(block.totals, std::vector<QString>{vp::FormatFloat(
                                    QStringLiteral("$,###.00"), expected.Fields(3)->AsFloat())});
        twoTerms += termLines.size() == 2;
        withoutOrders += termLines.empty();
    }
    EXPECT_EQ(n, blocks.size());
    // The cases the design is about are in the data.
    EXPECT_GT(twoTerms, 0);
    EXPECT_GT(withoutOrders, 0);
    EXPECT_GT(filter.pages, 1);
}

// A customer's orders under two payment terms: two group lines, then one total, and the next
// customer's total counts only its own orders.
TEST_F(BasicMasterDetail, TwoTermsGiveTwoGroupLinesAndOneTotal)
{
    TVellum* report = Load("basicmd");
    RecordingFilter filter;
    Run(report, &filter);
    const std::vector<CustomerBlock> blocks = Blocks(filter);
    auto two = std::find_if(blocks.begin(), blocks.end(),
                            [](const CustomerBlock& b) { return b.terms.size() == 2; });
    ASSERT_NE(two, blocks.end());
    ASSERT_NE(two + 1, blocks.end());
    const auto sum = [](const QString& company) {
        vp::Query q;
        q.SetDatabaseName(QStringLiteral("DBDEMOS"));
        q.SetSQL(QStringLiteral("select coalesce(sum(o.ItemsTotal), 0) from ORDERS o join CUSTOMER c "
                                "on o.CustNo = c.CustNo where c.Company = :Company"));
        q.ParamByName(QStringLiteral("Company"))->SetAsString(company);
        q.Open();
        return vp::FormatFloat(QStringLiteral("$,###.00"), q.Fields(0)->AsFloat());
    };
    EXPECT_EQ(two->totals, std::vector<QString>{sum(two->company)});
    EXPECT_EQ((two + 1)->totals, std::vector<QString>{sum((two + 1)->company)});
}
