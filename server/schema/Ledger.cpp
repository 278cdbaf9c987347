// The ledger the imports end in: VAT rates and groups, ledger documents with
// their lines, VAT rows and settlements, turnovers, and the server's work mode.
#include "Migrations.h"

namespace server::schema {

namespace {

// Turns each name into a plain integer column, in the order given, with no notNull() and no
// defaultTo(). It returns a list so that NAG_DOK can join it between its own columns with +. Names
// must be Latin-1, since fromLatin1() reads them.
QList<Column> idColumns(std::initializer_list<const char *> names)
{
    QList<Column> columns;
    for (const char *name : names)
        columns << integer(QString::fromLatin1(name));
    return columns;
}

// The order of the calls matters: a table named in a foreign key has to exist before the table
// that refers to it, so NAG_DOK comes before POZ_DOK, VAT and ROZRACHUNEK, and POZ_DOK before
// MPK_DANE and BT_DANE. The view comes last because it joins POZ_DOK to NAG_DOK.
void createLedger(MigrationContext &m)
{
    // ID_STAWKI is an ordinary required integer, so whoever inserts a rate chooses its number.
    // WARTOSC has five digits with two after the point: 23.00 fits, and 999.99 is the largest
    // value.
    m.create({"VAT_STAWKI",
              {integer("ID_STAWKI").notNull(), varchar("NAZWA", 10), varchar("OPIS", 50), numeric("WARTOSC", 5, 2),
               day("DATA_OD"), day("DATA_DO"), flag("CZY_AKTYWNA").defaultTo("1")},
              {"ID_STAWKI"}});

    // ID_STAWKI defaults to 0 and has no foreign key to VAT_STAWKI, so a group may carry a number
    // that no rate has; a join that must keep such groups has to be an outer one.
    m.create({"VAT_GRUPY",
              {integer("ID_GRUPY").notNull(), varchar("TYP", 1), integer("ID_STAWKI").defaultTo("0"),
               varchar("NR_POZYCJI", 10), varchar("SKROT", 40), varchar("OPIS", 150), integer("ID_VAT_GRUPY_NAG")},
              {"ID_GRUPY"},
              {{{"ID_VAT_GRUPY_NAG", "TYP", "ID_GRUPY"}}}});

    // The column list is joined from three parts because idColumns() returns a list of its own.
    // The ids among them carry no foreign keys, so the database does not stop the removal of a
    // TYP_DOK or PACZKA row that a document still names. The first index serves a search by firm,
    // NOX_TYP_DOKUMENTU and NOX_ID_DOKUMENTU together; a search by NOX_ID_DOKUMENTU alone gains
    // little from it.
    m.create({"NAG_DOK",
              QList<Column>{id("ID_NAG_DOK")} + idColumns({"ID_FIRMY", "ID_LATA_OBROT", "ID_TYP_DOK", "ID_PACZKA", "KON_ID"})
                  + QList<Column>{varchar("NR_DOK_ORG", 30), varchar("NR_EWIDENCYJNY", 30), day("DATA_DOK_ORG"),
                                  day("DATA_OPER_GOSP"), day("DATA_WPLYWU"), day("DATA_KSIEG"), day("DATA_OKRESU"),
                                  varchar("OPIS_DOK", 50), varchar("NR_DOK_KORYG", 20), flag("CZY_KOREKTA"),
                                  integer("CZY_RK").defaultTo("0"), integer("ID_TRANSAKCJA_INFO").defaultTo("0"),
                                  integer("ID_ZRODLA_DANYCH").defaultTo("0"), bigint("NOX_ID_DOKUMENTU"),
                                  varchar("NOX_TYP_DOKUMENTU", 1), varchar("SYM_WALUTY", 3), flag("MP")},
              {},
              {{{"ID_FIRMY", "NOX_TYP_DOKUMENTU", "NOX_ID_DOKUMENTU"}},
               {{"ID_TRANSAKCJA_INFO"}},
               {{"ID_ZRODLA_DANYCH"}},
               {{"ID_FIRMY", "ID_LATA_OBROT", "DATA_OKRESU"}}}});

    // One row holds both sides of a posting, each with its own account, amounts and currency. A
    // side with an empty or null account is left out of DOKUMENT_POZYCJA: a line with KONTO_WN
    // '201' and KONTO_MA '' gives one row there, with STRONA 'WN', and a line with both accounts
    // filled gives two.
    m.create({"POZ_DOK",
              {id("ID_POZ_DOK"), integer("ID_NAG_DOK").notNull(), varchar("KONTO_WN", 60), varchar("KONTO_MA", 60),
               amount("KWOTA_WN").defaultTo("0"), amount("KWOTA_MA").defaultTo("0"), amount("KWOTA_WN_W").defaultTo("0"),
               amount("KWOTA_MA_W").defaultTo("0"), varchar("SYM_WALUTY_WN", 3), varchar("SYM_WALUTY_MA", 3),
               varchar("TRESC_POZ_DOK", 100)},
              {},
              {},
              {{{"ID_NAG_DOK"}, "NAG_DOK", {"ID_NAG_DOK"}}}});

    // ID_NAG_DOK may be null, so a VAT row can stand without a ledger document, but a number that
    // is given must exist in NAG_DOK. The index starts with firm, month and register, which suits
    // reading one register of one month and then its groups.
    m.create({"VAT",
              {id("ID_VAT"), integer("ID_FIRMY"), integer("ID_LATA_OBROT"), integer("ID_NAG_DOK"), integer("ID_GRUPY"),
               integer("ID_STAWKI"), varchar("TYP_REJESTRU", 1), day("DATA_OKRESU"), amount("KW_NETTO").defaultTo("0"),
               amount("KW_PODATKU").defaultTo("0"), amount("KW_BRUTTO").defaultTo("0"), amount("KW_NETTO_W").defaultTo("0"),
               amount("KW_PODATKU_W").defaultTo("0"), amount("KW_BRUTTO_W").defaultTo("0"), varchar("SYM_WALUTY", 3),
               integer("ID_KONTR"), varchar("NAZWA", 200), varchar("ADRES", 100), varchar("NIP", 20), varchar("KOD_KRAJU", 2),
               smallint("ODLICZENIE"), smallint("ID_VAT_GRUPY_ZNACZNIK"), flag("ZNACZNIK_1"), flag("MP"),
               day("DATA_OKRESU_MK"), varchar("CECHA1", 10), varchar("CECHA2", 10), varchar("CECHA3", 10),
               varchar("CECHA4", 10), amount("KW_NABYCIA"), flag("MARZA"), varchar("OPIS", 100)},
              {},
              {{{"ID_FIRMY", "DATA_OKRESU", "TYP_REJESTRU", "ID_GRUPY"}}},
              {{{"ID_NAG_DOK"}, "NAG_DOK", {"ID_NAG_DOK"}}}});

    // ID_NAG_DOK_F refers to NAG_DOK.ID_NAG_DOK under another name, so a join has to spell out
    // both columns. It may be null, which leaves a row without a document.
    m.create({"ROZRACHUNEK",
              {id("ID_ROZRACHUNKU"), integer("ID_FIRMY"), integer("ID_NAG_DOK_F"), integer("ID_KONTRAHENTA"),
               varchar("TYP_KARTOTEKI", 1), varchar("NR_DOK", 50), day("DATA_DOK"), day("TERMIN_PLATNOSCI"),
               varchar("STRONA", 2), amount("KWOTA").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "TYP_KARTOTEKI", "ID_KONTRAHENTA"}}},
              {{{"ID_NAG_DOK_F"}, "NAG_DOK", {"ID_NAG_DOK"}}}});

