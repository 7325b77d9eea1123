/*
 * Picks a left position for a newly added printable so that it starts to the right of every
 * printable's right edge in the band.
 */
#include "library/VmExtra/VmExtra_p.h"

int AppendedLeft(const TVmCustomBand* band, const vp::Control* added, int initialWidth)
{
    int left = 1;
    for (vp::Control* control : band->ControlList()) {
        if (!qobject_cast<TVmPrintable*>(control))
            continue;
        // The added control counts with initialWidth as its right edge; for example, rights of 50
        // and then 30 give 60.
        const int right = control == added ? initialWidth : control->Left() + control->Width();
        if (left < right)
            left = right + 10;
    }
    return left;
}
