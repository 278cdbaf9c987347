#pragma once

#include <QList>
#include <QString>

namespace platform::sql {

// "{1,2,3}": whole numbers bound as one value that PostgreSQL reads as an
// array (CAST(? AS BIGINT[])), at a fraction of what as many places cost.
inline QString integerArray(const QList<qint64> &values)
{
    QString text = QStringLiteral("{");
    for (const qint64 value : values) {
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += QString::number(value);
    }
    return text + QLatin1Char('}');
}

} // namespace platform::sql
