/*
 * Turns design text into an Object tree and prints such a tree back as text. Parse checks the byte
 * size, decodes UTF-8 and drops a byte order mark. The Lexer then turns the text into tokens:
 * names, decimal or $hex integers, floats, strings and one-character symbols, each stamped with
 * its line. The Parser reads one token ahead and descends from Design to Block, Property,
 * ReadValue and Scalar, enforcing the Limits on depth, object count, element count and name and
 * string lengths as it goes. Errors are thrown as DesignError. The writing half walks the tree
 * recursively with two spaces of indent per level, in the forms the parser accepts.
 */
#include "platform/design/DesignText.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

namespace vp::design {

DesignError::DesignError(QString file, int line, QString message)
    : std::runtime_error((line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                                   : QStringLiteral("%1: %2").arg(file, message))
                             .toStdString()),
      m_file(std::move(file)),
      m_line(line),
      m_message(std::move(message))
{
}

// The hex flag only affects printing: ScalarText writes such a value back in $ form, so a value
// read as $FF is written as $FF again.
Value Value::Int(qint64 v, bool hex)
{
    Value value;
    value.kind = Kind::Integer;
    value.integer = v;
    value.hex = hex;
    return value;
}

Value Value::Real(double v)
{
    Value value;
    value.kind = Kind::Float;
    value.number = v;
    return value;
}

Value Value::Str(QString v)
{
    Value value;
    value.kind = Kind::String;
    value.text = std::move(v);
    return value;
}

Value Value::Ident(QString v)
{
    Value value;
    value.kind = Kind::Identifier;
    value.text = std::move(v);
    return value;
}

Value Value::SetOf(std::vector<Value> identifiers)
{
    Value value;
    value.kind = Kind::Set;
    value.elements = std::move(identifiers);
    return value;
}

Value Value::ListOf(std::vector<Value> values)
{
    Value value;
    value.kind = Kind::List;
    value.elements = std::move(values);
    return value;
}

Value Value::ItemsOf(std::vector<std::vector<Assignment>> items)
{
    Value value;
    value.kind = Kind::Items;
    value.items = std::move(items);
    return value;
}

// std::to_chars gives the shortest text that reads back to the same double. A finite result with
// neither '.' nor 'e' would be lexed as an Integer, so ".0" is added: 3.0 gives "3", which becomes
// "3.0". 1e20 gives "1e+20", which is left as it is.
QString FloatText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

namespace {

// --- Reading ---------------------------------------------------------------------------------

enum class Tok { End, Ident, Integer, Float, String, Symbol };

// One lexed item. line is the line the token starts on, and Parser error messages use it.
struct Token {
    Tok kind = Tok::End;
    int line = 1;
    QString text;  // identifier, string contents, or the symbol
    qint64 integer = 0;     // $hex: the bits as written
    quint64 magnitude = 0;  // decimal: the value without its sign, which the value reader applies
    bool hex = false;
    double number = 0;
};

// Names are ASCII only: a letter or underscore first, then letters, digits or underscores.
bool IsIdentStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           c == QLatin1Char('_');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsIdentChar(QChar c)
{
    return IsIdentStart(c) || IsDigit(c);
}

// Returns -1 for a character that is not a hex digit, so Hex can use one call both as the test and
// as the digit's value.
int HexDigit(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Owns the decoded text. It keeps the file name and limits by reference, so both must outlive the
// Lexer; Parse passes its own parameters, which do.
class Lexer {
public:
    Lexer(QString text, const QString& file, const Limits& limits)
        : m_text(std::move(text)), m_file(file), m_limits(limits)
    {
    }

    // Declared noreturn so that Next and the Parser may end a path on a Fail call without
    // returning a value.
    [[noreturn]] void Fail(int line, const QString& message) const { throw DesignError(m_file, line, message); }

    // Skips blanks, then stamps the token with the current line before reading it. At the end of
    // the text it returns a token of kind End. The first character decides the kind of token.
    Token Next()
    {
        SkipBlanks();
        Token token;
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        const QChar c = m_text[m_pos];
        if (IsIdentStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos]))
                ++m_pos;
            // The whole name is scanned before its length is checked, so the error reports the
            // line of the over-long name.
            if (m_pos - start > m_limits.maxNameChars)
                Fail(m_line, QStringLiteral("a name is longer than %1 characters").arg(m_limits.maxNameChars));
            token.kind = Tok::Ident;
            token.text = m_text.mid(start, m_pos - start);
            return token;
        }
        if (IsDigit(c))
            return Number(token);
        if (c == QLatin1Char('$'))
            return Hex(token);
        // '#' also opens a string, because a string may begin with a character code such as #13.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return String(token);
        // '-' and '+' are symbols here rather than part of a number. Scalar applies a sign to the
        // number that follows it.
        static const QString symbols = QStringLiteral("=:.,[]()<>+-");
        if (symbols.contains(c)) {
            ++m_pos;
            token.kind = Tok::Symbol;
            token.text = c;
            return token;
        }
        // Control characters are reported by their code, because printing them in the message
        // would be unreadable.
        if (c.unicode() < 32 || c.unicode() == 127)
            Fail(m_line, QStringLiteral("unexpected control character #%1").arg(c.unicode()));
        Fail(m_line, QStringLiteral("unexpected character '%1'").arg(c));
    }

private:
    // Only '\n' advances the line count, so a "\r\n" pair counts as one line. The text has no
    // comment syntax, so blanks are the only thing skipped.
    void SkipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('\n'))
                ++m_line;
            else if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                break;
            ++m_pos;
        }
    }

    // A fraction counts only when a digit follows the dot, so in "1." the dot is left as a symbol.
    // An exponent counts only when it has at least one digit, so "2e" reads as the integer 2
    // followed by the name e. "1.5e-3" is a Float, and "12" is an Integer with magnitude 12.
    Token Number(Token& token)
    {
        const qsizetype start = m_pos;
        bool isFloat = false;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
            ++m_pos;
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == QLatin1Char('.') && IsDigit(m_text[m_pos + 1])) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == QLatin1Char('+') || m_text[p] == QLatin1Char('-')))
                ++p;
            if (p < m_text.size() && IsDigit(m_text[p])) {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
                    ++m_pos;
            }
        }
        // The 64-character cap is checked before the digits are converted.
        if (m_pos - start > 64)
            Fail(m_line, QStringLiteral("a number is longer than 64 characters"));
        const QByteArray digits = m_text.mid(start, m_pos - start).toLatin1();
        const char* first = digits.constData();
        const char* last = first + digits.size();
        if (isFloat) {
            token.kind = Tok::Float;
            const auto result = std::from_chars(first, last, token.number);
            // from_chars reports a range error for a value such as 1e400, and the isfinite test
            // rejects anything that is not finite.
            if (result.ec != std::errc() || !std::isfinite(token.number))
                Fail(m_line, QStringLiteral("the number %1 is out of range").arg(QString::fromLatin1(digits)));
        } else {
            // Unsigned, so that the smallest integer, whose magnitude is one above the largest,
            // reads back as written.
            token.kind = Tok::Integer;
            // 9223372036854775808 fits as a magnitude, and Scalar decides from the sign whether it
            // is in range. 18446744073709551616 does not fit and fails here.
            const auto result = std::from_chars(first, last, token.magnitude);
            if (result.ec != std::errc())
                Fail(m_line, QStringLiteral("the number %1 is out of range").arg(QString::fromLatin1(digits)));
        }
        return token;
    }

    // Takes up to 16 digits, which is 64 bits, and casts the bits to qint64. So $FFFFFFFFFFFFFFFF
    // is stored as -1 with hex set.
    Token Hex(Token& token)
    {
        ++m_pos;
        quint64 value = 0;
        int digits = 0;
        while (m_pos < m_text.size() && HexDigit(m_text[m_pos]) >= 0) {
            if (++digits > 16)
                Fail(m_line, QStringLiteral("a hexadecimal number has more than 16 digits"));
            value = value * 16 + quint64(HexDigit(m_text[m_pos]));
            ++m_pos;
        }
        if (digits == 0)
            Fail(m_line, QStringLiteral("'$' is not followed by hexadecimal digits"));
        token.kind = Tok::Integer;
        token.integer = qint64(value);
        token.hex = true;
        return token;
    }

    // 'quoted' runs and #nnn character codes, back to back, make one string.
    Token String(Token& token)
    {
        // The loop stops at the first character that is neither a quote nor '#', so 'a'#13#10'b'
        // becomes one token. Inside a quoted run a doubled quote is a literal quote: 'it''s' gives
        // it's. A run may not cross a line break.
        token.kind = Tok::String;
        QString& out = token.text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    // The error names the line where the string began, not the line the scan has
                    // reached.
                    if (m_pos >= m_text.size() || m_text[m_pos] == QLatin1Char('\n'))
                        Fail(token.line, QStringLiteral("a string is not closed on its line"));
                    const QChar d = m_text[m_pos++];
                    if (d == QLatin1Char('\'')) {
                        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                            ++m_pos;
                            Append(out, d);
                            continue;
                        }
                        break;
                    }
                    Append(out, d);
                }
            } else if (c == QLatin1Char('#')) {
                ++m_pos;
                uint code = 0;
                int digits = 0;
                // At most eight digits are consumed, which keeps code within uint. Any code above
                // 1114111 is rejected just below.
                while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) {
                    code = code * 10 + uint(m_text[m_pos].unicode() - '0');
                    ++m_pos;
                    if (++digits > 7)
                        break;
                }
                // Codes in the surrogate range are refused. A code above 0xFFFF becomes two UTF-16
                // units, and each is counted by Append: #128512 adds two QChars.
                if (digits == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    Fail(m_line, QStringLiteral("'#' must be followed by a character code up to 1114111"));
                const char32_t ch = char32_t(code);
                for (QChar part : QString::fromUcs4(&ch, 1))
                    Append(out, part);
            } else {
                break;
            }
        }
        return token;
    }

    // The limit counts UTF-16 units and is checked before each one is added, so a string never
    // grows past maxStringChars.
    void Append(QString& out, QChar c)
    {
        if (out.size() >= m_limits.maxStringChars)
            Fail(m_line, QStringLiteral("a string is longer than %1 characters").arg(m_limits.maxStringChars));
        out += c;
    }

    QString m_text;
    const QString& m_file;
    const Limits& m_limits;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// m_token always holds the next unread token; the constructor reads the first one. Each parsing
