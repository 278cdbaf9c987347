// The posting run over a buffer of sales invoices of the demonstration shape
// (two lines, two VAT rates; four postings and two VAT rows staged each),
// posted with the demonstration schema's generated procedure, on PostgreSQL
// into staging tables as a transfer into the ledger leaves them (empty,
// vacuumed). Beside it: the same procedure called alone in transactions of
// the run's size, and the rows the run stages inserted directly through
// prepared statements (the benchmark checks that they are the same rows).
// On SQLite, and on PostgreSQL when ZQ_TEST_PG names a server.
// The posting run and the direct inserts take turns every unit of work (the
// run's open work committed at each turn), so that both roads meet the same
// machine: on a shared one the speed varies by half from one minute to the
// next, and by a third within one; on SQLite each road's turn starts from a
// copied log. Then the run over a fifth as many documents
// five times in turns: none refused, and one in 200 and one in 20 refused,
// either by the procedure before it writes (a document type the schema does
// not post) or at a write (a document without an amount, which a check of
// the staged header refuses on PostgreSQL and a trigger raising on SQLite,
// which adds no check to a table it made), in turn the first, the middle and
// the last of their stretch, so that on PostgreSQL they come at both edges
// and amid a unit of work.
//
//   bench_posting_run [documents]
#include "bench/BenchSupport.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/import/TransactionClaim.h"
#include "server/Server.h"
#include "server/Trust.h"
#include "server/demo/Demo.h"
#include "server/demo/PostingRunDemo.h"
#include "server/posting/ProcedureCheck.h"
#include "server/posting/ProcedureStore.h"

#include "platform/report/ReportOutput.h"
#include "platform/sql/Database.h"
#include "platform/sql/RowStatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

