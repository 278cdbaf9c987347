// The tax payment transfers that the settlements library prepares for a stored return.
#include "Migrations.h"

namespace server::schema {

namespace {

void createTaxTransfers(MigrationContext &m)
{
    m.create({"PRZELEW",
              {id("ID_PRZELEWU"), integer("ID_FIRMY").notNull(), integer("ID_DEKLARACJE_NAG").notNull(), integer("ID_URZEDU"),
               amount("KWOTA").defaultTo("0"), day("DATA").defaultTo("0"), varchar("TYTUL", 140).defaultTo("''")},
              {},
              {{{"ID_FIRMY", "ID_DEKLARACJE_NAG"}}}});
}

const MigrationRegistrar taxTransfers({561, QStringLiteral("Przelewy podatku do deklaracji"), createTaxTransfers});

} // namespace

} // namespace server::schema
