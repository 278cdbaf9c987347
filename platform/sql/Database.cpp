#include "Database.h"

#include "ConstraintBreach.h"
#include "RowStatement.h"
#include "SqliteStatement.h"
#include "SqlLexer.h"
#include "TypedSql.h"
#include "SqliteFunctions.h"
#include "PgConnection.h"
#include "WorkLock.h"

#include "platform/files/DatabaseFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <unordered_map>

namespace platform::sql {

namespace {

std::atomic<int> g_serial{0};
// Work marks of every connection, so that no two units of work share one.
std::atomic<qint64> g_workMarks{0};
Database *g_current = nullptr;

std::vector<Database::ConnectionSetup> &setups()
{
    static std::vector<Database::ConnectionSetup> list;
    return list;
}

// The engine's code of a failure that says the database itself is damaged.
bool damagedState(bool sqlite, const QString &state)
{
    if (sqlite) {
        const int code = state.toInt() & 0xff;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    }
    return state == QLatin1String("XX001") || state == QLatin1String("XX002");
}

// The engine's code of a failure; empty where the failure has none.
QString stateOf(const SqlError &error)
{
    const auto *engine = dynamic_cast<const EngineError *>(&error);
    return engine ? engine->state() : QString();
}

// The schema alone on the connection's search_path, bound as a value; set
// outside a transaction, so that no rollback takes it back.
void setSearchPath(QSqlDatabase &connection, const QString &schema)
{
    QSqlQuery query(connection);
    if (!query.prepare(QStringLiteral("SELECT pg_catalog.set_config('search_path', pg_catalog.quote_ident(?), false)")))
        throw queryFailure(query);
    query.addBindValue(schema);
    if (!query.exec())
        throw queryFailure(query);
}

} // namespace

QString errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    if (!database.isEmpty())
        return errorText(database, error.nativeErrorCode());
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QCoreApplication::translate("sql", "Nieznany błąd bazy danych.") : text;
}

QString errorText(const QString &driverText, const QString &state)
{
    if (state != QLatin1String("P0001"))
        return driverText;
    // libpq writes "SEVERITY:  message", then a line "LABEL:  …" for each of
    // detail, hint and context; Qt adds the code in parentheses. The message
    // may run over lines of its own.
    static const QRegularExpression severity(QStringLiteral("^\\S+:\\s+"));
    static const QRegularExpression label(QStringLiteral("^\\S+:  "));
    static const QRegularExpression code(QStringLiteral("\\s*\\(P0001\\)$"));
    QStringList lines = driverText.trimmed().remove(code).split(QLatin1Char('\n'));
    lines.first().remove(severity);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (label.match(lines[i]).hasMatch()) {
            lines.resize(i);
            break;
        }
    }
    const QString message = lines.join(QLatin1Char('\n')).trimmed();
    return message.isEmpty() ? driverText : message;
}

struct Database::ThreadConnection {
    QString name;
    int depth = 0;
    qint64 workMark = 0;
    qint64 unitMark = 0; // the work mark the open unit of work began with
    void *sqlite = nullptr; // the SQLite handle; null on PostgreSQL
    QString lostReason;     // why SQLite ended the open unit of work by itself
    QString lostCode;       // and SQLite's result code of it
    // PostgreSQL: the code of the latest failure inside the open unit of work:
    // the one that spoiled it, once the server refuses all that follows.
    QString lastFailure;
    QHash<QString, QSqlQuery> prepared;
    // selectKept()'s: on PostgreSQL read whole, so that the connection is
    // free for the server's own commands (PgConnection) as soon as they return.
    QHash<QString, QSqlQuery> keptSelects;
    std::unordered_map<QString, std::unique_ptr<RowStatement>> rowStatements;
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> sqliteStatements;
    // Extra PostgreSQL connections that stream one result each (openForward).
    QStringList readers;
    QStringList freeReaders;
    // PostgreSQL: rows the open unit of work told it wrote, by table (wroteRows).
    qint64 grownUnit = 0;
    QHash<QString, qint64> grownRows;
    // PostgreSQL: the server ended the connection; it is opened anew once no
    // unit of work is open on it, under a new name, so that nothing cached
    // for the old session (its temporary objects) is taken for the new one.
    bool ended = false;
    int generation = 0;

    // Before the connection closes: a statement may not outlive it.
    void dropStatements()
    {
        prepared.clear();
        keptSelects.clear();
        rowStatements.clear();
        sqliteStatements.clear();
    }
};

namespace {
// Set when this thread's connections are closed: a cursor that outlives them
// (a result view held until the thread ends) then has nothing to hand back.
thread_local bool t_connectionsGone = false;
// Connections of this thread, by connection name; closed when the thread ends.
struct ThreadConnections {
    std::unordered_map<std::string, Database::ThreadConnection *> byName;
    // The one last looked up: a posting run asks for it many times a document.
    const Database *lastDatabase = nullptr;
    QString lastBaseName;
    Database::ThreadConnection *last = nullptr;
    ~ThreadConnections()
    {
        t_connectionsGone = true;
        last = nullptr;
        for (auto &[name, tc] : byName) {
            tc->dropStatements();
            const QStringList names = QStringList{tc->name} + tc->readers;
            delete tc;
            for (const QString &connectionName : names)
                QSqlDatabase::removeDatabase(connectionName);
        }
    }
};
thread_local ThreadConnections t_connections;
} // namespace

Database::Database(ConnectionInfo info) : m_info(std::move(info))
{
    m_baseName = QStringLiteral("zq_db_%1").arg(++g_serial);
    if (m_info.engine == Engine::SQLite)
        files::holdDatabaseFile(m_info.sqlitePath);
}

