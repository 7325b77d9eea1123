// Fuzz target: compile and evaluate arbitrary text. Nothing may crash, hang or grow without
// bound; every fault must end as an error value.
//
// CTest runs this body over a bounded, generated set of inputs (ExprFuzzDriver.cpp). For a real
// coverage-guided run, configure a separate build with Clang and run the libFuzzer binary:
//
//     CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja
//     cmake --build build-fuzz --target vmexpr_fuzzer
//     mkdir -p /tmp/expr-corpus && build-fuzz/tests/VmExpr/vmexpr_fuzzer -max_total_time=600 \
//         -max_len=4096 /tmp/expr-corpus

#include "platform/core/Locale.h"
#include "platform/data/MemoryDataSet.h"
#include "library/VmExpr/VmExpr.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

struct Fixture {
    Fixture()
    {
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        set.SetName(QStringLiteral("T"));
        set.AddColumn(QStringLiteral("Name"), vp::FieldKind::String);
        set.AddColumn(QStringLiteral("Qty"), vp::FieldKind::Integer);
        set.AddColumn(QStringLiteral("Price"), vp::FieldKind::Float);
        set.AddColumn(QStringLiteral("Memo"), vp::FieldKind::Memo);
        set.AppendRow({QStringLiteral("a"), 1, 1.5, QStringLiteral("m")});
        set.AppendRow({QStringLiteral("b"), 2147483647, -1e308, QVariant()});
        set.Open();
        datasets = {&set};
        env.Define(QStringLiteral("X"), QStringLiteral("X + 1"));
        env.Define(QStringLiteral("PAGENUMBER"), QStringLiteral("3"));
        env.Define(QStringLiteral("T2"), QStringLiteral("SUM(Qty) + PAGENUMBER"));
        env.SetDatasetList(&datasets);
        env.Open();
    }
    vp::MemoryDataSet set;
    TVmDataSetList datasets;
    TVmEvEnvironment env;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TVmEvaluator e;
    e.DatasetList = &fixture.datasets;
    e.LocalEnvironment = &fixture.env;
    e.Compile(text);
    fixture.set.First();
    for (int i = 0; i < 2; ++i) {
        e.AccumulateRecord();
        TVmEvResult r = e.Compute();
        if (r.ValueKind != evkError)
            (void)ResultToText(r);
        fixture.set.Next();
    }
    e.ClearTotals();
    (void)e.Compute();
    return 0;
}
