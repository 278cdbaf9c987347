// The DOS program's four interface files with 100,000 posting lines (25,000
// documents of four lines, two register rows each, 1,000 contractors)
// imported by IMPORT_LUSOR_DOS on SQLite and, when ZQ_TEST_PG names a server,
// on PostgreSQL; beside it a bare read of the same files through shapelib,
// every field of every record, and inserting the rows the import staged (with
// those of its two work tables) directly through prepared statements, the
// floor the import is measured against.
#include "bench/BenchSupport.h"
#include "lusor1/import/DosFiles.h"
#include "lusor1/import/DosImport.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "platform/sql/Database.h"
#include "server/Server.h"
#include "tests/lusor1/import/DosFolderFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

namespace dos = lusor1::dosfiles;

void writeFolder(const QString &folder, int documents)
{
    testsupport::DosFolder f;
    const int contractors = 1000;
    for (int c = 1; c <= contractors; ++c) {
        testsupport::DosFolder::Contractor k;
        k.code = QString::number(c);
        k.shortName = QStringLiteral("Kontrahent %1").arg(c);
        k.fullName = QStringLiteral("Przedsiębiorstwo Handlowe Nr %1 Sp. z o.o.").arg(c);
        k.place = QStringLiteral("00-950 Warszawa");
        k.street = QStringLiteral("ul. Marszałkowska %1").arg(c);
        k.nip = QStringLiteral("526-%1-12-46").arg(c % 1000, 3, 10, QLatin1Char('0'));
        f.contractor(k);
    }
    const char *types[] = {"FS", "FZ"};
    for (int d = 0; d < documents; ++d) {
        const QString contractor = QString::number(1 + d % contractors);
        const int h = f.header(QLatin1String(types[d % 2]), QStringLiteral("FV %1/2004").arg(d + 1),
                               QByteArray("200403") + QByteArray::number(10 + d % 18), contractor, "1230.00");
        for (int l = 1; l <= 4; ++l)
            f.line(h, l, QStringLiteral("201-%1").arg(contractor), "307.50", QStringLiteral("730-%1").arg(l), "307.50",
                   QStringLiteral("Pozycja %1 dokumentu %2").arg(l).arg(d + 1));
        f.vat(h, contractor, {QStringLiteral("TOW"), QStringLiteral("KRAJ")}, "800.00", QStringLiteral("23%"), "23", "184.00",
              "984.00");
        f.vat(h, contractor, {QStringLiteral("USL")}, "200.00", QStringLiteral("8%"), "8", "16.00", "216.00");
    }
    f.write(folder);
}

// Every field of every record of the four files, as the import reads them.
double bareRead(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    qint64 fields = 0;
    for (const dos::DosLayout *layout : {&dos::nagXv(), &dos::pozXv(), &dos::rejXv(), &dos::kKontr()}) {
        dos::DosTable table(dos::findInFolder(folder, layout->fileName), *layout);
        for (int r = 0; r < table.recordCount(); ++r) {
            table.read(r);
            for (int f = 0; f < layout->fields.size(); ++f)
                fields += table.raw(f).size();
        }
    }
    if (fields == 0)
        return -1;
    return bench::seconds(timer);
}

// The import's seconds, with its ratio to inserting what it staged directly.
double importInto(platform::sql::Database &db, const QString &folder, const char *what)
{
    bench::NoProgress progress;
    lusor1::DosImport reader(db, progress, {1, 1, 1, 0});
    const qint64 before = bench::lastBatch(db);
    QElapsedTimer timer;
    timer.start();
    if (!reader.run(folder))
        return -1;
    const double seconds = bench::seconds(timer);
    // The rows of the two work tables, which the import must keep for its user, count with the staged ones.
    const QList<bench::WorkRows> work{{QStringLiteral("LUSORDOS_VAT_SQL"), QStringLiteral("ID_UZYT_NR = ?"), 1},
                                      {QStringLiteral("LUSORDOS_POZDOK_SQL"), QStringLiteral("ID_UZYT_NR = ?"), 1}};
    bench::printDirectRatio(what, seconds, bench::reinsertStaged(db, before, work));
    return seconds;
}

const bench::RateLine kFigures{30, 9, "lines", "bare read"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::PrintedDialogs dialogs(2);
    return bench::guarded([&] {
        const int documents = bench::sizeArgument(argc, argv, 1, 25000);
        const qint64 lines = 4LL * documents;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("dos"));
        QDir().mkpath(folder);

        QElapsedTimer timer;
        timer.start();
        writeFolder(folder, documents);
        bench::print("files: %d documents, %lld lines, %d register rows, 1000 contractors\n", documents, lines, 2 * documents);
        kFigures.print("writing the files", bench::seconds(timer), lines, 0);

        const double floor = bareRead(folder);
        kFigures.print("bare shapelib read", floor, lines, 0);

        {
            auto db = server::openDatabase(dir.filePath(QStringLiteral("bench.sqlite")));
            kFigures.print("IMPORT_LUSOR_DOS, SQLite", importInto(*db, folder, "IMPORT_LUSOR_DOS, SQLite"), lines, floor);
        }

        const bool onServer = bench::onPrivateDatabase(QStringLiteral("zq_bench_dos"), [&](const QString &location) {
            auto db = server::openDatabase(location);
            kFigures.print("IMPORT_LUSOR_DOS, PostgreSQL", importInto(*db, folder, "IMPORT_LUSOR_DOS, PostgreSQL"), lines, floor);
        });
        if (!onServer)
            bench::print("PostgreSQL: not run (ZQ_TEST_PG names no server)\n");
    });
}
