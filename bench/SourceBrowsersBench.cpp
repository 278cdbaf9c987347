// The source-document browsers over 1,000,000 documents each: opening every
// browser with a date range, and marking 10,000 documents one by one and all
// at once, each beside the bare SQL that reads or writes the same rows (the
// ratio is the figure). On SQLite, and on PostgreSQL when ZQ_BENCH_PG or
// ZQ_TEST_PG names a server (a database is created there for the run and dropped after).
#include "bench/BenchSupport.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/CashBankReportBrowser.h"
#include "lusor1/source_docs/FinancialDocumentBrowser.h"
#include "lusor1/source_docs/TradeDocumentBrowser.h"
#include "lusor1/source_docs/WarehouseDocumentBrowser.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using platform::sql::Database;

namespace {

constexpr int kMarked = 10000;
// With five turns the window's road goes first in three and the bare SQL in two, and the median is
// a time really measured.
constexpr int kTurns = 5;

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return bench::seconds(timer);
}

QString series(int rows)
{
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<") + QString::number(rows)
        + QStringLiteral(") ");
}

void fill(Database &db, int rows)
{
    // This is SQL text, worked out for each row: I = 1 gives 2 January, 364 gives 31 December and
    // 365 comes back to 1 January 2013.
    const QString day = QString::number(platform::text::Date::fromYmd(2013, 1, 1)) + QStringLiteral(" + I%365");
    const double written = seconds([&] {
        platform::sql::Transaction transaction(db);
        db.exec(QStringLiteral("INSERT INTO MAGAZYN (ID_FIRMY, SYMBOL, NAZWA) VALUES (1, 'MAG1', 'Magazyn 1')"));
        db.exec(QStringLiteral("INSERT INTO KASY_FIRMY (ID_FIRMY, NAZWA) VALUES (1, 'Kasa główna')"));
        // The keys are read back for the inserts below, but the bare SQL in openBrowsers names
        // warehouse 1 and desk 1 outright. The database must therefore be fresh, so that these
        // rows get the first keys.
        const QString warehouse = db.scalar(QStringLiteral("SELECT MIN(ID_MAGAZYNU) FROM MAGAZYN")).toString();
        const QString desk = db.scalar(QStringLiteral("SELECT MIN(ID_KASY) FROM KASY_FIRMY")).toString();
        // Everything is written for firm 1, the firm that run sets as current; rows of another
        // firm would miss the conditions of the bare SQL.
        db.exec(QStringLiteral("INSERT INTO DOKUMENT_HANDLOWY (ID_FIRMY, NUMER, DATA_WYSTAWIENIA, KONTRAHENT, WARTOSC_NETTO, "
                               "WARTOSC_BRUTTO, TRYBREJESTRACJI, TYP_DOKUMENTU, DOK_ZAKSIEGOWANY) ")
                + series(rows)
                + QStringLiteral("SELECT 1, 'FV/' || CAST(I AS VARCHAR(10)), ") + day
                + QStringLiteral(", 'Kontrahent ' || CAST(I%997 AS VARCHAR(10)), I%5000, I%5000 * 1.23, 0, 'S', I%2 FROM N"));
        db.exec(QStringLiteral("INSERT INTO DOKUMENT_MAGAZYNOWY (ID_MAGAZYNU, ID_FIRMY, NUMER, DATA, KONTRAHENT, WARTOSC_NETTO, "
                               "WARTOSC_BRUTTO, TRYBREJESTRACJI, RODZAJ_DOKUMENTU) ")
                + series(rows) + QStringLiteral("SELECT ") + warehouse + QStringLiteral(", 1, 'WZ/' || CAST(I AS VARCHAR(10)), ")
                + day + QStringLiteral(", 'Kontrahent', I%5000, I%5000, 0, 'WZ' FROM N"));
        db.exec(QStringLiteral("INSERT INTO DOKUMENT_FINANSOWY (ID_FIRMY, NUMER, DATA, PLATNIK, RODZAJ_OPERACJI, KIERUNEK, KWOTA, "
                               "KWOTA_WAL) ")
                + series(rows) + QStringLiteral("SELECT 1, 'KP/' || CAST(I AS VARCHAR(10)), ") + day
                + QStringLiteral(", 'Płatnik', 'k', 'w', I%5000, 0 FROM N"));
        // The three dates of a report are the same day, and its kind 'k' is the one the bare SQL
        // filters on.
        db.exec(QStringLiteral("INSERT INTO RAPORT_KAS_BANK (ID_RACH_KAS, RODZAJ, NUMER, DATA, DATA_OD, DATA_DO) ") + series(rows)
                + QStringLiteral("SELECT ") + desk + QStringLiteral(", 'k', 'RK/' || CAST(I AS VARCHAR(10)), ") + day + QStringLiteral(", ")
                + day + QStringLiteral(", ") + day + QStringLiteral(" FROM N"));
        transaction.commit();
    });
    // Refreshes the planner's statistics after the bulk load, outside the time printed for
    // writing. Without it the queries measured next could be planned as if the tables were still
    // empty.
    db.exec(QStringLiteral("ANALYZE"));
    bench::print("  4 x %d documents written in %.1f s\n", rows, written);
}

