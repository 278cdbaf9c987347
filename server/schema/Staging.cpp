// Import batches and the staging tables every reader writes into: documents
// with their lines, VAT rows, cost-centre and budget splits, settlements and the
// master data that came with them, the history of transferred batches and the
// transfer's log. Every staged row hangs on its batch, directly or through its
// parent row, so deleting a batch (or a staged document) takes its rows along.
#include "Migrations.h"

#include "server/Functions.h"

#include "platform/text/NumberKey.h"

namespace server::schema {

namespace {

// Builds the import side of the schema in numbered migrations: step 303 creates the tables, and
// later steps add columns and indexes to them. A body issues its statements through the
// MigrationContext it is given, and a registrar at namespace scope pairs it with its number and
// title. The staged rows form a tree, with the batch on top, documents and master data tied to it
// by this foreign key, and lines, accounts or addresses below those, so parents are created before
// children. The last step gives the document list its sort orders, using the same number key that
// ZQ_NUMER_KLUCZ computes.
ForeignKey toBatch() { return {{"ID_TRANSAKCJI"}, "TRANSAKCJA", {"ID_TRANSAKCJI"}}; }

// Only TRANSAKCJA is the parent of staged rows. The history and the log stand beside it without a
// foreign key, so deleting a batch leaves both of them in place.
void createBatches(MigrationContext &m)
{
    // ID_TRANSAKCJI is the column toBatch() refers to, which is why this table has to exist before
    // any table that uses that key. The index serves a firm's batches of one KONTEKST; a batch
    // stored without a context gets 0 and is found under that value.
    m.create({"TRANSAKCJA",
              {id("ID_TRANSAKCJI"), varchar("NAZWA", 50), day("DATA"), time("CZAS"), integer("KONTEKST").defaultTo("0"),
               integer("ID_FIRMY"), integer("ID_QJ_ZRDANYCH").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "KONTEKST"}}}});

    // The history has a key of its own and no reference to TRANSAKCJA, so a row can outlive the
    // batch it describes. With the firm first and the key second, the index gives one firm's
    // history in the order of its keys without a sort.
    m.create({"TRANSAKCJA_INFO",
              {id("ID_TRANSAKCJA_INFO"), integer("ID_FIRMY"), varchar("UZYTKOWNIK", 30), varchar("NAZWA", 50), day("DATA"),
               time("CZAS"), integer("KONTEKST").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "ID_TRANSAKCJA_INFO"}}}});

    // Log rows belong to a firm, not to a batch, and the index returns them in key order within
    // the firm. KOMUNIKAT holds at most 254 characters; the longer database text has its own
    // column, SZCZEGOLY, added by step 1050.
    m.create({"QJ_LOG_IMPORTU",
              {id("ID_LOG_IMPORTU"), integer("ID_KOMUNIKATU"), varchar("NUMER_DOKUMENTU", 49), varchar("KOMUNIKAT", 254),
               integer("ID_FIRMY")},
              {},
              {{{"ID_FIRMY", "ID_LOG_IMPORTU"}}}});
}

