#include "support/Fixtures.h"
#include "support/FullDatabase.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHub.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/import/PostingSchemaChoice.h"
#include "lusor1/import/ImportWizard.h"
#include "lusor1/import/ImportBufferBrowser.h"
#include "lusor1/import/QuickPosting.h"
#include "lusor1/import/TransactionClaim.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/PostingRunDemo.h"
#include "server/posting/ProcedureLanguage.h"

#include "platform/sql/WorkLock.h"
#include "platform/ui/BrowseList.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using lusor1::BufferedDocument;
using lusor1::PostingRun;
using lusor1::PostingRunSetup;
using testsupport::dialogs;

// The demonstration firm's source "Sprzedaż z pliku": a separate-database
// source whose buffer holds a few hundred sales invoices and whose schema's
// procedure is generated.
class PostingRunTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        ASSERT_GT(m_source, 0);
        m_schema = scalar(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong();
        lusor1::GLO_ID_ZRODLA = int(m_source);
        lusor1::GLO_ID_SCHEMATU = int(m_schema);
        lusor1::GLO_NAZWA_TRANSAKCJI = QStringLiteral("Sprzedaż z pliku");
        m_buffered = bufferedCount();
        ASSERT_GE(m_buffered, 100);
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    qint64 bufferedCount()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong();
    }
    qint64 stagedCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK")).toLongLong(); }
    // More invoices in the buffer where it holds fewer.
    void bufferAtLeast(int count)
    {
        if (count > m_buffered)
            server::demo::bufferSalesInvoices(db(), m_source, count - int(m_buffered));
        m_buffered = bufferedCount();
    }
    // The trade product's source, which quick posting posts from.
    qint64 tradeSource() { return scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong(); }
    qint64 schemaOf(qint64 source)
    {
        return scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
    }
    // Marks the first `count` trade documents not yet posted in the trade browser; answers their ids.
    QVariantList markUnpostedTradeDocuments(int count)
    {
        const auto unposted = db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 0 "
                                                         "ORDER BY ID_DOKUMENTU_HANDLOWEGO LIMIT ?"),
                                          {count});
        QVariantList marked;
        for (const auto &row : unposted.rows) {
            db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 201, ?, 'DH')"),
                      {row[0]});
            marked << row[0];
        }
        return marked;
    }
    qint64 newTransaction()
    {
        return db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Test"), 81600, 1}).value(0, 0).toLongLong();
    }
    // The choice window's part, answered without the window.
    lusor1::SchemaChoice choose(int *seenCount = nullptr)
    {
        return [this, seenCount](int count, int *schema, int *transaction) {
            if (seenCount)
                *seenCount = count;
            *schema = int(m_schema);
            *transaction = int(newTransaction());
            return 1;
        };
    }
    QList<BufferedDocument> bufferedDocuments()
    {
        QList<BufferedDocument> documents;
        const auto rows = db().select(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU, RODZAJ_DOKUMENTU, ID_DOKUMENTU_ORYG FROM IMP_NAG_DOK "
                                                     "WHERE ID_QJ_ZRDANYCH = ? ORDER BY ID_DOKUMENTU"),
                                      {m_source});
        for (const auto &row : rows.rows)
            documents << BufferedDocument{row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toLongLong()};
        return documents;
    }
    PostingRunSetup setup(qint64 transaction)
    {
        PostingRunSetup s;
        s.firm = 1;
        s.source = m_source;
        s.schema = m_schema;
        s.transaction = transaction;
        s.year = vessa::DANE_LATA_OBROTOWE;
        s.today = 81600;
        s.period = vessa::DANE_DATA_OKRESU;
        s.workDate = vessa::DANE_DATA_BIEZACA;
        s.procedure = scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toString();
        return s;
    }
    // Nothing half-written: every staged document balances and has left the
    // buffer, and every document that left the buffer is staged exactly once.
    void expectConsistent()
    {
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK H WHERE (SELECT SUM(P.KWOTA_WN) - SUM(P.KWOTA_MA) FROM QJ_POZ_DOK P "
                                        "WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) <> 0 OR NOT EXISTS (SELECT 1 FROM QJ_POZ_DOK P "
                                        "WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) OR NOT EXISTS (SELECT 1 FROM QJ_VAT V WHERE V.ID_NAG_DOK = H.ID_NAG_DOK)"))
                      .toLongLong(),
                  0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK H JOIN IMP_NAG_DOK N ON N.ID_DOKUMENTU = H.ID_DOKUMENTU_IMP")).toLongLong(),
                  0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_DOKUMENTU_IMP) FROM QJ_NAG_DOK")).toLongLong(), stagedCount());
        EXPECT_EQ(stagedCount() + bufferedCount(), m_buffered);
    }

    // Every document but the refused staged once, in the buffer's order; the refused still buffered.
    void expectStagedAllBut(const QList<BufferedDocument> &documents, const QList<qsizetype> &refused)
    {
        QList<qint64> staged, posted;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_IMP FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK")).rows)
            staged << row[0].toLongLong();
        for (qsizetype i = 0; i < documents.size(); ++i)
            if (!refused.contains(i))
                posted << documents[i].id;
        EXPECT_EQ(staged, posted);
        for (qsizetype i : refused)
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {documents[i].id}).toInt(), 1);
        expectConsistent();
    }

    // Every staged row, keys and the transaction left out, in key order.
    QStringList stagedRows()
    {
        QStringList rows;
        const auto cells = [](const platform::sql::Rows &r, int row, const QStringList &skipped) {
            QStringList out;
            for (int c = 0; c < r.columns.size(); ++c)
                if (!skipped.contains(r.columns[c].toUpper()))
                    out << r.columns[c] + QLatin1Char('=') + r.rows[row][c].toString();
            return out.join(QLatin1Char('|'));
        };
        const auto headers = db().select(QStringLiteral("SELECT * FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK"));
        for (int h = 0; h < headers.size(); ++h) {
            const QVariant key = headers.rows[h][headers.columnIndex(QStringLiteral("ID_NAG_DOK"))];
            rows << cells(headers, h, {QStringLiteral("ID_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI")});
            for (const char *table : {"QJ_POZ_DOK", "QJ_VAT"}) {
                const QString name = QLatin1String(table);
                const auto lines = db().select(QStringLiteral("SELECT * FROM %1 WHERE ID_NAG_DOK = ? ORDER BY %2")
                                                   .arg(name, name == QLatin1String("QJ_VAT") ? QStringLiteral("ID_VAT") : QStringLiteral("ID_POZ_DOK")),
                                               {key});
                for (int l = 0; l < lines.size(); ++l)
                    rows << QStringLiteral("  ") + cells(lines, l, {QStringLiteral("ID_NAG_DOK"), QStringLiteral("ID_POZ_DOK"), QStringLiteral("ID_VAT")});
            }
        }
        return rows;
    }

    // What the documents' calls one by one leave, each under its savepoint,
    // taken back after: the refused ("number: text") and the staged rows.
    struct Posted {
        QStringList failures;
        QStringList rows;
        qint64 transaction = 0;
    };
    Posted postedOneByOne(const PostingRunSetup &s, const QList<BufferedDocument> &documents)
    {
        platform::sql::Transaction work(db());
        const qint64 transaction = newTransaction();
        Posted posted;
        for (const auto &d : documents) {
            try {
                db().call(s.procedure, {d.id, s.firm, s.source, s.schema, transaction, s.today, s.year, s.period, s.workDate, 0});
            } catch (const platform::sql::SqlError &e) {
                posted.failures << d.number + QStringLiteral(": ") + e.text();
            }
        }
        posted.rows = stagedRows();
        return posted;
    }

    // The same by the posting run, into a transaction of its own.
    Posted postedByRun(PostingRunSetup s, const QList<BufferedDocument> &documents)
    {
        s.transaction = newTransaction();
        PostingRun run(db(), s);
        run.addBatch(1, documents);
        while (run.step()) {
        }
        run.finish();
        Posted posted;
        for (const auto &f : run.failures())
            posted.failures << f.number + QStringLiteral(": ") + f.text;
        EXPECT_EQ(run.postedCount(), documents.size() - posted.failures.size());
        posted.rows = stagedRows();
        posted.transaction = s.transaction;
        return posted;
    }

    // Whether a series of the schema's procedure went set-based in this session: its table of calls was made and kept.
    bool wentSetBased(const QString &procedure)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE UPPER(NAZWA) = UPPER(?) "
                                     "AND TO_REGCLASS('pg_temp.zq_b_' || CAST(WERSJA AS TEXT)) IS NOT NULL"),
                      {procedure})
                   .toInt()
               == 1;
    }

    qint64 m_source = 0;
    qint64 m_schema = 0;
    qint64 m_buffered = 0;
};

TEST_F(PostingRunTest, TheBufferOfTheDemonstrationFirmIsPostedIntoBalancedStagedDocuments)
{
    int seenCount = 0;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono 0.")
                                .arg(lusor1::documentCount(m_buffered)));
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    EXPECT_EQ(lusor1::RunPosting(options, choose(&seenCount)), 1);

    EXPECT_EQ(seenCount, m_buffered);
    EXPECT_EQ(stagedCount(), m_buffered);
    EXPECT_EQ(bufferedCount(), 0);
    expectConsistent();
    // The emptied import batch went; the transaction holds the documents and the batch's contractors.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_TRANSAKCJI) FROM QJ_NAG_DOK")).toLongLong(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT")).toLongLong(), 6);
    // An invoice as the schema posts it: receivable on the contractor's account, sales, VAT per rate.
    const auto postings = db().select(QStringLiteral("SELECT P.KONTO_WN, P.KONTO_MA FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK H ON H.ID_NAG_DOK = P.ID_NAG_DOK "
                                                     "WHERE H.ID_NAG_DOK = (SELECT MIN(ID_NAG_DOK) FROM QJ_NAG_DOK) ORDER BY P.ID_POZ_DOK"));
    ASSERT_EQ(postings.size(), 4);
    EXPECT_TRUE(postings.value(0, 0).toString().startsWith(QStringLiteral("201-")));
    EXPECT_EQ(postings.value(1, 1).toString(), QStringLiteral("700"));
    EXPECT_EQ(postings.value(2, 1).toString(), QStringLiteral("221-1"));
}

namespace {

// A way the procedure's posting of a document is refused, and what makes it so.
struct RefusalKind {
    const char *id;
    QStringList postgres, sqlite; // made before the run
    const char *notOnSqlite;      // why SQLite cannot refuse so; null where it can
    const char *mark;             // refuses the document of the id bound last
    bool copies;                  // the mark binds first the id of the document before the refused one, which it copies
    const char *told;             // the refusal of document %1 as told; null: as its call alone tells it
    bool setBased;                // on PostgreSQL the series stay set-based
    bool atWrite = true;          // a refused document's call reaches its header's write
    const char *rule = nullptr;   // a constraint's refusal: the constraint and table its sentence names
};

void PrintTo(const RefusalKind &k, std::ostream *out) { *out << k.id; }

const char *const kWithoutAmount = "UPDATE IMP_NAG_DOK_DANE SET D_BRUTTO = 0 WHERE ID_DOKUMENTU = ?";

const RefusalKind kRefusalKinds[] = {
    {"BeforeAWrite", {}, {}, nullptr, "UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU = ?", false,
     "Dokument %1: typ FZ nie ma definicji w schemacie.", true, false},
    {"ACheckOfTheStagedHeader",
     {QStringLiteral("ALTER TABLE QJ_NAG_DOK ADD CONSTRAINT ZQ_T_KWOTA CHECK (KWOTA_DOKUMENTU <> 0)")}, {},
     "SQLite adds no check to a table it made", kWithoutAmount, false, nullptr, true, true, "„ZQ_T_KWOTA” tabeli „QJ_NAG_DOK”"},
    {"ANotNullOfTheStagedRegister", {QStringLiteral("ALTER TABLE QJ_VAT ALTER COLUMN NIP SET NOT NULL")}, {},
     "SQLite adds no NOT NULL to a table it made", "UPDATE IMP_NAG_DOK_DANE SET NIP = NULL WHERE ID_DOKUMENTU = ?", false, nullptr, true, true,
     "NOT NULL kolumny „NIP” tabeli „QJ_VAT”"},
    // The source program's document staged twice, the copy right after the
    // first: mostly in the same series, at the first of PostgreSQL's second
    // unit of work staged before.
    {"AKeyAnotherDocumentHolds", {QStringLiteral("CREATE UNIQUE INDEX ZQ_T_ORYGINAL ON QJ_NAG_DOK (ID_DOKUMENTU_NOX)")},
     {QStringLiteral("CREATE UNIQUE INDEX ZQ_T_ORYGINAL ON QJ_NAG_DOK (ID_DOKUMENTU_NOX)")}, nullptr,
     "UPDATE IMP_NAG_DOK SET ID_DOKUMENTU_ORYG = (SELECT F.ID_DOKUMENTU_ORYG FROM IMP_NAG_DOK F WHERE F.ID_DOKUMENTU = ?) WHERE ID_DOKUMENTU = ?",
     true, nullptr, true, true, "„ZQ_T_ORYGINAL” tabeli „QJ_NAG_DOK”"},
    {"ATriggerRaising",
     {QStringLiteral("CREATE FUNCTION ZQ_T_BEZ_KWOTY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.KWOTA_DOKUMENTU = 0 THEN "
                     "RAISE EXCEPTION 'Dokument bez kwoty.'; END IF; RETURN NEW; END $$"),
      QStringLiteral("CREATE TRIGGER ZQ_T_BEZ_KWOTY BEFORE INSERT ON QJ_NAG_DOK FOR EACH ROW EXECUTE FUNCTION ZQ_T_BEZ_KWOTY()")},
     {QStringLiteral("CREATE TRIGGER ZQ_T_BEZ_KWOTY BEFORE INSERT ON QJ_NAG_DOK WHEN NEW.KWOTA_DOKUMENTU = 0 "
                     "BEGIN SELECT RAISE(ABORT, 'Dokument bez kwoty.'); END")},
     nullptr, kWithoutAmount, false, nullptr, false},
};

} // namespace

