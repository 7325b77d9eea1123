#pragma once

// Output: paper sizes and bins, printer settings, the output device a report draws its pages
// on, and the export filters a report can write to instead. The pages the device records go
// to the page store (VmStore), which this header brings in.

#include "PrinterSettings.h"
#include "VmExportFilter.h"
#include "VmExportFilterLibrary.h"
#include "VmPaper.h"
#include "VmPreviewInterface.h"
#include "VmPrinter.h"
#include "VmPrinterSettings.h"
#include "VmStore.h"
