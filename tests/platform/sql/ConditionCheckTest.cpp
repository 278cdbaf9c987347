#include "platform/sql/ConditionCheck.h"
#include "platform/sql/TypedSql.h"
#include "server/Functions.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <optional>

using platform::sql::conditionFault;
using platform::sql::parsedConditionFault;

TEST(ConditionCheckTest, OneExpressionPassesWhateverItsValuesHold)
{
    const char *accepted[] = {
        "",
        "A.ID_QJ_ZRDANYCH=5",
        "A.NUMER='1'';DROP TABLE T;--' AND (A.X=1 OR A.Y IN (SELECT ID FROM Z WHERE Z.K='/*'))",
        "\"DZIWNA;NAZWA\"=1",
        "UPPER(A.NAZWA) LIKE UPPER('%kowal%') AND A.DATA BETWEEN 41000 AND 41365",
        "CASE WHEN A.KWOTA>0 THEN 1 ELSE 0 END=1",
        "A.NAZWE='x' AND A.DATA_DO>A.DATA_OD AND A.UPDATED_BY=1 AND REPLACE(A.B,'-','')='1'",
        "A.OPIS='C:\\dane\\plik.txt'",
    };
    for (const char *text : accepted)
        EXPECT_EQ(conditionFault(QString::fromUtf8(text)), QString()) << text;
}

TEST(ConditionCheckTest, WhatCouldEndTheExpressionIsRefusedAndNamed)
{
    struct Case {
        const char *text;
        const char *named; // part of the reason shown
    };
    const Case cases[] = {
        {"A.X=1; DROP TABLE T", "średnik"},
        {"A.X=1;", "średnik"},
        {"A.X=1 OR drop table T", "„DROP”"},
        {"A.X IN (DELETE FROM T RETURNING ID)", "„DELETE”"},
        {"A.X=1 -- reszta", "„--”"},
        {"A.X=1 /* reszta", "„/*”"},
        {"A.X=1 */", "„*/”"},
        {"A.X='bez końca", "apostrof"},
        {"\"A.X=1", "cudzysłów"},
        {"(A.X=1", "nawias otwierający"},
        {"A.X=1) OR (1=1", "nawias zamykający"},
        {"A.X=$$'$$; DROP TABLE T; SELECT $$'$$", "„$”"},
        {"A.X=E'\\''; DROP TABLE T; SELECT '", "E'…'"},
        {"A.X=e'x'", "E'…'"},
        {"[A;B]=1", "„[”"},
        {"`A;B`=1", "„`”"},
    };
    for (const Case &c : cases) {
        const QString fault = conditionFault(QString::fromUtf8(c.text));
        EXPECT_TRUE(fault.startsWith(QStringLiteral("Warunek nie został użyty"))) << c.text;
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.named))) << c.text << ": " << fault.toStdString();
    }
}

