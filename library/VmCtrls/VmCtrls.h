#pragma once

// The printable controls: labels and memos, field texts, system data, expressions, expression
// memos, shapes and field images. One header per control behind this one.

#include "CtrlsTypes.h"
#include "Label.h"
#include "DBText.h"
#include "SysData.h"
#include "ExprLabel.h"
#include "ExprMemo.h"
#include "Shape.h"
#include "DBImage.h"
