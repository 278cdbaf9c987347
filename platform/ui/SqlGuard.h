#pragma once

#include "Dialogs.h"

#include "platform/sql/SqlError.h"

#include <type_traits>
#include <utility>

namespace platform::ui {

// Window logic runs its database work through here: a failed statement shows
// the driver's text (in the stop window unless told otherwise) and the work
// counts as not done. Work that answers bool passes its answer on.
template <typename Work>
bool sqlGuard(Work &&work, void (*show)(const QString &) = stop)
{
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<Work>, bool>) {
            return std::forward<Work>(work)();
        } else {
            std::forward<Work>(work)();
            return true;
        }
    } catch (const platform::sql::SqlError &e) {
        show(e.text());
        return false;
    }
}

} // namespace platform::ui
