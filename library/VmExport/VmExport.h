#pragma once

// Text, CSV, HTML, XLSX and PDF export, and the components that offer them in the save dialog of every
// preview while they exist.

#include "library/VmExport/VmAbstractExportFilter.h"
#include "library/VmExport/VmAsciiExportFilter.h"
#include "library/VmExport/VmCSVFilter.h"
#include "library/VmExport/VmCommaSeparatedFilter.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "library/VmExport/VmHTMLDocumentFilter.h"
#include "library/VmExport/VmHTMLFilter.h"
#include "library/VmExport/VmPDFDocumentFilter.h"
#include "library/VmExport/VmPDFFilter.h"
#include "library/VmExport/VmTextFilter.h"
#include "library/VmExport/VmXLSXFilter.h"
#include "library/VmExport/VmXLSXWorkbookFilter.h"
