// The band side of page composition: whether a band fits where the cursor stands or moves on,
// where it goes, and how its printables print, continuing on further columns and pages.

#include "library/Vellum/VmPageComposer_p.h"

#include "platform/draw/Canvas.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "platform/core/Rounding.h"

#include <algorithm>

namespace {

int Round(long double v)
{
    return int(vp::RoundHalfEven(v));
}

TVmBandType PrintedType(const TVmCustomBand* band, bool asFooter)
{
    return asFooter ? rbPageFooter : band->BandType();
}

bool Breakable(TVmBandType type)
{
    return type != rbTitle && type != rbPageHeader && type != rbPageFooter && type != rbOverlay;
}

// Printed bands end the grace of the forced page break after the title; headers, footers and
// overlays a page change prints do not.
bool EndsBreakGrace(TVmBandType type)
{
    return type != rbTitle && type != rbColumnHeader && type != rbPageHeader &&
           type != rbPageFooter && type != rbOverlay;
}

std::vector<TVmPrintable*> EnabledPrintables(const TVmCustomBand* band)
{
    std::vector<TVmPrintable*> list;
    for (vp::Control* child : band->ControlList())
        if (auto* printable = qobject_cast<TVmPrintable*>(child); printable && printable->Enabled())
            list.push_back(printable);
    return list;
}

}  // namespace

void TVmPageComposer::PrintBand(TVmCustomBand* band, bool asFooter)
{
    bool printBand = band->Enabled();
    if (band->Enabled() && band->BeforePrint && !m_report.IsDesigning())
        band->BeforePrint(band, printBand);

    if (printBand) {
        PlaceOnPage(band, asFooter);
        if (band->OwningController())
            band->OwningController()->NotifyExpressionClients(0);
        if (band->Size()->NativeHeight() > 0 && band->Enabled())
            PrintContent(band, asFooter);
    } else if (band->OwningController() && !band->Enabled()) {
        band->OwningController()->NotifyExpressionClients(0);
    }

    if (band->AfterPrint && !m_report.IsDesigning())
        band->AfterPrint(band, printBand);

    if (TVmChildBand* child = band->ChildBand())
        EmitBand(child, asFooter || band->BandType() == rbPageFooter);
}

void TVmPageComposer::PlaceOnPage(TVmCustomBand* band, bool asFooter)
{
    TVmRunState& s = m_state;
    const TVmBandType type = PrintedType(band, asFooter);
    const int pageBefore = s.PageCounter;
    const int columnBefore = s.ColumnIndex;
    // A band printed while a page or column starts is at its top already: a forced break
    // there would start the next page or column again, without end.
    const bool mayBreak = Breakable(type) && s.PageCounter > 0 && !InColumnChange();
    if (band->ForceNewPage() && mayBreak)
        ForcePageBreak();
    else if (band->ForceNewColumn() && mayBreak)
        ForceColumnBreak();
    else
        EnsureRoom(band, asFooter);
    // A bottom-aligned band that had to move on goes to the bottom of its new column or page.
    if (band->AlignToBottom() && m_device &&
        (s.PageCounter != pageBefore || s.ColumnIndex != columnBefore))
        s.CursorY = std::max(s.CursorY, BottomAlignedTop(band));
    if (EndsBreakGrace(type))
        s.SkipNextPageBreak = false;
    if (m_device)
        band->BandRect = DeviceRect(band, 0);
}

void TVmPageComposer::EnsureRoom(TVmCustomBand* band, bool asFooter)
{
    const TVmRunState& s = m_state;
    const int needed = Round(band->HeightWithLinks());
    if (PrintedType(band, asFooter) != rbPageFooter && !InColumnChange() && s.PageCounter > 0 &&
        needed > SpaceLeft()) {
        // At the top of a fresh column a band moves on only where a fresh page has more room
        // for it; otherwise it would leave nothing but empty pages behind. It then prints here,
        // cut at the room it has.
        const bool atTop = s.CursorY == s.ColumnTopY || s.CursorY == m_columnBodyTop;
        if (!atTop || needed <= FreshPageRoom()) {
            AdvanceColumn();
            return;
        }
    }
    if (s.PageCounter == 0)
        AdvanceColumn();
}

bool TVmPageComposer::CanGrowBy(const TVmCustomBand* band, long double x) const
{
    return SpaceLeft() >= Round(band->Size()->NativeHeight() + band->Expansion + x);
}

