#pragma once

#include "RunProgressWindow.h"
#include "TransactionClaim.h"
#include "UnitBreakOff.h"

#include "lusor1/common/CountTexts.h"

#include "platform/sql/Database.h"
#include "platform/sql/WorkLock.h"
#include "platform/ui/Window.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QTabWidget;

namespace lusor1 {

class ImportLogWindow;

// The order in which the staged documents go into the ledger.
enum class TransferOrder { NumberDateId, DateNumberId, Id, Unsorted };

// What the user chose in the transfer window.
struct TransferOptions {
    int postingDateOption = 0; // 0 given, 1 from the document's dates, 2 from the posting schema
    int postingDate = 0;
    int periodOption = 0;      // 0 given, 1 from the posting date, 2 from the posting schema
    int period = 0;
    int vatPeriodOption = 0;   // 0 given, 1 from the document's dates, 2 as the period, 3 from the posting schema
    int vatPeriod = 0;
    bool settlements = true;
    TransferOrder order = TransferOrder::DateNumberId;
    bool deleteOpeningBalance = false;
};

struct TransferSetup {
    qint64 firm = 0;
    qint64 year = 0;
    QString userId;
    qint64 userNumber = 0;
    int yearStart = 0; // first day of the fiscal year
    int yearEnd = 0;   // its last day
    qint64 transaction = 0;
    // From the server's preparation of the transaction.
    qint64 source = 0;
    int mode = 0; // 31: opening balance
    int flag = 0;
    TransferOptions options;
};

// The transfer without its window: one staged document per step(), by the
// server's transfer procedure in groups that share a savepoint inside a
// database transaction that is committed every few dozen documents and at the
// end; a group that fails goes again a document at a time. A document either
// reaches the ledger and leaves the batch, or stays staged with its reasons in
// the import log; a stopped transfer keeps every untransferred document in its
// batch. A document another run moved meanwhile is counted apart. The
// transfer's history row (TRANSAKCJA_INFO, with its note in the activity log)
// is kept with the first documents that reach the ledger: a run that moves
// none leaves none. Each unit of work holds the transaction; the run stops
// before a unit once its claim is lost or its transaction is gone.
class LedgerTransfer {
public:
    LedgerTransfer(platform::sql::Database &db, TransferSetup setup);
    ~LedgerTransfer();
    LedgerTransfer(const LedgerTransfer &) = delete;
    LedgerTransfer &operator=(const LedgerTransfer &) = delete;

    // The run's claim on its transaction: asked before each unit of work
    // whether it still stands, and let go by finish() or releaseClaim().
    void holdClaim(std::unique_ptr<platform::sql::WorkLock> claim) { m_claim = std::move(claim); }
    void releaseClaim() { m_claim.reset(); }
    // The key of this run's rows in the import log (QJ_LOG_IMPORTU.ID_PRZEBIEGU).
    qint64 logRun() const { return m_logRun; }

    // The transaction as the user saw it on asking for the transfer: what of
    // it the run no longer finds when it lists the batch is told as another
    // user's work, as what goes missing later is.
    void setSeen(const TransactionStanding &seen) { m_seen = seen; }

    // Lists the batch's documents in the chosen order; their number (throws SqlError).
    // Staged documents whose type code names no document type of the firm
    // are not listed: they are counted and told in the import log.
    int load();
    int stagedCount() const { return m_staged; }
    // Of the documents the user saw, those no longer staged when the batch was listed.
    int goneBeforeLoad() const { return m_goneBefore; }
    int skippedCount() const { return m_staged - int(m_documents.size()); }

    // Transfers the next document; false once there is nothing left or the run was stopped.
    bool step();
    // The server call's arguments of the next count documents, as the run's
    // next steps send them (QJ_IMPORTUJ_DOKUMENTY_GRUPA's list).
    QVariantList nextArguments(int count) const;
    void abort() { m_aborted = true; }
    bool aborted() const { return m_aborted; }
    // Commits what is open, recomputes the opening balance's turnovers in that
    // mode, deletes the batch when it has no document left and refreshes the
    // planner's statistics after a large transfer.
    void finish();

