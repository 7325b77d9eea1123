// Columns and lines of the CSV and HTML export, cell quoting and escaping.

#include "tests/VmExport/ExportScript.h"
#include "library/VmExport/VmExport_p.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>

namespace {

// Exports the pages through a new filter of the given class into a temporary folder and returns
// the file's bytes; the folder is removed on return, after the bytes have been read.
template <class Filter>
QByteArray ExportPages(const std::vector<ScriptPage>& pages)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out"));
    Filter filter(target);
    RunExport(filter, pages);
    return ReadAll(target);
}

// Every table in the HTML output opens with this tag.
const QByteArray kTable = "<TABLE WIDTH=100% CELLPADDING=2 BORDER=0>";
// The output starts with the charset line and an empty table, which is written even without pages
// (see EmptyExportIsOneEmptyTable); the page's own table follows it.
const QByteArray kHtmlStart = "<meta charset=\"utf-8\">\r\n" + kTable + "</TABLE>" + kTable;

TEST(Positions, NearbyPositionsShareANumber)
{
    TVmPositions positions;
    // Positions are rounded to whole units, with halves going to the even neighbour: 149.5 and
    // 150.5 both give 150, while 151.5 gives 152.
    for (const long double v : {150.3L, 150.4L, 149.5L, 150.5L, 151.5L, 1200.0L, 75.0L})
        positions.AddPosition(v);
    // Numbering ends the update; the rounded positions then get numbers 1, 2, ... in ascending
    // order of value: 75, 150, 152, 1200.
    positions.NumberPositions();
    EXPECT_FALSE(positions.Updating());
    ASSERT_EQ(positions.Entries().size(), 4u);
    EXPECT_EQ(positions.Entries()[0].Clients, 4);  // 150.3, 150.4, 149.5 and 150.5 round to 150
    EXPECT_EQ(positions.FindNumber(75), 1);
    EXPECT_EQ(positions.FindNumber(149.5L), 2);
    EXPECT_EQ(positions.FindNumber(151.5L), 3);  // rounds to 152
    EXPECT_EQ(positions.FindNumber(1200), 4);
    // A position that was never added has number 0.
    EXPECT_EQ(positions.FindNumber(500), 0);
    // Accepted only while updating.
    positions.AddPosition(500);
    EXPECT_EQ(positions.Entries().size(), 4u);
}

// A continuous page has no bottom: every position above 0 is numbered, however far down.
TEST(Positions, EveryPositionAboveZeroIsNumbered)
{
    TVmPositions positions;
    // The list mixes zero, negatives, very large values, infinity and NaN in no particular order.
    for (const long double v : {0.0L, -20.0L, 9999999.0L, 100.0L, 0.3L, 1e30L,
                                std::numeric_limits<long double>::infinity(), 50.0L, 12000000.4L,
                                -0.4L, std::numeric_limits<long double>::quiet_NaN()})
        positions.AddPosition(v);
    positions.NumberPositions();
    // Position 0 and everything below it stay unnumbered.
    EXPECT_EQ(positions.FindNumber(0), 0);
    EXPECT_EQ(positions.FindNumber(-20), 0);
    // 0.3 and -0.4 round to 0, but 0 came first and is never numbered.
    EXPECT_EQ(positions.FindNumber(0.3L), 0);
    EXPECT_EQ(positions.FindNumber(-0.4L), 0);
    EXPECT_EQ(positions.FindNumber(50), 1);
    EXPECT_EQ(positions.FindNumber(100), 2);
    // Numbers still follow ascending order, and values in the millions and 1e30 are numbered like
    // any other.
    EXPECT_EQ(positions.FindNumber(9999999), 3);
    EXPECT_EQ(positions.FindNumber(12000000), 4);
    EXPECT_EQ(positions.FindNumber(1e30L), 5);
    // Infinity and NaN are accepted when added but get no number.
    EXPECT_EQ(positions.FindNumber(std::numeric_limits<long double>::infinity()), 0);
    EXPECT_EQ(positions.FindNumber(std::numeric_limits<long double>::quiet_NaN()), 0);
}

