#pragma once

#include <QString>

namespace platform::text {

// What a document's number sorts by: the number in capitals with each run of
// digits written as a number of twenty digits (its leading zeros dropped, a
// longer one whole), so that numbers compare as numbers, FV/2 before FV/10;
// no number, empty.
QString numberKey(const QString &number);

// The same key in SQL of the expression. On SQLite the server's function
// ZQ_NUMER_KLUCZ; on PostgreSQL the server's own functions alone, so that an
// index of the key leaves its table to the server's set-based posting of a
// series, which takes no table whose index calls a function of the program's.
QString numberKeySql(const QString &expression, bool postgres);

} // namespace platform::text
