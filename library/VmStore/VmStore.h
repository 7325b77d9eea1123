#pragma once

// The page store: the page stream, the page coder, and the page list that a prepared-report
// file is made of. QtCore only, so that programs that read, write or convert prepared reports
// need no drawing surface.

#include "VmCompress.h"
#include "VmEmfHeader.h"
#include "VmPageList.h"
#include "VmStream.h"
