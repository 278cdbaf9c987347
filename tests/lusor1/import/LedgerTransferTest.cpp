#include "support/Fixtures.h"
#include "support/FullDatabase.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"
#include "support/Waits.h"
#include "lusor1/support/ShownLog.h"
#include "lusor1/support/StagedInvoices.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportHub.h"
#include "lusor1/import/ImportHubWindow.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/LedgerTransfer.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/import/TransactionClaim.h"
#include "lusor1/source_docs/FilterControls.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/PostingRunDemo.h"
#include "server/procedures/LedgerTransfer.h"

#include "platform/runtime/ExportTable.h"
#include "platform/sql/WorkLock.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/BrowseList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

using lusor1::ImportHubWindow;
using lusor1::LedgerTransfer;
using lusor1::LedgerTransferWindow;
using lusor1::TransferOptions;
using lusor1::TransferSetup;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {
const int kJuly = Date::fromYmd(2013, 7, 1);
const int kJanuary = Date::fromYmd(2013, 1, 1);
const QString kOpeningBalanceProcess = QStringLiteral("Proces importu bilansu otwarcia");

// "number lines/VAT rows" a line, for a readable failure.
std::string listed(const QMap<QString, QString> &rows)
{
    std::string text;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        text += (it.key() + QLatin1Char(' ') + it.value() + QLatin1Char('\n')).toStdString();
    return text;
}

// What a run told at its end, and its own rows of the import log.
struct RunTold {
    int transferred = 0, refused = 0, moved = 0, left = 0;
    QStringList log;
    int deleted = 0;
    bool operator==(const RunTold &) const = default;
};
std::ostream &operator<<(std::ostream &out, const RunTold &t)
{
    return out << "transferred " << t.transferred << ", refused " << t.refused << ", moved " << t.moved << ", deleted " << t.deleted
               << ", left " << t.left << ", log [" << t.log.join(QStringLiteral("; ")).toStdString() << "]";
}

} // namespace

// Sales invoices of the demonstration source "Sprzedaż z pliku" (a separate
// database: contractors come with the batch) posted by its schema's procedure
// into one staged transaction, then transferred into the ledger.
class LedgerTransferTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        m_transaction = stage(8);
        ASSERT_EQ(staged(m_transaction), 8);
        m_ledgerBefore = ledgerCount();
        lusor1::LedgerTransferWindow::setLoopRunner({});
        lusor1::LedgerTransferWindow::setLogViewer([this](lusor1::ImportLogWindow &window) { m_logShown = testsupport::shownLog(window); });
    }
    void TearDown() override
    {
        lusor1::LedgerTransferWindow::setLoopRunner({});
        lusor1::LedgerTransferWindow::setLogViewer({});
        DbTest::TearDown();
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    int staged(qint64 transaction)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt();
    }
    int ledgerCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK")).toInt(); }
    bool transactionExists(qint64 transaction)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt() == 1;
    }
    QStringList logRows()
    {
        QStringList rows;
        for (const auto &row : db().select(QStringLiteral("SELECT NUMER_DOKUMENTU, KOMUNIKAT FROM QJ_LOG_IMPORTU ORDER BY ID_LOG_IMPORTU")).rows)
            rows << row[0].toString().trimmed() + QStringLiteral(": ") + row[1].toString();
        return rows;
    }
    QList<qint64> stagedIds(qint64 transaction)
    {
        QList<qint64> ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                           {transaction})
                                   .rows)
            ids << row[0].toLongLong();
        return ids;
    }

    // Buffered invoices from the given offset posted into a new transaction with their contractors.
    qint64 stage(int count, int offset = 0) { return testsupport::stageBufferedInvoices(db(), count, offset); }

    // The transaction chosen in the import window's list.
    static bool choose(ImportHubWindow &window, qint64 transaction)
    {
        for (int i = 0; i < window.transactionList()->topLevelItemCount(); ++i) {
            window.transactionList()->setCurrentItem(window.transactionList()->topLevelItem(i));
            if (window.currentTransaction()->id == transaction)
                return true;
        }
        return false;
    }

    // The window's part before the loop: the server's preparation.
    TransferSetup setupFor(qint64 transaction, const TransferOptions &options = defaultOptions())
    {
        TransferSetup s;
        s.firm = 1;
        s.year = 1;
        s.userId = QStringLiteral("ADM");
        s.userNumber = 1;
        s.yearStart = vessa::DANE_POCZATEK_ROKU;
        s.yearEnd = vessa::DANE_KONIEC_ROKU;
        s.transaction = transaction;
        s.options = options;
        const auto prepared = db().call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"), {transaction, 1, 1, 0, 0, 0, 1, QStringLiteral("ADM")});
        s.source = prepared.value(0, 0).toLongLong();
        s.mode = prepared.value(0, 3).toInt();
        s.flag = prepared.value(0, 4).toInt();
        return s;
    }
    static TransferOptions defaultOptions()
    {
        TransferOptions o;
        o.postingDate = Date::fromYmd(2013, 7, 20);
        o.period = kJuly;
        o.vatPeriod = kJuly;
        return o;
    }
    // The whole loop of one transfer; its history id.
    qint64 transferAll(qint64 transaction, const TransferOptions &options = defaultOptions())
    {
        const TransferSetup s = setupFor(transaction, options);
        LedgerTransfer transfer(db(), s);
        transfer.load();
        while (transfer.step()) {
        }
        transfer.finish();
        return transfer.history();
    }

    // "Wykonaj" in the transfer window of the transaction with its defaults,
    // "Tak" to its question; told is how the run ends.
    void transferThroughTheWindow(qint64 transaction, const QString &told)
    {
        LedgerTransferWindow window(transaction, QStringLiteral("2013-07-31 10:00"), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
        dialogs().expectMessage(told);
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }

    // The ledger refuses a line described "Zła pozycja": the document's write fails half-way.
    void rejectBadLines()
    {
        if (onPostgres()) {
            db().exec(QStringLiteral("CREATE FUNCTION ZQ_TEST_ODRZUC() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                     "IF NEW.TRESC_POZ_DOK = 'Zła pozycja' THEN RAISE EXCEPTION 'Pozycja odrzucona'; END IF; RETURN NEW; END $$"));
            db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_ODRZUC BEFORE INSERT ON POZ_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_TEST_ODRZUC()"));
        } else {
            db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_ODRZUC BEFORE INSERT ON POZ_DOK WHEN NEW.TRESC_POZ_DOK = 'Zła pozycja' "
                                     "BEGIN SELECT RAISE(ABORT, 'Pozycja odrzucona'); END"));
        }
    }

    // "account: debit/credit" of the staged lines or of the ledger lines, in line order.
    QStringList lines(const QString &table, const QString &key, qint64 id)
    {
        QStringList result;
        const auto rows = db().select(QStringLiteral("SELECT COALESCE(KONTO_WN, ''), KWOTA_WN, COALESCE(KONTO_MA, ''), KWOTA_MA FROM %1 "
                                                     "WHERE %2 = ? ORDER BY ID_POZ_DOK")
                                          .arg(table, key),
                                      {id});
        for (const auto &row : rows.rows)
            result << QStringLiteral("%1 %2 / %3 %4")
                          .arg(row[0].toString().trimmed(), Decimal::fromVariant(row[1]).format(2), row[2].toString().trimmed(),
                               Decimal::fromVariant(row[3]).format(2));
        return result;
    }
    QStringList vatRows(const QString &table, qint64 id)
    {
        QStringList result;
        const auto rows = db().select(QStringLiteral("SELECT ID_STAWKI, KW_NETTO, KW_PODATKU, KW_BRUTTO, TYP_REJESTRU FROM %1 "
                                                     "WHERE ID_NAG_DOK = ? ORDER BY ID_VAT")
                                          .arg(table),
                                      {id});
        for (const auto &row : rows.rows)
            result << QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(row[0].toString(), Decimal::fromVariant(row[1]).format(2), Decimal::fromVariant(row[2]).format(2),
                               Decimal::fromVariant(row[3]).format(2), row[4].toString());
        return result;
    }

    // Lines and VAT rows ("5/2") by document number: of the staged documents
    // of a transaction, or of the source's documents in the ledger.
    QMap<QString, QString> stagedRows(qint64 transaction)
    {
        return rowsByNumber(QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = N.ID_NAG_DOK), "
                                           "(SELECT COUNT(*) FROM QJ_VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK) FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = ?"),
                            transaction);
    }
    QMap<QString, QString> ledgerRows()
    {
        return rowsByNumber(QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM POZ_DOK P WHERE P.ID_NAG_DOK = N.ID_NAG_DOK), "
                                           "(SELECT COUNT(*) FROM VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK) FROM NAG_DOK N WHERE N.ID_ZRODLA_DANYCH = ?"),
                            m_source);
    }
    QMap<QString, QString> rowsByNumber(const QString &sql, qint64 key)
    {
        QMap<QString, QString> rows;
        for (const auto &row : db().select(sql, {key}).rows)
            rows.insert(row[0].toString().trimmed(), row[1].toString() + QLatin1Char('/') + row[2].toString());
        return rows;
    }
    // Documents of the source that the ledger holds more than once.
    int doubledInLedger()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT NR_DOK_ORG) FROM NAG_DOK WHERE ID_ZRODLA_DANYCH = ?"), {m_source}).toInt();
    }
    // The rows one run wrote into the import log, as "number: message".
    QStringList logRowsOf(platform::sql::Database &database, qint64 run)
    {
        QStringList rows;
        for (const auto &row : database.select(QStringLiteral("SELECT NUMER_DOKUMENTU, KOMUNIKAT FROM QJ_LOG_IMPORTU WHERE ID_PRZEBIEGU = ? "
                                                              "ORDER BY ID_LOG_IMPORTU"),
                                               {run})
                                   .rows)
            rows << row[0].toString().trimmed() + QStringLiteral(": ") + row[1].toString();
        return rows;
    }
    RunTold told(LedgerTransfer &transfer, platform::sql::Database &database)
    {
        return {transfer.transferred(), transfer.refused(), transfer.movedByOther(), transfer.total() - transfer.done(),
                logRowsOf(database, transfer.logRun()), transfer.deletedByOther()};
    }
    // The first group of the transfer written in a unit of work left open
    // while other runs on a thread of its own, with its own connection; the
    // unit ends (the transfer stopped there) once the other waits for it: on
    // PostgreSQL for one of its locks, on SQLite for the writer, once the other
    // says it is about to write.
    void besideAnOpenUnit(LedgerTransfer &transfer, const std::function<void()> &other, const std::function<bool()> &aboutToWrite)
    {
        std::optional<platform::sql::Transaction> open;
        if (onPostgres())
            open.emplace(db());
        for (int i = 0; i < LedgerTransfer::kGroup; ++i)
            transfer.step();
        std::atomic<qint64> process{0};
        std::atomic<bool> done{false};
        std::thread thread([&] {
            if (onPostgres())
                process = db().scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
            other();
            done = true;
        });
        bool waits = false;
        testsupport::waitUntil([&] {
            waits = onPostgres() ? process != 0
                                       && scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE pid = ? "
                                                                "AND wait_event_type = 'Lock'"),
                                                 {qint64(process)})
                                                  .toInt()
                                              > 0
                                 : aboutToWrite();
            return waits || done;
        });
        EXPECT_TRUE(waits) << "the other run went on beside an open unit";
        transfer.abort();
        if (open)
            open->commit();
        else
            transfer.finish();
        thread.join();
        transfer.finish();
    }

    // The whole of another transfer beside the first group of this one,
    // written in a unit of work left open (see besideAnOpenUnit); what the
    // other was told.
    RunTold transferBeside(LedgerTransfer &transfer, const TransferSetup &other)
    {
        std::atomic<bool> loaded{false};
        RunTold besideTold;
        QString failure;
        besideAnOpenUnit(
            transfer,
            [&] {
                try {
                    LedgerTransfer run(db(), other);
                    run.load();
                    loaded = true;
                    while (run.step()) {
                    }
                    run.finish();
                    besideTold = told(run, db());
                } catch (const platform::sql::SqlError &e) {
                    failure = e.text();
                }
            },
            [&] { return bool(loaded); });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return besideTold;
    }

    // Rows of a later ledger document of the history never come before rows of an earlier one.
    void expectRowsInDocumentOrder(qint64 history)
    {
        for (const QString &table : {QStringLiteral("POZ_DOK"), QStringLiteral("VAT"), QStringLiteral("ROZRACHUNEK")}) {
            SCOPED_TRACE(table.toStdString());
            const QString key = table == QLatin1String("ROZRACHUNEK") ? QStringLiteral("ID_NAG_DOK_F") : QStringLiteral("ID_NAG_DOK");
            const QString id = table == QLatin1String("POZ_DOK") ? QStringLiteral("ID_POZ_DOK")
                               : table == QLatin1String("VAT")   ? QStringLiteral("ID_VAT")
                                                                 : QStringLiteral("ID_ROZRACHUNKU");
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 A JOIN %1 B ON B.%2 > A.%2 AND B.%3 < A.%3 "
                                            "JOIN NAG_DOK N ON N.ID_NAG_DOK = A.%2 WHERE N.ID_TRANSAKCJA_INFO = ?")
                                 .arg(table, key, id),
                             {history})
                          .toInt(),
                      0);
        }
    }

    // PostgreSQL: the server breaks off the unit that writes the last line of
    // the staged document, at that write: plpgsql run by a trigger, which may
    // ask nextval('ZQ_TEST_RAZ') how many times it was met.
    void breakOffAt(qint64 staged, const QString &plpgsql)
    {
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Przerwij' WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                                 "WHERE ID_NAG_DOK = ?)"),
                  {staged});
        db().exec(QStringLiteral("DROP SEQUENCE IF EXISTS ZQ_TEST_RAZ"));
        db().exec(QStringLiteral("CREATE SEQUENCE ZQ_TEST_RAZ"));
        db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_TEST_PRZERWIJ() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.TRESC_POZ_DOK = 'Przerwij' THEN %1 END IF; RETURN NEW; END $$")
                      .arg(plpgsql));
        db().exec(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_TEST_PRZERWIJ ON POZ_DOK"));
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_PRZERWIJ BEFORE INSERT ON POZ_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_TEST_PRZERWIJ()"));
    }
    // PostgreSQL: writes of ledger lines described "Powoli" take that many seconds, as on a busy server.
    void slowLines(double seconds)
    {
        db().exec(QStringLiteral("CREATE FUNCTION ZQ_TEST_POWOLI() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.TRESC_POZ_DOK = 'Powoli' THEN PERFORM pg_catalog.pg_sleep(%1); END IF; RETURN NEW; END $$")
                      .arg(seconds));
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_POWOLI BEFORE INSERT ON POZ_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_TEST_POWOLI()"));
    }
    // The last staged line of the document described so (see rejectBadLines, slowLines).
    void describeLastLine(qint64 staged, const QString &text)
    {
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = ? WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                                 "WHERE ID_NAG_DOK = ?)"),
                  {text, staged});
    }

    // An opening balance staged in a transaction: invoices whose VAT is
    // credited to account 100, with the firm's old opening balance, 999.00 to
    // the credit of account 100, in the ledger.
    struct OpeningBalance {
        qint64 transaction = 0;
        qint64 old = 0;    // the old opening balance's ledger document
        Decimal credited;  // what the new one credits to account 100
    };
    OpeningBalance stageOpeningBalance(int count, int offset)
    {
        OpeningBalance balance;
        balance.transaction = stage(count, offset);
        db().exec(QStringLiteral("UPDATE TRANSAKCJA SET KONTEKST = 31 WHERE ID_TRANSAKCJI = ?"), {balance.transaction});
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '100' WHERE KONTO_MA = '221-1' AND ID_NAG_DOK IN "
                                 "(SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                  {balance.transaction});
        balance.credited = Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(P.KWOTA_MA) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = "
                                                                      "P.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? AND P.KONTO_MA = '100'"),
                                                       {balance.transaction}));
        balance.old = db().insertReturningId(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, CZY_RK, SYM_WALUTY, NR_DOK_ORG) "
                                                            "VALUES (1, 1, ?, 10, 'PLN', 'BO stary') RETURNING ID_NAG_DOK"),
                                             {kJanuary});
        db().exec(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_MA, KWOTA_WN, KWOTA_MA) VALUES (?, '100', 0, 999)"), {balance.old});
        return balance;
    }
    static TransferOptions openingBalanceOptions()
    {
        TransferOptions o = defaultOptions();
        o.settlements = false;
        o.deleteOpeningBalance = true;
        return o;
    }
    int openingBalanceDocuments() { return scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND CZY_RK = 10")).toInt(); }
    // The opening month's credit to account 100: of its turnovers, or of its
    // ledger lines (of the opening balance's documents alone, or of the others).
    enum class Credit { Turnover, OpeningBalance, OtherDocuments };
    Decimal januaryCredit100(Credit credit)
    {
        if (credit == Credit::Turnover)
            return Decimal::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(OBROTY_MA), 0) FROM OBROTY_I_SALDA WHERE ID_FIRMY = 1 "
                                                              "AND ID_LATA_OBROT = 1 AND DATA_OKRESU = ? AND NR_KONTA = '100'"),
                                               {kJanuary}));
        return Decimal::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(P.KWOTA_MA), 0) FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                                          "WHERE N.ID_FIRMY = 1 AND N.ID_LATA_OBROT = 1 AND N.DATA_OKRESU = ? AND P.KONTO_MA = '100' "
                                                          "AND (N.CZY_RK = 10) = ?"),
                                           {kJanuary, credit == Credit::OpeningBalance}));
    }
    // The first month's turnovers equal its documents' postings, account by account.
    void expectJanuaryTurnoversOfItsDocuments()
    {
        const auto mismatched = db().select(
            QStringLiteral("SELECT O.NR_KONTA FROM OBROTY_I_SALDA O LEFT JOIN (SELECT KONTO, SUM(CASE WHEN STRONA = 'WN' THEN KWOTA ELSE 0 END) AS WN, "
                           "SUM(CASE WHEN STRONA = 'MA' THEN KWOTA ELSE 0 END) AS MA FROM DOKUMENT_POZYCJA WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 "
                           "AND DATA_OKRESU = ? GROUP BY KONTO) D ON D.KONTO = O.NR_KONTA WHERE O.ID_FIRMY = 1 AND O.ID_LATA_OBROT = 1 "
                           "AND O.DATA_OKRESU = ? AND (D.KONTO IS NULL OR ROUND(O.OBROTY_WN - D.WN, 2) <> 0 OR ROUND(O.OBROTY_MA - D.MA, 2) <> 0)"),
            {kJanuary, kJanuary});
        EXPECT_TRUE(mismatched.isEmpty()) << mismatched.value(0, 0).toString().toStdString();
    }
    // PostgreSQL: the deadlocks the server found in the test's database, once
    // the sessions of the given backends have ended and reported them.
    int deadlocksFound(const QList<qint64> &sessions)
    {
        for (const qint64 pid : sessions)
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE pid = ?"), {pid}).toInt() == 0; }))
                << "session " << pid << " did not end";
        db().exec(QStringLiteral("SELECT pg_catalog.pg_stat_clear_snapshot()"));
        return scalar(QStringLiteral("SELECT deadlocks FROM pg_catalog.pg_stat_database WHERE datname = pg_catalog.current_database()")).toInt();
    }
    // Transfers on threads of their own started together, each to its end;
    // what each was told, and the server's sessions they ran in.
    struct Raced {
        QList<RunTold> told;
        QStringList ends;
        QList<qint64> sessions;
    };
    Raced transferTogether(const QList<TransferSetup> &setups)
    {
        Raced raced;
        raced.told.resize(setups.size());
        raced.ends.resize(setups.size());
        raced.sessions.resize(setups.size());
        QStringList failures(setups.size());
        std::latch start(setups.size());
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < setups.size(); ++i) {
            threads.emplace_back([&, i] {
                try {
                    raced.sessions[i] = db().scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
                    LedgerTransfer run(db(), setups[i]);
                    start.arrive_and_wait();
                    run.load();
                    while (run.step()) {
                    }
                    run.finish();
                    raced.told[i] = told(run, db());
                    raced.ends[i] = run.endMessage(setups[i].mode == 31 ? kOpeningBalanceProcess : QStringLiteral("Proces importu dokumentów"));
                } catch (const platform::sql::SqlError &e) {
                    failures[i] = e.text();
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        for (const QString &failure : std::as_const(failures))
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return raced;
    }

    qint64 m_source = 0;
    qint64 m_transaction = 0;
    int m_ledgerBefore = 0;
    QStringList m_logShown;
};



// Every staged document becomes one ledger document with the same postings and
// VAT rows to the grosz, linked to the history row; the turnovers of the
// period grow by exactly the postings; the batch is gone afterwards.
TEST_F(LedgerTransferTest, StagedDocumentsBecomeLedgerDocumentsToTheGrosz)
{
    struct Expected {
        QString number;
        QStringList lines;
        QStringList vat;
    };
    QList<Expected> expected;
    for (const qint64 id : stagedIds(m_transaction))
        expected << Expected{scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {id}).toString(),
                             lines(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"), id), vatRows(QStringLiteral("QJ_VAT"), id)};
    const auto turnoversBefore = db().select(QStringLiteral("SELECT COALESCE(SUM(OBROTY_WN), 0), COALESCE(SUM(OBROTY_MA), 0) FROM OBROTY_I_SALDA "
                                                            "WHERE ID_FIRMY = 1 AND DATA_OKRESU = ?"),
                                             {kJuly});

    const qint64 history = transferAll(m_transaction);

    EXPECT_TRUE(logRows().isEmpty()) << logRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(staged(m_transaction), 0);
    EXPECT_FALSE(transactionExists(m_transaction));
    const auto ledger = db().select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG, DATA_KSIEG, DATA_OKRESU, ID_ZRODLA_DANYCH, NOX_TYP_DOKUMENTU, "
                                                   "CZY_RK, KON_ID FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? ORDER BY ID_NAG_DOK"),
                                    {history});
    ASSERT_EQ(ledger.size(), expected.size());
    Decimal debit, credit;
    for (qsizetype i = 0; i < ledger.size(); ++i) {
        SCOPED_TRACE(expected[i].number.toStdString());
        const qint64 id = ledger.value(i, 0).toLongLong();
        // Listed by date and number; the demonstration invoices are numbered in date order.
        EXPECT_EQ(ledger.value(i, 1).toString(), expected[i].number);
        EXPECT_EQ(ledger.value(i, 2).toInt(), Date::fromYmd(2013, 7, 20));
        EXPECT_EQ(ledger.value(i, 3).toInt(), kJuly);
        EXPECT_EQ(ledger.value(i, 4).toLongLong(), m_source);
        EXPECT_EQ(ledger.value(i, 5).toString(), QStringLiteral("h"));
        EXPECT_EQ(ledger.value(i, 6).toInt(), 0);
        // The contractor is one the firm knows.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ?"), {ledger.value(i, 7)}).toInt(), 1);
        EXPECT_EQ(lines(QStringLiteral("POZ_DOK"), QStringLiteral("ID_NAG_DOK"), id), expected[i].lines);
        EXPECT_EQ(vatRows(QStringLiteral("VAT"), id), expected[i].vat);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT WHERE ID_NAG_DOK = ? AND DATA_OKRESU <> ?"), {id, Date::fromYmd(2013, 7, 2)}).toInt(), 0);
        // The receivable on the settlement account 201 is a settlement entry of the contractor.
        const auto entry = db().select(QStringLiteral("SELECT STRONA, KWOTA, ID_KONTRAHENTA FROM ROZRACHUNEK WHERE ID_NAG_DOK_F = ?"), {id});
        ASSERT_EQ(entry.size(), 1);
        EXPECT_EQ(entry.value(0, 0).toString(), QStringLiteral("WN"));
        EXPECT_EQ(entry.value(0, 2), ledger.value(i, 7));
        EXPECT_EQ(Decimal::fromVariant(entry.value(0, 1)),
                  Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(KWOTA_WN) FROM POZ_DOK WHERE ID_NAG_DOK = ? AND KONTO_WN LIKE '201%'"), {id})));
        debit = debit + Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(KWOTA_WN) FROM POZ_DOK WHERE ID_NAG_DOK = ?"), {id}));
        credit = credit + Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(KWOTA_MA) FROM POZ_DOK WHERE ID_NAG_DOK = ?"), {id}));
    }
    EXPECT_EQ(debit, credit);
    const auto turnovers = db().select(QStringLiteral("SELECT COALESCE(SUM(OBROTY_WN), 0), COALESCE(SUM(OBROTY_MA), 0) FROM OBROTY_I_SALDA "
                                                      "WHERE ID_FIRMY = 1 AND DATA_OKRESU = ?"),
                                       {kJuly});
    EXPECT_EQ(Decimal::fromVariant(turnovers.value(0, 0)) - Decimal::fromVariant(turnoversBefore.value(0, 0)), debit);
    EXPECT_EQ(Decimal::fromVariant(turnovers.value(0, 1)) - Decimal::fromVariant(turnoversBefore.value(0, 1)), credit);
    // Per account as well: the 700 sales account took every credit on it.
    const Decimal sales = Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(P.KWOTA_MA) FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                                                     "WHERE N.ID_TRANSAKCJA_INFO = ? AND P.KONTO_MA = '700'"),
                                                      {history}));
    EXPECT_FALSE(sales.isZero());
    EXPECT_EQ(Decimal::fromVariant(scalar(QStringLiteral("SELECT OBROTY_MA FROM OBROTY_I_SALDA WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 "
                                                         "AND DATA_OKRESU = ? AND NR_KONTA = '700'"),
                                          {kJuly})),
              sales + Decimal::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(P.KWOTA_MA), 0) FROM POZ_DOK P JOIN NAG_DOK N "
                                                                 "ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_FIRMY = 1 AND N.DATA_OKRESU = ? "
                                                                 "AND P.KONTO_MA = '700' AND N.ID_TRANSAKCJA_INFO <> ?"),
                                                  {kJuly, history})));
}

