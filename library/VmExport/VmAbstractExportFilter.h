#pragma once

#include "library/VmPrntr/VmExportFilter.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

class TVmExportFile;
class QIODevice;
class TVmPositions;
class VmPageTexts;
struct TTextEntry;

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
    void AbandonExport() override;
    void OpenPage() override;
    void PlaceText(long double x, long double y, const vp::FontSpec& font,
                   const QColor& background, TAlignment alignment, const QString& text) override;
    // Keeps the value with the text (CellAt hands both out); the text goes through PlaceText.
    void PlaceValue(long double x, long double y, const vp::FontSpec& font,
                    const QColor& background, TAlignment alignment, const QString& text,
                    const QVariant& value) override;

    // Opens the output: the base creates (or empties) the file.
    virtual void CreateStream(const QString& fileName);
    virtual void CloseStream();
    // Numbers columns and lines, then stores the page.
    virtual void ProcessPage();
    virtual void StorePage();

    struct Cell {
        QString Text;
        const vp::FontSpec* Font = nullptr;  // none for an empty cell; valid until the next call
        QVariant Value;                      // the number or date the text shows, if any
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

    // Where the texts of a column of the processed page stand: the first position seen for it
    // (0.1 mm), 0 for a column the page does not have.
    long double ColumnPosition(int column) const;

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
    std::unique_ptr<TVmExportFile> m_file;
    QIODevice* m_output = nullptr;
    QByteArray m_pending;
    const QVariant* m_placedValue = nullptr;  // the value of the text PlaceValue is placing
    vp::FontSpec m_baseFont;
    long double m_cellWidth = 0;
    long double m_lineHeight = 0;
    long double m_pageWidth = 0;
    long double m_pageLength = 0;
    int m_lineTotal = 0;
    int m_columnTotal = 0;
    bool m_pageProcessed = false;
};
