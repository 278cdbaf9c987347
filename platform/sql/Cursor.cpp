#include "Cursor.h"

#include "SqlError.h"
#include "TypedSql.h"

#include <QSqlError>

#include <QSqlField>
#include <QSqlRecord>

namespace platform::sql {

QString trimDecimalZeros(QString text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return text;
    qsizetype end = text.size();
    while (end > point + 1 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    if (end == point + 1)
        --end;
    text.truncate(end);
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString valueText(const QVariant &value, bool decimalColumn)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // SQLite's own text of a REAL: 15 significant digits, no trailing zeros.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QString:
        return decimalColumn ? trimDecimalZeros(value.toString()) : value.toString();
    default:
        return value.toString();
    }
}

QString Cursor::text(int column) const { return valueText(value(column), isDecimalColumn(column)); }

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
    m_rowText.attach(m_query);
}

int QueryCursor::columnCount() const { return m_record.count(); }

QString QueryCursor::columnName(int column) const { return m_record.fieldName(column); }

bool QueryCursor::next()
{
    const bool row = m_query.next();
    m_rowText.follow(m_query);
    if (row)
        return true;
    // A row that fails to step must not read as the end of the rows.
    if (m_query.lastError().isValid())
        throw queryFailure(m_query);
    return false;
}

QVariant QueryCursor::value(int column) const { return m_query.value(column); }

bool QueryCursor::isDecimalColumn(int column) const { return m_decimal.value(column); }

QString QueryCursor::text(int column) const
{
    QString text;
    if (m_rowText.text(column, &text))
        return text;
    // Read straight, not through the virtual calls of Cursor::text: a result
    // view asks for every column of every row.
    return valueText(m_query.value(column), m_decimal.value(column));
}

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
