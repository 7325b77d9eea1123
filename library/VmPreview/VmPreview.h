#pragma once

// The preview control: a scrolling view of one stored page of an output device.

#include "library/VmPreview/VmPreviewControl.h"
#include "library/VmPreview/VmPreviewImage.h"
