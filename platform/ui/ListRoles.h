#pragma once

#include <Qt>

namespace platform::ui {

// What a list model tells about its columns through headerData(section, Qt::Horizontal, role).
enum ListRole : int {
    FieldNameRole = Qt::UserRole + 100, // QString: the field (column) name the column shows, upper case
    PictureRole = Qt::UserRole + 101,   // QString: the runtime picture of the column ("@s20", "@d6", "@n12.2")
    InViewRole = Qt::UserRole + 102,    // bool: the column is a field of the list's SQL view (may be sorted by the server)
};

} // namespace platform::ui