// The demonstration buffer's documents refused one way (kRefusalKinds) amid
// the run: at both edges of SQLite's series of eight, and at both edges and
// amid PostgreSQL's second unit of work.
class PostingRunRefusalTest : public PostingRunTest, public ::testing::WithParamInterface<RefusalKind> {
protected:
    void SetUp() override
    {
        PostingRunTest::SetUp();
        const RefusalKind &kind = GetParam();
        if (db().isSqlite() && kind.notOnSqlite)
            GTEST_SKIP() << kind.notOnSqlite;
        for (const QString &sql : onPostgres() ? kind.postgres : kind.sqlite)
            db().exec(sql);
    }

    // Marks the documents refused; answers their indices.
    QList<qsizetype> refuse(const QList<BufferedDocument> &documents)
    {
        const QList<qsizetype> refused{1, 7, 8, 17, 200, 250, 299};
        EXPECT_EQ(documents.size(), 300);
        for (qsizetype i : refused) {
            QVariantList values{documents[i].id};
            if (GetParam().copies)
                values.prepend(documents[i - 1].id);
            db().exec(QString::fromUtf8(GetParam().mark), values);
        }
        return refused;
    }
};

// The window's road, with its defaults: the refused documents are told once
// each, in order, with the texts their calls one by one give, and stay
// buffered; every other one is staged once, in the buffer's order.
TEST_P(PostingRunRefusalTest, TheWindowsRunTellsEachRefusedDocumentOnceAndPostsTheOthersInOrder)
{
    const auto documents = bufferedDocuments();
    const QList<qsizetype> refused = refuse(documents);
    const Posted alone = postedOneByOne(setup(0), documents);
    ASSERT_EQ(alone.failures.size(), refused.size());
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono %2.||Nie zadekretowano dokumentów: %2|")
                                .arg(lusor1::documentCount(m_buffered - refused.size()))
                                .arg(refused.size()));
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);

    ASSERT_FALSE(dialogs().shown().isEmpty());
    // Each reason once; each document once, in order, in the detail.
    const QString detail = dialogs().shown().last().message.detail;
    qsizetype at = 0;
    for (qsizetype n = 0; n < refused.size(); ++n) {
        const QString number = documents[refused[n]].number;
        const QString reason = GetParam().told ? QString::fromUtf8(GetParam().told).arg(number) : alone.failures[n].mid(number.size() + 2);
        EXPECT_EQ(detail.count(QStringLiteral(": ") + reason + QLatin1Char('\n')), 1) << detail.toStdString();
        const QString line = QStringLiteral("\n  ") + number + QLatin1Char('\n');
        EXPECT_EQ(detail.count(line), 1) << detail.toStdString();
        // A constraint's refusal is told by the constraint, the database's own text of it below the document.
        if (GetParam().rule) {
            EXPECT_TRUE(reason.startsWith(QStringLiteral("Ograniczenie %1 odrzuciło zapis: ").arg(QString::fromUtf8(GetParam().rule))))
                << reason.toStdString();
            EXPECT_TRUE(detail.contains(line + QStringLiteral("    "))) << detail.toStdString();
        }
        EXPECT_GT(detail.indexOf(line), at) << detail.toStdString();
        at = detail.indexOf(line);
    }
    expectStagedAllBut(documents, refused);
}

// The run leaves what the calls one by one leave: the refused told alike, in
// order, the others' rows as they stage them, in the documents' order with
// the postings' keys in that order too. On PostgreSQL the series stay
// set-based where nothing but a trigger refuses, and sift the refused out
// where they come: in the second unit, one series, each document that
// reaches its header's write draws its key once, in the buffer's order.
TEST_P(PostingRunRefusalTest, ARunLeavesWhatTheCallsOneByOneLeave)
{
    const auto documents = bufferedDocuments();
    const QList<qsizetype> refused = refuse(documents);
    const PostingRunSetup s = setup(0);
    const Posted alone = postedOneByOne(s, documents);
    ASSERT_EQ(alone.failures.size(), refused.size());
    const Posted byRun = postedByRun(s, documents);
    EXPECT_EQ(byRun.failures, alone.failures);
    EXPECT_EQ(byRun.rows, alone.rows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK A JOIN QJ_POZ_DOK B ON A.ID_POZ_DOK < B.ID_POZ_DOK "
                                    "AND A.ID_NAG_DOK > B.ID_NAG_DOK"))
                  .toInt(),
              0);
    if (!onPostgres())
        return;
    EXPECT_EQ(wentSetBased(s.procedure), GetParam().setBased);
    if (!GetParam().setBased)
        return;
    QHash<qint64, qint64> keyOf;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_IMP, ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"),
                                       {byRun.transaction})
                               .rows)
        keyOf.insert(row[0].toLongLong(), row[1].toLongLong());
    const qsizetype unit = PostingRun::commitEvery(db());
    QList<qint64> drawn, expected;
    qint64 reached = 0;
    for (qsizetype i = unit; i < documents.size(); ++i) {
        if (!refused.contains(i)) {
            drawn << keyOf.value(documents[i].id) - keyOf.value(documents[unit + 1].id);
            expected << reached;
        }
        if (i > unit && (GetParam().atWrite || !refused.contains(i)))
            ++reached;
    }
    EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PostingRunRefusalTest, ::testing::ValuesIn(kRefusalKinds),
                         [](const ::testing::TestParamInfo<RefusalKind> &info) { return std::string(info.param.id); });

// A procedure whose text the statement language refuses, written past the
// editor: the window's run refuses its 300 documents and says so in one
// warning that fits the screen, the reason once with the count, its "||"
// as written and its sentence whole however long the statement it quotes,
// and the documents listed in the detail.
TEST_F(PostingRunTest, ThreeHundredDocumentsOfOneRefusedProcedureAreToldOnceWithTheirListInTheDetail)
{
    bufferAtLeast(300);
    const QString procedure = setup(0).procedure;
    const QString text = scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure.toUpper()}).toString();
    const qsizetype body = text.indexOf(QLatin1Char('\n')) + 1;
    const QString reasonStart = QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii 2 („").arg(server::posting::procedureNameOf(text));
    const QString reasonEnd = QStringLiteral("”) zostało odrzucone: instrukcja ATTACH jest w procedurze niedozwolona (procedura nie zmienia "
                                             "struktury bazy ani nie steruje transakcją).");
    const struct {
        const char *name;
        QString statement;
    } cases[] = {
        {"a short statement", QStringLiteral("ATTACH DATABASE 'kopia' || '.db' AS obca")},
        {"a long statement",
         QStringLiteral("ATTACH DATABASE ") + QStringLiteral("'archiwum ksiąg rachunkowych firmy za lata ubiegłe' || ").repeated(6)
             + QStringLiteral("'.db' AS obca")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ? WHERE NAZWA = ?"),
                  {text.left(body) + c.statement + QStringLiteral(";\n") + text.mid(body), procedure.toUpper()});
        QStringList numbers;
        for (const BufferedDocument &d : bufferedDocuments())
            numbers << d.number;

        dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
        lusor1::BufferRunOptions options;
        options.sharedDatabase = false;
        const qsizetype shownBefore = dialogs().shown().size();
        EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
        ASSERT_EQ(dialogs().shown().size() - shownBefore, 1);
        const platform::ui::MessageRequest &box = dialogs().shown().last().message;
        EXPECT_EQ(box.kind, platform::ui::MessageKind::Warning);
        EXPECT_EQ(box.caption, platform::ui::kCaptionWarning);
        // The reason as the detail gives it, the statement as the check quotes it.
        const QString counted = lusor1::documentCount(numbers.size()) + QStringLiteral(": ");
        const QString reason = box.detail.section(QLatin1Char('\n'), 0, 0).mid(counted.size());
        EXPECT_TRUE(reason.startsWith(reasonStart + c.statement.left(120))) << reason.toStdString();
        EXPECT_TRUE(reason.endsWith(reasonEnd)) << reason.toStdString();
        EXPECT_EQ(box.detail, counted + reason + QStringLiteral("\n  ") + numbers.join(QStringLiteral("\n  ")) + QLatin1Char('\n'));
        EXPECT_EQ(platform::ui::displayText(box.text),
                  QStringLiteral("Proces dekretacji dokumentów zakończył się!\nZadekretowano 0 dokumentów, odrzucono %1.\n\n"
                                 "Nie zadekretowano dokumentów: %1\n%2%3\nOdrzucone dokumenty wymieniają szczegóły.")
                      .arg(numbers.size())
                      .arg(counted, reason));
        EXPECT_EQ(bufferedCount(), numbers.size());
        EXPECT_EQ(stagedCount(), 0);

        // The box as it shows, its detail folded: within a 1280×800 screen.
        QMessageBox shown;
        shown.setIcon(QMessageBox::Warning);
        shown.setWindowTitle(box.caption);
        shown.setText(platform::ui::displayText(box.text));
        shown.setDetailedText(box.detail);
        shown.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        shown.show();
        EXPECT_LE(shown.height(), 800);
        EXPECT_LE(shown.width(), 1280);
    }
}

TEST_F(PostingRunTest, ARefusedDocumentAndACancelLeaveNothingHalfWritten)
{
    const auto documents = bufferedDocuments();
    // The procedure refuses a document of a type that the schema does not post.
    db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU = ?"), {documents[4].id});
    const qint64 transaction = newTransaction();
    {
        PostingRun run(db(), setup(transaction));
        run.addBatch(1, documents.mid(0, 60));
        run.addBatch(2, documents.mid(60));
        for (int i = 0; i < 80; ++i)
            ASSERT_TRUE(run.step());
        run.abort();
        EXPECT_FALSE(run.step());
        run.finish();
        EXPECT_EQ(run.done(), 80);
        EXPECT_EQ(run.postedCount(), 79);
        ASSERT_EQ(run.failures().size(), 1);
        EXPECT_EQ(run.failures().first().number, documents[4].number);
        EXPECT_TRUE(run.endMessage().contains(documents[4].number + QStringLiteral(": "))) << run.endMessage().toStdString();
        // Counted: posted, refused, and what the stop left in the buffer.
        EXPECT_TRUE(run.endMessage().contains(QStringLiteral("|Zadekretowano 79 dokumentów, odrzucono 1, pozostawiono %1.")
                                                  .arg(documents.size() - 80)))
            << run.endMessage().toStdString();
    }
    EXPECT_EQ(stagedCount(), 79);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {documents[4].id}).toInt(), 1);
    expectConsistent();

    // Killed in the middle: the uncommitted documents roll back whole and stay buffered.
    const qint64 before = stagedCount();
    {
        PostingRun run(db(), setup(newTransaction()));
        QList<BufferedDocument> rest;
        for (const BufferedDocument &d : bufferedDocuments())
            if (d.id != documents[4].id)
                rest << d;
        run.addBatch(1, rest);
        for (int i = 0; i < 70; ++i)
            ASSERT_TRUE(run.step());
    }
    EXPECT_EQ(stagedCount() - before, 70 / PostingRun::commitEvery(db()) * PostingRun::commitEvery(db()));
    expectConsistent();
}

// Where the disk runs out of room, in the middle of the run's second unit of
// work: at a staged document's header, or (true) at a row the procedure logs.
// Both are single-row inserts, for which SQLite rolls the whole unit back;
// PostgreSQL undoes the statement alone, as every statement of a procedure
// has its savepoint there.
class PostingRunFullDiskTest : public PostingRunTest, public ::testing::WithParamInterface<bool> {};

