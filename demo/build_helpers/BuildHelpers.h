#pragma once

// Report designs built in code: bands, printables and in-memory data put on a form in the
// order a stored design would create them. Lengths are native page units (0.1 mm); the sizes
// of what these functions place show native units.

#include "platform/data/DataSet.h"
#include "library/Vellum/Vellum.h"

#include <QVariant>

#include <vector>

namespace vp {
class Component;
class MemoryDataSet;
}  // namespace vp

namespace vmbuild {

// Gives `component` the name, unless `name` is null.
void Name(vp::Component* component, const char* name);

// A band of class `Band` (a group, a sub-detail, a child band, ...) on `report`, owned by
// `form`, of the default height.
template <class Band>
Band* NewBand(vp::Component* form, TCustomVellum* report, const char* name)
{
    auto* band = new Band(form);
    Name(band, name);
    band->SetParent(report);
    return band;
}

// A band of `type` on `report`, owned by `form`. It is typed before it joins the report, as
// the report's own AddBand does, so it takes its place among the bands at once.
TVmBand* NewBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type);

void SetHeight(TVmCustomBand* band, long double height);

template <class Band>
Band* AddBand(vp::Component* form, TCustomVellum* report, const char* name, long double height)
{
    Band* band = NewBand<Band>(form, report, name);
    SetHeight(band, height);
    return band;
}

TVmBand* AddBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type,
                 long double height);

// A printable of class `Printable` on `band`, owned by `form`, where the band puts it.
template <class Printable>
Printable* NewPrintable(vp::Component* form, TVmCustomBand* band, const char* name)
{
    auto* printable = new Printable(form);
    Name(printable, name);
    printable->SetParent(band);
    return printable;
}

// Bounds relative to the printable's band.
void Place(TVmPrintable* printable, long double left, long double top, long double width,
           long double height);

template <class Printable>
Printable* AddPrintable(vp::Component* form, TVmCustomBand* band, const char* name,
                        long double left, long double top, long double width, long double height)
{
    Printable* printable = NewPrintable<Printable>(form, band, name);
    Place(printable, left, top, width, height);
    return printable;
}

struct Column {
    const char* name;
    vp::FieldKind kind;
    int size = 0;
};

// An in-memory dataset owned by `form` with `columns` and `rows`, open.
vp::MemoryDataSet* AddMemoryData(vp::Component* form, const char* name,
                                 const std::vector<Column>& columns,
                                 std::vector<std::vector<QVariant>> rows = {});

}  // namespace vmbuild
