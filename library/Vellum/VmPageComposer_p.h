#pragma once

// Page composition of one run: the cursor, the page and column, the room left above the page
// footer, and the steps that place bands and turn pages. A report makes one for each run (see
// Run.cpp) and answers its run-state names from it; bands and controllers reach it through the
// report. Nothing here writes to the design: the page geometry and band widths the run lays
// out with are copied when it begins.

#include "library/Vellum/Vellum.h"

#include <QRect>

#include <optional>
#include <unordered_map>

class TVmPageComposer {
public:
    TVmPageComposer(TCustomVellum& report, TVmPrinter* device, const TVmRunOptions& options);
    TVmPageComposer(const TVmPageComposer&) = delete;
    TVmPageComposer& operator=(const TVmPageComposer&) = delete;

    // The paper and margins the run lays out on, in tenths of a millimetre.
    struct Geometry {
        long double Width = 0;
        long double Length = 0;
        long double TopMargin = 0;
        long double BottomMargin = 0;
        long double LeftMargin = 0;
        long double RightMargin = 0;
        long double ColumnSpace = 0;
        int Columns = 1;
        bool Landscape = false;

        long double PrintableWidth() const { return Width - (LeftMargin + RightMargin); }
        // Width of one column, in whole tenths of a millimetre.
        long long ColumnWidth() const;
    };

    TVmRunState& State() { return m_state; }
    const TVmRunState& State() const { return m_state; }
    const Geometry& Page() const { return m_page; }
    TVmPrinter* Device() const { return m_device; }
    TVmExportFilter* ExportTarget() const { return m_exportTarget; }
    bool Draw() const { return m_draw; }
    bool Counting() const { return m_counting; }
    TVmDataSetList& DataSets() { return m_dataSets; }

    // Takes the page geometry, the page footers' room and the band widths, and puts the cursor
    // where the run starts.
    void Begin();
    // The expression constants that follow the page and column numbers and the total of pages.
    void FollowNumbers(TVmEvElement* pageNumber, TVmEvElement* columnNumber,
                       TVmEvElement* pageTotal);

    // Page side (PageComposer.cpp).
    void EmitBand(TVmCustomBand* band) { EmitBand(band, false); }
    int SpaceLeft() const;
    void AdvanceColumn();
    void StartNewPage();
    void EndCurrentPage();
    void ForcePageBreak();
    void ForceColumnBreak();
    bool InColumnChange() const { return m_columnChange > 0; }
    // Where the run ends: the last page's footer unless cancelled, or, for a report appending
    // to a composite's document, only when it is the document's last.
    void Finish(bool cancelled);
    // Width a band is laid out with.
    long double BandWidth(const TVmCustomBand* band) const;

    // Band side (BandPlacement.cpp).
    void EnsureRoom(TVmCustomBand* band) { EnsureRoom(band, false); }
    bool CanGrowBy(const TVmCustomBand* band, long double x) const;

private:
    // Emits a band and the child bands that continue it. A child band of a page footer prints
    // as a page footer does (`asFooter`).
    void EmitBand(TVmCustomBand* band, bool asFooter);
    void PrintBand(TVmCustomBand* band, bool asFooter);
    // The break or room decision, then the band's rectangle at the cursor.
    void PlaceOnPage(TVmCustomBand* band, bool asFooter);
    void EnsureRoom(TVmCustomBand* band, bool asFooter);
    // The band's printables, continued on further columns while they have content left.
    void PrintContent(TVmCustomBand* band, bool asFooter);
    // The clip a band taller than the room left gets, when it is drawn at all.
    std::optional<QRect> OversizeClip(const TVmCustomBand* band, bool asFooter) const;
    // The band's device rectangle at the cursor, `extra` taller than its height.
    QRect DeviceRect(const TVmCustomBand* band, long double extra) const;

    // Ends the current page and starts the next; AdvanceColumn's part of a page change.
    void BeginNextPage();
    // The printing paper's length as laid out: the sheet's length in portrait, its width in
    // landscape.
    long double LayoutPaperLength() const;
    // The room a band would find at the top of the next page, below its page and column
    // headers as designed.
    int FreshPageRoom() const;
    int BottomAlignedTop(const TVmCustomBand* band) const;
    long double ComputePageFooterHeight() const;
    bool ContinuousPage() const;
    void StoreColumnNumber() const;
    void StorePageTotal() const;

    TCustomVellum& m_report;
    TVmPrinter* m_device;
    TVmExportFilter* m_exportTarget;
    bool m_draw;
    bool m_appending;
    bool m_endsDocument;
    bool m_continuous;
    bool m_counting;
    int m_startCursorY;
    int m_startPageCounter;
    Geometry m_page;
    TVmRunState m_state;
    TVmDataSetList m_dataSets;
    std::unordered_map<const TVmCustomBand*, long double> m_bandWidths;
    TVmEvElement* m_pageNumber = nullptr;
    TVmEvElement* m_columnNumber = nullptr;
    TVmEvElement* m_pageTotal = nullptr;
    int m_columnChange = 0;
    // Height of the page footers as the run started: where each page's footer goes, also after
    // a bottom-aligned summary stopped reserving room for the last one.
    long double m_footerReserve = 0;
    // Lowest point any band reached on the current page, for a full-width band that follows
    // several columns.
    int m_pageContentBottom = 0;
    // Set while a full-width band prints in a report with several columns: it has no next
    // column to move to, only the next page.
    bool m_spanningColumns = false;
    // Where the current column's content starts, below the headers its start printed.
    int m_columnBodyTop = 0;
};
