/*
 * Creates a DBF file through shapelib and dates its header today, or returns null when creation
 * fails.
 */
#include "DbfFiles.h"

#include "platform/text/Date.h"

namespace lusor1 {

DBFHandle createDbf(const char *path, const char *codePage, SAHooks *hooks)
{
    DBFHandle file = DBFCreateLL(path, codePage, hooks);
    if (!file)
        return nullptr;
    int year = 0, month = 0, day = 0;
    platform::text::Date::split(platform::text::Date::today(), &year, &month, &day);
    // The year counts from 1900: 2024 goes in as 124.
    DBFSetLastModifiedDate(file, year - 1900, month, day);
    return file;
}

} // namespace lusor1
