/*
 * Checks the locale-driven conversion of numbers and dates to text: FormatFloat and TryFormatFloat
 * with picture strings, FloatToStr's general format, FormatDateTime pictures, the short date and
 * long time helpers, and the two readings of ParseShortDate. These functions read the settings
 * installed by SetCurrentLocale, which is shared state. The fixture therefore installs US English
 * before every test, and tests that need other separators or formats install a changed copy. Most
 * tests are tables of cases, and a failing row reports its picture or input.
 */
#include "platform/core/Locale.h"

#include <gtest/gtest.h>

#include "tests/platform/data/QtPrinters.h"

namespace {

// The locale is reset per test because several tests leave a changed locale installed.
class LocaleFormat : public ::testing::Test {
protected:
    void SetUp() override { vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish()); }
};

// The value is a long double so that the formatter receives it at full precision.
struct NumberCase {
    const char* picture;
    long double value;
    const char* expected;
};

TEST_F(LocaleFormat, NumericPictures)
{
    // Worked cases: "$,###.00" gives 0.5 as "$.50" because # shows no leading zero. "0.00;(0.00)"
    // formats -5 with the second section, which adds no minus of its own. "E-" prints no plus sign
    // for a positive exponent. 1e20 with "0" falls back to "1E20".
    const NumberCase cases[] = {
        {"#,##0.00", 1234.5L, "1,234.50"},
        {"$,###.00", 1234.5L, "$1,234.50"},
        {"$,###.00", 0.5L, "$.50"},
        {"CN 0000", 1354, "CN 1354"},
        {"CN 0000", 12, "CN 0012"},
        {"0.00%", 8.5L, "8.50%"},
        {"Emp'#' 0000", 5, "Emp# 0005"},
        {"\"Total: \"0", 7, "Total: 7"},
        {"0.00", 2.675L, "2.68"},      // decimal halves, not the binary neighbour
        {"0", 0.5L, "1"},              // halves away from zero
        {"0", 2.5L, "3"},
        {"0", -0.5L, "-1"},
        {"0.00", -0.001L, "0.00"},     // no minus on a value that rounds to zero
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", -1234567, "-1,234,567"},
        {"#,##0", 0, "0"},
        {"#", 0, ""},
        {"00", 123, "123"},            // more digits than positions
        {"000", 7, "007"},
        {"#.##", 0.5L, ".5"},
        {"0.###", 1.5L, "1.5"},
        {"0.0#", 1.5L, "1.5"},
        {"0.0#", 1.555L, "1.56"},
        {".00", 12.5L, "12.50"},       // integer digits still show without integer positions
        {"0.00;(0.00)", -5, "(5.00)"},  // a negative section shows no minus of its own
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", -0.001L, "zero"},
        {"0.00;;zero", -1, "-1.00"},   // an empty section uses the positive one
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00e-00", 0.000123L, "1.23e-04"},
        {"0.00E+00", -12345, "-1.23E+04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"", 1.5L, "1.5"},             // empty picture: the general format
        {"0", 1e20L, "1E20"},          // too large for a fixed picture
    };
    // Each row is formatted through FormatFloat, and the row's picture is reported on failure.
    for (const NumberCase& c : cases)
        EXPECT_EQ(vp::FormatFloat(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture << " with " << double(c.value);
}

// In a picture, "," and "." stand for the locale's thousand and decimal separators. With them
// swapped, 1234.5 reads "1.234,50".
TEST_F(LocaleFormat, NumericPicturesUseLocaleSeparators)
{
    vp::LocaleSettings german = vp::LocaleSettings::UsEnglish();
    german.decimalSeparator = QLatin1Char(',');
    german.thousandSeparator = QLatin1Char('.');
    vp::SetCurrentLocale(german);
    EXPECT_EQ(vp::FormatFloat(QStringLiteral("#,##0.00"), 1234.5L), QStringLiteral("1.234,50"));
    EXPECT_EQ(vp::FloatToStr(-2.25L), QStringLiteral("-2,25"));
}

// An unclosed quote, more than three sections, or a NaN make TryFormatFloat return no value.
// FormatFloat then falls back to the general format, and infinity prints as "INF". A ";" inside
// quotes does not split sections.
TEST_F(LocaleFormat, RejectedPictures)
{
    EXPECT_FALSE(vp::TryFormatFloat(QStringLiteral("'abc 0"), 1).has_value());
    EXPECT_FALSE(vp::TryFormatFloat(QStringLiteral("0;0;0;0"), 1).has_value());
    EXPECT_FALSE(vp::TryFormatFloat(QStringLiteral("0"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(vp::FormatFloat(QStringLiteral("'abc 0"), 1.5L), QStringLiteral("1.5"));
    EXPECT_EQ(vp::FormatFloat(QStringLiteral("0"), std::numeric_limits<double>::infinity()),
              QStringLiteral("INF"));
    EXPECT_TRUE(vp::TryFormatFloat(QStringLiteral("'a;b' 0;0"), 1).has_value());
}

// General format: 999999999999999 has 15 digits and prints as is, while 1e15 has 16 digits and
// becomes "1E15". 0.1 + 0.2 prints as "0.3", and 1/3 stops after 15 threes. 0.00001 stays fixed,
// but 0.0000015 becomes "1.5E-6".
TEST_F(LocaleFormat, GeneralFloatFormat)
{
    const NumberCase cases[] = {
        {"", 0, "0"},
        {"", 1.5L, "1.5"},
        {"", -2.25L, "-2.25"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 100, "100"},
        {"", 999999999999999.0L, "999999999999999"},
        {"", 1e15L, "1E15"},
        {"", 1e20L, "1E20"},
        {"", 123456789012345678.0L, "1.23456789012346E17"},
        {"", 0.00001L, "0.00001"},
        {"", 0.0000015L, "1.5E-6"},
        {"", 1.0L / 3, "0.333333333333333"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(vp::FloatToStr(c.value), QString::fromUtf8(c.expected)) << double(c.value);
}

TEST_F(LocaleFormat, DateTimePictures)
{
    // morning is 2 Jan 1990 03:04:05 and afternoon is 30 Nov 2003 15:07:00; the rows test both
    // halves of the day.
    const QDateTime morning(QDate(1990, 1, 2), QTime(3, 4, 5));
    const QDateTime afternoon(QDate(2003, 11, 30), QTime(15, 7, 0));
    struct Case {
        const char* picture;
        QDateTime value;
        const char* expected;
    };
    // m right after h means minutes, not month, and n is always minutes. "c" is the short date
    // plus the long time, with the time dropped at midnight. "ddddd" is the short date, "t" the
    // short time and "tt" the long time. An empty picture behaves like "c".
    const Case cases[] = {
        {"dd/mm/yyyy hh:nn:ss", morning, "02/01/1990 03:04:05"},
        {"d mmm yy", morning, "2 Jan 90"},
        {"dddd, mmmm d, yyyy", morning, "Tuesday, January 2, 1990"},
        {"ddd", afternoon, "Sun"},
        {"h:mm am/pm", afternoon, "3:07 pm"},   // m after h is minutes
        {"hh:mm", morning, "03:04"},
        {"h:nn AMPM", afternoon, "3:07 PM"},
        {"H:NN A/P", morning, "3:04 A"},
        {"c", morning, "1/2/1990 3:04:05 AM"},
        {"c", QDateTime(QDate(1990, 1, 2), QTime(0, 0)), "1/2/1990"},
        {"'Date:' m/d", morning, "Date: 1/2"},
        {"ddddd t", afternoon, "11/30/2003 3:07 PM"},
        {"t", morning, "3:04 AM"},
        {"tt", morning, "3:04:05 AM"},
        {"", afternoon, "11/30/2003 3:07:00 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vp::FormatDateTime(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture;
}

TEST_F(LocaleFormat, ShortDateAndLongTime)
{
    // With US settings the short date has no leading zeros, and TimeToStr shows 00:30 as "12:30:00
    // AM". DateTimeToStr drops the time at midnight.
    EXPECT_EQ(vp::DateToStr(QDate(1989, 12, 31)), QStringLiteral("12/31/1989"));
    EXPECT_EQ(vp::TimeToStr(QTime(15, 4, 5)), QStringLiteral("3:04:05 PM"));
    EXPECT_EQ(vp::TimeToStr(QTime(0, 30, 0)), QStringLiteral("12:30:00 AM"));
    EXPECT_EQ(vp::DateTimeToStr(QDateTime(QDate(1990, 1, 2), QTime(0, 0))), QStringLiteral("1/2/1990"));
    EXPECT_EQ(vp::DateTimeToStr(QDateTime(QDate(1990, 1, 2), QTime(9, 0))),
              QStringLiteral("1/2/1990 9:00:00 AM"));

    vp::LocaleSettings dutch = vp::LocaleSettings::UsEnglish();
    // The "/" in shortDateFormat is printed as dateSeparator, so 31 Dec 1989 becomes "31-12-1989".
    // "t" follows the changed shortTimeFormat.
    dutch.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    dutch.dateSeparator = QLatin1Char('-');
    dutch.longTimeFormat = QStringLiteral("hh:nn:ss");
    dutch.shortTimeFormat = QStringLiteral("hh:nn");
    vp::SetCurrentLocale(dutch);
    EXPECT_EQ(vp::DateToStr(QDate(1989, 12, 31)), QStringLiteral("31-12-1989"));
    EXPECT_EQ(vp::TimeToStr(QTime(15, 4, 5)), QStringLiteral("15:04:05"));
    EXPECT_EQ(vp::FormatDateTime(QStringLiteral("t"), QDateTime(QDate(1989, 12, 31), QTime(15, 4, 5))),
              QStringLiteral("15:04"));
}

TEST_F(LocaleFormat, SystemLocaleGivesUsablePictures)
{
    // The system locale differs between machines, so the checks only require the year and the
    // minutes to appear.
    vp::LocaleSettings system = vp::LocaleSettings::FromSystem();
    vp::SetCurrentLocale(system);
    EXPECT_TRUE(vp::DateToStr(QDate(1989, 12, 31)).contains(QStringLiteral("1989"))) << system.shortDateFormat.toStdString();
    EXPECT_TRUE(vp::TimeToStr(QTime(15, 4, 5)).contains(QStringLiteral("04"))) << system.longTimeFormat.toStdString();
    const QString shortTime = vp::FormatDateTime(QStringLiteral("t"), QDateTime(QDate(1989, 12, 31), QTime(15, 4, 5)));
    EXPECT_TRUE(shortTime.contains(QStringLiteral("04"))) << system.shortTimeFormat.toStdString();
}

// The two readings of the short date format accept different texts; both stay as their users
// have always had them.
TEST_F(LocaleFormat, ShortDateReadings)
{
    // An invalid QDate in picture or digits means that reading is expected to refuse the text.
    struct Case {
        const char* format;
        const char* text;
        QDate picture;  // invalid: refused
        QDate digits;
    };
    const QDate none;
    // The picture reading follows the format exactly but accepts surrounding spaces, and its "yy"
    // reads 20 as 1920. A picture without a year gives 1900. The digits reading accepts "/", "-"
    // or "." between numbers and takes the day/month order from the format. It maps two-digit
    // years 49 to 2049 and 50 to 1950. Both readings refuse 2/30/1990 and an empty text.
    const Case cases[] = {
        {"M/d/yyyy", "12/31/1989", {1989, 12, 31}, {1989, 12, 31}},
        {"M/d/yyyy", "1/2/1990", {1990, 1, 2}, {1990, 1, 2}},
        {"M/d/yyyy", "01/02/1990", {1990, 1, 2}, {1990, 1, 2}},
        {"M/d/yyyy", " 1/2/1990 ", {1990, 1, 2}, none},
        {"M/d/yyyy", "1-2-1990", none, {1990, 1, 2}},
        {"M/d/yyyy", "1.2.1990", none, {1990, 1, 2}},
        {"M/d/yyyy", "1/2/90", none, {1990, 1, 2}},
        {"M/d/yyyy", "1/2/49", none, {2049, 1, 2}},
        {"M/d/yyyy", "1/2/50", none, {1950, 1, 2}},
        {"M/d/yyyy", "1/2/199", none, none},
        {"M/d/yyyy", "001/2/1990", none, none},
        {"M/d/yyyy", "1//2/1990", none, none},
        {"M/d/yyyy", "1/2/1990/", none, none},
        {"M/d/yyyy", "1 2 1990", none, none},
        {"M/d/yyyy", "1a2a1990", none, none},
        {"M/d/yyyy", "1/2", none, none},
        {"M/d/yyyy", "2/30/1990", none, none},
        {"M/d/yyyy", "", none, none},
        {"M/d/yy", "1/2/90", {1990, 1, 2}, {1990, 1, 2}},
        {"M/d/yy", "1/2/20", {1920, 1, 2}, {2020, 1, 2}},
        {"M/d/yy", "1/2/1990", none, {1990, 1, 2}},
        {"dd/mm/yyyy", "31/12/1989", {1989, 12, 31}, {1989, 12, 31}},
        {"dd/mm/yyyy", "31-12-1989", none, {1989, 12, 31}},
        {"dd/mm/yyyy", "12/31/1989", none, none},
        {"yyyy-MM-dd", "1989-12-31", {1989, 12, 31}, {1989, 12, 31}},
        {"d MMM yyyy", "2 Jan 1990", {1990, 1, 2}, none},
        {"d MMM yyyy", "2/1/1990", none, {1990, 1, 2}},
        {"dd/mm", "31/12", {1900, 12, 31}, none},
    };
    // Every row installs its own shortDateFormat before both readings parse the same text.
    for (const Case& c : cases) {
        vp::LocaleSettings settings = vp::LocaleSettings::UsEnglish();
        settings.shortDateFormat = QString::fromLatin1(c.format);
        vp::SetCurrentLocale(settings);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(vp::ParseShortDate(text, vp::ShortDateForm::Picture), c.picture)
            << c.format << " '" << c.text << "' as a picture";
        EXPECT_EQ(vp::ParseShortDate(text, vp::ShortDateForm::Digits), c.digits)
            << c.format << " '" << c.text << "' as digits";
    }
}

}  // namespace
