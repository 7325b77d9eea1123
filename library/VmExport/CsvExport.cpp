#include "library/VmExport/VmCommaSeparatedFilter.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"

#include <atomic>

namespace {

// Written by the filter components on the user-interface thread, read when a filter is made.
std::atomic<bool> g_formulasAsText{false};

// Spreadsheets run a cell that starts with one of these as a formula (tab and carriage return
// are skipped by some before they look).
bool LooksLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool VmCsvFormulasAsText()
{
    return g_formulasAsText.load(std::memory_order_relaxed);
}

void SetVmCsvFormulasAsText(bool on)
{
    g_formulasAsText.store(on, std::memory_order_relaxed);
}

TVmCommaSeparatedFilter::TVmCommaSeparatedFilter(const QString& fileName)
    : TVmAbstractExportFilter(fileName), m_formulasAsText(VmCsvFormulasAsText())
{
}

QString TVmCommaSeparatedFilter::FilterDescription() const
{
    return Vm3Const().export_.CsvDescription;
}

QString TVmCommaSeparatedFilter::FilterExtension() const
{
    return QStringLiteral("CSV");
}

QString TVmCommaSeparatedFilter::FilterName() const
{
    return Vm3Const().export_.CsvName;
}

void TVmCommaSeparatedFilter::StorePage()
{
    if (LineTotal() <= 0)
        return;
    const QChar separator = VmCsvSeparator();
    const QString quote = QStringLiteral("\"");
    const QString doubledQuote = QStringLiteral("\"\"");
    QString row;
    for (int line = 1; line <= LineTotal(); ++line) {
        row.clear();
        for (int column = 1; column <= ColumnTotal(); ++column) {
            QString text = CellAt(line, column).Text;
            // The quote goes inside the cell's quotes: spreadsheets drop it and show the text.
            if (m_formulasAsText && LooksLikeFormula(text))
                text.prepend(QLatin1Char('\''));
            // Doubled quotes keep a text with quotes, separators or line breaks in one cell.
            text.replace(quote, doubledQuote);
            row += quote + text + quote;
            if (column == ColumnTotal())
                row += QStringLiteral("\r\n");
            else
                row += separator;
        }
        WriteText(row);
    }
}