Database::~Database()
{
    if (m_info.engine == Engine::SQLite)
        files::releaseDatabaseFile(m_info.sqlitePath);
    if (g_current == this)
        g_current = nullptr;
    const QString name = m_baseName + QLatin1Char('_') + QString::number(quintptr(QThread::currentThreadId()));
    auto it = t_connections.byName.find(name.toStdString());
    if (t_connections.lastDatabase == this)
        t_connections.last = nullptr;
    if (it != t_connections.byName.end()) {
        it->second->dropStatements();
        const QStringList readers = it->second->readers;
        // Another name where the connection was opened anew (reopen).
        const QString connectionName = it->second->name;
        delete it->second;
        t_connections.byName.erase(it);
        for (const QString &reader : readers)
            QSqlDatabase::removeDatabase(reader);
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            if (isSqlite() && db.isOpen()) {
                // Keeps the planner's statistics current for the sorted browse lists.
                QSqlQuery optimize(db);
                optimize.exec(QStringLiteral("PRAGMA optimize"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
    if (isSqlite())
        WorkLock::closeIdleFiles();
}

std::unique_ptr<Database> Database::connect(const QString &location)
{
    QString error;
    const auto info = ConnectionInfo::parse(location, &error);
    if (!info)
        throw SqlError(error);
    return connect(*info);
}

std::unique_ptr<Database> Database::connect(const ConnectionInfo &info)
{
    if (info.engine == Engine::SQLite)
        if (const QString fault = files::linkedDatabaseFault(info.sqlitePath); !fault.isEmpty())
            throw SqlError(fault);
    std::unique_ptr<Database> db(new Database(info));
    db->connection(); // opens or throws
    return db;
}

void Database::addConnectionSetup(ConnectionSetup setup)
{
    setups().push_back(std::move(setup));
}

Database *Database::current() { return g_current; }
void Database::setCurrent(Database *db) { g_current = db; }

Database::ThreadConnection &Database::threadConnection()
{
    if (t_connections.last && t_connections.lastDatabase == this && t_connections.lastBaseName == m_baseName) {
        if (t_connections.last->ended && t_connections.last->depth == 0)
            reopen(*t_connections.last);
        return *t_connections.last;
    }
    const QString name = m_baseName + QLatin1Char('_') + QString::number(quintptr(QThread::currentThreadId()));
    auto it = t_connections.byName.find(name.toStdString());
    ThreadConnection *tc = nullptr;
    if (it != t_connections.byName.end()) {
        tc = it->second;
        if (tc->ended && tc->depth == 0)
            reopen(*tc);
    } else {
        const QSqlDatabase connection = createConnection(name);
        tc = new ThreadConnection;
        tc->name = name;
        tc->sqlite = sqliteHandleOf(connection);
        t_connections.byName.emplace(name.toStdString(), tc);
    }
    t_connections.lastDatabase = this;
    t_connections.lastBaseName = m_baseName;
    t_connections.last = tc;
    return *tc;
}

bool Database::connectionEnded()
{
    try {
        return threadConnection().ended;
    } catch (const SqlError &) {
        return true; // ended, and the server still out of reach
    }
}

void Database::reopen(ThreadConnection &tc)
{
    tc.dropStatements();
    const QStringList old = QStringList{tc.name} + tc.readers;
    tc.readers.clear();
    tc.freeReaders.clear();
    for (const QString &name : old) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    tc.lastFailure.clear();
    const QString key = m_baseName + QLatin1Char('_') + QString::number(quintptr(QThread::currentThreadId()));
    tc.name = key + QStringLiteral("_r") + QString::number(++tc.generation);
    createConnection(tc.name); // throws while the server is still out of reach: the next step tries again
    tc.ended = false;
}

QSqlDatabase Database::createConnection(const QString &name)
{
    QSqlDatabase db;
    if (m_info.engine == Engine::SQLite) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            throw SqlError(QCoreApplication::translate("sql", "Brak sterownika SQLite (pakiet libqt6sql6-sqlite)."));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_info.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // Before the library starts: it then counts no allocation under its
        // global lock, which a posting run pays for every value of every row.
        static const bool quietAllocations = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        Q_UNUSED(quietAllocations);
    } else {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            throw SqlError(QCoreApplication::translate("sql", "Brak sterownika PostgreSQL (pakiet libqt6sql6-psql)."));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(m_info.host);
        if (m_info.port > 0)
            db.setPort(m_info.port);
        db.setDatabaseName(m_info.database);
        db.setUserName(m_info.user);
        db.setPassword(m_info.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The engine's code goes with the text: a damaged file is told as such.
    auto fail = [&](const QString &text, const QString &code) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw EngineError(text, code);
    };
    if (!db.open())
        fail(QCoreApplication::translate("sql", "Nie można otworzyć bazy danych %1: %2")
                 .arg(m_info.displayText(), errorText(db.lastError())),
             db.lastError().nativeErrorCode());

    QStringList pragmas;
    if (m_info.engine == Engine::SQLite)
        // Browse lists page through sorted results by offset: a larger page cache
        // and sorting in memory keep a jump into a list of a million rows short.
        pragmas = {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL"),
                   QStringLiteral("PRAGMA foreign_keys=ON"), QStringLiteral("PRAGMA cache_size=-65536"),
                   QStringLiteral("PRAGMA temp_store=MEMORY")};
    else
        pragmas = {QStringLiteral("SET client_min_messages TO warning")};
    for (const QString &pragma : pragmas) {
        QSqlQuery q(db);
        if (!q.exec(pragma))
            fail(QCoreApplication::translate("sql", "Nie można otworzyć bazy danych %1: %2")
                     .arg(m_info.displayText(), errorText(q.lastError())),
                 failureCode(q));
    }
    try {
        if (m_info.engine == Engine::SQLite)
            installExactArithmetic(db);
        else if (!m_schema.isEmpty())
            setSearchPath(db, m_schema);
        for (const auto &setup : setups())
            setup(*this, db);
    } catch (const SqlError &e) {
        fail(e.text(), stateOf(e));
    }
    return db;
}

void Database::useSchema(const QString &schema)
{
    if (!isPostgres() || schema.isEmpty())
        return;
    ThreadConnection &tc = threadConnection();
    if (tc.depth > 0)
        throw SqlError(QStringLiteral("Schemat bazy danych wybiera się poza transakcją."));
    for (const QString &name : QStringList{tc.name} + tc.readers) {
        QSqlDatabase connection = QSqlDatabase::database(name, false);
        setSearchPath(connection, schema);
    }
    m_schema = schema;
}

QSqlDatabase Database::connection()
{
    return QSqlDatabase::database(threadConnection().name, false);
}

QString Database::connectionName() { return threadConnection().name; }

void *Database::sqliteHandle()
{
    if (!isSqlite())
        return nullptr;
    return sqliteHandleOf(connection());
}

int Database::transactionDepth() { return threadConnection().depth; }

qint64 Database::workMark()
{
    const ThreadConnection &tc = threadConnection();
    return tc.depth > 0 ? tc.workMark : 0;
}

qint64 Database::unitMark()
{
    const ThreadConnection &tc = threadConnection();
    return tc.depth > 0 ? tc.unitMark : 0;
}

void Database::noteRollback() { threadConnection().workMark = ++g_workMarks; }

namespace {

// What the engine's code of a failure (EngineError::state) says ran short.
Shortage shortageOf(bool sqlite, const QString &state, const QString &text)
{
    using Kind = Shortage::Kind;
    Shortage shortage;
    shortage.server = !sqlite;
    if (damagedState(sqlite, state)) {
        shortage.kind = Kind::Damaged;
        return shortage;
    }
    if (sqlite) {
        switch (state.toInt() & 0xff) {
        case SQLITE_FULL: shortage.kind = Kind::Disk; break;
        case SQLITE_NOMEM: shortage.kind = Kind::Memory; break;
        case SQLITE_IOERR: shortage.kind = Kind::InputOutput; break;
        default: break;
        }
        return shortage;
    }
    if (state == QLatin1String("53100"))
        shortage.kind = Kind::Disk;
    else if (state == QLatin1String("53200"))
        shortage.kind = Kind::Memory;
    else if (state == QLatin1String("53300"))
        shortage.kind = Kind::Connections;
    else if (state == QLatin1String("53400"))
        shortage.kind = Kind::Limit;
    else if (state.startsWith(QLatin1String("53")))
        shortage.kind = Kind::Resources;
    else if (state == QLatin1String("58030"))
        shortage.kind = Kind::InputOutput;
    if (shortage.kind == Kind::Limit) {
        // The server names the setting in its message or its hint
        // ("temporary file size exceeds temp_file_limit (64kB)"), never in
        // the context lines that follow, which name functions.
        static const QRegularExpression setting(QStringLiteral("\\b[a-z]+(?:_[a-z]+)+\\b"));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("CONTEXT:")) || line.startsWith(QLatin1String("QUERY:")))
                break;
            if (const auto found = setting.match(line); found.hasMatch()) {
                shortage.setting = found.captured();
                break;
            }
        }
    }
    return shortage;
}

} // namespace

bool Database::unitLost() { return unitLost(threadConnection()); }

void Database::refuseLostUnit() { refuseLostUnit(threadConnection()); }

bool Database::unitLost(ThreadConnection &tc)
{
    if (tc.depth == 0 || !tc.sqlite)
        return false;
    if (!tc.lostReason.isEmpty())
        return true;
    auto *handle = static_cast<sqlite3 *>(tc.sqlite);
    if (!sqlite3_get_autocommit(handle))
        return false;
    // Asked right after the failed call, the connection still holds its reason.
    const int code = sqlite3_errcode(handle) & 0xff;
    const bool known = code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE;
    tc.lostReason = known ? QString::fromUtf8(sqlite3_errmsg(handle)) : QCoreApplication::translate("sql", "nieznany błąd");
    tc.lostCode = known ? sqliteFailureCode(handle, code) : QString();
    tc.workMark = ++g_workMarks; // whatever was cached under the unit went with it
    return true;
}

void Database::refuseLostUnit(ThreadConnection &tc)
{
    if (!unitLost(tc))
        return;
    QString reason = tc.lostReason;
    Shortage shortage = shortageOf(true, tc.lostCode, {});
    shortage.database = m_info.displayText();
    if (shortage)
        reason = shortage.what();
    else if ((tc.lostCode.toInt() & 0xff) == SQLITE_BUSY)
        reason = QCoreApplication::translate("sql", "baza danych była zajęta przez inny program");
    else if ((tc.lostCode.toInt() & 0xff) == SQLITE_INTERRUPT)
        reason = QCoreApplication::translate("sql", "praca bazy danych została przerwana");
    throw EngineError(QCoreApplication::translate("sql", "Baza danych wycofała całą transakcję: %1. Nic z niej nie zapisano.").arg(reason),
                      tc.lostCode);
}

QString Shortage::what(bool workFiles) const
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Disk:
        return workFiles ? QCoreApplication::translate("sql", "na dysku zabrakło miejsca na pliki robocze bazy danych")
                         : QCoreApplication::translate("sql", "na dysku zabrakło miejsca na bazę danych");
    case Kind::Memory:
        return server ? QCoreApplication::translate("sql", "serwerowi bazy danych zabrakło pamięci")
                      : QCoreApplication::translate("sql", "zabrakło pamięci operacyjnej na pracę bazy danych");
    case Kind::Connections:
        return QCoreApplication::translate("sql", "serwer bazy danych nie przyjmuje więcej połączeń");
    case Kind::Resources:
        return QCoreApplication::translate("sql", "serwerowi bazy danych zabrakło zasobów");
    case Kind::Limit:
        return setting.isEmpty()
            ? QCoreApplication::translate("sql", "przekroczono ograniczenie ustawione przez administratora serwera bazy danych")
            : QCoreApplication::translate("sql", "przekroczono ograniczenie ustawione przez administratora serwera bazy danych (%1)").arg(setting);
    case Kind::InputOutput:
        return QCoreApplication::translate("sql", "zapis lub odczyt pliku bazy danych nie powiódł się (błąd wejścia-wyjścia)");
    case Kind::Damaged:
        return server ? QCoreApplication::translate("sql", "serwer znalazł uszkodzone dane w bazie danych %1").arg(database)
                      : QCoreApplication::translate("sql", "plik bazy danych %1 jest uszkodzony").arg(database);
    }
    return {};
}

