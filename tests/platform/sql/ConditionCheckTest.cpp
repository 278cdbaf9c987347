#include "platform/sql/ConditionCheck.h"
#include "server/Functions.h"

#include <gtest/gtest.h>

using platform::sql::conditionFault;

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
    };
    for (const Case &c : catalogs) {
        const QString fault = conditionFault(QString::fromUtf8(c.text));
        EXPECT_EQ(fault, QStringLiteral("Warunek nie został użyty, bo sięga do katalogu systemowego bazy danych („%1”).")
                             .arg(QString::fromUtf8(c.named)))
            << c.text;
    }
}

// The program's own SQL functions only read: a condition may call each of
// them, but not the one that stops a procedure with a message.
TEST(ConditionCheckTest, TheProgramsOwnFunctionsAreOnTheList)
{
    int found = 0;
    for (const server::SqlFunction &function : server::sqlFunctions()) {
        if (function.name.startsWith(QLatin1String("ZQ_TEST_")))
            continue;
        const bool listed = platform::sql::conditionFunctions().contains(function.name.toUpper());
        EXPECT_EQ(listed, function.name != QLatin1String("ZQ_BLAD")) << function.name.toStdString();
        ++found;
    }
    EXPECT_GT(found, 5);
}