// Creates the documents first, then the lines and VAT rows that refer to them, then the splits
// that refer to the lines. The view comes last because it selects from both the lines and the
// cost-centre splits.
void createStagedDocuments(MigrationContext &m)
{
    // The order of the three indexes matters beyond this call. Step 1081 drops IX_QJ_NAG_DOK_3,
    // the one on OPIS, and on PostgreSQL also IX_QJ_NAG_DOK_2, the one on DATA_DOK_ORG, by their
    // position in this list. Inserting or moving an index here would make that step drop the wrong
    // one.
    m.create({"QJ_NAG_DOK",
              {id("ID_NAG_DOK"), integer("ID_TRANSAKCJI").notNull(), integer("ID_FIRMY"), integer("ID_LATA_OBROT"),
               varchar("KOD_TYPU_DOK", 20), integer("ID_PACZKA"), varchar("KOD_PACZKI", 20), integer("KOD_KONTRAHENTA"),
               varchar("NR_DOK_ORG", 30), day("DATA_DOK_ORG"), day("DATA_OPER_GOSP"), day("DATA_WPLYWU"),
               day("DATA_OKRESU"), day("DATA_BIEZACA"), day("TERMIN_PLATNOSCI"), varchar("OPIS", 50),
               varchar("SYM_WALUTY", 3), integer("MNOZNIK"), numeric("KURS_WALUTY", 15, 8), varchar("SYMBOL_KARTOTEKI", 10),
               varchar("NR_DOK_KORYG", 20), flag("CZY_KOREKTA"), varchar("TYP_DOKUMENTU", 1), bigint("ID_DOKUMENTU_NOX"),
               flag("TROJSTRONNY_UE"), flag("MP"), varchar("NR_PODSTAWY", 30),
               // Read by the document export and written by the posting procedures.
               varchar("TYP_KARTOTEKI", 1), bigint("ID_KARTOTEKI"), amount("KWOTA_DOKUMENTU"), amount("KWOTA_DOKUMENTU_W"),
               integer("ID_DOKUMENTU_TELVO"), integer("ID_DOKUMENTU_IMP")},
              {},
              {{{"ID_TRANSAKCJI", "NR_DOK_ORG"}}, {{"ID_TRANSAKCJI", "DATA_DOK_ORG"}}, {{"ID_TRANSAKCJI", "OPIS"}}},
              {toBatch()}});

    // One row can carry both sides of a posting, each with its account, its amount and its
    // currency. Amounts left out of an insert become 0, so sums over the lines need no special
    // care for an unused side. The line reaches its batch through the document alone and holds no
    // batch number.
    m.create({"QJ_POZ_DOK",
              {id("ID_POZ_DOK"), integer("ID_NAG_DOK").notNull(), varchar("KONTO_WN", 50), varchar("KONTO_MA", 50),
               amount("KWOTA_WN").defaultTo("0"), amount("KWOTA_MA").defaultTo("0"), amount("KWOTA_WN_W").defaultTo("0"),
               amount("KWOTA_MA_W").defaultTo("0"), varchar("SYM_WALUTY_WN", 3), varchar("SYM_WALUTY_MA", 3), flag("CZY_VAT"),
               bigint("ID_ROZRACHUNKU_NOX"), varchar("TRESC_POZ_DOK", 100),
               // Where a posting procedure's line came from.
               integer("ID_DEFINICJI"), integer("NR_ZRODLA"), integer("ID_SCHEMATU_MPK_WN"), integer("ID_SCHEMATU_MPK_MA")},
              {},
              {},
              {{{"ID_NAG_DOK"}, "QJ_NAG_DOK", {"ID_NAG_DOK"}}}});

    // VAT rows hang on the document, not on a line, so they stay when a single line is deleted.
    // DATA_OKRESU defaults to -1 here, while the document's own column of that name has no
    // default: code that looks for a VAT row without a period must expect -1, not only null.
    m.create({"QJ_VAT",
              {id("ID_VAT"), integer("ID_FIRMY"), integer("ID_LATA_OBROT"), integer("ID_GRUPY"), integer("ID_STAWKI"),
               integer("ID_NAG_DOK").notNull(), integer("ID_AUT_NAG"), day("DATA_OKRESU").defaultTo("-1"),
               varchar("TYP_REJESTRU", 1), integer("KOD_KONTRAHENTA"), varchar("SYMBOL_KARTOTEKI", 10), varchar("NAZWA", 200),
               varchar("ADRES", 100), varchar("NIP", 20), integer("CZY_INC"), amount("KW_NETTO").defaultTo("0"),
               amount("KW_BRUTTO").defaultTo("0"), amount("KW_PODATKU").defaultTo("0"), integer("CZY_SPRZEDAZ_ART21D"),
               varchar("CECHA1", 10), varchar("CECHA2", 10), varchar("CECHA3", 10), varchar("CECHA4", 10),
               varchar("ZBIOR_ELEMENTOW", 100)},
              {},
              {},
              {{{"ID_NAG_DOK"}, "QJ_NAG_DOK", {"ID_NAG_DOK"}}}});

    // The columns are gathered in a list because the numbered ones are added by a loop. ID_POZ_DOK
    // is the binding link to the line; ID_NAG_DOK may be null and has no foreign key, and the view
    // below takes the document's number from the line instead.
    QList<Column> mpk{id("ID_QJ_MPK_DANE"),
                      integer("ID_NAG_DOK"),
                      integer("ID_POZ_DOK").notNull(),
                      integer("ID_SCHEMATU_MPK"),
                      integer("ID_LINII"),
                      varchar("STRONA", 2),
                      varchar("NAZWA_SCHEMATU", 30),
                      amount("KWOTA").defaultTo("0"),
                      amount("KWOTA_DOPELNIENIA").defaultTo("0"),
                      varchar("DRZEWO_ZBIOR_ID", 160)};
    // Adds WSKAZNIK_1_ID to WSKAZNIK_5_ID. The view's loop further down counts to the same 5 and
    // names the same columns, so the two limits have to change together.
    for (int i = 1; i <= 5; ++i)
        mpk << integer(QStringLiteral("WSKAZNIK_%1_ID").arg(i));
    // The split sits three levels under the batch: TRANSAKCJA, QJ_NAG_DOK, QJ_POZ_DOK, then this
    // row. Deleting any of the three above takes it along.
    m.create({"QJ_MPK_DANE", mpk, {}, {}, {{{"ID_POZ_DOK"}, "QJ_POZ_DOK", {"ID_POZ_DOK"}}}});

    // Budget splits hang on the line just as cost-centre splits do, and a line may have several,
    // since nothing here makes ID_POZ_DOK unique.
    m.create({"QJ_BT_DANE",
              {id("ID_QJ_BT_DANE"), integer("ID_POZ_DOK").notNull(), varchar("BT_KLASYFIKACJA", 30),
               amount("KWOTA").defaultTo("0"), varchar("TYP", 1), flag("RODZAJ_WY"), flag("RODZAJ_K"), flag("RODZAJ_Z"),
               flag("RODZAJ_D"), flag("RODZAJ_WP"), flag("RODZAJ_X")},
              {},
              {},
              {{{"ID_POZ_DOK"}, "QJ_POZ_DOK", {"ID_POZ_DOK"}}}});

    // Settlements are tied to the batch itself. QJ_ID_NAG_DOK is a plain number that may be null
    // and has no foreign key; the index pairs it with the batch, so a lookup by staged document
    // should give the batch as well.
    m.create({"QJ_ROZLICZENIE",
              {id("ID_ROZLICZENIA"), integer("ID_TRANSAKCJI").notNull(), bigint("ID_DOKUMENTU_FINANSOWEGO"),
               bigint("ID_DOKUMENTU_HANDLOWEGO"), bigint("ID_ROZRACHUNKU_FINANSOWEGO"), bigint("ID_ROZRACHUNKU_HANDLOWEGO"),
               varchar("NUMER_DOKUMENTU_FINANSOWEGO", 30), varchar("NUMER_DOKUMENTU_HANDLOWEGO", 30),
               day("DATA_ROZLICZENIA"), amount("KWOTA").defaultTo("0"), amount("KWOTA_W").defaultTo("0"),
               integer("QJ_ID_NAG_DOK")},
              {},
              {{{"ID_TRANSAKCJI", "QJ_ID_NAG_DOK"}}},
              {toBatch()}});

    // Cost-centre splits of the staged lines, as the batch browser shows them.
    QString codes, joins;
    // Each pass adds one column and the join that feeds it, so the alias W1 to W5 means the same
    // dictionary row in both strings.
    for (int i = 1; i <= 5; ++i) {
        // Both %1 marks take the same number: for 2 the text is ", COALESCE(W2.KOD,'') AS
        // WSKAZNIK_KOD_2". The leading comma lets the text follow M.KWOTA_DOPELNIENIA directly,
        // and COALESCE turns an unset indicator into an empty text instead of null.
        codes += QStringLiteral(", COALESCE(W%1.KOD,'') AS WSKAZNIK_KOD_%1").arg(i);
        // A LEFT JOIN keeps the split when an indicator is null or not in the dictionary; an inner
        // join would drop the whole row as soon as one of the five was unset.
        joins += QStringLiteral(" LEFT JOIN MPK_SLOWNIK_WSKAZNIK W%1 ON W%1.ID_MPK_SLOWNIK_WSKAZNIK = M.WSKAZNIK_%1_ID").arg(i);
    }
    // KONTO and KWOTA_POZYCJI come from the side of the line that the split belongs to: 'WN' picks
    // KONTO_WN and KWOTA_WN, and any other STRONA, null included, picks the MA pair. A split of 40
    // on the WN side of a line with KWOTA_WN 100 shows KWOTA 40 and KWOTA_POZYCJI 100.
    m.exec(QStringLiteral("CREATE VIEW V_QJ_MPK_DANE AS SELECT P.ID_NAG_DOK, M.NAZWA_SCHEMATU, M.STRONA, M.KWOTA, "
                          "M.KWOTA_DOPELNIENIA%1, CASE WHEN M.STRONA = 'WN' THEN P.KONTO_WN ELSE P.KONTO_MA END AS KONTO, "
                          "CASE WHEN M.STRONA = 'WN' THEN P.KWOTA_WN ELSE P.KWOTA_MA END AS KWOTA_POZYCJI "
                          "FROM QJ_MPK_DANE M JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = M.ID_POZ_DOK%2")
               .arg(codes, joins));
}

