// The texts of the procedures written in the server's statement language.
#include "Migrations.h"

namespace server::schema {

namespace {

void createProcedureStore(MigrationContext &m)
{
    // NAZWA in capitals: a call finds its procedure in any case.
    m.create({"ZQ_PROCEDURA",
              {varchar("NAZWA", 128).notNull(), integer("ID_SCHEMATU"), text("TEKST").notNull(), varchar("ZMIENIONO", 30)},
              {"NAZWA"},
              {{{"ID_SCHEMATU"}}}});
}

// The PostgreSQL functions of procedures that earlier versions made carry
// no mark of the text they were made from (one was made from whatever text a
// row held under a stamp any user may write): each goes, and is made again
// from a checked text when its procedure next runs.
void dropUnmarkedProcedureFunctions(MigrationContext &m)
{
    if (m.engine() != Engine::PostgreSQL)
        return;
    const auto rows = m.db().select(QStringLiteral(
        "SELECT CAST(CAST(P.OID AS REGPROCEDURE) AS TEXT) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
        "WHERE N.NSPNAME = CURRENT_SCHEMA() AND (P.PRONAME LIKE 'zq!_pl!_%' ESCAPE '!' OR P.PRONAME LIKE 'zq!_pr!_%' ESCAPE '!' "
        "OR P.PRONAME LIKE 'zq!_ps!_%' ESCAPE '!')"));
    for (const auto &row : rows.rows)
        m.postgresOnly(QStringLiteral("DROP FUNCTION %1").arg(row.value(0).toString()));
}

} // namespace

const MigrationRegistrar procedureStore({220, QStringLiteral("Procedury w języku poleceń serwera"), createProcedureStore});
const MigrationRegistrar unmarkedProcedureFunctions({970, QStringLiteral("Funkcje procedur bez znaku ich tekstu usunięte"),
                                                     dropUnmarkedProcedureFunctions});

} // namespace server::schema
