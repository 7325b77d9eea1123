#pragma once

#include "platform/core/Locale.h"
#include "library/VmExpr/VmExpr.h"

#include <gtest/gtest.h>

// What a result shows: the kind's letter and its value or message, e.g. "I:14", "F:3.5",
// "S:yes", "B:True", "E:Cannot divide by 0". One string keeps the tables readable.
inline std::string Shown(const TVmEvResult& r)
{
    switch (r.ValueKind) {
    case evkInteger:
        return "I:" + std::to_string(r.IntValue);
    case evkFloat:
        return "F:" + vp::FloatToStr(r.FloatValue).toStdString();
    case evkString:
        return "S:" + r.Text().toStdString();
    case evkBoolean:
        return r.BoolValue ? "B:True" : "B:False";
    case evkError:
        return "E:" + r.Text().toStdString();
    }
    return "?";
}

inline TVmEvResult Evaluate(const QString& text, TVmDataSetList* datasets = nullptr,
                            TVmEvEnvironment* local = nullptr)
{
    TVmEvaluator e;
    e.DatasetList = datasets;
    e.LocalEnvironment = local;
    e.Compile(text);
    return e.Compute();
}

// Fixed U.S. English settings so that the expected texts do not depend on the machine.
class ExprTest : public ::testing::Test {
protected:
    void SetUp() override { vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish()); }
};