// The run stops where the disk filled and says so once, in Polish: what it
// posted and how many documents wait in the buffer, none of them counted as
// refused and nothing of a lost unit staged. With room again, a new run
// posts the rest.
TEST_P(PostingRunFullDiskTest, StopsTheRunWithOneMessageAndTheRestStaysBuffered)
{
    const bool wholeUnit = GetParam();
    const int unit = PostingRun::commitEvery(db());
    server::demo::bufferSalesInvoices(db(), m_source, 2 * unit + 300 - int(m_buffered));
    m_buffered = bufferedCount();
    QList<qint64> inOrder;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                      "ORDER BY ID_TRANSAKCJI, ID_DOKUMENTU"),
                                       {m_source})
                               .rows)
        inOrder << row[0].toLongLong();
    ASSERT_EQ(inOrder.size(), 2 * unit + 300);
    const int before = unit + unit / 2; // documents posted before the one without room
    if (wholeUnit) {
        // The schema's procedure, edited to note each document it posts.
        const QString procedure = setup(0).procedure;
        const QString text = scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure.toUpper()}).toString();
        ASSERT_FALSE(text.isEmpty());
        db().call(QStringLiteral("ZQ_ProceduraZapisz"),
                  {text + QStringLiteral("\nINSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) "
                                         "VALUES (CAST(@id_dokumentu AS VARCHAR(20)), 'Zadekretowano.', @id_firmy);"),
                   m_schema});
    }
    const QString table = wholeUnit ? QStringLiteral("QJ_LOG_IMPORTU") : QStringLiteral("QJ_NAG_DOK");
    const QString condition = wholeUnit ? QStringLiteral("NUMER_DOKUMENTU = '%1'").arg(inOrder[before])
                                        : QStringLiteral("ID_DOKUMENTU_IMP = %1").arg(inOrder[before]);
    std::optional<testsupport::NoRoomWhen> noRoom;
    if (onPostgres()) {
        noRoom.emplace(db(), QStringLiteral("INSERT"), table, QStringLiteral("NEW.") + condition);
        if (!noRoom->reason().isEmpty())
            ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", noRoom->reason().toStdString());
    } else {
        testsupport::fillDatabaseAt(db(), table, condition, 4000);
    }
    const int posted = onPostgres() ? before : unit;
    const qint64 left = m_buffered - posted;
    const qsizetype shownBefore = dialogs().shown().size();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"
                                           "Zadekretowano %1, odrzucono 0, pozostawiono %2.|Dokumenty pozostawione (%2) czekają "
                                           "w buforze importu: po zwolnieniu miejsca na dysku można je zadekretować ponownie.")
                                .arg(lusor1::documentCount(posted))
                                .arg(left));
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();

    QList<qint64> staged;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_IMP FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK")).rows)
        staged << row[0].toLongLong();
    EXPECT_EQ(staged, inOrder.mid(0, posted));
    EXPECT_EQ(bufferedCount(), left);
    expectConsistent();

    if (noRoom)
        noRoom->makeRoomAgain();
    else
        testsupport::makeRoomAgain(db());
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono 0.")
                                .arg(lusor1::documentCount(left)));
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    EXPECT_EQ(bufferedCount(), 0);
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(WhereTheDiskFills, PostingRunFullDiskTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "AtTheLogOfAUnit" : "AtAStagedDocument"; });

// Refused documents amid the ones the server takes in series (the first of a
// commit unit, two in a row, the last of a unit): each is reported with its
// text and leaves nothing, and every other document is posted once, in order.
TEST_F(PostingRunTest, RefusedDocumentsAmidASeriesAreTakenBackAloneAndTheOthersPostedOnceInOrder)
{
    const auto documents = bufferedDocuments().mid(0, 120);
    const int unit = PostingRun::commitEvery(db());
    const QList<qsizetype> refused{0, 20, 21, qsizetype(std::min(unit, 100) - 1), 101};
    for (qsizetype i : refused)
        db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU = ?"), {documents[i].id});
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, documents);
    while (run.step()) {
    }
    run.finish();
    EXPECT_EQ(run.postedCount(), documents.size() - refused.size());
    QStringList failed, expected;
    for (const auto &f : run.failures()) {
        failed << f.number;
        EXPECT_FALSE(f.text.isEmpty());
    }
    for (qsizetype i : refused)
        expected << documents[i].number;
    EXPECT_EQ(failed, expected);
    expectStagedAllBut(documents, refused);
}

// On PostgreSQL a series of documents is posted set-based, each statement
// once for the whole series: every document must come out as its call alone
// writes it, rows in the same order, and the headers' keys drawn in the
// documents' order.
TEST_F(PostingRunTest, ASeriesPostedSetBasedWritesEachDocumentAsItsCallAloneDoes)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the set-based series is PostgreSQL's";
    const auto documents = bufferedDocuments().mid(0, 40);
    const PostingRunSetup s = setup(0);
    const auto argumentsOf = [&s](const BufferedDocument &d, qint64 transaction) {
        return QVariantList{d.id, s.firm, s.source, s.schema, transaction, s.today, s.year, s.period, s.workDate, 0};
    };
    const auto staged = [this] { return stagedRows(); };
    QStringList alone;
    {
        platform::sql::Transaction work(db());
        const qint64 transaction = newTransaction();
        for (const auto &d : documents)
            db().call(s.procedure, argumentsOf(d, transaction));
        alone = staged();
    } // rolled back
    ASSERT_EQ(stagedCount(), 0);
    ASSERT_GT(alone.size(), documents.size());
    QStringList inSeries;
    {
        platform::sql::Transaction work(db());
        const qint64 transaction = newTransaction();
        QList<QVariantList> calls;
        for (const auto &d : documents)
            calls << argumentsOf(d, transaction);
        ASSERT_EQ(db().callSeries(s.procedure, calls).done, documents.size());
        inSeries = staged();
        // The postings' keys follow the documents' order, as the calls one by one draw them.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK A JOIN QJ_POZ_DOK B ON A.ID_POZ_DOK < B.ID_POZ_DOK "
                                        "AND A.ID_NAG_DOK > B.ID_NAG_DOK"))
                      .toInt(),
                  0);
        work.commit();
    }
    EXPECT_EQ(stagedCount(), documents.size());
    EXPECT_EQ(inSeries, alone);
    EXPECT_TRUE(wentSetBased(s.procedure));
}

// Documents the procedure refuses amid a series the server posts set-based:
// at either edge of the series, amid it, two in a row, or every one. The run
// posts every other document as its call alone writes it (rows in the same
// order), each document's work done once (the headers' keys follow each
// other with no gap), and names the refused in order with the texts their
// calls alone give.
TEST_F(PostingRunTest, RefusalsAmidASetBasedSeriesLeaveWhatTheCallsOneByOneLeave)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the set-based series is PostgreSQL's";
    const auto documents = bufferedDocuments().mid(0, 30);
    const QList<qsizetype> every = [&] {
        QList<qsizetype> all;
        for (qsizetype i = 0; i < documents.size(); ++i)
            all << i;
        return all;
    }();
    const struct {
        const char *name;
        QList<qsizetype> refused;
    } cases[] = {
        {"none", {}},
        {"the first", {0}},
        {"the last", {29}},
        {"amid", {14}},
        {"both edges and two in a row amid", {0, 14, 15, 29}},
        {"every one", every},
    };
    const QString type = scalar(QStringLiteral("SELECT TYP_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {documents[0].id}).toString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (qsizetype i : c.refused)
            db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU = ?"), {documents[i].id});
        PostingRunSetup s = setup(0);
        s.deletePosted = false; // the next case posts the same documents
        const Posted alone = postedOneByOne(s, documents);
        const Posted byRun = postedByRun(s, documents);
        EXPECT_EQ(byRun.failures, alone.failures);
        EXPECT_EQ(alone.failures.size(), c.refused.size());
        EXPECT_EQ(byRun.rows, alone.rows);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(MAX(ID_NAG_DOK) - MIN(ID_NAG_DOK) + 1, 0) FROM QJ_NAG_DOK")).toLongLong(),
                  documents.size() - c.refused.size());
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {byRun.transaction});
        db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = ? WHERE TYP_DOKUMENTU = 'FZ'"), {type});
    }
}

// After a transfer into the ledger the staging tables are empty, also to the
// planner once vacuumed; a run that fills them brings the planner up to date,
// so that the checks of each new row do not read the tables whole.
TEST_F(PostingRunTest, ARunIntoStagingThePlannerTakesForEmptyRefreshesItsStatistics)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the planner's statistics are PostgreSQL's";
    autovacuumOff(lusor1::stagedDocumentTables());
    db().refreshStatistics(lusor1::stagedDocumentTables());
    const auto counted = [this] {
        return scalar(QStringLiteral("SELECT RELTUPLES FROM PG_CLASS WHERE OID = CAST('QJ_VAT' AS REGCLASS)")).toDouble();
    };
    ASSERT_LE(counted(), 0);
    server::demo::bufferSalesInvoices(db(), m_source, PostingRun::kStagingCheckAt);
    m_buffered = bufferedCount();
    const auto documents = bufferedDocuments();
    ASSERT_GT(documents.size(), PostingRun::kStagingCheckAt);
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, documents);
    while (run.step()) {
    }
    run.finish();
    EXPECT_EQ(run.postedCount(), documents.size());
    EXPECT_GE(counted(), PostingRun::kStagingCheckAt);
    expectConsistent();
}

// A large run counts again, from a sample, the staging it grew by a large
// share; the buffer it emptied stays as the planner counted it (a count too
// large costs the planner nothing) and is left to the server's own refresh,
// as is the size of the server's samples. The server's refresh is off here,
// so that the counts are the run's own.
TEST_F(PostingRunTest, ALargeRunCountsTheStagingItGrewAndLeavesTheBufferItEmptied)
{
    autovacuumOff(lusor1::stagedDocumentTables() << QStringLiteral("IMP_NAG_DOK"));
    db().refreshStatistics(lusor1::stagedDocumentTables());
    server::demo::bufferSalesInvoices(db(), m_source, PostingRun::kLargeRun);
    m_buffered = bufferedCount();
    db().refreshStatistics({QStringLiteral("IMP_NAG_DOK")});
    const double buffer = lusor1::plannerCount(db(), QStringLiteral("IMP_NAG_DOK"));
    ASSERT_GE(buffer, PostingRun::kLargeRun);
    ASSERT_LT(lusor1::plannerCount(db(), QStringLiteral("QJ_NAG_DOK")), PostingRun::kLargeRun);
    const auto documents = bufferedDocuments();
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, documents);
    while (run.step()) {
    }
    run.finish();
    ASSERT_EQ(run.postedCount(), documents.size());
    EXPECT_GE(lusor1::plannerCount(db(), QStringLiteral("QJ_NAG_DOK")), PostingRun::kLargeRun);
    EXPECT_GE(lusor1::plannerCount(db(), QStringLiteral("QJ_POZ_DOK")), PostingRun::kLargeRun);
    EXPECT_EQ(lusor1::plannerCount(db(), QStringLiteral("IMP_NAG_DOK")), buffer);
    if (db().isPostgres())
        EXPECT_EQ(scalar(QStringLiteral("SHOW default_statistics_target")).toString(), QStringLiteral("100"));
    expectConsistent();
}

// SQLite plans a statement by the last count of its tables. A buffer counted
// while it held a few hundred documents and filled since is counted again by
// a run over more documents, so that the posted documents of each commit are
// taken out of it by their keys and not by reading the whole buffer.
TEST_F(PostingRunTest, ARunCountsAgainABufferCountedSmallerBeforeTakingDocumentsOutOfIt)
{
    if (!db().isSqlite())
        GTEST_SKIP() << "the statistics read here are SQLite's";
    db().refreshStatistics({QStringLiteral("IMP_NAG_DOK")});
    server::demo::bufferSalesInvoices(db(), m_source, 6000);
    // A full commit's documents out of the buffer, as the run takes them.
    const int unit = PostingRun::commitEvery(db());
    const QString deletion = QStringLiteral("EXPLAIN QUERY PLAN DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU IN (%1)").arg(platform::sql::placeholders(unit));
    const auto readsWhole = [&] {
        return db().select(deletion, QVariantList(unit, 0)).rows.value(0).value(3).toString().startsWith(QLatin1String("SCAN"));
    };
    ASSERT_TRUE(readsWhole()) << "counted small";
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, bufferedDocuments());
    ASSERT_TRUE(run.step());
    EXPECT_FALSE(readsWhole());
}