    // The TRANSAKCJA_INFO row of the documents this run put into the ledger; 0 while there are none.
    qint64 history() const { return m_history; }
    int total() const { return int(m_documents.size()); }
    int done() const { return m_done; }
    // Documents this run put into the ledger, as far as committed.
    int transferred() const { return m_transferred; }
    // Documents the server refused (their reasons are in the import log).
    int refused() const { return m_refused; }
    // Documents no longer staged when the batch was listed or when their turn
    // came, once the run has finished: those another run moved into the
    // ledger, and those deleted.
    int movedByOther() const { return m_movedBefore + m_moved; }
    int deletedByOther() const { return m_goneBefore - m_movedBefore + m_gone - m_moved; }
    // What the database ran short of, where that stopped the transfer: the
    // documents it could not keep, and those after them, stay staged.
    const platform::sql::Shortage &shortage() const { return m_shortage; }
    // The run stopped before its end: its claim or transaction lost, its
    // connection ended, a unit broken off twice for another user's work, or
    // the database short of something.
    bool stoppedEarly() const { return m_stop != Stop::None || m_breakOffs.stopped() || bool(m_shortage); }
    // The server's own text of what stopped the run, for the end message's detail; empty where it has none.
    const QString &stopDetail() const { return m_breakOffs.detail(); }
    // "Przeniesiono 5 dokumentów, odrzucono 0." with what a stop left in the batch.
    QString summary() const;
    // The end of the run under its process's name ("Proces importu
    // dokumentów"): " zakończył się." and the summary; after a stop, why and
    // what waits in the batch; and what another run moved or deleted meanwhile.
    QString endMessage(const QString &process) const;
    int percent() const;
    const QString &currentNumber() const { return m_current; }

    static int commitEvery(const platform::sql::Database &db);
    static constexpr int kLargeTransfer = 2000;
    // Transferred documents after which PostgreSQL's statistics of the ledger are checked once.
    static constexpr int kLedgerCheckAt = 500;
    // Documents sent to the server in one call (fewer when a commit comes first).
    static constexpr int kGroup = 50;

private:
    struct Document {
        int place = 0; // in the run's list
        qint64 id = 0;
        qint64 year = 0;
        QString typeCode;
        QString number;
        QString journalCode;
        qint64 sourceDocument = 0;
        int smallTaxpayer = 0;
        QString sourceKind;
        int period = 0;
        int currentDate = 0;
        int receivedDate = 0;
        int issuedDate = 0;
        int sale = 1;
        QString currency;
    };
    enum class Stop { None, ClaimLost, TransactionGone };

    DocumentRunCounts counts() const;
    bool beginUnit(const Document &first);
    bool unitBrokenOff(const platform::sql::SqlError &error);
    void lockAhead(const QList<Document> &documents);
    void countOutcome(const platform::sql::Rows &outcome);
    void transfer(const Document &document);
    QVariantList callArguments(const Document &document) const;
    void send(const Document &document);
    void logRefusal(const Document &document, const platform::sql::SqlError &refusal);
    void sendWaiting();
    void takeBackUnit();
    void addLaterTurnovers();
    void countTakenMeanwhile();
    void recordHistory();
    void keepHistoryWithDocuments();
    void commitWork();
    void recomputeOpeningBalance();
    void tellGoneApart();

    platform::sql::Database &m_db;
    TransferSetup m_setup;
    QList<Document> m_documents;
    int m_staged = 0;
    int m_next = 0;
    int m_done = 0;
    int m_refused = 0;
    int m_transferred = 0;   // committed
    int m_refusedInWork = 0; // of the calls in the open transaction
    int m_keptBackInWork = 0; // of them, those the database ran short of something for
    int m_goneInWork = 0;     // of them, those no longer staged
    int m_gone = 0;
    int m_moved = 0;          // of those gone, the ones another run put into the ledger
    int m_ledgerBefore = 0;   // the ledger documents of the transaction's transfers as the run began
    std::optional<TransactionStanding> m_seen;
    int m_goneBefore = 0;     // of the documents seen, those no longer staged as the run began
    int m_movedBefore = 0;    // of them, the ones another run put into the ledger
    Stop m_stop = Stop::None;
    UnitBreakOffs m_breakOffs;
    int m_unitFirst = 0;        // the place of the open unit's first document
    bool m_unitBroken = false;  // the open unit was broken off: what it held goes back to the batch
    std::unique_ptr<platform::sql::WorkLock> m_claim;
    qint64 m_logRun = 0;
    bool m_ledgerChecked = false;
    bool m_aborted = false;
    bool m_finished = false;
    platform::sql::Shortage m_shortage; // the first that stopped the transfer
    qint64 m_history = 0;
    bool m_historyKept = false; // a committed unit holds documents of m_history
    QString m_current;
    // Currencies whose old opening balance a committed unit deleted, and
    // those the open unit deleted, which go back with its rollback.
    QSet<QString> m_clearedCurrencies, m_clearedInWork;
    // Ledger documents the open unit wrote a call each, whose turnovers it adds at its end.
    QVariantList m_turnoversLater;
    std::optional<platform::sql::LongWriteRun> m_longRun; // from load() to finish()
    std::optional<platform::sql::Transaction> m_work;
    int m_callsInWork = 0;
    QList<Document> m_waiting; // stepped over, sent to the server as one group
};

// The window "Import dokumentów" of a running transfer: one document per
// timer tick, and a question before stopping.
class TransferProgressWindow : public RunProgressWindow {
    Q_OBJECT
public:
    explicit TransferProgressWindow(LedgerTransfer &transfer, QWidget *parent = nullptr);
};

// The transfer window "Import dokumentów": the options of one transfer of a
// staged transaction into the ledger, and the transfer itself on "Wykonaj".
class LedgerTransferWindow : public platform::ui::Window {
    Q_OBJECT
public:
    LedgerTransferWindow(qint64 transaction, const QString &dateText, const QString &name, int context, Services services,
                         QWidget *parent = nullptr);

