// The definitions by which the settlements product reads an electronic bank
// statement into an import batch: the separator of the file's fields, the
// bank account and the account its counter-entries go to, and the ledger's
// document type and journal of the statement. Row 1 comes with the database.
#include "Migrations.h"

namespace server::schema {

namespace {

void createStatementDefinitions(MigrationContext &m)
{
    m.create({"MC_IMPORT_DEF_NAG",
              {id("ID_MC_IMPORT_DEF_NAG"), varchar("NAZWA", 50).notNull(), varchar("SEPARATOR", 1), varchar("KONTO_BANKU", 50),
               varchar("KONTO_PRZECIWSTAWNE", 50), varchar("KOD_TYPU_DOK", 20), varchar("KOD_PACZKI", 20)},
              {},
              {}});
    m.db().exec(QStringLiteral("INSERT INTO MC_IMPORT_DEF_NAG (NAZWA, SEPARATOR, KONTO_BANKU, KONTO_PRZECIWSTAWNE, KOD_TYPU_DOK, KOD_PACZKI) "
                               "VALUES ('Elixir', ',', '130', '201', 'WB', 'BAN')"));
}

const MigrationRegistrar statementDefinitions({230, QStringLiteral("Definicje importu wyciągów bankowych"), createStatementDefinitions});

} // namespace

} // namespace server::schema
