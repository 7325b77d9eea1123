// Whole reports exported through a filter: the calls the filter receives, what the report keeps
// afterwards, and a CSV file of a report on the demo database.

#include "tests/support/CancellingProgress.h"
#include "tests/VmCtrls/CtrlsFixture.h"
#include "platform/data/Query.h"
#include "library/VmExport/VmExport.h"
#include "platform/core/Messages.h"
#include "platform/data/MemoryDataSet.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Records the name of every call, and can fail on a chosen text.
class CallLog : public TVmExportFilter {
public:
    CallLog() : TVmExportFilter(QString()) {}
    // The base BeginExport runs first so that OwnerReport() and SourceDevice() are already set
    // when they are read; the tests check both are null again once the export is over.
    void BeginExport(int width, int length, const vp::FontSpec& font) override
    {
        TVmExportFilter::BeginExport(width, length, font);
        calls.push_back("BeginExport");
        ownerSeen = OwnerReport();
        deviceSeen = SourceDevice();
        // The run device is read at BeginExport, because the first test compares it with the
        // report's own device to show that the run draws on a different one.
        runDevice = OwnerReport() ? OwnerReport()->RunDevice() : nullptr;
    }
    void ClosePage() override { calls.push_back("ClosePage"); }
    void OpenPage() override { calls.push_back("OpenPage"); }
    void PlaceText(long double, long double y, const vp::FontSpec&, const QColor&, TAlignment,
                   const QString& text) override
    {
        // Throwing from PlaceText stands for a write that fails partway through; ExportReport must
        // then call AbandonExport instead of EndExport.
        if (text == failOn)
            throw std::runtime_error("disk full");
        calls.push_back("PlaceText " + text.toStdString());
        // Only the last text's y is kept. In OnePage that text is the footer, so the tests can
        // check where the footer landed.
        lastY = y;
    }
    void AbandonExport() override
    {
        TVmExportFilter::AbandonExport();
        calls.push_back("AbandonExport");
    }
    void EndExport() override
    {
        TVmExportFilter::EndExport();
        calls.push_back("EndExport");
    }
    // The report reads this to decide whether the page footer follows the content or sits at the
    // bottom of the paper.
    bool ContinuousPage() const override { return continuous; }

    std::vector<std::string> calls;
    QString failOn;
    bool continuous = false;
    long double lastY = 0;
    TCustomVellum* ownerSeen = nullptr;
    TVmPrinter* deviceSeen = nullptr;
    TVmPrinter* runDevice = nullptr;
};

class ExportReportTest : public CtrlsFixture {
protected:
    // Builds one page on no dataset: a title band and a page footer, each 50 high with one 40-high
    // label, so the run places exactly two texts.
    void OnePage()
    {
        TVmBand* title = AddBand("Title", rbTitle, 50);
        AddLabel<TVmLabel>(title, "Heading", 0, 0, 800, 40)->SetCaption(QStringLiteral("Heading"));
        TVmBand* footer = AddBand("Footer", rbPageFooter, 50);
        AddLabel<TVmLabel>(footer, "Foot", 0, 0, 800, 40)->SetCaption(QStringLiteral("Foot"));
    }
};

TEST_F(ExportReportTest, OnePageGivesTheCallsInOrderAndLeavesTheReportAsItWas)
{
    OnePage();
    ASSERT_TRUE(report->NewOutputDevice());
    TVmPrinter* device = report->OutputDevice();
    CallLog log;
    report->ExportReport(&log);
    // The filter gets a ClosePage before the first OpenPage, then the texts in band order (title
    // before footer), then one ClosePage and EndExport.
    const std::vector<std::string> expected{"BeginExport", "ClosePage",      "OpenPage",
                                            "PlaceText Heading", "PlaceText Foot", "ClosePage",
                                            "EndExport"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.ownerSeen, report);
    EXPECT_EQ(log.deviceSeen, device) << "the report's device when the export began";
    EXPECT_NE(log.runDevice, nullptr);
    EXPECT_NE(log.runDevice, device) << "the run itself draws on a fresh device";
    // After the export, the report has its own device back, is in draw pass again and has no
    // export target.
    EXPECT_EQ(report->OutputDevice(), device);
    EXPECT_TRUE(report->DrawPass());
    EXPECT_EQ(report->ExportTarget(), nullptr);
    EXPECT_EQ(log.OwnerReport(), nullptr);
    EXPECT_EQ(log.SourceDevice(), nullptr);
    EXPECT_FALSE(log.ExportActive());
    // The page footer of an ordinary page stays at the bottom of the paper.
    EXPECT_GT(log.lastY, 2970 - 100 - 50 - 1);
}

