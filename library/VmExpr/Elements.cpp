/*
 * Evaluates a compiled queue. A reader hands out the elements in order, and each element's Produce
 * pulls the elements after it that it needs. An operator first takes its left operand, then its
 * right operand. A function pulls arguments until an end marker. Apply aligns mismatched kinds,
 * then passes the pair to per-kind arithmetic. A chain of operators does not recurse once per
 * link: its left operands wait on a compact stack kept per thread. Only on a reader marked as
 * accumulating do function elements update their running totals.
 */
#include "library/VmExpr/VmExpr_p.h"

#include "platform/data/DataSet.h"

#include <cmath>
#include <vector>

namespace {

// A missing operand only happens with a queue built by hand (an evaluator subclass); report it
// as an error value rather than reading past the queue.
void ProduceNext(TVmFiFoReader& queue, TVmEvResult& result)
{
    if (TVmEvElement* element = queue.Next())
        element->Produce(queue, result);
    else
        SetErrorMessage(result, ExprTexts().ErrorInExpression);
}

// The kind's word for messages; integers, floats and any other kind get the numeric word.
const QString& KindWord(TVmEvKind kind)
{
    switch (kind) {
    case evkString:
        return ExprTexts().String;
    case evkBoolean:
        return ExprTexts().Boolean;
    default:
        return ExprTexts().Numeric;
    }
}

// The symbol for messages; only the ordering comparisons, OR and AND have one, and any other
// operation gives an empty text.
QString OperatorSymbol(TVmEvOperation operation)
{
    switch (operation) {
    case eoLess:
        return QStringLiteral("<");
    case eoLessEqual:
        return QStringLiteral("<=");
    case eoGreater:
        return QStringLiteral(">");
    case eoGreaterEqual:
        return QStringLiteral(">=");
    case eoOr:
        return QStringLiteral("OR");
    case eoAnd:
        return QStringLiteral("AND");
    default:
        return QString();
    }
}

// The verb for messages about arithmetic; any operation other than the first three gets the divide
// verb.
const QString& VerbOf(TVmEvOperation operation)
{
    switch (operation) {
    case eoAdd:
        return ExprTexts().Add;
    case eoSubtract:
        return ExprTexts().Subtract;
    case eoMultiply:
        return ExprTexts().Multiply;
    default:
        return ExprTexts().Divide;
    }
}

// Integer arithmetic wraps around at 32 bits, as the language defines; done on unsigned values
// so that the wrap is defined behaviour.
qint32 Wrap(quint32 value) { return qint32(value); }

// The default case serves eoNotEqual. For strings the callers pass CompareText's result and 0, so
// a < b holds when that result is negative.
template <class T>
bool Compare(TVmEvOperation operation, const T& a, const T& b)
{
    switch (operation) {
    case eoLess:
        return a < b;
    case eoLessEqual:
        return a <= b;
    case eoGreater:
        return a > b;
    case eoGreaterEqual:
        return a >= b;
    case eoEqual:
        return a == b;
    default:
        return a != b;
    }
}

// Infinity and NaN become the overflow error, as in 1E308 * 10.
void SetFloatChecked(TVmEvResult& result, double value)
{
    if (std::isfinite(value))
        result.SetFloat(value);
    else
        result.SetError(ExprTexts().FloatOverflow);
}

// 2147483647 + 1 wraps to -2147483648. Division always gives a float (7 / 2 is 3.5). The or and
// and operators work bitwise on integers: 6 or 3 is 7, and 6 and 3 is 2.
void ApplyInteger(TVmEvOperation op, TVmEvResult& l, const TVmEvResult& r)
{
    qint32 a = l.IntValue, b = r.IntValue;
    switch (op) {
    case eoAdd:
        l.SetInteger(Wrap(quint32(a) + quint32(b)));
        break;
    case eoSubtract:
        l.SetInteger(Wrap(quint32(a) - quint32(b)));
        break;
    case eoMultiply:
        l.SetInteger(Wrap(quint32(a) * quint32(b)));
        break;
    case eoDivide:
        if (b == 0)
            l.SetError(ExprTexts().CannotDivideByZero);
        else
            l.SetFloat(double(a) / double(b));
        break;
    case eoOr:
        l.SetInteger(a | b);
        break;
    case eoAnd:
        l.SetInteger(a & b);
        break;
    default:
        l.SetBoolean(Compare(op, a, b));
        break;
    }
}

void ApplyFloat(TVmEvOperation op, TVmEvResult& l, const TVmEvResult& r)
{
    double a = l.FloatValue, b = r.FloatValue;
    switch (op) {
    case eoAdd:
        SetFloatChecked(l, a + b);
        break;
    case eoSubtract:
        SetFloatChecked(l, a - b);
        break;
    case eoMultiply:
        SetFloatChecked(l, a * b);
        break;
    case eoDivide:
        // The zero divisor is caught before dividing, so 1 / 0.0 is a division error rather than
        // an overflow.
        if (b == 0.0)
            l.SetError(ExprTexts().CannotDivideByZero);
        else
            SetFloatChecked(l, a / b);
        break;
    case eoOr:
    case eoAnd:
        SetErrorMessage(l, ExprTexts().OperatorNotCompatible, OperatorSymbol(op), ExprTexts().Numeric);
        break;
    default:
        l.SetBoolean(Compare(op, a, b));
        break;
    }
}

void ApplyString(TVmEvOperation op, TVmEvResult& l, const TVmEvResult& r)
{
    switch (op) {
    case eoAdd:
        l.TextValue.Append(r.TextValue.View());
        break;
    case eoSubtract:
    case eoMultiply:
    case eoDivide:
        SetErrorMessage(l, ExprTexts().CannotOperate, VerbOf(op), ExprTexts().String);
        break;
    case eoOr:
    case eoAnd:
        SetErrorMessage(l, ExprTexts().OperatorNotCompatible, OperatorSymbol(op), ExprTexts().String);
        break;
    default:
        // All six comparisons go through CompareText.
        l.SetBoolean(Compare(op, CompareText(l.TextValue.View(), r.TextValue.View()), 0));
        break;
    }
}

void ApplyBoolean(TVmEvOperation op, TVmEvResult& l, const TVmEvResult& r)
{
    // Booleans support only =, <>, or and and; arithmetic and ordering give errors.
    switch (op) {
    case eoEqual:
        l.SetBoolean(l.BoolValue == r.BoolValue);
        break;
    case eoNotEqual:
        l.SetBoolean(l.BoolValue != r.BoolValue);
        break;
    case eoOr:
        l.SetBoolean(l.BoolValue || r.BoolValue);
        break;
    case eoAnd:
        l.SetBoolean(l.BoolValue && r.BoolValue);
        break;
    case eoAdd:
    case eoSubtract:
    case eoMultiply:
    case eoDivide:
        SetErrorMessage(l, ExprTexts().CannotOperate, VerbOf(op), ExprTexts().Boolean);
        break;
    default:
        SetErrorMessage(l, ExprTexts().OperatorNotCompatible, OperatorSymbol(op), KindWord(evkBoolean));
        break;
    }
}

// The left operands of operator chains that wait for their right operand, on a stack of each
// thread. Kept compact (the text of a string apart, at its length): a chain of any length costs
// a few words per operand, not a whole value.
class PendingOperations {
public:
    size_t Size() const { return m_operations.size(); }

