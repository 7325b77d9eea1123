// A long grouped report run into the page store: records and pages per second, and the peak
// resident memory of the run.

#include "platform/data/MemoryDataSet.h"
#include "library/Vellum/Vellum.h"
#include "bench/ProcessMemory.h"
#include "demo/build_helpers/BuildHelpers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using vmbench::ProcStatusKB;
using vmbench::ResetPeak;

// Three framed printables across the band.
void Fill(vp::Component* form, TVmCustomBand* band)
{
    // Boxes start at x = 50, 650 and 1250, each 500 wide and 40 high at y = 5; all get a bottom
    // line, and only the first also gets a left line.
    for (int i = 0; i < 3; ++i) {
        auto* p = vmbuild::AddPrintable<TVmPrintable>(form, band, nullptr, 50 + i * 600, 5, 500, 40);
        p->Frame()->SetDrawBottom(true);
        p->Frame()->SetDrawLeft(i == 0);
    }
}

TVmBand* AddBand(vp::Component* form, TVellum* report, const char* name, TVmBandType type,
                 long double height)
{
    TVmBand* band = vmbuild::AddBand(form, report, name, type, height);
    Fill(form, band);
    return band;
}

void GroupedReport(benchmark::State& state)
{
    // The case's only argument, 100000 from the registration below, becomes the record count.
    const int records = int(state.range(0));
    vp::Component form;
    form.SetName(QStringLiteral("Form1"));
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(size_t(records));
    for (int i = 0; i < records; ++i)
        rows.push_back({i / 20, i});
    vp::MemoryDataSet* data = vmbuild::AddMemoryData(
        &form, "Data", {{"G", vp::FieldKind::Integer}, {"N", vp::FieldKind::Integer}}, std::move(rows));

    auto* report = new TVellum(&form);
    report->SetUnits(TVmUnit::Native);
    report->Page()->SetPaperSize(TVmPaperSize::A4);
    // The group header is 60 high and gets its own three printables from Fill, like the detail and
    // footer bands below.
    auto* group = vmbuild::AddBand<TVmGroup>(&form, report, "Group", 60);
    group->SetExpression(QStringLiteral("Data.G"));
    Fill(&form, group);
    AddBand(&form, report, "Detail", rbDetail, 50);
    group->SetFooterBand(AddBand(&form, report, "GroupFooter", rbGroupFooter, 60));
    report->SetDataSet(data);

    long peakKB = 0;
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Each iteration uses a fresh page store; it is detached before the loop body ends and
        // destroys it.
        TVmPrinter device;
        report->SetOutputDevice(&device);
        // The high-water mark is reset just before the run, so the VmHWM read after it reflects
        // this run's peak.
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        report->GeneratePages(false);
        // Only GeneratePages is timed here, and the times add up across iterations.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakKB = std::max(peakKB, ProcStatusKB("VmHWM:"));
        // Only the last iteration's page count is kept.
        pages = device.PageTotal();
        report->SetOutputDevice(nullptr);
    }
    state.counters["pages"] = pages;
    // Rates divide by the hand-timed seconds, not by the framework's time; with one iteration this
    // is simply records over seconds.
    state.counters["records_per_s"] = records * double(state.iterations()) / seconds;
    state.counters["pages_per_s"] = pages * double(state.iterations()) / seconds;
    state.counters["peak_rss_MB"] = peakKB / 1024.0;
}
BENCHMARK(GroupedReport)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
