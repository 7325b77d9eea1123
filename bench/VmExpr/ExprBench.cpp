// Evaluations per second of typical report expressions, and heap allocations per evaluation
// (counted by replacing the global operator new and malloc in this binary).

#include "platform/core/Locale.h"
#include "platform/data/MemoryDataSet.h"
#include "library/VmExpr/VmExpr.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every heap allocation of the process: operator new, and malloc as well because Qt's
// containers allocate with malloc. glibc lets an executable interpose malloc and reach the
// real one through __libc_malloc.
namespace {
// Only the total matters, not ordering between threads, so relaxed increments are enough.
std::atomic<long long> g_allocations{0};
}

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

// Every C allocation entry point adds one to the count and then forwards to glibc's own
// implementation.
void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A realloc counts as one allocation whether it grows, shrinks or starts from a null pointer.
    return __libc_realloc(p, size);
}
// Frees are not counted; the figure is allocations only.
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A size of 0 is raised to 1 so that new still gets a unique non-null block; on failure it
    // throws bad_alloc without calling a new handler.
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both delete forms release through __libc_free, matching the __libc_malloc that new uses.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }

namespace {

// A one-row Orders dataset with four columns and an environment defining PageNumber, shared by
// every case.
struct Data {
    Data()
    {
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        set.SetName(QStringLiteral("Orders"));
        set.AddColumn(QStringLiteral("Qty"), vp::FieldKind::Integer);
        set.AddColumn(QStringLiteral("Price"), vp::FieldKind::Float);
        set.AddColumn(QStringLiteral("Name"), vp::FieldKind::String);
        set.AddColumn(QStringLiteral("City"), vp::FieldKind::String);
        set.AppendRow({12, 2.5, QStringLiteral("Ann Smith"), QStringLiteral("Springfield")});
        set.Open();
        datasets = {&set};
        env.Define(QStringLiteral("PageNumber"), QStringLiteral("1"));
        env.Open();
    }
    vp::MemoryDataSet set;
    TVmDataSetList datasets;
    TVmEvEnvironment env;
};

Data& TheData()
{
    // The function-local static is built on first use, before any case reads its starting count,
    // so the setup allocations never enter a figure.
    static Data data;
    return data;
}

void Report(benchmark::State& state, long long allocations)
{
    state.SetItemsProcessed(state.iterations());
    // For example, 3000 allocations over 1000 iterations report 3.
    state.counters["allocs/eval"] = double(allocations) / double(state.iterations());
}

void Evaluate(benchmark::State& state, const char* text)
{
    Data& data = TheData();
    TVmEvaluator e;
    e.DatasetList = &data.datasets;
    e.LocalEnvironment = &data.env;
    // Compiling and a first Compute happen before the count starts. If that first result is an
    // error, the case is skipped with the error's text and its loop runs no iterations.
    e.Compile(QString::fromUtf8(text));
    TVmEvResult result;
    e.Compute(result);
    if (result.ValueKind == evkError)
        state.SkipWithError(result.Text().toUtf8().constData());
    // The count starts after the warm-up Compute, so only the timed evaluations are counted.
    long long before = g_allocations.load();
    for (auto _ : state) {
        e.Compute(result);
        benchmark::DoNotOptimize(result);
    }
    Report(state, g_allocations.load() - before);
}

void BM_ArithmeticOnTwoFields(benchmark::State& state) { Evaluate(state, "Qty * Price + 1"); }
void BM_IfWithComparison(benchmark::State& state) { Evaluate(state, "IF(Qty > 10, 'many', 'few')"); }
void BM_StringConcatenation(benchmark::State& state) { Evaluate(state, "Name + ', ' + City"); }
void BM_NamedExpression(benchmark::State& state) { Evaluate(state, "'Page ' + STR(PageNumber)"); }

void BM_SumDuringTotalsPass(benchmark::State& state)
{
    Data& data = TheData();
    TVmEvaluator e;
    e.DatasetList = &data.datasets;
    e.Compile(QStringLiteral("SUM(Qty * Price)"));
    // Each iteration adds the same single record again, so the running total grows while only
    // accumulation is timed.
    e.ClearTotals();
    long long before = g_allocations.load();
    for (auto _ : state)
        e.AccumulateRecord();
    Report(state, g_allocations.load() - before);
    // The final Compute runs after the count is taken, so it is neither timed nor counted.
    benchmark::DoNotOptimize(e.Compute());
}

void BM_CompileTypical(benchmark::State& state)
{
    Data& data = TheData();
    TVmEvaluator e;
    e.DatasetList = &data.datasets;
    e.LocalEnvironment = &data.env;
    long long before = g_allocations.load();
    // The same text is compiled again and again on one evaluator, so the count includes whatever
    // each recompile replaces.
    for (auto _ : state)
        e.Compile(QStringLiteral("IF(Qty > 10, Name + ' (' + STR(Qty * Price) + ')', 'few')"));
    Report(state, g_allocations.load() - before);
}

BENCHMARK(BM_ArithmeticOnTwoFields);
BENCHMARK(BM_IfWithComparison);
BENCHMARK(BM_SumDuringTotalsPass);
BENCHMARK(BM_StringConcatenation);
BENCHMARK(BM_NamedExpression);
BENCHMARK(BM_CompileTypical);

}  // namespace

// The library's main runs every case registered above.
BENCHMARK_MAIN();
