#pragma once

// Text, CSV and HTML export, and the components that offer them in the save dialog of every
// preview while they exist.

#include "Component.h"
#include "ExportFilter.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QBuffer;
class QFile;
class QIODevice;

// ---------------------------------------------------------------------------------------------
// Text export
// ---------------------------------------------------------------------------------------------

// Writes each page as lines of characters: every text lands in the row and column that its
// position on the paper falls in, later texts overwrite earlier ones where they overlap, and
// only the non-empty rows of a page are written (UTF-8, CR LF). The character cell follows the
// report font: a row is one font size high, a column 1/1.7 of it wide.
class TVmAsciiExportFilter : public TVmExportFilter {
public:
    explicit TVmAsciiExportFilter(const QString& fileName);
    ~TVmAsciiExportFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    void BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font) override;
    void ClosePage() override;
    void EndExport() override;
    void OpenPage() override;
    void PlaceText(long double x, long double y, const vp::FontSpec& font,
                   const QColor& background, TAlignment alignment, const QString& text) override;

    // Rows of a page that are written; texts on other rows are dropped.
    long long RowCount() const { return m_rowCount; }
    long double RowHeight() const { return m_rowHeight; }
    long double CellWidth() const { return m_cellWidth; }

private:
    std::unique_ptr<QFile> m_file;
    // Only rows that received a text are held, so a tall page with a small font costs nothing.
    std::map<long long, std::u32string> m_rows;
    long double m_cellWidth = 0;
    long double m_rowHeight = 0;
    long long m_rowCount = 0;
    long long m_columnLimit = 0;
};

// ---------------------------------------------------------------------------------------------
// Table export: CSV and HTML
// ---------------------------------------------------------------------------------------------

// One placed text of the current page.
struct TTextEntry {
    QString Text;
    long double X = 0;  // 0.1 mm, as received
    long double Y = 0;
    TAlignment Alignment = taLeftJustify;
    vp::FontSpec Font;
};

struct TVmPositionEntry {
    long double ExactValue = 0;  // the first position seen (0.1 mm)
    int Number = 0;              // rank among the positions, 1-based; 0 while unnumbered
    int Clients = 1;             // texts sharing the position
    bool Numbered = false;
};

// Turns the distinct positions of a page into ranks: positions that round to the same whole
// 0.1 mm are one position, numbered in ascending order from 1. Positions of 0 or less get no
// number; there is no upper bound, as a continuous page has no bottom.
class TVmPositions {
public:
    // Accepts positions until NumberPositions.
    void AddPosition(long double value);
    void NumberPositions();
    // The number of the position `value` rounds to; 0 when it has none.
    int FindNumber(long double value) const;

    bool Updating() const { return m_updating; }
    const std::vector<TVmPositionEntry>& Entries() const { return m_entries; }

private:
    std::vector<TVmPositionEntry> m_entries;
    // Rounded position to its entry: lookups never walk the list.
    std::unordered_map<long double, int> m_index;
    bool m_updating = true;
};

class VmPageTexts;

// Collects the texts of a page, numbers their distinct horizontal positions as columns and
// their distinct vertical positions as lines, and lets StorePage write the page as a grid of
// LineTotal lines by ColumnTotal columns. Output is UTF-8.
//
// Memory stays bounded however long a page is (the HTML export's continuous page is as long as
// the report): beyond MemoryBudget, the page's texts go to a private temporary file in sorted
// runs and are read back line by line while the page is stored. Only the distinct column
// positions and the fonts are held whole; both are bounded by the page's width and design, not
// by its length.
class TVmAbstractExportFilter : public TVmExportFilter {
public:
    explicit TVmAbstractExportFilter(const QString& fileName);
    ~TVmAbstractExportFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    void BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font) override;
    void ClosePage() override;
    void EndExport() override;
    void OpenPage() override;
    void PlaceText(long double x, long double y, const vp::FontSpec& font,
                   const QColor& background, TAlignment alignment, const QString& text) override;

    // Opens the output: the base creates (or empties) the file.
    virtual void CreateStream(const QString& fileName);
    virtual void CloseStream();
    // Numbers columns and lines, then stores the page.
    virtual void ProcessPage();
    virtual void StorePage();

    struct Cell {
        QString Text;
        const vp::FontSpec* Font = nullptr;  // none for an empty cell; valid until the next call
    };
    // The first text received at that line and column of the processed page. Lines are read
    // from the page in order: asking for them in ascending order, as StorePage does, reads the
    // page once.
    Cell CellAt(int line, int column) const;

    // Bytes of a page's texts kept in memory before they go to a temporary file.
    qint64 MemoryBudget() const { return m_memoryBudget; }
    void SetMemoryBudget(qint64 bytes);
    // The current page's texts went to a temporary file.
    bool PageSpilled() const;

    int LineTotal() const { return m_lineTotal; }
    int ColumnTotal() const { return m_columnTotal; }
    bool PageProcessed() const { return m_pageProcessed; }
    const vp::FontSpec& BaseFont() const { return m_baseFont; }
    long double CellWidth() const { return m_cellWidth; }
    long double LineHeight() const { return m_lineHeight; }
    long double PageWidth() const { return m_pageWidth; }
    long double PageLength() const { return m_pageLength; }

