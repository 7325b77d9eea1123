#include "VmExport.h"
#include "VmExport_p.h"

#include "Rounding.h"
#include "Vm3Const.h"

#include <QFile>

#include <algorithm>

namespace {

// Collected output goes to the stream in pieces of about this size, and at least once a page.
constexpr qsizetype kFlushSize = 64 * 1024;

// Gives every entry the rank of its `position` among the page's distinct positions, in
// `number`; returns the highest rank.
int NumberPositionsOf(std::vector<TTextEntry>& entries, long double TTextEntry::*position,
                      int TTextEntry::*number)
{
    TVmPositions positions;
    for (const TTextEntry& entry : entries)
        positions.AddPosition(entry.*position);
    positions.NumberPositions();
    int total = 0;
    for (TTextEntry& entry : entries) {
        entry.*number = positions.FindNumber(entry.*position);
        total = std::max(total, entry.*number);
    }
    return total;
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
    // Whatever a failed earlier run left unwritten does not belong to this file.
    m_pending.clear();
    CreateStream(TargetFile());
    ClearPage();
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

void TVmAbstractExportFilter::ClearPage()
{
    m_entries.clear();
    m_cells.clear();
    m_cellsOfLine.clear();
}

void TVmAbstractExportFilter::OpenPage()
{
    ClearPage();
    m_pageProcessed = false;
}

void TVmAbstractExportFilter::ClosePage()
{
    ProcessPage();
    ClearPage();
    FlushOutput();
}

void TVmAbstractExportFilter::EndExport()
{
    // The texts of a page that was never closed (a cancelled run) are dropped.
    ClearPage();
    FlushOutput();
    CloseStream();
    TVmExportFilter::EndExport();
}

void TVmAbstractExportFilter::ProcessPage()
{
    m_pageProcessed = true;
    NumberColumns();
    NumberLines();
    IndexCells();
    StorePage();
}

void TVmAbstractExportFilter::IndexCells()
{
    // Entries are bucketed by line in arrival order, then each line is sorted by column; the
    // stable sort keeps the first arrival first within a cell.
    m_cellsOfLine.assign(size_t(m_lineTotal) + 2, 0);
    for (const TTextEntry& entry : m_entries)
        if (entry.Line > 0 && entry.Column > 0)
            ++m_cellsOfLine[size_t(entry.Line) + 1];
    for (size_t line = 1; line < m_cellsOfLine.size(); ++line)
        m_cellsOfLine[line] += m_cellsOfLine[line - 1];
    m_cells.assign(size_t(m_cellsOfLine.back()), 0);
    std::vector<int> fill(m_cellsOfLine.begin(), m_cellsOfLine.end() - 1);
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const TTextEntry& entry = m_entries[size_t(i)];
        if (entry.Line > 0 && entry.Column > 0)
            m_cells[size_t(fill[size_t(entry.Line)]++)] = i;
    }
    const auto byColumn = [this](int a, int b) {
        return m_entries[size_t(a)].Column < m_entries[size_t(b)].Column;
    };
    for (size_t line = 1; line + 1 < m_cellsOfLine.size(); ++line)
        std::stable_sort(m_cells.begin() + m_cellsOfLine[line],
                         m_cells.begin() + m_cellsOfLine[line + 1], byColumn);
}

void TVmAbstractExportFilter::StorePage() {}

void TVmAbstractExportFilter::NumberColumns()
{
    m_columnTotal = NumberPositionsOf(m_entries, &TTextEntry::X, &TTextEntry::Column);
}

void TVmAbstractExportFilter::NumberLines()
{
    m_lineTotal = NumberPositionsOf(m_entries, &TTextEntry::Y, &TTextEntry::Line);
}

TVmAbstractExportFilter::Cell TVmAbstractExportFilter::CellAt(int line, int column) const
{
    if (line < 1 || size_t(line) + 1 >= m_cellsOfLine.size())
        return {};
    const auto first = m_cells.begin() + m_cellsOfLine[size_t(line)];
    const auto last = m_cells.begin() + m_cellsOfLine[size_t(line) + 1];
    const auto it = std::lower_bound(first, last, column, [this](int entry, int value) {
        return m_entries[size_t(entry)].Column < value;
    });
    if (it == last || m_entries[size_t(*it)].Column != column)
        return {};
    const TTextEntry& entry = m_entries[size_t(*it)];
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
