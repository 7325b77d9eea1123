/*
 * Rewrites a query's SQL text into the form a driver prepares. Tokenize splits the text into
 * tokens whose texts, joined in order, give back the input unchanged. ParseSql then walks them
 * once: it replaces each :Name parameter with a numbered placeholder for the dialect, recodes
 * short-date literals that qualify, and copies every other token as it stands. ComparedWithColumn
 * and its helpers look left and right past spaces and comments to decide whether a literal sits in
 * a comparison with a column.
 */
#include "platform/data/SqlText_p.h"

#include "platform/core/Locale.h"

namespace vp {

namespace {

// Significant skips Space and Comment tokens. ParseSql rewrites only Param and Literal tokens and
// copies every other kind as read.
enum class TokenKind { Space, Comment, Literal, QuotedName, Word, Param, Number, Operator, Other };

struct Token {
    TokenKind kind;
    QString text;
};

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// '$' may continue a word but the parameter loop stops at it, so ':a$b' yields the parameter ':a',
// then '$' as Other and 'b' as a Word.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Every character lands in exactly one token. A block comment or quoted text with no closing mark
// runs to the end of the input.
std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> tokens;
    int i = 0;
    const int n = s.size();
    auto push = [&](TokenKind kind, int start, int end) { tokens.push_back({kind, s.mid(start, end - start)}); };
    while (i < n) {
        QChar c = s.at(i);
        int start = i;
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is left for the following Space token.
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            push(TokenKind::Comment, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            int close = s.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            push(TokenKind::Comment, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                // Inside '...', "..." and `...` a doubled closing mark is text, so 'it''s' is one
                // literal. Inside [...] the first ']' always closes.
                if (s.at(i) == close) {
                    // A doubled quote is a quote inside the text.
                    if (close != QLatin1Char(']') && i + 1 < n && s.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == QLatin1Char('\'') ? TokenKind::Literal : TokenKind::QuotedName, start, i);
        } else if (c == QLatin1Char(':') && i + 1 < n && s.at(i + 1) == QLatin1Char(':')) {
            // This case is checked before the parameter case, so a cast such as x::date gives '::'
            // and the word 'date' rather than a parameter named date.
            i += 2;
            push(TokenKind::Other, start, i);
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(s.at(i + 1))) {
            ++i;
            while (i < n && IsNameChar(s.at(i)) && s.at(i) != QLatin1Char('$'))
                ++i;
            push(TokenKind::Param, start, i);
        } else if (IsNameStart(c)) {
            while (i < n && IsNameChar(s.at(i)))
                ++i;
            push(TokenKind::Word, start, i);
        } else if (c.isDigit()) {
            // A number also takes the letters and dots that follow it, so 1.5e3 or 10abc stays one
            // token.
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('.')))
                ++i;
            push(TokenKind::Number, start, i);
        } else if (QStringLiteral("<>=!").contains(c)) {
            // A run of these characters forms one operator, e.g. '<=' or '<>'. A run that
            // IsComparison does not list, such as '=!', is not treated as a comparison.
            while (i < n && QStringLiteral("<>=!").contains(s.at(i)))
                ++i;
            push(TokenKind::Operator, start, i);
        } else {
            ++i;
            push(TokenKind::Other, start, i);
        }
    }
    return tokens;
}

bool IsComparison(const Token& t)
{
    if (t.kind == TokenKind::Operator)
        return t.text == QStringLiteral("=") || t.text == QStringLiteral("==") ||
               t.text == QStringLiteral("<>") || t.text == QStringLiteral("!=") ||
               t.text == QStringLiteral("<") || t.text == QStringLiteral(">") ||
               t.text == QStringLiteral("<=") || t.text == QStringLiteral(">=");
    return t.kind == TokenKind::Word && t.text.compare(QStringLiteral("BETWEEN"), Qt::CaseInsensitive) == 0;
}

bool IsColumnRef(const Token& t)
{
    // Any word other than AND, OR or NOT passes, keywords included, and so does any quoted name.
    return (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) &&
           t.text.compare(QStringLiteral("AND"), Qt::CaseInsensitive) != 0 &&
           t.text.compare(QStringLiteral("OR"), Qt::CaseInsensitive) != 0 &&
           t.text.compare(QStringLiteral("NOT"), Qt::CaseInsensitive) != 0;
}

// Index of the previous / next token that is not space or comment, or -1.
int Significant(const std::vector<Token>& tokens, int from, int step)
{
    for (int i = from + step; i >= 0 && i < int(tokens.size()); i += step)
        if (tokens[size_t(i)].kind != TokenKind::Space && tokens[size_t(i)].kind != TokenKind::Comment)
            return i;
    return -1;
}

// Whether the literal at `i` is compared with a column: "col < 'lit'", "'lit' > col",
// "col BETWEEN 'lit' AND 'lit'".
bool ComparedWithColumn(const std::vector<Token>& tokens, int i)
{
    // First case: the literal is the right-hand side, as in col >= '01/31/1990' or col BETWEEN
    // '01/01/1990'. Once a comparison precedes the literal, the answer rests only on the token
    // before that comparison.
    int before = Significant(tokens, i, -1);
    if (before >= 0 && IsComparison(tokens[size_t(before)])) {
        int operand = Significant(tokens, before, -1);
        return operand >= 0 && IsColumnRef(tokens[size_t(operand)]);
    }
    if (before >= 0 && tokens[size_t(before)].kind == TokenKind::Word &&
        tokens[size_t(before)].text.compare(QStringLiteral("AND"), Qt::CaseInsensitive) == 0) {
        // The upper bound of a BETWEEN: AND, then the lower bound, then BETWEEN.
        int lower = Significant(tokens, before, -1);
        int between = lower >= 0 ? Significant(tokens, lower, -1) : -1;
        if (between >= 0 && tokens[size_t(between)].kind == TokenKind::Word &&
            tokens[size_t(between)].text.compare(QStringLiteral("BETWEEN"), Qt::CaseInsensitive) == 0) {
            int operand = Significant(tokens, between, -1);
            return operand >= 0 && IsColumnRef(tokens[size_t(operand)]);
        }
    }
    int after = Significant(tokens, i, 1);
    // Last case: the literal is on the left, as in '01/01/1990' < col. BETWEEN is excluded here
    // because a literal before BETWEEN is not compared with a column.
    if (after >= 0 && IsComparison(tokens[size_t(after)]) && tokens[size_t(after)].kind == TokenKind::Operator) {
        int operand = Significant(tokens, after, 1);
        return operand >= 0 && IsColumnRef(tokens[size_t(operand)]);
    }
    return false;
}

}  // namespace

