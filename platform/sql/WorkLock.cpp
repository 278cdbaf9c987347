#include "WorkLock.h"

#include "Database.h"
#include "SqlError.h"
#include "TypedSql.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::sql {

namespace {

constexpr qint64 kIdBits = 48;
// The server is asked whether the claim's connection still reaches it at
// most this often, and waited for this long at most.
constexpr qint64 kProofIntervalMs = 1000;
constexpr int kAnswerWaitMs = 5000;

qint64 lockKey(WorkSubject subject, qint64 id) { return (qint64(subject) << kIdBits) | (id & ((qint64(1) << kIdBits) - 1)); }

// The one byte of the database file that stands for a claim's key.
struct flock claimRange(qint64 key, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(key);
    range.l_len = 1;
    return range;
}

// Whether the server lists an advisory lock of the key in this database
// meeting the condition on pg_locks L. It files an int8 key under its high
// and low halves.
bool advisoryLockListed(Database &db, qint64 key, const char *condition)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_locks L WHERE L.LOCKTYPE = 'advisory' AND %1 "
                                    "AND L.DATABASE = (SELECT D.OID FROM pg_catalog.pg_database D WHERE D.DATNAME = pg_catalog.current_database()) "
                                    "AND L.CLASSID = CAST(CAST(? AS pg_catalog.int8) AS pg_catalog.oid) "
                                    "AND L.OBJID = CAST(CAST(? AS pg_catalog.int8) AS pg_catalog.oid) AND L.OBJSUBID = 1)")
                         .arg(QLatin1String(condition)),
                     {qint64(quint64(key) >> 32), qint64(quint64(key) & 0xffffffffULL)})
        .toBool();
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// SQLite: descriptors of the database files this process claims work in, by
// the file's identity. Each claim borrows one of its own (an open file
// description of its own, whose locks conflict with every other's) and gives
// it back unlocked; a descriptor is closed only when no other descriptor of
// the file is open in the process, that is no SQLite connection has it: the
// close would end every POSIX lock the process holds on the file, SQLite's
// among them, and another program would take the live log for unused.
class ClaimFiles {
public:
    static ClaimFiles &instance()
    {
        static ClaimFiles files;
        return files;
    }

    // A descriptor of the file, open for reading and writing; throws SqlError.
    int borrow(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat named {};
        if (::stat(name.constData(), &named) != 0)
            throw openFault(path, errno);
        const QMutexLocker lock(&m_mutex);
        if (File *file = find(named); file && !file->idle.empty()) {
            const int descriptor = file->idle.back();
            file->idle.pop_back();
            ++file->lent;
            return descriptor;
        }
        const int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        struct stat opened {};
        if (descriptor < 0 || ::fstat(descriptor, &opened) != 0)
            throw openFault(path, errno);
        // The path may name another file by now: the descriptor is that one's.
        File *file = find(opened);
        if (!file) {
            m_files.push_back({opened.st_dev, opened.st_ino, {}, 0});
            file = &m_files.back();
        }
        ++file->lent;
        return descriptor;
    }

    void giveBack(int descriptor)
    {
        struct stat opened {};
        const QMutexLocker lock(&m_mutex);
        File *file = ::fstat(descriptor, &opened) == 0 ? find(opened) : nullptr;
        if (!file) {
            ::close(descriptor); // not the database's (cannot happen): nothing of SQLite's on it
            return;
        }
        file->idle.push_back(descriptor);
        --file->lent;
        closeIdleLocked();
    }

    void closeIdle()
    {
        const QMutexLocker lock(&m_mutex);
        closeIdleLocked();
    }

private:
    struct File {
        dev_t device;
        ino_t inode;
        std::vector<int> idle;
        int lent;
    };

    static SqlError openFault(const QString &path, int error)
    {
        return SqlError(QCoreApplication::translate("sql", "Nie można otworzyć pliku bazy danych %1, aby zająć w nim pracę: %2.")
                            .arg(path, systemReason(error)));
    }

