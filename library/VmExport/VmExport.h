#pragma once

// Text, CSV and HTML export, and the components that offer them in the save dialog of every
// preview while they exist.

#include "VmAbstractExportFilter.h"
#include "VmAsciiExportFilter.h"
#include "VmCSVFilter.h"
#include "VmCommaSeparatedFilter.h"
#include "VmExportFilter.h"
#include "VmExportFilterLibrary.h"
#include "VmHTMLDocumentFilter.h"
#include "VmHTMLFilter.h"
#include "VmTextFilter.h"
