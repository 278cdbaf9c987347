#pragma once

// What every benchmark stands on: messages printed instead of shown, a
// private PostgreSQL database for the run, and the figures of a timed run.

#include "lusor1/import/TradeExchangeImport.h"
#include "platform/ui/Dialogs.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>

namespace platform::sql {
class Database;
}

namespace bench {

// No window in a benchmark: a message is printed on stderr as "caption: text"
// and answered with the given button. Installed for its lifetime.
class PrintedDialogs : public platform::ui::Dialogs {
public:
    explicit PrintedDialogs(int answer);
    ~PrintedDialogs() override;
    int message(const platform::ui::MessageRequest &request) override;
    QString file(const platform::ui::FileRequest &) override { return {}; }

private:
    int m_answer;
};

// An import's progress, shown nowhere.
class NoProgress : public lusor1::ImportProgress {
public:
    void open(const QString &, const QString &) override {}
    void setProgress(int) override {}
    void close() override {}
};

inline double seconds(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e9; }

// The middle of timings taken in turns (the upper middle of an even count).
double median(QList<double> values);

// printf on stdout with a decimal point whatever the C library's locale (a
// Polish one would print "2,35 s"): Qt formats the numbers. Flushed at once.
void print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Before the QApplication of a benchmark that has widgets: Qt's offscreen
// platform unless QT_QPA_PLATFORM names another, so it runs without a display.
void headless();

// What stops a benchmark: a bad argument, or a refusal told with the engine it met.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// A benchmark's main after its application object: runs body and answers the
// process's status. Whatever stops it (an SQL error, a refused procedure, a
// bad argument, any exception) is printed on stderr and answers 1 instead of
// an abort; so does a check of its own that did not hold (failCheck), though
// the run went on to its end.
int guarded(const std::function<void()> &body);

// A check that did not hold, printed as "  FAILED: <what>": the benchmark
// carries on, and ends with a non-zero status.
void failCheck(const QString &what);

// Argument index of the command line (1 for the first), a whole number of at
// least minimum; normal when it is not given. Anything else stops the run.
int sizeArgument(int argc, char **argv, int index, int normal, int minimum = 1);

// On the PostgreSQL server that ZQ_BENCH_PG, else ZQ_TEST_PG, names: creates
// a database named prefix and the process id, hands its location to run and
// drops it afterwards, also when run fails, whose failure then goes on told
// as "PostgreSQL: <error>". False, without running, when neither names a server.
bool onPrivateDatabase(const QString &prefix, const std::function<void(const QString &location)> &run);
// As above, the database made with the given locale (its order of texts and
// its letter classes). False, without running, also where the server cannot
// make a database of that locale; why then tells the server's reason.
bool onPrivateDatabase(const QString &prefix, const std::function<void(const QString &location)> &run, const QString &locale, QString *why);

// Runs a benchmark on a new SQLite file (a failure told as "SQLite: <error>"),
// then in a private database named "zq_bench_<name>" as above, or says that
// PostgreSQL was not run.
void onBothEngines(const QString &name, const std::function<void(const QString &location)> &run);

// SQLite copies its write-ahead log into the database when a commit finds the
// log long, whoever wrote it: each road's turn of a comparison starts from a
// copied log, so that neither pays for copying what the other wrote.
void copyLog(platform::sql::Database &db);

// Two roads that take turns over the same documents, their seconds summed by
// blocks of 10,000 documents and printed as microseconds a document of each.
class BlocksOfTwoRoads {
public:
    // A turn of both roads that ends after document `done` of `total`.
    void add(double first, double second, qsizetype done, qsizetype total);
    // "  microseconds a document by 10000 (<roads>): 120/95 …"
    void print(const char *roads) const;

private:
    static constexpr qsizetype kBlock = 10000;
    double m_first = 0, m_second = 0;
    QList<std::pair<double, double>> m_blocks;
};

// One line of a run's figures: the label, the seconds and the rate of count
// units a second, with the ratio to a floor when one is given; "failed" when
// the run answers a negative time.
struct RateLine {
    int labelWidth;
    int rateWidth;
    const char *unit;
    const char *floorName;
    void print(const char *what, double seconds, qint64 count, double floor) const;
};

// The honest floor of a reader or an import: the rows it staged in the
// batches after afterBatch (the batch rows, their documents with lines, VAT
// rows and splits, settlements and master data) read back and deleted, then
// inserted again with the same values through prepared statements, one row a
// statement, in one transaction, after the work rows named. Answers the
// seconds of the inserts.
struct DirectInsert {
    double seconds = -1;
    qint64 rows = 0;
};
// Work rows an import must also store, by table and the condition that picks them.
struct WorkRows {
    QString table;
    QString condition; // with one "?" for value
    QVariant value;
};
qint64 lastBatch(platform::sql::Database &db);
DirectInsert reinsertStaged(platform::sql::Database &db, qint64 afterBatch, const QList<WorkRows> &work = {});

// One kind of row that two roads of a comparison should both have written
// alike, read by the same query on either road: the document a row belongs to
// (as both roads name it), the columns compared, and FROM … WHERE with one "?"
// that picks the road's rows.
struct RoadRows {
    const char *what; // "headers", "lines", …
    QString document;
    QString columns;
    QString from;
};

// Whether two roads wrote the same rows, both ways: for each kind, each
// distinct row of a document with the times either road wrote it, those of
// either road that the other did not write as often, and the documents for
// which either wrote more or fewer of them (a row doubled or dropped). Prints one
// line: the rows found alike with their counts, or per kind what differs with
// a row of each difference, which fails the benchmark (failCheck); so does a
// kind that neither road wrote.
bool sameRows(platform::sql::Database &db, const char *first, const QVariant &firstRoad, const char *second, const QVariant &secondRoad,
              const QList<RoadRows> &kinds);

// What posting a buffered document stages, by the document it comes from, a
// road's rows by their transaction: headers, postings, register rows and,
// where the schema splits among cost centres, the splits.
QList<RoadRows> stagedRows(bool splits);

// "<what>: <percent> % of direct inserts (goal >= 50 %: met)", or NOT MET.
void printDirectRatio(const char *what, double seconds, const DirectInsert &direct);

} // namespace bench
