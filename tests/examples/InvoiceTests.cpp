// The invoice example: one order to a page, its order number as a Code 128 symbol that a
// scanner (zbarimg, on the rendered page) reads back, and the amounts as numbers in the XLSX
// export.
#include "tests/examples/ExampleFixture.h"
#include "tests/VmExport/XlsxReader.h"

#include "library/VmExport/VmExport.h"
#include "platform/draw/PageRender.h"

#include <QProcess>
#include <QTemporaryDir>

// Each order below 1015 is expected to fill exactly one page, in order number order.
class Invoice : public ExampleFixture {};

TEST_F(Invoice, EveryPageCarriesItsOrderNumberAsABarcode)
{
    TVellum* report = Load("invoice");
    // No filter is given, so only the output device's recorded pages are used.
    Run(report, nullptr);
    const std::vector<QString> orders =
        SqlColumn(QStringLiteral("SELECT OrderNo FROM ORDERS WHERE OrderNo < 1015 ORDER BY OrderNo"));
    ASSERT_GE(orders.size(), 3u);
    ASSERT_EQ(report->OutputDevice()->PageTotal(), int(orders.size()));

    QTemporaryDir dir;
    for (int page = 1; page <= int(orders.size()); ++page) {
        SCOPED_TRACE(page);
        const std::optional<vp::Metafile> recorded = report->OutputDevice()->PageAt(page);
        ASSERT_TRUE(recorded);
        const QString png = dir.filePath(QStringLiteral("page%1.png").arg(page));
        // The page is rendered at twice the 96 pixels per inch used elsewhere, and the image is
        // saved as a PNG for the scanner.
        ASSERT_TRUE(vp::RenderPageImage(*recorded, 2 * 96).save(png, "PNG"));
        QProcess zbar;
        // With --raw, zbarimg prints only the decoded data, and --quiet drops its summary line.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
        // The scanner gets at most 60000 ms, one minute, per page; a scanner that is missing or
        // stalled fails here.
        ASSERT_TRUE(zbar.waitForFinished(60000));
        // trimmed() removes the trailing newline; page n must read back orders[n-1].
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), orders[size_t(page - 1)]);
    }
}

TEST_F(Invoice, XlsxHoldsTheAmountsAsNumbers)
{
    TVellum* report = Load("invoice");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("invoice.xlsx"));
    TVmXLSXWorkbookFilter xlsx(target);
    report->ExportReport(&xlsx);
    const XlsxBook book(target);
    // An empty error means the workbook was read.
    ASSERT_EQ(book.error, QString());
    ASSERT_EQ(book.sheets.size(), 1u);

    // The amount paid of each order, in the column right of its label, as a number.
    const std::vector<QString> paid =
        SqlColumn(QStringLiteral("SELECT AmountPaid FROM ORDERS WHERE OrderNo < 1015 ORDER BY OrderNo"));
    std::vector<double> written;
    // Every cell whose text is the label "Amount paid" has its amount in the next column of the
    // same row.
    for (const auto& [ref, cell] : book.sheets[0].cells) {
        if (cell.value != u"Amount paid")
            continue;
        // For a reference such as "C7", dropping the letters leaves the row "7", and the next
        // letter gives "D7".
        const QString row = QString(ref).remove(QRegularExpression(QStringLiteral("[A-Z]")));
        const QChar next = QChar(ref.at(0).unicode() + 1);
        // at() throws if no cell exists at that reference.
        const XlsxCell& amount = book.sheets[0].cells.at(next + row);
        EXPECT_EQ(amount.kind, QStringLiteral("n"));
        EXPECT_TRUE(amount.bold);
        written.push_back(amount.value.toDouble());
    }
    ASSERT_EQ(written.size(), paid.size());
    std::vector<double> expected;
    for (const QString& p : paid)
        expected.push_back(p.toDouble());
    // The cells need not come in order number order, so both lists are sorted before they are
    // compared value by value.
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(written[i], expected[i], 1e-9);
}
