#pragma once

#include "Dialogs.h"

#include "platform/sql/Database.h"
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

// "<notDone>: na dysku zabrakło miejsca na bazę danych."
inline QString noRoomText(const QString &notDone)
{
    return notDone + QStringLiteral(": na dysku zabrakło miejsca na bazę danych.");
}

// Tells a failed statement: one that the database refused for want of room
// (Database::outOfRoom) in a warning with noRoomMessage, for the stop window
// would offer to end the program, which frees no room; any other with the
// driver's text through show. Answers whether it was for want of room.
inline bool tellFailure(platform::sql::Database &db, const platform::sql::SqlError &error, const QString &noRoomMessage,
                        void (*show)(const QString &) = stop)
{
    if (db.outOfRoom(error)) {
        warning(noRoomMessage);
        return true;
    }
    show(error.text());
    return false;
}

// sqlGuard that tells a lack of room as tellFailure does.
template <typename Work>
bool sqlGuard(platform::sql::Database &db, const QString &noRoomMessage, Work &&work, void (*show)(const QString &) = stop)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const platform::sql::SqlError &e) {
        tellFailure(db, e, noRoomMessage, show);
        return false;
    }
}

} // namespace platform::ui
