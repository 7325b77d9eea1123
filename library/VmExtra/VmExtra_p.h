#pragma once

// Placing printables one after the other along a band, as the builders lay out their rows.

#include "library/Vellum/Vellum.h"

// The left edge `added`, just put on `band` as its last child, takes: 10 pixels right of the
// right edge of the printables before it. The running edge starts at 1 and only grows when a
// printable reaches past it, so a printable ending less than 10 pixels beyond an earlier one
// does not move it. `added` itself counts as it was made, at left 0 and `initialWidth` wide
// (joining the band may have sized it already), so the first printable of an empty band lands
// 10 pixels right of its initial width.
int AppendedLeft(const TVmCustomBand* band, const vp::Control* added, int initialWidth);

// A new printable of class `Printable` at the end of `band`, owned by the band's owner (or the
// band) and placed as AppendedLeft says.
template <class Printable>
Printable* AppendPrintable(TVmCustomBand* band)
{
    vp::Component* owner = band->Owner() ? band->Owner() : band;
    auto* printable = new Printable(owner);
    const int initialWidth = printable->Width();
    printable->SetParent(band);
    printable->SetLeft(AppendedLeft(band, printable, initialWidth));
    return printable;
}
