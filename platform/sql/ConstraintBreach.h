#pragma once

#include "TypedSql.h"

#include <QString>

namespace platform::sql {

// A row that a constraint of the database refused, named as the engine names
// it where it does: PostgreSQL gives the table and the constraint (the column
// of a NOT NULL) as fields of its error; SQLite writes them into its message
// in a fixed form, and its schema tells the table of a named CHECK or of a
// unique index. A name left out is one the engine did not give. A trigger's
// or function's own refusal is none of these: its words are the author's.
struct ConstraintBreach {
    enum class Kind { None, Check, NotNull, Unique, ForeignKey };
    Kind kind = Kind::None;
    QString table;
    QString constraint;
    QString columns;   // of a NOT NULL, or of a unique key SQLite names by its columns
    QString condition; // of a CHECK without a name, which SQLite names by its text

    explicit operator bool() const { return kind != Kind::None; }
};

// One Polish sentence naming the constraint and its table.
QString breachText(const ConstraintBreach &breach);

// The breach a failed PostgreSQL result (a PGresult) tells; none where its
// code is no constraint's or the server named no table (a domain's check).
ConstraintBreach postgresBreach(const void *result);
// The breach an SQLite failure on the connection (a sqlite3 handle) tells by
// its result code and message; none for any other failure.
ConstraintBreach sqliteBreach(void *connection, int code, const QString &message);

// The failure of a statement with the driver's text and the engine's code:
// a breach is told by breachText, the driver's text kept as its detail.
EngineError engineFailure(const QString &driverText, const QString &state, const ConstraintBreach &breach);

} // namespace platform::sql
