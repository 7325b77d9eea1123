#pragma once

#include <QString>

// Texts of the report engine: the captions painted on bands of each type on the design surface.
// The message for a refused circular link is the common CircularLinking text.
struct VmEngineTexts {
    QString BandTitle = QStringLiteral("Title");
    QString BandPageHeader = QStringLiteral("Page Header");
    QString BandDetail = QStringLiteral("Detail");
    QString BandPageFooter = QStringLiteral("Page Footer");
    QString BandSummary = QStringLiteral("Summary");
    QString BandGroupHeader = QStringLiteral("Group Header");
    QString BandGroupFooter = QStringLiteral("Group Footer");
    QString BandSubDetail = QStringLiteral("Sub Detail");
    QString BandColumnHeader = QStringLiteral("Column Header");
    QString BandOverlay = QStringLiteral("Overlay");
    QString BandChild = QStringLiteral("Child");

    // A run stopped by a failure that carries no message of its own.
    QString RunFailedUnknown = QStringLiteral("The report stopped on an unexpected error");

    // The design surface.
    QString DesignZoomOutOfRange = QStringLiteral("The zoom must be between 1 and 300, not %1");
    QString DesignSurfaceTooLarge =
        QStringLiteral("The design surface of %1 by %2 pixels is too large to paint; choose a smaller zoom");
};
