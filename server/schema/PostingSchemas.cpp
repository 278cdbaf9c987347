// Posting schemas: per source, firm and fiscal year the rules that turn each
// document type into ledger postings, with everything that hangs on a posting
// definition; the fixed accounts of analytic values; the views through which
// the windows read them with the names of what their ids point to.
#include "Migrations.h"

namespace server::schema {

namespace {

// Condition groups and their conditions: of posting definitions, of
// cost-centre schemas.
void createConditionGroups(MigrationContext &m, const QString &groups, const QString &conditions, const QString &conditionKey,
                           const ForeignKey &owner)
{
    // The owner's key column gives the child column its name: toDefinition makes it ID_DEFINICJI,
    // toCostSchema ID_SCHEMATU. Only the first column is declared, so the owner must have a key of
    // exactly one column.
    m.create({groups,
              {id("ID_GRUPY"), integer(owner.columns.first()).notNull(), varchar("NAZWA", 255), integer("NR")},
              {},
              {},
              {owner}});
    // The kind and value ids default to 0 and have no foreign keys, so a condition may be stored
    // without them and outlives a deleted kind. Only its group takes it along.
    m.create({conditions,
              {id(conditionKey), integer("ID_GRUPY").notNull(), integer("ID_RODZAJU_WARUNKU").defaultTo("0"),
               integer("ID_WARUNKU").defaultTo("0"), varchar("OPERATOR", 4), varchar("WARTOSC", 50), flag("CZY_NEGACJA")},
              {},
              {},
              {{{"ID_GRUPY"}, groups, {"ID_GRUPY"}}}});
}

// Deleting a schema cascades to its types and definitions, and from a definition to its budget
// row, condition groups, actions and cost-centre schemas with their own shares and conditions.
// QJS_ANALITYKA stays, since it hangs on the source and its analytic values, not on a schema.
// Tables are created in that order because each foreign key needs its parent to exist.
void createPostingSchemas(MigrationContext &m)
{
    const ForeignKey toSchema{{"ID_SCHEMATU"}, "QJS_SCHEMAT_KSIEGOWANIA", {"ID_SCHEMATU"}};
    const ForeignKey toSchemaType{{"ID_QJS_TYP_DOK"}, "QJS_TYP_DOK", {"ID_QJS_TYP_DOK"}};
    // Same column name as toParameterDefinition but another parent: definition 7 of
    // QJS_DEFINICJA_DEKRETU and definition 7 of QJS_DEFINICJA_INNE are unrelated rows.
    const ForeignKey toDefinition{{"ID_DEFINICJI"}, "QJS_DEFINICJA_DEKRETU", {"ID_DEFINICJI"}};
    const ForeignKey toParameterDefinition{{"ID_DEFINICJI"}, "QJS_DEFINICJA_INNE", {"ID_DEFINICJI"}};

    // A new schema has no generated procedure yet: STATUS 2 "Brak procedury".
    m.create({"QJS_SCHEMAT_KSIEGOWANIA",
              {id("ID_SCHEMATU"), integer("ID_QJ_ZRDANYCH").notNull(), integer("ID_FIRMY"), integer("ID_LATA_OBROT"),
               varchar("NAZWA_SCHEMATU", 50), varchar("OPIS", 100), varchar("NAZWA_PROCEDURY_SQL", 100),
               smallint("STATUS").defaultTo("2"), flag("DOMYSLNY")},
              {},
              {{{"ID_QJ_ZRDANYCH", "ID_LATA_OBROT", "NAZWA_SCHEMATU"}}},
              {{{"ID_QJ_ZRDANYCH"}, "QJ_ZRDANYCH", {"ID_QJ_ZRDANYCH"}}}});

    // Every type of the source has one row in every schema of the source.
    m.create({"QJS_TYP_DOK",
              {id("ID_QJS_TYP_DOK"), integer("ID_SCHEMATU").notNull(), integer("ID_TYPU_DOK").notNull(),
               integer("ID_XV_TYP_DOK").notNull().defaultTo("0"), integer("ID_XV_PACZKA").notNull().defaultTo("0"),
               integer("ID_TYPU_OPISU").notNull().defaultTo("0"), varchar("OPIS", 998), flag("CZY_OPIS_WLASNY"),
               flag("CZY_OPIS_SQL")},
              {},
              {{{"ID_SCHEMATU", "ID_TYPU_DOK"}, true}},
              {toSchema, {{"ID_TYPU_DOK"}, "QJD_TYP_DOK", {"ID_TYPU_DOK"}}}});

    // ID_SCHEMATU repeats what ID_QJS_TYP_DOK already leads to. The database does not check that
    // the two agree, so code that inserts or copies definitions must set both to the same schema.
    // The index reads one type's definitions in the order of their ids.
    m.create({"QJS_DEFINICJA_DEKRETU",
              {id("ID_DEFINICJI"), integer("ID_SCHEMATU").notNull(), integer("ID_QJS_TYP_DOK").notNull(),
               varchar("TYP_DEKRETU", 30), varchar("KONTO_WN", 998), varchar("KONTO_MA", 998), flag("CZY_KONTO_WN_WLASNE"),
               flag("CZY_KONTO_MA_WLASNE"), varchar("KOD_RODZAJU_ANALITYKI_WN", 3), varchar("KOD_RODZAJU_ANALITYKI_MA", 3),
               integer("ID_TYPU_KWOTY").notNull().defaultTo("0"), flag("CZY_KWOTA_WLASNA"), varchar("KWOTA_WLASNA", 998),
               integer("ID_TYPU_OPISU").notNull().defaultTo("0"), varchar("OPIS", 998), flag("CZY_OPIS_WLASNY"),
               flag("CZY_OPIS_SQL"), flag("CZY_WARUNEK_WLASNY"), varchar("WARUNEK_WLASNY", 998), flag("CZY_NEGACJA"),
               flag("SCALAJ_POZYCJE"), smallint("RODZAJ_DEKRETU").defaultTo("0")},
              {},
              {{{"ID_QJS_TYP_DOK", "ID_DEFINICJI"}}},
              {toSchema, toSchemaType}});

    // The definition's id is both primary key and foreign key, so a definition has at most one
    // such row. The id is not generated here: the definition is inserted first and its id handed
    // over.
    m.create({"QJS_DEFINICJA_BT",
              {integer("ID_DEFINICJI").notNull(), varchar("TYP", 1).notNull().defaultTo("'n'"), varchar("KLAS_DZIAL", 3),
               varchar("KLAS_ROZDZIAL", 5), varchar("KLAS_PARAGRAF", 3), varchar("KLAS_PARAGRAF_4", 1),
               varchar("KLAS_SUBANALITYKA", 5), flag("WYDATEK"), flag("KOSZT"), flag("ZAANGAZOWANIE"), flag("DOCHOD"),
               flag("WPLYW"), flag("SRODKI_PIENIEZNE")},
              {"ID_DEFINICJI"},
              {},
              {toDefinition}});

    createConditionGroups(m, QStringLiteral("QJS_GRUPA_WARUNKOW"), QStringLiteral("QJS_WARUNEK_DEKR"),
                          QStringLiteral("ID_WARUNKU_DEKR"), toDefinition);

    // The index gives a definition's actions by NR, with the id deciding between equal numbers:
    // ids 5, 3 and 4 with NR 1, 1 and 2 are read as 3, 5, 4. NR is neither unique nor required.
    m.create({"QJS_WART_DOD_DEKR",
              {id("ID_WART_DOD_DEKR"), integer("ID_DEFINICJI").notNull(), integer("ID_RODZAJU_WART").defaultTo("0"),
               integer("ID_WART_DOD").defaultTo("0"), varchar("WARTOSC", 48), integer("NR")},
              {},
              {{{"ID_DEFINICJI", "NR", "ID_WART_DOD_DEKR"}}},
              {toDefinition}});

    // Object and function ids default to 0 without foreign keys, like the ids in the conditions.
    // The index serves reading one type's definitions of one DOTYCZY value.
    m.create({"QJS_DEFINICJA_INNE",
              {id("ID_DEFINICJI"), integer("ID_SCHEMATU").notNull(), integer("ID_QJS_TYP_DOK").notNull(),
               integer("ID_OBIEKTU").defaultTo("0"), integer("ID_FUNKCJI").defaultTo("0"), smallint("DOTYCZY"),
               varchar("WARTOSC", 498), varchar("OPIS", 99), flag("CZY_NEGACJA"), smallint("MIEJSCE_WYWOLANIA").defaultTo("1")},
              {},
              {{{"ID_QJS_TYP_DOK", "DOTYCZY"}}},
              {toSchema, toSchemaType}});
    // These conditions hang directly on the definition, with no groups between, so
    // createConditionGroups does not fit here.
    m.create({"QJS_WARUNEK_INNE",
              {id("ID_WARUNKU_INNE"), integer("ID_DEFINICJI").notNull(), integer("ID_RODZAJU_WARUNKU").defaultTo("0"),
               integer("ID_WARUNKU").defaultTo("0"), varchar("OPERATOR", 4), varchar("WARTOSC", 49), flag("CZY_NEGACJA")},
              {},
              {},
              {toParameterDefinition}});
    // Without the index its DEKR counterpart has; a query that needs the order of NR has to sort
    // for it.
    m.create({"QJS_WART_DOD_INNE",
              {id("ID_WART_DOD_INNE"), integer("ID_DEFINICJI").notNull(), integer("ID_RODZAJU_WART").defaultTo("0"),
               integer("ID_WART_DOD").defaultTo("0"), varchar("WARTOSC", 48), integer("NR")},
              {},
              {},
              {toParameterDefinition}});

    // ID_SCHEMATU is this table's own generated key, not the posting schema's. The posting schema
    // is reached through ID_DEFINICJI. The index is not unique: one definition may have several
    // cost-centre schemas.
    m.create({"QJS_SCHEMAT_MPK",
              {id("ID_SCHEMATU"), integer("ID_DEFINICJI").notNull(), varchar("NAZWA", 30), flag("CZY_AUTOMAT"),
               integer("ID_MPK_SCHEMAT_NAG").notNull().defaultTo("0"), varchar("STRONA", 2).notNull().defaultTo("'WN'"),
               flag("CZY_NEGACJA"), flag("CZY_WARUNEK_WLASNY"), varchar("WARUNEK_WLASNY", 1000), flag("CZY_DOPELNIENIE")},
              {},
              {{{"ID_DEFINICJI", "ID_SCHEMATU"}}},
              {toDefinition}});
    // Shares its column name with toSchema; using that one for the tables below would tie their
    // rows to posting schemas instead.
    const ForeignKey toCostSchema{{"ID_SCHEMATU"}, "QJS_SCHEMAT_MPK", {"ID_SCHEMATU"}};
    // NUMERIC(5,2) holds at most 999.99 and two decimals: 33.333 is kept as 33.33, so three such
    // shares add up to 99.99, not 100. ID_DEFINICJI is again a key of its own here.
    m.create({"QJS_DEFINICJA_MPK",
              {id("ID_DEFINICJI"), integer("ID_SCHEMATU").notNull(), numeric("KWOTA_WSKAZNIK", 5, 2).defaultTo("0"),
               varchar("DRZEWO_ZBIOR_ID", 160), integer("WSKAZNIK_1_ID").defaultTo("0"), integer("WSKAZNIK_2_ID").defaultTo("0"),
               integer("WSKAZNIK_3_ID").defaultTo("0"), integer("WSKAZNIK_4_ID").defaultTo("0"),
               integer("WSKAZNIK_5_ID").defaultTo("0")},
              {},
              {{{"ID_SCHEMATU", "ID_DEFINICJI"}}},
              {toCostSchema}});
    // With this owner the group column is ID_SCHEMATU and means the cost-centre schema.
    createConditionGroups(m, QStringLiteral("QJS_GRUPA_WARUNKOW_MPK"), QStringLiteral("QJS_WARUNEK_MPK"),
                          QStringLiteral("ID_WARUNKU_MPK"), toCostSchema);

    // The first index finds the account of one value in one fiscal year, the second lists a
    // source's year. Neither is unique, so the database accepts two accounts for the same value
    // and year.
    m.create({"QJS_ANALITYKA",
              {id("ID_ANALITYKI"), integer("ID_QJ_ZRDANYCH").notNull(), integer("ID_LATA_OBROT").notNull(),
               integer("ID_RODZAJU_ANALITYKI").notNull(), integer("ID_WARTOSCI_ANALITYKI").notNull(), varchar("KONTO", 48),
               varchar("OPIS", 98)},
              {},
              {{{"ID_RODZAJU_ANALITYKI", "ID_WARTOSCI_ANALITYKI", "ID_LATA_OBROT"}},
               {{"ID_QJ_ZRDANYCH", "ID_LATA_OBROT"}}},
              {{{"ID_QJ_ZRDANYCH"}, "QJ_ZRDANYCH", {"ID_QJ_ZRDANYCH"}},
               {{"ID_RODZAJU_ANALITYKI"}, "QJD_RODZAJ_ANALITYKI", {"ID_RODZAJU_ANALITYKI"}},
               {{"ID_WARTOSCI_ANALITYKI"}, "QJD_WARTOSC_ANALITYKI", {"ID_WARTOSCI_ANALITYKI"}}}});
}

// A condition as the lists show it: the kind's name and value type, the chosen value's name.
QString conditionView(const QString &view, const QString &conditions, const QString &kinds, const QString &values)
{
    // All four names go into one arg call, so a replaced text is not searched for markers again.
    // Left joins keep conditions whose kind or value id is 0 or no longer exists; their joined
    // columns are then null. The value is joined by its id alone, not checked against the kind.
    return QStringLiteral("CREATE VIEW %1 AS SELECT W.*, R.NAZWA AS NAZWA_RODZAJU, R.FUNKCJA_PD, R.TYP_FPD, R.TYP_DEKRETU, "
                          "V.NAZWA AS NAZWA_WARUNKU FROM %2 W LEFT JOIN %3 R ON R.ID_RODZAJU_WARUNKU = W.ID_RODZAJU_WARUNKU "
                          "LEFT JOIN %4 V ON V.ID_WARUNKU = W.ID_WARUNKU")
        .arg(view, conditions, kinds, values);
}

// PostgreSQL fixes the columns behind Q.*, D.* and the like when a view is created, so a column
// added to a table later shows up only after the view is made again. It also checks the tables at
// that moment, so all of them must exist by now.
void createSchemaViews(MigrationContext &m)
{
    // The inner join loses no rows, as ID_TYPU_DOK is NOT NULL and a foreign key. TYP_DOK and
    // PACZKA are left joined because their ids default to 0.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_TYP_DOK AS SELECT Q.*, D.ID_QJ_ZRDANYCH, D.TYP_DOKUMENTU, D.NAZWA, D.POZIOM, D.TREE, "
        "D.TYP_NADRZEDNY, D.ANALITYKA, D.TYPY_DEKRETOW, D.CZY_SCALANIE_POZ, D.CZY_ZBIORCZY, D.DEKRETY_DLA_POZYCJI, "
        "D.DEKRETY_DLA_NAGLOWKA, D.CENY_SPRZEDAZY, D.CENY_ZAKUPU, COALESCE(T.SYM_TYP_DOK_UZ, '') AS SYM_TYP_DOK_UZ, "
        "COALESCE(P.KOD_PACZKI, '') AS KOD_PACZKI "
        "FROM QJS_TYP_DOK Q JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
        "LEFT JOIN TYP_DOK T ON T.ID_TYP_DOK = Q.ID_XV_TYP_DOK LEFT JOIN PACZKA P ON P.ID_PACZKA = Q.ID_XV_PACZKA"));
    // CENY_ZAKUPU_SPRZEDAZY: which prices the type's documents carry, 'Z' purchase, 'S' sale.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_DEFINICJA_DEKRETU AS SELECT D.*, COALESCE(K.NAZWA, '') AS KWOTA, "
        "CASE WHEN T.CENY_ZAKUPU = 1 THEN 'Z' WHEN T.CENY_SPRZEDAZY = 1 THEN 'S' ELSE '' END AS CENY_ZAKUPU_SPRZEDAZY "
        "FROM QJS_DEFINICJA_DEKRETU D LEFT JOIN QJD_TYP_KWOTY K ON K.ID_TYPU_KWOTY = D.ID_TYPU_KWOTY "
        "LEFT JOIN QJS_TYP_DOK Q ON Q.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = Q.ID_TYPU_DOK"));
    // An object or function that is not found gives an empty name instead of a null, unlike in the
    // condition views below.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_DEFINICJA_INNE AS SELECT I.*, COALESCE(O.NAZWA, '') AS NAZWA_OBIEKTU, "
        "COALESCE(F.NAZWA, '') AS NAZWA_FUNKCJI FROM QJS_DEFINICJA_INNE I "
        "LEFT JOIN QJD_OBIEKTY_INNE O ON O.ID_OBIEKTU = I.ID_OBIEKTU LEFT JOIN QJD_FUNKCJE_INNE F ON F.ID_FUNKCJI = I.ID_FUNKCJI"));
    // Conditions, kinds and values must carry the same suffix: the ids overlap between the sets,
    // so a mixed call would run without an error and show wrong names.
    m.exec(conditionView(QStringLiteral("V_QJS_WARUNEK_DEKR"), QStringLiteral("QJS_WARUNEK_DEKR"),
                         QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("QJD_WARUNEK_DEKR")));
    // Through W.* this view carries ID_DEFINICJI, while the other two carry ID_GRUPY.
    m.exec(conditionView(QStringLiteral("V_QJS_WARUNEK_INNE"), QStringLiteral("QJS_WARUNEK_INNE"),
                         QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("QJD_WARUNEK_INNE")));
    m.exec(conditionView(QStringLiteral("V_QJS_WARUNEK_MPK"), QStringLiteral("QJS_WARUNEK_MPK"),
                         QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), QStringLiteral("QJD_WARUNEK_MPK")));
    // Kind and value both have a NAZWA, so each gets a name of its own; two columns of one name
    // would make PostgreSQL refuse the view.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_WART_DOD_DEKR AS SELECT A.*, R.NAZWA AS NAZWA_RODZAJU, R.FUNKCJA_PD, R.FUNKCJA_ZD, R.TYP_FPD, "
        "R.TYP_FZD, R.OPIS, V.NAZWA AS NAZWA_WARTOSCI FROM QJS_WART_DOD_DEKR A "
        "LEFT JOIN QJD_RODZAJ_WART_DOD_DEKR R ON R.ID_RODZAJU_WART = A.ID_RODZAJU_WART "
        "LEFT JOIN QJD_WART_DOD_DEKR V ON V.ID_WART_DOD = A.ID_WART_DOD"));
    // With CZY_AUTOMAT = 1 the shown name comes from MPK_SCHEMAT_NAG, and is empty if that row is
    // missing; otherwise it is the row's own NAZWA, which may be null. Both ids appear twice,
    // under their own names and under the aliases.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_SCHEMAT_MPK AS SELECT S.*, S.ID_SCHEMATU AS IDSCHEMATU, S.ID_DEFINICJI AS IDDEFINICJIDEKR, "
        "CASE WHEN S.CZY_AUTOMAT = 1 THEN COALESCE(N.NAZWA, '') ELSE S.NAZWA END AS NAZWASCHEMATUMPK "
        "FROM QJS_SCHEMAT_MPK S LEFT JOIN MPK_SCHEMAT_NAG N ON N.ID_MPK_SCHEMAT_NAG = S.ID_MPK_SCHEMAT_NAG"));
    // Inner joins are enough: both ids are NOT NULL and their foreign keys delete the account row
    // together with its kind or value.
    m.exec(QStringLiteral(
        "CREATE VIEW V_QJS_ANALITYKA1 AS SELECT A.*, R.NAZWA AS NAZWA_RODZAJU, V.NAZWA AS NAZWA_OBIEKTU "
        "FROM QJS_ANALITYKA A JOIN QJD_RODZAJ_ANALITYKI R ON R.ID_RODZAJU_ANALITYKI = A.ID_RODZAJU_ANALITYKI "
        "JOIN QJD_WARTOSC_ANALITYKI V ON V.ID_WARTOSCI_ANALITYKI = A.ID_WARTOSCI_ANALITYKI"));
}

const MigrationRegistrar postingSchemas({203, QStringLiteral("Schematy księgowania: typy dokumentów schematu, definicje dekretów "
                                                             "i parametrów, warunki, akcje, klasyfikacja budżetowa, schematy MPK, "
                                                             "konta stałe"),
                                         createPostingSchemas});
// Comes after 202 and 203, whose tables the views join.
const MigrationRegistrar schemaViews({204, QStringLiteral("Widoki schematów księgowania"), createSchemaViews});

} // namespace

} // namespace server::schema
