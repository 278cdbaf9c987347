// The generated posting procedure of a schema made from the meta layer, posting
// buffered sales invoices of the demonstration shape (5 lines, 2 VAT rates, a
// cost-centre split of the sales posting), one savepoint per document, beside
// inserting the same staged rows directly through prepared Qt SQL queries
// into a transaction of their own: the rows the procedure staged for the
// first invoice, with each invoice's own values (checked to be the rows the
// procedure staged).
//
//   bench_posting_procedure [documents]
//
// On a new SQLite file, and on PostgreSQL when ZQ_BENCH_PG or ZQ_TEST_PG names
// a server (in a database of its own).
#include "bench/BenchSupport.h"
#include "server/Server.h"
#include "server/demo/Demo.h"
#include "server/posting/BufferModel.h"
#include "server/posting/MetaLayer.h"
#include "server/posting/SchemaCompiler.h"
#include "server/posting/SourceKinds.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using platform::sql::Database;

namespace {

// Documents per transaction (see bench_procedures: PostgreSQL keeps only 64 subtransactions in memory).
int commitEvery(const Database &db) { return db.isSqlite() ? 500 : 50; }

// Qt reports a failed prepare only by its return value, so this ends the program with the SQL
// text, and callers use the query unchecked. Forward-only suits results that are read once, such
// as a RETURNING key.
QSqlQuery prepare(Database &db, const QString &sql)
{
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        qFatal("%s", qPrintable(sql));
    return query;
}

// Values go to the placeholders by position, so a list must follow the order of the statement's
// question marks. A result is left open: after a RETURNING insert the caller fetches the key with
// next() and then calls finish().
void run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    platform::sql::execPrepared(query);
}

// Whole grosze become decimal text without passing through floating point: 123405 gives "1234.05",
// 7 gives "0.07". Amounts are expected to be zero or more, as the remainder of a negative one
// would carry a sign of its own.
QString money(qint64 grosze) { return QStringLiteral("%1.%2").arg(grosze / 100).arg(grosze % 100, 2, 10, QLatin1Char('0')); }

// A buffered invoice with what its staged rows take from it; amounts in grosze by rate (23 %, 8 %).
struct Invoice {
    // The key IMP_NAG_DOK generated; the posting procedure is called with it, and the direct rows
    // store it as ID_DOKUMENTU_IMP.
    qint64 id = 0;
    // Counts from 1 and makes the document number (7 gives FV/7/2013); also stored as the original
    // document's id.
    int n = 0;
    int day = 0;
    // Stays unset while the buffer is filled; prepareSource sets it once all headers are in and
    // the database can reckon it.
    QVariant period;
    int contractor = 0;
    // Index 0 is the 23 % rate and index 1 the 8 % one, here and in tax. Both are sums over the
    // lines, with the tax rounded line by line, so tax may differ from the rate applied to the net
    // sum.
    qint64 net[2] = {0, 0};
    qint64 tax[2] = {0, 0};
};

// Of the sales posting, the cost centres' shares in percent; the last takes what is left.
constexpr int kSplit = 60;

// What prepareSource leaves for the measurement. The transaction is the one the procedure stages
// into; the direct inserts get another, made later in runOn.
struct Setup {
    qint64 source = 0, schema = 0, transaction = 0;
    QList<Invoice> invoices;
};

// Called once for the procedure's rows and once for the direct ones, with equal values, so the two
// sets differ in their transaction and can be compared afterwards.
qint64 newTransaction(Database &db, qint64 source)
{
    return db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                               "VALUES ('Pomiar', 41275, ?, ?) RETURNING ID_TRANSAKCJI"),
                                {server::demo::kDemoFirm, source});
}

