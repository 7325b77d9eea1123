#pragma once

#include "library/VmExpr/VmEvResult.h"

class TVmFiFoReader;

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
