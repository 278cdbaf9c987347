#pragma once

#include "RunProgressWindow.h"
#include "UnitBreakOff.h"

#include "platform/sql/Database.h"
#include "platform/sql/WorkLock.h"
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lusor1 {

// A buffered document as the run posts it.
struct BufferedDocument {
    qint64 id = 0;         // IMP_NAG_DOK.ID_DOKUMENTU
    QString number;
    QString kind;          // RODZAJ_DOKUMENTU: H, M, F, Z
    qint64 originalId = 0; // the document in its module's table
};

// The transaction a run makes for its documents, in its first unit of work
// that keeps any: no run, not even one killed midway, leaves it empty.
struct NewTransaction {
    QString name;
    int date = 0;
    int time = 0;
};

struct PostingRunSetup {
    qint64 firm = 0;
    qint64 source = 0;
    qint64 schema = 0;
    qint64 transaction = 0; // the TRANSAKCJA posted into; 0: the run makes newTransaction
    NewTransaction newTransaction;
    qint64 year = 0;
    int today = 0;
    int period = 0;
    int workDate = 0;
    QString procedure;      // the schema's generated procedure
    bool setPosted = false;      // flag each posted document in its module
    bool deletePosted = true;    // posted documents leave the buffer
    bool transferPartners = false; // stage the contractors and employees of the posted documents
    bool discardBatches = false;   // what stays of the run's batches leaves the buffer at the end (quick posting's copies)
    qint64 user = 0;
    QList<int> markBrowsers; // the browsers whose marks of the user chose the documents: cleared at the end
};

// The posting run without its window: one document per step(), each in the
// generated procedure's own savepoint inside the run's database transaction.
// Where the server can, the documents up to the next commit go to it in one
// call and the steps that follow only count them; a run stopped before their
// turn takes them back.
// The transaction is committed every commitEvery() documents and at the end,
// together with the posted flags and the removal of the posted documents from
// the buffer, so a run stopped at any moment leaves every document either
// posted and gone from the buffer, or untouched in it.
// Another run may post from the same buffer meanwhile: each unit of work
// holds its documents' buffer rows from its start, so the documents that the
// other took out first are not posted again but counted apart. Before each
// unit the run makes sure that its claims still stand and that its
// transaction is still there, and stops, saying so, where one is lost.
class PostingRun {
public:
    struct Failure {
        QString number;
        QString text;
        QString detail; // the database's own text where text is the program's (SqlError::detail)
    };

    // Throws SqlError when another run works on the transaction or a save
    // writes the procedure anew, or when the claims cannot be asked for.
    PostingRun(platform::sql::Database &db, PostingRunSetup setup);
    ~PostingRun();
    PostingRun(const PostingRun &) = delete;
    PostingRun &operator=(const PostingRun &) = delete;

    // The documents of one import batch, in posting order.
    void addBatch(qint64 importBatch, QList<BufferedDocument> documents);
    // Marked documents that another run had taken out of the buffer before
    // this one read it, posted or deleted: told with those it finds gone on its way.
    void addTakenBefore(int posted, int deleted)
    {
        m_postedElsewhere += posted;
        m_deletedElsewhere += deleted;
    }

    // Posts the next document; false once there is nothing left to post.
    bool step();
    // Stops before the next document; what is posted stays posted.
    void abort() { m_aborted = true; }
    bool aborted() const { return m_aborted; }
    // Commits what is open, removes the import batches that the run emptied
    // and, in a unit of its own, this run's transaction when it holds no
    // document (one the disk had no room to remove goes at a later run's
    // end), and lets go of the claims: the end message may be answered by
    // work on the transaction.
    void finish();

    int total() const { return m_total; }
    int done() const { return m_done; }
    int percent() const;
    const QString &currentNumber() const { return m_current; }
    const QList<Failure> &failures() const { return m_failures; }
    int postedCount() const { return m_postedCount; }
    // Documents that another run took out of the buffer first: posted, or deleted.
    int postedElsewhere() const { return m_postedElsewhere; }
    int deletedElsewhere() const { return m_deletedElsewhere; }
    // The transaction posted into; 0 while the run has made none that keeps documents.
    qint64 transaction() const { return m_setup.transaction; }
    // Why the run stopped before its end, where a claim or the transaction was
    // lost or a claim could not be taken; empty otherwise (also where a unit
    // was broken off: see UnitBreakOffs).
    const QString &stopReason() const { return m_stopReason; }
    // What the database ran short of, where that stopped the run: the
    // documents it could not keep, and those after them, stay buffered.
    const platform::sql::Shortage &shortage() const { return m_shortage; }
    // "Proces dekretacji dokumentów zakończył się!" and why documents failed,
    // each reason once with its count; after a stop for want of something or
    // for a unit broken off, what waits in the buffer.
    QString endMessage() const;
    // The server's text of a unit broken off that stopped the run, and the
    // failed documents by reason, one number a line.
    QString endDetail() const;
    // The end message's box with the failed documents in its detail: a
    // warning where the run stopped, or refused documents and posted none.
    platform::ui::MessageRequest endRequest() const;

    // Documents per database transaction. On PostgreSQL every savepoint of a
    // transaction is a subtransaction, and beyond 64 of them the server slows
    // down sharply.
    static int commitEvery(const platform::sql::Database &db);
    // Documents offered to the database in one series at most.
    static int seriesLength(const platform::sql::Database &db);
    // Runs from this size on refresh the planner's statistics at the end.
    static constexpr int kLargeRun = 2000;
    // On PostgreSQL, after this many posted documents a run refreshes the
    // statistics of staging tables that the planner still counts fewer rows in.
    static constexpr int kStagingCheckAt = 500;
    // On PostgreSQL: locks the buffer rows of the documents until the open
    // unit of work ends, in ascending order; answers the documents found.
    static QSet<qint64> lockBufferRows(platform::sql::Database &db, QList<qint64> ids);

private:
    struct Batch {
        qint64 id = 0;
        QList<BufferedDocument> documents;
    };
    // A document's result as the procedure gave it: posted, or the error text
    // and what the database ran short of, if that refused it.
    struct Outcome {
        bool posted = false;
        QString failure;
        platform::sql::Shortage shortage;
        bool gone = false; // another run took it out of the buffer first
        QString detail;
        UnitBreakOffs::Kind brokenOff = UnitBreakOffs::Kind::None; // the whole unit is gone
    };
    // What the run remembers of its work as a unit begins, taken back with
    // the unit where it is broken off.
    struct UnitStart {
        int batch = 0;
        int index = 0;
        int done = 0;
        qsizetype failures = 0;
        int postedElsewhere = 0;
        int deletedElsewhere = 0;
    };
    QVariantList argumentsOf(const BufferedDocument &document) const;
    Outcome post(const BufferedDocument &document);
    void countGone(qint64 document);
    bool brokenOff(UnitBreakOffs::Kind kind, const QString &serverText);
    void countTakenMeanwhile();
    void notPosted(const BufferedDocument &document, const Outcome &outcome);
    QList<qint64> unitDocuments() const;
    bool beginUnit(const QList<qint64> &documents);
    void makeTransaction();
    void holdDocuments(const QList<qint64> &documents);
    void rollbackUnit();
    void stop(const QString &reason);
    void runAhead(const Batch &batch);
    void postPendingAgain();
    bool keepUnit(QList<qint64> &staged);
    void commitWork();
    int deleteFromBuffer(const QList<qint64> &ids);
    void refreshStagingPlans();
    void countBuffer();

    platform::sql::Database &m_db;
    PostingRunSetup m_setup;
    // Held from the start (a transaction the run makes: from the unit that
    // makes it) to the end of finish(): no other run posts into, transfers or
    // deletes the transaction meanwhile, and no save writes the procedure anew.
    std::unique_ptr<platform::sql::WorkLock> m_transactionClaim, m_procedureClaim;
    QList<Batch> m_batches;
    int m_batch = 0;
    int m_index = 0;
    int m_total = 0;
    int m_done = 0;
    int m_postedCount = 0;
    int m_postedElsewhere = 0;
    int m_deletedElsewhere = 0;
    bool m_aborted = false;
    UnitBreakOffs m_breakOffs;
    UnitStart m_unitStart;
    bool m_unitBroken = false; // the open unit was broken off: its documents go again or wait in the buffer
    bool m_kept = false; // the transaction stands committed: given, or kept with the first documents
    QString m_stopReason;
    bool m_finished = false;
    QString m_current;
    std::optional<platform::sql::LongWriteRun> m_longRun; // from the first document to finish()
    std::optional<platform::sql::Transaction> m_work;
    std::unique_ptr<platform::sql::RowStatement> m_deleteFull; // a full chunk of posted documents out of the buffer
    int m_callsInWork = 0;
    QList<BufferedDocument> m_pending; // posted in the open transaction
    QList<qint64> m_pendingBatches;    // their import batches
    QList<qint64> m_partnersStaged;    // batches whose contractors and employees are staged
    QList<Failure> m_failures;
    QList<Failure> m_lost;  // documents not kept for their unit's end or a shortage
    platform::sql::Shortage m_shortage; // the first that stopped the run
    QList<Outcome> m_ahead; // the current batch's documents from m_index on, already run
    QSet<qint64> m_gone;    // of the open unit's documents, those no longer buffered at its start
    QSet<qint64> m_deleted; // of them, those no staged copy names: deleted, not posted
    bool m_series = true;   // the server may take documents in series
    bool m_stagingChecked = false;
};

// Sets the posted flag of one source document by the kind letter ("H", "M",
// "F"; case-sensitive, trailing blanks ignored); other letters change nothing.
void MarkSourceDocumentPosted(const QString &kind, qint64 id);

// The window "Dekretowanie dokumentów": drives the run one document per timer
// tick and asks before stopping it.
class PostingProgressWindow : public RunProgressWindow {
    Q_OBJECT
public:
    explicit PostingProgressWindow(PostingRun &run, QWidget *parent = nullptr);
};

// How a run learns its schema and transaction when it asks the user; 1 when
// chosen. A choice that leaves the transaction 0 has the run make it, named
// GLO_NAZWA_TRANSAKCJI and dated now; one that fills it made it itself.
// Without one the window "Dekretacja dokumentów" asks, and the run makes the
// transaction it describes.
using SchemaChoice = std::function<int(int count, int *schema, int *transaction)>;

struct BufferRunOptions {
    bool setPosted = false;
    bool deletePosted = true;
    bool sharedDatabase = true;
};

// The run of the import-buffer browser over the current source's marked
// documents (all of them when none is marked); 1 when it reached its end message.
int RunPosting(const BufferRunOptions &options, const SchemaChoice &choose = {});
// The quick posting of the documents marked in the source-document browsers.
int RunQuickPosting(bool setPosted, bool skipPosted, int date, int time);
// Every document of one import batch, into a new transaction of that date and
// time; setPosted flags each posted document in its module.
int RunBatchPosting(qint64 importBatch, int date, int time, bool setPosted = false);

} // namespace lusor1
