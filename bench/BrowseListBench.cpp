// The browse list of the import buffer over 1,000,000 documents: time until
// the first rows are painted, to jump to the last and to the middle row, to
// locate a typed number and to re-sort keeping the current row, each beside
// the time of reading one page by its key directly (the ratio); then every
// locate as a user types it, key by key, in both directions of the document
// numbers (texts), the keys (numbers) and the dates. Measured cold (a fresh
// connection right after the import) and warm (the same moves again), on
// SQLite and, when ZQ_BENCH_PG or ZQ_TEST_PG names a server, on PostgreSQL in
// a database of the server's own locale and, where the server has it, in one
// of the Polish locale (each created for the run and dropped after). Each
// landing row is checked against the whole ORDER BY, and a re-sort must keep
// the row: otherwise the benchmark fails.
#include "bench/BenchSupport.h"
#include "server/Server.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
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

const char *goal(double time) { return time < 0.1 ? "met" : "NOT MET"; }

void line(const char *move, double time, double direct, const QString &note = {})
{
    bench::print("    %-34s %7.1f ms (goal < 100 ms: %s)  (direct page %5.1f ms, ratio %5.1f)%s\n", move, time * 1e3, goal(time),
                 direct * 1e3, direct > 0 ? time / direct : 0.0, note.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + note));
}

// An order a locate is typed into: the list's order text, the same order as
// the whole ORDER BY, the column it sorts by first and what that column holds.
struct Sorted {
    const char *name;
    QString order;
    QString orderBy;
    QString column;
    enum { Text, Number, Date } kind;
    bool descending;
};

// Where the list must land for the typed text, read apart from the list by
// the whole ORDER BY: for a text the first row that starts with it, else the
// first at or after it (at or before it, descending); for a number or a date
// the first at or after its value; where the text is no value of the column,
// the row the list stood on. The landings are noted as the list moves and
// checked once every move was timed, so that the check's reads warm no cache
// of a cold run.
class Landings {
public:
    explicit Landings(Database &db) : m_db(db) {}

    void note(const Sorted &sorted, const QString &typed, qint64 landed, qint64 before) { m_noted.append({sorted, typed, landed, before}); }

    // A landing noted elsewhere than it must be fails the benchmark.
    void check()
    {
        int wrong = 0;
        for (const Noted &n : std::as_const(m_noted)) {
            const qint64 wanted = expected(n.sorted, n.typed);
            const qint64 row = wanted == 0 ? n.before : wanted;
            if (n.landed == row)
                continue;
            if (++wrong <= 5)
                bench::failCheck(QStringLiteral("locate \"%1\" %2, %3: landed on key %4, not on key %5")
                                     .arg(n.typed, QLatin1String(n.sorted.name),
                                          n.sorted.descending ? QStringLiteral("descending") : QStringLiteral("ascending"))
                                     .arg(n.landed)
                                     .arg(row));
        }
        if (wrong > 5)
            bench::failCheck(QStringLiteral("%1 more locates landed on another row").arg(wrong - 5));
        bench::print("  %lld locates checked against the whole ORDER BY: %s\n", qint64(m_noted.size()),
                     wrong == 0 ? "each on its row" : "FAILED");
        m_noted.clear();
    }

private:
    struct Noted {
        Sorted sorted;
        QString typed;
        qint64 landed, before;
    };

    qint64 expected(const Sorted &sorted, const QString &typed)
    {
        const QString key = sorted.orderBy + QLatin1Char('\n') + typed;
        if (!m_known.contains(key))
            m_known.insert(key, read(sorted, typed));
        return m_known.value(key);
    }

