#pragma once

// Export filters: the calls a filter receives while a report is written to a file instead of
// pages.
//
// One export run calls, in this order: BeginExport once; ClosePage then OpenPage at every page
// start (the first page start too, so a ClosePage without texts comes first); PlaceText for
// every laid-out line; at the end of a run that was not cancelled ClosePage for the last page;
// then EndExport. A run that is cancelled or fails calls AbandonExport instead of EndExport:
// the filter then drops what it wrote, and a target file that existed before stays as it was.
//
// A filter whose DrawsPages answers true is also handed every finished page, drawn as the
// preview shows it, through ExportPage: after that page's texts and before EndExport.

#include "platform/core/Alignment.h"
#include "platform/gui/Font.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <memory>

class TVmPrinter;
class TCustomVellum;

namespace vp {
class Metafile;
}

class TVmExportFilter {
public:
    // Stores the target; nothing is opened before BeginExport.
    explicit TVmExportFilter(const QString& fileName);
    virtual ~TVmExportFilter();
    TVmExportFilter(const TVmExportFilter&) = delete;
    TVmExportFilter& operator=(const TVmExportFilter&) = delete;

    virtual QString FilterDescription() const;
    // File extension without the dot.
    virtual QString FilterExtension() const;
    // The name the save dialog shows.
    virtual QString FilterName() const;
    virtual QString FilterVendor() const;
    // True asks the engine to lay the report out as one endless page.
    virtual bool ContinuousPage() const;
    // Page width and length in 0.1 mm; the report font.
    virtual void BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font);
    virtual void ClosePage();
    virtual void EndExport();
    // Ends the export without a result. The base only ends the export; filters that write a
    // file discard it here.
    virtual void AbandonExport();
    virtual void OpenPage();
    // X and Y in 0.1 mm from the paper's top-left corner: X is the alignment's anchor (left end,
    // right end or centre of the line), Y the top of the line.
    virtual void PlaceText(long double x, long double y, const vp::FontSpec& font,
                           const QColor& background, TAlignment alignment, const QString& text);
    // A text that shows one number or date: `value` holds it (a double, or a QDate, QTime or
    // QDateTime) for filters that store values rather than texts. The base places the text.
    virtual void PlaceValue(long double x, long double y, const vp::FontSpec& font,
                            const QColor& background, TAlignment alignment, const QString& text,
                            const QVariant& value);
    // True asks the engine to draw the pages of the export run and pass each to ExportPage;
    // the texts only are cheaper, so the base answers false.
    virtual bool DrawsPages() const;
    // A finished page, recorded at 96 pixels per inch at its paper's size and orientation.
    virtual void ExportPage(const vp::Metafile& page);

    TVmPrinter* SourceDevice() const { return m_sourceDevice; }
    void SetSourceDevice(TVmPrinter* device) { m_sourceDevice = device; }
    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report) { m_ownerReport = report; }
    // The report's title, set by the engine with OwnerReport, for formats that carry one.
    const QString& DocumentTitle() const { return m_documentTitle; }
    void SetDocumentTitle(const QString& title) { m_documentTitle = title; }
    bool ExportActive() const { return m_exportActive; }
    const QString& TargetFile() const { return m_targetFile; }

private:
    TVmPrinter* m_sourceDevice = nullptr;
    TCustomVellum* m_ownerReport = nullptr;
    bool m_exportActive = false;
    QString m_targetFile;
    QString m_documentTitle;
};

// A filter class: creates an instance for a target file. Two references are equal exactly when
// they name the same class, so a reference can be compared like a class.
using TVmExportFilterClass = std::unique_ptr<TVmExportFilter> (*)(const QString& fileName);

template <class Filter>
std::unique_ptr<TVmExportFilter> VmCreateExportFilter(const QString& fileName)
{
    return std::make_unique<Filter>(fileName);
}

// The class reference of a filter class: `VmExportFilterClass<TVmCommaSeparatedFilter>`.
template <class Filter>
inline constexpr TVmExportFilterClass VmExportFilterClass = &VmCreateExportFilter<Filter>;
