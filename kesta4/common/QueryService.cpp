/*
 * Runs a select and hands the outcome back as a value: query() wraps the rows, or catches the
 * driver's error and keeps its text, so a failed statement reaches the caller through failed() and
 * not as a SqlError.
 */
#include "QueryService.h"

namespace kesta4 {

QueryAnswer QueryAnswer::of(platform::sql::Rows rows)
{
    QueryAnswer answer;
    answer.m_rows = std::move(rows);
    return answer;
}

QueryAnswer QueryAnswer::failure(QString driverText)
{
    QueryAnswer answer;
    answer.m_failed = true;
    answer.m_error = std::move(driverText);
    return answer;
}

QString QueryAnswer::text(int column, qsizetype row) const
{
    const QVariant v = value(column, row);
    return v.isNull() ? QString() : v.toString();
}

platform::text::Decimal QueryAnswer::decimal(int column, qsizetype row) const
{
    // A null never reaches fromVariant(); it gives a default Decimal.
    const QVariant v = value(column, row);
    return v.isNull() ? platform::text::Decimal() : platform::text::Decimal::fromVariant(v);
}

QueryAnswer query(platform::sql::Database &db, const QString &sql, const QVariantList &values)
{
    // Exceptions of another type pass on to the caller.
    try {
        return QueryAnswer::of(db.select(sql, values));
    } catch (const platform::sql::SqlError &e) {
        return QueryAnswer::failure(e.text());
    }
}

} // namespace kesta4
