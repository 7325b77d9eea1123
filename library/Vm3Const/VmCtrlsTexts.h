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

    // Barcodes: the symbologies' names and what is printed in place of a symbol that cannot be
    // drawn. %1 is the symbology's name, %2 the reason.
    QString BarcodeCode128 = QStringLiteral("Code 128");
    QString BarcodeEAN13 = QStringLiteral("EAN-13");
    QString BarcodeUPCA = QStringLiteral("UPC-A");
    QString BarcodeCode39 = QStringLiteral("Code 39");
    QString BarcodeQRCode = QStringLiteral("QR Code");
    QString BarcodeDataMatrix = QStringLiteral("Data Matrix");
    QString BarcodeInvalid = QStringLiteral("Invalid %1 data: %2");
    // %2 and %3: the digit counts accepted without and with the check digit.
    QString BarcodeDigits = QStringLiteral("%1 takes %2 digits, or %3 with the check digit");
    QString BarcodeCode39Set = QStringLiteral("Code 39 takes only A-Z, 0-9, space and - . $ / + %");
    QString BarcodeTooLong = QStringLiteral("the text is too long");
    QString BarcodeTooLarge = QStringLiteral("The %1 symbol does not fit its box");
};
