#pragma once

// The progress window of a print or export run, and its installation as the window runs show.

#include "library/VmPrgres/VmProgressForm.h"
