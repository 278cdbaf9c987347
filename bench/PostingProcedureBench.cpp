// The generated posting procedure of a schema made from the meta layer, posting
// buffered sales invoices of the demonstration shape (5 lines, 2 VAT rates, a
// cost-centre split of the sales posting), one savepoint per document, beside
// inserting the same staged rows directly through prepared Qt SQL queries.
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

QSqlQuery prepare(Database &db, const QString &sql)
{
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        qFatal("%s", qPrintable(sql));
    return query;
}

void run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    platform::sql::execPrepared(query);
}

struct Setup {
    qint64 source = 0, schema = 0, transaction = 0;
    QList<qint64> documents;
};

// A source of its own with the trade product's types, the example schema, a 60/40 split of sales, and the documents.
Setup prepareSource(Database &db, int documents)
{
    using namespace server;
    Setup s;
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
    const qint64 sales = db.scalar(QStringLiteral("SELECT MIN(F.ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU F JOIN QJS_TYP_DOK Q "
                                                  "ON Q.ID_QJS_TYP_DOK = F.ID_QJS_TYP_DOK JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                                                  "WHERE F.ID_SCHEMATU = ? AND D.TYP_DOKUMENTU = 'FV' AND F.KONTO_MA = '700'"),
                                   {s.schema})
                           .toLongLong();
    const qint64 split = db.insertReturningId(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, "
                                                             "STRONA, CZY_NEGACJA, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) "
                                                             "VALUES (?, 'Handel i administracja', 0, 0, 'MA', 0, 0, '', 1) RETURNING ID_SCHEMATU"),
                                              {sales});
    db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID) VALUES (?, 60, '1;2'), (?, 40, '1;3')"),
            {split, split});
    db.call(QStringLiteral("pr_qj_GenProcGenDekr"), {s.schema, 0});

    platform::sql::Transaction transaction(db);
    const qint64 batch = db.insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) "
                                                             "RETURNING ID_TRANSAKCJI"),
                                              {s.source});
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
        const int day = first + n % 360;
        run(header, {batch, s.source, QStringLiteral("FV/%1/2013").arg(n), day, n});
        header.next();
        const qint64 id = header.value(0).toLongLong();
        header.finish();
        s.documents << id;
        // Lines 1, 3, 5 at 23 %, lines 2 and 4 at 8 %; amounts in grosze.
        qint64 net[2] = {0, 0}, tax[2] = {0, 0};
        for (int i = 1; i <= 5; ++i) {
            const int rate = i % 2 ? 0 : 1;
            const qint64 value = 10000 + (n * 37 + i * 1013) % 90000;
            const qint64 onTop = (value * (rate ? 8 : 23) + 50) / 100;
            net[rate] += value;
            tax[rate] += onTop;
            auto money = [](qint64 g) { return QStringLiteral("%1.%2").arg(g / 100).arg(g % 100, 2, 10, QLatin1Char('0')); };
            run(line, {id, i, money(value), money(onTop), money(value + onTop), rate ? QStringLiteral("8") : QStringLiteral("23"), rate ? 12 : 11});
        }
        auto money = [](qint64 g) { return QStringLiteral("%1.%2").arg(g / 100).arg(g % 100, 2, 10, QLatin1Char('0')); };
        for (int rate = 0; rate < 2; ++rate)
            run(vat, {id, rate + 1, rate ? 12 : 11, money(net[rate]), money(tax[rate]), money(net[rate] + tax[rate])});
        run(data, {id, day, day + 14, 1 + n % 6, QStringLiteral("Odbiorca %1").arg(1 + n % 6), QStringLiteral("Odbiorca %1 sp. z o.o.").arg(1 + n % 6),
                   money(net[0] + net[1]), money(tax[0] + tax[1]), money(net[0] + net[1] + tax[0] + tax[1])});
    }
    s.transaction = db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                        "VALUES ('Pomiar', ?, ?, ?) RETURNING ID_TRANSAKCJI"),
                                         {first, server::demo::kDemoFirm, s.source});
    transaction.commit();
    return s;
}

