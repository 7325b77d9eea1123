/*
 * Holds the value plumbing of the expression evaluator: a fixed-capacity text buffer that never
 * ends on half a surrogate pair, factory constructors for each kind of result, a small %s message
 * formatter, and conversion of results into a QString or into that buffer. Errors cannot become
 * text: converting one throws EVmError carrying the expression's message. Argument lists keep
 * their first slots inline and spill further arguments into a vector.
 */
#include "library/VmExpr/VmExpr_p.h"

#include "platform/core/Locale.h"

#include <algorithm>
#include <cstring>

namespace {

// Cuts to at most `room` code units without leaving half of a surrogate pair at the end.
qsizetype FittingLength(QStringView text, qsizetype room)
{
    // Example: with room 4 and a high surrogate at index 3, only 3 units are kept, so the pair is
    // left out entirely.
    if (text.size() <= room)
        return text.size();
    qsizetype n = room;
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return n;
}

}  // namespace

void TVmEvText::Assign(QStringView text)
{
    qsizetype n = FittingLength(text, Capacity);
    if (n > 0)
        std::memcpy(m_data, text.utf16(), size_t(n) * sizeof(char16_t));
    m_length = quint8(n);
}

// Appends into the room left after m_length, with the same cut at a surrogate boundary; text that
// does not fit is silently dropped.
void TVmEvText::Append(QStringView text)
{
    qsizetype n = FittingLength(text, Capacity - m_length);
    if (n > 0)
        std::memcpy(m_data + m_length, text.utf16(), size_t(n) * sizeof(char16_t));
    m_length = quint8(m_length + n);
}

void TVmEvText::CopyFrom(const TVmEvText& other)
{
    std::memcpy(m_data, other.m_data, size_t(other.m_length) * sizeof(char16_t));
    m_length = other.m_length;
}

TVmEvResult TVmEvResult::Integer(qint32 value)
{
    TVmEvResult r;
    r.SetInteger(value);
    return r;
}

TVmEvResult TVmEvResult::Float(double value)
{
    TVmEvResult r;
    r.SetFloat(value);
    return r;
}

TVmEvResult TVmEvResult::String(QStringView text)
{
    TVmEvResult r;
    r.SetString(text);
    return r;
}

TVmEvResult TVmEvResult::Boolean(bool value)
{
    TVmEvResult r;
    r.SetBoolean(value);
    return r;
}

TVmEvResult TVmEvResult::Error(QStringView message)
{
    TVmEvResult r;
    r.SetError(message);
    return r;
}

// Replaces the first two "%s" in order with a1 and a2; any later "%s" is removed, and a lone "%"
// is copied as it is. Example: "%s%s%s" with "a" and "b" gives "ab".
QString FormatMessage(const QString& pattern, const QString& a1, const QString& a2)
{
    QString out;
    out.reserve(pattern.size() + a1.size() + a2.size());
    const QString* fill[] = {&a1, &a2};
    int used = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('s')) {
            if (used < 2)
                out += *fill[used++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

QString ResultToText(const TVmEvResult& result)
{
    switch (result.ValueKind) {
    case evkInteger:
        return QString::number(result.IntValue);
    case evkFloat:
        return vp::FloatToStr(result.FloatValue);
    case evkString:
        return result.Text();
    case evkBoolean:
        return result.BoolValue ? ExprTexts().TrueText : ExprTexts().FalseText;
    case evkError:
        break;
    }
    // Reached for an error, and also for any kind the switch does not name.
    throw EVmError(FormatMessage(ExprTexts().ErrorInExpression, result.Text()));
}

void ResultToEvText(const TVmEvResult& result, TVmEvText& text)
{
    switch (result.ValueKind) {
    case evkInteger: {
        char16_t digits[12];
        int n = 0;
        // Negating in unsigned arithmetic gives 2147483648 for the smallest integer, which has no
        // positive qint32. At most ten digits and a sign fit into the twelve slots.
        quint32 magnitude = result.IntValue < 0 ? 0u - quint32(result.IntValue) : quint32(result.IntValue);
        do {
            digits[n++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (result.IntValue < 0)
            digits[n++] = u'-';
        // Digits are produced from the lowest up, then reversed: -407 is built as 7, 0, 4, - and
        // becomes "-407".
        std::reverse(digits, digits + n);
        text.Assign(QStringView(digits, n));
        break;
    }
    case evkString:
        text = result.TextValue;
        break;
    case evkBoolean:
        text.Assign(result.BoolValue ? ExprTexts().TrueText : ExprTexts().FalseText);
        break;
    // Floats go through FloatToStr; an error reaches ResultToText and throws.
    default:
        text.Assign(ResultToText(result));
        break;
    }
}

void MakeError(const QString& message, TVmEvResult& result) { result.SetError(message); }

// The first InlineCount slots live inline and are reset to a default result whenever they are
// reused; later arguments go into m_more. The count grows on every call.
TVmEvResult& TVmEvArgs::AppendSlot()
{
    int index = m_count++;
    if (index < InlineCount) {
        m_inline[size_t(index)] = TVmEvResult();
        return m_inline[size_t(index)];
    }
    m_more.emplace_back();
    return m_more.back();
}
