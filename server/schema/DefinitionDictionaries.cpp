// The firm's VAT automata and user report sets: dictionaries that travel in
// the definitions exchange file with the chart of accounts.
#include "Migrations.h"

namespace server::schema {

namespace {

// Builds two parent-child families in one step: VAT automata as header and lines, and report sets
// as header, lines and one formula per line and column. Parents are created before children
// because the foreign keys name them. The trigger comes last, since it joins the set's header to
// the new line and writes into the formula table. Its statement is composed once and wrapped
// separately for SQLite and PostgreSQL.
void createDefinitionDictionaries(MigrationContext &m)
{
    // The index on firm, year and name is not unique, so two automata of one year may share a
    // name.
    m.create({"VAT_AUT_NAG",
              {bigId("ID_AUT_NAG"), bigint("ID_FIRMY").notNull(), bigint("ID_LATA_OBROT").notNull(), varchar("ID_UZYT", 8),
               varchar("KONTO", 60), amount("KWOTA"), varchar("NAZWA", 30), varchar("OPIS", 100), flag("CZY_GLOBALNY"),
               flag("CZY_OPTYMAL"), flag("CZY_AKTYWNY").defaultTo("1"), varchar("TYP", 1)},
              {},
              {{{"ID_FIRMY", "ID_LATA_OBROT", "NAZWA"}}}});
    m.create({"VAT_AUT_POZ",
              {bigId("ID_AUT_POZ"), bigint("ID_AUT_NAG").notNull(), varchar("CECHA1", 10), varchar("CECHA2", 10),
               varchar("CECHA3", 10), varchar("CECHA4", 10), bigint("ID_GRUPY"), bigint("ID_RODZ_KWOT"), bigint("ID_STAWKI"),
               varchar("KONTO_WN", 60), varchar("KONTO_MA", 60), varchar("OPIS_POZYCJI", 50)},
              {},
              {{{"ID_AUT_NAG"}}},
              {{{"ID_AUT_NAG"}, "VAT_AUT_NAG", {"ID_AUT_NAG"}}}});

    // The header's columns are gathered in a list because the loops below append forty numbered
    // ones.
    QList<Column> header{id("ID_ZESTAW_NAG"),
                         integer("ID_FIRMY").notNull(),
                         varchar("NAZWA", 50),
                         varchar("OPIS", 100),
                         varchar("TYP", 2),
                         varchar("SEKWENCJA_OKRESOW", 20),
                         integer("ILOSC_KOLUMN").defaultTo("0"),
                         integer("CZY_ROZNE_DEFINICJE").defaultTo("0"),
                         integer("METODA_WYLICZANIA").defaultTo("0"),
                         integer("DATA_OD"),
                         integer("DATA_DO"),
                         integer("DATA_DO_P"),
                         integer("DATA_OD_P"),
                         varchar("WARIANT", 50),
                         integer("ID_ZESTAW_GRUPA").defaultTo("0"),
                         varchar("ETYKIETA_0", 500)};
    // ETYKIETA_0 stands outside the loop because it holds 500 characters, against 30 for labels 1
    // to 20.
    for (int i = 1; i <= 20; ++i)
        header << varchar(QStringLiteral("ETYKIETA_%1").arg(i), 30);
    for (int i = 1; i <= 20; ++i)
        header << flag(QStringLiteral("CZY_BO_%1").arg(i));
    m.create({"ZESTAW_NAG", header, {}, {{{"ID_FIRMY", "NAZWA"}, true}}});
    m.create({"ZESTAW_POZ",
              {id("ID_ZESTAW_POZ"), integer("ID_ZESTAW_NAG").notNull(), integer("LP"), varchar("NAZWA", 500),
               varchar("SYMBOL", 6), integer("POZIOM"), smallint("IKONA"), varchar("TYP", 1)},
              {},
              {{{"ID_ZESTAW_NAG", "LP"}}},
              {{{"ID_ZESTAW_NAG"}, "ZESTAW_NAG", {"ID_ZESTAW_NAG"}}}});
    // One formula per line and column. The trigger has already inserted these rows, so a writer
    // must update them; inserting the same pair again breaks the unique index.
    m.create({"ZESTAW_POZ_FORMULA",
              {id("ID_ZESTAW_POZ_FORMULA"), integer("ID_ZESTAW_POZ").notNull(), integer("NR_KOLUMNY").notNull(),
               varchar("FORMULA", 4000)},
              {},
              {{{"ID_ZESTAW_POZ", "NR_KOLUMNY"}, true}},
              {{{"ID_ZESTAW_POZ"}, "ZESTAW_POZ", {"ID_ZESTAW_POZ"}}}});

    // A new line of a set gets an empty formula for each of the set's columns:
    // the definitions import only fills such rows in.
    QStringList columns;
    // Builds a small table of the numbers 1 to 20 that both databases can read. The limit must
    // match the numbered header columns: a set with more than 20 columns would still get only 20
    // formulas.
    for (int i = 1; i <= 20; ++i)
        columns << QStringLiteral("SELECT %1 AS N").arg(i);
    // With ILOSC_KOLUMN at 3, the numbers 1, 2 and 3 pass the test and the line gets three rows;
    // at 0 or null it gets none. The header must therefore hold its count before lines are
    // inserted, as raising it later adds nothing to existing lines.
    const QString fill = QStringLiteral("INSERT INTO ZESTAW_POZ_FORMULA (ID_ZESTAW_POZ, NR_KOLUMNY, FORMULA) "
                                        "SELECT NEW.ID_ZESTAW_POZ, k.N, '' FROM (%1) k, ZESTAW_NAG n "
                                        "WHERE n.ID_ZESTAW_NAG = NEW.ID_ZESTAW_NAG AND k.N <= n.ILOSC_KOLUMN;")
                             .arg(columns.join(QStringLiteral(" UNION ALL ")));
    m.sqliteOnly(QStringLiteral("CREATE TRIGGER ZESTAW_POZ_FORMULY AFTER INSERT ON ZESTAW_POZ BEGIN %1 END").arg(fill));
    // PostgreSQL keeps a trigger's body in a function, which must exist before the trigger that
    // names it.
    m.postgresOnly(QStringLiteral("CREATE OR REPLACE FUNCTION ZESTAW_POZ_FORMULY() RETURNS TRIGGER LANGUAGE plpgsql AS "
                                  "$$ BEGIN %1 RETURN NEW; END $$")
                       .arg(fill));
    // FOR EACH ROW is needed because NEW holds the inserted line only in a row-level trigger.
    m.postgresOnly(QStringLiteral("CREATE TRIGGER ZESTAW_POZ_FORMULY AFTER INSERT ON ZESTAW_POZ FOR EACH ROW "
                                  "EXECUTE FUNCTION ZESTAW_POZ_FORMULY()"));
}

const MigrationRegistrar definitionDictionaries({600, QStringLiteral("Automaty VAT i zestawy raportów użytkownika"),
                                                 createDefinitionDictionaries});

} // namespace

} // namespace server::schema
