// The preview control on a long report: how long it takes to show a page far from the last one
// shown, once the report is complete. The store holds 10,000 pages with a few lines of text
// each (a page of a real report costs the same to find; drawing it depends on its content).
//
//   build/bench/VmPreview/bench_preview

#include "library/VmPreview/VmPreview.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/draw/Canvas.h"
#include "platform/gui/Printer.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TVmPrinter> LongReport(int pages, bool compressed)
{
    auto device = std::make_unique<TVmPrinter>();
    device->SetCompression(compressed);
    device->OpenDocument();
    for (int n = 1; n <= pages; ++n) {
        device->NewPage();
        vp::Canvas* c = device->Canvas();
        for (int line = 0; line < 40; ++line)
            c->ExtTextOut(device->ToDeviceX(200), device->ToDeviceY(200 + line * 60),
                          QStringLiteral("Page %1, line %2: order 10%3, item %4").arg(n).arg(line).arg(n).arg(line));
    }
    device->CloseDocument();
    return device;
}

// Page 1 on show, then the last page: fetched, laid out and painted.
void BM_ShowLastPage(benchmark::State& state)
{
    const bool compressed = state.range(0) != 0;
    std::unique_ptr<TVmPrinter> device = LongReport(10000, compressed);
    TVmPreview preview;
    preview.resize(900, 1000);
    preview.SetOutputDevice(device.get());
    preview.FitWidth();
    QImage target(preview.size(), QImage::Format_RGB32);
    preview.render(&target);
    for (auto _ : state) {
        preview.SetPageNumber(device->PageTotal());
        preview.render(&target);
        state.PauseTiming();
        preview.SetPageNumber(1);
        preview.render(&target);
        state.ResumeTiming();
    }
    preview.SetOutputDevice(nullptr);
    state.counters["pages"] = device->PageTotal();
}
BENCHMARK(BM_ShowLastPage)->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vp::SetPrinterDeviceFactory(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
