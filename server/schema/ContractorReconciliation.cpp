// The reconciliation of a transaction's contractors with the ledger's: one
// row per staged contractor with its proposed match and status, and the
// accepted matches each data source remembers by the contractor's code.
#include "Migrations.h"

namespace server::schema {

namespace {

void createReconciliation(MigrationContext &m)
{
    m.create({"QJ_UZG_KH",
              {id("ID_UZG"), integer("ID_TRANSAKCJI").notNull(), integer("ID_NOX").notNull(), integer("ID_TLV"),
               smallint("STATUS").notNull().defaultTo("1")},
              {},
              {{{"ID_TRANSAKCJI", "ID_NOX"}, true}},
              {{{"ID_TRANSAKCJI"}, "TRANSAKCJA", {"ID_TRANSAKCJI"}}, {{"ID_NOX"}, "QJ_KONTRAHENT", {"ID_KONTRAHENTA"}}}});
    m.create({"QJ_MAP_KH",
              {integer("ID_QJ_ZRDANYCH").notNull(), integer("KOD_KH").notNull(), integer("ID_KHTELVO").notNull(),
               smallint("STATUS").notNull()},
              {"ID_QJ_ZRDANYCH", "KOD_KH"},
              {},
              {{{"ID_QJ_ZRDANYCH"}, "QJ_ZRDANYCH", {"ID_QJ_ZRDANYCH"}}}});
}

const MigrationRegistrar reconciliation({350, QStringLiteral("Uzgodnienie kontrahentów transakcji i zapamiętane skojarzenia źródeł"),
                                         createReconciliation});

} // namespace

} // namespace server::schema
