// Page store throughput and memory: pages added and fetched per second, bytes per page, coder
// throughput, and resident memory while a long report is stored.

#include "library/VmPrntr/VmPrntr.h"

#include "tests/VmPrntr/TestEmf.h"

#include "bench/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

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

// A 20,000-page store on disk as a device keeps it (spilled past 100000 bytes), built once per
// coding and shared by the cases below.
constexpr int kLargeStore = 20000;

TVmPageList& LargeStore(bool compressed)
{
    static std::unique_ptr<TVmPageList> stores[2];
    std::unique_ptr<TVmPageList>& store = stores[compressed ? 1 : 0];
    if (!store) {
        store = std::make_unique<TVmPageList>();
        store->SetStream(std::make_unique<TVmStream>(100000));
        store->SetCompression(compressed);
        for (int n = 1; n <= kLargeStore; ++n)
            store->AddPage(Pages()[size_t(n) % Pages().size()]);
    }
    return *store;
}

// Fetches page k (near the start, the middle or the end) right after a page at the other end
// of the store, so every timed fetch is a far jump; the jump back is not timed.
void FetchFarPage(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    const int k = int(state.range(1));
    TVmPageList& list = LargeStore(compressed);
    const int from = k <= kLargeStore / 2 ? kLargeStore - 1 : 2;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(list.FetchPage(from));
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.FetchPage(k));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pages"] = list.StoredCount();
}
BENCHMARK(FetchFarPage)
    ->ArgsProduct({{0, 1}, {2, kLargeStore / 2, kLargeStore - 1}})
    ->ArgNames({"compressed", "k"})
    ->Unit(benchmark::kMicrosecond);

// The same far fetches while another thread keeps appending pages, as a preview reads while the
// report is still being prepared; "near the end" follows the growing count. Runs after the
// cases above, which see exactly 20,000 pages.
void FetchFarPageWhileGrowing(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    const int where = int(state.range(1));  // 0 start, 1 middle, 2 end
    TVmPageList& list = LargeStore(compressed);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int added = 0; added < 2000 && !stop; ++added)
            list.AddPage(Pages()[size_t(list.StoredCount() + 1) % Pages().size()]);
    });
    for (auto _ : state) {
        const int count = list.StoredCount();
        const int k = where == 0 ? 2 : where == 1 ? count / 2 : count - 1;
        state.PauseTiming();
        benchmark::DoNotOptimize(list.FetchPage(where == 0 ? count - 1 : 2));
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.FetchPage(k));
    }
    stop = true;
    writer.join();
    state.SetItemsProcessed(state.iterations());
    state.counters["pages"] = list.StoredCount();
}
BENCHMARK(FetchFarPageWhileGrowing)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"compressed", "where"})
    ->Unit(benchmark::kMicrosecond);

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
