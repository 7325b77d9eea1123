/*
 * Tests TVmPageList, a store that appends EMF pages to a TVmStream, fetches any page by number,
 * and saves or opens the prepared-report file. The stream stays in memory up to a byte threshold
 * and moves to disk beyond it. BuildFile writes the expected file from the format alone, so
 * comparing its bytes with a saved file checks the layout rather than just a round trip.
 * PageListTest runs each case with plain and with compressed pages, and FileSizeLimit makes writes
 * fail as they would on a full disk. PageFileTest feeds hand-built, cut and damaged files to
 * OpenFile and FetchPage.
 */
#include "library/VmPrntr/VmPrntr.h"

#include "platform/core/Errors.h"
#include "tests/VmPrntr/FileSizeLimit.h"
#include "tests/VmPrntr/TestEmf.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <thread>

namespace {

using vmtest::PageEmf;

// These helpers write or read a little-endian value at byte offset at inside existing bytes. They
// never grow the array, so at plus the value's size must lie within it.
void Put16(QByteArray& b, int at, qint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void Put32(QByteArray& b, int at, qint32 v)
{
    qToLittleEndian(v, b.data() + at);
}
qint32 Get32(const QByteArray& b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

// Writes a prepared-report file byte by byte from the format, independently of TVmPageList.
QByteArray BuildFile(int headerSize, const std::vector<QByteArray>& pages, bool compressed, int headerCount = -1)
{
    // The header is headerSize zero bytes with the fields below. 124 is the older layout and 128
    // the current one, whose date and compression flag sit four bytes later.
    QByteArray file(headerSize, '\0');
    bool old = headerSize == 124;
    // Format version 3 and library version 309, which OpenFile reports back in Header().
    Put16(file, 0, 3);
    Put16(file, 2, 309);
    // A non-negative headerCount writes a count that differs from the length of the chain, as
    // HeaderCountsMayBeLowerThanTheChain needs.
    Put32(file, 8, headerCount < 0 ? int(pages.size()) : headerCount);
    double date = 46000.5;
    // A fixed date, which ReadsTheOlderHeader reads back.
    qToLittleEndian(date, file.data() + (old ? 12 : 16));
    file[old ? 21 : 25] = compressed ? 1 : 0;
    int number = 0;
    for (const QByteArray& page : pages) {
        qint32 start = qint32(file.size());
        QByteArray payload = page;
        // A coded payload is the page's plain length as a 32-bit value, followed by the
        // TVmCompress code.
        if (compressed) {
            payload = QByteArray(4, '\0');
            Put32(payload, 0, qint32(page.size()));
            payload += TVmCompress::Encode(page);
        }
        // Each record holds the page number counted from 1, the offset of the next record, the
        // payload, and a trailing copy of the record's own start. With the first record at 128 and
        // a 1000-byte payload, next is 128 + 8 + 1000 + 4 = 1140, and the trailer at 1136 holds
        // 128.
        QByteArray record(8, '\0');
        Put32(record, 0, ++number);
        Put32(record, 4, start + 12 + qint32(payload.size()));
        record += payload;
        record += QByteArray(4, '\0');
        Put32(record, record.size() - 4, start);
        file += record;
    }
    return file;
}

// An ASSERT in here ends only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that does not open records a failure and gives empty bytes.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The test parameter chooses plain or compressed pages.
class PageListTest : public ::testing::TestWithParam<bool> {
protected:
    bool Compressed() const { return GetParam(); }

    // A list on a fresh stream; threshold 0 puts the stream on disk at once.
    void Fill(TVmPageList& list, int pages, qint64 threshold = 100000, int approxBytes = 2000)
    {
        list.SetStream(std::make_unique<TVmStream>(threshold));
        list.SetCompression(Compressed());
        for (int i = 1; i <= pages; ++i)
            list.AddPage(PageEmf(i, approxBytes));
    }

    QTemporaryDir m_dir;
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

TEST_P(PageListTest, FetchesPagesInAnyOrder)
{
    TVmPageList list;
    Fill(list, 5);
    EXPECT_EQ(list.StoredCount(), 5);
    // 1, 3, 2 walks forward then back; the rest mixes the fast paths and both walks.
    for (int n : {1, 3, 2, 5, 4, 4, 1, 5, 2, 3, 3}) {
        auto page = list.FetchPage(n);
        ASSERT_TRUE(page) << n;
        EXPECT_EQ(*page, PageEmf(n, 2000)) << n;
    }
    // Numbers outside 1 to StoredCount give an empty result rather than an error.
    EXPECT_FALSE(list.FetchPage(6));
    EXPECT_FALSE(list.FetchPage(0));
    EXPECT_FALSE(list.FetchPage(-1));
}

// Only the date may differ from BuildFile's output. Bytes 16 to 23 of the 128-byte header hold the
// creation date as a double, and that date is checked against the clock instead.
TEST_P(PageListTest, StreamMatchesTheFileFormat)
{
    TVmPageList list;
    Fill(list, 3);
    list.CompleteList();
    list.CopyToFile(Path("a.vmp"));
    QByteArray written = ReadFile(Path("a.vmp"));
    QByteArray expected = BuildFile(128, {PageEmf(1, 2000), PageEmf(2, 2000), PageEmf(3, 2000)}, Compressed());
    ASSERT_EQ(written.size(), expected.size());
    // All but the creation date.
    EXPECT_EQ(written.left(16), expected.left(16));
    EXPECT_EQ(written.mid(24), expected.mid(24));
    QDateTime created = VmFromFileDate(qFromLittleEndian<double>(written.constData() + 16));
    // Allows a minute between writing the file and this check.
    EXPECT_LE(qAbs(created.secsTo(QDateTime::currentDateTime())), 60);
}

// One thread adds 150 pages while another fetches random stored pages. Every fetch must return the
// right bytes, including across the stream's move from memory to disk.
TEST_P(PageListTest, FetchesFromAnotherThreadWhilePagesAreAdded)
{
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));  // spills part-way through
    list.SetCompression(Compressed());
    constexpr int kPages = 150;
    std::atomic<bool> done{false};
    std::atomic<int> fetched{0};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        std::mt19937 rng(7);
        // The reader keeps going after the writer is done until 300 fetches have run, so some
        // reads also hit the finished store.
        while (!done || fetched < 300) {
            // StoredCount is read before a page is chosen, so n never exceeds what is stored at
            // that moment; the store must not shrink.
            int count = list.StoredCount();
            if (count == 0)
                continue;
            int n = int(rng() % unsigned(count)) + 1;
            auto page = list.FetchPage(n);
            if (!page || *page != PageEmf(n, 1500))
                ++wrong;
            ++fetched;
            // A preview fetches when told; give the writer its turn at the lock.
            std::this_thread::yield();
        }
    });
    for (int i = 1; i <= kPages; ++i)
        list.AddPage(PageEmf(i, 1500));
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    // By the end, the stream has moved to disk.
    EXPECT_FALSE(list.Stream()->InMemory());
    // Checks every seventh page counting down from the last: 150, 143 and so on down to 3.
    for (int n = kPages; n >= 1; n -= 7)
        EXPECT_EQ(list.FetchPage(n), PageEmf(n, 1500));
}