// One settlement entry per side of a line that is on a settlement account
// (201, 202 here), on that side and of its amount; a line with one such
// account on both sides has one entry, on its debit side. Through the window.
TEST_F(LedgerTransferTest, SettlementEntriesFollowTheSidesOfEachLine)
{
    struct Line {
        const char *debit, *credit;
        int amount;
    };
    const struct {
        const char *name;
        QList<Line> lines;
        QStringList entries; // side and amount
    } cases[] = {
        {"debit only", {{"201-1", "", 100}, {"", "700", 100}}, {QStringLiteral("WN 100,00")}},
        {"credit only", {{"700", "201-2", 250}}, {QStringLiteral("MA 250,00")}},
        {"both sides, two accounts", {{"201-1", "202-1", 80}, {"202-2", "201-3", 20}},
         {QStringLiteral("WN 80,00"), QStringLiteral("MA 80,00"), QStringLiteral("WN 20,00"), QStringLiteral("MA 20,00")}},
        {"both sides, one account", {{"201-4", "201-4", 60}}, {QStringLiteral("WN 60,00")}},
        {"no settlement account", {{"700", "730", 40}}, {}},
    };
    const QList<qint64> ids = stagedIds(m_transaction);
    ASSERT_GE(ids.size(), qsizetype(std::size(cases)));
    QStringList numbers;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        numbers << scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[i]}).toString();
        db().exec(QStringLiteral("DELETE FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {ids[i]});
        for (const Line &line : cases[i].lines) {
            const QVariant none(QMetaType::fromType<QString>());
            const QString debit = QLatin1String(line.debit), credit = QLatin1String(line.credit);
            db().exec(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA) VALUES (?, ?, ?, ?, ?)"),
                      {ids[i], debit.isEmpty() ? none : QVariant(debit), credit.isEmpty() ? none : QVariant(credit),
                       debit.isEmpty() ? 0 : line.amount, credit.isEmpty() ? 0 : line.amount});
        }
    }

    transferThroughTheWindow(m_transaction, QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 8 dokumentów, odrzucono 0."));

    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        QStringList entries;
        for (const auto &row : db().select(QStringLiteral("SELECT R.STRONA, R.KWOTA FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                                          "WHERE N.NR_DOK_ORG = ?"),
                                           {numbers[i]})
                                   .rows)
            entries << row[0].toString().trimmed() + QLatin1Char(' ') + Decimal::fromVariant(row[1]).format(2);
        // The two entries of one line come in either order.
        QStringList expected = cases[i].entries;
        entries.sort();
        expected.sort();
        EXPECT_EQ(entries.join(QStringLiteral("; ")).toStdString(), expected.join(QStringLiteral("; ")).toStdString());
    }
}

// A document that cannot go stays staged with its reasons in the import log,
// and nothing of it reaches the ledger; the others go; the batch stays while
// it holds a document.
TEST_F(LedgerTransferTest, RefusedDocumentsStayStagedWithTheirReasonsAndTheRestGoes)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KWOTA_MA = KWOTA_MA + 0.01 WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                             "WHERE ID_NAG_DOK = ?)"),
              {ids[1]});
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {ids[2]});
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_TYPU_DOK = 'XX' WHERE ID_NAG_DOK = ?"), {ids[3]});
    // A write that fails half-way through a document: its header is written by then.
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                             "WHERE ID_NAG_DOK = ?)"),
              {ids[4]});
    rejectBadLines();
    QStringList numbers;
    for (const qint64 id : ids)
        numbers << scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {id}).toString().trimmed();
    const QStringList failingLines = lines(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"), ids[4]);
    const QMap<QString, QString> rowsBefore = stagedRows(m_transaction);

    const TransferSetup s = setupFor(m_transaction);
    LedgerTransfer transfer(db(), s);
    EXPECT_EQ(transfer.load(), 7);
    EXPECT_EQ(transfer.skippedCount(), 1);
    while (transfer.step()) {
    }
    transfer.finish();

    EXPECT_EQ(stagedIds(m_transaction), (QList<qint64>{ids[1], ids[2], ids[3], ids[4]}));
    EXPECT_TRUE(transactionExists(m_transaction));
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE NR_DOK_ORG IN (?, ?, ?, ?)"), {numbers[1], numbers[2], numbers[3], numbers[4]})
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM POZ_DOK WHERE TRESC_POZ_DOK = 'Zła pozycja' OR KONTO_MA = '701'")).toInt(), 0);
    // The staged lines of the document that failed half-way are whole.
    EXPECT_EQ(lines(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"), ids[4]), failingLines);
    // So are the lines and VAT rows of every document left staged, though
    // those of the documents beside them in their group went with them.
    QMap<QString, QString> rowsLeft;
    for (int i = 1; i <= 4; ++i)
        rowsLeft.insert(numbers[i], rowsBefore.value(numbers[i]));
    EXPECT_EQ(stagedRows(m_transaction), rowsLeft);
    const QStringList log = logRows();
    ASSERT_EQ(log.size(), 4) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(numbers[3] + QStringLiteral(": Typ dokumentu „XX” nie istnieje w firmie"))) << log[0].toStdString();
    EXPECT_EQ(log[1], numbers[1] + QStringLiteral(": Dokument nie bilansuje się: Dt %1, Ct %2, różnica -0,01.")
                                       .arg(Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(KWOTA_WN) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {ids[1]})).format(2),
                                            Decimal::fromVariant(scalar(QStringLiteral("SELECT SUM(KWOTA_MA) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {ids[1]})).format(2)));
    EXPECT_EQ(log[2], numbers[2] + QStringLiteral(": Konto 701 (Ma) nie istnieje w planie kont."));
    EXPECT_TRUE(log[3].startsWith(numbers[4] + QStringLiteral(": Błąd zapisu dokumentu: "))) << log[3].toStdString();
    EXPECT_TRUE(log[3].contains(QStringLiteral("Pozycja odrzucona"))) << log[3].toStdString();
}

// What the ledger cannot hold whole stays staged with its reason: a
// contractor neither the batch nor the firm has, a VAT row naming one the
// firm lacks, a VAT row of period 0 where its own period counts, and a
// posting date of 0 where the staged one counts. The rest goes.
TEST_F(LedgerTransferTest, ADocumentNamingWhatTheFirmLacksStaysStaged)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    const struct {
        const char *spoil; // "?" is the staged document
        const char *reason;
    } cases[] = {
        {"UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = 99 WHERE ID_NAG_DOK = ?", "Kontrahent o kodzie 99 nie istnieje w firmie."},
        {"UPDATE QJ_VAT SET KOD_KONTRAHENTA = 98 WHERE ID_NAG_DOK = ?",
         "Zapis rejestru VAT wskazuje kontrahenta o kodzie 98, którego nie ma w firmie."},
        {"UPDATE QJ_VAT SET DATA_OKRESU = 0 WHERE ID_NAG_DOK = ?", "Nie ustalono okresu VAT zapisu rejestru VAT."},
        {"UPDATE QJ_NAG_DOK SET DATA_BIEZACA = 0 WHERE ID_NAG_DOK = ?", "Nie ustalono daty księgowania dokumentu."},
    };
    QStringList expected;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        db().exec(QString::fromUtf8(cases[i].spoil), {ids[i]});
        expected << scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[i]}).toString().trimmed()
                        + QStringLiteral(": ") + QString::fromUtf8(cases[i].reason);
    }
    // Dates and periods from the posting schema: the staged posting date and each VAT row's own period.
    TransferOptions options = defaultOptions();
    options.postingDateOption = 2;
    options.vatPeriodOption = 3;
    transferAll(m_transaction, options);

    EXPECT_EQ(stagedIds(m_transaction), ids.mid(0, 4));
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 4);
    QStringList log = logRows();
    log.sort();
    expected.sort();
    EXPECT_EQ(log, expected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT WHERE ID_KONTR IN (98, 99) OR DATA_OKRESU = 0")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE KON_ID = 99 OR DATA_KSIEG = 0")).toInt(), 0);
}

// Transferring the same documents again is refused: a finished batch is gone,
// and the same source documents staged anew are in the ledger already.
TEST_F(LedgerTransferTest, TheSameDocumentsAreNeverTransferredTwice)
{
    transferAll(m_transaction);
    const int ledger = ledgerCount();
    const int vat = scalar(QStringLiteral("SELECT COUNT(*) FROM VAT")).toInt();
    ASSERT_EQ(ledger, m_ledgerBefore + 8);

    // The finished batch is gone: the server refuses to prepare it, and a loop over it finds nothing.
    EXPECT_THROW(db().call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"), {m_transaction, 1, 1, 0, 0, 0, 1, QStringLiteral("ADM")}),
                 platform::sql::SqlError);
    TransferSetup s;
    s.firm = 1;
    s.year = 1;
    s.transaction = m_transaction;
    LedgerTransfer again(db(), s);
    EXPECT_EQ(again.load(), 0);
    EXPECT_EQ(again.stagedCount(), 0);
    again.finish();

    // The same source documents staged anew are refused and stay staged.
    const qint64 restaged = stage(3);
    const QList<qint64> ids = stagedIds(restaged);
    transferAll(restaged);
    EXPECT_EQ(ledgerCount(), ledger);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT")).toInt(), vat);
    EXPECT_EQ(stagedIds(restaged), ids);
    const QStringList log = logRows();
    ASSERT_EQ(log.size(), 3);
    for (const QString &row : log)
        EXPECT_TRUE(row.endsWith(QStringLiteral(": Dokument źródłowy jest już zaksięgowany."))) << row.toStdString();
}