// Contractors, banks, offices, employees, countries and assets refer straight to the batch, and
// their contacts, accounts and addresses refer to the staged parent row. Nothing here refers to a
// staged document, so master data can be staged without one.
void createStagedMasterData(MigrationContext &m)
{
    // ID_KONTRAHENTA is the key that the contacts and accounts below refer to. KOD_KONTRAHENTA is
    // the code that staged documents and VAT rows also carry; no foreign key joins them, so a
    // lookup by code has to name the batch too, as the first index does.
    m.create({"QJ_KONTRAHENT",
              {id("ID_KONTRAHENTA"), integer("ID_TRANSAKCJI").notNull(), integer("ID_GRUPY"), integer("ID_FIRMY"),
               integer("ID_TABELI_ODSETEK"), integer("ID_RACHUNKU"), integer("ID_KLASYFIKACJI"), varchar("SYM_KRAJU", 3),
               varchar("NAZWA", 50), varchar("NAZWA_PELNA", 200), flag("ODBIORCA"), flag("DOSTAWCA"), varchar("NIP", 30),
               varchar("REGON", 20), flag("PLATNIK_VAT"), amount4("LIMIT_KUPIECKI"), varchar("FORMA_PLATNOSCI", 30),
               integer("TERMIN_NALEZNOSCI"), integer("TERMIN_ZOBOWIAZAN"), integer("PRIORYTET"), varchar("KOD_KRESKOWY", 20),
               flag("DRUKUJ_OSTRZEZENIE"), flag("POKAZUJ_OSTRZEZENIE"), varchar("OSTRZEZENIE", 500), varchar("UWAGI", 500),
               integer("KOD_KONTRAHENTA"), varchar("KOD_POCZTOWY", 20), varchar("MIEJSCOWOSC", 50),
               varchar("ULICA_LOKAL", 50), varchar("ADRES_WWW", 50), bigint("SEMAFOR"), flag("FLAGA_STANU"),
               varchar("NIPL", 30), varchar("DOS_KOD", 5), flag("ZGODA_NA_PRZETWARZANIE"), varchar("KTO_WPISAL", 50),
               varchar("KTO_POPRAWIL", 50), bigint("PESEL"), varchar("DOKUMENT_TOZSAMOSCI_NAZWA", 50),
               varchar("DOKUMENT_TOZSAMOSCI_NUMER", 30), varchar("DOKUMENT_WYDANY_PRZEZ", 100), flag("KONTRAHENTUE"),
               varchar("WYROZNIK", 50), bigint("ID_KARTOTEKI")},
              {},
              {{{"ID_TRANSAKCJI", "KOD_KONTRAHENTA"}}, {{"ID_TRANSAKCJI", "NAZWA"}}},
              {toBatch()}});

    // ID_KONTRAHENTA here is the key of the staged contractor row, not the code KOD_KONTRAHENTA,
    // so the contractor must be inserted before its contacts.
    m.create({"QJ_KONTAKT",
              {id("ID_KONTAKTU"), integer("ID_KONTRAHENTA").notNull(), varchar("NAZWISKO", 50), varchar("IMIE", 50),
               varchar("TYTUL", 20), varchar("STANOWISKO", 50), varchar("TEL", 50), varchar("TEL_KOM", 50),
               varchar("FAX", 50), varchar("E_MAIL", 50), varchar("UWAGI", 200)},
              {},
              {},
              {{{"ID_KONTRAHENTA"}, "QJ_KONTRAHENT", {"ID_KONTRAHENTA"}}}});

    // Accounts go with their staged contractor. ID_BANKU has no foreign key to QJ_BANKI, so the
    // database accepts an account whose bank was not staged in the batch.
    m.create({"QJ_RACHUNEK_KONTRAHENTA",
              {id("ID_RACHUNKU"), integer("ID_KONTRAHENTA").notNull(), varchar("NUMER_RACHUNKU", 100),
               varchar("SYM_WALUTY", 3), bigint("ID_BANKU"), varchar("LK", 2), flag("AKTYWNY"), varchar("NAZWA", 50)},
              {},
              {},
              {{{"ID_KONTRAHENTA"}, "QJ_KONTRAHENT", {"ID_KONTRAHENTA"}}}});

    // The row has its own key, ID_QJ_BANKU, apart from ID_BANKU, so the same bank can be staged in
    // several batches at once. The index finds it by batch and ID_BANKU.
    m.create({"QJ_BANKI",
              {id("ID_QJ_BANKU"), integer("ID_TRANSAKCJI").notNull(), bigint("ID_BANKU"), varchar("SYMBOL", 10),
               varchar("NAZWA", 100), varchar("NUMER_BANKU", 8), varchar("MIEJSCOWOSC", 50), varchar("ULICA_LOKAL", 50),
               varchar("KOD_POCZTOWY", 20), varchar("TEL", 50), varchar("E_MAIL", 50), varchar("ADRES_WWW", 50)},
              {},
              {{{"ID_TRANSAKCJI", "ID_BANKU"}}},
              {toBatch()}});

    // As with banks, ID_QJ_URZEDU identifies the staged row, while ID_URZEDU is an ordinary column
    // that may repeat from batch to batch.
    m.create({"QJ_URZEDY",
              {id("ID_QJ_URZEDU"), integer("ID_TRANSAKCJI").notNull(), bigint("ID_URZEDU"), varchar("NAZWA", 60),
               varchar("KOD_POCZTOWY", 18), varchar("MIEJSCOWOSC", 50), varchar("ULICA_LOKAL", 50), varchar("TELEFON", 50),
               varchar("E_MAIL", 50), varchar("TYP_URZEDU", 4), bigint("ID_RACHUNKU"), bigint("ID_RACHUNKU_PD"),
               bigint("ID_RACHUNKU_VAT"), bigint("SEMAFOR"), flag("FLAGA_STANU"), varchar("DOS_KOD", 5)},
              {},
              {{{"ID_TRANSAKCJI", "ID_URZEDU"}}},
              {toBatch()}});

    // ID_URZEDU means something else here than in QJ_URZEDY: it refers to ID_QJ_URZEDU, the key of
    // the staged row. If an office is staged with ID_QJ_URZEDU 12 and ID_URZEDU 700, its accounts
    // carry 12. ID_TRANSAKCJI is not enforced; deletion with the batch comes through the office
    // row.
    m.create({"QJ_RACHUNEK_URZEDU",
              {id("ID_RACHUNKU"), integer("ID_URZEDU").notNull(), integer("ID_TRANSAKCJI"), bigint("ID_BANKU"),
               varchar("SYM_WALUTY", 3), varchar("NUMER_RACHUNKU", 99), flag("AKTYWNY"), varchar("NAZWA", 50),
               varchar("LK", 2)},
              {},
              {},
              {{{"ID_URZEDU"}, "QJ_URZEDY", {"ID_QJ_URZEDU"}}}});

    // Parent of the three tables that follow, which refer to ID_PRACOWNIKA. The indexes serve a
    // batch's employees by code and by surname.
    m.create({"QJ_PRACOWNIK",
              {id("ID_PRACOWNIKA"), integer("ID_TRANSAKCJI").notNull(), integer("ID_FIRMY"), integer("KOD_PRACOWNIKA"),
               varchar("NAZWISKO", 40), varchar("NAZWISKO_RODOWE", 40), varchar("IMIE_1", 30), varchar("IMIE_2", 30),
               varchar("IMIE_OJCA", 30), varchar("IMIE_MATKI", 30), varchar("NAZWISKO_MATKI", 40),
               varchar("MIEJSCE_URODZ", 20), day("DATA_URODZENIA"), varchar("PLEC", 10), varchar("PESEL", 20),
               varchar("NIP", 20), varchar("DOWOD", 20), varchar("WYDANY", 50), day("DATA_WYDANIA"), varchar("PASZPORT", 20),
               bigint("ID_RACHUNKU"), varchar("NR_EWIDENCYJNY", 30), bigint("SEMAFOR"), flag("FLAGA_STANU"),
               bigint("ID_ZUS"), bigint("ID_US"), bigint("ID_UZYTKOWNIKA"), varchar("DOS_KOD", 5), bigint("ID_KARTOTEKI")},
              {},
              {{{"ID_TRANSAKCJI", "KOD_PRACOWNIKA"}}, {{"ID_TRANSAKCJI", "NAZWISKO"}}},
              {toBatch()}});

    // ID_PRAC holds the staged employee's ID_PRACOWNIKA. The office is only a number without a
    // foreign key, so an employee's row does not require that office to be staged as well.
    m.create({"QJ_URZEDY_PRAC",
              {id("ID_URZEDY_PRAC"), integer("ID_PRAC").notNull(), bigint("ID_URZEDU"), varchar("TYP_URZEDU", 3),
               day("DATA_OD")},
              {},
              {},
              {{{"ID_PRAC"}, "QJ_PRACOWNIK", {"ID_PRACOWNIKA"}}}});

    // AKTYWNY is a plain integer here and in the employee addresses, but a flag in the accounts of
    // contractors and offices, so code shared between those tables has to allow for both column
    // kinds.
    m.create({"QJ_RACHUNEK_PRACOWNIKA",
              {id("ID_RACHUNKU"), integer("ID_PRACOWNIKA").notNull(), varchar("SYM_WALUTY", 3), bigint("ID_BANKU"),
               varchar("NUMER_RACHUNKU", 100), varchar("LK", 2), integer("AKTYWNY"), varchar("WLASCICIEL_RACHUNKU", 100),
               varchar("NAZWA", 50)},
              {},
              {},
              {{{"ID_PRACOWNIKA"}, "QJ_PRACOWNIK", {"ID_PRACOWNIKA"}}}});

    // An employee may have several addresses, told apart by DATA_OD and TYP_ADRESU; no constraint
    // keeps two of the same date and type from being stored.
    m.create({"QJ_ADRESY_PRACOWNIKA",
              {id("ID_ADRESY_PRAC"), integer("ID_PRACOWNIKA").notNull(), day("DATA_OD"), varchar("WOJEWODZTWO", 30),
               varchar("POWIAT", 40), varchar("GMINA", 40), varchar("MIEJSCOWOSC", 40), varchar("KOD_POCZTOWY", 20),
               varchar("POCZTA", 40), varchar("ULICA", 40), varchar("NR_DOMU", 10), varchar("NR_LOKALU", 10),
               varchar("TELEFON", 50), varchar("FAKS", 50), varchar("E_MAIL", 50), varchar("SKRYTKA", 10),
               integer("AKTYWNY"), varchar("SYM_KRAJU", 3), varchar("TYP_ADRESU", 2)},
              {},
              {},
              {{{"ID_PRACOWNIKA"}, "QJ_PRACOWNIK", {"ID_PRACOWNIKA"}}}});

    // Shared by all batches: a currency is stored once.
    m.create({"QJ_WALUTY",
              {varchar("SYM_WALUTY", 3).notNull(), varchar("SYM_KRAJU", 3), varchar("NAZWA", 30), integer("NUMER"),
               integer("MNOZNIK_WALUT")},
              {"SYM_WALUTY"}});

    // Unlike currencies, countries are kept per batch: the key is the symbol with the batch. 'DE'
    // may stand in batches 7 and 8 together, but a second 'DE' in batch 7 is refused, so a reader
    // has to insert each symbol once per batch.
    m.create({"QJ_KRAJE",
              {varchar("SYM_KRAJU", 3).notNull(), integer("ID_TRANSAKCJI").notNull(), varchar("NAZWA", 50), flag("KRAJUE")},
              {"SYM_KRAJU", "ID_TRANSAKCJI"},
              {},
              {toBatch()}});

    // The key and the batch number start the list; the index and foreign key given at the end rely
    // on ID_TRANSAKCJI being in it.
    QList<Column> assets{id("ID_MAJATEK"), integer("ID_TRANSAKCJI").notNull()};
    assets << varchar("NRINWENT", 40) << varchar("NAZWA", 100) << amount("STAWKA") << amount("STAWKA_POD")
           << amount("WSPOLCZ") << amount("WSPOLCZ_POD") << integer("LP") << integer("STATUS") << day("DPRZYJ")
           << day("DZAKUP") << integer("NOWUZY") << integer("DOSTAM") << amount("WARTOSC") << integer("RODZAM")
           << integer("RODZAM_POD") << varchar("NRKLASYF", 10) << integer("ID_FIRMY") << varchar("KODMIEJ", 40)
           << varchar("GRUPA", 10) << varchar("NRSER", 50) << varchar("UWAGI", 500) << varchar("CHARAKT", 500)
           << varchar("OSOODP", 50) << smallint("TYP") << varchar("KBN", 40) << amount("UMBILTMP") << amount("UMPODTMP")
           << day("DKONC") << amount4("WARAKT") << amount("SUMPOD") << amount4("SUMBIL") << day("DATA1AMO")
           << integer("ROKPRODUKCJI");
    // Adds POLE1 to POLE10, each of up to 100 characters, between ROKPRODUKCJI and CZY_PODATKOWA.
    for (int i = 1; i <= 10; ++i)
        assets << varchar(QStringLiteral("POLE%1").arg(i), 100);
    assets << flag("CZY_PODATKOWA") << varchar("KOD_SRODKA", 20) << varchar("DOS_KOD", 10) << integer("ID_WZORCA_BIL")
           << integer("ID_WZORCA_POD") << integer("CZY_ODPIS_30") << amount("LIMIT_AMORTYZACJI") << flag("NISKOCENNY_BIL")
           << flag("NISKOCENNY_POD") << integer("ID_PRACOWNIKA") << integer("ID_GRUPY") << varchar("KOD_KRESKOWY", 50)
           << integer("TYP_ODPISU_BILANSOWEGO") << integer("TYP_ODPISU_PODATKOWEGO") << flag("SPOSOB_DEKRETOWANIA")
           << flag("AMORTYZACJA_WYLACZONA_BIL") << flag("AMORTYZACJA_WYLACZONA_POD") << varchar("PRZERWA_SEZONOWA_BIL", 30)
           << varchar("PRZERWA_SEZONOWA_POD", 30);
    // Both indexes begin with the batch, so they serve one batch's assets by name or by inventory
    // number, not a search across batches.
    m.create({"QJ_MAJATEK", assets, {}, {{{"ID_TRANSAKCJI", "NAZWA"}}, {{"ID_TRANSAKCJI", "NRINWENT"}}}, {toBatch()}});
}

