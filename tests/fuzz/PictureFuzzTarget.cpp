// libFuzzer entry point for number and date pictures (display formats of a design's fields and
// of FORMATNUMERIC / FORMATDATETIME) and for the reading of short dates.
//
// Input: the first byte picks the operation and the locale; for the formatters the next eight
// bytes are the value (a double's bits, or milliseconds from the epoch), and the rest is the
// picture or the text, in UTF-8. Locales come from a fixed table of real ones: the locale is
// the machine's, the picture comes from the design and is what a hostile file controls.
//
// Every picture must format in bounded time to a text of bounded length; every text must read
// as a date or as none, and a date read must read the same again from its printed form.
#include "platform/core/Locale.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

[[noreturn]] void Finding(const char* what, const QString& picture, const QString& detail)
{
    std::fprintf(stderr, "picture fuzz finding: %s\npicture: %s\n%s\n", what, qPrintable(picture), qPrintable(detail));
    std::abort();
}

vp::LocaleSettings Locale(int which)
{
    vp::LocaleSettings s = vp::LocaleSettings::UsEnglish();
    switch (which) {
    case 1:  // German
        s.decimalSeparator = QLatin1Char(',');
        s.thousandSeparator = QLatin1Char('.');
        s.dateSeparator = QLatin1Char('.');
        s.shortDateFormat = QStringLiteral("dd.mm.yyyy");
        s.shortTimeFormat = QStringLiteral("hh:nn");
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
        s.currencyString = QStringLiteral("\u20ac");
        break;
    case 2:  // Japanese
        s.primaryLanguageJapanese = true;
        s.shortDateFormat = QStringLiteral("yyyy/mm/dd");
        s.shortTimeFormat = QStringLiteral("h:nn");
        s.longTimeFormat = QStringLiteral("h:nn:ss");
        s.timeAMString = QStringLiteral("\u5348\u524d");
        s.timePMString = QStringLiteral("\u5348\u5f8c");
        s.currencyString = QStringLiteral("\u00a5");
        s.currencyDecimals = 0;
        break;
    case 3:  // French: a narrow space groups thousands, dashes would not
        s.decimalSeparator = QLatin1Char(',');
        s.thousandSeparator = QChar(0x202f);
        s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        s.shortTimeFormat = QStringLiteral("hh:nn");
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
        break;
    default:
        break;
    }
    return s;
}

long double Scaled(double value, uint8_t scale)
{
    // Long doubles reach far past a double: the formatter must cope with their whole range.
    switch (scale % 4) {
    case 1:
        return value * 1e4000L;
    case 2:
        return value * 1e-4000L;
    default:
        return value;
    }
}

QDateTime Moment(qint64 raw)
{
    // Years 1 to 9999, where dates print as four digits; outside that the value is invalid,
    // which the formatter must take too.
    const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()).toMSecsSinceEpoch();
    if (raw % 97 == 0)
        return QDateTime();
    const qint64 span = last - first + 1;
    const qint64 offset = ((raw % span) + span) % span;
    return QDateTime::fromMSecsSinceEpoch(first + offset, QTimeZone::utc());
}

void CheckReadAgain(const QDate& date, vp::ShortDateForm form, const QString& text)
{
    if (!date.isValid() || date.year() < 1)
        return;
    const QString printed = vp::DateToStr(date);
    if (vp::ParseShortDate(printed, form) != date)
        Finding("a date read does not read again from its printed form", text, printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int operation = data[0] & 3;
    vp::SetCurrentLocale(Locale((data[0] >> 2) & 3));
    ++data;
    --size;

    if (operation <= 1) {
        if (size < 9)
            return 0;
        uint64_t bits = 0;
        std::memcpy(&bits, data, 8);
        const uint8_t extra = data[8];
        const QString picture = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), qsizetype(size - 9));
        if (operation == 0) {
            double value = 0;
            std::memcpy(&value, &bits, 8);
            const QString text = vp::FormatFloat(picture, Scaled(value, extra));
            // Digits of the largest long double with a separator every three, plus the
            // picture's own text: more means the picture multiplied something.
            if (text.size() > 8 * picture.size() + 12000)
                Finding("a number formats to an unbounded text", picture, QString::number(text.size()));
        } else {
            const QString text = vp::FormatDateTime(picture, Moment(qint64(bits)));
            // The longest expansion of one picture letter is the short date with the long time.
            if (text.size() > 64 * (picture.size() + 1))
                Finding("a date formats to an unbounded text", picture, QString::number(text.size()));
        }
        return 0;
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const vp::ShortDateForm form = operation == 2 ? vp::ShortDateForm::Picture : vp::ShortDateForm::Digits;
    CheckReadAgain(vp::ParseShortDate(text, form), form, text);
    return 0;
}
