#include "CtrlsFixture.h"
