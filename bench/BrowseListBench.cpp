// The browse list over 1,000,000 buffered documents: time until the first
// rows are painted, to re-sort by another column as a header click does
// (an indexed and an unindexed one), to jump to the last row and to locate a
// typed number. On SQLite, and on PostgreSQL when ZQ_BENCH_PG or ZQ_TEST_PG
// names a server (a database is created there for the run and dropped after).
#include "server/Server.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using platform::sql::Database;
using platform::ui::BrowseColumn;
using platform::ui::BrowseList;

namespace {

void fill(Database &db, int rows)
{
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction transaction(db);
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (1, 0) RETURNING ID_TRANSAKCJI"));
    // Numbers are joined in, not arg()-ed: the statement has "%" operators of its own.
    db.exec(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                           "NUMER_DOKUMENTU, DATA_WYSTAWIENIA, UWAGI) "
                           "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<")
            + QString::number(rows) + QStringLiteral(") SELECT ") + QString::number(batch)
            + QStringLiteral(", 1, CASE WHEN I%3=0 THEN 'FZ' ELSE 'FV' END, 'H', "
                             "'FV/' || CAST(I%1000 AS VARCHAR(10)) || '/' || CAST(I AS VARCHAR(10)), ")
            + QString::number(platform::text::Date::fromYmd(2013, 1, 1))
            + QStringLiteral(" + I%365, 'Uwagi ' || CAST((CAST(I AS BIGINT)*7919)%1000003 AS VARCHAR(10)) FROM N"));
    transaction.commit();
    std::printf("  %d rows written in %.2f s\n", rows, timer.nsecsElapsed() / 1e9);
}

// Seconds for a change of the list until it has painted again.
double timed(BrowseList &list, const std::function<void()> &change)
{
    QElapsedTimer timer;
    timer.start();
    change();
    list.viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

void measure(Database &db)
{
    BrowseList list(nullptr, &db);
    list.resize(900, 600);
    const double open = timed(list, [&] {
        list.setDefaultOrder(QStringLiteral("IMPND:NUMER_DOKUMENTU,IMPND:ID_DOKUMENTU"));
        list.setSource(QStringLiteral("IMP_NAG_DOK A"), QStringLiteral("A.ID_DOKUMENTU"),
                       {{QStringLiteral("Typ"), QStringLiteral("A.TYP_DOKUMENTU"), 5, QStringLiteral("@s5")},
                        {QStringLiteral("Numer dokumentu"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s30")},
                        {QStringLiteral("Data wystawienia"), QStringLiteral("A.DATA_WYSTAWIENIA"), 12, QStringLiteral("@d17")},
                        {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 40, QStringLiteral("@s500")}},
                       QStringLiteral("A.ID_QJ_ZRDANYCH=1"));
        list.refresh();
        list.show();
    });
    std::printf("    first rows shown:                %.3f s (%d rows listed)\n", open, list.model()->rowCount());
    const double byDate = timed(list, [&] { list.browseModel()->setOrder(QStringLiteral("-DATA_WYSTAWIENIA")); });
    std::printf("    re-sort by date (indexed):       %.3f s\n", byDate);
    const double byRemarks = timed(list, [&] { list.browseModel()->setOrder(QStringLiteral("UWAGI")); });
    std::printf("    re-sort by remarks (no index):   %.3f s\n", byRemarks);
    list.setCurrentRowNumber(12345);
    const double keepRow = timed(list, [&] { list.setOrder(QStringLiteral("NUMER_DOKUMENTU")); });
    std::printf("    re-sort keeping the current row: %.3f s\n", keepRow);
    const double last = timed(list, [&] { list.setCurrentRowNumber(list.model()->rowCount() - 1); });
    std::printf("    jump to the last row:            %.3f s\n", last);
    const double middle = timed(list, [&] { list.setCurrentRowNumber(list.model()->rowCount() / 2); });
    std::printf("    jump to the middle row:          %.3f s\n", middle);
    const double located = timed(list, [&] { list.setLocatorText(QStringLiteral("FV/512/")); });
    std::printf("    locate \"FV/512/\":                %.3f s (row %d)\n", located, list.currentRowNumber());
}

void run(const char *engine, Database &db, int rows)
{
    std::printf("%s\n", engine);
    Database::setCurrent(&db);
    fill(db, rows);
    if (db.isSqlite()) {
        std::printf("  without statistics:\n");
        measure(db);
    }
    // A database in use has its statistics (the server gathers them by itself).
    db.exec(QStringLiteral("ANALYZE"));
    std::printf("  with statistics:\n");
    measure(db);
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;

    {
        QTemporaryDir dir;
        auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
        run("SQLite", *db, rows);
    }

    QString pgServer = qEnvironmentVariable("ZQ_BENCH_PG");
    if (pgServer.isEmpty())
        pgServer = qEnvironmentVariable("ZQ_TEST_PG");
    if (pgServer.isEmpty())
        return 0;
    const QString name = QStringLiteral("zq_bench_browse_%1").arg(QCoreApplication::applicationPid());
    auto admin = Database::connect(pgServer);
    admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    try {
        auto db = server::openDatabase(admin->info().withDatabase(name).toUrl());
        run("PostgreSQL", *db, rows);
    } catch (const platform::sql::SqlError &e) {
        std::printf("PostgreSQL: %s\n", qPrintable(e.text()));
    }
    admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return 0;
}
