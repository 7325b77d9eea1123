#pragma once

// The printable controls: labels and memos, field texts, system data, expressions, expression
// memos, shapes and field images. One header per control behind this one.

#include "library/VmCtrls/VmCtrlsTypes.h"
#include "library/VmCtrls/VmLabel.h"
#include "library/VmCtrls/VmDBText.h"
#include "library/VmCtrls/VmSysData.h"
#include "library/VmCtrls/VmExprLabel.h"
#include "library/VmCtrls/VmExprMemo.h"
#include "library/VmCtrls/VmShape.h"
#include "library/VmCtrls/VmDBImage.h"
