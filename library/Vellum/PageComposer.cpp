/*
 * Lays out a report run page by page. Begin fixes the page geometry and the width of each band;
 * EmitBand places a band at the cursor; AdvanceColumn, BeginNextPage and EndCurrentPage move the
 * cursor through columns and pages and emit the bands the report keeps at fixed indices. Cursor,
 * column and page counters live in m_state, which Begin must set before any band is emitted. Page
 * number, column number and page total are written into tracked evaluator elements as they change.
 * An appending run continues an existing document from a given cursor and page counter, and Finish
 * closes the last page.
 */
#include "library/Vellum/VmPageComposer_p.h"

#include "platform/draw/Canvas.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "platform/core/Rounding.h"

#include <QPageLayout>

#include <algorithm>

namespace {

int Round(long double v)
{
    // Rounds half to even, so 2.5 becomes 2 and 3.5 becomes 4.
    return int(vp::RoundHalfEven(v));
}

// Bands that a page change prints at fixed places; the rest follow the cursor.
bool FlowsWithContent(const TVmCustomBand* band)
{
    const TVmBandType type = band->BandType();
    return type != rbPageHeader && type != rbPageFooter && type != rbOverlay;
}

// Bounds the walk along child chains of a damaged design.
constexpr int kMaxChain = 1000;

// Height of a band and of the enabled child bands that continue it.
long double ChainHeight(TVmCustomBand* band, bool enabledOnly)
{
    long double height = 0;
    int steps = 0;
    // The walk follows ChildBand for at most 1000 bands, so a cycle cannot loop forever. Example:
    // a band of 100 with an enabled child of 50 and a disabled child of 30 gives 150 when
    // enabledOnly is set and 180 otherwise.
    for (TVmCustomBand* b = band; b && steps < kMaxChain; b = b->ChildBand(), ++steps)
        if (!enabledOnly || b->Enabled())
            height += b->Size()->NativeHeight();
    return height;
}

// The page as designed; a report appending to a composite's document takes the document's
// paper and orientation instead.
TVmPageComposer::Geometry PageGeometry(const TVmPage& page, const TVmPrinter* device,
                                       bool appending)
{
    auto value = [&page](int index) { return page.NativeValue(index); };
    TVmPageComposer::Geometry g;
    g.Width = value(TVmPage::IndexWidth);
    g.Length = value(TVmPage::IndexLength);
    g.TopMargin = value(TVmPage::IndexTopMargin);
    g.BottomMargin = value(TVmPage::IndexBottomMargin);
    g.LeftMargin = value(TVmPage::IndexLeftMargin);
    g.RightMargin = value(TVmPage::IndexRightMargin);
    g.ColumnSpace = value(TVmPage::IndexColumnSpace);
    g.Columns = page.Columns();
    g.Landscape = page.Orientation() == poLandscape;
    // When appending, the device's orientation wins. Paper that VmPaperDimensions resolves
    // replaces width and length, swapped for landscape; otherwise the page's values are kept.
    if (appending && device) {
        g.Landscape = device->Orientation() == QPageLayout::Landscape;
        // Custom paper keeps the page's own dimensions, as choosing it on the page does.
        if (std::optional<TVmPaperDimensions> dims = VmPaperDimensions(device->PaperSize())) {
            g.Width = (g.Landscape ? dims->Length : dims->Width) * 10.0L;
            g.Length = (g.Landscape ? dims->Width : dims->Length) * 10.0L;
        }
    }
    // Margins that leave no room are dropped for the run, both of a pair.
    if (g.PrintableWidth() < 0)
        g.LeftMargin = g.RightMargin = 0;
    if (g.Length - (g.TopMargin + g.BottomMargin) < 0)
        g.TopMargin = g.BottomMargin = 0;
    return g;
}

}  // namespace

long long TVmPageComposer::Geometry::ColumnWidth() const
{
    const long long printable = vp::RoundHalfEven(PrintableWidth());
    const long long space = vp::RoundHalfEven(ColumnSpace);
    // Both widths are rounded first, and the division truncates. Example: printable 1900, space
    // 100, 3 columns gives (1900 - 200) / 3 = 566.
    return (printable - (Columns - 1) * space) / Columns;
}

TVmPageComposer::TVmPageComposer(TCustomVellum& report, TVmPrinter* device,
                                 const TVmRunOptions& options)
    : m_report(report),
      m_device(device),
      m_exportTarget(options.ExportTarget),
      m_draw(options.Draw),
      m_appending(options.Appending),
      m_endsDocument(options.EndsDocument),
      m_continuous(options.ContinuousPage),
      m_counting(options.CountingPages),
      m_startCursorY(options.CursorY),
      m_startPageCounter(options.PageCounter)
{
    if (m_appending) {
        m_state.CursorY = m_startCursorY;
        m_state.PageCounter = m_startPageCounter;
    }
    // While pages are being counted the total is 0, so StorePageTotal falls back to the running
    // page counter.
    m_state.PageTotal = options.CountingPages ? 0 : std::max(0, options.PageTotal);
}

