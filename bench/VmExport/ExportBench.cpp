// Export of a 100,000-row list: five texts a row, as a detail band of a list report hands them
// to the filter. Reports rows per second; the HTML and XLSX memory cases report how much
// resident memory the export takes as the report grows.

#include "bench/ProcessMemory.h"
#include "library/VmExport/VmExport.h"

#include <limits>

#include <malloc.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr long double kRowHeight = 42.3L;  // 12 pt line in 0.1 mm
constexpr long double kTop = 200;
constexpr int kPageLength = 2970;
const long double kColumnsX[] = {150, 450, 900, 1400, 1900};

// rowsPerPage 0: one continuous page, as the HTML filter asks for. memoryBudget 0: the filter's
// own. values: the three numbers of a row come with their values, as field texts hand them.
void ExportList(benchmark::State& state, TVmExportFilterClass filterClass, int rowsPerPage,
                int rows = kRows, qint64 memoryBudget = 0, bool values = false)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.out"));
    const vp::FontSpec font;
    QString texts[5];
    for (auto _ : state) {
        auto filter = filterClass(target);
        if (auto* table = dynamic_cast<TVmAbstractExportFilter*>(filter.get()); table && memoryBudget > 0)
            table->SetMemoryBudget(memoryBudget);
        filter->BeginExport(2100, kPageLength, font);
        int onPage = 0;
        filter->ClosePage();
        filter->OpenPage();
        for (int row = 0; row < rows; ++row) {
            if (rowsPerPage > 0 && onPage == rowsPerPage) {
                filter->ClosePage();
                filter->OpenPage();
                onPage = 0;
            }
            const long double y = kTop + onPage * kRowHeight;
            texts[0] = QString::number(1000 + row);
            texts[1] = QStringLiteral("Customer %1").arg(row % 977);
            texts[2] = QStringLiteral("Item \"%1\", boxed").arg(row % 313);
            texts[3] = QString::number(row % 50);
            texts[4] = QString::number((row % 1000) * 1.25, 'f', 2);
            for (int c = 0; c < 5; ++c) {
                const TAlignment alignment = c >= 3 ? taRightJustify : taLeftJustify;
                if (values && (c == 0 || c >= 3))
                    filter->PlaceValue(kColumnsX[c], y, font, Qt::white, alignment, texts[c],
                                       c == 0 ? 1000.0 + row : c == 3 ? double(row % 50) : (row % 1000) * 1.25);
                else
                    filter->PlaceText(kColumnsX[c], y, font, Qt::white, alignment, texts[c]);
            }
            ++onPage;
        }
        filter->ClosePage();
        filter->EndExport();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A4 with a 12 pt detail line below the page header holds 65 rows.
constexpr int kRowsPerA4 = 65;

void BM_CsvPaged(benchmark::State& state)
{
    ExportList(state, VmExportFilterClass<TVmCommaSeparatedFilter>, kRowsPerA4);
}
void BM_CsvOnePage(benchmark::State& state)
{
    ExportList(state, VmExportFilterClass<TVmCommaSeparatedFilter>, 0);
}
void BM_HtmlContinuous(benchmark::State& state)
{
    ExportList(state, VmExportFilterClass<TVmHTMLDocumentFilter>, 0);
}
void BM_TextPaged(benchmark::State& state)
{
    ExportList(state, VmExportFilterClass<TVmAsciiExportFilter>, kRowsPerA4);
}

void BM_XlsxPaged(benchmark::State& state)
{
    ExportList(state, VmExportFilterClass<TVmXLSXWorkbookFilter>, kRowsPerA4, kRows, 0, true);
}

// Peak resident memory an XLSX export of `rows` rows adds: rows go to disk as pages close, so
// a million rows take what a hundred thousand take.
void BM_XlsxMemory(benchmark::State& state)
{
    const int rows = int(state.range(0));
    malloc_trim(0);
    vmbench::ResetPeak();
    const long before = vmbench::ProcStatusKB("VmRSS:");
    ExportList(state, VmExportFilterClass<TVmXLSXWorkbookFilter>, kRowsPerA4, rows, 0, true);
    state.counters["peak_gain_MB"] = (vmbench::ProcStatusKB("VmHWM:") - before) / 1024.0;
}

// Peak resident memory an HTML export of `rows` rows (five texts each) adds, on the filter's
// own memory budget (bounded) and with every text kept in memory (as the filter once did).
void BM_HtmlContinuousMemory(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool unbounded = state.range(1) != 0;
    // Hand back what earlier cases freed, so their heap does not hide this case's peak.
    malloc_trim(0);
    vmbench::ResetPeak();
    const long before = vmbench::ProcStatusKB("VmRSS:");
    ExportList(state, VmExportFilterClass<TVmHTMLDocumentFilter>, 0, rows,
               unbounded ? std::numeric_limits<qint64>::max() : 0);
    state.counters["texts"] = 5.0 * rows;
    state.counters["peak_gain_MB"] = (vmbench::ProcStatusKB("VmHWM:") - before) / 1024.0;
}

BENCHMARK(BM_CsvPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlContinuous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxMemory)->Arg(100000)->Arg(1000000)->ArgName("rows")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlContinuousMemory)
    ->ArgsProduct({{100000, 400000}, {0, 1}})
    ->ArgNames({"rows", "all_in_memory"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