// A run of several units of work takes out of the buffer exactly the documents
// it posted, in full and part lists alike, and leaves SQLite's log interval as
// it found it.
TEST_F(PostingRunTest, ARunOfSeveralUnitsOfWorkTakesOutOfTheBufferJustWhatItPosted)
{
    const auto logInterval = [this] { return db().isSqlite() ? scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt() : 0; };
    const int before = logInterval();
    server::demo::bufferSalesInvoices(db(), m_source, 2 * PostingRun::commitEvery(db()) + 10);
    m_buffered = bufferedCount();
    const auto documents = bufferedDocuments();
    const qsizetype given = documents.size() - 3;
    ASSERT_GT(given, 2 * PostingRun::commitEvery(db()));
    // One document amid the second unit is left out too: that unit's ids span it.
    const qsizetype amid = PostingRun::commitEvery(db()) + 7;
    QList<BufferedDocument> posted = documents.mid(0, given), kept = documents.mid(given);
    kept << posted.takeAt(amid);
    // The rows each kept document has in the buffer's tables, which must stay whole.
    const auto rowsOf = [this](qint64 id) {
        QList<int> rows;
        for (const char *table : {"IMP_NAG_DOK", "IMP_NAG_DOK_DANE", "IMP_POZ_DOK", "IMP_POZ_KOSZT", "IMP_VAT"})
            rows << scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_DOKUMENTU = ?").arg(QLatin1String(table)), {id}).toInt();
        return rows;
    };
    QList<QList<int>> keptRows;
    for (const BufferedDocument &d : kept)
        keptRows << rowsOf(d.id);
    ASSERT_EQ(keptRows.first(), (QList<int>{1, 1, 2, 0, 2}));
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, posted);
    while (run.step()) {
    }
    run.finish();
    EXPECT_EQ(run.postedCount(), posted.size());
    EXPECT_EQ(bufferedCount(), kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(rowsOf(kept[i].id), keptRows[i]) << kept[i].number.toStdString();
    for (const BufferedDocument &d : posted)
        EXPECT_EQ(rowsOf(d.id), (QList<int>{0, 0, 0, 0, 0})) << d.number.toStdString();
    EXPECT_EQ(logInterval(), before);
    expectConsistent();
}

// While a run posts with the schema's procedure, another program's save of
// the procedure is refused whole, with the reason, and the run's text stays;
// once the run has finished the save goes, and so does another run into the
// transaction, which the finished run no longer holds.
TEST_F(PostingRunTest, NoSaveWritesAProcedureAnewWhileARunPostsWithIt)
{
    const PostingRunSetup s = setup(newTransaction());
    const QString name = s.procedure.trimmed().toUpper();
    const auto stored = [&](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM ZQ_PROCEDURA WHERE NAZWA = ?").arg(QLatin1String(column)), {name});
    };
    const QString text = stored("TEKST").toString();
    const QString changed = stored("ZMIENIONO").toString();
    const auto other = server::openDatabase(db().info().toUrl());
    const auto save = [&] { other->call(QStringLiteral("ZQ_ProceduraZapisz"), {text, m_schema}); };
    // A unit of work ends, and SQLite lets the other connection write.
    const int unit = PostingRun::commitEvery(db());
    bufferAtLeast(unit + 1);
    PostingRun run(db(), s);
    run.addBatch(1, bufferedDocuments().mid(0, unit + 1));
    for (int i = 0; i < unit; ++i)
        ASSERT_TRUE(run.step());
    try {
        save();
        ADD_FAILURE() << "the procedure was written anew under a running posting";
    } catch (const platform::sql::SqlError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Procedury %1 używa teraz dekretacja dokumentów innego użytkownika albo innego okna programu. "
                                           "Nic nie zostało zapisane; zapisz ją ponownie, gdy dekretacja się skończy.")
                                .arg(name));
    }
    EXPECT_EQ(stored("ZMIENIONO").toString(), changed);
    run.finish();
    EXPECT_EQ(run.postedCount(), unit);
    EXPECT_NO_THROW(save());
    EXPECT_NE(stored("ZMIENIONO").toString(), changed);
    EXPECT_NO_THROW(PostingRun(*other, s));
    expectConsistent();
}

TEST_F(PostingRunTest, ProgressCountsEveryAttemptedDocumentInWholePercent)
{
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, bufferedDocuments().mid(0, 3));
    QList<int> percents;
    while (run.step())
        percents << run.percent();
    run.finish();
    EXPECT_EQ(percents, (QList<int>{33, 67, 100}));
}

TEST_F(PostingRunTest, RunsThatCannotPostSayWhyAndLeaveNoTransactionBehind)
{
    struct Case {
        const char *name;
        const char *setupSql; // run on the schema before the run
        const char *message;
        int status;           // STATUS after the run
    } cases[] = {
        {"out of date", "UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 3 WHERE ID_SCHEMATU = ?",
         "Procedura dekretująca schematu \"%1\" na serwerze jest nieaktualna!|", 3},
        {"no procedure", "UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2 WHERE ID_SCHEMATU = ?",
         "Brak procedury dekretującej schematu \"%1\" na serwerze!|", 2},
        {"not in the catalogue", "UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 0, NAZWA_PROCEDURY_SQL = 'PR_QJ_BRAK' WHERE ID_SCHEMATU = ?",
         "Brak procedury dekretującej PR_QJ_BRAK schematu \"%1\" na serwerze!!!|", 2},
    };
    const QString schemaName =
        scalar(QStringLiteral("SELECT NAZWA_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toString().trimmed();
    // Each names the window this program generates procedures in and the schema to save there.
    const QString hint = QStringLiteral("Proszę wygenerować procedurę: w oknie \"Lusor 2 - Schematy księgowania\" (Księgowanie -> "
                                        "Schematy księgowań -> Schematy księgowania) popraw schemat \"%1\" i zapisz go (F10).")
                             .arg(schemaName);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QString::fromUtf8(c.setupSql), {m_schema});
        dialogs().expectMessage(QString::fromUtf8(c.message).arg(schemaName) + hint);
        EXPECT_EQ(lusor1::RunPosting({}, choose()), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toInt(), c.status);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Test'")).toInt(), 0);
        EXPECT_EQ(bufferedCount(), m_buffered);
    }

    // A cancelled choice takes back the marks the run made.
    db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE"));
    EXPECT_EQ(lusor1::RunPosting({}, [](int, int *, int *) { return 0; }), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_BROWSERA = 1001")).toInt(), 0);

    db().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    dialogs().expectMessage(QStringLiteral("Brak dokumentów do zadekretowania!"));
    EXPECT_EQ(lusor1::RunPosting({}, choose()), 0);
}

// A run that posts nothing leaves no transaction behind for "Importuj" to
// offer, whatever stopped its documents. Where even the removal meets a full
// disk, the run says no more than its own end, and the next run's end
// removes the empty transaction unseen.
TEST_F(PostingRunTest, ARunThatPostsNothingLeavesNoTransactionBehind)
{
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    const auto offered = [] {
        QStringList names;
        for (const lusor1::HubTransaction &t : lusor1::ImportHub().transactions())
            names << t.name;
        return names;
    };
    const QStringList before = offered();
    const QList<BufferedDocument> documents = bufferedDocuments();
    const QString refusedAll = QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano 0 dokumentów, odrzucono %1.")
                                   .arg(m_buffered);
    const struct {
        const char *name;
        bool sqliteOnly;
        std::function<void()> stop; // what keeps every document out
        const char *message;
    } cases[] = {
        {"every document refused", false,
         [&] { db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_QJ_ZRDANYCH = ?"), {m_source}); },
         "Proces dekretacji dokumentów zakończył się!|Zadekretowano 0 dokumentów, odrzucono %1."},
        {"no room from the first document", true,
         [&] {
             testsupport::fillDatabaseAt(db(), QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_DOKUMENTU_IMP = %1").arg(documents[0].id), 4000);
         },
         "Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"
         "Zadekretowano 0 dokumentów, odrzucono 0, pozostawiono %1."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sqliteOnly && onPostgres())
            continue;
        c.stop();
        const qsizetype shown = dialogs().shown().size();
        dialogs().expectMessage(QString::fromUtf8(c.message).arg(m_buffered));
        EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
        EXPECT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Test'")).toInt(), 0);
        EXPECT_EQ(offered(), before);
        EXPECT_EQ(bufferedCount(), m_buffered);
        if (c.sqliteOnly)
            testsupport::makeRoomAgain(db());
        db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FV' WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    }

    // Every document refused, and no room on the disk to remove the transaction.
    db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION ZZ_BEZ_MIEJSCA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "RAISE EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = '53100'; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_BEZ_MIEJSCA BEFORE DELETE ON TRANSAKCJA FOR EACH ROW EXECUTE FUNCTION ZZ_BEZ_MIEJSCA()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_BEZ_MIEJSCA BEFORE DELETE ON TRANSAKCJA BEGIN INSERT INTO QJ_LOG_IMPORTU "
                                 "(NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES ('bez miejsca', '', 0); END"));
        testsupport::fillDatabaseAt(db(), QStringLiteral("QJ_LOG_IMPORTU"), QStringLiteral("NUMER_DOKUMENTU = 'bez miejsca'"), 4000);
    }
    const qsizetype shown = dialogs().shown().size();
    dialogs().expectMessage(refusedAll);
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    ASSERT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs().shown().last().message.text.startsWith(refusedAll)) << dialogs().shown().last().message.text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Test'")).toInt(), 1);

    // Room again: the next run posts the documents, and the empty transaction goes with its end.
    if (onPostgres()) {
        db().exec(QStringLiteral("DROP TRIGGER ZZ_BEZ_MIEJSCA ON TRANSAKCJA"));
    } else {
        db().exec(QStringLiteral("DROP TRIGGER ZZ_BEZ_MIEJSCA"));
        testsupport::makeRoomAgain(db());
    }
    db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FV' WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono 0.")
                                .arg(lusor1::documentCount(m_buffered)));
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Test'")).toInt(), 1);
    QStringList after = offered(), expected = before + QStringList{QStringLiteral("Test")};
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    expectConsistent();
}

TEST_F(PostingRunTest, OnlyMarkedDocumentsArePostedAndTheFlagFollowsTheKindLetter)
{
    const auto documents = bufferedDocuments();
    for (int i = 0; i < 3; ++i)
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, 1001, ?, '')"),
                  {documents[i].id});
    int seen = 0;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    EXPECT_EQ(lusor1::RunPosting({}, choose(&seen)), 1);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(stagedCount(), 3);
    expectConsistent();

    // The flag by kind letter, compared with its case.
    const qint64 trade = scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU_HANDLOWEGO) FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 0")).toLongLong();
    const qint64 store = scalar(QStringLiteral("SELECT MIN(ID_DOK_MAGAZYNOWEGO) FROM DOKUMENT_MAGAZYNOWY WHERE DOK_ZAKSIEGOWANY = 0")).toLongLong();
    lusor1::MarkSourceDocumentPosted(QStringLiteral("h"), trade);
    lusor1::MarkSourceDocumentPosted(QStringLiteral("Z"), trade);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOK_ZAKSIEGOWANY FROM DOKUMENT_HANDLOWY WHERE ID_DOKUMENTU_HANDLOWEGO = ?"), {trade}).toInt(), 0);
    lusor1::MarkSourceDocumentPosted(QStringLiteral("M "), store);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOK_ZAKSIEGOWANY FROM DOKUMENT_MAGAZYNOWY WHERE ID_DOK_MAGAZYNOWEGO = ?"), {store}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOK_ZAKSIEGOWANY FROM DOKUMENT_HANDLOWY WHERE ID_DOKUMENTU_HANDLOWEGO = ?"), {trade}).toInt(), 0);
}

TEST_F(PostingRunTest, QuickPostingPostsTheMarkedDocumentsAndFlagsThem)
{
    dialogs().expectMessage(QStringLiteral("Brak zaznaczonych dokumentów!"));
    EXPECT_EQ(lusor1::RunQuickPosting(true, false, 81600, 1), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA")).toLongLong(),
              scalar(QStringLiteral("SELECT COUNT(DISTINCT ID_TRANSAKCJI) FROM IMP_NAG_DOK")).toLongLong());

    // The trade product's source posts with its generated procedure.
    const qint64 shared = tradeSource();
    lusor1::GLO_ID_ZRODLA = int(shared);
    lusor1::GLO_ID_SCHEMATU = int(schemaOf(shared));
    const QVariantList marked = markUnpostedTradeDocuments(3);
    ASSERT_EQ(marked.size(), 3);
    const qint64 bufferedBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {shared}).toLongLong();
    const qint64 batchesBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA")).toLongLong();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    EXPECT_EQ(lusor1::RunQuickPosting(true, false, 81600, 1), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 1 AND ID_DOKUMENTU_HANDLOWEGO IN (?, ?, ?)"),
                     marked)
                  .toInt(),
              3);
    // The posted copies left the buffer with their batch; the marks are gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA")).toLongLong(), batchesBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {shared}).toLongLong(), bufferedBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_BROWSERA IN (201, 202, 203, 204)")).toInt(), 0);
}