void TVmPageComposer::Begin()
{
    // Taken now, after the report's before-print event, which may still change the page.
    m_page = PageGeometry(*m_report.Page(), m_device, m_appending);
    TVmRunState& s = m_state;
    if (m_appending) {
        s.CursorY = m_startCursorY;
        s.PageCounter = m_startPageCounter;
        // The first report of a document starts its first page as a run of its own does.
        s.ColumnIndex = s.PageCounter == 0 ? m_page.Columns : 1;
    } else {
        // A cursor of -1 means no page has started yet, and SpaceLeft reports 0. Setting the
        // column index to the last column makes the first AdvanceColumn start a new page.
        s.CursorY = -1;
        s.PageCounter = 0;
        s.ColumnIndex = m_page.Columns;
    }
    // The reserve is kept apart from PageFooterHeight because a bottom-aligned summary can zero
    // the latter. EndCurrentPage still places the footer by m_footerReserve.
    s.PageFooterHeight = m_footerReserve = ComputePageFooterHeight();
    const long double columnWidth = (long double)m_page.ColumnWidth();
    // Widths are cached per band. BandWidth computes the same value for bands missing from the
    // cache.
    for (TVmCustomBand* band : m_report.BandOrder())
        m_bandWidths[band] =
            TCustomVellum::IsFullWidthBand(band) ? m_page.PrintableWidth() : columnWidth;
    s.CursorX = Round(m_page.LeftMargin);
    if (m_appending)
        s.ColumnTopY = s.CursorY;  // the column continues below the previous report's last band
    m_pageContentBottom = m_appending ? s.CursorY : 0;
    m_columnBodyTop = m_appending ? s.CursorY : -1;
}

void TVmPageComposer::FollowNumbers(TVmEvElement* pageNumber, TVmEvElement* columnNumber,
                                   TVmEvElement* pageTotal)
{
    m_pageNumber = pageNumber;
    m_columnNumber = columnNumber;
    m_pageTotal = pageTotal;
    // Stores the total at once, so a tracked total has a value before the first page begins.
    StorePageTotal();
}

void TVmPageComposer::StorePageTotal() const
{
    if (m_pageTotal)
        TVmEvEnvironment::StoreInteger(m_pageTotal, m_state.PageTotal > 0 ? m_state.PageTotal
                                                                          : m_state.PageCounter);
}

long double TVmPageComposer::BandWidth(const TVmCustomBand* band) const
{
    if (auto it = m_bandWidths.find(band); it != m_bandWidths.end())
        return it->second;
    // The const_cast is there only because IsFullWidthBand takes a non-const band.
    return TCustomVellum::IsFullWidthBand(const_cast<TVmCustomBand*>(band))
               ? m_page.PrintableWidth()
               : (long double)m_page.ColumnWidth();
}

bool TVmPageComposer::ContinuousPage() const
{
    // The run option or the export filter can each make the page continuous.
    return m_continuous || (m_exportTarget && m_exportTarget->ContinuousPage());
}

void TVmPageComposer::StoreColumnNumber() const
{
    if (m_columnNumber)
        TVmEvEnvironment::StoreInteger(m_columnNumber, m_state.ColumnIndex);
}

long double TVmPageComposer::LayoutPaperLength() const
{
    // The device holds the sheet as it comes out of the printer; landscape turns it, for
    // standard and custom paper alike.
    return m_page.Landscape ? m_device->SheetWidth() : m_device->SheetLength();
}

int TVmPageComposer::SpaceLeft() const
{
    // Before the first page, or without a device, there is no room.
    if (m_state.CursorY == -1 || !m_device)
        return 0;
    // A continuous page reports a whole sheet length, whatever the cursor.
    if (ContinuousPage())
        return m_device->SheetLength();
    // Example: paper length 2970, bottom margin 100, footer 200 and cursor 2500 leave 170.
    return Round(LayoutPaperLength() - m_page.BottomMargin - m_state.PageFooterHeight -
                 m_state.CursorY);
}

int TVmPageComposer::BottomAlignedTop(const TVmCustomBand* band) const
{
    // Puts the band's bottom edge just above the footer reserve and the bottom margin.
    return Round(LayoutPaperLength() - m_page.BottomMargin - band->Size()->NativeHeight() -
                 m_state.PageFooterHeight);
}