// A source of its own with the trade product's types, the example schema, a 60/40 split of sales, and the documents.
Setup prepareSource(Database &db, int documents)
{
    using namespace server;
    Setup s;
    // A database that already holds a firm is left as it is; the rest of the setup then relies on
    // the demonstration firm's id being there.
    if (!demo::hasAnyFirm(db))
        demo::createDemoFirm(db);
    s.source = db.insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                                                   "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) "
                                                   "VALUES (?, ?, 'Pomiar', '', 0, 0, 0, 0, 1) RETURNING ID_QJ_ZRDANYCH"),
                                    {int(posting::KindNW), demo::kDemoFirm});
    posting::buildDocumentTypes(db, int(s.source), posting::KindNW, true, true);
    posting::buildVariables(db, int(s.source));
    db.call(QStringLiteral("pr_qj_GenWidokiImp"), {s.source});
    s.schema = db.call(QStringLiteral("HX_ZALOZ_ZRD_SCHEMAT"), {s.source, demo::kDemoYear, 1, demo::kDemoUser}).value(0, 0).toLongLong();
    // The sales posting is found by its credit account 700 on document type FV; MIN settles on one
    // definition should several match.
    const qint64 sales = db.scalar(QStringLiteral("SELECT MIN(F.ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU F JOIN QJS_TYP_DOK Q "
                                                  "ON Q.ID_QJS_TYP_DOK = F.ID_QJS_TYP_DOK JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                                                  "WHERE F.ID_SCHEMATU = ? AND D.TYP_DOKUMENTU = 'FV' AND F.KONTO_MA = '700'"),
                                   {s.schema})
                           .toLongLong();
    const qint64 split = db.insertReturningId(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, "
                                                             "STRONA, CZY_NEGACJA, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) "
                                                             "VALUES (?, 'Handel i administracja', 0, 0, 'MA', 0, 0, '', 1) RETURNING ID_SCHEMATU"),
                                              {sales});
    // Two shares, 60 and 100 - 60 = 40, each with its own cost-centre set. StagedRows::write
    // repeats this division, so both must use kSplit.
    db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID) VALUES (?, ?, '1;2'), (?, ?, '1;3')"),
            {split, kSplit, split, 100 - kSplit});
    // The procedure is generated only now, after the split has been added to the schema; a split
    // inserted later would not be in the text already generated.
    db.call(QStringLiteral("pr_qj_GenProcGenDekr"), {s.schema, 0});

    // The whole buffer goes in under one commit, which spares a commit for each of the many small
    // inserts below.
    platform::sql::Transaction transaction(db);
    const qint64 batch = db.insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) "
                                                             "RETURNING ID_TRANSAKCJI"),
                                              {s.source});
    // RETURNING gives the document's key at once, as the lines, VAT rows and data row inserted
    // after it all refer to it.
    QSqlQuery header = prepare(db, QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                                                  "NUMER_DOKUMENTU, DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG) VALUES (?, ?, 'FV', 'H', ?, ?, '', ?) "
                                                  "RETURNING ID_DOKUMENTU"));
    QSqlQuery data = prepare(db, QStringLiteral("INSERT INTO IMP_NAG_DOK_DANE (ID_DOKUMENTU, D_DATA_SPRZEDAZY, D_TERMIN_PLAT, KOD_KONTRAHENTA, "
                                                "NAZWA1, NAZWA, NIP, D_NETTO, D_VAT, D_BRUTTO) VALUES (?, ?, ?, ?, ?, ?, '5260000000', ?, ?, ?)"));
    QSqlQuery line = prepare(db, QStringLiteral("INSERT INTO IMP_POZ_DOK (ID_DOKUMENTU, ID_POZYCJI, P_NAZWA, P_NETTO, P_VAT, P_BRUTTO, "
                                                "P_STAWKA, ID_STAWKI) VALUES (?, ?, 'Towar', ?, ?, ?, ?, ?)"));
    QSqlQuery vat = prepare(db, QStringLiteral("INSERT INTO IMP_VAT (ID_DOKUMENTU, ID_POZYCJI, ID_STAWKI, KW_NETTO, KW_PODATKU, KW_BRUTTO, "
                                               "TYP_REJESTRU) VALUES (?, ?, ?, ?, ?, ?, 'S')"));
    const int first = 41275; // 2013-01-01, the demonstration year
    for (int n = 1; n <= documents; ++n) {
        Invoice invoice;
        invoice.n = n;
        // Days run from 41275 to 41634, so they stay within 2013: n = 1 falls on 41276, n = 360 on
        // 41275 again.
        invoice.day = first + n % 360;
        // Contractors cycle through 1 to 6: n = 1 gives 2, n = 6 gives 1.
        invoice.contractor = 1 + n % 6;
        run(header, {batch, s.source, QStringLiteral("FV/%1/2013").arg(n), invoice.day, n});
        header.next();
        invoice.id = header.value(0).toLongLong();
        // Closes the RETURNING result but keeps the statement prepared, ready for the next
        // document's values.
        header.finish();
        // Lines 1, 3, 5 at 23 %, lines 2 and 4 at 8 %.
        qint64 *net = invoice.net, *tax = invoice.tax;
        for (int i = 1; i <= 5; ++i) {
            const int rate = i % 2 ? 0 : 1;
            // Net values lie between 100.00 and 999.99 and depend only on n and i, so each run and
            // each engine gets the same documents. For n = 1, i = 1: 10000 + 1050 = 11050, that is
            // 110.50.
            const qint64 value = 10000 + (n * 37 + i * 1013) % 90000;
            // Adding 50 before the division rounds to the nearest grosz, halves up: 11050 at 23 %
            // is 254150, plus 50 and divided by 100 gives 2542, that is 25.42.
            const qint64 onTop = (value * (rate ? 8 : 23) + 50) / 100;
            net[rate] += value;
            tax[rate] += onTop;
            run(line, {invoice.id, i, money(value), money(onTop), money(value + onTop), rate ? QStringLiteral("8") : QStringLiteral("23"),
                       rate ? 12 : 11});
        }
        // Both rates occur in the five lines, so each invoice gets two rows. Their positions, 1
        // for 23 % and 2 for 8 %, are what StagedRows::write later turns back into an index of
        // tax.
        for (int rate = 0; rate < 2; ++rate)
            run(vat, {invoice.id, rate + 1, rate ? 12 : 11, money(net[rate]), money(tax[rate]), money(net[rate] + tax[rate])});
        // Written last because its totals are the sums the line loop has just built up.
        run(data, {invoice.id, invoice.day, invoice.day + 14, invoice.contractor, QStringLiteral("Odbiorca %1").arg(invoice.contractor),
                   QStringLiteral("Odbiorca %1 sp. z o.o.").arg(invoice.contractor), money(net[0] + net[1]), money(tax[0] + tax[1]),
                   money(net[0] + net[1] + tax[0] + tax[1])});
        s.invoices << invoice;
    }
    s.transaction = newTransaction(db, s.source);
    // The period of each day as the procedure reckons it.
    QHash<int, QVariant> periods;
    // Asks once for each distinct day, at most 360 rows, instead of once for each invoice. The
    // headers must already be inserted, since the days are read from them.
    for (const QVariantList &row : db.select(QStringLiteral("SELECT DISTINCT DATA_WYSTAWIENIA, KB_OkresTelvoaZDaty(DATA_WYSTAWIENIA) "
                                                            "FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ?"),
                                             {batch})
                                      .rows)
        periods.insert(row[0].toInt(), row[1]);
    for (Invoice &invoice : s.invoices)
        invoice.period = periods.value(invoice.day);
    transaction.commit();
    return s;
}

