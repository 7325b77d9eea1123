/*
 * Turns the system locale into LocaleSettings and keeps one process-wide current value. FromSystem
 * reads QLocale::system(), converts Qt's date and time pictures to Vellum's letters with
 * FromQtPicture, and replaces a default only when Qt gives non-empty text. Current holds the value
 * in a function-local static that is built from the system on first use; SetCurrentLocale
 * overwrites it.
 */
#include "platform/core/Locale.h"

#include <QLocale>

namespace vp {

namespace {

// Qt's date-time letters to ours: Qt's "M" is our month "m", Qt's "m" our minute "n", and
// "AP"/"ap" our "AMPM". Quoted text passes through.
QString FromQtPicture(const QString& qt)
{
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        QChar c = qt.at(i);
        // Quoted text is copied from the opening quote through the closing one; with no closing
        // quote the rest of the string is copied and the loop ends.
        if (c == QLatin1Char('\'')) {
            int close = qt.indexOf(c, i + 1);
            if (close < 0)
                close = qt.size();
            out.append(qt.mid(i, close - i + 1));
            i = close;
        } else if (c == QLatin1Char('M')) {
            out.append(QLatin1Char('m'));
        } else if (c == QLatin1Char('m')) {
            out.append(QLatin1Char('n'));
        } else if (c == QLatin1Char('H')) {
            out.append(QLatin1Char('h'));
        } else if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < qt.size() &&
                   qt.at(i + 1).toLower() == QLatin1Char('p')) {
            // Both letters are consumed, so Qt's "h:mm AP" becomes "h:nn AMPM".
            out.append(QStringLiteral("AMPM"));
            ++i;
        } else if (c == QLatin1Char('t')) {
            // time zone: not shown
        } else {
            out.append(c);
        }
    }
    // Dropping a time zone letter can leave a stray space, as "h:mm:ss t" would give "h:nn:ss ",
    // so the result is trimmed.
    return out.trimmed();
}

LocaleSettings& Current()
{
    // Built from the system on the first call only; later reads return the same object, and
    // SetCurrentLocale assigns into it.
    static LocaleSettings settings = LocaleSettings::FromSystem();
    return settings;
}
}  // namespace

LocaleSettings LocaleSettings::UsEnglish()
{
    // The member defaults already hold the U.S. English values, so only the measurement system
    // needs setting.
    LocaleSettings s;
    s.measurement = MeasurementSystem::US;
    return s;
}

LocaleSettings LocaleSettings::FromSystem()
{
    QLocale sys = QLocale::system();
    LocaleSettings s;
    s.measurement = sys.measurementSystem() == QLocale::ImperialUSSystem ? MeasurementSystem::US
                                                                         : MeasurementSystem::Metric;
    // Separators are single characters, so only the first character of Qt's text is kept.
    if (!sys.decimalPoint().isEmpty())
        s.decimalSeparator = sys.decimalPoint().at(0);
    if (!sys.groupSeparator().isEmpty())
        s.thousandSeparator = sys.groupSeparator().at(0);
    s.primaryLanguageJapanese = sys.language() == QLocale::Japanese;
    QString date = FromQtPicture(sys.dateFormat(QLocale::ShortFormat));
    if (!date.isEmpty()) {
        // Four-digit years keep the short date unambiguous in printed reports.
        if (!date.contains(QStringLiteral("yyyy")))
            date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        s.shortDateFormat = date;
    }
    QString time = FromQtPicture(sys.timeFormat(QLocale::LongFormat));
    if (!time.isEmpty())
        s.longTimeFormat = time;
    QString shortTime = FromQtPicture(sys.timeFormat(QLocale::ShortFormat));
    if (!shortTime.isEmpty())
        s.shortTimeFormat = shortTime;
    if (!sys.amText().isEmpty())
        s.timeAMString = sys.amText();
    if (!sys.pmText().isEmpty())
        s.timePMString = sys.pmText();
    // The first character that is not a letter, quote or space is the separator, as "/" in
    // "M/d/yyyy"; if there is none, the default stays.
    for (QChar c : s.shortDateFormat)
        if (!c.isLetter() && c != QLatin1Char('\'') && c != QLatin1Char(' ')) {
            s.dateSeparator = c;
            break;
        }
    if (!sys.currencySymbol().isEmpty())
        s.currencyString = sys.currencySymbol();
    return s;
}

const LocaleSettings& CurrentLocale() { return Current(); }

void SetCurrentLocale(const LocaleSettings& settings) { Current() = settings; }

QString UpperCase(const QString& text) { return text.toUpper(); }
QString LowerCase(const QString& text) { return text.toLower(); }

}  // namespace vp
