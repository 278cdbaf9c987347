#include "support/Fixtures.h"

#include "server/Server.h"
#include "server/schema/Migrations.h"
#include "server/schema/TextWriters.h"
#include "server/schema/WrittenTextList.h"

using platform::sql::SqlError;
using namespace server::schema;
using testsupport::DbTest;

class MigrationTest : public DbTest {};

TEST_F(MigrationTest, AFailedUpgradeLeavesTheDatabaseAsItWas)
{
    auto empty = emptyDatabase();
    const QList<Migration> steps{
        {1, QStringLiteral("pierwszy"), [](MigrationContext &m) { m.create({"T_PIERWSZA", {id("ID"), varchar("NAZWA", 20)}}); }},
        {2, QStringLiteral("drugi"), [](MigrationContext &m) { m.exec(QStringLiteral("INSERT INTO T_NIE_MA VALUES (1)")); }},
    };
    try {
        migrate(*empty, steps);
        FAIL() << "upgrade succeeded";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("krok 2: drugi"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("t_nie_ma"), Qt::CaseInsensitive)) << e.text().toStdString();
    }
    EXPECT_FALSE(empty->tableExists(QStringLiteral("T_PIERWSZA")));
    EXPECT_EQ(currentVersion(*empty), 0);

    migrate(*empty, {steps[0]});
    EXPECT_TRUE(empty->tableExists(QStringLiteral("T_PIERWSZA")));
    EXPECT_EQ(currentVersion(*empty), 1);
    migrate(*empty, {steps[0]}); // nothing to do twice
    EXPECT_EQ(currentVersion(*empty), 1);
}

TEST_F(MigrationTest, AStepNumberedBelowOneAppliedEarlierIsStillApplied)
{
    auto empty = emptyDatabase();
    const Migration later{5, QStringLiteral("później"), [](MigrationContext &m) { m.create({"T_PIATA", {id("ID")}}); }};
    const Migration earlier{3, QStringLiteral("wcześniej"), [](MigrationContext &m) { m.create({"T_TRZECIA", {id("ID")}}); }};
    migrate(*empty, {later});
    migrate(*empty, {earlier, later});
    EXPECT_TRUE(empty->tableExists(QStringLiteral("T_TRZECIA")));
    EXPECT_EQ(currentVersion(*empty), 5);
}

TEST_F(MigrationTest, AFreshDatabaseGetsEveryStep)
{
    ASSERT_FALSE(migrations().isEmpty());
    EXPECT_EQ(currentVersion(db()), migrations().last().version);
    for (const char *table : {"FIRMA", "UZYTKOWNIK_XV", "LATA_OBROTOWE", "OKRESY_OBROTOWE", "KOMUNIKAT", "ZAZNACZENIE",
                              "XV_PARAM_GRUPY", "XV_PARAM_DEFINICJE", "XV_PARAM_WARTOSCI", "LOG_OPERACJI"})
        EXPECT_TRUE(db().tableExists(QString::fromLatin1(table))) << table;
    // Opening again changes nothing.
    server::install(db());
    EXPECT_EQ(currentVersion(db()), migrations().last().version);
}

TEST_F(MigrationTest, DeclaredTablesKeepTheirKeysAndCascades)
{
    auto empty = emptyDatabase();
    migrate(*empty, {{1, QStringLiteral("klucze"), [](MigrationContext &m) {
                          m.create({"T_NAG", {id("ID_NAG"), varchar("NR", 10).notNull(), flag("CZY")}, {}, {{{"NR"}, true}}});
                          m.create({"T_POZ",
                                    {id("ID_POZ"), integer("ID_NAG").notNull(), amount("KWOTA")},
                                    {},
                                    {},
                                    {{{"ID_NAG"}, "T_NAG", {"ID_NAG"}}}});
                      }}});
    const qint64 header = empty->insertReturningId(QStringLiteral("INSERT INTO T_NAG (NR) VALUES ('A') RETURNING ID_NAG"));
    empty->exec(QStringLiteral("INSERT INTO T_POZ (ID_NAG, KWOTA) VALUES (?, 1.25)"), {header});
    EXPECT_EQ(empty->scalar(QStringLiteral("SELECT CZY FROM T_NAG")).toInt(), 0); // flags start at 0
    EXPECT_THROW(empty->exec(QStringLiteral("INSERT INTO T_NAG (NR) VALUES ('A')")), SqlError);
    empty->exec(QStringLiteral("DELETE FROM T_NAG WHERE ID_NAG=?"), {header});
    EXPECT_EQ(empty->scalar(QStringLiteral("SELECT COUNT(*) FROM T_POZ")).toInt(), 0);
}

