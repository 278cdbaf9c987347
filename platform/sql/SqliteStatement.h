#pragma once

#include <QString>
#include <QVariant>

namespace platform::sql {

// A text as SQLite handed it over, in UTF-8: bound again as it is, without
// the round trip through QString and UTF-16.
struct SqliteText {
    QByteArray utf8;
};

// Binds a value to a place (from 1) of an sqlite3_stmt as Qt's SQLite driver
// binds it; answers SQLite's result code. A text or byte array is bound
// without a copy: it must outlive the statement's step.
int bindSqliteValue(void *statement, int place, const QVariant &value);

// Throws SqlError when a row of values is not as wide as the statement's
// places: a short row would leave places unbound (NULL on SQLite, the
// previous row's value on PostgreSQL) and shift nothing into view.
void checkValueCount(qsizetype places, qsizetype count);

// A statement prepared once on an SQLite connection and run many times with
// new values, its rows read as sqliteValue() reads them. Qt's own binding
// names every bound value anew on each run, which costs more than a short
// statement itself. Belongs to the thread of its connection. Throws EngineError
// with SQLite's text.
class SqliteStatement {
public:
    SqliteStatement(void *connection, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Binds the values to the statement's places, as many as it has, and
    // takes the first step; the rows are then read with next(), as from a query.
    void run(const QVariant *values, qsizetype count);
    // The same with the values picked from a pool by position, without copying them out.
    void run(const QVariant *pool, const int *picks, qsizetype count);
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    // The column's text as a SqliteText when it is valid UTF-8 of at most
    // maxBytes bytes (any length when negative); otherwise an invalid QVariant.
    QVariant keptText(int column, qsizetype maxBytes) const;
    // Lets go of the values and of the statement's read position.
    void finish();

private:
    [[noreturn]] void fail(int code);
    template <typename ValueAt>
    void bindAndStep(qsizetype count, ValueAt valueAt);

    void *m_connection;
    void *m_statement = nullptr;
    bool m_started = false; // run() took the first step and next() has not shown it yet
    bool m_onRow = false;
    bool m_stepped = false; // stepped since the last reset
};

} // namespace platform::sql

Q_DECLARE_METATYPE(platform::sql::SqliteText)
