#pragma once

#include "library/VmExpr/VmEvArgs.h"
#include "library/VmExpr/VmEvElement.h"
#include "library/VmExpr/VmEvResult.h"
#include "library/VmExpr/VmFiFo.h"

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
