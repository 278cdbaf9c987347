#include "ProcedureStore.h"

#include "ProcedureCheck.h"
#include "ProcedureRunner.h"

#include "server/Procedures.h"
#include "server/schema/TextWriters.h"

#include "platform/sql/WorkLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>
#include <QRegularExpression>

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

// The roles the procedures it calls hold it to (ProcedureCheck.h), as the
// table holds them now; none on SQLite, which has no roles.
CalleeRoles calledRoles(Database &db, const Procedure &procedure)
{
    if (!db.isPostgres())
        return {};
    static const QString read = QStringLiteral("SELECT TEKST, %1 FROM ZQ_PROCEDURA WHERE NAZWA = ?")
                                    .arg(schema::storedText(QStringLiteral("ZQ_PROCEDURA"), QStringLiteral("TEKST")).writerColumn());
    return calleeRoles(
        procedure,
        [&](const QString &name) -> std::optional<CalledText> {
            if (ProcedureRegistry::instance().find(name))
                return std::nullopt;
            const platform::sql::Rows rows = db.selectKept(read, {name});
            if (rows.rows.isEmpty())
                return std::nullopt;
            return CalledText{rows.rows.first().value(0).toString(), TextWriter(rows.rows.first().value(1).toString())};
        });
}

std::shared_ptr<const Procedure> parseAndPrepare(Database &db, const QString &text)
{
    checkLength(text);
    auto procedure = parseProcedure(text);
    // The engine reads no statement that its text alone refuses.
    if (const ProcedureFault fault = procedureTextFault(db, *procedure); !fault.isEmpty())
        throw fault.editorError();
    ProcedureRunner::prepareAll(db, *procedure);
    if (const ProcedureFault fault = procedureFault(db, *procedure, std::nullopt, nullptr, {}, nullptr, calledRoles(db, *procedure));
        !fault.isEmpty())
        throw fault.editorError();
    return procedure;
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Parsed procedures of this thread's connections, kept while their text
// stays the same: each text checked once, whatever stamp its row carries.
struct CachedProcedure {
    QString text;
    TextWriter writer;                          // who wrote it, as the database recorded
    QStringList callers;                        // the roles the procedures calling it were held to when it was checked
    CalleeRoles callees;                        // what the procedures it calls held when it was checked
    QString fault;                              // why the text may not run; empty when it passed the check
    std::optional<PreparedProcedure> prepared;  // of a text that passed
    qint64 checkedIn = 0;                       // the work mark under which the text was found the stored one
    // What the text's writers must hold, asked again at the start of every
    // run that claims the procedure, else at every unit of work: an
    // administrator may take a right while the text stays.
    platform::sql::WriterRights rights;
    qint64 rightsRun = 0;  // the run they were last asked for (WorkLock::heldRun())
    qint64 rightsUnit = 0; // the unit of work they were last asked in
    QString rightsFault;   // why they do not hold; empty when they do
};
thread_local std::unordered_map<std::string, std::shared_ptr<CachedProcedure>> t_cache;

std::string cacheKey(Database &db, const QString &name) { return (db.connectionName() + QLatin1Char('|') + name).toStdString(); }

// Columns of a stored procedure's row through a statement prepared once; nullopt without the row.
std::optional<QVariantList> storedColumns(Database &db, const QString &sql, const QString &name)
{
    const platform::sql::Rows rows = db.selectKept(sql, {name});
    if (rows.rows.isEmpty())
        return std::nullopt;
    return rows.rows.first();
}

// The PostgreSQL function of the stored text, which goes with it.
void dropFunctionOf(Database &db, const QString &name)
{
    if (!db.isPostgres())
        return;
    const QVariant text = db.scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {name});
    if (!text.isNull())
        dropPgFunction(db, procedureTextKey(text.toString()));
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
    const qint64 version = procedureTextKey(text);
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
    const qint64 version = procedureTextKey(text);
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

// A text the statement language itself refuses, told as a run tells every
// refused text: the procedure, the line and the statement.
QString refusalOf(const QString &name, const QString &text, const ProcedureError &e)
{
    QString statement = e.statement();
    if (statement.isEmpty()) {
        statement = text.section(QLatin1Char('\n'), e.line() - 1, e.line() - 1).trimmed();
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
    }
    const QString written = procedureNameOf(text);
    return tr("Procedura %1 nie została uruchomiona, bo jej polecenie w linii %2 („%3”) zostało odrzucone: %4")
        .arg(written.isEmpty() ? name : written, QString::number(e.line()), shortened(statement), e.message());
}

// The entry of a text read from the table: parsed and checked, and only then
// with the PostgreSQL function made from it (named by the text's own key).
std::shared_ptr<CachedProcedure> checkedEntry(Database &db, const QString &name, const QString &text, const TextWriter &writer,
                                              std::shared_ptr<const Procedure> procedure, const CalleeRoles &callees)
{
    auto entry = std::make_shared<CachedProcedure>();
    entry->text = text;
    entry->writer = writer;
    entry->callers = callerRoles();
    entry->callees = callees;
    if (!procedure) {
        try {
            procedure = parseProcedure(text);
        } catch (const ProcedureError &e) {
            entry->fault = refusalOf(name, text, e);
            return entry;
        }
    }
    QStringList held;
    if (const ProcedureFault fault = procedureFault(db, *procedure, writer, &entry->rights, entry->callers, &held, callees); !fault.isEmpty()) {
        entry->fault = fault.runText(procedure->name);
        return entry;
    }
    entry->rightsRun = platform::sql::WorkLock::heldRun(db, platform::sql::WorkSubject::Procedure, platform::sql::WorkLock::nameKey(name));
    entry->rightsUnit = db.unitMark();
    entry->prepared.emplace(procedure);
    entry->prepared->heldRoles = held;
    entry->prepared->pgFunction = pgFunctionCall(db, *procedure, procedureTextKey(text));
    return entry;
}

// The procedure's cached entry for the text stored now; null when there is none of that name.
std::shared_ptr<CachedProcedure> currentEntry(Database &db, const QString &name)
{
    auto &entry = t_cache[cacheKey(db, name)];
    // Within one unit of work the text is read once: a posting run calls the
    // same procedure for every document, and on SQLite no other writer can
    // replace it meanwhile. On PostgreSQL another session's new text drops the
    // function this one calls; the open transaction then fails whole. A
    // rollback at any depth may have taken back a text saved inside it, and
    // gives a new work mark.
    if (!entry || db.workMark() == 0 || entry->checkedIn != db.workMark()) {
        static const QString read = QStringLiteral("SELECT TEKST, %1 FROM ZQ_PROCEDURA WHERE NAZWA = ?")
                                        .arg(schema::storedText(QStringLiteral("ZQ_PROCEDURA"), QStringLiteral("TEKST")).writerColumn());
        const auto row = storedColumns(db, read, name);
        if (!row)
            return nullptr;
        const QString text = row->value(0).toString();
        // On a server every text has its writer; "" (or none) is one stored before writers were recorded.
        const TextWriter writer = db.isPostgres() ? TextWriter(row->value(1).toString()) : std::nullopt;
        // What the procedures it calls hold, read again with its own text: another role may have rewritten one.
        std::shared_ptr<const Procedure> parsed = entry && entry->text == text && entry->prepared ? entry->prepared->procedure : nullptr;
        if (!parsed && db.isPostgres()) {
            try {
                parsed = parseProcedure(text);
            } catch (const ProcedureError &) {
                // checkedEntry() tells why
            }
        }
        const CalleeRoles callees = parsed ? calledRoles(db, *parsed) : CalleeRoles();
        if (!entry || entry->text != text || entry->writer != writer || entry->callers != callerRoles()
            || entry->callees.signature != callees.signature)
            entry = checkedEntry(db, name, text, writer, parsed, callees);
        // A session's own function made inside a unit that was taken back went with it.
        if (entry->prepared && entry->prepared->pgFunction && !entry->prepared->pgFunction->stillThere(db, *entry->prepared->procedure))
            entry->prepared->pgFunction = pgFunctionCall(db, *entry->prepared->procedure, procedureTextKey(entry->text));
        entry->checkedIn = db.workMark();
    }
    // Once a run, at its first call; outside a run once a unit of work. Never
    // at every document a run takes back.
    if (entry->prepared && !entry->rights.isEmpty()) {
        using platform::sql::WorkLock;
        const qint64 run = WorkLock::heldRun(db, platform::sql::WorkSubject::Procedure, WorkLock::nameKey(name));
        if (run != 0 ? run != entry->rightsRun : db.unitMark() == 0 || db.unitMark() != entry->rightsUnit) {
            const ProcedureFault lacking = writerRightsFault(db, *entry->prepared->procedure, entry->rights, entry->writer, entry->callees);
            entry->rightsFault = lacking.isEmpty() ? QString() : lacking.runText(entry->prepared->procedure->name);
            entry->rightsRun = run;
            entry->rightsUnit = db.unitMark();
        }
    }
    return entry; // a statement of a call may replace the entry: the caller holds this one
}

// The entry's procedure as it may run now: SqlError with the reason where it may not.
PreparedProcedure &runnable(CachedProcedure &entry)
{
    if (!entry.prepared)
        throw SqlError(entry.fault);
    if (!entry.rightsFault.isEmpty())
        throw SqlError(entry.rightsFault);
    return *entry.prepared;
}

} // namespace

