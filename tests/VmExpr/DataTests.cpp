// Fields of in-memory datasets, and totals over records.

#include "tests/VmExpr/ExprTestSupport.h"

#include "platform/data/MemoryDataSet.h"

#include <QDate>

namespace {

// Two in-memory datasets are built fresh for each test. Customer has one column of each field kind
// plus some odd names, and orders has one row that shares the column Name.
class DataTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        customer.SetName(QStringLiteral("Customer"));
        customer.AddColumn(QStringLiteral("Name"), vp::FieldKind::String, 20);
        customer.AddColumn(QStringLiteral("Qty"), vp::FieldKind::Integer);
        customer.AddColumn(QStringLiteral("Price"), vp::FieldKind::Float);
        customer.AddColumn(QStringLiteral("Net-Price"), vp::FieldKind::Currency);
        customer.AddColumn(QStringLiteral("Paid"), vp::FieldKind::Boolean);
        customer.AddColumn(QStringLiteral("Born"), vp::FieldKind::Date);
        customer.AddColumn(QStringLiteral("Notes"), vp::FieldKind::Memo);
        // This is a string column named Date. In brackets it reads the field, while a bare DATE
        // stays the date function, as the end of FieldsResolveByNameAndDataset checks.
        customer.AddColumn(QStringLiteral("Date"), vp::FieldKind::String, 10);
        customer.AppendRow({QStringLiteral("Ann"), 1, 2.5, 2.0, true, QDate(1990, 3, 4), QStringLiteral("memo"),
                            QStringLiteral("field")});
        // Bob and Cy leave some columns null through empty QVariants; Cy's null Born is what
        // NullsReadAsEmptyValues reads.
        customer.AppendRow({QStringLiteral("Bob"), 2, 4.0, 3.5, false, QDate(1985, 12, 31), QVariant(), QVariant()});
        customer.AppendRow({QStringLiteral("Cy"), 3, 0.5, 0.25, true, QVariant(), QVariant(), QVariant()});
        customer.Open();

        orders.SetName(QStringLiteral("Orders"));
        orders.AddColumn(QStringLiteral("Name"), vp::FieldKind::String);
        orders.AddColumn(QStringLiteral("Total"), vp::FieldKind::Float);
        orders.AppendRow({QStringLiteral("order-1"), 10.0});
        orders.Open();

        // Orders comes first, so an unqualified name found in both, like Name, resolves to orders
        // ("order-1"), while Qty or Price exist only in customer and still resolve there.
        datasets = {&orders, &customer};
    }

    TVmEvResult Eval(const char* text) { return Evaluate(QString::fromUtf8(text), &datasets); }

    vp::MemoryDataSet customer;
    vp::MemoryDataSet orders;
    TVmDataSetList datasets;
};

TEST_F(DataTest, FieldsResolveByNameAndDataset)
{
    // On Ann's record Qty is 1 and Price 2.5, so Qty * Price gives the float 2.5, and 1 - 2.0 with
    // the currency field is also a float. COPY takes "An" from Ann, and adding the number 2
    // appends its text.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Qty * Price", "F:2.5"},
        {"Qty + 1", "I:2"},
        {"Qty - [Net-Price]", "F:-1"},
        {"Qty - [Net-Price] + 1", "F:0"},
        {"Paid", "B:True"},
        {"Born", "S:3/4/1990"},
        {"Name", "S:order-1"},             // the first dataset of the list that has the field
        {"Customer.Name", "S:Ann"},
        {"[customer.NAME]", "S:Ann"},
        {"orders.name", "S:order-1"},
        {"Customer.Total", "E:Unknown function : CUSTOMER.TOTAL"},
        {"Nobody.Name", "E:Unknown function : NOBODY.NAME"},
        {"[Notes]", "E:Field Notes is of unknown type"},
        {"Notes", "E:Invalid use of NOT"},  // read as "not ES"
        {"[Date]", "S:field"},
        {"IF(Paid, Name + ':' + STR(Qty), '-')", "S:order-1:1"},
        {"COPY([Customer.Name], 1, 2) + [Net-Price]", "S:An2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Shown(Eval(c.text)), c.shown);
    }
    // A bare DATE is the function giving today's date, not the Date column read in brackets above.
    EXPECT_EQ(Eval("DATE").Text(), vp::DateToStr(QDate::currentDate()));
}

TEST_F(DataTest, ACompiledExpressionFollowsTheCursorAndReopens)
{
    TVmEvaluator e;
    e.DatasetList = &datasets;
    // The expression is compiled once, and each Compute reads the dataset's current record, so
    // moving the cursor changes the result without recompiling.
    e.Compile(QStringLiteral("Customer.Name + ' ' + STR(Qty * 10)"));
    EXPECT_EQ(Shown(e.Compute()), "S:Ann 10");
    customer.Next();
    EXPECT_EQ(Shown(e.Compute()), "S:Bob 20");
    // Default fields may be new objects after a reopen; the expression reads them anyway.
    customer.Close();
    customer.Open();
    EXPECT_EQ(Shown(e.Compute()), "S:Ann 10");
    customer.Next();
    customer.Next();
    EXPECT_EQ(Shown(e.Compute()), "S:Cy 30");
}

