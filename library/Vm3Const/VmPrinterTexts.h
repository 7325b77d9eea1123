#pragma once

#include <QString>

// Texts of the output device and the paper tables. The paper names are kept exactly as users
// have always seen them, irregularities included: "Executive7" has no blank, and the two
// envelope names carry the characters backslash, 2, 7, 6 as part of the text.
struct VmPrinterTexts {
    QString NotReady = QStringLiteral("VmPrinter not ready");
    QString IllegalNewPage = QStringLiteral("Illegal call to NewPage");
    // %1: the printer number a report asked for.
    QString NoSuchPrinter = QStringLiteral("There is no printer number %1");

    QString PaperDefault = QStringLiteral("Default size");
    QString PaperLetter = QStringLiteral("Letter 8 1/2 x 11 in");
    QString PaperLetterSmall = QStringLiteral("Letter Small 8 1/2 x 11 in");
    QString PaperTabloid = QStringLiteral("Tabloid 11 x 17 in");
    QString PaperLedger = QStringLiteral("Ledger 17 x 11 in");
    QString PaperLegal = QStringLiteral("Legal 8 1/2 x 14 in");
    QString PaperStatement = QStringLiteral("Statement 5 1/2 x 8 1/2 in");
    QString PaperExecutive = QStringLiteral("Executive7 1/2 x 10 in");
    QString PaperA3 = QStringLiteral("A3 297 x 420 mm");
    QString PaperA4 = QStringLiteral("A4 210 x 297 mm");
    QString PaperA4Small = QStringLiteral("A4 Small 210 x 297 mm");
    QString PaperA5 = QStringLiteral("A5 148 x 210 mm");
    QString PaperB4 = QStringLiteral("B4 250 x 354 mm");
    QString PaperB5 = QStringLiteral("B5 182 x 257 mm");
    QString PaperFolio = QStringLiteral("Folio 8 1/2 x 13 in");
    QString PaperQuarto = QStringLiteral("Quarto 215 x 275 mm");
    QString Paper10X14 = QStringLiteral("10x14 in");
    QString Paper11X17 = QStringLiteral("11x17 in");
    QString PaperNote = QStringLiteral("Note 8 1/2 x 11 in");
    QString PaperEnv9 = QStringLiteral("Envelope #9 3 7/8 x 8 7/8");
    QString PaperEnv10 = QStringLiteral("Envelope #10 4 1/8 x 9 1/2");
    QString PaperEnv11 = QStringLiteral("Envelope #11 4 1/2 x 10 3/8");
    QString PaperEnv12 = QStringLiteral("Envelope #12 4 \\276 x 11");
    QString PaperEnv14 = QStringLiteral("Envelope #14 4 \\276 x 11");
    QString PaperCSheet = QStringLiteral("C size sheet");
    QString PaperDSheet = QStringLiteral("D size sheet");
    QString PaperESheet = QStringLiteral("E size sheet");
    QString PaperCustom = QStringLiteral("Custom Size");

    // Prepared-report files that cannot be read.
    QString DamagedFile = QStringLiteral("The prepared-report file is damaged: %1");

    // The page store's temporary file, which has no name: %1 is its folder, %2 the reason.
    QString SpillCreate = QStringLiteral("Cannot create a temporary page file in %1: %2");
    QString SpillWrite = QStringLiteral("Cannot write the temporary page file in %1: %2");
};