// A transfer stopped half-way keeps the rest in the batch; going on later
// transfers them and removes the batch.
TEST_F(LedgerTransferTest, AStoppedTransferKeepsTheRestInTheBatch)
{
    const TransferSetup s = setupFor(m_transaction);
    {
        LedgerTransfer transfer(db(), s);
        ASSERT_EQ(transfer.load(), 8);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(transfer.step());
        EXPECT_EQ(transfer.percent(), 38);
        transfer.abort();
        EXPECT_FALSE(transfer.step());
        transfer.finish();
    }
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 3);
    EXPECT_EQ(staged(m_transaction), 5);
    EXPECT_TRUE(transactionExists(m_transaction));

    transferAll(m_transaction);
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 8);
    EXPECT_FALSE(transactionExists(m_transaction));
}

// Where the disk runs out of room, in the middle of the transfer's second
// unit of work: at a ledger document, whose statement the database then
// undoes alone; at the import log's note of a document refused for an account
// the chart lacks, which the server writes in a single-row insert, for which
// SQLite rolls the whole unit back (PostgreSQL again the statement alone); or
// at the note the transfer itself writes of a document the server refused
// with an error, after which SQLite has rolled the whole unit back and
// PostgreSQL refuses the rest of it ("current transaction is aborted").
enum class FillsAt { LedgerDocument, LogOfTheServer, NoteOfARefusal };

class LedgerTransferFullDiskTest : public LedgerTransferTest, public ::testing::WithParamInterface<FillsAt> {};

// The transfer stops where the disk filled and says so once, in Polish: what
// it transferred and how many documents wait in the batch, none of them
// counted as refused; nothing of a lost unit reaches the ledger. With room
// again, the rest of the batch goes in (the document the server refuses
// refused, with its reason).
TEST_P(LedgerTransferFullDiskTest, StopsTheTransferWithOneMessageAndTheRestStaysStaged)
{
    const FillsAt where = GetParam();
    const int unit = LedgerTransfer::commitEvery(db());
    const int size = unit + 100;
    server::demo::bufferSalesInvoices(db(), m_source, size);
    const qint64 transaction = stage(size, 8);
    ASSERT_EQ(staged(transaction), size);
    // Source documents of their own: the buffered invoices repeat the numbers of the demonstration's.
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = ID_NAG_DOK + 1000000 WHERE ID_TRANSAKCJI = ?"), {transaction});
    const int before = unit + std::min(50, unit / 2); // documents transferred before the one without room, in the window's order
    const qint64 full = scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK N WHERE ID_TRANSAKCJI = ? "
                                              "ORDER BY N.DATA_DOK_ORG, N.NR_DOK_ORG, N.ID_DOKUMENTU_NOX, N.ID_NAG_DOK LIMIT 1 OFFSET ?"),
                               {transaction, before})
                            .toLongLong();
    QString table = QStringLiteral("QJ_LOG_IMPORTU");
    QString condition;
    switch (where) {
    case FillsAt::LedgerDocument:
        table = QStringLiteral("NAG_DOK");
        condition = QStringLiteral("NOX_ID_DOKUMENTU = %1").arg(full + 1000000);
        break;
    case FillsAt::LogOfTheServer:
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {full});
        condition = QStringLiteral("KOMUNIKAT LIKE '%701%'");
        break;
    case FillsAt::NoteOfARefusal:
        rejectBadLines();
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_NAG_DOK = ?"), {full});
        condition = QStringLiteral("KOMUNIKAT LIKE '%Pozycja odrzucona%'");
        break;
    }
    std::optional<testsupport::NoRoomWhen> noRoom;
    if (onPostgres()) {
        noRoom.emplace(db(), QStringLiteral("INSERT"), table, QStringLiteral("NEW.") + condition);
        if (!noRoom->reason().isEmpty())
            ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", noRoom->reason().toStdString());
    } else {
        testsupport::fillDatabaseAt(db(), table, condition, 4000);
    }
    const bool wholeUnit = where == FillsAt::NoteOfARefusal || (where == FillsAt::LogOfTheServer && !onPostgres());
    const int transferred = wholeUnit ? unit : before;
    const int left = size - transferred;
    const qsizetype shownBefore = dialogs().shown().size();
    transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"
                                                         "Przeniesiono %1, odrzucono 0, pozostawiono %2.|Dokumenty pozostawione (%2) czekają "
                                                         "w transakcji: po zwolnieniu miejsca na dysku można je przenieść ponownie.")
                                              .arg(lusor1::documentCount(transferred))
                                              .arg(left));
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 2) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + transferred);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = (SELECT MAX(ID_TRANSAKCJA_INFO) FROM TRANSAKCJA_INFO)"))
                  .toInt(),
              transferred)
        << "the stopped transfer's history holds what it moved";
    EXPECT_EQ(staged(transaction), left);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN QJ_NAG_DOK S ON S.ID_DOKUMENTU_NOX = N.NOX_ID_DOKUMENTU "
                                    "WHERE S.ID_TRANSAKCJI = ?"),
                     {transaction})
                  .toInt(),
              0)
        << "a document both in the ledger and staged";
    EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();

    if (noRoom)
        noRoom->makeRoomAgain();
    else
        testsupport::makeRoomAgain(db());
    const int refused = where == FillsAt::LedgerDocument ? 0 : 1;
    transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono %1, odrzucono %2.")
                                              .arg(lusor1::documentCount(left - refused))
                                              .arg(refused));
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + size - refused);
    EXPECT_EQ(staged(transaction), refused);
    EXPECT_EQ(m_logShown.size(), refused);
}

INSTANTIATE_TEST_SUITE_P(WhereTheDiskFills, LedgerTransferFullDiskTest,
                         ::testing::Values(FillsAt::LedgerDocument, FillsAt::LogOfTheServer, FillsAt::NoteOfARefusal),
                         [](const ::testing::TestParamInfo<FillsAt> &info) {
                             switch (info.param) {
                             case FillsAt::LedgerDocument:
                                 return "AtALedgerDocument";
                             case FillsAt::LogOfTheServer:
                                 return "AtTheLogOfAUnit";
                             case FillsAt::NoteOfARefusal:
                                 return "AtTheNoteOfARefusal";
                             }
                             return "";
                         });

// A transfer that the database stops for want of something other than room
// on the disk says what ran short, once, in Polish, with its counts and when
// the documents left in the transaction may be transferred again; nothing
// of the document it stopped at reaches the ledger, and once the shortage is
// over the rest goes in.
TEST_F(LedgerTransferTest, AShortageStopsTheTransferSayingWhatRanShort)
{
    int offset = 0;
    for (const testsupport::ShortageTold &c : testsupport::shortagesTold(onPostgres())) {
        SCOPED_TRACE(c.what.toStdString());
        const qint64 transaction = stage(8, offset += 8);
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = ID_NAG_DOK + 1000000 WHERE ID_TRANSAKCJI = ?"), {transaction});
        const qint64 fourth = scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK N WHERE ID_TRANSAKCJI = ? "
                                                    "ORDER BY N.DATA_DOK_ORG, N.NR_DOK_ORG, N.ID_DOKUMENTU_NOX, N.ID_NAG_DOK LIMIT 1 OFFSET 3"),
                                     {transaction})
                                  .toLongLong();
        const int ledgerBefore = ledgerCount();
        const auto transferThroughTheWindow = [&](const QString &end) {
            LedgerTransferWindow window(transaction, QStringLiteral("2013-07-31 10:00"), QStringLiteral("Sprzedaż lipiec"), 1,
                                        lusor1::windowServices());
            dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
            dialogs().expectMessage(end);
            const qsizetype shownBefore = dialogs().shown().size();
            window.executeClicked();
            EXPECT_EQ(dialogs().shown().size() - shownBefore, 2) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        };
        {
            testsupport::ShortageWhen shortage(db(), QStringLiteral("INSERT"), QStringLiteral("NAG_DOK"),
                                               QStringLiteral("NEW.NOX_ID_DOKUMENTU = %1").arg(fourth + 1000000), c.kind);
            transferThroughTheWindow(QStringLiteral("Proces importu dokumentów przerwano: %1.|").arg(c.what));
            const int transferred = ledgerCount() - ledgerBefore;
            EXPECT_LE(transferred, 3);
            EXPECT_EQ(staged(transaction), 8 - transferred);
            EXPECT_EQ(dialogs().shown().last().text(),
                      QStringLiteral("Proces importu dokumentów przerwano: %1.|Przeniesiono %2, odrzucono 0, pozostawiono %3.|"
                                     "Dokumenty pozostawione (%3) czekają w transakcji: %4 można je przenieść ponownie.")
                          .arg(c.what, lusor1::documentCount(transferred))
                          .arg(8 - transferred)
                          .arg(c.remedy));
        }
        transferThroughTheWindow(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono %1, odrzucono 0.")
                                     .arg(lusor1::documentCount(8 - (ledgerCount() - ledgerBefore))));
        EXPECT_EQ(ledgerCount(), ledgerBefore + 8);
        EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();
    }
}

// A disk without room for what the transfer window writes around the
// documents: the history's row, written with the first of them, where the
// transfer stops before its first document, and after it (the clearing of
// the import log that was shown), where the transfer has ended. Each is told
// in Polish, none in the window that offers to end the program.
TEST_F(LedgerTransferTest, TheWindowTellsAFullDiskAroundTheTransferInPolish)
{
    // The document of the chart's missing account leaves a note in the log.
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {stagedIds(m_transaction).first()});
    const struct {
        const char *event;
        const char *table;
        QStringList told;
        int transferred;
    } cases[] = {
        {"INSERT", "TRANSAKCJA_INFO",
         {QStringLiteral("Proces importu dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|Przeniesiono 0 dokumentów, "
                         "odrzucono 0, pozostawiono 8.|Dokumenty pozostawione (8) czekają w transakcji: po zwolnieniu miejsca na dysku "
                         "można je przenieść ponownie.")},
         0},
        {"DELETE", "QJ_LOG_IMPORTU",
         {QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 7 dokumentów, odrzucono 1."),
          QStringLiteral("Nie wyczyszczono dziennika importu: na dysku zabrakło miejsca na bazę danych.")},
         7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        testsupport::NoRoomWhen noRoom(db(), QString::fromLatin1(c.event), QString::fromLatin1(c.table), QStringLiteral("1 = 1"));
        if (!noRoom.reason().isEmpty())
            ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", noRoom.reason().toStdString());
        const qsizetype shownBefore = dialogs().shown().size();
        LedgerTransferWindow window(m_transaction, QStringLiteral("2013-07-31 10:00"), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
        for (const QString &text : c.told)
            dialogs().expectMessage(text);
        window.executeClicked();
        EXPECT_EQ(dialogs().shown().size() - shownBefore, 1 + c.told.size()) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ledgerCount(), m_ledgerBefore + c.transferred);
    }
}

// A file that SQLite finds damaged under the ledger's documents stops the
// transfer at its first document, told once in Polish naming the file: no box
// per document, none offering to end the program; every document waits in
// the transaction.
TEST_F(LedgerTransferTest, ADamagedFileStopsTheTransferWithOneMessage)
{
    if (!db().isSqlite())
        GTEST_SKIP() << "a damaged file is SQLite's; the server's damaged data is among the shortages above";
    testsupport::damageTableInFile(db(), QStringLiteral("NAG_DOK"));

    const qsizetype shownBefore = dialogs().shown().size();
    transferThroughTheWindow(m_transaction, QStringLiteral("Proces importu dokumentów przerwano: plik bazy danych %1 jest uszkodzony.|"
                                                           "Przeniesiono 0 dokumentów, odrzucono 0, pozostawiono 8.|Dokumenty pozostawione (8) "
                                                           "czekają w transakcji: po naprawie bazy danych albo odtworzeniu jej z kopii "
                                                           "zapasowej można je przenieść ponownie.")
                                                .arg(db().info().sqlitePath));
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 2) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(staged(m_transaction), 8);
    EXPECT_TRUE(m_logShown.isEmpty()) << m_logShown.join(QLatin1Char('\n')).toStdString();
}

// A history row stands for the documents a transfer put into the ledger. A
// run through the window that moves none (the disk full at its first
// document, every document refused, stopped before the first) leaves no row
// and no note of one in the activity log, where the row once stayed; the run
// that moves them leaves one row that holds them all, with its note.
TEST_F(LedgerTransferTest, ATransferThatMovesNothingLeavesNoHistory)
{
    const auto histories = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO")).toInt(); };
    const auto notes = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_OPERACJI WHERE KATEGORIA = 'DOK'")).toInt(); };
    const QString inTransaction = QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?");
    const struct {
        const char *name;
        std::function<void()> before, after; // without them: the disk is full
        QString told;
    } cases[] = {
        {"every document refused",
         [&] {
             db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK IN (") + inTransaction
                           + QLatin1Char(')'),
                       {m_transaction});
         },
         [&] {
             db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '700' WHERE KONTO_MA = '701' AND ID_NAG_DOK IN (") + inTransaction
                           + QLatin1Char(')'),
                       {m_transaction});
         },
         QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 0 dokumentów, odrzucono 8.")},
        {"stopped before the first document", [] { LedgerTransferWindow::setLoopRunner([](LedgerTransfer &transfer) { transfer.abort(); }); },
         [] { LedgerTransferWindow::setLoopRunner({}); },
         QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 0 dokumentów, odrzucono 0, pozostawiono 8.")},
        {"the disk full at the first document", {}, {},
         QStringLiteral("Proces importu dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|Przeniesiono 0 dokumentów, odrzucono 0, "
                        "pozostawiono 8.|Dokumenty pozostawione (8) czekają w transakcji: po zwolnieniu miejsca na dysku można je "
                        "przenieść ponownie.")},
    };
    const int historiesBefore = histories(), notesBefore = notes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testsupport::NoRoomWhen> noRoom;
        if (c.before) {
            c.before();
        } else {
            noRoom.emplace(db(), QStringLiteral("INSERT"), QStringLiteral("NAG_DOK"), QStringLiteral("1 = 1"));
            if (!noRoom->reason().isEmpty())
                ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", noRoom->reason().toStdString());
        }
        transferThroughTheWindow(m_transaction, c.told);
        EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        if (c.after)
            c.after();
        noRoom.reset();
        EXPECT_EQ(ledgerCount(), m_ledgerBefore);
        EXPECT_EQ(staged(m_transaction), 8);
        EXPECT_EQ(histories(), historiesBefore);
        EXPECT_EQ(notes(), notesBefore);
    }

    transferThroughTheWindow(m_transaction, QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 8 dokumentów, odrzucono 0."));
    EXPECT_EQ(histories(), historiesBefore + 1);
    EXPECT_EQ(notes(), notesBefore + 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = (SELECT MAX(ID_TRANSAKCJA_INFO) FROM TRANSAKCJA_INFO)"))
                  .toInt(),
              8);
}

// The progress window moves one document per tick; closing it asks first, and
// only "Tak" stops the transfer.
TEST_F(LedgerTransferTest, TheProgressWindowAsksBeforeStopping)
{
    LedgerTransfer transfer(db(), setupFor(m_transaction));
    ASSERT_EQ(transfer.load(), 8);
    lusor1::TransferProgressWindow window(transfer);
    window.tick();
    window.tick();
    EXPECT_EQ(transfer.done(), 2);
    dialogs().expectMessage(QStringLiteral("Czy chcesz przerwać proces importu?"), 2);
    EXPECT_FALSE(window.askToStop());
    EXPECT_FALSE(transfer.aborted());
    window.tick();
    dialogs().expectMessage(QStringLiteral("pozostawienie w buforze tylko części dokumentów. "), 1);
    EXPECT_TRUE(window.askToStop());
    EXPECT_TRUE(transfer.aborted());
    transfer.finish();
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 3);
    EXPECT_EQ(staged(m_transaction), 5);
}

// The window is drawn anew only now and then while the documents go, but it
// always shows where the transfer ended.
TEST_F(LedgerTransferTest, TheProgressWindowShowsWhereTheTransferEnded)
{
    LedgerTransfer transfer(db(), setupFor(m_transaction));
    ASSERT_EQ(transfer.load(), 8);
    lusor1::TransferProgressWindow window(transfer);
    for (int tick = 0; tick < 8; ++tick)
        window.tick();
    window.tick(); // finds nothing left
    transfer.finish();
    EXPECT_EQ(window.findChild<QProgressBar *>()->value(), 100);
    QStringList shown;
    for (const QLabel *label : window.findChildren<QLabel *>())
        shown << label->text();
    EXPECT_EQ(shown.count(QStringLiteral("8")), 2) << shown.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(transfer.currentNumber().isEmpty());
    EXPECT_TRUE(shown.contains(transfer.currentNumber())) << shown.join(QLatin1Char('|')).toStdString();
}

// The dates of the ledger document and its VAT rows, by the window's options.
TEST_F(LedgerTransferTest, PostingDatePeriodAndVatPeriodFollowTheOptions)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    const int issued = Date::fromYmd(2013, 3, 10);
    const int received = Date::fromYmd(2013, 4, 5);
    const int current = Date::fromYmd(2013, 5, 20);
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET DATA_DOK_ORG = ?, DATA_WPLYWU = ?, DATA_BIEZACA = ?, DATA_OKRESU = ? WHERE ID_TRANSAKCJI = ?"),
              {issued, received, current, Date::fromYmd(2013, 6, 2), m_transaction});
    db().exec(QStringLiteral("UPDATE QJ_VAT SET DATA_OKRESU = ? WHERE ID_NAG_DOK = ?"), {Date::fromYmd(2013, 8, 2), ids[4]});
    const struct {
        const char *name;
        int postingOption, periodOption, vatOption;
        bool purchase;
        int posting, period, vatPeriod;
    } cases[] = {
        {"given", 0, 0, 0, false, Date::fromYmd(2013, 7, 20), kJuly, Date::fromYmd(2013, 7, 2)},
        {"sale: issued", 1, 1, 1, false, issued, Date::fromYmd(2013, 3, 1), Date::fromYmd(2013, 3, 2)},
        {"purchase: received", 1, 1, 2, true, received, Date::fromYmd(2013, 4, 1), Date::fromYmd(2013, 4, 2)},
        {"current date, staged period", 2, 2, 1, false, current, Date::fromYmd(2013, 6, 1), Date::fromYmd(2013, 5, 2)},
        {"VAT period of the row", 0, 0, 3, false, Date::fromYmd(2013, 7, 20), kJuly, Date::fromYmd(2013, 8, 2)},
    };
    int next = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = ids[next++];
        const qint64 single = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Jeden"), 81600, 1}).value(0, 0).toLongLong();
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_TRANSAKCJI = ? WHERE ID_NAG_DOK = ?"), {single, id});
        if (c.purchase)
            db().exec(QStringLiteral("UPDATE QJ_VAT SET TYP_REJESTRU = 'Z' WHERE ID_NAG_DOK = ?"), {id});
        TransferOptions o = defaultOptions();
        o.postingDateOption = c.postingOption;
        o.periodOption = c.periodOption;
        o.vatPeriodOption = c.vatOption;
        const qint64 history = transferAll(single, o);
        const auto row = db().select(QStringLiteral("SELECT N.DATA_KSIEG, N.DATA_OKRESU, MIN(V.DATA_OKRESU), MAX(V.DATA_OKRESU) FROM NAG_DOK N "
                                                    "JOIN VAT V ON V.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO = ? "
                                                    "GROUP BY N.DATA_KSIEG, N.DATA_OKRESU"),
                                     {history});
        ASSERT_EQ(row.size(), 1) << logRows().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(row.value(0, 0).toInt(), c.posting);
        EXPECT_EQ(row.value(0, 1).toInt(), c.period);
        EXPECT_EQ(row.value(0, 2).toInt(), c.vatPeriod);
        EXPECT_EQ(row.value(0, 3).toInt(), c.vatPeriod);
    }
}

