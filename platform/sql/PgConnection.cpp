/*
 * Works past Qt's SQL layer on the libpq connection that Qt's driver already holds. The
 * constructor borrows the PGconn pointer once and nothing here closes it, so the object is of use
 * only while that driver keeps its connection open. The state queries read what libpq has noted
 * locally, while describe(), command() and execOne() wait for the server. Each of these frees
 * every PGresult it gets before it returns or throws.
 */
#include "PgConnection.h"

#include "ConstraintBreach.h"
#include "Database.h"
#include "TypedSql.h"

#include <QCoreApplication>

#include <QSqlDriver>

#include <libpq-fe.h>

namespace platform::sql {

namespace {

PGconn *pg(void *connection) { return static_cast<PGconn *>(connection); }

} // namespace

PgConnection::PgConnection(Database &db)
{
    if (!db.isPostgres())
        return;
    const QVariant handle = db.connection().driver()->handle();
    // The variant holds the pointer itself, so constData() is the address of a PGconn* and is
    // dereferenced once. The type name is compared first because the cast has no check of its own;
    // any other type leaves the object invalid.
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        m_connection = *static_cast<PGconn *const *>(handle.constData());
}

bool PgConnection::inTransaction() const { return m_connection && PQtransactionStatus(pg(m_connection)) == PQTRANS_INTRANS; }

bool PgConnection::inFailedTransaction() const
{
    return m_connection && PQtransactionStatus(pg(m_connection)) == PQTRANS_INERROR;
}

bool PgConnection::isUsable() const
{
    if (!m_connection)
        return false;
    const auto status = PQtransactionStatus(pg(m_connection));
    // A command still in progress (PQTRANS_ACTIVE) and a broken connection (PQTRANS_UNKNOWN) count
    // as unusable too, not just a failed transaction.
    return status == PQTRANS_IDLE || status == PQTRANS_INTRANS;
}

std::optional<QList<PgColumn>> PgConnection::describe(const QString &sql)
{
    if (!m_connection)
        return std::nullopt;
    // The unnamed statement: Qt's driver names its own.
    PGresult *prepared = PQprepare(pg(m_connection), "", sql.toUtf8().constData(), 0, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ok)
        return std::nullopt;
    // Reads the unnamed statement prepared just above; another unnamed prepare in between would
    // replace it.
    PGresult *described = PQdescribePrepared(pg(m_connection), "");
    std::optional<QList<PgColumn>> columns;
    if (PQresultStatus(described) == PGRES_COMMAND_OK) {
        // Set before the loop, so a statement without result columns, such as a plain UPDATE,
        // answers an empty list and not nullopt.
        columns.emplace();
        for (int i = 0; i < PQnfields(described); ++i)
            columns->append(PgColumn{QString::fromUtf8(PQfname(described, i)), PQftype(described, i)});
    }
    PQclear(described);
    return columns;
}

bool PgConnection::command(const QString &sql)
{
    if (!m_connection)
        return false;
    PGresult *result = PQexec(pg(m_connection), sql.toUtf8().constData());
    // Meant for commands without rows, such as SAVEPOINT: a SELECT ends in PGRES_TUPLES_OK and
    // would answer false although it ran.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

void PgConnection::execOne(const QString &sql)
{
    if (!m_connection)
        throw SqlError(QCoreApplication::translate("sql", "Brak połączenia z serwerem bazy danych."));
    PGresult *result = PQexecParams(pg(m_connection), sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const auto status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        PQclear(result);
        return;
    }
    // libpq gives a null result when it could not send the statement or ran out of memory; the
    // reason is then held by the connection, and there is no SQLSTATE.
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(pg(m_connection))).trimmed();
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const ConstraintBreach breach = postgresBreach(result);
    // The message and code point into the result, so both are copied, and the breach read, before
    // it is freed.
    PQclear(result);
    throw engineFailure(message.isEmpty() ? QCoreApplication::translate("sql", "Nieznany błąd bazy danych.") : errorText(message, state), state,
                        breach);
}

} // namespace platform::sql
