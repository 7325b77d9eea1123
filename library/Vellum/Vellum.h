#pragma once

// The report engine: measurement units and size objects, the report component and its bands,
// band order and arrangement, the controllers that walk the data, and the printables' base.
//
// Every length is held in tenths of a millimetre ("native" units) as long double and shown in
// the units the designer chose. Bands and printables are owned by the form that holds the
// report; on the design surface they are child controls of the report.

#include "ReportTypes.h"
#include "SizeObjects.h"
#include "ReportPage.h"
#include "Frame.h"
#include "BasePanel.h"
#include "Controller.h"
#include "Band.h"
#include "ControllerBand.h"
#include "Group.h"
#include "ReportBands.h"
#include "RunState.h"
#include "Report.h"
#include "Printable.h"
#include "PrintContext.h"