namespace {

using platform::sql::Database;

struct Document {
    qint64 id;
    QString number;
};

QList<Document> documentsOf(Database &db, qint64 batch)
{
    QList<Document> list;
    const auto rows = db.select(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_DOKUMENTU"),
                                {batch});
    for (const auto &row : rows.rows)
        list << Document{row[0].toLongLong(), row[1].toString()};
    return list;
}

qint64 newTransaction(Database &db, qint64 source)
{
    return db.call(QStringLiteral("KB_LusorDodajTransakcje"), {source, server::demo::kDemoFirm, QStringLiteral("Benchmark"), 81600, 1})
        .value(0, 0)
        .toLongLong();
}

// What the run stages for the schema's invoices beyond their amounts: the
// definitions of the three postings and the register's group of each rate,
// as the generated procedure staged them.
struct StagedShape {
    QVariant definitions[3]; // receivable, sales, VAT
    QHash<int, QVariant> groupOfRate;
};

StagedShape stagedShape(Database &db, qint64 transaction)
{
    StagedShape shape;
    const auto postings = db.select(QStringLiteral("SELECT DISTINCT P.NR_ZRODLA, P.KONTO_MA, P.ID_DEFINICJI FROM QJ_POZ_DOK P "
                                                   "JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?"),
                                    {transaction});
    for (const auto &row : postings.rows) {
        const QString credit = row[1].toString();
        shape.definitions[row[1].isNull() ? 0 : credit == QLatin1String("700") ? 1 : 2] = row[2];
    }
    const auto groups = db.select(QStringLiteral("SELECT DISTINCT V.ID_STAWKI, V.ID_GRUPY FROM QJ_VAT V JOIN QJ_NAG_DOK N ON "
                                                 "N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?"),
                                  {transaction});
    for (const auto &row : groups.rows)
        shape.groupOfRate.insert(row[0].toInt(), row[1]);
    return shape;
}

// An invoice's header as the schema stages it, read from the buffer.
struct Invoice {
    QVariantList header; // from the contractor to the document amount, as the header INSERT takes them
    QVariantList buyer;  // the register's period, name, address and NIP
};

QHash<qint64, Invoice> invoicesOf(Database &db, const QList<Document> &documents)
{
    QHash<qint64, Invoice> invoices;
    if (documents.isEmpty())
        return invoices;
    const auto rows = db.select(
        QStringLiteral("SELECT N.ID_DOKUMENTU, D.KOD_KONTRAHENTA, N.NUMER_DOKUMENTU, N.DATA_WYSTAWIENIA, "
                       "COALESCE(NULLIF(D.D_DATA_SPRZEDAZY, 0), N.DATA_WYSTAWIENIA), COALESCE(NULLIF(D.D_DATA_WPLYWU, 0), N.DATA_WYSTAWIENIA), "
                       "KB_OkresTelvoaZDaty(N.DATA_WYSTAWIENIA), N.DATA_WYSTAWIENIA, COALESCE(NULLIF(D.D_TERMIN_PLAT, 0), N.DATA_WYSTAWIENIA), "
                       "SUBSTR('Sprzedaż ' || N.NUMER_DOKUMENTU, 1, 50), N.ID_DOKUMENTU_ORYG, D.D_BRUTTO, "
                       "KB_OkresTelvoaZDaty(COALESCE(NULLIF(D.D_DATA_SPRZEDAZY, 0), N.DATA_WYSTAWIENIA)), D.NAZWA, D.ADRES, SUBSTR(D.NIP, 1, 20) "
                       "FROM IMP_NAG_DOK N JOIN IMP_NAG_DOK_DANE D ON D.ID_DOKUMENTU = N.ID_DOKUMENTU "
                       "WHERE N.ID_DOKUMENTU BETWEEN ? AND ?"),
        {documents.first().id, documents.last().id});
    for (const auto &row : rows.rows)
        invoices.insert(row[0].toLongLong(), Invoice{row.mid(1, 11), row.mid(12, 4)});
    return invoices;
}

// The rows the run stages for the invoices, written straight through prepared statements.
double directInserts(Database &db, const QList<Document> &documents, const QHash<qint64, Invoice> &invoices, qint64 transaction,
                     const StagedShape &shape)
{
    QSqlQuery header(db.connection()), posting(db.connection()), vat(db.connection());
    header.prepare(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, "
                                  "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                                  "TERMIN_PLATNOSCI, OPIS, TYP_DOKUMENTU, ID_DOKUMENTU_NOX, KWOTA_DOKUMENTU, ID_DOKUMENTU_IMP) "
                                  "VALUES (?, 1, 1, 'FS', 1, 'SPR', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'H', ?, ?, ?)")
                   // SQLite gives the new key from the connection, as the run takes it.
                   + (db.isSqlite() ? QString() : QStringLiteral(" RETURNING ID_NAG_DOK")));
    posting.prepare(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, ID_DEFINICJI, NR_ZRODLA, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, "
                                   "TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    vat.prepare(QStringLiteral("INSERT INTO QJ_VAT (ID_FIRMY, ID_LATA_OBROT, ID_GRUPY, ID_STAWKI, ID_NAG_DOK, DATA_OKRESU, TYP_REJESTRU, "
                               "KOD_KONTRAHENTA, NAZWA, ADRES, NIP, KW_NETTO, KW_PODATKU, KW_BRUTTO) "
                               "VALUES (1, 1, ?, ?, ?, ?, 'S', ?, ?, ?, ?, ?, ?, ?)"));
    QElapsedTimer timer;
    timer.start();
    const int batch = lusor1::PostingRun::commitEvery(db);
    for (qsizetype from = 0; from < documents.size(); from += batch) {
        platform::sql::Transaction work(db);
        for (qsizetype i = from; i < std::min(documents.size(), from + batch); ++i) {
            const Document &d = documents[i];
            const Invoice invoice = invoices.value(d.id);
            const qint64 net1 = 10000 + (d.id % 50) * 1000, net2 = 5000 + (d.id % 7) * 1000;
            const qint64 vat1 = net1 * 23 / 100, vat2 = net2 * 8 / 100;
            const QVariant contractor = invoice.header.value(0);
            auto money = [](qint64 grosze) { return QString::number(grosze / 100.0, 'f', 2); };
            header.bindValue(0, transaction);
            for (int v = 0; v < invoice.header.size(); ++v)
                header.bindValue(v + 1, invoice.header[v]);
            header.bindValue(int(invoice.header.size()) + 1, d.id);
            platform::sql::execPrepared(header);
            qint64 id = 0;
            if (db.isSqlite()) {
                id = header.lastInsertId().toLongLong();
            } else {
                header.next();
                id = header.value(0).toLongLong();
            }
            header.finish();
            const QVariantList postings[] = {
                {id, shape.definitions[0], 0, QStringLiteral("201-%1").arg(contractor.toInt()), QVariant(), money(net1 + vat1 + net2 + vat2),
                 money(0), QStringLiteral("Należność od odbiorcy")},
                {id, shape.definitions[1], 1, QVariant(), QStringLiteral("700"), money(0), money(net1 + net2), QStringLiteral("Sprzedaż towarów")},
                {id, shape.definitions[2], 1, QVariant(), QStringLiteral("221-1"), money(0), money(vat1), QStringLiteral("VAT należny 23%")},
                {id, shape.definitions[2], 2, QVariant(), QStringLiteral("221-1"), money(0), money(vat2), QStringLiteral("VAT należny 8%")},
            };
            for (const QVariantList &p : postings) {
                for (int v = 0; v < p.size(); ++v)
                    posting.bindValue(v, p[v]);
                platform::sql::execPrepared(posting);
            }
            const QVariantList rates[] = {{11, money(net1), money(vat1), money(net1 + vat1)}, {12, money(net2), money(vat2), money(net2 + vat2)}};
            for (const QVariantList &r : rates) {
                const QVariantList values{shape.groupOfRate.value(r[0].toInt()), r[0], id, invoice.buyer.value(0), contractor,
                                          invoice.buyer.value(1), invoice.buyer.value(2), invoice.buyer.value(3), r[1], r[2], r[3]};
                for (int v = 0; v < values.size(); ++v)
                    vat.bindValue(v, values[v]);
                platform::sql::execPrepared(vat);
            }
        }
        work.commit();
    }
    return bench::seconds(timer);
}

