#pragma once

#include <QPageLayout>

#include <functional>
#include <memory>

class QObject;
class TVmPrinter;

// The windows a run shows besides the preview: the progress window of a print or export run,
// and the print dialog behind print setup. The window modules install them when a program
// asks for the standard windows; without them runs show no progress and print setup answers
// as if the user had cancelled. Tests install their own to answer without a screen.

// Makes the progress window for a run's device, shown at once when `show`; the window becomes
// the device's progress client and leaves it when destroyed. The caller owns the window.
using TVmProgressFormClass = std::function<std::unique_ptr<QObject>(TVmPrinter* device, bool show)>;
TVmProgressFormClass& ProgressFormClass();

enum TPrintRange { prAllPages = 0, prSelection = 1, prPageNums = 2 };

// What print setup shows and what the user chose.
struct TVmPrintSetupRequest {
    // In and out: the printer (-1: the default one), the copies and the paper's orientation.
    int PrinterNumber = -1;
    int Copies = 1;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    // In: the pages the user may choose from; out: the range chosen.
    int MinPage = 0;
    int MaxPage = 9999;
    int FromPage = 0;
    int ToPage = 0;
    TPrintRange Range = prAllPages;
};

// Shows the print dialog; true when the user confirmed, with the choices in `request`.
using TVmPrintSetupDialog = std::function<bool(TVmPrintSetupRequest& request)>;
TVmPrintSetupDialog& PrintSetupDialogClass();

// Runs the print dialog for `request`, offering the pages of `device` when it holds a
// complete document; false when the user cancels or no dialog is installed. On true,
// FirstPage and LastPage are the range to print: 0 and 0 for all pages (or a selection).
bool VmRunPrintSetup(TVmPrintSetupRequest& request, const TVmPrinter* device, int* firstPage, int* lastPage);
