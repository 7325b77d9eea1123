#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vp {

enum class MeasurementSystem { Metric, US };

// The locale facts Vellum formats and measures with. One process-wide current value, taken
// from the system at start; tests set a fixed one so their expectations do not move.
struct LocaleSettings {
    MeasurementSystem measurement = MeasurementSystem::Metric;
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("M/d/yyyy");  // picture letters as FormatDateTime
    QString shortTimeFormat = QStringLiteral("h:nn AMPM");
    QString longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    bool primaryLanguageJapanese = false;
    QString currencyString = QStringLiteral("$");  // currency fields without a display format
    int currencyDecimals = 2;

    // Fixed settings for tests: U.S. English.
    static LocaleSettings UsEnglish();
    // Read from the system locale (QLocale::system()).
    static LocaleSettings FromSystem();
};

// The current settings; set them before any report runs (not synchronised).
const LocaleSettings& CurrentLocale();
void SetCurrentLocale(const LocaleSettings& settings);

// Numeric picture formatting: 0, #, ".", ",", E+/E-/e+/e-, quoted text, up to three ";"
// sections; other characters are copied. Halves round away from zero.
// A picture with an unterminated quote or more than three sections, or a value that is not a
// finite number, cannot be formatted: TryFormatFloat returns nothing then, and FormatFloat
// falls back to the general format ("NAN", "INF", "-INF" for the non-finite values).
QString FormatFloat(const QString& picture, long double value);
std::optional<QString> TryFormatFloat(const QString& picture, long double value);
// General float format: up to 15 significant digits, no exponent unless needed; zero is "0".
QString FloatToStr(long double value);

// Date-time pictures: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss am/pm ampm c, t (the
// short time format), tt (the long time format), quoted text; an m right after h or hh means
// minutes.
QString FormatDateTime(const QString& picture, const QDateTime& value);
QString DateToStr(const QDate& date);        // short date format
QString TimeToStr(const QTime& time);        // long time format
QString DateTimeToStr(const QDateTime& dt);  // short date, then long time unless midnight

// The two readings of a date written in the short date format. They accept different texts
// and each user keeps its own.
enum class ShortDateForm {
    // As Qt reads the format as a picture: its separators exactly, one or two digits for d and
    // m, the year width it shows (yy: 1900..1999), surrounding spaces ignored. Text that a
    // report's expressions give to date parameters.
    Picture,
    // Three runs of ASCII digits in the format's order of day, month and year, separated by
    // single characters that are neither digits, letters nor spaces: day and month of one or two
    // digits, the year of two (1950..2049) or four. Date literals in SQL, and text set as the
    // value of a query's date parameter.
    Digits,
};
// A date in the current short date format ("12/31/1989"); an invalid date when it is not one.
QDate ParseShortDate(const QString& text, ShortDateForm form);

QString UpperCase(const QString& text);
QString LowerCase(const QString& text);

}  // namespace vp