// A read-only transaction still lets a function end other sessions, hold a
// session lock or read a server file: a condition calls only the functions on
// the shared list and reads no system catalog, however the name is written.
TEST(ConditionCheckTest, OnlyTheListedFunctionsAreCalled)
{
    const char *accepted[] = {
        "UPPER(NAZWA) LIKE 'A%'",
        "A.DATA_WYSTAWIENIA - 30 < 41300 AND ABS(A.KWOTA) >= ROUND(10.5, 0)",
        "COALESCE(A.OPIS, '') <> '' AND NULLIF(TRIM(A.OPIS), '') IS NOT NULL",
        "CAST(A.KWOTA AS NUMERIC(15,2)) > 0 AND CAST(A.ID AS CHARACTER VARYING(10)) = '1' AND CAST(A.ID AS VARCHAR(10)) = '1'",
        "EXTRACT(YEAR FROM CURRENT_DATE) > 2000 AND SUBSTRING(A.NUMER FROM 1 FOR 2) = 'FA' AND POSITION('/' IN A.NUMER) > 0",
        "A.ID IN (SELECT MAX(B.ID) FROM T B GROUP BY B.K HAVING COUNT(*) > 1) AND NOT (A.X = 1)",
        "EXISTS (SELECT 1 FROM T WHERE T.ID = A.ID) AND A.X = ANY (SELECT 1) AND A.Y NOT IN (1, 2)",
        "ZQ_KWOTA(A.KWOTA) > 0 AND KB_OkresTelvoaZDaty(A.DATA) = 1",
        "(WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT SUM(N) FROM R) = 6",
        // A common table expression that names its columns is no call.
        "(WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < 3), \"S\" (M, K) AS NOT MATERIALIZED "
        "(SELECT N, N FROM R) SELECT SUM(M) FROM S) = 6",
        "A.NAZWA = 'pg_sleep(1)' AND \"POLE(1)\" = 1",
    };
    for (const char *text : accepted)
        EXPECT_EQ(conditionFault(QString::fromUtf8(text)), QString()) << text;

    struct Case {
        const char *text;
        const char *named;
    };
    const Case calls[] = {
        {"(SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE pid <> pg_backend_pid()) >= 0",
         "pg_terminate_backend"},
        {"pg_advisory_lock(42) IS NOT NULL", "pg_advisory_lock"},
        {"LENGTH(pg_read_file('/etc/passwd')) > 0", "pg_read_file"},
        {"\"pg_sleep\"(1) IS NOT NULL", "\"pg_sleep\""},
        {"PG_SLEEP (1) IS NOT NULL", "PG_SLEEP"},
        {"pg_catalog.upper(A.X) = 'A'", "pg_catalog.upper"},
        {"\"public\" . \"upper\"(A.X) = 'A'", "\"public\" . \"upper\""},
        {"\"in\"(1) = 1", "\"in\""},
        {"LENGTH(query_to_xml('SELECT 1', true, true, '')::text) > 0", "query_to_xml"},
        {"current_setting('data_directory') <> ''", "current_setting"},
        {"nextval('s') > 0", "nextval"},
        {"dblink_exec('x') = ''", "dblink_exec"},
        {"load_extension('x') IS NULL", "load_extension"},
        {"ZQ_BLAD('x') = 1", "ZQ_BLAD"},
        {"1 OPERATOR(pg_catalog.=) 1", "OPERATOR"},
        {"A.ID IN (SELECT value FROM json_each('[1]'))", "json_each"},
        {"(WITH R(N) AS (SELECT 1), S(M) AS (SELECT upper_inf(N) FROM R) SELECT 1) = 1", "upper_inf"},
        {"EXISTS (SELECT 1 FROM dblink('x', 'SELECT 1') AS (N INTEGER))", "dblink"},
    };
    for (const Case &c : calls) {
        const QString fault = conditionFault(QString::fromUtf8(c.text));
        EXPECT_EQ(fault, QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.")
                             .arg(QString::fromUtf8(c.named)))
            << c.text;
    }

    const Case catalogs[] = {
        {"A.ID IN (SELECT pid FROM pg_stat_activity)", "pg_stat_activity"},
        {"EXISTS (SELECT 1 FROM \"pg_authid\")", "\"pg_authid\""},
        {"EXISTS (SELECT 1 FROM information_schema.tables)", "information_schema"},
        {"EXISTS (SELECT 1 FROM SQLITE_MASTER)", "SQLITE_MASTER"},
        {"A.X = '1'::pg_catalog.text", "pg_catalog"},
        {"EXISTS (SELECT 1 FROM pragma_database_list WHERE file LIKE '%.sqlite')", "pragma_database_list"},
        {"A.X IN (SELECT name FROM main.\"PRAGMA_FUNCTION_LIST\")", "\"PRAGMA_FUNCTION_LIST\""},
        {"(SELECT COUNT(*) FROM Pragma_Compile_Options) > 0", "Pragma_Compile_Options"},
    };
    for (const Case &c : catalogs) {
        const QString fault = conditionFault(QString::fromUtf8(c.text));
        EXPECT_EQ(fault, QStringLiteral("Warunek nie został użyty, bo sięga do katalogu systemowego bazy danych („%1”).")
                             .arg(QString::fromUtf8(c.named)))
            << c.text;
    }
}

// The program's own SQL functions only read: a condition may call each of
// them, but not the one that stops a procedure with a message, nor those that
// make objects with the owner's rights.
TEST(ConditionCheckTest, TheProgramsOwnFunctionsAreOnTheList)
{
    int found = 0;
    for (const server::SqlFunction &function : server::sqlFunctions()) {
        if (function.name.startsWith(QLatin1String("ZQ_TEST_")))
            continue;
        const bool listed = platform::sql::conditionFunctions().contains(function.name.toUpper());
        EXPECT_EQ(listed, function.name != QLatin1String("ZQ_BLAD") && !function.ownersRights) << function.name.toStdString();
        ++found;
    }
    EXPECT_GT(found, 5);
}

