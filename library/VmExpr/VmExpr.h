#pragma once

// The expression language of report designs: values (TVmEvResult), the compiled element queue,
// the evaluator, the function registry with the built-in functions and aggregates, and named
// expression environments (a report's own and the process-wide shared one).
//
// An expression is compiled once into a queue of elements in prefix order and then evaluated as
// often as asked. Names (functions, fields, named expressions) are bound when compiling, so an
// evaluation only walks the queue. Values carry their text inline and function arguments live
// on the stack, so evaluating takes nothing from the heap, except an argument holder for calls
// with more than TVmEvArgs::InlineCount arguments, the working strings of functions that
// format or convert text (a float turned into text, UPPER, FORMATNUMERIC, ...) and, once per
// thread, the room for the waiting operands of a chain of operators longer than any before.
//
// Hostile text cannot exhaust the stack: nesting deeper than TVmEvaluator::MaxNesting compiles
// to an error element. Chains of operators (1 + 1 + ... + 1) are not nesting: any length compiles
// and evaluates.

#include "Persistent.h"
#include "VmError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vp {
class DataSet;
class Field;
}  // namespace vp

class TVmEvEnvironment;
class TVmEvEmbeddedFunction;

// ---------------------------------------------------------------------------------------------
// Values

enum TVmEvKind : quint8 { evkInteger, evkFloat, evkString, evkBoolean, evkError };

// Text of at most 255 UTF-16 code units held inside the value itself, so that results copy by
// value without touching the heap. Longer texts are cut.
class TVmEvText {
public:
    static constexpr int Capacity = 255;

    TVmEvText() {}
    TVmEvText(QStringView text) { Assign(text); }
    TVmEvText(const TVmEvText& other) { CopyFrom(other); }
    TVmEvText& operator=(const TVmEvText& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    int Size() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    QStringView View() const { return QStringView(m_data, m_length); }
    QString ToString() const { return View().toString(); }
    void Clear() { m_length = 0; }
    void Assign(QStringView text);
    void Append(QStringView text);

    friend bool operator==(const TVmEvText& a, const TVmEvText& b) { return a.View() == b.View(); }

private:
    void CopyFrom(const TVmEvText& other);

    quint8 m_length = 0;
    char16_t m_data[Capacity];
};

// The value of an expression. Only the field named by ValueKind is meaningful.
struct TVmEvResult {
    TVmEvKind ValueKind = evkInteger;
    bool BoolValue = false;
    qint32 IntValue = 0;
    double FloatValue = 0;
    TVmEvText TextValue;  // the string, or the message of an error

    static TVmEvResult Integer(qint32 value);
    static TVmEvResult Float(double value);
    static TVmEvResult String(QStringView text);
    static TVmEvResult Boolean(bool value);
    static TVmEvResult Error(QStringView message);

    void SetInteger(qint32 value) { ValueKind = evkInteger, IntValue = value; }
    void SetFloat(double value) { ValueKind = evkFloat, FloatValue = value; }
    void SetString(QStringView text) { ValueKind = evkString, TextValue.Assign(text); }
    void SetBoolean(bool value) { ValueKind = evkBoolean, BoolValue = value; }
    void SetError(QStringView message) { ValueKind = evkError, TextValue.Assign(message); }
    QString Text() const { return TextValue.ToString(); }
};

// Holds one result where results are kept in object lists.
class TVmEvResultClass {
public:
    TVmEvResult Held;
};

// Integer: decimal digits; float: general float format; string: itself; boolean: "True" or
// "False". Raises EVmError with "Error in expression : %s" for an error result.
QString ResultToText(const TVmEvResult& result);
void MakeError(const QString& message, TVmEvResult& result);
// Fills the "%s" of a message template in order.
QString FormatMessage(const QString& pattern, const QString& a1 = QString(), const QString& a2 = QString());

// ---------------------------------------------------------------------------------------------
// Compiled queue and its elements

class TVmEvElement;

// The element queue of one compiled expression; owns its elements.
class TVmFiFo {
public:
    void Append(std::unique_ptr<TVmEvElement> element);
    int Count() const { return int(m_items.size()); }
    TVmEvElement* At(int index) const { return m_items[size_t(index)].get(); }
    const std::vector<std::unique_ptr<TVmEvElement>>& Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TVmEvElement>> m_items;
};

// The reading position of one evaluation of a queue. It is kept apart from the queue so that a
// compiled queue stays unchanged while it is evaluated: the shared environment's named
// expressions are evaluated by reports on several threads at once.
class TVmFiFoReader {
public:
    explicit TVmFiFoReader(const TVmFiFo* queue, bool accumulating = false)
        : m_queue(queue), Accumulating(accumulating) {}
    void Rewind() { Cursor = 0; }
    // The element at the cursor, advancing; nullptr past the end.
    TVmEvElement* Next()
    {
        if (!m_queue || Cursor >= m_queue->Count())
            return nullptr;
        return m_queue->At(Cursor++);
    }

private:
    const TVmFiFo* m_queue;

public:
    int Cursor = 0;
    // True only during a totals pass.
    const bool Accumulating;
};

class TVmEvElement {
public:
    TVmEvElement() = default;
    virtual ~TVmEvElement();
    TVmEvElement(const TVmEvElement&) = delete;
    TVmEvElement& operator=(const TVmEvElement&) = delete;

