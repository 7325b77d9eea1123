// Compilation: the text is split at the leftmost operator of each grammar level that stands
// outside quotes, brackets and parentheses, and the pieces are appended to the queue in prefix
// order. Pieces are views into the compiled text; nothing is copied while splitting.

#include "library/VmExpr/VmExpr_p.h"

#include "platform/data/DataSet.h"
#include "platform/core/Locale.h"

#include <cmath>

namespace {

// The single quote delimits string literals; inside brackets it is an ordinary character (see
// ScanState::Step).
constexpr char16_t kQuote = u'\'';

bool IsBlank(QChar c) { return c == QLatin1Char(' '); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool StartsWithWord(QStringView text, qsizetype at, QLatin1StringView word)
{
    return at >= 0 && at + word.size() <= text.size() &&
           text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Quote, parenthesis and bracket tracking shared by the operator scans and the argument split.
struct ScanState {
    // Parentheses opened and not yet closed; an unmatched ")" makes it negative, after which no
    // later position counts as outside.
    int depth = 0;
    bool inString = false;
    bool inBracket = false;

    // Called on each character before that character is tested, so an opening "(" or "[" already
    // counts as inside at its own position. Quotes are ignored inside brackets, and parentheses
    // and "[" inside quotes, so a name like [it's] or a text like '(x' leaves the count alone.
    void Step(QChar c)
    {
        if (c == kQuote) {
            if (!inBracket)
                inString = !inString;
        } else if (!inString && !inBracket) {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char('['))
                inBracket = true;
        } else if (inBracket && !inString && c == QLatin1Char(']')) {
            inBracket = false;
        }
    }
    // Only at such a position can an operator or an argument comma split the text.
    bool Outside() const { return depth == 0 && !inString && !inBracket; }
};

struct Split {
    qsizetype at = -1;  // first character of the operator
    qsizetype length = 0;
    TVmEvOperation operation = eoAdd;
    bool Found() const { return at >= 0; }
};

// Examines every position but the last and tests, outside quotes, brackets and parentheses and
// from the second character on, whether an operator of the level starts there.
template <class Test>
Split Scan(QStringView text, Test test)
{
    ScanState state;
    Split split;
    // The last character is never tested, because every operator needs an operand after it and the
    // tests read text[i + 1] without a bounds check.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        state.Step(text[i]);
        // Position 0 is skipped, so a leading sign or word is left to ParseFactor.
        if (i >= 1 && state.Outside() && test(i, split)) {
            // The word operators set `at` themselves, to the letter after the blank; the symbol
            // operators leave it at -1 and take i.
            split.at = split.at < 0 ? i : split.at;
            return split;
        }
    }
    return Split();
}

// A sign that begins an operand is a unary sign, not an operator: at the start of the text, or
// after an operator, "(" or "," (blanks ignored), or after the words and, or, not.
bool IsUnarySign(QStringView text, qsizetype i)
{
    // Steps back over blanks to the last non-blank character before the sign.
    qsizetype j = i - 1;
    while (j >= 0 && IsBlank(text[j]))
        --j;
    if (j < 0)
        return true;
    switch (text[j].unicode()) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'<':
    case u'>':
    case u'=':
    case u'(':
    case u',':
        return true;
    default:
        break;
    }
    // Matches a word that ends at j, case-insensitively, only as a whole word: it must be preceded
    // by a blank or the start of the text. So in "x or -1" the sign is unary, but in "color -1" it
    // is a subtraction.
    auto word = [&](QLatin1StringView w) {
        qsizetype start = j - w.size() + 1;
        return StartsWithWord(text, start, w) && (start == 0 || IsBlank(text[start - 1]));
    };
    return word(QLatin1StringView("and")) || word(QLatin1StringView("or")) || word(QLatin1StringView("not"));
}

// The sign of a number's exponent, as in 1E-5 or 2.5e+3.
bool IsExponentSign(QStringView text, qsizetype i)
{
    // Needs at least one character and an E before the sign, and a digit after it.
    if (i < 2 || i + 1 >= text.size() || !IsDigit(text[i + 1]))
        return false;
    if (text[i - 1] != QLatin1Char('E') && text[i - 1] != QLatin1Char('e'))
        return false;
    // Steps back over the digits and dots of the mantissa.
    qsizetype k = i - 2;
    while (k >= 0 && (IsDigit(text[k]) || text[k] == QLatin1Char('.')))
        --k;
    // The mantissa must be non-empty and begin with a digit.
    if (k == i - 2 || !IsDigit(text[k + 1]))
        return false;
    // A letter, digit or underscore before the mantissa means the E belongs to a name: in "x1E-5"
    // the "-" is a subtraction, in "(1E-5" it is part of the number.
    return k < 0 || !(text[k].isLetterOrNumber() || text[k] == QLatin1Char('_'));
}

