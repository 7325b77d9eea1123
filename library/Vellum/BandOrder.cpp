/*
 * Decides the order of a report's bands and lays them out on the design surface. ReorderBands
 * rebuilds m_bandOrder in this sequence: page header, title (only when the report's bands have
 * one), column header, the bands the main controller lists, page footer, then every band not yet
 * placed. RegisterBand places each band followed by its chain of child bands. ArrangeBands stacks
 * the bands in that order from the top margin down, giving full-width types the printable width
 * and the rest one column's width. m_registration is set only while a rebuild runs.
 */
#include "library/Vellum/Vellum.h"

#include "platform/core/Rounding.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Every type not listed here gets one column's width in ArrangeBands.
bool IsFullWidth(TVmBandType type)
{
    return type == rbTitle || type == rbPageHeader || type == rbPageFooter ||
           type == rbSummary || type == rbOverlay;
}

// A child band is as wide as the head of its chain of parents; a chain that ends without a
// band that is not a child (or at one that is going) keeps the child's own type.
TVmBandType WidthType(TVmCustomBand* band)
{
    std::unordered_set<TVmCustomBand*> seen;
    TVmCustomBand* b = band;
    while (b && b->BandType() == rbChild) {
        // A parent loop ends the walk here instead of running forever.
        if (!seen.insert(b).second)
            return rbChild;
        auto* child = qobject_cast<TVmChildBand*>(b);
        b = child ? child->ParentBand() : nullptr;
        if (b && b->IsDestroying())
            return rbChild;
    }
    return b ? b->BandType() : rbChild;
}

}  // namespace

bool TCustomVellum::IsFullWidthBand(TVmCustomBand* band)
{
    // A null band is never full width.
    return band && IsFullWidth(WidthType(band));
}

// Lookups for one ReorderBands run, so RegisterBand need not search the growing order for each
// band.
struct TCustomVellum::Registration {
    std::unordered_set<const TVmCustomBand*> registered;
    // The first child band of each band in the current order.
    std::unordered_map<const TVmCustomBand*, TVmChildBand*> firstChild;
};

void TCustomVellum::RegisterBand(std::vector<TVmCustomBand*>& order, TVmCustomBand* band) const
{
    // Continuation chains are followed in the current order: a band joins it before the
    // rebuild that places it.
    auto registered = [this, &order](const TVmCustomBand* b) {
        return m_registration ? m_registration->registered.count(b) > 0
                              : std::find(order.begin(), order.end(), b) != order.end();
    };
    // The walk stops at a band of another report, a band being destroyed or a band already placed,
    // so each band appears once and a looping child chain ends.
    while (band && band->OwnerReport() == this && !band->IsDestroying() && !registered(band)) {
        order.push_back(band);
        // Outside a rebuild the chain follows ChildBand() and checks membership by a linear search
        // of order.
        if (!m_registration) {
            band = band->ChildBand();
            continue;
        }
        m_registration->registered.insert(band);
        auto child = m_registration->firstChild.find(band);
        band = child == m_registration->firstChild.end() ? nullptr : child->second;
    }
}

void TCustomVellum::ReorderBands()
{
    // Nothing is reordered while the design is read or torn down.
    if (IsLoading() || IsDestroying())
        return;
    AssignStandardBands();
    m_mainController->CollectDependents();

    Registration registration;
    // Pairs are taken from the old order; emplace keeps the first child seen for a parent, the
    // same child ChildBand() returns.
    for (TVmCustomBand* b : m_bandOrder)
        if (auto* child = qobject_cast<TVmChildBand*>(b); child && child->ParentBand() &&
                                                          !child->IsDestroying())
            registration.firstChild.emplace(child->ParentBand(), child);  // keeps the first
    // Points at a local: it is reset before the function returns.
    m_registration = &registration;

    std::vector<TVmCustomBand*> order;
    order.reserve(m_bandOrder.size());
    auto registerType = [this, &order](TVmBandType type) {
        for (TVmCustomBand* b : m_bandOrder)
            if (b->BandType() == type)
                RegisterBand(order, b);
    };
    registerType(rbPageHeader);
    if (m_bands->HasTitle())
        registerType(rbTitle);
    registerType(rbColumnHeader);
    m_mainController->ListBands(order);
    registerType(rbPageFooter);
    // A final pass keeps any band the steps above did not place, in its old order.
    for (TVmCustomBand* b : m_bandOrder)
        RegisterBand(order, b);
    m_registration = nullptr;
    m_bandOrder = std::move(order);
}

void TCustomVellum::ArrangeBands()
{
    if (IsLoading() || IsDestroying() || !m_page)
        return;
    // Widths are whole screen pixels at the report's zoom, as the design surface shows them.
    auto pixels = [this](int index, bool horizontal) {
        return m_page->FromNative(TVmUnit::Pixels, horizontal, m_page->NativeValue(index));
    };
    const long double left = pixels(TVmPage::IndexLeftMargin, true);
    const long double right = pixels(TVmPage::IndexRightMargin, true);
    const long double top = pixels(TVmPage::IndexTopMargin, false);
    const long double space = pixels(TVmPage::IndexColumnSpace, true);
    const long long columns = m_page->Columns();

    // E.g. Width 800 with margins 50 and 50 gives printable 700; 3 columns with space 20 give (700
    // - 40) / 3 = 220.
    const long long printable = Width() - vp::RoundHalfEven(left + right);
    const long long column = (printable - (columns - 1) * vp::RoundHalfEven(space)) / columns;
    long long y = vp::RoundHalfEven(top);
    const int x = int(vp::RoundHalfEven(left));

    // Loops over a copy, so a change to m_bandOrder during SetBounds cannot disturb the loop.
    for (TVmCustomBand* band : std::vector<TVmCustomBand*>(m_bandOrder)) {
        if (!band || band->IsDestroying())
            continue;
        const int height = band->Height();
        // While arranging, BoundsChanged neither takes the band's height nor calls ArrangeBands
        // again.
        band->SetArranging(true);
        band->SetBounds(x, int(y), band->Width(), height);
        const long long width = IsFullWidth(WidthType(band)) ? printable : column;
        TVmBandSize* size = band->Size();
        // The width is set through the band's size in native units, then pushed to the control.
        size->SetNativeValue(TVmBandSize::IndexWidth,
                             size->ToNative(TVmUnit::Pixels, true, (long double)width));
        size->SyncControl();
        band->SetArranging(false);
        y += height;
    }
}
