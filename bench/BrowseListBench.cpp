// The browse list of the import buffer over 1,000,000 documents: time until
// the first rows are painted, to jump to the last and to the middle row, to
// locate a typed number, to re-sort keeping the current row and to locate the
// number in a descending order, each beside the time of reading one page by
// its key directly (the ratio). Measured cold (a fresh connection right after
// the import) and warm (the same moves again), on SQLite and, when
// ZQ_BENCH_PG or ZQ_TEST_PG names a server, on PostgreSQL (a database is
// created there for the run and dropped after).
#include "bench/BenchSupport.h"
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
    // As an import does at its end.
    db.refreshStatistics({QStringLiteral("IMP_NAG_DOK")});
    bench::print("  %d rows written in %.2f s\n", rows, bench::seconds(timer));
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return bench::seconds(timer);
}

// Seconds for a change of the list until it has painted again.
double timed(BrowseList &list, const std::function<void()> &change)
{
    return seconds([&] {
        change();
        list.viewport()->repaint();
        QCoreApplication::processEvents();
    });
}

// One page of the list read straight by its key: what a move costs at best.
double directPage(Database &db)
{
    const QVariantList key{QStringLiteral("FV/500/"), 0};
    return seconds([&] {
        db.select(QStringLiteral("SELECT A.ID_DOKUMENTU, A.TYP_DOKUMENTU, A.NUMER_DOKUMENTU, A.DATA_WYSTAWIENIA, A.UWAGI "
                                 "FROM IMP_NAG_DOK A WHERE A.NUMER_DOKUMENTU >= ? AND (A.NUMER_DOKUMENTU > ? OR "
                                 "(A.NUMER_DOKUMENTU = ? AND A.ID_DOKUMENTU > ?)) "
                                 "ORDER BY A.NUMER_DOKUMENTU, A.ID_DOKUMENTU LIMIT 200"),
                  {key[0], key[0], key[0], key[1]});
    });
}

void line(const char *move, double time, double direct, const QString &note = {})
{
    bench::print("    %-34s %7.1f ms (goal < 100 ms: %s)  (direct page %5.1f ms, ratio %5.1f)%s\n", move, time * 1e3,
                time < 0.1 ? "met" : "NOT MET", direct * 1e3, direct > 0 ? time / direct : 0.0,
                note.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + note));
}

void measure(Database &db, const char *label)
{
    bench::print("  %s:\n", label);
    BrowseList list(nullptr, &db);
    list.resize(900, 600);
    const double direct = directPage(db);
    const double open = timed(list, [&] {
        list.setDefaultOrder(QStringLiteral("IMPND:NUMER_DOKUMENTU,IMPND:ID_DOKUMENTU"));
        list.setSource(QStringLiteral("IMP_NAG_DOK A"), QStringLiteral("A.ID_DOKUMENTU"),
                       {{QStringLiteral("Typ"), QStringLiteral("A.TYP_DOKUMENTU"), 5, QStringLiteral("@s5")},
                        {QStringLiteral("Numer dokumentu"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s30")},
                        {QStringLiteral("Data wystawienia"), QStringLiteral("A.DATA_WYSTAWIENIA"), 12, QStringLiteral("@d17")},
                        {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 40, QStringLiteral("@s500")}});
        list.setOrder(QStringLiteral("A.NUMER_DOKUMENTU,A.ID_DOKUMENTU"));
        list.refresh();
        list.show();
        list.setCurrentRowNumber(0);
    });
    // Each time is taken before the note about where the list stands is made.
    auto at = [&](int row) { return list.model()->index(row, 1).data().toString(); };
    const double counting = seconds([&] { db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK A")); });
    line("first rows shown", open, direct,
         QStringLiteral("%1 rows listed at first; counting them alone: %2 ms").arg(list.model()->rowCount()).arg(counting * 1e3, 0, 'f', 1));
    const int count = list.model()->rowCount();
    double time = timed(list, [&] { list.setCurrentRowNumber(count - 1); });
    line("jump to the last row", time, direct, QStringLiteral("shows %1").arg(at(count - 1)));
    time = timed(list, [&] { list.setCurrentRowNumber(count / 2); });
    line("jump to the middle row", time, direct, QStringLiteral("shows %1").arg(at(count / 2)));
    time = timed(list, [&] { list.setLocatorText(QStringLiteral("FV/512/")); });
    line("locate \"FV/512/\"", time, direct, QStringLiteral("row %1: %2").arg(list.currentRowNumber()).arg(at(list.currentRowNumber())));
    const qint64 located = list.currentId();
    time = timed(list, [&] { list.setOrder(QStringLiteral("-DATA_WYSTAWIENIA,-ID_DOKUMENTU")); });
    line("re-sort by date keeping the row", time, direct,
         QStringLiteral("row %1, same row: %2").arg(list.currentRowNumber()).arg(list.currentId() == located ? "yes" : "NO"));
    time = timed(list, [&] { list.setOrder(QStringLiteral("NUMER_DOKUMENTU,ID_DOKUMENTU")); });
    line("re-sort back keeping the row", time, direct,
         QStringLiteral("row %1, same row: %2").arg(list.currentRowNumber()).arg(list.currentId() == located ? "yes" : "NO"));
    line("page down from there", timed(list, [&] {
             for (int i = 0; i < 10; ++i)
                 list.setCurrentRowNumber(list.currentRowNumber() + 30);
         }) / 10,
         direct);
    list.setOrder(QStringLiteral("-NUMER_DOKUMENTU,-ID_DOKUMENTU"));
    time = timed(list, [&] { list.setLocatorText(QStringLiteral("FV/512/")); });
    line("locate \"FV/512/\" descending", time, direct,
         QStringLiteral("row %1: %2").arg(list.currentRowNumber()).arg(at(list.currentRowNumber())));
}

// Cold: a fresh connection, as a new session opening the list right after an import.
void run(const char *engine, const std::function<std::unique_ptr<Database>()> &open, int rows)
{
    bench::print("%s\n", engine);
    {
        auto db = open();
        fill(*db, rows);
    }
    auto db = open();
    Database::setCurrent(db.get());
    measure(*db, "cold (fresh connection after the import)");
    measure(*db, "warm");
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    QApplication app(argc, argv);
    return bench::guarded([&] {
        const int rows = bench::sizeArgument(argc, argv, 1, 1000000);

        {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
            run("SQLite", [&] { return server::openDatabase(file); }, rows);
        }

        bench::onPrivateDatabase(QStringLiteral("zq_bench_browse"), [&](const QString &location) {
            run("PostgreSQL", [&] { return server::openDatabase(location); }, rows);
        });
    });
}