// Every page of a long store is one seek away, while it grows, once complete and once
// reopened from its file. Each stage fetches pages in an order that jumps across the whole
// store: a walk along the chain per fetch would make the test run for minutes.
TEST_P(PageListTest, FetchesAnyPageOfALargeStoreDirectly)
{
    constexpr int kPages = 20000;
    std::mt19937 rng(11);
    // The lambda shares rng, so each call yields a different order.
    auto everyPageShuffled = [&] {
        std::vector<int> order(kPages);
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), rng);
        return order;
    };
    auto expectPages = [](TVmPageList& list, const std::vector<int>& order) {
        int wrong = 0;
        for (int n : order) {
            if (list.FetchPage(n) != PageEmf(n))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    };

    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));
    list.SetCompression(Compressed());
    {
        SCOPED_TRACE("while pages are added");
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 1; i <= kPages; ++i)
                list.AddPage(PageEmf(i));
            done = true;
        });
        int wrong = 0;
        int duringGrowth = 0;
        // A fetch attempted while nothing is stored does not count, so exactly kPages fetches run.
        for (int fetched = 0; fetched < kPages; ++fetched) {
            const int count = list.StoredCount();
            if (count == 0) {
                --fetched;
                continue;
            }
            // Alternates between the two ends of what is stored so far and random pages.
            const int n = fetched % 3 == 0   ? std::min(2, count)
                          : fetched % 3 == 1 ? std::max(1, count - 1)
                                             : int(rng() % unsigned(count)) + 1;
            // With 10 pages stored, the choice above fetches page 2, then page 9, then a random
            // page from 1 to 10. While only one page exists, min and max keep n at 1.
            if (list.FetchPage(n) != PageEmf(n))
                ++wrong;
            // Counts the fetches made before the writer finished, so the test proves that some
            // reads overlapped the growth.
            if (!done)
                ++duringGrowth;
        }
        writer.join();
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(duringGrowth, 0);
        ASSERT_EQ(list.StoredCount(), kPages);
        EXPECT_FALSE(list.Stream()->InMemory());
    }
    {
        SCOPED_TRACE("complete");
        expectPages(list, everyPageShuffled());
    }
    {
        SCOPED_TRACE("reopened");
        // CompleteList comes before CopyToFile, as in every save here.
        list.CompleteList();
        list.CopyToFile(Path("large.vmp"));
        TVmPageList loaded;
        // A new list opened from the saved file must also reach every page.
        loaded.OpenFile(Path("large.vmp"));
        ASSERT_EQ(loaded.StoredCount(), kPages);
        expectPages(loaded, everyPageShuffled());
    }
}

