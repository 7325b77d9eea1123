/*
 * Carries out the non-template builders: each creates a component owned by `form`, names it, hangs
 * it on its report or band and sets its size in native units. AddBand is NewBand followed by
 * SetHeight. AddMemoryData adds every column before any row and opens the dataset last.
 */
#include "demo/build_helpers/BuildHelpers.h"

#include "platform/data/MemoryDataSet.h"

namespace vmbuild {

void Name(vp::Component* component, const char* name)
{
    if (name)
        component->SetName(QString::fromLatin1(name));
}

TVmBand* NewBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type)
{
    auto* band = new TVmBand(form);
    Name(band, name);
    band->SetBandType(type);
    band->SetParent(report);
    return band;
}

void SetHeight(TVmCustomBand* band, long double height)
{
    TVmBandSize* size = band->Size();
    // The units go first so that the height that follows is taken in native units.
    size->SetUnits(TVmUnit::Native);
    size->SetHeight(height);
}

TVmBand* AddBand(vp::Component* form, TCustomVellum* report, const char* name, TVmBandType type,
                 long double height)
{
    TVmBand* band = NewBand(form, report, name, type);
    SetHeight(band, height);
    return band;
}

void Place(TVmPrintable* printable, long double left, long double top, long double width,
           long double height)
{
    TVmPrintableSize* size = printable->Size();
    // As in SetHeight, the units are set before the four bounds, so every bound is read in native
    // units.
    size->SetUnits(TVmUnit::Native);
    size->SetLeft(left);
    size->SetTop(top);
    size->SetWidth(width);
    size->SetHeight(height);
}

vp::MemoryDataSet* AddMemoryData(vp::Component* form, const char* name,
                                 const std::vector<Column>& columns,
                                 std::vector<std::vector<QVariant>> rows)
{
    auto* data = new vp::MemoryDataSet(form);
    Name(data, name);
    for (const Column& c : columns)
        data->AddColumn(QString::fromLatin1(c.name), c.kind, c.size);
    // Each row is moved out of the by-value parameter into the dataset. The columns are already in
    // place by then.
    for (std::vector<QVariant>& row : rows)
        data->AppendRow(std::move(row));
    // Opened only after every row has been appended, so the dataset comes back open with all its
    // rows.
    data->Open();
    return data;
}

}  // namespace vmbuild
