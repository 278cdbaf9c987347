/*
 * Reduces tax numbers to a comparison key, in memory or as an SQL expression for the database to
 * evaluate.
 */
#include "Nip.h"

namespace platform::text {

QString normalisedNip(const QString &nip)
{
    QString key;
    key.reserve(nip.size());
    for (const QChar c : nip) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
            key += c;
        else if (u >= 'a' && u <= 'z')
            key += QChar(u - 'a' + 'A');
    }
    return key;
}

QString normalisedNipSql(const QString &expression) { return QStringLiteral("ZQ_NIP_KLUCZ(%1)").arg(expression); }

QString contractorNipSql(const QString &alias)
{
    // NULLIF turns an empty NIPL into NULL so that COALESCE moves on to NIP; with both NULL the
    // key is taken of an empty text.
    return normalisedNipSql(QStringLiteral("COALESCE(NULLIF(%1NIPL, ''), %1NIP, '')").arg(alias));
}

} // namespace platform::text
