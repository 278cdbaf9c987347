#include "WorkLock.h"

#include "Database.h"
#include "SqlError.h"

#include <QCoreApplication>
#include <QFile>

#include <libpq-fe.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::sql {

namespace {

constexpr qint64 kIdBits = 48;

qint64 lockKey(WorkSubject subject, qint64 id) { return (qint64(subject) << kIdBits) | (id & ((qint64(1) << kIdBits) - 1)); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

qint64 WorkLock::nameKey(const QString &name)
{
    // FNV-1a over the name as every program spells it.
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : name.trimmed().toUpper().toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    return qint64(hash >> (64 - kIdBits));
}

QString WorkLock::lockFilePath(const QString &databasePath) { return databasePath + QStringLiteral("-zq-lock"); }

std::unique_ptr<WorkLock> WorkLock::take(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span, const QString &refusal)
{
    auto lock = std::make_unique<WorkLock>(db, subject, id, mode, span);
    if (!lock->held())
        throw SqlError(refusal);
    return lock;
}

void WorkLock::waitInUnit(Database &db, WorkSubject subject, qint64 id)
{
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS pg_catalog.int8))"), {lockKey(subject, id)});
}

WorkLock::WorkLock(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span)
{
    const qint64 key = lockKey(subject, id);
    const ConnectionInfo &info = db.info();
    if (span == Span::Unit && db.transactionDepth() == 0)
        throw SqlError(QStringLiteral("Blokada jednostki pracy poza transakcją."));
    if (span == Span::Unit && info.engine == Engine::PostgreSQL) {
        m_held = db.scalar(mode == Mode::Shared ? QStringLiteral("SELECT pg_catalog.pg_try_advisory_xact_lock_shared(CAST(? AS pg_catalog.int8))")
                                                : QStringLiteral("SELECT pg_catalog.pg_try_advisory_xact_lock(CAST(? AS pg_catalog.int8))"),
                           {key})
                     .toBool();
        return;
    }
    if (info.engine == Engine::SQLite) {
        const QString path = lockFilePath(info.sqlitePath);
        m_file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | (span == Span::Run ? O_CREAT : 0), 0666);
        if (m_file < 0 && span == Span::Unit && errno == ENOENT) {
            m_held = true;
            return;
        }
        if (m_file < 0)
            throw SqlError(QCoreApplication::translate("sql", "Nie można otworzyć pliku blokad %1 obok bazy danych: %2.")
                               .arg(path, systemReason(errno)));
        struct flock claim {};
        claim.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
        claim.l_whence = SEEK_SET;
        claim.l_start = off_t(key);
        claim.l_len = 1;
        // Owned by the open file, not the process: a second claim of this program conflicts too.
        m_held = ::fcntl(m_file, F_OFD_SETLK, &claim) == 0;
        if (!m_held) {
            const int error = errno;
            ::close(m_file);
            m_file = -1;
            if (error != EAGAIN && error != EACCES)
                throw SqlError(QCoreApplication::translate("sql", "Nie można założyć blokady w pliku %1: %2.").arg(path, systemReason(error)));
        }
        return;
    }
    const QByteArray host = info.host.toUtf8(), port = info.port > 0 ? QByteArray::number(info.port) : QByteArray(),
                     database = info.database.toUtf8(), user = info.user.toUtf8(), password = info.password.toUtf8();
    const char *keywords[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "application_name", nullptr};
    const char *values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(),
                            database.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            password.isEmpty() ? nullptr : password.constData(),
                            "10",
                            "zq-telvo",
                            nullptr};
    PGconn *connection = PQconnectdbParams(keywords, values, 0);
    m_connection = connection;
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        m_connection = nullptr;
        throw SqlError(QCoreApplication::translate("sql", "Nie można połączyć się z bazą danych %1, aby zająć pracę dla siebie: %2")
                           .arg(info.displayText(), reason));
    }
    const QByteArray keyText = QByteArray::number(key);
    const char *parameters[] = {keyText.constData()};
    PGresult *result = PQexecParams(connection,
                                    mode == Mode::Shared ? "SELECT pg_catalog.pg_try_advisory_lock_shared(CAST($1 AS pg_catalog.int8))"
                                                         : "SELECT pg_catalog.pg_try_advisory_lock(CAST($1 AS pg_catalog.int8))",
                                    1, nullptr, parameters, nullptr, nullptr, 0);
    const bool answered = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    m_held = answered && qstrcmp(PQgetvalue(result, 0, 0), "t") == 0;
    const QString reason = answered ? QString() : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (!m_held) {
        PQfinish(connection);
        m_connection = nullptr;
    }
    if (!answered)
        throw SqlError(QCoreApplication::translate("sql", "Serwer nie założył blokady pracy: %1").arg(reason));
}

bool WorkLock::stillHeld()
{
    if (!m_held)
        return false;
    if (!m_connection)
        return true; // a lock file's claim or a unit's: it lasts as long as what holds it
    auto *connection = static_cast<PGconn *>(m_connection);
    PGresult *result = PQexec(connection, "SELECT 1");
    const bool answered = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    if (!answered)
        m_held = false;
    return answered;
}

WorkLock::~WorkLock()
{
    // Closing lets go of the claim: the kernel's for the open file at once,
    // the server's once the connection's process has ended, so it is let go
    // of first, and the next claim of anyone finds it free.
    if (m_connection) {
        auto *connection = static_cast<PGconn *>(m_connection);
        PQclear(PQexec(connection, "SELECT pg_catalog.pg_advisory_unlock_all()"));
        PQfinish(connection);
    }
    if (m_file >= 0)
        ::close(m_file);
}

} // namespace platform::sql