    // False when the window closed itself while opening (no open period).
    bool isUsable() const { return m_usable; }
    // 1 the transfer ran, 2 the transaction had no documents, 0 no transfer.
    int result() const { return m_result; }

    TransferOptions options() const;
    QButtonGroup *postingDateGroup() const { return m_postingDate; }
    QButtonGroup *periodGroup() const { return m_periodOption; }
    QButtonGroup *vatPeriodGroup() const { return m_vatOption; }
    QDateEdit *postingDateEdit() const { return m_date; }
    QComboBox *periodList() const { return m_periods; }
    QComboBox *vatPeriodList() const { return m_vatPeriods; }
    QCheckBox *settlementsBox() const { return m_settlements; }
    QComboBox *orderList() const { return m_order; }
    QCheckBox *deleteOpeningBalanceBox() const { return m_deleteBalance; }
    QCheckBox *replacedAccountsBox() const { return m_showAccounts; }
    QListWidget *replacedAccounts() const { return m_accounts; }
    QTabWidget *tabs() const { return m_tabs; }

    // "Wykonaj": checks, questions, the preparation, the history row and the transfer.
    void executeClicked();

    // How the transfer loop runs (by default in its progress window) and how
    // the window of the run's import log is shown afterwards (by default run).
    static void setLoopRunner(std::function<void(LedgerTransfer &)> runner);
    static void setLogViewer(std::function<void(ImportLogWindow &)> viewer);

private:
    void fillPeriods();
    // The date the batch's documents propose (their latest issue date in the
    // fiscal year); 0 when they propose none.
    static int documentsDay(qint64 transaction);
    void proposeFromDocuments();
    void readSource();
    void applyOptionStates();
    void replacedAccountsToggled(bool on);
    void deleteOpeningBalanceToggled(bool on);
    void fillReplacedAccounts();
    bool firstYear();
    int runTransfer(const TransferSetup &setup, std::unique_ptr<platform::sql::WorkLock> claim);

    qint64 m_transaction = 0;
    std::optional<TransactionStanding> m_seen; // as the window opened
    QString m_name;
    int m_context = 0;
    bool m_usable = true;
    int m_result = 0;
    bool m_shortageTold = false; // the transfer told what the database ran short of
    qint64 m_logRun = 0;         // the last transfer's rows of the import log
    bool m_sharedDatabase = false;
    bool m_posted = false;
    int m_sourceKind = 0;

    QTabWidget *m_tabs = nullptr;
    QButtonGroup *m_postingDate = nullptr;
    QButtonGroup *m_periodOption = nullptr;
    QButtonGroup *m_vatOption = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_periods = nullptr;
    QComboBox *m_vatPeriods = nullptr;
    QCheckBox *m_settlements = nullptr;
    QComboBox *m_order = nullptr;
    QCheckBox *m_deleteBalance = nullptr;
    QCheckBox *m_showAccounts = nullptr;
    QListWidget *m_accounts = nullptr;
};

// Transfers the staged transaction into the ledger through the window; 1 the
// transfer ran, 2 the transaction had no documents, 0 no transfer.
int WYKONAJ_IMPORT(const QString &transaction, const QString &dateText, const QString &name, int context);

} // namespace lusor1
