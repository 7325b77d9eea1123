#pragma once

// The print dialog component and its installation as the dialog behind a report's print setup.

#include "library/VmPrnSu/VmBasePrintDialog.h"
#include "library/VmPrnSu/VmCommonDialog.h"
#include "library/VmPrnSu/VmPrintDialog.h"
