// "Import dokumentów" over one transaction of 1,000,000 staged documents, as
// the user works its window: the bar put on a document far inside the list
// (by its number typed into the locator), then the list re-sorted the other
// way up, by date either way and back by number, each re-sort keeping the
// document the bar is on (checked: otherwise the benchmark fails); the time
// of each, of opening the window and of the locate. On SQLite and, when
// ZQ_BENCH_PG or ZQ_TEST_PG names a server, on PostgreSQL, each in a database
// of its own.
//
//   bench_import_hub [documents]
#include "bench/BenchSupport.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportHubWindow.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using platform::sql::Database;

namespace {

constexpr double kGoalSeconds = 0.1;

// One transaction of the demonstration firm with that many documents, numbered
// FV/1/2013 on, their dates and descriptions in orders of their own; the only
// transaction the window lists.
qint64 stageDocuments(Database &db, int count)
{
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction work(db);
    db.exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    const qint64 transaction = db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY) "
                                                                   "VALUES ('Rok sprzedaży', ?, 1, 0, 1) RETURNING ID_TRANSAKCJI"),
                                                    {platform::text::Date::fromYmd(2013, 12, 31)});
    // Numbers are joined in, not arg()-ed: the statement has "%" operators of its own.
    db.exec(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, NR_DOK_ORG, DATA_DOK_ORG, "
                           "TERMIN_PLATNOSCI, KOD_PACZKI, OPIS) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<")
            + QString::number(count) + QStringLiteral(") SELECT ") + QString::number(transaction)
            + QStringLiteral(", 1, 1, 'FS', 'FV/' || CAST(I AS VARCHAR(10)) || '/2013', ")
            + QString::number(platform::text::Date::fromYmd(2013, 1, 1))
            + QStringLiteral(" + (CAST(I AS BIGINT)*7919)%365, 0, 'SPR', 'Sprzedaż ' || CAST((CAST(I AS BIGINT)*104729)%1000003 AS VARCHAR(10)) FROM N"));
    work.commit();
    // As an import does at its end.
    db.refreshStatistics({QStringLiteral("QJ_NAG_DOK")});
    bench::print("  %d documents staged in %.2f s\n", count, bench::seconds(timer));
    return transaction;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return bench::seconds(timer);
}

void runOn(const QString &location, int count)
{
    auto db = server::openDatabase(location);
    Database::setCurrent(db.get());
    server::demo::createDemoFirm(*db);
    vessa::signIn(*db, {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});
    bench::print("%s:\n", db->isSqlite() ? "SQLite" : "PostgreSQL");
    stageDocuments(*db, count);
    // Each run starts from the number order going up.
    vessa::GGG_SORTOWANIE_LP = vessa::GGG_SORTOWANIE_DIR = 0;
    bench::PrintedDialogs dialogs(1);
    std::unique_ptr<lusor1::ImportHubWindow> window;
    const double opening = timed([&] { window = std::make_unique<lusor1::ImportHubWindow>(false, lusor1::windowServices()); });
    platform::ui::BrowseList *list = window->documentList();
    const int middle = count / 2 + 1;
    const QString number = QStringLiteral("FV/%1/2013").arg(middle);
    const double locating = timed([&] { window->locate(number); });
    const qint64 found = list->currentId();
    const QString shownNumber = window->hub().textAt(lusor1::HubList::Documents, list->currentRowNumber(), 0);
    bench::print("  opening the window %.3f s, %d documents in the pages read; locating %s %.3f s (row %d of them)\n", opening,
                 window->hub().rowCount(lusor1::HubList::Documents), qPrintable(number), locating, list->currentRowNumber());
    if (shownNumber != number)
        bench::failCheck(QStringLiteral("locating %1 landed on %2").arg(number, shownNumber));
    const struct {
        const char *what;
        int sort;
        bool descending;
    } orders[] = {{"number, down", 0, true},  {"number, up", 0, false}, {"date, up", 1, false},
                  {"date, down", 1, true},    {"number, up", 0, false}};
    double slowest = 0;
    for (const auto &o : orders) {
        const double seconds = timed([&] {
            window->sortList()->setCurrentIndex(o.sort);
            window->setDescending(o.descending);
        });
        slowest = std::max(slowest, seconds);
        const bool kept = list->currentId() == found;
        bench::print("  re-sorted by %-13s %.3f s, the bar on row %d%s\n", o.what, seconds, list->currentRowNumber(),
                     kept ? "" : " (the document lost)");
        if (!kept)
            bench::failCheck(QStringLiteral("re-sorting by %1 lost the document the bar was on").arg(QLatin1String(o.what)));
    }
    bench::print("  slowest re-sort %.3f s (goal < %.1f s: %s)\n", slowest, kGoalSeconds, slowest < kGoalSeconds ? "met" : "NOT MET");
    std::fflush(stdout);
    window.reset();
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    QApplication app(argc, argv);
    return bench::guarded([&] {
        const int count = bench::sizeArgument(argc, argv, 1, 1000000);
        bench::print("\"Import dokumentów\" over a transaction of %d staged documents\n", count);
        bench::onBothEngines(QStringLiteral("import_hub"), [count](const QString &location) { runOn(location, count); });
    });
}