// A period closed in the year, or outside it, keeps the document out.
TEST_F(LedgerTransferTest, ADocumentForAClosedPeriodStaysStaged)
{
    db().exec(QStringLiteral("UPDATE LATA_OBROTOWE SET ZAMKNIETY_OKRES = ? WHERE ID_LATA_OBROT = 1"), {Date::fromYmd(2013, 6, 1)});
    const QList<qint64> ids = stagedIds(m_transaction);
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET DATA_OKRESU = ? WHERE ID_NAG_DOK = ?"), {Date::fromYmd(2013, 6, 2), ids[0]});
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET DATA_OKRESU = ? WHERE ID_NAG_DOK = ?"), {Date::fromYmd(2014, 1, 2), ids[1]});
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET DATA_OKRESU = NULL WHERE ID_NAG_DOK = ?"), {ids[2]});
    TransferOptions o = defaultOptions();
    o.periodOption = 2;
    transferAll(m_transaction, o);
    EXPECT_EQ(stagedIds(m_transaction), (QList<qint64>{ids[0], ids[1], ids[2]}));
    const QStringList log = logRows();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(": Okres 06.2013 jest zamknięty."))) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(QStringLiteral(": Okres 01.2014 leży poza bieżącym rokiem obrotowym."))) << log[1].toStdString();
    EXPECT_TRUE(log[2].endsWith(QStringLiteral(": Nie ustalono okresu dokumentu."))) << log[2].toStdString();
}

// The preparation finds the transaction's source, or the firm's default one.
TEST_F(LedgerTransferTest, ThePreparationTellsTheSourceAndWhereContractorsComeFrom)
{
    auto prepare = [this] {
        const auto row = db().call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"), {m_transaction, 1, 1, 0, 0, 0, 1, QStringLiteral("ADM")});
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(row.value(0, 0).toString(), row.value(0, 1).toString(), row.value(0, 2).toString(), row.value(0, 3).toString(),
                 row.value(0, 4).toString());
    };
    EXPECT_EQ(prepare(), QStringLiteral("%1 1  0 1").arg(m_source));
    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET ID_QJ_ZRDANYCH = 0, KONTEKST = 31 WHERE ID_TRANSAKCJI = ?"), {m_transaction});
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0"));
    EXPECT_EQ(prepare(), QStringLiteral("0 2  31 0"));
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 1 WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    EXPECT_EQ(prepare(), QStringLiteral("%1 3 Sprzedaż z pliku 31 1").arg(m_source));
    // The DOS program's files bring their own contractors, whatever source they are linked with.
    const qint64 shared = scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong();
    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET ID_QJ_ZRDANYCH = ?, KONTEKST = 20 WHERE ID_TRANSAKCJI = ?"), {shared, m_transaction});
    EXPECT_EQ(prepare(), QStringLiteral("%1 1  20 1").arg(shared));
    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET KONTEKST = 0 WHERE ID_TRANSAKCJI = ?"), {m_transaction});
    EXPECT_EQ(prepare(), QStringLiteral("%1 1  0 0").arg(shared));
    EXPECT_THROW(db().call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"), {m_transaction + 100, 1, 1, 0, 0, 0, 1, QStringLiteral("ADM")}),
                 platform::sql::SqlError);
}

// An opening balance replaces the one in its currency once, is written as an
// opening-balance document in the year's first month without VAT, and the
// first month's turnovers are rebuilt from every document of that month.
TEST_F(LedgerTransferTest, AnOpeningBalanceReplacesTheOldOneAndRebuildsTheFirstMonth)
{
    const int january = Date::fromYmd(2013, 1, 1);
    const qint64 old = db().insertReturningId(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, CZY_RK, SYM_WALUTY, NR_DOK_ORG) "
                                                             "VALUES (1, 1, ?, 10, 'PLN', 'BO stary') RETURNING ID_NAG_DOK"),
                                              {january});
    db().exec(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN, KWOTA_WN, KWOTA_MA) VALUES (?, '100', 999, 0)"), {old});
    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET KONTEKST = 31 WHERE ID_TRANSAKCJI = ?"), {m_transaction});
    const QList<qint64> ids = stagedIds(m_transaction);
    db().exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK NOT IN (?, ?)"), {ids[0], ids[1]});
    const QStringList first = lines(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"), ids[0]);

    TransferOptions o = defaultOptions();
    o.settlements = false;
    o.deleteOpeningBalance = true;
    const qint64 history = transferAll(m_transaction, o);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_NAG_DOK = ?"), {old}).toInt(), 0);
    const auto balance = db().select(QStringLiteral("SELECT ID_NAG_DOK, CZY_RK, DATA_OKRESU FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? ORDER BY ID_NAG_DOK"),
                                     {history});
    ASSERT_EQ(balance.size(), 2);
    EXPECT_EQ(balance.value(0, 1).toInt(), 10);
    EXPECT_EQ(balance.value(1, 1).toInt(), 10);
    EXPECT_EQ(balance.value(0, 2).toInt(), january);
    EXPECT_EQ(lines(QStringLiteral("POZ_DOK"), QStringLiteral("ID_NAG_DOK"), balance.value(0, 0).toLongLong()), first);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT WHERE ID_NAG_DOK IN (?, ?)"), {balance.value(0, 0), balance.value(1, 0)}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK WHERE ID_NAG_DOK_F IN (?, ?)"), {balance.value(0, 0), balance.value(1, 0)}).toInt(), 0);
    // The first month's turnovers equal its documents' postings, the old balance gone.
    expectJanuaryTurnoversOfItsDocuments();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM OBROTY_I_SALDA WHERE DATA_OKRESU = ? AND NR_KONTA = '100'"), {january}).toInt(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_POZYCJA WHERE DATA_OKRESU = ? AND KONTO = '100'"), {january}).toInt() > 0 ? 1 : 0);
}

// The window: the periods it offers, its refusals and the whole road through
// "Wykonaj" with the history row, the activity log and the import log.
TEST_F(LedgerTransferTest, TheWindowOffersOpenPeriodsAndRunsTheTransfer)
{
    {
        LedgerTransferWindow window(m_transaction, QStringLiteral("2013-07-31 10:00"), QStringLiteral("Sprzedaż lipiec"), 1,
                                    lusor1::windowServices());
        ASSERT_TRUE(window.isUsable());
        // Twelve months offered; the closing balance, last of the allowed periods, never.
        EXPECT_EQ(window.periodList()->count(), 12);
        // July documents propose July and their latest date, not the working date.
        ASSERT_NE(vessa::DANE_DATA_OKRESU, kJuly);
        EXPECT_EQ(window.periodList()->currentData().toInt(), kJuly);
        EXPECT_EQ(window.vatPeriodList()->currentData().toInt(), kJuly);
        EXPECT_EQ(lusor1::dayOf(window.postingDateEdit()),
                  scalar(QStringLiteral("SELECT MAX(DATA_DOK_ORG) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {m_transaction}).toInt());
        // The source's schema posts its documents, so the schema's choices are not offered.
        EXPECT_TRUE(window.settlementsBox()->isChecked());
        EXPECT_EQ(window.postingDateGroup()->checkedId(), 2);
        EXPECT_FALSE(window.periodList()->isEnabled());
        window.periodGroup()->button(0)->click();
        EXPECT_TRUE(window.periodList()->isEnabled());
        EXPECT_EQ(window.orderList()->currentText(), QStringLiteral("data, numer, id dokumentu"));
        // Cancelling the question leaves everything as it was.
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 2);
        window.executeClicked();
        EXPECT_EQ(window.result(), 0);
        EXPECT_EQ(staged(m_transaction), 8);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO WHERE NAZWA = 'Sprzedaż lipiec'")).toInt(), 0);
    }
    // Every period closed but the last one: nothing can be chosen.
    db().exec(QStringLiteral("UPDATE LATA_OBROTOWE SET ZAMKNIETY_OKRES = ? WHERE ID_LATA_OBROT = 1"), {Date::fromYmd(2013, 12, 1)});
    {
        dialogs().expectMessage(QStringLiteral("Wszystkie okresy w bieżącym roku|obrotowym są zamknięte."));
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        EXPECT_FALSE(window.isUsable());
    }
    db().exec(QStringLiteral("UPDATE LATA_OBROTOWE SET ZAMKNIETY_OKRES = 0 WHERE ID_LATA_OBROT = 1"));
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {stagedIds(m_transaction)[0]});
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        window.periodGroup()->button(0)->click();
        window.periodList()->setCurrentIndex(window.periodList()->findData(kJuly));
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 7 dokumentów, odrzucono 1."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 7);
    EXPECT_EQ(staged(m_transaction), 1);
    ASSERT_EQ(m_logShown.size(), 1);
    EXPECT_TRUE(m_logShown[0].endsWith(QStringLiteral("Konto 701 (Ma) nie istnieje w planie kont.")));
    EXPECT_TRUE(logRows().isEmpty());
    const qint64 history = scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJA_INFO) FROM TRANSAKCJA_INFO WHERE NAZWA = 'Sprzedaż lipiec'")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? AND DATA_OKRESU = ?"), {history, kJuly}).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPIS FROM LOG_OPERACJI WHERE ID_OBIEKTU = ? AND KATEGORIA = 'DOK'"), {history}).toString(),
              QStringLiteral("Sprzedaż lipiec, kontekst: 0"));
}

// The log of a transfer with refusals, as the user opens it: its list keeps
// the order of the run (its key), so digits find a row by that key, letters
// are dropped without a word, and nothing typed stops the program on either
// engine; the run's rows are cleared after it as ever.
TEST_F(LedgerTransferTest, TypingInTheLogOfRefusalsSaysNothing)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    for (const qint64 id : {ids[1], ids[5]})
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {id});
    bool viewed = false;
    LedgerTransferWindow::setLogViewer([&](lusor1::ImportLogWindow &window) {
        viewed = true;
        platform::ui::BrowseList *list = window.logList();
        ASSERT_EQ(list->model()->rowCount(), 2);
        const QString firstKey = QString::number(list->browseModel()->idAt(0));
        const struct {
            QString typed;
            int row; // -1: wherever the text leads
            QString kept;
        } cases[] = {{QStringLiteral("BP"), 1, QString()},
                     {QStringLiteral("Łą"), 1, QString()},
                     {firstKey, 0, firstKey},
                     {QStringLiteral("31-07-2013"), -1, QStringLiteral("31-07-2013")}};
        const qsizetype shownBefore = dialogs().shown().size();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            QTest::keyClick(list, Qt::Key_End); // another key starts a new search
            list->setCurrentRowNumber(1);
            testsupport::typeKeys(list, c.typed);
            QCoreApplication::processEvents();
            EXPECT_EQ(dialogs().shown().size(), shownBefore) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
            if (c.row >= 0)
                EXPECT_EQ(list->currentRowNumber(), c.row);
            EXPECT_EQ(list->locatorText(), c.kept);
        }
    });
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 6 dokumentów, odrzucono 2."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    EXPECT_TRUE(viewed);
    EXPECT_EQ(dialogs().shown().size(), 2) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(staged(m_transaction), 2);
}

// Two programs on one transaction: while one transfers it, the other's
// transfer, its deletion of the transaction and a posting run into it are
// refused whole before they change anything, each with the reason. Every
// invoice reaches the ledger once, with all its lines and register rows, and
// each user is told what happened.
TEST_F(LedgerTransferTest, WhileOneProgramTransfersATransactionNoOtherWorksOnIt)
{
    const auto stagedRows = [&](const char *table) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 X JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = X.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?")
                          .arg(QLatin1String(table)),
                      {m_transaction})
            .toInt();
    };
    const int lines = stagedRows("QJ_POZ_DOK"), vat = stagedRows("QJ_VAT");
    const int ledgerLines = scalar(QStringLiteral("SELECT COUNT(*) FROM POZ_DOK")).toInt();
    const int ledgerVat = scalar(QStringLiteral("SELECT COUNT(*) FROM VAT")).toInt();
    const QString question = QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?");
    const QString busy = QStringLiteral("Z tą transakcją pracuje teraz inny użytkownik albo inne okno programu: dekretuje do niej "
                                        "dokumenty, przenosi ją do księgi albo ją usuwa. Nic nie zostało zmienione; spróbuj ponownie, gdy skończy.");
    const auto other = server::openDatabase(db().info().toUrl());
    const auto historyRows = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO WHERE NAZWA = 'Sprzedaż lipiec'")).toInt(); };
    bool otherTried = false;
    LedgerTransferWindow::setLoopRunner([&](LedgerTransfer &transfer) {
        for (int i = 0; i < 3; ++i)
            transfer.step();
        platform::sql::Database::setCurrent(other.get());
        {
            LedgerTransferWindow second(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
            ASSERT_TRUE(second.isUsable());
            dialogs().expectMessage(question, 1);
            dialogs().expectMessage(busy);
            second.executeClicked();
            EXPECT_EQ(second.result(), 0);
            EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        }
        dialogs().expectMessage(QStringLiteral("Nie udało się usunąć transakcji.|") + busy);
        EXPECT_FALSE(lusor1::ImportHub::deleteTransaction(m_transaction));
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        lusor1::PostingRunSetup posting;
        posting.transaction = m_transaction;
        posting.procedure = QStringLiteral("ZQ_BEZ_ZNACZENIA");
        try {
            lusor1::PostingRun run(*other, posting);
            ADD_FAILURE() << "a posting run took the transaction being transferred";
        } catch (const platform::sql::SqlError &e) {
            EXPECT_EQ(e.text(), busy);
        }
        platform::sql::Database::setCurrent(&db());
        otherTried = true;
        while (transfer.step()) {
        }
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 8 dokumentów, odrzucono 0."));
    });
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        window.periodGroup()->button(0)->click();
        window.periodList()->setCurrentIndex(window.periodList()->findData(kJuly));
        dialogs().expectMessage(question, 1);
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    ASSERT_TRUE(otherTried);
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 8);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM POZ_DOK")).toInt(), ledgerLines + lines);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT")).toInt(), ledgerVat + vat);
    EXPECT_EQ(historyRows(), 1) << "the refused transfer recorded one of its own";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT N.NR_DOK_ORG) FROM NAG_DOK N JOIN TRANSAKCJA_INFO I "
                                    "ON I.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO WHERE I.NAZWA = 'Sprzedaż lipiec'"))
                  .toInt(),
              8);
    EXPECT_FALSE(transactionExists(m_transaction));
}

