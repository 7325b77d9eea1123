/*
 * Shared helpers for the example designs built in code. NewReport returns a report named Vellum1
 * with portrait Letter paper, Arial 10 and fixed printer settings. The band, text, query and data
 * source helpers name each component and link it to its owner, band or dataset. FinishReport is
 * called once every band is in place: it switches the units to inches and arranges the bands.
 */
#include "demo/examples/Examples_p.h"

#include "platform/data/Query.h"

namespace examples {

TVellum* NewReport(vp::Component* form)
{
    auto* report = new TVellum(form);
    // The same name that VmLoadExample looks up in a loaded design, so reports built here and
    // loaded reports are found in the same way.
    report->SetName(QStringLiteral("Vellum1"));
    // The designs carry their paper: without it a report takes the printer's or the locale's,
    // and an A4 machine would lay the Letter designs out on a longer, narrower sheet.
    TVmPage* page = report->Page();
    page->SetOrientation(poPortrait);
    page->SetPaperSize(TVmPaperSize::Letter);
    page->SetColumns(1);
    // Stored order: bottom margin, length, top margin, width, left, right margin, column space.
    page->SetValues({127, 2794, 127, 2159, 127, 127, 0});
    page->SyncControl();
    vp::FontSpec font;
    font.name = QStringLiteral("Arial");
    font.size = 10;
    report->Font()->SetSpec(font);
    report->SetOptions(TVellumOptions(FirstPageHeader | LastPageFooter));
    TVmPrinterSettings* printer = report->PrinterSettings();
    printer->SetCopies(1);
    printer->SetDuplex(false);
    printer->SetFirstPage(0);
    printer->SetLastPage(0);
    printer->SetOutputBin(TVmBin::Auto);
    report->SetPrintIfEmpty(true);
    report->SetSnapToGrid(true);
    report->SetZoom(100);
    return report;
}

void FinishReport(TVellum* report)
{
    // The units become inches only after every band and printable has been placed, and the bands
    // are arranged after that.
    report->SetUnits(TVmUnit::Inches);
    report->ArrangeBands();
}

TVmBand* NewBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type,
                 long double height)
{
    // The height passes through Px before it reaches vmbuild::AddBand, which takes native units.
    return vmbuild::AddBand(form, report, name, type, Px(height));
}

TVmDBText* NewDBText(vp::Component* form, TVmCustomBand* band, const char* name, long double left,
                     long double top, long double width, long double height, vp::DataSet* dataSet,
                     const char* field, TAlignment alignment, bool autoSize)
{
    auto* text = NewPrintable<TVmDBText>(form, band, name, left, top, width, height, alignment, autoSize);
    text->SetDataSet(dataSet);
    text->SetDataField(QString::fromLatin1(field));
    return text;
}

vp::Query* NewQuery(vp::Component* form, const char* name, const QStringList& sql)
{
    auto* query = new vp::Query(form);
    query->SetName(QString::fromLatin1(name));
    // Every query built here reads the DBDEMOS database, the same database as the customer table
    // in BasicMD.
    query->SetDatabaseName(QStringLiteral("DBDEMOS"));
    query->SetSQL(sql);
    return query;
}

vp::DataSource* NewDataSource(vp::Component* form, const char* name, vp::DataSet* dataSet)
{
    auto* source = new vp::DataSource(form);
    source->SetName(QString::fromLatin1(name));
    source->SetDataSet(dataSet);
    return source;
}

vp::FieldDef Field(const char* name, vp::FieldKind kind, int size)
{
    vp::FieldDef def;
    def.name = QString::fromLatin1(name);
    def.kind = kind;
    def.size = size;
    return def;
}

}  // namespace examples
