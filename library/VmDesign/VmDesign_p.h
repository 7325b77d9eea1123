#pragma once

#include "platform/design/DesignBinding.h"

namespace vmdesign {

// Queries, tables, data sources and memory data, with their field definitions, parameter
// types, columns and rows.
void RegisterDataClasses(vp::design::Registry& registry);

}  // namespace vmdesign
