// The XLSX workbook, read back with an independent reader (tests/VmExport/XlsxReader.h).

#include "tests/VmExport/ExportScript.h"
#include "tests/VmExport/XlsxReader.h"

#include "platform/core/Errors.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One text as the report places it; a valid Value makes Export pass it to PlaceValue, otherwise to
// PlaceText. Value, Font and Alignment default to no value, the default font and left.
struct Placed {
    long double X;
    long double Y;
    QString Text;
    QVariant Value = {};
    vp::FontSpec Font = {};
    TAlignment Alignment = taLeftJustify;
};
using Page = std::vector<Placed>;

// As a report run calls the filter; texts with a value go through PlaceValue.
void Export(TVmExportFilter& filter, const std::vector<Page>& pages)
{
    // A ClosePage comes before each OpenPage and one more after the last page, so a run without
    // pages still calls ClosePage once before EndExport.
    filter.BeginExport(kA4Width, kA4Length, vp::FontSpec{});
    for (const Page& page : pages) {
        filter.ClosePage();
        filter.OpenPage();
        for (const Placed& t : page) {
            if (t.Value.isValid())
                filter.PlaceValue(t.X, t.Y, t.Font, Qt::white, t.Alignment, t.Text, t.Value);
            else
                filter.PlaceText(t.X, t.Y, t.Font, Qt::white, t.Alignment, t.Text);
        }
    }
    filter.ClosePage();
    filter.EndExport();
}

QString CellName(int row, int column)  // both from 1; columns up to Z are enough here
{
    // Column 1 gives 'A', so CellName(6, 1) is "A6".
    return QChar(u'A' + column - 1) + QString::number(row);
}

vp::FontSpec Styled(vp::FontStyles style, QColor color = Qt::black)
{
    vp::FontSpec font;
    font.style = style;
    font.color = color;
    return font;
}

}  // namespace