Split ScanComparison(QStringView t)
{
    // The leftmost comparison wins, and both sides are parsed as sums, so the right side is never
    // split at a further comparison. Two-character operators are checked through the following
    // character, so "<>" and "<=" are not read as "<".
    return Scan(t, [&](qsizetype i, Split& s) {
        QChar next = t[i + 1];
        switch (t[i].unicode()) {
        case u'<':
            if (next == QLatin1Char('>'))
                s.operation = eoNotEqual, s.length = 2;
            else if (next == QLatin1Char('='))
                s.operation = eoLessEqual, s.length = 2;
            else
                s.operation = eoLess, s.length = 1;
            return true;
        case u'=':
            s.operation = eoEqual, s.length = 1;
            return true;
        case u'>':
            if (next == QLatin1Char('='))
                s.operation = eoGreaterEqual, s.length = 2;
            else
                s.operation = eoGreater, s.length = 1;
            return true;
        default:
            return false;
        }
    });
}

// `swapped`: the text stands right of a "-", so its "+" and "-" operators read the other way
// round (which makes chains of + and - evaluate left to right).
Split ScanSum(QStringView t, bool swapped)
{
    return Scan(t, [&](qsizetype i, Split& s) {
        QChar c = t[i];
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (IsUnarySign(t, i) || IsExponentSign(t, i))
                return false;
            // In swapped text a "+" yields eoSubtract and a "-" yields eoAdd.
            s.operation = (c == QLatin1Char('+')) != swapped ? eoAdd : eoSubtract;
            s.length = 1;
            return true;
        }
        // "or" counts only after a blank and before a blank with at least one character after it.
        // Because comparisons are split first, "a = 1 or b = 2" is cut at the first "=", so
        // comparisons joined by or need parentheses.
        if (IsBlank(c) && i + 3 < t.size() && StartsWithWord(t, i + 1, QLatin1StringView("or "))) {
            s.operation = eoOr, s.at = i + 1, s.length = 2;
            return true;
        }
        return false;
    });
}

// `swapped`: the text stands right of a "/", so its "*" and "/" read the other way round.
Split ScanProduct(QStringView t, bool swapped)
{
    return Scan(t, [&](qsizetype i, Split& s) {
        QChar c = t[i];
        if (c == QLatin1Char('*') || c == QLatin1Char('/')) {
            s.operation = (c == QLatin1Char('*')) != swapped ? eoMultiply : eoDivide;
            s.length = 1;
            return true;
        }
        // "and" is split below the level of or, so "a or b and c" parses as a or (b and c).
        if (IsBlank(c) && i + 4 < t.size() && StartsWithWord(t, i + 1, QLatin1StringView("and "))) {
            s.operation = eoAnd, s.at = i + 1, s.length = 3;
            return true;
        }
        return false;
    });
}

// The start of a text shown in a message, cut between whole characters.
QString Excerpt(QStringView text)
{
    return LeftWhole(text, TVmEvText::Capacity).toString();
}

QStringView Trimmed(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    // An all-blank text is cut to its first blank, which ParseFactor then rejects as an error in
    // the expression.
    if (b == e && !text.isEmpty())
        return text.left(1);
    return text.mid(b, e - b);
}

}  // namespace

// Counts one level of nesting for the lifetime of a parse step.
class NestingLevel {
public:
    // The count drops again on every exit from the scope, early returns included.
    explicit NestingLevel(int& nesting) : m_nesting(nesting) { ++m_nesting; }
    ~NestingLevel() { --m_nesting; }

private:
    int& m_nesting;
};

TVmEvaluator::TVmEvaluator() = default;

TVmEvaluator::~TVmEvaluator()
{
    if (IsCompiled())
        Discard();
}

