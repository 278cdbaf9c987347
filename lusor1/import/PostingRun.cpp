#include "PostingRun.h"

#include "lusor1/common/CountTexts.h"

#include "ImportGlobals.h"
#include "PostingSchemaChoice.h"
#include "TransactionClaim.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/IntegerArray.h"
#include "platform/sql/RowStatement.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace lusor1 {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::ui::MessageKind;
using platform::ui::MessageRequest;

constexpr int kBufferBrowser = 1001;
constexpr int kMaxListedReasons = 4;
constexpr int kShownReason = 900; // characters of a reason beyond which the end message's text ends it at a sentence; whole in its detail
constexpr int kInListChunk = 500;

const QString kEndMessage = QStringLiteral("Proces dekretacji dokumentów zakończył się!");
const RunStopTexts kStopped{QStringLiteral("Proces dekretacji dokumentów"), QStringLiteral("Zadekretowano"), QStringLiteral("w buforze importu"),
                            QStringLiteral("zadekretować")};
const QString kNoDocuments = QStringLiteral("Brak dokumentów do zadekretowania!");
// Saving a schema in its form generates its procedure.
const QString kGenerateHint = QStringLiteral("Proszę wygenerować procedurę: w oknie \"Lusor 2 - Schematy księgowania\" "
                                             "(Księgowanie -> Schematy księgowań -> Schematy księgowania) popraw schemat \"%1\" "
                                             "i zapisz go (F10).");

// The module table that a kind letter's documents live in.
struct ModuleTable {
    const char *kind;
    const char *table;
    const char *key;
};
const ModuleTable kModuleTables[] = {
    {"H", "DOKUMENT_HANDLOWY", "ID_DOKUMENTU_HANDLOWEGO"},
    {"M", "DOKUMENT_MAGAZYNOWY", "ID_DOK_MAGAZYNOWEGO"},
    {"F", "DOKUMENT_FINANSOWY", "ID_DOKUMENTU_FINANSOWEGO"},
};

const ModuleTable *moduleOf(const QString &kind)
{
    QString letter = kind;
    while (letter.endsWith(QLatin1Char(' ')))
        letter.chop(1);
    for (const ModuleTable &m : kModuleTables)
        if (letter == QLatin1String(m.kind))
            return &m;
    return nullptr;
}

using platform::sql::placeholders;

// Runs "… IN (%1)" over the ids, a chunk at a time.
void execForIds(Database &db, const QString &sql, const QList<qint64> &ids)
{
    for (qsizetype from = 0; from < ids.size(); from += kInListChunk) {
        const QList<qint64> chunk = ids.mid(from, kInListChunk);
        QVariantList values;
        for (qint64 id : chunk)
            values << id;
        db.exec(sql.arg(placeholders(chunk.size())), values);
    }
}