TEST(CsvExport, CellsAreQuotedAndStayOneCell)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray cell;
    };
    // Each text goes in the first column of a two-column line, so the expected bytes show the
    // quoted cell, then the separator, then the second cell "next".
    const Case cases[] = {
        {"plain", QStringLiteral("plain"), "\"plain\""},
        {"empty", QString(), "\"\""},
        {"quotes are doubled", QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {"only a quote", QStringLiteral("\""), "\"\"\"\""},
        {"separator", QStringLiteral("1,5"), "\"1,5\""},
        {"line breaks", QStringLiteral("a\r\nb"), "\"a\r\nb\""},
        {"UTF-8", QStringLiteral("Grüße"), "\"Grüße\""},
    };
    for (const Case& c : cases) {
        const QByteArray csv = ExportPages<TVmCommaSeparatedFilter>(
            {{{100, 100, c.text}, {500, 100, QStringLiteral("next")}}});
        // Every cell is wrapped in double quotes, a quote inside it is doubled, separators and
        // line breaks stay inside the quotes, and each line ends in CR LF.
        EXPECT_EQ(csv, c.cell + ",\"next\"\r\n") << c.name;
    }
}

TEST(CsvExport, SharedSeparatorIsUsed)
{
    // The separator is shared by every CSV filter, so it is set back to ',' straight after the
    // export and before the check, which restores the shared value for later tests whatever the
    // result.
    SetVmCsvSeparator(QLatin1Char(';'));
    const QByteArray csv = ExportPages<TVmCommaSeparatedFilter>(
        {{{100, 100, QStringLiteral("a;b")}, {500, 100, QStringLiteral("c")}}});
    SetVmCsvSeparator(QLatin1Char(','));
    // The ';' inside the text stays between the quotes, so the text is still one cell.
    EXPECT_EQ(csv, "\"a;b\";\"c\"\r\n");
}

// Cells a spreadsheet would run as formulas become text when asked for; otherwise every text
// stays exactly as printed.
TEST(CsvExport, FormulaCellsBecomeTextOnlyWhenAskedFor)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray asText;
    };
    // A leading '=', '+', '-', '@', tab or carriage return gets an apostrophe in front of it; a
    // formula sign later in the text gets nothing.
    const Case cases[] = {
        {"equals", QStringLiteral("=1+2"), "\"'=1+2\""},
        {"plus", QStringLiteral("+1"), "\"'+1\""},
        {"minus", QStringLiteral("-5"), "\"'-5\""},
        {"at", QStringLiteral("@SUM(A1)"), "\"'@SUM(A1)\""},
        {"tab", QStringLiteral("\t=1"), "\"'\t=1\""},
        {"carriage return", QStringLiteral("\r=1"), "\"'\r=1\""},
        {"quotes still doubled", QStringLiteral("=\"x\""), "\"'=\"\"x\"\"\""},
        {"formula later in the text", QStringLiteral("a=1"), "\"a=1\""},
        {"plain", QStringLiteral("plain"), "\"plain\""},
        {"empty", QString(), "\"\""},
    };
    for (const Case& c : cases) {
        // One page holding one text; both filters write to the same target, and each result is
        // read before the next export overwrites it.
        const std::vector<ScriptPage> page = {{{100, 100, c.text}}};
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out"));
        TVmCommaSeparatedFilter exact(target);
        EXPECT_FALSE(exact.FormulasAsText()) << "off by default";
        RunExport(exact, page);
        // The expected bytes are built from the text itself: quotes doubled and the whole text
        // wrapped in quotes, with nothing else added.
        EXPECT_EQ(ReadAll(target), "\"" + c.text.toUtf8().replace("\"", "\"\"") + "\"\r\n") << c.name;

        TVmCommaSeparatedFilter safe(target);
        // The second filter writes the same page with the protection switched on.
        safe.SetFormulasAsText(true);
        RunExport(safe, page);
        EXPECT_EQ(ReadAll(target), c.asText + "\r\n") << c.name;
    }

    // A filter made by the save dialog takes the value the components share.
    SetVmCsvFormulasAsText(true);
    EXPECT_TRUE(TVmCommaSeparatedFilter(QString()).FormulasAsText());
    SetVmCsvFormulasAsText(false);
    EXPECT_FALSE(TVmCommaSeparatedFilter(QString()).FormulasAsText());
}

