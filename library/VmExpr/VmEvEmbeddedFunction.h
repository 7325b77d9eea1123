#pragma once

#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvResult.h"
#include "library/VmExpr/VmEvaluator.h"
#include "library/VmExpr/VmFiFo.h"

#include <QString>

#include <memory>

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
