/*
 * Writes each processed page as an HTML table, with one row per line and one cell per column of
 * the abstract export filter's grid. A cell's text is escaped, and it is wrapped in a FONT tag
 * only when its colour or whole point size differs from the export's base font; the size is given
 * as a step relative to the base size. The document goes to a file through the base class or, when
 * the file name is empty, into an in-memory buffer that MemoryDocument returns. In both cases a
 * UTF-8 charset line opens the document.
 */
#include "library/VmExport/VmHTMLDocumentFilter.h"

#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QBuffer>

#include <cmath>

namespace {

int WholePoints(double size)
{
    // Negative sizes count by their magnitude; values of a million or more, and NaN, are capped at
    // 1000000 so the int conversion stays in range. For example, 10.5 rounds half-even to 10.
    const double points = std::fabs(size);
    return points < 1e6 ? int(vp::RoundHalfEven(points)) : 1000000;
}

// The steps of HTML's relative font sizes that a point size belongs to (6 is never used).
int SizeIndex(int points)
{
    if (points <= 8)
        return 0;
    if (points <= 10)
        return 1;
    if (points <= 12)
        return 2;
    if (points <= 14)
        return 3;
    if (points <= 18)
        return 4;
    if (points <= 24)
        return 5;
    return 7;
}

QString HexColor(const QColor& color)
{
    // Each channel becomes two hex digits, upper-cased together: red 255, green 0 and blue 16 give
    // FF0010.
    return QStringLiteral("%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Only &, < and > are replaced, which is enough for the element content where these texts
        // are always placed.
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

}  // namespace

TVmHTMLDocumentFilter::TVmHTMLDocumentFilter(const QString& fileName)
    : TVmAbstractExportFilter(fileName)
{
}

TVmHTMLDocumentFilter::~TVmHTMLDocumentFilter() = default;

QString TVmHTMLDocumentFilter::FilterDescription() const
{
    return Vm3Const().export_.HtmlDescription;
}

QString TVmHTMLDocumentFilter::FilterExtension() const
{
    return QStringLiteral("HTM");
}

QString TVmHTMLDocumentFilter::FilterName() const
{
    return Vm3Const().export_.HtmlName;
}

bool TVmHTMLDocumentFilter::ContinuousPage() const
{
    return true;
}

void TVmHTMLDocumentFilter::CreateStream(const QString& fileName)
{
    // An empty name means an in-memory document that the filter does not own as a file, so
    // CloseStream leaves it open and MemoryDocument can read it after the export.
    if (fileName.isEmpty()) {
        m_ownsStream = false;
        m_memory = std::make_unique<QBuffer>();
        m_memory->open(QIODevice::WriteOnly);
        SetOutputStream(m_memory.get());
    } else {
        m_ownsStream = true;
        TVmAbstractExportFilter::CreateStream(fileName);
    }
    // The texts are written as UTF-8; without this a browser guesses the encoding.
    WriteLine(QStringLiteral("<meta charset=\"utf-8\">"));
}

void TVmHTMLDocumentFilter::CloseStream()
{
    // Only a file opened through the base class is committed.
    if (m_ownsStream)
        TVmAbstractExportFilter::CloseStream();
}

QByteArray TVmHTMLDocumentFilter::MemoryDocument() const
{
    return m_memory ? m_memory->data() : QByteArray();
}

void TVmHTMLDocumentFilter::StorePage()
{
    // The table tags are written without line breaks, and each row is written as one line.
    WriteText(QStringLiteral("<TABLE WIDTH=100% CELLPADDING=2 BORDER=0>"));
    const vp::FontSpec& base = BaseFont();
    const int basePoints = WholePoints(base.size);
    QString row;
    for (int line = 1; line <= LineTotal(); ++line) {
        row = QStringLiteral("<TR>");
        for (int column = 1; column <= ColumnTotal(); ++column) {
            const Cell cell = CellAt(line, column);
            QString text = Escaped(cell.Text);
            // An empty cell still gets an empty TD, which keeps the columns aligned; Font is
            // dereferenced only for cells that have text.
            if (!text.isEmpty()) {
                QString attributes;
                // Colours are compared as RGB values, and a colour attribute is added only when
                // the cell's colour differs from the base colour.
                if (cell.Font->color.rgb() != base.color.rgb())
                    attributes = QStringLiteral("COLOR=\"#") + HexColor(cell.Font->color) +
                                 QLatin1Char('"');
                const int points = WholePoints(cell.Font->size);
                if (points != basePoints) {
                    // A base of 10 points (step 1) and a 20-point cell (step 5) give SIZE=+4; two
                    // sizes in the same step, such as 11 and 12, give SIZE=+0.
                    const int relative = SizeIndex(points) - SizeIndex(basePoints);
                    attributes += QStringLiteral(" SIZE=") +
                                  (relative < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                                  QString::number(std::abs(relative));
                }
                if (!attributes.isEmpty())
                    text = QStringLiteral("<FONT ") + attributes + QLatin1Char('>') + text +
                           QStringLiteral("</FONT>");
            }
            row += QStringLiteral("<TD>") + text + QStringLiteral("</TD>");
        }
        row += QStringLiteral("</TR>");
        // One line of output for each grid line, including lines whose cells are all empty.
        WriteLine(row);
    }
    WriteText(QStringLiteral("</TABLE>"));
}
