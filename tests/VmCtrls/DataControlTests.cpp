/*
 * Runs reports over the DBDEMOS database and in-memory data sets and checks the texts each
 * data-aware control hands to the recording filter. The cases cover masks on field values, memo
 * and merged-expression lines, system data such as page numbers and dates, totals that reset per
 * group or sub-detail, and expression errors. Each test builds bands and labels on the fixture's
 * report, runs once, then picks texts out by x position (the left margin of 100 plus the label's
 * left) and, where needed, by page. Totals are compared with the sums SQL computes on the same
 * rows, and several tests confirm a run leaves design captions and lines as they were.
 */
#include "tests/VmCtrls/CtrlsFixture.h"

#include "library/VmCtrls/VmExprMemo_p.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"

#include <QDateTime>

#include <map>

namespace {

// The texts of the filter whose label stood at `x` (page units from the paper's edge).
std::vector<QString> Column(const RecordingFilter& filter, long double x, int page = 0)
{
    std::vector<QString> out;
    for (const auto& t : filter.texts)
        if (t.x == x && (page == 0 || t.page == page))
            out.push_back(t.text);
    return out;
}

}  // namespace

// Reports on the demo database behind the DBDEMOS alias.
class DemoReport : public CtrlsFixture {
protected:
    vp::Query* NewQuery(const char* name, const char* sql)
    {
        auto* query = new vp::Query(form.get());
        query->SetName(QString::fromLatin1(name));
        query->SetDatabaseName(QStringLiteral("DBDEMOS"));
        query->SetSQL(QString::fromLatin1(sql));
        query->Open();
        return query;
    }

    template <class Label>
    Label* AddText(TVmCustomBand* band, const char* name, long double left)
    {
        auto* label = AddLabel<Label>(band, name, left, 0, 300, 40);
        // With AutoSize off the label keeps the 300 by 40 box it was given.
        label->SetAutoSize(false);
        return label;
    }
};

TEST_F(DemoReport, MasksFollowTheFieldKind)
{
    vp::Query* orders = NewQuery("Orders",
                                 "select OrderNo, SaleDate, AmountPaid, PO from ORDERS "
                                 "where OrderNo in (1003, 1006) order by OrderNo");
    report->SetDataSet(orders);
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    struct FieldCase {
        const char* field;
        const char* mask;
        std::vector<QString> expected;
    };
    // Each label stands 300 units right of the last, so its texts come out at x = 100 + 300 × i.
    // The float column gets a currency mask and the date columns date pictures.
    const FieldCase columns[] = {
        {"AmountPaid", "$,###.00", {"$13,156.22", "$15,754.15"}},
        {"SaleDate", "mmmm d, yyyy", {"January 2, 1995", "August 25, 1993"}},
        {"SaleDate", "dd/mm/yy", {"02/01/95", "25/08/93"}},
        {"PO", "$,###.00", {}},  // a string field ignores its mask: filled in below
        {"NoSuchField", "", {"", ""}},
    };
    int i = 0;
    for (const FieldCase& c : columns) {
        const QByteArray name = "Text" + QByteArray::number(i);
        auto* text = AddText<TVmDBText>(detail, name.constData(), 300 * i);
        text->SetDataSet(orders);
        text->SetDataField(QString::fromLatin1(c.field));
        text->SetMask(QString::fromLatin1(c.mask));
        ++i;
    }
    // Reads the PO texts from the query itself, so that column expects whatever the field displays
    // for the two orders, unmasked.
    orders->First();
    std::vector<QString> po{orders->FieldByName(QStringLiteral("PO"))->DisplayText()};
    orders->Next();
    po.push_back(orders->FieldByName(QStringLiteral("PO"))->DisplayText());

    Run();

    i = 0;
    for (const FieldCase& c : columns) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Column(filter, 100 + 300 * i), c.expected.empty() ? po : c.expected);
        ++i;
    }
    // The design surface shows the field names again after the run.
    EXPECT_EQ(qobject_cast<TVmDBText*>(detail->Controls(0))->Caption(), QStringLiteral("AmountPaid"));
}

TEST_F(DemoReport, MemoFieldsPrintAsLinesAndStretch)
{
    // The memo value holds a CR LF and a lone LF, each one break, so it prints as three lines on
    // page 1.
    auto* notes = vmbuild::AddMemoryData(form.get(), "Notes", {{"Text", vp::FieldKind::Memo}},
                                         {{QStringLiteral("first\r\nsecond\nthird")}});
    report->SetDataSet(notes);
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    auto* text = AddLabel<TVmDBText>(detail, "Memo", 0, 0, 800, 40);
    text->SetDataSet(notes);
    text->SetDataField(QStringLiteral("Text"));
    text->SetAutoStretch(true);

    Run();

    EXPECT_EQ(filter.TextsOn(1), (std::vector<QString>{"first", "second", "third"}));
}

