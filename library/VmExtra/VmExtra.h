#pragma once

// The extra printables (barcodes and two-dimensional codes, fixed or from a field) and reports
// built in code (the builders and the one-call list report).

#include "library/VmExtra/VmBarcodeTypes.h"
#include "library/VmExtra/VmBarcodeSymbol.h"
#include "library/VmExtra/VmBarcode.h"
#include "library/VmExtra/VmDBBarcode.h"
#include "library/VmExtra/VmBuilder.h"
#include "library/VmExtra/VmCreateList.h"
#include "library/VmExtra/VmListBuilder.h"
