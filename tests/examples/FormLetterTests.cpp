// The form letter example: one letter per employee hired before 1990, each on a page of its own
// under the report title, dated with the program's start date.
#include "tests/examples/ExampleFixture.h"

class FormLetter : public ExampleFixture {};

TEST_F(FormLetter, OneLetterPerEarlyEmployeeOnAPageOfItsOwn)
{
    TVellum* report = Load("formletter");
    RecordingFilter filter;
    Run(report, &filter);

    // The report's own query, in the order it reads its rows.
    vp::Query employees;
    employees.SetDatabaseName(QStringLiteral("DBDEMOS"));
    employees.SetSQL(QStringLiteral("SELECT FirstName, LastName, HireDate FROM Employee WHERE HireDate < '01/01/1990'"));
    employees.Open();
    const QString blank(QChar(0xA0));
    int page = 0;
    for (employees.First(); !employees.Eof(); employees.Next()) {
        ++page;
        const QString first = employees.Fields(0)->AsString();
        SCOPED_TRACE(first.toStdString());
        std::vector<RecordingFilter::Text> texts;
        for (const RecordingFilter::Text& t : filter.texts)
            if (t.page == page)
                texts.push_back(t);
        // Title, 11 lines, the long one wrapped in two.
        ASSERT_EQ(texts.size(), 13u);
        EXPECT_EQ(texts[0].text, QStringLiteral("Form Letter example"));
        std::vector<QString> lines;
        for (size_t i = 1; i < texts.size(); ++i)
            lines.push_back(texts[i].text);
        const QString sentence = lines[6] + lines[7];
        lines.erase(lines.begin() + 6, lines.begin() + 8);
        const std::vector<QString> expected{AppStartDateText(),
                                            QStringLiteral("Attention: %1 %2").arg(first, employees.Fields(1)->AsString()),
                                            QStringLiteral("re: special bonus"),
                                            blank,
                                            QStringLiteral("Dear %1.").arg(first),
                                            blank,
                                            blank,
                                            QStringLiteral("regards,"),
                                            blank,
                                            QStringLiteral("H.R. Department")};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(sentence, QStringLiteral("You have been employed here since %1 and we are pleased to announce that we "
                                           "will including a special bonus with your next paycheck.")
                                .arg(employees.Fields(2)->AsString()));
        // The blank lines keep their place: one line height from each line to the next.
        const long double step = texts[2].y - texts[1].y;
        EXPECT_GT(step, 0);
        for (size_t i = 2; i < texts.size(); ++i)
            EXPECT_NEAR(double(texts[i].y - texts[i - 1].y), double(step), 0.01) << i;
    }
    EXPECT_EQ(page, 16);
    EXPECT_EQ(filter.pages, page);
}