    // Produces this element's value, pulling the elements of its operands from the queue.
    virtual void Produce(TVmFiFoReader& queue, TVmEvResult& result);
    virtual void ClearTotals();

    bool Accumulates = false;  // set by aggregate functions
    bool EndsArguments = false;  // set by the argument end only
    bool IsOperator = false;  // set by TVmEvElementOperator only
};

enum TVmEvOperation : quint8 {
    eoLess,
    eoLessEqual,
    eoGreater,
    eoGreaterEqual,
    eoEqual,
    eoNotEqual,
    eoAdd,
    eoSubtract,
    eoOr,
    eoMultiply,
    eoDivide,
    eoAnd,
};

class TVmEvElementOperator : public TVmEvElement {
public:
    explicit TVmEvElementOperator(TVmEvOperation operation) : Operation(operation) { IsOperator = true; }
    // A right operand that is itself an operator (the rest of a chain such as 1 + 2 + 3) is
    // walked in a loop, not by recursion: chains of any length evaluate in constant stack.
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;
    // Reconciles the two operands and applies the operation; the result goes to `left`.
    static void Apply(TVmEvOperation operation, TVmEvResult& left, TVmEvResult& right);

    TVmEvOperation Operation;
};

// The negation placed before its operand by "not".
class TVmEvElementNot : public TVmEvElement {
public:
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;
};

class TVmEvElementConstant : public TVmEvElement {
public:
    explicit TVmEvElementConstant(const TVmEvResult& stored) : Stored(stored) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    TVmEvResult Stored;
};

class TVmEvElementString : public TVmEvElement {
public:
    explicit TVmEvElementString(QStringView text) : Text(text) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    TVmEvText Text;
};

class TVmEvElementDataField : public TVmEvElement {
public:
    TVmEvElementDataField(vp::DataSet* set, int index, vp::Field* field)
        : SourceSet(set), SourceIndex(index), SourceField(field) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    vp::DataSet* SourceSet;
    int SourceIndex;
    vp::Field* SourceField;
};

class TVmEvElementError : public TVmEvElement {
public:
    explicit TVmEvElementError(QStringView message) : Message(message) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    TVmEvText Message;
};

// Marks the end of a function's arguments.
class TVmEvElementArgumentEnd : public TVmEvElement {
public:
    TVmEvElementArgumentEnd() { EndsArguments = true; }
};

// The argument values of one function call. Lives on the stack of the call; up to InlineCount
// values need no heap.
class TVmEvArgs {
public:
    static constexpr int InlineCount = 3;

    int Count() const { return m_count; }
    const TVmEvResult& At(int index) const
    {
        return index < InlineCount ? m_inline[size_t(index)] : m_more[size_t(index - InlineCount)];
    }
    // A fresh slot at the end for the next value.
    TVmEvResult& AppendSlot();
    void Clear()
    {
        m_count = 0;
        m_more.clear();
    }

private:
    int m_count = 0;
    std::array<TVmEvResult, InlineCount> m_inline;
    std::vector<TVmEvResult> m_more;
};

// Base of every library function. Evaluating one gathers the argument values up to the
// argument end, calls Accumulate during a totals pass, then ComputeResult.
class TVmEvElementFunction : public TVmEvElement {
public:
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;
    virtual void Accumulate(const TVmEvArgs& args);
    virtual void ComputeResult(const TVmEvArgs& args, TVmEvResult& result);

    // Evaluates every element up to the argument end into `args`.
    static void PullArguments(TVmFiFoReader& queue, TVmEvArgs& args);
};

// Refers to a named expression of an environment (not owned).
class TVmEvElementWrapper : public TVmEvElement {
public:
    explicit TVmEvElementWrapper(TVmEvEmbeddedFunction* entry) : Entry(entry) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    TVmEvEmbeddedFunction* Entry;
};

// ---------------------------------------------------------------------------------------------
// Evaluator

using TVmDataSetList = QList<vp::DataSet*>;

class TVmEvaluator {
public:
    TVmEvaluator();
    virtual ~TVmEvaluator();
    TVmEvaluator(const TVmEvaluator&) = delete;
    TVmEvaluator& operator=(const TVmEvaluator&) = delete;

