/*
 * Carries a benchmark from its setup to its exit status: bodies run under guarded, which turns
 * exceptions and counted failed checks into the status, and databases are made for a run and
 * removed after it. To compare an import with plain inserts, lastBatch is read before the import
 * and its result goes to reinsertStaged afterwards, whose DirectInsert feeds printDirectRatio. To
 * compare two ways of writing, stagedRows describes the rows and sameRows has the database
 * subtract one set from the other, reporting through failCheck. The rest turns measured seconds
 * into printed figures.
 */
#include "BenchSupport.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/SqlLexer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace bench {

namespace {

// Shared by the whole process: failCheck raises it and guarded reads it once the body has
// returned. It is a plain int without a lock, so checks belong on one thread.
int g_failedChecks = 0;

// Runs run, a failure in it told with the engine it met.
void onEngine(const char *engine, const std::function<void()> &run)
{
    // Only exceptions derived from std::exception get the engine's name; anything else passes
    // through unchanged and ends in the catch-all of guarded.
    try {
        run();
    } catch (const std::exception &e) {
        throw Failure(QStringLiteral("%1: %2").arg(QLatin1String(engine), QString::fromUtf8(e.what())));
    }
}

} // namespace

void print(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const QByteArray text = QString::vasprintf(format, arguments).toUtf8();
    va_end(arguments);
    // The text is already formatted, so it is written by its length: a percent sign in it is not
    // read as a format again.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // At once, also into a pipe: a run stopped from outside shows how far it got.
    std::fflush(stdout);
}

void headless()
{
    // A variable set to an empty text counts as unset here, so it too gets the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

PrintedDialogs::PrintedDialogs(int answer) : m_answer(answer) { platform::ui::Dialogs::setInstance(this); }

// Leaves no instance installed rather than bringing back an earlier one, so two of these must not
// be nested: the end of the inner one would also uninstall the outer.
PrintedDialogs::~PrintedDialogs() { platform::ui::Dialogs::setInstance(nullptr); }

int PrintedDialogs::message(const platform::ui::MessageRequest &request)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return m_answer;
}

// An exception is answered at once with 1, without the tally of failed checks; those were already
// printed one by one by failCheck. The tally is looked at only when body came to its end.
int guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "STOPPED: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "STOPPED: an exception of an unknown kind\n");
        return 1;
    }
    if (g_failedChecks == 0)
        return 0;
    std::fprintf(stderr, "FAILED: %d %s did not hold\n", g_failedChecks, g_failedChecks == 1 ? "check" : "checks");
    return 1;
}

void failCheck(const QString &what)
{
    ++g_failedChecks;
    bench::print("  FAILED: %s\n", qPrintable(what));
}

// A missing argument gives normal as it is, without holding it against minimum. A number too big
// for an int fails the conversion like a word does: "3000000000" stops the run instead of wrapping
// round.
int sizeArgument(int argc, char **argv, int index, int normal, int minimum)
{
    if (index >= argc)
        return normal;
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[index]).toInt(&number);
    if (!number || size < minimum)
        throw Failure(QStringLiteral("argument %1 (\"%2\") is not a whole number of at least %3").arg(index).arg(QString::fromLocal8Bit(argv[index])).arg(minimum));
    return size;
}

bool onPrivateDatabase(const QString &prefix, const std::function<void(const QString &location)> &run)
{
    // With an empty locale a refused CREATE DATABASE throws, so false from this overload means
    // only that no server was named, and no reason need be asked for.
    return onPrivateDatabase(prefix, run, QString(), nullptr);
}