// The ids in ascending order, each once.
QList<qint64> ascendingOnce(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Whether ids in ascending order, each once, are a stretch of consecutive ids.
bool isStretch(const QList<qint64> &ascending) { return !ascending.isEmpty() && ascending.last() - ascending.first() + 1 == ascending.size(); }

// Of buffered documents no longer in the buffer, those that no staged copy
// names (a posting procedure writes the buffer's id into its copy's
// ID_DOKUMENTU_IMP): another user deleted them rather than posted them.
QSet<qint64> withoutStagedCopy(Database &db, const QSet<qint64> &gone)
{
    return gone - foundAmong(db, QStringLiteral("SELECT DISTINCT ID_DOKUMENTU_IMP FROM QJ_NAG_DOK WHERE ID_DOKUMENTU_IMP IN (%1)"),
                             QList<qint64>(gone.cbegin(), gone.cend()));
}

// The documents refused for one reason, in the order the run met them;
// listed, each with the database's own text of its refusal below it.
struct RefusalGroup {
    QString reason;
    QStringList numbers;
    QStringList listed;
};

QList<RefusalGroup> byReason(const QList<PostingRun::Failure> &failures)
{
    QList<RefusalGroup> groups;
    QHash<QString, qsizetype> at;
    for (const PostingRun::Failure &f : failures) {
        auto it = at.constFind(f.text);
        if (it == at.constEnd()) {
            it = at.insert(f.text, groups.size());
            groups.append({f.text, {}});
        }
        groups[*it].numbers << f.number;
        QString listed = f.number;
        for (const QString &line : f.detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            listed += QStringLiteral("\n    ") + line;
        groups[*it].listed << listed;
    }
    return groups;
}

void show(MessageKind kind, const QString &text)
{
    MessageRequest request;
    request.kind = kind;
    request.caption = kind == MessageKind::Information ? platform::ui::kCaptionInformation : platform::ui::kCaptionWarning;
    request.text = text;
    platform::ui::Dialogs::instance().message(request);
}

// A failure around a run that kept no document: a shortage is told as a run
// stopped before its first document.
void tellFailure(const SqlError &e)
{
    platform::ui::tellFailure(db(), e, [](const platform::sql::Shortage &shortage) { return shortageRunSummary(kStopped, {}, shortage); });
}

// Transactions of this program's runs that no document reached and that could
// not be removed then (the disk had no room even for that): the next removal
// takes them along. Another session's empty transaction may be one its run is
// still filling, so only these go.
struct LeftTransaction {
    const Database *db;
    qint64 id;
};

QList<LeftTransaction> &leftTransactions()
{
    static QList<LeftTransaction> left;
    return left;
}

// Removes a run's transaction that no document reached, with those left
// before, each in a unit of its own. A failure is not told: nothing of the
// user's is in the transaction, and the next removal tries again.
void removeEmptyTransaction(Database &db, qint64 transaction)
{
    QList<qint64> ids;
    for (const LeftTransaction &left : std::as_const(leftTransactions()))
        if (left.db == &db)
            ids << left.id;
    if (transaction != 0 && !ids.contains(transaction))
        ids << transaction;
    leftTransactions().removeIf([&db](const LeftTransaction &left) { return left.db == &db; });
    for (qint64 id : std::as_const(ids)) {
        try {
            removeTransactionIfEmpty(db, id);
        } catch (const SqlError &) {
            leftTransactions() << LeftTransaction{&db, id};
        }
    }
}

const QString kBufferedAmong = QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU IN (%1)");
const QString kPostedElsewhere = QStringLiteral("Dokumentów zadekretowanych w tym czasie przez innego użytkownika: %1.");
const QString kBufferShortfall = QStringLiteral("Nie wszystkie zadekretowane dokumenty tej porcji dało się usunąć z bufora importu, "
                                                "więc żadnego z nich nie zapisano.");

} // namespace

// PostingRun

PostingRun::PostingRun(Database &db, PostingRunSetup setup) : m_db(db), m_setup(std::move(setup))
{
    using platform::sql::WorkLock;
    m_kept = m_setup.transaction != 0;
    if (m_kept)
        m_transactionClaim = claimTransaction(m_db, m_setup.transaction);
    m_procedureClaim = WorkLock::take(m_db, platform::sql::WorkSubject::Procedure, WorkLock::nameKey(m_setup.procedure), WorkLock::Mode::Shared,
                                      WorkLock::Span::Run,
                                      QStringLiteral("Procedurę %1 zapisuje teraz inny użytkownik albo inne okno programu. Nic nie zostało "
                                                     "zadekretowane; spróbuj ponownie, gdy skończy.")
                                          .arg(m_setup.procedure));
}

PostingRun::~PostingRun() = default; // an unfinished run's open documents roll back with m_work

// On PostgreSQL a unit's documents go to the server as one series: a longer
// one spreads what a series costs whatever its length (the proof that the
// catalogue is as it was, each set-based statement's start) over more documents.
int PostingRun::commitEvery(const Database &db) { return db.isSqlite() ? 500 : 200; }

// On PostgreSQL a series is the unit's rest. On SQLite its calls run one by
// one under one savepoint instead of one each, and a refused call sends those
// before it round again: a short series spares most of the savepoints and
// little of that.
int PostingRun::seriesLength(const Database &db) { return db.isSqlite() ? 8 : commitEvery(db); }

void PostingRun::addBatch(qint64 importBatch, QList<BufferedDocument> documents)
{
    m_total += int(documents.size());
    m_batches.append({importBatch, std::move(documents)});
}

int PostingRun::percent() const
{
    if (m_total <= 0)
        return 0;
    return int((qint64(m_done) * 200 + m_total) / (qint64(m_total) * 2));
}

bool PostingRun::step()
{
    while (!m_aborted && m_batch < m_batches.size() && m_index >= m_batches[m_batch].documents.size()) {
        ++m_batch;
        m_index = 0;
    }
    if (m_aborted || m_batch >= m_batches.size())
        return false;
    if (!m_work) {
        m_unitStart = {m_batch, m_index, m_done, m_failures.size(), m_postedElsewhere, m_deletedElsewhere};
        m_unitBroken = false;
        if (!beginUnit(unitDocuments()))
            return m_unitBroken && !m_aborted; // a unit broken off as it began begins again
    }
    const Batch &batch = m_batches[m_batch];
    if (m_ahead.isEmpty())
        runAhead(batch);
    const BufferedDocument &document = batch.documents[m_index++];
    const Outcome outcome = m_ahead.takeFirst();
    m_current = document.number;
    if (brokenOff(outcome.brokenOff, outcome.failure))
        return !m_aborted;
    if (outcome.gone) {
        countGone(document.id);
    } else if (outcome.posted) {
        m_pending << document;
        if (!m_pendingBatches.contains(batch.id))
            m_pendingBatches << batch.id;
    } else {
        notPosted(document, outcome);
    }
    ++m_done;
    // A unit that the database ended by itself ends here: its documents are
    // told at once, and the next document starts a new unit. A document the
    // database ran short of something for ends the unit too, and the run with it.
    if (++m_callsInWork >= commitEvery(m_db) || !m_lost.isEmpty())
        commitWork();
    return true;
}

// A unit broken off from outside (UnitBreakOffs) is taken back whole with
// what the run remembered of it: its documents wait in the buffer, none of
// them told as refused or as another user's, and it goes again from its
// first document or the run stops there. False where the unit was not
// broken off.
bool PostingRun::brokenOff(UnitBreakOffs::Kind kind, const QString &serverText)
{
    if (kind == UnitBreakOffs::Kind::None)
        return false;
    m_ahead.clear();
    m_pending.clear();
    m_pendingBatches.clear();
    m_lost.clear();
    m_callsInWork = 0;
    rollbackUnit();
    m_batch = m_unitStart.batch;
    m_index = m_unitStart.index;
    m_done = m_unitStart.done;
    m_failures.resize(m_unitStart.failures);
    m_postedElsewhere = m_unitStart.postedElsewhere;
    m_deletedElsewhere = m_unitStart.deletedElsewhere;
    m_unitBroken = true;
    if (!m_breakOffs.goesAgain(kind, serverText))
        m_aborted = true;
    return true;
}

void PostingRun::countGone(qint64 document)
{
    if (m_deleted.contains(document))
        ++m_deletedElsewhere;
    else
        ++m_postedElsewhere;
}

// The procedure's savepoint took back what the document wrote, and it stays
// buffered. A document the database ran short of something for stops the
// run; where the database ended the whole unit, the document goes with the
// unit's others.
void PostingRun::notPosted(const BufferedDocument &document, const Outcome &outcome)
{
    if (!m_shortage)
        m_shortage = outcome.shortage;
    if (outcome.shortage || m_db.unitLost())
        m_lost << Failure{document.number, outcome.failure, outcome.detail};
    else
        m_failures << Failure{document.number, outcome.failure, outcome.detail};
}

QVariantList PostingRun::argumentsOf(const BufferedDocument &document) const
{
    return {document.id,   m_setup.firm, m_setup.source, m_setup.schema, m_setup.transaction, m_setup.today,
            m_setup.year, m_setup.period, m_setup.workDate, 0};
}

PostingRun::Outcome PostingRun::post(const BufferedDocument &document)
{
    try {
        m_db.call(m_setup.procedure, argumentsOf(document));
        return {true, {}};
    } catch (const SqlError &e) {
        return {false, e.text(), m_db.shortage(e), false, e.detail(), UnitBreakOffs::of(m_db, e)};
    }
}

// The batch's documents up to the next commit in one call where the server
// takes them so; it stops at the first it cannot do alone, which goes on its
// own. A document the server refused amid them and took back is posted on its
// own too, for the refusal in its own words.
void PostingRun::runAhead(const Batch &batch)
{
    qsizetype count = std::min<qsizetype>({batch.documents.size() - m_index, commitEvery(m_db) - m_callsInWork, seriesLength(m_db)});
    for (qsizetype i = 0; i < count; ++i) {
        if (m_gone.contains(batch.documents[m_index + i].id)) {
            count = i;
            break;
        }
    }
    if (count == 0) {
        m_ahead << Outcome{false, {}, {}, true};
        return;
    }
    qsizetype done = 0;
    if (m_series && count > 1) {
        QList<QVariantList> argumentLists;
        argumentLists.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            argumentLists << argumentsOf(batch.documents[m_index + i]);
        platform::sql::SeriesResult series;
        try {
            series = m_db.callSeries(m_setup.procedure, argumentLists);
            m_series = series.done >= 0;
            done = std::max(series.done, 0);
        } catch (const SqlError &e) {
            // A series broken off breaks its unit off; otherwise the document's own call reports what went wrong.
            if (const UnitBreakOffs::Kind kind = UnitBreakOffs::of(m_db, e); kind != UnitBreakOffs::Kind::None) {
                m_ahead << Outcome{false, e.text(), {}, false, e.detail(), kind};
                return;
            }
        }
        for (qsizetype i = 0; i < done; ++i) {
            m_ahead << (series.refused.contains(int(i)) ? post(batch.documents[m_index + i]) : Outcome{true, {}});
            if (m_ahead.last().brokenOff != UnitBreakOffs::Kind::None)
                return; // the unit goes back whole at its turn
        }
    }
    if (done < count)
        m_ahead << post(batch.documents[m_index + done]);
}

// The documents of the unit that starts at the next one: as many as a unit
// posts, across batches.
QList<qint64> PostingRun::unitDocuments() const
{
    QList<qint64> ids;
    const int size = commitEvery(m_db);
    for (qsizetype b = m_batch, i = m_index; b < m_batches.size() && ids.size() < size; ++b, i = 0)
        for (; i < m_batches[b].documents.size() && ids.size() < size; ++i)
            ids << m_batches[b].documents[i].id;
    return ids;
}

// Opens a unit of work over the documents, once the claims are known to
// stand: holds the transaction (or makes it) and the documents' buffer rows.
// False when the run stops instead.
bool PostingRun::beginUnit(const QList<qint64> &documents)
{
    if (!m_longRun) {
        countBuffer();
        m_longRun.emplace(m_db);
    }
    // A claim whose connection ended may be another run's by now.
    for (platform::sql::WorkLock *claim : {m_transactionClaim.get(), m_procedureClaim.get()}) {
        if (claim && !claim->stillHeld()) {
            stop(claimLostText());
            return false;
        }
    }
    try {
        m_work.emplace(m_db);
        if (m_setup.transaction == 0) {
            makeTransaction();
        } else if (!holdTransactionForUnit(m_db, m_setup.transaction)) {
            const qint64 gone = m_setup.transaction;
            rollbackUnit();
            stop(transactionGoneText(m_db, gone));
            return false;
        }
        holdDocuments(documents);
        return true;
    } catch (const SqlError &e) {
        if (brokenOff(UnitBreakOffs::of(m_db, e), e.text()))
            return false;
        rollbackUnit();
        if (const platform::sql::Shortage shortage = m_db.shortage(e)) {
            if (!m_shortage)
                m_shortage = shortage;
            m_aborted = true;
        } else {
            stop(e.text());
        }
        return false;
    }
}

// Inside the unit, so that no other session sees the transaction before it
// holds documents; claimed at once, before any other run could see it.
void PostingRun::makeTransaction()
{
    const NewTransaction &made = m_setup.newTransaction;
    const qint64 id = m_db.call(QStringLiteral("KB_LusorDodajTransakcje"),
                                {m_setup.source, m_setup.firm, made.name, made.date, made.time})
                          .value(0, 0)
                          .toLongLong();
    m_transactionClaim = claimTransaction(m_db, id);
    m_setup.transaction = id;
}

// The buffer rows of the unit's documents, held in ascending order until the
// unit ends (SQLite's write lock holds the whole database already); those gone
// were taken out by another run. On SQLite a full chunk is counted first by a
// kept statement, as parsing its list of places costs more than the reading.
void PostingRun::holdDocuments(const QList<qint64> &documents)
{
    QList<qint64> ids = documents;
    std::sort(ids.begin(), ids.end());
    m_gone = QSet<qint64>(ids.cbegin(), ids.cend());
    m_deleted.clear();
    if (ids.isEmpty())
        return;
    if (m_db.isPostgres()) {
        m_gone.subtract(lockBufferRows(m_db, ids));
        m_deleted = withoutStagedCopy(m_db, m_gone);
        return;
    }
    const QString where = QStringLiteral("FROM IMP_NAG_DOK WHERE ID_DOKUMENTU IN (%1)");
    for (qsizetype from = 0; from < ids.size(); from += kInListChunk) {
        const QList<qint64> chunk = ids.mid(from, kInListChunk);
        const QVariantList values(chunk.cbegin(), chunk.cend());
        if (chunk.size() == kInListChunk
            && m_db.rowStatement(QStringLiteral("SELECT COUNT(*) ") + where.arg(placeholders(kInListChunk))).run(values).toInt() == kInListChunk) {
            for (qint64 id : chunk)
                m_gone.remove(id);
            continue;
        }
        for (const auto &row : m_db.select(QStringLiteral("SELECT ID_DOKUMENTU ") + where.arg(placeholders(chunk.size())), values).rows)
            m_gone.remove(row[0].toLongLong());
    }
    m_deleted = withoutStagedCopy(m_db, m_gone);
}

// A unit's documents are mostly a stretch of consecutive ids: that is locked
// by its bounds, one descent of the key's index instead of one a document, and
// holds no row but the unit's.
QSet<qint64> PostingRun::lockBufferRows(Database &db, QList<qint64> ids)
{
    ids = ascendingOnce(std::move(ids));
    QSet<qint64> found;
    if (ids.isEmpty())
        return found;
    const bool stretch = isStretch(ids);
    QSqlQuery &query = db.prepared(stretch ? QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU BETWEEN ? AND ? "
                                                            "ORDER BY ID_DOKUMENTU FOR UPDATE")
                                           : QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ANY(CAST(? AS BIGINT[])) "
                                                            "ORDER BY ID_DOKUMENTU FOR UPDATE"));
    if (stretch) {
        query.bindValue(0, ids.first());
        query.bindValue(1, ids.last());
    } else {
        query.bindValue(0, platform::sql::integerArray(ids));
    }
    platform::sql::execPrepared(query);
    found.reserve(ids.size());
    while (query.next())
        found.insert(query.value(0).toLongLong());
    query.finish();
    return found;
}

