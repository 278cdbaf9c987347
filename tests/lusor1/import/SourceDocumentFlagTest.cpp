#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"
#include "lusor1/support/ShownLog.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHub.h"
#include "lusor1/import/LedgerTransfer.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/import/QuickPosting.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using lusor1::LedgerTransferWindow;
using platform::text::Date;
using testsupport::dialogs;

namespace {
const int kJuly = Date::fromYmd(2013, 7, 1);
const int kAugust = Date::fromYmd(2013, 8, 1);
const QString kRunEnded = QStringLiteral("Proces dekretacji dokumentów zakończył się!");
const QString kTransferEnded = QStringLiteral("Proces importu dokumentów zakończył się.");
} // namespace

// The demonstration firm's July cash report and bank statement, marked in
// their browser and posted by "Dekretacja dokumentów" with its defaults (the
// posted flag set): each document's flag says whether a copy of it is on its
// way to the ledger or in it, whatever becomes of the copies.
class SourceDocumentFlagTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        LedgerTransferWindow::setLoopRunner({});
        LedgerTransferWindow::setLogViewer([this](lusor1::ImportLogWindow &window) { m_logShown = testsupport::shownLog(window); });
        const auto rows = db().select(QStringLiteral("SELECT ID_DOKUMENTU_FINANSOWEGO, NUMER FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY = 1 "
                                                     "AND DATA >= ? AND DATA < ? ORDER BY ID_DOKUMENTU_FINANSOWEGO"),
                                      {kJuly, kAugust});
        for (const auto &row : rows.rows) {
            m_july << row[0].toLongLong();
            m_numbers << row[1].toString().trimmed();
        }
        ASSERT_GE(m_july.size(), 4);
        ASSERT_EQ(flags(), QList<int>(m_july.size(), 0));
    }
    void TearDown() override
    {
        LedgerTransferWindow::setLoopRunner({});
        LedgerTransferWindow::setLogViewer({});
        DbTest::TearDown();
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    QList<int> flags()
    {
        QList<int> result;
        for (qint64 id : std::as_const(m_july))
            result << scalar(QStringLiteral("SELECT DOK_ZAKSIEGOWANY FROM DOKUMENT_FINANSOWY WHERE ID_DOKUMENTU_FINANSOWEGO = ?"), {id}).toInt();
        return result;
    }
    // July's cash report and bank statement marked in their browser, as "..." of the window's line "RK/WB" leaves them.
    void markJulyReports()
    {
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                                 "SELECT 1, 204, ID_RAP, 'RKWB' FROM RAPORT_KAS_BANK WHERE DATA >= ? AND DATA < ?"),
                  {kJuly, kAugust});
    }
    // "Dekretacja dokumentów" from its menu entry, "Dekretuj dokumenty" with
    // the window's defaults, or with "Pomiń zaksięgowane dokumenty" ticked.
    void quickPost(const QString &told, bool skipPosted = false)
    {
        const auto *entry = lusor1::exports().find(QStringLiteral("SZYBKI_IMPORT"));
        ASSERT_TRUE(entry);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<lusor1::QuickPostingWindow *>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            seen = true;
            EXPECT_TRUE(window->setPostedBox()->isChecked());
            EXPECT_FALSE(window->skipPostedBox()->isChecked());
            window->skipPostedBox()->setChecked(skipPosted);
            dialogs().expectMessage(told);
            window->postClicked();
        });
        entry->call({});
        EXPECT_TRUE(seen);
    }
    qint64 lastTransaction() { return scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA")).toLongLong(); }
    QList<qint64> stagedOf(qint64 transaction)
    {
        QList<qint64> ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_NOX FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_DOKUMENTU_NOX"),
                                           {transaction})
                                   .rows)
            ids << row[0].toLongLong();
        return ids;
    }
    // "Importuj" of the transaction with the transfer window's defaults.
    void transfer(qint64 transaction, const QString &told)
    {
        LedgerTransferWindow window(transaction, QString(), QStringLiteral("Kasa i bank lipiec"), 0, lusor1::windowServices());
        ASSERT_TRUE(window.isUsable());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:"), 1);
        dialogs().expectMessage(told);
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    // "Usuń transakcję" of the import window, confirmed.
    void deleteTransaction(qint64 transaction)
    {
        lusor1::ImportHub hub(false);
        hub.reload();
        int index = -1;
        for (int i = 0; i < hub.loaded().size(); ++i)
            if (hub.loaded()[i].id == transaction)
                index = i;
        ASSERT_GE(index, 0);
        hub.choose(index);
        dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 1);
        ASSERT_TRUE(hub.confirmDeleteTransaction());
        EXPECT_TRUE(lusor1::ImportHub::deleteTransaction(transaction));
    }

    // "Usuń" on each staged copy of the transaction, as the import window's
    // list does once the user confirms it.
    void deleteCopies(qint64 transaction)
    {
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                           {transaction})
                                   .rows)
            EXPECT_NE(lusor1::ImportHub::deleteRow(QStringLiteral("QJ_NAG_DOK"), row[0].toLongLong()), lusor1::ImportHub::RowDeletion::Failed);
    }
    // The documents whose flag is not what their copies say: flagged with no
    // staged copy and no ledger document, or not flagged with one.
    int untrueFlags()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_FINANSOWY F WHERE F.ID_FIRMY = 1 AND F.DATA >= ? AND F.DATA < ? "
                                     "AND F.DOK_ZAKSIEGOWANY <> CASE WHEN EXISTS (SELECT 1 FROM QJ_NAG_DOK N WHERE N.ID_DOKUMENTU_NOX = "
                                     "F.ID_DOKUMENTU_FINANSOWEGO AND N.TYP_DOKUMENTU = 'F') OR EXISTS (SELECT 1 FROM NAG_DOK L WHERE "
                                     "L.NOX_ID_DOKUMENTU = F.ID_DOKUMENTU_FINANSOWEGO AND L.NOX_TYP_DOKUMENTU IN ('F', 'f')) THEN 1 ELSE 0 END"),
                      {kJuly, kAugust})
            .toInt();
    }
    // The first piece of work done in a unit of work left open while the
    // second runs on a thread of its own, with its own connection, until it
    // waits for the first (on PostgreSQL for a lock; SQLite's writer waits
    // for the whole unit, so there the second comes after it).
    void besideAnOpenUnit(const std::function<void()> &first, const std::function<void()> &second)
    {
        if (!onPostgres()) {
            first();
            second();
            return;
        }
        std::optional<platform::sql::Transaction> open;
        open.emplace(db());
        first();
        std::atomic<qint64> process{0};
        std::atomic<bool> done{false};
        std::thread thread([&] {
            process = db().scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
            second();
            done = true;
        });
        bool waits = false;
        testsupport::waitUntil([&] {
            waits = process != 0
                    && scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"),
                              {qint64(process)})
                               .toInt()
                           > 0;
            return waits || done;
        });
        EXPECT_TRUE(waits) << "the second went on beside the first's open unit";
        open->commit();
        thread.join();
    }

    QList<qint64> m_july;
    QStringList m_numbers;
    QStringList m_logShown;
};

