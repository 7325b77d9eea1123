#include "tests/VmCtrls/CtrlsFixture.h"

#include <cmath>

// Memos that hold more than their box, in bands that leave them little or no room to grow.
class Stretch : public CtrlsFixture {
protected:
    // "Line 1" .. "Line n".
    static QStringList Numbered(int n)
    {
        QStringList lines;
        for (int i = 1; i <= n; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        return lines;
    }

    std::vector<QString> AllTexts() const
    {
        std::vector<QString> out;
        for (const RecordingFilter::Text& t : filter.texts)
            out.push_back(t.text);
        return out;
    }
};

// A band within one line of the column height cannot grow, but the memo prints a boxful of
// lines on every page it continues on: all of them reach the pages, in order.
TEST_F(Stretch, MemoInABandAsTallAsTheColumnPrintsEveryLine)
{
    const long double lh = LineHeight();
    const long double usable = 2970 - 200;
    TVmBand* detail = AddBand("Detail", rbDetail, usable - lh / 2);
    auto* memo = AddLabel<TVmMemo>(detail, "Memo1", 0, 0, 1500, usable - lh / 2);
    memo->SetLines(Numbered(250));
    memo->SetAutoStretch(true);

    Run();

    std::vector<QString> expected;
    for (const QString& l : Numbered(250))
        expected.push_back(l);
    EXPECT_EQ(AllTexts(), expected);
    const int perPage = int(filter.TextsOn(1).size());
    ASSERT_GT(perPage, 0);
    EXPECT_EQ(filter.pages, (250 + perPage - 1) / perPage);
    EXPECT_TRUE(memo->PrintComplete);
}

// A page footer prints once per page inside its box: a memo too long for it is cut there and
// starts again from its first line on the next page, with no extra pages and no overprinting.
TEST_F(Stretch, MemoInThePageFooterIsCutToItsBoxOnEveryPage)
{
    const long double lh = LineHeight();
    TVmBand* detail = AddBand("Detail", rbDetail, 100);
    auto* label = AddLabel<TVmLabel>(detail, "Label1", 0, 0, 500, 80);
    label->SetCaption(QStringLiteral("detail"));
    TVmBand* footer = AddBand("Footer", rbPageFooter, 3 * lh + 10);
    auto* memo = AddLabel<TVmMemo>(footer, "Memo1", 0, 0, 1500, 3 * lh);
    memo->SetLines(Numbered(10));
    memo->SetAutoStretch(true);
    report->OnNeedData = [n = 0](QObject*, bool& more) mutable { more = ++n <= 80; };
    const int perPage = int((2970 - 200 - std::round(double(footer->Size()->Height()))) / 100);

    Run();

    EXPECT_EQ(filter.pages, (80 + perPage - 1) / perPage);
    for (int page = 1; page <= filter.pages; ++page) {
        std::vector<QString> footerLines;
        for (const QString& t : filter.TextsOn(page))
            if (t.startsWith(QStringLiteral("Line")))
                footerLines.push_back(t);
        EXPECT_EQ(footerLines, (std::vector<QString>{"Line 1", "Line 2", "Line 3"}))
            << "page " << page;
    }
}
