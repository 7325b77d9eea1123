// Whole export runs through each filter, compared byte for byte with the golden files.

#include "tests/VmExport/ExportScript.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Colours for the HTML fonts, so the golden file shows how font colour is written.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Two pages with an empty one between them; the text cases are those of the worked examples.
std::vector<ScriptPage> TextReport()
{
    // The golden file fixes what the filter makes of each case: right-justified texts, a character
    // outside the Basic Multilingual Plane, two texts close together on one row, an empty text,
    // positions near the bottom and above the top of the page, and an empty page.
    return {
        {
            {250, 100, QStringLiteral("Customer list")},
            {1900, 100, QStringLiteral("Page 1"), taRightJustify},
            {250, 300, QStringLiteral("Zürich 𝄞")},
            {1000, 300, QStringLiteral("Total"), taRightJustify},
            {250, 500, QStringLiteral("ABCDEFGH")},
            {290, 500, QStringLiteral("xyz")},
            {1500, 700, QString()},
            {250, 2950, QStringLiteral("Lost below the last row")},
            {250, -50, QStringLiteral("Lost above the page")},
        },
        {},
        {{250, 100, QStringLiteral("Second page")}},
    };
}

std::vector<ScriptPage> CsvReport()
{
    // Page 1 has two texts on one row plus one in a later row; page 2 starts at x = 0; page 3
    // holds a quote, a comma, a line break and a non-ASCII letter, which CSV must quote or encode;
    // page 4 has positions only tenths apart, written as long double literals so no double
    // rounding enters first.
    return {
        {{200, 300, QStringLiteral("T1")}, {1200, 300, QStringLiteral("T2")}, {1200, 450, QStringLiteral("T3")}},
        {{0, 300, QStringLiteral("zero")}, {100, 300, QStringLiteral("one")}, {200, 300, QStringLiteral("two")}},
        {
            {100, 100, QStringLiteral("say \"hi\"")},
            {500, 100, QStringLiteral("a,b")},
            {900, 100, QStringLiteral("line1\nline2")},
            {100, 200, QStringLiteral("Zürich")},
        },
        {{150.3L, 100, QStringLiteral("first")}, {150.4L, 100.2L, QStringLiteral("second")}},
    };
}

// Two pages (a forced page break: the filter otherwise gets one continuous page).
std::vector<ScriptPage> HtmlReport()
{
    // The texts need HTML escaping (&, < and >), and the fonts vary in size and colour from the
    // default FontSpec.
    return {
        {
            {200, 100, QStringLiteral("Name")},
            {1200, 100, QStringLiteral("Amount"), taRightJustify, FontOf(12)},
            {200, 200, QStringLiteral("Fish & <Chips>")},
            {1200, 200, QStringLiteral("9pt blue"), taLeftJustify, FontOf(9, kBlue)},
            {200, 300, QStringLiteral("Zürich")},
            {1200, 300, QStringLiteral("Red"), taLeftJustify, FontOf(10, kRed)},
            {1200, 400, QStringLiteral("small"), taLeftJustify, FontOf(8)},
        },
        {{200, 100, QStringLiteral("Second")}},
    };
}

// One filter under test: its factory taking the target path, the pages it is fed, and a golden
// file name that also serves as the output file name.
struct Format {
    const char* name;
    TVmExportFilterClass filterClass;
    std::vector<ScriptPage> (*report)();
    const char* golden;
};

// Every test loops over all three rows.
const Format kFormats[] = {
    {"text", VmExportFilterClass<TVmAsciiExportFilter>, TextReport, "text-export.txt"},
    {"csv", VmExportFilterClass<TVmCommaSeparatedFilter>, CsvReport, "csv-export.csv"},
    {"html", VmExportFilterClass<TVmHTMLDocumentFilter>, HtmlReport, "html-export.htm"},
};

