#include "LedgerTransfer.h"

#include "lusor1/common/CountTexts.h"

#include "BusyNote.h"
#include "ImportGlobals.h"
#include "ImportLog.h"
#include "TransactionClaim.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/FilterControls.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Date;
using platform::ui::MessageKind;
using platform::ui::MessageRequest;

constexpr int kOpeningBalanceMode = ContextOpeningBalance;

// The tables a transfer writes into.
QStringList ledgerTables()
{
    return {QStringLiteral("NAG_DOK"),     QStringLiteral("POZ_DOK"),        QStringLiteral("VAT"),
            QStringLiteral("ROZRACHUNEK"), QStringLiteral("OBROTY_I_SALDA"), QStringLiteral("KONTRAHENT")};
}

const QString kNotFirstYear = QStringLiteral("Bieżący rok obrotowy nie jest pierwszym rokiem obrotowym dla bieżącej firmy.");

QString processName(bool opening)
{
    return opening ? QStringLiteral("Proces importu bilansu otwarcia") : QStringLiteral("Proces importu dokumentów");
}

RunStopTexts stoppedTexts(const QString &process)
{
    return {process, QStringLiteral("Przeniesiono"), QStringLiteral("w transakcji"), QStringLiteral("przenieść")};
}

// A shortage met before the transfer's first document, told as a transfer stopped at once.
platform::ui::ShortageMessage stoppedAtOnce(bool opening)
{
    return [opening](const platform::sql::Shortage &shortage) { return shortageRunSummary(stoppedTexts(processName(opening)), {}, shortage); };
}

// Order list texts and their clauses, as the list offers them.
struct OrderChoice {
    const char *text;
    TransferOrder order;
    const char *clause;
};
const OrderChoice kOrders[] = {
    {"numer, data, id dokumentu", TransferOrder::NumberDateId, " ORDER BY N.NR_DOK_ORG, N.DATA_DOK_ORG, N.ID_DOKUMENTU_NOX, N.ID_NAG_DOK"},
    {"data, numer, id dokumentu", TransferOrder::DateNumberId, " ORDER BY N.DATA_DOK_ORG, N.NR_DOK_ORG, N.ID_DOKUMENTU_NOX, N.ID_NAG_DOK"},
    {"id dokumentu", TransferOrder::Id, " ORDER BY N.ID_DOKUMENTU_NOX, N.ID_NAG_DOK"},
    {"bez sortowania", TransferOrder::Unsorted, " ORDER BY N.ID_NAG_DOK"},
};

int monthStart(int day)
{
    int y = 0, m = 0, d = 0;
    Date::split(day, &y, &m, &d);
    return firstDayOfMonth(y, m);
}

int monthEnd(int day)
{
    int y = 0, m = 0, d = 0;
    Date::split(day, &y, &m, &d);
    return lastDayOfMonth(y, m);
}

// A question with "&Tak|&Nie", "&Nie" the default; 1 for "&Tak".
int ask(MessageKind kind, const QString &text)
{
    MessageRequest request;
    request.kind = kind;
    request.caption = platform::ui::kCaptionQuestion;
    request.text = text;
    request.buttons = platform::ui::splitButtons(platform::ui::kButtonsYesNo);
    request.defaultButton = 2;
    return platform::ui::Dialogs::instance().message(request);
}

std::function<void(LedgerTransfer &)> &loopRunner()
{
    static std::function<void(LedgerTransfer &)> runner;
    return runner;
}

std::function<void(ImportLogWindow &)> &logViewer()
{
    static std::function<void(ImportLogWindow &)> viewer;
    return viewer;
}

qint64 g_openTransferWindow = 0;

} // namespace

// LedgerTransfer

LedgerTransfer::LedgerTransfer(Database &db, TransferSetup setup)
    : m_db(db), m_setup(std::move(setup)), m_logRun(qint64(QRandomGenerator::system()->bounded(quint64(1) << 48)) + 1)
{
}

LedgerTransfer::~LedgerTransfer() = default; // what is not committed rolls back with m_work

// A group that fails goes again with a savepoint per document on the server,
// and PostgreSQL slows down past 64 subtransactions in one transaction.
int LedgerTransfer::commitEvery(const Database &db) { return db.isSqlite() ? 500 : 50; }

DocumentRunCounts LedgerTransfer::counts() const { return {m_transferred, m_refused, qMax(0, int(m_documents.size()) - m_done)}; }

QString LedgerTransfer::summary() const { return documentRunSummary(QStringLiteral("Przeniesiono"), counts()); }

QString LedgerTransfer::endMessage(const QString &process) const
{
    QString text;
    if (m_shortage)
        text = shortageRunSummary(stoppedTexts(process), counts(), m_shortage);
    else if (m_breakOffs.stopped())
        text = m_breakOffs.endText(stoppedTexts(process), counts());
    else if (m_stop == Stop::ClaimLost)
        text = process + QStringLiteral(" przerwano.|") + claimLostText() + QLatin1Char('|') + summary();
    else if (m_stop == Stop::TransactionGone)
        text = process + QStringLiteral(" przerwano.|") + transactionGoneText(m_db, m_setup.transaction) + QLatin1Char('|') + summary();
    else
        text = process + QStringLiteral(" zakończył się.|") + summary();
    if (movedByOther() > 0)
        text += QStringLiteral("|Dokumentów przeniesionych w tym czasie przez innego użytkownika: %1.").arg(movedByOther());
    if (deletedByOther() > 0)
        text += QLatin1Char('|') + deletedByOtherText(deletedByOther());
    return text;
}

int LedgerTransfer::percent() const
{
    if (m_documents.isEmpty())
        return 0;
    return int((qint64(m_done) * 200 + m_documents.size()) / (qint64(m_documents.size()) * 2));
}