// A transaction the run made goes with the unit until a unit kept documents in it.
void PostingRun::rollbackUnit()
{
    takeBack(m_work);
    m_gone.clear();
    m_deleted.clear();
    if (!m_kept) {
        m_setup.transaction = 0;
        m_transactionClaim.reset();
    }
}

void PostingRun::stop(const QString &reason)
{
    if (m_stopReason.isEmpty())
        m_stopReason = reason;
    m_aborted = true;
}

// Takes the open unit back and posts its counted documents again in a new
// one: a stop comes between steps, so documents run ahead of it leave the
// open work, and a unit that took fewer documents out of the buffer than it
// posted keeps none. Those another run took out meanwhile are told apart.
void PostingRun::postPendingAgain()
{
    m_ahead.clear();
    rollbackUnit();
    const QList<BufferedDocument> counted = std::exchange(m_pending, {});
    QList<qint64> ids;
    for (const BufferedDocument &document : counted)
        ids << document.id;
    if (!beginUnit(ids)) {
        if (!m_unitBroken)
            m_done -= int(counted.size()); // still buffered
        return;
    }
    for (const BufferedDocument &document : counted) {
        if (m_gone.contains(document.id)) {
            countGone(document.id);
            continue;
        }
        const Outcome outcome = post(document);
        if (brokenOff(outcome.brokenOff, outcome.failure))
            return;
        if (outcome.posted)
            m_pending << document;
        else
            notPosted(document, outcome);
    }
}

