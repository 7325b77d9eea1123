// SUM, AVERAGE, MAX, MIN and COUNT: running values that span the records of a totals pass.
// Each keeps a single value, so a pass costs one evaluation per record and no storage per record.

#include "library/VmExpr/VmExpr_p.h"

#include <cmath>

namespace {

double AsDouble(const TVmEvResult& r) { return r.ValueKind == evkInteger ? double(r.IntValue) : r.FloatValue; }
bool IsNumber(const TVmEvResult& r) { return r.ValueKind == evkInteger || r.ValueKind == evkFloat; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// SUM: integers add with 32-bit wrap-around; a float among integers turns the total into a
// float from then on.

void TVmEvSumFunction::Accumulate(const TVmEvArgs& args)
{
    if (args.Count() != 1) {
        Total.ValueKind = evkError;
        return;
    }
    const TVmEvResult& arg = args.At(0);
    if (!Started) {
        if (IsNumber(arg))
            Total = arg;
        else
            Total.SetError(QString());
        Started = true;
        return;
    }
    if (arg.ValueKind == evkString) {
        Total.SetError(QString());
        return;
    }
    if (!IsNumber(arg) || Total.ValueKind == evkError)
        return;
    if (Total.ValueKind == evkInteger && arg.ValueKind == evkInteger) {
        Total.IntValue = qint32(quint32(Total.IntValue) + quint32(arg.IntValue));
        return;
    }
    double sum = AsDouble(Total) + AsDouble(arg);
    if (std::isfinite(sum))
        Total.SetFloat(sum);
    else
        Total.SetError(ExprTexts().FloatOverflow);
}

void TVmEvSumFunction::ComputeResult(const TVmEvArgs&, TVmEvResult& result)
{
    if (Started)
        result = Total;
    else
        result.SetInteger(0);
}

void TVmEvSumFunction::ClearTotals() { Started = false; }

// ---------------------------------------------------------------------------------------------
// AVERAGE

void TVmEvAverageFunction::Accumulate(const TVmEvArgs& args)
{
    TVmEvSumFunction::Accumulate(args);
    ++Seen;
    TVmEvResult sum;
    TVmEvSumFunction::ComputeResult(args, sum);
    if (IsNumber(sum))
        Mean.SetFloat(AsDouble(sum) / Seen);
    else
        Mean.SetError(QString());
}

void TVmEvAverageFunction::ComputeResult(const TVmEvArgs&, TVmEvResult& result) { result = Mean; }

void TVmEvAverageFunction::ClearTotals()
{
    TVmEvSumFunction::ClearTotals();
    Mean.SetFloat(0.0);
    Seen = 0;
}

// ---------------------------------------------------------------------------------------------
// MAX and MIN: the first value sets the kind; later values of another kind are ignored, except
// that integers and floats mix (the best value becomes a float).

void TVmEvMaxFunction::Accumulate(const TVmEvArgs& args)
{
    if (args.Count() != 1) {
        Best.ValueKind = evkError;
        return;
    }
    const TVmEvResult& arg = args.At(0);
    if (!Started) {
        Best = arg;
        Started = true;
        return;
    }
    if (Best.ValueKind == evkError)
        return;
    if (IsNumber(Best) && IsNumber(arg) && Best.ValueKind != arg.ValueKind) {
        TVmEvResult candidate = TVmEvResult::Float(AsDouble(arg));
        Best.SetFloat(AsDouble(Best));
        if (Better(candidate))
            Best = candidate;
        return;
    }
    if (arg.ValueKind == Best.ValueKind && Better(arg))
        Best = arg;
}

bool TVmEvMaxFunction::Better(const TVmEvResult& c) const
{
    switch (Best.ValueKind) {
    case evkInteger:
        return c.IntValue > Best.IntValue;
    case evkFloat:
        return c.FloatValue > Best.FloatValue;
    case evkString:
        return CompareText(c.TextValue.View(), Best.TextValue.View()) > 0;
    case evkBoolean:
        return c.BoolValue && !Best.BoolValue;
    default:
        return false;
    }
}

bool TVmEvMinFunction::Better(const TVmEvResult& c) const
{
    switch (Best.ValueKind) {
    case evkInteger:
        return c.IntValue < Best.IntValue;
    case evkFloat:
        return !(c.FloatValue >= Best.FloatValue);
    case evkString:
        return CompareText(c.TextValue.View(), Best.TextValue.View()) < 0;
    case evkBoolean:
        return !c.BoolValue && Best.BoolValue;
    default:
        return false;
    }
}

void TVmEvMaxFunction::ComputeResult(const TVmEvArgs&, TVmEvResult& result)
{
    if (Started)
        result = Best;
    else
        result.SetInteger(0);
}

void TVmEvMaxFunction::ClearTotals() { Started = false; }

// ---------------------------------------------------------------------------------------------
// COUNT: takes no arguments; counts the totals passes.

void TVmEvCountFunction::Produce(TVmFiFoReader& queue, TVmEvResult& result)
{
    TVmEvArgs args;
    PullArguments(queue, args);
    if (args.Count() > 0) {
        result.SetError(ExprTexts().CountPrefix + ExprTexts().TooManyArguments);
        return;
    }
    if (queue.Accumulating)
        Counter = qint32(quint32(Counter) + 1u);
    result.SetInteger(Counter);
}

void TVmEvCountFunction::ClearTotals() { Counter = 0; }
