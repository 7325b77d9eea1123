#pragma once

// Where a run stands and how it goes: the values a report's run-state names answer, and the
// options a run takes.

#include "library/Vellum/VmReportTypes.h"

class TVmPrinter;
class TVmExportFilter;

class TVmPageComposer;

// Where a run stands on its pages, in tenths of a millimetre: the state the report's run-state
// names answer from.
struct TVmRunState {
    int CursorX = 0;
    // Top of the next band; -1 until the first page starts.
    int CursorY = -1;
    int ColumnIndex = 1;
    // Where every column of the current page starts.
    int ColumnTopY = 0;
    // Pages started; the number of the current page.
    int PageCounter = 0;
    // The document's number of pages when a counting run found it before; 0 while unknown
    // (the run counts, or the report shows no total).
    int PageTotal = 0;
    long double PageFooterHeight = 0;
    bool OnLastPage = false;
    // Set after the column header or the main header printed: a forced page break right
    // after them would leave a page with nothing but headers.
    bool SkipNextPageBreak = false;
    bool ColumnBreakArmed = false;
};

// How one run goes. The defaults are a report's own run into its OutputDevice.
struct TVmRunOptions {
    // Continues the document a composite report opened, from `CursorY` and `PageCounter`,
    // instead of opening one.
    bool Appending = false;
    // The last report of a composite: ends the document's last page.
    bool EndsDocument = false;
    int CursorY = -1;
    int PageCounter = 0;
    // The device to run on; null for the report's OutputDevice.
    TVmPrinter* Device = nullptr;
    // Receives every laid-out text, besides or instead of the drawing.
    TVmExportFilter* ExportTarget = nullptr;
    // False lays the pages out without drawing them (an export of texts only).
    bool Draw = true;
    // The document's number of pages, when known before the run (a composite counts all its
    // pages before its members run). 0: a report that shows the total counts first.
    int PageTotal = 0;
    // A run that only counts pages: nothing is drawn or exported and the total reads as the
    // page reached so far.
    bool CountingPages = false;
    // Lays the report out as one endless page, as an export target that asks for it does:
    // the counting run for such an export has no target to ask.
    bool ContinuousPage = false;
};