double procedureOnly(Database &db, const server::demo::SalesBufferSource &sales, const QList<Document> &documents, qint64 transaction)
{
    QElapsedTimer timer;
    timer.start();
    const int batch = lusor1::PostingRun::commitEvery(db);
    for (qsizetype from = 0; from < documents.size(); from += batch) {
        platform::sql::Transaction work(db);
        for (qsizetype i = from; i < std::min(documents.size(), from + batch); ++i)
            db.call(sales.procedure, {documents[i].id, 1, sales.source, sales.schema, transaction, 81600, 1, 81514, 81527, 0});
        work.commit();
    }
    return bench::seconds(timer);
}

lusor1::PostingRunSetup runSetup(Database &db, const server::demo::SalesBufferSource &sales)
{
    lusor1::PostingRunSetup setup;
    setup.firm = 1;
    setup.source = sales.source;
    setup.schema = sales.schema;
    setup.transaction = newTransaction(db, sales.source);
    setup.year = 1;
    setup.today = 81600;
    setup.period = 81514;
    setup.workDate = 81527;
    setup.procedure = sales.procedure;
    setup.transferPartners = true;
    return setup;
}

QList<lusor1::BufferedDocument> bufferedOf(const QList<Document> &documents)
{
    QList<lusor1::BufferedDocument> buffered;
    for (const Document &d : documents)
        buffered << lusor1::BufferedDocument{d.id, d.number, QStringLiteral("H"), d.id};
    return buffered;
}

struct Turns {
    double run = 0;    // seconds of the posting run, its finish included
    double ends = 0;   // of them, the run's start (its setup and batch) and end (its finish)
    double direct = 0; // seconds of the direct inserts of the same documents
    bench::BlocksOfTwoRoads byBlock; // the run, the direct inserts
    int posted = 0;
    qint64 runTransaction = 0;
    qint64 directTransaction = 0;
};