// Opened from its menu entry, after another source's import left its source
// and schema behind: the window takes the simplified mode's source and its
// schema, counts the marks made in the browsers before it opened, keeps them
// when it is closed and posts them.
TEST_F(PostingRunTest, QuickPostingFromItsMenuEntryPostsTheMarksMadeBefore)
{
    const qint64 shared = tradeSource();
    const qint64 sharedSchema = schemaOf(shared);
    lusor1::GLO_NAZWA_TRANSAKCJI.clear();
    const QVariantList marked = markUnpostedTradeDocuments(2);
    ASSERT_EQ(marked.size(), 2);
    const auto *entry = lusor1::exports().find(QStringLiteral("SZYBKI_IMPORT"));
    ASSERT_TRUE(entry);
    const auto marks = [this] { return scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_BROWSERA = 201")).toInt(); };
    const auto open = [&](const std::function<void(lusor1::QuickPostingWindow &)> &act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<lusor1::QuickPostingWindow *>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            seen = true;
            act(*window);
        });
        entry->call({});
        EXPECT_TRUE(seen);
    };

    open([&](lusor1::QuickPostingWindow &window) {
        EXPECT_EQ(window.info(0)->text(), QStringLiteral("Ilość wybranych dokumentów handlowych: 2"));
        EXPECT_EQ(window.info(1)->text(), QStringLiteral("Nie wybrano żadnego dokumentu magazynowego"));
        window.closeClicked();
    });
    EXPECT_EQ(marks(), 2);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, shared);
    EXPECT_EQ(lusor1::GLO_ID_SCHEMATU, sharedSchema);
    EXPECT_EQ(lusor1::GLO_NAZWA_TRANSAKCJI, QStringLiteral("Import ze źródła „ZQ-NOX”"));

    // Without the schema's procedure the window says which schema and where it is generated; the marks stay.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2 WHERE ID_SCHEMATU = ?"), {sharedSchema});
    const QString schemaName =
        scalar(QStringLiteral("SELECT NAZWA_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {sharedSchema}).toString().trimmed();
    open([&](lusor1::QuickPostingWindow &window) {
        dialogs().expectMessage(QStringLiteral("Brak procedury dekretującej schematu \"%1\" na serwerze!|Proszę wygenerować procedurę: "
                                               "w oknie \"Lusor 2 - Schematy księgowania\"")
                                    .arg(schemaName));
        window.postClicked();
        window.closeClicked();
    });
    EXPECT_EQ(marks(), 2);
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 0 WHERE ID_SCHEMATU = ?"), {sharedSchema});

    // With the procedure back the run posts the marked documents and clears their marks.
    open([&](lusor1::QuickPostingWindow &window) {
        dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
        window.postClicked();
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 1 AND ID_DOKUMENTU_HANDLOWEGO IN (?, ?)"),
                     marked)
                  .toInt(),
              2);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
}

// From its menu entry quick posting names its transaction after its own
// source: a name another source's import proposed gives way, a typed one stays.
TEST_F(PostingRunTest, QuickPostingNamesItsTransactionAfterItsSource)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {{"", "Import ze źródła „ZQ-NOX”"},
                 {"Import z programu ZQ-PELT dla Windows", "Import ze źródła „ZQ-NOX”"},
                 {"Import z plików tekstowych", "Import ze źródła „ZQ-NOX”"},
                 {"Import ze źródła „Płace”", "Import ze źródła „ZQ-NOX”"},
                 {"Sprzedaż marca", "Sprzedaż marca"}};
    for (const auto &c : cases) {
        lusor1::GLO_NAZWA_TRANSAKCJI = QString::fromUtf8(c.before);
        ASSERT_TRUE(lusor1::ImportWizard().settleQuickPosting());
        EXPECT_EQ(lusor1::GLO_NAZWA_TRANSAKCJI, QString::fromUtf8(c.after));
    }
}

TEST_F(PostingRunTest, TheSchemaChoiceCreatesTheTransactionOnlyForANamedSchema)
{
    lusor1::GLO_ID_SCHEMATU = 0;
    {
        // Nothing chosen yet: the source's default schema is offered.
        ASSERT_EQ(scalar(QStringLiteral("SELECT DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toInt(), 1);
        lusor1::PostingSchemaChoice offered(12, lusor1::windowServices());
        EXPECT_EQ(offered.schemaList()->currentData().toLongLong(), m_schema);
        EXPECT_FALSE(offered.schemaList()->currentText().isEmpty());
    }
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET DOMYSLNY = 0"));
    lusor1::PostingSchemaChoice window(12, lusor1::windowServices());
    EXPECT_EQ(window.schemaList()->currentText(), QString());
    dialogs().expectMessage(QStringLiteral("Proszę wybrać schemat księgowania"));
    window.saveClicked();
    EXPECT_EQ(window.transaction(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Sprzedaż lipiec'")).toInt(), 0);

    window.showSchema(int(m_schema));
    window.nameEdit()->setText(QStringLiteral("Sprzedaż lipiec"));
    window.saveClicked();
    EXPECT_GT(window.transaction(), 0);
    EXPECT_EQ(window.schema(), m_schema);
    EXPECT_EQ(lusor1::GLO_ID_SCHEMATU, m_schema);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE NAZWA = 'Sprzedaż lipiec' AND ID_QJ_ZRDANYCH = ?"), {m_source}).toInt(), 1);
}

// A helper that the schema's procedure calls, overloaded after the procedure
// was saved (here by one that counts the staged headers, which only the calls
// one by one see grow), is what the calls one by one run: the run posts each
// document as its call alone does, the series going one call at a time.
TEST_F(PostingRunTest, ARunPostsAsTheCallsOneByOneAfterAHelperTheyCallIsOverloaded)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the set-based series is PostgreSQL's";
    db().exec(QStringLiteral("CREATE FUNCTION KB_OKRESTELVOAZDATY(D INTEGER) RETURNS INTEGER LANGUAGE sql STABLE "
                             "AS 'SELECT CAST(COUNT(*) AS INTEGER) FROM QJ_NAG_DOK'"));
    const auto documents = bufferedDocuments().mid(0, 2 * PostingRun::commitEvery(db()));
    const auto periods = [this] {
        QList<int> list;
        for (const auto &row : db().select(QStringLiteral("SELECT DATA_OKRESU FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK")).rows)
            list << row[0].toInt();
        return list;
    };
    QList<int> alone;
    {
        platform::sql::Transaction work(db());
        const PostingRunSetup s = setup(newTransaction());
        for (const BufferedDocument &d : documents)
            db().call(s.procedure, {d.id, s.firm, s.source, s.schema, s.transaction, s.today, s.year, s.period, s.workDate, 0});
        alone = periods();
    } // rolled back
    QList<int> counted;
    for (int i = 0; i < documents.size(); ++i)
        counted << i;
    ASSERT_EQ(alone, counted);
    PostingRun run(db(), setup(newTransaction()));
    run.addBatch(1, documents);
    while (run.step()) {
    }
    run.finish();
    EXPECT_EQ(run.postedCount(), documents.size());
    EXPECT_EQ(periods(), alone);
}


// A run that the database stops for want of something other than room on the
// disk says what ran short, once, in Polish, with its counts and when the
// documents left in the buffer may be posted again; what it posted is the
// buffer's leading part, and once the shortage is over a new run posts the rest.
TEST_F(PostingRunTest, AShortageStopsTheRunSayingWhatRanShort)
{
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    for (const testsupport::ShortageTold &c : testsupport::shortagesTold(onPostgres())) {
        SCOPED_TRACE(c.what.toStdString());
        const QList<BufferedDocument> documents = bufferedDocuments();
        const qsizetype at = documents.size() / 2;
        const qint64 stagedBefore = stagedCount();
        qint64 posted = 0;
        {
            testsupport::ShortageWhen shortage(db(), QStringLiteral("INSERT"), QStringLiteral("QJ_NAG_DOK"),
                                               QStringLiteral("NEW.ID_DOKUMENTU_IMP = %1").arg(documents[at].id), c.kind);
            const qsizetype shownBefore = dialogs().shown().size();
            dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: %1.|").arg(c.what));
            EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
            ASSERT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
            posted = stagedCount() - stagedBefore;
            EXPECT_LE(posted, at);
            EXPECT_EQ(dialogs().shown().last().text(),
                      QStringLiteral("Proces dekretacji dokumentów przerwano: %1.|Zadekretowano %2, odrzucono 0, pozostawiono %3.|"
                                     "Dokumenty pozostawione (%3) czekają w buforze importu: %4 można je zadekretować ponownie.")
                          .arg(c.what, lusor1::documentCount(posted))
                          .arg(documents.size() - posted)
                          .arg(c.remedy));
            expectConsistent();
        }
        dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono 0.")
                                    .arg(lusor1::documentCount(documents.size() - posted)));
        EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
        EXPECT_EQ(bufferedCount(), 0);
        expectConsistent();
        server::demo::bufferSalesInvoices(db(), m_source, int(documents.size()));
        m_buffered += documents.size();
    }
}

// The server ends the run's own connection inside a unit of work: the run
// stops there, told once, counting true (what the units before it posted,
// the rest left in the buffer, none refused); nothing of the unit stays.
TEST_F(PostingRunTest, AConnectionEndedInsideAUnitStopsTheRunWithOneMessage)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's connection is the program's own open file";
    bufferAtLeast(450);
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    const QList<BufferedDocument> documents = bufferedDocuments();
    const qint64 stagedBefore = stagedCount();
    db().exec(QStringLiteral("CREATE FUNCTION ZZ_KONIEC() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN IF NEW.ID_DOKUMENTU_IMP = %1 THEN "
                             "PERFORM pg_catalog.pg_terminate_backend(pg_catalog.pg_backend_pid()); END IF; RETURN NULL; END $$")
                  .arg(documents[250].id));
    db().exec(QStringLiteral("CREATE TRIGGER ZZ_KONIEC AFTER INSERT ON QJ_NAG_DOK FOR EACH ROW EXECUTE FUNCTION ZZ_KONIEC()"));
    const qsizetype shownBefore = dialogs().shown().size();
    const QString stopped = QStringLiteral("Proces dekretacji dokumentów przerwano.|") + lusor1::connectionEndedInUnitText();
    dialogs().expectMessage(stopped);
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    ASSERT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    const int unit = PostingRun::commitEvery(db());
    EXPECT_EQ(stagedCount() - stagedBefore, unit);
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    const qsizetype left = documents.size() - unit;
    EXPECT_EQ(dialogs().shown().last().message.text.toStdString(),
              (stopped + QLatin1Char('|') + lusor1::documentRunSummary(QStringLiteral("Zadekretowano"), {unit, 0, left})
               + QStringLiteral("|Dokumenty pozostawione (%1) czekają w buforze importu: można je zadekretować ponownie, gdy program znów "
                                "połączy się z serwerem.")
                     .arg(left))
                  .toStdString());
    EXPECT_TRUE(dialogs().shown().last().message.detail.contains(platform::sql::connectionEndedText()));
    EXPECT_EQ(bufferedCount(), qint64(documents.size()) - unit);
    db().exec(QStringLiteral("DROP TRIGGER ZZ_KONIEC ON QJ_NAG_DOK"));
    expectConsistent();
}

// The server breaks a unit of the run off for another user's work at the
// same moment (a deadlock, here raised by an administrator's trigger): at a
// document's write, in every attempt of the unit that meets it, or at the
// buffer's removal at the unit's end. The unit goes again once from its first
// document, nothing of it refused or counted twice; broken off again, the run
// stops there, told once in Polish as another user's work, with the server's
// text in the detail and true counts.
TEST_F(PostingRunTest, AUnitTheServerBrokeOffGoesAgainOnceOrIsToldOnceRefusingNothing)
{
    if (!onPostgres())
        GTEST_SKIP() << "a deadlock is the server's";
    const int unit = PostingRun::commitEvery(db());
    bufferAtLeast(unit + 100);
    const QString deadlock = QStringLiteral("RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01';");
    const struct {
        const char *name;
        const char *table, *when, *level;
        QString breakOff; // plpgsql; %1 the marked document
        bool stops;
    } cases[] = {
        {"at a document's write, in the unit that meets it", "QJ_NAG_DOK", "AFTER INSERT", "ROW",
         QStringLiteral("IF NEW.ID_DOKUMENTU_IMP = %1 THEN IF pg_catalog.nextval('ZQ_TEST_RAZ') = 1 THEN "
                        "PERFORM pg_catalog.setval('ZQ_TEST_JEDNOSTKA', pg_catalog.txid_current()); END IF; "
                        "IF (SELECT last_value FROM ZQ_TEST_JEDNOSTKA) = pg_catalog.txid_current() THEN ")
             + deadlock + QStringLiteral(" END IF; END IF;"),
         false},
        {"at the buffer's removal, once", "IMP_NAG_DOK", "BEFORE DELETE", "STATEMENT",
         QStringLiteral("IF pg_catalog.nextval('ZQ_TEST_RAZ') = 1 THEN ") + deadlock + QStringLiteral(" END IF;"), false},
        {"at a document's write, every time", "QJ_NAG_DOK", "AFTER INSERT", "ROW", QStringLiteral("IF NEW.ID_DOKUMENTU_IMP = %1 THEN ") + deadlock
                                                                                         + QStringLiteral(" END IF;"),
         true},
    };
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<BufferedDocument> documents = bufferedDocuments();
        const int all = int(documents.size());
        const qint64 stagedBefore = stagedCount();
        for (const char *sequence : {"ZQ_TEST_RAZ", "ZQ_TEST_JEDNOSTKA"}) {
            db().exec(QStringLiteral("DROP SEQUENCE IF EXISTS %1").arg(QLatin1String(sequence)));
            db().exec(QStringLiteral("CREATE SEQUENCE %1").arg(QLatin1String(sequence)));
        }
        db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION ZZ_PRZERWIJ() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN %1 RETURN NULL; END $$")
                      .arg(c.breakOff.contains(QLatin1String("%1")) ? c.breakOff.arg(documents[unit + 50].id) : c.breakOff));
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_PRZERWIJ %1 ON %2 FOR EACH %3 EXECUTE FUNCTION ZZ_PRZERWIJ()")
                      .arg(QLatin1String(c.when), QLatin1String(c.table), QLatin1String(c.level)));
        const int posted = c.stops ? unit : all;
        const QString told = c.stops ? QStringLiteral("Proces dekretacji dokumentów przerwano.|W tej samej chwili inny użytkownik pracował na tych "
                                                      "samych dokumentach albo zapisach, więc serwer bazy danych przerwał porcję dokumentów, którą "
                                                      "program zapisywał: nic z niej nie zostało zapisane.|")
                                           + lusor1::documentRunSummary(QStringLiteral("Zadekretowano"), {posted, 0, all - posted})
                                           + QStringLiteral("|Dokumenty pozostawione (%1) czekają w buforze importu: wystarczy je zadekretować "
                                                            "ponownie.")
                                                 .arg(all - posted)
                                     : QStringLiteral("Proces dekretacji dokumentów zakończył się!|")
                                           + lusor1::documentRunSummary(QStringLiteral("Zadekretowano"), {posted, 0, 0});
        const qsizetype shownBefore = dialogs().shown().size();
        dialogs().expectMessage(told);
        EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
        ASSERT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        const auto &shown = dialogs().shown().last().message;
        EXPECT_EQ(shown.text, told);
        EXPECT_EQ(shown.kind, c.stops ? platform::ui::MessageKind::Warning : platform::ui::MessageKind::Information);
        EXPECT_EQ(shown.detail.contains(QStringLiteral("deadlock detected")), c.stops) << shown.detail.toStdString();
        EXPECT_EQ(stagedCount() - stagedBefore, posted);
        EXPECT_EQ(bufferedCount(), all - posted);
        db().exec(QStringLiteral("DROP TRIGGER ZZ_PRZERWIJ ON %1").arg(QLatin1String(c.table)));
        expectConsistent();
        db().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK"));
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        server::demo::bufferSalesInvoices(db(), m_source, all);
        m_buffered = bufferedCount();
    }
}