// Posted, the documents are flagged; the transaction deleted, the flags go
// and "Pomiń zaksięgowane dokumenty" finds them again.
TEST_F(SourceDocumentFlagTest, DeletingTheTransactionTakesTheFlagsBack)
{
    markJulyReports();
    quickPost(QStringLiteral("odrzucono 0"));
    const qint64 transaction = lastTransaction();
    EXPECT_EQ(stagedOf(transaction), m_july);
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 1));
    // Each copy names its payer's contractor: no template is left with its "x".
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? "
                                    "AND (P.KONTO_WN LIKE '%x' OR P.KONTO_MA LIKE '%x')"),
                     {transaction})
                  .toInt(),
              0);

    deleteTransaction(transaction);
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 0));

    // Flagged documents are skipped; these are not any more.
    markJulyReports();
    quickPost(kRunEnded, true);
    EXPECT_EQ(stagedOf(lastTransaction()), m_july);
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 1));
}

// On PostgreSQL another user of the program, with the README's rights, takes
// the flags back as the tables' owner does.
TEST_F(SourceDocumentFlagTest, AnotherUserOfTheProgramTakesTheFlagsBackToo)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    useSecondUser();
    markJulyReports();
    quickPost(QStringLiteral("odrzucono 0"));
    const qint64 transaction = lastTransaction();
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 1));
    const qint64 copy = scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND ID_DOKUMENTU_NOX = ?"),
                               {transaction, m_july[0]})
                            .toLongLong();
    EXPECT_EQ(lusor1::ImportHub::deleteRow(QStringLiteral("QJ_NAG_DOK"), copy), lusor1::ImportHub::RowDeletion::Deleted);
    QList<int> expected(m_july.size(), 1);
    expected[0] = 0;
    EXPECT_EQ(flags(), expected);
    deleteTransaction(transaction);
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 0));
}