struct Browser {
    const char *name;
    // A factory rather than a ready window, so that building the window falls within the time
    // measured.
    std::function<std::unique_ptr<lusor1::SourceDocumentBrowser>()> make;
    // The %1 stands for the two ends of the date range. The text must contain " ORDER BY", where
    // openBrowsers cuts it to get the counting query.
    const char *bare; // the same rows: count and first page, in the window's first order
};

void openBrowsers(Database &db)
{
    // One month of documents.
    lusor1::GLO_ZAKRES_TRYB = 7;
    // The range reaches the browsers through globals, so it is set before any of them is made.
    // March covers 31 of the 365 days, which is 84,940 of 1,000,000 documents in each table.
    lusor1::GLO_ZAKRES_OD = platform::text::Date::fromYmd(2013, 3, 1);
    lusor1::GLO_ZAKRES_DO = platform::text::Date::fromYmd(2013, 3, 31);
    const QString range = QStringLiteral("%1 AND %2").arg(lusor1::GLO_ZAKRES_OD).arg(lusor1::GLO_ZAKRES_DO);
    const Browser browsers[] = {
        {"trade", [] { return std::make_unique<lusor1::TradeDocumentBrowser>(lusor1::windowServices()); },
         "FROM DOKUMENT_HANDLOWY A WHERE A.ID_FIRMY=1 AND A.DATA_WYSTAWIENIA BETWEEN %1 ORDER BY A.NUMER, A.ID_DOKUMENTU_HANDLOWEGO"},
        {"warehouse", [] { return std::make_unique<lusor1::WarehouseDocumentBrowser>(lusor1::windowServices()); },
         "FROM DOKUMENT_MAGAZYNOWY A WHERE A.ID_MAGAZYNU=1 AND A.DATA BETWEEN %1 ORDER BY A.NUMER, A.ID_DOK_MAGAZYNOWEGO"},
        {"financial", [] { return std::make_unique<lusor1::FinancialDocumentBrowser>(lusor1::windowServices()); },
         "FROM DOKUMENT_FINANSOWY A WHERE A.ID_FIRMY=1 AND A.DATA BETWEEN %1 ORDER BY A.NUMER, A.ID_DOKUMENTU_FINANSOWEGO"},
        {"cash/bank", [] { return std::make_unique<lusor1::CashBankReportBrowser>(lusor1::windowServices()); },
         "FROM RAPORT_KAS_BANK A WHERE A.ID_RACH_KAS=1 AND A.RODZAJ='k' AND A.DATA BETWEEN %1 ORDER BY A.NUMER, A.ID_RAP"},
    };
    for (const Browser &b : browsers) {
        int rows = 0;
        // The time covers building, opening, showing and painting the window, and also destroying
        // it, because the browser is local to the lambda.
        const double window = seconds([&] {
            auto browser = b.make();
            browser->open();
            browser->show();
            // Paints the list at once instead of waiting for a paint event, so that fetching and
            // drawing the visible rows is in the measured time.
            browser->documentList()->viewport()->repaint();
            QCoreApplication::processEvents();
            // The count must be read here, while the browser still exists.
            rows = browser->documentList()->model()->rowCount();
        });
        const QString from = QString::fromLatin1(b.bare).arg(range);
        const double bare = seconds([&] {
            // Counts without the ordering, which a count does not need; the next query reads the
            // first 200 rows in the ordering the window starts with.
            db.scalar(QStringLiteral("SELECT COUNT(*) ") + from.left(from.indexOf(QStringLiteral(" ORDER BY"))));
            db.select(QStringLiteral("SELECT * ") + from + QStringLiteral(" LIMIT 200"));
        });
        bench::print("    open %-10s %8d rows: %.3f s, bare SQL %.3f s, ratio %.1f\n", b.name, rows, window, bare, window / bare);
    }
    // The mode must not stay at 7: markDocuments opens the trade browser again and expects it to
    // mark documents of every date, not those of March alone.
    lusor1::GLO_ZAKRES_TRYB = 0;
}

