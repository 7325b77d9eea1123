/*
 * Formats dates and times from a picture string in which runs of letters stand for fields of the
 * value. Format walks the picture once, measures each run of one letter regardless of case, prints
 * the field and advances by the length it used, which may be less than the run, so the rest is
 * read again as a new run. The codes c, ddddd and t expand pictures from the current locale
 * recursively, with depth capped at 2. FormatDateTime starts at depth 0, while the fixed locale
 * helpers start at 1.
 */
#include "platform/core/Locale.h"

namespace vp {

namespace {

// Monday comes first because QDate::dayOfWeek counts 1 for Monday to 7 for Sunday; lookups
// subtract 1.
const char* const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kLongDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

bool StartsWithCI(const QString& s, int i, const char* word)
{
    return s.mid(i).startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// Whether the picture shows a 12-hour clock: any am/pm, a/p or ampm outside quotes.
bool TwelveHour(const QString& s)
{
    // A quoted stretch is skipped up to its closing quote, or to the end when unclosed, so a
    // literal 'am/pm' in quotes does not switch the hours.
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int close = s.indexOf(c, i + 1);
            i = close < 0 ? s.size() : close;
        } else if (StartsWithCI(s, i, "am/pm") || StartsWithCI(s, i, "a/p") ||
                   StartsWithCI(s, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Pads to two digits only: 7 gives "07", while 123 stays "123".
QString Two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

void Format(QString& out, const QString& s, const QDate& date, const QTime& time, int depth)
{
    const LocaleSettings& loc = CurrentLocale();
    // Decided once for the whole picture, so an am/pm marker placed after the hours still makes
    // "h" print 1 to 12.
    const bool twelve = TwelveHour(s);
    bool lastWasHour = false;
    for (int i = 0; i < s.size();) {
        QChar c = s.at(i);
        QChar lower = c.toLower();
        // Runs join letters regardless of case, so "Dd" counts as a run of 2.
        int run = 1;
        while (i + run < s.size() && s.at(i + run).toLower() == lower)
            ++run;
        bool hour = false;
        // Quoted text is copied without its quotes and never reaches the field codes; an unclosed
        // quote takes the rest of the picture. The continue skips the lastWasHour update, so a
        // quoted literal between an hour and "m" keeps "m" as minutes.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int close = s.indexOf(c, i + 1);
            if (close < 0)
                close = s.size();
            out.append(s.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (StartsWithCI(s, i, "am/pm")) {
            // The case of the first letter alone decides: "Am/pm" at 15:00 gives "PM".
            bool upper = s.at(i).isUpper();
            QString text = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            out.append(upper ? text.toUpper() : text);
            i += 5;
            continue;
        }
        if (StartsWithCI(s, i, "a/p")) {
            bool upper = s.at(i).isUpper();
            QString text = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            out.append(upper ? text.toUpper() : text);
            i += 3;
            continue;
        }
        if (StartsWithCI(s, i, "ampm")) {
            // The locale's strings are used as they are, with no change of case.
            out.append(time.hour() < 12 ? loc.timeAMString : loc.timePMString);
            i += 4;
            continue;
        }
        switch (lower.unicode()) {
        case 'c':
            // The depth cap stops a locale picture that itself holds "c" from recursing without
            // end; at depth 2 the letter prints nothing.
            if (depth < 2) {
                Format(out, loc.shortDateFormat, date, time, depth + 1);
                if (time.isValid() && time != QTime(0, 0)) {
                    out.append(QLatin1Char(' '));
                    Format(out, loc.longTimeFormat, date, time, depth + 1);
                }
            }
            // Each "c" is handled alone, so "cc" prints the value twice.
            run = 1;
            break;
        case 'd':
            if (!date.isValid())
                break;
            // For 5 March 2024, a Tuesday: "d" gives 5, "dd" 05, "ddd" Tue and "dddd" Tuesday;
            // five or more letters give the short date.
            if (run == 1)
                out.append(QString::number(date.day()));
            else if (run == 2)
                out.append(Two(date.day()));
            else if (run == 3)
                out.append(QLatin1String(kShortDays[date.dayOfWeek() - 1]));
            else if (run == 4)
                out.append(QLatin1String(kLongDays[date.dayOfWeek() - 1]));
            else if (depth < 2) {
                // A run of 6 uses 5 letters for the short date and leaves one "d", which prints
                // the day number.
                run = std::min(run, 5);
                Format(out, loc.shortDateFormat, date, time, depth + 1);
            }
            break;
        case 'm':
            // Right after an hour, "m" means minutes and is capped at two letters; otherwise it
            // means the month and is capped at four.
            if (lastWasHour) {
                run = std::min(run, 2);
                int m = time.minute();
                out.append(run == 1 ? QString::number(m) : Two(m));
            } else if (date.isValid()) {
                run = std::min(run, 4);
                int m = date.month();
                if (run == 1)
                    out.append(QString::number(m));
                else if (run == 2)
                    out.append(Two(m));
                else if (run == 3)
                    out.append(QLatin1String(kShortMonths[m - 1]));
                else
                    out.append(QLatin1String(kLongMonths[m - 1]));
            }
            break;
        case 'y':
            if (!date.isValid())
                break;
            // For 2024, one or two letters give "24" and three or four give "2024"; the year 5
            // with "yyyy" gives "0005".
            run = std::min(run, 4);
            if (run <= 2)
                out.append(Two(date.year() % 100));
            else
                out.append(QString::number(date.year()).rightJustified(4, QLatin1Char('0')));
            break;
        case 'h': {
            run = std::min(run, 2);
            int h = time.hour();
            // On a 12-hour picture, hour 0 shows as 12 and hour 13 as 1.
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out.append(run == 1 ? QString::number(h) : Two(h));
            hour = true;
            break;
        }
        case 'n':
            run = std::min(run, 2);
            out.append(run == 1 ? QString::number(time.minute()) : Two(time.minute()));
            break;
        case 's':
            run = std::min(run, 2);
            out.append(run == 1 ? QString::number(time.second()) : Two(time.second()));
            break;
        case 'z':
            // Runs of 1 or 2 consume one letter and print the bare milliseconds, so "zz" prints
            // them twice. Three or more letters give three padded digits, and any fourth letter is
            // read again.
            run = run >= 3 ? 3 : 1;
            out.append(run == 1 ? QString::number(time.msec())
                                : QString::number(time.msec()).rightJustified(3, QLatin1Char('0')));
            break;
        case 't':
            run = std::min(run, 2);
            // One "t" inserts the short time picture and two insert the long one.
            if (depth < 2)
                Format(out, run == 1 ? loc.shortTimeFormat : loc.longTimeFormat, date, time,
                       depth + 1);
            break;
        case '/':
            run = 1;
            // Separators come from the locale, so "/" is not printed literally.
            out.append(loc.dateSeparator);
            break;
        case ':':
            run = 1;
            out.append(loc.timeSeparator);
            break;
        default:
            run = 1;
            // Any other character, letters included, is copied as it stands.
            out.append(c);
            break;
        }
        // Spaces and separators between an hour and "m" keep "m" meaning minutes.
        if (hour)
            lastWasHour = true;
        else if (lower.isLetter())
            lastWasHour = false;
        // Advances by what the case used, which is not always the full run: "hhh" prints the
        // two-digit hour and then the bare hour again.
        i += run;
    }
}

}  // namespace

QString FormatDateTime(const QString& picture, const QDateTime& value)
{
    QString out;
    // An empty picture behaves as "c": the short date, followed by the long time unless the time
    // is midnight.
    if (picture.isEmpty())
        Format(out, QStringLiteral("c"), value.date(), value.time(), 0);
    else
        Format(out, picture, value.date(), value.time(), 0);
    return out;
}

QString DateToStr(const QDate& date)
{
    QString out;
    // Starting at depth 1 allows one nested expansion instead of two; the fixed midnight makes any
    // time fields in the picture print midnight.
    Format(out, CurrentLocale().shortDateFormat, date, QTime(0, 0), 1);
    return out;
}

QString TimeToStr(const QTime& time)
{
    QString out;
    // The invalid date makes day, month and year letters print nothing, so only the time fields
    // and the separators appear.
    Format(out, CurrentLocale().longTimeFormat, QDate(), time, 1);
    return out;
}

QString DateTimeToStr(const QDateTime& dt)
{
    QString out = DateToStr(dt.date());
    // A date-time at exactly midnight shows the date alone.
    if (dt.time().isValid() && dt.time() != QTime(0, 0)) {
        out.append(QLatin1Char(' '));
        out.append(TimeToStr(dt.time()));
    }
    return out;
}

}  // namespace vp
