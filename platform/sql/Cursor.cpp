#include "Cursor.h"

#include "SqlError.h"

#include <QSqlError>

#include <QSqlField>
#include <QSqlRecord>

namespace platform::sql {

QVariant Rows::value(qsizetype row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

int Rows::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<bool> decimalColumns(const QSqlRecord &record)
{
    QList<bool> decimal;
    for (int i = 0; i < record.count(); ++i) {
        const int type = record.field(i).metaType().id();
        decimal << (type == QMetaType::Double || type == QMetaType::Float);
    }
    return decimal;
}

QueryCursor::QueryCursor(QSqlQuery query)
    : m_query(std::move(query)), m_record(m_query.record()), m_decimal(decimalColumns(m_record))
{
}

int QueryCursor::columnCount() const { return m_record.count(); }

QString QueryCursor::columnName(int column) const { return m_record.fieldName(column); }

bool QueryCursor::next()
{
    if (m_query.next())
        return true;
    // A row that fails to step must not read as the end of the rows.
    if (m_query.lastError().isValid())
        throw SqlError(errorText(m_query.lastError()));
    return false;
}

QVariant QueryCursor::value(int column) const { return m_query.value(column); }

bool QueryCursor::isDecimalColumn(int column) const { return m_decimal.value(column); }

RowsCursor::RowsCursor(Rows rows) : m_rows(std::move(rows)) {}

int RowsCursor::columnCount() const { return int(m_rows.columns.size()); }

QString RowsCursor::columnName(int column) const { return m_rows.columns.value(column); }

bool RowsCursor::next()
{
    if (m_position + 1 >= m_rows.rows.size()) {
        m_position = m_rows.rows.size();
        return false;
    }
    ++m_position;
    return true;
}

QVariant RowsCursor::value(int column) const { return m_rows.value(m_position, column); }

bool RowsCursor::isDecimalColumn(int column) const
{
    for (const QVariantList &row : m_rows.rows) {
        if (column >= row.size())
            return false;
        const QVariant &v = row[column];
        if (!v.isNull())
            return v.typeId() == QMetaType::Double;
    }
    return false;
}

} // namespace platform::sql
