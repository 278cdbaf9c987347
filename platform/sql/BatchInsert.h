#pragma once

#include "Database.h"

#include <QStringList>
#include <QVariantList>

namespace platform::sql {

// Inserts many rows of one table with bound values, several rows per
// statement: one round trip for a group of rows instead of one per row. The
// statement of a full group is kept for the connection. Throws SqlError.
class BatchInsert {
public:
    BatchInsert(Database &db, QString table, QStringList columns, int rowsPerStatement = 100);
    ~BatchInsert();
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    // One value per column, or SqlError; rows go to the database when a group is full.
    void add(const QVariantList &row);
    // Writes the rows still held. Call before reading the table back.
    void flush();
    qsizetype pending() const { return m_rows; }

private:
    void write(int rows);
    QString statement(int rows) const;

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QVariantList m_values;
    int m_rows = 0;
    QString m_full; // the statement of a full group, once built
};

} // namespace platform::sql
