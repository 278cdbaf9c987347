#pragma once

#include "Dialogs.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace platform::ui {

// Shows a failed statement's driver text through show (the stop window and
// a warning keep the driver's own text, where the program told it in its
// words, in their detail); a damaged database of the program, or a
// connection the server ended, in a Polish warning instead, since the stop
// window would offer to end the program, which mends nothing.
inline void showFailure(const platform::sql::SqlError &error, void (*show)(const QString &) = stop)
{
    using Show = void (*)(const QString &);
    if (platform::sql::connectionEnded(error)) {
        warning(error.text());
        return;
    }
    if (const platform::sql::Database *db = platform::sql::Database::current())
        if (const platform::sql::Shortage shortage = db->shortage(error); shortage.kind == platform::sql::Shortage::Kind::Damaged) {
            warning(shortage.sentence(QStringLiteral("można spróbować ponownie")));
            return;
        }
    if (!error.detail().isEmpty() && show == static_cast<Show>(stop))
        stop(error.text(), error.detail());
    else if (!error.detail().isEmpty() && show == static_cast<Show>(warning))
        warning(error.text(), error.detail());
    else
        show(error.text());
}

// Window logic runs its database work through here: a failed statement shows
// the driver's text (in the stop window unless told otherwise; showFailure)
// and the work counts as not done. Work that answers bool passes its answer on.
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
        showFailure(e, show);
        return false;
    }
}

// What a warning says of work the engine stopped for want of something (Database::shortage).
using ShortageMessage = std::function<QString(const platform::sql::Shortage &)>;

// "<notDone>: <what ran short>.": "Nie utworzono transakcji: na dysku zabrakło miejsca na bazę danych."
inline QString shortageText(const QString &notDone, const platform::sql::Shortage &shortage)
{
    return notDone + QStringLiteral(": ") + shortage.what() + QLatin1Char('.');
}

// The warning of work that was not done, as shortageText says it.
inline ShortageMessage notDone(const QString &text)
{
    return [text](const platform::sql::Shortage &shortage) { return shortageText(text, shortage); };
}

// Tells a failed statement: one that the engine refused for want of
// something (Database::shortage) in a warning that says what, for the stop
// window would offer to end the program, which frees nothing; any other with
// the driver's text through show. Answers what ran short.
inline platform::sql::Shortage tellFailure(platform::sql::Database &db, const platform::sql::SqlError &error, const ShortageMessage &message,
                                           void (*show)(const QString &) = stop)
{
    const platform::sql::Shortage shortage = db.shortage(error);
    if (shortage)
        warning(message(shortage));
    else
        showFailure(error, show);
    return shortage;
}

// sqlGuard that tells a shortage as tellFailure does.
template <typename Work>
bool sqlGuard(platform::sql::Database &db, const ShortageMessage &message, Work &&work, void (*show)(const QString &) = stop)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const platform::sql::SqlError &e) {
        tellFailure(db, e, message, show);
        return false;
    }
}

} // namespace platform::ui
