// A whole report on the demo database exported to XLSX: the fields' numbers and dates arrive
// as values, read back with an independent reader.

#include "tests/VmCtrls/CtrlsFixture.h"
#include "tests/VmExport/XlsxReader.h"

#include "library/VmExport/VmExport.h"
#include "platform/data/Query.h"

#include <QTemporaryDir>

class XlsxReport : public CtrlsFixture {};

TEST_F(XlsxReport, FieldsAndExpressionsGiveNumbersAndDates)
{
    // The query is named "Orders" so that the expression below can refer to it as
    // Orders.AmountPaid, and the limit of three rows is what the size assertion and the check loop
    // rely on.
    auto* orders = new vp::Query(form.get());
    orders->SetName(QStringLiteral("Orders"));
    orders->SetDatabaseName(QStringLiteral("DBDEMOS"));
    orders->SetSQL(QStringLiteral("select OrderNo, SaleDate, AmountPaid from ORDERS order by OrderNo limit 3"));
    orders->Open();
    report->SetDataSet(orders);

    // What the database holds, read apart from the report.
    struct Row {
        double orderNo;
        QDateTime saleDate;
        double amount;
    };
    std::vector<Row> rows;
    // The expected values come straight from the dataset, walked once from First to Eof, so the
    // test does not depend on what the demo table holds.
    for (orders->First(); !orders->Eof(); orders->Next())
        rows.push_back({orders->FieldByName(QStringLiteral("OrderNo"))->AsFloat(),
                        orders->FieldByName(QStringLiteral("SaleDate"))->AsDateTime(),
                        orders->FieldByName(QStringLiteral("AmountPaid"))->AsFloat()});
    ASSERT_EQ(rows.size(), 3u);

    // The column header prints once, at sheet row 1, and the detail band then gives one row per
    // record, which is why record r is looked up in row r + 2.
    TVmBand* header = AddBand("Header", rbColumnHeader, 50);
    AddLabel<TVmLabel>(header, "Caption", 0, 0, 400, 40)->SetCaption(QStringLiteral("Order"));
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    const char* fields[] = {"OrderNo", "SaleDate", "AmountPaid"};
    for (int i = 0; i < 3; ++i) {
        // The labels start at x = 0, 450 and 900, and the expression at 1400, each 400 wide, so
        // none overlap; the assertions expect them in columns A, B, C and D in that order.
        auto* text = AddLabel<TVmDBText>(detail, fields[i], 450 * i, 0, 400, 40);
        text->SetAutoSize(false);
        text->SetDataSet(orders);
        text->SetDataField(QString::fromLatin1(fields[i]));
        if (i == 2)
            text->SetMask(QStringLiteral("#,##0.00"));
    }
    auto* twice = AddLabel<TVmExpr>(detail, "Twice", 1400, 0, 400, 40);
    twice->SetAutoSize(false);
    twice->SetExpression(QStringLiteral("Orders.AmountPaid * 2"));

    // QTemporaryDir deletes the directory and the exported file when the test ends.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("orders.xlsx"));
    TVmXLSXWorkbookFilter xlsx(target);
    report->ExportReport(&xlsx);

    // An empty error means the styles, the workbook and each sheet could be extracted.
    const XlsxBook book(target);
    ASSERT_EQ(book.error, QString());
    ASSERT_EQ(book.sheets.size(), 1u);
    const auto& cells = book.sheets[0].cells;
    ASSERT_TRUE(cells.count(QStringLiteral("A1")));
    EXPECT_EQ(cells.at(QStringLiteral("A1")).value, QStringLiteral("Order"));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QString row = QString::number(r + 2);
        const XlsxCell& number = cells.at(QStringLiteral("A") + row);
        EXPECT_EQ(number.kind, QStringLiteral("n"));
        EXPECT_DOUBLE_EQ(number.value.toDouble(), rows[size_t(r)].orderNo);
        const XlsxCell& date = cells.at(QStringLiteral("B") + row);
        EXPECT_EQ(date.kind, QStringLiteral("n"));
        EXPECT_EQ(date.format, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        const QDateTime sale = rows[size_t(r)].saleDate;
        // A date cell holds the days since 1899-12-30 plus the fraction of the day: noon on
        // 1900-01-01 is 2 + 43200000 / 86400000 = 2.5. The tolerance of 1e-6 day is under a tenth
        // of a second.
        EXPECT_NEAR(date.value.toDouble(),
                    QDate(1899, 12, 30).daysTo(sale.date()) + sale.time().msecsSinceStartOfDay() / 86400000.0, 1e-6);
        const XlsxCell& amount = cells.at(QStringLiteral("C") + row);
        EXPECT_EQ(amount.kind, QStringLiteral("n"));
        EXPECT_NEAR(amount.value.toDouble(), rows[size_t(r)].amount, 1e-9);
        // The mask's grouping shows only from a thousand on: the format follows the printed text.
        EXPECT_EQ(amount.format, rows[size_t(r)].amount >= 1000 ? QStringLiteral("#,##0.00") : QStringLiteral("0.00"));
        const XlsxCell& doubled = cells.at(QStringLiteral("D") + row);
        EXPECT_EQ(doubled.kind, QStringLiteral("n"));
        EXPECT_NEAR(doubled.value.toDouble(), 2 * rows[size_t(r)].amount, 1e-9);
    }
}