void TVmEvaluator::Compile(const QString& text)
{
    // Discarding first keeps each Open paired with one CloseShared.
    if (IsCompiled())
        Discard();
    SharedEnvironment().Open();
    m_queue = std::make_unique<TVmFiFo>();
    m_nesting = 0;
    // An empty expression compiles as a string literal holding one blank.
    ParseComparison(text.isEmpty() ? QStringView(u"' '") : QStringView(text));
    // True when at least one element of the queue has Accumulates set.
    m_hasTotals = false;
    for (const auto& element : m_queue->Items())
        m_hasTotals = m_hasTotals || element->Accumulates;
}

void TVmEvaluator::Append(std::unique_ptr<TVmEvElement> element) { m_queue->Append(std::move(element)); }

void TVmEvaluator::AppendError(const QString& message) { Append(std::make_unique<TVmEvElementError>(message)); }

// Refuses to nest deeper than MaxNesting: appends an error element in place of `text`.
bool TVmEvaluator::Deeper(QStringView text)
{
    // An error element stands in for the refused subtree, so the queue still holds one element
    // where an operand is expected.
    if (m_nesting < MaxNesting)
        return true;
    AppendError(FormatMessage(ExprTexts().NestedTooDeeply, Excerpt(text)));
    return false;
}

void TVmEvaluator::ParseComparison(QStringView text)
{
    // Comparisons bind loosest: "a+1 < b" splits into "a+1 " and " b".
    Split s = ScanComparison(text);
    if (!s.Found()) {
        ParseSum(text, false);
        return;
    }
    if (!Deeper(text))
        return;
    NestingLevel level(m_nesting);
    // Prefix order: the operator, then its left operand, then its right.
    Append(std::make_unique<TVmEvElementOperator>(s.operation));
    ParseSum(text.left(s.at), false);
    ParseSum(text.mid(s.at + s.length), false);
}

// Chains are walked in a loop rather than by recursion, and evaluation walks them in a loop too
// (TVmEvElementOperator::Produce): a chain counts as one level of nesting, whatever its length.
void TVmEvaluator::ParseSum(QStringView text, bool swapped)
{
    // Example: "10-4+1" splits at "-", appends Sub and 10, and goes on with "4+1" swapped, where
    // "+" reads as a subtraction. The queue Sub 10 Sub 4 1 evaluates to 10-(4-1) = 7, which equals
    // 10-4+1.
    int entered = m_nesting;
    for (bool first = true;; first = false) {
        Split s = ScanSum(text, swapped);
        if (!s.Found()) {
            ParseProduct(text);
            break;
        }
        if (first) {
            if (!Deeper(text))
                break;
            // Only the first split of a chain raises the nesting; later splits append at the same
            // depth.
            ++m_nesting;
        }
        Append(std::make_unique<TVmEvElementOperator>(s.operation));
        ParseProduct(text.left(s.at));
        text = text.mid(s.at + s.length);
        if (s.operation == eoSubtract)
            swapped = !swapped;
    }
    // Restored on every way out of the loop, including a refused depth.
    m_nesting = entered;
}

void TVmEvaluator::ParseProduct(QStringView text)
{
    int entered = m_nesting;
    // Product chains always start unswapped, because swapping a sum concerns only + and -.
    // Example: "8/4*2" gives Div 8 Div 4 2, which is 8/(4/2) = 4.
    bool swapped = false;
    for (bool first = true;; first = false) {
        Split s = ScanProduct(text, swapped);
        if (!s.Found()) {
            ParseFactor(text);
            break;
        }
        if (first) {
            if (!Deeper(text))
                break;
            ++m_nesting;
        }
        Append(std::make_unique<TVmEvElementOperator>(s.operation));
        ParseFactor(text.left(s.at));
        text = text.mid(s.at + s.length);
        if (s.operation == eoDivide)
            swapped = !swapped;
    }
    m_nesting = entered;
}