// Ends the open unit with its documents flagged and out of the buffer; false,
// the unit left open, when fewer left the buffer than it posted.
bool PostingRun::keepUnit(QList<qint64> &staged)
{
    // The contractors and employees are read from the buffer, so a batch's
    // are staged before its first posted documents leave it, with them.
    staged.clear();
    if (m_setup.transferPartners && !m_pending.isEmpty()) {
        for (qint64 batch : std::as_const(m_pendingBatches)) {
            if (m_partnersStaged.contains(batch))
                continue;
            m_db.call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {m_setup.transaction, batch, m_setup.firm});
            m_db.call(QStringLiteral("KB_LusorPracownicyZImpDoQJ"), {m_setup.transaction, batch, m_setup.firm});
            staged << batch;
        }
    }
    if (m_setup.setPosted) {
        // In ascending order, as a deletion of another copy locks them before it counts the copies left.
        for (const ModuleTable &module : kModuleTables) {
            QList<qint64> ids;
            for (const BufferedDocument &d : std::as_const(m_pending))
                if (moduleOf(d.kind) == &module)
                    ids << d.originalId;
            const QString table = QLatin1String(module.table), key = QLatin1String(module.key);
            const QString rows = m_db.isPostgres() ? QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %1 FOR NO KEY UPDATE").arg(key, table)
                                                   : QStringLiteral("%1");
            execForIds(m_db, QStringLiteral("UPDATE %1 SET DOK_ZAKSIEGOWANY = 1 WHERE %2 IN (").arg(table, key) + rows + QLatin1Char(')'),
                       ascendingOnce(ids));
        }
    }
    if (m_setup.deletePosted) {
        QList<qint64> ids;
        for (const BufferedDocument &d : std::as_const(m_pending))
            ids << d.id;
        if (deleteFromBuffer(ids) != ids.size())
            return false;
    }
    if (m_pending.isEmpty() && !m_kept) {
        rollbackUnit(); // the transaction never stands without documents
        return true;
    }
    m_work->commit();
    m_kept = true;
    m_postedCount += int(m_pending.size());
    m_partnersStaged << staged;
    return true;
}

void PostingRun::commitWork()
{
    if (!m_work)
        return;
    try {
        if (!m_ahead.isEmpty())
            postPendingAgain();
        QList<qint64> staged;
        // Once again after a shortfall: the new unit tells apart what another
        // run took out, and a second shortfall keeps nothing of the unit.
        if (m_work && !keepUnit(staged)) {
            postPendingAgain();
            if (m_work && !keepUnit(staged)) {
                rollbackUnit();
                for (const BufferedDocument &d : std::as_const(m_pending))
                    m_failures << Failure{d.number, kBufferShortfall};
            }
        }
        if (!m_unitBroken)
            m_breakOffs.unitKept();
    } catch (const SqlError &e) {
        // Nothing of these documents was kept: none of them is reported as posted.
        if (brokenOff(UnitBreakOffs::of(m_db, e), e.text()))
            return;
        rollbackUnit();
        if (const platform::sql::Shortage shortage = m_db.shortage(e)) {
            if (!m_shortage)
                m_shortage = shortage;
            for (const BufferedDocument &d : std::as_const(m_pending))
                m_lost << Failure{d.number, e.text(), e.detail()};
        } else {
            for (const BufferedDocument &d : std::as_const(m_pending))
                m_failures << Failure{d.number, e.text(), e.detail()};
            platform::ui::showFailure(e);
        }
    }
    if (m_shortage) {
        // The next unit would meet the same shortage: the run stops, and the
        // documents not kept count among those left in the buffer.
        m_aborted = true;
        m_done -= int(m_lost.size());
    } else {
        m_failures << m_lost;
    }
    m_lost.clear();
    m_work.reset();
    m_pending.clear();
    m_pendingBatches.clear();
    m_callsInWork = 0;
    refreshStagingPlans();
}

