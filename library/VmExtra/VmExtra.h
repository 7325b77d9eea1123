#pragma once

// The extra printables: barcodes and two-dimensional codes, fixed or from a field.

#include "library/VmExtra/VmBarcodeTypes.h"
#include "library/VmExtra/VmBarcodeSymbol.h"
#include "library/VmExtra/VmBarcode.h"
#include "library/VmExtra/VmDBBarcode.h"