TEST_F(DemoReport, SystemDataOnTwoPages)
{
    vp::Query* orders = NewQuery("Orders", "select OrderNo from ORDERS order by OrderNo limit 6");
    report->SetDataSet(orders);
    report->SetReportTitle(QStringLiteral("Orders"));
    TVmBand* header = AddBand("Header", rbPageHeader, 50);
    auto* page = AddText<TVmSysData>(header, "PageNo", 0);
    page->SetText(QStringLiteral("Page "));
    page->SetData(vmsPageNumber);
    EXPECT_EQ(page->Caption(), QStringLiteral("Page (Page#)"));
    auto* title = AddText<TVmSysData>(header, "Title", 300);
    title->SetData(vmsReportTitle);
    auto* date = AddText<TVmSysData>(header, "Date", 600);
    date->SetData(vmsDate);
    // Usable height 2770 less the 50 header leaves 2720, room for three 900-high details (2700),
    // so six orders need two pages.
    TVmBand* detail = AddBand("Detail", rbDetail, 900);  // three records a page
    auto* number = AddText<TVmSysData>(detail, "DetailNo", 0);
    number->SetData(vmsDetailNo);
    auto* count = AddText<TVmSysData>(detail, "Count", 300);
    count->SetText(QStringLiteral("of "));
    count->SetData(vmsDetailCount);

    Run();

    ASSERT_EQ(filter.pages, 2);
    EXPECT_EQ(Column(filter, 100, 1)[0], QStringLiteral("Page 1"));
    EXPECT_EQ(Column(filter, 100, 2)[0], QStringLiteral("Page 2"));
    EXPECT_EQ(Column(filter, 400, 2)[0], QStringLiteral("Orders"));
    // The label at 600 prints at x 700: today's date at midnight in the "c" format.
    EXPECT_EQ(Column(filter, 700, 1)[0],
              vp::FormatDateTime(QStringLiteral("c"), QDateTime(QDate::currentDate(), QTime(0, 0))));
    // On page 2, x 100 holds the header's page number followed by the detail numbers of that
    // page's records, 4 to 6.
    EXPECT_EQ(Column(filter, 100, 2),
              (std::vector<QString>{"Page 2", "4", "5", "6"}));
    // On page 1, x 400 holds the title, then "of " and the detail count of 6 on each record.
    EXPECT_EQ(Column(filter, 400, 1),
              (std::vector<QString>{"Orders", "of 6", "of 6", "of 6"}));
}

