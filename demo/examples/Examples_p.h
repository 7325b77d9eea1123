#pragma once

// Building blocks the example builders share: the report settings every example design has in
// common and the placement of bands and printables in design pixels.

#include "platform/data/DataSet.h"
#include "library/VmCtrls/VmCtrls.h"
#include "demo/build_helpers/BuildHelpers.h"
#include "platform/core/LengthUnits.h"

#include <QStringList>

#include <type_traits>

#include <vector>

namespace vp {
class Component;
class DataSource;
class Query;
class Table;
}  // namespace vp

namespace examples {

// Native page units (tenths of a millimetre) of a length the designs give in pixels at 96 per
// inch: exactly the print geometry a design stores beside its pixel bounds.
constexpr long double Px(long double pixels)
{
    return vp::units::PixelsToTenthsMM<long double>(pixels, vp::units::StandardDpi);
}

// A report `Vellum1` with the settings the example designs share: Letter portrait with 12.7 mm
// margins on every side, one column, Arial 10, first page header and last page footer.
TVellum* NewReport(vp::Component* form);

// Runs once every band and printable is in place: lays the bands out on the page and shows
// every size in the designs' units (inches).
void FinishReport(TVellum* report);

TVmBand* NewBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type,
                 long double height);

// Any band class (group, sub-detail) placed on `report`, `height` in design pixels.
template <class Band>
Band* NewBand(vp::Component* form, TCustomVellum* report, const char* name, long double height)
{
    return vmbuild::AddBand<Band>(form, report, name, Px(height));
}

// A printable on `band` with its bounds in design pixels relative to the band. Alignment and
// auto-size come before the bounds: an auto-sized text keeps the edge its alignment names when
// its caption changes, and the design's bounds are those after that sizing.
template <class Printable>
Printable* NewPrintable(vp::Component* form, TVmCustomBand* band, const char* name, long double left,
                        long double top, long double width, long double height,
                        TAlignment alignment = taLeftJustify, bool autoSize = true)
{
    auto* printable = vmbuild::NewPrintable<Printable>(form, band, name);
    if constexpr (std::is_base_of_v<TVmCustomLabel, Printable>) {
        printable->SetAlignment(alignment);
        printable->SetAutoSize(autoSize);
    }
    vmbuild::Place(printable, Px(left), Px(top), Px(width), Px(height));
    return printable;
}

// A field text on `band` showing `dataSet`.`field`.
TVmDBText* NewDBText(vp::Component* form, TVmCustomBand* band, const char* name, long double left,
                     long double top, long double width, long double height, vp::DataSet* dataSet,
                     const char* field, TAlignment alignment = taLeftJustify, bool autoSize = true);

// A query on the DBDEMOS alias, not yet open.
vp::Query* NewQuery(vp::Component* form, const char* name, const QStringList& sql);
vp::DataSource* NewDataSource(vp::Component* form, const char* name, vp::DataSet* dataSet);

// A persistent field definition as a design declares it.
vp::FieldDef Field(const char* name, vp::FieldKind kind, int size = 0);

// The colours the designs name.
inline const QColor kGreen{0, 128, 0};
inline const QColor kNavy{0, 0, 128};

}  // namespace examples
