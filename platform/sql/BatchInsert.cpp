/*
 * Buffers rows as one flat list of bound values and sends them as multi-row INSERTs. add()
 * collects and calls write() when a group fills; flush() sends the remainder. The destructor
 * writes nothing, so the caller must finish with flush().
 */
#include "BatchInsert.h"

#include "RowStatement.h"

#include <QCoreApplication>

#include <utility>

namespace platform::sql {

namespace {
// SQLite takes at most 32766 bound values in one statement, PostgreSQL 65535.
constexpr int kMaxValues = 30000;
} // namespace

// The limit is per statement, so wide tables get smaller groups: 400 columns allow 30000 / 400 =
// 75 rows, even if 100 were asked for. m_columns must be declared before m_rowsPerStatement, which
// reads its size.
BatchInsert::BatchInsert(Database &db, QString table, QStringList columns, int rowsPerStatement)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)),
      m_rowsPerStatement(qBound(1, rowsPerStatement, qMax(1, kMaxValues / int(qMax<qsizetype>(1, m_columns.size())))))
{
    m_values.reserve(m_rowsPerStatement * m_columns.size());
}

BatchInsert::~BatchInsert() = default;

QString BatchInsert::statement(int rows) const
{
    const QString one = QLatin1Char('(') + placeholders(m_columns.size()) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

void BatchInsert::add(const QVariantList &row)
{
    // A short row would shift every later value of the group by a column.
    if (row.size() != m_columns.size())
        throw SqlError(QCoreApplication::translate("sql", "Wiersz dla tabeli %1 ma wartości: %2, a kolumn: %3.")
                           .arg(m_table)
                           .arg(row.size())
                           .arg(m_columns.size()));
    m_values.append(row);
    if (++m_rows == m_rowsPerStatement)
        write(m_rows);
}

void BatchInsert::flush()
{
    if (m_rows > 0)
        write(m_rows);
}

void BatchInsert::write(int rows)
{
    // Emptied before the database call: if that throws, a later flush() does not send these rows
    // again.
    const QVariantList values = std::exchange(m_values, {});
    m_values.reserve(values.size());
    m_rows = 0;
    if (rows < m_rowsPerStatement) {
        m_db.exec(statement(rows), values); // the last, shorter group runs once
        return;
    }
    // Full groups share one text, so it is built once; 250 rows at 100 use it twice, then exec()
    // takes 50.
    if (m_full.isEmpty())
        m_full = statement(rows);
    m_db.rowStatement(m_full).run(values);
}

} // namespace platform::sql
