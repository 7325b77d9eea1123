// Cost of the band list maintenance: every band that joins a report reorders and re-arranges
// all of them, so building a report is quadratic in its bands. These figures show where that
// starts to matter (designs hold tens of bands, generated ones a few hundred).
#include "platform/core/Locale.h"
#include "library/Vellum/Vellum.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A report with a title, page header and footer, a summary, `groups` nested groups with
// footers, a detail band with a child, and `subDetails` sub-details after it.
void Build(vp::Component* form, TVellum* report, int groups, int subDetails)
{
    report->Bands()->SetHasTitle(true);
    report->Bands()->SetHasPageHeader(true);
    report->Bands()->SetHasPageFooter(true);
    report->Bands()->SetHasSummary(true);
    report->Bands()->SetHasDetail(true);
    report->Bands()->BandByIndex(4)->SetHasChild(true);
    for (int i = 0; i < groups; ++i) {
        auto* group = new TVmGroup(form);
        group->SetParent(report);
        group->SetFooterBand(report->AddBand(rbGroupFooter));
    }
    for (int i = 0; i < subDetails; ++i) {
        auto* sub = new TVmSubDetail(form);
        sub->SetParent(report);
    }
}

void BM_BuildReport(benchmark::State& state)
{
    vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto form = std::make_unique<vp::Component>();
        auto* report = new TVellum(form.get());
        Build(form.get(), report, n, n);
        benchmark::DoNotOptimize(report->BandOrder().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_BuildReport)->RangeMultiplier(4)->Range(2, 128)->Complexity();

void BM_ReorderAndArrange(benchmark::State& state)
{
    vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
    const int n = int(state.range(0));
    auto form = std::make_unique<vp::Component>();
    auto* report = new TVellum(form.get());
    Build(form.get(), report, n, n);
    for (auto _ : state) {
        report->ReorderBands();
        report->ArrangeBands();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReorderAndArrange)->RangeMultiplier(4)->Range(2, 128)->Complexity();

}  // namespace

BENCHMARK_MAIN();