    qint64 read(const Sorted &sorted, const QString &typed)
    {
        QVariant value = typed;
        if (sorted.kind == Sorted::Number) {
            bool number = false;
            value = typed.toLongLong(&number);
            if (!number)
                return 0;
        } else if (sorted.kind == Sorted::Date) {
            value = platform::ui::valueFromPicture(typed, QStringLiteral("@d17"));
            if (!value.isValid())
                return 0;
        }
        const QString first = QStringLiteral("SELECT A.ID_DOKUMENTU FROM IMP_NAG_DOK A WHERE %1 ORDER BY ") + sorted.orderBy + QStringLiteral(" LIMIT 1");
        if (sorted.kind == Sorted::Text) {
            const QVariant starting = m_db.scalar(first.arg(QStringLiteral("SUBSTR(%1, 1, %2) = ?").arg(sorted.column).arg(typed.size())), {typed});
            if (!starting.isNull())
                return starting.toLongLong();
        }
        const QVariant onward = m_db.scalar(first.arg(sorted.column + (sorted.descending ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"))), {value});
        if (!onward.isNull())
            return onward.toLongLong();
        // Past every value: the last row.
        const qint64 rows = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK")).toLongLong();
        return m_db.scalar(QStringLiteral("SELECT A.ID_DOKUMENTU FROM IMP_NAG_DOK A ORDER BY ") + sorted.orderBy + QStringLiteral(" LIMIT 1 OFFSET ")
                           + QString::number(rows - 1))
            .toLongLong();
    }

    Database &m_db;
    QList<Noted> m_noted;
    QHash<QString, qint64> m_known;
};

// Each key of the text typed one by one, as a user types, each locate timed
// until the list has painted.
void typeKeyByKey(BrowseList &list, Landings &landings, const Sorted &sorted, const QString &text, double direct)
{
    list.setLocatorText({});
    QStringList times;
    double slowest = 0;
    for (qsizetype keys = 1; keys <= text.size(); ++keys) {
        const QString typed = text.left(keys);
        const qint64 before = list.currentId();
        const double time = timed(list, [&] { list.setLocatorText(typed); });
        times << QString::number(time * 1e3, 'f', 1);
        slowest = std::max(slowest, time);
        landings.note(sorted, typed, list.currentId(), before);
    }
    bench::print("    locate \"%s\" %s %s, key by key: %s ms (slowest %.1f ms, goal < 100 ms: %s; direct page %.1f ms)  lands on %s\n",
                 qPrintable(text), sorted.name, sorted.descending ? "descending" : "ascending", qPrintable(times.join(QLatin1Char(' '))),
                 slowest * 1e3, goal(slowest), direct * 1e3,
                 qPrintable(list.model()->index(list.currentRowNumber(), 1).data().toString() + QLatin1Char(' ')
                            + list.model()->index(list.currentRowNumber(), 2).data().toString()));
}

void measure(Database &db, Landings &landings, const char *label)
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

    const Sorted byNumber{"by number", QStringLiteral("A.NUMER_DOKUMENTU,A.ID_DOKUMENTU"), QStringLiteral("A.NUMER_DOKUMENTU, A.ID_DOKUMENTU"),
                          QStringLiteral("A.NUMER_DOKUMENTU"), Sorted::Text, false};
    const qint64 middle = list.currentId();
    time = timed(list, [&] { list.setLocatorText(QStringLiteral("FV/512/")); });
    line("locate \"FV/512/\"", time, direct, QStringLiteral("row %1: %2").arg(list.currentRowNumber()).arg(at(list.currentRowNumber())));
    const qint64 located = list.currentId();
    landings.note(byNumber, QStringLiteral("FV/512/"), located, middle);
    auto kept = [&](const char *move) {
        if (list.currentId() != located)
            bench::failCheck(QStringLiteral("%1 lost the row: key %2 is current, not %3").arg(QLatin1String(move)).arg(list.currentId()).arg(located));
        return QStringLiteral("row %1, same row: %2").arg(list.currentRowNumber()).arg(list.currentId() == located ? "yes" : "NO");
    };
    time = timed(list, [&] { list.setOrder(QStringLiteral("-DATA_WYSTAWIENIA,-ID_DOKUMENTU")); });
    line("re-sort by date keeping the row", time, direct, kept("the re-sort by date"));
    time = timed(list, [&] { list.setOrder(QStringLiteral("NUMER_DOKUMENTU,ID_DOKUMENTU")); });
    line("re-sort back keeping the row", time, direct, kept("the re-sort back"));
    line("page down from there", timed(list, [&] {
             for (int i = 0; i < 10; ++i)
                 list.setCurrentRowNumber(list.currentRowNumber() + 30);
         }) / 10,
         direct);

    // Every locate in both directions of texts, numbers and dates, typed key by key from a row a third down.
    const Sorted orders[] = {
        byNumber,
        {"by number", QStringLiteral("-NUMER_DOKUMENTU,-ID_DOKUMENTU"), QStringLiteral("A.NUMER_DOKUMENTU DESC, A.ID_DOKUMENTU DESC"),
         QStringLiteral("A.NUMER_DOKUMENTU"), Sorted::Text, true},
        {"by key", QStringLiteral("ID_DOKUMENTU"), QStringLiteral("A.ID_DOKUMENTU"), QStringLiteral("A.ID_DOKUMENTU"), Sorted::Number, false},
        {"by key", QStringLiteral("-ID_DOKUMENTU"), QStringLiteral("A.ID_DOKUMENTU DESC"), QStringLiteral("A.ID_DOKUMENTU"), Sorted::Number, true},
        {"by date", QStringLiteral("DATA_WYSTAWIENIA,ID_DOKUMENTU"), QStringLiteral("A.DATA_WYSTAWIENIA, A.ID_DOKUMENTU"),
         QStringLiteral("A.DATA_WYSTAWIENIA"), Sorted::Date, false},
        {"by date", QStringLiteral("-DATA_WYSTAWIENIA,-ID_DOKUMENTU"), QStringLiteral("A.DATA_WYSTAWIENIA DESC, A.ID_DOKUMENTU DESC"),
         QStringLiteral("A.DATA_WYSTAWIENIA"), Sorted::Date, true},
    };
    for (const Sorted &sorted : orders) {
        list.setOrder(sorted.order);
        const QStringList texts = sorted.kind == Sorted::Text     ? QStringList{QStringLiteral("FV/512/"), QStringLiteral("FV/1")}
                                  : sorted.kind == Sorted::Number ? QStringList{QString::number(count / 2 + 12345)}
                                                                  : QStringList{QStringLiteral("15.03.2013")};
        for (const QString &text : texts) {
            list.setCurrentRowNumber(count / 3);
            typeKeyByKey(list, landings, sorted, text, direct);
        }
    }
}

// Cold: a fresh connection, as a new session opening the list right after an import.
void run(const QString &engine, const std::function<std::unique_ptr<Database>()> &open, int rows)
{
    bench::print("%s\n", qPrintable(engine));
    {
        auto db = open();
        fill(*db, rows);
    }
    auto db = open();
    Database::setCurrent(db.get());
    Landings landings(*db);
    measure(*db, landings, "cold (fresh connection after the import)");
    measure(*db, landings, "warm");
    landings.check();
    Database::setCurrent(nullptr);
}

// The locale the server sorts the database's texts by.
QString collationOf(const QString &location)
{
    return server::openDatabase(location)->scalar(QStringLiteral("SELECT datcollate FROM pg_database WHERE datname = current_database()")).toString();
}

void runOnServer(const QString &location, int rows)
{
    run(QStringLiteral("PostgreSQL (collation %1)").arg(collationOf(location)), [&] { return server::openDatabase(location); }, rows);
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
            run(QStringLiteral("SQLite"), [&] { return server::openDatabase(file); }, rows);
        }

        // In a database of the server's own locale and, unless that is the
        // Polish one, in one of the Polish locale where the server has it: an
        // order for people that counts a "/" only after the letters and digits.
        QString own;
        bench::onPrivateDatabase(QStringLiteral("zq_bench_browse"), [&](const QString &location) {
            own = collationOf(location);
            runOnServer(location, rows);
        });
        const QString polish = QStringLiteral("pl_PL.UTF-8");
        if (!own.isEmpty() && own != polish) {
            QString why;
            if (!bench::onPrivateDatabase(QStringLiteral("zq_bench_browse_pl"), [&](const QString &location) { runOnServer(location, rows); }, polish, &why))
                bench::print("PostgreSQL (collation %s): not run: %s\n", qPrintable(polish), qPrintable(why));
        }
    });
}
