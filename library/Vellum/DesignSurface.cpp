/*
 * Builds and paints a report's design surface. TVmDesignLayout turns the page size, margins,
 * column spacing and band heights from tenths of a millimetre into surface pixels at a given zoom
 * and dpi, stacking the bands downward from the top margin. Painter walks that layout inside a
 * clip area, drawing the background, grid, design page, margins, column gap ticks, bands and their
 * printables. VmDesignSurfaceSize and VmPaintDesignSurface both resolve zoom and dpi from the
 * options and the report, build the layout, and pass it through CheckedSize before anything is
 * painted. The pen colours come from a scheme chosen by the screen's colour depth unless the
 * options supply one.
 */
#include "library/Vellum/VmDesignSurface.h"

#include "library/Vellum/Vellum.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/Vm3Const/VmError.h"
#include "platform/core/LengthUnits.h"
#include "platform/core/Rounding.h"
#include "platform/draw/PageRender.h"
#include "platform/draw/Picture.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Colours

TVmDesignColours TVmDesignColours::ManyColours()
{
    TVmDesignColours c;
    c.minorGrid = vp::Pen{QColor(249, 249, 249), 1, vp::PenStyle::Solid};
    c.majorGrid = vp::Pen{QColor(240, 240, 240), 1, vp::PenStyle::Solid};
    c.caption = QColor(112, 112, 112);
    c.margin = vp::Pen{QColor(128, 128, 255), 1, vp::PenStyle::Dot};
    c.bandOutline = vp::Pen{QColor(96, 96, 96), 1, vp::PenStyle::Dot};
    return c;
}

TVmDesignColours TVmDesignColours::FewColours()
{
    TVmDesignColours c;
    c.minorGrid = vp::Pen{kVmDesignSilver, 1, vp::PenStyle::Dot};
    c.majorGrid = vp::Pen{kVmDesignSilver, 1, vp::PenStyle::Solid};
    c.caption = kVmDesignSilver;
    c.margin = vp::Pen{QColor(128, 128, 128), 1, vp::PenStyle::Dash};
    c.bandOutline = vp::Pen{QColor(128, 128, 128), 1, vp::PenStyle::Solid};
    return c;
}

// A count of 0 or less (unknown) or above 256 gives the many-colour scheme. 1 to 256 colours, such
// as 256 on an 8-bit screen, give the few-colour scheme of silver and grey pens with dotted and
// dashed styles.
TVmDesignColours TVmDesignColours::ForColourCount(long long colours)
{
    return colours <= 0 || colours > 256 ? ManyColours() : FewColours();
}

const TVmDesignColours& TVmDesignColours::Screen()
{
    // Computed once on the first call and kept in a function-local static, so a later change of
    // screen depth does not change the scheme.
    static const TVmDesignColours scheme = [] {
        long long colours = -1;
        if (qGuiApp && QGuiApplication::primaryScreen()) {
            const int depth = QGuiApplication::primaryScreen()->depth();
            // The bounds keep 1LL << depth within a long long; a 24-bit screen gives 16777216
            // colours and so the many-colour scheme. With no application or no screen the count
            // stays -1, which also selects the many-colour scheme.
            if (depth > 0 && depth < 62)
                colours = 1LL << depth;
        }
        return ForColourCount(colours);
    }();
    return scheme;
}

// ---------------------------------------------------------------------------------------------
// Layout

TVmDesignLayout::TVmDesignLayout(const TCustomVellum& report, int zoom, int dpi) : m_zoom(zoom), m_dpi(dpi)
{
    // Without a page the layout keeps its default members and places no bands.
    const TVmPage* page = report.Page();
    if (!page)
        return;
    auto native = [page](int index) { return page->NativeValue(index); };
    const long double width = Pixels(native(TVmPage::IndexWidth));
    const long double length = Pixels(native(TVmPage::IndexLength));
    // A page too large to show is refused by the painters; the layout only keeps the numbers
    // within what an int holds.
    auto whole = [](long double v) {
        // Non-finite values become 0, and the rounded result is clamped to 0..2^30, so a negative
        // width or band height becomes 0.
        return int(std::clamp<long double>(vp::RoundHalfEven(std::isfinite(v) ? v : 0), 0, 1 << 30));
    };
    m_size = QSize(whole(width), whole(length));
    m_left = Pixels(native(TVmPage::IndexLeftMargin));
    m_right = Pixels(native(TVmPage::IndexRightMargin));
    m_top = Pixels(native(TVmPage::IndexTopMargin));
    m_bottom = Pixels(native(TVmPage::IndexBottomMargin));
    m_space = Pixels(native(TVmPage::IndexColumnSpace));
    m_columns = std::max(1, page->Columns());

    // As the arrangement places the bands: one below the other from the top margin, full-width
    // bands across the printable width, the others one column wide.
    const long long printable = m_size.width() - vp::RoundHalfEven(m_left + m_right);
    // The column width uses whole pixels and truncating division. For example, a printable width
    // of 700 with 3 columns and a space of 20 gives (700 - 40) / 3 = 220.
    const long long column = (printable - (m_columns - 1) * vp::RoundHalfEven(m_space)) / m_columns;
    long long y = vp::RoundHalfEven(m_top);
    // Each band starts where the previous one ended. Null bands and bands being destroyed are
    // skipped and take no height.
    for (TVmCustomBand* band : report.BandOrder()) {
        if (!band || band->IsDestroying())
            continue;
        const long long height = whole(Pixels(band->Size()->NativeHeight()));
        const long long w = TCustomVellum::IsFullWidthBand(band) ? printable : column;
        m_bands.push_back({band, QRect(whole(m_left), whole(y), whole(w), whole(height))});
        y += height;
    }
}

