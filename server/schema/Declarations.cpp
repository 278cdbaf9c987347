// Stored VAT returns: the form templates, the declaration headers with their
// box values and annex rows, the firm's opening figures, and the e-declaration
// documents whose state decides whether a stored return may still change.
#include "Migrations.h"

namespace server::schema {

namespace {

// Form generations by family and the first day from which each applies; a
// return takes the row with the latest DATA_OD strictly before its period.
//  1 VAT-7(6)                        from 2000-01-01 (the oldest form kept)
// 11 VAT-7(7), VAT-7K(1)              from 2002-01-01 (first quarterly form for small taxpayers)
// 12 VAT-7(8), VAT-7K(2)              from 2004-05-01 (new VAT act on accession; the
//                                     January-April 2004 quarter is still VAT-7K(1))
// 13 VAT-7(9), VAT-7K(3)              from 2005-09-01 (the August 2005 return is the
//                                     last of template 12: template 13 reads its fields)
// 14 VAT-7(10), VAT-7K(4), VAT-7D(1)  from 2008-12-01 (VAT-7D and the REGON/PESEL line
//                                     start with the December 2008 period)
// 15 VAT-7(11), VAT-7K(5), VAT-7D(2)  from 2010-01-01 (services under art. 28b)
// 16 VAT-7(12), VAT-7K(6), VAT-7D(3)  from 2011-01-01 (rates 23%, 8%, 5%)
// 17 VAT-7(13), VAT-7K(7), VAT-7D(4)  from 2013-01-01 (the VAT-ZD annex)
// 41 VAT-UE(1), VAT-UEK(1)            from 2004-05-01 (accession)
// 42 VAT-UE(2), VAT-UEK(2)            from 2010-01-01 (monthly statements, services)
struct TemplateSeed {
    int id;
    const char *family;
    int from;
    const char *name;
};
constexpr TemplateSeed kTemplates[] = {
    {1, "VAT-7", 72687, "VAT-7(6)"},
    {11, "VAT-7", 73418, "VAT-7(7), VAT-7K(1)"},
    {12, "VAT-7", 74269, "VAT-7(8), VAT-7K(2)"},
    {13, "VAT-7", 74757, "VAT-7(9), VAT-7K(3)"},
    {14, "VAT-7", 75944, "VAT-7(10), VAT-7K(4), VAT-7D(1)"},
    {15, "VAT-7", 76340, "VAT-7(11), VAT-7K(5), VAT-7D(2)"},
    {16, "VAT-7", 76705, "VAT-7(12), VAT-7K(6), VAT-7D(3)"},
    {17, "VAT-7", 77436, "VAT-7(13), VAT-7K(7), VAT-7D(4), VAT-ZD(1)"},
    {41, "VAT-UE", 74269, "VAT-UE(1), VAT-UEK(1)"},
    {42, "VAT-UE", 76340, "VAT-UE(2), VAT-UEK(2)"},
};

void createDeclarations(MigrationContext &m)
{
    m.create({"DEKLARACJE_WZORZEC",
              {integer("ID_DEKLARACJE_WZORZEC").notNull(), varchar("TYP", 20).notNull(), day("DATA_OD").notNull(),
               varchar("NAZWA", 100)},
              {"ID_DEKLARACJE_WZORZEC"},
              {{{"TYP", "DATA_OD"}}}});
    for (const TemplateSeed &t : kTemplates)
        m.db().exec(QStringLiteral("INSERT INTO DEKLARACJE_WZORZEC (ID_DEKLARACJE_WZORZEC, TYP, DATA_OD, NAZWA) VALUES (?, ?, ?, ?)"),
                    {t.id, QString::fromLatin1(t.family), t.from, QString::fromLatin1(t.name)});

    m.create({"EDEKLARACJE_DOKUMENT",
              {id("ID_DOKUMENTU"), integer("ID_FIRMY"), varchar("NAZWA_PLIKU", 200), text("TRESC_XML"), varchar("STATUS", 20),
               varchar("STATUS_OPIS", 2500), flag("CZY_MOZNA_MODYFIKOWAC").defaultTo("1"),
               flag("CZY_MOZNA_USUWAC").defaultTo("1"), day("DATA"), time("CZAS"), integer("ID_UZYTKOWNIKA")}});

    // The order number is unique within firm, period and kind, so two returns
    // saved at the same moment cannot share it.
    m.create({"DEKLARACJE_NAG",
              {id("ID_DEKLARACJE_NAG"), integer("ID_DEKLARACJE_WZORZEC").notNull(), integer("ID_FIRMY").notNull(),
               day("DATA_OKRESU").notNull(), integer("LP").notNull(), varchar("INFO_2", 20).notNull(),
               smallint("STATUS_2").defaultTo("0"), day("DATA_SYSTEMOWA").defaultTo("0"), varchar("ID_UZYT", 8),
               day("DATA_SYSTEMOWA_P").defaultTo("0"), varchar("ID_UZYT_P", 8).defaultTo("''"),
               varchar("BLOKADA", 8).defaultTo("''"), flag("STATUS_1"), day("STATUS_1_DATA").defaultTo("0"),
               varchar("INFO_1", 100).defaultTo("''"), integer("ID_DOKUMENTU_PODSTAWOWEGO").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "DATA_OKRESU", "INFO_2", "LP"}, true},
               {{"ID_DEKLARACJE_WZORZEC", "LP", "ID_DEKLARACJE_NAG"}}}});