QString Shortage::remedy() const
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Disk:
        return QCoreApplication::translate("sql", "po zwolnieniu miejsca na dysku");
    case Kind::Memory:
        return server ? QCoreApplication::translate("sql", "po zwolnieniu pamięci serwera")
                      : QCoreApplication::translate("sql", "po zwolnieniu pamięci komputera");
    case Kind::Connections:
        return QCoreApplication::translate("sql", "po zwolnieniu połączeń z serwerem");
    case Kind::Resources:
        return QCoreApplication::translate("sql", "po zwolnieniu zasobów serwera");
    case Kind::Limit:
        return QCoreApplication::translate("sql", "po podniesieniu tego ograniczenia przez administratora");
    case Kind::InputOutput:
        return QCoreApplication::translate("sql", "po usunięciu przyczyny błędu dysku");
    case Kind::Damaged:
        return QCoreApplication::translate("sql", "po naprawie bazy danych albo odtworzeniu jej z kopii zapasowej");
    }
    return {};
}

QString Shortage::sentence(const QString &again, bool workFiles) const
{
    const QString clause = what(workFiles);
    return clause.left(1).toUpper() + clause.mid(1) + QStringLiteral("; ") + remedy() + QLatin1Char(' ') + again + QLatin1Char('.');
}

Shortage Database::shortage(const SqlError &error) const { return shortageOf(m_info, error); }