// The trade browser's marks of the benchmark's user, by element.
QList<qint64> markedElements(Database &db)
{
    // The elements come back in ascending order, as the listed documents do, so compareMarking can
    // compare the two lists directly. A missing, extra or doubled mark makes them differ.
    QList<qint64> elements;
    for (const QVariantList &row : db.select(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? "
                                                            "ORDER BY ID_ELEMENTU"),
                                             {vessa::DANE_ID_UZYTKOWNIKA_NR, int(lusor1::TradeBrowser)})
                                       .rows)
        elements << row.value(0).toLongLong();
    return elements;
}

// The window's road and the bare SQL take turns, each turn from none of the
// browser's marks and a copied log, the road that goes first alternating;
// each must leave exactly the documents listed marked. Prints both medians.
void compareMarking(Database &db, const char *what, const QList<qint64> &listed, const std::function<void()> &window,
                    const std::function<void()> &bare, double goal = 0)
{
    const char *names[] = {"window", "bare SQL"};
    // The positions match those of names and times: 0 is the window, 1 the bare SQL.
    const std::function<void()> *roads[] = {&window, &bare};
    QList<double> times[2];
    for (int turn = 0; turn < kTurns; ++turn)
        for (int i = 0; i < 2; ++i) {
            // Turn 0 runs the window and then the bare SQL, turn 1 the other way round, so neither
            // road always gains from what the other has left in the caches.
            const int road = (turn + i) % 2;
            // Both roads insert the same marks, so those of the previous road are removed first.
            // This is done before the clock starts.
            db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                    {vessa::DANE_ID_UZYTKOWNIKA_NR, int(lusor1::TradeBrowser)});
            // Comes after the deletion, so that the log the deletion wrote is not left for the
            // road measured next.
            bench::copyLog(db);
            times[road] << seconds(*roads[road]);
            const QList<qint64> marked = markedElements(db);
            // Checked in each turn and outside the time, so a road cannot look fast by marking too
            // little.
            if (marked != listed)
                bench::failCheck(QStringLiteral("mark %1, turn %2: the %3 marked %4 documents, not the %5 listed")
                                     .arg(QLatin1String(what))
                                     .arg(turn + 1)
                                     .arg(QLatin1String(names[road]))
                                     .arg(marked.size())
                                     .arg(listed.size()));
        }
    db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE"));
    // Window over bare SQL, so above 1 means the window is slower: medians of 0.30 s and 0.20 s
    // give 1.5, which just meets a goal of 1.5.
    const double ratio = bench::median(times[0]) / bench::median(times[1]);
    bench::print("    mark %d %-19s%.3f s, bare SQL %.3f s, ratio %.1f (median of %d", int(listed.size()), what, bench::median(times[0]),
                 bench::median(times[1]), ratio, kTurns);
    // A goal of 0, the default, means that none is set, and the line ends without a verdict.
    if (goal > 0)
        bench::print("; goal <= %.1f×: %s", goal, ratio <= goal ? "met" : "NOT MET");
    bench::print(")\n");
}

