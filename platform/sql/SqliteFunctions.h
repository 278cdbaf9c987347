#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include <functional>
#include <string>
#include <string_view>

namespace platform::sql {

// The sqlite3 handle behind a Qt connection (null when it is no SQLite connection).
void *sqliteHandleOf(const QSqlDatabase &db);

// A value SQLite gives (sqlite3_value *: an argument, a column of a row) as
// NULL, qlonglong, double, QString or QByteArray.
QVariant sqliteValue(void *value);

// SUM, TOTAL and ROUND of the connection replaced by exact decimal versions, so
// that amounts add up as they do on a server with NUMERIC columns; UPPER and
// LOWER replaced by Unicode-aware ones ("ą" = "Ą").
void installExactArithmetic(const QSqlDatabase &db);

// A scalar SQL function written in C++: arguments and result as QVariant
// (NULL, qlonglong, double, QString, QByteArray). Throwing SqlError fails the statement.
using ScalarFunction = std::function<QVariant(const QVariantList &args)>;

// A value as a quick form of a function takes and gives it: NULL, an
// integer, a real or UTF-8 text (which views the engine's own bytes, or for a
// result the buffer the form was given).
struct QuickValue {
    enum Kind { Null, Integer, Real, Text } kind = Null;
    qint64 integer = 0;
    double real = 0;
    std::string_view text;
};
// The quick form of a function, for calls made for every document or line:
// it may answer into *result (true) without building QVariants; where it
// returns false, or an argument is a blob, the full form answers.
using QuickScalar = bool (*)(const QuickValue *args, int argc, QuickValue *result, std::string &buffer);

// nArgs -1 takes any number of arguments. Throws SqlError when SQLite refuses.
void registerScalarFunction(const QSqlDatabase &db, const QString &name, int nArgs, ScalarFunction function,
                            bool deterministic = true, QuickScalar quick = nullptr);

} // namespace platform::sql
