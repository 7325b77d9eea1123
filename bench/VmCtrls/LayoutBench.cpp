// Laid-out lines per second for word-wrapped memos measured with the real font.
#include "library/VmCtrls/VmCtrls.h"


#include <benchmark/benchmark.h>

namespace {

QStringList Paragraphs(int count)
{
    const QString words = QStringLiteral(
        "Banded reports lay out their text line by line, wrapping words that do not fit the "
        "width of the box and cutting those that are wider than the box on their own. ");
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << words.repeated(3);
    return lines;
}

void WordWrappedMemo(benchmark::State& state)
{
    vp::Component form;
    auto* report = new TVellum(&form);
    report->SetUnits(TVmUnit::Native);
    auto* band = new TVmBand(&form);
    band->SetParent(report);
    auto* memo = new TVmMemo(&form);
    memo->SetParent(band);
    memo->SetAutoSize(false);
    memo->Size()->SetWidth(600);  // 60 mm
    memo->SetLines(Paragraphs(int(state.range(0))));
    long long lines = 0;
    for (auto _ : state) {
        // The layout is invalidated on every iteration, so LayOutText repeats the work each time.
        memo->InvalidateLayout();
        memo->LayOutText();
        lines += memo->LaidOutLines().size();
    }
    // kIsRate divides the summed line count by elapsed time, giving lines per second.
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(WordWrappedMemo)->Arg(10)->Arg(100);

// One word far wider than its box after a short one: the word is cut to what fits.
void LongUnbrokenWord(benchmark::State& state)
{
    vp::Component form;
    auto* report = new TVellum(&form);
    report->SetUnits(TVmUnit::Native);
    auto* band = new TVmBand(&form);
    band->SetParent(report);
    auto* label = new TVmLabel(&form);
    label->SetParent(band);
    label->SetAutoSize(false);
    label->Size()->SetWidth(600);
    // The caption is a short word, a space and range(0) letters, so 8000 gives an 8002-character
    // caption.
    const QString caption = QStringLiteral("x ") + QString(int(state.range(0)), QLatin1Char('a'));
    for (auto _ : state) {
        label->SetCaption(caption);
        benchmark::DoNotOptimize(label->LaidOutLines().size());
    }
    // Together with Complexity() in the registration, this fits run time against the word length.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LongUnbrokenWord)->Arg(8000)->Arg(32000)->Arg(128000)->Complexity();

}  // namespace
