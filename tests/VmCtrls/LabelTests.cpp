#include "tests/VmCtrls/CtrlsFixture.h"

namespace {

QStringList Lines(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

// The lines a character-by-character walk gives for one word that is too wide, alone or after
// `head`: the word keeps its longest prefix that fits (narrower than the box when alone, no
// wider when after a word), taken in whole characters, and an empty line follows.
QStringList WalkedLines(const TVmCustomLabel* label, const QString& head, const QString& word,
                        int width)
{
    QString kept;
    for (qsizetype i = 0; i < word.size();) {
        const qsizetype n = word.at(i).isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
        const int w = label->MeasureText(kept + word.mid(i, n));
        if (head.isEmpty() ? w >= width : w > width)
            break;
        kept += word.mid(i, n);
        i += n;
    }
    QStringList lines;
    if (!head.isEmpty())
        lines << head;
    return lines << kept << QString();
}

}  // namespace

class Layout : public CtrlsFixture {
protected:
    // A label on a title band of the report, laid out in pixels at zoom 100.
    TVmLabel* NewLabel(bool autoSize, bool wordWrap)
    {
        TVmBand* band = AddBand("Title", rbTitle, 500);
        auto* label = AddLabel<TVmLabel>(band, "Label1", 0, 0, 300, 100);
        label->SetAutoSize(autoSize);
        label->SetWordWrap(wordWrap);
        return label;
    }
};

// Word wrapping and cutting against widths measured with the real font.
TEST_F(Layout, WordsCarriageReturnsAndNoWrap)
{
    TVmLabel* label = NewLabel(false, true);
    const int ab = label->MeasureText(QStringLiteral("ab"));
    const int abc = label->MeasureText(QStringLiteral("abc"));
    const int def = label->MeasureText(QStringLiteral("def"));
    const int de = label->MeasureText(QStringLiteral("de"));
    ASSERT_LT(ab + 1, abc);
    ASSERT_LT(ab + 1, def);
    ASSERT_LT(de, ab + 1 + 1);

    struct Case {
        const char* name;
        const char* text;
        int width;  // pixels; 0: wide
        bool wordWrap;
        QStringList lines;
    };
    const int wide = 600;
    const int twoWords = label->MeasureText(QStringLiteral("aaaa bbbb "));
    const Case cases[] = {
        // Both words are wider than the box: each keeps what fits and loses the rest.
        {"cut-words", "abc def", ab + 1, true, Lines({"ab", "de", ""})},
        {"cr-lf", "one\r\ntwo", wide, true, Lines({"one", "two"})},
        {"trailing-cr", "one\r", wide, true, Lines({"one", ""})},
        {"empty", "", wide, true, Lines({""})},
        {"wrap", "aaaa bbbb cccc", twoWords, true, Lines({"aaaa bbbb ", "cccc"})},
        {"no-wrap", "aaaa bbbb cccc dddd eeee ffff", twoWords, false, Lines({"aaaa bbbb "})},
        {"hyphen-breaks", "well-known",
         std::max(label->MeasureText(QStringLiteral("well-")),
                  label->MeasureText(QStringLiteral("known"))),
         true,
         Lines({"well-", "known"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label->SetWordWrap(c.wordWrap);
        label->SetWidth(c.width);
        label->SetCaption(QString::fromUtf8(c.text));
        EXPECT_EQ(label->LaidOutLines(), c.lines);
    }
}

// Over-long words are cut where a walk over their characters would cut them, at widths on and
// beside the boundaries, and never inside a surrogate pair.
TEST_F(Layout, OverLongWordsAreCutWhereTheyStopFitting)
{
    TVmLabel* label = NewLabel(false, true);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
    struct Case {
        const char* name;
        QString head;
        QString word;
    };
    const Case cases[] = {
        {"alone", QString(), QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ")},
        {"after-a-word", QStringLiteral("x "), QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ")},
        {"wide-and-narrow", QString(), QStringLiteral("WiWiWiWiWiWiiiiiiiiiiWWWWWWWWWW")},
        {"pairs-alone", QString(), emoji.repeated(30)},
        {"pairs-after-a-word", QStringLiteral("x "), QStringLiteral("a") + emoji.repeated(30)},
    };
    for (const Case& c : cases) {
        for (int prefix : {3, 7, 12}) {
            const int boundary = label->MeasureText(c.word.left(prefix));
            for (int width : {boundary - 1, boundary, boundary + 1}) {
                SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
                label->SetWidth(width);
                label->SetCaption(c.head + c.word);
                EXPECT_EQ(label->LaidOutLines(), WalkedLines(label, c.head, c.word, width));
            }
        }
    }
}

// A word of hundreds of thousands of letters: cutting it by removing one letter at a time
// would take minutes.
TEST_F(Layout, HugeWordsAreCutAtOnce)
{
    TVmLabel* label = NewLabel(false, true);
    const int width = 200;
    label->SetWidth(width);
    const QString word(300000, QLatin1Char('a'));
    for (const QString& head : {QString(), QStringLiteral("x ")}) {
        SCOPED_TRACE(head.toStdString());
        label->SetCaption(head + word);
        const QStringList lines = label->LaidOutLines();
        ASSERT_EQ(lines.size(), head.isEmpty() ? 2 : 3);
        const QString kept = lines.at(lines.size() - 2);
        EXPECT_EQ(kept, QString(kept.size(), QLatin1Char('a')));
        EXPECT_GT(kept.size(), 10);
        if (head.isEmpty()) {
            EXPECT_LT(label->MeasureText(kept), width);
            EXPECT_GE(label->MeasureText(kept + u'a'), width);
        } else {
            EXPECT_LE(label->MeasureText(kept), width);
            EXPECT_GT(label->MeasureText(kept + u'a'), width);
        }
        EXPECT_EQ(lines.last(), QString());
    }
}

TEST_F(Layout, AutoSizeKeepsTheEdgeOfItsAlignment)
{
    TVmLabel* label = NewLabel(true, true);
    label->Frame()->SetDrawLeft(true);
    label->Frame()->SetDrawRight(true);
    label->Frame()->SetWidth(2);
    const QString caption = QStringLiteral("a\rlonger line here\rb");
    const int longest = label->MeasureText(QStringLiteral("longer line here")) + 4;

    struct Case {
        const char* name;
        TAlignment alignment;
    };
    const Case cases[] = {{"left", taLeftJustify}, {"right", taRightJustify}, {"centre", taCenter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label->SetAutoSize(false);
        label->SetBounds(100, 0, 400, 10);
        label->SetAlignment(c.alignment);
        label->SetAutoSize(true);
        label->SetCaption(caption);
        EXPECT_EQ(label->LaidOutLines(), Lines({"a", "longer line here", "b"}));
        EXPECT_EQ(label->Width(), longest);
        switch (c.alignment) {
        case taLeftJustify:
            EXPECT_EQ(label->Left(), 100);
            break;
        case taRightJustify:
            EXPECT_EQ(label->Left() + label->Width(), 500);
            break;
        case taCenter:
            EXPECT_EQ(label->Left(), 100 + (400 - longest) / 2);
            break;
        }
        // Never lower than one line and a pixel; the designed height is kept otherwise.
        EXPECT_EQ(label->Height(), label->SingleLineHeight() + 1);
    }
    label->SetBounds(label->Left(), 0, label->Width(), 80);
    label->SetCaption(caption);
    EXPECT_EQ(label->Height(), 80);
}

class Printing : public CtrlsFixture {};

// Five lines in a box of two: the band grows on the first page as far as it can, the label
// reports itself unfinished and the rest prints at the top of its box on the next page.
TEST_F(Printing, StretchAcrossAPageWithContinuation)
{
    const long double lh = LineHeight();
    ASSERT_GT(lh, 10);
    TVmBand* title = AddBand("Title", rbTitle, 2 * lh + 20);
    auto* memo = AddLabel<TVmMemo>(title, "Memo1", 50, 10, 800, 2 * lh);
    memo->SetLines(Lines({"one", "two", "three", "four", "five"}));
    memo->SetAutoStretch(true);
    // Room for the band and one more line on a page.
    report->Page()->SetLength(200 + std::ceil(3 * lh + 20) + 5);

    Run();

    EXPECT_EQ(filter.TextsOn(1), (std::vector<QString>{"one", "two", "three"}));
    EXPECT_EQ(filter.TextsOn(2), (std::vector<QString>{"four", "five"}));
    ASSERT_EQ(filter.texts.size(), 5u);
    EXPECT_EQ(filter.texts[3].y, filter.texts[0].y);
    EXPECT_NEAR(double(filter.texts[1].y - filter.texts[0].y), double(lh), 1e-6);
    EXPECT_EQ(filter.texts[0].x, 150);  // left margin + left of the box
    EXPECT_EQ(filter.texts[0].y, 110);  // top margin + top of the box
    EXPECT_TRUE(memo->PrintComplete);
}

TEST_F(Printing, WithoutStretchTheBoxCutsTheText)
{
    const long double lh = LineHeight();
    TVmBand* title = AddBand("Title", rbTitle, 2 * lh + 20);
    auto* memo = AddLabel<TVmMemo>(title, "Memo1", 0, 0, 800, 2 * lh);
    memo->SetLines(Lines({"one", "two", "three", "four", "five"}));

    Run();

    EXPECT_EQ(filter.pages, 1);
    EXPECT_EQ(filter.TextsOn(1), (std::vector<QString>{"one", "two"}));
}

TEST_F(Printing, OnPrintReplacesTheTextForOnePrint)
{
    TVmBand* title = AddBand("Title", rbTitle, 300);
    auto* label = AddLabel<TVmLabel>(title, "Label1", 0, 0, 300, 50);
    auto* empty = AddLabel<TVmLabel>(title, "Label2", 0, 100, 300, 50);
    label->SetAutoSize(false);
    label->SetCaption(QStringLiteral("short"));
    empty->SetCaption(QString());
    label->SetAutoStretch(true);
    int calls = 0;
    label->OnPrint = [&](TVmCustomLabel*, QString& value) {
        ++calls;
        EXPECT_EQ(value, QStringLiteral("short"));
        value = QStringLiteral("a much longer text that the label lays out afresh");
    };
    int emptyCalls = 0;
    empty->OnPrint = [&](TVmCustomLabel*, QString&) { ++emptyCalls; };

    Run();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(emptyCalls, 0);
    std::vector<QString> printed = filter.TextsOn(1);
    ASSERT_GE(printed.size(), 3u);  // wrapped in a box of 30 mm, then the empty label's line
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("a much")));
    EXPECT_EQ(label->Caption(), QStringLiteral("short"));
    EXPECT_EQ(label->PrintText(), QStringLiteral("short"));
}

// Every laid-out line goes to the filter, empty ones too, anchored by the alignment.
TEST_F(Printing, EveryLineReachesTheExportFilter)
{
    TVmBand* title = AddBand("Title", rbTitle, 300);
    auto* label = AddLabel<TVmLabel>(title, "Label1", 100, 0, 400, 200);
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetCaption(QStringLiteral("top\r\rbottom"));

    Run();

    ASSERT_EQ(filter.texts.size(), 3u);
    EXPECT_EQ(filter.texts[1].text, QString());
    for (const auto& t : filter.texts) {
        EXPECT_EQ(t.alignment, taRightJustify);
        EXPECT_EQ(t.x, 100 + 100 + 400);  // right end of the box
    }
}

TEST_F(Printing, RightToLeftSwapsTheAlignment)
{
    TVmBand* title = AddBand("Title", rbTitle, 300);
    auto* label = AddLabel<TVmLabel>(title, "Label1", 100, 0, 400, 100);
    label->SetAutoSize(false);
    label->SetBiDiMode(bdRightToLeft);
    label->SetCaption(QStringLiteral("text"));

    Run();

    ASSERT_EQ(filter.texts.size(), 1u);
    EXPECT_EQ(filter.texts[0].alignment, taRightJustify);
    EXPECT_EQ(filter.texts[0].x, 600);
}

// A positive stored "FontSize" wins over the font's stored size once the form is read.
TEST_F(Layout, StoredFontSizeIsAppliedAfterLoading)
{
    TVmLabel* label = NewLabel(true, true);
    label->SetParentFont(false);
    struct Case {
        const char* name;
        double fontSize;
        int stored;
        double expected;
    };
    const Case cases[] = {
        {"wins", 8, 14, 14},
        {"zero-ignored", 8, 0, 8},
        {"fraction-kept", 10.5, 10, 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label->BeginLoading();
        label->setProperty("FontSize", c.stored);
        label->Font()->SetSize(c.fontSize);
        label->EndLoading();
        EXPECT_EQ(label->Font()->Size(), c.expected);
    }
    label->Font()->SetSize(12);
    EXPECT_EQ(label->property("FontSize").toInt(), 12);
}