    // Datasets that identifiers resolve against, in priority order; not owned; may be null.
    TVmDataSetList* DatasetList = nullptr;
    // Searched before the shared environment; not owned; may be null.
    TVmEvEnvironment* LocalEnvironment = nullptr;

    // Compiles `text`, discarding a previous compilation. Never fails: faults become error
    // elements that report themselves when evaluated.
    void Compile(const QString& text);
    // Evaluates once. Raises EVmError when not compiled. Safe to call from several threads at
    // once on one evaluator, as long as nothing compiles, accumulates or clears meanwhile.
    void Compute(TVmEvResult& result) const;
    TVmEvResult Compute() const;
    // One totals pass over the current record.
    void AccumulateRecord();
    void ClearTotals();
    bool HasTotals() const { return m_hasTotals; }
    void Discard();
    bool IsCompiled() const { return m_queue != nullptr; }
    const TVmFiFo* Queue() const { return m_queue.get(); }

    // Deeper nesting of parentheses, functions, comparisons, signs and operator levels than this
    // compiles to an error element: evaluation recurses along the nesting. A chain of operators
    // of one level counts once, whatever its length.
    static constexpr int MaxNesting = 256;
    // A function called with more arguments than this compiles to "Too many arguments".
    static constexpr int MaxArguments = 64;

protected:
    // Appends the elements of a call (registered function) or a name (`argumentText` empty).
    virtual void ResolveFunction(const QString& name, QStringView argumentText);
    // Appends the element of a field or named expression, or an "Unknown function" error.
    virtual void ResolveVariable(const QString& name);

    // For overrides of the two above.
    void Append(std::unique_ptr<TVmEvElement> element);
    void AppendError(const QString& message);
    // Parses one argument or parenthesised text at the comparison level.
    void ParseComparison(QStringView text);

private:
    void ParseSum(QStringView text, bool swapped);
    void ParseProduct(QStringView text);
    void ParseFactor(QStringView text);
    void ParseNumber(QStringView text);
    void ParseCallOrName(QStringView text);
    void ResolveInEnvironments(const QString& name);
    bool Deeper(QStringView text);

    std::unique_ptr<TVmFiFo> m_queue;
    bool m_hasTotals = false;
    int m_nesting = 0;
};

// ---------------------------------------------------------------------------------------------
// Function registry

using TVmElementClass = std::function<std::unique_ptr<TVmEvElementFunction>()>;

class TVmLibraryEntry {
public:
    QString FunctionName;
    QString HelpText;
    QString Signature;  // category digit, then one letter per argument (N, S, B, V)
    TVmElementClass ElementClass;
    QString Supplier;
};

class TVmLibrary {
public:
    virtual ~TVmLibrary();
    int Count() const { return int(m_catalog.size()); }
    virtual const TVmLibraryEntry* EntryAt(int index) const;
    // The first entry of that name, compared without regard to case; nullptr when none.
    const TVmLibraryEntry* Find(QStringView name) const;
    void Add(std::unique_ptr<TVmLibraryEntry> entry);

private:
    std::vector<std::unique_ptr<TVmLibraryEntry>> m_catalog;
};

class TVmFunctionLibrary : public TVmLibrary {
public:
    // A new element of the named function, or an "Unknown function : %s" error element.
    std::unique_ptr<TVmEvElement> CreateElement(const QString& name) const;
};

// The process-wide registry, holding the built-in functions from its first use. Further
// functions may be published before expressions that use them compile; it is not synchronised,
// so publish before reports run on other threads.
TVmFunctionLibrary& FunctionRegistry();
void PublishFunction(TVmElementClass elementClass, const QString& name, const QString& helpText,
                     const QString& signature, const QString& supplier);
template <class T>
void PublishFunction(const QString& name, const QString& helpText, const QString& signature,
                     const QString& supplier)
{
    PublishFunction([] { return std::unique_ptr<TVmEvElementFunction>(new T); }, name, helpText,
                    signature, supplier);
}

// Built-in function classes (registered in this order).
class TVmEvIfFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvStrFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvUpperFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvLowerFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvPrettyFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvTimeFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvDateFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvCopyFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};

class TVmEvSumFunction : public TVmEvElementFunction {
public:
    TVmEvSumFunction() { Accumulates = true; }
    void Accumulate(const TVmEvArgs& args) override;
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
    void ClearTotals() override;

protected:
    bool Started = false;
    TVmEvResult Total;
};

class TVmEvCountFunction : public TVmEvElementFunction {
public:
    TVmEvCountFunction() { Accumulates = true; }
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;
    void ClearTotals() override;

private:
    qint32 Counter = 0;
};

