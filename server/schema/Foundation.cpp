// Firms, users, fiscal years, server messages, row marks, company parameters
// and the activity log: what sign-in and the shared services stand on.
#include "Migrations.h"

namespace server::schema {

namespace {

// Creates the base tables in one step, tied together mostly by plain id columns. The only foreign
// key runs from fiscal periods to their year, so the database itself does not check the firm or
// user numbers held in the other tables. Where a row must not repeat, a composite primary key or a
// unique index enforces it.
void createFoundation(MigrationContext &m)
{
    m.create({"FIRMA",
              {id("ID_FIRMY"), varchar("NAZWA", 50), varchar("NAZWA_PELNA", 200),
               varchar("NIP", 13), varchar("REGON", 20),
               varchar("RODZAJ_PLATNIKA", 30), varchar("STRUKT_WL_FIRMY", 50),
               flag("KWARTALNY_VAT"), flag("MP"), flag("METODA_KASOWA"),
               flag("NOX"), flag("KORD2000"), flag("PELT")}});

    // Both closing columns default to 0, so a year inserted without them holds day number 0 rather
    // than null, while the start and end days stay null if left out. Neither index is unique, so a
    // firm can hold two years with the same ROK_OBROTOWY.
    m.create({"LATA_OBROTOWE",
              {id("ID_LATA_OBROT"), integer("ID_FIRMY").notNull(),
               varchar("ROK_OBROTOWY", 50), day("POCZATEK_ROKU"), day("KONIEC_ROKU"),
               day("DATA_ZAMKNIECIA").defaultTo("0"),
               day("ZAMKNIETY_OKRES").defaultTo("0"), flag("ZAMKNIETE_BO"),
               varchar("STATUS", 1)},
              {},
              {{{"ID_FIRMY", "ID_LATA_OBROT"}},
               {{"ID_FIRMY", "ROK_OBROTOWY"}}}});

    // A period number is unique only within its year: period 1 can exist under every year. The
    // year's row must be inserted before its periods.
    m.create({"OKRESY_OBROTOWE",
              {integer("ID_LATA_OBROT").notNull(), integer("NR_OKRESU").notNull(),
               varchar("NAZWA", 50), day("DATA_OKRESU")},
              {"ID_LATA_OBROT", "NR_OKRESU"},
              {},
              {{{"ID_LATA_OBROT"}, "LATA_OBROTOWE", {"ID_LATA_OBROT"}}}});

    m.create({"UZYTKOWNIK_XV",
              {id("ID_UZYTKOWNIKA"), varchar("IDENTYFIKATOR", 30).notNull(),
               varchar("NAZWA", 100), varchar("HASLO_SKROT", 128),
               flag("CZY_AKTYWNY").defaultTo("1")},
              {},
              {{{"IDENTYFIKATOR"}, true}}});

    // The key covers the whole row, so a mark either exists or does not, and setting the same one
    // twice fails. OPIS_ELEMENTU belongs to the key and cannot be null, hence its default.
    m.create({"ZAZNACZENIE",
              {integer("ID_UZYTKOWNIKA").notNull(), integer("ID_BROWSERA").notNull(),
               bigint("ID_ELEMENTU").notNull(),
               varchar("OPIS_ELEMENTU", 20).notNull().defaultTo("''")},
              {"ID_UZYTKOWNIKA", "ID_BROWSERA", "ID_ELEMENTU",
               "OPIS_ELEMENTU"}});

    QList<Column> messageColumns{id("ID_KOMUNIKATU"), integer("ID_UZYTKOWNIKA"),
                                 varchar("KONTEKST", 20)};
    for (int i = 1; i <= 5; ++i)
        messageColumns << varchar(QStringLiteral("TEKST%1").arg(i), 1000);
    // TEKST6 is narrower than its neighbours, 255 characters against 1000, so it is added outside
    // the loop.
    messageColumns << varchar("TEKST6", 255) << varchar("TEKST7", 1000)
                   << integer("ID_ZASOBU");
    // The index ends in the message's key, so the messages of one user, context and resource can
    // be read from it in key order.
    m.create({"KOMUNIKAT",
              messageColumns,
              {},
              {{{"ID_UZYTKOWNIKA", "KONTEKST", "ID_ZASOBU",
                 "ID_KOMUNIKATU"}}}});

    m.create({"XV_PARAM_GRUPY",
              {varchar("KOD_GRUPY", 6).notNull(), varchar("NAZWA_GRUPY", 60),
               integer("POZIOM"), varchar("KOD_TREE", 30)},
              {"KOD_GRUPY"}});
    // KOD_GRUPY has the same width as the group's key but no foreign key, so a definition may name
    // a group that has no row.
    m.create({"XV_PARAM_DEFINICJE",
              {varchar("KOD_PARAM", 30).notNull(), varchar("NAZWA_PARAM", 60),
               varchar("KONTROLKA", 1), varchar("MASKA", 10),
               varchar("DOST_WARTOSCI", 500), varchar("DOM_WARTOSC", 100),
               varchar("OPIS", 2047), varchar("KOD_GRUPY", 6)},
              {"KOD_PARAM"},
              {{{"KOD_GRUPY"}}}});
    // One value per firm and parameter; changing it means updating the row, as a second insert
    // breaks the key.
    m.create({"XV_PARAM_WARTOSCI",
              {integer("ID_FIRMY").notNull(), varchar("KOD_PARAM", 30).notNull(),
               varchar("WARTOSC", 255)},
              {"ID_FIRMY", "KOD_PARAM"}});

    // Firm, year and user may all be null, so an entry can be written without them. No foreign key
    // ties an entry to its object, so deleting the object leaves the entry in place.
    m.create({"LOG_OPERACJI",
              {id("ID_LOG"), integer("ID_FIRMY"), integer("ID_LATA_OBROT"),
               integer("ID_UZYTKOWNIKA"), day("DATA"), time("CZAS"),
               integer("ID_OBIEKTU"), varchar("AKCJA", 1),
               varchar("KATEGORIA", 10), varchar("OPIS", 500)},
              {},
              {{{"ID_FIRMY", "ID_OBIEKTU"}}}});
}

const MigrationRegistrar foundation({1, QStringLiteral("Firmy, użytkownicy, lata obrotowe, komunikaty, zaznaczenia, "
                                                       "parametry firmy, dziennik operacji"),
                                     createFoundation});

} // namespace

} // namespace server::schema
