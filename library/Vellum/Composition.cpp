#include "library/Vellum/Vellum.h"

#include "platform/draw/Canvas.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "platform/core/Rounding.h"

#include <algorithm>
#include <optional>

namespace {

int Round(long double v)
{
    return int(vp::RoundHalfEven(v));
}

bool Breakable(TVmBandType type)
{
    return type != rbTitle && type != rbPageHeader && type != rbPageFooter && type != rbOverlay;
}

// Bounds the walk along link and child chains of a damaged design.
constexpr int kMaxChain = 1000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Report side
// ---------------------------------------------------------------------------------------------

long double TCustomVellum::LayoutPaperLength() const
{
    // The device holds the sheet as it comes out of the printer; landscape turns it, for
    // standard and custom paper alike.
    return Page()->Orientation() == poPortrait ? OutputDevice->SheetLength()
                                               : OutputDevice->SheetWidth();
}

int TCustomVellum::SpaceLeft() const
{
    if (!Busy || CursorY == -1 || !OutputDevice)
        return 0;
    if (ExportTarget && ExportTarget->ContinuousPage())
        return OutputDevice->SheetLength();
    return Round(LayoutPaperLength() - Page()->BottomMargin() - PageFooterHeight - CursorY);
}

namespace {

// Top of a band aligned to the bottom of the page, above the room kept for the page footer.
int BottomAlignedTop(long double paperLength, const TVmPage* page, const TVmCustomBand* band,
                     long double footer)
{
    return Round(paperLength - page->BottomMargin() - band->Size()->Height() - footer);
}

// Bands that a page change prints at fixed places; the rest follow the cursor.
bool FlowsWithContent(const TVmCustomBand* band)
{
    const TVmBandType type = band->BandType();
    return type != rbPageHeader && type != rbPageFooter && type != rbOverlay;
}

}  // namespace

void TCustomVellum::EmitBand(TVmCustomBand* band)
{
    if (!band)
        return;
    // A full-width band after content in several columns goes below the lowest column, from
    // the left margin; when it does not fit there it starts a new page, not the next column.
    const bool multiColumn = Page()->Columns() > 1 && FlowsWithContent(band) &&
                             IsFullWidthBand(band) && !InColumnChange();
    const bool wasSpanning = m_spanningColumns;
    if (multiColumn && PageCounter > 0) {
        CursorX = Round(Page()->LeftMargin());
        CursorY = std::max(CursorY, m_pageContentBottom);
        ColumnIndex = 1;
        if (m_columnNumber)
            TVmEvEnvironment::StoreInteger(m_columnNumber, ColumnIndex);
    }
    if (multiColumn)
        m_spanningColumns = true;
    if (band->AlignToBottom() && OutputDevice) {
        if (band->BandType() == rbSummary && !Options().testFlag(LastPageFooter))
            PageFooterHeight = 0;
        CursorY = std::max(CursorY, BottomAlignedTop(LayoutPaperLength(), Page(), band,
                                                     PageFooterHeight));
    }
    try {
        band->RenderBand();
    } catch (...) {
        m_spanningColumns = wasSpanning;
        throw;
    }
    m_spanningColumns = wasSpanning;
    if (multiColumn && PageCounter > 0) {
        // Columns after it start below it.
        ColumnIndex = 1;
        CursorX = Round(Page()->LeftMargin());
        ColumnTopY = CursorY;
        if (m_columnNumber)
            TVmEvEnvironment::StoreInteger(m_columnNumber, ColumnIndex);
    }
}

void TCustomVellum::ForcePageBreak()
{
    if (!Busy)
        return;
    if (SkipNextPageBreak) {
        SkipNextPageBreak = false;
        return;
    }
    do
        AdvanceColumn();
    while (ColumnIndex != 1);
}

void TCustomVellum::ForceColumnBreak()
{
    if (!Busy)
        return;
    if (ColumnBreakArmed || ColumnIndex > 1)
        AdvanceColumn();
    else
        ColumnBreakArmed = true;
}

void TCustomVellum::AdvanceColumn()
{
    struct Depth {
        int& n;
        explicit Depth(int& count) : n(count) { ++n; }
        ~Depth() { --n; }
    } depth(m_columnChange);
    const TVmPage* page = Page();
    if (ColumnIndex >= page->Columns() || m_spanningColumns) {
        ColumnIndex = 1;
        CursorX = Round(page->LeftMargin());
        BeginNextPage();
    } else {
        // From the page's own geometry: the bands' design widths are whole pixels at the
        // design zoom and may be older than the margins.
        const long long width = page->ColumnWidth();
        CursorX = int(CursorX + width + Round(page->ColumnSpace()));
        CursorY = ColumnTopY;
        ++ColumnIndex;
    }
    if (m_columnNumber)
        TVmEvEnvironment::StoreInteger(m_columnNumber, ColumnIndex);
    if (!(ColumnIndex == 1 && PageCounter == 1)) {
        EmitBand(Bands()->BandByIndex(3));
        if (MainController())
            MainController()->ReprintGroupHeaders();
    }
    m_columnBodyTop = CursorY;
}

void TCustomVellum::StartNewPage()
{
    if (!Busy || InColumnChange())
        return;
    ColumnIndex = Page()->Columns();
    AdvanceColumn();
}

void TCustomVellum::BeginNextPage()
{
    EndCurrentPage();
    if (ExportTarget)
        ExportTarget->OpenPage();
    ++PageCounter;
    if (m_pageNumber)
        TVmEvEnvironment::StoreInteger(m_pageNumber, PageCounter);
    if ((DrawPass || PageCounter == 1) && OutputDevice)
        OutputDevice->NewPage();
    CursorY = Round(Page()->TopMargin());
    if (OnStartPage && !IsDesigning())
        OnStartPage(this);
    if (PageCounter > 1 || Options().testFlag(FirstPageHeader))
        EmitBand(Bands()->BandByIndex(2));
    ColumnTopY = CursorY;
    m_pageContentBottom = CursorY;
    if (PageCounter == 1)
        if (TVmCustomBand* title = Bands()->BandByIndex(1))
            ColumnTopY += Round(title->Size()->Height());
}

void TCustomVellum::EndCurrentPage()
{
    if (PageCounter > 0) {
        const TVmPage* page = Page();
        // A continuous page has no bottom: its footer goes right below the content instead of
        // in the middle of it. Elsewhere the footer keeps its place on every page, also on the
        // one a bottom-aligned summary leaves after it stopped reserving room for the last.
        if (!(ExportTarget && ExportTarget->ContinuousPage()))
            CursorY = Round(page->Length() - page->BottomMargin() - m_footerReserve);
        CursorX = Round(page->LeftMargin());
        if (!(OnLastPage && !Options().testFlag(LastPageFooter)))
            EmitBand(Bands()->BandByIndex(6));
        for (TVmPrintable* printable : ReportPrintables())
            printable->PrintAt(0, 0);
        if (DrawPass && OutputDevice && OutputDevice->Canvas()) {
            const int l = OutputDevice->ToDeviceX(page->LeftMargin());
            const int t = OutputDevice->ToDeviceY(page->TopMargin());
            const int r = OutputDevice->ToDeviceX(page->Width() - page->RightMargin());
            const int b = OutputDevice->ToDeviceY(page->Length() - page->BottomMargin());
            Frame()->DrawFrame(*OutputDevice->Canvas(), QRect(l, t, r - l, b - t),
                               OutputDevice->ScaleX(), OutputDevice->ScaleY());
        }
        if (OnEndPage && !IsDesigning())
            OnEndPage(this);
    }
    if (ExportTarget)
        ExportTarget->ClosePage();
}

int TCustomVellum::FreshPageRoom() const
{
    auto chainHeight = [](TVmCustomBand* band) {
        long double height = 0;
        int steps = 0;
        for (TVmCustomBand* b = band; b && steps < kMaxChain; b = b->ChildBand(), ++steps)
            if (b->Enabled())
                height += b->Size()->Height();
        return height;
    };
    const TVmPage* page = Page();
    const long double top = page->TopMargin() +
                            (PageCounter > 0 || Options().testFlag(FirstPageHeader)
                                 ? chainHeight(Bands()->BandByIndex(2))
                                 : 0) +
                            chainHeight(Bands()->BandByIndex(3));
    return Round(LayoutPaperLength() - page->BottomMargin() - PageFooterHeight - top);
}

void TCustomVellum::ComputePageFooterHeight()
{
    PageFooterHeight = 0;
    for (vp::Control* child : ControlList()) {
        auto* band = qobject_cast<TVmCustomBand*>(child);
        if (!band || band->BandType() != rbPageFooter || !band->Enabled())
            continue;
        PageFooterHeight += band->Size()->Height();
        int steps = 0;
        for (TVmCustomBand* c = band->ChildBand(); c && steps < kMaxChain; c = c->ChildBand(), ++steps)
            PageFooterHeight += c->Size()->Height();
    }
    m_footerReserve = PageFooterHeight;
}

std::vector<TVmPrintable*> TCustomVellum::ReportPrintables() const
{
    std::vector<TVmPrintable*> list;
    for (vp::Control* child : ControlList())
        if (auto* printable = qobject_cast<TVmPrintable*>(child))
            list.push_back(printable);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Band side
// ---------------------------------------------------------------------------------------------

long double TVmCustomBand::HeightWithLinks() const
{
    long double height = 0;
    int steps = 0;
    for (const TVmCustomBand* b = this; b && steps < kMaxChain; b = b->LinkBand(), ++steps)
        height += b->Size()->Height();
    return height;
}

bool TVmCustomBand::CanGrowBy(long double x) const
{
    TCustomVellum* report = OwnerReport();
    return report && report->SpaceLeft() >= Round(Size()->Height() + Expansion + x);
}

void TVmCustomBand::GrowBy(long double x, long double& total, bool& grown)
{
    if (!CanGrowBy(x))
        return;
    if (!grown && x < Expansion) {
        total = Expansion;
        grown = true;
        return;
    }
    Expansion += x;
    total = Expansion;
    grown = true;
}

void TVmCustomBand::EnsureRoom()
{
    TCustomVellum* report = OwnerReport();
    const int needed = Round(HeightWithLinks());
    if (BandType() != rbPageFooter && !report->InColumnChange() && report->PageCounter > 0 &&
        needed > report->SpaceLeft()) {
        // At the top of a fresh column a band moves on only where a fresh page has more room
        // for it; otherwise it would leave nothing but empty pages behind. It then prints here,
        // cut at the room it has.
        const bool atTop = report->CursorY == report->ColumnTopY ||
                           report->CursorY == report->m_columnBodyTop;
        if (!atTop || needed <= report->FreshPageRoom()) {
            report->AdvanceColumn();
            return;
        }
    }
    if (report->PageCounter == 0)
        report->AdvanceColumn();
}

void TVmCustomBand::RenderBand()
{
    TCustomVellum* report = OwnerReport();
    if (!report)
        return;
    bool printBand = Enabled();
    if (Enabled() && BeforePrint && !report->IsDesigning())
        BeforePrint(this, printBand);

    if (printBand) {
        PlaceOnPage();
        if (OwningController())
            OwningController()->NotifyExpressionClients(0);
        if (Size()->Height() > 0 && Enabled())
            PrintContent();
    } else if (OwningController() && !Enabled()) {
        OwningController()->NotifyExpressionClients(0);
    }

    if (AfterPrint && !report->IsDesigning())
        AfterPrint(this, printBand);

    if (TVmChildBand* child = ChildBand()) {
        const bool footer = BandType() == rbPageFooter;
        if (footer)
            child->SetBandTypeValue(rbPageFooter);
        try {
            report->EmitBand(child);
        } catch (...) {
            if (footer)
                child->SetBandTypeValue(rbChild);
            throw;
        }
        if (footer)
            child->SetBandTypeValue(rbChild);
    }
}

void TVmCustomBand::PlaceOnPage()
{
    TCustomVellum* report = OwnerReport();
    const TVmBandType type = BandType();
    const int pageBefore = report->PageCounter;
    const int columnBefore = report->ColumnIndex;
    // A band printed while a page or column starts is at its top already: a forced break
    // there would start the next page or column again, without end.
    const bool mayBreak = Breakable(type) && report->PageCounter > 0 && !report->InColumnChange();
    if (ForceNewPage() && mayBreak)
        report->ForcePageBreak();
    else if (ForceNewColumn() && mayBreak)
        report->ForceColumnBreak();
    else
        EnsureRoom();
    // A bottom-aligned band that had to move on goes to the bottom of its new column or page.
    if (AlignToBottom() && report->OutputDevice &&
        (report->PageCounter != pageBefore || report->ColumnIndex != columnBefore))
        report->CursorY = std::max(report->CursorY,
                                   BottomAlignedTop(report->LayoutPaperLength(), report->Page(),
                                                    this, report->PageFooterHeight));
    // Any band printed ends the grace of the forced page break after the title.
    if (type != rbTitle && type != rbColumnHeader && type != rbPageHeader &&
        type != rbPageFooter && type != rbOverlay)
        report->SkipNextPageBreak = false;
    if (report->OutputDevice)
        BandRect = DeviceRect(0);
}

QRect TVmCustomBand::DeviceRect(long double extra) const
{
    const TCustomVellum* report = OwnerReport();
    const TVmPrinter* device = report->OutputDevice;
    const int l = device->ToDeviceX(report->CursorX);
    const int t = device->ToDeviceY(report->CursorY);
    const int r = device->ToDeviceX(report->CursorX + RunWidth);
    const int b = device->ToDeviceY(report->CursorY + Size()->Height() + extra);
    return QRect(l, t, r - l, b - t);
}

void TVmCustomBand::PrintContent()
{
    TCustomVellum* report = OwnerReport();
    TVmPrinter* device = report->OutputDevice;
    // Each page has a canvas of its own: asked again after a continuation changed the page.
    auto currentCanvas = [&]() -> vp::Canvas* {
        return report->DrawPass && device ? device->Canvas() : nullptr;
    };
    vp::Canvas* canvas = currentCanvas();

    // What does not fit the room left even here (a band taller than the room between the
    // page's header and footer) is cut at that room: it never covers the page footer or runs
    // off the printable area. Bands that fit are not clipped, so ordinary pages record no clip.
    std::optional<QRect> clip;
    if (canvas && BandType() != rbPageFooter && BandType() != rbOverlay &&
        !(report->ExportTarget && report->ExportTarget->ContinuousPage()) &&
        Round(Size()->Height()) > report->SpaceLeft()) {
        const TVmPage* page = report->Page();
        const long double bottom = report->CursorY + std::max(report->SpaceLeft(), 0);
        const int l = device->ToDeviceX(page->LeftMargin());
        const int t = device->ToDeviceY(report->CursorY);
        const int r = device->ToDeviceX(page->Width() - page->RightMargin());
        const int b = device->ToDeviceY(bottom);
        clip = QRect(l, t, std::max(r - l, 0), std::max(b - t, 0));
    }
    auto applyClip = [&] {
        if (clip)
            canvas->IntersectClipRect(*clip);
    };

    if (canvas) {
        applyClip();
        vp::Brush brush;
        brush.style = vp::BrushStyle::Solid;
        brush.color = Color();
        canvas->SetBrush(brush);
        canvas->FillRect(BandRect);
    }
    // Bands printed at fixed places (page footers) or while a page starts (headers) have no
    // next column to continue on: what does not fit their box is not printed.
    const bool mayContinue = BandType() != rbPageFooter && !report->InColumnChange();
    const long double saved = Size()->Height();
    Expansion = 0;
    bool first = true;
    bool allDone;
    do {
        allDone = true;
        bool advanced = false;
        for (vp::Control* child : std::vector<vp::Control*>(ControlList())) {
            auto* printable = qobject_cast<TVmPrintable*>(child);
            if (!printable || !printable->Enabled())
                continue;
            if (first || !printable->PrintComplete) {
                applyClip();
                printable->PrintAdvanced = false;
                printable->PrintAt(report->CursorX, report->CursorY);
                advanced = advanced || printable->PrintAdvanced;
            }
            allDone = allDone && printable->PrintComplete;
        }
        if (canvas) {
            applyClip();
            BandRect = DeviceRect(Expansion + 1);
            Frame()->DrawFrame(*canvas, BandRect, device->ScaleX(), device->ScaleY());
        }
        if (!allDone) {
            // A continuation that printed nothing on a fresh column never will: it is
            // finished there instead of adding columns forever.
            const bool stuck = !first && Expansion == 0 && !advanced;
            if (!mayContinue || stuck) {
                for (vp::Control* child : ControlList())
                    if (auto* printable = qobject_cast<TVmPrintable*>(child))
                        printable->PrintComplete = true;
                allDone = true;
            } else {
                if (clip) {
                    canvas->RemoveClip();
                    clip.reset();
                }
                report->AdvanceColumn();
                canvas = currentCanvas();
                Size()->SetNativeValue(TVmBandSize::IndexHeight, saved);
                Expansion = 0;
            }
        }
        first = false;
    } while (!allDone);
    if (clip)
        canvas->RemoveClip();
    report->CursorY += Round(Size()->Height() + Expansion);
    report->m_pageContentBottom = std::max(report->m_pageContentBottom, report->CursorY);
    Size()->SetNativeValue(TVmBandSize::IndexHeight, saved);
}