bool onPrivateDatabase(const QString &prefix, const std::function<void(const QString &location)> &run, const QString &locale, QString *why)
{
    QString server = qEnvironmentVariable("ZQ_BENCH_PG");
    if (server.isEmpty())
        server = qEnvironmentVariable("ZQ_TEST_PG");
    if (server.isEmpty()) {
        if (why)
            *why = QStringLiteral("ZQ_BENCH_PG and ZQ_TEST_PG name no server");
        return false;
    }
    // Set to false inside the lambda, whose return leaves only the lambda; this carries the
    // refusal out to the caller.
    bool made = true;
    onEngine("PostgreSQL", [&] {
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        // This connection stays on the server's own database for the whole run: PostgreSQL refuses
        // to drop the database a session is connected to, so the new one has to be dropped from
        // here.
        auto admin = platform::sql::Database::connect(server);
        // FORCE ends the sessions still open on the database, such as a connection that run left
        // behind; without it the drop would be refused while one remains.
        const QString drop = QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name);
        if (locale.isEmpty()) {
            admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        } else {
            // PostgreSQL accepts a locale or encoding other than the template's only when it
            // copies template0. Just the creation stands in this try: a refusal here means nothing
            // was made and nothing has to be dropped, while an SqlError from run must still count
            // as a failure.
            try {
                // The locale is the benchmark's own text, never a user's.
                admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE '%2'").arg(name, locale));
            } catch (const platform::sql::SqlError &e) {
                made = false;
                if (why)
                    *why = e.text();
                return;
            }
        }
        try {
            run(admin->info().withDatabase(name).toUrl());
        } catch (...) {
            // A failed drop is only printed here. Let out, it would take the place of the error
            // from run, which is the one that tells what went wrong.
            try {
                admin->exec(drop);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "PostgreSQL: the database %s not dropped: %s\n", qPrintable(name), e.what());
            }
            throw;
        }
        // After a successful run a failed drop is not swallowed: it leaves through onEngine and
        // stops the benchmark.
        admin->exec(drop);
    });
    return made;
}

// A failure on SQLite leaves before PostgreSQL is tried. The PostgreSQL part is not wrapped in
// onEngine here, since onPrivateDatabase does that already and the engine would be named twice.
void onBothEngines(const QString &name, const std::function<void(const QString &location)> &run)
{
    onEngine("SQLite", [&] {
        // The directory lives until run has returned or thrown, and its destructor removes the
        // database file with it; run must not keep the location for later use.
        QTemporaryDir dir;
        run(dir.filePath(QStringLiteral("bench.sqlite")));
    });
    if (!onPrivateDatabase(QStringLiteral("zq_bench_") + name, run))
        bench::print("PostgreSQL: not run (ZQ_TEST_PG names no server)\n");
}

namespace {

// Parents before children; each condition picks the rows of the batches after ?.
constexpr const char *kDocuments = "SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI > ?";
// Lines are tied to a batch through their document header, hence the join. Each of these queries
// holds exactly one "?", which reinsertStaged fills with the batch number.
constexpr const char *kLines = "SELECT P.ID_POZ_DOK FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                               "WHERE N.ID_TRANSAKCJI > ?";
constexpr const char *kContractors = "SELECT ID_KONTRAHENTA FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI > ?";
constexpr const char *kOffices = "SELECT ID_QJ_URZEDU FROM QJ_URZEDY WHERE ID_TRANSAKCJI > ?";
constexpr const char *kEmployees = "SELECT ID_PRACOWNIKA FROM QJ_PRACOWNIK WHERE ID_TRANSAKCJI > ?";

struct StagedTable {
    const char *table;
    const char *key;    // the column that ties a row to its batch or parent
    const char *parents; // the parents of the batches, null where the key is the batch
};

// The order is a rule: reinsertStaged inserts from top to bottom and deletes from bottom to top. A
// new table goes below the one its parents query reads, or its rows can no longer be found when
// their turn to be deleted comes.
const StagedTable kStagedTables[] = {
    {"TRANSAKCJA", "ID_TRANSAKCJI", nullptr},
    {"QJ_NAG_DOK", "ID_TRANSAKCJI", nullptr},
    {"QJ_POZ_DOK", "ID_NAG_DOK", kDocuments},
    {"QJ_VAT", "ID_NAG_DOK", kDocuments},
    {"QJ_MPK_DANE", "ID_POZ_DOK", kLines},
    {"QJ_BT_DANE", "ID_POZ_DOK", kLines},
    {"QJ_ROZRACHUNEK", "ID_POZ_DOK", kLines},
    {"QJ_ROZLICZENIE", "ID_TRANSAKCJI", nullptr},
    {"QJ_KONTRAHENT", "ID_TRANSAKCJI", nullptr},
    {"QJ_KONTAKT", "ID_KONTRAHENTA", kContractors},
    {"QJ_RACHUNEK_KONTRAHENTA", "ID_KONTRAHENTA", kContractors},
    {"QJ_BANKI", "ID_TRANSAKCJI", nullptr},
    {"QJ_URZEDY", "ID_TRANSAKCJI", nullptr},
    {"QJ_RACHUNEK_URZEDU", "ID_URZEDU", kOffices},
    {"QJ_PRACOWNIK", "ID_TRANSAKCJI", nullptr},
    {"QJ_URZEDY_PRAC", "ID_PRAC", kEmployees},
    {"QJ_RACHUNEK_PRACOWNIKA", "ID_PRACOWNIKA", kEmployees},
    {"QJ_ADRESY_PRACOWNIKA", "ID_PRACOWNIKA", kEmployees},
    {"QJ_KRAJE", "ID_TRANSAKCJI", nullptr},
    {"QJ_MAJATEK", "ID_TRANSAKCJI", nullptr},
};

// Gives a condition with a single "?" in either case. TRANSAKCJA becomes "ID_TRANSAKCJI > ?";
// QJ_VAT becomes "ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI > ?)".
QString stagedCondition(const StagedTable &t)
{
    if (!t.parents)
        return QStringLiteral("%1 > ?").arg(QLatin1String(t.key));
    return QStringLiteral("%1 IN (%2)").arg(QLatin1String(t.key), QLatin1String(t.parents));
}

} // namespace