long double TVmDesignLayout::Pixels(long double tenths) const
{
    // Divides by tenths per pixel at m_dpi, then scales by the zoom percentage, so at zoom 200
    // each value is twice its size at 100.
    return tenths / vp::units::TenthsMMPerPixel<long double>(m_dpi) * m_zoom / 100.0L;
}

QRect TVmDesignLayout::MarginRect() const
{
    // A QRect built from two points is inclusive, so the right and bottom corners sit one pixel
    // inside the margin lines.
    return QRect(QPoint(int(vp::RoundHalfEven(m_left)), int(vp::RoundHalfEven(m_top))),
                 QPoint(m_size.width() - int(vp::RoundHalfEven(m_right)) - 1,
                        m_size.height() - int(vp::RoundHalfEven(m_bottom)) - 1));
}

std::vector<int> TVmDesignLayout::ColumnGapMarks() const
{
    std::vector<int> marks;
    if (m_columns < 2)
        return marks;
    const long double c = m_columns;
    // For each gap f, two marks are pushed: the end of column f and the start of column f+1.
    // Example: width 800, margins 50 and 50, space 20, 3 columns gives g = 220 and marks 270, 290,
    // 510, 530.
    const long long g = vp::RoundHalfEven((m_size.width() - m_left - m_right - m_space * (c - 1)) / c);
    for (int f = 1; f < m_columns; ++f) {
        marks.push_back(int(vp::RoundHalfEven(m_left + g * f + m_space * (f - 1))));
        marks.push_back(int(vp::RoundHalfEven(m_left + (m_space + g) * f)));
    }
    return marks;
}

QRect TVmDesignLayout::BandRect(const TVmCustomBand* band) const
{
    // This is a linear search. A band that was not placed gets an empty QRect, which Band treats
    // as nothing to paint.
    for (const Placed& placed : m_bands)
        if (placed.band == band)
            return placed.rect;
    return QRect();
}

QRect TVmDesignLayout::PrintableRect(const TVmPrintable* printable) const
{
    const TVmPrintableSize* size = printable->Size();
    auto px = [this](long double tenths) {
        const long double v = Pixels(tenths);
        // Unlike the layout's whole(), positions may be negative, within plus or minus 2^30. Width
        // and height are floored at 0 afterwards.
        return int(std::clamp<long double>(vp::RoundHalfEven(std::isfinite(v) ? v : 0), -(1 << 30), 1 << 30));
    };
    return QRect(px(size->NativeLeft()), px(size->NativeTop()), std::max(0, px(size->NativeWidth())),
                 std::max(0, px(size->NativeHeight())));
}

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

vp::FontSpec RulerFont(const QColor& colour)
{
    vp::FontSpec font;
    font.name = QStringLiteral("Small Fonts");
    font.size = 6;
    font.color = colour;
    return font;
}

// Holds references only, so everything it refers to must outlive the Report() call that uses it.
struct Painter {
    const TCustomVellum& report;
    vp::Canvas& canvas;
    const TVmDesignLayout& layout;
    const TVmDesignColours& colours;
    TVmUnit units;
    QRect area;  // what is painted, in surface pixels

