// A trade exchange file of 50,000 documents (about 250,000 lines) imported by
// IMPORT_TEKST on SQLite and, when ZQ_TEST_PG names a server, on PostgreSQL;
// beside it a bare copy of the same rows between two SQLite files (no checks,
// no new ids), and inserting the rows the import staged directly through
// prepared statements, the floor the import is measured against. Then on
// each engine the same file into a database in use (its staging filled by an
// import, emptied as a transfer empties it and counted by the server while
// empty), through a connection opened afterwards as a program started then
// would, beside the fresh database.
#include "bench/BenchSupport.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "lusor1/import/TradeExchangeLayouts.h"
#include "platform/sql/Database.h"
#include "server/Server.h"
#include "tests/lusor1/import/TradeFileFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kPassword = platform::files::defaultExchangePassword();

// The import's seconds, with its ratio to inserting what it staged directly.
double importInto(platform::sql::Database &db, const QString &file, const char *what)
{
    bench::NoProgress progress;
    lusor1::TradeExchangeImport reader(db, progress, {kPassword, 1, 0});
    const qint64 before = bench::lastBatch(db);
    QElapsedTimer timer;
    timer.start();
    if (!reader.run(file))
        return -1;
    const double seconds = bench::seconds(timer);
    bench::printDirectRatio(what, seconds, bench::reinsertStaged(db, before));
    return seconds;
}

// Every row of every table of the file into a second SQLite file, statement by statement.
double bareCopy(const QString &from, const QString &to)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_from"));
        source.setDatabaseName(from);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_to"));
        target.setDatabaseName(to);
        if (!source.open() || !target.open())
            return -1;
        QSqlQuery ddl(target);
        ddl.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        ddl.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        target.transaction();
        for (const platform::files::ExchangeLayout *layout : lusor1::tradefile::allTables()) {
            QStringList columns, marks;
            for (const auto &f : layout->fields()) {
                columns << f.name;
                marks << QStringLiteral("?");
            }
            ddl.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(layout->table(), columns.join(QLatin1Char(','))));
            QSqlQuery read(source);
            read.setForwardOnly(true);
            read.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), layout->table()));
            QSqlQuery write(target);
            write.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(layout->table(), marks.join(QLatin1Char(','))));
            while (read.next()) {
                for (int i = 0; i < columns.size(); ++i)
                    write.bindValue(i, read.value(i));
                if (!write.exec())
                    std::fprintf(stderr, "%s\n", qPrintable(write.lastError().text()));
            }
        }
        target.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_from"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_to"));
    return bench::seconds(timer);
}

const bench::RateLine kFigures{32, 8, "documents", "bare copy"};

// A database in use, as the program finds it when it starts: a file was
// imported into its staging, the batches left it (a transfer deletes what it
// moved), and the server counted every table while the staging was empty,
// as its autovacuum does once enough rows changed.
void useDatabase(const QString &location, const QString &file)
{
    auto db = server::openDatabase(location);
    bench::NoProgress progress;
    lusor1::TradeExchangeImport reader(*db, progress, {kPassword, 1, 0});
    if (!reader.run(file))
        throw bench::Failure(QStringLiteral("the first import into the database to be used refused the file"));
    for (const qint64 batch : reader.batches())
        db->exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch});
    db->exec(db->isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// The file into a fresh database and into one in use, each through a new connection; the ratio of their speeds.
void freshAndUsed(const QString &engine, const QString &fresh, const QString &used, const QString &file, qint64 documents, double copySeconds)
{
    double seconds[2] = {};
    const QString what[2] = {QStringLiteral("IMPORT_TEKST, ") + engine, QStringLiteral("IMPORT_TEKST, ") + engine + QStringLiteral(", in use")};
    useDatabase(used, file);
    for (int road = 0; road < 2; ++road) {
        auto db = server::openDatabase(road == 0 ? fresh : used);
        const QByteArray label = what[road].toUtf8();
        seconds[road] = importInto(*db, file, label.constData());
        kFigures.print(label.constData(), seconds[road], documents, copySeconds);
    }
    if (seconds[0] <= 0 || seconds[1] <= 0)
        throw bench::Failure(QStringLiteral("%1: an import refused the file").arg(engine));
    const double percent = 100.0 * seconds[0] / seconds[1];
    bench::print("%s: into a database in use %.0f %% of the speed into a fresh one (goal >= 80 %%: %s)\n", qPrintable(engine), percent,
                 percent >= 80 ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::PrintedDialogs dialogs(2);
    // About 50,000 documents: invoices and the receipts of every sixth.
    return bench::guarded([&] {
        const int invoices = bench::sizeArgument(argc, argv, 1, 42858);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dokumenty.exv"));

        QElapsedTimer timer;
        timer.start();
        const testsupport::TradeFileCounts counts = testsupport::writeTradeMonth(file, kPassword, invoices);
        const double writeSeconds = bench::seconds(timer);
        bench::print("file: %lld documents, %lld lines, %lld VAT rows, %lld settlements; %.1f MB\n", counts.documents, counts.lines,
                    counts.vatRows, counts.settlements, QFileInfo(file).size() / 1e6);
        kFigures.print("writing the file", writeSeconds, counts.documents, 0);

        timer.restart();
        { platform::files::ExchangeFile opened(file, lusor1::tradefile::family(), kPassword); }
        bench::print("%-32s %7.2f s\n", "opening the file", bench::seconds(timer));

        const double copySeconds = bareCopy(file, dir.filePath(QStringLiteral("kopia.sqlite")));
        kFigures.print("bare SQLite copy", copySeconds, counts.documents, 0);

        freshAndUsed(QStringLiteral("SQLite"), dir.filePath(QStringLiteral("bench.sqlite")), dir.filePath(QStringLiteral("used.sqlite")), file,
                     counts.documents, copySeconds);

        const bool onServer = bench::onPrivateDatabase(QStringLiteral("zq_bench_exchange"), [&](const QString &fresh) {
            bench::onPrivateDatabase(QStringLiteral("zq_bench_exchange_used"), [&](const QString &used) {
                freshAndUsed(QStringLiteral("PostgreSQL"), fresh, used, file, counts.documents, copySeconds);
            });
        });
        if (!onServer)
            bench::print("PostgreSQL: not run (ZQ_TEST_PG names no server)\n");
    });
}