// An empty table gives 0 instead of NULL, so that "greater than" then picks each batch with a
// positive number.
qint64 lastBatch(platform::sql::Database &db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA")).toLongLong();
}

DirectInsert reinsertStaged(platform::sql::Database &db, qint64 afterBatch, const QList<WorkRows> &work)
{
    // Work rows stand first, so they are inserted before the staged rows and deleted after them.
    QList<WorkRows> tables = work;
    for (const StagedTable &t : kStagedTables)
        tables.append({QLatin1String(t.table), stagedCondition(t), afterBatch});
    // All rows are read into memory before the first delete, which takes memory in proportion to
    // the import. The whole row is taken, keys included, so the children still point to their
    // parents once inserted again.
    QList<platform::sql::Rows> staged;
    for (const WorkRows &t : tables)
        staged << db.select(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(t.table, t.condition), {t.value});
    // Children go first because their condition looks up the parents: with the headers gone, the
    // subquery for QJ_POZ_DOK would find nothing, its lines would stay, and inserting them again
    // would meet the old ones.
    for (qsizetype i = tables.size() - 1; i >= 0; --i)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(tables[i].table, tables[i].condition), {tables[i].value});

    // Reading and deleting lie outside the measured time; the clock covers the transaction, the
    // preparing of the statements and the inserts.
    DirectInsert direct;
    QElapsedTimer timer;
    timer.start();
    platform::sql::Transaction transaction(db);
    for (qsizetype i = 0; i < staged.size(); ++i) {
        const platform::sql::Rows &rows = staged[i];
        // An empty table is passed over, so no statement is prepared for it.
        if (rows.isEmpty())
            continue;
        const QString marks = platform::sql::placeholders(rows.columns.size());
        QSqlQuery &insert = db.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(tables[i].table, rows.columns.join(QLatin1Char(',')), marks));
        for (const QVariantList &row : rows.rows) {
            for (int c = 0; c < row.size(); ++c)
                insert.bindValue(c, row[c]);
            platform::sql::execPrepared(insert);
        }
        direct.rows += rows.size();
    }
    // The commit comes before the time is taken, so its cost counts as part of the direct inserts.
    transaction.commit();
    direct.seconds = seconds(timer);
    return direct;
}

