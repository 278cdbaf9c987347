// The ledger's dictionaries that posting schemas point at (document types,
// journals, the chart of accounts), the firm's warehouses, cash desks and bank
// accounts, the trade product's document types from which a source's type
// tree is built, the cost-centre dictionaries and the budget classification.
#include "Migrations.h"

namespace server::schema {

namespace {

// Runs as step 201, ahead of the ledger tables of step 300 that hold these ids. Within the step
// PACZKA and TYP_DOK precede PACZKA_TYPDOK, and MPK_SCHEMAT_NAG precedes MPK_SCHEMAT_POZ, because
// the later tables have foreign keys to the earlier ones.
void createLedgerDictionaries(MigrationContext &m)
{
    // There are two symbols, and the index covers SYM_TYP_DOK_UZ within a firm, not SYM_TYP_DOK. A
    // type inserted without CZY_AKTYWNY is active.
    m.create({"TYP_DOK",
              {id("ID_TYP_DOK"), integer("ID_FIRMY").notNull(), varchar("SYM_TYP_DOK", 6), varchar("SYM_TYP_DOK_UZ", 6),
               varchar("NAZ_TYP_DOK_UZ", 50), flag("CZY_AKTYWNY").defaultTo("1"), flag("CZY_KOREKTA"), flag("CZY_ZLOZONY"),
               varchar("ID_UZYT", 8), varchar("ID_RODZAJE_ROZRACH", 1), varchar("DOMYSLNY_OPIS", 50),
               varchar("DOMYSLNY_SLOWNIK", 10)},
              {},
              {{{"ID_FIRMY", "SYM_TYP_DOK_UZ"}, true}}});

    // A journal belongs to one firm and one year, so the same KOD_PACZKI in the next year is
    // another row with another ID_PACZKA. Code that moves to a new year has to look the id up
    // again and not carry it over.
    m.create({"PACZKA",
              {id("ID_PACZKA"), integer("ID_FIRMY").notNull(), integer("ID_LATA_OBROT").notNull(), varchar("KOD_PACZKI", 6),
               varchar("OPIS_PACZKI", 99), flag("CZY_AKTYWNA").defaultTo("1"), day("DATA"), varchar("ID_UZYT", 8)},
              {},
              {{{"ID_FIRMY", "ID_LATA_OBROT", "KOD_PACZKI"}, true}}});

    // Links journals to the document types, each pair at most once. ID_PACZKA leads the primary
    // key, so the key's own index also finds the rows of one journal; this is the case in which
    // step 910 drops a separate foreign key index. ID_TYP_DOK stands second and is not covered
    // that way.
    m.create({"PACZKA_TYPDOK",
              {integer("ID_PACZKA").notNull(), integer("ID_TYP_DOK").notNull()},
              {"ID_PACZKA", "ID_TYP_DOK"},
              {},
              {{{"ID_PACZKA"}, "PACZKA", {"ID_PACZKA"}}, {{"ID_TYP_DOK"}, "TYP_DOK", {"ID_TYP_DOK"}}}});

    // The year is part of the key, so account 201 has a separate row, with its own flags, in each
    // fiscal year.
    m.create({"KONTA_SYNT",
              {integer("ID_FIRMY").notNull(), integer("ID_LATA_OBROT").notNull(), smallint("NR_KONTA_SYN").notNull(),
               varchar("TYP_KONTA", 1), flag("CZY_ROZRACH"), flag("CZY_WIELOLETNIE"), flag("CZY_WALUTOWE"),
               flag("CZY_ZEROWE_SALDO"), flag("CZY_DWUSALDOWE"), flag("CZY_MPK"), flag("CZY_BLOKADA")},
              {"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA_SYN"}});

    // NR_KONTA is the full account number as text. Its 60 characters match KONTO_WN and KONTO_MA
    // in POZ_DOK and NR_KONTA in OBROTY_I_SALDA, so the widths have to change together. The index
    // on NR_KONTA_SYN finds the accounts under one synthetic account in a firm's year.
    m.create({"WARTOSCI_KONT",
              {integer("ID_FIRMY").notNull(), integer("ID_LATA_OBROT").notNull(), varchar("NR_KONTA", 60).notNull(),
               smallint("NR_KONTA_SYN"), integer("POZIOM_ANAL"), varchar("NAZWA_KONTA", 100), varchar("SYMBOL_KARTOTEKI", 10),
               integer("ID_KARTOTEKI"), flag("CZY_KONIEC"), flag("CZY_AKTYWNE").defaultTo("1")},
              {"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA"},
              {{{"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA_SYN"}}}});

    // The key is made with bigId(), unlike those of KASY_FIRMY and RACHUNEK_FIRMY, so a column
    // that stores a warehouse id needs the wide type as well.
    m.create({"MAGAZYN",
              {bigId("ID_MAGAZYNU"), integer("ID_FIRMY").notNull(), varchar("SYMBOL", 10), varchar("NAZWA", 50),
               varchar("WYROZNIK_SYNCHRONIZACJI", 20), varchar("LOKALIZACJA", 100)},
              {},
              {{{"ID_FIRMY"}}}});
    m.create({"KASY_FIRMY",
              {id("ID_KASY"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50)},
              {},
              {{{"ID_FIRMY"}}}});
    m.create({"RACHUNEK_FIRMY",
              {id("ID_RACHUNKU"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50), varchar("NUMER_RACHUNKU", 100)},
              {},
              {{{"ID_FIRMY"}}}});

    // This table and the two after it number their rows independently, so the same ID_TYPU can
    // occur in all three. An id stored elsewhere means something only together with the table it
    // came from.
    m.create({"TYP_DOKUMENTU_HANDLOWEGO",
              {id("ID_TYPU"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50), varchar("TYP_DOKUMENTU", 1),
               varchar("SYGNATURA", 5), integer("KOLEJNOSC"), flag("AKTYWNY").defaultTo("1")},
              {},
              {{{"ID_FIRMY"}}}});
    m.create({"TYP_DOKUMENTU_MAGAZYNOWEGO",
              {id("ID_TYPU"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50), varchar("RODZAJ", 20),
               varchar("SYGNATURA", 5), integer("KOLEJNOSC")},
              {},
              {{{"ID_FIRMY"}}}});
    m.create({"TYP_DOKUMENTU_FINANSOWEGO",
              {id("ID_TYPU"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50), varchar("RODZAJ_OPERACJI", 1),
               varchar("SYGNATURA", 5), varchar("KIERUNEK", 1)},
              {},
              {{{"ID_FIRMY"}}}});

    m.create({"MPK_SCHEMAT_NAG",
              {id("ID_MPK_SCHEMAT_NAG"), integer("ID_FIRMY").notNull(), varchar("NAZWA", 50)},
              {},
              {{{"ID_FIRMY", "NAZWA"}}}});
    // PROCENT takes values such as 33.33 or 100.00. The table does not compare the lines of one
    // header: three lines of 33.33 are stored as they are and add up to 99.99. Indicators left out
    // become 0 here, while MPK_DANE declares no default for them, so a comparison of the two has
    // to allow for 0 against null.
    m.create({"MPK_SCHEMAT_POZ",
              {id("ID_MPK_SCHEMAT_POZ"), integer("ID_MPK_SCHEMAT_NAG").notNull(), numeric("PROCENT", 5, 2),
               varchar("DRZEWO_ZBIOR_ID", 160), integer("WSKAZNIK_1_ID").defaultTo("0"), integer("WSKAZNIK_2_ID").defaultTo("0"),
               integer("WSKAZNIK_3_ID").defaultTo("0"), integer("WSKAZNIK_4_ID").defaultTo("0"),
               integer("WSKAZNIK_5_ID").defaultTo("0")},
              {},
              {},
              {{{"ID_MPK_SCHEMAT_NAG"}, "MPK_SCHEMAT_NAG", {"ID_MPK_SCHEMAT_NAG"}}}});
    // One table holds the entries of all indicators, told apart by NR_WSKAZNIKA, so a search by
    // KOD has to give that number too: the same code may appear under several.
    m.create({"MPK_SLOWNIK_WSKAZNIK",
              {bigId("ID_MPK_SLOWNIK_WSKAZNIK"), integer("ID_FIRMY").notNull(), integer("NR_WSKAZNIKA"), varchar("KOD", 30),
               varchar("NAZWA", 100)},
              {},
              {{{"ID_FIRMY", "NR_WSKAZNIKA", "KOD"}}}});
    // The tree is kept as parent links: ID_NADRZEDNEGO names another ID_ELEMENTU, and an element
    // inserted without it gets 0. A foreign key would refuse that 0 unless an element 0 existed.
    // The index finds the children of one element.
    m.create({"MPK_DRZEWO_ELEMENT",
              {id("ID_ELEMENTU"), integer("ID_FIRMY").notNull(), integer("ID_NADRZEDNEGO").defaultTo("0"), varchar("KOD", 30),
               varchar("NAZWA", 100)},
              {},
              {{{"ID_FIRMY", "ID_NADRZEDNEGO"}}}});

    // SYMBOL alone does not identify a row, as it may recur under another TYP or POZIOM; a look-up
    // needs all three values to get a single name.
    m.create({"BT_KLASYFIKACJA_SLOWNIK",
              {varchar("TYP", 1).notNull(), integer("POZIOM").notNull(), varchar("SYMBOL", 32).notNull(), varchar("NAZWA", 200)},
              {"TYP", "POZIOM", "SYMBOL"}});

    // Rows are kept and cleared per user, so two users editing procedures do not meet.
    m.create({"VAZ_D",
              {integer("ID_UZYTKOWNIKA").notNull(), integer("ID").notNull(), varchar("P1", 7999)},
              {"ID_UZYTKOWNIKA", "ID"}});
}

// A database that already has step 300 but lacks 201 still gets this one, since migrate() checks
// each version by itself. That works because no table here refers to a ledger table.
const MigrationRegistrar ledgerDictionaries({201, QStringLiteral("Słowniki księgi: typy dokumentów, dzienniki, plan kont, "
                                                                 "magazyny, kasy, rachunki, typy dokumentów handlowych, MPK, "
                                                                 "klasyfikacja budżetowa"),
                                             createLedgerDictionaries});

} // namespace

} // namespace server::schema
