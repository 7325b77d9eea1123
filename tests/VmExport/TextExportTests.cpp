// Where texts land on the character grid of the text export.

#include "tests/VmExport/ExportScript.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Blanks(int n)
{
    return QByteArray(n, ' ');
}

QByteArray ExportOnePage(const ScriptPage& page, const vp::FontSpec& reportFont = {})
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("page.txt"));
    TVmAsciiExportFilter filter(target);
    RunExport(filter, {page}, false, reportFont);
    return ReadAll(target);
}

TEST(TextExport, RowsAndColumnsFollowTheReportFont)
{
    QTemporaryDir dir;
    TVmAsciiExportFilter sized(dir.filePath(QStringLiteral("a.txt")));
    sized.BeginExport(kA4Width, kA4Length, FontOf(10));
    // A 10 pt row is 10/72 inch, or 3.5278 mm, which in tenths of a millimetre is 35.2778.
    EXPECT_NEAR(double(sized.RowHeight()), 35.2777777777777778, 1e-12);
    EXPECT_EQ(sized.CellWidth(), sized.RowHeight());
    // 2970 / 35.28 ≈ 84.2, which rounds to 84 rows, numbered 0 to 83.
    EXPECT_EQ(sized.RowCount(), 84);
    sized.EndExport();
}

TEST(TextExport, PlacesTextsOnTheGrid)
{
    struct Case {
        const char* name;
        PlacedText text;
        QByteArray expected;
    };
    const Case cases[] = {
        {"10 pt text at 25 mm is in column 12", {250, 100, QStringLiteral("A")}, Blanks(11) + "A\r\n"},
        {"right-justified Total ends at its anchor", {1000, 100, QStringLiteral("Total"), taRightJustify},
         Blanks(42) + "Total\r\n"},
        {"centred text starts at its anchor", {250, 100, QStringLiteral("C"), taCenter}, Blanks(11) + "C\r\n"},
        {"left of the paper starts the row", {-400, 100, QStringLiteral("L")}, "L\r\n"},
        {"right-justified past the left edge starts the row", {100, 100, QStringLiteral("long text"), taRightJustify},
         "long text\r\n"},
        {"top row", {17, 0, QStringLiteral("top")}, "top\r\n"},
        {"last row (83) is written", {0, 2945, QStringLiteral("last")}, "last\r\n"},
        {"row 84 is below the last row", {250, 2950, QStringLiteral("lost")}, ""},
        {"above the paper", {250, -18, QStringLiteral("lost")}, ""},
        {"beyond the right edge of the paper", {2200, 100, QStringLiteral("lost")}, ""},
        {"not a number", {std::numeric_limits<long double>::quiet_NaN(), 100, QStringLiteral("lost")}, ""},
        {"empty text far right is a row of blanks", {1500, 700, QString()}, Blanks(72) + "\r\n"},
    };
    // Rows follow the rounded quotient of Y by the row height: 2945 / 35.28 ≈ 83.5 stays in row
    // 83, while 2950 / 35.28 ≈ 83.6 becomes row 84 and is lost. An empty result means the page
    // wrote nothing at all.
    for (const Case& c : cases)
        EXPECT_EQ(ExportOnePage({c.text}), c.expected) << c.name;
}

TEST(TextExport, LaterTextsOverwriteEarlierOnes)
{
    // "xyz" replaces C, D and E of "ABCDEFGH", and the characters on either side stay.
    EXPECT_EQ(ExportOnePage({{250, 100, QStringLiteral("ABCDEFGH")}, {290, 100, QStringLiteral("xyz")}}),
              Blanks(11) + "ABxyzFGH\r\n");
    // Overwriting counts characters: the two-unit symbol and the accented letter take one column each.
    EXPECT_EQ(ExportOnePage({{250, 100, QStringLiteral("𝄞ü.....")}, {290, 100, QStringLiteral("x")}}),
              Blanks(11) + QStringLiteral("𝄞üx....").toUtf8() + "\r\n");
    // Past the end of a shorter row the row is filled with blanks up to the text's own column.
    EXPECT_EQ(ExportOnePage({{250, 100, QStringLiteral("ABC")}, {1000, 100, QStringLiteral("Z")}}),
              Blanks(11) + "ABC" + Blanks(33) + "Z\r\n");
}

TEST(TextExport, FontSizeOfZeroOrLessCountsAsTenPoints)
{
    for (const double size : {0.0, -12.0}) {
        // A size of zero or less falls back to 10 pt, so the rows end as they do at 10 pt: 2900 is
        // kept, and 2950, which is row 84, is lost.
        const ScriptPage page = {{250, 2900, QStringLiteral("kept")}, {250, 2950, QStringLiteral("lost")}};
        EXPECT_EQ(ExportOnePage(page, FontOf(size)), Blanks(11) + "kept\r\n") << size;
    }
}

// With a small font the page has more rows than a fixed store of 201 would hold.
TEST(TextExport, SmallFontKeepsEveryRowOfThePage)
{
    QTemporaryDir dir;
    TVmAsciiExportFilter filter(dir.filePath(QStringLiteral("small.txt")));
    // At 2 pt a row is 7.0556 units, and 2970 / 7.0556 ≈ 420.9 rounds to 421 rows.
    filter.BeginExport(kA4Width, kA4Length, FontOf(2));
    EXPECT_EQ(filter.RowCount(), 421);
    filter.EndExport();
    // 2900 / 7.0556 ≈ 411.0 puts the text in row 411; only rows that hold text appear in the file,
    // so the output is that single line.
    EXPECT_EQ(ExportOnePage({{250, 2900, QStringLiteral("row 411")}}, FontOf(2)), Blanks(59) + "row 411\r\n");
}

}  // namespace
