#pragma once

#include <QString>

namespace platform::sql {

// A condition that a person typed or a filter window built (a WHERE text) is
// pasted into a statement as SQL, so before that it must be one expression:
// no ";" outside quotes that would start a second statement, no word that
// only begins a statement of its own (DROP, DELETE, INSERT …), no comment
// marker that cuts off the rest of the text, quotes and brackets closed, and
// none of the engines' other quoting forms ($$ … $$, E'…', […], `…`), so that
// both engines see the quotes where this check sees them.
// Returns why the condition cannot be used, as a Polish sentence for the
// user; empty when it can. Nothing is sent to the database either way.
QString conditionFault(const QString &condition);

} // namespace platform::sql
