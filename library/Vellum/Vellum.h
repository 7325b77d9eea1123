#pragma once

// The report engine: measurement units and size objects, the report component and its bands,
// band order and arrangement, the controllers that walk the data, and the printables' base.
//
// Every length is held in tenths of a millimetre ("native" units) as long double and shown in
// the units the designer chose. Bands and printables are owned by the form that holds the
// report; on the design surface they are child controls of the report.

#include "VmReportTypes.h"
#include "VmSizes.h"
#include "VmPage.h"
#include "VmFrame.h"
#include "VmBasePanel.h"
#include "VmController.h"
#include "VmBand.h"
#include "VmSubDetail.h"
#include "VmGroup.h"
#include "VellumBands.h"
#include "VmRunState.h"
#include "CustomVellum.h"
#include "VmPrintable.h"
#include "VmPrintContext.h"
