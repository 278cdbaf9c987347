// The readers of outside files at scale: a text-file folder of 100,000
// documents (about 500,000 lines) and a payroll of 5,000 employees read into
// staged batches, against a bare read of the same files (lines decoded and
// split, nothing stored) and against inserting the staged rows directly, the
// floor that counts. SQLite always; PostgreSQL when ZQ_BENCH_PG (or
// ZQ_TEST_PG) names a server to create a database on.
#include "bench/BenchSupport.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/import/PayrollReader.h"
#include "lusor1/import/TextFolderReader.h"
#include "lusor1/import/ReaderFixtures.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/files/LineReader.h"
#include "platform/sql/Database.h"
#include "platform/text/Codepage.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using platform::sql::Database;

struct Timing {
    qint64 lines = 0;
    double seconds = 0;
    // Zero seconds gives a rate of 0 instead of a division by zero. 500,000 lines in 2 s give
    // 250,000 lines a second.
    double perSecond() const { return seconds > 0 ? lines / seconds : 0; }
};

// Reads every file of the folder as a reader would, storing nothing.
Timing bareRead(const QStringList &files, bool mazovia)
{
    // The clock starts before the first file is opened, so opening and closing the files count in
    // the bare time too.
    QElapsedTimer timer;
    timer.start();
    Timing t;
    qint64 fields = 0;
    for (const QString &file : files) {
        platform::files::LineReader reader(file);
        // A file that cannot be opened is passed over without a message. It shows only as a lower
        // line count.
        if (!reader.open())
            continue;
        QByteArray bytes;
        while (reader.next(bytes)) {
            // The caller picks the decoding for the whole list: main passes false for the text
            // folder, read as Windows-1250, and true for the payroll, read as Mazovia.
            const QString line = mazovia ? lusor1::MAZOVIATOWINDOWS(bytes) : platform::text::fromWindows1250(bytes);
            // Summing the field counts gives the split a use, and a total of zero at the end tells
            // that the run measured nothing.
            fields += platform::files::splitFields(line, 1).size();
            ++t.lines;
        }
    }
    t.seconds = bench::seconds(timer);
    if (fields == 0)
        std::fprintf(stderr, "no fields read\n");
    return t;
}

void report(const char *what, const char *engine, const Timing &bare, const Timing &staged)
{
    // The ratio divides the bare rate by the staged rate. With equal line counts it is staged time
    // over bare time: 500,000 lines bare in 1 s and staged in 4 s print 4.0.
    bench::print("%-12s %-10s bare read %9lld lines %7.2f s %10.0f lines/s | staged %7.2f s %10.0f lines/s | ratio %.1f\n", what,
                engine, bare.lines, bare.seconds, bare.perSecond(), staged.seconds, staged.perSecond(),
                staged.seconds > 0 ? bare.perSecond() / staged.perSecond() : 0.0);
    std::fflush(stdout);
}

void configurePayroll(Database &db)
{
    // Each pair adds its rows by a SELECT over the firm's own 'PLA' package and document type, so
    // the demo firm must already exist. Where the join finds nothing, nothing is inserted and no
    // error is raised. The values are bound in the order of the question marks: kind, firm, year,
    // type symbol.
    for (const auto &[kind, type] : {std::pair{1, "LP"}, std::pair{6, "UM"}})
        db.exec(QStringLiteral("INSERT INTO G_NAG_DOK (ID_G_TYPY_DOK, ID_PACZKA, ID_TYP_DOK, ID_FIRMY, ID_LATA_OBROT) "
                               "SELECT ?, P.ID_PACZKA, T.ID_TYP_DOK, P.ID_FIRMY, P.ID_LATA_OBROT FROM PACZKA P JOIN TYP_DOK T "
                               "ON T.ID_FIRMY = P.ID_FIRMY WHERE P.ID_FIRMY = ? AND P.ID_LATA_OBROT = ? AND P.KOD_PACZKI = 'PLA' "
                               "AND T.SYM_TYP_DOK_UZ = ?"),
                {kind, server::demo::kDemoFirm, server::demo::kDemoYear, QString::fromLatin1(type)});
}

