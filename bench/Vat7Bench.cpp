// A template-17 VAT-7 return (and one of template 11, which asks the server for
// its deferred purchases and sales coefficient) computed over a year of
// register rows, beside one plain grouped SUM over the same rows, on SQLite and, when ZQ_TEST_PG names a
// server, on PostgreSQL.
#include "bench/BenchSupport.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "server/Server.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kesta4::vat7;
using platform::sql::Database;

namespace {

constexpr int kFirm = 1;

// The messages of a run (no previous return: the bench stores none) are
// answered at once, not shown.
class SilentDialogs : public platform::ui::Dialogs {
public:
    int message(const platform::ui::MessageRequest &) override { return 1; }
    QString file(const platform::ui::FileRequest &) override { return {}; }
};

// Rows of one firm spread over the twelve months of 2013: every register,
// group and rate that a box reads, amounts with grosze.
void fillRegister(Database &db, int rows)
{
    QStringList periods;
    for (int m = 1; m <= 12; ++m)
        periods << QStringLiteral("WHEN %1 THEN %2").arg(m - 1).arg(periodOf(2013, m));
    // (register, group, rate) by i / 12 % 16, so that every month holds every kind
    const char *kinds[][3] = {{"S", "101", "11"}, {"S", "101", "12"}, {"S", "101", "8"},   {"S", "101", "4"},
                              {"S", "101", "3"},  {"S", "101", "13"}, {"S", "103", "3"},  {"S", "105", "10"},
                              {"D", "151", "3"},  {"N", "170", "11"}, {"N", "174", "11"}, {"Z", "130", "11"},
                              {"Z", "132", "11"}, {"Z", "136", "13"}, {"Z", "138", "11"}, {"Z", "141", "11"}};
    QStringList reg, group, rate;
    for (int k = 0; k < 16; ++k) {
        reg << QStringLiteral("WHEN %1 THEN '%2'").arg(k).arg(QLatin1String(kinds[k][0]));
        group << QStringLiteral("WHEN %1 THEN %2").arg(k).arg(QLatin1String(kinds[k][1]));
        rate << QStringLiteral("WHEN %1 THEN %2").arg(k).arg(QLatin1String(kinds[k][2]));
    }
    db.exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, "
                           "ODLICZENIE, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, MP) "
                           "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                           "SELECT %2, CASE I / 12 % 16 %3 END, CASE I / 12 % 16 %4 END, CASE I / 12 % 16 %5 END, CASE I % 12 %6 END, "
                           "(I % 99991) * 0.01, (I % 22993) * 0.01, I / 192 % 3, I / 576 % 4, I / 2304 % 2, 0 FROM N")
                .arg(rows)
                .arg(kFirm)
                .arg(group.join(QLatin1Char(' ')), rate.join(QLatin1Char(' ')), reg.join(QLatin1Char(' ')),
                     periods.join(QLatin1Char(' ')))
                );
    // What autovacuum does on a server after a bulk load: index-only scans need it.
    db.exec(db.isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

struct Figures {
    double perReturn = 0;
    double perQuarter = 0;
    double perOldest = 0;
    double plainPerMonth = 0;
};

Figures measure(Database &db)
{
    Figures f;
    ComputeContext context;
    context.firm = kFirm;
    context.today = periodOf(2014, 1);
    context.dashRate = 13;
    // Seconds per return of the computation over the periods.
    auto perReturn = [&](const char *name, const QList<int> &periods) {
        QElapsedTimer timer;
        timer.start();
        for (int period : periods) {
            ReturnInHand hand;
            hand.startNew(17);
            computeReturn(db, hand, *vatTemplateNamed(QString::fromLatin1(name)), period, context);
        }
        return bench::seconds(timer) / periods.size();
    };
    QList<int> months, quarters;
    for (int m = 1; m <= 12; ++m)
        months << periodOf(2013, m);
    for (int q = 1; q <= 4; ++q)
        quarters << quarterPeriod(2013, q);
    f.perReturn = perReturn("OBLICZ_VAT7_17", months);
    f.perQuarter = perReturn("OBLICZ_VAT7K_17", quarters);
    f.perOldest = perReturn("OBLICZ_VAT7", months);

    QElapsedTimer timer;
    timer.start();
    for (int m = 1; m <= 12; ++m)
        db.select(QStringLiteral("SELECT TYP_REJESTRU, ID_GRUPY, SUM(KW_NETTO), SUM(KW_PODATKU) FROM VAT "
                                 "WHERE ID_FIRMY = ? AND DATA_OKRESU = ? GROUP BY TYP_REJESTRU, ID_GRUPY"),
                  {kFirm, periodOf(2013, m)});
    f.plainPerMonth = bench::seconds(timer) / 12;
    return f;
}

void report(const char *engine, int rows, const Figures &f)
{
    bench::print("%s, %d register rows (about %d a month)\n", engine, rows, rows / 12);
    bench::print("  VAT-7 (17), one month:    %.3f s per return\n", f.perReturn);
    bench::print("  VAT-7K (17), one quarter: %.3f s per return\n", f.perQuarter);
    bench::print("  VAT-7 (7) with the server's purchases and coefficient, one month: %.3f s per return\n", f.perOldest);
    bench::print("  plain grouped SUM, month: %.3f s\n", f.plainPerMonth);
    bench::print("  return / plain sum:       %.2f\n", f.perReturn / f.plainPerMonth);
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    QApplication app(argc, argv); // the computation's busy cursor
    SilentDialogs dialogs;
    platform::ui::Dialogs::setInstance(&dialogs);
    return bench::guarded([&] {
        const int rows = bench::sizeArgument(argc, argv, 1, 1000000);

        QTemporaryDir dir;
        {
            auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
            QElapsedTimer timer;
            timer.start();
            fillRegister(*db, rows);
            bench::print("SQLite: register filled in %.1f s\n", bench::seconds(timer));
            report("SQLite", rows, measure(*db));
        }

        const bool onServer = bench::onPrivateDatabase(QStringLiteral("zq_bench_vat7"), [&](const QString &location) {
            auto db = server::openDatabase(location);
            QElapsedTimer timer;
            timer.start();
            fillRegister(*db, rows);
            bench::print("PostgreSQL: register filled in %.1f s\n", bench::seconds(timer));
            report("PostgreSQL", rows, measure(*db));
        });
        if (!onServer)
            bench::print("PostgreSQL: skipped (ZQ_TEST_PG names no server)\n");
    });
}