    void Push(TVmEvOperation operation, const TVmEvResult& left)
    {
        // Only strings and errors carry text; other kinds store no characters.
        const bool hasText = left.ValueKind == evkString || left.ValueKind == evkError;
        const QStringView text = hasText ? left.TextValue.View() : QStringView();
        m_operations.push_back({operation, left.ValueKind, left.BoolValue, left.IntValue,
                                left.FloatValue, m_texts.size(), quint8(text.size())});
        // All entries share one character buffer; textAt marks where this entry's text begins.
        m_texts.insert(m_texts.end(), text.utf16(), text.utf16() + text.size());
    }

    // Takes the top entry off the stack into `left`; returns its operation.
    TVmEvOperation Pop(TVmEvResult& left)
    {
        // Entries leave in reverse order, so the top entry's text is the end of the buffer, and
        // cutting at its textAt removes exactly that text.
        const Entry e = m_operations.back();
        m_operations.pop_back();
        left.ValueKind = e.kind;
        left.BoolValue = e.boolValue;
        left.IntValue = e.intValue;
        left.FloatValue = e.floatValue;
        left.TextValue.Assign(QStringView(m_texts.data() + e.textAt, e.textLength));
        m_texts.resize(e.textAt);
        return e.operation;
    }

    // Drops everything above `size` entries (after a failure part-way through a chain).
    void Truncate(size_t size)
    {
        if (size >= m_operations.size())
            return;
        // The offset of the first dropped entry is where the texts of all dropped entries begin.
        m_texts.resize(m_operations[size].textAt);
        m_operations.resize(size);
        // An exceptionally long chain does not keep its memory for the life of the thread.
        if (size == 0 && m_operations.capacity() > KeptEntries) {
            m_operations.shrink_to_fit();
            m_texts.shrink_to_fit();
        }
    }

private:
    // The capacity above which an emptied stack gives its memory back.
    static constexpr size_t KeptEntries = 4096;