int LedgerTransfer::load()
{
    if (!m_longRun)
        m_longRun.emplace(m_db);
    const bool opening = m_setup.mode == kOpeningBalanceMode;
    const QString columns = QStringLiteral("N.ID_NAG_DOK, N.ID_LATA_OBROT, N.KOD_TYPU_DOK, N.NR_DOK_ORG, N.KOD_PACZKI, N.ID_DOKUMENTU_NOX, "
                                           "N.MP, N.TYP_DOKUMENTU, N.DATA_OKRESU, N.DATA_BIEZACA, N.DATA_WPLYWU, N.DATA_DOK_ORG, ");
    QString sql;
    QVariantList values;
    if (opening) {
        sql = QStringLiteral("SELECT ") + columns + QStringLiteral("0, N.SYM_WALUTY, 1 FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = ? ORDER BY N.ID_NAG_DOK");
        values = {m_setup.transaction};
    } else {
        QString clause;
        for (const OrderChoice &choice : kOrders)
            if (choice.order == m_setup.options.order)
                clause = QString::fromLatin1(choice.clause);
        // The staged documents of no type of the firm come along, to be counted
        // by the same read that lists the others.
        sql = QStringLiteral("SELECT ") + columns
              + QStringLiteral("CASE WHEN T.SYM_TYP_DOK IN ('FAZ', 'SAD', 'WNT') THEN 0 ELSE 1 END, N.SYM_WALUTY, "
                               "CASE WHEN T.SYM_TYP_DOK_UZ IS NULL THEN 0 ELSE 1 END FROM QJ_NAG_DOK N "
                               "LEFT JOIN TYP_DOK T ON T.SYM_TYP_DOK_UZ = N.KOD_TYPU_DOK AND T.ID_FIRMY = ? WHERE N.ID_TRANSAKCJI = ?")
              + clause;
        values = {m_setup.firm, m_setup.transaction};
    }
    m_documents.clear();
    // What other runs put into the ledger from the transaction meanwhile tells
    // the documents they moved from those deleted.
    m_ledgerBefore = transactionStanding(m_db, m_setup.transaction).inLedger;
    const auto rows = m_db.select(sql, values);
    m_documents.reserve(rows.size());
    m_staged = int(rows.size());
    if (m_seen) {
        m_goneBefore = qMax(0, m_seen->staged - m_staged);
        m_movedBefore = qBound(0, m_ledgerBefore - m_seen->inLedger, m_goneBefore);
    }
    // Tables PostgreSQL's planner has never counted (a new database), or
    // counts short of the batch, would be read whole for every group.
    if (m_db.isPostgres()) {
        refreshUndercountedStatistics(m_db, QStringLiteral("QJ_NAG_DOK"), m_staged, stagedDocumentTables());
        refreshUndercountedStatistics(m_db, QStringLiteral("NAG_DOK"), 0, ledgerTables());
    }
    for (const auto &row : rows.rows) {
        if (row[14].toInt() == 0)
            continue;
        Document d;
        d.place = int(m_documents.size());
        d.id = row[0].toLongLong();
        d.year = row[1].isNull() ? m_setup.year : row[1].toLongLong();
        d.typeCode = row[2].toString().trimmed().left(14);
        d.number = row[3].toString().trimmed().left(24);
        d.journalCode = row[4].toString().trimmed().left(24);
        d.sourceDocument = row[5].toLongLong();
        d.smallTaxpayer = row[6].toInt();
        d.sourceKind = row[7].toString().trimmed().left(4);
        d.period = row[8].toInt();
        d.currentDate = row[9].toInt();
        d.receivedDate = row[10].toInt();
        d.issuedDate = row[11].toInt();
        d.sale = row[12].toInt();
        d.currency = row[13].toString().trimmed();
        m_documents << d;
    }
    if (!opening && skippedCount() > 0) {
        // The bookkeeper learns which documents stay in the batch and why.
        m_db.exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY, ID_PRZEBIEGU) "
                                 "SELECT SUBSTR(COALESCE(N.NR_DOK_ORG, ''), 1, 49), "
                                 "'Typ dokumentu „' || COALESCE(TRIM(N.KOD_TYPU_DOK), '') || '” nie istnieje w firmie: dokument nie został przeniesiony.', ?, ? "
                                 "FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = ? AND NOT EXISTS (SELECT 1 FROM TYP_DOK T "
                                 "WHERE T.SYM_TYP_DOK_UZ = N.KOD_TYPU_DOK AND T.ID_FIRMY = ?) ORDER BY N.ID_NAG_DOK"),
                  {m_setup.firm, m_logRun, m_setup.transaction, m_setup.firm});
    }
    return int(m_documents.size());
}

bool LedgerTransfer::step()
{
    if (m_aborted || m_next >= m_documents.size())
        return false;
    ++m_done;
    transfer(m_documents[m_next++]);
    return true;
}

// Documents go to the server in groups that share one savepoint, since a
// savepoint per document costs more than its rows; a group that fails goes
// again one document at a time, so a failed document is logged and taken back
// alone. An opening balance goes one document at a time.
void LedgerTransfer::transfer(const Document &d)
{
    m_current = d.number;
    if (m_setup.mode == kOpeningBalanceMode) {
        send(d);
    } else {
        m_waiting << d;
        if (m_waiting.size() < kGroup && m_callsInWork + m_waiting.size() < commitEvery(m_db))
            return;
        sendWaiting();
    }
    // A unit that the database ended by itself ends here; its documents stay
    // staged. So does one with a document the database ran short of something
    // for. The last document's unit ends with its step, so that one broken
    // off for another user's work goes again as steps.
    if (m_callsInWork >= commitEvery(m_db) || m_db.unitLost() || m_shortage || m_next >= m_documents.size())
        commitWork();
}

QVariantList LedgerTransfer::callArguments(const Document &d) const
{
    const TransferOptions &o = m_setup.options;
    const bool opening = m_setup.mode == kOpeningBalanceMode;
    return {m_setup.firm, m_setup.transaction, m_setup.userId, m_setup.userNumber, o.postingDateOption, o.periodOption,
            o.vatPeriodOption, o.postingDate, o.period, o.vatPeriod, d.currentDate, d.period, d.receivedDate, d.issuedDate,
            o.settlements ? 1 : 0, m_setup.flag, m_setup.source, m_setup.mode, m_history, d.id, d.year, d.typeCode,
            d.number, d.journalCode, d.sourceDocument, d.smallTaxpayer, d.sourceKind, opening ? 0 : d.sale,
            monthStart(m_setup.yearStart), monthEnd(m_setup.yearEnd), m_logRun};
}

QVariantList LedgerTransfer::nextArguments(int count) const
{
    QVariantList arguments;
    for (const Document &d : m_documents.mid(m_next, count))
        arguments << QVariant(callArguments(d));
    return arguments;
}

