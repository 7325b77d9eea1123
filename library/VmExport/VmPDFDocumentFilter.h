#pragma once

#include "library/VmPrntr/VmExportFilter.h"

#include <QString>

#include <memory>

class QFileDevice;

namespace vp {
class PdfPageWriter;
}

// The report as a PDF document: the pages the preview shows, as vector drawing with the text
// searchable in embedded font subsets, each sheet at its page's paper size and orientation,
// titled with the report's ReportTitle. Pages are written as the run finishes them; the filter
// keeps none. The file appears only when the export ends well (a cancelled or failed export
// leaves a file that existed before as it was).
class TVmPDFDocumentFilter : public TVmExportFilter {
public:
    explicit TVmPDFDocumentFilter(const QString& fileName);
    ~TVmPDFDocumentFilter() override;

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    bool DrawsPages() const override;
    void BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font) override;
    void ExportPage(const vp::Metafile& page) override;
    // A report without pages still makes a valid document: one blank sheet of the report's
    // paper.
    void EndExport() override;
    void AbandonExport() override;

    // Pages of the report written to the document by the last export (an empty report's blank
    // sheet is none).
    int PagesWritten() const;

private:
    void Discard();

    std::unique_ptr<QFileDevice> m_file;
    std::unique_ptr<vp::PdfPageWriter> m_writer;
    // The report's paper in 0.1 mm, for the blank sheet of an empty report.
    int m_pageWidth = 0;
    int m_pageLength = 0;
    int m_pagesWritten = 0;
};
