// The mailing label example (expression memo): five lines per customer in customer number
// order, ten labels down each of two columns, twenty to a page.
#include "tests/examples/ExampleFixture.h"

#include <cmath>
#include <map>

namespace {

// A label's position is that of its first text; its lines are the texts that fall in its cell, in
// print order.
struct Label {
    long double left = 0, top = 0;
    std::vector<QString> lines;
};

}  // namespace

class MailingLabels : public ExampleFixture {};

TEST_F(MailingLabels, FiveLinesPerCustomerTwentyToAPageDownTwoColumns)
{
    TVellum* report = Load("exprmemo");
    RecordingFilter filter;
    Run(report, &filter);

    // The labels in the order they fill the pages: down the first column, then the second.
    const long double margin = 127, columnWidth = (2159 - 2 * margin) / 2;
    std::map<std::tuple<int, int, int>, Label> placed;
    for (const RecordingFilter::Text& t : filter.texts) {
        const int column = int((t.x - margin) / columnWidth);
        // Rows are 96 pixels high; a text 8 pixels into row 3 still divides down to row 3.
        const int row = int((t.y - margin) / Px(96));
        // The key (page, column, row) orders the map down the first column, then the second, page
        // by page, which is the order customers fill the labels.
        Label& label = placed[{t.page, column, row}];
        if (label.lines.empty())
            label = {t.x, t.y, {}};
        label.lines.push_back(t.text);
    }

    vp::Query customers;
    customers.SetDatabaseName(QStringLiteral("DBDEMOS"));
    customers.SetSQL(QStringLiteral("SELECT Company, Addr1, Addr2, City, State, Zip, Country FROM CUSTOMER ORDER BY CustNo"));
    customers.Open();
    struct Case {
        const char* name;
        std::function<bool(const Label&)> holds;
        int seen = 0;
    };
    Case cases[] = {
        {"empty second address line", [](const Label& l) { return l.lines[2].isEmpty(); }},
        {"second address line", [](const Label& l) { return !l.lines[2].isEmpty(); }},
        {"city, state and zip", [](const Label& l) { return l.lines[3].contains(QLatin1String(", ")); }},
        {"city and zip, no state", [](const Label& l) { return !l.lines[3].contains(QLatin1Char(',')); }},
    };
    auto label = placed.begin();
    int n = 0;
    // The map is walked alongside the customers, one label per record.
    for (customers.First(); !customers.Eof(); customers.Next(), ++label, ++n) {
        ASSERT_NE(label, placed.end()) << "no label for customer " << n;
        const auto [page, column, row] = label->first;
        SCOPED_TRACE(customers.Fields(0)->AsString().toStdString());
        // For n = 25: page 2, column 25 % 20 / 10 = 0, and row 5.
        EXPECT_EQ(page, 1 + n / 20);
        EXPECT_EQ(column, n % 20 / 10);
        EXPECT_EQ(row, n % 10);
        EXPECT_NEAR(double(label->second.left), double(margin + column * columnWidth + Px(8)), 1.0);
        EXPECT_NEAR(double(label->second.top), double(margin + row * Px(96) + Px(8)), 1.0);
        const auto field = [&customers](int i) { return customers.Fields(i)->AsString(); };
        const QString state = field(4);
        const std::vector<QString> expected{
            field(0), field(1), field(2),
            field(3) + (state.isEmpty() ? QString() : QStringLiteral(", ")) + state + QLatin1Char(' ') + field(5),
            field(6)};
        ASSERT_EQ(label->second.lines, expected);
        for (Case& c : cases)
            c.seen += c.holds(label->second);
    }
    // Leftover labels would mean more labels than customers.
    EXPECT_EQ(label, placed.end());
    EXPECT_EQ(n, 60);
    EXPECT_EQ(filter.pages, 3);
    // Each case must occur at least once, so the data exercises both sides of each line's
    // formatting.
    for (const Case& c : cases)
        EXPECT_GT(c.seen, 0) << "no label with " << c.name;
}