    // ID_ROZRACHUNKU is indexed but declared without a foreign key, so code that deletes a
    // ROZRACHUNEK row has to deal with its ROZLICZENIE rows itself.
    m.create({"ROZLICZENIE",
              {id("ID_ROZLICZENIA"), integer("ID_ROZRACHUNKU"), day("DATA_ROZLICZENIA"), amount("KWOTA").defaultTo("0"),
               flag("GOTOWKA")},
              {},
              {{{"ID_ROZRACHUNKU"}}}});

    // The key allows one row per firm, year, period and account. A further posting to the same
    // account and period has to add to the existing row, because a second insert is refused.
    m.create({"OBROTY_I_SALDA",
              {integer("ID_FIRMY").notNull(), integer("ID_LATA_OBROT").notNull(), day("DATA_OKRESU").notNull(),
               varchar("NR_KONTA", 60).notNull(), amount("OBROTY_WN").defaultTo("0"), amount("OBROTY_MA").defaultTo("0")},
              {"ID_FIRMY", "ID_LATA_OBROT", "DATA_OKRESU", "NR_KONTA"}});

    // STRONA is needed because the POZ_DOK row it belongs to has two sides; its two characters
    // hold the 'WN' and 'MA' that the view uses.
    m.create({"MPK_DANE",
              {id("ID_MPK_DANE"), integer("ID_POZ_DOK").notNull(), varchar("STRONA", 2), amount("KWOTA").defaultTo("0"),
               varchar("DRZEWO_ZBIOR_ID", 160), integer("WSKAZNIK_1_ID"), integer("WSKAZNIK_2_ID"),
               integer("WSKAZNIK_3_ID"), integer("WSKAZNIK_4_ID"), integer("WSKAZNIK_5_ID")},
              {},
              {},
              {{{"ID_POZ_DOK"}, "POZ_DOK", {"ID_POZ_DOK"}}}});