protected:
    void WriteText(const QString& text);
    void WriteLine(const QString& text);
    // Hands what WriteText collected to the output stream.
    void FlushOutput();
    // Where CreateStream overrides direct the output; observed, not owned.
    void SetOutputStream(QIODevice* stream) { m_output = stream; }

private:
    void NumberColumns();
    void NumberLines();
    void ClearPage();

    std::unique_ptr<VmPageTexts> m_texts;
    std::unique_ptr<TVmPositions> m_columns;
    qint64 m_memoryBudget;
    // The line CellAt read last: its texts' columns, ordered by column and arrival, as indices
    // into the line's texts.
    mutable int m_cellLine = 0;
    mutable const std::vector<TTextEntry>* m_cellTexts = nullptr;
    mutable std::vector<std::pair<int, int>> m_cellColumns;
    std::unique_ptr<QFile> m_file;
    QIODevice* m_output = nullptr;
    QByteArray m_pending;
    vp::FontSpec m_baseFont;
    long double m_cellWidth = 0;
    long double m_lineHeight = 0;
    long double m_pageWidth = 0;
    long double m_pageLength = 0;
    int m_lineTotal = 0;
    int m_columnTotal = 0;
    bool m_pageProcessed = false;
};

// One line per table line, every cell quoted; quotes inside a text are doubled, so a text with
// quotes, separators or line breaks stays one cell. The separator is VmCsvSeparator().
class TVmCommaSeparatedFilter : public TVmAbstractExportFilter {
public:
    // Takes FormulasAsText from VmCsvFormulasAsText().
    explicit TVmCommaSeparatedFilter(const QString& fileName);

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    void StorePage() override;

    // When set, a cell whose text begins with =, +, -, @, a tab or a carriage return gets a
    // single quote in front, so that a spreadsheet shows it as text instead of running it as a
    // formula. Off: every text is written exactly as printed.
    bool FormulasAsText() const { return m_formulasAsText; }
    void SetFormulasAsText(bool on) { m_formulasAsText = on; }

private:
    bool m_formulasAsText = false;
};

// Whether new CSV filters write formula-like cells as text: one value shared by all CSV filter
// components, like the separator. Off until a component turns it on.
bool VmCsvFormulasAsText();
void SetVmCsvFormulasAsText(bool on);

// One HTML table per page; texts whose font differs from the report font get a FONT element.
// Wants the report as one continuous page. With an empty file name the document is written to
// memory and read back with MemoryDocument().
class TVmHTMLDocumentFilter : public TVmAbstractExportFilter {
public:
    explicit TVmHTMLDocumentFilter(const QString& fileName);
    ~TVmHTMLDocumentFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    bool ContinuousPage() const override;
    void CreateStream(const QString& fileName) override;
    void CloseStream() override;
    void StorePage() override;

    bool OwnsStream() const { return m_ownsStream; }
    // The document written so far when the filter writes to memory; empty otherwise.
    QByteArray MemoryDocument() const;

private:
    std::unique_ptr<QBuffer> m_memory;
    bool m_ownsStream = false;
};

// ---------------------------------------------------------------------------------------------
// Filter components
// ---------------------------------------------------------------------------------------------

// While one of these exists, its format is offered in the save dialog of every preview.
class TVmTextFilter : public vp::Component {
    Q_OBJECT

public:
    explicit TVmTextFilter(vp::Component* owner = nullptr);
    ~TVmTextFilter() override;
};

class TVmCSVFilter : public vp::Component {
    Q_OBJECT
    // No default: the separator is always stored with a design.
    Q_PROPERTY(QChar Separator READ Separator WRITE SetSeparator)
    Q_PROPERTY(bool FormulasAsText READ FormulasAsText WRITE SetFormulasAsText)

public:
    // Also resets the shared separator to "," and FormulasAsText to false.
    explicit TVmCSVFilter(vp::Component* owner = nullptr);
    ~TVmCSVFilter() override;

    // One value shared by all CSV filter components (VmCsvSeparator).
    QChar Separator() const;
    void SetSeparator(QChar separator);
    // One value shared by all CSV filter components (VmCsvFormulasAsText); default false.
    bool FormulasAsText() const;
    void SetFormulasAsText(bool on);
};

class TVmHTMLFilter : public vp::Component {
    Q_OBJECT

public:
    explicit TVmHTMLFilter(vp::Component* owner = nullptr);
    ~TVmHTMLFilter() override;
};