// Every commit on SQLite takes a full chunk out of the buffer: that statement
// is kept prepared, as parsing its list of places costs more than the
// deletion; PostgreSQL takes the documents as one array. Answers the
// documents it took out.
int PostingRun::deleteFromBuffer(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return 0;
    if (m_db.isPostgres()) {
        QSqlQuery &query = m_db.prepared(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ANY(CAST(? AS BIGINT[]))"));
        query.bindValue(0, platform::sql::integerArray(ids));
        platform::sql::execPrepared(query);
        const int deleted = query.numRowsAffected();
        query.finish();
        return deleted;
    }
    // A stretch of consecutive ids takes its documents' rows out by the key's
    // bounds first, table by table: cheaper than the cascade's search for
    // them document by document, which then finds none.
    if (const QList<qint64> ascending = ascendingOnce(ids); isStretch(ascending)) {
        for (const char *detail : {"IMP_NAG_DOK_DANE", "IMP_POZ_DOK", "IMP_POZ_KOSZT", "IMP_VAT"})
            m_db.rowStatement(QStringLiteral("DELETE FROM %1 WHERE ID_DOKUMENTU BETWEEN ? AND ?").arg(QLatin1String(detail)))
                .run({ascending.first(), ascending.last()});
    }
    const QString sql = QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU IN (%1)");
    int deleted = 0;
    qsizetype from = 0;
    for (; from + kInListChunk <= ids.size(); from += kInListChunk) {
        if (!m_deleteFull)
            m_deleteFull = std::make_unique<platform::sql::RowStatement>(m_db, sql.arg(placeholders(kInListChunk)));
        m_deleteFull->run(QVariantList(ids.cbegin() + from, ids.cbegin() + from + kInListChunk));
        deleted += m_db.rowStatement(QStringLiteral("SELECT CHANGES()")).run(QVariantList()).toInt();
    }
    for (; from < ids.size(); from += kInListChunk) {
        const QList<qint64> chunk = ids.mid(from, kInListChunk);
        deleted += m_db.execCount(sql.arg(placeholders(chunk.size())), QVariantList(chunk.cbegin(), chunk.cend()));
    }
    return deleted;
}

// SQLite plans a statement by what the last count of its tables saw: in a
// buffer counted while it held a few thousand documents (as the end of a
// large run leaves it) the posted documents of every commit would be taken
// out by reading the whole buffer. A run over more documents counts it again.
void PostingRun::countBuffer()
{
    if (!m_db.isSqlite())
        return;
    try {
        const QVariant counted =
            m_db.scalar(QStringLiteral("SELECT MAX(CAST(STAT AS INTEGER)) FROM SQLITE_STAT1 WHERE TBL = 'IMP_NAG_DOK'"));
        if (!counted.isNull() && counted.toLongLong() < m_total)
            m_db.refreshStatistics({QStringLiteral("IMP_NAG_DOK")});
    } catch (const SqlError &) {
        // Never counted: the planner takes every table for a large one.
    }
}

// Documents the run leaves that are no longer buffered went with another
// user's work meanwhile (the units that would have posted them broken off or
// never begun): told as that user's, as the database tells it, not as left.
void PostingRun::countTakenMeanwhile()
{
    if (m_done >= m_total || m_shortage)
        return;
    QList<qint64> left;
    for (qsizetype b = m_batch, i = m_index; b < m_batches.size(); ++b, i = 0)
        for (; i < m_batches[b].documents.size(); ++i)
            left << m_batches[b].documents[i].id;
    try {
        QSet<qint64> gone(left.cbegin(), left.cend());
        gone -= foundAmong(m_db, kBufferedAmong, left);
        if (gone.isEmpty())
            return;
        const int deleted = int(withoutStagedCopy(m_db, gone).size());
        m_postedElsewhere += int(gone.size()) - deleted;
        m_deletedElsewhere += deleted;
        m_done += int(gone.size());
    } catch (const SqlError &) {
        // Told as left: the buffer could not be asked.
    }
}

// Staging that a transfer into the ledger emptied is empty to the planner
// once vacuumed (see refreshUndercountedStatistics).
void PostingRun::refreshStagingPlans()
{
    if (m_stagingChecked || !m_db.isPostgres() || m_postedCount < kStagingCheckAt)
        return;
    m_stagingChecked = true;
    refreshUndercountedStatistics(m_db, QStringLiteral("QJ_NAG_DOK"), m_postedCount, stagedDocumentTables());
}

void PostingRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    commitWork();
    // Documents a unit broken off at the run's end took back go again, unless the user stopped the run.
    if (m_unitBroken && !m_aborted) {
        while (step()) {
        }
        commitWork();
    }
    countTakenMeanwhile();
    closingWork(m_db, m_shortage, [&] {
        platform::sql::Transaction transaction(m_db);
        QList<qint64> batches;
        for (const Batch &b : std::as_const(m_batches))
            batches << b.id;
        if (m_setup.discardBatches)
            execForIds(m_db, QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI IN (%1)"), batches);
        execForIds(m_db,
                   QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI IN (%1) AND NOT EXISTS "
                                  "(SELECT 1 FROM IMP_NAG_DOK N WHERE N.ID_TRANSAKCJI = IMP_TRANSAKCJA.ID_TRANSAKCJI)"),
                   batches);
        transaction.commit();
        m_longRun.reset();
        // Staging the run grew by a large share is counted again; the buffer
        // it emptied is overcounted, which costs the planner nothing.
        if (m_postedCount >= kLargeRun)
            refreshUndercountedStatistics(m_db, QStringLiteral("QJ_NAG_DOK"), m_postedCount, stagedDocumentTables());
    });
    removeEmptyTransaction(m_db, m_setup.transaction);
    // Here and not after the end message, which tells a shortage for it too.
    if (!m_setup.markBrowsers.isEmpty()) {
        closingWork(m_db, m_shortage, [&] {
            QVariantList values{m_setup.user};
            for (int browser : std::as_const(m_setup.markBrowsers))
                values << browser;
            m_db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA IN (%1)")
                          .arg(placeholders(m_setup.markBrowsers.size())),
                      values);
        });
    }
    m_transactionClaim.reset();
    m_procedureClaim.reset();
}