TEST_P(PageListTest, SavedFileReopens)
{
    TVmPageList list;
    // A threshold of 0 puts the stream on disk from the first page.
    Fill(list, 4, 0);
    list.CompleteList();
    list.CopyToFile(Path("saved.vmp"));
    EXPECT_FALSE(list.Stream()->InMemory());
    // ReleaseStream drops the list's stream before another list opens the file.
    list.ReleaseStream();

    TVmPageList loaded;
    loaded.OpenFile(Path("saved.vmp"));
    EXPECT_EQ(loaded.StoredCount(), 4);
    EXPECT_EQ(loaded.Compression(), Compressed());
    // The header versions are the ones BuildFile also writes.
    EXPECT_EQ(loaded.Header().FormatVersion, 3);
    EXPECT_EQ(loaded.Header().LibraryVersion, 309);
    for (int n : {4, 1, 3, 2})
        EXPECT_EQ(loaded.FetchPage(n), PageEmf(n, 2000));

    // Saving over the file that is open loses nothing.
    loaded.CopyToFile(Path("saved.vmp"));
    for (int n : {2, 4})
        EXPECT_EQ(loaded.FetchPage(n), PageEmf(n, 2000));
    TVmPageList again;
    again.OpenFile(Path("saved.vmp"));
    // A fresh open of the overwritten file still finds the pages.
    EXPECT_EQ(again.FetchPage(3), PageEmf(3, 2000));
    EXPECT_TRUE(QFile::exists(Path("saved.vmp")));
}

