#include "platform/draw/PdfPageWriter.h"

#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/draw/PdfDocument_p.h"
#include "platform/draw/PdfObjects_p.h"
#include "platform/draw/PdfPaintEngine_p.h"

#include <QDateTime>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>

namespace vp {

// The pages go straight from the recorded drawing to PDF operators, on threads of their own
// (one per core, at most four) while the caller lays out the next pages: each thread draws a
// whole page at a time with its own engine, a few pages wait at most, and nothing of a page is
// kept once it is written but its object number, by its place in the document.
struct PdfPageWriter::Engine {
    explicit Engine(QIODevice& output) : document(output) {}
    pdf::SharedDocument document;
    int catalog = 0;
    int pageTree = 0;
    QString title;

    struct Sheet {
        size_t index = 0;
        std::optional<Metafile> page;  // none: a blank sheet
        int width = 0;
        int height = 0;
    };
    struct Worker {
        explicit Worker(pdf::SharedDocument& document) : paint(document), device(paint) {}
        pdf::PdfPaintEngine paint;
        pdf::PdfPageDevice device;
        std::thread thread;
    };
    size_t maxWorkers = 1;
    std::mutex lock;
    // _any: its waits unlock and relock `lock` in our own code, where the thread checker sees them.
    std::condition_variable_any changed;
    std::deque<Sheet> queue;
    std::vector<int> pages;  // page objects by place; guarded by `lock`
    // Pages drawn ahead of one still being drawn, waiting to be written in their order.
    std::map<size_t, pdf::PagePacket> drawn;
    size_t nextToWrite = 0;
    std::vector<std::unique_ptr<Worker>> workers;
    bool closing = false;
    std::exception_ptr failure;

    void StartWorker();
    void Run(Worker& worker);
    pdf::PagePacket Draw(Worker& worker, const Sheet& sheet);
    // Writes the pages drawn that are next in order; under `lock`.
    void WriteDrawn();
    void Enqueue(Sheet sheet);
    // Lets the workers finish the queue and end; rethrows what one failed with.
    void Stop();
    // Drops what waits and ends the workers.
    void Abandon();
};

pdf::PagePacket PdfPageWriter::Engine::Draw(Worker& worker, const Sheet& sheet)
{
    const int width = std::max(1, sheet.width), height = std::max(1, sheet.height);
    worker.device.SetSize(width, height);
    worker.paint.BeginPage(width, height);
    if (sheet.page && !sheet.page->IsEmpty()) {
        QPainter painter;
        if (!painter.begin(&worker.device))
            throw EGraphicError(QStringLiteral("cannot start a PDF page"));
        DeviceInfo info = DeviceInfo::FromPaintDevice(worker.device);
        PainterCanvas canvas(painter, info);
        sheet.page->Play(canvas, QRect(0, 0, sheet.page->Width(), sheet.page->Height()));
    }
    return worker.paint.EndPage();
}

void PdfPageWriter::Engine::WriteDrawn()
{
    for (auto next = drawn.find(nextToWrite); next != drawn.end(); next = drawn.find(nextToWrite)) {
        pages[nextToWrite] = document.WritePage(next->second, pageTree);
        drawn.erase(next);
        ++nextToWrite;
    }
}

void PdfPageWriter::Engine::Run(Worker& worker)
{
    std::unique_lock guard(lock);
    for (;;) {
        // A thread stuck on a long page holds the ones after it back: the others draw ahead only
        // so far, so that pages waiting to be written stay few.
        changed.wait(guard, [this] {
            return failure || (closing && queue.empty()) || (!queue.empty() && drawn.size() < 2 * maxWorkers);
        });
        if (queue.empty() || failure)
            break;
        Sheet sheet = std::move(queue.front());
        queue.pop_front();
        guard.unlock();
        changed.notify_all();
        std::exception_ptr failed;
        pdf::PagePacket page;
        try {
            page = Draw(worker, sheet);
        } catch (...) {
            failed = std::current_exception();
        }
        guard.lock();
        if (!failed) {
            try {
                drawn.emplace(sheet.index, std::move(page));
                WriteDrawn();
            } catch (...) {
                failed = std::current_exception();
            }
        }
        if (failed) {
            // The document cannot be finished: what waits is dropped.
            if (!failure)
                failure = failed;
            queue.clear();
            changed.notify_all();
            break;
        }
        changed.notify_all();
    }
    guard.unlock();
    // The faces belong to this thread's font engines, which end with it.
    worker.paint.ReleaseFonts();
}

void PdfPageWriter::Engine::StartWorker()
{
    auto worker = std::make_unique<Worker>(document);
    Worker& w = *worker;
    w.thread = std::thread([this, &w] { Run(w); });
    // Named for process lists and profilers.
    pthread_setname_np(w.thread.native_handle(), "vellum-pdf");
    workers.push_back(std::move(worker));
}

void PdfPageWriter::Engine::Enqueue(Sheet sheet)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return failure || queue.size() < 2 * maxWorkers; });
    if (failure)
        std::rethrow_exception(failure);
    sheet.index = pages.size();
    pages.push_back(0);
    queue.push_back(std::move(sheet));
    // Another thread only while pages wait for the ones there are.
    if (workers.size() < maxWorkers && (workers.empty() || queue.size() > 1))
        StartWorker();
    changed.notify_all();
}

