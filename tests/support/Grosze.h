#pragma once

#include "platform/sql/Database.h"

#include <QStringList>

namespace testsupport {

// The amounts an SQLite database holds beside whole grosze: the values of its
// NUMERIC(p,2) columns stored as floating-point numbers other than the one
// nearest their grosze ("TABLE.COLUMN: 5350.2000000000007"). PostgreSQL's
// NUMERIC(p,2) rounds every value it stores, so it holds none.
inline QStringList amountsBesideGrosze(platform::sql::Database &db)
{
    QStringList found;
    if (!db.isSqlite())
        return found;
    for (const auto &table : db.select(QStringLiteral("SELECT NAME FROM SQLITE_MASTER WHERE TYPE = 'table' ORDER BY NAME")).rows) {
        const QString name = table[0].toString();
        for (const auto &column : db.select(QStringLiteral("SELECT NAME FROM PRAGMA_TABLE_INFO(?) WHERE TYPE LIKE 'NUMERIC(%,2)'"), {name}).rows) {
            const QString amount = column[0].toString();
            for (const auto &row : db.select(QStringLiteral("SELECT %2 FROM %1 WHERE TYPEOF(%2) = 'real'").arg(name, amount)).rows) {
                const double value = row[0].toDouble();
                if (QString::number(value, 'f', 2).toDouble() != value)
                    found << QStringLiteral("%1.%2: %3").arg(name, amount, QString::number(value, 'g', 17));
            }
        }
    }
    return found;
}

} // namespace testsupport
