#pragma once

// The printable controls: labels and memos, field texts, system data, expressions, expression
// memos, shapes and field images. One header per control behind this one.

#include "VmCtrlsTypes.h"
#include "VmLabel.h"
#include "VmDBText.h"
#include "VmSysData.h"
#include "VmExprLabel.h"
#include "VmExprMemo.h"
#include "VmShape.h"
#include "VmDBImage.h"
