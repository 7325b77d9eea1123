// Barcodes drawn per second: a report of one field barcode per record, each record a different
// code (so every print encodes afresh), run into the page store. Per symbology, with the
// encoding alone for comparison.
//
//   build/bench/VmExtra/bench_barcode

#include "library/VmExtra/VmExtra.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmPrntr/VmPrntr.h"
#include "demo/build_helpers/BuildHelpers.h"
#include "platform/data/MemoryDataSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRecords = 2000;

struct Symbology {
    TVmBarcodeType type;
    long double width, height;  // box, 0.1 mm
};

Symbology Of(int index)
{
    static const Symbology all[] = {{bcCode128, 1200, 120}, {bcEAN13, 1000, 120}, {bcCode39, 1800, 120},
                                    {bcQRCode, 130, 130}, {bcDataMatrix, 130, 130}};
    return all[index];
}

// The data of record `i` for the symbology: numbers for EAN-13, order codes otherwise.
QString Data(TVmBarcodeType type, int i)
{
    if (type == bcEAN13)
        return QStringLiteral("4006381%1").arg(i, 5, 10, QLatin1Char('0'));
    return QStringLiteral("ORD-%1").arg(100000 + i);
}

void BM_DrawBarcodes(benchmark::State& state)
{
    const Symbology s = Of(int(state.range(0)));
    vp::Component form;
    auto* report = new TVellum(&form);
    report->SetName(QStringLiteral("Report"));
    report->SetUnits(TVmUnit::Native);
    report->Page()->SetPaperSize(TVmPaperSize::A4);
    report->SetShowProgress(false);
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < kRecords; ++i)
        rows.push_back({Data(s.type, i)});
    auto* data = vmbuild::AddMemoryData(&form, "Codes", {{"Code", vp::FieldKind::String, 20}}, rows);
    report->SetDataSet(data);
    TVmBand* detail = vmbuild::AddBand(&form, report, "Detail", rbDetail, s.height + 20);
    auto* code = vmbuild::AddPrintable<TVmDBBarcode>(&form, detail, "Code", 0, 0, s.width, s.height);
    code->SetBarcodeType(s.type);
    code->SetDataSet(data);
    code->SetDataField(QStringLiteral("Code"));

    // A fresh page store for every run, as a preview gets.
    auto run = [&] {
        TVmPrinter device;
        report->SetOutputDevice(&device);
        report->GeneratePages(false);
        report->SetOutputDevice(nullptr);
    };
    // Checked once: every record drew its symbol.
    run();
    if (!code->LastError().isEmpty()) {
        std::fprintf(stderr, "bench_barcode: %s\n", qPrintable(code->LastError()));
        std::exit(1);
    }
    for (auto _ : state)
        run();
    state.counters["barcodes/s"] =
        benchmark::Counter(double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(VmBarcodeTypeName(s.type).toStdString());
}
BENCHMARK(BM_DrawBarcodes)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_EncodeOnly(benchmark::State& state)
{
    const Symbology s = Of(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        const VmBarcodeEncoding e = VmEncodeBarcode(s.type, Data(s.type, i++ % kRecords));
        benchmark::DoNotOptimize(e.Symbol.has_value());
    }
    state.counters["codes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(VmBarcodeTypeName(s.type).toStdString());
}
BENCHMARK(BM_EncodeOnly)->DenseRange(0, 4);

}  // namespace