void PdfPageWriter::Engine::Stop()
{
    {
        std::lock_guard guard(lock);
        closing = true;
    }
    changed.notify_all();
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

void PdfPageWriter::Engine::Abandon()
{
    {
        std::lock_guard guard(lock);
        queue.clear();
        closing = true;
    }
    changed.notify_all();
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

PdfPageWriter::PdfPageWriter(QIODevice& output, const QString& title, int threads)
    : m_engine(std::make_unique<Engine>(output)), m_output(output)
{
    m_engine->catalog = m_engine->document.Reserve();
    m_engine->pageTree = m_engine->document.Reserve();
    m_engine->title = title;
    m_engine->maxWorkers =
        threads > 0 ? size_t(threads) : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
}

PdfPageWriter::~PdfPageWriter()
{
    // Dropped before Finish (a cancelled or failed export): the pages waiting are not wanted.
    m_engine->Abandon();
}

void PdfPageWriter::CheckOpen() const
{
    if (m_finished)
        throw EGraphicError(QStringLiteral("the PDF document is finished already"));
}

void PdfPageWriter::AddPage(const Metafile& page)
{
    CheckOpen();
    m_engine->Enqueue(Engine::Sheet{0, page, page.Width(), page.Height()});
    ++m_pages;
}

void PdfPageWriter::AddBlankPage(int width, int height)
{
    CheckOpen();
    m_engine->Enqueue(Engine::Sheet{0, std::nullopt, width, height});
    ++m_pages;
}

void PdfPageWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pages == 0)
        throw EGraphicError(QStringLiteral("cannot finish a PDF document without pages"));
    m_engine->Stop();
    pdf::SharedDocument& w = m_engine->document;
    w.WriteFonts();

    std::string tree = "<< /Type /Pages /Count ";
    pdf::AppendInt(tree, qint64(m_engine->pages.size()));
    tree += "/Kids [";
    for (int page : m_engine->pages) {
        pdf::AppendInt(tree, page);
        tree += "0 R ";
    }
    tree += "] >>";
    w.WriteObject(m_engine->pageTree, tree);

    std::string catalog = "<< /Type /Catalog /Pages ";
    pdf::AppendInt(catalog, m_engine->pageTree);
    catalog += "0 R >>";
    w.WriteObject(m_engine->catalog, catalog);

    const int info = w.Reserve();
    std::string d = "<< /Title ";
    pdf::AppendTextString(d, m_engine->title);
    d += "/Creator (Vellum) /Producer (Vellum) /CreationDate (D:";
    d += QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
    d += "Z) >>";
    w.WriteObject(info, d);
    w.Finish(m_engine->catalog, info);
}

}  // namespace vp
