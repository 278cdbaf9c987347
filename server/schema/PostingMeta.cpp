// The meta layer of a data source: its document-type tree and, per type, what
// posting definitions may use (amount and description types, condition kinds
// and their values, extra actions, posting parameters); per source its
// analytic kinds, variables and their groups; the work and log tables of the
// meta windows and of the metabase update.
#include "Migrations.h"

namespace server::schema {

namespace {

// Shared by the tables that belong to a data source as a whole. Since child rows go with their
// parent, deleting a QJ_ZRDANYCH row clears its whole meta layer, directly or through the document
// types and analytic kinds.
const ForeignKey toSource{{"ID_QJ_ZRDANYCH"}, "QJ_ZRDANYCH", {"ID_QJ_ZRDANYCH"}};
// For tables filled per document type. Their rows carry no source id: the source is reached
// through QJD_TYP_DOK.
const ForeignKey toDocumentType{{"ID_TYPU_DOK"}, "QJD_TYP_DOK", {"ID_TYPU_DOK"}};

// Condition kinds of posting definitions, of cost-centre schemas and of
// parameter definitions share one shape, and so do their values.
void createConditionKinds(MigrationContext &m, const QString &suffix)
{
    // Kept in a variable because the value table's foreign key must name the same table. Suffix
    // "MPK" gives QJD_RODZAJ_WARUNKU_MPK and QJD_WARUNEK_MPK; migration 204 spells these names
    // out, so a renamed suffix has to be followed there.
    const QString kinds = QStringLiteral("QJD_RODZAJ_WARUNKU_") + suffix;
    // Table is filled by position: the two empty braces stand for the primary key, empty because
    // the generated id is the key, and for the indexes. They cannot be dropped while foreign keys
    // follow.
    m.create({kinds,
              {id("ID_RODZAJU_WARUNKU"), integer("ID_TYPU_DOK").notNull(), varchar("NAZWA", 50), varchar("FUNKCJA_PD", 100),
               varchar("TYP_FPD", 5), varchar("NAZWA_ZMIENNEJ", 50), flag("WAR_DLA_NAGLOWKA"), flag("WAR_DLA_POZYCJI"),
               varchar("TYP_DEKRETU", 30), flag("DOST_DEKR"), flag("DOST_MPK"), flag("DOST_PAR_DOK"), flag("DOST_PAR_VAT")},
              {},
              {},
              {toDocumentType}});
    // Created after the kinds, which its foreign key names. Ids are generated per table, so
    // ID_WARUNKU 3 of one suffix has nothing to do with 3 of another.
    m.create({QStringLiteral("QJD_WARUNEK_") + suffix,
              {id("ID_WARUNKU"), integer("ID_RODZAJU_WARUNKU").notNull(), varchar("NAZWA", 70), varchar("OPIS", 100),
               varchar("ID_WARTOSCI_IMP", 50)},
              {},
              {},
              {{{"ID_RODZAJU_WARUNKU"}, kinds, {"ID_RODZAJU_WARUNKU"}}}});
}

// Extra actions of posting definitions and of parameter definitions.
void createActionKinds(MigrationContext &m, const QString &suffix)
{
    // Same scheme as the condition kinds: "INNE" gives QJD_RODZAJ_WART_DOD_INNE and
    // QJD_WART_DOD_INNE, the second pointing to the first.
    const QString kinds = QStringLiteral("QJD_RODZAJ_WART_DOD_") + suffix;
    // Lengths differ slightly from the condition kinds (NAZWA 48 against 50, TYP_FPD 4 against 5),
    // so a text that fits there may be too long here.
    m.create({kinds,
              {id("ID_RODZAJU_WART"), integer("ID_TYPU_DOK").notNull(), varchar("NAZWA", 48), varchar("FUNKCJA_PD", 100),
               varchar("TYP_FPD", 4), varchar("FUNKCJA_ZD", 1000), varchar("TYP_FZD", 4), varchar("OPIS", 99),
               flag("RODZ_DLA_POZYCJI"), flag("RODZ_DLA_NAGLOWKA"), varchar("SQL", 499), flag("DEKLARACJA_ZMIENNEJ"),
               varchar("TYP_DEKRETU", 30)},
              {},
              {},
              {toDocumentType}});
    m.create({QStringLiteral("QJD_WART_DOD_") + suffix,
              {id("ID_WART_DOD"), integer("ID_RODZAJU_WART").notNull(), varchar("NAZWA", 49), varchar("OPIS", 99),
               varchar("NAZWA_ZMIENNEJ_F", 250)},
              {},
              {},
              {{{"ID_RODZAJU_WART"}, kinds, {"ID_RODZAJU_WART"}}}});
}

// Parents are created before their children, because PostgreSQL refuses a foreign key to a table
// that does not exist yet; QJ_ZRDANYCH must already be there. In QJD_TYP_DOK the parent signature
// is NOT NULL because a unique index treats nulls as distinct, and a null parent would let the
// same signature in twice.
void createPostingMeta(MigrationContext &m)
{
    // A signature is unique among the children of one parent of one source.
    m.create({"QJD_TYP_DOK",
              {id("ID_TYPU_DOK"), integer("ID_QJ_ZRDANYCH").notNull(), varchar("TYP_DOKUMENTU", 5).notNull(),
               varchar("NAZWA", 48), integer("POZIOM").notNull().defaultTo("0"), varchar("TREE", 28).notNull(),
               varchar("TYP_NADRZEDNY", 4).notNull().defaultTo("''"), varchar("TYPY_DEKRETOW", 255), varchar("ANALITYKA", 254),
               flag("CZY_SCALANIE_POZ"), flag("CZY_ZBIORCZY"), flag("DEKRETY_DLA_POZYCJI"), flag("DEKRETY_DLA_NAGLOWKA"),
               flag("CENY_SPRZEDAZY"), flag("CENY_ZAKUPU")},
              {},
              {{{"ID_QJ_ZRDANYCH", "TYP_DOKUMENTU", "TYP_NADRZEDNY"}, true}, {{"ID_QJ_ZRDANYCH", "TREE"}}},
              {toSource}});

    // NAZWA_PARENTA is plain text without a foreign key: the database does not follow a change of
    // the name it holds.
    m.create({"QJD_RODZAJ_ANALITYKI",
              {id("ID_RODZAJU_ANALITYKI"), integer("ID_QJ_ZRDANYCH").notNull(), varchar("NAZWA", 48), varchar("OPIS", 98),
               varchar("KOD", 10), varchar("NAZWA_PARENTA", 48)},
              {},
              {},
              {toSource}});
    // ID_WARTOSCI_IMP: the value as the source's documents carry it (a warehouse id, a cash desk id).
    m.create({"QJD_WARTOSC_ANALITYKI",
              {id("ID_WARTOSCI_ANALITYKI"), integer("ID_RODZAJU_ANALITYKI").notNull(), varchar("NAZWA", 100),
               varchar("ID_WARTOSCI_IMP", 50)},
              {},
              {},
              {{{"ID_RODZAJU_ANALITYKI"}, "QJD_RODZAJ_ANALITYKI", {"ID_RODZAJU_ANALITYKI"}}}});

    // The key starts with the source, so the same group code may occur once in each source.
    m.create({"QJD_DEF_ZMIENNEJ_GRUPA",
              {integer("ID_QJ_ZRDANYCH").notNull(), varchar("KOD_GRUPY", 30).notNull(), varchar("NAZWA", 100),
               varchar("OPIS", 250), varchar("KOD_TREE", 30)},
              {"ID_QJ_ZRDANYCH", "KOD_GRUPY"},
              {},
              {toSource}});
    // KOD_GRUPY is not tied to the group table: deleting a group leaves its variables with the old
    // code. The index reads one group's variables in order of name.
    m.create({"QJD_DEFINICJA_ZMIENNEJ",
              {integer("ID_QJ_ZRDANYCH").notNull(), varchar("NAZWA_SQL", 50).notNull(), varchar("TYP_SQL", 50),
               integer("ROZMIAR").defaultTo("0"), integer("PRECYZJA").defaultTo("0"), integer("SKALA").defaultTo("0"),
               varchar("LOKALIZACJA", 30), flag("PREDEF"), flag("CZY_LADOWAC"), varchar("MET_POB_WAR", 10),
               varchar("FORMULA_SQL", 1000), varchar("OPIS", 500), varchar("KOD_GRUPY", 30)},
              {"ID_QJ_ZRDANYCH", "NAZWA_SQL"},
              {{{"ID_QJ_ZRDANYCH", "KOD_GRUPY", "NAZWA_SQL"}}},
              {toSource}});

    // Posting definitions store ID_TYPU_KWOTY without a foreign key, so deleting an amount type
    // leaves them pointing to a missing row, which their view shows with an empty name.
    m.create({"QJD_TYP_KWOTY",
              {id("ID_TYPU_KWOTY"), integer("ID_TYPU_DOK").notNull(), varchar("NAZWA", 100), varchar("OPIS", 200),
               varchar("FORMULA_SQL", 500), varchar("FORMULA_SQL_WAL", 500), varchar("TYP_DEKRETU", 30)},
              {},
              {},
              {toDocumentType}});
    m.create({"QJD_TYP_OPISU",
              {id("ID_TYPU_OPISU"), integer("ID_TYPU_DOK").notNull(), varchar("NAZWA", 50), varchar("FORMULA", 1000),
               varchar("TYPY_DEKRETOW", 255)},
              {},
              {},
              {toDocumentType}});

    // Each suffix serves the conditions table of migration 203 with the same ending:
    // QJS_WARUNEK_DEKR, QJS_WARUNEK_MPK, QJS_WARUNEK_INNE.
    createConditionKinds(m, QStringLiteral("DEKR"));
    createConditionKinds(m, QStringLiteral("MPK"));
    createConditionKinds(m, QStringLiteral("INNE"));
    // Cost-centre schemas take no extra actions, so there is no "MPK" pair here.
    createActionKinds(m, QStringLiteral("DEKR"));
    createActionKinds(m, QStringLiteral("INNE"));

    m.create({"QJD_OBIEKTY_INNE",
              {id("ID_OBIEKTU"), integer("ID_TYPU_DOK").notNull(), varchar("NAZWA", 48), smallint("DOTYCZY"),
               varchar("OPIS", 99), varchar("FUNKCJA_PD", 100), varchar("TYP_FPD", 4), varchar("SQL", 499),
               text("NAZWA_ZMIENNEJ_O"), varchar("TYP_FZD", 4), flag("DEKLARACJA_ZMIENNEJ")},
              {},
              {{{"ID_TYPU_DOK", "DOTYCZY"}}},
              {toDocumentType}});
    // A parameter definition stores the object and the function separately; nothing in the
    // database checks that the function belongs to that object.
    m.create({"QJD_FUNKCJE_INNE",
              {id("ID_FUNKCJI"), integer("ID_OBIEKTU").notNull(), varchar("NAZWA", 49), varchar("NAZWA_ZMIENNEJ_F", 250)},
              {},
              {},
              {{{"ID_OBIEKTU"}, "QJD_OBIEKTY_INNE", {"ID_OBIEKTU"}}}});

    // Work rows kept apart by ID_SESJI. No foreign key removes them, so whoever fills them has to
    // delete them by session; the index starts with the session for that reason.
    m.create({"QJD_WARTOSCI_TEMP",
              {id("ID_WARTOSCI_TEMP"), integer("ID_RODZAJU").notNull().defaultTo("0"), integer("ID_WARTOSCI").defaultTo("0"),
               varchar("NAZWA", 49), varchar("ZMIENNA_WYRAZENIE", 248), integer("ID_SESJI").notNull(),
               smallint("ZMIANA").defaultTo("0")},
              {},
              {{{"ID_SESJI", "ID_RODZAJU"}}}});

    for (const char *table : {"QJD_TABELA_AKTUALIZACJI", "QJD_TABELA_AKTUALIZACJI_PD"})
        m.create({QString::fromLatin1(table),
                  {id("ID_WPISU"), varchar("WPIS", 253), integer("ILOSC").defaultTo("0"), varchar("UWAGI", 253)}});
}

// Has to run before 203, whose tables have foreign keys to QJD_TYP_DOK and the analytic tables,
// and before 204, whose views read the names kept here.
const MigrationRegistrar postingMeta({202, QStringLiteral("Metabaza źródeł danych: drzewo typów dokumentów, typy kwot i opisów, "
                                                          "rodzaje warunków, akcje dodatkowe, parametry, analityki, zmienne"),
                                      createPostingMeta});

} // namespace

} // namespace server::schema