void run(const char *engine, const QString &location, const QString &textFolder, const fixtures::TextFolderFixture &text,
         const Timing &textBare, const fixtures::PayrollFixture &payroll, const Timing &payrollBare)
{
    auto db = server::openDatabase(location);
    // The current database is a plain pointer to the object that db owns, so it is set before the
    // demo firm and the readers are used and cleared at the end, before db is destroyed.
    Database::setCurrent(db.get());
    server::demo::ensureDemoFirm(*db);
    configurePayroll(*db);
    vessa::signIn(*db, {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});

    QElapsedTimer timer;
    // The last batch is noted before the reader runs and handed to reinsertStaged afterwards.
    // Noted later, it would already include the reader's own batch.
    qint64 before = bench::lastBatch(*db);
    timer.start();
    lusor1::TextFolderReader textReader(*db);
    const auto result = textReader.ReadTextFolder(textFolder, lusor1::TextFolderKind::Full);
    // The elapsed time is taken here, before the counting query below, so the check does not add
    // to the reader's time.
    const Timing textStaged{text.lines, bench::seconds(timer)};
    const qint64 documents = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {result.batch}).toLongLong();
    // A wrong count is only reported on stderr; the figures are still printed and the run goes on.
    if (documents != text.documents)
        std::fprintf(stderr, "text folder: %lld of %d documents staged\n", documents, text.documents);
    report("text folder", engine, textBare, textStaged);
    bench::printDirectRatio("  text folder", textStaged.seconds, bench::reinsertStaged(*db, before));

    // The mark is taken afresh, so that the payroll's direct insert does not start from before the
    // text folder's batch.
    before = bench::lastBatch(*db);
    timer.restart();
    lusor1::PayrollReader payrollReader(*db);
    const qint64 batch = payrollReader.read({payroll.listPostings, payroll.contractPostings});
    // The payroll borrows its line count from the bare read, so its printed ratio depends on the
    // two times alone.
    const Timing payrollStaged{payrollBare.lines, bench::seconds(timer)};
    if (batch == 0)
        std::fprintf(stderr, "payroll: nothing staged\n");
    report("payroll", engine, payrollBare, payrollStaged);
    bench::printDirectRatio("  payroll", payrollStaged.seconds, bench::reinsertStaged(*db, before));

    vessa::signOut();
    Database::setCurrent(nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int documents = bench::sizeArgument(argc, argv, 1, 100000);
        const int employees = bench::sizeArgument(argc, argv, 2, 5000);
        bench::PrintedDialogs dialogs(1);

        // The fixtures and the SQLite file lie in this folder, which is deleted with its contents
        // when the object goes, so it must outlive both runs.
        QTemporaryDir work;
        const QString textFolder = QDir(work.path()).filePath(QStringLiteral("tekst"));
        const QString payrollFolder = QDir(work.path()).filePath(QStringLiteral("place"));
        QDir().mkpath(textFolder);
        QDir().mkpath(payrollFolder);
        // The second size is a hundredth of the documents, 1,000 for 100,000; qMax keeps it at 1
        // when fewer than 100 are asked for.
        const auto text = fixtures::writeTextFolder(textFolder, {documents, qMax(1, documents / 100), 1});
        const auto payroll = fixtures::writePayroll(payrollFolder, {employees, employees / 10, employees / 50, 1});

        QStringList textFiles, payrollFiles;
        for (const QString &name : QDir(textFolder).entryList(QDir::Files))
            textFiles << QDir(textFolder).filePath(name);
        for (const QString &name : QDir(payrollFolder).entryList(QDir::Files))
            payrollFiles << QDir(payrollFolder).filePath(name);
        // The bare reads are made once, before either engine runs, and both engines are compared
        // with these same figures.
        const Timing textBare = bareRead(textFiles, false);
        const Timing payrollBare = bareRead(payrollFiles, true);
        bench::print("text folder: %d documents, %lld lines; payroll: %d + %d employees, %lld lines\n", text.documents, text.lines,
                    employees, employees / 10, payrollBare.lines);

        run("SQLite", QDir(work.path()).filePath(QStringLiteral("bench.sqlite")), textFolder, text, textBare, payroll, payrollBare);

        bench::onPrivateDatabase(QStringLiteral("zq_bench_readers"), [&](const QString &location) {
            run("PostgreSQL", location, textFolder, text, textBare, payroll, payrollBare);
        });
    });
}