void createStaging(MigrationContext &m)
{
    // Must run first, because both calls after it create foreign keys to TRANSAKCJA. Those two do
    // not depend on each other.
    createBatches(m);
    createStagedDocuments(m);
    createStagedMasterData(m);
}

// Columns that came later are separate steps (920, 990, 1050) and not edits of this one, so
// databases that already ran 303 get them too. Step 310 and the later ones in the import build on
// these tables, so their numbers must stay above this one.
const MigrationRegistrar staging({303, QStringLiteral("Transakcje importu, tabele pośrednie, historia i dziennik importu"),
                                  createStaging});

// A transfer's rows of the import log carry its run, so that transfers at
// once neither show nor clear each other's; a reader's rows carry none.
void logRowsOfTheirRun(MigrationContext &m)
{
    // The column has no default, so rows already in the log stay null, just like a reader's rows.
    // A comparison with a run's number does not match null; those rows are found with IS NULL.
    m.addColumn(QStringLiteral("QJ_LOG_IMPORTU"), bigint(QStringLiteral("ID_PRZEBIEGU")));
    // The table's first index starts with the firm and cannot serve a search by run alone, which
    // this one does.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_LOG_IMPORTU_PRZEBIEG ON QJ_LOG_IMPORTU (ID_PRZEBIEGU)"));
}

