// Reading 1,000,000 rows through the VAX_XV result view against plain Qt SQL
// reading forward only, on SQLite and, when ZQ_BENCH_PG or ZQ_TEST_PG names a
// server, on PostgreSQL (outside and inside a unit of work), with the memory
// the process gained while reading. Arguments: rows (1,000,000), runs (3).
#include "bench/BenchSupport.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

using platform::sql::Database;

namespace {

// Resident memory of the process in MB.
double residentMb()
{
    // The second field of statm is the resident size in pages. It is counted here at 4096 bytes a
    // page, so 25,600 pages give 100 MB.
    QFile status(QStringLiteral("/proc/self/statm"));
    // Where the file cannot be read the result is 0 on each call, and the gain printed by measure
    // is then 0 as well.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024.0 * 1024.0);
}

void fill(Database &db, int rows)
{
    db.exec(QStringLiteral("CREATE TABLE BENCH_WIERSZE (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(50), KWOTA NUMERIC(15,2), DATA INTEGER)"));
    // One transaction holds all the inserts; without it each row would be committed by itself. The
    // table is created first because the insert prepared below names it.
    platform::sql::Transaction transaction(db);
    QSqlQuery &insert = db.prepared(QStringLiteral("INSERT INTO BENCH_WIERSZE (ID, NAZWA, KWOTA, DATA) VALUES (?,?,?,?)"));
    for (int i = 1; i <= rows; ++i) {
        insert.bindValue(0, i);
        insert.bindValue(1, QStringLiteral("Kontrahent %1").arg(i % 1000));
        // The amount is bound as text, with the fraction padded to two digits: row 7 gives 7.07
        // and row 123456 gives 23456.56.
        insert.bindValue(2, QStringLiteral("%1.%2").arg(i % 100000).arg(i % 100, 2, 10, QLatin1Char('0')));
        insert.bindValue(3, 77436 + i % 365);
        platform::sql::execPrepared(insert);
    }
    transaction.commit();
}

// Plain reading and the view's, one after the other in each of `rounds` runs
// (the machine's load varies from second to second); the medians are compared.
void measure(Database &db, int rows, int rounds, bool inTransaction)
{
    const QString sql = QStringLiteral("SELECT ID, NAZWA, KWOTA, DATA FROM BENCH_WIERSZE");
    // When asked for, the transaction stays open through all the rounds, until the function
    // returns. Only reads happen in it, so nothing is committed.
    std::optional<platform::sql::Transaction> transaction;
    if (inTransaction)
        transaction.emplace(db);

    QList<double> plainTimes, viewTimes;
    QStringList ratios;
    qint64 plainChars = 0, viewChars = 0;
    double gained = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        plainChars = 0;
        {
            // The block ends the query before the time is taken, so releasing its result counts in
            // the plain time and is over before the view's memory baseline is read.
            QSqlQuery query(db.connection());
            // Forward only has to be set before exec; otherwise the driver may keep the rows
            // already passed.
            query.setForwardOnly(true);
            query.exec(sql);
            while (query.next())
                for (int c = 0; c < 4; ++c)
                    plainChars += query.value(c).toString().size();
        }
        plainTimes << bench::seconds(timer);

        // The baseline is read before the clock restarts, so only the samples inside the loop cost
        // the view any time.
        const double before = residentMb();
        double peak = before;
        timer.restart();
        viewChars = 0;
        // This is a reference to an object that outlives the round, so it is closed explicitly
        // below, within the measured time.
        auto &view = vessa::VAX_XV();
        view.exec(sql);
        int read = 0;
        while (view.next()) {
            // The view counts its columns from 1, whereas QSqlQuery above counts from 0; both
            // loops read the same four columns.
            for (int c = 1; c <= 4; ++c)
                viewChars += view.text(c).size();
            // Memory is sampled ten times over 1,000,000 rows. With fewer than 100,000 rows no
            // sample is taken and the gain stays 0.
            if (++read % 100000 == 0)
                peak = std::max(peak, residentMb());
        }
        view.close();
        viewTimes << bench::seconds(timer);
        gained = std::max(gained, peak - before);
        // Plain time over view time is the view's share of the plain row rate: 0.8 s against 1.0 s
        // gives 80 %.
        ratios << QStringLiteral("%1 %").arg(qRound(100.0 * plainTimes.last() / viewTimes.last()));
    }
    const double plainSeconds = bench::median(plainTimes);
    const double viewSeconds = bench::median(viewTimes);
    bench::print("  plain Qt SQL: %.3f s, %.0f rows/s (%lld characters)\n", plainSeconds, rows / plainSeconds, plainChars);
    bench::print("  VAX_XV:       %.3f s, %.0f rows/s (%lld characters), +%.0f MB while reading\n", viewSeconds,
                rows / viewSeconds, viewChars, gained);
    // The share compares the two medians, so it can differ from the middle one of the listed
    // per-run ratios. Only SQLite is held to the goal.
    const double share = 100.0 * plainSeconds / viewSeconds;
    bench::print("  VAX_XV row rate / plain row rate: %.0f %% (median of %d runs: %s)%s\n", share, rounds,
                qPrintable(ratios.join(QStringLiteral(", "))), !db.isSqlite() ? "" : share >= 80 ? "  (goal >= 80 %: met)" : "  (goal >= 80 %: NOT MET)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int rows = bench::sizeArgument(argc, argv, 1, 1000000);
        const int rounds = bench::sizeArgument(argc, argv, 2, 3);
        bench::print("rows: %d, times: median of %d runs\n", rows, rounds);
        {
            // The folder is declared before the database, so it is destroyed after it and the file
            // is closed before it is deleted.
            QTemporaryDir dir;
            auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
            Database::setCurrent(db.get());
            fill(*db, rows);
            bench::print("SQLite\n");
            measure(*db, rows, rounds, false);
            Database::setCurrent(nullptr);
        }

        bench::onPrivateDatabase(QStringLiteral("zq_bench_views"), [&](const QString &location) {
            auto db = server::openDatabase(location);
            Database::setCurrent(db.get());
            fill(*db, rows);
            bench::print("PostgreSQL, outside a unit of work\n");
            measure(*db, rows, rounds, false);
            bench::print("PostgreSQL, inside a unit of work\n");
            // The second measurement reuses the rows filled above, since measure writes nothing.
            measure(*db, rows, rounds, true);
            Database::setCurrent(nullptr);
        });
    });
}