// The payer's name finds the firm's contractor, whose code (not its row id)
// fills the template; a name two contractors share finds none.
TEST_F(SourceDocumentFlagTest, ThePayersNameGivesItsContractorsCode)
{
    db().exec(QStringLiteral("UPDATE KONTRAHENT SET KOD_KONTRAHENTA = KOD_KONTRAHENTA + 10 WHERE ID_FIRMY = 1"));
    for (int code = 11; code <= 16; ++code)
        for (const int synthetic : {201, 202})
            db().exec(QStringLiteral("UPDATE WARTOSCI_KONT SET NR_KONTA = ? WHERE ID_FIRMY = 1 AND NR_KONTA = ?"),
                      {QStringLiteral("%1-%2").arg(synthetic).arg(code), QStringLiteral("%1-%2").arg(synthetic).arg(code - 10)});
    const QString shared = scalar(QStringLiteral("SELECT PLATNIK FROM DOKUMENT_FINANSOWY WHERE ID_DOKUMENTU_FINANSOWEGO = ?"), {m_july[0]}).toString();
    db().exec(QStringLiteral("UPDATE KONTRAHENT SET NAZWA = ? WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = (SELECT MAX(KOD_KONTRAHENTA) FROM KONTRAHENT "
                             "WHERE ID_FIRMY = 1 AND NAZWA <> ?)"),
              {shared, shared});
    markJulyReports();
    quickPost(QStringLiteral("Dokument %1: w szablonie konta").arg(m_numbers[0]));
    const qint64 transaction = lastTransaction();
    EXPECT_EQ(stagedOf(transaction), m_july.mid(1));
    const auto staged = db().select(QStringLiteral("SELECT N.ID_DOKUMENTU_NOX, N.KOD_KONTRAHENTA, K.KOD_KONTRAHENTA, P.KONTO_WN, P.KONTO_MA "
                                                   "FROM QJ_NAG_DOK N JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK "
                                                   "JOIN DOKUMENT_FINANSOWY F ON F.ID_DOKUMENTU_FINANSOWEGO = N.ID_DOKUMENTU_NOX "
                                                   "JOIN KONTRAHENT K ON K.ID_FIRMY = 1 AND K.NAZWA = F.PLATNIK WHERE N.ID_TRANSAKCJI = ?"),
                                    {transaction});
    ASSERT_EQ(staged.size(), m_july.size() - 1);
    for (const auto &row : staged.rows) {
        EXPECT_GT(row[1].toInt(), 10);
        EXPECT_EQ(row[1].toInt(), row[2].toInt());
        const QString settlement = row[3].toString().startsWith(QLatin1String("20")) ? row[3].toString() : row[4].toString();
        EXPECT_EQ(settlement.section(QLatin1Char('-'), 1), row[1].toString());
    }
    transfer(transaction, QStringLiteral("odrzucono 0"));
    EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();
}