namespace {

QString rowText(const QVariantList &row)
{
    // NULL is spelled out so that a reported row shows it apart from an empty text.
    QStringList values;
    for (const QVariant &v : row)
        values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return values.join(QLatin1String(" | "));
}

// The rows of the first query that the second does not give, each with one "?"
// for its road: how many, and the first of them.
std::pair<qint64, QString> rowsMissing(platform::sql::Database &db, const QString &from, const QVariant &fromRoad, const QString &in,
                                       const QVariant &inRoad)
{
    // EXCEPT takes two NULLs as equal, which a comparison with "=" would not, so rows with empty
    // columns still match. It works one way only; sameRows calls this twice with the roads
    // swapped.
    const QString missing = QStringLiteral("SELECT * FROM (%1 EXCEPT %2) X").arg(from, in);
    const qint64 count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) Y").arg(missing), {fromRoad, inRoad}).toLongLong();
    if (count == 0)
        return {0, QString()};
    // The first column is the document, so the row shown belongs to the lowest document that
    // differs.
    return {count, rowText(db.select(missing + QStringLiteral(" ORDER BY 1 LIMIT 1"), {fromRoad, inRoad}).rows.value(0))};
}

} // namespace

bool sameRows(platform::sql::Database &db, const char *first, const QVariant &firstRoad, const char *second, const QVariant &secondRoad,
              const QList<RoadRows> &kinds)
{
    QStringList alike;
    bool same = true;
    for (const RoadRows &kind : kinds) {
        const QString rows = QStringLiteral("SELECT %1 AS ZQ_DOKUMENT, %2 FROM %3").arg(kind.document, kind.columns, kind.from);
        // Each distinct row of a document with the times it was written, so
        // that {A, A, B} and {A, B, B} differ (EXCEPT alone compares sets).
        QStringList positions;
        // GROUP BY names its columns by position: the document is 1 and the compared columns
        // follow. Splitting at the top level keeps the comma inside a function call from counting,
        // so "A, COALESCE(B, 0)" is two columns and gives "1, 2, 3".
        for (int i = 1; i <= int(platform::sql::splitTopLevel(kind.columns).size()) + 1; ++i)
            positions << QString::number(i);
        // For {A, A, B} against {A, B, B} this gives (A, 2), (B, 1) against (A, 1), (B, 2), so two
        // rows are missing each way. The count stands last, where the printed row shows it.
        const QString counted = QStringLiteral("SELECT %1 AS ZQ_DOKUMENT, %2, COUNT(*) AS ZQ_RAZY FROM %3 GROUP BY %4")
                                    .arg(kind.document, kind.columns, kind.from, positions.join(QLatin1String(", ")));
        const QString perDocument = QStringLiteral("SELECT ZQ_DOKUMENT, COUNT(*) AS ILE FROM (%1) R GROUP BY ZQ_DOKUMENT").arg(rows);
        const qint64 firstCount = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.from), {firstRoad}).toLongLong();
        const qint64 secondCount = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.from), {secondRoad}).toLongLong();
        // Two empty sets would compare as equal and pass without having tested anything. When only
        // one road wrote nothing, the comparison goes on and reports the other's rows.
        if (firstCount == 0 && secondCount == 0) {
            failCheck(QStringLiteral("%1: none written by either road, nothing to compare").arg(QLatin1String(kind.what)));
            same = false;
            continue;
        }
        const auto [firstOnly, firstRow] = rowsMissing(db, counted, firstRoad, counted, secondRoad);
        const auto [secondOnly, secondRow] = rowsMissing(db, counted, secondRoad, counted, firstRoad);
        // Documents for which the roads wrote more or fewer of these rows, or which only one wrote.
        const QString countsDiffer = QStringLiteral("SELECT ZQ_DOKUMENT FROM (%1 EXCEPT %1) A UNION SELECT ZQ_DOKUMENT FROM (%1 EXCEPT %1) B")
                                         .arg(perDocument);
        // The per-document query stands four times in countsDiffer, each with its own "?": first
        // without second, then second without first. A document with 3 rows on one road and 2 on
        // the other turns up in both halves, and UNION counts it once.
        const QVariantList eachWay{firstRoad, secondRoad, secondRoad, firstRoad};
        const qint64 documents = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) D").arg(countsDiffer), eachWay).toLongLong();
        if (firstOnly == 0 && secondOnly == 0 && documents == 0) {
            alike << QStringLiteral("%1 %2").arg(firstCount).arg(QLatin1String(kind.what));
            continue;
        }
        // The loop goes on after a difference, so one run reports each kind that differs.
        same = false;
        QString text = QStringLiteral("%1: %2 by %3 and %4 by %5; ").arg(QLatin1String(kind.what)).arg(firstCount).arg(QLatin1String(first))
                           .arg(secondCount).arg(QLatin1String(second));
        text += QStringLiteral("%1 distinct rows of %2 not written as often by %3").arg(firstOnly).arg(QLatin1String(first), QLatin1String(second));
        if (firstOnly > 0)
            text += QStringLiteral(" (first, its count last: %1)").arg(firstRow);
        text += QStringLiteral(", %1 of %2 not written as often by %3").arg(secondOnly).arg(QLatin1String(second), QLatin1String(first));
        if (secondOnly > 0)
            text += QStringLiteral(" (first, its count last: %1)").arg(secondRow);
        if (documents > 0) {
            const QVariant document = db.scalar(QStringLiteral("SELECT MIN(ZQ_DOKUMENT) FROM (%1) D").arg(countsDiffer), eachWay);
            const QString ofDocument = QStringLiteral("SELECT COUNT(*) FROM (%1) R WHERE ZQ_DOKUMENT = ?").arg(rows);
            text += QStringLiteral(", documents with another number of them: %1 (first: %2, %3 by %4 and %5 by %6)")
                        .arg(documents)
                        .arg(document.toString())
                        .arg(db.scalar(ofDocument, {firstRoad, document}).toLongLong())
                        .arg(QLatin1String(first))
                        .arg(db.scalar(ofDocument, {secondRoad, document}).toLongLong())
                        .arg(QLatin1String(second));
        }
        failCheck(text);
    }
    if (same)
        bench::print("  %s and %s wrote the same rows, compared both ways and by document: %s\n", first, second,
                     qPrintable(alike.join(QLatin1String(", "))));
    return same;
}

