// Work rows of the text-file import: one row per line of each file of the
// set, keyed by the importing user's number, turned into a staged batch by
// QJ_TXT_DO_QJ. NR_LINII keeps the line of the file the row came from.
#include "Migrations.h"

namespace server::schema {

namespace {

// Creates the tables that hold the text files' rows before staging, then extends them and the
// staging tables in later steps. This helper gives each work table the same front: its own key,
// the importing user and the file line, followed by the columns of that file. Its index starts
// with the user and goes on with the key columns passed in, if any. No foreign keys are set, so
// rows of different files are matched by the ids and codes they carry, within one user's rows.
Table workTable(const QString &name, const QString &idColumn, QList<Column> columns, QStringList key = {})
{
    // The user's number is required because it is what separates imports running at the same time.
    // No column names the file set, so rows of two sets loaded under one user would mix.
    QList<Column> all{id(idColumn), integer("ID_UZYTKOWNIKA").notNull(), integer("NR_LINII")};
    all += columns;
    // One index: with the key ID_NAG_DOK it covers (ID_UZYTKOWNIKA, ID_NAG_DOK), and with no key
    // only ID_UZYTKOWNIKA, which still serves reading or clearing all of a user's rows.
    QList<Index> indexes{{QStringList{"ID_UZYTKOWNIKA"} + key}};
    return {name, all, {}, indexes};
}

// Besides the work tables this adds an index to QJ_NAG_DOK, so step 303 must have created that
// table already.
void createTextImportWork(MigrationContext &m)
{
    m.create(workTable("QJ_TXT_VER", "ID_QJ_TXT_VER", {integer("WERSJA")}));

    // ID_NAG_DOK is the document's id inside the file set, not the generated ID_QJ_TXT_NAGDOK. Two
    // users may both load a document 1, so a lookup always needs the user as well.
    m.create(workTable("QJ_TXT_NAGDOK", "ID_QJ_TXT_NAGDOK",
                       {bigint("ID_NAG_DOK"), integer("KOD_KONTRAHENTA"), varchar("NR_DOK_ORG", 20), day("DATA_DOK_ORG"),
                        day("DATA_OPER_GOSP"), day("DATA_WPLYWU"), day("TERMIN_PLATNOSCI"), varchar("OPIS", 50),
                        varchar("NR_DOK_KORYG", 20), integer("CZY_KOREKTA"), varchar("KOD_TYPU_DOK", 20),
                        varchar("KOD_PACZKI", 20), day("DATA_KSIEGOWANIA")},
                       {"ID_NAG_DOK"}));

    // ID_NAG_DOK leads to the document, and ID_POZ_DOK is the line's own id in the set, by which
    // splits and settlements name it. Amounts have no default here, so a value not supplied stays
    // null, while QJ_POZ_DOK falls back to 0.
    m.create(workTable("QJ_TXT_POZDOK", "ID_QJ_TXT_POZDOK",
                       {bigint("ID_NAG_DOK"), varchar("KONTO_MA", 50), varchar("KONTO_WN", 50), amount("KWOTA_MA"),
                        amount("KWOTA_WN"), amount("KWOTA_MA_W"), amount("KWOTA_WN_W"), varchar("SYM_WALUTY_MA", 3),
                        varchar("SYM_WALUTY_WN", 3), varchar("TRESC_POZ_DOK", 100), bigint("ID_POZ_DOK"),
                        varchar("ZNACZNIK_TRANSAKCJI", 30)},
                       {"ID_NAG_DOK"}));

    // Rows belong to a document and not to a line, as in QJ_VAT. The currency amounts, KW_NABYCIA,
    // MARZA and ODLICZENIE have no column of the same name there.
    m.create(workTable("QJ_TXT_VAT", "ID_QJ_TXT_VAT",
                       {integer("ID_STAWKI"), bigint("ID_NAG_DOK"), varchar("TYP_REJESTRU", 1), integer("ID_GRUPY"),
                        integer("KOD_KONTRAHENTA"), varchar("NAZWA", 100), varchar("ADRES", 100), varchar("NIP", 20),
                        amount("KW_NETTO"), amount("KW_BRUTTO"), amount("KW_PODATKU"), day("DATA_OKRESU"),
                        integer("CZY_SPRZEDAZ_ART21D"), varchar("WYROZNIK1", 255), varchar("WYROZNIK2", 255),
                        varchar("WYROZNIK3", 255), varchar("WYROZNIK4", 255), amount("KW_NETTO_W"), amount("KW_BRUTTO_W"),
                        amount("KW_PODATKU_W"), varchar("SYM_WAL", 255), amount("KW_NABYCIA"), integer("MARZA"),
                        integer("ODLICZENIE"), varchar("OPIS", 255)},
                       {"ID_NAG_DOK"}));

    // STATUS starts at 0 for a freshly loaded row when the insert leaves it out; the employee and
    // asset tables do the same. KOD_KONTRAHENTA is the code that the document and VAT rows carry.
    m.create(workTable("QJ_TXT_KONTRAHENT", "ID_QJ_TXT_KONTRAHENT",
                       {varchar("SYM_KRAJU", 3), varchar("NAZWA", 50), varchar("NAZWA_PELNA", 100), integer("ODBIORCA"),
                        integer("DOSTAWCA"), varchar("NIP", 30), varchar("NIPL", 30), varchar("REGON", 20),
                        integer("PLATNIK_VAT"), integer("KOD_KONTRAHENTA"), varchar("KOD_POCZTOWY", 20),
                        varchar("MIEJSCOWOSC", 50), varchar("ULICA_LOKAL", 50), varchar("ADRES_WWW", 50),
                        smallint("STATUS").defaultTo("0")}));

    m.create(workTable("QJ_TXT_PRACOWNIK", "ID_QJ_TXT_PRACOWNIK",
                       {integer("KOD_PRACOWNIKA"), varchar("NAZWISKO", 40), varchar("NAZWISKO_RODOWE", 40),
                        varchar("IMIE_1", 30), varchar("IMIE_2", 30), varchar("IMIE_OJCA", 30), varchar("IMIE_MATKI", 30),
                        varchar("MIEJSCE_URODZ", 20), day("DATA_URODZENIA"), varchar("PLEC", 20), varchar("PESEL", 20),
                        varchar("NIP", 20), varchar("DOWOD", 20), varchar("WYDANY", 50), day("DATA_WYDANIA"),
                        varchar("NR_EWIDENCYJNY", 30), smallint("STATUS").defaultTo("0")}));

    // Names its line by the id in the set. No key is passed, so the index narrows a search only to
    // the user's rows, not to one line.
    m.create(workTable("QJ_TXT_BT_DANE", "ID_QJ_TXT_BT_DANE",
                       {bigint("ID_POZ_DOK"), varchar("KLASYFIKACJA", 30), amount("KWOTA"), varchar("TYP", 1),
                        smallint("WYDATEK"), smallint("KOSZT"), smallint("ZAANGAZOWANIE"), smallint("DOCHOD"),
                        smallint("WPLYW"), smallint("SRODKI_PIENIEZNE")}));

    m.create(workTable("QJ_TXT_SLOW_DANE", "ID_QJ_TXT_SLOW_DANE",
                       {bigint("ID_POZ_DOK"), varchar("KOD_KARTOTEKI", 10), varchar("SYMBOL_KARTOTEKI", 10)}));

    // Indicators come as codes, whereas QJ_MPK_DANE stores ids of MPK_SLOWNIK_WSKAZNIK, so each
    // code has to be looked up before a split can be staged there.
    m.create(workTable("QJ_TXT_MPK_DANE", "ID_QJ_TXT_MPK_DANE",
                       {bigint("ID_POZ_DOK"), varchar("STRONA", 2), amount("KWOTA"), varchar("DRZEWO", 30),
                        varchar("WSKAZNIK_KOD_1", 30), varchar("WSKAZNIK_KOD_2", 30), varchar("WSKAZNIK_KOD_3", 30),
                        varchar("WSKAZNIK_KOD_4", 30), varchar("WSKAZNIK_KOD_5", 30)}));

    m.create(workTable("QJ_TXT_MAJATEK", "ID_QJ_TXT_MAJATEK",
                       {varchar("NRINWENT", 40), smallint("TYP"), varchar("NAZWA", 100), day("DPRZYJ"), day("DZAKUP"),
                        smallint("STATUS").defaultTo("0")}));

    // An address finds its employee by KOD_PRACOWNIKA, the code from the file, since the staged
    // employee's key does not exist yet when the file is read.
    m.create(workTable("QJ_TXT_ADRESY_PRACOWNIKA", "ID_QJ_TXT_ADRESY_PRACOWNIKA",
                       {day("DATA_OD"), varchar("WOJEWODZTWO", 30), varchar("POWIAT", 40), varchar("GMINA", 40),
                        varchar("MIEJSCOWOSC", 40), varchar("KOD_POCZTOWY", 20), varchar("POCZTA", 40),
                        varchar("ULICA", 40), varchar("NR_DOMU", 10), varchar("NR_LOKALU", 10), varchar("TELEFON", 50),
                        varchar("FAKS", 50), varchar("E_MAIL", 50), varchar("SKRYTKA", 10), smallint("AKTYWNY"),
                        varchar("SYM_KRAJU", 3), varchar("TYP_ADRESU", 2), integer("KOD_PRACOWNIKA")}));

    m.create(workTable("QJ_TXT_ROZRACH", "ID_QJ_TXT_ROZRACH",
                       {bigint("ID_QJ_TXT_POZDOK"), varchar("SYMBOL", 30), varchar("OPIS", 50), varchar("RODZAJ", 1),
                        day("DATA_DOK"), day("TERMIN_PLAT"), varchar("STRONA", 2), amount("KWOTA"), amount("KWOTA_WAL"),
                        varchar("SYM_WAL", 3), smallint("CZY_KOREKTA"), smallint("APLIKACJA_STATUS"),
                        varchar("ZNACZNIK_TRANSAKCJI", 30), varchar("NR_DOK", 30)}));

    // The staged documents are found by the file set's document id when their lines follow.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_NAG_DOK_NOX ON QJ_NAG_DOK (ID_TRANSAKCJI, ID_DOKUMENTU_NOX)"));
}

// 1 on a vat.txt row whose group the reader computed (the file left it
// blank): that computation knows only the groups of before May 2004.
void markComputedGroups(MigrationContext &m)
{
    // The default marks rows loaded before this step, and any insert that does not mention the
    // column, as having their group from the file.
    m.addColumn(QStringLiteral("QJ_TXT_VAT"), smallint("GRUPA_WYLICZONA").defaultTo("0"));
}

// The settlements of rozrach.txt: staged as open entries of the staged line
// they name (whose ID_ROZRACHUNKU_NOX is then that line's id in the set), and
// in the ledger tied to the ledger line they came with.
void stageSettlementEntries(MigrationContext &m)
{
    // Hangs on the staged line, so entries go when the line, its document or the batch is deleted.
    // One line may have several entries, and NR_LINII keeps the file line each came from.
    m.create({"QJ_ROZRACHUNEK",
              {id("ID_QJ_ROZRACHUNKU"), integer("ID_POZ_DOK").notNull(), integer("NR_LINII"), varchar("SYMBOL", 30),
               varchar("OPIS", 50), varchar("RODZAJ", 1), varchar("NR_DOK", 30), day("DATA_DOK"), day("TERMIN_PLATNOSCI"),
               varchar("STRONA", 2), amount("KWOTA").defaultTo("0"), amount("KWOTA_W").defaultTo("0"), varchar("SYM_WALUTY", 3),
               flag("CZY_KOREKTA")},
              {},
              {},
              {{{"ID_POZ_DOK"}, "QJ_POZ_DOK", {"ID_POZ_DOK"}}}});
    // Added without a default or a foreign key: ledger entries that exist already, or that came
    // without a line, hold null.
    m.addColumn(QStringLiteral("ROZRACHUNEK"), integer("ID_POZ_DOK"));
    // The staging finds a settlement's line, and a line its settlements, by the line's id in the set.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_TXT_POZDOK_POZ ON QJ_TXT_POZDOK (ID_UZYTKOWNIKA, ID_POZ_DOK)"));
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_TXT_ROZRACH_POZ ON QJ_TXT_ROZRACH (ID_UZYTKOWNIKA, ID_QJ_TXT_POZDOK)"));
}

// Numbered after 303, whose QJ_NAG_DOK it indexes, and before 316 and 942, which change the tables
// made here.
const MigrationRegistrar textImportWork({310, QStringLiteral("Tabele robocze importu z plików tekstowych"),
                                         createTextImportWork});
const MigrationRegistrar computedGroups({316, QStringLiteral("Znacznik grupy VAT wyliczonej przy odczycie pliku vat.txt"),
                                         markComputedGroups});
// Relies on QJ_POZ_DOK from 303 and on both work tables from 310, as well as on ROZRACHUNEK in the
// ledger.
const MigrationRegistrar settlementEntries({942, QStringLiteral("Rozrachunki pliku rozrach.txt w transakcjach importu i w księdze"),
                                            stageSettlementEntries});
} // namespace

} // namespace server::schema