// A document refused by the run is not flagged; one whose copy is deleted
// alone loses its flag; transferred ones keep theirs, also when a later copy
// of them goes with its transaction.
TEST_F(SourceDocumentFlagTest, RefusedDeletedAndTransferredCopiesLeaveTheFlagsTheyShould)
{
    // A payer no contractor of the firm is called: nothing fills the "x" of "201-x".
    db().exec(QStringLiteral("UPDATE DOKUMENT_FINANSOWY SET PLATNIK = 'Wpłata gotówkowa' WHERE ID_DOKUMENTU_FINANSOWEGO = ?"), {m_july[0]});
    const int refusedSide = scalar(QStringLiteral("SELECT CASE WHEN KIERUNEK = 'w' THEN 1 ELSE 0 END FROM DOKUMENT_FINANSOWY "
                                                  "WHERE ID_DOKUMENTU_FINANSOWEGO = ?"),
                                   {m_july[0]})
                                .toInt();
    const QString template_ = refusedSide ? QStringLiteral("konta Ma \"201-x\"") : QStringLiteral("konta Wn \"202-x\"");
    markJulyReports();
    quickPost(QStringLiteral("Dokument %1: w szablonie %2 nie ma czym zastąpić \"x\" – dokument nie ma kodu kontrahenta.")
                  .arg(m_numbers[0], template_));
    const qint64 first = lastTransaction();
    EXPECT_EQ(stagedOf(first), m_july.mid(1));
    QList<int> expected(m_july.size(), 1);
    expected[0] = 0;
    EXPECT_EQ(flags(), expected);

    // The second document's copy deleted from the transaction's list.
    lusor1::ImportHub hub(false);
    hub.reload();
    hub.choose(0);
    ASSERT_EQ(hub.current()->id, first);
    hub.readDocuments();
    const qint64 second = scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND ID_DOKUMENTU_NOX = ?"),
                                 {first, m_july[1]})
                              .toLongLong();
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybrany dokument?"), 1);
    EXPECT_TRUE(hub.deleteRowAt(lusor1::HubList::Documents, hub.rowOf(lusor1::HubList::Documents, second)));
    expected[1] = 0;
    EXPECT_EQ(flags(), expected);

    // The rest reach the ledger and stay flagged.
    transfer(first, kTransferEnded);
    EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_FIRMY = 1 AND NOX_TYP_DOKUMENTU = 'f' AND DATA_DOK_ORG >= ? "
                                    "AND DATA_DOK_ORG < ?"),
                     {kJuly, kAugust})
                  .toInt(),
              m_july.size() - 2);
    EXPECT_EQ(flags(), expected);

    // Posted again without skipping the flagged ones: the deleted copy's
    // document and the ledger's get new copies; that transaction deleted, only
    // the documents in the ledger stay flagged.
    db().exec(QStringLiteral("UPDATE DOKUMENT_FINANSOWY SET PLATNIK = (SELECT NAZWA FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = 2) "
                             "WHERE ID_DOKUMENTU_FINANSOWEGO = ?"),
              {m_july[0]});
    markJulyReports();
    quickPost(QStringLiteral("odrzucono 0"));
    const qint64 again = lastTransaction();
    ASSERT_NE(again, first);
    EXPECT_EQ(stagedOf(again), m_july);
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 1));
    deleteTransaction(again);
    EXPECT_EQ(flags(), expected);
}

// A staged copy the transfer refuses stays on its way, flagged, until its
// transaction goes.
TEST_F(SourceDocumentFlagTest, ACopyTheTransferRefusesKeepsItsFlagUntilItsTransactionGoes)
{
    markJulyReports();
    quickPost(QStringLiteral("odrzucono 0"));
    const qint64 transaction = lastTransaction();
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_WN = '109' WHERE ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK "
                             "WHERE ID_TRANSAKCJI = ? AND ID_DOKUMENTU_NOX = ?) AND KONTO_WN IS NOT NULL"),
              {transaction, m_july[0]});
    transfer(transaction, QStringLiteral("odrzucono 1"));
    EXPECT_EQ(stagedOf(transaction), QList<qint64>{m_july[0]});
    EXPECT_EQ(flags(), QList<int>(m_july.size(), 1));
    deleteTransaction(transaction);
    QList<int> expected(m_july.size(), 1);
    expected[0] = 0;
    EXPECT_EQ(flags(), expected);
}