// A write that fails part-way (a full disk) leaves the store as it was before the page: every
// page stored before stays readable, the next page goes where the failed one would have, and a
// saved file is exactly what the format says.
TEST_P(PageListTest, AFailedWriteLeavesTheStoreAsItWas)
{
    // In the first case the store is on disk from the start under a 30000-byte file limit. In the
    // second it is held in memory up to 100000 bytes, so its first write to disk already passes
    // the 60000-byte limit and fails during the move.
    const struct {
        const char* name;
        qint64 threshold;
        rlim_t limit;
    } cases[] = {
        {"on disk", 0, 30000},
        {"while moving to disk", 100000, 60000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVmPageList list;
        list.SetStream(std::make_unique<TVmStream>(c.threshold));
        list.SetCompression(Compressed());
        std::vector<QByteArray> pages;
        bool failed = false;
        qint64 sizeBefore = 0;
        {
            vmtest::FileSizeLimit limit(c.limit);
            // Adds pages until the first refused write, at most 200 of them.
            for (int i = 1; i <= 200 && !failed; ++i) {
                const QByteArray page = PageEmf(i, 3000);
                // The stream size before each page, to compare with after a plain page fails.
                sizeBefore = list.Stream()->Size();
                try {
                    list.AddPage(page);
                    pages.push_back(page);
                } catch (const vp::EFileError& e) {
                    failed = true;
                    // The message includes the system's text for EFBIG.
                    EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(strerror(EFBIG)))) << e.what();
                }
            }
            ASSERT_TRUE(failed) << "the limit was never reached";
            // Compressed pages are coded and written behind the caller: a later call tells of
            // the failure, the pages queued behind the failed one are dropped, and the count
            // says what is stored.
            if (Compressed()) {
                ASSERT_LE(list.StoredCount(), int(pages.size()));
                pages.resize(size_t(list.StoredCount()));
            } else {
                // A plain page is written within the call, so a failure leaves the stream exactly
                // as long as it was before that page.
                EXPECT_EQ(list.Stream()->Size(), sizeBefore);
            }
            // At least two pages must be stored for the fetch walk that follows to mean anything.
            ASSERT_GE(pages.size(), 2u);
            EXPECT_EQ(list.StoredCount(), int(pages.size()));
            // The last page is found through the stream's last bytes; the others by walking.
            for (int n = int(pages.size()); n >= 1; n -= 3)
                EXPECT_EQ(list.FetchPage(n), pages[size_t(n - 1)]) << n;
        }
        // Room again: the store goes on as if the failure had not been.
        for (int i = int(pages.size()) + 1; i <= int(pages.size()) + 2; ++i)
            list.AddPage(PageEmf(i, 3000));
        // With the limit lifted, two pages are added under the next numbers; with five pages
        // stored these are 6 and 7. Each push_back reads the size as grown by the one before it,
        // so the expected list gets the same 6 and then 7.
        pages.push_back(PageEmf(int(pages.size()) + 1, 3000));
        pages.push_back(PageEmf(int(pages.size()) + 1, 3000));
        // Pages after the failed one are found where they were written, from either end.
        for (int n = int(pages.size()); n >= 1; --n)
            EXPECT_EQ(list.FetchPage(n), pages[size_t(n - 1)]) << n;
        list.CompleteList();
        list.CopyToFile(Path("after-failure.vmp"));
        const QByteArray written = ReadFile(Path("after-failure.vmp"));
        // The saved file must equal one built from the accepted pages alone, from byte 24 on,
        // which is everything after the date.
        const QByteArray expected = BuildFile(128, pages, Compressed());
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_EQ(written.mid(24), expected.mid(24));
        TVmPageList loaded;
        loaded.OpenFile(Path("after-failure.vmp"));
        EXPECT_EQ(loaded.StoredCount(), int(pages.size()));
        EXPECT_EQ(loaded.FetchPage(int(pages.size())), pages.back());
    }
}

