// A user cancels while the pages of a finished run are saved, or while a report exports: nothing
// is written, a file already there keeps its contents, no temporary file is left, and the same
// report then saves, runs and exports to exactly what an undisturbed one gives.

#include "tests/VmCtrls/FaultFixture.h"
#include "tests/support/CancellingProgress.h"

#include "library/VmPrntr/VmPrntr.h"

namespace {

class CancelOutput : public FaultFixture {};

TEST_F(CancelOutput, ACancelledSaveWritesNothingAndTheNextSaveAndRunAreWhole)
{
    BuildReport(600);
    const std::vector<QByteArray> pages = StoredPages();
    TVmPrinter* device = report->OutputDevice();
    ASSERT_TRUE(device->SavePreparedReport(Out(QStringLiteral("undisturbed.vmp"))));
    const QByteArray undisturbed = ReadAll(Out(QStringLiteral("undisturbed.vmp")));
    ASSERT_GT(undisturbed.size(), 10 * 10240) << "a save of a few blocks only";
    QFile::remove(Out(QStringLiteral("undisturbed.vmp")));

    const struct {
        const char* name;
        int atPercent;
        bool earlierSave;
    } cases[] = {
        {"at the first block", 0, false},
        {"half way", 50, false},
        {"half way, over an earlier save", 50, true},
        {"with the last block written", 100, true},
    };
    const QString target = Out(QStringLiteral("report.vmp"));
    const QByteArray earlier("an earlier save");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        if (c.earlierSave)
            WriteAll(target, earlier);
        const QStringList before = FilesIn(OutFolder());
        {
            vmtest::CancellingProgress progress(device, c.atPercent);
            device->SetProgressClient(&progress);
            EXPECT_FALSE(device->SavePreparedReport(target));
            EXPECT_GE(progress.CancelledAt(), c.atPercent);
        }
        EXPECT_EQ(FilesIn(OutFolder()), before);
        EXPECT_EQ(ReadAll(target), c.earlierSave ? earlier : QByteArray());
        EXPECT_TRUE(TempFiles().isEmpty()) << qPrintable(TempFiles().join(QLatin1Char(' ')));
        // The pages are all there still, and a save without a cancel writes them all.
        EXPECT_EQ(device->Pages().FetchPage(int(pages.size())), pages.back());
        EXPECT_TRUE(device->SavePreparedReport(target));
        EXPECT_EQ(ReadAll(target), undisturbed);
    }
    EXPECT_EQ(StoredPages(), pages);
}

// The export is cancelled from a band's event, as a progress window's Cancel reaches the run's
// device: at a record, or on the footer of the last page (an HTML document is one page).
TEST_F(CancelOutput, AnExportCancelledAtARecordOrOnTheLastPageWritesNothingAndTheNextExportIsWhole)
{
    BuildReport();
    auto* detail = dynamic_cast<TVmCustomBand*>(form->FindComponent(QStringLiteral("Detail")));
    ASSERT_NE(detail, nullptr);
    const std::vector<QByteArray> pages = StoredPages();
    ASSERT_GE(pages.size(), 4u);
    const QByteArray earlier("an earlier export\n");
    for (const FaultFormat& format : FaultFormats()) {
        SCOPED_TRACE(format.name);
        const QString name = QStringLiteral("report.") + QString::fromLatin1(format.extension);
        const QString target = Out(name);
        QFile::remove(target);
        int footers = 0;
        footer->AfterPrint = [&](TVmCustomBand*, bool) { ++footers; };
        Export(format, name);
        footer->AfterPrint = nullptr;
        const QByteArray undisturbed = ReadAll(target);
        ASSERT_FALSE(undisturbed.isEmpty());
        const struct {
            const char* name;
            TVmCustomBand* band;
            int print;
            bool earlierExport;
        } cases[] = {
            {"at the first record", detail, 1, false},
            {"at record 120, over an earlier export", detail, 120, true},
            {"at the last record", detail, kRows, false},
            {"on the last page's footer, over an earlier export", footer, footers, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QFile::remove(target);
            if (c.earlierExport)
                WriteAll(target, earlier);
            const QStringList before = FilesIn(OutFolder());
            int prints = 0;
            bool cancelled = false;
            c.band->AfterPrint = [&](TVmCustomBand*, bool) {
                if (++prints == c.print) {
                    cancelled = true;
                    report->RunDevice()->RequestCancel();
                }
            };
            Export(format, name);
            c.band->AfterPrint = nullptr;
            ASSERT_TRUE(cancelled);
            EXPECT_FALSE(report->Busy());
            EXPECT_EQ(FilesIn(OutFolder()), before);
            EXPECT_EQ(ReadAll(target), c.earlierExport ? earlier : QByteArray());
            EXPECT_TRUE(TempFiles().isEmpty()) << qPrintable(TempFiles().join(QLatin1Char(' ')));
            Export(format, name);
            EXPECT_EQ(Comparable(format, ReadAll(target)), Comparable(format, undisturbed));
        }
        QFile::remove(target);
    }
    // The report's own pages are those it made before any export was cancelled.
    EXPECT_EQ(StoredPages(), pages);
}

}  // namespace