class TVmEvMaxFunction : public TVmEvElementFunction {
public:
    TVmEvMaxFunction() { Accumulates = true; }
    void Accumulate(const TVmEvArgs& args) override;
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
    void ClearTotals() override;

protected:
    // True when `candidate` should replace `Best`.
    virtual bool Better(const TVmEvResult& candidate) const;
    bool Started = false;
    TVmEvResult Best;
};

class TVmEvMinFunction : public TVmEvMaxFunction {
protected:
    bool Better(const TVmEvResult& candidate) const override;
};

class TVmEvAverageFunction : public TVmEvSumFunction {
public:
    void Accumulate(const TVmEvArgs& args) override;
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
    void ClearTotals() override;

private:
    qint32 Seen = 0;
    TVmEvResult Mean;
};

class TVmEvTrue : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvFalse : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvIntFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvFracFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvSQRTFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvDivFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvTypeOfFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};
class TVmEvFormatNumericFunction : public TVmEvElementFunction {
public:
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override;
};

// ---------------------------------------------------------------------------------------------
// Named expression environments

// One named expression. Never placed in a queue itself: wrappers refer to it.
class TVmEvEmbeddedFunction : public TVmEvElement {
public:
    explicit TVmEvEmbeddedFunction(const QString& expressionText);
    ~TVmEvEmbeddedFunction() override;

    // Evaluates the named expression; "Recursive calls not allowed" when this thread is
    // already evaluating it.
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;
    void ClearTotals() override;
    // The first element of the compiled expression, or nullptr when not compiled.
    TVmEvElement* FirstElement() const;

    QString ExpressionText;
    std::unique_ptr<TVmEvaluator> Inner;
};

// A list of named expressions, names upper-cased and unique without regard to case, in the
// order of definition. Stored with its owner as the properties Strings (the names) and DATA
// (the expression texts, in the same order).
class TVmEvEnvironment : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QStringList Strings READ Strings WRITE SetStrings)
    Q_PROPERTY(QStringList DATA READ Data WRITE SetData)

public:
    explicit TVmEvEnvironment(QObject* parent = nullptr);
    ~TVmEvEnvironment() override;

    // Adds a named expression unless the name exists already (then nothing changes). Compiled
    // at once when the environment is open.
    void Define(const QString& name, const QString& expressionText);
    void Remove(const QString& name);
    void Clear();
    int Count() const;
    QString NameAt(int index) const;
    TVmEvEmbeddedFunction* EntryAt(int index) const;
    int IndexOf(const QString& name) const;

    // Counted: the first Open compiles every entry, the Close that brings the count back to 0
    // discards them. Close never takes the count below 0.
    void Open();
    void Close();
    bool IsOpen() const { return m_openCount.load() > 0; }
    int OpenCount() const { return m_openCount.load(); }

    // The datasets the named expressions resolve fields against; created empty (and owned)
    // when asked for before one was given.
    TVmDataSetList* DatasetList();
    void SetDatasetList(TVmDataSetList* list);

    // A new wrapper for the named expression, or an "Unknown function : %s" error element.
    std::unique_ptr<TVmEvElement> MakeReference(const QString& name);
    void ValueOf(const QString& name, TVmEvResult& result);
    // The constant element a named expression consists of (for the Store operations), or
    // nullptr when the name is unknown or not compiled.
    TVmEvElement* ConstantOf(const QString& name);
    static void StoreConstant(TVmEvElement* element, const TVmEvResult& value);
    static void StoreInteger(TVmEvElement* element, qint32 value);
    static void StoreString(TVmEvElement* element, const QString& text);

    QStringList Strings() const;
    void SetStrings(const QStringList& names);
    QStringList Data() const;
    void SetData(const QStringList& texts);

    bool IsShared() const { return m_shared; }
    // Closes the shared environment unless it is already gone (at process exit).
    static void CloseShared();

private:
    friend TVmEvEnvironment& SharedEnvironment();
    struct Line {
        QString name;
        std::unique_ptr<TVmEvEmbeddedFunction> entry;
    };
    void CompileEntry(TVmEvEmbeddedFunction& entry);
    int Find(const QString& upperName) const;

    std::vector<Line> m_lines;
    std::atomic<int> m_openCount{0};
    TVmDataSetList* m_datasetList = nullptr;
    std::unique_ptr<TVmDataSetList> m_ownedList;
    // Compiling, discarding and changing the list may happen on several threads for the
    // shared environment; compiling an entry re-enters through Open of the shared one.
    mutable std::recursive_mutex m_mutex;
    bool m_shared = false;
};

// The process-wide environment holding APPSTARTTIME, APPSTARTDATE and APPNAME, created on first
// use (after the function registry).
TVmEvEnvironment& SharedEnvironment();
