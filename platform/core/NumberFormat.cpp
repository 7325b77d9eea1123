#include "platform/core/Locale.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vp {

namespace {

// A finite value as decimal digits: value = 0.digits x 10^exponent, digits without leading or
// trailing zeros (empty for zero). Fifteen significant digits: what a double holds reliably,
// so 2.675 rounds to 2.68 rather than to the binary neighbour's 2.67.
struct Decimal {
    QString digits;
    int exponent = 0;
    bool negative = false;
};

Decimal ToDecimal(long double value, int significant = 15)
{
    Decimal d;
    d.negative = std::signbit(value) && value != 0;
    if (value == 0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", significant - 1, std::fabs(value));
    // buffer: "d.ddddde+XX"
    QString mantissa;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa.append(QLatin1Char(*p));
    int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    while (mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    d.digits = mantissa;
    d.exponent = exp + 1;
    return d;
}

// Keeps `count` leading digits, rounding half away from zero; may carry into a new digit.
void RoundDigits(Decimal& d, int count)
{
    if (count < 0) {
        d.digits.clear();
        return;
    }
    if (d.digits.size() <= count)
        return;
    bool up = d.digits.at(count) >= QLatin1Char('5');
    d.digits.truncate(count);
    if (up) {
        int i = count - 1;
        for (; i >= 0; --i) {
            if (d.digits.at(i) == QLatin1Char('9')) {
                d.digits[i] = QLatin1Char('0');
            } else {
                d.digits[i] = QChar(d.digits.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            d.exponent += 1;
        }
    }
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
}

QString NonFinite(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Splits a picture into its ";" sections, leaving quoted text alone. Returns false on an
// unterminated quote.
bool SplitSections(const QString& picture, QStringList& sections)
{
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current.append(c);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current.append(c);
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    sections.append(current);
    return quote.isNull();
}

// What one section asks for, gathered before any output is written.
struct Picture {
    int intPlaces = 0;        // digit positions before the decimal point
    int intZeros = 0;         // positions from the first "0" on: digits always printed
    int fracPlaces = 0;       // digit positions after the decimal point
    int fracZeros = 0;        // up to and including the last "0" after the point
    bool grouping = false;
    bool scientific = false;
    bool decimalPoint = false;
};

bool IsExponentAt(const QString& s, int i)
{
    QChar e = s.at(i);
    if (e != QLatin1Char('E') && e != QLatin1Char('e'))
        return false;
    if (i + 1 >= s.size())
        return false;
    QChar sign = s.at(i + 1);
    return sign == QLatin1Char('+') || sign == QLatin1Char('-');
}

Picture Analyse(const QString& s)
{
    Picture p;
    bool afterPoint = false;
    bool seenZero = false;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int close = s.indexOf(c, i + 1);
            i = close < 0 ? s.size() : close;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++p.fracPlaces;
                if (c == QLatin1Char('0'))
                    p.fracZeros = p.fracPlaces;
            } else {
                ++p.intPlaces;
                if (c == QLatin1Char('0'))
                    seenZero = true;
                if (seenZero)
                    ++p.intZeros;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            p.decimalPoint = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            p.grouping = true;
        } else if (IsExponentAt(s, i)) {
            p.scientific = true;
            break;  // digit positions after the exponent belong to the exponent
        }
    }
    return p;
}

// Writes the section with the digits ready: `intDigits` (already padded to the forced
// zeros), `fracDigits` (already cut to what prints), `exponent` for scientific pictures.
QString Render(const QString& s, const Picture& p, const QString& intDigits,
               const QString& fracDigits, int exponent, bool minus)
{
    const LocaleSettings& loc = CurrentLocale();
    QString out;
    if (minus)
        out.append(QLatin1Char('-'));
    int intPlace = 0;  // integer digit positions seen so far
    int nextDigit = 0;
    int fracPlace = 0;
    bool afterPoint = false;
    const int intCount = intDigits.size();
    auto emitDigit = [&](int index) {
        out.append(intDigits.at(index));
        int remaining = intCount - index - 1;
        if (p.grouping && remaining > 0 && remaining % 3 == 0)
            out.append(loc.thousandSeparator);
    };
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int close = s.indexOf(c, i + 1);
            if (close < 0)
                close = s.size();
            out.append(s.mid(i + 1, close - i - 1));
            i = close;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !afterPoint) {
            ++intPlace;
            // The first position takes every digit the picture has no room for; positions
            // beyond the digits print nothing (the forced zeros are already in intDigits).
            int placesLeft = p.intPlaces - intPlace;  // after this one
            while (nextDigit < intCount && intCount - nextDigit > placesLeft)
                emitDigit(nextDigit++);
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && afterPoint) {
            if (fracPlace < fracDigits.size())
                out.append(fracDigits.at(fracPlace));
            ++fracPlace;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            // A picture without integer positions still shows the integer digits.
            while (nextDigit < intCount)
                emitDigit(nextDigit++);
            if (!fracDigits.isEmpty())
                out.append(loc.decimalSeparator);
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // a grouping flag, not printed
        } else if (p.scientific && IsExponentAt(s, i)) {
            out.append(c);
            bool plus = s.at(i + 1) == QLatin1Char('+');
            if (exponent < 0)
                out.append(QLatin1Char('-'));
            else if (plus)
                out.append(QLatin1Char('+'));
            int j = i + 2;
            int zeros = 0;
            while (j < s.size() && s.at(j) == QLatin1Char('0')) {
                ++zeros;
                ++j;
            }
            out.append(QString::number(std::abs(exponent)).rightJustified(std::min(zeros, 4),
                                                                          QLatin1Char('0')));
            i = j - 1;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Formats with one section; returns false when the value is too large for a fixed picture
// (the caller then uses the general format).
bool FormatSection(const QString& s, long double value, bool minus, QString& out, bool& isZero)
{
    Picture p = Analyse(s);
    Decimal d = ToDecimal(value);
    if (p.scientific) {
        int places = std::max(p.intPlaces, 1);
        RoundDigits(d, places + p.fracPlaces);
        isZero = d.digits.isEmpty();
        int exponent = isZero ? 0 : d.exponent - places;
        QString digits = d.digits.leftJustified(places + p.fracPlaces, QLatin1Char('0'));
        QString intDigits = digits.left(places);
        QString frac = digits.mid(places, p.fracPlaces);
        int keep = frac.size();
        while (keep > p.fracZeros && frac.at(keep - 1) == QLatin1Char('0'))
            --keep;
        frac.truncate(keep);
        if (p.intPlaces == 0)
            intDigits.clear();
        out = Render(s, p, intDigits, frac, exponent, minus && !isZero);
        return true;
    }
    if (d.exponent > 18)
        return false;
    RoundDigits(d, d.exponent + p.fracPlaces);
    isZero = d.digits.isEmpty();
    QString intDigits;
    QString frac;
    if (!isZero) {
        if (d.exponent > 0) {
            intDigits = d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
            frac = d.digits.mid(d.exponent);
        } else {
            frac = QString(-d.exponent, QLatin1Char('0')) + d.digits;
        }
    }
    frac = frac.leftJustified(p.fracPlaces, QLatin1Char('0')).left(p.fracPlaces);
    int keep = frac.size();
    while (keep > p.fracZeros && frac.at(keep - 1) == QLatin1Char('0'))
        --keep;
    frac.truncate(keep);
    if (intDigits.size() < p.intZeros)
        intDigits = intDigits.rightJustified(p.intZeros, QLatin1Char('0'));
    out = Render(s, p, intDigits, frac, 0, minus && !isZero);
    return true;
}

}  // namespace

std::optional<QString> TryFormatFloat(const QString& picture, long double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (picture.isEmpty())
        return FloatToStr(value);
    QStringList sections;
    if (!SplitSections(picture, sections) || sections.size() > 3)
        return std::nullopt;
    const QString& positive = sections.at(0);
    auto sectionOr = [&](int i) {
        return i < sections.size() && !sections.at(i).isEmpty() ? sections.at(i) : positive;
    };
    bool negative = value < 0;
    bool ownNegative = negative && sections.size() > 1 && !sections.at(1).isEmpty();
    QString section = negative ? sectionOr(1) : positive;
    QString out;
    bool isZero = false;
    if (!FormatSection(section, ownNegative ? -value : value, negative && !ownNegative, out, isZero))
        return FloatToStr(value);
    if (isZero && sections.size() > 2 && !sections.at(2).isEmpty()) {
        if (!FormatSection(sections.at(2), 0, false, out, isZero))
            return FloatToStr(value);
    } else if (isZero && ownNegative) {
        // A negative value that rounds to zero prints as zero would, with the positive section.
        FormatSection(positive, 0, false, out, isZero);
    }
    return out;
}

QString FormatFloat(const QString& picture, long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    std::optional<QString> text = TryFormatFloat(picture, value);
    return text ? *text : FloatToStr(value);
}

QString FloatToStr(long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    Decimal d = ToDecimal(value);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const QChar point = CurrentLocale().decimalSeparator;
    QString out;
    if (d.negative)
        out.append(QLatin1Char('-'));
    // Fixed notation unless more than 15 digits before the point or smaller than 0.00001.
    if (d.exponent > 15 || d.exponent < -4) {
        out.append(d.digits.at(0));
        if (d.digits.size() > 1) {
            out.append(point);
            out.append(d.digits.mid(1));
        }
        out.append(QLatin1Char('E'));
        out.append(QString::number(d.exponent - 1));
        return out;
    }
    if (d.exponent <= 0) {
        out.append(QLatin1Char('0'));
        out.append(point);
        out.append(QString(-d.exponent, QLatin1Char('0')));
        out.append(d.digits);
        return out;
    }
    out.append(d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0')));
    if (d.digits.size() > d.exponent) {
        out.append(point);
        out.append(d.digits.mid(d.exponent));
    }
    return out;
}

}  // namespace vp
