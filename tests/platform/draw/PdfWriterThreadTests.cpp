// The PDF writer's own thread: failures of the output reach the caller, and a writer dropped
// while its thread is stuck in a write, with pages waiting, ends without hanging.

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

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace vp