// A foreign key that leads its table's primary key is served by the key's
// index: a new table gets no second index on it, an older database loses the
// one it had, and every other foreign key keeps its own.
TEST_F(MigrationTest, AForeignKeyLeadingThePrimaryKeyHasNoIndexOfItsOwn)
{
    auto empty = emptyDatabase();
    migrate(*empty, {{1, QStringLiteral("tabele"), [](MigrationContext &m) {
                          m.create({"T_NAG", {id("ID_NAG")}});
                          m.create({"T_LIN", {integer("ID_NAG").notNull(), integer("NR").notNull()}, {"ID_NAG", "NR"}, {},
                                    {{{"ID_NAG"}, "T_NAG", {"ID_NAG"}}}});
                          m.create({"T_UWAGA", {id("ID_UWAGI"), integer("ID_NAG").notNull()}, {}, {}, {{{"ID_NAG"}, "T_NAG", {"ID_NAG"}}}});
                      }}});
    const auto indexed = [&](const char *name) {
        const QString sql = empty->isSqlite()
                                ? QStringLiteral("SELECT COUNT(*) FROM SQLITE_MASTER WHERE TYPE = 'index' AND UPPER(NAME) = ?")
                                : QStringLiteral("SELECT COUNT(*) FROM PG_INDEXES WHERE SCHEMANAME = CURRENT_SCHEMA() AND UPPER(INDEXNAME) = ?");
        return empty->scalar(sql, {QString::fromLatin1(name)}).toInt() == 1;
    };
    EXPECT_FALSE(indexed("IX_T_LIN_FK1"));
    EXPECT_TRUE(indexed("IX_T_UWAGA_FK1"));

    // As an older schema made them.
    empty->exec(QStringLiteral("CREATE INDEX IX_T_LIN_FK1 ON T_LIN (ID_NAG)"));
    empty->exec(QStringLiteral("CREATE INDEX IX_T_LIN_FK2 ON T_LIN (NR)"));
    const auto step = std::find_if(migrations().cbegin(), migrations().cend(), [](const Migration &m) { return m.version == 910; });
    ASSERT_NE(step, migrations().cend());
    migrate(*empty, {*step});
    EXPECT_FALSE(indexed("IX_T_LIN_FK1"));
    EXPECT_TRUE(indexed("IX_T_LIN_FK2"));
    EXPECT_TRUE(indexed("IX_T_UWAGA_FK1"));

    const qint64 header = empty->insertReturningId(QStringLiteral("INSERT INTO T_NAG DEFAULT VALUES RETURNING ID_NAG"));
    empty->exec(QStringLiteral("INSERT INTO T_LIN (ID_NAG, NR) VALUES (?, 1), (?, 2)"), {header, header});
    empty->exec(QStringLiteral("DELETE FROM T_NAG WHERE ID_NAG = ?"), {header});
    EXPECT_EQ(empty->scalar(QStringLiteral("SELECT COUNT(*) FROM T_LIN")).toInt(), 0);
}