// The posting run of the buffered documents, and their staged rows inserted
// directly into another transaction, in turns of `turn` documents.
Turns postingRunInTurns(Database &db, const server::demo::SalesBufferSource &sales, const QList<Document> &documents,
                        qint64 importBatch, int turn, const StagedShape &shape)
{
    const lusor1::PostingRunSetup setup = runSetup(db, sales);
    const QList<lusor1::BufferedDocument> buffered = bufferedOf(documents);
    const qint64 directTransaction = newTransaction(db, sales.source);
    Turns turns;
    turns.runTransaction = setup.transaction;
    turns.directTransaction = directTransaction;
    QElapsedTimer timer;
    timer.start();
    lusor1::PostingRun run(db, setup);
    run.addBatch(importBatch, buffered);
    turns.run += bench::seconds(timer);
    turns.ends += bench::seconds(timer);
    bool more = true;
    for (qsizetype from = 0, n = 0; from < documents.size(); from += turn, ++n) {
        double runSeconds = 0;
        const QList<Document> turnDocuments = documents.mid(from, turn);
        const QHash<qint64, Invoice> invoices = invoicesOf(db, turnDocuments); // before the run takes them out of the buffer
        const auto runTurn = [&] {
            bench::copyLog(db);
            timer.restart();
            for (int i = 0; i < turn && (more = run.step()); ++i) {
            }
            if (!more) { // its last unit of work ends before the other road's turn
                QElapsedTimer end;
                end.start();
                run.finish();
                turns.ends += bench::seconds(end);
            }
            runSeconds = bench::seconds(timer);
        };
        // Each road goes first every other turn.
        if (n % 2 == 0)
            runTurn();
        bench::copyLog(db);
        const double directSeconds = directInserts(db, turnDocuments, invoices, directTransaction, shape);
        if (n % 2 == 1)
            runTurn();
        turns.run += runSeconds;
        turns.direct += directSeconds;
        turns.byBlock.add(runSeconds, directSeconds, std::min<qsizetype>(from + turn, documents.size()), documents.size());
    }
    bench::copyLog(db); // the other road's last turn is not the run's to copy
    timer.restart();
    while (more && run.step()) {
    }
    run.finish();
    turns.run += bench::seconds(timer);
    turns.ends += bench::seconds(timer);
    turns.posted = run.postedCount();
    if (!run.failures().isEmpty())
        bench::failCheck(QStringLiteral("%1 documents refused, first: %2").arg(run.failures().size()).arg(run.failures().first().text));
    return turns;
}

