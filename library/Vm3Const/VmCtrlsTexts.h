#pragma once

#include <QString>

// Texts of the printable controls.
struct VmCtrlsTexts {
    // Names of the system values, shown on the design surface.
    QString SysTime = QStringLiteral("Time");
    QString SysDate = QStringLiteral("Date");
    QString SysDateTime = QStringLiteral("Date/Time");
    QString SysPageNumber = QStringLiteral("Page#");
    QString SysReportTitle = QStringLiteral("Report title");
    QString SysDetailCount = QStringLiteral("Detail count");
    QString SysDetailNo = QStringLiteral("Detail no");
    QString SysPageOfPages = QStringLiteral("Page# of #");
    // The printed "page N of M": %1 the page number, %2 the total.
    QString PageOfPages = QStringLiteral("%1 of %2");
    // Caption of an expression printable without an expression: "(none)".
    QString None = QStringLiteral("none");
};
