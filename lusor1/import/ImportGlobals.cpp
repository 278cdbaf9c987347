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

double plannerCount(platform::sql::Database &db, const QString &table)
{
    if (db.isPostgres())
        return db.scalar(QStringLiteral("SELECT RELTUPLES FROM PG_CLASS WHERE OID = CAST(? AS REGCLASS)"), {table}).toDouble();
    // SQLite keeps no statistics table until its first count.
    if (!db.tableExists(QStringLiteral("SQLITE_STAT1")))
        return -1;
    const QVariant counted = db.scalar(QStringLiteral("SELECT MAX(CAST(STAT AS INTEGER)) FROM SQLITE_STAT1 WHERE UPPER(TBL) = UPPER(?)"), {table});
    return counted.isNull() ? -1 : counted.toDouble();
}

void refreshUndercountedStatistics(platform::sql::Database &db, const QString &probe, qint64 rows, const QStringList &tables)
{
    try {
        if (plannerCount(db, probe) >= double(rows))
            return;
        // In a transaction the refresh reads samples only, without a vacuum;
        // a tenth of the server's usual sample tells the planner a table's
        // size and spread at a tenth of the cost.
        platform::sql::Transaction refresh(db);
        if (db.isPostgres()) {
            // A table another run is refreshing or vacuuming is left to it.
            db.exec(QStringLiteral("SET LOCAL default_statistics_target = 10"));
            db.exec(QStringLiteral("ANALYZE (SKIP_LOCKED) ") + tables.join(QStringLiteral(", ")));
        } else {
            db.refreshStatistics(tables);
        }
        refresh.commit();
    } catch (const platform::sql::SqlError &) {
    }
}

} // namespace lusor1
