#include "platform/draw/PdfPageWriter.h"

#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/draw/PdfObjects_p.h"
#include "platform/draw/PdfPaintEngine_p.h"

#include <QDateTime>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>

namespace vp {

// The pages go straight from the recorded drawing to PDF operators, on a thread of their own
// while the caller lays out the next pages: a few pages wait at most, in order, and nothing
// of a page is kept once it is written but its object number.
struct PdfPageWriter::Engine {
    explicit Engine(QIODevice& output) : writer(output), paint(writer), device(paint) {}
    pdf::ObjectWriter writer;
    pdf::PdfPaintEngine paint;
    pdf::PdfPageDevice device;
    int catalog = 0;
    int pageTree = 0;
    std::vector<int> pages;
    QString title;

    struct Sheet {
        std::optional<Metafile> page;  // none: a blank sheet
        int width = 0;
        int height = 0;
    };
    static constexpr size_t kQueued = 4;
    std::mutex lock;
    // _any: its waits unlock and relock `lock` in our own code, where the thread checker sees them.
    std::condition_variable_any changed;
    std::deque<Sheet> queue;
    bool closing = false;
    bool finishing = false;  // the fonts are to be written once the pages are
    std::exception_ptr failure;
    std::thread worker;

    void StartWorker();
    void Run();
    void Write(const Sheet& sheet);
    void Enqueue(Sheet sheet);
    // Waits for the queue to empty and the worker to end; rethrows what it failed with.
    void Stop();
};

void PdfPageWriter::Engine::Write(const Sheet& sheet)
{
    const int width = std::max(1, sheet.width), height = std::max(1, sheet.height);
    device.SetSize(width, height);
    paint.BeginPage(width, height);
    if (sheet.page && !sheet.page->IsEmpty()) {
        QPainter painter;
        if (!painter.begin(&device))
            throw EGraphicError(QStringLiteral("cannot start a PDF page"));
        DeviceInfo info = DeviceInfo::FromPaintDevice(device);
        PainterCanvas canvas(painter, info);
        sheet.page->Play(canvas, QRect(0, 0, sheet.page->Width(), sheet.page->Height()));
    }
    pages.push_back(paint.EndPage(pageTree));
}

void PdfPageWriter::Engine::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return closing || !queue.empty(); });
        if (queue.empty())
            break;
        Sheet sheet = std::move(queue.front());
        queue.pop_front();
        guard.unlock();
        changed.notify_all();
        std::exception_ptr failed;
        try {
            Write(sheet);
        } catch (...) {
            failed = std::current_exception();
        }
        guard.lock();
        if (failed) {
            // The document cannot be finished: what waits is dropped.
            failure = failed;
            queue.clear();
            closing = true;
            changed.notify_all();
            break;
        }
        changed.notify_all();
    }
    const bool writeFonts = finishing && !failure;
    guard.unlock();
    // The faces belong to this thread's font engines, which end with it: the fonts are
    // written here, and every face let go before the thread ends.
    std::exception_ptr failed;
    if (writeFonts) {
        try {
            paint.WriteFonts();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    paint.ReleaseFonts();
    guard.lock();
    if (failed)
        failure = failed;
}

void PdfPageWriter::Engine::StartWorker()
{
    worker = std::thread([this] { Run(); });
    // Named for process lists and profilers.
    pthread_setname_np(worker.native_handle(), "vellum-pdf");
}

void PdfPageWriter::Engine::Enqueue(Sheet sheet)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return failure || queue.size() < kQueued; });
    if (failure)
        std::rethrow_exception(failure);
    if (!worker.joinable())
        StartWorker();
    queue.push_back(std::move(sheet));
    changed.notify_all();
}

void PdfPageWriter::Engine::Stop()
{
    {
        std::lock_guard guard(lock);
        closing = true;
        finishing = true;
    }
    changed.notify_all();
    if (worker.joinable())
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

PdfPageWriter::PdfPageWriter(QIODevice& output, const QString& title)
    : m_engine(std::make_unique<Engine>(output)), m_output(output)
{
    m_engine->catalog = m_engine->writer.Reserve();
    m_engine->pageTree = m_engine->writer.Reserve();
    m_engine->title = title;
}

PdfPageWriter::~PdfPageWriter()
{
    // Dropped before Finish (a cancelled or failed export): the pages waiting are not wanted.
    {
        std::lock_guard guard(m_engine->lock);
        m_engine->queue.clear();
        m_engine->closing = true;
    }
    m_engine->changed.notify_all();
    if (m_engine->worker.joinable())
        m_engine->worker.join();
}

void PdfPageWriter::CheckOpen() const
{
    if (m_finished)
        throw EGraphicError(QStringLiteral("the PDF document is finished already"));
}

void PdfPageWriter::AddPage(const Metafile& page)
{
    CheckOpen();
    m_engine->Enqueue(Engine::Sheet{page, page.Width(), page.Height()});
    ++m_pages;
}

void PdfPageWriter::AddBlankPage(int width, int height)
{
    CheckOpen();
    m_engine->Enqueue(Engine::Sheet{std::nullopt, width, height});
    ++m_pages;
}

void PdfPageWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pages == 0)
        throw EGraphicError(QStringLiteral("cannot finish a PDF document without pages"));
    // Starts the worker even for a document whose pages were all blank: the fonts (none) are
    // written there.
    if (!m_engine->worker.joinable())
        m_engine->StartWorker();
    m_engine->Stop();
    pdf::ObjectWriter& w = m_engine->writer;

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