// A file that SQLite finds damaged under the staged documents stops the run
// at its first document, told once in Polish naming the file: no box per
// document, none offering to end the program; every document stays buffered.
TEST_F(PostingRunTest, ADamagedFileStopsTheRunWithOneMessage)
{
    if (!db().isSqlite())
        GTEST_SKIP() << "a damaged file is SQLite's; the server's damaged data is among the shortages above";
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    const qint64 buffered = bufferedCount();
    testsupport::damageTableInFile(db(), QStringLiteral("QJ_NAG_DOK"));
    const qsizetype shownBefore = dialogs().shown().size();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: plik bazy danych %1 jest uszkodzony.|Zadekretowano 0 "
                                           "dokumentów, odrzucono 0, pozostawiono %2.|Dokumenty pozostawione (%2) czekają w buforze "
                                           "importu: po naprawie bazy danych albo odtworzeniu jej z kopii zapasowej można je "
                                           "zadekretować ponownie.")
                                .arg(db().info().sqlitePath)
                                .arg(buffered));
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bufferedCount(), buffered);
}

// PostgreSQL with the database's tables on a disk of their own that fills
// part-way through a run: the server's "could not extend file …: No space left
// on device" stops the run, told once in Polish with its counts; what it
// posted is the buffer's leading part in order, the rest waits there, and
// with room again a new run posts it.
TEST_F(PostingRunTest, ADiskThatFillsUnderTheServersTablesStopsTheRun)
{
    if (!onPostgres())
        GTEST_SKIP() << "a server's disk";
    server::demo::bufferSalesInvoices(db(), m_source, 1000 - int(m_buffered));
    m_buffered = bufferedCount();
    QList<qint64> inOrder;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                      "ORDER BY ID_TRANSAKCJI, ID_DOKUMENTU"),
                                       {m_source})
                               .rows)
        inOrder << row[0].toLongLong();
    const qint64 tables = scalar(QStringLiteral("SELECT SUM(pg_total_relation_size(C.oid)) FROM pg_class C JOIN pg_namespace N "
                                                "ON N.oid = C.relnamespace WHERE N.nspname = current_schema() AND C.relkind = 'r'"))
                              .toLongLong();
    testsupport::FullTablespace space(db(), tables / (1024 * 1024) * 2 + 16);
    if (!space.reason().isEmpty())
        ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", space.reason().toStdString());
    space.moveTables();
    space.disk().fillLeaving(1024 * 1024); // room for a few hundred documents

    const qsizetype shownBefore = dialogs().shown().size();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"));
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    ASSERT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    const qint64 posted = stagedCount();
    EXPECT_EQ(dialogs().shown().last().text(),
              QStringLiteral("Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|Zadekretowano %1, odrzucono 0, "
                             "pozostawiono %2.|Dokumenty pozostawione (%2) czekają w buforze importu: po zwolnieniu miejsca na dysku "
                             "można je zadekretować ponownie.")
                  .arg(lusor1::documentCount(posted))
                  .arg(m_buffered - posted));
    QList<qint64> staged;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_IMP FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK")).rows)
        staged << row[0].toLongLong();
    EXPECT_EQ(staged, inOrder.mid(0, posted));
    expectConsistent();

    space.disk().empty();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono 0.")
                                .arg(lusor1::documentCount(m_buffered - posted)));
    EXPECT_EQ(lusor1::RunPosting(options, choose()), 1);
    EXPECT_EQ(bufferedCount(), 0);
    expectConsistent();
}

// Where the disk fills as a run clears the marks that chose its documents:
// SQLite's database on a small file system of its own (where the test may
// mount one; else where it is, up to a page limit), PostgreSQL's temporary
// files on one.
class PostingRunMarksFullDiskTest : public PostingRunTest {
protected:
    void TearDown() override
    {
        m_noRoom.reset();
        PostingRunTest::TearDown();
    }
    // Fills at the deletion of the marks of the browser.
    bool fillAtTheMarksOf(int browser)
    {
        if (!onPostgres()) {
            const qint64 size = QFileInfo(db().info().sqlitePath).size();
            m_disk = std::make_unique<testsupport::FullDisk>(QByteArrayLiteral("size=") + QByteArray::number(size / 1024 + 4096) + "k");
            if (m_disk->mounted())
                moveDatabaseTo(m_disk->folder());
        }
        m_noRoom.emplace(db(), QStringLiteral("DELETE"), QStringLiteral("ZAZNACZENIE"), QStringLiteral("OLD.ID_BROWSERA = %1").arg(browser));
        return m_noRoom->reason().isEmpty();
    }
    int marks(int browser) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_BROWSERA = ?"), {browser}).toInt(); }

    std::unique_ptr<testsupport::FullDisk> m_disk; // outlives TearDown, which closes the database on it
    std::optional<testsupport::NoRoomWhen> m_noRoom;
};

// Posting the whole buffer from "Dekretacja dokumentów z bufora importu" with
// the choice window's defaults: the run's one message tells the lack of room
// at its end, and no window offers to end the program.
TEST_F(PostingRunMarksFullDiskTest, TheBufferWindowTellsItInTheRunsOneMessage)
{
    server::demo::bufferSalesInvoices(db(), m_source, 300 - int(m_buffered));
    m_buffered = bufferedCount();
    if (!fillAtTheMarksOf(1001))
        ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", m_noRoom->reason().toStdString());
    const qsizetype shownBefore = dialogs().shown().size();
    {
        lusor1::ImportBufferBrowser window(lusor1::windowServices());
        window.show();
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *choice = qobject_cast<lusor1::PostingSchemaChoice *>(QApplication::activeModalWidget()))
                choice->saveClicked();
        });
        watch.start();
        dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"
                                               "Zadekretowano %1, odrzucono 0.")
                                    .arg(lusor1::documentCount(m_buffered)));
        QTest::keyClick(window.documentList(), Qt::Key_F3);
        watch.stop();
    }
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bufferedCount(), 0);
    expectConsistent();
}

// Quick posting of documents marked in the trade browser.
TEST_F(PostingRunMarksFullDiskTest, QuickPostingTellsItInTheRunsOneMessage)
{
    const qint64 shared = tradeSource();
    lusor1::GLO_ID_ZRODLA = int(shared);
    lusor1::GLO_ID_SCHEMATU = int(schemaOf(shared));
    const QVariantList marked = markUnpostedTradeDocuments(2);
    ASSERT_EQ(marked.size(), 2);
    if (!fillAtTheMarksOf(201))
        ZQ_SKIP_FOR_WANT_OF("tmpfs own-server", m_noRoom->reason().toStdString());
    const qsizetype shownBefore = dialogs().shown().size();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów przerwano: na dysku zabrakło miejsca na bazę danych.|"
                                           "Zadekretowano 2 dokumenty, odrzucono 0."));
    {
        lusor1::QuickPostingWindow window(lusor1::windowServices());
        window.postClicked();
    }
    EXPECT_EQ(dialogs().shown().size() - shownBefore, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 1 AND ID_DOKUMENTU_HANDLOWEGO IN (?, ?)"),
                     marked)
                  .toInt(),
              2);
    EXPECT_EQ(marks(201), 2); // kept; the window clears them another time
}

// Two programs post from one buffer: a run and its claims, beside another program.
class PostingRunBesideAnotherTest : public PostingRunTest {
protected:
    void SetUp() override
    {
        PostingRunTest::SetUp();
        m_other = server::openDatabase(db().info().toUrl());
    }
    void TearDown() override
    {
        m_other.reset();
        PostingRunTest::TearDown();
    }

    // A run that makes its own transaction, named so.
    PostingRunSetup newRun(const char *name)
    {
        PostingRunSetup s = setup(0);
        s.newTransaction = {QString::fromUtf8(name), 81600, 1};
        return s;
    }
    // At least as many buffered documents as a unit and a half of work.
    void bufferUnitAndAHalf()
    {
        const int unit = PostingRun::commitEvery(db());
        bufferAtLeast(unit + unit / 2);
    }
    static void runToEnd(PostingRun &run)
    {
        while (run.step()) {
        }
        run.finish();
    }
    QString summary(int posted, int left) const
    {
        return lusor1::documentRunSummary(QStringLiteral("Zadekretowano"), {posted, 0, left});
    }
    static QString postedElsewhere(int count)
    {
        return QStringLiteral("Dokumentów zadekretowanych w tym czasie przez innego użytkownika: %1.").arg(count);
    }
    // A choice that leaves the transaction to the run.
    lusor1::SchemaChoice choiceForTheRun(const std::function<void()> &meanwhile = {})
    {
        return [this, meanwhile](int, int *schema, int *transaction) {
            *schema = int(m_schema);
            *transaction = 0;
            if (meanwhile)
                meanwhile();
            return 1;
        };
    }
    platform::sql::Database &other() { return *m_other; }

    std::unique_ptr<platform::sql::Database> m_other;
};

// Another program's run takes documents out of the buffer after this run
// listed them, before its first unit of work: this run posts none of them
// again and tells them apart from its own.
TEST_F(PostingRunBesideAnotherTest, ARunPostsNoDocumentAnotherRunTookAfterItListedThem)
{
    const QList<BufferedDocument> documents = bufferedDocuments();
    const int taken = 100;
    bool tookFirst = false;
    const auto theOtherGoesFirst = [&] {
        QTimer::singleShot(0, [&] {
            // Its first unit would hold documents that the other run waits for.
            ASSERT_TRUE(qobject_cast<lusor1::PostingProgressWindow *>(QApplication::activeModalWidget()));
            ASSERT_EQ(stagedCount(), 0) << "this run began before the other";
            PostingRun run(other(), newRun("Druga"));
            run.addBatch(1, documents.mid(0, taken));
            runToEnd(run);
            tookFirst = run.postedCount() == taken;
        });
    };
    lusor1::BufferRunOptions options;
    options.sharedDatabase = false;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|") + summary(int(documents.size()) - taken, 0) + QLatin1Char('|')
                            + postedElsewhere(taken));
    EXPECT_EQ(lusor1::RunPosting(options, choiceForTheRun(theOtherGoesFirst)), 1);
    ASSERT_TRUE(tookFirst);
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Information);
    const auto perTransaction = db().select(QStringLiteral("SELECT T.NAZWA, COUNT(*) FROM QJ_NAG_DOK N JOIN TRANSAKCJA T ON "
                                                           "T.ID_TRANSAKCJI = N.ID_TRANSAKCJI GROUP BY T.NAZWA ORDER BY T.NAZWA"));
    ASSERT_EQ(perTransaction.size(), 2);
    EXPECT_EQ(perTransaction.value(0, 0).toString(), QStringLiteral("Druga"));
    EXPECT_EQ(perTransaction.value(0, 1).toInt(), taken);
    EXPECT_EQ(perTransaction.value(1, 1).toInt(), documents.size() - taken);
    expectConsistent();
}

