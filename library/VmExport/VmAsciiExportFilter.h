#pragma once

#include "library/VmPrntr/VmExportFilter.h"

#include <QColor>
#include <QString>

#include <map>
#include <memory>
#include <string>

class TVmExportFile;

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
    void AbandonExport() override;
    void OpenPage() override;
    void PlaceText(long double x, long double y, const vp::FontSpec& font,
                   const QColor& background, TAlignment alignment, const QString& text) override;

    // Rows of a page that are written; texts on other rows are dropped.
    long long RowCount() const { return m_rowCount; }
    long double RowHeight() const { return m_rowHeight; }
    long double CellWidth() const { return m_cellWidth; }

private:
    std::unique_ptr<TVmExportFile> m_file;
    // Only rows that received a text are held, so a tall page with a small font costs nothing.
    std::map<long long, std::u32string> m_rows;
    long double m_cellWidth = 0;
    long double m_rowHeight = 0;
    long long m_rowCount = 0;
    long long m_columnLimit = 0;
};
