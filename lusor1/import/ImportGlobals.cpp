#include "ImportGlobals.h"

#include "platform/files/ExchangeFile.h"
#include "platform/sql/Database.h"

namespace lusor1 {

int GLO_ID_SCHEMATU = 0;
QString GLO_NAZWA_TRANSAKCJI;
int GLO_TRYB_UPROSZCZONY = 0;
int GLO_ID_DEFINICJI_PRZELEWOW = 0;
QString GLO_HASLO_PLIKU_WYMIANY = platform::files::defaultExchangePassword();

void refreshStagingStatistics(platform::sql::Database &db, const QStringList &moreTables)
{
    try {
        db.refreshStatistics(QStringList{QStringLiteral("QJ_NAG_DOK"), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT")}
                             + moreTables);
    } catch (const platform::sql::SqlError &) {
    }
}

} // namespace lusor1