    // Box 23 holds 264 characters, the widest box of the form.
    m.create({"DEKLARACJE_POZ",
              {integer("ID_DEKLARACJE_NAG").notNull(), integer("NR_ZALACZNIKA").notNull().defaultTo("0"),
               varchar("NR_POLA", 20).notNull(), varchar("WARTOSC_POLA", 264).notNull().defaultTo("''")},
              {"ID_DEKLARACJE_NAG", "NR_ZALACZNIKA", "NR_POLA"},
              {},
              {{{"ID_DEKLARACJE_NAG"}, "DEKLARACJE_NAG", {"ID_DEKLARACJE_NAG"}}}});

    m.create({"DEKLARACJE_ZALACZNIK",
              {id("ID_DEKLARACJE_ZALACZNIK"), integer("ID_DEKLARACJE_NAG").notNull(), varchar("TYP", 20).notNull(),
               varchar("NR_POLA", 20).notNull(), varchar("WARTOSC_POLA", 3000).notNull().defaultTo("''")},
              {},
              {{{"ID_DEKLARACJE_NAG", "TYP", "NR_POLA"}, true}},
              {{{"ID_DEKLARACJE_NAG"}, "DEKLARACJE_NAG", {"ID_DEKLARACJE_NAG"}}}});

    m.create({"DEKLARACJE_POCZ",
              {id("ID_DEKLARACJE_POCZ"), integer("ID_FIRMY").notNull(), varchar("TYP_WSKAZNIKA", 3).notNull(),
               varchar("TYP_KWOTY", 3).notNull(), amount("KWOTA").defaultTo("0")},
              {},
              {{{"ID_FIRMY", "TYP_WSKAZNIKA", "TYP_KWOTY"}, true}}});

    m.exec(QStringLiteral(
        "CREATE VIEW DEKLARACJE_NAG_VIEW AS SELECT N.*, W.TYP AS TYP, "
        "CASE WHEN COALESCE(N.BLOKADA,'') <> '' THEN 1 ELSE 0 END AS BLOKADA_STAN, "
        "CASE WHEN D.ID_DOKUMENTU IS NULL THEN 0 ELSE 1 END AS CZY_ZAPIS_W_BAZIE, "
        "COALESCE(D.CZY_MOZNA_MODYFIKOWAC,1) AS MOZNA_MODYFIKOWAC_DOKUMENT_EDEKLARACJA, "
        "COALESCE(D.CZY_MOZNA_USUWAC,1) AS MOZNA_USUWAC_DOKUMENT_EDEKLARACJA, "
        "COALESCE(D.STATUS_OPIS,'') AS STATUS_DOKUMENTU "
        "FROM DEKLARACJE_NAG N JOIN DEKLARACJE_WZORZEC W ON W.ID_DEKLARACJE_WZORZEC = N.ID_DEKLARACJE_WZORZEC "
        "LEFT JOIN EDEKLARACJE_DOKUMENT D ON D.ID_DOKUMENTU = N.ID_DOKUMENTU_PODSTAWOWEGO AND N.ID_DOKUMENTU_PODSTAWOWEGO <> 0"));
}

