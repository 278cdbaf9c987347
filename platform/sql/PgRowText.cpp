/*
 * Reads column texts straight from the libpq result behind a QSqlQuery. attach() sorts the columns
 * by server type once per result, follow() notes which result and row are current, and text()
 * reads from there. The result stays the driver's property and may be replaced as the query
 * advances, so follow() has to run after each step before text() is asked. Wherever something does
 * not match, text() answers false and the caller takes the ordinary way.
 */
#include "PgRowText.h"

#include "Cursor.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

namespace platform::sql {

namespace {

// The library's own pointer inside a driver handle, known by either name of its type.
template <typename T> T *pointerIn(const QVariant &handle, const char *structName, const char *typedefName)
{
    if (!handle.isValid() || (qstrcmp(handle.typeName(), structName) != 0 && qstrcmp(handle.typeName(), typedefName) != 0))
        return nullptr;
    return *static_cast<T *const *>(handle.constData());
}

PGresult *resultOf(const QSqlQuery &query)
{
    return query.result() ? pointerIn<PGresult>(query.result()->handle(), "pg_result*", "PGresult*") : nullptr;
}

PGconn *connectionOf(const QSqlQuery &query)
{
    return query.driver() ? pointerIn<PGconn>(query.driver()->handle(), "pg_conn*", "PGconn*") : nullptr;
}

} // namespace

void PgRowText::attach(const QSqlQuery &query)
{
    m_kinds.clear();
    m_result = nullptr;
    PGconn *connection = connectionOf(query);
    PGresult *result = resultOf(query);
    const char *encoding = connection ? pg_encoding_to_char(PQclientEncoding(connection)) : nullptr;
    // text() decodes the bytes as UTF-8, so a connection with another client encoding is left with
    // no kinds, which makes follow() stop early and text() refuse each column.
    if (!result || !encoding || qstrcmp(encoding, "UTF8") != 0)
        return;
    const int count = PQnfields(result);
    if (count != query.record().count())
        return;
    m_kinds.reserve(count);
    for (int i = 0; i < count; ++i) {
        // These are the server's fixed type ids of built-in types. A type not listed, such as a
        // date or boolean, becomes Other and is left to the driver's conversion.
        switch (PQftype(result, i)) {
        case 20: // int8
        case 21: // int2
        case 23: // int4
        case 25: // text
        case 1042: // char(n)
        case 1043: // varchar
            m_kinds << Plain;
            break;
        case 1700:
            m_kinds << Numeric;
            break;
        default:
            m_kinds << Other;
        }
    }
}

void PgRowText::follow(const QSqlQuery &query)
{
    // Dropped first, so that an early return leaves text() refusing instead of reading the
    // previous row.
    m_result = nullptr;
    if (m_kinds.isEmpty() || !query.isValid())
        return;
    PGresult *result = resultOf(query);
    // A forward-only query holds one row per result, a whole one its current row.
    const int row = query.isForwardOnly() ? 0 : query.at();
    // The row and column count are checked against this very result, because text() hands both
    // indexes to libpq.
    if (result && row >= 0 && row < PQntuples(result) && PQnfields(result) == m_kinds.size()) {
        m_result = result;
        m_row = row;
    }
}

bool PgRowText::text(int column, QString *text) const
{
    if (!m_result || column < 0 || column >= m_kinds.size() || m_kinds[column] == Other)
        return false;
    auto *result = static_cast<PGresult *>(const_cast<void *>(m_result));
    if (PQgetisnull(result, m_row, column)) {
        // NULL counts as read: the text is emptied and the answer is true, so the caller does not
        // ask the driver again.
        text->clear();
        return true;
    }
    *text = QString::fromUtf8(PQgetvalue(result, m_row, column), PQgetlength(result, m_row, column));
    // The server pads NUMERIC to the column's scale, sending 5 in a NUMERIC(10,2) as "5.00".
    if (m_kinds[column] == Numeric)
        *text = trimDecimalZeros(std::move(*text));
    return true;
}

} // namespace platform::sql