bool damagedDatabase(Engine engine, const SqlError &error) { return damagedState(engine == Engine::SQLite, stateOf(error)); }

Shortage shortageOf(const ConnectionInfo &info, const SqlError &error)
{
    Shortage shortage = shortageOf(info.engine == Engine::SQLite, stateOf(error), error.text());
    if (shortage.kind == Shortage::Kind::Damaged)
        shortage.database = info.displayText();
    return shortage;
}

namespace {

// A file that could not grow: no room on the device, the user's disk quota
// used up, the process's file-size limit reached.
bool noRoomForFile(int number) { return number == ENOSPC || number == EDQUOT || number == EFBIG; }

// This thread's connection that runs on the driver, if any.
Database::ThreadConnection *connectionOf(const QSqlDriver *driver)
{
    for (const auto &entry : t_connections.byName)
        if (QSqlDatabase::database(entry.second->name, false).driver() == driver)
            return entry.second;
    return nullptr;
}

} // namespace

QString sqliteFailureCode(void *connection, int code)
{
    const int primary = code & 0xff;
    if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && connection
        && noRoomForFile(sqlite3_system_errno(static_cast<sqlite3 *>(connection))))
        return QString::number(SQLITE_FULL);
    return QString::number(code);
}

namespace {

// The constraint a failed statement broke, as its engine tells it: Qt hands
// on PostgreSQL's whole result of the failure and SQLite's result code.
ConstraintBreach breachOf(const QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    if (!driver)
        return {};
    if (driver->dbmsType() == QSqlDriver::PostgreSQL) {
        const QVariant result = query.result() ? query.result()->handle() : QVariant();
        if (result.isValid() && (qstrcmp(result.typeName(), "pg_result*") == 0 || qstrcmp(result.typeName(), "PGresult*") == 0))
            return postgresBreach(*static_cast<PGresult *const *>(result.constData()));
        return {};
    }
    bool number = false;
    const int code = query.lastError().nativeErrorCode().toInt(&number);
    const QVariant handle = driver->handle();
    if (driver->dbmsType() != QSqlDriver::SQLite || !number || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return {};
    return sqliteBreach(*static_cast<sqlite3 *const *>(handle.constData()), code, query.lastError().databaseText());
}

} // namespace

EngineError queryFailure(const QSqlQuery &query)
{
    const QString code = failureCode(query);
    if (connectionEnded(code))
        return EngineError(connectionEndedText(), code);
    return engineFailure(errorText(query.lastError()), code, breachOf(query));
}

bool connectionEnded(const QString &state)
{
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
           || state == QLatin1String("57P03") || state == QLatin1String("57P05");
}

QString connectionEndedText()
{
    return QCoreApplication::translate("sql", "Serwer bazy danych zakończył połączenie programu (po czasie bezczynności, na polecenie "
                                              "administratora albo przy zatrzymaniu serwera). Ta praca nie została wykonana i nic z niej "
                                              "nie zapisano. Program połączy się z serwerem ponownie przy następnym kroku: można ją "
                                              "powtórzyć; jeśli serwer nadal nie odpowiada, należy uruchomić program ponownie.");
}

bool connectionEnded(const SqlError &error)
{
    const auto *engine = dynamic_cast<const EngineError *>(&error);
    return engine && connectionEnded(engine->state());
}

bool uniqueViolation(const SqlError &error)
{
    const QString state = stateOf(error);
    return state == QLatin1String("23505") || state == QString::number(SQLITE_CONSTRAINT_UNIQUE)
           || state == QString::number(SQLITE_CONSTRAINT_PRIMARYKEY);
}

bool workConflict(const SqlError &error)
{
    const QString state = stateOf(error);
    return state == QLatin1String("40P01") || state == QLatin1String("40001");
}

QString failureCode(const QSqlQuery &query)
{
    const QString code = query.lastError().nativeErrorCode();
    const QSqlDriver *driver = query.driver();
    if (!driver || (code.isEmpty() && driver->dbmsType() != QSqlDriver::PostgreSQL))
        return code;
    if (driver->dbmsType() == QSqlDriver::SQLite) {
        bool number = false;
        const int value = code.toInt(&number);
        const QVariant handle = driver->handle();
        if (number && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            return sqliteFailureCode(*static_cast<sqlite3 *const *>(handle.constData()), value);
        return code;
    }
    Database::ThreadConnection *tc = driver->dbmsType() == QSqlDriver::PostgreSQL ? connectionOf(driver) : nullptr;
    if (driver->dbmsType() == QSqlDriver::PostgreSQL) {
        // libpq tells a connection lost without the server's word by no code at all.
        bool ended = connectionEnded(code);
        const QVariant handle = driver->handle();
        if (!ended && handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0)) {
            PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
            ended = connection && PQstatus(connection) == CONNECTION_BAD;
        }
        if (ended && tc)
            tc->ended = true;
        if (ended && !connectionEnded(code))
            return QStringLiteral("08006");
    }
    if (!tc || tc->depth == 0 || code.isEmpty())
        return code;
    if (code == QLatin1String("25P02"))
        return tc->lastFailure.isEmpty() ? code : tc->lastFailure;
    tc->lastFailure = code;
    return code;
}

QSqlQuery Database::run(const QString &sql, const QVariantList &values, bool forwardOnly)
{
    ThreadConnection &tc = threadConnection();
    refuseLostUnit(tc);
    QSqlQuery query(QSqlDatabase::database(tc.name, false));
    query.setForwardOnly(forwardOnly);
    bool ok;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok) {
        unitLost(tc); // keeps the engine's reason while it is at hand
        throw queryFailure(query);
    }
    return query;
}

