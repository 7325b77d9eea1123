#pragma once

#include <QString>

// Texts of the export filters and their registry. The prepared-report entry of the file
// dialog is "Vellum file" immediately followed by its pattern, so the text carries no trailing
// blank.
struct VmExportTexts {
    QString VellumFile = QStringLiteral("Vellum file");
    QString Vendor = QStringLiteral("Vellum report library");

    QString AbstractName = QStringLiteral("Abstract filter");
    QString AbstractDescription = QStringLiteral("Abstract non-working export filter");
    QString TableName = QStringLiteral("VmAbstract");

    QString TextName = QStringLiteral("Text file");
    QString TextDescription = QStringLiteral("Text export (ASCII) filter");
    QString CsvName = QStringLiteral("Comma Separated");
    QString CsvDescription = QStringLiteral("Comma separated text file");
    QString HtmlName = QStringLiteral("HTML document");
    QString HtmlDescription = QStringLiteral("HTML document for web publishing");
    QString XlsxName = QStringLiteral("Excel workbook");
    QString XlsxDescription = QStringLiteral("Excel workbook (XLSX) with numbers and dates as values");
    // Worksheet names: the whole report's, a page's (%1 its number), and the worksheet that
    // takes the rows beyond a worksheet's limit (%1 the first one's name, %2 its number).
    QString XlsxReportSheet = QStringLiteral("Report");
    QString XlsxPageSheet = QStringLiteral("Page %1");
    QString XlsxMoreSheet = QStringLiteral("%1 (%2)");
    QString PdfName = QStringLiteral("PDF document");
    QString PdfDescription = QStringLiteral("PDF document with searchable text and embedded fonts");

    // %1 is the file name, %2 the system's reason.
    QString CannotCreate = QStringLiteral("Cannot create the export file %1: %2");
    QString CannotWrite = QStringLiteral("Cannot write the export file %1: %2");
    // Reasons for CannotWrite when the assembled workbook is not whole (%1 the name of a file
    // in it): its work files could not grow, as on a full disk.
    QString XlsxEntryCut = QStringLiteral("the workbook's %1 was cut short (is the disk full?)");
    QString XlsxDamaged = QStringLiteral("the assembled workbook is damaged");
    // The XLSX writer's reason (%1) followed by the system's (%2).
    QString XlsxSystemReason = QStringLiteral("%1 (%2)");
};