// The user marked documents that another program's run took out of the
// buffer before this run read them (also all of them, or all the source
// held), or that another user deleted from the buffer: the end message says
// how many another user posted or deleted meanwhile, never a bare "nothing
// posted". So it does where the other program is the same user's, whose end
// clears the marks they share.
TEST_F(PostingRunBesideAnotherTest, MarkedDocumentsAnotherRunTookBeforeTheReadAreTold)
{
    struct Case {
        const char *name;
        int taken; // 0: all of them
        bool beforeTheClick; // the other run ended before "Dekretuj dokumenty"
        bool sameUser = false; // its end cleared the marks
        bool deleted = false;  // deleted from the buffer, not posted
    };
    for (const Case &c : {Case{"some", 20, false}, Case{"all", 0, false}, Case{"all, before the click", 0, true},
                          Case{"all, by the same user", 0, false, true}, Case{"some deleted", 20, false, false, true}}) {
        SCOPED_TRACE(c.name);
        const int all = int(bufferedCount());
        const int taken = c.taken > 0 ? c.taken : all;
        db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE"));
        db().call(QStringLiteral("KB_TlvZaznaczDoImportu"), {vessa::DANE_ID_UZYTKOWNIKA_NR, 1001, m_source, 0});
        const auto takeThem = [&] {
            const QList<BufferedDocument> documents = bufferedDocuments().mid(0, taken);
            if (c.deleted) {
                // "Usuń dokumenty" of the buffer window, in another user's program.
                platform::sql::Transaction deletion(other());
                for (const BufferedDocument &d : documents)
                    other().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {d.id});
                deletion.commit();
                return;
            }
            PostingRunSetup taking = newRun("Druga");
            taking.deletePosted = true;
            if (c.sameUser) {
                taking.user = vessa::DANE_ID_UZYTKOWNIKA_NR;
                taking.markBrowsers = {1001};
            }
            PostingRun run(other(), taking);
            run.addBatch(1, documents);
            runToEnd(run);
            ASSERT_EQ(run.postedCount(), taken);
        };
        const QString elsewhere = c.deleted ? lusor1::deletedByOtherText(taken) : postedElsewhere(taken);
        if (c.beforeTheClick) {
            takeThem();
            dialogs().expectMessage(QStringLiteral("Brak dokumentów do zadekretowania!|") + elsewhere);
            EXPECT_EQ(lusor1::RunPosting({}, choiceForTheRun()), 0);
        } else {
            dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!|") + summary(all - taken, 0) + QLatin1Char('|')
                                    + elsewhere);
            EXPECT_EQ(lusor1::RunPosting({}, choiceForTheRun(takeThem)), 1);
        }
        ASSERT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(bufferedCount(), 0);
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        server::demo::bufferSalesInvoices(db(), m_source, all);
    }
}

// Two programs' runs over one buffer take turns between their units of work:
// each document is posted by the run whose unit came first, and each run
// tells what the other took. Documents that stay in the buffer after posting
// are posted by both, as they may be.
TEST_F(PostingRunBesideAnotherTest, RunsTakingTurnsBetweenUnitsPostEachDocumentOnce)
{
    bufferUnitAndAHalf();
    const int unit = PostingRun::commitEvery(db());
    const QList<BufferedDocument> documents = bufferedDocuments();
    const int all = int(documents.size()), rest = all - unit;
    for (const bool deletePosted : {false, true}) {
        SCOPED_TRACE(deletePosted ? "posted documents leave the buffer" : "posted documents stay buffered");
        PostingRunSetup first = newRun("Pierwsza"), second = newRun("Druga");
        first.deletePosted = second.deletePosted = deletePosted;
        PostingRun one(db(), first), two(other(), second);
        one.addBatch(1, documents);
        two.addBatch(1, documents);
        for (int i = 0; i < unit; ++i)
            ASSERT_TRUE(one.step());
        runToEnd(two);
        runToEnd(one);
        EXPECT_TRUE(one.failures().isEmpty());
        EXPECT_TRUE(two.failures().isEmpty());
        if (deletePosted) {
            EXPECT_EQ(one.postedCount(), unit);
            EXPECT_EQ(two.postedCount(), rest);
            EXPECT_EQ(one.endMessage(), QStringLiteral("Proces dekretacji dokumentów zakończył się!|") + summary(unit, 0) + QLatin1Char('|')
                                            + postedElsewhere(rest));
            EXPECT_EQ(two.postedElsewhere(), unit);
            expectConsistent();
        } else {
            EXPECT_EQ(one.postedCount(), all);
            EXPECT_EQ(two.postedCount(), all);
            EXPECT_EQ(one.postedElsewhere() + two.postedElsewhere(), 0);
            EXPECT_EQ(stagedCount(), 2 * all);
            EXPECT_EQ(bufferedCount(), all);
            db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE NAZWA IN ('Pierwsza', 'Druga')"));
        }
    }
}

// On a server the second run's unit of work waits for the first run's unit
// that holds its documents, and finds them out of the buffer once that unit
// ends: none of them is staged twice.
TEST_F(PostingRunBesideAnotherTest, AUnitWaitsForTheUnitHoldingItsDocumentsAndPostsNoneOfThemAgain)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite lets one unit of work write at a time";
    const int unit = PostingRun::commitEvery(db());
    const QList<BufferedDocument> documents = bufferedDocuments();
    const int all = int(documents.size());
    ASSERT_GT(all, unit);
    const auto watcher = server::openDatabase(db().info().toUrl());
    PostingRun one(db(), newRun("Pierwsza"));
    one.addBatch(1, documents);
    ASSERT_TRUE(one.step());
    int secondPosted = -1, secondElsewhere = -1;
    std::atomic<bool> secondDone{false};
    std::thread second([&] {
        PostingRun two(other(), newRun("Druga"));
        two.addBatch(1, documents);
        runToEnd(two);
        secondPosted = two.postedCount();
        secondElsewhere = two.postedElsewhere();
        secondDone = true;
    });
    bool waits = false;
    testsupport::waitUntil(
        [&] {
            waits = watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                   "AND wait_event_type = 'Lock'"))
                        .toInt()
                    > 0;
            return waits || secondDone;
        },
        10);
    EXPECT_TRUE(waits) << "the second run's unit did not wait for the first";
    for (int i = 1; i < unit; ++i)
        ASSERT_TRUE(one.step());
    second.join();
    runToEnd(one);
    EXPECT_EQ(one.postedCount(), unit);
    EXPECT_EQ(one.postedElsewhere(), all - unit);
    EXPECT_EQ(secondPosted, all - unit);
    EXPECT_EQ(secondElsewhere, unit);
    expectConsistent();
}

// A run whose transaction goes while it works (taken away by a program that
// ignores or lost its claim) stops before its next unit of work with one
// sentence and true counts, whether the transaction went before the run's
// claim or between its units; the documents not posted stay buffered.
TEST_F(PostingRunBesideAnotherTest, ARunWhoseTransactionGoesStopsWithOneSentence)
{
    const auto deleted = [](qint64 id) {
        return QStringLiteral("Transakcji o id %1 już nie ma: usunął ją w tym czasie inny użytkownik albo inne okno programu.").arg(id);
    };
    // Between the choice that made it and the run's claim, on the user's road.
    qint64 made = 0;
    const qsizetype shown = dialogs().shown().size();
    const auto makeAndLose = [&](int, int *schema, int *transaction) {
        made = newTransaction();
        other().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {made});
        dialogs().expectMessage(deleted(made) + QLatin1Char('|') + summary(0, int(m_buffered)));
        *schema = int(m_schema);
        *transaction = int(made);
        return 1;
    };
    EXPECT_EQ(lusor1::RunPosting({}, makeAndLose), 1);
    ASSERT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(bufferedCount(), m_buffered);
    EXPECT_EQ(stagedCount(), 0);

    // Between two units of work.
    bufferUnitAndAHalf();
    const int unit = PostingRun::commitEvery(db());
    PostingRun run(db(), newRun("Nowa"));
    run.addBatch(1, bufferedDocuments());
    for (int i = 0; i < unit; ++i)
        ASSERT_TRUE(run.step());
    const qint64 transaction = run.transaction();
    ASSERT_NE(transaction, 0);
    other().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction});
    EXPECT_FALSE(run.step());
    run.finish();
    EXPECT_EQ(run.stopReason(), deleted(transaction));
    EXPECT_EQ(run.endMessage(), deleted(transaction) + QLatin1Char('|') + summary(unit, int(m_buffered) - unit));
    EXPECT_EQ(bufferedCount(), m_buffered - unit);
    EXPECT_EQ(stagedCount(), 0);
}

// A claim whose connection the server ended (an administrator, an idle
// timeout, a cut network) may be another run's by now: the run notices it
// before its next unit of work and stops, saying so with true counts.
TEST_F(PostingRunBesideAnotherTest, ARunWhoseClaimsConnectionEndedStopsBeforeItsNextUnit)
{
    if (!onPostgres())
        GTEST_SKIP() << "an SQLite claim lasts as long as the program";
    const int unit = PostingRun::commitEvery(db());
    ASSERT_GT(m_buffered, unit);
    PostingRun run(db(), newRun("Nowa"));
    run.addBatch(1, bufferedDocuments());
    for (int i = 0; i < unit; ++i)
        ASSERT_TRUE(run.step());
    const QString claims = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database() AND application_name = 'zq-telvo' "
                                          "AND pid <> pg_backend_pid()");
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) ") + claims).toInt(), 2); // the transaction's and the procedure's
    db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) ") + claims);
    ASSERT_TRUE(testsupport::waitUntil([&] { return scalar(QStringLiteral("SELECT COUNT(*) ") + claims).toInt() == 0; }, 10))
        << "the server did not end the claims' connections";
    EXPECT_FALSE(run.step());
    run.finish();
    EXPECT_EQ(run.endMessage(), lusor1::claimLostText() + QLatin1Char('|') + summary(unit, int(m_buffered) - unit));
    EXPECT_EQ(stagedCount(), unit);
    expectConsistent();
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE NAZWA = 'Nowa'"));

    // On the user's road, ended as the progress window first shows: the run
    // keeps at most the unit it was in and tells as many as it kept.
    bufferAtLeast(2 * unit + 1);
    const QString othersClaims = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database() AND application_name = 'zq-telvo' "
                                                "AND pid <> ? AND pid <> pg_backend_pid()");
    const QVariant own = scalar(QStringLiteral("SELECT pg_backend_pid()"));
    bool ended = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended || !qobject_cast<lusor1::PostingProgressWindow *>(QApplication::activeModalWidget()))
            return;
        ended = true;
        other().exec(QStringLiteral("SELECT pg_terminate_backend(pid) ") + othersClaims, {own});
        EXPECT_TRUE(testsupport::waitUntil([&] { return other().scalar(QStringLiteral("SELECT COUNT(*) ") + othersClaims, {own}).toInt() == 0; }, 10))
            << "the server did not end the claims' connections";
    });
    watch.start();
    const qsizetype shown = dialogs().shown().size();
    dialogs().expectMessage(lusor1::claimLostText());
    EXPECT_EQ(lusor1::RunPosting({}, choiceForTheRun()), 1);
    watch.stop();
    ASSERT_TRUE(ended);
    ASSERT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    const int kept = int(stagedCount());
    EXPECT_LE(kept, unit);
    EXPECT_EQ(dialogs().shown().last().message.text, lusor1::claimLostText() + QLatin1Char('|') + summary(kept, int(m_buffered) - kept));
    EXPECT_EQ(bufferedCount(), m_buffered - kept);
    expectConsistent();
}