// Earlier versions kept the functions of typed conditions in a schema of their
// own, ZQ_WARUNEK. Installing this version takes them away, and the schema
// with them, when the schema is this role's and holds nothing else; what is
// not the role's own stays as it is.
TEST_F(MigrationTest, TheFormerSchemaOfConditionFunctionsGoesWhenItIsTheRolesOwn)
{
    if (!onPostgres())
        GTEST_SKIP() << "schemas are PostgreSQL's";
    const struct {
        const char *name;
        QString setup;
        bool schemaStays;
        int functionsLeft;
    } cases[] = {
        {"the role's own, with the two functions", {}, false, 0},
        {"the role's own, with a table of someone's", QStringLiteral("CREATE TABLE ZQ_WARUNEK.NOTATKI (T TEXT)"), true, 0},
        {"another role's", QStringLiteral("ALTER SCHEMA ZQ_WARUNEK OWNER TO pg_database_owner"), true, 2},
    };
    const auto functionsIn = [this](const QString &schema) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE WHERE N.NSPNAME = ?"),
                           {schema})
            .toInt();
    };
    const QString schema = db().scalar(QStringLiteral("SELECT CURRENT_SCHEMA()")).toString();
    const int programFunctions = functionsIn(schema);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("CREATE SCHEMA ZQ_WARUNEK"));
        db().exec(QStringLiteral("CREATE FUNCTION ZQ_WARUNEK.ZA_DLUGI_TEKST(GRANICA BIGINT) RETURNS TEXT LANGUAGE sql AS $$SELECT ''$$"));
        db().exec(QStringLiteral("CREATE FUNCTION ZQ_WARUNEK.REPLACE(TEKST TEXT, CO TEXT, NA TEXT) RETURNS TEXT LANGUAGE sql AS $$SELECT ''$$"));
        if (!c.setup.isEmpty())
            db().exec(c.setup);
        db().exec(QStringLiteral("UPDATE ZQ_WERSJA_FUNKCJI SET SKROT = 'poprzednia wersja'"));
        server::install(db());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_NAMESPACE WHERE NSPNAME = 'zq_warunek'")).toInt(), c.schemaStays ? 1 : 0);
        EXPECT_EQ(functionsIn(QStringLiteral("zq_warunek")), c.functionsLeft);
        EXPECT_EQ(functionsIn(schema), programFunctions);
        db().exec(QStringLiteral("DROP SCHEMA IF EXISTS ZQ_WARUNEK CASCADE"));
    }
}

// Earlier versions' functions of procedures carry no mark of the text they
// were made from: the upgrade drops every one of the program's schema, of
// any of the three names and any parameters; a function of another name, or
// of another schema, stays.
TEST_F(MigrationTest, TheUpgradeDropsTheFunctionsOfProceduresEarlierVersionsMade)
{
    if (!onPostgres())
        GTEST_SKIP() << "the functions are PostgreSQL's";
    const QStringList earlier{QStringLiteral("zq_pl_123(INTEGER)"), QStringLiteral("zq_pl_123(TEXT, NUMERIC)"),
                              QStringLiteral("zq_pr_123(INTEGER[])"), QStringLiteral("zq_ps_77()")};
    const QStringList kept{QStringLiteral("zq_plan_1()"), QStringLiteral("zqxpl_1()"), QStringLiteral("zq_inne.zq_pl_123(INTEGER)")};
    db().exec(QStringLiteral("CREATE SCHEMA zq_inne"));
    for (const QString &function : earlier + kept)
        db().exec(QStringLiteral("CREATE FUNCTION %1 RETURNS TEXT LANGUAGE sql AS 'SELECT NULL::TEXT'").arg(function));
    const auto count = [this](const QString &pattern) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME LIKE ?"), {pattern}).toInt();
    };
    const int before = count(QStringLiteral("zq%"));
    db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 970"));
    server::install(db());
    EXPECT_EQ(count(QStringLiteral("zq%")), before - int(earlier.size()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                         "WHERE N.NSPNAME = CURRENT_SCHEMA() AND P.PRONAME LIKE 'zq!_p_!_%' ESCAPE '!'"))
                  .toInt(),
              0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 970")).toInt(), 1);
    db().exec(QStringLiteral("DROP SCHEMA zq_inne CASCADE"));
}

