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

} // namespace

const MigrationRegistrar procedureStore({220, QStringLiteral("Procedury w języku poleceń serwera"), createProcedureStore});

} // namespace server::schema