// Two users work at once on copies of the same documents: each deletes a
// transaction or its copies one by one, or one deletes while the other
// posts the documents anew. Whichever unit of work ends first, every flag
// says afterwards whether a copy is on its way or in the ledger.
TEST_F(SourceDocumentFlagTest, WorkBesideAnotherOnCopiesOfTheSameDocumentsLeavesTrueFlags)
{
    enum Work { DeleteTransaction, DeleteCopies, PostAgain };
    const struct {
        const char *name;
        Work first, second;
    } cases[] = {
        {"two transactions deleted", DeleteTransaction, DeleteTransaction},
        {"the copies of both deleted one by one", DeleteCopies, DeleteCopies},
        {"a transaction deleted beside copies deleted", DeleteTransaction, DeleteCopies},
        {"posted anew beside a deletion", PostAgain, DeleteTransaction},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        db().exec(QStringLiteral("UPDATE DOKUMENT_FINANSOWY SET DOK_ZAKSIEGOWANY = 0"));
        QList<qint64> transactions;
        for (int copy = 0; copy < (c.first == PostAgain ? 1 : 2); ++copy) {
            markJulyReports();
            quickPost(QStringLiteral("odrzucono 0"));
            transactions << lastTransaction();
        }
        ASSERT_EQ(flags(), QList<int>(m_july.size(), 1));
        // The posting goes through its window, which lives on this thread.
        if (c.first == PostAgain)
            markJulyReports();
        int next = 0;
        const auto work = [&](Work w) {
            const qint64 transaction = w == PostAgain ? 0 : transactions.value(next++);
            return [this, w, transaction] {
                switch (w) {
                case DeleteTransaction:
                    EXPECT_TRUE(lusor1::ImportHub::deleteTransaction(transaction));
                    break;
                case DeleteCopies:
                    deleteCopies(transaction);
                    break;
                case PostAgain:
                    quickPost(QStringLiteral("odrzucono 0"));
                    break;
                }
            };
        };
        besideAnOpenUnit(work(c.first), work(c.second));
        EXPECT_EQ(flags(), QList<int>(m_july.size(), c.first == PostAgain ? 1 : 0));
        EXPECT_EQ(untrueFlags(), 0);
    }
}

// The demonstration firm's import buffer on the README's road: every
// document of each source posted by its default schema with the buffer
// window's options, the transaction transferred with the transfer window's
// defaults; nothing is refused and everything reaches the ledger.
TEST_F(SourceDocumentFlagTest, TheDemonstrationBufferReachesTheLedgerWhole)
{
    const struct {
        const char *source;
        int documents;
        bool shared;
    } sources[] = {{"ZQ-NOX", 90, true}, {"Sprzedaż z pliku", 300, false}};
    for (const auto &s : sources) {
        SCOPED_TRACE(s.source);
        const qint64 source =
            scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = ?"), {QString::fromUtf8(s.source)}).toLongLong();
        const qint64 schema =
            scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? AND DOMYSLNY = 1"), {source})
                .toLongLong();
        ASSERT_GT(schema, 0);
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {source}).toInt(), s.documents);
        lusor1::GLO_ID_ZRODLA = int(source);
        lusor1::GLO_ID_SCHEMATU = int(schema);
        lusor1::GLO_NAZWA_TRANSAKCJI = QString::fromUtf8(s.source);
        qint64 transaction = 0;
        lusor1::BufferRunOptions options;
        options.sharedDatabase = s.shared;
        dialogs().expectMessage(QStringLiteral("Zadekretowano %1 dokumentów, odrzucono 0.").arg(s.documents));
        EXPECT_EQ(lusor1::RunPosting(options,
                                     [&](int, int *chosenSchema, int *chosenTransaction) {
                                         *chosenSchema = int(schema);
                                         transaction = db().call(QStringLiteral("KB_LusorDodajTransakcje"),
                                                                 {source, 1, QString::fromUtf8(s.source), kJuly, 1})
                                                           .value(0, 0)
                                                           .toLongLong();
                                         *chosenTransaction = int(transaction);
                                         return 1;
                                     }),
                  1);
        ASSERT_EQ(stagedOf(transaction).size(), s.documents);

        const int ledgerBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK")).toInt();
        m_logShown.clear();
        transfer(transaction, QStringLiteral("Przeniesiono %1 dokumentów, odrzucono 0.").arg(s.documents));
        EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(stagedOf(transaction).isEmpty());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK")).toInt(), ledgerBefore + s.documents);
    }
}