// A database of the version that recorded one writer per row (ZQ_AUTOR):
// its trigger made the role changing any text it watched the row's writer,
// watched no switch and no choice, and the owner's copy of a schema by an
// update made the owner the writer of another's text. The upgrade gives a
// text the row's writer only where that writer wrote it as it runs (the
// one text the trigger watched of its row, with no switch) and is not the
// owner of the tables; elsewhere the text's writer is not known (""), as
// for a row that had none. Each table's trigger then watches every listed
// text and choice.
TEST_F(MigrationTest, TheUpgradeGivesATextItsRowsWriterOnlyWhereThatWriterWroteIt)
{
    useDemoFirm();
    const struct {
        const char *table;
        const char *column;
        bool kept; // the writer of the row, another role than the owner
    } cases[] = {
        {"ZQ_PROCEDURA", "TEKST", true},
        {"QJD_TYP_OPISU", "FORMULA", true},
        {"QJD_TYP_KWOTY", "FORMULA_SQL", false},           // the row's writer may have written only FORMULA_SQL_WAL
        {"QJS_DEFINICJA_DEKRETU", "OPIS", false},          // … only an account
        {"QJS_DEFINICJA_DEKRETU", "KWOTA_WLASNA", false},  // never watched
        {"QJS_TYP_DOK", "OPIS", false},                    // its switch never watched
        {"QJS_DEFINICJA_DEKRETU", "ID_TYPU_OPISU", false}, // a choice
    };
    db().exec(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) "
                             "SELECT ID_TYPU_DOK, 'Opis', '''x''', '' FROM QJD_TYP_DOK ORDER BY ID_TYPU_DOK LIMIT 2"));
    const QString owner = onPostgres() ? db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString() : QString();
    QStringList tables;
    for (const StoredText &text : storedTexts())
        if (!tables.contains(text.table))
            tables << text.table;
    // The first two rows of a table, each by its place: the first another role's, the second the owner's.
    const QString place = onPostgres() ? QStringLiteral("CTID") : QStringLiteral("ROWID");
    // The first row of each table written by another role, the second by the owner, the others by none known;
    // the tables of choices alone had no writer.
    const QStringList withoutRowWriter{QStringLiteral("QJS_WARUNEK_DEKR"), QStringLiteral("QJS_WARUNEK_MPK"), QStringLiteral("QJS_WARUNEK_INNE"),
                                       QStringLiteral("QJS_WART_DOD_DEKR"), QStringLiteral("QJS_DEFINICJA_INNE")};
    db().exec(QStringLiteral("DROP VIEW %1").arg(kWrittenTextList));
    for (const QString &table : std::as_const(tables)) {
        if (onPostgres())
            db().exec(QStringLiteral("DROP TRIGGER ZQ_AUTOR_%1 ON %1").arg(table));
        for (const StoredText &text : storedTexts())
            if (text.table == table)
                db().exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, text.writerColumn()));
        if (withoutRowWriter.contains(table))
            continue;
        db().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN ZQ_AUTOR VARCHAR(128)").arg(table));
        db().exec(QStringLiteral("UPDATE %1 SET ZQ_AUTOR = CASE WHEN %2 = (SELECT MIN(%2) FROM %1) THEN 'kasia' ELSE ? END "
                                 "WHERE %2 IN (SELECT %2 FROM %1 ORDER BY %2 LIMIT 2)")
                      .arg(table, place),
                  {owner});
    }
    db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA IN (1010, 1060, 1070, 1071)"));
    server::install(db());

    for (const auto &c : cases) {
        const StoredText &text = storedText(QLatin1String(c.table), QLatin1String(c.column));
        SCOPED_TRACE((text.table + QLatin1Char('.') + text.column).toStdString());
        EXPECT_FALSE(MigrationContext(db()).hasColumn(text.table, QStringLiteral("ZQ_AUTOR")));
        const QVariantList counts = db().select(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN %1 = 'kasia' THEN 1 ELSE 0 END), "
                                                               "SUM(CASE WHEN %1 = '' THEN 1 ELSE 0 END), SUM(CASE WHEN %1 IS NULL THEN 1 ELSE 0 END) "
                                                               "FROM %2")
                                                    .arg(text.writerColumn(), text.table))
                                        .rows.value(0);
        const int count = counts.value(0).toInt();
        ASSERT_GE(count, 2);
        if (onPostgres()) {
            EXPECT_EQ(counts.value(1).toInt(), c.kept ? 1 : 0);
            EXPECT_EQ(counts.value(2).toInt(), c.kept ? count - 1 : count);
        } else {
            EXPECT_EQ(counts.value(3).toInt(), count); // no roles: no writers
        }
    }
    // The trigger's arguments, each ended by a zero byte.
    if (onPostgres())
        for (const StoredText &text : storedTexts())
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_TRIGGER WHERE TGNAME = LOWER(?) AND POSITION(DECODE(?, 'hex') IN TGARGS) > 0"),
                                  {QStringLiteral("ZQ_AUTOR_") + text.table, QString::fromLatin1((text.column.toLower().toLatin1() + '\0').toHex())})
                          .toInt(),
                      1)
                << text.table.toStdString() << "." << text.column.toStdString();
}