Rows Database::callProcedure(const CallStatement &call)
{
    if (!m_resolver)
        throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(call.name));
    refuseLostUnit();
    return m_resolver->call(*this, call);
}

Rows Database::call(const QString &procedure, const QVariantList &arguments)
{
    CallStatement statement;
    statement.name = procedure;
    statement.args = arguments;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        statement.argNames << QString();
    return callProcedure(statement);
}

SeriesResult Database::callSeries(const QString &procedure, const QList<QVariantList> &argumentLists)
{
    if (!m_resolver)
        return {};
    refuseLostUnit();
    return argumentLists.isEmpty() ? SeriesResult{0, {}} : m_resolver->callSeries(*this, procedure, argumentLists);
}

std::optional<CallStatement> Database::parseCallText(const QString &sql, const QVariantList &values)
{
    auto call = parseCall(sql);
    // A bound value has no place in "call" text: it would be dropped without a word.
    if (call && !values.isEmpty())
        throw SqlError(QCoreApplication::translate("sql", "Procedura %1: wartości przekazuje się przez wywołanie z argumentami, "
                                                          "nie w tekście \"call\".")
                           .arg(call->name));
    return call;
}

std::unique_ptr<Cursor> Database::open(const QString &sql, const QVariantList &values)
{
    if (auto call = parseCallText(sql, values))
        return std::make_unique<RowsCursor>(callProcedure(*call));
    // PostgreSQL reads a forward-only result row by row on the connection, which
    // would end an earlier result still being read; such results are read whole.
    return std::make_unique<QueryCursor>(run(sql, values, isSqlite()));
}

namespace {

bool isQuery(const QString &sql)
{
    static const QRegularExpression query(QStringLiteral("^\\s*(SELECT|WITH|VALUES)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(sql).hasMatch();
}

// A result streamed on a connection of its own, handed back when read.
class LeasedCursor final : public Cursor {
public:
    LeasedCursor(std::unique_ptr<QueryCursor> inner, std::function<void()> release)
        : m_inner(std::move(inner)), m_release(std::move(release))
    {
    }
    ~LeasedCursor() override
    {
        m_inner.reset(); // the query ends before its connection is lent again
        m_release();
    }
    int columnCount() const override { return m_inner->columnCount(); }
    QString columnName(int column) const override { return m_inner->columnName(column); }
    bool next() override { return m_inner->next(); }
    QVariant value(int column) const override { return m_inner->value(column); }
    bool isDecimalColumn(int column) const override { return m_inner->isDecimalColumn(column); }
    QString text(int column) const override { return m_inner->text(column); }

private:
    std::unique_ptr<QueryCursor> m_inner;
    std::function<void()> m_release;
};

// A server-side cursor of the open transaction, fetched a batch at a time, so
// other statements may run between rows and the result never sits in memory whole.
class ServerCursor final : public Cursor {
public:
    static constexpr int kBatch = 10000;

    ServerCursor(QSqlDatabase connection, const QString &sql) : m_connection(std::move(connection))
    {
        static std::atomic<quint64> serial{0};
        m_name = QStringLiteral("zq_cursor_%1").arg(++serial);
        QSqlQuery declare(m_connection);
        if (!declare.exec(QStringLiteral("DECLARE ") + m_name + QStringLiteral(" NO SCROLL CURSOR FOR ") + sql))
            throw queryFailure(declare);
        fetch();
        m_record = m_batch.record();
        m_decimal = decimalColumns(m_record);
    }
    ~ServerCursor() override
    {
        m_batch = QSqlQuery();
        QSqlQuery close(m_connection);
        close.exec(QStringLiteral("CLOSE ") + m_name); // gone already when the transaction ended
    }
    int columnCount() const override { return m_record.count(); }
    QString columnName(int column) const override { return m_record.fieldName(column); }
    bool next() override
    {
        bool row = m_batch.next();
        if (!row && m_batchRows == kBatch) {
            fetch();
            row = m_batch.next();
        }
        m_rowText.follow(m_batch);
        return row;
    }
    QVariant value(int column) const override { return m_batch.value(column); }
    bool isDecimalColumn(int column) const override { return m_decimal.value(column); }
    QString text(int column) const override
    {
        QString text;
        if (m_rowText.text(column, &text))
            return text;
        return Cursor::text(column);
    }

private:
    void fetch()
    {
        m_batch = QSqlQuery(m_connection);
        if (!m_batch.exec(QStringLiteral("FETCH FORWARD %1 FROM ").arg(kBatch) + m_name))
            throw queryFailure(m_batch);
        m_batchRows = m_batch.size();
        m_rowText.attach(m_batch);
    }

    QSqlDatabase m_connection;
    QString m_name;
    QSqlQuery m_batch;
    int m_batchRows = 0;
    QSqlRecord m_record;
    QList<bool> m_decimal;
    PgRowText m_rowText;
};

} // namespace

std::unique_ptr<Cursor> Database::openForward(const QString &sql)
{
    if (isSqlite() || !isQuery(sql))
        return open(sql);
    ThreadConnection &tc = threadConnection();
    if (tc.depth > 0)
        return std::make_unique<ServerCursor>(connection(), sql);
    // Outside a transaction every connection sees the same committed rows, so
    // the result may stream on a spare connection of this thread.
    QString reader;
    if (!tc.freeReaders.isEmpty()) {
        reader = tc.freeReaders.takeLast();
    } else {
        reader = tc.name + QStringLiteral("_r") + QString::number(tc.readers.size() + 1);
        createConnection(reader);
        tc.readers << reader;
    }
    // The lease is handed back by name: the database, and with it this
    // thread's connection record, may be gone before the cursor is.
    auto release = [owner = tc.name.toStdString(), reader] {
        if (t_connectionsGone)
            return;
        const auto it = t_connections.byName.find(owner);
        if (it != t_connections.byName.end() && it->second->readers.contains(reader))
            it->second->freeReaders << reader;
    };
    QSqlQuery query(QSqlDatabase::database(reader, false));
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        const QString text = errorText(query.lastError());
        release();
        throw SqlError(text);
    }
    return std::make_unique<LeasedCursor>(std::make_unique<QueryCursor>(std::move(query)), release);
}

namespace {
// The statement of the text among those kept, prepared on the connection the first time.
QSqlQuery &keptQuery(QHash<QString, QSqlQuery> &kept, const QSqlDatabase &connection, const QString &sql, bool forwardOnly)
{
    auto it = kept.find(sql);
    if (it == kept.end()) {
        QSqlQuery query(connection);
        query.setForwardOnly(forwardOnly);
        if (!query.prepare(sql))
            throw queryFailure(query);
        it = kept.insert(sql, query);
    }
    return it.value();
}

Rows rowsOf(QSqlQuery &query)
{
    Rows rows;
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i)
        rows.columns << record.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << query.value(i);
        rows.rows << row;
    }
    // A row that fails to step ends the loop as the last row would.
    if (query.lastError().isValid())
        throw queryFailure(query);
    return rows;
}
} // namespace

