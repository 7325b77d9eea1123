// Page store throughput and memory: pages added and fetched per second, bytes per page, coder
// throughput, and resident memory while a long report is stored.

#include "VmPrntr.h"

#include "TestEmf.h"

#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

namespace {

using vmbench::ProcStatusKB;
using vmbench::ResetPeak;

constexpr int kPageBytes = 16000;

// Pages with different text so the coder sees realistic variety.
const std::vector<QByteArray>& Pages()
{
    static std::vector<QByteArray> pages = [] {
        std::vector<QByteArray> v;
        for (int i = 1; i <= 32; ++i)
            v.push_back(vmtest::PageEmf(i, kPageBytes));
        return v;
    }();
    return pages;
}

void AddPages(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));
    list.SetCompression(compressed);
    size_t i = 0;
    for (auto _ : state)
        list.AddPage(Pages()[i++ % Pages().size()]);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_page"] = double(list.Stream()->Size() - TVmPageList::HeaderSize) / list.StoredCount();
    state.counters["emf_bytes_per_page"] = double(Pages()[0].size());
}
BENCHMARK(AddPages)->Arg(0)->Arg(1)->ArgName("compressed");

void FetchPages(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    const bool random = state.range(1) != 0;
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));
    list.SetCompression(compressed);
    constexpr int kCount = 500;
    for (int n = 0; n < kCount; ++n)
        list.AddPage(Pages()[size_t(n) % Pages().size()]);
    std::mt19937 rng(1);
    int n = 0;
    for (auto _ : state) {
        n = random ? int(rng() % kCount) + 1 : n % kCount + 1;
        benchmark::DoNotOptimize(list.FetchPage(n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FetchPages)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"compressed", "random"});

void Encode(benchmark::State& state)
{
    const QByteArray& page = Pages()[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(TVmCompress::Encode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["ratio"] = double(TVmCompress::Encode(page).size()) / page.size();
}
BENCHMARK(Encode);

void Decode(benchmark::State& state)
{
    const QByteArray& page = Pages()[0];
    const QByteArray coded = TVmCompress::Encode(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(TVmCompress::Decode(coded, page.size()));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(Decode);

// Stores 10,000 pages and reports resident memory after the first 1,000 and at the end: with
// the stream on disk past 100000 bytes the two must be about the same.
void Store10000Pages(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    for (auto _ : state) {
        ResetPeak();
        long before = ProcStatusKB("VmRSS:");
        long after1k = 0;
        TVmPageList list;
        list.SetStream(std::make_unique<TVmStream>(100000));
        list.SetCompression(compressed);
        for (int n = 1; n <= 10000; ++n) {
            list.AddPage(Pages()[size_t(n) % Pages().size()]);
            if (n == 1000)
                after1k = ProcStatusKB("VmRSS:");
        }
        long after10k = ProcStatusKB("VmRSS:");
        state.counters["rss_start_MB"] = before / 1024.0;
        state.counters["rss_1k_MB"] = after1k / 1024.0;
        state.counters["rss_10k_MB"] = after10k / 1024.0;
        state.counters["peak_MB"] = ProcStatusKB("VmHWM:") / 1024.0;
        state.counters["stream_MB"] = list.Stream()->Size() / 1048576.0;
    }
}
BENCHMARK(Store10000Pages)->Arg(0)->Arg(1)->ArgName("compressed")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