void TVmPageComposer::EmitBand(TVmCustomBand* band, bool asFooter)
{
    if (!band)
        return;
    TVmRunState& s = m_state;
    // A full-width band after content in several columns goes below the lowest column, from
    // the left margin; when it does not fit there it starts a new page, not the next column.
    const bool multiColumn = m_page.Columns > 1 && !asFooter && FlowsWithContent(band) &&
                             TCustomVellum::IsFullWidthBand(band) && !InColumnChange();
    const bool wasSpanning = m_spanningColumns;
    // This applies only once a page exists: the band starts at the left margin below the lowest
    // column content.
    if (multiColumn && s.PageCounter > 0) {
        s.CursorX = Round(m_page.LeftMargin);
        s.CursorY = std::max(s.CursorY, m_pageContentBottom);
        s.ColumnIndex = 1;
        StoreColumnNumber();
    }
    // While this flag is set, AdvanceColumn starts a new page instead of moving to the next
    // column. It is restored afterwards, also when PrintBand throws.
    if (multiColumn)
        m_spanningColumns = true;
    if (band->AlignToBottom() && m_device) {
        // A bottom-aligned summary drops the footer reservation unless LastPageFooter is set, so
        // it may use the footer's room.
        if (band->BandType() == rbSummary && !m_report.Options().testFlag(LastPageFooter))
            s.PageFooterHeight = 0;
        s.CursorY = std::max(s.CursorY, BottomAlignedTop(band));
    }
    try {
        PrintBand(band, asFooter);
    } catch (...) {
        m_spanningColumns = wasSpanning;
        throw;
    }
    m_spanningColumns = wasSpanning;
    if (multiColumn && s.PageCounter > 0) {
        // Columns after it start below it.
        s.ColumnIndex = 1;
        s.CursorX = Round(m_page.LeftMargin);
        s.ColumnTopY = s.CursorY;
        StoreColumnNumber();
    }
}

void TVmPageComposer::ForcePageBreak()
{
    // One pending skip swallows exactly one forced page break.
    if (m_state.SkipNextPageBreak) {
        m_state.SkipNextPageBreak = false;
        return;
    }
    // Advances until the index wraps to 1, which happens only on a new page. From column 2 of 3
    // this is two steps; with one column, one step.
    do
        AdvanceColumn();
    while (m_state.ColumnIndex != 1);
}

void TVmPageComposer::ForceColumnBreak()
{
    // In the first column, the first break only arms the flag; any later call, or a call from a
    // later column, advances.
    if (m_state.ColumnBreakArmed || m_state.ColumnIndex > 1)
        AdvanceColumn();
    else
        m_state.ColumnBreakArmed = true;
}

void TVmPageComposer::AdvanceColumn()
{
    // Raises m_columnChange for the length of this call, nested calls included. The destructor
    // lowers it again even when an emitted band throws.
    struct Depth {
        int& n;
        explicit Depth(int& count) : n(count) { ++n; }
        ~Depth() { --n; }
    } depth(m_columnChange);
    TVmRunState& s = m_state;
    // A page change happens from the last column, or while a band spanning all columns is
    // printing.
    if (s.ColumnIndex >= m_page.Columns || m_spanningColumns) {
        s.ColumnIndex = 1;
        s.CursorX = Round(m_page.LeftMargin);
        BeginNextPage();
    } else {
        // Example: cursor x 100, column width 566 and space 100 give 766. Y returns to the top of
        // the column area.
        s.CursorX = int(s.CursorX + m_page.ColumnWidth() + Round(m_page.ColumnSpace));
        s.CursorY = s.ColumnTopY;
        ++s.ColumnIndex;
    }
    StoreColumnNumber();
    // On the first column of page 1, the band at index 3 and the group header reprint are skipped.
    if (!(s.ColumnIndex == 1 && s.PageCounter == 1)) {
        EmitBand(m_report.Bands()->BandByIndex(3));
        if (m_report.MainController())
            m_report.MainController()->ReprintGroupHeaders();
    }
    m_columnBodyTop = s.CursorY;
}

void TVmPageComposer::StartNewPage()
{
    // Ignored while a column change is running, so bands emitted by AdvanceColumn cannot start a
    // page inside it.
    if (InColumnChange())
        return;
    // Setting the last column forces AdvanceColumn to wrap to a new page.
    m_state.ColumnIndex = m_page.Columns;
    AdvanceColumn();
}

