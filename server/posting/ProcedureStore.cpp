#include "ProcedureStore.h"

#include "ProcedureRunner.h"

#include "server/Procedures.h"

#include "platform/sql/WorkLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <unordered_map>

namespace server::posting {

using platform::sql::CallStatement;
using platform::sql::Database;
using platform::sql::Rows;
using platform::sql::SqlError;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("server", text); }

QString key(const QString &name) { return name.trimmed().toUpper(); }

void checkLength(const QString &text)
{
    if (text.size() > kMaxProcedureText)
        throw SqlError(tr("Tekst procedury ma %1 znaków; dopuszczalne jest najwyżej 159 999.").arg(text.size()));
}

std::shared_ptr<const Procedure> parseAndPrepare(Database &db, const QString &text)
{
    checkLength(text);
    auto procedure = parseProcedure(text);
    ProcedureRunner::prepareAll(db, *procedure);
    return procedure;
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// A stamp new on every write of a text, so that a call reads the whole text
// only when it changed (a generated procedure runs to 100,000 characters).
qint64 newVersion() { return qint64(QRandomGenerator::global()->generate64() >> 2); }

// Parsed procedures of this thread's connections, kept while their text stays the same.
struct CachedProcedure {
    QString text;
    QVariant version; // WERSJA as read with the text; NULL for a row written before stamps
    PreparedProcedure prepared;
    qint64 checkedIn = 0; // the work mark under which the version check found this text current
};
thread_local std::unordered_map<std::string, std::shared_ptr<CachedProcedure>> t_cache;

std::string cacheKey(Database &db, const QString &name) { return (db.connectionName() + QLatin1Char('|') + name).toStdString(); }

// A column of a stored procedure's row through a statement prepared once; nullopt without the row.
std::optional<QVariant> storedColumn(Database &db, const QString &sql, const QString &name)
{
    QSqlQuery &query = db.prepared(sql);
    query.bindValue(0, name);
    platform::sql::execPrepared(query);
    std::optional<QVariant> value;
    if (query.next())
        value = query.value(0);
    query.finish();
    return value;
}

// The PostgreSQL function of the stored text, which goes with it.
void dropFunctionOf(Database &db, const QString &name)
{
    if (!db.isPostgres())
        return;
    const QVariant version = db.scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {name});
    if (!version.isNull())
        dropPgFunction(db, version.toLongLong());
}

// A text is written anew only while no posting run calls the procedure.
std::unique_ptr<platform::sql::WorkLock> claimForSave(Database &db, const QString &name)
{
    using platform::sql::WorkLock;
    return WorkLock::take(db, platform::sql::WorkSubject::Procedure, WorkLock::nameKey(name), WorkLock::Mode::Exclusive, WorkLock::Span::Unit,
                          tr("Procedury %1 używa teraz dekretacja dokumentów innego użytkownika albo innego okna programu. Nic nie "
                             "zostało zapisane; zapisz ją ponownie, gdy dekretacja się skończy.")
                              .arg(name));
}

const bool g_fallback = [] {
    ProcedureRegistry::instance().setFallback(
        [](Database &db, const QString &name) {
            return db.tableExists(QStringLiteral("ZQ_PROCEDURA")) && ProcedureStore::exists(db, name);
        },
        [](Database &db, const CallStatement &call) { return ProcedureStore::call(db, call); },
        [](Database &db, const QString &name, const QList<QVariantList> &argumentLists) {
            return ProcedureStore::callSeries(db, name, argumentLists);
        });
    return true;
}();

} // namespace

bool ProcedureStore::exists(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {key(name)}).toInt() > 0;
}

void ProcedureStore::create(Database &db, const QString &text, const QVariant &schema, bool replace)
{
    auto procedure = parseAndPrepare(db, text);
    const QString name = key(procedure->name);
    if (ProcedureRegistry::instance().find(name))
        throw SqlError(tr("Nazwa %1 należy do procedury serwera; wybierz inną.").arg(procedure->name));
    platform::sql::Transaction transaction(db);
    const auto claim = claimForSave(db, name);
    const qint64 version = newVersion();
    if (exists(db, name)) {
        if (!replace)
            throw SqlError(tr("Procedura %1 już istnieje.").arg(procedure->name));
        dropFunctionOf(db, name);
        t_cache.erase(cacheKey(db, name));
        db.exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET ID_SCHEMATU = ?, TEKST = ?, ZMIENIONO = ?, WERSJA = ? WHERE NAZWA = ?"),
                {schema, text, now(), version, name});
    } else {
        db.exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO, WERSJA) VALUES (?, ?, ?, ?, ?)"),
                {name, schema, text, now(), version});
    }
    installPgFunction(db, *procedure, version);
    transaction.commit();
}

