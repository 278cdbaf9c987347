#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"

#include <QString>
#include <QVariant>

namespace kesta4 {

// What a query answered: its rows, or the driver's text when it failed. A query
// without rows is an answer like any other; only failed() means an error, so a
// caller never takes a failed read for "nothing stored".
class QueryAnswer {
public:
    static QueryAnswer of(platform::sql::Rows rows);
    static QueryAnswer failure(QString driverText);

    bool failed() const { return m_failed; }
    const QString &error() const { return m_error; }
    bool hasRow() const { return !m_failed && !m_rows.isEmpty(); }
    const platform::sql::Rows &rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

    // Column (0-based) of a row; a null value reads as empty text and 0.
    QVariant value(int column, qsizetype row = 0) const { return m_rows.value(row, column); }
    QString text(int column, qsizetype row = 0) const;
    qint64 integer(int column, qsizetype row = 0) const { return value(column, row).toLongLong(); }
    platform::text::Decimal decimal(int column, qsizetype row = 0) const;

private:
    platform::sql::Rows m_rows;
    bool m_failed = false;
    QString m_error;
};

// Runs a statement with bound values and keeps its answer or its failure.
QueryAnswer query(platform::sql::Database &db, const QString &sql, const QVariantList &values = {});

} // namespace kesta4
