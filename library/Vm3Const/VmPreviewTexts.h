#pragma once

#include <QString>

// Texts of the standard preview window: caption, tool button hints, status bar and the
// messages of saving, exporting and loading.
struct VmPreviewTexts {
    QString Caption = QStringLiteral("Print Preview");

    QString ZoomFitHint = QStringLiteral("Zoom to fit");
    QString Zoom100Hint = QStringLiteral("100%");
    QString ZoomToWidthHint = QStringLiteral("Zoom to width");
    QString FirstPageHint = QStringLiteral("First page");
    QString PreviousPageHint = QStringLiteral("Previous page");
    QString NextPageHint = QStringLiteral("Next page");
    QString LastPageHint = QStringLiteral("Last page");
    QString PrintSetupHint = QStringLiteral("Printer setup");
    QString PrintHint = QStringLiteral("Print");
    QString SaveReportHint = QStringLiteral("Save Report");
    QString LoadReportHint = QStringLiteral("Load Report");
    QString CloseCaption = QStringLiteral("&Close");
    QString ExportHint = QStringLiteral("Export");
    QString NoExportFormats = QStringLiteral("No export formats");
    QString GoToPageHint = QStringLiteral("Go to page");
    QString ZoomInHint = QStringLiteral("Zoom in");
    QString ZoomOutHint = QStringLiteral("Zoom out");
    QString StopHint = QStringLiteral("Stop preparing the report");

    // Status bar: the progress panel starts at "0%"; the page panel reads "Page 3 of 12".
    QString ProgressStart = QStringLiteral("0%");
    QString Percent = QStringLiteral("%1%");  // %1: the percentage
    QString Page = QStringLiteral("Page");
    QString Of = QStringLiteral("of");
    // How the run that prepared the pages stands.
    QString RunPreparing = QStringLiteral("Preparing");
    QString RunComplete = QStringLiteral("Complete");
    QString RunCancelled = QStringLiteral("Cancelled");
    QString RunFailed = QStringLiteral("Failed");

    QString SaveTitle = QStringLiteral("Save report");
    QString LoadTitle = QStringLiteral("Load report");
    QString ExportTitle = QStringLiteral("Export report");
    QString FileDoesNotExist = QStringLiteral("File does not exist");
    // %1: the file name.
    QString ReplaceFile = QStringLiteral("%1 already exists.\nDo you want to replace it?");
    // %1: the file name, %2: the reason.
    QString SaveFailed = QStringLiteral("The report could not be saved as %1.\n%2");
    QString ExportFailed = QStringLiteral("The report could not be exported to %1.\n%2");
    QString LoadFailed = QStringLiteral("%1 could not be loaded.\n%2");
    QString CannotExportLoaded = QStringLiteral("A loaded report can be saved only as a Vellum file.");
    // %1: the reason the report run gave.
    QString RunFailedMessage = QStringLiteral("The report could not be prepared.\n%1");
    QString UnknownError = QStringLiteral("Unknown error");
};