// A unit of work begins only while the run's claim still stands, and holds
// the transaction until it ends; without either the run stops here. An
// opening balance's unit, whose documents go a call each, holds from its
// start what all of them need.
bool LedgerTransfer::beginUnit(const Document &first)
{
    if (m_work)
        return true;
    if (m_stop != Stop::None)
        return false;
    if (m_claim && !m_claim->stillHeld()) {
        m_stop = Stop::ClaimLost;
        m_aborted = true;
        return false;
    }
    m_unitFirst = first.place;
    m_unitBroken = false;
    try {
        m_work.emplace(m_db);
        if (holdTransactionForUnit(m_db, m_setup.transaction)) {
            if (m_setup.mode == kOpeningBalanceMode)
                lockAhead(m_documents.mid(first.place, commitEvery(m_db)));
            return !m_unitBroken;
        }
        m_stop = Stop::TransactionGone;
    } catch (const SqlError &e) {
        if (unitBrokenOff(e))
            return false;
        if (const platform::sql::Shortage shortage = m_db.shortage(e))
            m_shortage = shortage;
        else
            platform::ui::showFailure(e);
    }
    m_work.reset();
    m_aborted = true;
    return false;
}

// On PostgreSQL, inside a unit that is to send its documents a call each:
// what the server would lock for them as one group, locked at once in that
// group's order before the first of them is written.
void LedgerTransfer::lockAhead(const QList<Document> &documents)
{
    if (!m_db.isPostgres() || documents.isEmpty())
        return;
    QVariantList arguments;
    for (const Document &d : documents)
        arguments << QVariant(callArguments(d));
    try {
        m_db.call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_BLOKADY"), {QVariant(arguments)});
    } catch (const SqlError &e) {
        // Otherwise each call takes what its document needs, as it would.
        unitBrokenOff(e);
    }
}

// A unit broken off from outside (UnitBreakOffs) is taken back whole with
// what the run remembered of it: its documents wait in the batch, none is
// told as refused, and it goes again from its first document or the run
// stops there. False for any other failure.
bool LedgerTransfer::unitBrokenOff(const SqlError &error)
{
    const UnitBreakOffs::Kind kind = UnitBreakOffs::of(m_db, error);
    if (kind == UnitBreakOffs::Kind::None)
        return false;
    takeBackUnit();
    m_unitBroken = true;
    m_refused -= m_refusedInWork;
    m_callsInWork = 0;
    m_refusedInWork = 0;
    m_keptBackInWork = 0;
    m_goneInWork = 0;
    m_waiting.clear();
    m_next = m_unitFirst;
    m_done = m_unitFirst;
    if (!m_breakOffs.goesAgain(kind, error.text()))
        m_aborted = true;
    return true;
}

// The open unit rolled back, and with it what the run remembered of its
// work: the old opening balances it deleted, the turnovers it left to its
// end and the history row it recorded, which a later unit deletes, adds or
// records anew.
void LedgerTransfer::takeBackUnit()
{
    takeBack(m_work);
    m_clearedInWork.clear();
    m_turnoversLater.clear();
    if (!m_historyKept)
        m_history = 0;
}

void LedgerTransfer::countOutcome(const platform::sql::Rows &outcome)
{
    const int refused = outcome.value(0, 0).toInt();
    m_refused += refused;
    m_refusedInWork += refused;
    m_goneInWork += outcome.value(0, 1).toInt();
}

void LedgerTransfer::send(const Document &d)
{
    if (!beginUnit(d)) {
        if (!m_unitBroken)
            --m_done; // not tried: it stays staged with the rest
        return;
    }
    const TransferOptions &o = m_setup.options;
    const bool opening = m_setup.mode == kOpeningBalanceMode;
    try {
        recordHistory();
        // An opening balance in a currency is replaced once, before the first
        // of this transfer's documents in it.
        if (opening && o.deleteOpeningBalance && !m_clearedCurrencies.contains(d.currency) && !m_clearedInWork.contains(d.currency)) {
            m_db.call(QStringLiteral("SX_USUN_DOKUMENT_BO"), {m_setup.firm, m_setup.year, m_setup.userNumber, d.currency});
            m_clearedInWork.insert(d.currency);
        }
        // Its turnovers wait for the unit's end, where those of all its
        // documents go in one statement in the order of their key.
        const platform::sql::Rows outcome = m_db.call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY"), callArguments(d) << 1);
        countOutcome(outcome);
        if (const qint64 ledger = outcome.value(0, 2).toLongLong(); ledger != 0)
            m_turnoversLater << ledger;
    } catch (const SqlError &e) {
        // The call took back all it wrote; the document stays in the batch
        // and the reason goes to the import log with the others. A shortage
        // stops the transfer, which tells it once.
        if (unitBrokenOff(e))
            return;
        if (const platform::sql::Shortage shortage = m_db.shortage(e)) {
            m_shortage = shortage;
            ++m_keptBackInWork;
        } else {
            ++m_refused;
            ++m_refusedInWork;
            // The end of a lost unit tells its reason once, for all its documents.
            if (!m_db.unitLost())
                logRefusal(d, e);
        }
    }
    if (!m_unitBroken)
        ++m_callsInWork;
}

void LedgerTransfer::sendWaiting()
{
    if (m_waiting.isEmpty())
        return;
    const QList<Document> group = std::exchange(m_waiting, {});
    if (!beginUnit(group.first())) {
        if (!m_unitBroken)
            m_done -= int(group.size()); // not tried: they stay staged with the rest
        return;
    }
    if (group.size() > 1) {
        try {
            recordHistory();
            QVariantList documents;
            for (const Document &d : group)
                documents << QVariant(callArguments(d));
            countOutcome(m_db.call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_GRUPA"), {QVariant(documents)}));
            m_callsInWork += int(group.size());
            return;
        } catch (const SqlError &e) {
            // The group left nothing behind: its documents go one by one,
            // holding from the first what the group held.
            if (unitBrokenOff(e))
                return;
            lockAhead(group);
        }
    }
    for (const Document &d : group) {
        if (m_unitBroken)
            return; // the unit's documents go again, or wait with the rest
        if (m_shortage)
            --m_done; // not tried: it stays staged with the rest
        else
            send(d);
    }
}

void LedgerTransfer::logRefusal(const Document &d, const SqlError &refusal)
{
    try {
        m_db.exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY, ID_PRZEBIEGU, SZCZEGOLY) VALUES (?, ?, ?, ?, ?)"),
                  {d.number.left(49), (QStringLiteral("Błąd zapisu dokumentu: ") + refusal.text()).left(254), m_setup.firm, m_logRun,
                   refusal.detail().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(refusal.detail())});
    } catch (const SqlError &logError) {
        if (unitBrokenOff(logError))
            return;
        const platform::sql::Shortage shortage = m_db.shortage(logError);
        if (!shortage) {
            platform::ui::warning(logError.text());
            return;
        }
        // Without its reason the document is not told as refused: it waits
        // with those the database ran short of something for.
        m_shortage = shortage;
        --m_refused;
        --m_refusedInWork;
        ++m_keptBackInWork;
    }
}