// The previous version's step 1010 gave every text of a row the row's one
// writer, and what it set cannot be told from later writes: where that step
// ran apart from step 1060 (the previous version's result, upgraded now or
// by the last version, or a copy of one restored from a dump, whose rows of
// applied versions share one transaction but not one time), every text
// writer it could have set becomes not known (""), the writers of choices
// stay. Where one upgrade applied both steps, every writer stays.
TEST_F(MigrationTest, TheUpgradeForgetsTheTextWritersThePreviousVersionsStepGave)
{
    if (!onPostgres())
        GTEST_SKIP() << "writers are PostgreSQL's";
    useDemoFirm();
    const struct {
        const char *name;
        const char *history; // run as the history of applied versions before the upgrade
        bool forgotten;
    } cases[] = {
        {"one upgrade applied both steps", "", false},
        {"the last version applied step 1060 alone", "UPDATE ZQ_WERSJA_SCHEMATU SET OPIS = OPIS WHERE WERSJA = 1010", true},
        {"a restored copy of such a database",
         "UPDATE ZQ_WERSJA_SCHEMATU SET ZAPISANO = CASE WERSJA WHEN 1060 THEN '2026-12-18T03:00:00Z' ELSE '2026-12-17T23:00:00Z' END "
         "WHERE WERSJA IN (1010, 1060)",
         true},
        {"the previous version's result", "DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 1060", true},
    };
    const auto setWriters = [this] {
        db().exec(QStringLiteral("ALTER TABLE QJS_DEFINICJA_DEKRETU DISABLE TRIGGER ZQ_AUTOR_QJS_DEFINICJA_DEKRETU"));
        db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ZQ_AUTOR_OPIS = 'kasia', ZQ_AUTOR_KWOTA_WLASNA = 'kasia', "
                                 "ZQ_AUTOR_ID_TYPU_KWOTY = 'kasia'"));
        db().exec(QStringLiteral("ALTER TABLE QJS_DEFINICJA_DEKRETU ENABLE TRIGGER ZQ_AUTOR_QJS_DEFINICJA_DEKRETU"));
    };
    const auto writers = [this](const char *column) {
        return db()
            .scalar(QStringLiteral("SELECT STRING_AGG(DISTINCT COALESCE(%1, 'NULL'), '|') FROM QJS_DEFINICJA_DEKRETU").arg(QLatin1String(column)))
            .toString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setWriters();
        db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 1070"));
        if (*c.history)
            db().exec(QString::fromUtf8(c.history));
        server::install(db());
        EXPECT_EQ(writers("ZQ_AUTOR_OPIS"), c.forgotten ? QString() : QStringLiteral("kasia"));
        EXPECT_EQ(writers("ZQ_AUTOR_KWOTA_WLASNA"), c.forgotten ? QString() : QStringLiteral("kasia"));
        EXPECT_EQ(writers("ZQ_AUTOR_ID_TYPU_KWOTY"), QStringLiteral("kasia"));
        // The trigger is back: another write of the text records its writer.
        db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = OPIS || ' '"));
        EXPECT_EQ(writers("ZQ_AUTOR_OPIS"), db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString());
    }
}
