// The firm's register of fixed assets, as far as the ledger reads it: the
// cards an account's analytic part can name and the text exports list.
#include "Migrations.h"

namespace server::schema {

namespace {

void createFixedAssets(MigrationContext &m)
{
    m.create({"MAJATEK",
              {id("ID_MAJATEK"), integer("ID_FIRMY").notNull(), varchar("NRINWENT", 40), smallint("TYP"),
               varchar("NAZWA", 100), day("DPRZYJ"), day("DZAKUP")},
              {},
              {{{"ID_FIRMY", "NRINWENT"}}}});
}

const MigrationRegistrar fixedAssets({620, QStringLiteral("Rejestr majątku trwałego"), createFixedAssets});

} // namespace

} // namespace server::schema
