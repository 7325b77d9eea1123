/*
 * Parses a short date typed as text, in one of two ways chosen by ParseShortDate. The first uses
 * Qt's date parser with the locale's short date picture translated to Qt letters. The second
 * splits the text into three runs of digits and assigns them to day, month and year in the order
 * the same picture names them. Either way, text that does not fit gives an invalid QDate.
 */
#include "platform/core/Locale.h"

#include <QList>

namespace vp {

namespace {

// The short date picture in Qt's letters: months are M, minutes do not occur.
QString QtDateFormat()
{
    // Qt's date letters are lowercase d and y with uppercase M; a lowercase m would be read as
    // minutes.
    QString f = CurrentLocale().shortDateFormat;
    for (QChar& c : f)
        if (c == QLatin1Char('m'))
            c = QLatin1Char('M');
        else if (c == QLatin1Char('D') || c == QLatin1Char('Y'))
            c = c.toLower();
    return f;
}

QDate ParsePicture(const QString& text)
{
    return QDate::fromString(text.trimmed(), QtDateFormat());
}

QDate ParseDigits(const QString& text)
{
    // The order of day, month and year comes from the short date format; the text must be
    // three runs of digits separated by single non-digit, non-space characters.
    const QString format = CurrentLocale().shortDateFormat.toLower();
    // Keeps the first d, m and y in picture order: "dd/mm/yyyy" gives "dmy" and "yyyy-mm-dd" gives
    // "ymd".
    QString order;
    for (QChar c : format)
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    if (order.size() != 3)
        return QDate();
    QList<int> parts;
    QList<int> widths;
    int i = 0;
    const QString t = text;
    while (i < t.size()) {
        int start = i;
        // Only ASCII digits extend a run, and the text is not trimmed; an empty run (from a
        // leading space, a leading separator or two separators in a row) or a run of more than
        // four digits fails.
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
            ++i;
        if (i == start || i - start > 4)
            return QDate();
        parts.append(t.mid(start, i - start).toInt());
        widths.append(i - start);
        if (i < t.size()) {
            // The separator may be any single character other than a digit, space or letter, and a
            // non-ASCII digit is refused here too. A separator at the very end fails.
            if (t.at(i).isDigit() || t.at(i).isSpace() || t.at(i).isLetter())
                return QDate();
            ++i;
            if (i == t.size())
                return QDate();
        }
    }
    if (parts.size() != 3)
        return QDate();
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        QChar which = order.at(k);
        if (which == QLatin1Char('d')) {
            if (widths[k] > 2)
                return QDate();
            day = parts[k];
        } else if (which == QLatin1Char('m')) {
            if (widths[k] > 2)
                return QDate();
            month = parts[k];
        } else {
            // Two-digit years pivot at 50: "49" becomes 2049 and "50" becomes 1950; three-digit
            // years are refused.
            if (widths[k] != 2 && widths[k] != 4)
                return QDate();
            year = parts[k];
            if (widths[k] == 2)
                year += year < 50 ? 2000 : 1900;
        }
    }
    // Out-of-range values such as month 13 or 31 April give an invalid date from QDate's
    // constructor.
    return QDate(year, month, day);
}

}  // namespace

QDate ParseShortDate(const QString& text, ShortDateForm form)
{
    // Every form other than Picture takes the digit route.
    return form == ShortDateForm::Picture ? ParsePicture(text) : ParseDigits(text);
}

}  // namespace vp
