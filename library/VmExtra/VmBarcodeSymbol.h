#pragma once

// Encoding a text as a barcode symbol: the module matrix the printables draw.

#include "library/VmExtra/VmBarcodeTypes.h"

#include <QString>

#include <optional>
#include <vector>

// One encoded symbol: a matrix of dark and light modules with its quiet zones. A linear code
// has one row; its bars run the full height of the drawing.
struct VmBarcodeSymbol {
    int Rows = 0;
    int Columns = 0;
    std::vector<bool> Modules;  // row by row, true for a dark module
    bool Linear = false;
    // The human-readable interpretation of a linear code (with the check digit that the
    // encoding added); empty for two-dimensional codes.
    QString HumanText;
    // Light modules the standard asks for around the symbol.
    int QuietLeft = 0;
    int QuietRight = 0;
    int QuietTop = 0;
    int QuietBottom = 0;

    bool Dark(int row, int column) const { return Modules[size_t(row) * size_t(Columns) + size_t(column)]; }
};

// The symbol for `data`, or why there is none (a text from Vm3Const naming the symbology).
// Data the symbology cannot hold exactly is refused, never changed: EAN-13 takes 12 digits (or
// 13 with a correct check digit), UPC-A 11 (or 12), Code 39 only its own upper-case set.
struct VmBarcodeEncoding {
    std::optional<VmBarcodeSymbol> Symbol;
    QString Error;
};

VmBarcodeEncoding VmEncodeBarcode(TVmBarcodeType type, const QString& data,
                                  TVmQRErrorLevel level = qrMedium);

// The symbology's name for messages ("EAN-13").
QString VmBarcodeTypeName(TVmBarcodeType type);
