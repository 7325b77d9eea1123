#pragma once

// Reports built in code: the builders and the one-call list report.

#include "library/VmExtra/VmBuilder.h"
#include "library/VmExtra/VmCreateList.h"
#include "library/VmExtra/VmListBuilder.h"