// Compressed pages still being coded when the store is dropped are never written, to the old
// stream or to the next one.
TEST_P(PageListTest, DroppingTheStoreWhilePagesAreCodedKeepsNothingOfThem)
{
    TVmPageList list;
    // A threshold of 0 writes to disk straight away.
    list.SetStream(std::make_unique<TVmStream>(0));
    list.SetCompression(Compressed());
    for (int i = 1; i <= 40; ++i)
        list.AddPage(PageEmf(i, 3000));
    // The stream is dropped while compressed pages may still be waiting to be coded.
    list.ReleaseStream();
    // Nothing of the dropped store remains.
    EXPECT_EQ(list.StoredCount(), 0);
    EXPECT_FALSE(list.FetchPage(1));
    list.SetStream(std::make_unique<TVmStream>(0));
    list.AddPage(PageEmf(101, 2000));
    list.AddPage(PageEmf(102, 2000));
    list.CompleteList();
    list.CopyToFile(Path("after-drop.vmp"));
    const QByteArray expected = BuildFile(128, {PageEmf(101, 2000), PageEmf(102, 2000)}, Compressed());
    // The new file holds exactly the two new pages, numbered 1 and 2, with nothing of the 40
    // dropped ones.
    EXPECT_EQ(ReadFile(Path("after-drop.vmp")).mid(24), expected.mid(24));
}

// Saving onto a full disk raises a clear error and leaves the folder as it was: no new file, an
// earlier save untouched, and no temporary file of the save left behind.
TEST_P(PageListTest, ASaveOntoAFullDiskLeavesTheFolderAsItWas)
{
    const struct {
        const char* name;
        bool earlierSave;
    } cases[] = {{"a new file", false}, {"over an earlier save", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the listing sees only what this save left behind.
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("report.vmp"));
        QByteArray earlier;
        if (c.earlierSave) {
            TVmPageList small;
            // A one-page save, which the failed save must leave untouched.
            Fill(small, 1);
            small.CompleteList();
            small.CopyToFile(target);
            earlier = ReadFile(target);
        }
        TVmPageList list;
        // Forty pages on disk from the start, completed so they are ready to save.
        Fill(list, 40, 0, 3000);
        list.CompleteList();
        {
            // The limit is lifted at the end of this block, before the folder is checked.
            vmtest::FileSizeLimit limit(20000);
            try {
                list.CopyToFile(target);
                ADD_FAILURE() << "the save went through a full disk";
            } catch (const vp::EFileError& e) {
                // The error names both the target path and the EFBIG failure.
                EXPECT_TRUE(e.Message().contains(target)) << e.what();
                EXPECT_TRUE(e.Message().contains(QString::fromLocal8Bit(strerror(EFBIG)))) << e.what();
            }
        }
        // Hidden and system entries are listed too, so a hidden temporary file would show up.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (c.earlierSave) {
            EXPECT_EQ(left, QStringList{QStringLiteral("report.vmp")});
            EXPECT_EQ(ReadFile(target), earlier);
        } else {
            EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QLatin1Char(' ')));
        }
        // Room again: the same list saves whole.
        list.CopyToFile(target);
        TVmPageList loaded;
        loaded.OpenFile(target);
        EXPECT_EQ(loaded.StoredCount(), 40);
        EXPECT_EQ(loaded.FetchPage(40), PageEmf(40, 3000));
    }
}

// The first page writes the header too; when it fails, the store is empty again.
TEST_P(PageListTest, AFailedFirstPageLeavesAnEmptyStore)
{
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(0));
    list.SetCompression(Compressed());
    {
        // A 1000-byte limit is too small for the header and the first page written together.
        vmtest::FileSizeLimit limit(1000);
        // Flush makes a compressed page's delayed write report its failure inside this block.
        EXPECT_THROW(
            {
                list.AddPage(PageEmf(1, 3000));
                list.Flush();
            },
            vp::EFileError);
    }
    EXPECT_EQ(list.StoredCount(), 0);
    // The stream is back to zero bytes, header included, so the retry writes a new header and
    // stores the page as page 1.
    EXPECT_EQ(list.Stream()->Size(), 0);
    list.AddPage(PageEmf(1, 3000));
    EXPECT_EQ(list.FetchPage(1), PageEmf(1, 3000));
}

// Names the two instantiations Plain and Compressed in the test output.
INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, PageListTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Plain"; });

// Tests on hand-built files, independent of the compression parameter.
class PageFileTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

