// Tax offices with the firm's assignment to them, the firm's addresses, users'
// rights and the log of VAT-register updates: what the function library's
// look-ups read.
#include "Migrations.h"

namespace server::schema {

namespace {

void createOffices(MigrationContext &m)
{
    m.create({"URZEDY",
              {id("ID_URZEDU"), varchar("NAZWA", 60), varchar("KOD_POCZTOWY", 10), varchar("MIEJSCOWOSC", 50),
               varchar("ULICA_LOKAL", 50), varchar("TYP_URZEDU", 4), varchar("TELEFON", 50), varchar("E_MAIL", 50),
               varchar("KOD_URZEDU", 4)}});

    m.create({"URZEDY_FIRMY",
              {id("ID_URZEDY_FIRMY"), integer("ID_FIRMY").notNull(), integer("ID_URZEDU").notNull(),
               varchar("TYP_URZEDU", 10), day("DATA_OD")},
              {},
              {{{"ID_FIRMY", "TYP_URZEDU", "DATA_OD"}}}});

    m.create({"ADRESY_FIRMY",
              {id("ID_ADRESY_FIRMY"), integer("ID_FIRMY").notNull(), varchar("TYP_ADRESU", 1), day("DATA_OD"),
               varchar("WOJEWODZTWO", 40), varchar("POWIAT", 40), varchar("GMINA", 40), varchar("ULICA", 40),
               varchar("NR_DOMU", 10), varchar("NR_LOKALU", 10), varchar("MIEJSCOWOSC", 40), varchar("KOD_POCZTOWY", 10),
               varchar("POCZTA", 40)},
              {},
              {{{"ID_FIRMY", "TYP_ADRESU", "DATA_OD"}}}});

    m.create({"UPRAWNIENIA_UZYTKOWNIKA",
              {integer("ID_UZYTKOWNIKA").notNull(), varchar("KOD_UPRAWNIENIA", 20).notNull()},
              {"ID_UZYTKOWNIKA", "KOD_UPRAWNIENIA"}});

    // One row per refresh of a VAT register for a month, for the question which
    // register a declaration is computed from.
    m.create({"VAT_AKTUALIZACJA",
              {id("ID_AKTUALIZACJI"), integer("ID_FIRMY").notNull(), varchar("TYP_REJESTRU", 1).notNull(),
               day("DATA_OKRESU").notNull(), day("DATA"), time("CZAS"), varchar("UZYTKOWNIK", 30)},
              {},
              {{{"ID_FIRMY", "TYP_REJESTRU", "DATA_OKRESU"}}}});
}

const MigrationRegistrar offices({302, QStringLiteral("Urzędy, urzędy firmy, adresy firmy, uprawnienia użytkowników, "
                                                      "aktualizacje rejestrów VAT"),
                                  createOffices});

} // namespace

} // namespace server::schema