void createOwnersAndOptions(MigrationContext &m)
{
    m.create({"WLASCICIELE",
              {id("ID_WLASC"), integer("ID_FIRMY").notNull(), varchar("NAZWISKO", 50), varchar("IMIE_1", 50),
               varchar("IMIE_2", 50), day("DATA_UR"), varchar("PESEL", 20)},
              {},
              {{{"ID_FIRMY", "ID_WLASC"}}}});

    m.create({"ADRESY_WLASC",
              {id("ID_ADRESY_WLASC"), integer("ID_WLASC").notNull(), varchar("TYP_ADRESU", 1), day("DATA_OD"),
               varchar("WOJEWODZTWO", 40), varchar("POWIAT", 40), varchar("GMINA", 40), varchar("ULICA", 40),
               varchar("NR_DOMU", 10), varchar("NR_LOKALU", 10), varchar("MIEJSCOWOSC", 40), varchar("KOD_POCZTOWY", 10),
               varchar("POCZTA", 40)},
              {},
              {{{"ID_WLASC", "TYP_ADRESU", "DATA_OD"}}}});

    m.create({"OPCJE_SYSTEMOWE",
              {integer("ID_FIRMY").notNull(), integer("ID_LATA_OBROT").notNull(), integer("ID_OPCJE").notNull(),
               varchar("NAZWA_WARTOSCI", 100)},
              {"ID_FIRMY", "ID_LATA_OBROT", "ID_OPCJE"}});
}

// Every column of VAT, so that a view stands in for the table in any query;
// the period column is named apart because the cash-method views re-date rows.
const char *const kVatColumnsBeforePeriod =
    "ID_VAT, ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU";
const char *const kVatColumnsAfterPeriod =
    "KW_NETTO, KW_PODATKU, KW_BRUTTO, KW_NETTO_W, KW_PODATKU_W, KW_BRUTTO_W, SYM_WALUTY, ID_KONTR, NAZWA, ADRES, NIP, "
    "KOD_KRAJU, ODLICZENIE, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, MP, DATA_OKRESU_MK, CECHA1, CECHA2, CECHA3, CECHA4, "
    "KW_NABYCIA, MARZA, OPIS";

QString vatSelect(const QString &period, const QString &condition)
{
    return QStringLiteral("SELECT %1, %2 AS DATA_OKRESU, %3 FROM VAT WHERE %4")
        .arg(QLatin1String(kVatColumnsBeforePeriod), period, QLatin1String(kVatColumnsAfterPeriod), condition);
}

// The cash-method registers: a cash-method row counts in the month it was paid
// (DATA_OKRESU_MK) and not at all while unpaid.
//  MPS  sales of a small taxpayer on the cash method: its cash-method rows by payment;
//  DPZ  purchases, those bought from cash-method sellers deducted when paid;
//  MPZ  purchases of a small taxpayer on the cash method: every purchase when paid.
void createCashMethodViews(MigrationContext &m)
{
    const QString period = QStringLiteral("DATA_OKRESU");
    const QString paid = QStringLiteral("DATA_OKRESU_MK");
    m.exec(QStringLiteral("CREATE VIEW VAT_VIEW_MPS AS %1 UNION ALL %2")
               .arg(vatSelect(period, QStringLiteral("COALESCE(MP,0) = 0")),
                    vatSelect(paid, QStringLiteral("MP = 1 AND DATA_OKRESU_MK IS NOT NULL"))));
    m.exec(QStringLiteral("CREATE VIEW VAT_VIEW_DPZ AS %1 UNION ALL %2")
               .arg(vatSelect(period, QStringLiteral("TYP_REJESTRU = 'Z' AND COALESCE(MP,0) = 0")),
                    vatSelect(paid, QStringLiteral("TYP_REJESTRU = 'Z' AND MP = 1 AND DATA_OKRESU_MK IS NOT NULL"))));
    m.exec(QStringLiteral("CREATE VIEW VAT_VIEW_MPZ AS %1")
               .arg(vatSelect(paid, QStringLiteral("TYP_REJESTRU = 'Z' AND DATA_OKRESU_MK IS NOT NULL"))));
}

