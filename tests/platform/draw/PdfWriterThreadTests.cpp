// The PDF writer's own threads: pages drawn at once keep their order and share fonts and
// pictures, failures of the output reach the caller, and a writer dropped while its thread is
// stuck in a write, with pages waiting, ends without hanging.

#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/MetafileCanvas.h"
#include "platform/draw/PdfPageWriter.h"
#include "platform/draw/Picture.h"
#include "tests/platform/draw/DrawTestSupport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vp {
namespace {

class PdfWriterThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            static int argc = 1;
            static char name[] = "pdf_writer_thread_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i) {
            Metafile page(400, 300);
            MetafileCanvas canvas(page, 96);
            test::DrawEverything(canvas);
            canvas.Finish();
            pages.push_back(page);
        }
    }
    std::vector<Metafile> pages;
};

// Takes `budget` bytes and then refuses, as a full disk does.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 budget) : m_budget(budget) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        if (length > m_budget) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_budget -= length;
        return length;
    }

private:
    qint64 m_budget;
};

TEST_F(PdfWriterThreadTest, AFailedWriteReachesTheCaller)
{
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    {
        PdfPageWriter writer(whole, QStringLiteral("full"));
        for (const Metafile& page : pages)
            writer.AddPage(page);
        writer.Finish();
    }
    const qint64 size = whole.data().size();
    ASSERT_GT(size, 1000);
    for (qint64 budget : {qint64(0), qint64(100), size / 3, size - 10}) {
        SCOPED_TRACE(budget);
        FillingDevice device(budget);
        bool failed = false;
        try {
            PdfPageWriter writer(device, QStringLiteral("full"));
            for (const Metafile& page : pages)
                writer.AddPage(page);
            writer.Finish();
        } catch (const EFileError& e) {
            failed = true;
            EXPECT_TRUE(e.Message().contains(QStringLiteral("No space left on device"))) << e.what();
        }
        EXPECT_TRUE(failed);
    }
}

// Holds every write until the gate opens, so that the writer's thread is caught in a write
// while the caller has filled the queue.
class GatedDevice : public QIODevice {
public:
    GatedDevice() { open(QIODevice::WriteOnly); }
    void Open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    std::atomic<int> waiting{0};

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        std::unique_lock guard(m_lock);
        ++waiting;
        m_changed.wait(guard, [this] { return m_open; });
        m_bytes += length;
        return length;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    qint64 m_bytes = 0;
};

TEST_F(PdfWriterThreadTest, AWriterDroppedWhileItsThreadIsStuckEnds)
{
    // Pages with a picture of noise each, so that every page is a large write of its own.
    std::vector<Metafile> large;
    quint32 seed = 1;
    for (int i = 0; i < 30; ++i) {
        QImage noise(160, 160, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        Metafile page(400, 300);
        MetafileCanvas canvas(page, 96);
        canvas.StretchDraw(QRect(0, 0, 160, 160), Picture(noise));
        canvas.Finish();
        large.push_back(page);
    }
    GatedDevice device;
    std::atomic<int> added{0};
    std::thread caller([&] {
        PdfPageWriter writer(device, QStringLiteral("dropped"));
        for (const Metafile& page : large) {
            writer.AddPage(page);
            ++added;
        }
        // Dropped without Finish, as a cancelled export drops it.
    });
    // Wait until the thread is held in a write and the caller is held by the full queue.
    int lastAdded = -1;
    for (int i = 0; i < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (device.waiting > 0 && added == lastAdded && added < 30)
            break;
        lastAdded = added;
    }
    EXPECT_LT(added.load(), 30) << "the queue is not bounded";
    device.Open();
    caller.join();
    EXPECT_EQ(added.load(), 30);
}

// The pages of a document, in order: each page's content, inflated.
std::vector<std::string> PageContents(const QByteArray& pdf)
{
    auto object = [&](int number) {
        const QByteArray head = QByteArray::number(number) + " 0 obj\n";
        const qsizetype at = pdf.indexOf("\n" + head);
        return at < 0 ? qsizetype(-1) : at + 1 + head.size();
    };
    auto reference = [&](qsizetype from, const char* key) {
        const qsizetype at = pdf.indexOf(key, from);
        return at < 0 ? -1 : pdf.mid(at + qsizetype(strlen(key))).split(' ').value(0).toInt();
    };
    std::vector<std::string> contents;
    const qsizetype kids = pdf.indexOf("/Kids [");
    if (kids < 0)
        return contents;
    const QByteArray list = pdf.mid(kids + 7, pdf.indexOf(']', kids) - kids - 7);
    const QList<QByteArray> words = list.split(' ');
    for (qsizetype i = 0; i + 2 < words.size(); i += 3) {
        const qsizetype page = object(words[i].toInt());
        const qsizetype stream = object(reference(page, "/Contents "));
        const qsizetype data = pdf.indexOf("stream\n", stream) + 7;
        const qsizetype end = pdf.indexOf("\nendstream", data);
        std::string inflated(1 << 20, '\0');
        uLongf size = uLongf(inflated.size());
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                       reinterpret_cast<const Bytef*>(pdf.constData() + data), uLong(end - data)) != Z_OK)
            size = 0;
        inflated.resize(size);
        contents.push_back(inflated);
    }
    return contents;
}