// Runs after 303, which creates the table it extends.
const MigrationRegistrar logPerRun({920, QStringLiteral("Dziennik importu każdego przeniesienia do księgi osobno"), logRowsOfTheirRun});

// A transfer's history row names the transaction it came from, and how many
// of its documents a deletion took afterwards, so that a window finding the
// transaction gone can tell what became of it.
void historyOfItsTransaction(MigrationContext &m)
{
    // Deliberately a plain number without a foreign key, since the row has to keep naming a
    // transaction that is gone. History rows written before this step get 0, which stands for no
    // known transaction.
    m.addColumn(QStringLiteral("TRANSAKCJA_INFO"), bigint(QStringLiteral("ID_TRANSAKCJI")).defaultTo("0"));
    // Starting from 0 instead of null lets a deletion add to the count directly: 0 + 3 is 3,
    // whereas null + 3 would stay null.
    m.addColumn(QStringLiteral("TRANSAKCJA_INFO"), integer(QStringLiteral("USUNIETE_DOKUMENTY")).defaultTo("0"));
    // Finds the history by transaction without knowing the firm, which leads the table's other
    // index.
    m.exec(QStringLiteral("CREATE INDEX TRANSAKCJA_INFO_ID_TRANSAKCJI ON TRANSAKCJA_INFO (ID_TRANSAKCJI)"));
}