// A run whose connection the server ends while its unit waits for another
// run's unit holding the same documents stops there, told once; the
// documents the other run posted before this one's end are told as that
// user's work, as the buffer tells it, not as left in it.
TEST_F(PostingRunBesideAnotherTest, ARunWhoseConnectionEndsWhileItWaitsCountsTrue)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's connection is the program's own open file";
    bufferUnitAndAHalf();
    const QList<BufferedDocument> documents = bufferedDocuments();
    const int all = int(documents.size()), taken = 100;
    PostingRun holding(db(), newRun("Pierwsza"));
    holding.addBatch(1, documents.mid(0, taken));
    ASSERT_TRUE(holding.step()); // its unit holds the buffer rows of its documents

    std::atomic<qint64> session{0};
    std::unique_ptr<PostingRun> waiting;
    bool stepped = true;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        session = other().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        waiting = std::make_unique<PostingRun>(other(), newRun("Druga"));
        waiting->addBatch(1, documents);
        stepped = waiting->step();
        done = true;
    });
    bool waits = false;
    testsupport::waitUntil([&] {
        waits = session != 0
                && scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'"), {qint64(session)}).toInt()
                       > 0;
        return waits || done;
    });
    EXPECT_TRUE(waits) << "the second run's unit did not wait for the first";
    if (waits)
        db().exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {qint64(session)});
    thread.join();
    if (!waits)
        return;
    EXPECT_FALSE(stepped);
    runToEnd(holding);
    ASSERT_EQ(holding.postedCount(), taken);
    std::thread([&] { waiting->finish(); }).join(); // the run's end on its own thread, as it began

    EXPECT_EQ(waiting->postedCount(), 0);
    EXPECT_TRUE(waiting->failures().isEmpty());
    EXPECT_EQ(waiting->endMessage(),
              QStringLiteral("Proces dekretacji dokumentów przerwano.|") + lusor1::connectionEndedInUnitText() + QLatin1Char('|')
                  + summary(0, all - taken)
                  + QStringLiteral("|Dokumenty pozostawione (%1) czekają w buforze importu: można je zadekretować ponownie, gdy program znów "
                                   "połączy się z serwerem.|")
                        .arg(all - taken)
                  + postedElsewhere(taken));
    EXPECT_EQ(bufferedCount(), all - taken);
    expectConsistent();
}

// The run's end message comes once its claims are let go: another user who
// reads it over the first user's shoulder may transfer the transaction, or
// save the procedure, at once.
TEST_F(PostingRunBesideAnotherTest, TheEndMessageComesOnceTheClaimsAreLetGo)
{
    const QString procedure = setup(0).procedure.trimmed().toUpper();
    const QString text = scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure}).toString();
    bool tried = false;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"), 1, [&] {
        const qint64 transaction = other().scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA")).toLongLong();
        EXPECT_NO_THROW(lusor1::claimTransaction(other(), transaction));
        EXPECT_NO_THROW(other().call(QStringLiteral("ZQ_ProceduraZapisz"), {text, m_schema}));
        tried = true;
    });
    EXPECT_EQ(lusor1::RunPosting({}, choiceForTheRun()), 1);
    EXPECT_TRUE(tried);
    EXPECT_EQ(stagedCount(), m_buffered);
}

// A run that another program's work keeps from its claims, or that cannot
// ask for them, is refused before it changes anything, with a warning, never
// the stop window; every road of the posting run alike.
TEST_F(PostingRunBesideAnotherTest, ARunRefusedItsClaimIsWarnedAndChangesNothing)
{
    using platform::sql::WorkLock;
    const QString procedure = setup(0).procedure;
    const qint64 batch = scalar(QStringLiteral("SELECT MIN(ID_TRANSAKCJI) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong();
    const QString saving = QStringLiteral("Procedurę %1 zapisuje teraz inny użytkownik albo inne okno programu. Nic nie zostało zadekretowane; "
                                          "spróbuj ponownie, gdy skończy.")
                               .arg(procedure);
    const QString busy = QStringLiteral("Z tą transakcją pracuje teraz inny użytkownik albo inne okno programu");
    const auto savingProcedure = [&] {
        return WorkLock::take(other(), platform::sql::WorkSubject::Procedure, WorkLock::nameKey(procedure), WorkLock::Mode::Exclusive,
                              WorkLock::Span::Run, QStringLiteral("zajęta"));
    };
    std::unique_ptr<WorkLock> held;
    const struct {
        const char *name;
        std::function<void()> hold; // another program's work, under way during the road
        std::function<int()> road;
        QString told;
    } cases[] = {
        {"the buffer's run, a save of its procedure under way", [&] { held = savingProcedure(); },
         [&] { return lusor1::RunPosting({}, choiceForTheRun()); }, saving},
        {"the import wizard's run, a save of its procedure under way", [&] { held = savingProcedure(); },
         [&] { return lusor1::RunBatchPosting(batch, 81600, 1); }, saving},
        {"the buffer's run into a transaction another run works on", [] {},
         [&] {
             return lusor1::RunPosting({}, [&](int, int *schema, int *transaction) {
                 *schema = int(m_schema);
                 *transaction = int(newTransaction());
                 held = lusor1::claimTransaction(other(), *transaction);
                 return 1;
             });
         },
         busy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        const qint64 lastTransaction = scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA")).toLongLong();
        const qsizetype shown = dialogs().shown().size();
        dialogs().expectMessage(c.told);
        EXPECT_EQ(c.road(), 0);
        held.reset();
        ASSERT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        EXPECT_EQ(bufferedCount(), m_buffered);
        EXPECT_EQ(stagedCount(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE ID_TRANSAKCJI > ?"), {lastTransaction}).toInt(), 0);
    }
    if (!onPostgres())
        return;

    // A server whose connections for the user are all taken: the claim's own cannot be opened.
    auto &owner = other();
    useSecondUser();
    const QString role = db().info().user;
    const int connections =
        owner.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ?"), {role}).toInt();
    owner.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2").arg(role).arg(connections));
    const qsizetype shown = dialogs().shown().size();
    dialogs().expectMessage(QString());
    EXPECT_EQ(lusor1::RunPosting({}, choiceForTheRun()), 0);
    owner.exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT -1").arg(role));
    ASSERT_EQ(dialogs().shown().size() - shown, 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(bufferedCount(), m_buffered);
    EXPECT_EQ(stagedCount(), 0);
}

// A run makes its transaction in the unit of work that keeps its first
// documents, so that at no moment does another program see it empty: a run
// killed at any step leaves none. A unit whose documents were all refused
// keeps nothing, the transaction included.
TEST_F(PostingRunBesideAnotherTest, NoRunLeavesAnEmptyTransactionWhereverItStops)
{
    const int unit = PostingRun::commitEvery(db());
    bufferAtLeast(2 * unit + 5);
    const QList<BufferedDocument> documents = bufferedDocuments().mid(0, 2 * unit + 5);
    for (int i = 0; i < unit; ++i)
        db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU = ?"), {documents[i].id});
    const QString ofTheRun = QStringLiteral("FROM TRANSAKCJA T WHERE T.NAZWA = 'Nowa'");
    const QString empty = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = T.ID_TRANSAKCJI)");
    const auto seen = [&](const QString &which) { return other().scalar(QStringLiteral("SELECT COUNT(*) ") + ofTheRun + which).toInt(); };
    {
        PostingRun run(db(), newRun("Nowa"));
        run.addBatch(1, documents);
        for (int i = 0; i < 2 * unit + 2; ++i) {
            ASSERT_TRUE(run.step());
            ASSERT_EQ(seen(empty), 0) << "after document " << i + 1;
            ASSERT_EQ(seen({}), i + 1 < 2 * unit ? 0 : 1) << "after document " << i + 1;
        }
        EXPECT_EQ(run.failures().size(), unit);
    } // ended amid a unit of work, as a killed program's unit ends
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK N JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                                    "WHERE T.NAZWA = 'Nowa'"))
                  .toInt(),
              unit);
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE NAZWA = 'Nowa'"));
    db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FV' WHERE ID_QJ_ZRDANYCH = ?"), {m_source});

    // On the user's road the window only describes the transaction: none stands before the first unit keeps documents.
    bool looked = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *choice = qobject_cast<lusor1::PostingSchemaChoice *>(QApplication::activeModalWidget())) {
            choice->nameEdit()->setText(QStringLiteral("Nowa"));
            choice->saveClicked();
        } else if (qobject_cast<lusor1::PostingProgressWindow *>(QApplication::activeModalWidget()) && !looked) {
            EXPECT_EQ(seen({}), 0);
            looked = true;
        }
    });
    watch.start();
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    EXPECT_EQ(lusor1::RunPosting({}), 1);
    watch.stop();
    EXPECT_TRUE(looked);
    EXPECT_EQ(seen(empty), 0);
    EXPECT_EQ(seen({}), 1);
}

// A unit that takes fewer documents out of the buffer than it posted (its
// rows gone meanwhile other than through the row locks, or kept there) keeps
// none of them: it posts them again once, which tells apart those another run
// took, and keeps nothing of them when the count falls short again.
TEST_F(PostingRunBesideAnotherTest, AUnitThatTakesFewerDocumentsOutOfTheBufferThanItPostedKeepsNone)
{
    bufferUnitAndAHalf();
    const int unit = PostingRun::commitEvery(db());
    const QList<BufferedDocument> documents = bufferedDocuments().mid(0, unit + unit / 2);
    const qint64 kept = documents[1].id;
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION ZZ_ZOSTAJE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF OLD.ID_DOKUMENTU = %1 THEN RETURN NULL; END IF; RETURN OLD; END $$")
                      .arg(kept));
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_ZOSTAJE BEFORE DELETE ON IMP_NAG_DOK FOR EACH ROW EXECUTE FUNCTION ZZ_ZOSTAJE()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_ZOSTAJE BEFORE DELETE ON IMP_NAG_DOK WHEN OLD.ID_DOKUMENTU = %1 BEGIN "
                                 "SELECT RAISE(IGNORE); END")
                      .arg(kept));
    }
    PostingRun run(db(), newRun("Nowa"));
    run.addBatch(1, documents);
    runToEnd(run);
    EXPECT_EQ(run.postedCount(), unit / 2);
    ASSERT_EQ(run.failures().size(), unit);
    EXPECT_EQ(run.failures().first().text, QStringLiteral("Nie wszystkie zadekretowane dokumenty tej porcji dało się usunąć z bufora "
                                                          "importu, więc żadnego z nich nie zapisano."));
    for (int i = 0; i < unit; ++i)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {documents[i].id}).toInt(), 1);
    expectStagedAllBut(documents, [&] {
        QList<qsizetype> refused;
        for (qsizetype i = 0; i < unit; ++i)
            refused << i;
        return refused;
    }());
}

// On a server a unit of work holds the buffer rows of its documents and of no
// other document, whether they follow one another or others lie between them;
// one that another user deleted from the buffer before the unit began is told
// as deleted by another, not as posted.
TEST_F(PostingRunBesideAnotherTest, AUnitHoldsTheBufferRowsOfItsDocumentsAndOfNoOthers)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite holds the whole database for a unit of work";
    const QList<BufferedDocument> buffered = bufferedDocuments();
    ASSERT_GE(buffered.size(), 21);
    ASSERT_EQ(buffered[20].id - buffered[0].id, 20) << "the buffered documents do not follow one another";
    struct Case {
        const char *name;
        int first; // the unit: every step-th buffered document from first, count of them
        int step;
        int count;
    };
    qint64 expected = 0;
    for (const Case &c : {Case{"documents that follow one another", 0, 1, 10}, Case{"documents with others between them", 11, 2, 5}}) {
        SCOPED_TRACE(c.name);
        QList<BufferedDocument> documents;
        for (int i = 0; i < c.count; ++i)
            documents << buffered[c.first + i * c.step];
        const qint64 taken = documents[2].id;
        other().exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {taken});
        PostingRun run(db(), newRun(c.name));
        run.addBatch(1, documents);
        ASSERT_TRUE(run.step());
        // The rows from just before the unit's first document to just after its last that another session can lock now.
        QSet<qint64> free;
        {
            platform::sql::Transaction probe(other());
            for (const auto &row : other()
                                       .select(QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU BETWEEN ? AND ? "
                                                              "FOR UPDATE SKIP LOCKED"),
                                               {documents.first().id - 1, documents.last().id + 1})
                                       .rows)
                free.insert(row[0].toLongLong());
        }
        for (qint64 id = documents.first().id - 1; id <= documents.last().id + 1; ++id) {
            const bool ofTheUnit = std::any_of(documents.cbegin(), documents.cend(), [id](const BufferedDocument &d) { return d.id == id; });
            if (id != taken)
                EXPECT_EQ(free.contains(id), !ofTheUnit) << "document " << id;
        }
        runToEnd(run);
        EXPECT_EQ(run.postedCount(), c.count - 1);
        EXPECT_EQ(run.postedElsewhere(), 0);
        EXPECT_EQ(run.deletedElsewhere(), 1);
        EXPECT_TRUE(run.failures().isEmpty());
        expected += c.count - 1;
    }
    EXPECT_EQ(stagedCount(), expected);
    EXPECT_EQ(bufferedCount(), m_buffered - expected - 2);
}
