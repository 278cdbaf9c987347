#pragma once

#include "ProcedureLanguage.h"

#include "platform/sql/Database.h"

#include <QSqlQuery>

#include <memory>

// A stored procedure's PL/pgSQL twin on PostgreSQL: the same statements in one
// function, so that a call is one round trip instead of one per statement.
// The function is an accelerator only: where it meets what it cannot do the
// way the statement language does (a CALL of a server procedure, DISCARD
// CHANGES, result rows, any error), it takes back all it wrote and answers
// NULL, and the caller runs the procedure in the statement language as before
// (the same rows, the same error texts).
namespace server::posting {

// The function's name for a stored text by its key (procedureTextKey): made
// only from that text once it passed the check (ProcedureCheck.h), with the
// text's full SHA-256 in its comment; called only while that comment is the
// one of the text about to run, since a key is short and anyone may work it out.
QString pgFunctionName(qint64 version);
// Its companion that runs it for a series of argument lists (one array per
// parameter) and stops at the first call it hands back. Where the server's
// catalogue proves that the calls cannot see each other's rows, nor their keys
// or refusals differ, it first tries the whole series set-based, each
// statement once for all the calls, and sets a refused call aside there.
QString pgSeriesFunctionName(qint64 version);

// Creates the function for the procedure in the program's schema in the
// current transaction, so that it commits or rolls back with the stored text.
// Does nothing on SQLite, for a role that may not make objects there (only the
// owner of the program's tables may), or when the procedure has no PL/pgSQL
// form; never spoils the open transaction.
void installPgFunction(platform::sql::Database &db, const Procedure &procedure, qint64 version);
void dropPgFunction(platform::sql::Database &db, qint64 version);
bool pgFunctionExists(platform::sql::Database &db, qint64 version);
bool pgSeriesFunctionExists(platform::sql::Database &db, qint64 version);

// The PL/pgSQL text of the function (the statement texts described on the
// connection for their result columns); empty when the procedure has no such form.
QString pgFunctionText(platform::sql::Database &db, const Procedure &procedure, const QString &name);

class PgFunctionCall;

// The call of the procedure's function as this session may use it, made from
// this very text: the one in the program's schema, made there now (in place
// of anything else of its name) when the session's role owns the program's
// tables; for any other role, where the owner made none yet, one of the
// session's own among its temporary objects (which no other session sees),
// made now. Null on SQLite and where there is none to use.
std::unique_ptr<PgFunctionCall> pgFunctionCall(platform::sql::Database &db, const Procedure &procedure, qint64 version);

// One connection's call of the function, prepared once.
class PgFunctionCall {
public:
    // series: whether the function has its series companion; prefix
    // "pg_temp." for the session's own functions.
    PgFunctionCall(qint64 version, bool series, const QString &prefix = {})
        : m_version(version), m_prefix(prefix), m_name(prefix + pgFunctionName(version)),
          m_seriesName(series ? prefix + pgSeriesFunctionName(version) : QString())
    {
    }
    // Whether the function is still there as made from the procedure's text:
    // a rollback takes back one made inside it.
    bool stillThere(platform::sql::Database &db, const Procedure &procedure) const;
    // The result (columns of the last empty result query) when the function did
    // the whole call; nullopt when the statement language has to run it.
    std::optional<platform::sql::Rows> run(platform::sql::Database &db, const Procedure &procedure, const QVariantList &arguments,
                                           const QStringList &argumentNames);
    // How many leading calls of the series (arguments by position) the function
    // went through, each taking back alone what it wrote when it fails, and
    // which of them it refused (a refusal amid a set-based series sets only
    // that call aside); their results are dropped. done 0 when the values do
    // not fit; -1 without the companion or when the function hands back most
    // calls. Where the catalogue changed since the set-based form was proved
    // (a database restored from a dump gives every object a new identity),
    // the calls go one by one and the series is proved anew from the
    // procedure, once per call object.
    platform::sql::SeriesResult runSeries(platform::sql::Database &db, const Procedure &procedure, const QList<QVariantList> &argumentLists);

private:
    qint64 m_version;
    QString m_prefix, m_name, m_seriesName;
    std::unique_ptr<QSqlQuery> m_query, m_seriesQuery;
    QList<QVariantList> m_refusedCalls; // by the last series, not yet called alone
    int m_calls = 0, m_declined = 0;
    bool m_proved = false;
};

} // namespace server::posting
