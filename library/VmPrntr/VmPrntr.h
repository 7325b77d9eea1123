#pragma once

// Output: paper sizes and bins, printer settings, the output device a report draws its pages
// on, and the export filters a report can write to instead. The pages the device records go
// to the page store (VmStore), which this header brings in.

#include "library/VmPrntr/PrinterSettings.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "library/VmPrntr/VmPaper.h"
#include "library/VmPrntr/VmPreviewInterface.h"
#include "library/VmPrntr/VmPrinter.h"
#include "library/VmPrntr/VmPrinterSettings.h"
#include "library/VmPrntr/VmRunWindows.h"
#include "library/VmStore/VmStore.h"
