#pragma once

// Internals shared by the sources of the expression module: helpers, the elements the compiler
// places in a queue, and the built-in functions.

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmExpr/VmExpr.h"

#include <algorithm>

namespace vp {
class DataSet;
class Field;
}  // namespace vp

inline const VmExprTexts& ExprTexts() { return Vm3Const().expr; }

// Sets an error result from a message template filled with up to two words.
inline void SetErrorMessage(TVmEvResult& result, const QString& pattern, const QString& a1 = QString(),
                            const QString& a2 = QString())
{
    result.SetError(FormatMessage(pattern, a1, a2));
}

// Code-unit order, case-sensitive; a proper prefix is smaller.
inline int CompareText(QStringView a, QStringView b)
{
    qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i].unicode() != b[i].unicode())
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ResultToText of a value that is not an error, written straight into a result's text (no
// heap for integers, strings and booleans).
void ResultToEvText(const TVmEvResult& result, TVmEvText& text);

// At most `n` code units of `text`, one fewer when the last would be the first half of a
// surrogate pair.
inline QStringView LeftWhole(QStringView text, qsizetype n)
{
    if (n >= text.size())
        return text;
    if (n <= 0)
        return QStringView();
    return text.left(text[n - 1].isHighSurrogate() && text[n].isLowSurrogate() ? n - 1 : n);
}

// ---------------------------------------------------------------------------------------------
// Elements the compiler places in a queue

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

// Refers to a named expression of an environment (not owned).
class TVmEvElementWrapper : public TVmEvElement {
public:
    explicit TVmEvElementWrapper(TVmEvEmbeddedFunction* entry) : Entry(entry) {}
    void Produce(TVmFiFoReader& queue, TVmEvResult& result) override;

    TVmEvEmbeddedFunction* Entry;
};

// ---------------------------------------------------------------------------------------------
// Built-in functions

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
