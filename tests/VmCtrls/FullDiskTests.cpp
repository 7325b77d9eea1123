// The disk fills while a report exports to a file of every format and while a run's page store
// has moved to its temporary file: the caller gets an error that names the file, the folder
// keeps what it held (an earlier export untouched), no temporary file is left, and once there is
// room again the same report gives what an undisturbed run gives.

#include "tests/VmCtrls/FaultFixture.h"
#include "tests/VmPrntr/FileSizeLimit.h"

#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/Errors.h"
#include "library/VmPrntr/VmPrntr.h"

#include <cerrno>
#include <cstring>

namespace {

class FullDisk : public FaultFixture {};

// What an export onto a full disk may do: fail with a clear error and leave the folder as it
// was, or, where there was room for the output after all, write exactly the undisturbed file.
TEST_F(FullDisk, AnExportOntoAFullDiskFailsClearlyAndLeavesTheFolderAsItWas)
{
    const struct {
        const char* name;
        bool earlierExport;
        // The largest file in bytes, from the size of the undisturbed output.
        std::function<qint64(qint64 size)> limit;
        bool mustFail;
    } cases[] = {
        {"nothing fits, a new file", false, [](qint64) { return qint64(0); }, true},
        {"half the file fits, a new file", false, [](qint64 size) { return size / 2; }, true},
        {"half the file fits, over an earlier export", true, [](qint64 size) { return size / 2; }, true},
        {"all but the last bytes fit", true, [](qint64 size) { return size - 1; }, true},
        // Room for the result, not necessarily for the work files behind it.
        {"room for the result", true, [](qint64 size) { return size; }, false},
        {"room for twice the result", false, [](qint64 size) { return 2 * size; }, false},
    };
    BuildReport();
    const QByteArray earlier("an earlier export\n");
    const QString cutSheet = Vm3Const().export_.XlsxEntryCut.arg(QStringLiteral("xl/worksheets/sheet1.xml"));
    for (const FaultFormat& format : FaultFormats()) {
        SCOPED_TRACE(format.name);
        const QString name = QStringLiteral("report.") + QString::fromLatin1(format.extension);
        const QString target = Out(name);
        Export(format, QStringLiteral("undisturbed.") + QString::fromLatin1(format.extension));
        const QByteArray undisturbed = ReadAll(Out(QStringLiteral("undisturbed.") + QString::fromLatin1(format.extension)));
        ASSERT_GT(undisturbed.size(), 1000);
        QFile::remove(Out(QStringLiteral("undisturbed.") + QString::fromLatin1(format.extension)));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QFile::remove(target);
            if (c.earlierExport)
                WriteAll(target, earlier);
            const QStringList before = FilesIn(OutFolder());
            bool failed = false;
            {
                vmtest::FileSizeLimit limit(rlim_t(c.limit(undisturbed.size())));
                try {
                    Export(format, name);
                } catch (const vp::EFileError& e) {
                    failed = true;
                    EXPECT_TRUE(e.Message().contains(target)) << e.what();
                    // The system's reason, or which file of a workbook its work files lost.
                    EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ||
                                e.Message().contains(cutSheet))
                        << e.what();
                }
            }
            EXPECT_FALSE(report->Busy());
            EXPECT_TRUE(TempFiles().isEmpty()) << qPrintable(TempFiles().join(QLatin1Char(' ')));
            if (failed) {
                EXPECT_EQ(FilesIn(OutFolder()), before);
                EXPECT_EQ(ReadAll(target), c.earlierExport ? earlier : QByteArray());
            } else {
                EXPECT_FALSE(c.mustFail) << "the export went through a full disk";
                EXPECT_EQ(FilesIn(OutFolder()), QStringList{name});
                EXPECT_EQ(Comparable(format, ReadAll(target)), Comparable(format, undisturbed));
            }
            // Room again: the same export writes the whole file.
            Export(format, name);
            EXPECT_EQ(Comparable(format, ReadAll(target)), Comparable(format, undisturbed));
        }
        QFile::remove(target);
    }
}

// The pages of a long run go to a nameless temporary file once they pass the store's threshold;
// the disk fills while they move there or later. The run raises the error with the folder and
// the system's reason, and the next run on the same device stores every page as before.
TEST_F(FullDisk, ARunWhosePageStoreFillsTheDiskFailsClearlyAndTheNextRunIsWhole)
{
    BuildReport(1500);
    const struct {
        const char* name;
        bool compressed;
        bool whileMoving;
    } cases[] = {
        {"plain pages, while moving to disk", false, true},
        {"plain pages, on disk", false, false},
        {"compressed pages, while moving to disk", true, true},
        {"compressed pages, on disk", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report->SetOptions(c.compressed ? report->Options() | Compression : report->Options() & ~TVellumOptions(Compression));
        const std::vector<QByteArray> undisturbed = StoredPages();
        TVmPrinter* device = report->OutputDevice();
        const qint64 stored = device->Pages().Stream()->Size();
        ASSERT_GT(stored, 2 * TVmPrinter::SpillThreshold) << "the pages never leave memory";
        const qint64 limit = c.whileMoving ? TVmPrinter::SpillThreshold / 2 : (TVmPrinter::SpillThreshold + stored) / 2;
        {
            vmtest::FileSizeLimit full{rlim_t(limit)};
            try {
                StoredPages();
                ADD_FAILURE() << "the run stored its pages on a full disk";
            } catch (const vp::EFileError& e) {
                EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(QDir::tempPath()))) << e.what();
                EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << e.what();
            }
        }
        EXPECT_FALSE(report->Busy());
        EXPECT_NE(device->State(), vpsPreparing);
        EXPECT_TRUE(TempFiles().isEmpty()) << qPrintable(TempFiles().join(QLatin1Char(' ')));
        EXPECT_EQ(StoredPages(), undisturbed);
    }
}

// The saved pages of a run fill the disk: only a save with room for its last byte is written,
// and the file it writes is whole.
TEST_F(FullDisk, ASaveOntoAFullDiskIsWrittenWholeOrNotAtAll)
{
    BuildReport(600);
    StoredPages();
    TVmPrinter* device = report->OutputDevice();
    const QString target = Out(QStringLiteral("report.vmp"));
    ASSERT_TRUE(device->SavePreparedReport(target));
    const QByteArray undisturbed = ReadAll(target);
    const QByteArray earlier("an earlier save");
    const struct {
        const char* name;
        qint64 limit;
        bool written;
    } cases[] = {
        {"half the file fits", undisturbed.size() / 2, false},
        {"all but the last byte fits", undisturbed.size() - 1, false},
        {"the whole file fits", undisturbed.size(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(target, earlier);
        {
            vmtest::FileSizeLimit full{rlim_t(c.limit)};
            try {
                EXPECT_TRUE(device->SavePreparedReport(target));
                EXPECT_TRUE(c.written) << "the save went through a full disk";
            } catch (const vp::EFileError& e) {
                EXPECT_FALSE(c.written) << e.what();
                EXPECT_TRUE(e.Message().contains(target)) << e.what();
                EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << e.what();
            }
        }
        EXPECT_EQ(FilesIn(OutFolder()), QStringList{QStringLiteral("report.vmp")});
        EXPECT_EQ(ReadAll(target), c.written ? undisturbed : earlier);
    }
}

}  // namespace
