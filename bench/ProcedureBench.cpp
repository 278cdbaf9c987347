// A stored procedure of 40 statements called over and over, beside the same
// statements run directly through prepared Qt SQL queries. A stored text may
// touch only the program's own tables: it reads a dictionary of 1,000 VAT
// automata, counts its calls in the turnovers of eight accounts and writes,
// changes and deletes rows of a work table.
//
//   bench_procedures [calls]
//
// On a new SQLite file, and on PostgreSQL when ZQ_BENCH_PG or ZQ_TEST_PG names
// a server (in a database of its own).
#include "bench/BenchSupport.h"
#include "server/Server.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using platform::sql::Database;

namespace {

constexpr int kBlocks = 8; // five statements each
// Calls per transaction. PostgreSQL keeps the first 64 subtransactions of a
// transaction in memory; past them every row check reads pg_subtrans, and each
// call's savepoint is one: so a run there commits before 64 calls.
int commitEvery(const Database &db) { return db.isSqlite() ? 500 : 50; }

const char *const kSelect = "SELECT ID_AUT_NAG AS A, NAZWA AS B, KWOTA AS K FROM VAT_AUT_NAG WHERE ID_AUT_NAG = (%1 + %2) % 1000 + 1";
const char *const kCount = "UPDATE OBROTY_I_SALDA SET OBROTY_WN = OBROTY_WN + 1, OBROTY_MA = OBROTY_MA + %1 "
                           "WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND DATA_OKRESU = 0 AND NR_KONTA = '700-%2'";
const char *const kInsert = "INSERT INTO QJ_TXT_BT_DANE (ID_UZYTKOWNIKA, NR_LINII, KLASYFIKACJA, KWOTA) VALUES (1, %1, %2, %3) "
                            "RETURNING ID_QJ_TXT_BT_DANE AS ID";
const char *const kDouble = "UPDATE QJ_TXT_BT_DANE SET KWOTA = KWOTA * 2 WHERE ID_QJ_TXT_BT_DANE = %1";
const char *const kDelete = "DELETE FROM QJ_TXT_BT_DANE WHERE ID_QJ_TXT_BT_DANE = %1";

QString text(const char *sql) { return QString::fromLatin1(sql); }

QString procedureText()
{
    QString body = QStringLiteral("CREATE PROCEDURE BENCH_PROCEDURA (@n INTEGER) AS\n"
                                  "DECLARE @a INTEGER, @b VARCHAR(30), @k NUMERIC(15,2), @id INTEGER;\n");
    for (int i = 1; i <= kBlocks; ++i) {
        body += text(kSelect).arg(QStringLiteral("@n")).arg(i) + QStringLiteral(";\n");
        body += QStringLiteral("IF @a IS NOT NULL THEN\n  ") + text(kCount).arg(QStringLiteral("@k")).arg(i)
            + QStringLiteral(";\nEND IF;\n");
        body += text(kInsert).arg(QStringLiteral("@n"), QStringLiteral("@b"), QStringLiteral("@k")) + QStringLiteral(";\n");
        body += text(kDouble).arg(QStringLiteral("@id")) + QStringLiteral(";\n");
        body += text(kDelete).arg(QStringLiteral("@id")) + QStringLiteral(";\n");
    }
    return body;
}

// The dictionary and the counters, in a new database.
void fill(Database &db)
{
    platform::sql::Transaction transaction(db);
    for (int i = 1; i <= 1000; ++i)
        db.exec(QStringLiteral("INSERT INTO VAT_AUT_NAG (ID_AUT_NAG, ID_FIRMY, ID_LATA_OBROT, NAZWA, KWOTA) VALUES (?, 1, 1, ?, ?)"),
                {i, QStringLiteral("Pozycja %1").arg(i), QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0'))});
    for (int i = 1; i <= kBlocks; ++i)
        db.exec(QStringLiteral("INSERT INTO OBROTY_I_SALDA (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, NR_KONTA, OBROTY_WN, OBROTY_MA) "
                               "VALUES (1, 1, 0, ?, 0, 0)"),
                {QStringLiteral("700-%1").arg(i)});
    transaction.commit();
}

// Runs body(n) for n = from..to in one transaction; answers the seconds taken.
template<typename Body>
double timed(Database &db, int from, int to, Body body)
{
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction transaction(db);
    for (int n = from; n <= to; ++n)
        body(n);
    transaction.commit();
    return bench::seconds(timer);
}

void runOn(const QString &location, int calls)
{
    auto db = server::openDatabase(location);
    fill(*db);
    db->call(QStringLiteral("ZQ_ProceduraUtworz"), {procedureText(), QVariant()});

    // The same statements through queries prepared once, values bound, the IF decided in C++.
    struct Block {
        QSqlQuery select, count, insert, twice, remove;
    };
    std::vector<Block> blocks;
    auto prepare = [&](const QString &sql) {
        QSqlQuery query(db->connection());
        query.setForwardOnly(true);
        query.prepare(sql);
        return query;
    };
    for (int i = 1; i <= kBlocks; ++i)
        blocks.push_back({prepare(text(kSelect).arg(QStringLiteral("?")).arg(i)),
                          prepare(text(kCount).arg(QStringLiteral("?")).arg(i)),
                          prepare(text(kInsert).arg(QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"))),
                          prepare(text(kDouble).arg(QStringLiteral("?"))), prepare(text(kDelete).arg(QStringLiteral("?")))});
    auto directCall = [&](int n) {
        for (Block &b : blocks) {
            b.select.bindValue(0, n);
            platform::sql::execPrepared(b.select);
            QVariant a, name, amount;
            if (b.select.next()) {
                a = b.select.value(0);
                name = b.select.value(1);
                amount = b.select.value(2);
            }
            b.select.finish();
            if (!a.isNull()) {
                b.count.bindValue(0, amount);
                platform::sql::execPrepared(b.count);
            }
            b.insert.bindValue(0, n);
            b.insert.bindValue(1, name);
            b.insert.bindValue(2, amount);
            platform::sql::execPrepared(b.insert);
            const QVariant id = b.insert.next() ? b.insert.value(0) : QVariant();
            b.insert.finish();
            b.twice.bindValue(0, id);
            platform::sql::execPrepared(b.twice);
            b.remove.bindValue(0, id);
            platform::sql::execPrepared(b.remove);
        }
    };
    auto storedCall = [&](int n) { db->call(QStringLiteral("BENCH_PROCEDURA"), {n}); };
    // The two take turns, a transaction of calls each, so that a busy machine weighs on both alike.
    double direct = 0, stored = 0;
    const int batch = commitEvery(*db);
    for (int from = 1; from <= calls; from += batch) {
        const int to = std::min(calls, from + batch - 1);
        direct += timed(*db, from, to, directCall);
        stored += timed(*db, from, to, storedCall);
    }
    const qint64 counted = db->scalar(QStringLiteral("SELECT CAST(SUM(OBROTY_WN) AS INTEGER) FROM OBROTY_I_SALDA")).toLongLong();
    const qint64 left = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_TXT_BT_DANE")).toLongLong();

    const int statements = kBlocks * 5;
    bench::print("%s: %d calls of %d statements, a commit every %d calls\n", db->isSqlite() ? "SQLite" : "PostgreSQL", calls,
                statements, batch);
    bench::print("  direct Qt SQL:     %8.3f s, %9.0f calls/s, %10.0f statements/s\n", direct, calls / direct,
                calls * statements / direct);
    bench::print("  stored procedure:  %8.3f s, %9.0f calls/s, %10.0f statements/s\n", stored, calls / stored,
                calls * statements / stored);
    const double percent = 100.0 * direct / stored;
    bench::print("  procedure speed / direct speed: %.0f %% (goal >= 80 %%: %s)\n", percent, percent >= 80 ? "met" : "NOT MET");
    std::fflush(stdout);
    blocks.clear();
    // Both roads count each call once a block, and delete each work row they write.
    const qint64 expected = 2LL * calls * kBlocks;
    if (counted != expected)
        bench::failCheck(QStringLiteral("%1 calls counted, %2 expected").arg(counted).arg(expected));
    if (left != 0)
        bench::failCheck(QStringLiteral("%1 work rows left, none expected").arg(left));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int calls = bench::sizeArgument(argc, argv, 1, 100000);
        bench::onBothEngines(QStringLiteral("procedures"), [calls](const QString &location) { runOn(location, calls); });
    });
}