const MigrationRegistrar historyOfTransaction({990, QStringLiteral("Historia transakcji wskazuje transakcję, z której przeniesiono dokumenty"),
                                               historyOfItsTransaction});

// A row of the import log that tells a refusal in the program's words keeps
// the database's own text of it for whoever looks into the cause.
void logDetails(MigrationContext &m) { m.addColumn(QStringLiteral("QJ_LOG_IMPORTU"), text(QStringLiteral("SZCZEGOLY"))); }

const MigrationRegistrar logDetail({1050, QStringLiteral("Szczegóły odmowy bazy danych w dzienniku importu"), logDetails});

// ZQ_NUMER_KLUCZ(text): the key a document's number sorts by (numberKey), on
// either engine.
const SqlFunctionRegistrar numberKeyFunction(
    {QStringLiteral("ZQ_NUMER_KLUCZ"), 1, [](const QVariantList &args) -> QVariant { return platform::text::numberKey(args.value(0).toString()); },
     QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_NUMER_KLUCZ(t TEXT) RETURNS TEXT LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN %1; END $$")
         .arg(platform::text::numberKeySql(QStringLiteral("t"), true))});

// "Import dokumentów" lists a transaction's documents by number, read as
// numbers where it holds them, by date or by description regardless of
// letter case, each way up, a million of them as fast as a hundred: an index
// for each order, ending in the document's key (which SQLite's indexes hold
// already); the description's takes the place of the plain one.
void hubOrderIndexes(MigrationContext &m)
{
    // The engine decides the form of the number key, the ending of the indexes and whether an
    // INCLUDE clause is written, which SQLite does not have.
    const bool server = m.engine() == Engine::PostgreSQL;
    // The key at the end settles ties, so documents with the same number keep one fixed order from
    // page to page. On PostgreSQL the first index covers ID_TRANSAKCJI, the number key and
    // ID_NAG_DOK; on SQLite this text is empty and the list stops after the number key.
    const QString key = server ? QStringLiteral(", ID_NAG_DOK") : QString();
    // PostgreSQL reads a count of the documents before one from an index
    // alone only where the index holds every column the key is made of.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_NAG_DOK_NUMER ON QJ_NAG_DOK (ID_TRANSAKCJI, %1%2)%3")
               .arg(platform::text::numberKeySql(QStringLiteral("NR_DOK_ORG"), server), key,
                    server ? QStringLiteral(" INCLUDE (NR_DOK_ORG)") : QString()));
    // The third index of the list in createStagedDocuments, on plain OPIS. A sort by UPPER(OPIS)
    // cannot use it.
    m.exec(QStringLiteral("DROP INDEX IX_QJ_NAG_DOK_3"));
    // 'Faktura' and 'FAKTURA' share one place in this order. The list's query has to sort by the
    // same expression, UPPER(OPIS), for the index to serve it.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_NAG_DOK_OPIS ON QJ_NAG_DOK (ID_TRANSAKCJI, UPPER(OPIS)%1)").arg(key));
    // SQLite keeps the date index from step 303, since its entries already end in the row's key.
    if (server) {
        // The drop comes first because the new index takes the same name, and PostgreSQL refuses
        // to create an index whose name is in use.
        m.exec(QStringLiteral("DROP INDEX IX_QJ_NAG_DOK_2"));
        // Documents 41 and 42 of one transaction with the same date now follow each other by key,
        // so a page can start exactly after 41.
        m.exec(QStringLiteral("CREATE INDEX IX_QJ_NAG_DOK_2 ON QJ_NAG_DOK (ID_TRANSAKCJI, DATA_DOK_ORG, ID_NAG_DOK)"));
    }
}

// Needs the tables and the numbered indexes of 303 in place, as it drops them by name.
const MigrationRegistrar hubOrders({1081, QStringLiteral("Indeksy porządków listy dokumentów transakcji importu"), hubOrderIndexes});

} // namespace

} // namespace server::schema
