// Reading and writing stored designs: the text alone, and the whole load into components
// (without opening datasets) and save. A design of `n` printables in one detail band stands for
// designs from small to far larger than any hand-made one.
#include "library/VmDesign/VmDesign.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray MakeDesign(int printables)
{
    // The header holds one form, one report with its page values and one detail band.
    QByteArray text = "object frmBench: TfrmBench\n"
                      "  object Vellum1: TVellum\n"
                      "    Page.Values = (127.0 2794.0 127.0 2159.0 127.0 127.0 0.0)\n"
                      "    object DetailBand1: TVmBand\n"
                      "      BandType = rbDetail\n"
                      "      Size.Values = (44.979166666666664 1905.0)\n";
    for (int i = 0; i < printables; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Left wraps every 700 printables. Size.Values scales it by 254/96, the same factor that
        // turns Height 17 into 44.979166…; for example, i = 701 gives Left 1 and 2.6458….
        text += "      object VmLabel" + n + ": TVmLabel\n"
                "        Left = " + QByteArray::number(i % 700) + "\n"
                "        Top = 0\n"
                "        Width = 60\n"
                "        Height = 17\n"
                "        Size.Values = (44.979166666666664 " + QByteArray::number((i % 700) * 254.0 / 96.0) +
                " 0.0 158.75)\n"
                "        Caption = 'Label ''" + n + "'''#13#10'second line'\n"
                "        Font.Style = [fsBold, fsItalic]\n"
                "      end\n";
    }
    // The three end lines close the band, the report and the form.
    return text + "    end\n  end\nend\n";
}

void BM_ParseAndPrint(benchmark::State& state)
{
    const QByteArray text = MakeDesign(int(state.range(0)));
    for (auto _ : state) {
        const vp::design::Object tree = vp::design::Parse(text, QStringLiteral("bench"));
        benchmark::DoNotOptimize(vp::design::Print(tree));
    }
    // The input size counted per iteration makes the reported throughput bytes of design text per
    // second.
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["printables/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndPrint)->Arg(100)->Arg(10000);

void BM_LoadAndSave(benchmark::State& state)
{
    const QByteArray text = MakeDesign(int(state.range(0)));
    for (auto _ : state) {
        // Each iteration builds a whole form and frees it when the unique_ptr goes out of scope.
        std::unique_ptr<vp::design::Form> form = VmLoadDesignText(text, QStringLiteral("bench"));
        benchmark::DoNotOptimize(VmSaveDesignText(form.get()));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["printables/s"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                        benchmark::Counter::kIsRate);
}
// The large size is smaller than the parse case's 10000, since a full load into components costs
// more per printable.
BENCHMARK(BM_LoadAndSave)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