// Runs that take documents of a transaction which another run moved
// meanwhile, as two runs of one transaction do once a claim is lost, or
// which another user deleted with "Usuń": the later run counts them apart
// and tells each kind as what it was, never as a write error, a refusal or a
// row of its log, and each document reaches the ledger once with all its
// lines and VAT rows. The groups and the documents one by one (a group with
// a document the ledger refuses goes again so) count alike.
TEST_F(LedgerTransferTest, DocumentsAnotherRunMovedOrDeletedAreCountedApart)
{
    rejectBadLines();
    const auto other = server::openDatabase(db().info().toUrl());
    const struct {
        const char *road;
        int offset;
        bool refusedLine;
        int deleted; // of the documents after the three moved
    } cases[] = {{"a group", 0, false, 0}, {"one by one", 8, true, 0}, {"a group, two deleted", 16, false, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        const qint64 transaction = c.offset == 0 ? m_transaction : stage(8, c.offset);
        const QList<qint64> ids = stagedIds(transaction);
        if (c.refusedLine)
            db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) "
                                     "FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?)"),
                      {ids.last()});
        QMap<QString, QString> expected = ledgerRows();
        expected.insert(stagedRows(transaction));
        const TransferSetup setup = setupFor(transaction);

        LedgerTransfer transfer(db(), setup);
        ASSERT_EQ(transfer.load(), 8);
        // Another run of the same transaction moves three of them before this one's first unit.
        {
            LedgerTransfer first(*other, setup);
            ASSERT_EQ(first.load(), 8);
            for (int i = 0; i < 3; ++i)
                first.step();
            first.abort();
            first.finish();
            EXPECT_EQ(told(first, *other), (RunTold{3, 0, 0, 5, {}}));
        }
        // Another user deletes documents that this run has listed.
        for (int i = 0; i < c.deleted; ++i) {
            expected.remove(scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[3 + i]}).toString().trimmed());
            other->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[3 + i]});
        }
        while (transfer.step()) {
        }
        transfer.finish();

        const QString number = scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids.last()}).toString().trimmed();
        const QString writeError = number + QStringLiteral(": Błąd zapisu dokumentu: ");
        const RunTold expectedTold = c.refusedLine ? RunTold{4, 1, 3, 0, {writeError}} : RunTold{5 - c.deleted, 0, 3, 0, {}, c.deleted};
        RunTold result = told(transfer, db());
        for (QString &row : result.log)
            if (row.startsWith(writeError) && row.contains(QStringLiteral("Pozycja odrzucona")))
                row = writeError;
        EXPECT_EQ(result, expectedTold);
        QString deleted;
        if (c.deleted > 0)
            deleted = QStringLiteral("|Dokumentów usuniętych w tym czasie przez innego użytkownika: %1.").arg(c.deleted);
        EXPECT_EQ(transfer.endMessage(QStringLiteral("Proces importu dokumentów")),
                  QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono %1, odrzucono %2.|"
                                 "Dokumentów przeniesionych w tym czasie przez innego użytkownika: 3.%3")
                      .arg(lusor1::documentCount(expectedTold.transferred))
                      .arg(expectedTold.refused)
                      .arg(deleted));
        if (c.refusedLine)
            expected.remove(number);
        EXPECT_EQ(listed(ledgerRows()), listed(expected));
        EXPECT_EQ(doubledInLedger(), 0);
        EXPECT_EQ(transactionExists(transaction), c.refusedLine);
    }
}

// A transfer whose unit of work is open while another transfer starts: of
// the same transaction (a lost claim), with or without source documents, or
// of another that holds the same source documents (posted twice from one
// buffer). The other run waits for the unit on PostgreSQL, as SQLite lets one
// writer in at a time; then it finds the documents moved, or their source
// documents in the ledger, and puts the rest in. Each document reaches the
// ledger once, whole, and the first tells those the other moved before its
// end as moved, not as left.
TEST_F(LedgerTransferTest, ATransferBesideAnotherOnesOpenUnitPutsEachDocumentInOnce)
{
    const QString alreadyPosted = QStringLiteral(": Dokument źródłowy jest już zaksięgowany.");
    const struct {
        const char *beside;
        bool sameTransaction;
        bool sourceDocuments;
    } cases[] = {{"the same transaction", true, true},
                 {"the same transaction of documents without a source document", true, false},
                 {"another transaction of the same documents", false, true}};
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.beside);
        const qint64 first = stage(60, offset);
        const qint64 second = c.sameTransaction ? first : stage(60, offset);
        offset += 60;
        if (!c.sourceDocuments)
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = 0 WHERE ID_TRANSAKCJI = ?"), {first});
        QMap<QString, QString> expected = ledgerRows();
        expected.insert(stagedRows(first));
        const TransferSetup firstSetup = setupFor(first), secondSetup = setupFor(second);

        LedgerTransfer transfer(db(), firstSetup);
        ASSERT_EQ(transfer.load(), 60);
        RunTold besideTold = transferBeside(transfer, secondSetup);

        // On PostgreSQL the first run ends after the other moved the rest of its documents.
        const bool movedBeforeTheEnd = c.sameTransaction && onPostgres();
        EXPECT_EQ(told(transfer, db()), (RunTold{50, 0, movedBeforeTheEnd ? 10 : 0, movedBeforeTheEnd ? 0 : 10, {}}));
        // The documents refused are those that stay, each for its source document.
        QStringList refusals;
        for (const qint64 id : stagedIds(second))
            refusals << scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {id}).toString().trimmed() + alreadyPosted;
        refusals.sort();
        besideTold.log.sort();
        EXPECT_EQ(besideTold, (c.sameTransaction ? RunTold{10, 0, 50, 0, {}} : RunTold{10, 50, 0, 0, refusals}));
        EXPECT_EQ(listed(ledgerRows()), listed(expected));
        EXPECT_EQ(doubledInLedger(), 0);
        EXPECT_EQ(staged(second), c.sameTransaction ? 0 : 50);
    }
}

// A run finds its transaction gone at its next unit of work (another deleted
// it, or finished it and removed it): it stops there and says so, with what
// it did, and writes nothing, neither into the ledger nor into the log.
TEST_F(LedgerTransferTest, ATransferStopsWhereItsTransactionIsGone)
{
    const int history = scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO")).toInt();
    LedgerTransfer transfer(db(), setupFor(m_transaction));
    ASSERT_EQ(transfer.load(), 8);
    const auto other = server::openDatabase(db().info().toUrl());
    other->exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {m_transaction});
    while (transfer.step()) {
    }
    transfer.finish();
    EXPECT_EQ(told(transfer, db()), (RunTold{0, 0, 0, 8, {}}));
    EXPECT_EQ(transfer.endMessage(QStringLiteral("Proces importu dokumentów")),
              QStringLiteral("Proces importu dokumentów przerwano.|Transakcji o id %1 już nie ma: usunął ją w tym czasie inny użytkownik "
                             "albo inne okno programu.|Przeniesiono 0 dokumentów, odrzucono 0, pozostawiono 8.")
                  .arg(m_transaction));
    EXPECT_EQ(ledgerCount(), m_ledgerBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO")).toInt(), history);
    EXPECT_TRUE(logRows().isEmpty());
}

// The deletion of a transaction while a transfer's unit of work on it is
// open (its claim lost): the deletion waits for the unit, whose documents
// reach the ledger whole, deletes what stays and tells the user so. A
// transaction gone already is told as such.
TEST_F(LedgerTransferTest, ADeletionWaitsForTheTransfersOpenUnitAndTellsWhatItDeleted)
{
    const qint64 transaction = stage(60, 8);
    QMap<QString, QString> expected = ledgerRows();
    const QMap<QString, QString> stagedBefore = stagedRows(transaction);
    LedgerTransfer transfer(db(), setupFor(transaction));
    ASSERT_EQ(transfer.load(), 60);
    dialogs().expectMessage(QStringLiteral("Usunięto transakcję z dokumentami, które w niej zostały: 10.|Dokumentów przeniesionych w tym "
                                           "czasie do księgi przez innego użytkownika: 50."));
    bool deleted = false;
    besideAnOpenUnit(
        transfer, [&] { deleted = lusor1::ImportHub::deleteTransaction(transaction); },
        [&] {
            // The deletion has counted what it was asked to delete and holds its claim.
            return platform::sql::WorkLock::claimed(db(), platform::sql::WorkSubject::Transaction, transaction);
        });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(transfer.transferred(), 50);
    EXPECT_FALSE(transactionExists(transaction));
    const QMap<QString, QString> ledger = ledgerRows();
    EXPECT_EQ(ledger.size(), expected.size() + 50);
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
        if (!expected.contains(it.key())) {
            EXPECT_EQ(it.value(), stagedBefore.value(it.key())) << it.key().toStdString();
        }
    }
    EXPECT_EQ(doubledInLedger(), 0);

    dialogs().expectMessage(QStringLiteral("Transakcji o id %1 już nie ma: inny użytkownik albo inne okno programu przeniósł z niej do księgi "
                                           "dokumentów: 50, a pozostałe dokumenty (10) usunął razem z nią.")
                                .arg(transaction));
    EXPECT_FALSE(lusor1::ImportHub::deleteTransaction(transaction));
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
}

// "Usuń transakcję" in the import window while another user works on the
// transaction during the question: what went to the ledger and what was
// deleted meanwhile are told apart from what the deletion took, and a
// transaction gone by the answer is told by what became of it.
TEST_F(LedgerTransferTest, TheDeletionTellsWhatBecameOfTheTransactionMeanwhile)
{
    struct Case {
        const char *name;
        int transferredMeanwhile; // -1: deleted by the other user
        int removedRowsMeanwhile;
        QString told;
        platform::ui::MessageKind kind;
    };
    const QList<Case> cases{
        {"part transferred", 5, 0, QStringLiteral("Usunięto transakcję z dokumentami, które w niej zostały: 3.|Dokumentów przeniesionych w tym "
                                                  "czasie do księgi przez innego użytkownika: 5."),
         platform::ui::MessageKind::Information},
        {"part transferred, one deleted", 5, 1,
         QStringLiteral("Usunięto transakcję z dokumentami, które w niej zostały: 2.|Dokumentów przeniesionych w tym czasie do księgi przez "
                        "innego użytkownika: 5.|Dokumentów usuniętych w tym czasie przez innego użytkownika: 1."),
         platform::ui::MessageKind::Information},
        {"all transferred", 8, 0,
         QStringLiteral("Transakcji o id %1 już nie ma: w tym czasie inny użytkownik albo inne okno programu przeniósł ją do księgi "
                        "(dokumentów z niej w księdze: 8)."),
         platform::ui::MessageKind::Warning},
        {"deleted", -1, 0, QStringLiteral("Transakcji o id %1 już nie ma: usunął ją w tym czasie inny użytkownik albo inne okno programu."),
         platform::ui::MessageKind::Warning},
    };
    int offset = 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 transaction = stage(8, offset += 8);
        const int ledger = ledgerCount();
        ImportHubWindow window(false, lusor1::windowServices());
        ASSERT_TRUE(choose(window, transaction));
        dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 1, [&] {
            const auto other = server::openDatabase(db().info().toUrl());
            if (c.transferredMeanwhile < 0) {
                other->exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction});
                return;
            }
            if (c.removedRowsMeanwhile > 0)
                other->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {stagedIds(transaction).constLast()});
            LedgerTransfer transfer(db(), setupFor(transaction));
            transfer.load();
            for (int i = 0; i < c.transferredMeanwhile && transfer.step(); ++i) {
            }
            transfer.abort();
            transfer.finish();
            ASSERT_EQ(transfer.transferred(), c.transferredMeanwhile);
        });
        dialogs().expectMessage(c.told.contains(QStringLiteral("%1")) ? c.told.arg(transaction) : c.told);
        window.deleteTransactionClicked();
        ASSERT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, c.kind);
        EXPECT_FALSE(transactionExists(transaction));
        EXPECT_EQ(ledgerCount(), ledger + qMax(0, c.transferredMeanwhile));
    }
}

// The program's own connection ended by the server (an administrator, the
// idle sessions' time limit): the step that meets it is told in Polish in a
// warning, never in the stop window, and the next step works on a new one.
TEST_F(LedgerTransferTest, AConnectionTheServerEndedIsToldAndOpenedAgain)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's connection is the program's own open file";
    for (const bool idleTimeout : {false, true}) {
        SCOPED_TRACE(idleTimeout ? "idle_session_timeout" : "pg_terminate_backend");
        const qint64 transaction = stage(2, idleTimeout ? 8 : 16);
        ImportHubWindow window(false, lusor1::windowServices());
        ASSERT_TRUE(choose(window, transaction));
        const qint64 pid = scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
        const auto other = server::openDatabase(db().info().toUrl());
        if (idleTimeout)
            db().exec(QStringLiteral("SET idle_session_timeout = 100"));
        else
            other->exec(QStringLiteral("SELECT pg_catalog.pg_terminate_backend(?)"), {pid});
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return other->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE pid = ?"), {pid}).toInt() == 0; }))
            << "the server did not end the connection";

        dialogs().expectMessage(platform::sql::connectionEndedText());
        window.deleteTransactionClicked();
        ASSERT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        EXPECT_FALSE(dialogs().shown().last().message.text.contains(QStringLiteral("Czy zakończyć")));
        EXPECT_TRUE(transactionExists(transaction));

        dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 1);
        window.deleteTransactionClicked();
        ASSERT_EQ(dialogs().pendingCount(), 0);
        EXPECT_FALSE(transactionExists(transaction));
        EXPECT_NE(scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong(), pid);
    }
}

// A run whose claim is lost with its connection (ended by the server's
// administrator, an idle timeout or a cut network) notices before its next
// unit of work and stops there, saying so with what it did; the rest waits
// for the next transfer, which another user may start at once.
TEST_F(LedgerTransferTest, ARunWhoseClaimIsLostStopsBeforeItsNextUnit)
{
    if (!onPostgres())
        GTEST_SKIP() << "on SQLite a claim is a lock of the program's own open file";
    const qint64 transaction = stage(60, 8);
    QMap<QString, QString> expected = ledgerRows();
    expected.insert(stagedRows(transaction));
    LedgerTransferWindow::setLoopRunner([&](LedgerTransfer &transfer) {
        for (int i = 0; i < LedgerTransfer::kGroup; ++i)
            transfer.step();
        const auto claims = db().select(QStringLiteral("SELECT pid FROM pg_catalog.pg_stat_activity WHERE application_name = 'zq-telvo' "
                                                       "AND datname = pg_catalog.current_database() AND pid <> pg_catalog.pg_backend_pid()"));
        ASSERT_EQ(claims.size(), 1);
        const qint64 claim = claims.value(0, 0).toLongLong();
        db().exec(QStringLiteral("SELECT pg_catalog.pg_terminate_backend(?)"), {claim});
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE pid = ?"), {claim}).toInt() == 0; }))
            << "the server did not end the claim's connection";
        while (transfer.step()) {
        }
    });
    transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów przerwano.|") + lusor1::claimLostText()
                                              + QStringLiteral("|Przeniesiono 50 dokumentów, odrzucono 0, pozostawiono 10."));
    EXPECT_EQ(staged(transaction), 10);

    LedgerTransferWindow::setLoopRunner([](LedgerTransfer &transfer) {
        while (transfer.step()) {
        }
    });
    transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 10 dokumentów, odrzucono 0."));
    EXPECT_FALSE(transactionExists(transaction));
    EXPECT_EQ(listed(ledgerRows()), listed(expected));
}

// Two users transfer two transactions at once: each is shown the refusals
// of its own transfer, neither's start nor end clears the other's, and the
// rows an import wrote, which belong to no transfer, stay the firm's log.
TEST_F(LedgerTransferTest, EachTransferShowsAndClearsItsOwnLog)
{
    const qint64 second = stage(8, 8);
    const QList<qint64> firstIds = stagedIds(m_transaction), secondIds = stagedIds(second);
    const auto number = [&](qint64 id) {
        return scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {id}).toString().trimmed();
    };
    // Told as soon as the first transfer lists its documents.
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_TYPU_DOK = 'XX' WHERE ID_NAG_DOK = ?"), {firstIds[0]});
    for (const qint64 id : {firstIds[1], secondIds[2]})
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {id});
    db().exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES ('FV/9', 'Z importu pliku', 1)"));
    const QString unknownAccount = QStringLiteral(": Konto 701 (Ma) nie istnieje w planie kont.");
    const QString question = QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?");

    const auto other = server::openDatabase(db().info().toUrl());
    QList<QStringList> shown;
    LedgerTransferWindow::setLogViewer([&](lusor1::ImportLogWindow &window) { shown << testsupport::shownLog(window); });
    bool secondDone = false;
    LedgerTransferWindow::setLoopRunner([&](LedgerTransfer &transfer) {
        if (!secondDone) {
            secondDone = true;
            for (int i = 0; i < 3; ++i)
                transfer.step();
            platform::sql::Database::setCurrent(other.get());
            {
                LedgerTransferWindow window(second, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
                dialogs().expectMessage(question, 1);
                dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 7 dokumentów, odrzucono 1."));
                window.executeClicked();
            }
            platform::sql::Database::setCurrent(&db());
            dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 6 dokumentów, odrzucono 1.|"
                                                   "Pominięto dokumenty o typie nieznanym w firmie: 1."));
        }
        while (transfer.step()) {
        }
    });
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(question, 1);
        window.executeClicked();
    }
    ASSERT_TRUE(secondDone);
    EXPECT_EQ(shown, (QList<QStringList>{{number(secondIds[2]) + unknownAccount},
                                         {number(firstIds[0]) + QStringLiteral(": Typ dokumentu „XX” nie istnieje w firmie: dokument nie został przeniesiony."),
                                          number(firstIds[1]) + unknownAccount}}));
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("FV/9: Z importu pliku")});
    lusor1::ImportLogWindow firmLog(lusor1::windowServices());
    EXPECT_EQ(testsupport::shownLog(firmLog), QStringList{QStringLiteral("FV/9: Z importu pliku")});
}