// The history row goes into the unit of work with the documents it is the
// history of, under a savepoint of its own: a failure leaves the unit usable,
// and the next document tries again.
void LedgerTransfer::recordHistory()
{
    if (m_history != 0)
        return;
    platform::sql::Transaction record(m_db);
    const qint64 history = m_db.insertReturningId(
        QStringLiteral("INSERT INTO TRANSAKCJA_INFO (ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS, KONTEKST, ID_TRANSAKCJI) SELECT ?, ?, NAZWA, "
                       "DATA, CZAS, KONTEKST, ID_TRANSAKCJI FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ? RETURNING ID_TRANSAKCJA_INFO"),
        {m_setup.firm, m_setup.userId, m_setup.transaction});
    record.commit();
    m_history = history;
}

// A history row stands for the documents its transfer put into the ledger:
// the unit that commits the first of them keeps it, with its note in the
// activity log; a unit that moved none takes it back.
void LedgerTransfer::keepHistoryWithDocuments()
{
    if (m_history == 0 || m_historyKept)
        return;
    if (m_db.select(QStringLiteral("SELECT 1 FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? LIMIT 1"), {m_history}).isEmpty()) {
        m_db.exec(QStringLiteral("DELETE FROM TRANSAKCJA_INFO WHERE ID_TRANSAKCJA_INFO = ?"), {m_history});
        m_history = 0;
        return;
    }
    const auto history = m_db.select(QStringLiteral("SELECT NAZWA, KONTEKST FROM TRANSAKCJA_INFO WHERE ID_TRANSAKCJA_INFO = ?"), {m_history});
    m_db.call(QStringLiteral("SX_ADD_LOG"), {m_setup.firm, m_setup.year, m_setup.userNumber, m_history, QStringLiteral("D"), QStringLiteral("DOK"),
                                             history.value(0, 0).toString().left(32).trimmed() + QStringLiteral(", kontekst: ")
                                                 + QString::number(history.value(0, 1).toInt()),
                                             QString()});
}

// The turnovers of the documents the unit wrote a call each, added at once in
// the order of their key, as every other statement adds turnovers: two units
// never wait for each other on them.
void LedgerTransfer::addLaterTurnovers()
{
    if (!m_turnoversLater.isEmpty())
        m_db.call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_OBROTY"), {QVariant(m_turnoversLater)});
}

void LedgerTransfer::commitWork()
{
    sendWaiting();
    if (!m_work)
        return;
    try {
        addLaterTurnovers();
        keepHistoryWithDocuments();
        m_work->commit();
        m_transferred += m_callsInWork - m_refusedInWork - m_keptBackInWork - m_goneInWork;
        m_historyKept = m_history != 0;
        m_clearedCurrencies.unite(m_clearedInWork);
        m_breakOffs.unitKept();
    } catch (const SqlError &e) {
        if (unitBrokenOff(e))
            return;
        // Nothing of these documents was kept: they stay in the batch.
        takeBackUnit();
        if (const platform::sql::Shortage shortage = m_db.shortage(e)) {
            // Their refusals and log rows went with the unit.
            if (!m_shortage)
                m_shortage = shortage;
            m_refused -= m_refusedInWork;
            m_keptBackInWork = m_callsInWork - m_goneInWork;
        } else {
            m_refused += m_callsInWork - m_refusedInWork - m_keptBackInWork - m_goneInWork;
            platform::ui::showFailure(e);
        }
    }
    // Documents no longer staged are gone whatever became of this unit.
    m_gone += m_goneInWork;
    if (m_shortage) {
        // The next unit would meet the same shortage: the transfer stops, and
        // the documents not kept count among those left in the batch.
        m_aborted = true;
        m_done -= m_keptBackInWork;
    }
    if (!m_historyKept)
        m_history = 0; // it went with its unit: the next unit records it anew
    m_work.reset();
    m_clearedInWork.clear();
    m_turnoversLater.clear();
    m_callsInWork = 0;
    m_refusedInWork = 0;
    m_keptBackInWork = 0;
    m_goneInWork = 0;
    // A firm's first large transfer fills ledger tables the planner takes for empty.
    if (!m_ledgerChecked && m_db.isPostgres() && m_transferred >= kLedgerCheckAt) {
        m_ledgerChecked = true;
        refreshUndercountedStatistics(m_db, QStringLiteral("NAG_DOK"), m_transferred, ledgerTables());
    }
}