// The keys ID_NAG_DOK and ID_POZ_DOK are not among the compared columns; rows are matched by
// ID_DOKUMENTU_IMP and their contents. Each FROM text ends in its WHERE with one "?", since
// sameRows appends GROUP BY straight after it.
QList<RoadRows> stagedRows(bool splits)
{
    const QString ofTransaction = QStringLiteral(" JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = %1.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?");
    QList<RoadRows> kinds{
        {"headers", QStringLiteral("ID_DOKUMENTU_IMP"),
         QStringLiteral("ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, "
                        "DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, TERMIN_PLATNOSCI, OPIS, CZY_KOREKTA, SYM_WALUTY, "
                        "KURS_WALUTY, TYP_DOKUMENTU, ID_DOKUMENTU_NOX, KWOTA_DOKUMENTU, KWOTA_DOKUMENTU_W"),
         QStringLiteral("QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?")},
        {"postings", QStringLiteral("N.ID_DOKUMENTU_IMP"),
         QStringLiteral("P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, P.KWOTA_MA, P.KWOTA_WN_W, P.KWOTA_MA_W, P.SYM_WALUTY_WN, P.SYM_WALUTY_MA, "
                        "P.CZY_VAT, P.ID_ROZRACHUNKU_NOX, P.TRESC_POZ_DOK, P.ID_DEFINICJI, P.NR_ZRODLA, P.ID_SCHEMATU_MPK_WN, "
                        "P.ID_SCHEMATU_MPK_MA"),
         QStringLiteral("QJ_POZ_DOK P") + ofTransaction.arg(QLatin1Char('P'))},
        {"register rows", QStringLiteral("N.ID_DOKUMENTU_IMP"),
         QStringLiteral("V.ID_FIRMY, V.ID_LATA_OBROT, V.ID_GRUPY, V.ID_STAWKI, V.DATA_OKRESU, V.TYP_REJESTRU, V.KOD_KONTRAHENTA, V.NAZWA, "
                        "V.ADRES, V.NIP, V.KW_NETTO, V.KW_BRUTTO, V.KW_PODATKU, V.CECHA1, V.CECHA2, V.CECHA3, V.CECHA4"),
         QStringLiteral("QJ_VAT V") + ofTransaction.arg(QLatin1Char('V'))},
    };
    // Asked for only where splits are expected: sameRows fails a kind that neither road wrote. A
    // split is told by the account and source number of its line instead of the line's key.
    if (splits)
        kinds.append({"cost-centre splits", QStringLiteral("N.ID_DOKUMENTU_IMP"),
                      QStringLiteral("P.KONTO_MA, P.NR_ZRODLA, M.ID_SCHEMATU_MPK, M.ID_LINII, M.STRONA, M.KWOTA, M.KWOTA_DOPELNIENIA, "
                                     "M.DRZEWO_ZBIOR_ID, M.WSKAZNIK_1_ID, M.WSKAZNIK_2_ID, M.WSKAZNIK_3_ID, M.WSKAZNIK_4_ID, M.WSKAZNIK_5_ID"),
                      QStringLiteral("QJ_MPK_DANE M JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = M.ID_POZ_DOK") + ofTransaction.arg(QLatin1Char('M'))});
    return kinds;
}

