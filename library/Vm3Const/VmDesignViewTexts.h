/*
 * Keeps the replaceable texts of the design view window: its title, its zoom and grid controls,
 * its preview and close buttons, and the message for a report that is no longer loaded.
 */
#pragma once

#include <QString>

// The design view window.
struct VmDesignViewTexts {
    QString Title = QStringLiteral("Design - %1");
    QString ZoomIn = QStringLiteral("Zoom in");
    QString ZoomOut = QStringLiteral("Zoom out");
    QString ZoomLabel = QStringLiteral("Zoom");
    QString GridLabel = QStringLiteral("Grid");
    QString GridReportUnits = QStringLiteral("Report's units");
    QString GridMM = QStringLiteral("Millimetres");
    QString GridInches = QStringLiteral("Inches");
    QString GridCharacters = QStringLiteral("Characters");
    QString GridNone = QStringLiteral("None");
    QString Preview = QStringLiteral("Preview");
    QString Close = QStringLiteral("Close");
    QString ReportGone = QStringLiteral("The report is no longer loaded");
};