// Lines and columns are numbered per page, from the top and from the left, whatever the order
// the texts arrive in.
TEST(CsvExport, PagesAreNumberedOnTheirOwn)
{
    const QByteArray csv = ExportPages<TVmCommaSeparatedFilter>({
        {{900, 500, QStringLiteral("c")}, {300, 500, QStringLiteral("b")}, {300, 200, QStringLiteral("a")}},
        {{1500, 100, QStringLiteral("x")}},
        {},
        {{0, 100, QStringLiteral("nowhere")}},
    });
    EXPECT_EQ(csv, "\"a\",\"\"\r\n\"b\",\"c\"\r\n\"x\"\r\n");
}

TEST(HtmlExport, TextsAreEscaped)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray cell;
    };
    const Case cases[] = {
        {"ampersand", QStringLiteral("Fish & Chips"), "Fish &amp; Chips"},
        {"tags", QStringLiteral("<b>bold</b>"), "&lt;b&gt;bold&lt;/b&gt;"},
        {"entity stays text", QStringLiteral("&amp;"), "&amp;amp;"},
        {"quotes need nothing", QStringLiteral("\"q\" 'a'"), "\"q\" 'a'"},
    };
    for (const Case& c : cases) {
        // Only '&', '<' and '>' are replaced; an entity already in the text is escaped again, and
        // quotes are left as they are.
        const QByteArray html = ExportPages<TVmHTMLDocumentFilter>({{{100, 100, c.text}}});
        EXPECT_EQ(html, kHtmlStart + "<TR><TD>" + c.cell + "</TD></TR>\r\n</TABLE>") << c.name;
    }
    // Escaping happens inside the FONT element too.
    const QByteArray html =
        ExportPages<TVmHTMLDocumentFilter>({{{100, 100, QStringLiteral("a<b"), taLeftJustify, FontOf(20)}}});
    EXPECT_EQ(html, kHtmlStart + "<TR><TD><FONT  SIZE=+4>a&lt;b</FONT></TD></TR>\r\n</TABLE>");
}

TEST(HtmlExport, FontElementForTextsUnlikeTheReportFont)
{
    struct Case {
        const char* name;
        vp::FontSpec font;
        QByteArray cell;
    };
    // A text in the report's 10 pt default font gets no FONT element. A colour adds COLOR as hex
    // RGB, a size other than 10 adds a relative SIZE, and when only the size differs, the empty
    // colour slot leaves two spaces after FONT.
    const Case cases[] = {
        {"report font", FontOf(10), "t"},
        {"12 pt", FontOf(12), "<FONT  SIZE=+1>t</FONT>"},
        {"9 pt blue", FontOf(9, QColor(0, 0, 255)), "<FONT COLOR=\"#0000FF\" SIZE=+0>t</FONT>"},
        {"green only", FontOf(10, QColor(0, 128, 0)), "<FONT COLOR=\"#008000\">t</FONT>"},
        {"8 pt", FontOf(8), "<FONT  SIZE=-1>t</FONT>"},
        {"24 pt", FontOf(24), "<FONT  SIZE=+4>t</FONT>"},
        {"25 pt skips index 6", FontOf(25), "<FONT  SIZE=+6>t</FONT>"},
        {"negative size is its magnitude", FontOf(-10), "t"},
    };
    for (const Case& c : cases) {
        const QByteArray html = ExportPages<TVmHTMLDocumentFilter>({{{100, 100, QStringLiteral("t"), taLeftJustify, c.font}}});
        EXPECT_EQ(html, kHtmlStart + "<TR><TD>" + c.cell + "</TD></TR>\r\n</TABLE>") << c.name;
    }
}

// A long report on the continuous page goes on past 9,999,999 (about 200,000 records of a 5 mm
// band): nothing below that is lost.
TEST(HtmlExport, RowsFarDownTheContinuousPageAreKept)
{
    // Four lines on one continuous page, the last three at or beyond 9,999,998; each one becomes
    // its own row, from top to bottom.
    const QByteArray html = ExportPages<TVmHTMLDocumentFilter>({{
        {100, 100, QStringLiteral("top")},
        {100, 9999998, QStringLiteral("last short of the old bound")},
        {100, 9999999, QStringLiteral("old bound")},
        {100, 10050000, QStringLiteral("far down")},
    }});
    EXPECT_EQ(html, kHtmlStart + "<TR><TD>top</TD></TR>\r\n<TR><TD>last short of the old bound</TD></TR>\r\n"
                                 "<TR><TD>old bound</TD></TR>\r\n<TR><TD>far down</TD></TR>\r\n</TABLE>");
}

