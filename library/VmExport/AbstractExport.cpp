#include "VmExport.h"
#include "VmExport_p.h"

#include "Rounding.h"
#include "Vm3Const.h"

#include <QFile>

#include <algorithm>

namespace {

// Collected output goes to the stream in pieces of about this size, and at least once a page.
constexpr qsizetype kFlushSize = 64 * 1024;

quint64 CellKey(int line, int column)
{
    return (quint64(quint32(line)) << 32) | quint32(column);
}

}  // namespace

TVmAbstractExportFilter::TVmAbstractExportFilter(const QString& fileName)
    : TVmExportFilter(fileName)
{
}

TVmAbstractExportFilter::~TVmAbstractExportFilter() = default;

QString TVmAbstractExportFilter::FilterDescription() const
{
    return QString();
}

QString TVmAbstractExportFilter::FilterExtension() const
{
    return QString();
}

QString TVmAbstractExportFilter::FilterName() const
{
    return Vm3Const().export_.TableName;
}

void TVmAbstractExportFilter::CreateStream(const QString& fileName)
{
    m_file = VmCreateExportFile(fileName);
    m_output = m_file.get();
}

void TVmAbstractExportFilter::CloseStream()
{
    std::unique_ptr<QFile> file = std::move(m_file);
    if (file && m_output == file.get())
        m_output = nullptr;
    if (file)
        VmCloseExportFile(*file);
}

void TVmAbstractExportFilter::BeginExport(int pageWidth, int pageLength,
                                          const vp::FontSpec& font)
{
    CreateStream(TargetFile());
    m_entries.clear();
    m_cells.clear();
    m_baseFont = font;
    m_cellWidth = font.size * 254.0L / 72.0L;
    m_lineHeight = m_cellWidth;
    m_pageWidth = pageWidth;
    m_pageLength = pageLength;
    // Only a first guess: every processed page sets its own line total.
    m_lineTotal =
        m_lineHeight > 0 ? int(vp::RoundHalfEven(std::min(m_pageLength / m_lineHeight, 1e9L))) : 0;
    m_pageProcessed = false;
    TVmExportFilter::BeginExport(pageWidth, pageLength, font);
}

void TVmAbstractExportFilter::PlaceText(long double x, long double y, const vp::FontSpec& font,
                                        const QColor&, TAlignment alignment, const QString& text)
{
    m_entries.push_back(TTextEntry{text, x, y, alignment, font});
}

void TVmAbstractExportFilter::OpenPage()
{
    m_entries.clear();
    m_cells.clear();
    m_pageProcessed = false;
}

void TVmAbstractExportFilter::ClosePage()
{
    ProcessPage();
    m_entries.clear();
    m_cells.clear();
    FlushOutput();
}

void TVmAbstractExportFilter::EndExport()
{
    // The texts of a page that was never closed (a cancelled run) are dropped.
    m_entries.clear();
    m_cells.clear();
    FlushOutput();
    CloseStream();
    TVmExportFilter::EndExport();
}

void TVmAbstractExportFilter::ProcessPage()
{
    m_pageProcessed = true;
    NumberColumns();
    NumberLines();
    m_cells.clear();
    m_cells.reserve(m_entries.size());
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const TTextEntry& entry = m_entries[size_t(i)];
        if (entry.Line > 0 && entry.Column > 0)
            m_cells.try_emplace(CellKey(entry.Line, entry.Column), i);
    }
    StorePage();
}

void TVmAbstractExportFilter::StorePage() {}

void TVmAbstractExportFilter::NumberColumns()
{
    TVmPositions positions;
    for (const TTextEntry& entry : m_entries)
        positions.AddPosition(entry.X);
    positions.NumberPositions();
    m_columnTotal = 0;
    for (TTextEntry& entry : m_entries) {
        entry.Column = positions.FindNumber(entry.X);
        m_columnTotal = std::max(m_columnTotal, entry.Column);
    }
}

void TVmAbstractExportFilter::NumberLines()
{
    TVmPositions positions;
    for (const TTextEntry& entry : m_entries)
        positions.AddPosition(entry.Y);
    positions.NumberPositions();
    m_lineTotal = 0;
    for (TTextEntry& entry : m_entries) {
        entry.Line = positions.FindNumber(entry.Y);
        m_lineTotal = std::max(m_lineTotal, entry.Line);
    }
}

TVmAbstractExportFilter::Cell TVmAbstractExportFilter::CellAt(int line, int column) const
{
    const auto it = m_cells.find(CellKey(line, column));
    if (it == m_cells.end())
        return {};
    const TTextEntry& entry = m_entries[size_t(it->second)];
    return {entry.Text, &entry.Font};
}

void TVmAbstractExportFilter::WriteText(const QString& text)
{
    m_pending += text.toUtf8();
    if (m_pending.size() >= kFlushSize)
        FlushOutput();
}

void TVmAbstractExportFilter::WriteLine(const QString& text)
{
    WriteText(text);
    m_pending += "\r\n";
}

void TVmAbstractExportFilter::FlushOutput()
{
    // Writes with no open output (a page closed outside an export run) have nowhere to go.
    QByteArray bytes;
    bytes.swap(m_pending);
    if (m_output)
        VmWriteExport(*m_output, bytes, TargetFile());
}