// "Page N of M" and PAGECOUNT show the exact total on every page, from the first; the design
// surface names the kind.
TEST_F(DemoReport, PageOfPagesShowsTheTotal)
{
    vp::Query* orders = NewQuery("Orders", "select OrderNo from ORDERS order by OrderNo limit 7");
    report->SetDataSet(orders);
    AddBand("Detail", rbDetail, 900);  // three records a page: seven orders make three pages
    TVmBand* footer = AddBand("Footer", rbPageFooter, 50);
    auto* pages = AddText<TVmSysData>(footer, "Pages", 0);
    pages->SetText(QStringLiteral("Page "));
    pages->SetData(vmsPageOfPages);
    EXPECT_EQ(pages->Caption(), QStringLiteral("Page (Page# of #)"));
    auto* expr = AddText<TVmExpr>(footer, "Expr", 300);
    expr->SetExpression(QStringLiteral("PAGECOUNT - PAGENUMBER"));
    // Both controls need the final page count, so page 1 already shows the total of 3, and
    // PAGECOUNT - PAGENUMBER gives 2, 1 and 0 down the pages.
    EXPECT_TRUE(expr->UsesPageTotal());
    EXPECT_TRUE(pages->UsesPageTotal());

    Run();

    ASSERT_EQ(filter.pages, 3);
    EXPECT_EQ(Column(filter, 100), (std::vector<QString>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    EXPECT_EQ(Column(filter, 400), (std::vector<QString>{"2", "1", "0"}));
    EXPECT_EQ(pages->Caption(), QStringLiteral("Page (Page# of #)"));
}

// Totals per order restart after each footer with ResetAfterPrint and run on without it;
// both agree with what SQL computes on the same data.
TEST_F(DemoReport, GroupedTotals)
{
    vp::Query* items = NewQuery("Items",
                                "select OrderNo, ItemNo, Qty from ITEMS where OrderNo < 1020 "
                                "order by OrderNo, ItemNo");
    report->SetDataSet(items);
    auto* group = new TVmGroup(form.get());
    group->SetName(QStringLiteral("ByOrder"));
    group->SetParent(report);
    group->SetExpression(QStringLiteral("Items.OrderNo"));
    group->Size()->SetHeight(0);
    // Group and detail are 0 high, so only the footer's two totals print texts, one pair per
    // order.
    TVmBand* detail = AddBand("Detail", rbDetail, 0);
    Q_UNUSED(detail);
    TVmBand* footer = AddBand("GroupFooter", rbGroupFooter, 50);
    group->SetFooterBand(footer);
    auto* perOrder = AddText<TVmExpr>(footer, "PerOrder", 0);
    perOrder->SetExpression(QStringLiteral("SUM(Items.Qty)"));
    // PerOrder is cleared after each footer print and shows one order's sum; Running keeps adding
    // across all orders.
    perOrder->SetResetAfterPrint(true);
    auto* running = AddText<TVmExpr>(footer, "Running", 300);
    running->SetExpression(QStringLiteral("SUM(Items.Qty)"));
    running->SetMask(QStringLiteral("#,##0"));

    Run();

    vp::Query sums;
    sums.SetDatabaseName(QStringLiteral("DBDEMOS"));
    sums.SetSQL(QStringLiteral("select OrderNo, sum(Qty) as Total from ITEMS where OrderNo < 1020 "
                               "group by OrderNo order by OrderNo"));
    sums.Open();
    std::vector<QString> perOrderSql, runningSql;
    long long total = 0;
    // Builds the expected columns from SQL: each order's sum, and the cumulative total after each
    // order.
    for (sums.First(); !sums.Eof(); sums.Next()) {
        const int qty = sums.FieldByName(QStringLiteral("Total"))->AsInteger();
        total += qty;
        perOrderSql.push_back(QString::number(qty));
        runningSql.push_back(QString::number(total));
    }
    // Requires more than three groups, so a total that failed to reset would differ from the SQL
    // sums after the first.
    ASSERT_GT(perOrderSql.size(), 3u);
    EXPECT_EQ(Column(filter, 100), perOrderSql);
    EXPECT_EQ(Column(filter, 400), runningSql);
    EXPECT_EQ(perOrder->Caption(), QStringLiteral("SUM(Items.Qty)"));
}

TEST_F(DemoReport, ExpressionResultsAndErrors)
{
    TVmBand* title = AddBand("Title", rbTitle, 300);
    struct Case {
        const char* expression;
        const char* mask;
        const char* expected;  // null: any non-empty message
    };
    const Case cases[] = {
        {"1 < 2", "", "True"},
        {"7 / 2", "0.00", "3.50"},
        {"1234567", "#,##0", "1,234,567"},
        {"'text'", "", "text"},
        {"1 +", "", nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QByteArray name = "Expr" + QByteArray::number(i);
        // Each expression sits 40 below the last, so with the top margin its texts print at y =
        // 100 + 40 × i.
        auto* expr = AddLabel<TVmExpr>(title, name.constData(), 0, 40 * i, 800, 40);
        expr->SetExpression(QString::fromLatin1(c.expression));
        expr->SetMask(QString::fromLatin1(c.mask));
        ++i;
    }
    auto* none = AddLabel<TVmExpr>(title, "Empty", 0, 250, 800, 40);
    // An expression label with no expression shows (none) on the design surface.
    EXPECT_EQ(none->Caption(), QStringLiteral("(none)"));

    Run();

    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::vector<QString> texts;
        for (const auto& t : filter.texts)
            if (t.y == 100 + 40 * i && t.x == 100 && !t.text.isEmpty())
                texts.push_back(t.text);
        ASSERT_FALSE(texts.empty());
        if (c.expected) {
            EXPECT_EQ(texts.back(), QString::fromLatin1(c.expected));
        }
        ++i;
    }
}

// Parts in braces are merged; malformed braces stay as text and never stop the extraction.
TEST(Merger, ExtractsAndMergesParts)
{
    TVmMerger merger;
    merger.SourceLines = QStringList{
        QStringLiteral("{'City'}{IF(1=1, ', ', '')}{'ST'} {12345}"),
        QStringLiteral("Dear {'Smith'},"),
        QStringLiteral("} odd {} and { open"),
        QStringLiteral("{1+}x{2*3}"),
        QStringLiteral("no parts"),
    };
    merger.ExtractParts();
    ASSERT_TRUE(merger.IsPrepared);
    // Four parts on the first line, one on the second, none on the third and two on the fourth
    // make seven.
    ASSERT_EQ(merger.Parts.size(), 7u);
    // With its four parts lifted out, the first template line keeps only the space between {'ST'}
    // and {12345}.
    EXPECT_EQ(merger.TemplateLines.at(0), QStringLiteral(" "));
    EXPECT_EQ(merger.Parts[3]->InsertPos, 2);
    // The line with stray, empty and unclosed braces yields no parts and stays exactly as written.
    EXPECT_EQ(merger.TemplateLines.at(2), QStringLiteral("} odd {} and { open"));
    merger.MergeValues();
    // {1+} does not parse and merges as empty, and {2*3} gives 6, so that line reads x6.
    EXPECT_EQ(merger.MergedText(),
              (QStringList{QStringLiteral("City, ST 12345"), QStringLiteral("Dear Smith,"),
                           QStringLiteral("} odd {} and { open"), QStringLiteral("x6"),
                           QStringLiteral("no parts")}));
}

TEST_F(DemoReport, ExpressionMemoMergesFieldsAndDropsBlankLines)
{
    auto* people = vmbuild::AddMemoryData(
        form.get(), "People",
        {{"Name", vp::FieldKind::String, 20}, {"Address2", vp::FieldKind::String, 20}},
        {{QStringLiteral("Smith"), QString()}, {QStringLiteral("Jones"), QStringLiteral("Suite 5")}});
    report->SetDataSet(people);
    TVmBand* detail = AddBand("Detail", rbDetail, 300);
    auto* memo = AddLabel<TVmExprMemo>(detail, "Letter", 0, 0, 800, 300);
    const QStringList design{QStringLiteral("Dear {People.Name},"),
                             QStringLiteral("{People.Address2}"), QStringLiteral(" {People.Address2}"),
                             QStringLiteral("end")};
    memo->SetLines(design);
    // With blank lines removed, Smith's empty Address2 line is dropped, but the line with a
    // leading space merges to " " and is kept, as the expected texts show.
    memo->SetRemoveBlankLines(true);

    Run();

    std::vector<QString> texts;
    for (const auto& t : filter.texts)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<QString>{"Dear Smith,", " ", "end", "Dear Jones,", "Suite 5",
                                           " Suite 5", "end"}));
    // The design lines are unchanged by the merge.
    EXPECT_EQ(memo->Lines(), design);
}

