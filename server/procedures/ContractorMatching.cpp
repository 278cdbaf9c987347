#include "ContractorMatching.h"

namespace server {

namespace {

// The SQL form of normalisedNip for the usual separators.
const QString kLedgerNip =
    QStringLiteral("UPPER(REPLACE(REPLACE(REPLACE(COALESCE(NULLIF(K.NIPL, ''), K.NIP, ''), '-', ''), ' ', ''), '.', ''))");

LedgerContractorMatch firstMatch(const platform::sql::Rows &rows, bool confirmed)
{
    LedgerContractorMatch match;
    if (rows.isEmpty() || rows.value(0, 0).isNull())
        return match;
    match.id = rows.value(0, 0).toLongLong();
    match.code = rows.value(0, 1).toLongLong();
    match.confirmed = confirmed;
    return match;
}

} // namespace

QString normalisedNip(const QString &nip)
{
    QString key;
    for (const QChar c : nip)
        if (c.isLetterOrNumber())
            key += c.toUpper();
    return key;
}

LedgerContractorMatch matchLedgerContractor(platform::sql::Database &db, qint64 firm, qint64 source, const QVariant &sourceCode,
                                            const QString &nip, const QString &name, const QString &fullName)
{
    if (!sourceCode.isNull()) {
        const LedgerContractorMatch confirmed =
            firstMatch(db.select(QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA FROM QJ_MAP_KH M "
                                                "JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = M.ID_KHTELVO "
                                                "WHERE M.ID_QJ_ZRDANYCH = ? AND M.KOD_KH = ? AND K.ID_FIRMY = ?"),
                                 {source, sourceCode, firm}),
                       true);
        if (confirmed.found())
            return confirmed;
    }
    const QString key = normalisedNip(nip);
    if (!key.isEmpty())
        return firstMatch(db.select(QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA FROM KONTRAHENT K WHERE K.ID_FIRMY = ? "
                                                   "AND (K.NIPL = ? OR %1 = ?) ORDER BY K.KOD_KONTRAHENTA LIMIT 1")
                                        .arg(kLedgerNip),
                                    {firm, key, key}),
                          false);
    const QString shortName = name.trimmed();
    const QString longName = fullName.trimmed();
    if (shortName.isEmpty() && longName.isEmpty())
        return {};
    return firstMatch(db.select(QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA FROM KONTRAHENT K WHERE K.ID_FIRMY = ? "
                                               "AND ((? <> '' AND (UPPER(TRIM(K.NAZWA)) = UPPER(?) OR UPPER(TRIM(K.NAZWA_PELNA)) = UPPER(?))) "
                                               "OR (? <> '' AND (UPPER(TRIM(K.NAZWA_PELNA)) = UPPER(?) OR UPPER(TRIM(K.NAZWA)) = UPPER(?)))) "
                                               "ORDER BY K.KOD_KONTRAHENTA LIMIT 1"),
                                {firm, shortName, shortName, shortName, longName, longName, longName}),
                      false);
}

} // namespace server