    struct Entry {
        TVmEvOperation operation;
        TVmEvKind kind;
        bool boolValue;
        qint32 intValue;
        double floatValue;
        size_t textAt;
        quint8 textLength;
    };
    std::vector<Entry> m_operations;
    std::vector<char16_t> m_texts;
};

PendingOperations& ThreadPendingOperations()
{
    // Each thread has its own stack; a chain nested inside another chain's operand works above the
    // outer chain's entries.
    thread_local PendingOperations pending;
    return pending;
}

}  // namespace

TVmEvElement::~TVmEvElement() = default;
void TVmEvElement::Produce(TVmFiFoReader&, TVmEvResult&) {}
void TVmEvElement::ClearTotals() {}

void TVmFiFo::Append(std::unique_ptr<TVmEvElement> element) { m_items.push_back(std::move(element)); }

void TVmEvElementOperator::Produce(TVmFiFoReader& queue, TVmEvResult& result)
{
    // The left operand comes first, into result.
    ProduceNext(queue, result);
    TVmEvElement* next = queue.Next();
    // The right operand is not an operator, so this is a plain binary operation.
    if (!next || !next->IsOperator) {
        TVmEvResult right;
        if (next)
            next->Produce(queue, right);
        else
            SetErrorMessage(right, ExprTexts().ErrorInExpression);
        Apply(Operation, result, right);
        return;
    }
    // The left operands wait on a stack of this thread, in evaluation order; the operations are
    // then applied from the innermost out, as the recursion would.
    PendingOperations& pending = ThreadPendingOperations();
    // Entries below base belong to an enclosing chain on this thread and are left alone.
    const size_t base = pending.Size();
    struct Unwind {
        PendingOperations& pending;
        size_t base;
        // Restores the stack to base on every exit, including an exception thrown while an operand
        // is produced.
        ~Unwind() { pending.Truncate(base); }
    } unwind{pending, base};
    pending.Push(Operation, result);
    for (;;) {
        // Example: Sub 10 Sub 4 1 pushes (Sub, 10) and (Sub, 4) and produces 1. Unwinding then
        // gives 4-1 = 3 and 10-3 = 7.
        const TVmEvOperation operation = static_cast<TVmEvElementOperator*>(next)->Operation;
        ProduceNext(queue, result);
        pending.Push(operation, result);
        next = queue.Next();
        if (!next || !next->IsOperator)
            break;
    }
    if (next)
        next->Produce(queue, result);
    else
        SetErrorMessage(result, ExprTexts().ErrorInExpression);
    TVmEvResult left;
    while (pending.Size() > base) {
        const TVmEvOperation operation = pending.Pop(left);
        // Applied innermost first, as a right-nested recursion would.
        Apply(operation, left, result);
        result = left;
    }
}