// The computation of a return asks whether the firm keeps any cash-method
// row before it sums the register; few rows are such, so a partial index
// answers without reading the firm's year.
void indexCashMethodRows(MigrationContext &m)
{
    m.exec(QStringLiteral("CREATE INDEX VAT_METODA_KASOWA ON VAT (ID_FIRMY, TYP_REJESTRU) WHERE MP = 1"));
}

// The return sums a month of the register grouped by every column its box
// rules test; holding those columns and the amounts, the index answers the
// sums without reading the rows.
void indexRegisterSums(MigrationContext &m)
{
    m.exec(QStringLiteral("CREATE INDEX VAT_SUMY_DEKLARACJI ON VAT (ID_FIRMY, DATA_OKRESU, TYP_REJESTRU, ID_GRUPY, ID_STAWKI, "
                          "ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, ODLICZENIE, KW_NETTO, KW_PODATKU)"));
}

// A VAT-UE and its corrections share one order number per firm and period
// (their INFO_2 differ), so two saved at the same moment cannot share it.
void numberEuStatementsOnce(MigrationContext &m)
{
    m.exec(QStringLiteral("CREATE UNIQUE INDEX DEKLARACJE_NAG_LP_VATUE ON DEKLARACJE_NAG (ID_FIRMY, DATA_OKRESU, LP) "
                          "WHERE ID_DEKLARACJE_WZORZEC IN (41, 42)"));
}

// The monthly advances of a quarterly VAT-7D taxpayer, one row per firm,
// kind and month; the return of the quarter sums its first two months.
void createAdvances(MigrationContext &m)
{
    m.create({"DEKLARACJE_ZALICZKA",
              {integer("ID_FIRMY").notNull(), varchar("TYP_DEKLARACJI", 20).notNull(), day("DATA_OKRESU").notNull(),
               amount("KWOTA").defaultTo("0")},
              {"ID_FIRMY", "TYP_DEKLARACJI", "DATA_OKRESU"}});
}

const MigrationRegistrar declarations({500, QStringLiteral("Deklaracje: wzorce, nagłówki, pola, załączniki, dane początkowe, "
                                                           "e-deklaracje"),
                                       createDeclarations});
const MigrationRegistrar ownersAndOptions({501, QStringLiteral("Właściciele, ich adresy, opcje systemowe firmy"),
                                           createOwnersAndOptions});
const MigrationRegistrar cashMethodViews({502, QStringLiteral("Rejestry VAT metody kasowej"), createCashMethodViews});
const MigrationRegistrar cashMethodIndex({510, QStringLiteral("Indeks zapisów VAT metody kasowej"), indexCashMethodRows});
const MigrationRegistrar registerSumsIndex({511, QStringLiteral("Indeks sum rejestru VAT dla deklaracji"), indexRegisterSums});
const MigrationRegistrar advances({512, QStringLiteral("Zaliczki na podatek deklaracji VAT-7D"), createAdvances});
const MigrationRegistrar euStatementNumbering({550, QStringLiteral("Jeden numer kolejny VAT-UE i VAT-UEK w okresie"),
                                              numberEuStatementsOnce});

} // namespace

} // namespace server::schema
