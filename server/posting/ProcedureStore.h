#pragma once

#include "platform/sql/Database.h"

#include <QStringList>

#include <optional>

// Procedures written in the statement language, kept in ZQ_PROCEDURA and run
// by "call NAME(…)" like the server's own procedures (through the registry's
// fallback). Nothing is stored that does not parse, prepare whole and pass
// the check of ProcedureCheck.h; a text written into the table past this
// store runs only once it passed that check.
namespace server::posting {

inline constexpr int kMaxProcedureText = 159999;
inline constexpr int kProcedurePieceLength = 7999;

class ProcedureStore {
public:
    static bool exists(platform::sql::Database &db, const QString &name);

    // Stores "CREATE PROCEDURE NAME …" once it parses and every statement
    // prepares. Without replace an existing procedure of that name is an error.
    // Throws SqlError (ProcedureError with the line); nothing is stored then.
    static void create(platform::sql::Database &db, const QString &text, const QVariant &schema, bool replace);
    // "alter procedure NAME rest": "CREATE PROCEDURE NAME rest" replaces the
    // text of the existing procedure NAME, under the same checks.
    static void alter(platform::sql::Database &db, const QString &statement);
    // False when there was no such procedure.
    static bool drop(platform::sql::Database &db, const QString &name);
    // The stored text; throws SqlError for an unknown name.
    static QString text(platform::sql::Database &db, const QString &name);
    // Parses the text and prepares every statement, running none (the
    // editor's syntax check); throws ProcedureError "Linia n: …".
    static void check(platform::sql::Database &db, const QString &text);
    // Replaces the user's VAZ_D rows by the text in pieces; answers their number.
    static int writePieces(platform::sql::Database &db, const QString &name, qint64 user);

    // Whether the procedure stored now can be called: its text read, checked
    // and its PostgreSQL function found, as a call does once a unit of work.
    static bool ready(platform::sql::Database &db, const QString &name);
    // Why the procedure stored now may not run, as its call would say it;
    // empty where it may, or where none is stored.
    static QString refusal(platform::sql::Database &db, const QString &name);
    // Runs a stored procedure; nullopt when there is none of that name.
    static std::optional<platform::sql::Rows> call(platform::sql::Database &db, const platform::sql::CallStatement &call);
    // On PostgreSQL the leading calls of a series that the procedure's function
    // goes through alone, in one round trip, and those of them it refused
    // (done -1 on SQLite and for a procedure without a function).
    static platform::sql::SeriesResult callSeries(platform::sql::Database &db, const QString &name, const QList<QVariantList> &argumentLists);
};

// The key of a procedure's text, which names the PostgreSQL function made
// from it (PgFunction.h) and is stored as its row's stamp (WERSJA): a
// function is called only for the very text it was made from, once that
// text passed the check, whatever stamp a row carries; the key names it,
// the text's full SHA-256 in its comment decides.
qint64 procedureTextKey(const QString &text);

// Pieces of at most length characters that join back to the text; a surrogate pair is never split.
QStringList splitPieces(const QString &text, int length);

} // namespace server::posting
