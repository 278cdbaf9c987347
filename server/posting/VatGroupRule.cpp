#include "VatGroupRule.h"

namespace server::posting {

QString vatGroupRuleSql(const QString &registerType, const QString &rate, const QString &period)
{
    // One pass of arg(): the expressions may hold "%" of their own. MIN, not
    // ORDER BY: SQLite takes no outer column in a subquery's ORDER BY.
    return QStringLiteral("COALESCE((SELECT MIN(G.ID_GRUPY) FROM VAT_GRUPY G WHERE G.TYP = %1 AND G.ID_GRUPY < 100 AND %3 <= %4 "
                          "AND G.ID_STAWKI = %2), "
                          "(SELECT MIN(G.ID_GRUPY) FROM VAT_GRUPY G WHERE G.TYP = %1 "
                          "AND CASE WHEN G.ID_GRUPY >= 100 THEN 1 ELSE 0 END = CASE WHEN %3 > %4 THEN 1 ELSE 0 END "
                          "AND COALESCE(G.ID_STAWKI, 0) IN (0, %2)))")
        .arg(registerType, rate, period, QString::number(kVatGroupEraAfter));
}

} // namespace server::posting