namespace {

// A reason as the end message's text shows it, whole in the detail: every
// sentence whole, since what to do comes last; only one longer than
// kShownReason ends with the sentence that passes it.
QString shownReason(const QString &reason)
{
    if (reason.size() <= kShownReason)
        return reason;
    const qsizetype end = reason.indexOf(QLatin1String(". "), kShownReason - 1);
    return end < 0 ? reason : reason.left(end + 1) + QStringLiteral(" …");
}

} // namespace

QString PostingRun::endMessage() const
{
    const DocumentRunCounts counts{m_postedCount, m_failures.size(), qMax(0, m_total - m_done)};
    const QString summary = documentRunSummary(QStringLiteral("Zadekretowano"), counts);
    QString text = m_shortage                ? shortageRunSummary(kStopped, counts, m_shortage)
                   : m_breakOffs.stopped()  ? m_breakOffs.endText(kStopped, counts)
                   : m_stopReason.isEmpty() ? kEndMessage + QLatin1Char('|') + summary
                                            : m_stopReason + QLatin1Char('|') + summary;
    if (m_postedElsewhere > 0)
        text += QLatin1Char('|') + kPostedElsewhere.arg(m_postedElsewhere);
    if (m_deletedElsewhere > 0)
        text += QLatin1Char('|') + deletedByOtherText(m_deletedElsewhere);
    if (m_failures.isEmpty())
        return text;
    // Each reason once with its count, so that hundreds of documents of one
    // refused procedure leave the box on the screen; the documents are in its detail.
    text += QStringLiteral("||Nie zadekretowano dokumentów: %1").arg(m_failures.size());
    const QList<RefusalGroup> groups = byReason(m_failures);
    for (qsizetype i = 0; i < groups.size() && i < kMaxListedReasons; ++i) {
        const QString &reason = groups[i].reason;
        text += QStringLiteral("|%1: %2").arg(documentCount(groups[i].numbers.size()), platform::ui::asWritten(shownReason(reason)));
    }
    if (groups.size() > kMaxListedReasons) {
        const qsizetype more = groups.size() - kMaxListedReasons;
        text += QStringLiteral("|… i %1.").arg(countedNoun(more, QStringLiteral("inny powód"), QStringLiteral("inne powody"),
                                                           QStringLiteral("innych powodów")));
    }
    return text + QStringLiteral("|Odrzucone dokumenty wymieniają szczegóły.");
}

QString PostingRun::endDetail() const
{
    QStringList parts;
    if (m_breakOffs.stopped())
        parts << m_breakOffs.detail() + QLatin1Char('\n');
    for (const RefusalGroup &group : byReason(m_failures))
        parts << QStringLiteral("%1: %2\n  %3\n").arg(documentCount(group.numbers.size()), group.reason, group.listed.join(QStringLiteral("\n  ")));
    return parts.join(QLatin1Char('\n'));
}

MessageRequest PostingRun::endRequest() const
{
    MessageRequest request;
    // A run stopped, short of something, or refusing documents and posting none, is a warning.
    request.kind = m_stopReason.isEmpty() && !m_breakOffs.stopped() && !m_shortage && (m_postedCount > 0 || m_failures.isEmpty())
                       ? MessageKind::Information
                       : MessageKind::Warning;
    request.caption = request.kind == MessageKind::Information ? platform::ui::kCaptionInformation : platform::ui::kCaptionWarning;
    request.text = endMessage();
    request.detail = endDetail();
    return request;
}

void MarkSourceDocumentPosted(const QString &kind, qint64 id)
{
    const ModuleTable *module = moduleOf(kind);
    if (!module)
        return;
    db().exec(QStringLiteral("UPDATE %1 SET DOK_ZAKSIEGOWANY = 1 WHERE %2 = ?").arg(QLatin1String(module->table), QLatin1String(module->key)),
              {id});
}

// PostingProgressWindow

PostingProgressWindow::PostingProgressWindow(PostingRun &run, QWidget *parent)
    : RunProgressWindow({QStringLiteral("Dekretowanie dokumentów"), QStringLiteral("Zadekretowano:"),
                         QStringLiteral("Aktualnie dekretowany jest dokument o nr:"),
                         QStringLiteral("Czy chcesz przerwać proces importu?|Przerwanie procesu importu spowoduje|"
                                        "pozostawienie w buforze tylko części dokumentów!")},
                        {[&run] { return run.step(); }, [&run] { run.abort(); }, [&run] { return run.aborted(); },
                         [&run] { return RunProgressState{run.done(), run.total(), run.percent(), run.currentNumber()}; }},
                        parent)
{
}

// The variants

