#include "RowStatement.h"

#include "SqlLexer.h"
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace platform::sql {

RowStatement::RowStatement(Database &db, QString sql) : m_db(db), m_sql(std::move(sql)), m_sqlite(db.sqliteHandle()) {}

RowStatement::~RowStatement() = default;

QVariant RowStatement::run(const QVariant *values, qsizetype count)
{
    if (!m_sqlite) {
        if (m_places < 0) {
            // Qt's driver keeps a value bound to a place from run to run.
            const SqlScan scan = scanSql(m_sql);
            m_places = std::count_if(scan.tokens.begin(), scan.tokens.end(), [&](const SqlToken &t) {
                return t.kind == SqlToken::Parameter && m_sql[t.start] == QLatin1Char('?');
            });
        }
        checkValueCount(m_places, count);
        QSqlQuery &query = m_db.prepared(m_sql);
        for (qsizetype i = 0; i < count; ++i)
            query.bindValue(int(i), values[i]);
        execPrepared(query);
        QVariant first;
        if (query.isSelect() && query.next())
            first = query.value(0);
        query.finish();
        return first;
    }
    // Inside a unit of work SQLite is out of autocommit unless it ended the unit itself.
    if (sqlite3_get_autocommit(static_cast<sqlite3 *>(m_sqlite)))
        m_db.refuseLostUnit();
    if (!m_statement)
        m_statement = std::make_unique<SqliteStatement>(m_sqlite, m_sql);
    // An INSERT makes all its changes at the first step, RETURNING or not.
    m_statement->run(values, count);
    QVariant first;
    if (m_statement->next())
        first = m_statement->value(0);
    m_statement->finish();
    return first;
}

} // namespace platform::sql
