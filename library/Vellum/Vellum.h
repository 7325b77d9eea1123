#pragma once

// The report engine: measurement units and size objects, the report component and its bands,
// band order and arrangement, the controllers that walk the data, and the printables' base.
//
// Every length is held in tenths of a millimetre ("native" units) as long double and shown in
// the units the designer chose. Bands and printables are owned by the form that holds the
// report; on the design surface they are child controls of the report.

#include "library/Vellum/VmReportTypes.h"
#include "library/Vellum/VmSizes.h"
#include "library/Vellum/VmPage.h"
#include "library/Vellum/VmFrame.h"
#include "library/Vellum/VmBasePanel.h"
#include "library/Vellum/VmController.h"
#include "library/Vellum/VmBand.h"
#include "library/Vellum/VmSubDetail.h"
#include "library/Vellum/VmGroup.h"
#include "library/Vellum/VellumBands.h"
#include "library/Vellum/VmRunState.h"
#include "library/Vellum/VmReportThread.h"
#include "library/Vellum/CustomVellum.h"
#include "library/Vellum/VmPrintable.h"
#include "library/Vellum/VmPrintContext.h"
#include "library/Vellum/VmCompositeReport.h"
#include "library/Vellum/VmDesignSurface.h"