// The staged rows of one posted invoice, written again for other invoices
// with their own values and keys.
class StagedRows {
public:
    // Takes the key of a sample header the procedure staged and reads its rows at once, so the
    // sample may be deleted afterwards. Headers and postings return their new keys because later
    // rows point to them; VAT and split rows are not referred to here.
    StagedRows(Database &db, qint64 header)
        : m_header(db, QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_NAG_DOK"), header, true),
          m_postings(db, QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_POZ_DOK"), header, true),
          m_vat(db, QStringLiteral("QJ_VAT"), QStringLiteral("ID_VAT"), header, false),
          m_splits(db, QStringLiteral("QJ_MPK_DANE"), QStringLiteral("ID_QJ_MPK_DANE"), header, false)
    {
    }

    // Rows of the sample, and so the number write() inserts for each invoice.
    int rowCount() const { return int(m_header.rows.size() + m_postings.rows.size() + m_vat.rows.size() + m_splits.rows.size()); }

    // What the schema stages: the receivable of the gross amount, the sales of
    // the net amount split among cost centres, the VAT of each rate, and a
    // register row of each rate.
    void write(const Invoice &invoice, const QVariant &transaction)
    {
        const QString number = QStringLiteral("FV/%1/2013").arg(invoice.n);
        const qint64 net = invoice.net[0] + invoice.net[1], gross = net + invoice.tax[0] + invoice.tax[1];
        // The header goes first, since its new key is put into every row that follows. Columns not
        // named here keep the sample's values, so anything that varies between invoices has to be
        // listed.
        const QVariant header = m_header.write(0, {{QStringLiteral("ID_TRANSAKCJI"), transaction},
                                                   {QStringLiteral("ID_DOKUMENTU_IMP"), invoice.id},
                                                   {QStringLiteral("ID_DOKUMENTU_NOX"), invoice.n},
                                                   {QStringLiteral("KOD_KONTRAHENTA"), invoice.contractor},
                                                   {QStringLiteral("NR_DOK_ORG"), number},
                                                   {QStringLiteral("OPIS"), number},
                                                   {QStringLiteral("DATA_DOK_ORG"), invoice.day},
                                                   {QStringLiteral("DATA_OPER_GOSP"), invoice.day},
                                                   {QStringLiteral("DATA_WPLYWU"), invoice.day},
                                                   {QStringLiteral("DATA_BIEZACA"), invoice.day},
                                                   {QStringLiteral("TERMIN_PLATNOSCI"), invoice.day + 14},
                                                   {QStringLiteral("DATA_OKRESU"), invoice.period},
                                                   {QStringLiteral("KWOTA_DOKUMENTU"), money(gross)}});
        // Maps each sample posting's key to that of its copy, so that the split rows can be
        // attached to the new posting.
        QHash<qint64, QVariant> postings;
        for (int i = 0; i < m_postings.rows.size(); ++i) {
            QList<QPair<QString, QVariant>> changes{{QStringLiteral("ID_NAG_DOK"), header}};
            // A sample posting is told apart by its accounts: a debit account means the
            // receivable, credit account 700 the sales, and what remains is VAT.
            if (!m_postings.value(i, QStringLiteral("KONTO_WN")).isNull())
                changes << QPair<QString, QVariant>{QStringLiteral("KONTO_WN"), QStringLiteral("201-%1").arg(invoice.contractor)}
                        << QPair<QString, QVariant>{QStringLiteral("KWOTA_WN"), money(gross)}
                        << QPair<QString, QVariant>{QStringLiteral("TRESC_POZ_DOK"),
                                                    QStringLiteral("%1 Odbiorca %2").arg(number).arg(invoice.contractor)};
            else if (m_postings.value(i, QStringLiteral("KONTO_MA")).toString() == QLatin1String("700"))
                changes << QPair<QString, QVariant>{QStringLiteral("KWOTA_MA"), money(net)}
                        << QPair<QString, QVariant>{QStringLiteral("TRESC_POZ_DOK"), number};
            else // the VAT of the register row the posting comes from
                changes << QPair<QString, QVariant>{QStringLiteral("KWOTA_MA"),
                                                    money(invoice.tax[m_postings.value(i, QStringLiteral("NR_ZRODLA")).toInt() - 1])};
            postings.insert(m_postings.value(i, QStringLiteral("ID_POZ_DOK")).toLongLong(), m_postings.write(i, changes));
        }
        for (int i = 0; i < m_vat.rows.size(); ++i) {
            // Rate id 11 is the 23 % rate at index 0, as prepareSource wrote it; the other id in
            // the buffer, 12, is the 8 % one.
            const int rate = m_vat.value(i, QStringLiteral("ID_STAWKI")).toInt() == 11 ? 0 : 1;
            m_vat.write(i, {{QStringLiteral("ID_NAG_DOK"), header},
                            {QStringLiteral("KOD_KONTRAHENTA"), invoice.contractor},
                            {QStringLiteral("NAZWA"), QStringLiteral("Odbiorca %1 sp. z o.o.").arg(invoice.contractor)},
                            {QStringLiteral("DATA_OKRESU"), invoice.period},
                            {QStringLiteral("KW_NETTO"), money(invoice.net[rate])},
                            {QStringLiteral("KW_PODATKU"), money(invoice.tax[rate])},
                            {QStringLiteral("KW_BRUTTO"), money(invoice.net[rate] + invoice.tax[rate])}});
        }
        // Only the first share is rounded; the second is the remainder, so the two add up to the
        // net amount exactly. The first invoice's net of 65380 gives 39228 and 26152.
        const qint64 share = (net * kSplit + 50) / 100;
        for (int i = 0; i < m_splits.rows.size(); ++i)
            m_splits.write(i, {{QStringLiteral("ID_NAG_DOK"), header},
                               {QStringLiteral("ID_POZ_DOK"), postings.value(m_splits.value(i, QStringLiteral("ID_POZ_DOK")).toLongLong())},
                               {QStringLiteral("KWOTA"), money(m_splits.value(i, QStringLiteral("ID_LINII")).toInt() == 1 ? share : net - share)}});
    }

private:
    // One table's rows of the sample and the prepared insert of all columns but the generated key.
    struct Table {
        Table(Database &db, const QString &name, const QString &key, qint64 header, bool returning) : key(key), returning(returning)
        {
            // Ordering by key keeps the order in which the keys were given out, so row numbers are
            // stable.
            const platform::sql::Rows read =
                db.select(QStringLiteral("SELECT * FROM %1 WHERE ID_NAG_DOK = ? ORDER BY %2").arg(name, key), {header});
            // PostgreSQL reports unquoted names in lower case; upper case lets value() and write()
            // find columns by the same names on both engines.
            for (const QString &column : read.columns)
                columns << column.toUpper();
            // The generated key leaves the column list here and each row below, at the same
            // position, so that columns and values stay aligned for binding.
            columns.removeAt(read.columnIndex(key));
            for (QVariantList row : read.rows) {
                keys << row.takeAt(read.columnIndex(key));
                rows << row;
            }
            insert = prepare(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                                     .arg(name, columns.join(QStringLiteral(", ")),
                                          platform::sql::placeholders(columns.size()),
                                          returning ? QStringLiteral(" RETURNING ") + key : QString()));
        }
        QVariant value(int row, const QString &column) const
        {
            // The key is kept apart from the rows and needs its own branch. An unknown column
            // yields an invalid QVariant, which counts as null.
            return column == key ? keys.value(row) : rows.value(row).value(int(columns.indexOf(column)));
        }
        // The new row's key when the insert returns it.
        QVariant write(int row, const QList<QPair<QString, QVariant>> &changes)
        {
            // Works on a copy, so the sample stays unchanged for the next invoice. Each changed
            // column must exist under its upper-case name and must not be the key, because its
            // position is used unchecked.
            QVariantList values = rows[row];
            for (const auto &[column, v] : changes)
                values[int(columns.indexOf(column))] = v;
            run(insert, values);
            QVariant id;
            if (returning && insert.next())
                id = insert.value(0);
            // Frees the result so the statement can run again; the new key has been taken out
            // before.
            insert.finish();
            return id;
        }
        QString key;
        bool returning = false;
        QStringList columns;
        QList<QVariantList> rows;
        // Parallel to rows: entry i is the key the sample's row i had.
        QVariantList keys;
        QSqlQuery insert;
    };
    Table m_header, m_postings, m_vat, m_splits;
};

// Runs body for the invoices from "from" up to but not including "to". Opening the transaction and
// committing it count in the time, so both ways of writing pay for their commits.
template<typename Body>
double timed(Database &db, const QList<Invoice> &invoices, int from, int to, Body body)
{
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction transaction(db);
    for (int i = from; i < to; ++i)
        body(invoices[i]);
    transaction.commit();
    return bench::seconds(timer);
}

void runOn(const QString &location, int documents)
{
    auto db = server::openDatabase(location);
    QElapsedTimer setupTimer;
    setupTimer.start();
    const Setup s = prepareSource(*db, documents);
    const double setup = bench::seconds(setupTimer);
    const QString procedure = server::posting::postingProcedureName(s.schema);
    auto post = [&](const Invoice &invoice) {
        db->call(procedure, {invoice.id, server::demo::kDemoFirm, s.source, s.schema, s.transaction, 41640, server::demo::kDemoYear, 41275,
                             41275, 0});
    };
    // Posts one invoice outside the timing to get a sample of what the procedure stages; at least
    // one document is therefore needed.
    post(s.invoices.first());
    const qint64 sample = db->scalar(QStringLiteral("SELECT MIN(ID_NAG_DOK) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {s.transaction}).toLongLong();
    StagedRows staged(*db, sample);
    // Comes after StagedRows has read the sample, and before the loop, which posts the first
    // invoice again; left in place, it would be staged twice.
    db->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {s.transaction});

    const QVariant directTransaction = newTransaction(*db, s.source);
    auto direct = [&](const Invoice &invoice) { staged.write(invoice, directTransaction); };
    double directSeconds = 0, procedureSeconds = 0;
    const int batch = commitEvery(*db);
    // The two ways take turns batch by batch, so growing tables and changing machine load affect
    // both about equally. With 1200 documents on SQLite the batches are 0-500, 500-1000 and
    // 1000-1200.
    for (int from = 0; from < documents; from += batch) {
        const int to = std::min(documents, from + batch);
        directSeconds += timed(*db, s.invoices, from, to, direct);
        procedureSeconds += timed(*db, s.invoices, from, to, post);
    }
    bench::print("%s: %d documents (5 lines, 2 VAT rates, a cost-centre split), %d staged rows each, a commit every %d documents\n",
                db->isSqlite() ? "SQLite" : "PostgreSQL", documents, staged.rowCount(), batch);
    bench::print("  setup (demonstration firm, schema, buffer): %.1f s; procedure text %lld characters\n", setup,
                db->scalar(QStringLiteral("SELECT LENGTH(TEKST) FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure}).toLongLong());
    bench::print("  direct prepared inserts:  %8.3f s, %9.0f documents/s\n", directSeconds, documents / directSeconds);
    bench::print("  generated procedure:      %8.3f s, %9.0f documents/s\n", procedureSeconds, documents / procedureSeconds);
    // Both wrote the same number of documents, so the speed ratio is the inverse ratio of the
    // times: 2 s direct against 4 s for the procedure gives 50 %.
    bench::print("  procedure speed / direct speed: %.0f %%\n", 100.0 * directSeconds / procedureSeconds);
    // Compares the two transactions' rows once the timing is over, so the figures stand for equal
    // work and do not include the check.
    bench::sameRows(*db, "the procedure", s.transaction, "the direct inserts", directTransaction, bench::stagedRows(true));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        // Without an argument 100,000 documents are posted; the same number is used on each
        // engine.
        const int documents = bench::sizeArgument(argc, argv, 1, 100000);
        bench::onBothEngines(QStringLiteral("posting_procedure"), [documents](const QString &location) { runOn(location, documents); });
    });
}
