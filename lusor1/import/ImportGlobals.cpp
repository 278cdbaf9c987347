/*
 * Holds the values the document import shares library-wide and refreshes the planner's row counts
 * of the staging tables, swallowing SQL errors so that a failed refresh does not stop the import
 * around it.
 */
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

double plannerCount(platform::sql::Database &db, const QString &table) { return db.plannerCount(table); }

void refreshUndercountedStatistics(platform::sql::Database &db, const QString &probe, qint64 rows, const QStringList &tables)
{
    try {
        // A table never counted gives a negative number, which is below any real row count, so it
        // is refreshed as well.
        if (plannerCount(db, probe) < double(rows))
            db.countAgain(tables);
    } catch (const platform::sql::SqlError &) {
    }
}

} // namespace lusor1