Rows Database::select(const QString &sql, const QVariantList &values)
{
    if (auto call = parseCallText(sql, values))
        return callProcedure(*call);
    QSqlQuery query = run(sql, values, true);
    return rowsOf(query);
}

Rows Database::selectKept(const QString &sql, const QVariantList &values)
{
    ThreadConnection &tc = threadConnection();
    refuseLostUnit(tc);
    // Qt's driver reads a forward-only query on PostgreSQL row by row and
    // leaves the result's end unread on the connection until its next statement.
    QSqlQuery &query = keptQuery(tc.keptSelects, connection(), sql, !isPostgres());
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    // Finished however it ends: a kept statement left mid-read holds its snapshot.
    struct Finish {
        QSqlQuery &query;
        ~Finish() { query.finish(); }
    } finish{query};
    execPrepared(query);
    return rowsOf(query);
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    auto cursor = open(sql, values);
    if (cursor->columnCount() > 0 && cursor->next())
        return cursor->value(0);
    return {};
}

void Database::exec(const QString &sql, const QVariantList &values)
{
    if (auto call = parseCallText(sql, values)) {
        callProcedure(*call);
        return;
    }
    run(sql, values, true);
}

int Database::execCount(const QString &sql, const QVariantList &values)
{
    if (auto call = parseCallText(sql, values)) {
        callProcedure(*call);
        return 0;
    }
    return run(sql, values, true).numRowsAffected();
}

qint64 Database::insertReturningId(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = run(sql, values, true);
    if (!query.next()) {
        if (query.lastError().isValid())
            throw queryFailure(query);
        throw SqlError(QCoreApplication::translate("sql", "Wstawienie nie zwróciło identyfikatora wiersza."));
    }
    return query.value(0).toLongLong();
}

QSqlQuery &Database::prepared(const QString &sql)
{
    ThreadConnection &tc = threadConnection();
    refuseLostUnit(tc);
    return keptQuery(tc.prepared, connection(), sql, true);
}

SqliteStatement &Database::sqliteStatement(const QString &sql)
{
    ThreadConnection &tc = threadConnection();
    refuseLostUnit(tc);
    auto &kept = tc.sqliteStatements[sql];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(sqliteHandle(), sql);
    return *kept;
}

RowStatement &Database::rowStatement(const QString &sql)
{
    auto &kept = threadConnection().rowStatements[sql];
    if (!kept)
        kept = std::make_unique<RowStatement>(*this, sql);
    return *kept;
}

void prepareOnly(Database &db, const QString &sql)
{
    if (db.isSqlite()) {
        // SQLite compiles the first statement only, and the driver refuses a text with more.
        db.prepared(sql);
        return;
    }
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw SqlError(QCoreApplication::translate("sql", "Nie można sprawdzić polecenia bez wykonania go."));
    PGconn *pg = *static_cast<PGconn *const *>(handle.constData());
    // "?" outside quotes and comments becomes $n, as the driver would write it.
    const SqlScan scan = scanSql(sql);
    if (!scan.ok())
        throw SqlError(scan.fault);
    QString text;
    qsizetype copied = 0;
    int parameter = 0;
    for (const SqlToken &t : scan.tokens) {
        if (t.kind == SqlToken::Parameter && sql[t.start] == QLatin1Char('?')) {
            text += sql.mid(copied, t.start - copied) + QLatin1Char('$') + QString::number(++parameter);
            copied = t.end;
        }
    }
    text += sql.mid(copied);
    // The unnamed statement: the next Parse or simple query replaces it.
    PGresult *result = PQprepare(pg, "", text.toUtf8().constData(), 0, nullptr);
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    QString message;
    QString state;
    if (!ok) {
        message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(pg)).trimmed();
        if (result)
            state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    }
    PQclear(result);
    if (!ok)
        throw EngineError(message.isEmpty() ? QCoreApplication::translate("sql", "Nieznany błąd bazy danych.") : message, state);
}

void execPrepared(QSqlQuery &query)
{
    if (!query.exec())
        throw queryFailure(query);
}

bool Database::tableExists(const QString &table)
{
    const QString sql = isSqlite()
        ? QStringLiteral("SELECT COUNT(*) FROM SQLITE_MASTER WHERE TYPE IN ('table','view') AND UPPER(NAME)=UPPER(?)")
        : QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA=CURRENT_SCHEMA() "
                         "AND UPPER(TABLE_NAME)=UPPER(?)");
    return scalar(sql, {table}).toInt() > 0;
}

void Database::refreshStatistics(const QStringList &tables)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A sample is enough for the planner and keeps this short on a million rows.
    if (isSqlite())
        run(QStringLiteral("PRAGMA analysis_limit=2000"), {}, true);
    // On PostgreSQL a vacuum also marks the new rows visible to all, so counts
    // and key reads of the lists are served by their indexes alone; it cannot
    // run inside a transaction, where the statistics alone are refreshed. A
    // unit of another session that counted its own rows holds the table till it ends.
    const bool vacuum = !isSqlite() && transactionDepth() == 0;
    const QString command = isSqlite() ? QStringLiteral("ANALYZE ")
                            : vacuum   ? QStringLiteral("VACUUM (ANALYZE, SKIP_LOCKED) ")
                                       : QStringLiteral("ANALYZE (SKIP_LOCKED) ");
    for (const QString &table : tables) {
        if (!identifier.match(table).hasMatch())
            throw SqlError(QStringLiteral("Niepoprawna nazwa tabeli: %1").arg(table));
        run(command + table, {}, true);
    }
}