    void Grid(const QRect& panel, bool numbered)
    {
        // Page() is dereferenced without a check; it is reached only through VmPaintDesignSurface,
        // which returns early when the report has no page.
        if (!report.Page()->Ruler())
            return;
        // Only what is painted: a panel far larger than the area costs nothing.
        const QRect visible = panel.intersected(area);
        if (visible.isEmpty())
            return;
        // Lines are generated only up to the visible right and bottom edges, measured from the
        // panel's corner. A panel at x 0 whose visible part ends at x 399 gets a width of 400.
        const QSize extent(visible.right() - panel.left() + 1, visible.bottom() - panel.top() + 1);
        const long double fontSize = report.Font() ? report.Font()->Size() : 0;
        const TVmDesignGrid grid = VmDesignGrid(units, extent, layout.Zoom(), layout.Dpi(), fontSize, numbered);
        const vp::Pen characterPen{kVmDesignSilver, 1, vp::PenStyle::Dot};
        // Two passes draw the major lines after the minor ones, so majors lie on top, and each
        // pass sets its pen once. A character grid uses one dotted silver pen for both passes.
        for (bool major : {false, true}) {
            canvas.SetPen(grid.characters ? characterPen : major ? colours.majorGrid : colours.minorGrid);
            for (const TVmGridLine& line : grid.lines) {
                if (line.major != major)
                    continue;
                if (line.vertical) {
                    canvas.MoveTo(panel.left() + line.pos, panel.top());
                    canvas.LineTo(panel.left() + line.pos, panel.bottom());
                } else {
                    canvas.MoveTo(panel.left(), panel.top() + line.pos);
                    canvas.LineTo(panel.right(), panel.top() + line.pos);
                }
            }
        }
        canvas.SetFont(RulerFont(colours.caption));
        canvas.SetTransparentBackground(true);
        canvas.SetTextAlign(vp::TA_LEFT | vp::TA_TOP);
        // Number positions are relative to the panel, and TextRect clips the text to the panel.
        for (const TVmGridNumber& number : grid.numbers)
            canvas.TextRect(panel, panel.left() + number.at.x(), panel.top() + number.at.y(), number.text);
    }

    void Printable(const TVmPrintable* printable, const QRect& panel)
    {
        // Printable positions are relative to the panel that holds them: the band rect, or the
        // whole surface for printables placed directly on the report.
        const QRect box = layout.PrintableRect(printable).translated(panel.topLeft());
        const QRect shown = box.intersected(panel).intersected(area);
        if (shown.isEmpty())
            return;
        // The printable draws at its full box, and the clip hides any part outside the panel or
        // the painted area.
        canvas.IntersectClipRect(shown);
        printable->PaintDesignLook(canvas, TVmDesignView{box.topLeft(), box.width(), box.height(), layout.Zoom(),
                                                         layout.Dpi()});
        canvas.RemoveClip();
    }

    void Band(const TVmCustomBand* band)
    {
        const QRect r = layout.BandRect(band);
        if (r.isEmpty() || !r.intersects(area))
            return;
        canvas.IntersectClipRect(r.intersected(area));
        // A disabled band is filled with silver instead of its own colour.
        canvas.SetBrush(vp::Brush{band->Enabled() ? band->Color() : kVmDesignSilver, vp::BrushStyle::Solid});
        canvas.FillRect(r);
        // Bands show grid lines without numbers.
        Grid(r, false);
        canvas.SetPen(colours.bandOutline);
        canvas.MoveTo(r.left(), r.top());
        canvas.LineTo(r.right(), r.top());
        canvas.LineTo(r.right(), r.bottom());
        canvas.LineTo(r.left(), r.bottom());
        canvas.LineTo(r.left(), r.top());
        // Frames on the design surface keep their width in points whatever the zoom.
        const long double scale = vp::units::PixelsPerTenthMM<long double>(layout.Dpi());
        band->Frame()->DrawFrame(canvas, QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)), scale, scale);
        canvas.SetFont(RulerFont(colours.caption));
        canvas.SetTransparentBackground(true);
        canvas.SetTextAlign(vp::TA_LEFT | vp::TA_TOP);
        // The band type name sits at the band's left edge, about 4 pixels above its bottom,
        // measured by the height of "W".
        const int textHeight = canvas.TextHeight(QStringLiteral("W"));
        canvas.TextRect(r, r.left() + 2, r.top() + r.height() - textHeight - 4, band->BandTypeName());
        // The clip is removed before the children are painted, because each printable sets its own
        // clip.
        canvas.RemoveClip();
        // Only children that cast to TVmPrintable are painted; any other child control is ignored.
        for (const vp::Control* child : band->ControlList())
            if (const auto* printable = qobject_cast<const TVmPrintable*>(child))
                Printable(printable, r);
    }

    void Report()
    {
        const QRect client(QPoint(0, 0), layout.SurfaceSize());
        canvas.IntersectClipRect(client.intersected(area));
        canvas.SetBrush(vp::Brush{report.Color(), vp::BrushStyle::Solid});
        // The fill covers the whole surface, but the clip limits drawing to the requested area.
        canvas.FillRect(client);
        Grid(client, true);
        // The design page picture is stretched over the whole surface, on top of the grid.
        if (const std::optional<vp::Metafile>& page = report.DesignPage())
            canvas.StretchDraw(client, vp::Picture(*page));
        const QRect margins = layout.MarginRect();
        canvas.SetPen(colours.margin);
        canvas.SetBrush(vp::Brush{Qt::white, vp::BrushStyle::Clear});
        // Rectangle takes exclusive end coordinates, so adding 1 places the outline on
        // MarginRect's inclusive edges. The clear brush leaves the inside unfilled.
        canvas.Rectangle(margins.left(), margins.top(), margins.right() + 1, margins.bottom() + 1);
        // Unlike band frames, the report frame scales with the zoom.
        const long double scale = layout.Zoom() * vp::units::PixelsPerTenthMM<long double>(layout.Dpi()) / 100.0L;
        report.Frame()->DrawFrame(canvas, margins, scale, scale);
        canvas.SetPen(colours.margin);
        const int top = int(vp::RoundHalfEven(layout.TopMargin()));
        // Each gap mark is a short tick from the surface top down to the top margin.
        for (int x : layout.ColumnGapMarks()) {
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, top);
        }
        // The clip is removed before bands and printables are painted, because each of them clips
        // itself.
        canvas.RemoveClip();
        // Bands and printables placed on the report, in the order they lie on it.
        for (const vp::Control* child : report.ControlList()) {
            if (const auto* band = qobject_cast<const TVmCustomBand*>(child))
                Band(band);
            else if (const auto* printable = qobject_cast<const TVmPrintable*>(child))
                Printable(printable, client);
        }
    }
};

}  // namespace