// Four threads draw the pages of one document at once: the pages keep their order, a picture
// every page shows is stored once, each face is embedded once with the glyphs of all pages, and
// the file is the one a single thread writes.
TEST_F(PdfWriterThreadTest, PagesDrawnAtOnceKeepTheirOrderAndShareFontsAndPictures)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(200, 40, 40));
    std::vector<Metafile> numbered;
    for (int i = 0; i < 60; ++i) {
        Metafile page(400, 300);
        MetafileCanvas canvas(page, 96);
        canvas.SetBrush(Brush{Qt::black, BrushStyle::Solid});
        canvas.FillRect(QRect(100 + i, 20, 5, 5));
        FontSpec font;
        font.size = 10;
        canvas.SetFont(font);
        canvas.ExtTextOut(10, 40, QStringLiteral("page %1").arg(i));
        font.name = QStringLiteral("Times New Roman");
        canvas.SetFont(font);
        canvas.ExtTextOut(10, 60, QStringLiteral("Seite %1").arg(i));
        canvas.StretchDraw(QRect(10, 80, 40, 20), Picture(logo));
        canvas.Finish();
        numbered.push_back(page);
    }
    auto write = [&](int threads) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfPageWriter writer(buffer, QStringLiteral("at once"), threads);
        for (const Metafile& page : numbered)
            writer.AddPage(page);
        writer.Finish();
        QByteArray bytes = buffer.data();
        const qsizetype date = bytes.indexOf("/CreationDate (");
        return date < 0 ? bytes : bytes.remove(date, bytes.indexOf(')', date) + 1 - date);
    };
    const QByteArray pdf = write(4);
    // The same pages make the same file, however many threads drew them.
    EXPECT_EQ(pdf, write(1));
    const std::vector<std::string> contents = PageContents(pdf);
    ASSERT_EQ(contents.size(), numbered.size());
    // Each page's mark stands where its own page put it.
    for (size_t i = 0; i < contents.size(); ++i) {
        const size_t mark = contents[i].find(" 5 5 re f");
        ASSERT_NE(mark, std::string::npos) << "page " << i;
        const size_t line = contents[i].rfind('\n', mark) + 1;
        EXPECT_EQ(std::lround(std::stod(contents[i].substr(line, mark - line))), long(100 + i)) << "page " << i;
    }
    EXPECT_EQ(pdf.count("/Subtype /Image"), 1);
    EXPECT_EQ(pdf.count("/FontFile2"), 2);
}

}  // namespace
}  // namespace vp