// A completed list with no pages saves as the 128-byte header alone with a count of 0, and it
// reopens empty.
TEST_F(PageFileTest, EmptyDocumentIsAHeaderOnly)
{
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(100000));
    list.CompleteList();
    list.CopyToFile(Path("empty.vmp"));
    QByteArray bytes = ReadFile(Path("empty.vmp"));
    ASSERT_EQ(bytes.size(), 128);
    EXPECT_EQ(Get32(bytes, 8), 0);
    TVmPageList loaded;
    loaded.OpenFile(Path("empty.vmp"));
    EXPECT_EQ(loaded.StoredCount(), 0);
    EXPECT_FALSE(loaded.FetchPage(1));
}

// Files with the 124-byte header, plain and compressed, open with the date and compression flag
// read from their shifted positions, and every page is reachable.
TEST_F(PageFileTest, ReadsTheOlderHeader)
{
    std::vector<QByteArray> pages = {PageEmf(1, 900), PageEmf(2, 900), PageEmf(3, 900)};
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        // In the 124-byte layout the first payload starts at byte 132, so the probed bytes at 173
        // lie 41 bytes into it. A compressed file has its length field and code there instead of
        // the EMF header.
        QByteArray bytes = BuildFile(124, pages, compressed);
        // Only a plain page shows its signature where the probe looks.
        EXPECT_EQ(bytes.mid(173, 4) == QByteArray("EMF\0", 4), !compressed);
        WriteFile(Path("old.vmp"), bytes);
        TVmPageList list;
        list.OpenFile(Path("old.vmp"));
        EXPECT_EQ(list.Header().HeaderSize, 124);
        EXPECT_EQ(list.StoredCount(), 3);
        EXPECT_EQ(list.Compression(), compressed);
        EXPECT_DOUBLE_EQ(list.Header().Created, 46000.5);
        for (int n : {2, 1, 3})
            EXPECT_EQ(list.FetchPage(n), pages[size_t(n - 1)]);
        // DetectHeaderSize is asked only of the plain file, whose first page has its EMF header
        // where the probe looks.
        if (!compressed)
            EXPECT_EQ(list.DetectHeaderSize(), 124);
    }
}

TEST_F(PageFileTest, HeaderCountsMayBeLowerThanTheChain)
{
    // A file whose header kept an earlier count shows the pages it counts.
    std::vector<QByteArray> pages = {PageEmf(1), PageEmf(2), PageEmf(3)};
    // The header counts 1 page while the chain holds 3 records.
    WriteFile(Path("low.vmp"), BuildFile(128, pages, true, 1));
    TVmPageList list;
    list.OpenFile(Path("low.vmp"));
    // The header's count wins: pages past it cannot be reached.
    EXPECT_EQ(list.StoredCount(), 1);
    EXPECT_EQ(list.FetchPage(1), pages[0]);
    EXPECT_FALSE(list.FetchPage(2));
}

// Every prefix of a valid file, from empty up to one byte short, must be refused by OpenFile, both
// plain and compressed.
TEST_F(PageFileTest, TruncatedFilesAreRejected)
{
    for (bool compressed : {false, true}) {
        QByteArray whole = BuildFile(128, {PageEmf(1), PageEmf(2), PageEmf(3)}, compressed);
        for (int length = 0; length < whole.size(); ++length) {
            WriteFile(Path("cut.vmp"), whole.left(length));
            TVmPageList list;
            EXPECT_THROW(list.OpenFile(Path("cut.vmp")), vp::EFileError) << "length " << length;
        }
    }
}

