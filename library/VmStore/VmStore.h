#pragma once

// The page store: the page stream, the page coder, and the page list that a prepared-report
// file is made of. QtCore only, so that programs that read, write or convert prepared reports
// need no drawing surface.

#include "library/VmStore/VmCompress.h"
#include "library/VmStore/VmEmfHeader.h"
#include "library/VmStore/VmPageList.h"
#include "library/VmStore/VmStream.h"
