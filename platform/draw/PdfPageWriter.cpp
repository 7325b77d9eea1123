#include "platform/draw/PdfPageWriter.h"

#include "platform/core/Errors.h"
#include "platform/core/LengthUnits.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PainterCanvas.h"

#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace vp {

namespace {

constexpr double kPageDpi = units::StandardDpi;

QPageSize SheetSize(int width, int height)
{
    const QSizeF points(units::PixelsToPoints<double>(std::max(1, width), kPageDpi),
                        units::PixelsToPoints<double>(std::max(1, height), kPageDpi));
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

}  // namespace

struct PdfPageWriter::Engine {
    explicit Engine(QIODevice& output) : writer(&output) {}
    QPdfWriter writer;
    QPainter painter;
};

PdfPageWriter::PdfPageWriter(QIODevice& output, const QString& title)
    : m_engine(std::make_unique<Engine>(output)), m_output(output)
{
    QPdfWriter& writer = m_engine->writer;
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vellum"));
    writer.setResolution(int(kPageDpi));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

PdfPageWriter::~PdfPageWriter()
{
    // A writer dropped before Finish leaves an unfinished document; its owner discards it.
    if (m_engine->painter.isActive())
        m_engine->painter.end();
}

void PdfPageWriter::NextSheet(int width, int height)
{
    if (m_finished)
        throw EGraphicError(QStringLiteral("the PDF document is finished already"));
    QPdfWriter& writer = m_engine->writer;
    // Every sheet takes its page's size: the size set before newPage is the next sheet's.
    writer.setPageSize(SheetSize(width, height));
    if (m_pages == 0) {
        if (!m_engine->painter.begin(&writer))
            throw EFileError(QStringLiteral("cannot start the PDF document"));
    } else {
        writer.newPage();
    }
    ++m_pages;
}

void PdfPageWriter::AddPage(const Metafile& page)
{
    NextSheet(page.Width(), page.Height());
    DeviceInfo info = DeviceInfo::FromPaintDevice(m_engine->writer);
    info.dpiX = info.dpiY = kPageDpi;
    PainterCanvas canvas(m_engine->painter, info);
    page.Play(canvas, QRect(0, 0, page.Width(), page.Height()));
}

void PdfPageWriter::AddBlankPage(int width, int height)
{
    NextSheet(width, height);
}

void PdfPageWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pages == 0)
        throw EGraphicError(QStringLiteral("cannot finish a PDF document without pages"));
    if (!m_engine->painter.end())
        throw EFileError(QStringLiteral("cannot write the PDF document: %1").arg(m_output.errorString()));
}

}  // namespace vp