void TVmPageComposer::BeginNextPage()
{
    TVmRunState& s = m_state;
    // Before the first page, this only closes the export target's page, because the counter is
    // still 0.
    EndCurrentPage();
    if (m_exportTarget)
        m_exportTarget->OpenPage();
    ++s.PageCounter;
    if (m_pageNumber)
        TVmEvEnvironment::StoreInteger(m_pageNumber, s.PageCounter);
    if (s.PageTotal <= 0)
        StorePageTotal();
    // When not drawing, only the first page is started on the device.
    if ((m_draw || s.PageCounter == 1) && m_device)
        m_device->NewPage();
    s.CursorY = Round(m_page.TopMargin);
    if (m_report.OnStartPage && !m_report.IsDesigning())
        m_report.OnStartPage(&m_report);
    // The band at index 2 prints on page 1 only if the FirstPageHeader option is set.
    if (s.PageCounter > 1 || m_report.Options().testFlag(FirstPageHeader))
        EmitBand(m_report.Bands()->BandByIndex(2));
    s.ColumnTopY = s.CursorY;
    m_pageContentBottom = s.CursorY;
    // On page 1, columns start below the band at index 1 as well.
    if (s.PageCounter == 1)
        if (TVmCustomBand* title = m_report.Bands()->BandByIndex(1))
            s.ColumnTopY += Round(title->Size()->NativeHeight());
}

void TVmPageComposer::EndCurrentPage()
{
    TVmRunState& s = m_state;
    if (s.PageCounter > 0) {
        const Geometry& page = m_page;
        // A continuous page has no bottom: its footer goes right below the content instead of
        // in the middle of it. Elsewhere the footer keeps its place on every page, also on the
        // one a bottom-aligned summary leaves after it stopped reserving room for the last.
        if (!ContinuousPage())
            s.CursorY = Round(page.Length - page.BottomMargin - m_footerReserve);
        s.CursorX = Round(page.LeftMargin);
        // On the last page, the band at index 6 is skipped unless LastPageFooter is set.
        if (!(s.OnLastPage && !m_report.Options().testFlag(LastPageFooter)))
            EmitBand(m_report.Bands()->BandByIndex(6));
        const TVmPrintContext context(m_device, m_draw, m_exportTarget, nullptr);
        // Report-level printables print at offset 0,0 on every page that closes.
        for (TVmPrintable* printable : m_report.ReportPrintables())
            printable->PrintAt(context, 0, 0);
        // The report frame is drawn around the margins in device coordinates, only when drawing to
        // a device with a canvas.
        if (m_draw && m_device && m_device->Canvas()) {
            const int l = m_device->ToDeviceX(page.LeftMargin);
            const int t = m_device->ToDeviceY(page.TopMargin);
            const int r = m_device->ToDeviceX(page.Width - page.RightMargin);
            const int b = m_device->ToDeviceY(page.Length - page.BottomMargin);
            m_report.Frame()->DrawFrame(*m_device->Canvas(), QRect(l, t, r - l, b - t),
                                        m_device->ScaleX(), m_device->ScaleY());
        }
        if (m_report.OnEndPage && !m_report.IsDesigning())
            m_report.OnEndPage(&m_report);
    }
    // The export page is closed even when no page was started.
    if (m_exportTarget)
        m_exportTarget->ClosePage();
}

void TVmPageComposer::Finish(bool cancelled)
{
    // A cancelled non-appending run leaves its last page unclosed. An appending run closes its
    // page only when it ends the document.
    if (!m_appending) {
        m_state.CursorX = Round(m_page.LeftMargin);
        m_state.OnLastPage = true;
        if (!cancelled)
            EndCurrentPage();
    } else if (m_endsDocument) {
        m_state.OnLastPage = true;
        EndCurrentPage();
    }
}

int TVmPageComposer::FreshPageRoom() const
{
    // Estimates the room on a fresh page. The chain of the band at index 2 counts only when it
    // will print; only enabled bands count.
    const bool pageHeader =
        m_state.PageCounter > 0 || m_report.Options().testFlag(FirstPageHeader);
    const long double top = m_page.TopMargin +
                            (pageHeader ? ChainHeight(m_report.Bands()->BandByIndex(2), true) : 0) +
                            ChainHeight(m_report.Bands()->BandByIndex(3), true);
    return Round(LayoutPaperLength() - m_page.BottomMargin - m_state.PageFooterHeight - top);
}

// Sums every enabled page-footer band on the report, including disabled children in their chains.
// A footer of 150 with a disabled child of 50 reserves 200.
long double TVmPageComposer::ComputePageFooterHeight() const
{
    long double height = 0;
    for (vp::Control* child : m_report.ControlList()) {
        auto* band = qobject_cast<TVmCustomBand*>(child);
        if (band && band->BandType() == rbPageFooter && band->Enabled())
            height += ChainHeight(band, false);
    }
    return height;
}