namespace {

struct RunContext {
    qint64 source = 0;
    qint64 schema = 0;
    qint64 transaction = 0;
    NewTransaction newTransaction;
};

PostingRunSetup setupFor(const RunContext &context, const QString &procedure)
{
    PostingRunSetup setup;
    setup.firm = vessa::DANE_ID_FIRMY;
    setup.source = context.source;
    setup.schema = context.schema;
    setup.transaction = context.transaction;
    setup.newTransaction = context.newTransaction;
    setup.year = vessa::DANE_LATA_OBROTOWE;
    setup.today = platform::text::Date::today();
    setup.period = vessa::DANE_DATA_OKRESU;
    setup.workDate = vessa::DANE_DATA_BIEZACA;
    setup.procedure = procedure;
    return setup;
}

// At every way out before its run, the transaction a choice made goes when no document reached it.
struct EmptyTransactionRemoval {
    qint64 transaction;
    ~EmptyTransactionRemoval()
    {
        if (transaction != 0)
            removeEmptyTransaction(db(), transaction);
    }
};

// The schema's procedure, when its status and the server's catalogue allow a run.
std::optional<QString> usableProcedure(qint64 schema)
{
    const auto rows = db().select(QStringLiteral("SELECT STATUS, NAZWA_PROCEDURY_SQL, NAZWA_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                 "WHERE ID_SCHEMATU = ?"),
                                  {schema});
    if (rows.isEmpty()) {
        show(MessageKind::Warning, QStringLiteral("Nie wybrano schematu księgowania!|Schematy księgowania źródła danych i ich procedury "
                                                  "dekretujące są w oknie \"Lusor 2 - Schematy księgowania\" (Księgowanie -> "
                                                  "Schematy księgowań -> Schematy księgowania)."));
        return std::nullopt;
    }
    const int status = rows.value(0, 0).toInt();
    const QString schemaName = rows.value(0, 2).toString().trimmed();
    const QString hint = kGenerateHint.arg(schemaName);
    if (status == 3) {
        show(MessageKind::Warning,
             QStringLiteral("Procedura dekretująca schematu \"%1\" na serwerze jest nieaktualna!|").arg(schemaName) + hint);
        return std::nullopt;
    }
    if (status == 2) {
        show(MessageKind::Warning, QStringLiteral("Brak procedury dekretującej schematu \"%1\" na serwerze!|").arg(schemaName) + hint);
        return std::nullopt;
    }
    const QString name = rows.value(0, 1).toString().trimmed();
    const bool exists = !name.isEmpty() && db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {name}).value(0, 0).toInt() == 1;
    if (!exists) {
        show(MessageKind::Warning,
             QStringLiteral("Brak procedury dekretującej %1 schematu \"%2\" na serwerze!!!|").arg(name, schemaName) + hint);
        db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2 WHERE ID_SCHEMATU = ?"), {schema});
        return std::nullopt;
    }
    return name;
}

QList<BufferedDocument> documentsOf(const QString &sql, const QVariantList &values)
{
    QList<BufferedDocument> documents;
    const auto rows = db().select(sql, values);
    for (const auto &row : rows.rows)
        documents << BufferedDocument{row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toLongLong()};
    return documents;
}

// The run with its claims; null, after a warning, when another user's work
// keeps it from them or they cannot be asked for.
std::unique_ptr<PostingRun> claimedRun(const PostingRunSetup &setup)
{
    std::unique_ptr<PostingRun> run;
    platform::ui::sqlGuard([&] { run = std::make_unique<PostingRun>(db(), setup); }, platform::ui::warning);
    return run;
}

// The end message comes once the claims are let go, so that what answers it
// may work on the transaction at once.
void runWithWindow(PostingRun &run)
{
    PostingProgressWindow window(run);
    window.runToEnd();
    run.finish();
    platform::ui::Dialogs::instance().message(run.endRequest());
}

NewTransaction namedNow(int date, int time) { return {GLO_NAZWA_TRANSAKCJI.left(49), date, time}; }

const QString kMarkedBuffer = QStringLiteral("(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 1001)");

// The user's marked buffer documents that are no longer buffered and that
// the run did not read, with those marked when the user asked (another
// program of the same user may have cleared the marks since): another run
// took them out, posting or deleting them (a run's end clears its marks).
struct TakenElsewhere {
    int posted = 0;
    int deleted = 0;
};
TakenElsewhere markedTakenElsewhere(qint64 user, const QSet<qint64> &read, const QSet<qint64> &asked = {})
{
    QSet<qint64> gone;
    for (const auto &row : db().select(QStringLiteral("SELECT Z.ID_ELEMENTU FROM ZAZNACZENIE Z WHERE Z.ID_UZYTKOWNIKA = ? AND Z.ID_BROWSERA = ? "
                                                      "AND NOT EXISTS (SELECT 1 FROM IMP_NAG_DOK N WHERE N.ID_DOKUMENTU = Z.ID_ELEMENTU)"),
                                       {user, kBufferBrowser})
                                   .rows)
        gone.insert(row[0].toLongLong());
    const QSet<qint64> askedNotRead = asked - read;
    gone += askedNotRead - foundAmong(db(), kBufferedAmong, QList<qint64>(askedNotRead.cbegin(), askedNotRead.cend()));
    gone -= read;
    const int deleted = int(withoutStagedCopy(db(), gone).size());
    return {int(gone.size()) - deleted, deleted};
}

// "Brak dokumentów do zadekretowania!" with what another user took meanwhile.
QString nothingToPost(const TakenElsewhere &taken)
{
    QString text = kNoDocuments;
    if (taken.posted > 0)
        text += QLatin1Char('|') + kPostedElsewhere.arg(taken.posted);
    if (taken.deleted > 0)
        text += QLatin1Char('|') + deletedByOtherText(taken.deleted);
    return text;
}

} // namespace