// The claim is let go before the end of the transfer is told: another user
// who tries meanwhile is not refused as busy but told, in a warning, that
// the transaction the transfer emptied is gone.
TEST_F(LedgerTransferTest, TheClaimIsLetGoBeforeTheEndIsTold)
{
    const QString question = QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?");
    const auto other = server::openDatabase(db().info().toUrl());
    LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
    platform::sql::Database::setCurrent(other.get());
    LedgerTransferWindow second(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
    platform::sql::Database::setCurrent(&db());
    window.periodGroup()->button(0)->click();
    window.periodList()->setCurrentIndex(window.periodList()->findData(kJuly));
    bool tried = false;
    dialogs().expectMessage(question, 1);
    dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 8 dokumentów, odrzucono 0."), 1, [&] {
        platform::sql::Database::setCurrent(other.get());
        dialogs().expectMessage(question, 1);
        dialogs().expectMessage(QStringLiteral("Transakcji o id %1 już nie ma: w tym czasie inny użytkownik albo inne okno programu przeniósł "
                                               "ją do księgi (dokumentów z niej w księdze: 8).")
                                    .arg(m_transaction));
        second.executeClicked();
        EXPECT_EQ(second.result(), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        platform::sql::Database::setCurrent(&db());
        tried = true;
    });
    window.executeClicked();
    EXPECT_TRUE(tried);
    EXPECT_EQ(window.result(), 1);
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 8);
}

// A claim the server has no connection for (a limit on the role's
// connections) is told in a warning, not in the window that offers to end
// the program, by the transfer and by the deletion alike; nothing changes.
TEST_F(LedgerTransferTest, AClaimTheServerHasNoConnectionForIsAWarning)
{
    if (!onPostgres())
        GTEST_SKIP() << "on SQLite a claim takes no connection";
    useSecondUser(true, {QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 1")});
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1);
        dialogs().expectMessage(QStringLiteral("serwer bazy danych nie przyjmuje więcej połączeń"));
        window.executeClicked();
        EXPECT_EQ(window.result(), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    }
    dialogs().expectMessage(QStringLiteral("Nie udało się usunąć transakcji.|Nie można zająć tej pracy dla programu: serwer bazy danych "
                                           "nie przyjmuje więcej połączeń"));
    EXPECT_FALSE(lusor1::ImportHub::deleteTransaction(m_transaction));
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(staged(m_transaction), 8);
    EXPECT_EQ(ledgerCount(), m_ledgerBefore);
}

// Documents the user saw in the transaction that another user deleted
// before the transfer read them are told as that user's work, all of them
// or some: the run's end says what it did and what went meanwhile.
TEST_F(LedgerTransferTest, DocumentsDeletedBeforeTheTransferReadThemAreTold)
{
    const struct {
        const char *name;
        int deleted;
        QString told;
    } cases[] = {
        {"all", 8,
         QStringLiteral("Proces importu dokumentów zakończył się.|Nie przeniesiono żadnego dokumentu.|"
                        "Dokumentów usuniętych w tym czasie przez innego użytkownika: 8.")},
        {"some", 3,
         QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 5 dokumentów, odrzucono 0.|"
                        "Dokumentów usuniętych w tym czasie przez innego użytkownika: 3.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 transaction = stage(8, 8);
        const int ledger = ledgerCount();
        LedgerTransferWindow window(transaction, QString(), QStringLiteral("Sprzedaż lipiec"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"), 1, [&] {
            const auto other = server::openDatabase(db().info().toUrl());
            for (const qint64 id : stagedIds(transaction).mid(0, c.deleted))
                other->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {id});
        });
        dialogs().expectMessage(c.told);
        window.executeClicked();
        EXPECT_EQ(dialogs().shown().last().message.text, c.told);
        EXPECT_EQ(window.result(), 1);
        EXPECT_EQ(ledgerCount(), ledger + 8 - c.deleted);
        EXPECT_FALSE(transactionExists(transaction));
    }
}

// "Usuń" of a document that another user's work took out of the transaction
// after the list was read tells what became of it, and the list is read again.
TEST_F(LedgerTransferTest, UsunOfADocumentAnotherUserTookTellsWhatBecameOfIt)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    const QString deletedNumber = scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[0]}).toString().trimmed();
    const QString movedNumber = scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[1]}).toString().trimmed();
    ImportHubWindow window(false, lusor1::windowServices());
    ASSERT_TRUE(choose(window, m_transaction));
    const QAbstractItemModel *listed = window.documentList()->model();
    const auto rowOf = [&](const QString &number) {
        for (int row = 0; row < listed->rowCount(); ++row)
            if (listed->index(row, 0).data().toString().trimmed() == number)
                return row;
        return -1;
    };
    ASSERT_EQ(listed->rowCount(), 8);

    window.documentList()->setCurrentRowNumber(rowOf(deletedNumber));
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybrany dokument?"), 1, [&] {
        server::openDatabase(db().info().toUrl())->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[0]});
    });
    dialogs().expectMessage(
        QStringLiteral("Dokumentu %1 nie ma już w transakcji: usunął go w tym czasie inny użytkownik albo inne okno programu.").arg(deletedNumber));
    window.deleteRowClicked(lusor1::HubList::Documents);
    EXPECT_EQ(listed->rowCount(), 7);
    EXPECT_EQ(rowOf(deletedNumber), -1);

    window.documentList()->setCurrentRowNumber(rowOf(movedNumber));
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybrany dokument?"), 1, [&] { transferAll(m_transaction); });
    dialogs().expectMessage(QStringLiteral("Dokumentu %1 nie ma już w transakcji: w tym czasie inny użytkownik albo inne okno programu "
                                           "przeniósł go do księgi.")
                                .arg(movedNumber));
    window.deleteRowClicked(lusor1::HubList::Documents);
    EXPECT_EQ(listed->rowCount(), 0);
    EXPECT_EQ(ledgerCount(), m_ledgerBefore + 7);
}

// A unit the server breaks off for another user's work at the same moment (a
// deadlock it found) goes again once. Broken off again, or on a connection
// the server ended, the transfer stops there: told once, in Polish, with the
// server's text in the detail, its counts true (what the units before it
// moved, the rest left staged, none refused), nothing of it in the import log.
TEST_F(LedgerTransferTest, AUnitTheServerBrokeOffGoesAgainOnceOrIsToldOnceWithTrueCounts)
{
    if (!onPostgres())
        GTEST_SKIP() << "a deadlock and an ended connection are the server's";
    const QString stopped = QStringLiteral("Proces importu dokumentów przerwano.|");
    const QString counts = QStringLiteral("|Przeniesiono 50 dokumentów, odrzucono 0, pozostawiono 10.|Dokumenty pozostawione (10) czekają w transakcji: ");
    const struct {
        const char *name;
        const char *breakOff; // plpgsql, run at the marked line's write (breakOffAt)
        QString told;
        QString detail;
        int transferred;
    } cases[] = {
        {"a deadlock once", "IF pg_catalog.nextval('ZQ_TEST_RAZ') = 1 THEN RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END IF;",
         QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 60 dokumentów, odrzucono 0."), QString(), 60},
        {"a deadlock every time", "RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01';",
         stopped + QStringLiteral("W tej samej chwili inny użytkownik pracował na tych samych dokumentach albo zapisach, więc serwer bazy "
                                  "danych przerwał porcję dokumentów, którą program zapisywał: nic z niej nie zostało zapisane.")
             + counts + QStringLiteral("wystarczy je przenieść ponownie."),
         QStringLiteral("deadlock detected"), 50},
        {"the connection ended", "PERFORM pg_catalog.pg_terminate_backend(pg_catalog.pg_backend_pid());",
         stopped + QStringLiteral("Serwer bazy danych zakończył połączenie programu (po czasie bezczynności, na polecenie administratora albo przy "
                                  "zatrzymaniu serwera): porcja dokumentów, którą program zapisywał, nie została zapisana.")
             + counts + QStringLiteral("można je przenieść ponownie, gdy program znów połączy się z serwerem."),
         platform::sql::connectionEndedText(), 50},
    };
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 transaction = stage(60, offset);
        offset += 60;
        // The 55th document in the transfer's order, in its second unit.
        const qint64 marked = scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? "
                                                    "ORDER BY DATA_DOK_ORG, NR_DOK_ORG, ID_DOKUMENTU_NOX, ID_NAG_DOK LIMIT 1 OFFSET 54"),
                                     {transaction})
                                  .toLongLong();
        breakOffAt(marked, QLatin1String(c.breakOff));
        const int ledger = ledgerCount();
        const qsizetype shownBefore = dialogs().shown().size();

        transferThroughTheWindow(transaction, c.told);

        ASSERT_EQ(dialogs().shown().size(), shownBefore + 2); // the question and the end, nothing between
        EXPECT_EQ(dialogs().shown().last().message.text, c.told);
        EXPECT_TRUE(dialogs().shown().last().message.detail.contains(c.detail)) << dialogs().shown().last().message.detail.toStdString();
        EXPECT_EQ(ledgerCount(), ledger + c.transferred);
        EXPECT_EQ(staged(transaction), 60 - c.transferred);
        EXPECT_TRUE(logRows().isEmpty()) << logRows().join(QLatin1Char('\n')).toStdString();
        db().exec(QStringLiteral("DROP TRIGGER ZQ_TEST_PRZERWIJ ON POZ_DOK"));
    }
}

// Two transfers at once of copies of the same source documents in opposite
// orders, each with a line the administrator's trigger refuses, so that each
// group goes again document by document, slowly: each holds from its first
// document what all of its group needs, so the second waits for the first
// instead of meeting it halfway. Nothing is told in the server's words, and
// each source document reaches the ledger once.
TEST_F(LedgerTransferTest, TwoTransfersGoingDocumentByDocumentInOppositeOrdersNeverMeetHalfway)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's units take the whole database one at a time";
    const qint64 source = m_source;
    const auto schema = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"),
                                    {source});
    const auto buffered = db().select(QStringLiteral("SELECT ID_DOKUMENTU, ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                     "ORDER BY ID_DOKUMENTU LIMIT 10 OFFSET 8"),
                                      {source});
    // The same ten invoices staged twice, the second time last first.
    QList<qint64> transactions;
    for (const bool reversed : {false, true}) {
        const qint64 transaction = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {source, 1, QStringLiteral("Sprzedaż lipiec"), 81600, 1})
                                       .value(0, 0)
                                       .toLongLong();
        for (qsizetype i = 0; i < buffered.size(); ++i) {
            const qsizetype k = reversed ? buffered.size() - 1 - i : i;
            db().call(schema.value(0, 1).toString(),
                      {buffered.value(k, 0), 1, source, schema.value(0, 0), transaction, 81600, 1, kJuly, kJuly, 0});
        }
        db().call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {transaction, buffered.value(0, 1), 1});
        const QList<qint64> ids = stagedIds(transaction);
        describeLastLine(ids.first(), QStringLiteral("Powoli"));
        describeLastLine(ids.last(), QStringLiteral("Zła pozycja"));
        transactions << transaction;
    }
    rejectBadLines();
    slowLines(0.5);
    useSecondUser(); // with the README's rights
    TransferOptions inStagedOrder = defaultOptions();
    inStagedOrder.order = lusor1::TransferOrder::Unsorted;
    const TransferSetup firstSetup = setupFor(transactions[0], inStagedOrder), secondSetup = setupFor(transactions[1], inStagedOrder);

    RunTold firstTold, secondTold;
    QString failure;
    std::thread other([&] {
        try {
            LedgerTransfer run(db(), firstSetup);
            run.load();
            while (run.step()) {
            }
            run.finish();
            firstTold = told(run, db());
        } catch (const platform::sql::SqlError &e) {
            failure = e.text();
        }
    });
    LedgerTransfer transfer(db(), secondSetup);
    transfer.load();
    while (transfer.step()) {
    }
    transfer.finish();
    other.join();
    secondTold = told(transfer, db());
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    EXPECT_FALSE(transfer.stoppedEarly()) << transfer.endMessage(QString()).toStdString();
    for (const QString &row : firstTold.log + secondTold.log) {
        EXPECT_FALSE(row.contains(QStringLiteral("ERROR"))) << row.toStdString();
        EXPECT_FALSE(row.contains(QStringLiteral("deadlock"))) << row.toStdString();
    }
    EXPECT_EQ(firstTold.transferred + secondTold.transferred, 10) << firstTold << "\n" << secondTold;
    EXPECT_EQ(firstTold.refused + secondTold.refused, 10) << firstTold << "\n" << secondTold;
    EXPECT_EQ(doubledInLedger(), 0);
}

// An opening balance with "delete the opening balance" on replaces the old
// one once, also where the server breaks its unit off (a deadlock at its
// second document) and the unit goes again: the old balance it deleted comes
// back with its rollback, and the unit that goes again deletes it again. One
// opening balance stays, the opening month's turnovers are its documents'
// postings, and the run tells what it did.
TEST_F(LedgerTransferTest, AnOpeningBalanceWhoseUnitGoesAgainReplacesTheOldOneOnce)
{
    int offset = 8;
    for (const bool brokenOff : {false, true}) {
        if (brokenOff && !onPostgres())
            continue; // a deadlock is the server's
        SCOPED_TRACE(brokenOff ? "broken off once at its second document" : "undisturbed");
        const OpeningBalance balance = stageOpeningBalance(5, offset);
        offset += 5;
        const Decimal others = januaryCredit100(Credit::OtherDocuments);
        if (brokenOff)
            breakOffAt(stagedIds(balance.transaction).at(1),
                       QStringLiteral("IF pg_catalog.nextval('ZQ_TEST_RAZ') = 1 THEN RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END IF;"));

        LedgerTransfer transfer(db(), setupFor(balance.transaction, openingBalanceOptions()));
        ASSERT_EQ(transfer.load(), 5);
        while (transfer.step()) {
        }
        transfer.finish();

        EXPECT_EQ(transfer.endMessage(kOpeningBalanceProcess), QStringLiteral("Proces importu bilansu otwarcia zakończył się.|Przeniesiono 5 dokumentów, odrzucono 0."));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_NAG_DOK = ?"), {balance.old}).toInt(), 0);
        EXPECT_EQ(openingBalanceDocuments(), 5);
        EXPECT_EQ(januaryCredit100(Credit::OpeningBalance).format(2).toStdString(), balance.credited.format(2).toStdString());
        EXPECT_EQ(januaryCredit100(Credit::Turnover).format(2).toStdString(), (balance.credited + others).format(2).toStdString());
        expectJanuaryTurnoversOfItsDocuments();
        if (brokenOff)
            db().exec(QStringLiteral("DROP TRIGGER ZQ_TEST_PRZERWIJ ON POZ_DOK"));
    }
}

// The opening balance in the real race, both users with the README's
// rights: beside it a colleague transfers January invoices whose group goes
// a document a call (a line refused by an administrator's trigger), and one
// write of the opening balance is slow, as on a busy server. Each unit that
// goes a call a document adds its turnovers once, at its end, in the order of
// their key, and the rebuilding of the opening month waits for the
// colleague's unit and holds the month until it ends: the server finds no
// deadlock, one opening balance stays, January's turnovers are its
// documents' postings, and each run tells what it did.
TEST_F(LedgerTransferTest, AnOpeningBalanceBesideATransferIntoItsMonthGoesInOnce)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's units take the whole database one at a time";
    const OpeningBalance balance = stageOpeningBalance(40, 8);
    const qint64 invoices = stage(8, 48);
    describeLastLine(stagedIds(balance.transaction).at(1), QStringLiteral("Powoli"));
    describeLastLine(stagedIds(invoices).at(5), QStringLiteral("Zła pozycja"));
    rejectBadLines();
    slowLines(2);
    const Decimal others = januaryCredit100(Credit::OtherDocuments);
    const int deadlocksBefore = deadlocksFound({});
    useSecondUser(); // with the README's rights
    TransferOptions intoJanuary = defaultOptions();
    intoJanuary.postingDate = Date::fromYmd(2013, 1, 20);
    intoJanuary.period = kJanuary;
    intoJanuary.vatPeriod = kJanuary;

    const Raced raced = transferTogether({setupFor(balance.transaction, openingBalanceOptions()), setupFor(invoices, intoJanuary)});

    EXPECT_EQ(raced.ends[0], QStringLiteral("Proces importu bilansu otwarcia zakończył się.|Przeniesiono 40 dokumentów, odrzucono 0."));
    EXPECT_EQ(raced.ends[1], QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 7 dokumentów, odrzucono 1."));
    EXPECT_EQ(raced.told[1].log.size(), 1) << raced.told[1];
    EXPECT_EQ(deadlocksFound(raced.sessions), deadlocksBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_NAG_DOK = ?"), {balance.old}).toInt(), 0);
    EXPECT_EQ(openingBalanceDocuments(), 40);
    EXPECT_EQ(januaryCredit100(Credit::OpeningBalance).format(2).toStdString(), balance.credited.format(2).toStdString());
    EXPECT_EQ(januaryCredit100(Credit::Turnover).format(2).toStdString(), (balance.credited + others).format(2).toStdString());
    expectJanuaryTurnoversOfItsDocuments();
}

// Two transfers of 40 different invoices each, a line of each refused by an
// administrator's trigger, started together as users with the README's
// rights: each group goes again a document a call, and each unit adds its
// turnovers once, at its end, in the order of their key, so that the server
// finds no deadlock between them; each tells its own.
TEST_F(LedgerTransferTest, TwoTransfersGoingDocumentByDocumentMeetNoDeadlock)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's units take the whole database one at a time";
    QList<TransferSetup> setups;
    QList<qint64> transactions;
    for (const int offset : {8, 48}) {
        const qint64 transaction = stage(40, offset);
        const QList<qint64> ids = stagedIds(transaction);
        describeLastLine(ids.at(20), QStringLiteral("Zła pozycja"));
        describeLastLine(ids.at(1), QStringLiteral("Powoli"));
        transactions << transaction;
    }
    rejectBadLines();
    slowLines(0.2);
    const QMap<QString, QString> before = ledgerRows();
    const int deadlocksBefore = deadlocksFound({});
    useSecondUser(); // with the README's rights
    for (const qint64 transaction : std::as_const(transactions))
        setups << setupFor(transaction);

    const Raced raced = transferTogether(setups);

    EXPECT_EQ(deadlocksFound(raced.sessions), deadlocksBefore);
    for (const RunTold &t : raced.told) {
        EXPECT_EQ(t.transferred, 39) << t;
        EXPECT_EQ(t.refused, 1) << t;
        EXPECT_EQ(t.left, 0) << t;
    }
    EXPECT_EQ(ledgerRows().size(), before.size() + 78);
    EXPECT_EQ(doubledInLedger(), 0);
}