// A page in any order, with shared cells, texts on no line or in no column, several fonts and
// lines close to 0, gives the same table whether it stays in memory or goes through the
// temporary file in one sorted run, in many runs, or in more runs than are merged at once.
TEST(TableExport, PagesThroughTheTemporaryFileGiveTheSameTables)
{
    // A fixed seed, so every run builds the same pages.
    std::mt19937 rng(2718);
    const long double xs[] = {0, -30, 0.3L, 150.4L, 150.5L, 600, 1200, 1800.2L};
    const vp::FontSpec fonts[] = {FontOf(10), FontOf(12), FontOf(9, QColor(0, 0, 255)), FontOf(8, Qt::red)};
    ScriptPage scrambled;
    ScriptPage downwards;
    for (int i = 0; i < 6000; ++i) {
        const long double y = i % 97 == 0 ? (long double)(int(rng() % 3) - 1) * 0.4L : 40 + (rng() % 2500) * 42.3L;
        scrambled.push_back({xs[rng() % std::size(xs)], y, QStringLiteral("t%1 <&>").arg(i),
                             taLeftJustify, fonts[rng() % std::size(fonts)]});
        // As a continuous page is laid out: line by line, a memo's lines running ahead.
        const long double row = 100 + (i / 4) * 50.0L + (i % 4 == 3 ? 25 : 0);
        downwards.push_back({xs[i % std::size(xs)], row, QStringLiteral("d%1").arg(i)});
    }
    // The memory budget a filter has when none is set; with this budget the page must stay in
    // memory, and with either other budget here it must go to the temporary file.
    const qint64 kDefault = TVmCommaSeparatedFilter(QString()).MemoryBudget();
    for (const ScriptPage* page : {&scrambled, &downwards}) {
        for (const TVmExportFilterClass cls :
             {VmExportFilterClass<TVmHTMLDocumentFilter>, VmExportFilterClass<TVmCommaSeparatedFilter>}) {
            QByteArray inMemory;
            // The default budget runs first, so its output becomes the reference that the smaller
            // budgets are compared with byte for byte.
            for (const qint64 budget : {kDefault, qint64(1), qint64(20000)}) {
                QTemporaryDir dir;
                const QString target = dir.filePath(QStringLiteral("out"));
                auto filter = cls(target);
                auto& table = dynamic_cast<TVmAbstractExportFilter&>(*filter);
                table.SetMemoryBudget(budget);
                // The filter is called directly rather than through RunExport, so that the budget
                // can be set first and PageSpilled read while the page is still open.
                table.BeginExport(kA4Width, kA4Length, vp::FontSpec{});
                // Closing a page before opening the first one follows the order the export tests
                // use at the start of a run.
                table.ClosePage();
                table.OpenPage();
                for (const PlacedText& t : *page)
                    table.PlaceText(t.X, t.Y, t.Font, Qt::white, t.Alignment, t.Text);
                EXPECT_EQ(table.PageSpilled(), budget != kDefault);
                table.ClosePage();
                table.EndExport();
                const QByteArray out = ReadAll(target);
                if (inMemory.isEmpty())
                    inMemory = out;
                else
                    EXPECT_EQ(out, inMemory) << "budget " << budget << ", " << table.FilterName().toStdString();
            }
            // More than 1000 line ends show that the pages were not mostly dropped, which matching
            // outputs alone would not rule out.
            EXPECT_GT(inMemory.count("\r\n"), 1000);
        }
    }
}

TEST(HtmlExport, EmptyExportIsOneEmptyTable)
{
    // With no pages, only the empty table at the start is written.
    EXPECT_EQ(ExportPages<TVmHTMLDocumentFilter>({}),
              "<meta charset=\"utf-8\">\r\n" + kTable + "</TABLE>");
}

}  // namespace