int VmDesignZoom(const TCustomVellum& report, const TVmDesignSurfaceOptions& options)
{
    // An options zoom of 0 means the report's own zoom is used. Any value outside 1..300 throws,
    // for example a report zoom of 400.
    const int zoom = options.zoom != 0 ? options.zoom : report.Zoom();
    if (zoom < 1 || zoom > 300)
        throw EVmError(Vm3Const().engine.DesignZoomOutOfRange.arg(zoom));
    return zoom;
}

int VmDesignDpi(const TVmDesignSurfaceOptions& options)
{
    // A dpi of 0 or less means the screen resolution is used.
    return options.dpi > 0 ? options.dpi : VmScreenResolution();
}

namespace {

// A surface is painted whole into images: one that no image could hold is refused up front.
QSize CheckedSize(const TVmDesignLayout& layout)
{
    const QSize size = layout.SurfaceSize();
    // The area is computed in double because, for example, 50000 by 50000 pixels would overflow an
    // int.
    if (size.width() > vp::kMaxRasterSide || size.height() > vp::kMaxRasterSide ||
        double(size.width()) * size.height() > vp::kMaxRasterPixels)
        throw EVmError(Vm3Const().engine.DesignSurfaceTooLarge.arg(size.width()).arg(size.height()));
    return size;
}

}  // namespace

QSize VmDesignSurfaceSize(const TCustomVellum& report, const TVmDesignSurfaceOptions& options)
{
    return CheckedSize(TVmDesignLayout(report, VmDesignZoom(report, options), VmDesignDpi(options)));
}

void VmPaintDesignSurface(const TCustomVellum& report, vp::Canvas& canvas, const TVmDesignSurfaceOptions& options)
{
    const TVmDesignLayout layout(report, VmDesignZoom(report, options), VmDesignDpi(options));
    const QSize size = CheckedSize(layout);
    // An empty area option means the whole surface. The area is always trimmed to the surface.
    QRect area = options.area.isEmpty() ? QRect(QPoint(0, 0), size) : options.area;
    area = area.intersected(QRect(QPoint(0, 0), size));
    // CheckedSize has already thrown for an oversized surface before this test is reached. An area
    // lying fully outside the surface paints nothing.
    if (area.isEmpty() || !report.Page())
        return;
    // A scheme given in the options overrides the one chosen from the screen depth.
    const TVmDesignColours colours = options.colours ? *options.colours : TVmDesignColours::Screen();
    // A units option overrides the report's units. Pixels and Native units produce no grid lines.
    Painter{report, canvas, layout, colours, options.units.value_or(report.Units()), area}.Report();
}