// asAfterTransfer: on PostgreSQL, as a transfer into the ledger leaves them,
// the staging tables are empty and vacuumed, so the planner counts no rows in them.
void clearStaged(Database &db, bool asAfterTransfer = false)
{
    platform::sql::Transaction work(db);
    db.exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE NAZWA = 'Benchmark'"));
    work.commit();
    if (asAfterTransfer && db.isPostgres())
        db.refreshStatistics({QStringLiteral("QJ_NAG_DOK"), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT")});
}

// One of the refusal comparison's runs: its documents, those refused in them
// (by index), and what the run came to.
struct RefusalRoad {
    const char *name;
    int every = 0;        // one document in every refused; 0 for none
    bool atWrite = false; // refused by the staged header, not by the procedure before it writes
    QList<Document> documents;
    QList<qsizetype> refused;
    std::unique_ptr<lusor1::PostingRun> run;
    double seconds = 0;
};

// The indices refused one in every: in turn the first, the middle and the
// last of each stretch of every documents.
QList<qsizetype> refusedIndices(qsizetype count, int every)
{
    QList<qsizetype> indices;
    for (qsizetype k = 0; every > 0 && k * every < count; ++k) {
        const int place[] = {0, every / 2, every - 1};
        const qsizetype index = k * every + place[k % 3];
        if (index < count)
            indices << index;
    }
    return indices;
}

// The staged header refuses a document without an amount.
const char *refuseWithoutAmount(Database &db)
{
    if (db.isSqlite()) {
        db.exec(QStringLiteral("CREATE TRIGGER ZQ_BENCH_BEZ_KWOTY BEFORE INSERT ON QJ_NAG_DOK WHEN NEW.KWOTA_DOKUMENTU = 0 "
                               "BEGIN SELECT RAISE(ABORT, 'Dokument bez kwoty.'); END"));
        return "a trigger of the staged header raising";
    }
    db.exec(QStringLiteral("ALTER TABLE QJ_NAG_DOK ADD CONSTRAINT ZQ_BENCH_BEZ_KWOTY CHECK (KWOTA_DOKUMENTU <> 0) NOT VALID"));
    return "a check of the staged header";
}

// Makes the documents' type one the schema does not post, so the procedure
// refuses them; atWrite, their amount none, so the staged header refuses them.
void refuse(Database &db, const QList<Document> &documents, const QList<qsizetype> &indices, bool atWrite)
{
    const QString sql = atWrite ? QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET D_BRUTTO = 0 WHERE ID_DOKUMENTU IN (%1)")
                                : QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'FZ' WHERE ID_DOKUMENTU IN (%1)");
    platform::sql::Transaction work(db);
    for (qsizetype from = 0; from < indices.size(); from += 500) {
        QVariantList ids;
        for (qsizetype i = from; i < std::min(indices.size(), from + 500); ++i)
            ids << documents[indices[i]].id;
        db.exec(sql.arg(platform::sql::placeholders(ids.size())), ids);
    }
    work.commit();
}

// The run over count documents none refused, and one in 200 and one in 20
// refused before a write and at one, the five taking turns of whole units of
// work (ten turns at least where units allow), each turn from a copied log.
void refusalsSideBySide(Database &db, const server::demo::SalesBufferSource &sales, int count)
{
    const int every = lusor1::PostingRun::commitEvery(db);
    const int turn = std::max(every, std::min(2000, count / 10) / every * every);
    clearStaged(db, true);
    const char *atWrite = refuseWithoutAmount(db);
    RefusalRoad roads[] = {{"none refused", 0},
                           {"1 in 200 before a write", 200},
                           {"1 in 20 before a write", 20},
                           {"1 in 200 at a write", 200, true},
                           {"1 in 20 at a write", 20, true}};
    const int roadCount = int(std::size(roads));
    for (RefusalRoad &road : roads) {
        const qint64 batch = server::demo::bufferSalesInvoices(db, sales.source, count);
        road.documents = documentsOf(db, batch);
        road.refused = refusedIndices(road.documents.size(), road.every);
        refuse(db, road.documents, road.refused, road.atWrite);
        road.run = std::make_unique<lusor1::PostingRun>(db, runSetup(db, sales));
        road.run->addBatch(batch, bufferedOf(road.documents));
    }
    db.refreshStatistics({QStringLiteral("IMP_NAG_DOK"), QStringLiteral("IMP_NAG_DOK_DANE"), QStringLiteral("IMP_POZ_DOK"),
                          QStringLiteral("IMP_VAT")});
    QElapsedTimer timer;
    for (int n = 0, more = roadCount; more > 0; ++n) {
        more = 0;
        for (int r = 0; r < roadCount; ++r) { // each road goes first in turn
            RefusalRoad &road = roads[(n + r) % roadCount];
            bench::copyLog(db);
            timer.start();
            bool going = true;
            for (int i = 0; i < turn && (going = road.run->step()); ++i) {
            }
            if (!going)
                road.run->finish();
            road.seconds += bench::seconds(timer);
            more += going ? 1 : 0;
        }
    }
    bench::print("  refusals: %d documents a run, the runs in turns of %d; refused at a write by %s:\n", count, turn, atWrite);
    const double clean = roads[0].seconds;
    for (const RefusalRoad &road : roads) {
        QStringList failed, marked;
        for (const auto &f : road.run->failures())
            failed << f.number;
        for (qsizetype i : road.refused)
            marked << road.documents[i].number;
        bench::print("    %-24s %7.2f s, %7.0f documents/s  (%lld posted, %lld refused%s)", road.name, road.seconds,
                    count / road.seconds, qint64(road.run->postedCount()), qint64(failed.size()),
                    failed == marked ? "" : ", NOT the documents marked");
        if (road.every > 0) {
            const double ratio = clean / road.seconds, goal = road.every == 200 ? 0.8 : 0.5;
            bench::print(", %.0f %% of none refused (goal >= %.0f %%: %s)", 100 * ratio, 100 * goal, ratio >= goal ? "met" : "NOT MET");
        }
        bench::print("\n");
        if (failed != marked)
            bench::failCheck(QStringLiteral("%1: refused not the documents marked%2")
                                 .arg(QLatin1String(road.name),
                                      failed.isEmpty() ? QString() : QStringLiteral(", first refusal: ") + road.run->failures().first().text));
    }
}

// What a run pays besides posting: at its start the check of the program's
// schema (every run) and of the procedure's text (once a connection meets a
// text), and at each unit of work the text read again, its transaction held
// and the buffer rows of its documents held (on PostgreSQL locked, on SQLite
// counted). Reckoned for a run of 10,000 documents at the speed the run showed.
void checkCosts(Database &db, const server::demo::SalesBufferSource &sales, double secondsPerDocument)
{
    constexpr int kDocuments = 10000;
    const QString text = db.scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {sales.procedure}).toString();
    QElapsedTimer timer;
    timer.start();
    const auto parsed = server::posting::parseProcedure(text);
    const bool passed = server::posting::procedureFault(db, *parsed).isEmpty();
    const double check = bench::seconds(timer);
    timer.restart();
    db.call(QStringLiteral("ZQ_SprawdzZaufanieSchematu"));
    const double trust = bench::seconds(timer);
    const int every = lusor1::PostingRun::commitEvery(db);
    const int units = (kDocuments + every - 1) / every;
    // Outside a unit of work the store reads the text anew at every call, as a run does once a unit.
    timer.restart();
    for (int i = 0; i < units; ++i)
        if (!server::posting::ProcedureStore::ready(db, sales.procedure))
            bench::failCheck(QStringLiteral("the procedure not ready to be called"));
    const double reads = bench::seconds(timer);
    // A unit's transaction and buffer rows, held as the run holds them (by its
    // kept statements), each time in a unit of its own.
    QList<qint64> ids;
    QVariantList values;
    for (const Document &d : documentsOf(db, server::demo::bufferSalesInvoices(db, sales.source, every))) {
        ids << d.id;
        values << d.id;
    }
    const qint64 transaction = newTransaction(db, sales.source);
    double held = 0, locks = 0;
    for (int i = 0; i < units; ++i) {
        platform::sql::Transaction unit(db);
        timer.restart();
        const bool standing = lusor1::holdTransactionForUnit(db, transaction);
        held += bench::seconds(timer);
        timer.restart();
        qsizetype locked = 0;
        if (db.isPostgres())
            locked = lusor1::PostingRun::lockBufferRows(db, ids).size();
        else
            locked = db.rowStatement(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_DOKUMENTU IN (%1)").arg(platform::sql::placeholders(values.size())))
                         .run(values)
                         .toLongLong();
        locks += bench::seconds(timer);
        unit.rollback();
        if (!standing || locked != ids.size())
            bench::failCheck(QStringLiteral("the unit's transaction or buffer rows not held"));
    }
    const double run = secondsPerDocument * kDocuments;
    const double share = 100.0 * (check + trust + reads + held + locks) / run;
    bench::print("  checks of a run of %d documents (%.2f s): the procedure's text (%lld characters%s) %.1f ms, the program's schema "
                 "%.1f ms, the text and its function looked up at each of %d units of work %.1f ms, the units' transaction held %.1f ms, the units' buffer "
                 "rows %s %.1f ms: %.2f %% of the run (goal < 2 %%: %s)\n",
                 kDocuments, run, qint64(text.size()), passed ? "" : ", REFUSED", check * 1000, trust * 1000, units, reads * 1000,
                 held * 1000, db.isPostgres() ? "locked" : "counted", locks * 1000, share, share < 2 ? "met" : "NOT MET");
    if (!passed)
        bench::failCheck(QStringLiteral("the check refused the schema's own procedure"));
}

// On a server, the procedure's check held to the rights of a writer other
// than the role running it (a role given the README's rights on the tables),
// beside the check above, which holds it to none: what a run of another
// user's text pays more at its start, once; and the writer's rights that
// every run asks again at its start, of that writer and of every role that
// uses the program (for a text of no known writer).
void writerCheckCost(Database &db, const QString &procedure, double secondsPerDocument)
{
    if (!db.isPostgres())
        return;
    constexpr int kDocuments = 10000;
    const QString role = QStringLiteral("zq_bench_autor_%1").arg(QCoreApplication::applicationPid());
    db.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    db.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(db.schema(), role));
    db.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(db.schema(), role));
    const auto parsed = server::posting::parseProcedure(
        db.scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure}).toString());
    // The median of five timings of a step.
    const auto median = [](const std::function<void()> &step) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            step();
            times.push_back(bench::seconds(timer));
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const auto checked = [&](const server::posting::TextWriter &writer, bool *passed) {
        return median([&] { *passed = server::posting::procedureFault(db, *parsed, writer).isEmpty(); });
    };
    bool passedAlone = false, passedHeld = false;
    const double alone = checked(std::nullopt, &passedAlone), held = checked(role, &passedHeld);
    // Once a run, at its start.
    const auto asked = [&](const server::posting::TextWriter &writer, bool *passed) {
        platform::sql::WriterRights rights;
        *passed = server::posting::procedureFault(db, *parsed, writer, &rights).isEmpty() && !rights.isEmpty();
        return median([&] { *passed = server::posting::writerRightsFault(db, *parsed, rights).isEmpty() && *passed; });
    };
    bool passedWriter = false, passedEveryone = false;
    const double writerAsked = asked(role, &passedWriter), everyoneAsked = asked(QString(), &passedEveryone);
    db.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
    db.exec(QStringLiteral("DROP ROLE %1").arg(role));
    const double run = secondsPerDocument * kDocuments;
    const double share = 100.0 * held / run;
    bench::print("  the procedure's check held to another writer's rights: %.1f ms%s (%.1f ms held to none%s), %.3f %% of a run of %d "
                 "documents (%.2f s; goal < 2 %%: %s)\n",
                 held * 1000, passedHeld ? "" : ", REFUSED", alone * 1000, passedAlone ? "" : ", REFUSED", share, kDocuments, run,
                 share < 2 ? "met" : "NOT MET");
    bench::print("  the writer's rights asked again at the run's start: %.2f ms%s, %.3f %% of the run; those of every role that uses the "
                 "program, for a text of no known writer: %.2f ms%s, %.3f %%\n",
                 writerAsked * 1000, passedWriter ? "" : ", REFUSED", 100.0 * writerAsked / run, everyoneAsked * 1000,
                 passedEveryone ? "" : ", REFUSED", 100.0 * everyoneAsked / run);
    if (!passedHeld || !passedAlone || !passedWriter || !passedEveryone)
        bench::failCheck(QStringLiteral("the check refused the schema's own procedure"));
}