// method starts at its own first token and leaves m_token on the token that follows what it
// consumed.
class Parser {
public:
    Parser(QString text, const QString& file, const Limits& limits)
        : m_lexer(std::move(text), file, limits), m_limits(limits)
    {
        Advance();
    }

    // The 'object' keyword, matched in any case, must start the text. Exactly one root block is
    // allowed, and it must be followed by the end of the text.
    Object Design()
    {
        if (!IsIdent("object"))
            m_lexer.Fail(m_token.line, QStringLiteral("a design begins with 'object Name: TClass'"));
        Object root = Block(1);
        if (m_token.kind != Tok::End)
            m_lexer.Fail(m_token.line, QStringLiteral("text after the final 'end'"));
        return root;
    }

private:
    void Advance() { m_token = m_lexer.Next(); }

    // Keywords such as object, end and item match in any case, while names and classes keep the
    // case they were written in.
    bool IsIdent(const char* word) const
    {
        return m_token.kind == Tok::Ident && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool IsSymbol(char c) const { return m_token.kind == Tok::Symbol && m_token.text == QLatin1Char(c); }

    void Expect(char c, const char* where)
    {
        if (!IsSymbol(c))
            m_lexer.Fail(m_token.line, QStringLiteral("expected '%1' %2, found %3")
                                           .arg(QString(QLatin1Char(c)), QLatin1String(where), Describe()));
        Advance();
    }

    QString Describe() const
    {
        switch (m_token.kind) {
        case Tok::End: return QStringLiteral("the end of the file");
        case Tok::Ident: return QStringLiteral("'%1'").arg(m_token.text);
        case Tok::Integer:
        case Tok::Float: return QStringLiteral("a number");
        case Tok::String: return QStringLiteral("a string");
        case Tok::Symbol: return QStringLiteral("'%1'").arg(m_token.text);
        }
        return QString();
    }

    // The root block is depth 1. Item collections count one level deeper than the property that
    // holds them.
    void Enter(int depth, int line) const
    {
        if (depth > m_limits.maxDepth)
            m_lexer.Fail(line, QStringLiteral("blocks are nested deeper than %1").arg(m_limits.maxDepth));
    }

    // At 'object'.
    Object Block(int depth)
    {
        // m_objects counts blocks across the whole parse, nested ones included, and is checked
        // before the block is read.
        Enter(depth, m_token.line);
        if (++m_objects > m_limits.maxObjects)
            m_lexer.Fail(m_token.line, QStringLiteral("the design holds more than %1 objects").arg(m_limits.maxObjects));
        Object object;
        object.line = m_token.line;
        Advance();
        if (m_token.kind != Tok::Ident)
            m_lexer.Fail(m_token.line, QStringLiteral("expected a name after 'object', found %1").arg(Describe()));
        QString first = m_token.text;
        Advance();
        // The colon distinguishes "object Name: TClass" from the unnamed form "object TClass".
        if (IsSymbol(':')) {
            Advance();
            if (m_token.kind != Tok::Ident)
                m_lexer.Fail(m_token.line, QStringLiteral("expected a class name after ':', found %1").arg(Describe()));
            object.name = first;
            object.className = m_token.text;
            Advance();
        } else {
            object.className = first;  // an object without a name
        }
        // Properties and child blocks may come in any order. They are stored in separate lists, so
        // printing writes all properties first, then all children.
        for (;;) {
            if (IsIdent("end")) {
                Advance();
                return object;
            }
            if (IsIdent("object")) {
                object.children.push_back(Block(depth + 1));
                continue;
            }
            if (m_token.kind != Tok::Ident)
                m_lexer.Fail(m_token.line, QStringLiteral("expected a property, 'object' or 'end' in %1, found %2")
                                               .arg(object.name.isEmpty() ? object.className : object.name, Describe()));
            // Any other name starts a property, and the property ends once its value has been
            // read.
            object.properties.push_back(Property(depth));
        }
    }

    // At the first part of a property name.
    Assignment Property(int depth)
    {
        // Dotted parts are joined into one name, such as Font.Name. The length limit is checked on
        // the joined name after each part is added.
        Assignment a;
        a.line = m_token.line;
        a.name = m_token.text;
        Advance();
        while (IsSymbol('.')) {
            Advance();
            if (m_token.kind != Tok::Ident)
                m_lexer.Fail(m_token.line, QStringLiteral("expected a name after '.' in %1").arg(a.name));
            a.name += QLatin1Char('.') + m_token.text;
            if (a.name.size() > m_limits.maxNameChars)
                m_lexer.Fail(m_token.line, QStringLiteral("a property name is longer than %1 characters").arg(m_limits.maxNameChars));
            Advance();
        }
        Expect('=', qPrintable(QStringLiteral("after the property %1").arg(a.name)));
        a.value = ReadValue(depth, a.name);
        return a;
    }

    // The first token picks the form of the value: '[' starts a set of names, '(' a list of
    // scalars, '<' a collection of items, and anything else is a scalar. The value's line is the
    // line of that first token.
    Value ReadValue(int depth, const QString& property)
    {
        const int line = m_token.line;
        Value value;
        if (IsSymbol('[')) {
            Advance();
            value.kind = Value::Kind::Set;
            // Names in a set must be separated by commas. A trailing comma is accepted ("[a,]"),
            // and so is an empty set ("[]").
            while (!IsSymbol(']')) {
                if (m_token.kind != Tok::Ident)
                    m_lexer.Fail(m_token.line, QStringLiteral("a set holds names only, found %1").arg(Describe()));
                Count(value.elements.size());
                value.elements.push_back(Value::Ident(m_token.text));
                value.elements.back().line = m_token.line;
                Advance();
                if (IsSymbol(','))
                    Advance();
                else if (!IsSymbol(']'))
                    m_lexer.Fail(m_token.line, QStringLiteral("expected ',' or ']' in the set of %1").arg(property));
            }
            Advance();
        } else if (IsSymbol('(')) {
            Advance();
            value.kind = Value::Kind::List;
            // Commas between list elements are optional, because Print separates them with blanks
            // or line breaks. Reaching the end of the text reports the line where the list opened.
            while (!IsSymbol(')')) {
                if (m_token.kind == Tok::End)
                    m_lexer.Fail(line, QStringLiteral("the list of %1 is not closed").arg(property));
                Count(value.elements.size());
                value.elements.push_back(Scalar(property));
                if (IsSymbol(','))
                    Advance();
            }
            Advance();
        } else if (IsSymbol('<')) {
            Advance();
            value.kind = Value::Kind::Items;
            // Items add a nesting level, so a deeply nested collection is limited by maxDepth just
            // as blocks are.
            Enter(depth + 1, line);
            while (!IsSymbol('>')) {
                if (!IsIdent("item"))
                    m_lexer.Fail(m_token.line, QStringLiteral("expected 'item' or '>' in %1, found %2").arg(property, Describe()));
                Count(value.items.size());
                Advance();
                std::vector<Assignment> item;
                // An item holds properties up to its 'end', and the number of properties in one
                // item is limited by Count too.
                while (!IsIdent("end")) {
                    if (m_token.kind != Tok::Ident)
                        m_lexer.Fail(m_token.line, QStringLiteral("expected a property or 'end' in an item of %1, found %2")
                                                       .arg(property, Describe()));
                    Count(item.size());
                    item.push_back(Property(depth + 1));
                }
                Advance();
                value.items.push_back(std::move(item));
            }
            Advance();
        } else {
            value = Scalar(property);
        }
        value.line = line;
        return value;
    }

    Value Scalar(const QString& property)
    {
        const int line = m_token.line;
        Value value;
        bool negative = false;
        // A sign is allowed only before a number, and an explicit '+' is accepted.
        if (IsSymbol('-') || IsSymbol('+')) {
            negative = IsSymbol('-');
            Advance();
            if (m_token.kind != Tok::Integer && m_token.kind != Tok::Float)
                m_lexer.Fail(m_token.line, QStringLiteral("expected a number after the sign in %1").arg(property));
        }
        switch (m_token.kind) {
        case Tok::Integer:
            if (m_token.hex) {
                // The smallest 64-bit value cannot be negated, so -$8000000000000000 is rejected.
                // Other hex values are negated as stored bits.
                if (negative && m_token.integer == std::numeric_limits<qint64>::min())
                    m_lexer.Fail(m_token.line, QStringLiteral("the number in %1 is out of range").arg(property));
                value = Value::Int(negative ? -m_token.integer : m_token.integer, true);
            } else {
                // A positive decimal may reach 9223372036854775807, and a negative one may be one
                // more. Subtracting from 0 in unsigned arithmetic gives 9223372036854775808 the
                // value -9223372036854775808.
                const quint64 largest = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
                if (m_token.magnitude > largest)
                    m_lexer.Fail(m_token.line, QStringLiteral("the number in %1 is out of range").arg(property));
                value = Value::Int(negative ? qint64(0 - m_token.magnitude) : qint64(m_token.magnitude));
            }
            break;
        case Tok::Float:
            value = Value::Real(negative ? -m_token.number : m_token.number);
            break;
        case Tok::Ident:
            value = Value::Ident(m_token.text);
            break;
        case Tok::String: {
            QString text = m_token.text;
            // Strings return early because the lexer has already moved past the string and any '+'
            // pieces. The other cases advance at the end of the switch.
            Advance();
            // Long strings are split over lines as 'a' + 'b'.
            while (IsSymbol('+')) {
                Advance();
                if (m_token.kind != Tok::String)
                    m_lexer.Fail(m_token.line, QStringLiteral("expected a string after '+' in %1").arg(property));
                // Each piece has already been limited by Append, so this checks the joined length:
                // two 600-character pieces fail a limit of 1000.
                if (text.size() + m_token.text.size() > m_limits.maxStringChars)
                    m_lexer.Fail(m_token.line, QStringLiteral("a string is longer than %1 characters").arg(m_limits.maxStringChars));
                text += m_token.text;
                Advance();
            }
            value = Value::Str(std::move(text));
            value.line = line;
            return value;
        }
        default:
            m_lexer.Fail(m_token.line, QStringLiteral("expected a value for %1, found %2").arg(property, Describe()));
        }
        Advance();
        value.line = line;
        return value;
    }

    // Callers pass the size before they add an element. With maxElements 3, sizes 0, 1 and 2 pass,
    // and adding a fourth element fails.
    void Count(size_t n) const
    {
        if (n >= size_t(m_limits.maxElements))
            m_lexer.Fail(m_token.line, QStringLiteral("a list holds more than %1 elements").arg(m_limits.maxElements));
    }

    // m_lexer is declared first and so is built first. The constructor calls Advance only in its
    // body, once every member exists.
    Lexer m_lexer;
    const Limits& m_limits;
    Token m_token;
    int m_objects = 0;
};

// --- Writing ---------------------------------------------------------------------------------

void Indent(QString& out, int depth)
{
    // Two spaces per level: depth 3 gives six spaces.
    out += QString(depth * 2, QLatin1Char(' '));
}

// Printable ASCII goes into quoted runs, with each quote doubled. Every other character becomes
// #code, using the full code point. The output is therefore pure ASCII: "it's\n" gives 'it''s'#10,
// and an empty string gives ''.
QString StringText(const QString& s)
{
    if (s.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool quoted = false;
    for (char32_t c : s.toUcs4()) {
        if (c >= 32 && c < 127) {
            if (!quoted) {
                out += QLatin1Char('\'');
                quoted = true;
            }
            if (c == '\'')
                out += QLatin1Char('\'');
            out += QChar(char16_t(c));
        } else {
            if (quoted) {
                out += QLatin1Char('\'');
                quoted = false;
            }
            out += QLatin1Char('#') + QString::number(uint(c));
        }
    }
    if (quoted)
        out += QLatin1Char('\'');
    return out;
}

QString ScalarText(const Value& v)
{
    switch (v.kind) {
    case Value::Kind::Integer:
        // Hex values are padded to 8 digits, or to 16 when the bits exceed 32 as an unsigned
        // number, so negative values always take 16. 255 gives $000000FF and -1 gives
        // $FFFFFFFFFFFFFFFF. toUpper leaves the '$' untouched.
        if (v.hex)
            return QLatin1Char('$') + QStringLiteral("%1").arg(quint64(v.integer), quint64(v.integer) > 0xFFFFFFFFu ? 16 : 8, 16,
                                                              QLatin1Char('0')).toUpper();
        return QString::number(v.integer);
    case Value::Kind::Float: return FloatText(v.number);
    case Value::Kind::String: return StringText(v.text);
    case Value::Kind::Identifier: return v.text;
    // Sets, lists and items have no scalar text. WriteValue prints them itself.
    default: return QString();
    }
}

// Declared ahead because WriteValue and WriteAssignment call each other through item collections.
void WriteAssignment(QString& out, const Assignment& a, int depth);

// A set prints as [a, b]. A list prints on one line with blanks between elements, unless it holds
// any string; then each element goes on its own line, indented one level deeper. Items print
// "item" and "end" one level deeper than the property and their properties two levels deeper. The
// closing '>' follows the last end directly.
void WriteValue(QString& out, const Value& v, int depth)
{
    switch (v.kind) {
    case Value::Kind::Set: {
        QStringList names;
        for (const Value& e : v.elements)
            names << e.text;
        out += QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
        break;
    }
    case Value::Kind::List: {
        bool strings = false;
        for (const Value& e : v.elements)
            strings = strings || e.kind == Value::Kind::String;
        if (v.elements.empty()) {
            out += QStringLiteral("()");
        } else if (!strings) {
            QStringList parts;
            for (const Value& e : v.elements)
                parts << ScalarText(e);
            out += QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
        } else {
            out += QLatin1Char('(');
            for (const Value& e : v.elements) {
                out += QLatin1Char('\n');
                Indent(out, depth + 1);
                out += ScalarText(e);
            }
            out += QLatin1Char(')');
        }
        break;
    }
    case Value::Kind::Items:
        out += QLatin1Char('<');
        for (const std::vector<Assignment>& item : v.items) {
            out += QLatin1Char('\n');
            Indent(out, depth + 1);
            out += QStringLiteral("item");
            for (const Assignment& a : item) {
                out += QLatin1Char('\n');
                WriteAssignment(out, a, depth + 2);
            }
            out += QLatin1Char('\n');
            Indent(out, depth + 1);
            out += QStringLiteral("end");
        }
        out += QLatin1Char('>');
        break;
    default: out += ScalarText(v);
    }
}

void WriteAssignment(QString& out, const Assignment& a, int depth)
{
    Indent(out, depth);
    out += a.name + QStringLiteral(" = ");
    WriteValue(out, a.value, depth);
}

// Prints "object Name: Class", or just the class for an unnamed block. Properties and children go
// one level deeper, and the block closes with its own "end" line, the form Block reads.
void WriteObject(QString& out, const Object& o, int depth)
{
    Indent(out, depth);
    out += QStringLiteral("object ");
    out += o.name.isEmpty() ? o.className : o.name + QStringLiteral(": ") + o.className;
    out += QLatin1Char('\n');
    for (const Assignment& a : o.properties) {
        WriteAssignment(out, a, depth + 1);
        out += QLatin1Char('\n');
    }
    for (const Object& child : o.children)
        WriteObject(out, child, depth + 1);
    Indent(out, depth);
    out += QStringLiteral("end\n");
}

}  // namespace

Object Parse(const QByteArray& text, const QString& fileName, const Limits& limits)
{
    if (text.size() > limits.maxBytes)
        throw DesignError(fileName, 0, QStringLiteral("the design is larger than %1 bytes").arg(limits.maxBytes));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(text);
    if (decoder.hasError())
        throw DesignError(fileName, 0, QStringLiteral("the design is not UTF-8 text"));
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);
    Parser parser(std::move(decoded), fileName, limits);
    return parser.Design();
}

// The root is printed at depth 0, and each block's "end" ends with a newline, so the text ends
// with one.
QByteArray Print(const Object& root)
{
    QString out;
    WriteObject(out, root, 0);
    return out.toUtf8();
}

}  // namespace vp::design
