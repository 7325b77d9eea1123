#pragma once

#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvResult.h"
#include "library/VmExpr/VmFiFo.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

namespace vp {
class DataSet;
}  // namespace vp

class TVmEvEnvironment;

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