class XlsxExport : public ::testing::Test {
protected:
    // Every file of a test goes into the fixture's temporary folder, which is removed together
    // with the fixture.
    QString Target(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Writes the pages to book.xlsx and reads the file back; a rowsPerSheet of 0 leaves the
    // filter's own row limit in place.
    XlsxBook Write(const std::vector<Page>& pages, bool sheetPerPage = false, int rowsPerSheet = 0)
    {
        TVmXLSXWorkbookFilter filter(Target("book.xlsx"));
        filter.SetSheetPerPage(sheetPerPage);
        if (rowsPerSheet > 0)
            filter.SetRowsPerSheet(rowsPerSheet);
        Export(filter, pages);
        return XlsxBook(Target("book.xlsx"));
    }

    QTemporaryDir dir;
};

// The cells are the CSV export's cells: same lines, same columns, pages one below the other.
TEST_F(XlsxExport, CellsSitWhereTheCsvPutsThem)
{
    // Page 1 has five lines, at 300, 450, 600, 700 and 800 (600.2 rounds to 600), and page 2 has
    // none, so page 3's line is row 6, which is where A6 is checked below. 150.3 and 150.4 share a
    // column, so two texts share one cell.
    const std::vector<Page> pages = {
        {{200, 300, QStringLiteral("T1")}, {1200, 300, QStringLiteral("T2")}, {1200, 450, QStringLiteral("T3")},
         {150.3L, 600, QStringLiteral("same column")}, {150.4L, 600.2L, QStringLiteral("second in cell")},
         {0, 700, QStringLiteral("no column")}, {1900, 800, QStringLiteral("Right"), {}, {}, taRightJustify}},
        {},
        {{500, 100, QStringLiteral("Zürich 𝄞")}, {900, 100, QStringLiteral("a,b \"q\"")}},
    };
    const XlsxBook book = Write(pages);
    ASSERT_EQ(book.error, QString());
    ASSERT_EQ(book.sheets.size(), 1u);

    // The CSV of the same pages, cell by cell (no text here holds a separator the parse would
    // trip over but the one that is compared quoted).
    TVmCommaSeparatedFilter csv(Target("same.csv"));
    std::vector<ScriptPage> script;
    for (const Page& page : pages) {
        script.emplace_back();
        for (const Placed& t : page)
            script.back().push_back({t.X, t.Y, t.Text, t.Alignment, t.Font});
    }
    RunExport(csv, script);
    // SkipEmptyParts drops only the empty piece after the final CR LF; lines made only of empty
    // cells still count.
    const QStringList csvLines = QString::fromUtf8(ReadAll(Target("same.csv"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    std::map<QString, QString> expected;
    for (int row = 0; row < csvLines.size(); ++row) {
        // Each line loses its outer quotes and is split on "," between quotes; doubled quotes are
        // then undoubled, and the row and column indices give the expected cell names.
        const QStringList cells = csvLines[row].mid(1, csvLines[row].size() - 2).split(QStringLiteral("\",\""));
        for (int column = 0; column < cells.size(); ++column)
            if (!cells[column].isEmpty())
                expected[CellName(row + 1, column + 1)] = QString(cells[column]).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    std::map<QString, QString> written;
    for (const auto& [ref, cell] : book.sheets[0].cells) {
        written[ref] = cell.value;
        // No text here comes with a value, so none of them may be written as a number.
        EXPECT_NE(cell.kind, QStringLiteral("n")) << ref.toStdString();
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written[QStringLiteral("A6")], QStringLiteral("Zürich 𝄞"));
}

// A text that shows a number or a date holds it as a value, formatted the way it was printed;
// a text without a value stays a text, even when it looks like a number.
TEST_F(XlsxExport, NumbersAndDatesAreValuesThatLookLikeTheirText)
{
    struct Case {
        const char* name;
        QString text;
        QVariant value;
        const char* kind;
        const char* written;
        const char* format;
    };
    // The format follows the printed text: grouping with two decimals gives #,##0.00, a currency
    // prefix or unit suffix becomes a quoted literal, and a plain whole number or the exponent
    // form keeps the general format, read back as empty. A time is a fraction of a day, so 18:00
    // is 18/24 = 0.75. A date before the first serial day and a NaN value stay text.
    const Case cases[] = {
        {"grouped-decimals", QStringLiteral("1,234.50"), 1234.5, "n", "1234.5", "#,##0.00"},
        {"whole", QStringLiteral("42"), 42.0, "n", "42", ""},
        {"negative", QStringLiteral("-3.25"), -3.25, "n", "-3.25", "0.00"},
        {"currency-prefix", QStringLiteral("$7.50"), 7.5, "n", "7.5", "\"$\"0.00"},
        {"unit-suffix", QStringLiteral("12 kg"), 12.0, "n", "12", "0\" kg\""},
        {"exponent-general", QStringLiteral("1.5E+03"), 1500.0, "n", "1500", ""},
        {"date", QStringLiteral("12/15/2026"), QDate(2026, 12, 15), "n", "46371", "yyyy-mm-dd"},
        {"time", QStringLiteral("18:00"), QTime(18, 0), "n", "0.75", "hh:mm:ss"},
        {"date-time", QStringLiteral("12/15/2026 6:00 PM"), QDateTime(QDate(2026, 12, 15), QTime(18, 0)), "n",
         "46371.75", "yyyy-mm-dd hh:mm:ss"},
        {"date-before-serials", QStringLiteral("1/1/1899"), QDate(1899, 1, 1), "inlineStr", "1/1/1899", ""},
        {"text", QStringLiteral("Total"), QVariant(), "inlineStr", "Total", ""},
        {"digits-without-value", QStringLiteral("00123"), QVariant(), "inlineStr", "00123", ""},
        {"not-a-number", QStringLiteral("NaN"), std::nan(""), "inlineStr", "NaN", ""},
    };
    Page page;
    int line = 0;
    for (const Case& c : cases)
        page.push_back({300, 100.0L + 50 * line++, c.text, c.value});
    const XlsxBook book = Write({page});
    ASSERT_EQ(book.error, QString());
    ASSERT_EQ(book.sheets.size(), 1u);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = book.sheets[0].cells.find(CellName(++row, 1));
        ASSERT_NE(found, book.sheets[0].cells.end());
        const XlsxCell& cell = found->second;
        EXPECT_EQ(cell.kind, QString::fromUtf8(c.kind));
        // Number cells are compared numerically, and text cells as strings.
        if (cell.kind == u"n")
            EXPECT_DOUBLE_EQ(cell.value.toDouble(), QString::fromUtf8(c.written).toDouble());
        else
            EXPECT_EQ(cell.value, QString::fromUtf8(c.written));
        EXPECT_EQ(cell.format, QString::fromUtf8(c.format));
    }
}

// A text longer than a cell holds is cut to the cell's 32,767 characters, not refused.
TEST_F(XlsxExport, OverlongTextIsCutToWhatACellHolds)
{
    // 40,000 characters are cut to 32,767, and the cell is still written.
    const XlsxBook book = Write({{{300, 100, QString(40000, u'x')}}});
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].cells.at(QStringLiteral("A1")).value, QString(32767, u'x'));
}

TEST_F(XlsxExport, FontsGiveBoldItalicUnderlineAndColour)
{
    struct Case {
        const char* name;
        vp::FontSpec font;
        bool bold, italic, underline;
        const char* color;
    };
    // Colours are written as ARGB hex with an FF alpha; a black font writes no colour at all.
    const Case cases[] = {
        {"plain", Styled({}), false, false, false, ""},
        {"bold", Styled(vp::FontStyle::Bold), true, false, false, ""},
        {"italic-red", Styled(vp::FontStyle::Italic, Qt::red), false, true, false, "FFFF0000"},
        {"bold-underlined-blue", Styled(vp::FontStyle::Bold | vp::FontStyle::Underline, QColor(0, 0, 255)), true, false,
         true, "FF0000FF"},
    };
    Page page;
    int line = 0;
    for (const Case& c : cases)
        page.push_back({300, 100.0L + 50 * line++, QString::fromUtf8(c.name), QVariant(), c.font});
    // A bold number in column B of the first line checks that a value cell keeps its font.
    page.push_back({900, 100, QStringLiteral("2.50"), 2.5, Styled(vp::FontStyle::Bold)});
    const XlsxBook book = Write({page});
    ASSERT_EQ(book.sheets.size(), 1u);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XlsxCell& cell = book.sheets[0].cells.at(CellName(++row, 1));
        EXPECT_EQ(cell.value, QString::fromUtf8(c.name));
        EXPECT_EQ(cell.bold, c.bold);
        EXPECT_EQ(cell.italic, c.italic);
        EXPECT_EQ(cell.underline, c.underline);
        EXPECT_EQ(cell.color, QString::fromUtf8(c.color));
    }
    // A number keeps its font and gets its format in the same cell format.
    const XlsxCell& number = book.sheets[0].cells.at(QStringLiteral("B1"));
    EXPECT_TRUE(number.bold);
    EXPECT_EQ(number.format, QStringLiteral("0.00"));
}

// Column widths follow the distance between the columns' positions on the page.
TEST_F(XlsxExport, ColumnWidthsFollowThePositions)
{
    const XlsxBook book = Write({{{100, 100, QStringLiteral("a")}, {600, 100, QStringLiteral("b")},
                                  {1600, 100, QStringLiteral("c")}}});
    ASSERT_EQ(book.sheets.size(), 1u);
    const std::vector<double>& widths = book.sheets[0].columnWidths;
    // Only the first three widths are compared; more may follow.
    ASSERT_GE(widths.size(), 3u);
    // 50, 100 and 50 mm (the last one to the page's edge at 210 mm).
    EXPECT_NEAR(widths[1] / widths[0], 2.0, 0.1);
    EXPECT_NEAR(widths[2] / widths[0], 1.0, 0.1);
}

// One worksheet for the report, or one per page; a full worksheet goes on in the next.
TEST_F(XlsxExport, WorksheetsPerReportPerPageAndBeyondTheRowLimit)
{
    const std::vector<Page> pages = {
        {{200, 100, QStringLiteral("p1 l1")}, {200, 200, QStringLiteral("p1 l2")}},
        {{200, 100, QStringLiteral("p2 l1")}, {200, 200, QStringLiteral("p2 l2")}},
        {{200, 100, QStringLiteral("p3 l1")}, {200, 200, QStringLiteral("p3 l2")}},
    };
    struct Case {
        const char* name;
        std::vector<Page> pages;
        bool sheetPerPage;
        int rowsPerSheet;
        QStringList sheets;
        std::vector<int> rows;
        const char* lastCell;  // A<rows> of the last worksheet
    };
    // With a limit of 4 rows the six lines split 4 and 2 into "Report" and "Report (2)"; with a
    // limit of 1, each page's two lines split into "Page N" and "Page N (2)". Without pages there
    // is still one empty "Report" sheet.
    const Case cases[] = {
        {"one-sheet", pages, false, 0, {QStringLiteral("Report")}, {6}, "p3 l2"},
        {"sheet-per-page", pages, true, 0, {QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")},
         {2, 2, 2}, "p3 l2"},
        {"report-overflow", pages, false, 4, {QStringLiteral("Report"), QStringLiteral("Report (2)")}, {4, 2}, "p3 l2"},
        {"page-overflow", pages, true, 1,
         {QStringLiteral("Page 1"), QStringLiteral("Page 1 (2)"), QStringLiteral("Page 2"), QStringLiteral("Page 2 (2)"),
          QStringLiteral("Page 3"), QStringLiteral("Page 3 (2)")},
         {1, 1, 1, 1, 1, 1}, "p3 l2"},
        {"no-pages", {}, false, 0, {QStringLiteral("Report")}, {0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XlsxBook book = Write(c.pages, c.sheetPerPage, c.rowsPerSheet);
        ASSERT_EQ(book.error, QString());
        QStringList names;
        std::vector<int> rows;
        for (const XlsxSheet& sheet : book.sheets) {
            names << sheet.name;
            rows.push_back(sheet.rows);
        }
        EXPECT_EQ(names, c.sheets);
        EXPECT_EQ(rows, c.rows);
        // The last worksheet's last row must hold "p3 l2", so no row is lost where a sheet is
        // split.
        if (c.lastCell && !book.sheets.empty()) {
            const XlsxSheet& last = book.sheets.back();
            EXPECT_EQ(last.cells.at(CellName(last.rows, 1)).value, QString::fromUtf8(c.lastCell));
        }
    }
}

TEST_F(XlsxExport, UnwritableTargetRaisesAFileErrorBeforeTheRun)
{
    // One path lies in a folder that does not exist, and the other is the folder itself; both fail
    // when BeginExport creates the file.
    for (const QString& target : {Target("no-such-dir/out.xlsx"), dir.path()}) {
        SCOPED_TRACE(target.toStdString());
        TVmXLSXWorkbookFilter filter(target);
        try {
            filter.BeginExport(kA4Width, kA4Length, vp::FontSpec{});
            ADD_FAILURE() << "no error";
        } catch (const vp::EFileError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create"))) << e.what();
            EXPECT_TRUE(e.Message().contains(target)) << e.what();
        }
        // A BeginExport that fails leaves the filter inactive.
        EXPECT_FALSE(filter.ExportActive());
    }
}

TEST_F(XlsxExport, FullDiskRaisesAFileError)
{
    // /dev/full can be opened, but every write to it fails with "no space left", so the error must
    // come up during the export; systems without it skip the test.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TVmXLSXWorkbookFilter filter(QStringLiteral("/dev/full"));
    EXPECT_THROW(Export(filter, {{{200, 100, QStringLiteral("x")}}}), vp::EFileError);
}

// An abandoned export, or a filter destroyed before the end, leaves the folder as it was; a
// finished one replaces the earlier file.
TEST_F(XlsxExport, AbandonedExportLeavesTheFolderAsItWas)
{
    // The earlier file's bytes must survive both cases unchanged.
    const QByteArray earlier(5000, 'x');
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "abandoned");
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("book.xlsx"));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(earlier);
        }
        {
            TVmXLSXWorkbookFilter filter(target);
            filter.BeginExport(kA4Width, kA4Length, vp::FontSpec{});
            filter.ClosePage();
            filter.OpenPage();
            filter.PlaceText(200, 100, vp::FontSpec{}, Qt::white, taLeftJustify, QStringLiteral("lost"));
            // Without AbandonExport, the filter is destroyed at the end of the block while its
            // export is still running.
            if (!destroyed)
                filter.AbandonExport();
        }
        EXPECT_EQ(ReadAll(target), earlier);
        // Hidden entries are listed too, so no temporary file may be left beside book.xlsx.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("book.xlsx")});

        // A full export to the same target must then replace the earlier file.
        TVmXLSXWorkbookFilter again(target);
        Export(again, {{{200, 100, QStringLiteral("kept")}}});
        const XlsxBook book(target);
        ASSERT_EQ(book.sheets.size(), 1u);
        EXPECT_EQ(book.sheets[0].cells.at(QStringLiteral("A1")).value, QStringLiteral("kept"));
    }
}

