#pragma once

// The design view: a read-only window showing a report as its designer sees it, at any zoom,
// with the ruler grid, and a button that opens the report's preview.

#include "library/VmDesignView/VmDesignSurfaceWidget.h"
#include "library/VmDesignView/VmDesignViewWindow.h"
