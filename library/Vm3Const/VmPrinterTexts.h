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
    QString NoPrinter = QStringLiteral("There is no printer to print on");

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

    // Prepared-report files that cannot be read. %1 of DamagedFile is one of the Damaged...
    // texts after it, in which %1 is a page or record number unless said otherwise.
    QString DamagedFile = QStringLiteral("The prepared-report file is damaged: %1");
    QString DamagedEnd = QStringLiteral("unexpected end of the page data");
    QString DamagedShortHeader = QStringLiteral("the file is too short for its header");
    QString DamagedPageCount = QStringLiteral("negative page count %1");  // %1: the count
    // %1: the count.
    QString DamagedTooManyPages =
        QStringLiteral("the header counts %1 pages, more than the file can hold");
    // %1: the number of bytes, %2 the last page.
    QString DamagedTrailingBytes = QStringLiteral("%1 bytes follow the end of page %2");
    QString DamagedMissingPage = QStringLiteral("page %1 of %2 is missing");  // %2: the count
    QString DamagedNumbering = QStringLiteral("record %1 is numbered %2");
    QString DamagedOutside = QStringLiteral("page %1 points outside the file");
    QString DamagedEnding = QStringLiteral("page %1 does not end where it says");
    QString DamagedNotInChain = QStringLiteral("page %1 is not in the chain of pages");
    QString DamagedShortPage = QStringLiteral("page %1 is too short");
    QString DamagedPageLength = QStringLiteral("page %1 claims %2 bytes");
    QString DamagedCodeShort = QStringLiteral("the code of page %1 ends too early");
    QString DamagedCodeLong = QStringLiteral("the code of page %1 does not fill its record");
    QString DamagedNotEmf = QStringLiteral("page %1 is not an EMF image of its record's length");
    QString CompressedEnd = QStringLiteral("Compressed page data ends too early");

    // The page store.
    QString PageNotEmf = QStringLiteral("A page must be a whole EMF image");
    QString NoPageStream = QStringLiteral("The page list has no stream");
    QString PageStoreFull = QStringLiteral("The page store is full (2 GB)");
    QString NoPagesToSave = QStringLiteral("There are no pages to save");
    // Files of pages: %1 is the file name (SpillFileName for the temporary page file), %2 the
    // system's reason.
    QString FileCreate = QStringLiteral("Cannot create %1: %2");
    QString FileWrite = QStringLiteral("Cannot write %1: %2");
    QString FileOpen = QStringLiteral("Cannot open %1: %2");
    QString FileRead = QStringLiteral("Cannot read %1: %2");
    QString FileSeek = QStringLiteral("Cannot seek in %1: %2");
    QString FileTruncate = QStringLiteral("Cannot truncate %1: %2");
    QString SpillFileName = QStringLiteral("the temporary page file");
    QString FileReadOnly = QStringLiteral("Cannot write %1: opened for reading");
    QString SeekBeforeStart = QStringLiteral("Seek before the start of a stream");
    QString CopyWrite = QStringLiteral("Cannot write: %1");  // %1: the system's reason

    // The page store's temporary file, which has no name: %1 is its folder, %2 the reason.
    QString SpillCreate = QStringLiteral("Cannot create a temporary page file in %1: %2");
    QString SpillWrite = QStringLiteral("Cannot write the temporary page file in %1: %2");
};
