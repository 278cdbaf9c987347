#include "VatGroupRule.h"

#include <limits>

namespace server::posting {

QString vatGroupRuleSql(const QString &registerType, const QString &rate, const QString &period)
{
    // One pass of arg(): the expressions may hold "%" of their own. MIN, not
    // ORDER BY: SQLite takes no outer column in a subquery's ORDER BY. The
    // period's set is a range of keys, so that a row's lookup reads from the
    // set's first group on instead of the whole dictionary.
    return QStringLiteral("COALESCE((SELECT MIN(G.ID_GRUPY) FROM VAT_GRUPY G WHERE G.TYP = %1 AND G.ID_GRUPY < 100 AND %3 <= %4 "
                          "AND G.ID_STAWKI = %2), "
                          "(SELECT MIN(G.ID_GRUPY) FROM VAT_GRUPY G WHERE G.TYP = %1 "
                          "AND G.ID_GRUPY >= CASE WHEN %3 > %4 THEN 100 ELSE %5 END "
                          "AND G.ID_GRUPY <= CASE WHEN %3 > %4 THEN %6 ELSE 99 END "
                          "AND COALESCE(G.ID_STAWKI, 0) IN (0, %2)))")
        .arg(registerType, rate, period, QString::number(kVatGroupEraAfter), QString::number(std::numeric_limits<qint64>::min()),
             QString::number(std::numeric_limits<qint64>::max()));
}

} // namespace server::posting