int RunPosting(const BufferRunOptions &options, const SchemaChoice &choose)
{
    try {
        auto &database = db();
        const qint64 source = GLO_ID_ZRODLA;
        const qint64 user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        // What the user asks for, read by one statement: the source's
        // buffered documents, those of them marked and whether any mark
        // stands. Another run may take documents out of the buffer and clear
        // the same user's marks between two reads. Those asked for that
        // another run takes out before this one reads them are told apart.
        const auto view = database.select(QStringLiteral("SELECT N.ID_DOKUMENTU, CASE WHEN N.ID_DOKUMENTU IN %1 THEN 1 ELSE 0 END, "
                                                         "(SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ?) "
                                                         "FROM IMP_NAG_DOK N JOIN IMP_TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                                                         "WHERE T.ID_QJ_ZRDANYCH = ?")
                                              .arg(kMarkedBuffer),
                                          {user, user, kBufferBrowser, source});
        if (view.isEmpty()) {
            show(MessageKind::Information, nothingToPost(markedTakenElsewhere(user, {})));
            return 0;
        }
        const bool anyMarks = view.value(0, 2).toInt() > 0;
        QSet<qint64> asked;
        for (const auto &row : view.rows)
            if (!anyMarks || row[1].toInt() == 1)
                asked.insert(row[0].toLongLong());
        bool madeMarks = false;
        if (!anyMarks) {
            database.call(QStringLiteral("KB_TlvZaznaczDoImportu"), {user, kBufferBrowser, source, 0});
            madeMarks = true;
        }
        const QString markedOfSource = QStringLiteral("FROM IMP_NAG_DOK N JOIN IMP_TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                                                      "WHERE T.ID_QJ_ZRDANYCH = ? AND N.ID_DOKUMENTU IN ")
                                       + kMarkedBuffer;
        const int count = int(asked.size());
        int schema = 0;
        int transaction = 0;
        NewTransaction described;
        const int chosen = choose ? choose(count, &schema, &transaction) : choosePostingSchema(count, &schema, &described);
        if (chosen != 1) {
            if (madeMarks)
                database.call(QStringLiteral("KB_TlvZaznaczDoImportu"), {user, kBufferBrowser, source, 1});
            return 0;
        }
        if (choose && transaction == 0)
            described = namedNow(platform::text::Date::today(), platform::text::Time::now());
        EmptyTransactionRemoval removal{transaction};
        const auto procedure = usableProcedure(schema);
        if (!procedure)
            return 0;
        PostingRunSetup setup = setupFor({source, schema, transaction, described}, *procedure);
        setup.setPosted = options.setPosted;
        setup.deletePosted = options.deletePosted;
        setup.transferPartners = !options.sharedDatabase;
        setup.user = user;
        setup.markBrowsers = {kBufferBrowser};
        const auto run = claimedRun(setup);
        if (!run)
            return 0;
        removal.transaction = 0; // the run's end removes it
        const auto batches = database.select(QStringLiteral("SELECT DISTINCT N.ID_TRANSAKCJI ") + markedOfSource
                                                 + QStringLiteral(" ORDER BY N.ID_TRANSAKCJI"),
                                             {source, user});
        // Marks whose documents left the buffer before the read; one that
        // leaves after it is the run's own to find gone.
        QSet<qint64> read;
        for (const auto &row : batches.rows) {
            const qint64 batch = row[0].toLongLong();
            QList<BufferedDocument> documents = documentsOf(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU, RODZAJ_DOKUMENTU, "
                                                                           "ID_DOKUMENTU_ORYG FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ? AND "
                                                                           "ID_DOKUMENTU IN ")
                                                                + kMarkedBuffer + QStringLiteral(" ORDER BY ID_DOKUMENTU"),
                                                            {batch, user});
            for (const BufferedDocument &d : std::as_const(documents))
                read.insert(d.id);
            run->addBatch(batch, std::move(documents));
        }
        const TakenElsewhere taken = markedTakenElsewhere(user, read, asked);
        run->addTakenBefore(taken.posted, taken.deleted);
        runWithWindow(*run);
        return 1;
    } catch (const SqlError &e) {
        tellFailure(e);
        return 0;
    }
}

int RunQuickPosting(bool setPosted, bool skipPosted, int date, int time)
{
    try {
        auto &database = db();
        const qint64 user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        const int marks = database
                              .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA IN (201, 202, 203, 204)"),
                                      {user})
                              .toInt();
        if (marks == 0) {
            show(MessageKind::Information, QStringLiteral("Brak zaznaczonych dokumentów!"));
            return 0;
        }
        const qint64 batch = database
                                 .call(QStringLiteral("VQ_LusorTransferDokNoxa"),
                                       {user, vessa::DANE_ID_FIRMY, 1, setPosted ? 1 : 0, skipPosted ? 1 : 0})
                                 .value(0, 0)
                                 .toLongLong();
        const auto dropBatch = [&] { database.exec(QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}); };
        const qint64 source = database.scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch})
                                  .toLongLong();
        const auto documents = documentsOf(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU, RODZAJ_DOKUMENTU, ID_DOKUMENTU_ORYG "
                                                          "FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_DOKUMENTU"),
                                           {batch});
        if (documents.isEmpty()) {
            dropBatch();
            show(MessageKind::Information, kNoDocuments);
            return 0;
        }
        const auto procedure = usableProcedure(GLO_ID_SCHEMATU);
        if (!procedure) {
            dropBatch();
            return 0;
        }
        PostingRunSetup setup = setupFor({source, GLO_ID_SCHEMATU, 0, namedNow(date, time)}, *procedure);
        setup.setPosted = setPosted;
        setup.discardBatches = true;
        setup.user = user;
        setup.markBrowsers = {201, 202, 203, 204};
        const auto run = claimedRun(setup);
        if (!run) {
            dropBatch();
            return 0;
        }
        run->addBatch(batch, documents);
        runWithWindow(*run);
        return 1;
    } catch (const SqlError &e) {
        tellFailure(e);
        return 0;
    }
}

int RunBatchPosting(qint64 importBatch, int date, int time, bool setPosted)
{
    try {
        auto &database = db();
        const qint64 source = database.scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"),
                                              {importBatch})
                                  .toLongLong();
        const auto documents = documentsOf(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU, RODZAJ_DOKUMENTU, ID_DOKUMENTU_ORYG "
                                                          "FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_DOKUMENTU"),
                                           {importBatch});
        if (documents.isEmpty()) {
            show(MessageKind::Information, kNoDocuments);
            return 0;
        }
        const QString procedure = database.scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                                  {GLO_ID_SCHEMATU})
                                      .toString()
                                      .trimmed();
        PostingRunSetup setup = setupFor({source, GLO_ID_SCHEMATU, 0, namedNow(date, time)}, procedure);
        setup.setPosted = setPosted;
        const auto run = claimedRun(setup);
        if (!run)
            return 0;
        run->addBatch(importBatch, documents);
        runWithWindow(*run);
        return 1;
    } catch (const SqlError &e) {
        tellFailure(e);
        return 0;
    }
}

} // namespace lusor1
