#pragma once

// The standard preview window and the factory that shows it for an output device.

#include "library/VmPrev/VmStandardPreview.h"
#include "library/VmPrev/VmStandardPreviewInterface.h"
#include "library/VmPrev/VmStandardWindows.h"
