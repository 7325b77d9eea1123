#include "VmExport.h"

#include "Vm3Const.h"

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