bool ProcedureStore::ready(Database &db, const QString &name)
{
    const std::shared_ptr<CachedProcedure> entry = currentEntry(db, key(name));
    return entry && entry->prepared && entry->rightsFault.isEmpty();
}

QString ProcedureStore::refusal(Database &db, const QString &name)
{
    const std::shared_ptr<CachedProcedure> entry = currentEntry(db, key(name));
    if (!entry)
        return {};
    return entry->prepared ? entry->rightsFault : entry->fault;
}

std::optional<Rows> ProcedureStore::call(Database &db, const CallStatement &call)
{
    const std::shared_ptr<CachedProcedure> running = currentEntry(db, key(call.name));
    if (!running)
        return std::nullopt;
    return ProcedureRunner::run(db, runnable(*running), call.args, call.argNames);
}

platform::sql::SeriesResult ProcedureStore::callSeries(Database &db, const QString &name, const QList<QVariantList> &argumentLists)
{
    const std::shared_ptr<CachedProcedure> running = currentEntry(db, key(name));
    if (!running)
        return {};
    PreparedProcedure &prepared = runnable(*running);
    if (db.isSqlite())
        return ProcedureRunner::runSeries(db, prepared, argumentLists);
    if (!prepared.pgFunction)
        return {};
    return prepared.pgFunction->runSeries(db, *prepared.procedure, argumentLists);
}

qint64 procedureTextKey(const QString &text)
{
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return qint64(qFromBigEndian<quint64>(hash.constData()) >> 2);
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
