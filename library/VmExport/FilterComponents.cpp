/*
 * Component wrappers that make an export filter available for as long as they exist: each
 * constructor adds a filter class to the shared export filter library, and each destructor removes
 * it. The CSV and XLSX components expose settings held in process-wide functions, so their getters
 * and setters read and write that shared state rather than anything in the component, and every
 * instance sees the same values. Constructing the CSV component resets the separator to a comma
 * and formula quoting to off; constructing the XLSX component turns sheet-per-page off.
 */
#include "library/VmExport/VmCSVFilter.h"
#include "library/VmExport/VmHTMLFilter.h"
#include "library/VmExport/VmTextFilter.h"
#include "library/VmExport/VmXLSXFilter.h"

#include "library/VmExport/VmAsciiExportFilter.h"
#include "library/VmExport/VmCommaSeparatedFilter.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "library/VmExport/VmHTMLDocumentFilter.h"
#include "library/VmExport/VmXLSXWorkbookFilter.h"

TVmTextFilter::TVmTextFilter(vp::Component* owner) : vp::Component(owner)
{
    ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmAsciiExportFilter>);
}

TVmTextFilter::~TVmTextFilter()
{
    ExportFilterLibrary().RemoveFilter(VmExportFilterClass<TVmAsciiExportFilter>);
}

TVmCSVFilter::TVmCSVFilter(vp::Component* owner) : vp::Component(owner)
{
    ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmCommaSeparatedFilter>);
    // Resets the shared settings, so a CSV component created later overrides what an earlier one
    // set.
    SetVmCsvSeparator(QLatin1Char(','));
    SetVmCsvFormulasAsText(false);
}

TVmCSVFilter::~TVmCSVFilter()
{
    ExportFilterLibrary().RemoveFilter(VmExportFilterClass<TVmCommaSeparatedFilter>);
}

QChar TVmCSVFilter::Separator() const
{
    return VmCsvSeparator();
}

void TVmCSVFilter::SetSeparator(QChar separator)
{
    // A comma-separated filter reads the separator each time it stores a page.
    SetVmCsvSeparator(separator);
}

bool TVmCSVFilter::FormulasAsText() const
{
    return VmCsvFormulasAsText();
}

void TVmCSVFilter::SetFormulasAsText(bool on)
{
    // A comma-separated filter copies this flag when it is constructed, so a change reaches only
    // filters created afterwards.
    SetVmCsvFormulasAsText(on);
}

TVmHTMLFilter::TVmHTMLFilter(vp::Component* owner) : vp::Component(owner)
{
    ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmHTMLDocumentFilter>);
}

TVmHTMLFilter::~TVmHTMLFilter()
{
    ExportFilterLibrary().RemoveFilter(VmExportFilterClass<TVmHTMLDocumentFilter>);
}

TVmXLSXFilter::TVmXLSXFilter(vp::Component* owner) : vp::Component(owner)
{
    ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmXLSXWorkbookFilter>);
    SetVmXlsxSheetPerPage(false);
}

TVmXLSXFilter::~TVmXLSXFilter()
{
    ExportFilterLibrary().RemoveFilter(VmExportFilterClass<TVmXLSXWorkbookFilter>);
}

bool TVmXLSXFilter::SheetPerPage() const
{
    return VmXlsxSheetPerPage();
}

void TVmXLSXFilter::SetSheetPerPage(bool on)
{
    SetVmXlsxSheetPerPage(on);
}