// Each damaged field must be refused at OpenFile with a message containing "damaged".
TEST_F(PageFileTest, DamagedFieldsRaiseClearErrors)
{
    const QByteArray good = BuildFile(128, {PageEmf(1), PageEmf(2), PageEmf(3)}, false);
    const QByteArray goodCoded = BuildFile(128, {PageEmf(1), PageEmf(2), PageEmf(3)}, true);
    // The offset of the second record, read from the first record's next field at 128 + 4.
    const int second = Get32(good, 128 + 4);
    const int secondCoded = Get32(goodCoded, 128 + 4);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    auto patched = [](QByteArray b, int at, qint32 v) {
        Put32(b, at, v);
        return b;
    };
    cases.push_back({"huge page count", patched(good, 8, 0x7fffffff)});
    cases.push_back({"negative page count", patched(good, 8, -5)});
    // The first record's next field points at its own start.
    cases.push_back({"next points to itself", patched(good, 128 + 4, 128)});
    cases.push_back({"next points past the end", patched(good, 128 + 4, good.size() + 100)});
    // The second record's next field points back into the header.
    cases.push_back({"next points backwards", patched(good, second + 4, 100)});
    cases.push_back({"wrong page number", patched(good, second, 7)});
    // second - 4 is the first record's trailer, which ought to hold 128.
    cases.push_back({"trailing start is wrong", patched(good, second - 4, 12)});
    // The last page is found through the file's last four bytes: nothing may follow it.
    cases.push_back({"bytes after the last page", good + QByteArrayLiteral("appended")});
    // The file ends with a copy of the last trailer, so four extra bytes follow the real last
    // record.
    cases.push_back({"a copy of the last page's end after it", good + good.right(4)});
    cases.push_back({"a header's worth after it", good + QByteArray(128, '\0')});
    cases.push_back({"compressed, bytes after the last page", goodCoded + QByteArrayLiteral("appended!!!!!")});
    for (const Case& c : cases) {
        WriteFile(Path("bad.vmp"), c.bytes);
        TVmPageList list;
        try {
            list.OpenFile(Path("bad.vmp"));
            ADD_FAILURE() << c.name << ": opened";
        } catch (const vp::EFileError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged"))) << c.name << ": " << e.what();
        }
    }

    // Payload damage shows when the page is fetched; other pages stay readable.
    struct FetchCase {
        const char* name;
        QByteArray bytes;
    };
    // second + 8 is where the second payload starts. In a coded file, its first four bytes hold
    // the plain length. In a plain file, offsets 40 and 48 of the EMF header hold the signature
    // and the total length. Setting the coded length one above the true page size claims more
    // bytes than the code decodes to.
    const FetchCase fetchCases[] = {
        {"coded length beyond the record", patched(goodCoded, secondCoded + 8, 0x7ffffff0)},
        {"coded length too small", patched(goodCoded, secondCoded + 8, 3)},
        {"coded length one more than the code holds", patched(goodCoded, secondCoded + 8, PageEmf(2).size() + 1)},
        {"EMF length disagrees with the record", patched(good, second + 8 + 48, 1 << 30)},
        {"no EMF signature", patched(good, second + 8 + 40, 0)},
    };
    for (const FetchCase& c : fetchCases) {
        WriteFile(Path("bad.vmp"), c.bytes);
        TVmPageList list;
        list.OpenFile(Path("bad.vmp"));
        EXPECT_THROW(list.FetchPage(2), vp::EFileError) << c.name;
        EXPECT_EQ(list.FetchPage(3), PageEmf(3)) << c.name;
        EXPECT_EQ(list.FetchPage(1), PageEmf(1)) << c.name;
    }
}

// Sets 1 to 4 random bytes to random values in each of 400 rounds, for both layouts. OpenFile and
// FetchPage may throw EFileError; any other exception or a crash fails the test.
TEST_F(PageFileTest, RandomCorruptionNeverCrashes)
{
    std::mt19937 rng(99);
    for (bool compressed : {false, true}) {
        const QByteArray good = BuildFile(128, {PageEmf(1), PageEmf(2), PageEmf(3), PageEmf(4)}, compressed);
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = good;
            int flips = 1 + int(rng() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[int(rng() % unsigned(bytes.size()))] = char(rng());
            WriteFile(Path("noise.vmp"), bytes);
            TVmPageList list;
            try {
                list.OpenFile(Path("noise.vmp"));
            } catch (const vp::EFileError&) {
                continue;
            }
            // Fetches out of order and repeats pages, so both first and repeated reads meet the
            // damage.
            for (int n : {3, 1, 4, 2, 2, 4}) {
                try {
                    list.FetchPage(n);
                } catch (const vp::EFileError&) {
                }
            }
        }
    }
}