// The staged rows of one posted document, replayed for other documents with their ids renumbered.
class StagedRows {
public:
    StagedRows(Database &db, qint64 header)
        : m_header(db, QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_NAG_DOK"), header, true),
          m_postings(db, QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_POZ_DOK"), header, true),
          m_vat(db, QStringLiteral("QJ_VAT"), QStringLiteral("ID_VAT"), header, false),
          m_splits(db, QStringLiteral("QJ_MPK_DANE"), QStringLiteral("ID_QJ_MPK_DANE"), header, false)
    {
    }

    int rowCount() const { return int(m_header.rows.size() + m_postings.rows.size() + m_vat.rows.size() + m_splits.rows.size()); }

    void write(qint64 document)
    {
        const QVariant header = m_header.write(0, {{QStringLiteral("ID_DOKUMENTU_IMP"), document}});
        QHash<qint64, QVariant> postings;
        for (int i = 0; i < m_postings.rows.size(); ++i)
            postings.insert(m_postings.value(i, QStringLiteral("ID_POZ_DOK")).toLongLong(),
                            m_postings.write(i, {{QStringLiteral("ID_NAG_DOK"), header}}));
        for (int i = 0; i < m_vat.rows.size(); ++i)
            m_vat.write(i, {{QStringLiteral("ID_NAG_DOK"), header}});
        for (int i = 0; i < m_splits.rows.size(); ++i)
            m_splits.write(i, {{QStringLiteral("ID_NAG_DOK"), header},
                               {QStringLiteral("ID_POZ_DOK"), postings.value(m_splits.value(i, QStringLiteral("ID_POZ_DOK")).toLongLong())}});
    }

private:
    // One table's rows of the sample and the prepared insert of all columns but the generated key.
    struct Table {
        Table(Database &db, const QString &name, const QString &key, qint64 header, bool returning) : key(key), returning(returning)
        {
            const platform::sql::Rows read =
                db.select(QStringLiteral("SELECT * FROM %1 WHERE ID_NAG_DOK = ? ORDER BY %2").arg(name, key), {header});
            for (const QString &column : read.columns)
                columns << column.toUpper();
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
            return column == key ? keys.value(row) : rows.value(row).value(int(columns.indexOf(column)));
        }
        // The new row's key when the insert returns it.
        QVariant write(int row, const QList<QPair<QString, QVariant>> &changes)
        {
            QVariantList values = rows[row];
            for (const auto &[column, v] : changes)
                values[int(columns.indexOf(column))] = v;
            run(insert, values);
            QVariant id;
            if (returning && insert.next())
                id = insert.value(0);
            insert.finish();
            return id;
        }
        QString key;
        bool returning = false;
        QStringList columns;
        QList<QVariantList> rows;
        QVariantList keys;
        QSqlQuery insert;
    };
    Table m_header, m_postings, m_vat, m_splits;
};

template<typename Body>
double timed(Database &db, const QList<qint64> &documents, int from, int to, Body body)
{
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction transaction(db);
    for (int i = from; i < to; ++i)
        body(documents[i]);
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
    auto post = [&](qint64 document) {
        db->call(procedure, {document, server::demo::kDemoFirm, s.source, s.schema, s.transaction, 41640, server::demo::kDemoYear, 41275,
                             41275, 0});
    };
    post(s.documents.first());
    const qint64 sample = db->scalar(QStringLiteral("SELECT MIN(ID_NAG_DOK) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {s.transaction}).toLongLong();
    StagedRows staged(*db, sample);
    db->exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {s.transaction});

    auto direct = [&](qint64 document) { staged.write(document); };
    double directSeconds = 0, procedureSeconds = 0;
    const int batch = commitEvery(*db);
    for (int from = 0; from < documents; from += batch) {
        const int to = std::min(documents, from + batch);
        directSeconds += timed(*db, s.documents, from, to, direct);
        procedureSeconds += timed(*db, s.documents, from, to, post);
    }
    const auto balance = db->select(QStringLiteral("SELECT COUNT(DISTINCT N.ID_NAG_DOK), SUM(P.KWOTA_WN) - SUM(P.KWOTA_MA) FROM QJ_NAG_DOK N "
                                                   "JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? "
                                                   "AND N.ID_DOKUMENTU_IMP IN (SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?)"),
                                    {s.transaction, s.source});

    bench::print("%s: %d documents (5 lines, 2 VAT rates, a cost-centre split), %d staged rows each, a commit every %d documents\n",
                db->isSqlite() ? "SQLite" : "PostgreSQL", documents, staged.rowCount(), batch);
    bench::print("  setup (demonstration firm, schema, buffer): %.1f s; procedure text %lld characters\n", setup,
                db->scalar(QStringLiteral("SELECT LENGTH(TEKST) FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure}).toLongLong());
    bench::print("  direct prepared inserts:  %8.3f s, %9.0f documents/s\n", directSeconds, documents / directSeconds);
    bench::print("  generated procedure:      %8.3f s, %9.0f documents/s\n", procedureSeconds, documents / procedureSeconds);
    bench::print("  procedure speed / direct speed: %.0f %%  (%lld documents staged twice, Dt - Ct = %s)\n",
                100.0 * directSeconds / procedureSeconds, balance.value(0, 0).toLongLong(), qPrintable(balance.value(0, 1).toString()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int documents = bench::sizeArgument(argc, argv, 1, 100000);
        bench::onBothEngines(QStringLiteral("posting_procedure"), [documents](const QString &location) { runOn(location, documents); });
    });
}