void markDocuments(Database &db, int rows)
{
    // Takes the documents with the lowest keys. The second comparison relies on this, since it
    // selects them again by a single upper bound.
    const auto ids = db.select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY ORDER BY ID_DOKUMENTU_HANDLOWEGO LIMIT ")
                               + QString::number(kMarked));
    QList<qint64> listed;
    for (const QVariantList &row : ids.rows)
        listed << row.value(0).toLongLong();
    // A run with fewer documents than kMarked marks them all: 2,000 rows give 2,000 marks.
    const int wanted = std::min(kMarked, rows);
    if (listed.size() != wanted)
        bench::failCheck(QStringLiteral("%1 documents to mark, not %2").arg(listed.size()).arg(wanted));
    compareMarking(
        db, "one by one:", listed,
        [&] {
            for (const qint64 id : std::as_const(listed))
                lusor1::VQ_ZAZNACZDOKSQL(lusor1::TradeBrowser, id);
        },
        [&] {
            // No transaction is opened around this loop, and none around the calls of the window's
            // road, so both work document by document.
            for (const qint64 id : std::as_const(listed))
                db.exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (?, ?, ?, 'DH')"),
                        {vessa::DANE_ID_UZYTKOWNIKA_NR, int(lusor1::TradeBrowser), id});
        });

    // All at once: the window's "Zaznacz wszystko" over a view of 10,000 rows.
    lusor1::TradeDocumentBrowser window(lusor1::windowServices());
    // The window is built and opened outside the measured time; only the marking itself is
    // compared.
    window.open();
    // As the listed documents have the lowest keys, "up to the last of them" selects exactly
    // those. The list must not be empty here, because last() needs an element.
    window.setExtraCondition({QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO<=?"), {listed.last()}});
    compareMarking(
        db, "all at once:", listed, [&] { window.ZaznaczWszystko(); },
        [&] {
            // One statement with the same upper bound, limited to the current firm, is the least
            // work that leaves the same marks.
            db.exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                                   "SELECT ?, ?, ID_DOKUMENTU_HANDLOWEGO, 'DH' FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY=? AND ID_DOKUMENTU_HANDLOWEGO<=?"),
                    {vessa::DANE_ID_UZYTKOWNIKA_NR, int(lusor1::TradeBrowser), vessa::DANE_ID_FIRMY, listed.last()});
        },
        1.5);
}

void run(const char *engine, Database &db, int rows)
{
    bench::print("%s\n", engine);
    Database::setCurrent(&db);
    // The firm must be the one fill writes for. The user number is what the marks are stored under
    // and later read and deleted by.
    vessa::DANE_ID_FIRMY = 1;
    vessa::DANE_ID_UZYTKOWNIKA_NR = 1;
    fill(db, rows);
    // Comes after fill, which supplies the rows, and before markDocuments, which needs the date
    // mode that openBrowsers puts back.
    openBrowsers(db);
    markDocuments(db, rows);
    // The database belongs to the caller and is destroyed soon after this returns, so the pointer
    // to it is cleared first.
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, because Qt chooses its platform plugin when that object
    // is constructed.
    bench::headless();
    QApplication app(argc, argv);
    return bench::guarded([&] {
        const int rows = bench::sizeArgument(argc, argv, 1, 1000000);
        {
            // Declared before the database, so the file is closed before its folder is deleted.
            QTemporaryDir dir;
            auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
            run("SQLite", *db, rows);
        }
        bench::onPrivateDatabase(QStringLiteral("zq_bench_sources"), [&](const QString &location) {
            auto db = server::openDatabase(location);
            run("PostgreSQL", *db, rows);
        });
    });
}