void TVmEvaluator::ParseFactor(QStringView text)
{
    text = Trimmed(text);
    if (!Deeper(text))
        return;
    NestingLevel level(m_nesting);
    const VmExprTexts& t = ExprTexts();
    // Matched case-insensitively; everything after the three letters is the operand.
    if (StartsWithWord(text, 0, QLatin1StringView("not"))) {
        Append(std::make_unique<TVmEvElementNot>());
        ParseSum(text.mid(3), false);
        return;
    }
    QChar first = text.isEmpty() ? QChar() : text.front();
    QChar last = text.isEmpty() ? QChar() : text.back();
    if (first == kQuote) {
        // The literal is everything between the first and the last character; the quotes
        // themselves are dropped.
        if (text.size() >= 2 && last == kQuote)
            Append(std::make_unique<TVmEvElementString>(text.mid(1, text.size() - 2)));
        else
            AppendError(FormatMessage(t.Missing, QStringLiteral("'")));
    } else if (first == QLatin1Char('(')) {
        // The parentheses are stripped and the inside is parsed again from the comparison level.
        if (text.size() >= 2 && last == QLatin1Char(')'))
            ParseComparison(text.mid(1, text.size() - 2));
        else
            AppendError(FormatMessage(t.Missing, QStringLiteral(")")));
    } else if (first == QLatin1Char('+')) {
        // A unary plus is simply dropped.
        ParseFactor(text.mid(1));
    } else if (first == QLatin1Char('-')) {
        // The negation of x is 0 - x.
        Append(std::make_unique<TVmEvElementOperator>(eoSubtract));
        Append(std::make_unique<TVmEvElementConstant>(TVmEvResult::Integer(0)));
        // Swapped because the operand stands right of a "-": "-2+3" gives Sub 0 (Sub 2 3) =
        // 0-(2-3) = 1.
        ParseSum(text.mid(1), true);
    } else if (IsDigit(first)) {
        ParseNumber(text);
    } else if (IsAsciiLetter(first)) {
        ParseCallOrName(text);
    } else if (first == QLatin1Char('[')) {
        // A bracketed name skips the function registry and keeps its case.
        if (text.size() >= 2 && last == QLatin1Char(']'))
            ResolveVariable(text.mid(1, text.size() - 2).toString());
        else
            AppendError(FormatMessage(t.Missing, QStringLiteral("]")));
    } else {
        AppendError(FormatMessage(t.ErrorInExpression, Excerpt(text)));
    }
}

// Leading digits make an integer; any of + - . E e or further digits after them make a float.
// "." is the decimal point whatever the locale.
void TVmEvaluator::ParseNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    // Any character after the leading digits makes the text a float candidate.
    bool isFloat = i < text.size();
    for (; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (!(IsDigit(text[i]) || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e')) {
            AppendError(FormatMessage(ExprTexts().IllegalNumeric, Excerpt(text)));
            return;
        }
    }
    bool ok = false;
    // An integer beyond 32 bits, such as 3000000000, fails toInt and is read as a float instead.
    if (!isFloat) {
        qint32 value = text.toInt(&ok, 10);
        if (ok) {
            Append(std::make_unique<TVmEvElementConstant>(TVmEvResult::Integer(value)));
            return;
        }
    }
    double value = text.toDouble(&ok);
    // A non-finite value, such as 1E999, is rejected.
    if (ok && std::isfinite(value))
        Append(std::make_unique<TVmEvElementConstant>(TVmEvResult::Float(value)));
    else
        AppendError(FormatMessage(ExprTexts().IllegalNumeric, Excerpt(text)));
}

void TVmEvaluator::ParseCallOrName(QStringView text)
{
    qsizetype p = text.indexOf(QLatin1Char('('));
    // A bare name is resolved with no argument text.
    if (p < 0)
        ResolveFunction(text.toString(), QStringView());
    else if (text.back() == QLatin1Char(')'))
        ResolveFunction(text.left(p).toString(), text.mid(p + 1, text.size() - p - 2));
    else
        ResolveFunction(QString(), QStringView());
}