// A failed run drops the export (a file filter leaves no half-written file) instead of ending it.
TEST_F(ExportReportTest, FailedRunAbandonsTheExportAndRestoresTheReport)
{
    OnePage();
    ASSERT_TRUE(report->NewOutputDevice());
    TVmPrinter* device = report->OutputDevice();
    CallLog log;
    // Failing on "Foot" lets BeginExport, OpenPage and "Heading" go through first, so the failure
    // comes after the export has started.
    log.failOn = QStringLiteral("Foot");
    EXPECT_THROW(report->ExportReport(&log), std::runtime_error);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back(), "AbandonExport");
    EXPECT_FALSE(log.ExportActive());
    EXPECT_EQ(report->OutputDevice(), device);
    EXPECT_TRUE(report->DrawPass());
    EXPECT_EQ(report->ExportTarget(), nullptr);
    EXPECT_FALSE(report->Busy());
}

TEST_F(ExportReportTest, ContinuousPageFooterFollowsTheContent)
{
    OnePage();
    CallLog log;
    log.continuous = true;
    report->ExportReport(&log);
    // Index 4 is the footer text: BeginExport, ClosePage, OpenPage and PlaceText Heading come
    // before it.
    ASSERT_EQ(log.calls.at(4), "PlaceText Foot");
    // Right below the title band, not at the bottom of the paper.
    EXPECT_NEAR(double(log.lastY), 100 + 50, 1);
}

TEST_F(ExportReportTest, CsvOfDemoCustomersMatchesTheGoldenFile)
{
    auto* customers = new vp::Query(form.get());
    customers->SetName(QStringLiteral("Customers"));
    customers->SetDatabaseName(QStringLiteral("DBDEMOS"));
    // Only four rows are taken, in CustNo order, so every run writes the same bytes for the golden
    // comparison.
    customers->SetSQL(QStringLiteral(
        "select Company, City, Country from CUSTOMER order by CustNo limit 4"));
    customers->Open();
    report->SetDataSet(customers);
    TVmBand* header = AddBand("Header", rbColumnHeader, 50);
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    const char* fields[] = {"Company", "City", "Country"};
    for (int i = 0; i < 3; ++i) {
        // The columns start at x 0, 600 and 1200 and are 550 wide, leaving a 50 gap. AutoSize is
        // off so these widths stay fixed.
        auto* caption = AddLabel<TVmLabel>(header, fields[i], 600 * i, 0, 550, 40);
        caption->SetAutoSize(false);
        caption->SetCaption(QString::fromLatin1(fields[i]));
        auto* text = AddLabel<TVmDBText>(detail, (std::string("Text") + fields[i]).c_str(),
                                         600 * i, 0, 550, 40);
        text->SetAutoSize(false);
        text->SetDataSet(customers);
        text->SetDataField(QString::fromLatin1(fields[i]));
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("customers.csv"));
    TVmCommaSeparatedFilter csv(target);
    report->ExportReport(&csv);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The golden file is found through VELLUM_SOURCE_DIR. If that is not set, the path is wrong
    // and the assertion on open fails.
    QFile golden(qEnvironmentVariable("VELLUM_SOURCE_DIR") +
                 QStringLiteral("/tests/data/export/demo-customers.csv"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), golden.readAll());
}

TEST_F(ExportReportTest, CancelledFromItsProgressWindowTheExportLeavesTheOldFile)
{
    TVmBand* detail = AddBand("Detail", rbDetail, 50);
    AddLabel<TVmLabel>(detail, "Line", 0, 0, 800, 40)->SetCaption(QStringLiteral("Line"));
    std::vector<std::vector<QVariant>> rows;
    // Each of the 200 rows prints the detail band once; the final check counts 200 "Line" texts.
    for (int i = 0; i < 200; ++i)
        rows.push_back({i});
    report->SetDataSet(vmbuild::AddMemoryData(form.get(), "Data", {{"N", vp::FieldKind::Integer}}, rows));
    // Slow enough for the progress window to be heard between records.
    detail->AfterPrint = [](TVmCustomBand*, bool) {
        // The 1 ms sleep per record makes the run last at least about 200 ms, giving the progress
        // window time to act between records.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The earlier file is written and closed in its own scope, so its bytes are on disk before
        // the export starts.
        old.write("earlier export\n");
    }
    int forms = 0;
    // The factory is swapped for one that counts the windows it makes; the test expects the export
    // to make exactly one.
    ProgressFormClass() = [&](TVmPrinter* device, bool show) -> std::unique_ptr<QObject> {
        ++forms;
        return std::make_unique<vmtest::CancellingProgress>(device);
    };
    {
        // The filter lives in its own scope, so it is destroyed before the file is read back.
        TVmCommaSeparatedFilter filter(target);
        report->ExportReport(&filter);
    }
    // The default factory is put back so that the second export runs without being cancelled.
    ProgressFormClass() = nullptr;
    EXPECT_EQ(forms, 1);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier export\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")})
        << "no temporary file is left";

    // Without a cancel the same export replaces it.
    {
        TVmCommaSeparatedFilter filter(target);
        report->ExportReport(&filter);
    }
    // The file is closed and reopened so the read starts at the beginning of the replaced file.
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().count("Line"), 200);
}

}  // namespace