    File *find(const struct stat &file)
    {
        for (File &known : m_files)
            if (known.device == file.st_dev && known.inode == file.st_ino)
                return &known;
        return nullptr;
    }

    // The descriptors of the process open on the file, but for its idle ones.
    static bool openElsewhere(const File &file)
    {
        DIR *folder = ::opendir("/proc/self/fd");
        if (!folder)
            return true; // cannot tell: kept
        bool found = false;
        const int own = ::dirfd(folder);
        while (const dirent *entry = ::readdir(folder)) {
            char *end = nullptr;
            const long descriptor = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || descriptor == own
                || std::find(file.idle.begin(), file.idle.end(), int(descriptor)) != file.idle.end())
                continue;
            struct stat other {};
            if (::fstat(int(descriptor), &other) == 0 && other.st_dev == file.device && other.st_ino == file.inode) {
                found = true;
                break;
            }
        }
        ::closedir(folder);
        return found;
    }

    void closeIdleLocked()
    {
        for (auto it = m_files.begin(); it != m_files.end();) {
            if (it->lent > 0 || openElsewhere(*it)) {
                ++it;
                continue;
            }
            for (const int descriptor : it->idle)
                ::close(descriptor);
            it = m_files.erase(it);
        }
    }

    QMutex m_mutex;
    std::vector<File> m_files;
};

// The connection's end as its server sends it: a FATAL notice on an idle
// connection (terminated, timed out, the server shutting down).
void noteEnd(void *ended, const PGresult *notice)
{
    const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        *static_cast<bool *>(ended) = true;
}

// Reads what the server sent to the idle connection, without waiting; false
// once the connection has ended.
bool readWithoutWaiting(PGconn *connection, const bool &ended)
{
    if (PQsocket(connection) < 0)
        return false;
    for (;;) {
        pollfd ready{PQsocket(connection), POLLIN, 0};
        const int count = ::poll(&ready, 1, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        if (!PQconsumeInput(connection))
            return false;
        PQisBusy(connection); // parses it: an end goes to the notice receiver
        if (ended || PQstatus(connection) != CONNECTION_OK)
            return false;
    }
    return !ended && PQstatus(connection) == CONNECTION_OK;
}

// Sends the statement and waits for its answer a bounded time, so that a
// connection cut off without a word cannot hold the program; whether it
// answered with the status.
bool answeredWithin(PGconn *connection, const char *sql, ExecStatusType expected, int waitMs)
{
    if (!PQsendQuery(connection, sql))
        return false;
    const QDeadlineTimer deadline(waitMs);
    while (PQisBusy(connection)) {
        pollfd ready{PQsocket(connection), POLLIN, 0};
        const int count = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || !PQconsumeInput(connection))
            return false;
    }
    bool answered = false;
    while (PGresult *result = PQgetResult(connection)) {
        answered = answered || PQresultStatus(result) == expected;
        PQclear(result);
    }
    return answered && PQstatus(connection) == CONNECTION_OK;
}