// Documents the run leaves that are no longer staged (the units that would
// have taken them broken off or never begun) went with another user's work
// meanwhile: counted with those gone, as the database tells it, not as left.
// A transaction gone says by itself what became of its documents.
void LedgerTransfer::countTakenMeanwhile()
{
    if (m_done >= m_documents.size() || m_shortage || m_stop == Stop::TransactionGone)
        return;
    QList<qint64> left;
    for (const Document &d : m_documents.mid(m_done))
        left << d.id;
    try {
        const int taken =
            int(left.size() - foundAmong(m_db, QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_NAG_DOK IN (%1)"), left).size());
        m_gone += taken;
        m_done += taken;
    } catch (const SqlError &) {
        // Told as left: the batch could not be asked.
    }
}

// Of the documents no longer staged when their turn came, those another run
// put into the ledger, as the transaction's ledger documents grew beyond this
// run's own; the rest another user deleted.
void LedgerTransfer::tellGoneApart()
{
    if (m_gone == 0)
        return;
    try {
        const int others = transactionStanding(m_db, m_setup.transaction).inLedger - m_ledgerBefore - m_transferred;
        m_moved = qBound(0, others, m_gone);
    } catch (const SqlError &) {
        m_moved = m_gone; // told as before: the ledger could not be asked
    }
}

void LedgerTransfer::recomputeOpeningBalance()
{
    // The opening month's turnovers are rebuilt from every document of that
    // month: the opening balance and the month's own documents share its rows.
    const int month = monthStart(m_setup.yearStart);
    platform::sql::Transaction work(m_db);
    // Its first lock, held to its end: it waits for the units of other
    // transfers that add turnovers, which wait for it in turn, so that none
    // adds to a row between its deletion and its rebuilding, and none meets
    // its rows in another order. SQLite's unit holds the whole database.
    if (m_db.isPostgres())
        m_db.exec(QStringLiteral("LOCK TABLE OBROTY_I_SALDA IN SHARE ROW EXCLUSIVE MODE"));
    m_db.exec(QStringLiteral("DELETE FROM OBROTY_I_SALDA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND DATA_OKRESU = ?"),
              {m_setup.firm, m_setup.year, month});
    const auto documents = m_db.select(QStringLiteral("SELECT ID_NAG_DOK FROM NAG_DOK WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                                      "AND (CZY_RK = 10 OR DATA_OKRESU = ?) ORDER BY ID_NAG_DOK"),
                                       {m_setup.firm, m_setup.year, month});
    for (const auto &row : documents.rows)
        m_db.call(QStringLiteral("UZUPELNIJ_OBROTY_I_SALDA_BO"), {row[0], month, m_setup.firm, m_setup.year});
    work.commit();
}

void LedgerTransfer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    commitWork();
    // Documents a unit broken off at its end took back go again, unless the user stopped the run.
    if (m_unitBroken && !m_aborted) {
        while (step()) {
        }
        commitWork();
    }
    countTakenMeanwhile();
    tellGoneApart();
    if (m_setup.mode == kOpeningBalanceMode)
        closingWork(m_db, m_shortage, [&] { recomputeOpeningBalance(); }, platform::ui::warning);
    // A batch goes only when it is empty: what was not transferred stays in it.
    if (m_stop != Stop::TransactionGone)
        closingWork(m_db, m_shortage, [&] { removeTransactionIfEmpty(m_db, m_setup.transaction); }, platform::ui::warning);
    // The ledger a large transfer grew by a large share is counted again; the
    // staging it emptied is overcounted, which costs the planner nothing.
    if (m_done >= kLargeTransfer)
        refreshUndercountedStatistics(m_db, QStringLiteral("NAG_DOK"), m_transferred, ledgerTables());
    m_longRun.reset();
    m_claim.reset();
}

// TransferProgressWindow

TransferProgressWindow::TransferProgressWindow(LedgerTransfer &transfer, QWidget *parent)
    : RunProgressWindow({QStringLiteral("Import dokumentów"), QStringLiteral("Zaimportowano:"),
                         QStringLiteral("Aktualnie importowany jest dokument o nr:"),
                         QStringLiteral("Czy chcesz przerwać proces importu?|Przerwanie procesu importu spowoduje|"
                                        "pozostawienie w buforze tylko części dokumentów. ")},
                        {[&transfer] { return transfer.step(); }, [&transfer] { transfer.abort(); },
                         [&transfer] { return transfer.aborted(); },
                         [&transfer] {
                             return RunProgressState{transfer.done(), transfer.total(), transfer.percent(), transfer.currentNumber()};
                         }},
                        parent)
{
}

// LedgerTransferWindow

void LedgerTransferWindow::setLoopRunner(std::function<void(LedgerTransfer &)> runner) { loopRunner() = std::move(runner); }
void LedgerTransferWindow::setLogViewer(std::function<void(ImportLogWindow &)> viewer) { logViewer() = std::move(viewer); }

LedgerTransferWindow::LedgerTransferWindow(qint64 transaction, const QString &dateText, const QString &name, int context,
                                           Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Wykonaj_import"), std::move(services), parent), m_transaction(transaction), m_name(name),
      m_context(context)
{
    const bool opening = context == kOpeningBalanceMode;
    try {
        m_seen = transactionStanding(db(), transaction);
    } catch (const SqlError &) {
        // What other users do meanwhile is then told from the run's own start.
    }
    setWindowTitle(QStringLiteral("Import dokumentów"));
    setHelpTopic(QStringLiteral("qj_import_dok.htm"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, opening ? QStringLiteral("Import bilansu otwarcia") : QStringLiteral("Import dokumentów"), this);
    auto *about = new QFormLayout;
    about->addRow(QStringLiteral("Data transakcji:"), new QLabel(dateText.left(20), this));
    about->addRow(QStringLiteral("Nazwa transakcji:"), new QLabel(name.left(100), this));
    layout->addLayout(about);

    m_tabs = new QTabWidget(this);
    auto *options = new QWidget(m_tabs);
    auto *optionsLayout = new QVBoxLayout(options);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(newOptionGroup(QStringLiteral("Data księgowania"),
                                      {QStringLiteral("Podaj"), QStringLiteral("Wyliczaj z odpowiedniej daty dokumentu"),
                                       QStringLiteral("Ustalona w schemacie księgowania")},
                                      {0, 1, 2}, &m_postingDate, options),
                       1);
    m_date = newDayEdit(options);
    setDay(m_date, vessa::DANE_DATA_BIEZACA);
    dateRow->addWidget(m_date);
    optionsLayout->addLayout(dateRow);
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(newOptionGroup(QStringLiteral("Okres obrotowy"),
                                        {QStringLiteral("Podaj"), QStringLiteral("Wyliczaj z daty księgowania"),
                                         QStringLiteral("Ustalony w schemacie księgowania")},
                                        {0, 1, 2}, &m_periodOption, options),
                         1);
    m_periods = new QComboBox(options);
    periodRow->addWidget(m_periods);
    optionsLayout->addLayout(periodRow);
    auto *vatRow = new QHBoxLayout;
    vatRow->addWidget(newOptionGroup(QStringLiteral("Okres VAT"),
                                     {QStringLiteral("Podaj"), QStringLiteral("Wyliczaj z odpowiedniej daty dokumentu"),
                                      QStringLiteral("Zgodny z ustalonym okresem obrotowym"), QStringLiteral("Ustalony w schemacie księgowania")},
                                     {0, 1, 2, 3}, &m_vatOption, options),
                      1);
    m_vatPeriods = new QComboBox(options);
    vatRow->addWidget(m_vatPeriods);
    optionsLayout->addLayout(vatRow);
    m_settlements = new QCheckBox(QStringLiteral(" importuj rozliczenia rozrachunków"), options);
    m_settlements->setChecked(!opening);
    optionsLayout->addWidget(m_settlements);
    auto *orderRow = new QFormLayout;
    m_order = new QComboBox(options);
    for (const OrderChoice &choice : kOrders)
        m_order->addItem(QString::fromLatin1(choice.text), int(choice.order));
    m_order->setCurrentIndex(m_order->findData(int(TransferOrder::DateNumberId)));
    orderRow->addRow(QStringLiteral("Kolejność importu:"), m_order);
    optionsLayout->addLayout(orderRow);
    m_tabs->addTab(options, QStringLiteral("Opcje importu"));

    auto *balance = new QWidget(m_tabs);
    auto *balanceLayout = new QVBoxLayout(balance);
    m_deleteBalance = new QCheckBox(QStringLiteral("Usuń bilans otwarcia w bieżącym roku obrotowym przed wykonaniem importu"), balance);
    balanceLayout->addWidget(m_deleteBalance);
    m_showAccounts = new QCheckBox(QStringLiteral("Lista kont księgowych bilansu otwarcia, które zostaną zastąpione nowymi wartościami"),
                                   balance);
    balanceLayout->addWidget(m_showAccounts);
    m_accounts = new QListWidget(balance);
    m_accounts->setSortingEnabled(true);
    m_accounts->hide();
    balanceLayout->addWidget(m_accounts, 1);
    balanceLayout->addStretch(0);
    m_tabs->addTab(balance, QStringLiteral("Bilans otwarcia"));
    layout->addWidget(m_tabs, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *execute = new QPushButton(QStringLiteral("Wykonaj"), this);
    execute->setToolTip(QStringLiteral("F10"));
    connect(execute, &QPushButton::clicked, this, &LedgerTransferWindow::executeClicked);
    buttons->addWidget(execute);
    auto *cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setToolTip(QStringLiteral("Esc"));
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(platform::ui::Cancelled); });
    buttons->addWidget(cancel);
    auto *help = new QPushButton(QStringLiteral("Pomoc"), this);
    connect(help, &QPushButton::clicked, this, [this] { platform::ui::Help::open(helpTopic()); });
    buttons->addWidget(help);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::Key_F10), [this] { executeClicked(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWith(platform::ui::Cancelled); });

    for (QButtonGroup *group : {m_postingDate, m_periodOption, m_vatOption}) {
        group->button(0)->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [this] { applyOptionStates(); });
    }
    connect(m_deleteBalance, &QCheckBox::toggled, this, &LedgerTransferWindow::deleteOpeningBalanceToggled);
    connect(m_showAccounts, &QCheckBox::toggled, this, &LedgerTransferWindow::replacedAccountsToggled);

    if (opening) {
        m_settlements->setChecked(false);
        m_tabs->setCurrentIndex(1);
        applyOptionStates();
        return;
    }
    try {
        fillPeriods();
        if (m_periods->count() == 0) {
            platform::ui::information(QStringLiteral("Wszystkie okresy w bieżącym roku|obrotowym są zamknięte."));
            m_usable = false;
            return;
        }
        readSource();
        proposeFromDocuments();
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        m_usable = false;
        return;
    }
    // Settlements go along only for the contexts that bring them.
    const bool settlementsAllowed = (m_context == 0 || m_context == 1 || m_context == 20 || m_context == 50)
                                    && !(m_context == 0 && m_sharedDatabase
                                         && db().scalar(QStringLiteral("SELECT COUNT(*) FROM TRYB_PRACY WHERE PRGKOD = 3 AND STATUS = 1")).toInt() > 0);
    if (!settlementsAllowed) {
        m_settlements->setChecked(false);
        m_settlements->setEnabled(false);
    }
    // What the posting schema decides is offered only where the schema decided it.
    for (QButtonGroup *group : {m_postingDate, m_periodOption, m_vatOption})
        group->buttons().last()->setEnabled(false);
    if (!m_posted) {
        for (QButtonGroup *group : {m_postingDate, m_periodOption, m_vatOption}) {
            group->buttons().last()->setEnabled(true);
            group->buttons().last()->setChecked(true);
        }
    } else if (m_sourceKind == 6) {
        m_postingDate->buttons().last()->setEnabled(true);
        m_vatOption->buttons().last()->setEnabled(true);
    }
    applyOptionStates();
}

void LedgerTransferWindow::fillPeriods()
{
    const int closed = db().scalar(QStringLiteral("SELECT COALESCE(MAX(ZAMKNIETY_OKRES), 0) FROM LATA_OBROTOWE WHERE ID_LATA_OBROT = ?"),
                                   {vessa::DANE_LATA_OBROTOWE})
                           .toInt();
    // The last allowed period (the closing balance) is never offered.
    for (qsizetype i = 0; i + 1 < vessa::DOZWOLONE_OKRESY_KOL.size(); ++i) {
        const auto &period = vessa::DOZWOLONE_OKRESY_KOL[i];
        if (period.day <= closed)
            continue;
        m_periods->addItem(period.name, period.day);
        m_vatPeriods->addItem(period.name, period.day);
    }
    const int current = m_periods->findData(vessa::DANE_DATA_OKRESU);
    m_periods->setCurrentIndex(std::max(0, current));
    m_vatPeriods->setCurrentIndex(std::max(0, current));
}

int LedgerTransferWindow::documentsDay(qint64 transaction)
{
    // The latest issue date of the batch, within the fiscal year.
    const int latest = db().scalar(QStringLiteral("SELECT COALESCE(MAX(DATA_DOK_ORG), 0) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? "
                                                  "AND DATA_DOK_ORG BETWEEN ? AND ?"),
                                   {transaction, vessa::DANE_POCZATEK_ROKU, vessa::DANE_KONIEC_ROKU})
                           .toInt();
    return latest;
}

void LedgerTransferWindow::proposeFromDocuments()
{
    // March documents go to March: the date and periods come from the batch,
    // not from the working date (the year's last day in a closed-out year).
    const int day = documentsDay(m_transaction);
    if (day <= 0)
        return;
    setDay(m_date, day);
    int period = -1;
    for (int i = 0; i < m_periods->count(); ++i)
        if (m_periods->itemData(i).toInt() <= day)
            period = i;
    if (period >= 0) {
        m_periods->setCurrentIndex(period);
        m_vatPeriods->setCurrentIndex(period);
    }
}

void LedgerTransferWindow::readSource()
{
    const qint64 source = db().scalar(QStringLiteral("SELECT COALESCE(MAX(ID_QJ_ZRDANYCH), 0) FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"),
                                      {m_transaction})
                              .toLongLong();
    if (source == 0)
        return;
    const auto row = db().select(QStringLiteral("SELECT CZY_WSPOLNA_BAZA, CZY_ZADEKRETOWANE, ID_TYPU_QJ_ZRDANYCH FROM QJ_ZRDANYCH "
                                                "WHERE ID_QJ_ZRDANYCH = ?"),
                                 {source});
    if (row.isEmpty())
        return;
    m_sharedDatabase = row.value(0, 0).toInt() == 1;
    m_posted = row.value(0, 1).toInt() == 1;
    m_sourceKind = row.value(0, 2).toInt();
}

void LedgerTransferWindow::applyOptionStates()
{
    m_date->setEnabled(m_postingDate->checkedId() == 0);
    m_periods->setEnabled(m_periodOption->checkedId() == 0);
    m_vatPeriods->setEnabled(m_vatOption->checkedId() == 0);
}

TransferOptions LedgerTransferWindow::options() const
{
    TransferOptions o;
    o.postingDateOption = m_postingDate->checkedId();
    o.postingDate = dayOf(m_date);
    o.periodOption = m_periodOption->checkedId();
    o.period = m_periods->currentData().toInt();
    o.vatPeriodOption = m_vatOption->checkedId();
    o.vatPeriod = m_vatPeriods->currentData().toInt();
    o.settlements = m_settlements->isChecked();
    o.order = TransferOrder(m_order->currentData().toInt());
    o.deleteOpeningBalance = m_deleteBalance->isChecked();
    return o;
}

bool LedgerTransferWindow::firstYear()
{
    return db().scalar(QStringLiteral("SELECT COUNT(*) FROM LATA_OBROTOWE WHERE ID_FIRMY = ? AND POCZATEK_ROKU < ?"),
                       {vessa::DANE_ID_FIRMY, vessa::DANE_POCZATEK_ROKU})
               .toInt()
           == 0;
}

void LedgerTransferWindow::deleteOpeningBalanceToggled(bool on)
{
    if (on) {
        m_showAccounts->setChecked(false);
        m_accounts->hide();
    }
    m_showAccounts->setEnabled(!on);
}

void LedgerTransferWindow::replacedAccountsToggled(bool on)
{
    if (!on) {
        m_accounts->hide();
        return;
    }
    try {
        if (!firstYear()) {
            platform::ui::information(kNotFirstYear);
            const QSignalBlocker blocker(m_showAccounts);
            m_showAccounts->setChecked(false);
            return;
        }
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return;
    }
    m_accounts->show();
    if (m_accounts->count() == 0)
        fillReplacedAccounts();
}

void LedgerTransferWindow::fillReplacedAccounts()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    platform::ui::sqlGuard(
        [&] {
            const QString side = QStringLiteral("SELECT DISTINCT D.KONTO FROM DOKUMENT_POZYCJA D WHERE D.ID_FIRMY = ? AND D.ID_LATA_OBROT = ? "
                                                "AND D.DATA_OKRESU = ? AND D.KONTO IN (SELECT P.KONTO_%1 FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N "
                                                "ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? AND COALESCE(P.KONTO_%1, '') <> '')");
            const QVariantList values{vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, monthStart(vessa::DANE_POCZATEK_ROKU), m_transaction};
            const auto rows = db().select(side.arg(QStringLiteral("WN")) + QStringLiteral(" UNION ") + side.arg(QStringLiteral("MA")),
                                          values + values);
            for (const auto &row : rows.rows) {
                const QString account = row[0].toString().trimmed().left(70);
                if (m_accounts->findItems(account, Qt::MatchExactly).isEmpty())
                    m_accounts->addItem(account);
            }
        },
        platform::ui::warning);
    QApplication::restoreOverrideCursor();
}