// The component offers the workbook in the save dialog while it exists, and SheetPerPage is one
// value shared by all of them.
TEST_F(XlsxExport, ComponentRegistersTheFilter)
{
    auto entries = [] {
        // Counts the entries whose extension is exactly "xlsx"; the checks compare with the count
        // taken before, since other components may already be registered.
        int n = 0;
        for (int i = 0; i < ExportFilterLibrary().Count(); ++i)
            n += ExportFilterLibrary().Entry(i).FilterExtension() == u"xlsx";
        return n;
    };
    const int before = entries();
    {
        TVmXLSXFilter component;
        EXPECT_EQ(entries(), before + 1);
        component.SetSheetPerPage(true);
        // A workbook filter made without a target takes the shared SheetPerPage value.
        EXPECT_TRUE(TVmXLSXWorkbookFilter(QString()).SheetPerPage());
        EXPECT_TRUE(ExportFilterLibrary().DialogFilterText().contains(QStringLiteral("Excel workbook (*.xlsx)|*.xlsx")));
    }
    // Leaving the block destroys the component, which takes its entry out again.
    EXPECT_EQ(entries(), before);
    TVmXLSXFilter reset;
    // Creating a component resets the shared SheetPerPage to off, even though it was switched on
    // above.
    EXPECT_FALSE(reset.SheetPerPage());
}