// The texts the server refuses a connection with when it takes no more of
// them (SQLSTATE 53300, which libpq does not hand over for a connection).
bool connectionLimit(const QString &reason)
{
    for (const char *text : {"too many clients", "remaining connection slots are reserved", "too many connections for role",
                             "too many connections for database"})
        if (reason.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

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

namespace {

// The runs' claims held now: the connection and key, and the run's number.
struct HeldRuns {
    QMutex mutex;
    QHash<QString, qint64> runs;
    qint64 last = 0;
};
HeldRuns &heldRuns()
{
    static HeldRuns held;
    return held;
}
QString runName(Database &db, qint64 key) { return db.connectionName() + QLatin1Char('|') + QString::number(key); }

} // namespace

std::unique_ptr<WorkLock> WorkLock::take(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span, const QString &refusal)
{
    auto lock = std::make_unique<WorkLock>(db, subject, id, mode, span);
    if (!lock->held())
        throw SqlError(refusal);
    if (span == Span::Run) {
        HeldRuns &held = heldRuns();
        const QMutexLocker locker(&held.mutex);
        lock->m_run = runName(db, lock->m_key);
        held.runs.insert(lock->m_run, ++held.last);
    }
    return lock;
}

qint64 WorkLock::heldRun(Database &db, WorkSubject subject, qint64 id)
{
    HeldRuns &held = heldRuns();
    const QMutexLocker locker(&held.mutex);
    return held.runs.value(runName(db, lockKey(subject, id)));
}

void WorkLock::waitInUnit(Database &db, WorkSubject subject, qint64 id)
{
    if (db.isPostgres())
        db.exec(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS pg_catalog.int8))"), {lockKey(subject, id)});
}

bool WorkLock::othersWaitInUnit(Database &db, WorkSubject subject, qint64 id)
{
    return db.isPostgres() && advisoryLockListed(db, lockKey(subject, id), "NOT L.GRANTED AND L.PID <> pg_catalog.pg_backend_pid()");
}

void WorkLock::closeIdleFiles() { ClaimFiles::instance().closeIdle(); }

bool WorkLock::claimed(Database &db, WorkSubject subject, qint64 id)
{
    const qint64 key = lockKey(subject, id);
    if (db.isPostgres())
        return advisoryLockListed(db, key, "L.GRANTED");
    // A borrowed descriptor, never closed here: closing one would end SQLite's locks.
    const int file = ClaimFiles::instance().borrow(db.info().sqlitePath);
    struct flock claim = claimRange(key, F_WRLCK);
    const bool asked = ::fcntl(file, F_OFD_GETLK, &claim) == 0;
    const int error = errno;
    ClaimFiles::instance().giveBack(file);
    if (!asked)
        throw SqlError(QCoreApplication::translate("sql", "Nie można sprawdzić pracy w pliku bazy danych %1: %2.")
                           .arg(db.info().sqlitePath, systemReason(error)));
    return claim.l_type != F_UNLCK;
}

WorkLock::WorkLock(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span) : m_key(lockKey(subject, id))
{
    const ConnectionInfo &info = db.info();
    if (span == Span::Unit && db.transactionDepth() == 0)
        throw SqlError(QStringLiteral("Blokada jednostki pracy poza transakcją."));
    if (span == Span::Unit && info.engine == Engine::PostgreSQL) {
        m_held = db.scalar(mode == Mode::Shared ? QStringLiteral("SELECT pg_catalog.pg_try_advisory_xact_lock_shared(CAST(? AS pg_catalog.int8))")
                                                : QStringLiteral("SELECT pg_catalog.pg_try_advisory_xact_lock(CAST(? AS pg_catalog.int8))"),
                           {m_key})
                     .toBool();
        return;
    }
    if (info.engine == Engine::SQLite) {
        m_file = ClaimFiles::instance().borrow(info.sqlitePath);
        struct flock claim = claimRange(m_key, mode == Mode::Shared ? F_RDLCK : F_WRLCK);
        // Owned by the open file description, not the process.
        m_held = ::fcntl(m_file, F_OFD_SETLK, &claim) == 0;
        if (!m_held) {
            const int error = errno;
            ClaimFiles::instance().giveBack(m_file);
            m_file = -1;
            if (error != EAGAIN && error != EACCES)
                throw SqlError(QCoreApplication::translate("sql", "Nie można zająć pracy w pliku bazy danych %1: %2.")
                                   .arg(info.sqlitePath, systemReason(error)));
        }
        return;
    }
    const QByteArray host = info.host.toUtf8(), port = info.port > 0 ? QByteArray::number(info.port) : QByteArray(),
                     database = info.database.toUtf8(), user = info.user.toUtf8(), password = info.password.toUtf8();
    // An administrator's idle timeouts would end the claim of a run busy on
    // its other connection; over TCP, keepalives both ways keep a quiet
    // connection through firewalls and let the server end it once the
    // program is cut off, letting go of the claim.
    const char *keywords[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "application_name", "options",
                              "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", nullptr};
    const char *values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(),
                            database.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            password.isEmpty() ? nullptr : password.constData(),
                            "10",
                            "zq-telvo",
                            "-c idle_session_timeout=0 -c idle_in_transaction_session_timeout=0 -c tcp_keepalives_idle=60 "
                            "-c tcp_keepalives_interval=10 -c tcp_keepalives_count=6",
                            "1",
                            "30",
                            "10",
                            "3",
                            nullptr};
    PGconn *connection = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        if (connectionLimit(reason)) {
            Shortage shortage;
            shortage.kind = Shortage::Kind::Connections;
            shortage.server = true;
            throw EngineError(QCoreApplication::translate("sql", "Nie można zająć tej pracy dla programu: %1 (program zajmuje pracę na osobnym "
                                                                 "połączeniu z serwerem). Nic nie zostało zmienione; spróbuj ponownie %2.")
                                  .arg(shortage.what(), shortage.remedy()),
                              QStringLiteral("53300"));
        }
        throw SqlError(QCoreApplication::translate("sql", "Nie można połączyć się z bazą danych %1, aby zająć pracę dla siebie: %2")
                           .arg(info.displayText(), reason));
    }
    PQsetNoticeReceiver(connection, noteEnd, &m_ended);
    m_connection = connection;
    const QByteArray keyText = QByteArray::number(m_key);
    const char *parameters[] = {keyText.constData()};
    PGresult *result = PQexecParams(connection,
                                    mode == Mode::Shared ? "SELECT pg_catalog.pg_try_advisory_lock_shared(CAST($1 AS pg_catalog.int8))"
                                                         : "SELECT pg_catalog.pg_try_advisory_lock(CAST($1 AS pg_catalog.int8))",
                                    1, nullptr, parameters, nullptr, nullptr, 0);
    const bool answered = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    m_held = answered && qstrcmp(PQgetvalue(result, 0, 0), "t") == 0;
    const QString reason = answered ? QString() : QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    m_provenAt = monotonicMs();
    if (!m_held)
        letGoOfConnection();
    if (!answered)
        throw SqlError(QCoreApplication::translate("sql", "Serwer nie założył blokady pracy: %1").arg(reason));
}

