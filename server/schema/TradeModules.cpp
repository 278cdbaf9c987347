// The modules that share the ledger's database: contractors, employees and the
// trade, warehouse and financial documents whose postings the imports make.
#include "Migrations.h"

namespace server::schema {

namespace {

void createTradeModules(MigrationContext &m)
{
    m.create({"KONTRAHENT",
              {id("ID_KONTRAHENTA"), integer("ID_FIRMY").notNull(), integer("KOD_KONTRAHENTA"), varchar("NAZWA", 50),
               varchar("NAZWA_PELNA", 200), varchar("NIP", 30), varchar("NIPL", 30), varchar("REGON", 20),
               varchar("SYM_KRAJU", 3), varchar("KOD_POCZTOWY", 20), varchar("MIEJSCOWOSC", 50), varchar("ULICA_LOKAL", 50),
               varchar("ADRES_WWW", 50), flag("ODBIORCA"), flag("DOSTAWCA"), flag("PLATNIK_VAT"), varchar("UWAGI", 500)},
              {},
              {{{"ID_FIRMY", "KOD_KONTRAHENTA"}, true}, {{"ID_FIRMY", "NIPL"}}}});

    m.create({"PRACOWNIK",
              {id("ID_PRACOWNIKA"), integer("ID_FIRMY").notNull(), integer("KOD_PRACOWNIKA"), varchar("NAZWISKO", 40),
               varchar("NAZWISKO_RODOWE", 40), varchar("IMIE_1", 30), varchar("IMIE_2", 30), varchar("IMIE_OJCA", 30),
               varchar("IMIE_MATKI", 30), varchar("MIEJSCE_URODZ", 20), day("DATA_URODZENIA"), varchar("PLEC", 10),
               varchar("PESEL", 20), varchar("NIP", 20), varchar("DOWOD", 20), varchar("WYDANY", 50), day("DATA_WYDANIA"),
               varchar("NR_EWIDENCYJNY", 30)},
              {},
              {{{"ID_FIRMY", "KOD_PRACOWNIKA"}}}});

    m.create({"DOKUMENT_HANDLOWY",
              {bigId("ID_DOKUMENTU_HANDLOWEGO"), integer("ID_FIRMY"), integer("ID_TYPU"), integer("ID_KONTRAHENTA"),
               varchar("NUMER", 30), day("DATA_WYSTAWIENIA"), day("DATA_SPRZEDAZY"), day("DATA_WPLYWU"),
               day("TERMIN_PLATNOSCI"), varchar("FORMA_PLATNOSCI", 30), varchar("KONTRAHENT", 50),
               amount4("WARTOSC_NETTO"), amount4("WARTOSC_BRUTTO"), amount4("POZOSTALO"), amount4("WARTOSC_NETTO_WAL"),
               amount4("WARTOSC_BRUTTO_WAL"), amount4("POZOSTALO_WAL"), varchar("SYM_WAL", 3),
               varchar("NUMER_PARAGONU", 30), varchar("UWAGI", 1000), varchar("MAGAZYN", 50), varchar("WYROZNIK", 20),
               flag("FISKALNY_OK"), flag("DOK_ZAKSIEGOWANY"), integer("TRYBREJESTRACJI").defaultTo("0"),
               varchar("TYP_DOKUMENTU", 1), integer("DOK_KOREKTY"), bigint("ID_FZAL_ORG").defaultTo("0"), flag("DOK_WAL"),
               flag("DOK_WAL_KRAJOWY"), flag("WEWNETRZNY"), varchar("OBLICZANIE_WG_CEN", 6),
               integer("ROZLICZONY").defaultTo("0"), flag("TROJSTRONNY_UE"), flag("POTWIERDZONY_UE")},
              {},
              {{{"ID_FIRMY", "DATA_WYSTAWIENIA"}}, {{"ID_FIRMY", "ID_TYPU"}}}});

    m.create({"POZYCJA_DOKUMENTU_HANDLOWEGO",
              {bigId("ID_POZYCJI"), bigint("ID_DOKUMENTU_HANDLOWEGO").notNull(), integer("ID_STAWKI"),
               amount4("WARTOSC_NETTO"), amount4("WARTOSC_VAT"), amount4("WARTOSC_BRUTTO"), bigint("ID_MAGAZYNU")},
              {},
              {},
              {{{"ID_DOKUMENTU_HANDLOWEGO"}, "DOKUMENT_HANDLOWY", {"ID_DOKUMENTU_HANDLOWEGO"}}}});

    m.create({"DOKUMENT_MAGAZYNOWY",
              {bigId("ID_DOK_MAGAZYNOWEGO"), bigint("ID_MAGAZYNU"), integer("ID_FIRMY"), integer("ID_TYPU"),
               varchar("NUMER", 30), day("DATA"), varchar("KONTRAHENT", 50), amount4("WARTOSC_NETTO"),
               amount4("WARTOSC_BRUTTO"), varchar("NUMERDH", 30), day("DATADH"), day("DATA_DH_WYMAGANA"),
               varchar("UWAGI", 1000), varchar("WYROZNIK", 20), varchar("MAGAZYN", 50), flag("DOK_ZAKSIEGOWANY"),
               integer("TRYBREJESTRACJI").defaultTo("0"), varchar("RODZAJ_DOKUMENTU", 3), flag("PRZYCHOD"), flag("ROZCHOD"),
               integer("DOK_KOREKTY"), bigint("ID_FAKTURY_RO").defaultTo("0"), varchar("WYCENA", 1),
               bigint("ID_DOKUMENTU_HANDLOWEGO"), bigint("ID_FZAL_ORG"), bigint("ID_DOK_ORYGINALNEGO"),
               bigint("ID_ZLECENIA"), bigint("ID_SADU")},
              {},
              {{{"ID_FIRMY", "DATA"}}}});

    m.create({"RAPORT_KAS_BANK",
              {bigId("ID_RAP"), integer("ID_RACH_KAS"), varchar("RODZAJ", 1), varchar("NUMER", 30), day("DATA"),
               day("DATA_OD"), day("DATA_DO")},
              {},
              {{{"RODZAJ", "ID_RACH_KAS"}}}});

    m.create({"DOKUMENT_FINANSOWY",
              {bigId("ID_DOKUMENTU_FINANSOWEGO"), integer("ID_FIRMY"), bigint("ID_RAP"), integer("ID_TYPU"),
               varchar("NUMER", 30), varchar("SYGNATURA", 5), day("DATA"), varchar("PLATNIK", 71), varchar("SYM_WAL", 3),
               varchar("NR_WYCIAGU", 50), varchar("TYTULEM", 200), varchar("UWAGI", 200),
               varchar("NR_RACHUNKU_PLATNIKA", 100), varchar("RODZAJ_OPERACJI", 1), varchar("KIERUNEK", 1),
               amount4("KWOTA"), amount4("KWOTA_WAL"), integer("ID_RACHUNKU_KASY"), flag("DOK_ZAKSIEGOWANY")},
              {},
              {{{"ID_FIRMY", "DATA"}}, {{"ID_RAP"}}}});
}

const MigrationRegistrar tradeModules({301, QStringLiteral("Kontrahenci, pracownicy, dokumenty handlowe, magazynowe i finansowe"),
                                       createTradeModules});

// A contractor without a NIP is matched by its short or full name trimmed and
// in capitals (ContractorMatching.cpp): each name an index probe within the
// firm rather than a read of its whole card file. The expressions are the
// statement's own, so that each engine keeps comparing as it did (SQLite
// with the program's UPPER, which knows Polish letters). Blank names, which
// no match takes, stay out: thousands of cards without a full name would
// make the index look useless to SQLite's count of rows a name.
void nameIndexes(MigrationContext &m)
{
    for (const char *index : {"IX_KONTRAHENT_NAZWA_KLUCZ ON KONTRAHENT (ID_FIRMY, UPPER(TRIM(NAZWA))) WHERE TRIM(NAZWA) <> ''",
                              "IX_KONTRAHENT_PELNA_KLUCZ ON KONTRAHENT (ID_FIRMY, UPPER(TRIM(NAZWA_PELNA))) WHERE TRIM(NAZWA_PELNA) <> ''"})
        m.exec(QStringLiteral("CREATE INDEX ") + QLatin1String(index));
}

const MigrationRegistrar contractorNames({1080, QStringLiteral("Indeksy nazw kontrahentów do dopasowania kontrahenta bez NIP-u"), nameIndexes});

} // namespace

} // namespace server::schema
