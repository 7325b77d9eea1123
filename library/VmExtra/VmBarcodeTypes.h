#pragma once

// The barcode printables' enumerations.

#include <QObject>

namespace VmExtra {
Q_NAMESPACE

// The order is the stored ordinal: never reorder.
enum TVmBarcodeType {
    bcCode128,
    bcEAN13,
    bcUPCA,
    bcCode39,
    bcQRCode,
    bcDataMatrix,
};
Q_ENUM_NS(TVmBarcodeType)

// Quarter turns clockwise.
enum TVmBarcodeRotation { br0, br90, br180, br270 };
Q_ENUM_NS(TVmBarcodeRotation)

// QR Code error correction: about 7, 15, 25 and 30 per cent of the symbol may be lost.
enum TVmQRErrorLevel { qrLow, qrMedium, qrQuartile, qrHigh };
Q_ENUM_NS(TVmQRErrorLevel)

}  // namespace VmExtra

using VmExtra::TVmBarcodeType;
using VmExtra::TVmBarcodeRotation;
using VmExtra::TVmQRErrorLevel;
using enum VmExtra::TVmBarcodeType;
using enum VmExtra::TVmBarcodeRotation;
using enum VmExtra::TVmQRErrorLevel;