void LedgerTransferWindow::executeClicked()
{
    const TransferOptions chosen = options();
    const bool opening = m_context == kOpeningBalanceMode;
    try {
        if (opening) {
            if (!firstYear()) {
                platform::ui::information(QStringLiteral("Nie można wykonać operacji importu. ") + kNotFirstYear);
                return;
            }
            if (db().scalar(QStringLiteral("SELECT COALESCE(MAX(ZAMKNIETE_BO), 0) FROM LATA_OBROTOWE WHERE ID_LATA_OBROT = ?"),
                            {vessa::DANE_LATA_OBROTOWE})
                    .toInt()
                == 1) {
                platform::ui::information(
                    QStringLiteral("Nie można wykonać operacji importu. Bilans otwarcia bieżącego roku obrotowego jest zatwierdzony."));
                return;
            }
        }
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return;
    }
    if (vessa::DANE_FLAGA_OKNO_Z_BLOKADA_ROZRACHUNKOW == 1) {
        platform::ui::information(QStringLiteral("W celu wykonania tej operacji konieczne jest zamkniecie okien |związanych z "
                                                 "dodawaniem lub poprawianiem dokumentów i rozrachunków."));
        return;
    }
    const QString question = opening ? QStringLiteral("Czy chcesz wykonać import bilansu otwarcia ?")
                                     : QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|") + m_name + QStringLiteral(" ?");
    if (ask(MessageKind::Question, question) != 1)
        return;
    if (opening && chosen.deleteOpeningBalance
        && ask(MessageKind::Warning,
               QStringLiteral("Uwaga. Czy potwierdzasz usunięcie bilansu otwarcia w bieżącym roku obrotowym przed wykonaniem importu? "))
               != 1)
        return;

    // Held until the transfer has ended: another run on the transaction is refused whole before anything changes.
    std::unique_ptr<platform::sql::WorkLock> claim;
    bool gone = false;
    if (!platform::ui::sqlGuard(
            [&] {
                claim = claimTransaction(db(), m_transaction);
                // A run that had it before the claim may have emptied and removed it.
                gone = db().select(QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {m_transaction}).isEmpty();
            },
            platform::ui::warning))
        return;
    if (gone) {
        claim.reset();
        platform::ui::warning(transactionGoneText(db(), m_transaction));
        return;
    }
    // A shortage in what comes before the transfer stops it there.
    const platform::ui::ShortageMessage stopped = stoppedAtOnce(opening);
    TransferSetup setup;
    setup.firm = vessa::DANE_ID_FIRMY;
    setup.year = vessa::DANE_LATA_OBROTOWE;
    setup.userId = vessa::DANE_ID_UZYT;
    setup.userNumber = vessa::DANE_ID_UZYTKOWNIKA_NR;
    setup.yearStart = vessa::DANE_POCZATEK_ROKU;
    setup.yearEnd = vessa::DANE_KONIEC_ROKU;
    setup.transaction = m_transaction;
    setup.options = chosen;
    int status = 0;
    QString defaultSource;
    if (!platform::ui::sqlGuard(
            db(), stopped,
            [&] {
                BusyNote note(QStringLiteral("Trwa kontrola i przygotowanie danych|znajdujących się w buforze..."), this);
                const auto row = db().call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"),
                                           {m_transaction, setup.firm, chosen.settlements ? 1 : 0, chosen.postingDateOption, chosen.periodOption,
                                            chosen.vatPeriodOption, setup.year, setup.userId});
                setup.source = row.value(0, 0).toLongLong();
                status = row.value(0, 1).toInt();
                defaultSource = row.value(0, 2).toString().trimmed();
                setup.mode = row.value(0, 3).toInt();
                setup.flag = row.value(0, 4).toInt();
            },
            platform::ui::warning))
        return;
    GLO_ID_ZRODLA = int(setup.source);
    if (status == 2) {
        platform::ui::warning(QStringLiteral("Proszę powiązać transakcję ze źródłem danych lub przynajmniej|"
                                             "ustalić domyślne źródło odpowiedniego typu."));
        return;
    }
    if (status == 3) {
        if (ask(MessageKind::Question,
                QStringLiteral("Czy powiązać importowaną transakcję|z domyślnym źródłem danych (") + defaultSource + QStringLiteral(") ?"))
            != 1) {
            // Documents go into the ledger from a source: without one nothing goes.
            platform::ui::information(QStringLiteral("Nie przeniesiono żadnego dokumentu: transakcja nie jest powiązana ze źródłem danych.|"
                                                     "Dokumenty zostaną przeniesione po powiązaniu transakcji ze źródłem danych."));
            return;
        }
        // What stays of the batch stays linked to the source its documents went in from.
        if (!platform::ui::sqlGuard(
                db(), stopped,
                [&] {
                    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET ID_QJ_ZRDANYCH = ? WHERE ID_TRANSAKCJI = ?"), {setup.source, m_transaction});
                },
                platform::ui::warning))
            return;
    }
    m_result = runTransfer(setup, std::move(claim));
    // The run's own rows of the import log, whatever other runs write there meanwhile.
    try {
        if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_LOG_IMPORTU WHERE ID_PRZEBIEGU = ?"), {m_logRun}).toInt() > 0) {
            ImportLogWindow log(windowServices(), m_logRun);
            if (logViewer())
                logViewer()(log);
            else
                log.run();
            db().exec(QStringLiteral("DELETE FROM QJ_LOG_IMPORTU WHERE ID_PRZEBIEGU = ?"), {m_logRun});
        }
    } catch (const SqlError &e) {
        // A transfer stopped for want of something has said so.
        if (!m_shortageTold || !db().shortage(e))
            platform::ui::tellFailure(db(), e, platform::ui::notDone(QStringLiteral("Nie wyczyszczono dziennika importu")),
                                      platform::ui::warning);
    }
    closeWith(platform::ui::Completed);
}