void TVmEvaluator::ResolveFunction(const QString& name, QStringView argumentText)
{
    QString upper = vp::UpperCase(name);
    const TVmLibraryEntry* entry = FunctionRegistry().Find(upper);
    // Null when the name is not registered or its entry has no factory.
    std::unique_ptr<TVmEvElementFunction> element = entry && entry->ElementClass ? entry->ElementClass() : nullptr;
    if (!element) {
        // An unknown name without arguments becomes a variable; with arguments it is an error.
        if (argumentText.isEmpty())
            ResolveVariable(upper);
        else
            AppendError(FormatMessage(ExprTexts().UnknownFunction, upper));
        return;
    }
    // Arguments end at the first "," outside quotes, brackets and parentheses; a "," that is
    // the last character stays part of the last argument.
    std::vector<QStringView> arguments;
    QStringView rest = argumentText;
    while (!rest.isEmpty()) {
        ScanState state;
        qsizetype comma = -1;
        // The last character is never taken as a separator: "a,b," gives "a" and "b,".
        for (qsizetype i = 0; i + 1 < rest.size(); ++i) {
            state.Step(rest[i]);
            if (rest[i] == QLatin1Char(',') && state.Outside()) {
                comma = i;
                break;
            }
        }
        if (comma < 0) {
            arguments.push_back(rest);
            break;
        }
        arguments.push_back(rest.left(comma));
        rest = rest.mid(comma + 1);
        // Collecting stops as soon as the limit is passed.
        if (int(arguments.size()) > MaxArguments)
            break;
    }
    if (int(arguments.size()) > MaxArguments) {
        AppendError(ExprTexts().TooManyArguments);
        return;
    }
    // A call with no arguments still gets its end marker, which is where PullArguments stops.
    Append(std::move(element));
    // Arguments are parsed one level deeper than the call.
    NestingLevel level(m_nesting);
    for (QStringView argument : arguments)
        ParseComparison(argument);
    Append(std::make_unique<TVmEvElementArgumentEnd>());
}

void TVmEvaluator::ResolveVariable(const QString& name)
{
    if (DatasetList) {
        // A name like ORDERS.TOTAL is looked up only in sets named ORDERS. A plain name is looked
        // up in each set in list order, and the first hit wins.
        qsizetype dot = name.indexOf(QLatin1Char('.'));
        QString setPart = dot < 0 ? QString() : vp::UpperCase(name.left(dot));
        QString fieldPart = vp::UpperCase(dot < 0 ? name : name.mid(dot + 1));
        for (vp::DataSet* set : std::as_const(*DatasetList)) {
            if (!set)
                continue;
            if (!setPart.isEmpty() && vp::UpperCase(set->Name()) != setPart)
                continue;
            if (vp::Field* field = set->FindField(fieldPart)) {
                Append(std::make_unique<TVmEvElementDataField>(set, field->Index(), field));
                return;
            }
            // With a set part, only the first set of that name is searched.
            if (!setPart.isEmpty())
                break;
        }
    }
    // Without a dataset match the name goes on to the environments unchanged.
    ResolveInEnvironments(name);
}

void TVmEvaluator::ResolveInEnvironments(const QString& name)
{
    std::unique_ptr<TVmEvElement> reference;
    if (LocalEnvironment) {
        reference = LocalEnvironment->MakeReference(name);
        // An error from the local environment does not hide a name that the shared environment
        // knows.
        if (dynamic_cast<TVmEvElementError*>(reference.get()))
            reference.reset();
    }
    // Whatever the shared environment returns, an error element included, is appended.
    if (!reference)
        reference = SharedEnvironment().MakeReference(name);
    Append(std::move(reference));
}

void TVmEvaluator::Compute(TVmEvResult& result) const
{
    // Computing before Compile throws rather than giving an error value.
    if (!m_queue)
        throw EVmError(ExprTexts().EvaluatorNotPrepared);
    TVmFiFoReader reader(m_queue.get());
    // The first element pulls all the others it needs from the reader.
    if (TVmEvElement* first = reader.Next())
        first->Produce(reader, result);
    else
        result.SetError(QString());
}

TVmEvResult TVmEvaluator::Compute() const
{
    TVmEvResult result;
    Compute(result);
    return result;
}

void TVmEvaluator::AccumulateRecord()
{
    if (!m_queue)
        return;
    // The true flag marks the pass as accumulating, so function elements call Accumulate; the
    // value produced is discarded.
    TVmFiFoReader reader(m_queue.get(), true);
    TVmEvResult scratch;
    if (TVmEvElement* first = reader.Next())
        first->Produce(reader, scratch);
}

void TVmEvaluator::ClearTotals()
{
    if (!m_queue)
        return;
    // Each element resets its own totals; the base ClearTotals does nothing.
    for (const auto& element : m_queue->Items())
        element->ClearTotals();
}

void TVmEvaluator::Discard()
{
    // The guard keeps a second Discard from closing the shared environment again.
    if (!m_queue)
        return;
    m_queue.reset();
    m_hasTotals = false;
    TVmEvEnvironment::CloseShared();
}
