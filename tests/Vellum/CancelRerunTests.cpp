// A cancelled run leaves nothing behind that changes the next one: after a cancel before the
// first record, at sampled records, at the last record and once all but the last page are
// done, the same report runs again to exactly the pages of an undisturbed run. The report is the grouping example on the demo database, so
// its group, subdetail query and page header all carry state from one run to the next.
#include "demo/examples/Examples.h"
#include "library/Vellum/Vellum.h"
#include "library/VmPrntr/VmPrntr.h"

#include "platform/gui/Printer.h"

#include <QByteArray>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::vector<QByteArray> StoredPages(TVellum* report)
{
    EXPECT_TRUE(report->NewOutputDevice());
    report->GeneratePages(false);
    TVmPrinter* device = report->OutputDevice();
    std::vector<QByteArray> pages;
    for (int n = 1; n <= device->Pages().StoredCount(); ++n)
        pages.push_back(device->Pages().FetchPage(n).value_or(QByteArray()));
    return pages;
}

TEST(CancelRerun, EveryStageOfACancelledRunLeavesTheNextRunAsAnUndisturbedOne)
{
    static int argc = 1;
    static char name[] = "vellum_cancel_rerun_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    vp::SetPrinterDeviceFactory(nullptr);
    vp::design::Form form;
    TVellum* report = VmLoadExample(*VmFindExample(QStringLiteral("grouping")), &form);
    auto* detail = dynamic_cast<TVmBand*>(form.FindComponent(QStringLiteral("DetailBand1")));
    auto* subDetail = dynamic_cast<TVmCustomBand*>(form.FindComponent(QStringLiteral("VmSubDetail1")));
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(subDetail, nullptr);
    int records = 0;
    detail->AfterPrint = [&](TVmCustomBand*, bool) { ++records; };
    const std::vector<QByteArray> undisturbed = StoredPages(report);
    detail->AfterPrint = nullptr;
    ASSERT_GE(undisturbed.size(), 3u);
    ASSERT_GT(records, 20);
    const int lastPage = int(undisturbed.size());

    // When to cancel, asked after every detail and subdetail band printed (`seen` counts the
    // master records): the last page holds only subdetail lines.
    const struct {
        const char* name;
        std::function<bool(int seen, TVmPrinter* device)> cancelNow;
    } cases[] = {
        {"at the first record", [](int seen, TVmPrinter*) { return seen == 1; }},
        {"at record 7", [](int seen, TVmPrinter*) { return seen == 7; }},
        {"at record 20", [](int seen, TVmPrinter*) { return seen == 20; }},
        {"at the last record", [records](int seen, TVmPrinter*) { return seen == records; }},
        {"on the last pages", [lastPage](int, TVmPrinter* device) { return device->PageTotal() >= lastPage - 1; }},
    };

    // Before the first record: the report's own event asks to stop.
    report->BeforePrint = [report](TCustomVellum*, bool&) { report->SetCancelRequested(true); };
    EXPECT_TRUE(StoredPages(report).empty());
    report->BeforePrint = nullptr;
    EXPECT_EQ(StoredPages(report), undisturbed) << "after a cancel before the first record";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int seen = 0;
        bool cancelled = false;
        auto ask = [&] {
            if (!cancelled && c.cancelNow(seen, report->OutputDevice())) {
                cancelled = true;
                report->OutputDevice()->RequestCancel();
            }
        };
        detail->AfterPrint = [&](TVmCustomBand*, bool) {
            ++seen;
            ask();
        };
        subDetail->AfterPrint = [&](TVmCustomBand*, bool) { ask(); };
        const std::vector<QByteArray> stopped = StoredPages(report);
        detail->AfterPrint = nullptr;
        subDetail->AfterPrint = nullptr;
        ASSERT_TRUE(cancelled);
        EXPECT_LE(stopped.size(), undisturbed.size());
        EXPECT_EQ(StoredPages(report), undisturbed);
    }
}

}  // namespace