// The claim is let go before the end is told: another user may take the
// transaction up while this one reads the message.
int LedgerTransferWindow::runTransfer(const TransferSetup &setup, std::unique_ptr<platform::sql::WorkLock> claim)
{
    LedgerTransfer transfer(db(), setup);
    transfer.holdClaim(std::move(claim));
    if (m_seen)
        transfer.setSeen(*m_seen);
    m_logRun = transfer.logRun();
    try {
        // Documents another user took meanwhile are told as any run's end tells them.
        if (transfer.load() == 0 && transfer.stagedCount() == 0 && transfer.goneBeforeLoad() == 0) {
            transfer.finish();
            platform::ui::information(QStringLiteral("Brak dokumentów w wybranej transakcji."));
            return 2;
        }
    } catch (const SqlError &e) {
        transfer.releaseClaim();
        m_shortageTold = bool(platform::ui::tellFailure(db(), e, stoppedAtOnce(setup.mode == kOpeningBalanceMode)));
        return 0;
    }
    if (loopRunner()) {
        loopRunner()(transfer);
    } else {
        TransferProgressWindow progress(transfer, this);
        progress.runToEnd();
    }
    transfer.finish();
    m_shortageTold = bool(transfer.shortage());
    QString text = transfer.endMessage(processName(setup.mode == kOpeningBalanceMode));
    if (transfer.skippedCount() > 0)
        text += QStringLiteral("|Pominięto dokumenty o typie nieznanym w firmie: %1.").arg(transfer.skippedCount());
    // A stopped transfer is told as a stopped posting run is.
    if (transfer.stoppedEarly())
        platform::ui::warning(text, transfer.stopDetail());
    else
        platform::ui::information(text);
    return 1;
}

int WYKONAJ_IMPORT(const QString &transaction, const QString &dateText, const QString &name, int context)
{
    if (!Database::current())
        return 0;
    platform::ui::SingleInstance instance(g_openTransferWindow);
    if (instance.handedOver())
        return 0;
    LedgerTransferWindow window(transaction.trimmed().toLongLong(), dateText, name, context, windowServices());
    if (!window.isUsable())
        return 0;
    instance.setWindow(&window);
    window.run();
    return window.result();
}

namespace {
const ExportRegistrar transferExport(QStringLiteral("WYKONAJ_IMPORT"),
                                     {QStringLiteral("Transakcja"), QStringLiteral("Data"), QStringLiteral("Nazwa"), QStringLiteral("Kontekst")},
                                     [](const QStringList &arguments) {
                                         return QString::number(WYKONAJ_IMPORT(arguments.value(0), arguments.value(1), arguments.value(2),
                                                                               arguments.value(3).toInt()));
                                     });
} // namespace

} // namespace lusor1
