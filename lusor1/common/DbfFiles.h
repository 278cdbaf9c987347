#pragma once

#include <shapefil.h>

namespace lusor1 {

// A new DBF file whose header gives today as the day of its last update;
// shapelib alone would stamp every file with its own fixed day in 1995.
DBFHandle createDbf(const char *path, const char *codePage, SAHooks *hooks);

} // namespace lusor1