TEST_F(DataTest, NullsReadAsEmptyValues)
{
    customer.Next();
    customer.Next();
    // Cy's Born is null and reads as an empty string, so concatenating '|' leaves only "S:|".
    EXPECT_EQ(Shown(Eval("[Customer.Born] + '|'")), "S:|");
}

// Totals run once per record; printing in between never changes them.
TEST_F(DataTest, TotalsOverRecords)
{
    // Each case gives the value after accumulating Ann, Bob and then Cy, and the value after
    // ClearTotals. For example AVERAGE(Qty) runs 1, (1+2)/2 = 1.5, then 6/3 = 2, and the IF case
    // turns to 'big' once the sum reaches 3.
    struct Case {
        const char* text;
        const char* afterEach[3];
        const char* cleared;
    } cases[] = {
        {"SUM(Qty)", {"I:1", "I:3", "I:6"}, "I:0"},
        {"AVERAGE(Qty)", {"F:1", "F:1.5", "F:2"}, "F:0"},
        {"COUNT", {"I:1", "I:2", "I:3"}, "I:0"},
        {"MAX(Qty)", {"I:1", "I:2", "I:3"}, "I:0"},
        {"MIN(Qty)", {"I:1", "I:1", "I:1"}, "I:0"},
        {"MIN(Paid)", {"B:True", "B:False", "B:False"}, "I:0"},
        {"MAX(Paid)", {"B:True", "B:True", "B:True"}, "I:0"},
        {"MAX(Customer.Name)", {"S:Ann", "S:Bob", "S:Cy"}, "I:0"},
        {"SUM(Price)", {"F:2.5", "F:6.5", "F:7"}, "I:0"},
        {"SUM(Customer.Name)", {"E:", "E:", "E:"}, "I:0"},
        {"SUM(Qty) * 2 + COUNT", {"I:3", "I:8", "I:15"}, "I:0"},
        {"SUM(1, 2)", {"I:0", "I:0", "I:0"}, "I:0"},
        {"IF(SUM(Qty) > 2, 'big', 'small')", {"S:small", "S:big", "S:big"}, "S:small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TVmEvaluator e;
        e.DatasetList = &datasets;
        e.Compile(QString::fromUtf8(c.text));
        EXPECT_TRUE(e.HasTotals());
        customer.First();
        for (int i = 0; i < 3; ++i) {
            e.AccumulateRecord();
            EXPECT_EQ(Shown(e.Compute()), c.afterEach[i]);
            // Computing twice after one accumulation must give the same value, because only
            // AccumulateRecord adds to the totals.
            EXPECT_EQ(Shown(e.Compute()), c.afterEach[i]);
            customer.Next();
        }
        e.ClearTotals();
        // After ClearTotals most cases read the integer 0, AVERAGE reads a float 0, and the IF
        // case falls back to 'small'.
        EXPECT_EQ(Shown(e.Compute()), c.cleared);
    }
}

TEST_F(DataTest, AggregatesMixIntegersAndFloats)
{
    // Over Qty 1, 2 and 3, the first case sums 1 + 0.5 + 3 = 4.5. The second case's maximum is 3
    // but shows as a float because 2.5 took part, and with the string 'x' in place of 2 the
    // maximum stays the integer 3.
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"SUM(IF(Qty = 2, 0.5, Qty))", "F:4.5"},
        {"MAX(IF(Qty = 2, 2.5, Qty))", "F:3"},
        {"MIN(IF(Qty = 1, 1.5, Qty))", "F:1.5"},
        {"SUM(IF(Qty = 1, 1.5, Qty))", "F:6.5"},
        {"MAX(IF(Qty = 2, 'x', Qty))", "I:3"},
        {"AVERAGE(Customer.Name)", "E:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TVmEvaluator e;
        e.DatasetList = &datasets;
        e.Compile(QString::fromUtf8(c.text));
        for (customer.First(); !customer.Eof(); customer.Next())
            e.AccumulateRecord();
        EXPECT_EQ(Shown(e.Compute()), c.result);
    }
}

TEST_F(DataTest, AverageBeforeAnyClearIsTheIntegerZero)
{
    // The first Compute comes before any ClearTotals. The second shows that clearing turns the
    // average into a float zero.
    TVmEvaluator e;
    e.Compile(QStringLiteral("AVERAGE(1)"));
    EXPECT_EQ(Shown(e.Compute()), "I:0");
    e.ClearTotals();
    EXPECT_EQ(Shown(e.Compute()), "F:0");
    // An expression without aggregates evaluates without an error and compiles without totals.
    EXPECT_FALSE(Evaluate(QStringLiteral("1 + 2")).ValueKind == evkError);
    TVmEvaluator plain;
    plain.Compile(QStringLiteral("1 + 2"));
    EXPECT_FALSE(plain.HasTotals());
    // A new compilation starts its totals afresh.
    e.AccumulateRecord();
    // The record accumulated under the old expression does not carry over into COUNT, which reads
    // 0.
    e.Compile(QStringLiteral("COUNT"));
    EXPECT_EQ(Shown(e.Compute()), "I:0");
}

}  // namespace