void TVmEvElementOperator::Apply(TVmEvOperation operation, TVmEvResult& left, TVmEvResult& right)
{
    // An integer meeting a float is widened to a float on its own side. Any other mix, such as
    // string with integer or boolean with number, turns both sides into text, so the string rules
    // apply.
    if (left.ValueKind != right.ValueKind && left.ValueKind != evkError && right.ValueKind != evkError) {
        if (left.ValueKind == evkInteger && right.ValueKind == evkFloat)
            left.SetFloat(double(left.IntValue));
        else if (left.ValueKind == evkFloat && right.ValueKind == evkInteger)
            right.SetFloat(double(right.IntValue));
        else {
            ResultToEvText(left, left.TextValue);
            left.ValueKind = evkString;
            ResultToEvText(right, right.TextValue);
            right.ValueKind = evkString;
        }
    }
    // A left error is kept as it is; a right error replaces the left value.
    if (left.ValueKind == evkError)
        return;
    if (right.ValueKind == evkError) {
        left = right;
        return;
    }
    switch (left.ValueKind) {
    case evkInteger:
        ApplyInteger(operation, left, right);
        break;
    case evkFloat:
        ApplyFloat(operation, left, right);
        break;
    case evkString:
        ApplyString(operation, left, right);
        break;
    case evkBoolean:
        ApplyBoolean(operation, left, right);
        break;
    case evkError:
        break;
    }
}

void TVmEvElementNot::Produce(TVmFiFoReader& queue, TVmEvResult& result)
{
    ProduceNext(queue, result);
    // Only a boolean is negated; any other kind, an error included, becomes the invalid-use-of-not
    // error.
    if (result.ValueKind == evkBoolean)
        result.BoolValue = !result.BoolValue;
    else
        result.SetError(ExprTexts().InvalidUseOfNot);
}

void TVmEvElementConstant::Produce(TVmFiFoReader&, TVmEvResult& result) { result = Stored; }

void TVmEvElementString::Produce(TVmFiFoReader&, TVmEvResult& result)
{
    result.ValueKind = evkString;
    result.TextValue = Text;
}

void TVmEvElementError::Produce(TVmFiFoReader&, TVmEvResult& result)
{
    result.ValueKind = evkError;
    result.TextValue = Message;
}

void TVmEvElementDataField::Produce(TVmFiFoReader&, TVmEvResult& result)
{
    // Fields the dataset creates itself may be new objects after a reopen. The fresh one is not
    // stored back: a compiled queue stays unchanged while it is evaluated.
    const vp::Field* field = SourceSet->DefaultFields() ? SourceSet->Fields(SourceIndex) : SourceField;
    switch (field->Kind()) {
    // Date and time fields come out in their text form, so they compare and concatenate as
    // strings.
    case vp::FieldKind::String:
    case vp::FieldKind::Date:
    case vp::FieldKind::Time:
    case vp::FieldKind::DateTime:
        result.SetString(field->AsString());
        break;
    case vp::FieldKind::Integer:
    case vp::FieldKind::SmallInt:
    case vp::FieldKind::Word:
    case vp::FieldKind::AutoInc:
        result.SetInteger(field->AsInteger());
        break;
    case vp::FieldKind::Float:
    case vp::FieldKind::Currency:
    case vp::FieldKind::BCD:
        result.SetFloat(field->AsFloat());
        break;
    case vp::FieldKind::Boolean:
        result.SetBoolean(field->AsBoolean());
        break;
    default:
        // Any other field kind gives an error naming the field.
        SetErrorMessage(result, ExprTexts().FieldUnknownType, field->FieldName());
        break;
    }
}

void TVmEvElementFunction::Produce(TVmFiFoReader& queue, TVmEvResult& result)
{
    TVmEvArgs args;
    PullArguments(queue, args);
    // Arguments are always evaluated; totals change only on accumulating passes, and the result is
    // computed on every pass.
    if (queue.Accumulating)
        Accumulate(args);
    ComputeResult(args, result);
}

void TVmEvElementFunction::Accumulate(const TVmEvArgs&) {}

void TVmEvElementFunction::ComputeResult(const TVmEvArgs&, TVmEvResult& result)
{
    // Without an override a function yields an error with no message.
    result.SetError(QString());
}

void TVmEvElementFunction::PullArguments(TVmFiFoReader& queue, TVmEvArgs& args)
{
    while (TVmEvElement* element = queue.Next()) {
        // The end marker is consumed here. Each other element fills one slot and consumes its own
        // operands, so a call nested inside an argument does not end this call's list.
        if (element->EndsArguments)
            return;
        element->Produce(queue, args.AppendSlot());
    }
}