// The share is direct time over measured time, so higher is better: 2 s of direct inserts against
// a run of 4 s is 50 % and meets the goal. A time of zero or below, such as the -1 a DirectInsert
// starts with, gives no ratio.
void printDirectRatio(const char *what, double seconds, const DirectInsert &direct)
{
    if (seconds <= 0 || direct.seconds <= 0) {
        bench::print("%s: no ratio to direct inserts\n", what);
        return;
    }
    const double percent = 100.0 * direct.seconds / seconds;
    bench::print("%s: %.2f s against %.2f s of inserting its %lld rows directly = %.0f %% of direct inserts "
                "(goal >= 50 %%: %s)\n",
                what, seconds, direct.seconds, direct.rows, percent, percent >= 50 ? "met" : "NOT MET");
}

// Sorts its own copy, so the caller's order stays. Of {4, 1, 3, 2} it takes index 2 of the sorted
// values, which is 3; an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.value(values.size() / 2);
}

// PASSIVE copies what it can without waiting for other connections, so a reader still at work can
// leave part of the log uncopied. On PostgreSQL this does nothing.
void copyLog(platform::sql::Database &db)
{
    if (db.isSqlite())
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

// A block closes only when done falls exactly on a multiple of 10,000 or on total, so turns have
// to end on those edges. With a total of 25,000 the blocks close at 10,000, 20,000 and 25,000.
void BlocksOfTwoRoads::add(double first, double second, qsizetype done, qsizetype total)
{
    m_first += first;
    m_second += second;
    if (done % kBlock != 0 && done != total)
        return;
    // The last block may be short and is divided by its own size, 5,000 in that example. For a
    // full block, 1.2 s over 10,000 documents gives 120 microseconds.
    const double documents = double(done % kBlock == 0 ? kBlock : done % kBlock);
    m_blocks << std::pair{1e6 * m_first / documents, 1e6 * m_second / documents};
    m_first = m_second = 0;
}

void BlocksOfTwoRoads::print(const char *roads) const
{
    bench::print("  microseconds a document by %lld (%s):", qint64(kBlock), roads);
    for (const auto &[first, second] : m_blocks)
        bench::print(" %.0f/%.0f", first, second);
    bench::print("\n");
}

// The label and rate widths come from the struct, so lines printed by one RateLine stand in
// columns. A floor of zero or below leaves the ratio out; otherwise 6 s against a floor of 2 s
// prints as 3.0 x.
void RateLine::print(const char *what, double seconds, qint64 count, double floor) const
{
    if (seconds < 0) {
        bench::print("%-*s failed\n", labelWidth, what);
        return;
    }
    bench::print("%-*s %7.2f s  %*.0f %s/s", labelWidth, what, seconds, rateWidth, count / seconds, unit);
    if (floor > 0)
        bench::print("  (%.1f x the %s)", seconds / floor, floorName);
    bench::print("\n");
}

} // namespace bench