bool WorkLock::stillHeld()
{
    if (!m_held)
        return false;
    if (!m_connection)
        return true; // an open file's claim or a unit's: it lasts as long as what holds it
    auto *connection = static_cast<PGconn *>(m_connection);
    bool stands = readWithoutWaiting(connection, m_ended);
    if (stands && monotonicMs() - m_provenAt >= kProofIntervalMs) {
        stands = answeredWithin(connection, "", PGRES_EMPTY_QUERY, kAnswerWaitMs) && !m_ended;
        if (stands)
            m_provenAt = monotonicMs();
    }
    if (!stands) {
        m_held = false;
        letGoOfConnection();
    }
    return stands;
}

void WorkLock::letGoOfConnection()
{
    if (m_connection)
        PQfinish(static_cast<PGconn *>(m_connection));
    m_connection = nullptr;
}

WorkLock::~WorkLock()
{
    if (!m_run.isEmpty()) {
        HeldRuns &held = heldRuns();
        const QMutexLocker locker(&held.mutex);
        held.runs.remove(m_run);
    }
    // The server lets go of a session's locks once its process has ended,
    // after the connection closes: let go of first, so that the next claim of
    // anyone finds it free. The kernel lets go of an open file's at once.
    if (m_connection) {
        auto *connection = static_cast<PGconn *>(m_connection);
        if (readWithoutWaiting(connection, m_ended))
            answeredWithin(connection, "SELECT pg_catalog.pg_advisory_unlock_all()", PGRES_TUPLES_OK, kAnswerWaitMs);
        letGoOfConnection();
    }
    if (m_file >= 0) {
        struct flock release {};
        release.l_type = F_UNLCK;
        release.l_whence = SEEK_SET;
        release.l_start = off_t(m_key);
        release.l_len = 1;
        ::fcntl(m_file, F_OFD_SETLK, &release);
        ClaimFiles::instance().giveBack(m_file);
    }
}

} // namespace platform::sql
