#pragma once

#include "Database.h"

#include <QSqlQuery>
#include <QVariant>

#include <memory>

namespace platform::sql {

class SqliteStatement;

// One statement run over and over with new values, such as an INSERT per row
// of an import. On SQLite it goes through the library's own interface: Qt's
// binding names each value anew on every bind, which costs more than the
// insert itself when rows go in by the ten thousand. Values bind as Qt's
// SQLite driver binds them. On PostgreSQL it is Database::prepared(). Belongs
// to the thread that made it. Throws SqlError.
class RowStatement {
public:
    RowStatement(Database &db, QString sql);
    ~RowStatement();
    RowStatement(const RowStatement &) = delete;
    RowStatement &operator=(const RowStatement &) = delete;

    // Binds the count values in order and runs the statement; answers the
    // first column of its first row (an INSERT's RETURNING), null when none.
    // Values that do not fill the statement's places exactly are refused.
    QVariant run(const QVariant *values, qsizetype count);
    QVariant run(const QVariantList &values) { return run(values.constData(), values.size()); }

private:
    Database &m_db;
    QString m_sql;
    void *m_sqlite = nullptr; // the connection's handle on SQLite
    std::unique_ptr<SqliteStatement> m_statement; // prepared on first run
    qsizetype m_places = -1; // its value places on PostgreSQL, counted on first run
};

} // namespace platform::sql