void runOn(const QString &location, int count)
{
    auto db = server::openDatabase(location);
    Database::setCurrent(db.get());
    server::demo::createDemoFirm(*db);
    const auto sales = server::demo::createSalesBufferSource(*db);
    QElapsedTimer timer;
    timer.start();
    const qint64 importBatch = server::demo::bufferSalesInvoices(*db, sales.source, count);
    const double bufferSeconds = bench::seconds(timer);
    db->refreshStatistics({QStringLiteral("IMP_NAG_DOK"), QStringLiteral("IMP_NAG_DOK_DANE"), QStringLiteral("IMP_POZ_DOK"),
                           QStringLiteral("IMP_VAT")});
    const QList<Document> documents = documentsOf(*db, importBatch);

    const qint64 procedureTransaction = newTransaction(*db, sales.source);
    const double procedure = procedureOnly(*db, sales, documents, procedureTransaction);
    const StagedShape shape = stagedShape(*db, procedureTransaction);
    clearStaged(*db, true);
    const int turn = lusor1::PostingRun::commitEvery(*db); // a whole unit of work
    const Turns turns = postingRunInTurns(*db, sales, documents, importBatch, turn, shape);
    const double direct = turns.direct, run = turns.run;
    const int posted = turns.posted;
    const qint64 staged =
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {turns.runTransaction}).toLongLong();
    const qint64 left = db->scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {importBatch}).toLongLong();

    const double n = double(documents.size());
    bench::print("%s: %lld buffered invoices (buffered in %.1f s), a commit every %d documents, turns of %d\n",
                db->isSqlite() ? "SQLite" : "PostgreSQL", qint64(documents.size()), bufferSeconds, lusor1::PostingRun::commitEvery(*db), turn);
    bench::print("  staged rows inserted directly: %8.2f s, %8.0f documents/s\n", direct, n / direct);
    bench::print("  generated procedure alone:     %8.2f s, %8.0f documents/s\n", procedure, n / procedure);
    bench::print("  posting run:                   %8.2f s, %8.0f documents/s  (%d posted, %lld staged, %lld left in the buffer)\n", run,
                n / run, posted, staged, left);
    if (!db->isSqlite())
        bench::print("  posting run on PostgreSQL: %.0f documents/s (goal >= 3,000 documents/s: %s, %.0f %% of it)\n", n / run,
                    n / run >= 3000 ? "met" : "NOT MET", 100.0 * n / run / 3000.0);
    // Whether a document costs more as the staged tables grow, on either road.
    turns.byBlock.print("run / direct inserts");
    bench::print("  a document at %lld documents: run %.0f microseconds, direct inserts %.0f microseconds\n", qint64(documents.size()),
                 1e6 * run / n, 1e6 * direct / n);
    const double goal = db->isSqlite() ? 0.75 : 2.0;
    bench::print("  run / procedure alone: %.0f %%, run / direct inserts: %.0f %% (goal >= %.0f %%: %s)\n", 100.0 * procedure / run,
                100.0 * direct / run, 100 * goal, direct / run >= goal ? "met" : "NOT MET");
    bench::sameRows(*db, "the run", turns.runTransaction, "the direct inserts", turns.directTransaction, bench::stagedRows(false));
    // What the run pays before its first unit of work and after its last: its
    // checks and setup, its finish and the planner's statistics.
    const double ends = 100.0 * turns.ends / (run - turns.ends);
    bench::print("  the run's start and end: %.2f s, %.1f %% of its units' time (goal <= 15 %%: %s)\n", turns.ends, ends,
                 ends <= 15 ? "met" : "NOT MET");
    checkCosts(*db, sales, run / n);
    writerCheckCost(*db, sales.procedure, run / n);
    std::fflush(stdout);
    refusalsSideBySide(*db, sales, std::max(1, count / 5));
    std::fflush(stdout);
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    platform::report::keepPageBuffersInHeap(); // as the program does at its start
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int count = bench::sizeArgument(argc, argv, 1, 100000);
        // Paid once a process, as the first database opens.
        QElapsedTimer found;
        found.start();
        server::findProgramRelations();
        bench::print("the program's tables found by taking a scratch database through the schema steps: %.0f ms, once a process, "
                     "as its first database opens\n",
                     bench::seconds(found) * 1000);
        bench::onBothEngines(QStringLiteral("posting"), [count](const QString &location) { runOn(location, count); });
    });
}