// What a unit holds before its documents are read, as another connection
// sees it while the unit is open (a user with the README's rights): every
// staged header, every source document's key, the module documents that a
// shared source's copies stand for, and the firm's key of new cards only
// where a contractor of the batch is still to be matched.
TEST_F(LedgerTransferTest, AUnitHoldsWhatItsDocumentsNeedAndTheNewCardsKeyOnlyWhereItMatches)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's units take the whole database one at a time";
    const QList<qint64> staged = stagedIds(m_transaction);
    QList<qint64> trade;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1 "
                                                      "ORDER BY ID_DOKUMENTU_HANDLOWEGO LIMIT ?"),
                                       {staged.size()})
                           .rows)
        trade << row[0].toLongLong();
    ASSERT_EQ(trade.size(), staged.size());
    // Copies of the firm's trade documents, the last first.
    for (qsizetype i = 0; i < staged.size(); ++i)
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET TYP_DOKUMENTU = 'h', ID_DOKUMENTU_NOX = ? WHERE ID_NAG_DOK = ?"),
                  {trade[trade.size() - 1 - i], staged[i]});
    const QString tradeIds = platform::sql::placeholders(trade.size());
    useSecondUser(); // with the README's rights
    const struct {
        const char *name;
        bool sharedSource;
        int contractorsFromBatch;
        bool contractorsNamed;
        bool newCardsKey;
    } cases[] = {
        {"contractors from the batch", false, 1, true, true},
        {"a shared source, contractors as staged", true, 0, true, false},
        {"contractors from the batch, none named", false, 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET CZY_WSPOLNA_BAZA = ? WHERE ID_QJ_ZRDANYCH = ?"), {c.sharedSource ? 1 : 0, m_source});
        if (!c.contractorsNamed)
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = NULL WHERE ID_TRANSAKCJI = ?"), {m_transaction});
        TransferSetup setup = setupFor(m_transaction);
        setup.flag = c.contractorsFromBatch;
        LedgerTransfer run(db(), setup);
        ASSERT_EQ(run.load(), staged.size());

        platform::sql::Transaction unit(db());
        EXPECT_EQ(server::takeUnitLocks(db(), server::transferGroupLocks(db(), run.nextArguments(run.total()))), staged.size());
        const qint64 session = scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
        int freeHeaders = -1, freeTrade = -1, keys = -1;
        std::thread other([&] {
            freeHeaders = scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? FOR UPDATE SKIP LOCKED) X"),
                                 {m_transaction})
                              .toInt();
            freeTrade = scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM DOKUMENT_HANDLOWY WHERE ID_DOKUMENTU_HANDLOWEGO IN (%1) "
                                              "FOR NO KEY UPDATE SKIP LOCKED) X")
                                   .arg(tradeIds),
                               QVariantList(trade.cbegin(), trade.cend()))
                            .toInt();
            keys = scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE LOCKTYPE = 'advisory' AND OBJSUBID = 2 AND GRANTED "
                                         "AND PID = ?"),
                          {session})
                       .toInt();
        });
        other.join();
        unit.rollback();
        EXPECT_EQ(freeHeaders, 0);
        EXPECT_EQ(freeTrade, c.sharedSource ? 0 : trade.size());
        EXPECT_EQ(keys, staged.size() + (c.newCardsKey ? 1 : 0));
    }
}

TEST_F(LedgerTransferTest, TheWindowRefusesWhatCannotBeTransferred)
{
    // An empty transaction: told, and its row goes.
    const qint64 empty = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Pusta"), 81600, 1}).value(0, 0).toLongLong();
    {
        LedgerTransferWindow window(empty, QString(), QStringLiteral("Pusta"), 0, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować"), 1);
        dialogs().expectMessage(QStringLiteral("Brak dokumentów w wybranej transakcji."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 2);
        EXPECT_FALSE(transactionExists(empty));
    }
    // An opening balance outside the firm's first year.
    db().exec(QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU) VALUES (1, '2012', ?, ?)"),
              {Date::fromYmd(2012, 1, 1), Date::fromYmd(2012, 12, 31)});
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("BO"), 31, lusor1::windowServices());
        EXPECT_EQ(window.tabs()->currentIndex(), 1);
        EXPECT_FALSE(window.settlementsBox()->isChecked());
        dialogs().expectMessage(QStringLiteral("Bieżący rok obrotowy nie jest pierwszym rokiem obrotowym dla bieżącej firmy."));
        window.replacedAccountsBox()->setChecked(true);
        EXPECT_FALSE(window.replacedAccountsBox()->isChecked());
        dialogs().expectMessage(QStringLiteral("Nie można wykonać operacji importu. Bieżący rok obrotowy nie jest pierwszym"));
        window.executeClicked();
        EXPECT_EQ(window.result(), 0);
    }
    // No source and no default one; then a default one the user does not take.
    db().exec(QStringLiteral("UPDATE TRANSAKCJA SET ID_QJ_ZRDANYCH = 0 WHERE ID_TRANSAKCJI = ?"), {m_transaction});
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0"));
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Bez źródła"), 1, lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować"), 1);
        dialogs().expectMessage(QStringLiteral("Proszę powiązać transakcję ze źródłem danych"));
        window.executeClicked();
        db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 1 WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować"), 1);
        dialogs().expectMessage(QStringLiteral("Czy powiązać importowaną transakcję|z domyślnym źródłem danych (Sprzedaż z pliku) ?"), 2);
        dialogs().expectMessage(QStringLiteral("Nie przeniesiono żadnego dokumentu: transakcja nie jest powiązana ze źródłem danych.|"
                                               "Dokumenty zostaną przeniesione po powiązaniu transakcji ze źródłem danych."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO WHERE NAZWA = 'Sprzedaż lipiec'")).toInt(), 0);
    EXPECT_EQ(staged(m_transaction), 8);
    // Taken: the batch is linked and its documents go in from that source.
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KONTO_MA = '701' WHERE KONTO_MA = '700' AND ID_NAG_DOK = ?"), {stagedIds(m_transaction)[0]});
    {
        LedgerTransferWindow window(m_transaction, QString(), QStringLiteral("Bez źródła"), 1, lusor1::windowServices());
        window.periodGroup()->button(0)->click();
        dialogs().expectMessage(QStringLiteral("Czy chcesz zaksięgować"), 1);
        dialogs().expectMessage(QStringLiteral("Czy powiązać importowaną transakcję"), 1);
        dialogs().expectMessage(QStringLiteral("Proces importu dokumentów zakończył się."));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
    }
    EXPECT_EQ(staged(m_transaction), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {m_transaction}).toLongLong(), m_source);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_ZRODLA_DANYCH = ? AND ID_TRANSAKCJA_INFO = "
                                    "(SELECT MAX(ID_TRANSAKCJA_INFO) FROM TRANSAKCJA_INFO WHERE NAZWA = 'Sprzedaż lipiec')"),
                     {m_source})
                  .toInt(),
              7);
    // The export is there for the batch browser to call by name.
    EXPECT_NE(platform::runtime::exportTableOf(QStringLiteral("lusor1")).find(QStringLiteral("WYKONAJ_IMPORT")), nullptr);
}

// A separate database's contractor is found among the firm's by NIP, by name
// when it has no NIP, or added under its own code (the next free one when
// that code is taken).
TEST_F(LedgerTransferTest, BatchContractorsAreMatchedOrAdded)
{
    const auto known = db().select(QStringLiteral("SELECT KOD_KONTRAHENTA, NIP, NAZWA FROM KONTRAHENT WHERE ID_FIRMY = 1 ORDER BY KOD_KONTRAHENTA LIMIT 2"));
    ASSERT_EQ(known.size(), 2);
    db().exec(QStringLiteral("UPDATE KONTRAHENT SET NIP = NULL, NIPL = NULL WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ?"), {known.value(1, 0)});
    const int nextFree = scalar(QStringLiteral("SELECT MAX(KOD_KONTRAHENTA) + 1 FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt();
    const struct {
        const char *name;
        int stagedCode;
        QString nip;
        QString contractorName;
        int expectedCode; // 0: the staged code
        bool added;
    } cases[] = {
        {"NIP of a known one, written with dashes", 901, known.value(0, 1).toString().insert(3, QLatin1Char('-')), QStringLiteral("Inna nazwa"),
         known.value(0, 0).toInt(), false},
        {"no NIP, the name of one without NIP", 902, QString(), known.value(1, 2).toString(), known.value(1, 0).toInt(), false},
        {"no NIP, new name, taken code", known.value(0, 0).toInt(), QString(), QStringLiteral("Osoba prywatna"), nextFree, true},
        {"new NIP, free code", 903, QStringLiteral("5260250274"), QStringLiteral("Nowy odbiorca"), 0, true},
    };
    const QList<qint64> ids = stagedIds(m_transaction);
    int next = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = ids[next++];
        const qint64 single = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Jeden"), 81600, 1}).value(0, 0).toLongLong();
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_TRANSAKCJI = ?, KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {single, c.stagedCode, id});
        db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {c.stagedCode, id});
        db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP) VALUES (?, ?, ?, ?)"),
                  {single, c.stagedCode, c.contractorName, c.nip.isEmpty() ? QVariant() : QVariant(c.nip)});
        const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT")).toInt();
        const qint64 history = transferAll(single);
        const int expected = c.expectedCode == 0 ? c.stagedCode : c.expectedCode;
        EXPECT_EQ(scalar(QStringLiteral("SELECT KON_ID FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ?"), {history}).toInt(), expected);
        EXPECT_EQ(scalar(QStringLiteral("SELECT MIN(V.ID_KONTR) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO = ?"),
                         {history})
                      .toInt(),
                  expected);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT")).toInt(), before + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ?"), {expected}).toString(),
                      c.contractorName);
        }
    }
}

// Documents go to the server in groups; a group with a failing document goes
// again one by one. A contractor that the group added and then matched for a
// later document is added again with the document that stays.
TEST_F(LedgerTransferTest, AFailedGroupGoesAgainDocumentByDocumentWithItsNewContractor)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    const qint64 batch = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Dwa"), 81600, 1}).value(0, 0).toLongLong();
    for (const qint64 id : {ids[0], ids[1]}) {
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_TRANSAKCJI = ?, KOD_KONTRAHENTA = 903 WHERE ID_NAG_DOK = ?"), {batch, id});
        db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = 903 WHERE ID_NAG_DOK = ?"), {id});
    }
    db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP) VALUES (?, 903, 'Nowy odbiorca', '5260250274')"),
              {batch});
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                             "WHERE ID_NAG_DOK = ?)"),
              {ids[1]});
    rejectBadLines();

    const qint64 history = transferAll(batch);
    EXPECT_EQ(stagedIds(batch), QList<qint64>{ids[1]});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ?"), {history}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN KONTRAHENT K ON K.ID_FIRMY = 1 AND K.KOD_KONTRAHENTA = N.KON_ID "
                                    "WHERE N.ID_TRANSAKCJA_INFO = ? AND K.NAZWA = 'Nowy odbiorca'"),
                     {history})
                  .toInt(),
              1);
    const QStringList log = logRows();
    ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("Dodano kontrahenta „Nowy odbiorca”"))) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("Pozycja odrzucona"))) << log[1].toStdString();
}

// Contractors matched in a unit of work that is then taken back go with it,
// whether the caller rolls its unit back or the transfer's own commit fails:
// the next transfer of the same batch adds the new contractor again, and
// every ledger document and VAT row names a contractor that exists.
TEST_F(LedgerTransferTest, ContractorsOfWorkTakenBackAreNotNamedAgain)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    db().exec(QStringLiteral("CREATE TABLE ZQ_TEST_RODZIC (ID INTEGER PRIMARY KEY)"));
    db().exec(QStringLiteral("CREATE TABLE ZQ_TEST_DZIECKO (ID INTEGER REFERENCES ZQ_TEST_RODZIC (ID) DEFERRABLE INITIALLY DEFERRED)"));
    // A ledger header leaves a row that only the commit finds without its parent.
    const auto refuseCommits = [&](bool on) {
        QStringList sql;
        if (onPostgres() && on)
            sql << QStringLiteral("CREATE FUNCTION ZQ_TEST_SIEROTA() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                  "INSERT INTO ZQ_TEST_DZIECKO VALUES (-1); RETURN NEW; END $$")
                << QStringLiteral("CREATE TRIGGER ZQ_TEST_SIEROTA AFTER INSERT ON NAG_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_TEST_SIEROTA()");
        else if (onPostgres())
            sql << QStringLiteral("DROP TRIGGER ZQ_TEST_SIEROTA ON NAG_DOK") << QStringLiteral("DROP FUNCTION ZQ_TEST_SIEROTA()");
        else if (on)
            sql << QStringLiteral("CREATE TRIGGER ZQ_TEST_SIEROTA AFTER INSERT ON NAG_DOK BEGIN INSERT INTO ZQ_TEST_DZIECKO VALUES (-1); END");
        else
            sql << QStringLiteral("DROP TRIGGER ZQ_TEST_SIEROTA");
        for (const QString &statement : sql)
            db().exec(statement);
    };
    const struct {
        const char *what;
        int code;
        const char *nip;
        bool failedCommit;
    } cases[] = {
        {"the caller's unit rolled back", 903, "5260250274", false},
        {"the transfer's commit refused", 904, "1234563218", true},
    };
    int next = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 batch = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Dwa"), 81600, 1}).value(0, 0).toLongLong();
        const QList<qint64> mine{ids[next], ids[next + 1]};
        next += 2;
        for (const qint64 id : mine) {
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_TRANSAKCJI = ?, KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {batch, c.code, id});
            db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {c.code, id});
        }
        db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP) VALUES (?, ?, 'Nowy odbiorca', ?)"),
                  {batch, c.code, QString::fromLatin1(c.nip)});
        const int contractors = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT")).toInt();
        if (c.failedCommit) {
            refuseCommits(true);
            dialogs().expectMessage(QStringLiteral("Czy zakończyć pracę programu?"), 2);
            transferAll(batch);
            refuseCommits(false);
        } else {
            platform::sql::Transaction callers(db());
            transferAll(batch);
            EXPECT_EQ(staged(batch), 0);
        }
        ASSERT_EQ(stagedIds(batch), mine);
        ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT")).toInt(), contractors);

        const qint64 history = transferAll(batch);
        EXPECT_EQ(staged(batch), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT")).toInt(), contractors + 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN KONTRAHENT K ON K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = N.KON_ID "
                                        "WHERE N.ID_TRANSAKCJA_INFO = ? AND K.NAZWA = 'Nowy odbiorca'"),
                         {history})
                      .toInt(),
                  2);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK "
                                        "WHERE N.ID_TRANSAKCJA_INFO = ? AND NOT EXISTS (SELECT 1 FROM KONTRAHENT K "
                                        "WHERE K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = V.ID_KONTR)"),
                         {history})
                      .toInt(),
                  0);
    }
}

