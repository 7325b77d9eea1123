#pragma once

#include "library/VmExport/VmAbstractExportFilter.h"

#include <QString>

#include <map>
#include <memory>
#include <tuple>

class TVmExportFile;
class QTemporaryDir;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An Excel workbook (XLSX). The cells are those of the CSV export (same column and line
// numbering); a text that shows a number or a date from a field or an expression is stored as
// that number or date, with a number format that looks like the printed text (decimals,
// thousands separators, text before and after), so a spreadsheet can compute with it. Bold,
// italic, underline and colour come from the text's font; column widths from the distance
// between the columns' positions on the page.
//
// The whole report goes to one worksheet, its pages one below the other, or, with SheetPerPage,
// each page to a worksheet of its own. A worksheet that reaches the format's limit of 1,048,576
// rows goes on in a new one. Rows are written as the pages are closed, in libxlsxwriter's
// constant-memory mode: memory does not grow with the report.
class TVmXLSXWorkbookFilter : public TVmAbstractExportFilter {
public:
    // Takes SheetPerPage from VmXlsxSheetPerPage().
    explicit TVmXLSXWorkbookFilter(const QString& fileName);
    ~TVmXLSXWorkbookFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    void BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font) override;
    void OpenPage() override;
    void AbandonExport() override;
    void CreateStream(const QString& fileName) override;
    void CloseStream() override;
    void StorePage() override;

    bool SheetPerPage() const { return m_sheetPerPage; }
    void SetSheetPerPage(bool on) { m_sheetPerPage = on; }

    // The row limit of a worksheet; lower only to test the overflow into the next one.
    int RowsPerSheet() const { return m_rowsPerSheet; }
    void SetRowsPerSheet(int rows);

private:
    struct Style {
        bool bold = false, italic = false, underline = false, strikeOut = false;
        unsigned rgb = 0;
        QString numberFormat;
        bool operator==(const Style&) const = default;
        bool operator<(const Style& o) const
        {
            return std::tie(bold, italic, underline, strikeOut, rgb, numberFormat) <
                   std::tie(o.bold, o.italic, o.underline, o.strikeOut, o.rgb, o.numberFormat);
        }
    };
    lxw_format* Format(const Style& style);
    // A worksheet for the report or the page; `continued` when the last one is full.
    void NewSheet(bool continued);
    void SetColumnWidths();
    void WriteCell(int row, int column, const Cell& cell);
    void DropWorkbook();

    bool m_sheetPerPage = false;
    int m_rowsPerSheet;
    std::unique_ptr<TVmExportFile> m_file;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_bookPath;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    int m_sheets = 0;
    int m_part = 0;          // the current worksheet's number among those of its report or page
    int m_nextRow = 0;       // next free row of the current worksheet, from 0
    int m_widthsSet = 0;     // columns of the current worksheet that have their width
    int m_page = 0;          // pages opened; the page start before the first page is 0
    std::map<Style, lxw_format*> m_formats;
};

// Whether new XLSX filters give every page its own worksheet: one value shared by all XLSX
// filter components. Off until a component turns it on.
bool VmXlsxSheetPerPage();
void SetVmXlsxSheetPerPage(bool on);