// An auto-sized, right-justified field keeps its right edge however long each value is.
TEST_F(DemoReport, AutoSizedFieldKeepsItsRightEdgeOverRecords)
{
    std::vector<std::vector<QVariant>> rows;
    for (const char* name : {"a", "a much longer name", "mid", "x", "another rather long one"})
        rows.push_back({QString::fromLatin1(name)});
    auto* names =
        vmbuild::AddMemoryData(form.get(), "Names", {{"Name", vp::FieldKind::String, 40}}, rows);
    report->SetDataSet(names);
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    auto* text = AddLabel<TVmDBText>(detail, "Name", 300, 0, 500, 40);
    text->SetAlignment(taRightJustify);
    text->SetDataSet(names);
    text->SetDataField(QStringLiteral("Name"));
    // Right edge in page coordinates: 100 margin + 300 left + 500 width = 900. A right-justified
    // text is placed at its right edge, so every record's x stays 900 whatever its width.
    const long double right = 100 + text->Size()->Left() + text->Size()->Width();

    Run();

    ASSERT_EQ(filter.texts.size(), 5u);
    for (const auto& t : filter.texts) {
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_NEAR(double(t.x), double(right), 1e-9);
    }
}

// Picture letters of date masks: an m right after h or hh means minutes.
TEST_F(DemoReport, DateTimeMasks)
{
    auto* times = vmbuild::AddMemoryData(form.get(), "Times", {{"At", vp::FieldKind::DateTime}},
                                         {{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))}});
    report->SetDataSet(times);
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    struct Case {
        const char* mask;
        const char* expected;
    };
    // "mm" right after "hh" and "nn" read as minutes, while "m" and "mmm" with no hour before them
    // are the month.
    const Case cases[] = {
        {"hh:mm", "14:07"},
        {"h:nn:ss am/pm", "2:07:09 pm"},
        {"ddd d mmm yy", "Tue 5 Mar 24"},
        {"dddd, mmmm dd, yyyy", "Tuesday, March 05, 2024"},
        {"m/d/yyyy", "3/5/2024"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QByteArray name = "At" + QByteArray::number(i);
        // Columns stand 350 apart; with one record the texts arrive in column order, which the
        // index comparison below relies on.
        auto* text = AddText<TVmDBText>(detail, name.constData(), 350 * i);
        text->SetDataSet(times);
        text->SetDataField(QStringLiteral("At"));
        text->SetMask(QString::fromLatin1(c.mask));
        text->SetAutoSize(true);
        ++i;
    }

    Run();

    ASSERT_EQ(filter.texts.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(filter.texts[k].text, QString::fromLatin1(cases[k].expected));
}

// A total with a sub-detail band as its master counts that band's records: with
// ResetAfterPrint it restarts for each run of the sub-detail, without it it runs on.
TEST_F(DemoReport, SubDetailTotals)
{
    vp::Query* orders = NewQuery("Orders", "select OrderNo from ORDERS where OrderNo < 1012 "
                                           "order by OrderNo");
    auto* source = new vp::DataSource(form.get());
    source->SetName(QStringLiteral("OrdersSource"));
    source->SetDataSet(orders);
    auto* items = new vp::Query(form.get());
    items->SetName(QStringLiteral("DetailQry"));
    items->SetDatabaseName(QStringLiteral("DBDEMOS"));
    items->SetSQL(QStringLiteral("select Qty from ITEMS where OrderNo = :OrderNo"));
    // The item query takes its :OrderNo parameter through a data source over the orders query.
    items->SetDataSource(source);
    items->Open();
    report->SetDataSet(orders);
    AddBand("Detail", rbDetail, 0);
    auto* sub = new TVmSubDetail(form.get());
    sub->SetName(QStringLiteral("SubDetail"));
    sub->SetParent(report);
    sub->SetMaster(report);
    sub->SetDataSet(items);
    sub->Size()->SetHeight(0);
    TVmBand* footer = AddBand("SubFooter", rbGroupFooter, 50);
    sub->SetFooterBand(footer);
    auto* perRun = AddText<TVmExpr>(footer, "PerRun", 0);
    perRun->SetExpression(QStringLiteral("SUM(DetailQry.Qty)"));
    // Both totals take the sub-detail as master, so they add only its records; PerRun resets after
    // each footer and Running does not.
    perRun->SetMaster(sub);
    perRun->SetResetAfterPrint(true);
    auto* running = AddText<TVmExpr>(footer, "Running", 300);
    running->SetExpression(QStringLiteral("SUM(DetailQry.Qty)"));
    running->SetMaster(sub);

    Run();

    vp::Query sums;
    sums.SetDatabaseName(QStringLiteral("DBDEMOS"));
    sums.SetSQL(QStringLiteral("select sum(Qty) as Total from ITEMS where OrderNo < 1012 "
                               "group by OrderNo order by OrderNo"));
    sums.Open();
    std::vector<QString> perRunSql, runningSql;
    long long total = 0;
    for (sums.First(); !sums.Eof(); sums.Next()) {
        const int qty = sums.FieldByName(QStringLiteral("Total"))->AsInteger();
        total += qty;
        perRunSql.push_back(QString::number(qty));
        runningSql.push_back(QString::number(total));
    }
    ASSERT_GT(perRunSql.size(), 2u);
    EXPECT_EQ(Column(filter, 100), perRunSql);
    EXPECT_EQ(Column(filter, 400), runningSql);
}

// A total that stretches onto the next page prints the same value there: ResetAfterPrint
// clears it only once the last line has printed.
TEST_F(DemoReport, ResetTotalContinuedOnTheNextPage)
{
    vp::Query* items = NewQuery("Items", "select OrderNo, Qty from ITEMS where OrderNo = 1003");
    report->SetDataSet(items);
    const long double lh = LineHeight();
    auto* group = new TVmGroup(form.get());
    group->SetName(QStringLiteral("ByOrder"));
    group->SetParent(report);
    group->SetExpression(QStringLiteral("Items.OrderNo"));
    group->Size()->SetHeight(0);
    AddBand("Detail", rbDetail, 0);
    TVmBand* footer = AddBand("GroupFooter", rbGroupFooter, lh);
    group->SetFooterBand(footer);
    // The title leaves room for the footer and one more line on the first page.
    const long double usable = 2970 - 200;
    // The title's height is 2770 less two line heights less 2, so after it the first page holds
    // the footer's first line and one more.
    AddBand("Title", rbTitle, std::floor(usable - 2 * lh - 2));
    auto* total = AddLabel<TVmExpr>(footer, "Total", 0, 0, 300, lh);
    total->SetAutoSize(false);
    total->SetAutoStretch(true);
    total->SetExpression(QStringLiteral("'Total quantity of the order ' + STR(SUM(Items.Qty))"));
    total->SetResetAfterPrint(true);
    // Width is the pixel width of "quantity " plus one pixel, turned into tenths of a millimetre
    // by 254 / 96, so the stretching label wraps the sentence over several lines.
    total->Size()->SetWidth(
        (total->MeasureText(QStringLiteral("quantity ")) + 1) * 254.0L / 96.0L);

    Run();

    vp::Query sum;
    sum.SetDatabaseName(QStringLiteral("DBDEMOS"));
    sum.SetSQL(QStringLiteral("select sum(Qty) as Total from ITEMS where OrderNo = 1003"));
    sum.Open();
    const QString expected = QStringLiteral("Total quantity of the order ") +
                             QString::number(sum.FieldByName(QStringLiteral("Total"))->AsInteger());
    ASSERT_EQ(filter.pages, 2);
    // Two lines fit on page 1 and the rest follow on page 2; joined, they give the sentence with
    // the order's one sum, so the reset waited for the last line.
    EXPECT_EQ(filter.TextsOn(1).size(), 2u);
    QString printed;
    for (const auto& t : filter.texts)
        printed += t.text;
    EXPECT_EQ(printed, expected);
}

// The time is the short time format: hours and minutes, no seconds.
TEST_F(DemoReport, SystemTimeIsTheShortTime)
{
    TVmBand* title = AddBand("Title", rbTitle, 100);
    auto* time = AddText<TVmSysData>(title, "Time", 0);
    time->SetText(QStringLiteral("at "));
    time->SetData(vmsTime);
    // Reading the clock before and after the run lets the check pass even if the minute turns
    // during it.
    const QDateTime before = QDateTime::currentDateTime();

    Run();

    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(filter.texts.size(), 1u);
    const QString printed = filter.texts[0].text;
    // "h:nn AMPM" is the US short time: hours and minutes, no seconds.
    EXPECT_TRUE(printed == QStringLiteral("at ") + vp::FormatDateTime(QStringLiteral("h:nn AMPM"), before) ||
                printed == QStringLiteral("at ") + vp::FormatDateTime(QStringLiteral("h:nn AMPM"), after))
        << printed.toStdString();
}

// A value that holds line breaks breaks the memo's line: CR LF, LF and CR are one break each.
TEST_F(DemoReport, LineBreaksInsideMergedValuesBreakTheMemo)
{
    auto* people = vmbuild::AddMemoryData(
        form.get(), "People",
        {{"Name", vp::FieldKind::String, 20}, {"Address", vp::FieldKind::String, 80}},
        {{QStringLiteral("Smith"), QStringLiteral("12 Main St\r\nSuite 5\nBack door\rRear")}});
    report->SetDataSet(people);
    TVmBand* detail = AddBand("Detail", rbDetail, 400);
    auto* memo = AddLabel<TVmExprMemo>(detail, "Label", 0, 0, 800, 400);
    // The address holds CR LF, LF and a lone CR, which split the second line into four lines; the
    // period stays with the last piece, "Rear.".
    memo->SetLines({QStringLiteral("{People.Name}"), QStringLiteral("At {People.Address}."),
                    QStringLiteral("end")});

    Run();

    std::vector<QString> texts;
    for (const auto& t : filter.texts)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<QString>{"Smith", "At 12 Main St", "Suite 5", "Back door",
                                           "Rear.", "end"}));
}

// A run leaves the design as it was: an empty field name stays empty (the caption shows the
// component's name).
TEST_F(DemoReport, EmptyDataFieldStaysEmptyAfterARun)
{
    TVmBand* title = AddBand("Title", rbTitle, 100);
    auto* text = AddText<TVmDBText>(title, "Unbound", 0);
    ASSERT_EQ(text->DataField(), QString());

    Run();

    EXPECT_EQ(text->DataField(), QString());
    // With no field name the caption falls back to the component's name.
    EXPECT_EQ(text->Caption(), QStringLiteral("Unbound"));
}