    m.create({"BT_DANE",
              {id("ID_BT_DANE"), integer("ID_POZ_DOK").notNull(), varchar("BT_KLASYFIKACJA", 30),
               amount("KWOTA").defaultTo("0"), varchar("TYP", 1), flag("RODZAJ_WY"), flag("RODZAJ_K"), flag("RODZAJ_Z"),
               flag("RODZAJ_D"), flag("RODZAJ_WP"), flag("RODZAJ_X")},
              {},
              {},
              {{{"ID_POZ_DOK"}, "POZ_DOK", {"ID_POZ_DOK"}}}});

    // The table is created empty, so a reader has to expect no row for a PRGKOD; a row inserted
    // without STATUS gets 0.
    m.create({"TRYB_PRACY", {integer("PRGKOD").notNull(), integer("STATUS").defaultTo("0")}, {"PRGKOD"}});

    // One row per side of a ledger line, as the transfer counts turnovers.
    m.exec(QStringLiteral(
        "CREATE VIEW DOKUMENT_POZYCJA AS "
        "SELECT N.ID_FIRMY, N.ID_LATA_OBROT, N.DATA_OKRESU, N.ID_NAG_DOK, P.ID_POZ_DOK, P.KONTO_WN AS KONTO, "
        "'WN' AS STRONA, P.KWOTA_WN AS KWOTA FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
        "WHERE COALESCE(P.KONTO_WN,'') <> '' "
        "UNION ALL "
        "SELECT N.ID_FIRMY, N.ID_LATA_OBROT, N.DATA_OKRESU, N.ID_NAG_DOK, P.ID_POZ_DOK, P.KONTO_MA AS KONTO, "
        "'MA' AS STRONA, P.KWOTA_MA AS KWOTA FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
        "WHERE COALESCE(P.KONTO_MA,'') <> ''"));
}

// This constant registers the step during static initialisation. The number is both its place in
// the order and its identity in the database: under a new number, a database that already has
// these tables would run the step again and fail on the first one. For the same reason a change to
// a table above reaches only databases that have not applied step 300; others need a step of their
// own.
const MigrationRegistrar ledger({300, QStringLiteral("Księga: stawki i grupy VAT, dokumenty, pozycje, rejestr VAT, rozrachunki, "
                                                     "obroty, tryb pracy"),
                                 createLedger});

} // namespace

} // namespace server::schema