SqlText ParseSql(const QString& text, SqlDialect dialect)
{
    std::vector<Token> tokens = Tokenize(text);
    SqlText result;
    for (int i = 0; i < int(tokens.size()); ++i) {
        Token& t = tokens[size_t(i)];
        if (t.kind == TokenKind::Param) {
            QString name = t.text.mid(1);
            int index = -1;
            // Names match without regard to case. For example, ':Id = :ID OR :b' gives params [Id,
            // b] and the SQLite text '?1 = ?1 OR ?2'; PostgreSQL gets $1, $1 and $2.
            for (int k = 0; k < result.params.size(); ++k)
                if (result.params[k].compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                result.params.append(name);
                index = int(result.params.size()) - 1;
            }
            result.sql += (dialect == SqlDialect::PostgreSQL ? QStringLiteral("$") : QStringLiteral("?")) +
                          QString::number(index + 1);
        } else if (t.kind == TokenKind::Literal && t.text.size() >= 2 &&
                   !t.text.mid(1, t.text.size() - 2).contains(QLatin1Char('\''))) {
            // Only a literal with no quote inside it (and so no doubled '') is tried. It is
            // rewritten only when ParseShortDate returns a valid date and ComparedWithColumn
            // agrees. For example, with M/d/yyyy, x < '12/31/1999' becomes x < '1999-12-31', while
            // the same literal in a SELECT list is copied unchanged.
            QDate date = ParseShortDate(t.text.mid(1, t.text.size() - 2), ShortDateForm::Digits);
            if (date.isValid() && ComparedWithColumn(tokens, i))
                result.sql += QLatin1Char('\'') + IsoDate(date) + QLatin1Char('\'');
            else
                result.sql += t.text;
        } else {
            result.sql += t.text;
        }
    }
    return result;
}

}  // namespace vp