// Two users transfer two transactions at once, each bringing the same buyer
// the firm does not know (one NIP) under a code of its own batch: the first
// adds the buyer and the second, waiting for its unit of work, finds it. One
// card, and every invoice and settlement of both on it.
// Two transfers at once, each bringing a buyer new to the firm whom the
// match takes for one: by one NIP under two codes, by short and full names
// compared crosswise where neither batch gives a NIP, or by name where the
// first gives a NIP and the second none. The second waits for the first's
// unit that adds the card and then finds it: one card, with every invoice,
// VAT row and settlement of both on it.
TEST_F(LedgerTransferTest, TwoTransfersBringingOneNewBuyerLeaveOneCard)
{
    const struct {
        const char *name;
        const char *firstShort, *firstFull, *firstNip;
        const char *secondShort, *secondFull, *secondNip;
    } cases[] = {
        {"one NIP under two codes", "Piekarnia Nowa", "", "7251801126", "Piekarnia Nowa", "", "725-180-11-26"},
        {"no NIP, short name the other's full name", "Kłos", "Piekarnia Kłos", "", "Piekarnia Kłos", "Piekarnia Kłos", ""},
        {"no NIP, full name the other's short name", "Nowy Odbiorca", "Nowy Odbiorca sp. z o.o.", "", "N. Odbiorca", "Nowy Odbiorca", ""},
        {"a NIP in the first batch, none in the second", "Piekarnia Stara", "", "1132853869", "PIEKARNIA STARA", "", ""},
    };
    if (onPostgres())
        useSecondUser(); // with the README's rights
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int cardsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt();
        // The first's unit of 50 stays open while the second goes.
        const qint64 first = stage(51, offset), second = stage(10, offset + 51);
        offset += 61;
        const struct {
            qint64 transaction;
            int code;
            const char *shortName, *fullName, *nip;
        } batches[] = {{first, 901, c.firstShort, c.firstFull, c.firstNip}, {second, 902, c.secondShort, c.secondFull, c.secondNip}};
        for (const auto &b : batches) {
            db().exec(QStringLiteral("DELETE FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {b.transaction});
            db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) VALUES (?, ?, ?, ?, ?)"),
                      {b.transaction, b.code, QString::fromUtf8(b.shortName), QString::fromUtf8(b.fullName), QString::fromUtf8(b.nip)});
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = ? WHERE ID_TRANSAKCJI = ?"), {b.code, b.transaction});
            db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                      {b.code, b.transaction});
        }
        const TransferSetup firstSetup = setupFor(first), secondSetup = setupFor(second);
        LedgerTransfer transfer(db(), firstSetup);
        ASSERT_EQ(transfer.load(), 51);
        const RunTold besideTold = transferBeside(transfer, secondSetup);
        EXPECT_EQ(told(transfer, db()).transferred, 50);
        EXPECT_EQ(besideTold.transferred, 10);
        EXPECT_EQ(besideTold.refused, 0);

        const QString invoicesOfBoth = QStringLiteral("SELECT %1 FROM NAG_DOK N JOIN TRANSAKCJA_INFO I ON I.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO "
                                                      "WHERE I.ID_TRANSAKCJI IN (?, ?)");
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt(), cardsBefore + 1);
        const auto cards = db().select(invoicesOfBoth.arg(QStringLiteral("DISTINCT N.KON_ID")), {first, second});
        ASSERT_EQ(cards.size(), 1);
        const QVariant code = cards.value(0, 0);
        const QVariant card = scalar(QStringLiteral("SELECT ID_KONTRAHENTA FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ?"), {code});
        EXPECT_EQ(scalar(invoicesOfBoth.arg(QStringLiteral("COUNT(*)")), {first, second}).toInt(), 60);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.KON_ID = ? "
                                        "AND V.ID_KONTR <> N.KON_ID"),
                         {code})
                      .toInt(),
                  0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F WHERE N.KON_ID = ? "
                                        "AND R.ID_KONTRAHENTA <> ?"),
                         {code, card})
                      .toInt(),
                  0);
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK WHERE ID_KONTRAHENTA = ?"), {card}).toInt(), 0);
    }
}

// One transfer whose batch brings a buyer new to the firm under two codes,
// their documents in turn in one unit of work: the first adds the card and
// the others of either code take it, whatever the match takes for one buyer
// (one NIP written two ways, short and full names crosswise, in other
// letters' case); a third buyer like neither (named as the case) gets a card of its own.
TEST_F(LedgerTransferTest, OneTransferBringingANewBuyerUnderTwoCodesLeavesOneCard)
{
    const struct {
        const char *name;
        const char *firstShort, *firstFull, *firstNip;
        const char *secondShort, *secondFull, *secondNip;
    } cases[] = {
        {"one NIP written two ways", "Piekarnia Nowa", "", "7251801126", "Inna Nazwa", "", "725-180-11-26"},
        {"no NIP, short name the other's full name", "Kłos", "Piekarnia Kłos", "", "piekarnia kłos", "", ""},
        {"no NIP, full name the other's short name", "Nowy Odbiorca", "", "", "N. Odbiorca", "NOWY ODBIORCA", ""},
    };
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 batch = stage(6, offset);
        offset += 6;
        const struct {
            int code;
            const char *shortName, *fullName, *nip;
        } buyers[] = {{901, c.firstShort, c.firstFull, c.firstNip}, {902, c.secondShort, c.secondFull, c.secondNip}, {903, c.name, "", ""}};
        db().exec(QStringLiteral("DELETE FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {batch});
        for (const auto &b : buyers)
            db().exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) VALUES (?, ?, ?, ?, ?)"),
                      {batch, b.code, QString::fromUtf8(b.shortName), QString::fromUtf8(b.fullName), QString::fromUtf8(b.nip)});
        const QList<qint64> ids = stagedIds(batch);
        for (int i = 0; i < ids.size(); ++i) {
            db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {buyers[i % 3].code, ids[i]});
            db().exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK = ?"), {buyers[i % 3].code, ids[i]});
        }
        const int cardsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt();
        const qint64 history = transferAll(batch);
        EXPECT_EQ(staged(batch), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt(), cardsBefore + 2);
        const auto perCard = db().select(QStringLiteral("SELECT KON_ID, COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? GROUP BY KON_ID "
                                                        "ORDER BY COUNT(*)"),
                                         {history});
        ASSERT_EQ(perCard.size(), 2);
        EXPECT_EQ(perCard.value(0, 1).toInt(), 2) << "the third buyer's";
        EXPECT_EQ(perCard.value(1, 1).toInt(), 4) << "one card for both codes";
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO = ? "
                                        "AND V.ID_KONTR <> N.KON_ID"),
                         {history})
                      .toInt(),
                  0);
    }
}

// The documents of one group go to the server together, yet one of them that
// names a source document another brought into the ledger before it is
// refused; a document with cost-centre splits among plain ones keeps every
// ledger table in the documents' order, and the turnovers grow by the lines.
TEST_F(LedgerTransferTest, AGroupKeepsTheOrderAndTheChecksOfDocumentByDocument)
{
    const QList<qint64> ids = stagedIds(m_transaction);
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = (SELECT ID_DOKUMENTU_NOX FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?) "
                             "WHERE ID_NAG_DOK = ?"),
              {ids[0], ids[5]});
    const qint64 splitLine = scalar(QStringLiteral("SELECT MIN(ID_POZ_DOK) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {ids[3]}).toLongLong();
    db().exec(QStringLiteral("INSERT INTO QJ_MPK_DANE (ID_NAG_DOK, ID_POZ_DOK, STRONA, KWOTA, DRZEWO_ZBIOR_ID) "
                             "SELECT ID_NAG_DOK, ID_POZ_DOK, 'WN', KWOTA_WN, 'SPRZEDAZ' FROM QJ_POZ_DOK WHERE ID_POZ_DOK = ?"),
              {splitLine});
    const QString refusedNumber = scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[5]}).toString().trimmed();
    const auto turnoversBefore = db().select(QStringLiteral("SELECT COALESCE(SUM(OBROTY_WN), 0), COALESCE(SUM(OBROTY_MA), 0) FROM OBROTY_I_SALDA "
                                                            "WHERE ID_FIRMY = 1 AND DATA_OKRESU = ?"),
                                             {kJuly});

    const qint64 history = transferAll(m_transaction);

    EXPECT_EQ(stagedIds(m_transaction), QList<qint64>{ids[5]});
    EXPECT_EQ(logRows(), QStringList{refusedNumber + QStringLiteral(": Dokument źródłowy jest już zaksięgowany.")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ?"), {history}).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MPK_DANE M JOIN POZ_DOK P ON P.ID_POZ_DOK = M.ID_POZ_DOK "
                                    "JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJA_INFO = ? AND M.DRZEWO_ZBIOR_ID = 'SPRZEDAZ'"),
                     {history})
                  .toInt(),
              1);
    expectRowsInDocumentOrder(history);
    const auto written = db().select(QStringLiteral("SELECT SUM(P.KWOTA_WN), SUM(P.KWOTA_MA) FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                                    "WHERE N.ID_TRANSAKCJA_INFO = ?"),
                                     {history});
    const auto turnovers = db().select(QStringLiteral("SELECT COALESCE(SUM(OBROTY_WN), 0), COALESCE(SUM(OBROTY_MA), 0) FROM OBROTY_I_SALDA "
                                                      "WHERE ID_FIRMY = 1 AND DATA_OKRESU = ?"),
                                       {kJuly});
    for (int side = 0; side < 2; ++side)
        EXPECT_EQ(Decimal::fromVariant(turnovers.value(0, side)) - Decimal::fromVariant(turnoversBefore.value(0, side)),
                  Decimal::fromVariant(written.value(0, side)));
}

// A unit's documents are written together; one refused first, amid or last
// of them, by a check or at its write, leaves the others as a transfer one by
// one would: in the transfer's order, each with its own lines, VAT rows and
// settlement entries, and the refused one staged with its reason.
TEST_F(LedgerTransferTest, ARefusedDocumentAnywhereInAUnitLeavesTheOthersAsOneByOne)
{
    rejectBadLines();
    const struct {
        const char *name;
        int at; // its place in the transfer's order
        bool atWrite;
    } cases[] = {{"first, by a check", 0, false}, {"amid, by a check", 4, false}, {"last, by a check", 7, false},
                 {"first, at its write", 0, true}, {"amid, at its write", 4, true}, {"last, at its write", 7, true}};
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 transaction = stage(8, offset);
        offset += 8;
        QList<qint64> order;
        QStringList numbers;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? "
                                                          "ORDER BY DATA_DOK_ORG, NR_DOK_ORG, ID_DOKUMENTU_NOX, ID_NAG_DOK"),
                                           {transaction})
                                   .rows) {
            order << row[0].toLongLong();
            numbers << row[1].toString().trimmed();
        }
        ASSERT_EQ(order.size(), 8);
        const qint64 refused = order[c.at];
        const QString lastLine = QStringLiteral("(SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?)");
        if (c.atWrite)
            db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_POZ_DOK = ") + lastLine, {refused});
        else
            db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KWOTA_MA = KWOTA_MA + 0.01 WHERE ID_POZ_DOK = ") + lastLine, {refused});
        QStringList stagedLines, stagedVat;
        for (const qint64 id : std::as_const(order)) {
            if (id == refused)
                continue;
            stagedLines << lines(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_NAG_DOK"), id).join(QLatin1Char(';'));
            stagedVat << vatRows(QStringLiteral("QJ_VAT"), id).join(QLatin1Char(';'));
        }
        const int logBefore = int(logRows().size());

        const qint64 history = transferAll(transaction);

        EXPECT_EQ(stagedIds(transaction), QList<qint64>{refused});
        const QStringList log = logRows().mid(logBefore);
        ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
        const QString reason = c.atWrite ? QStringLiteral(": Błąd zapisu dokumentu: ") : QStringLiteral(": Dokument nie bilansuje się: ");
        EXPECT_TRUE(log[0].startsWith(numbers[c.at] + reason)) << log[0].toStdString();
        EXPECT_EQ(log[0].contains(QStringLiteral("Pozycja odrzucona")), c.atWrite) << log[0].toStdString();
        QStringList written, writtenLines, writtenVat;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ? ORDER BY ID_NAG_DOK"),
                                           {history})
                                   .rows) {
            written << row[1].toString().trimmed();
            writtenLines << lines(QStringLiteral("POZ_DOK"), QStringLiteral("ID_NAG_DOK"), row[0].toLongLong()).join(QLatin1Char(';'));
            writtenVat << vatRows(QStringLiteral("VAT"), row[0].toLongLong()).join(QLatin1Char(';'));
        }
        QStringList expected = numbers;
        expected.removeAt(c.at);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(writtenLines, stagedLines);
        EXPECT_EQ(writtenVat.size(), stagedVat.size());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                        "WHERE N.ID_TRANSAKCJA_INFO = ?"),
                         {history})
                      .toInt(),
                  7);
        expectRowsInDocumentOrder(history);
    }
}

// A transfer on PostgreSQL counts, before its first group, the staging the
// planner counts short of the batch and the ledger it never counted (a new
// database), so that no group's statement reads them whole; from a sample,
// leaving the size of the server's samples as it was.
TEST_F(LedgerTransferTest, ATransferCountsTheTablesThePlannerCountsShortBeforeItsFirstGroup)
{
    if (!onPostgres())
        GTEST_SKIP() << "the planner's statistics are PostgreSQL's";
    autovacuumOff(lusor1::stagedDocumentTables() << QStringLiteral("NAG_DOK"));
    db().refreshStatistics(lusor1::stagedDocumentTables());
    const qint64 transaction = stage(60, 8);
    ASSERT_LT(lusor1::plannerCount(db(), QStringLiteral("QJ_NAG_DOK")), 60);
    const double ledger = scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK")).toDouble();
    LedgerTransferWindow::setLoopRunner([&](LedgerTransfer &transfer) {
        EXPECT_GE(lusor1::plannerCount(db(), QStringLiteral("QJ_NAG_DOK")), 60);
        EXPECT_GE(lusor1::plannerCount(db(), QStringLiteral("QJ_POZ_DOK")), 60);
        EXPECT_EQ(lusor1::plannerCount(db(), QStringLiteral("NAG_DOK")), ledger);
        while (transfer.step()) {
        }
    });
    transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 60 dokumentów, odrzucono 0."));
    EXPECT_EQ(staged(transaction), 0);
    EXPECT_EQ(scalar(QStringLiteral("SHOW default_statistics_target")).toString(), QStringLiteral("100"));
}

// An administrator's own rule refuses one document at its write: the import
// log says so in one Polish line naming the rule and its table, and the
// window of the log shows the database's own text of it below; a trigger's
// refusal is its author's words, with nothing below.
TEST_F(LedgerTransferTest, AnAdministratorsConstraintRefusingADocumentIsToldInOnePolishLine)
{
    const auto addCheck = [this] {
        const QString condition = QStringLiteral("TRESC_POZ_DOK <> 'Zła pozycja'");
        if (onPostgres()) {
            db().exec(QStringLiteral("ALTER TABLE POZ_DOK ADD CONSTRAINT ZZ_CHK CHECK (%1)").arg(condition));
            return;
        }
        // SQLite adds no constraint to a table: an administrator writes it into the table's text.
        const int version = scalar(QStringLiteral("PRAGMA schema_version")).toInt();
        db().exec(QStringLiteral("PRAGMA writable_schema = ON"));
        EXPECT_EQ(db().execCount(QStringLiteral("UPDATE sqlite_schema SET sql = substr(sql, 1, length(sql) - 1) || ? "
                                                "WHERE type = 'table' AND name = 'POZ_DOK' AND sql LIKE '%)'"),
                                 {QStringLiteral(", CONSTRAINT ZZ_CHK CHECK (%1))").arg(condition)}),
                  1);
        db().exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        db().exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    };
    const struct {
        const char *rule;
        std::function<void()> add;
        QString told;     // after "Błąd zapisu dokumentu: "
        QString detailed; // in the database's own text below the row; none where empty
    } cases[] = {
        {"a check", addCheck, QStringLiteral("Ograniczenie „ZZ_CHK” tabeli „POZ_DOK” odrzuciło zapis: wiersz nie spełnia jego warunku."),
         QStringLiteral("zz_chk")},
        {"a trigger", [this] { rejectBadLines(); }, QStringLiteral("Pozycja odrzucona"), {}},
    };
    int offset = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        c.add();
        const qint64 transaction = stage(8, offset);
        offset += 8;
        const QList<qint64> ids = stagedIds(transaction);
        db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET TRESC_POZ_DOK = 'Zła pozycja' WHERE ID_POZ_DOK = (SELECT MAX(ID_POZ_DOK) FROM QJ_POZ_DOK "
                                 "WHERE ID_NAG_DOK = ?)"),
                  {ids[3]});
        const QString number = scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {ids[3]}).toString().trimmed();
        QString detail;
        bool detailShown = false;
        LedgerTransferWindow::setLogViewer([&](lusor1::ImportLogWindow &window) {
            m_logShown = testsupport::shownLog(window);
            detail = window.detailField()->toPlainText();
            detailShown = !window.detailField()->isHidden();
        });
        transferThroughTheWindow(transaction, QStringLiteral("Proces importu dokumentów zakończył się."));
        EXPECT_EQ(m_logShown, QStringList{number + QStringLiteral(": Błąd zapisu dokumentu: ") + c.told});
        EXPECT_EQ(detailShown, !c.detailed.isEmpty());
        EXPECT_TRUE(detail.contains(c.detailed, Qt::CaseInsensitive)) << detail.toStdString();
        EXPECT_EQ(stagedIds(transaction), QList<qint64>{ids[3]});
    }
}

// A firm's first large transfer fills ledger tables the planner takes for
// empty; the transfer brings the planner up to date on the way, so that the
// key checks of new rows stop reading those tables whole.
TEST_F(LedgerTransferTest, AFirstLargeTransferRefreshesThePlannersCountOfTheLedger)
{
    if (!onPostgres())
        GTEST_SKIP() << "the planner's statistics are PostgreSQL's";
    autovacuumOff({QStringLiteral("NAG_DOK")});
    server::demo::bufferSalesInvoices(db(), m_source, LedgerTransfer::kLedgerCheckAt);
    const qint64 batch = stage(LedgerTransfer::kLedgerCheckAt, 8);
    ASSERT_EQ(staged(batch), LedgerTransfer::kLedgerCheckAt);
    // Source documents of their own: the buffered invoices repeat the numbers of the demonstration's.
    db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = ID_NAG_DOK + 1000000 WHERE ID_TRANSAKCJI = ?"), {batch});
    db().refreshStatistics({QStringLiteral("NAG_DOK")});
    const auto counted = [this] {
        return scalar(QStringLiteral("SELECT RELTUPLES FROM PG_CLASS WHERE OID = CAST('NAG_DOK' AS REGCLASS)")).toDouble();
    };
    ASSERT_LT(counted(), LedgerTransfer::kLedgerCheckAt);
    transferAll(batch);
    EXPECT_EQ(staged(batch), 0) << logRows().value(0).toStdString();
    EXPECT_GE(counted(), LedgerTransfer::kLedgerCheckAt);
}
