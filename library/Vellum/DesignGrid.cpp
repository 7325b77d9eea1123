#include "library/Vellum/VmDesignSurface.h"

#include "library/Vellum/VmSizes.h"
#include "platform/core/LengthUnits.h"
#include "platform/core/Rounding.h"

#include <cmath>

namespace {

// Lines closer than this are left out: they would only grey the surface, and at small zooms
// or a font of size 0 their count would have no bound.
constexpr long double kMinStep = 2.0L;

struct GridSet {
    long double step = 0;  // pixels between neighbouring lines of the whole grid
    int majorEvery = 1;    // every this many lines is a major line
    bool minors = true;    // whether the lines between majors are drawn
    bool numbers = false;
    int numberStep = 1;  // the number of the first major line, and the step between numbers
};

void AddLines(TVmDesignGrid& grid, bool vertical, int extent, const GridSet& set)
{
    if (!std::isfinite(set.step) || !(set.step > 0) || extent <= 0)
        return;
    const long double majorStep = set.step * set.majorEvery;
    const bool minors = set.minors && set.majorEvery > 1 && set.step >= kMinStep;
    if (minors) {
        for (long long i = 1;; ++i) {
            if (i % set.majorEvery == 0)
                continue;
            const long long pos = vp::RoundHalfEven(set.step * i);
            if (pos >= extent)
                break;
            grid.lines.push_back({vertical, int(pos), false});
        }
    }
    if (majorStep < kMinStep)
        return;
    for (long long j = 1;; ++j) {
        const long long pos = vp::RoundHalfEven(majorStep * j);
        if (pos >= extent)
            break;
        grid.lines.push_back({vertical, int(pos), true});
        if (set.numbers) {
            const QPoint at = vertical ? QPoint(int(pos) + 2, 2) : QPoint(2, int(pos) + 2);
            grid.numbers.push_back({at, QString::number(j * set.numberStep)});
        }
    }
}

}  // namespace

TVmDesignGrid VmDesignGrid(TVmUnit units, QSize size, int zoom, int dpi, long double fontSize, bool numbered)
{
    TVmDesignGrid grid;
    const long double zoomed = (long double)dpi * zoom / 100.0L;  // pixels per inch at the zoom
    GridSet across;  // the vertical lines, stepping across the width
    GridSet down;    // the horizontal lines, stepping down the height
    switch (units) {
    case TVmUnit::Inches:
        across.step = zoomed / 4;
        across.majorEvery = 4;
        across.minors = zoom >= 50;
        across.numbers = numbered;
        down = across;
        break;
    case TVmUnit::MM:
        across.step = 50 * zoomed / vp::units::TenthsMMPerInch;
        across.majorEvery = 2;
        across.minors = zoom >= 60;
        across.numbers = numbered && zoom >= 60;
        down = across;
        break;
    case TVmUnit::Characters: {
        // The character cell does not follow the zoom.
        const long double perMM = (long double)dpi / vp::units::MMPerInch<long double>;
        const long double size = fontSize < 0 ? -fontSize : fontSize;
        across.step = 10 * CharacterWidthMM(size) * perMM;
        across.numbers = numbered;
        across.numberStep = 10;
        down.step = CharacterHeightMM(size) * perMM;
        down.numbers = numbered;
        grid.characters = true;
        break;
    }
    case TVmUnit::Pixels:
    case TVmUnit::Native:
        return grid;
    }
    AddLines(grid, true, size.width(), across);
    AddLines(grid, false, size.height(), down);
    return grid;
}
