#pragma once

#include <QString>

namespace platform::text {

// The key two tax numbers are compared by: the ASCII letters and digits of
// the text, upper case, so "526/025/02/74", "526 025 02 74" and "pl5260250274"
// read as 5260250274 and PL5260250274. Letters outside ASCII are dropped, as
// every engine's SQL form of the key can do the same.
QString normalisedNip(const QString &nip);

// The same key in SQL on both engines: the server's function ZQ_NIP_KLUCZ
// applied to the expression.
QString normalisedNipSql(const QString &expression);

// The key of a contractor row in SQL: its NIPL, or its NIP where NIPL is
// empty; `alias` is the table's alias ("K." or empty).
QString contractorNipSql(const QString &alias = QString());

} // namespace platform::text
