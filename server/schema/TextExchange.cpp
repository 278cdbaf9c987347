// The user card codes of ledger lines that the text exchange of documents
// writes out, and the view it reads them through.
#include "Migrations.h"

namespace server::schema {

namespace {

void createTextExchange(MigrationContext &m)
{
    m.create({"KARTOTEKA_UZYTKOWNIKA_DANE",
              {id("ID_KARTOTEKA_UZYTKOWNIKA_DANE"), integer("ID_POZ_DOK").notNull(), varchar("KOD_KARTOTEKI", 10),
               varchar("SYMBOL_KARTOTEKI", 10)},
              {},
              {{{"ID_POZ_DOK"}}},
              {{{"ID_POZ_DOK"}, "POZ_DOK", {"ID_POZ_DOK"}}}});
    m.exec(QStringLiteral("CREATE VIEW KARTOTEKA_UZYTKOWNIKA_DANE_VIEW AS "
                          "SELECT ID_POZ_DOK, KOD_KARTOTEKI, SYMBOL_KARTOTEKI FROM KARTOTEKA_UZYTKOWNIKA_DANE"));
}

const MigrationRegistrar textExchange({361, QStringLiteral("Kartoteki użytkownika pozycji dokumentów (eksport do plików tekstowych)"),
                                       createTextExchange});

} // namespace

} // namespace server::schema