// An OpenFile that fails, on a damaged file or on a missing one, leaves the pages already open in
// place.
TEST_F(PageFileTest, AFailedOpenKeepsThePagesThatWereThere)
{
    WriteFile(Path("good.vmp"), BuildFile(128, {PageEmf(1), PageEmf(2)}, false));
    WriteFile(Path("bad.vmp"), QByteArrayLiteral("not a page file"));
    TVmPageList list;
    list.OpenFile(Path("good.vmp"));
    EXPECT_THROW(list.OpenFile(Path("bad.vmp")), vp::EFileError);
    EXPECT_THROW(list.OpenFile(Path("missing.vmp")), vp::EFileError);
    EXPECT_EQ(list.StoredCount(), 2);
    EXPECT_EQ(list.FetchPage(2), PageEmf(2));
}

// AddPage takes only whole EMF images. Arbitrary bytes, and a valid page with one extra byte, are
// refused with EGraphicError, and nothing is stored.
TEST_F(PageFileTest, RejectsPagesThatAreNotWholeEmfImages)
{
    TVmPageList list;
    list.SetStream(std::make_unique<TVmStream>(1000));
    EXPECT_THROW(list.AddPage(QByteArrayLiteral("hello")), vp::EGraphicError);
    EXPECT_THROW(list.AddPage(PageEmf(1) + "x"), vp::EGraphicError);
    EXPECT_EQ(list.StoredCount(), 0);
    list.AddPage(PageEmf(1));
    EXPECT_EQ(list.FetchPage(1), PageEmf(1));
}

// An application that rewords the text table sees its words in the page store's errors.
TEST_F(PageFileTest, ErrorsUseTheTextTable)
{
    // Vm3Const().printer is one shared text table. Its contents are copied here and put back at
    // the end, so later tests see the usual words.
    VmPrinterTexts& texts = Vm3Const().printer;
    const VmPrinterTexts saved = texts;
    texts.NoPagesToSave = QStringLiteral("nothing to save");
    texts.NoPageStream = QStringLiteral("no stream");
    texts.PageNotEmf = QStringLiteral("not EMF");
    texts.SeekBeforeStart = QStringLiteral("before the start");
    // The damaged-file text wraps the count text: "damaged: %1" with "count %1" and -5 gives
    // "damaged: count -5".
    texts.DamagedFile = QStringLiteral("damaged: %1");
    texts.DamagedPageCount = QStringLiteral("count %1");

    // Sets the page count at offset 8 to -5 in an otherwise valid one-page file.
    QByteArray negativeCount = BuildFile(128, {PageEmf(1)}, false);
    Put32(negativeCount, 8, -5);
    WriteFile(Path("bad.vmp"), negativeCount);

    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* message;
    };
    // Each case pairs a failing call with the reworded text expected in full.
    const Case cases[] = {
        {"save without pages", [&] { TVmPageList().CopyToFile(Path("none.vmp")); }, "nothing to save"},
        {"page without a stream", [] { TVmPageList().AddPage(PageEmf(1)); }, "no stream"},
        {"page that is no EMF",
         [] {
             TVmPageList list;
             list.SetStream(std::make_unique<TVmStream>(1000));
             list.AddPage(QByteArrayLiteral("not a page"));
         },
         "not EMF"},
        {"seek before the start", [] { TVmStream(1000).Seek(-1); }, "before the start"},
        {"damaged file", [&] { TVmPageList().OpenFile(Path("bad.vmp")); }, "damaged: count -5"},
    };
    for (const Case& c : cases) {
        try {
            c.fail();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const vp::EPlatformError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
    texts = saved;
}

}  // namespace