void Database::countAgain(const QStringList &tables)
{
    Transaction count(*this);
    if (isPostgres())
        exec(QStringLiteral("SET LOCAL default_statistics_target = 10"));
    refreshStatistics(tables);
    count.commit();
}

double Database::plannerCount(const QString &table)
{
    if (isPostgres())
        return scalar(QStringLiteral("SELECT RELTUPLES FROM PG_CLASS WHERE OID = CAST(? AS REGCLASS)"), {table}).toDouble();
    // SQLite keeps no statistics table until its first count.
    if (!tableExists(QStringLiteral("SQLITE_STAT1")))
        return -1;
    const QVariant counted = scalar(QStringLiteral("SELECT MAX(CAST(STAT AS INTEGER)) FROM SQLITE_STAT1 WHERE UPPER(TBL) = UPPER(?)"), {table});
    return counted.isNull() ? -1 : counted.toDouble();
}

void Database::wroteRows(const QString &table, qint64 rows)
{
    constexpr qint64 kFirstCount = 500;
    if (!isPostgres() || rows <= 0)
        return;
    ThreadConnection &tc = threadConnection();
    if (tc.depth == 0)
        return;
    if (tc.grownUnit != tc.unitMark) {
        tc.grownUnit = tc.unitMark;
        tc.grownRows.clear();
    }
    qint64 &written = tc.grownRows[table.toUpper()];
    qint64 next = kFirstCount;
    while (next <= written)
        next *= 10;
    written += rows;
    if (written < next)
        return;
    try {
        // Under a savepoint: a refusal leaves the unit as it was.
        Transaction look(*this);
        if (plannerCount(table) < double(written))
            countAgain({table});
        // Also where the count was left to another session, whose figures
        // this session's plans were not made with.
        exec(QStringLiteral("DISCARD PLANS"));
        look.commit();
    } catch (const SqlError &) {
    }
}

namespace {

QStringList splitArguments(const QString &text, bool *ok)
{
    QStringList parts;
    QString current;
    bool inQuote = false;
    int depth = 0;
    *ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            current += c;
            if (c == QLatin1Char('\'')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    current += text[++i];
                } else {
                    inQuote = false;
                }
            }
            continue;
        }
        if (c == QLatin1Char('\'')) {
            inQuote = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (inQuote || depth != 0)
        *ok = false;
    parts << current.trimmed();
    return parts;
}

std::optional<QVariant> parseLiteral(QString text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.\\d*|\\.\\d+|\\d+)([eE][+-]?\\d+)?$"));
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (text.startsWith(QLatin1Char('N')) || text.startsWith(QLatin1Char('n')))
        if (text.size() > 1 && text[1] == QLatin1Char('\''))
            text.remove(0, 1);
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return QVariant(inner);
    }
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            return QVariant(value);
        return QVariant(text);
    }
    if (decimal.match(text).hasMatch())
        return QVariant(text);
    return std::nullopt;
}

} // namespace

std::optional<CallStatement> Database::parseCall(const QString &sql)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:call|exec|execute)\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?(?=[\\s(;]|$)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = head.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    CallStatement call;
    call.name = match.captured(1);
    QString rest = match.captured(2).trimmed();
    while (rest.endsWith(QLatin1Char(';')))
        rest.chop(1);
    rest = rest.trimmed();
    if (rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')')))
        rest = rest.mid(1, rest.size() - 2).trimmed();
    if (rest.isEmpty())
        return call;
    bool ok = true;
    const QStringList parts = splitArguments(rest, &ok);
    if (!ok)
        throw SqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(rest.left(40)));
    static const QRegularExpression named(QStringLiteral("^@([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (QString part : parts) {
        QString argName;
        const auto namedMatch = named.match(part);
        if (namedMatch.hasMatch()) {
            argName = namedMatch.captured(1);
            part = namedMatch.captured(2).trimmed();
        }
        const auto value = parseLiteral(part);
        if (!value)
            throw SqlError(QStringLiteral("Incorrect syntax near '%1': a procedure argument must be a literal.").arg(part.left(40)));
        call.args << *value;
        call.argNames << argName;
    }
    return call;
}

Transaction::Transaction(Database &db) : m_db(db)
{
    Database::ThreadConnection &tc = db.threadConnection();
    m_level = tc.depth;
    if (m_level == 0) {
        tc.lastFailure.clear();
        db.run(db.isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}, true);
        tc.workMark = ++g_workMarks;
        tc.unitMark = tc.workMark;
    } else
        db.run(QStringLiteral("SAVEPOINT ZQ_SP_%1").arg(m_level), {}, true);
    tc.depth = m_level + 1;
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            rollback();
        } catch (const SqlError &) {
            // The connection reports the failure on its next statement.
        }
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (m_level > 0) {
        try {
            m_db.run(QStringLiteral("RELEASE SAVEPOINT ZQ_SP_%1").arg(m_level), {}, true);
        } catch (const SqlError &) {
            rollback();
            throw;
        }
        m_open = false;
        m_db.threadConnection().depth = m_level;
        return;
    }
    // PostgreSQL answers COMMIT of a transaction that an earlier error spoiled
    // by rolling it back without an error. The refusal keeps that error's code.
    if (m_db.isPostgres() && PgConnection(m_db).inFailedTransaction()) {
        const QString cause = m_db.threadConnection().lastFailure;
        rollback();
        throw EngineError(QCoreApplication::translate("sql", "Wcześniejszy błąd przerwał transakcję; nic z niej nie zapisano."),
                          cause.isEmpty() ? QStringLiteral("25P02") : cause);
    }
    try {
        m_db.run(QStringLiteral("COMMIT"), {}, true);
    } catch (const SqlError &) {
        // SQLite keeps the transaction open after a refused COMMIT (a deferred
        // constraint, a busy database); PostgreSQL has ended it already.
        try {
            rollback();
        } catch (const SqlError &) {
            // The commit's own reason is the one to give.
        }
        throw;
    }
    m_open = false;
    Database::ThreadConnection &tc = m_db.threadConnection();
    tc.depth = 0;
    tc.workMark = 0;
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    Database::ThreadConnection &tc = m_db.threadConnection();
    // A lost unit has no savepoint left to go back to.
    const bool lost = m_db.unitLost(tc);
    tc.depth = m_level;
    // Whatever was cached under the rolled-back work goes with it.
    tc.workMark = ++g_workMarks;
    if (m_level == 0) {
        tc.lostReason.clear();
        if (!tc.sqlite || !sqlite3_get_autocommit(static_cast<sqlite3 *>(tc.sqlite)))
            m_db.run(QStringLiteral("ROLLBACK"), {}, true);
    } else if (!lost) {
        m_db.run(QStringLiteral("ROLLBACK TO SAVEPOINT ZQ_SP_%1").arg(m_level), {}, true);
        m_db.run(QStringLiteral("RELEASE SAVEPOINT ZQ_SP_%1").arg(m_level), {}, true);
    }
}