QRect TVmPageComposer::DeviceRect(const TVmCustomBand* band, long double extra) const
{
    const TVmRunState& s = m_state;
    const int l = m_device->ToDeviceX(s.CursorX);
    const int t = m_device->ToDeviceY(s.CursorY);
    const int r = m_device->ToDeviceX(s.CursorX + BandWidth(band));
    const int b = m_device->ToDeviceY(s.CursorY + band->Size()->NativeHeight() + extra);
    return QRect(l, t, r - l, b - t);
}

std::optional<QRect> TVmPageComposer::OversizeClip(const TVmCustomBand* band, bool asFooter) const
{
    // What does not fit the room left even here (a band taller than the room between the
    // page's header and footer) is cut at that room: it never covers the page footer or runs
    // off the printable area. Bands that fit are not clipped, so ordinary pages record no clip.
    const TVmBandType type = PrintedType(band, asFooter);
    if (type == rbPageFooter || type == rbOverlay || ContinuousPage() ||
        Round(band->Size()->NativeHeight()) <= SpaceLeft())
        return std::nullopt;
    const int cursorY = m_state.CursorY;
    const long double bottom = cursorY + std::max(SpaceLeft(), 0);
    const int l = m_device->ToDeviceX(m_page.LeftMargin);
    const int t = m_device->ToDeviceY(cursorY);
    const int r = m_device->ToDeviceX(m_page.Width - m_page.RightMargin);
    const int b = m_device->ToDeviceY(bottom);
    return QRect(l, t, std::max(r - l, 0), std::max(b - t, 0));
}

void TVmPageComposer::PrintContent(TVmCustomBand* band, bool asFooter)
{
    TVmRunState& s = m_state;
    // Each page has a canvas of its own: asked again after a continuation changed the page.
    auto currentCanvas = [this]() -> vp::Canvas* {
        return m_draw && m_device ? m_device->Canvas() : nullptr;
    };
    vp::Canvas* canvas = currentCanvas();
    std::optional<QRect> clip = canvas ? OversizeClip(band, asFooter) : std::nullopt;
    auto applyClip = [&] {
        if (clip)
            canvas->IntersectClipRect(*clip);
    };

    if (canvas) {
        applyClip();
        vp::Brush brush;
        brush.style = vp::BrushStyle::Solid;
        brush.color = band->Color();
        canvas->SetBrush(brush);
        canvas->FillRect(band->BandRect);
    }
    // Bands printed at fixed places (page footers) or while a page starts (headers) have no
    // next column to continue on: what does not fit their box is not printed.
    const bool mayContinue = PrintedType(band, asFooter) != rbPageFooter && !InColumnChange();
    band->Expansion = 0;
    const TVmPrintContext context(m_device, m_draw, m_exportTarget, band);
    bool first = true;
    bool allDone;
    do {
        allDone = true;
        bool advanced = false;
        for (TVmPrintable* printable : EnabledPrintables(band)) {
            if (first || !printable->PrintComplete) {
                applyClip();
                printable->PrintAdvanced = false;
                printable->PrintAt(context, s.CursorX, s.CursorY);
                advanced = advanced || printable->PrintAdvanced;
            }
            allDone = allDone && printable->PrintComplete;
        }
        if (canvas) {
            applyClip();
            band->BandRect = DeviceRect(band, band->Expansion + 1);
            band->Frame()->DrawFrame(*canvas, band->BandRect, m_device->ScaleX(),
                                     m_device->ScaleY());
        }
        if (!allDone) {
            // A continuation that printed nothing on a fresh column never will: it is
            // finished there instead of adding columns forever.
            const bool stuck = !first && band->Expansion == 0 && !advanced;
            if (!mayContinue || stuck) {
                for (vp::Control* child : band->ControlList())
                    if (auto* printable = qobject_cast<TVmPrintable*>(child))
                        printable->PrintComplete = true;
                allDone = true;
            } else {
                if (clip) {
                    canvas->RemoveClip();
                    clip.reset();
                }
                AdvanceColumn();
                canvas = currentCanvas();
                band->Expansion = 0;
            }
        }
        first = false;
    } while (!allDone);
    if (clip)
        canvas->RemoveClip();
    s.CursorY += Round(band->Size()->NativeHeight() + band->Expansion);
    m_pageContentBottom = std::max(m_pageContentBottom, s.CursorY);
}
