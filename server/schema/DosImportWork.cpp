// The work tables of the import of the DOS-era interface files: the posting
// lines and register rows of each user's last run (kept apart by the user's
// number), and per firm every VAT combination met so far with the VAT group
// the user gave it. The four features of a combination are kept whole (10
// characters each): shorter columns would merge distinct combinations.
#include "Migrations.h"

namespace server::schema {

namespace {

void createDosImportWork(MigrationContext &m)
{
    m.create({"LUSORDOS_POZDOK_SQL",
              {id("ID_REKORDU"), integer("UCHWYT"), integer("ID_UZYT_NR"), integer("F_NUM_DEK"), varchar("F_KON_WN", 50),
               amount("F_SUM_WN").defaultTo("0"), varchar("F_KON_MA", 50), amount("F_SUM_MA").defaultTo("0"),
               varchar("F_OPI_DEK", 50), varchar("F_R_DOK", 20), varchar("F_R_OPI", 50), day("F_R_DAT"),
               amount("F_W_SUM_WN").defaultTo("0"), amount("F_W_SUM_MA").defaultTo("0")},
              {},
              {{{"ID_UZYT_NR", "UCHWYT"}}}});

    m.create({"LUSORDOS_VAT_SQL",
              {id("ID_REKORDU"), integer("UCHWYT"), integer("ID_UZYT_NR"), varchar("RE_ZNA", 1), varchar("RE_KAR", 5),
               varchar("RE_WY1", 10), varchar("RE_WY2", 10), varchar("RE_WY3", 10), varchar("RE_WY4", 10),
               amount("RE_NET").defaultTo("0"), amount("RE_POD").defaultTo("0"), amount("RE_BRU").defaultTo("0"),
               varchar("RE_VAT", 5), numeric("RE_VA1", 7, 2), varchar("ZBIOR_ELEMENTOW", 100), varchar("OKRES", 10),
               integer("ID_STAWKI")},
              {},
              {{{"ID_UZYT_NR", "UCHWYT"}}}});

    // One row per firm and combination, also when two users import at once.
    m.create({"LUSORDOS_SCHEMAT_VAT",
              {id("ID_REKORDU"), integer("ID_FIRMY"), varchar("ZBIOR_ELEMENTOW", 100), integer("ID_STAWKI"),
               integer("ID_GRUPY").defaultTo("0"), varchar("TYP_REJESTRU", 1), varchar("CECHA1", 10), varchar("CECHA2", 10),
               varchar("CECHA3", 10), varchar("CECHA4", 10)},
              {},
              {{{"ID_FIRMY", "ZBIOR_ELEMENTOW"}, true}}});
}

const MigrationRegistrar dosImportWork({342, QStringLiteral("Tabele robocze importu plików programu w wersji DOS"),
                                        createDosImportWork});

} // namespace

} // namespace server::schema
