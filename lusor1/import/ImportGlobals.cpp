#include "ImportGlobals.h"

#include "platform/files/ExchangeFile.h"
#include "platform/sql/Database.h"

namespace lusor1 {

int GLO_ID_SCHEMATU = 0;
QString GLO_NAZWA_TRANSAKCJI;
int GLO_TRYB_UPROSZCZONY = 0;
int GLO_ID_DEFINICJI_PRZELEWOW = 0;
QString GLO_HASLO_PLIKU_WYMIANY = platform::files::defaultExchangePassword();

QStringList stagedDocumentTables() { return {QStringLiteral("QJ_NAG_DOK"), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT")}; }

void refreshStagingStatistics(platform::sql::Database &db, const QStringList &moreTables)
{
    try {
        db.refreshStatistics(stagedDocumentTables() + moreTables);
    } catch (const platform::sql::SqlError &) {
    }
}

void refreshUndercountedStatistics(platform::sql::Database &db, const QString &probe, qint64 written, const QStringList &tables)
{
    if (!db.isPostgres())
        return;
    try {
        const double counted =
            db.scalar(QStringLiteral("SELECT RELTUPLES FROM PG_CLASS WHERE OID = CAST(? AS REGCLASS)"), {probe}).toDouble();
        if (counted >= double(written))
            return;
        // In a transaction the refresh reads samples only, without a vacuum.
        platform::sql::Transaction refresh(db);
        db.refreshStatistics(tables);
        refresh.commit();
    } catch (const platform::sql::SqlError &) {
    }
}

} // namespace lusor1