// Each test gets its own temporary folder, removed when the fixture is destroyed; Target gives a
// path inside it.
class ExportRun : public ::testing::Test {
protected:
    QString Target(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(ExportRun, FilesMatchTheGoldenFiles)
{
    for (const Format& f : kFormats) {
        const QString target = Target(f.golden);
        auto filter = f.filterClass(target);
        RunExport(*filter, f.report());
        // A finished EndExport leaves the filter inactive.
        EXPECT_FALSE(filter->ExportActive()) << f.name;
        EXPECT_EQ(ReadAll(target), Golden(f.golden)) << f.name;
    }
}

// However little of a page the filters may keep in memory, the files are the same: the texts
// go to a temporary file and come back in the same order.
TEST_F(ExportRun, FilesAreTheSameWhenPagesGoToATemporaryFile)
{
    for (const Format& f : kFormats) {
        // A budget of a single byte leaves no room for any text in memory.
        for (const qint64 budget : {qint64(1), qint64(600)}) {
            auto filter = f.filterClass(Target(f.golden));
            auto* table = dynamic_cast<TVmAbstractExportFilter*>(filter.get());
            // Filters that are not table filters have no memory budget and are skipped.
            if (!table)
                continue;
            table->SetMemoryBudget(budget);
            RunExport(*filter, f.report());
            EXPECT_EQ(ReadAll(Target(f.golden)), Golden(f.golden)) << f.name << " " << budget;
        }
    }
}

TEST_F(ExportRun, ExistingFileIsReplaced)
{
    for (const Format& f : kFormats) {
        const QString target = Target(f.golden);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Any of these old bytes left past the new end would make the comparison fail, so the file
        // must be truncated and not just overwritten.
        old.write(QByteArray(5000, 'x'));
        old.close();
        auto filter = f.filterClass(target);
        RunExport(*filter, f.report());
        EXPECT_EQ(ReadAll(target), Golden(f.golden)) << f.name;
    }
}

// A cancelled run gets no ClosePage for its last page, so that page's texts are not written.
TEST_F(ExportRun, CancelledRunDropsTheLastPage)
{
    for (const Format& f : kFormats) {
        const std::vector<ScriptPage> pages = f.report();
        std::vector<ScriptPage> withLostPage = pages;
        // One more page whose texts would show up if the cancelled page were written.
        withLostPage.push_back({{300, 400, QStringLiteral("never written")}});

        // Both names are reused for every format, so each pass overwrites the files of the
        // previous one.
        const QString complete = Target("complete");
        auto reference = f.filterClass(complete);
        RunExport(*reference, pages);
        const QString cancelled = Target("cancelled");
        auto filter = f.filterClass(cancelled);
        RunExport(*filter, withLostPage, /*cancelled=*/true);
        EXPECT_FALSE(filter->ExportActive()) << f.name;
        // The text and CSV files end where the last complete page ended; the HTML file also
        // lacks the cancelled page's table.
        EXPECT_EQ(ReadAll(cancelled), ReadAll(complete)) << f.name;
        EXPECT_FALSE(ReadAll(cancelled).contains("never written")) << f.name;
    }
}

TEST_F(ExportRun, UnwritableTargetRaisesAFileError)
{
    // Two targets that cannot be created: a file in a missing folder, and the temporary folder
    // itself, which is a directory.
    const QString missingDir = Target("no-such-dir/out.file");
    for (const Format& f : kFormats) {
        for (const QString& target : {missingDir, dir.path()}) {
            auto filter = f.filterClass(target);
            try {
                // The error must come from BeginExport itself, before any page.
                filter->BeginExport(kA4Width, kA4Length, vp::FontSpec{});
                ADD_FAILURE() << f.name << ": no error for " << target.toStdString();
            } catch (const vp::EFileError& e) {
                EXPECT_TRUE(e.Message().contains(target)) << e.what();
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create"))) << e.what();
            }
            // A failed BeginExport leaves no export running.
            EXPECT_FALSE(filter->ExportActive()) << f.name;
        }
    }
}

TEST_F(ExportRun, FullDiskRaisesAFileError)
{
    // On systems that provide /dev/full, every write to it fails with a full-disk error, so
    // somewhere in the run the filter must raise EFileError.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    for (const Format& f : kFormats) {
        auto filter = f.filterClass(QStringLiteral("/dev/full"));
        EXPECT_THROW(RunExport(*filter, f.report()), vp::EFileError) << f.name;
    }
}

// An export that is abandoned (cancelled or failed), or whose filter goes before it ends, leaves
// the folder as it was: an earlier file keeps its bytes, no new file appears, nothing is left
// half-written beside it. The filter can then run again.
TEST_F(ExportRun, AbandonedExportLeavesTheFolderAsItWas)
{
    const QByteArray earlier(5000, 'x');
    for (const Format& f : kFormats) {
        // Four cases a format: over an existing file or a new one, each ended by AbandonExport or
        // by destroying the filter.
        for (const bool existed : {true, false}) {
            for (const bool destroyed : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (existed ? " over a file" : " new file") +
                             (destroyed ? ", filter destroyed" : ", abandoned"));
                // A fresh folder each case, so the listing below sees only what this case left.
                QTemporaryDir folder;
                const QString target = folder.filePath(QString::fromUtf8(f.golden));
                if (existed) {
                    QFile old(target);
                    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                    old.write(earlier);
                }
                auto filter = f.filterClass(target);
                std::vector<ScriptPage> pages = f.report();
                // RunExport without the last ClosePage and EndExport, so the export is still
                // running when it is abandoned.
                filter->BeginExport(kA4Width, kA4Length, vp::FontSpec{});
                for (const ScriptPage& page : pages) {
                    filter->ClosePage();
                    filter->OpenPage();
                    for (const PlacedText& t : page)
                        filter->PlaceText(t.X, t.Y, t.Font, Qt::white, t.Alignment, t.Text);
                }
                if (destroyed) {
                    filter.reset();
                } else {
                    filter->AbandonExport();
                    EXPECT_FALSE(filter->ExportActive());
                }
                // Hidden files are listed too, so a hidden half-written file beside the target
                // would be counted.
                const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
                EXPECT_EQ(left, existed ? QStringList{QString::fromUtf8(f.golden)} : QStringList{});
                if (existed) {
                    EXPECT_EQ(ReadAll(target), earlier);
                }
                // Only a filter that was abandoned, not destroyed, is run again, and it must then
                // write the golden file as the only file in the folder.
                if (filter) {
                    RunExport(*filter, pages);
                    EXPECT_EQ(ReadAll(target), Golden(f.golden));
                    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
                }
            }
        }
    }
}

TEST_F(ExportRun, HtmlWithoutFileNameWritesToMemory)
{
    // An empty file name makes the filter write into memory, which should match the same golden
    // file as a file run.
    TVmHTMLDocumentFilter filter{QString()};
    RunExport(filter, HtmlReport());
    EXPECT_FALSE(filter.OwnsStream());
    EXPECT_EQ(filter.MemoryDocument(), Golden("html-export.htm"));
}

}  // namespace
