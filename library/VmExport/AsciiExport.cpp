#include "library/VmExport/VmAsciiExportFilter.h"
#include "library/VmExport/VmExport_p.h"

#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/LengthUnits.h"


#include <algorithm>
#include <cmath>

namespace {

// Ratio of the font size to the width of one character column.
constexpr long double kColumnsPerCell = 1.7L;
// No text file row is wider than this, whatever the font and page size claim: it keeps a
// malformed position from padding a row with millions of blanks.
constexpr long long kMaxColumns = 10000;

// A font size of 0 or less has no height to measure rows by; it stands for the usual 10 points.
long double RowHeightOf(const vp::FontSpec& font)
{
    const long double points = font.size > 0 ? font.size : 10.0L;
    return vp::units::PointsToTenthsMM(points);
}

// Rounds a quotient that may be huge or not a number into the range rows and columns live in.
long long RoundBounded(long double value)
{
    if (!(value > -1e15L))
        return -1000000000000000LL;
    if (!(value < 1e15L))
        return 1000000000000000LL;
    return vp::RoundHalfEven(value);
}

}  // namespace

TVmAsciiExportFilter::TVmAsciiExportFilter(const QString& fileName) : TVmExportFilter(fileName) {}

TVmAsciiExportFilter::~TVmAsciiExportFilter() = default;

QString TVmAsciiExportFilter::FilterDescription() const
{
    return Vm3Const().export_.TextDescription;
}

QString TVmAsciiExportFilter::FilterExtension() const
{
    return QStringLiteral("TXT");
}

QString TVmAsciiExportFilter::FilterName() const
{
    return Vm3Const().export_.TextName;
}

void TVmAsciiExportFilter::BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font)
{
    m_file = VmCreateExportFile(TargetFile());
    m_rowHeight = RowHeightOf(font);
    m_cellWidth = m_rowHeight;
    m_rowCount = std::max(0LL, RoundBounded(pageLength / m_rowHeight));
    // A text that starts beyond the paper's right edge is as invisible as one below its foot.
    m_columnLimit = std::clamp(RoundBounded(pageWidth / m_cellWidth * kColumnsPerCell), 0LL,
                               kMaxColumns);
    m_rows.clear();
    TVmExportFilter::BeginExport(pageWidth, pageLength, font);
}

void TVmAsciiExportFilter::OpenPage()
{
    m_rows.clear();
}

void TVmAsciiExportFilter::PlaceText(long double x, long double y, const vp::FontSpec&,
                                     const QColor&, TAlignment alignment, const QString& text)
{
    if (!(m_rowHeight > 0))
        return;
    const long long row = RoundBounded(y / m_rowHeight);
    if (row < 0 || row >= m_rowCount)
        return;

    // Columns count characters, not UTF-16 units.
    const QList<uint> chars = text.toUcs4();
    const std::u32string piece(chars.begin(), chars.end());
    long double u = x / m_cellWidth * kColumnsPerCell;
    if (std::isnan(u))
        return;
    if (alignment == taRightJustify)
        u -= piece.size();
    // Every start left of the first column means the first column: bounding u keeps it exact.
    u = std::max(u, -1.0L);
    const long long k = RoundBounded(u);
    if (k > m_columnLimit)
        return;

    std::u32string& s = m_rows[row];
    if (u > s.size()) {
        const long long blanks = k - (long long)s.size();
        if (blanks > 0)
            s.append(size_t(blanks), U' ');
    }
    if (k >= 1 && k <= (long long)s.size())
        s.erase(size_t(k - 1), piece.size());
    if (k < 1)
        s.insert(0, piece);
    else if (k > (long long)s.size())
        s.append(piece);
    else
        s.insert(size_t(k - 1), piece);
}

void TVmAsciiExportFilter::ClosePage()
{
    if (!m_file)
        return;
    QByteArray page;
    for (const auto& [row, chars] : m_rows) {
        if (chars.empty())
            continue;
        page += QString::fromUcs4(chars.data(), qsizetype(chars.size())).toUtf8();
        page += "\r\n";
    }
    VmWriteExport(*m_file->Device(), page, TargetFile());
}

void TVmAsciiExportFilter::EndExport()
{
    // Released first, so that a failing close leaves nothing open behind the error.
    std::unique_ptr<TVmExportFile> file = std::move(m_file);
    TVmExportFilter::EndExport();
    if (file)
        file->Commit();
}

void TVmAsciiExportFilter::AbandonExport()
{
    m_rows.clear();
    m_file.reset();
    TVmExportFilter::AbandonExport();
}
