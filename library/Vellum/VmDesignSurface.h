#pragma once

// The report as its designer sees it: the report and band fills, the ruler grid, band outlines,
// frames and captions, the margin rectangle, the column-gap marks and every printable's design
// look, painted through a canvas at any zoom. Painting only reads the design: the zoom and the
// grid's units shown may differ from the report's own without touching them.

#include "library/Vellum/VmReportTypes.h"
#include "library/Vellum/VmPrintable.h"
#include "platform/draw/Canvas.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class TVmBasePanel;

// The colours and pen styles of the design surface. There are two schemes: one for screens of
// more than 256 colours (or of a count that cannot be told), one for the others.
struct TVmDesignColours {
    vp::Pen minorGrid;
    vp::Pen majorGrid;
    QColor caption;  // band captions and grid numbers
    vp::Pen margin;  // margin rectangle and column-gap marks
    vp::Pen bandOutline;

    static TVmDesignColours ManyColours();
    static TVmDesignColours FewColours();
    // The scheme for `colours` colours (-1 or 0: true colour or unknown).
    static TVmDesignColours ForColourCount(long long colours);
    // The scheme of the screen, chosen once.
    static const TVmDesignColours& Screen();
};

// Silver: the fill of a disabled band and the pen of the Characters grid.
inline const QColor kVmDesignSilver = QColor(192, 192, 192);

// How to show a design. Zero or empty values take the report's own (zoom), the screen's
// (resolution, colours) or the whole surface (area).
struct TVmDesignSurfaceOptions {
    int zoom = 0;
    int dpi = 0;
    // The units of the ruler grid; the report's own when empty.
    std::optional<TVmUnit> units;
    std::optional<TVmDesignColours> colours;
    // The region of the surface to paint, in surface pixels; the whole when empty.
    QRect area;
};

// One line of the ruler grid, in the pixels of the panel it is drawn on.
struct TVmGridLine {
    bool vertical = true;
    int pos = 0;
    bool major = false;
};

// A number of the ruler grid at its top-left corner.
struct TVmGridNumber {
    QPoint at;
    QString text;
};

// The ruler grid of a panel of `size` pixels.
struct TVmDesignGrid {
    std::vector<TVmGridLine> lines;
    std::vector<TVmGridNumber> numbers;
    // The Characters grid: every line dotted silver.
    bool characters = false;
};

// The ruler grid in `units` at `zoom` (percent) and `dpi`: Inches a line every quarter inch,
// every fourth major, minor lines from zoom 50; MM a line every 5 mm, every second major, minor
// lines and numbers from zoom 60; Characters, unzoomed, a line every 10 character widths and
// every character line of a `fontSize` point font; Pixels and Native none. `numbered` numbers
// the major lines (the report's grid; a band's is not). A set of lines closer than 2 pixels is
// left out, so that the grid stays finite at any zoom and font size.
TVmDesignGrid VmDesignGrid(TVmUnit units, QSize size, int zoom, int dpi, long double fontSize, bool numbered);

// Where everything stands on the surface at one zoom, from the page's and the size objects'
// values in tenths of a millimetre (never from the controls' pixel bounds, which hold the
// report's own zoom).
class TVmDesignLayout {
public:
    TVmDesignLayout(const TCustomVellum& report, int zoom, int dpi);

    int Zoom() const { return m_zoom; }
    int Dpi() const { return m_dpi; }
    // Tenths of a millimetre in surface pixels at the zoom, unrounded.
    long double Pixels(long double tenths) const;
    // The report's surface: the page at the zoom.
    QSize SurfaceSize() const { return m_size; }
    // The margins and column space in pixels, unrounded.
    long double LeftMargin() const { return m_left; }
    long double RightMargin() const { return m_right; }
    long double TopMargin() const { return m_top; }
    long double BottomMargin() const { return m_bottom; }
    long double ColumnSpace() const { return m_space; }
    int Columns() const { return m_columns; }
    // The margin rectangle, right and bottom exclusive.
    QRect MarginRect() const;
    // The x of the two column-gap marks of each gap between columns, in gap order.
    std::vector<int> ColumnGapMarks() const;
    // A band's rectangle on the surface, as the arrangement places it; empty for a band that is
    // not in the report's band order.
    QRect BandRect(const TVmCustomBand* band) const;
    // A printable's rectangle relative to the panel it is placed on.
    QRect PrintableRect(const TVmPrintable* printable) const;

private:
    struct Placed {
        const TVmCustomBand* band;
        QRect rect;
    };
    int m_zoom;
    int m_dpi;
    QSize m_size;
    long double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0, m_space = 0;
    int m_columns = 1;
    std::vector<Placed> m_bands;
};

// The zoom and resolution `options` give for `report`, with the report's and the screen's in
// place of zero values; zooms outside 1 to 300 are refused with EVmError.
int VmDesignZoom(const TCustomVellum& report, const TVmDesignSurfaceOptions& options);
int VmDesignDpi(const TVmDesignSurfaceOptions& options);

// The size of the design surface of `report` in pixels. A surface larger than an image may be
// (vp::kMaxRasterSide on a side, vp::kMaxRasterPixels in all) is refused with EVmError, here
// and by the painter.
QSize VmDesignSurfaceSize(const TCustomVellum& report, const TVmDesignSurfaceOptions& options = {});

// Paints the design surface of `report` from the canvas origin.
void VmPaintDesignSurface(const TCustomVellum& report, vp::Canvas& canvas,
                          const TVmDesignSurfaceOptions& options = {});
