/*
 * Text helpers shared by the SQL drivers: double-quoting identifiers, formatting dates and times
 * as ISO text, and reading ISO text back into a QVariant. The readers share a position index that
 * each advances past what it consumed, so a time can be read right after a date.
 */
#include "platform/data/SqlDriver_p.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vp {

QString QuoteIdentifier(const QString& name)
{
    QString escaped = name;
    // Embedded quotes are doubled: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString IsoDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString IsoTime(const QTime& t)
{
    // Milliseconds appear only when nonzero: 10:30:00.250 but 10:30:00.
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

QString IsoDateTime(const QDateTime& dt)
{
    return IsoDate(dt.date()) + QLatin1Char(' ') + IsoTime(dt.time());
}

namespace {

// Digits at s[pos..pos+count) as a number; -1 when they are not all ASCII digits.
int Digits(const QString& s, int pos, int count)
{
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = pos; i < pos + count; ++i) {
        ushort c = s.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QDate ReadDate(const QString& s, int& pos)
{
    int y = Digits(s, pos, 4);
    // Month and day must be digits at fixed positions; -1 from Digits makes the QDate invalid.
    if (y < 0 || s.size() < pos + 10 || s.at(pos + 4) != QLatin1Char('-') || s.at(pos + 7) != QLatin1Char('-'))
        return QDate();
    int m = Digits(s, pos + 5, 2);
    int d = Digits(s, pos + 8, 2);
    pos += 10;
    return QDate(y, m, d);
}

QTime ReadTime(const QString& s, int& pos)
{
    int h = Digits(s, pos, 2);
    if (h < 0 || s.size() < pos + 5 || s.at(pos + 2) != QLatin1Char(':'))
        return QTime();
    int m = Digits(s, pos + 3, 2);
    int sec = 0;
    pos += 5;
    // Seconds are optional; "10:30" reads as 10:30:00.
    if (pos + 3 <= s.size() && s.at(pos) == QLatin1Char(':')) {
        sec = Digits(s, pos + 1, 2);
        pos += 3;
    }
    int ms = 0;
    if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
        ++pos;
        // Fraction digits are scaled to milliseconds: ".5" gives 500, and ".123456" gives 123
        // because scale drops to 0 after the third digit.
        int scale = 100;
        while (pos < s.size() && s.at(pos).isDigit()) {
            ms += (s.at(pos).unicode() - '0') * scale;
            scale /= 10;
            ++pos;
        }
    }
    if (m < 0 || sec < 0)
        return QTime();
    return QTime(h, m, sec, ms);
}

}  // namespace

QVariant ParseIsoValue(const QString& text, FieldKind kind)
{
    QString s = text.trimmed();
    int pos = 0;
    if (kind == FieldKind::Time) {
        QTime t = ReadTime(s, pos);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    QDate d = ReadDate(s, pos);
    if (!d.isValid())
        return QVariant();
    if (kind == FieldKind::Date)
        return d;
    QTime t(0, 0);
    // Only a space or a T starts the time; other trailing text is ignored, so "2020-01-05Z" reads
    // as midnight.
    if (pos < s.size() && (s.at(pos) == QLatin1Char(' ') || s.at(pos) == QLatin1Char('T'))) {
        ++pos;
        t = ReadTime(s, pos);
        if (!t.isValid())
            return QVariant();
    }
    // A zone suffix (PostgreSQL timestamptz) is dropped: reports show the stored wall time.
    // UTC marks it as a wall time no zone rule may shift, and spares a time-zone lookup per value.
    return QDateTime(d, t, Qt::UTC);
}

}  // namespace vp