LongWriteRun::LongWriteRun(Database &db) : m_db(db)
{
    if (!db.isSqlite())
        return;
    const int usual = db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt();
    if (usual <= 0 || usual >= kLogPages)
        return;
    db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kLogPages));
    m_usualPages = usual;
}

LongWriteRun::~LongWriteRun()
{
    if (m_usualPages == 0)
        return;
    try {
        // Outside a unit of work the log is copied now, not by whoever commits next.
        if (m_db.transactionDepth() == 0)
            m_db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        m_db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(m_usualPages));
    } catch (const SqlError &) {
        // The connection reports the failure on its next statement.
    }
}

namespace {
std::atomic<int> g_readTimeLimit{10000};
// This thread's SQLite connections that a scope made query-only, with that scope.
thread_local std::unordered_map<void *, const ReadOnlyScope *> t_readOnlyHolders;
} // namespace

ReadOnlyScope::ReadOnlyScope(Database &db) : m_db(db)
{
    if (db.isSqlite()) {
        auto *handle = static_cast<sqlite3 *>(db.sqliteHandle());
        if (t_readOnlyHolders.count(handle))
            return; // an outer scope holds the limits
        db.exec(QStringLiteral("PRAGMA query_only = ON"));
        t_readOnlyHolders[handle] = this;
        m_timeLimit = g_readTimeLimit.load();
        m_started.start();
        sqlite3_progress_handler(handle, 10000, &ReadOnlyScope::overTime, this);
        m_usualLength = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kLengthLimit);
        return;
    }
    // A savepoint inside an open unit of work may be made read-only as well:
    // only the way back to writing is closed inside one. The program's schema
    // goes before the catalog, so that its capped text functions stand in for
    // the catalog's: every statement of the program trusts that schema already.
    m_transaction.emplace(db);
    db.exec(QStringLiteral("SELECT set_config('transaction_read_only', 'on', true), set_config('statement_timeout', '%1', true), ")
                .arg(g_readTimeLimit.load())
            + readSearchPath());
}

QString ReadOnlyScope::readSearchPath()
{
    return QStringLiteral("set_config('search_path', concat_ws(', ', nullif(current_setting('search_path'), ''), 'pg_catalog'), true)");
}

ReadOnlyScope::~ReadOnlyScope()
{
    if (m_transaction) {
        try {
            m_transaction->rollback();
        } catch (const SqlError &) {
            // The connection reports the failure on its next statement.
        }
        return;
    }
    auto *handle = static_cast<sqlite3 *>(m_db.sqliteHandle());
    const auto held = t_readOnlyHolders.find(handle);
    if (held == t_readOnlyHolders.end() || held->second != this)
        return;
    t_readOnlyHolders.erase(held);
    // Straight to the engine: a read in the scope may have made SQLite end the
    // unit of work, and the data layer refuses every statement of a lost unit.
    // The unit's reason is taken first, while the connection still holds it.
    m_db.unitLost();
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, m_usualLength);
    sqlite3_exec(handle, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
}

// SQLite asks every ten thousand steps of a statement: a non-zero answer interrupts it.
int ReadOnlyScope::overTime(void *scope)
{
    const auto *self = static_cast<const ReadOnlyScope *>(scope);
    return self->m_started.hasExpired(self->m_timeLimit) ? 1 : 0;
}

int ReadOnlyScope::timeLimit() { return g_readTimeLimit.load(); }

void ReadOnlyScope::setTimeLimit(int milliseconds) { g_readTimeLimit = qMax(1, milliseconds); }

QString ReadOnlyScope::faultText(const Database &db, const SqlError &error)
{
    const QString stopped = stopText(db, error);
    return stopped.isEmpty() ? QCoreApplication::translate("sql", "Baza danych odrzuciła warunek: %1").arg(error.text()) : stopped;
}

QString ReadOnlyScope::stopText(const Database &db, const SqlError &error)
{
    if (const Shortage shortage = db.shortage(error))
        return shortage.sentence(QCoreApplication::translate("sql", "można spróbować ponownie"), true);
    // 25006 read_only_sql_transaction, 57014 query_canceled and 54000
    // program_limit_exceeded (PostgreSQL); 8 SQLITE_READONLY, 9 SQLITE_INTERRUPT, 18 SQLITE_TOOBIG.
    const auto *engine = dynamic_cast<const EngineError *>(&error);
    const QString state = engine ? engine->state() : QString();
    if (state == QLatin1String("25006") || state == QLatin1String("8"))
        return QCoreApplication::translate("sql", "Warunek próbuje zmieniać dane w bazie, a wolno mu je tylko odczytywać.");
    if (state == QLatin1String("57014") || state == QLatin1String("9"))
        return QCoreApplication::translate("sql", "Odczyt trwał dłużej niż %1 s i został przerwany.")
            .arg(QLocale(QLocale::Polish).toString(g_readTimeLimit.load() / 1000.0, 'g', 3));
    if (state == QLatin1String("54000") || state == QLatin1String("18"))
        return QCoreApplication::translate("sql", "Odczyt budował tekst dłuższy niż %1 MB i został przerwany.")
            .arg(kLengthLimit / (1000 * 1000));
    return {};
}

QString placeholders(qsizetype count) { return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", ")); }

QString sqlLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

} // namespace platform::sql