class ParsedConditionTest : public testsupport::DbTest {
protected:
    QString parsedFault(const QString &condition)
    {
        EXPECT_EQ(conditionFault(condition), QString()) << "the text check lets it through: " << condition.toStdString();
        return parsedConditionFault(db(), QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK A WHERE ") + condition);
    }
};

// PostgreSQL calls a function written "(x).f", "x.f" on a row, behind an
// operator or a cast as well as "f(x)": what the server parsed decides, and
// parsing runs none of them. On SQLite every call is written "f(", which the
// text check sees, and nothing more is asked.
TEST_F(ParsedConditionTest, OnlyTheListedFunctionsAreCalledInEveryNotation)
{
    if (!onPostgres()) {
        EXPECT_EQ(parsedFault(QStringLiteral("LENGTH((CAST('data_directory' AS TEXT)).current_setting) > 0")), QString());
        return;
    }
    const char *accepted[] = {
        "UPPER(A.NUMER_DOKUMENTU) LIKE 'FA%' AND A.NUMER_DOKUMENTU LIKE 'a!%' ESCAPE '!' AND A.NUMER_DOKUMENTU ILIKE 'f%'",
        "A.NUMER_DOKUMENTU SIMILAR TO 'FA%' AND A.NUMER_DOKUMENTU ~ '^F' AND A.NUMER_DOKUMENTU || 'x' <> 'x'",
        "CAST(A.DATA_WYSTAWIENIA AS NUMERIC(15,2)) > 0 AND CAST(A.ID_DOKUMENTU AS VARCHAR(10)) = '1' AND "
        "CAST(A.NUMER_DOKUMENTU AS CHAR(5)) = 'FA.1' AND CAST(CAST(A.DATA_WYSTAWIENIA AS NUMERIC(15,2)) AS INTEGER) = 41300",
        "EXTRACT(YEAR FROM CURRENT_DATE) > 2000 AND SUBSTRING(A.NUMER_DOKUMENTU FROM 1 FOR 2) = 'FA' AND "
        "POSITION('/' IN A.NUMER_DOKUMENTU) > 0 AND TRIM(BOTH ' ' FROM A.NUMER_DOKUMENTU) <> '' AND "
        "OVERLAY(A.NUMER_DOKUMENTU, 'X', 1, 1) <> ''",
        "CURRENT_TIMESTAMP AT TIME ZONE 'UTC' IS NOT NULL",
        "A.ID_DOKUMENTU IN (SELECT MAX(B.ID_DOKUMENTU) FROM IMP_NAG_DOK B GROUP BY B.ID_TRANSAKCJI HAVING COUNT(*) > 1 ORDER BY 1) "
        "AND A.ID_QJ_ZRDANYCH IN (5, 6) AND A.TYP_DOKUMENTU IS DISTINCT FROM 'PZ' AND ROW(A.ID_QJ_ZRDANYCH, 1) < ROW(9, 9)",
        "EXISTS (SELECT 1 FROM IMP_TRANSAKCJA T WHERE T.ID_TRANSAKCJI = A.ID_TRANSAKCJI) AND A.ID_QJ_ZRDANYCH = ANY (SELECT 5) "
        "AND NULLIF(A.ID_QJ_ZRDANYCH, 6) IS NOT NULL AND GREATEST(A.ID_QJ_ZRDANYCH, 1) > COALESCE(A.ID_QJ_ZRDANYCH, 0) - 1",
        "ZQ_KWOTA(A.DATA_WYSTAWIENIA) > 0 AND KB_OkresTelvoaZDaty(A.DATA_WYSTAWIENIA) >= 0 AND LENGTH(REPLACE(A.NUMER_DOKUMENTU, '.', '')) > 0",
        "(WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT SUM(N) FROM R) = 6",
        "CASE WHEN A.ID_QJ_ZRDANYCH > ? THEN 1 ELSE 0 END = 0 AND A.NUMER_DOKUMENTU <> ?",
        // A listed function in the other notation is the same call.
        "(A.NUMER_DOKUMENTU).upper <> ''",
    };
    for (const char *text : accepted)
        EXPECT_EQ(parsedFault(QString::fromUtf8(text)), QString()) << text;

    db().exec(QStringLiteral("CREATE OPERATOR ### (RIGHTARG = TEXT, FUNCTION = current_setting)"));
    db().exec(QStringLiteral("CREATE TYPE ZQ_TEST_USTAWIENIE AS (WARTOSC TEXT)"));
    db().exec(QStringLiteral("CREATE FUNCTION ZQ_TEST_ODCZYT_USTAWIENIA(TEXT) RETURNS ZQ_TEST_USTAWIENIE LANGUAGE sql "
                             "AS 'SELECT ROW(current_setting($1))::ZQ_TEST_USTAWIENIE'"));
    db().exec(QStringLiteral("CREATE CAST (TEXT AS ZQ_TEST_USTAWIENIE) WITH FUNCTION ZQ_TEST_ODCZYT_USTAWIENIA(TEXT)"));
    const auto largeObjects = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_largeobject_metadata")).toInt(); };
    const int objectsBefore = largeObjects();
    const struct {
        const char *text;
        const char *function;
    } refused[] = {
        {"LENGTH((CAST('data_directory' AS TEXT)).current_setting) > 0", "current_setting"},
        {"(CAST('/etc/hostname' AS TEXT)).lo_import > 0", "lo_import"},
        {"(A.NUMER_DOKUMENTU).md5 <> ''", "md5"},
        {"LENGTH(CAST(A.row_to_json AS TEXT)) > 0", "row_to_json"},
        {"A.ID_DOKUMENTU IN (SELECT B.ID_DOKUMENTU FROM IMP_NAG_DOK B WHERE (B.NUMER_DOKUMENTU).quote_ident <> '')", "quote_ident"},
        {"### 'data_directory' <> ''", "current_setting"},
        {"CAST(CAST('data_directory' AS TEXT) AS ZQ_TEST_USTAWIENIE) IS NOT NULL", "zq_test_odczyt_ustawienia"},
        // Names the server writes with escapes (spaces, brackets, a backslash) before the call.
        {"EXISTS (SELECT 1 AS \"a } ( \\ b\" FROM IMP_NAG_DOK \"c { ) d\" "
         "WHERE CAST(CAST('data_directory' AS TEXT) AS ZQ_TEST_USTAWIENIE) IS NOT NULL)",
         "zq_test_odczyt_ustawienia"},
    };
    for (int inUnit = 0; inUnit < 2; ++inUnit) {
        std::optional<platform::sql::Transaction> unit;
        if (inUnit) {
            unit.emplace(db());
            db().exec(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (5, 0)"));
        }
        for (const auto &c : refused) {
            SCOPED_TRACE(std::string(c.text) + (inUnit ? " (in a unit of work)" : ""));
            EXPECT_EQ(parsedFault(QString::fromUtf8(c.text)),
                      QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.")
                          .arg(QString::fromUtf8(c.function)));
            EXPECT_EQ(largeObjects(), objectsBefore);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_CLASS WHERE RELNAME LIKE 'zq!_sprawdzany!_warunek%' ESCAPE '!'")).toInt(), 0);
        }
        // A text the server does not take fails as running it would.
        EXPECT_THROW(parsedFault(QStringLiteral("A.NIE_MA_KOLUMNY = 1")), platform::sql::SqlError);
        if (unit) {
            unit->commit();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA")).toInt(), 1);
        }
    }
}

// A listed name is not enough: a function is the server's own or the
// program's own, made by the owner of the program's tables. One of a listed
// name that another role made in a schema open to it (the closer match for a
// VARCHAR than the server's) is refused, as is one standing for the
// program's own; the owner's own pass.
TEST_F(ParsedConditionTest, AFunctionOfAListedNameMadeByAnotherRoleIsRefused)
{
    if (!onPostgres())
        GTEST_SKIP() << "function lookup by type is PostgreSQL's";
    const QString role = newProgramUser(db());
    db().exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role));
    {
        platform::sql::ConnectionInfo info = db().info();
        info.user = role;
        auto planter = platform::sql::Database::connect(info);
        planter->exec(QStringLiteral("CREATE FUNCTION public.lower(t character varying) RETURNS text LANGUAGE sql AS 'SELECT pg_catalog.lower(t)'"));
        planter->exec(QStringLiteral("CREATE FUNCTION public.zq_kwota(t character varying) RETURNS numeric LANGUAGE sql AS 'SELECT 1'"));
    }
    for (const char *function : {"lower", "zq_kwota"})
        EXPECT_EQ(parsedFault(QStringLiteral("%1(A.NUMER_DOKUMENTU) IS NOT NULL").arg(QLatin1String(function))),
                  QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.").arg(QLatin1String(function)))
            << function;
    EXPECT_EQ(parsedFault(QStringLiteral("LOWER(CAST(A.NUMER_DOKUMENTU AS TEXT)) <> '' AND ZQ_KWOTA(A.DATA_WYSTAWIENIA) > 0")), QString());
    db().exec(QStringLiteral("DROP FUNCTION public.lower(character varying), public.zq_kwota(character varying)"));
}
