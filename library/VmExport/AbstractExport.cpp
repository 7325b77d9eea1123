#include "library/VmExport/VmAbstractExportFilter.h"
#include "library/VmExport/VmExport_p.h"

#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/LengthUnits.h"


#include <algorithm>

namespace {

// Collected output goes to the stream in pieces of about this size, and at least once a page.
constexpr qsizetype kFlushSize = 64 * 1024;

}  // namespace

TVmAbstractExportFilter::TVmAbstractExportFilter(const QString& fileName)
    : TVmExportFilter(fileName),
      m_texts(std::make_unique<VmPageTexts>()),
      m_columns(std::make_unique<TVmPositions>()),
      m_memoryBudget(VmPageTexts::DefaultMemoryBudget)
{
}

void TVmAbstractExportFilter::SetMemoryBudget(qint64 bytes)
{
    m_memoryBudget = bytes;
    m_texts->SetMemoryBudget(bytes);
}

bool TVmAbstractExportFilter::PageSpilled() const
{
    return m_texts->Spilled();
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
    m_output = m_file->Device();
}

void TVmAbstractExportFilter::CloseStream()
{
    std::unique_ptr<TVmExportFile> file = std::move(m_file);
    if (file && m_output == file->Device())
        m_output = nullptr;
    if (file)
        file->Commit();
}

void TVmAbstractExportFilter::BeginExport(int pageWidth, int pageLength,
                                          const vp::FontSpec& font)
{
    // Whatever a failed earlier run left unwritten does not belong to this file.
    m_pending.clear();
    CreateStream(TargetFile());
    ClearPage();
    m_baseFont = font;
    m_cellWidth = vp::units::PointsToTenthsMM<long double>(font.size);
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
    // Every text counts for the columns, also one on no line.
    m_columns->AddPosition(x);
    m_texts->Add(TTextEntry{text, x, y, alignment, font, m_placedValue ? *m_placedValue : QVariant()});
}

void TVmAbstractExportFilter::PlaceValue(long double x, long double y, const vp::FontSpec& font,
                                         const QColor& background, TAlignment alignment,
                                         const QString& text, const QVariant& value)
{
    // Through PlaceText, so that a filter that overrides it still sees every text; the base's
    // PlaceText keeps the value with it.
    m_placedValue = &value;
    struct Reset {
        const QVariant*& slot;
        ~Reset() { slot = nullptr; }
    } reset{m_placedValue};
    PlaceText(x, y, font, background, alignment, text);
}

void TVmAbstractExportFilter::ClearPage()
{
    m_texts->Clear();
    m_columns = std::make_unique<TVmPositions>();
    m_cellLine = 0;
    m_cellTexts = nullptr;
    m_cellColumns.clear();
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

void TVmAbstractExportFilter::AbandonExport()
{
    ClearPage();
    m_pending.clear();
    if (m_file && m_output == m_file->Device())
        m_output = nullptr;
    m_file.reset();
    TVmExportFilter::AbandonExport();
}

void TVmAbstractExportFilter::ProcessPage()
{
    m_pageProcessed = true;
    NumberColumns();
    NumberLines();
    m_cellLine = 0;
    StorePage();
}

void TVmAbstractExportFilter::StorePage() {}

void TVmAbstractExportFilter::NumberColumns()
{
    m_columns->NumberPositions();
    m_columnTotal = 0;
    for (const TVmPositionEntry& entry : m_columns->Entries())
        m_columnTotal = std::max(m_columnTotal, entry.Number);
}

void TVmAbstractExportFilter::NumberLines()
{
    m_lineTotal = m_texts->Finish();
}

TVmAbstractExportFilter::Cell TVmAbstractExportFilter::CellAt(int line, int column) const
{
    if (!m_pageProcessed || line < 1 || line > m_lineTotal)
        return {};
    if (line != m_cellLine) {
        m_cellTexts = &m_texts->Line(line);
        m_cellColumns.clear();
        for (int i = 0; i < int(m_cellTexts->size()); ++i)
            if (const int n = m_columns->FindNumber((*m_cellTexts)[size_t(i)].X); n > 0)
                m_cellColumns.emplace_back(n, i);
        // Stable: the first text received in a cell comes first.
        std::stable_sort(m_cellColumns.begin(), m_cellColumns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_cellLine = line;
    }
    const auto it = std::lower_bound(m_cellColumns.begin(), m_cellColumns.end(), column,
                                     [](const auto& cell, int value) { return cell.first < value; });
    if (it == m_cellColumns.end() || it->first != column)
        return {};
    const TTextEntry& entry = (*m_cellTexts)[size_t(it->second)];
    return {entry.Text, &entry.Font, entry.Value};
}

long double TVmAbstractExportFilter::ColumnPosition(int column) const
{
    for (const TVmPositionEntry& entry : m_columns->Entries())
        if (entry.Number == column)
            return entry.ExactValue;
    return 0;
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