void ProcedureStore::alter(Database &db, const QString &statement)
{
    static const QRegularExpression head(QStringLiteral("^\\s*alter\\s+proc(?:edure)?\\s+(?:dbo\\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\\s|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = head.match(statement);
    if (!match.hasMatch())
        throw SqlError(tr("Polecenie musi mieć postać „alter procedure nazwa treść”."));
    const QString name = match.captured(1);
    if (!exists(db, name))
        throw SqlError(tr("Procedura %1 nie istnieje.").arg(name));
    const QString text = QStringLiteral("CREATE PROCEDURE ") + name + QLatin1Char(' ') + statement.mid(match.capturedEnd());
    auto procedure = parseAndPrepare(db, text);
    platform::sql::Transaction transaction(db);
    const auto claim = claimForSave(db, key(name));
    const qint64 version = newVersion();
    dropFunctionOf(db, key(name));
    t_cache.erase(cacheKey(db, key(name)));
    db.exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ?, ZMIENIONO = ?, WERSJA = ? WHERE NAZWA = ?"),
            {text, now(), version, key(name)});
    installPgFunction(db, *procedure, version);
    transaction.commit();
}

bool ProcedureStore::drop(Database &db, const QString &name)
{
    platform::sql::Transaction transaction(db);
    const auto claim = claimForSave(db, key(name));
    dropFunctionOf(db, key(name));
    t_cache.erase(cacheKey(db, key(name)));
    const bool dropped = db.execCount(QStringLiteral("DELETE FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {key(name)}) > 0;
    transaction.commit();
    return dropped;
}

QString ProcedureStore::text(Database &db, const QString &name)
{
    const Rows rows = db.select(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {key(name)});
    if (rows.rows.isEmpty())
        throw SqlError(tr("Procedura %1 nie istnieje.").arg(name));
    return rows.rows.first().first().toString();
}

void ProcedureStore::check(Database &db, const QString &text)
{
    parseAndPrepare(db, text);
}

int ProcedureStore::writePieces(Database &db, const QString &name, qint64 user)
{
    const QStringList pieces = splitPieces(text(db, name), kProcedurePieceLength);
    platform::sql::Transaction transaction(db);
    db.exec(QStringLiteral("DELETE FROM VAZ_D WHERE ID_UZYTKOWNIKA = ?"), {user});
    for (int i = 0; i < pieces.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO VAZ_D (ID_UZYTKOWNIKA, ID, P1) VALUES (?, ?, ?)"), {user, i + 1, pieces[i]});
    transaction.commit();
    return int(pieces.size());
}

namespace {

// The procedure's cached entry, its text checked as current; null when there is none of that name.
std::shared_ptr<CachedProcedure> currentEntry(Database &db, const QString &name)
{
    auto &entry = t_cache[cacheKey(db, name)];
    // Within one unit of work the text is read once: a posting run calls the
    // same procedure for every document, and on SQLite no other writer can
    // replace it meanwhile. On PostgreSQL another session's new text drops the
    // function this one calls; the open transaction then fails whole. A
    // rollback at any depth may have taken back a text saved inside it, and
    // gives a new work mark.
    const qint64 mark = db.workMark();
    if (!entry || mark == 0 || entry->checkedIn != mark) {
        const auto version = storedColumn(db, QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = ?"), name);
        if (!version)
            return nullptr;
        if (!entry || version->isNull() || entry->version.isNull() || entry->version.toLongLong() != version->toLongLong()) {
            const auto text = storedColumn(db, QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), name);
            if (!text)
                return nullptr;
            if (!entry || entry->text != text->toString() || entry->version != *version) {
                entry = std::make_shared<CachedProcedure>(
                    CachedProcedure{text->toString(), *version, PreparedProcedure(parseProcedure(text->toString())), 0});
                if (!version->isNull())
                    entry->prepared.pgFunction = pgFunctionCall(db, *entry->prepared.procedure, version->toLongLong());
            }
        }
        // A session's own function made inside a unit that was taken back went with it.
        if (entry->prepared.pgFunction && !entry->prepared.pgFunction->stillThere(db))
            entry->prepared.pgFunction = pgFunctionCall(db, *entry->prepared.procedure, version->toLongLong());
        // A row without a stamp is read again on every call.
        entry->checkedIn = version->isNull() ? 0 : mark;
    }
    return entry; // a statement of a call may replace the entry: the caller holds this one
}

} // namespace

std::optional<Rows> ProcedureStore::call(Database &db, const CallStatement &call)
{
    const std::shared_ptr<CachedProcedure> running = currentEntry(db, key(call.name));
    if (!running)
        return std::nullopt;
    return ProcedureRunner::run(db, running->prepared, call.args, call.argNames);
}

platform::sql::SeriesResult ProcedureStore::callSeries(Database &db, const QString &name, const QList<QVariantList> &argumentLists)
{
    const std::shared_ptr<CachedProcedure> running = currentEntry(db, key(name));
    if (!running)
        return {};
    if (db.isSqlite())
        return ProcedureRunner::runSeries(db, running->prepared, argumentLists);
    if (!running->prepared.pgFunction)
        return {};
    return running->prepared.pgFunction->runSeries(db, *running->prepared.procedure, argumentLists);
}

QStringList splitPieces(const QString &text, int length)
{
    QStringList pieces;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype size = std::min<qsizetype>(length, text.size() - at);
        if (at + size < text.size() && text[at + size - 1].isHighSurrogate())
            --size;
        pieces << text.mid(at, size);
        at += size;
    }
    return pieces;
}

} // namespace server::posting
