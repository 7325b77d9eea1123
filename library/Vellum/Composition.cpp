#include "Vellum.h"

#include "Canvas.h"
#include "ExportFilter.h"
#include "Rounding.h"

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

int TCustomVellum::SpaceLeft() const
{
    if (!Busy || CursorY == -1 || !OutputDevice)
        return 0;
    if (ExportTarget && ExportTarget->ContinuousPage())
        return OutputDevice->SheetLength();
    const TVmPage* page = Page();
    const long double sheet = page->Orientation() == poPortrait ||
                                      page->PaperSize() == TVmPaperSize::Custom
                                  ? OutputDevice->SheetLength()
                                  : OutputDevice->SheetWidth();
    return Round(sheet - page->BottomMargin() - PageFooterHeight - CursorY);
}

void TCustomVellum::EmitBand(TVmCustomBand* band)
{
    if (!band)
        return;
    if (band->AlignToBottom() && OutputDevice) {
        if (band->BandType() == rbSummary && !Options().testFlag(LastPageFooter))
            PageFooterHeight = 0;
        const long double paper = Page()->Orientation() == poPortrait
                                      ? OutputDevice->SheetLength()
                                      : OutputDevice->SheetWidth();
        const int target =
            Round(paper - Page()->BottomMargin() - band->Size()->Height() - PageFooterHeight);
        if (target > CursorY)
            CursorY = target;
    }
    band->RenderBand();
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
    if (ColumnIndex >= page->Columns()) {
        ColumnIndex = 1;
        CursorX = Round(page->LeftMargin());
        StartNewPage();
    } else {
        long long width;
        if (TVmCustomBand* detail = Bands()->BandByIndex(4))
            width = Round(detail->Size()->Width());
        else
            width = page->ColumnWidth();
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
}

void TCustomVellum::StartNewPage()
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
    if (PageCounter == 1)
        if (TVmCustomBand* title = Bands()->BandByIndex(1))
            ColumnTopY += Round(title->Size()->Height());
}

void TCustomVellum::EndCurrentPage()
{
    if (PageCounter > 0) {
        const TVmPage* page = Page();
        // A continuous page has no bottom: its footer goes right below the content instead of
        // in the middle of it.
        if (!(ExportTarget && ExportTarget->ContinuousPage()))
            CursorY = Round(page->Length() - page->BottomMargin() - PageFooterHeight);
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
    if (BandType() != rbPageFooter && !report->InColumnChange() && needed > report->SpaceLeft()) {
        const TVmPage* page = report->Page();
        if (needed <= page->Length() - (page->TopMargin() + page->BottomMargin())) {
            report->AdvanceColumn();
            return;
        }
        // Taller than a page: it runs past the bottom, but from the top of a column so that
        // no two such bands are drawn wholly below the page.
        if (report->PageCounter > 0 && report->CursorY != report->ColumnTopY) {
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
        const TVmBandType type = BandType();
        if (ForceNewPage() && Breakable(type) && report->PageCounter > 0)
            report->ForcePageBreak();
        else if (ForceNewColumn() && Breakable(type) && report->PageCounter > 0)
            report->ForceColumnBreak();
        else
            EnsureRoom();
        // Any band printed ends the grace of the forced page break after the title.
        if (type != rbTitle && type != rbColumnHeader && type != rbPageHeader &&
            type != rbPageFooter && type != rbOverlay)
            report->SkipNextPageBreak = false;

        if (OwningController())
            OwningController()->NotifyExpressionClients(0);

        TVmPrinter* device = report->OutputDevice;
        auto deviceRect = [&](long double extra) {
            const int l = device->ToDeviceX(report->CursorX);
            const int t = device->ToDeviceY(report->CursorY);
            const int r = device->ToDeviceX(report->CursorX + Size()->Width());
            const int b = device->ToDeviceY(report->CursorY + Size()->Height() + extra);
            return QRect(l, t, r - l, b - t);
        };
        if (device)
            BandRect = deviceRect(0);

        const long double saved = Size()->Height();
        if (saved > 0 && Enabled()) {
            const bool canDraw = report->DrawPass && device && device->Canvas();
            if (canDraw) {
                vp::Canvas* canvas = device->Canvas();
                vp::Brush brush;
                brush.style = vp::BrushStyle::Solid;
                brush.color = Color();
                canvas->SetBrush(brush);
                canvas->FillRect(BandRect);
            }
            Expansion = 0;
            bool first = true;
            bool allDone;
            do {
                allDone = true;
                for (vp::Control* child : std::vector<vp::Control*>(ControlList())) {
                    auto* printable = qobject_cast<TVmPrintable*>(child);
                    if (!printable || !printable->Enabled())
                        continue;
                    if (first || !printable->PrintComplete)
                        printable->PrintAt(report->CursorX, report->CursorY);
                    allDone = allDone && printable->PrintComplete;
                }
                if (report->DrawPass && device && device->Canvas()) {
                    BandRect = deviceRect(Expansion + 1);
                    Frame()->DrawFrame(*device->Canvas(), BandRect, device->ScaleX(),
                                       device->ScaleY());
                }
                if (!allDone) {
                    // A printable that printed nothing on a fresh column or page never will:
                    // it is finished there instead of adding columns forever.
                    const bool fresh = !first && Expansion == 0;
                    if (fresh) {
                        for (vp::Control* child : ControlList())
                            if (auto* printable = qobject_cast<TVmPrintable*>(child))
                                printable->PrintComplete = true;
                        allDone = true;
                    } else {
                        report->AdvanceColumn();
                        Size()->SetNativeValue(TVmBandSize::IndexHeight, saved);
                        Expansion = 0;
                    }
                }
                first = false;
            } while (!allDone);
            report->CursorY += Round(Size()->Height() + Expansion);
            Size()->SetNativeValue(TVmBandSize::IndexHeight, saved);
        }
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
