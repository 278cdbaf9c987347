#include "support/Fixtures.h"
#include "support/FullDatabase.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/OverCap.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/RowMarks.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/TypedSql.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>

#include <optional>
#include <QIcon>

using namespace lusor1;
using testsupport::dialogs;

// Signed in as user 7; the buffer holds two batches of source 5 (one already
// imported) and one of source 6.
class RowMarksTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        vessa::DANE_ID_UZYTKOWNIKA_NR = 7;
        const qint64 open = batch(5, 0);
        const qint64 imported = batch(5, 1);
        const qint64 other = batch(6, 0);
        document(open, 5, "FV", "FA.1/2013");
        document(open, 5, "FV", "fa.2/2013");
        document(open, 5, "RK", "RK 1");
        document(imported, 5, "FV", "FA.3/2013");
        document(other, 6, "PZ", "PZ 1");
    }

    qint64 batch(int source, int imported)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, ?) RETURNING ID_TRANSAKCJI"),
            {source, imported});
    }
    qint64 document(qint64 batchId, int source, const char *type, const char *number)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                           "NUMER_DOKUMENTU, DATA_WYSTAWIENIA) VALUES (?, ?, ?, 'H', ?, 41300) RETURNING ID_DOKUMENTU"),
            {batchId, source, QString::fromLatin1(type), QString::fromLatin1(number)});
        ids << id;
        return id;
    }
    QList<qint64> markedElements(int user, int browser)
    {
        QList<qint64> elements;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND "
                                                          "ID_BROWSERA=? ORDER BY ID_ELEMENTU"),
                                           {user, browser})
                                   .rows)
            elements << row.value(0).toLongLong();
        return elements;
    }
    // The last message was the stop window with the driver's text of the failed statement.
    void expectStopWithDriverText(const QString &driverTextPart)
    {
        ASSERT_FALSE(dialogs().shown().isEmpty());
        const auto &shown = dialogs().shown().last().message;
        EXPECT_EQ(shown.kind, platform::ui::MessageKind::Stop);
        EXPECT_TRUE(shown.text.contains(driverTextPart, Qt::CaseInsensitive)) << shown.text.toStdString();
    }

    QList<qint64> ids;
};

TEST_F(RowMarksTest, MarksAreKeptPerUserAndBrowserThroughTheServerProcedures)
{
    ZAZNACZSQL(kImportBufferBrowser, ids[0]);
    ZAZNACZSQL(kImportBufferBrowser, ids[0]);
    ZAZNACZSQL(kImportBufferBrowser, ids[2]);
    ZAZNACZSQL(201, ids[0]);
    EXPECT_FALSE(vessa::VAX_XV().isOpen());
    vessa::DANE_ID_UZYTKOWNIKA_NR = 8;
    ZAZNACZSQL(kImportBufferBrowser, ids[1]);
    vessa::DANE_ID_UZYTKOWNIKA_NR = 7;

    EXPECT_EQ(markedElements(7, kImportBufferBrowser), (QList<qint64>{ids[0], ids[2]})) << "marking twice leaves one mark";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPIS_ELEMENTU FROM ZAZNACZENIE WHERE ID_BROWSERA=201")).toString(), QString());

    ODZNACZSQL(kImportBufferBrowser, ids[0]);
    ODZNACZSQL(kImportBufferBrowser, ids[4]); // not marked: nothing happens
    EXPECT_EQ(markedElements(7, kImportBufferBrowser), QList<qint64>{ids[2]});

    ODZNACZALLSQL(kImportBufferBrowser);
    EXPECT_TRUE(markedElements(7, kImportBufferBrowser).isEmpty());
    EXPECT_EQ(markedElements(7, 201), QList<qint64>{ids[0]});
    EXPECT_EQ(markedElements(8, kImportBufferBrowser), QList<qint64>{ids[1]});
    EXPECT_TRUE(dialogs().shown().isEmpty());

    // A call without its element marks nothing.
    EXPECT_THROW(db().exec(QStringLiteral("call KB_TlvZaznacz(7,1001)")), platform::sql::SqlError);
    EXPECT_TRUE(markedElements(7, kImportBufferBrowser).isEmpty());
}

TEST_F(RowMarksTest, OnlyUnmarkingAllStopsOnAFailedStatement)
{
    db().exec(QStringLiteral("DROP TABLE ZAZNACZENIE"));
    ZAZNACZSQL(kImportBufferBrowser, ids[0]);
    ODZNACZSQL(kImportBufferBrowser, ids[0]);
    EXPECT_TRUE(dialogs().shown().isEmpty()) << "marking reports nothing";

    dialogs().expectMessage(QString(), 2);
    ODZNACZALLSQL(kImportBufferBrowser);
    expectStopWithDriverText(QStringLiteral("zaznaczenie"));
    EXPECT_FALSE(vessa::VAX_XV().isOpen());
}

TEST_F(RowMarksTest, BufferedDocumentsAreCountedWithTheAliasRemoved)
{
    struct Case {
        QString where;
        int count;
    };
    const Case cases[] = {
        {"", 5},
        {"   ", 5},
        // The buffer browser's root node.
        {"A.TYP_DOKUMENTU<>'' AND A.ID_TRANSAKCJI IN (SELECT ID_TRANSAKCJI FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH=5 AND "
         "ZAIMPORTOWANY=0)",
         3},
        {"a.typ_dokumentu='FV' and a.id_qj_zrdanych=5", 3},
        // Quoted values stay as typed: "FA." is no alias, and a value keeps its case.
        {"A.NUMER_DOKUMENTU = 'FA.1/2013'", 1},
        {"A.NUMER_DOKUMENTU = 'fa.2/2013'", 1},
        {"IMP_NAG_DOK A WHERE A.TYP_DOKUMENTU='RK'", -1}, // not a condition: fails
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        if (c.count < 0) {
            dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. Baza danych odrzuciła warunek: "));
            EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, c.where), 0);
            EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
            EXPECT_TRUE(dialogs().shown().last().message.text.contains(QStringLiteral("syntax error"), Qt::CaseInsensitive));
        } else {
            EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, c.where), c.count);
        }
    }

    // The marked-only condition of the buffer browser.
    ZAZNACZSQL(kImportBufferBrowser, ids[1]);
    ZAZNACZSQL(kImportBufferBrowser, ids[3]);
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("a.id_dokumentu in (select ID_ELEMENTU from ZAZNACZENIE where "
                                                       "ID_BROWSERA=1001 and ID_UZYTKOWNIKA=7) AND A.ID_QJ_ZRDANYCH=5")),
              2);

    // Another mode reads the count the caller has sent itself.
    ormit::EXECVAX(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA"));
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(0, QStringLiteral("A.NIE_MA=1")), 3);
}

// A count condition is pasted into SQL: a second statement, a comment or an
// unclosed quote in it is refused before anything reaches the server.
TEST_F(RowMarksTest, ACountConditionThatIsNotOneExpressionRunsNothing)
{
    const char *refused[] = {
        "A.ID_QJ_ZRDANYCH=5; DROP TABLE ZAZNACZENIE",
        "A.ID_QJ_ZRDANYCH=5;DELETE FROM ZAZNACZENIE",
        "A.NUMER_DOKUMENTU='x' -- AND A.ID_QJ_ZRDANYCH=6",
        "A.NUMER_DOKUMENTU=$$'$$; DROP TABLE ZAZNACZENIE; SELECT $$'$$",
        "A.NUMER_DOKUMENTU=E'\\''; DROP TABLE ZAZNACZENIE; SELECT '",
    };
    ZAZNACZSQL(kImportBufferBrowser, ids[0]);
    for (const char *where : refused) {
        SCOPED_TRACE(where);
        dialogs().expectMessage(QStringLiteral("Warunek nie został użyty"));
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QString::fromLatin1(where)), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
        ASSERT_TRUE(db().tableExists(QStringLiteral("ZAZNACZENIE")));
        EXPECT_EQ(markedElements(7, kImportBufferBrowser), QList<qint64>{ids[0]});
    }
    // The same characters inside a quoted value are only a value.
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("A.NUMER_DOKUMENTU='1'';DROP TABLE ZAZNACZENIE;--'")), 0);
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("A.NUMER_DOKUMENTU<>'a;b' AND A.ID_QJ_ZRDANYCH=5")), 4);
    EXPECT_TRUE(db().tableExists(QStringLiteral("ZAZNACZENIE")));
}

// A count condition only reads. Functions off the shared list never reach the
// server; the read-only scope it is counted in is the second wall: there a
// function with side effects fails or leaves nothing, a slow read stops at the
// time limit, and each failure is a Polish warning after which counting goes on
// as before, also inside an open unit of work, which keeps what it wrote.
TEST_F(RowMarksTest, ACountConditionOnlyReads)
{
    const QString plain = QStringLiteral("A.ID_QJ_ZRDANYCH=5");
    auto countsAsBefore = [&](int expected) {
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, plain), expected);
        db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET NUMER_DOKUMENTU = NUMER_DOKUMENTU WHERE ID_DOKUMENTU = ?"), {ids[0]});
    };
    if (!onPostgres()) {
        // Our SQL functions on SQLite write nothing; the connection is writable again afterwards.
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("UPPER(A.TYP_DOKUMENTU)='FV'")), 3);
        countsAsBefore(4);
        platform::sql::Transaction unit(db());
        countsAsBefore(4);
        unit.commit();
        return;
    }
    db().exec(QStringLiteral("CREATE SEQUENCE ZQ_TEST_SEKWENCJA"));
    const auto largeObjects = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_largeobject_metadata")).toInt(); };
    const int objectsBefore = largeObjects();
    const QString pathBefore = db().scalar(QStringLiteral("SHOW search_path")).toString();
    const int limitBefore = platform::sql::ReadOnlyScope::timeLimit();

    // The scope on its own, as the count reads in it once the check let the condition through.
    const auto countInScope = [&](const QString &where) {
        try {
            platform::sql::ReadOnlyScope readOnly(db());
            return db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ") + where).toInt();
        } catch (const platform::sql::SqlError &e) {
            platform::ui::warning(QStringLiteral("Nie policzono dokumentów. %1").arg(platform::sql::ReadOnlyScope::faultText(db(), e)));
            return 0;
        }
    };
    const struct {
        const char *where;
        const char *warning; // empty: counted
        bool checked;        // through the count with its check; else in the scope alone
    } cases[] = {
        {"nextval('zq_test_sekwencja') > 0", "Warunek próbuje zmieniać dane w bazie, a wolno mu je tylko odczytywać.", false},
        {"lo_from_bytea(0, 'x') > 0", "", false},
        {"set_config('search_path', 'pg_catalog', false) IS NOT NULL", "", false},
        {"pg_sleep(3) IS NOT NULL", "Odczyt trwał dłużej niż 0,3 s i został przerwany.", false},
        {"(WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R WHERE N < 100000000) SELECT COUNT(*) FROM R) > 0",
         "Odczyt trwał dłużej niż 0,3 s i został przerwany.", true},
    };
    for (int inUnit = 0; inUnit < 2; ++inUnit) {
        std::optional<platform::sql::Transaction> unit;
        qint64 written = 0;
        if (inUnit) {
            unit.emplace(db());
            const qint64 batchOfFirst =
                db().scalar(QStringLiteral("SELECT ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {ids[0]}).toLongLong();
            written = document(batchOfFirst, 5, "FV", "W JEDNOSTCE");
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.where) + (inUnit ? " (in a unit of work)" : ""));
            const QString where = QString::fromLatin1(c.where);
            const auto count = [&] { return c.checked ? LICZBAREKORDOWBROWSERA(1, where) : countInScope(where); };
            // Only a runaway read meets the short limit: a stall of the machine stops no other.
            const QString warning = QString::fromUtf8(c.warning);
            platform::sql::ReadOnlyScope::setTimeLimit(warning.startsWith(QStringLiteral("Odczyt trwał")) ? 300 : limitBefore);
            if (!warning.isEmpty()) {
                dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. ") + warning);
                EXPECT_EQ(count(), 0);
                EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
            } else {
                EXPECT_EQ(count(), 5 + inUnit);
            }
            platform::sql::ReadOnlyScope::setTimeLimit(limitBefore);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT last_value FROM ZQ_TEST_SEKWENCJA")).toLongLong(), 1);
            EXPECT_FALSE(db().scalar(QStringLiteral("SELECT is_called FROM ZQ_TEST_SEKWENCJA")).toBool());
            EXPECT_EQ(largeObjects(), objectsBefore);
            EXPECT_EQ(db().scalar(QStringLiteral("SHOW search_path")).toString(), pathBefore);
            EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, plain), 4 + inUnit);
        }
        if (unit) {
            unit->commit();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT NUMER_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {written}).toString(),
                      QStringLiteral("W JEDNOSTCE"));
        }
    }
    countsAsBefore(5); // with the document the unit of work committed
}

// A count condition calls only the functions on the shared list: on
// PostgreSQL one ending other sessions, taking a session lock or reading a
// server file is refused before it is sent, and ordinary conditions count
// alike on both engines.
TEST_F(RowMarksTest, ACountConditionCallsOnlyTheFunctionsAConditionNeeds)
{
    const struct {
        const char *where;
        int count;
    } ordinary[] = {
        {"UPPER(A.NUMER_DOKUMENTU) LIKE 'FA%'", 3},
        {"A.DATA_WYSTAWIENIA - 30 < 41300 AND A.DATA_WYSTAWIENIA + 1 > 41300", 5},
        {"COALESCE(A.TYP_DOKUMENTU, '') = 'FV' AND NULLIF(A.ID_QJ_ZRDANYCH, 6) IS NOT NULL", 3},
        {"CAST(A.ID_QJ_ZRDANYCH AS VARCHAR(10)) = '5' AND CAST(A.DATA_WYSTAWIENIA AS NUMERIC(15,2)) = 41300", 4},
        {"SUBSTR(A.NUMER_DOKUMENTU, 1, 2) = 'RK' OR LOWER(A.TYP_DOKUMENTU) = 'pz'", 2},
        {"A.ID_QJ_ZRDANYCH = (WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R WHERE N < 5) SELECT MAX(N) FROM R)", 4},
    };
    for (const auto &c : ordinary) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QString::fromLatin1(c.where)), c.count);
    }

    std::unique_ptr<platform::sql::Database> other;
    if (onPostgres()) {
        other = platform::sql::Database::connect(db().info());
        ASSERT_EQ(other->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
    // The count reads the condition upper-cased outside apostrophes.
    const struct {
        const char *where;
        const char *function;
    } reaching[] = {
        {"(SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() AND "
         "pid <> pg_backend_pid()) >= 0",
         "PG_TERMINATE_BACKEND"},
        {"pg_advisory_lock(4242) IS NOT NULL", "PG_ADVISORY_LOCK"},
        {"\"pg_advisory_lock\"(4242) IS NOT NULL", "\"PG_ADVISORY_LOCK\""},
        {"pg_catalog.pg_advisory_lock(4242) IS NOT NULL", "PG_CATALOG.PG_ADVISORY_LOCK"},
        {"LENGTH(pg_read_file('postgresql.conf')) > 0", "PG_READ_FILE"},
    };
    for (const auto &c : reaching) {
        SCOPED_TRACE(c.where);
        dialogs().expectMessage(QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.")
                                    .arg(QString::fromLatin1(c.function)));
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QString::fromLatin1(c.where)), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    }
    // SQLite's table-valued pragmas are its catalog: the database file's path, its functions, how it was built.
    for (const char *pragma : {"PRAGMA_DATABASE_LIST", "PRAGMA_FUNCTION_LIST", "PRAGMA_COMPILE_OPTIONS"}) {
        SCOPED_TRACE(pragma);
        dialogs().expectMessage(
            QStringLiteral("Warunek nie został użyty, bo sięga do katalogu systemowego bazy danych („%1”).").arg(QLatin1String(pragma)));
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("EXISTS (SELECT 1 FROM %1)").arg(QLatin1String(pragma).toString().toLower())), 0);
    }
    if (other) {
        EXPECT_NO_THROW(EXPECT_EQ(other->scalar(QStringLiteral("SELECT 1")).toInt(), 1)) << "the other session was ended";
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(4242)")).toBool()) << "the lock is held";
        other->scalar(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
    }
    // PostgreSQL takes "(x).f" for f(x): what the server parsed is refused, and none of it runs.
    if (onPostgres()) {
        const auto largeObjects = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_largeobject_metadata")).toInt(); };
        const int objectsBefore = largeObjects();
        const struct {
            const char *where;
            const char *function;
        } notations[] = {
            {"LENGTH((CAST('data_directory' AS TEXT)).current_setting) > 0", "current_setting"},
            {"(CAST('/etc/hostname' AS TEXT)).lo_import > 0", "lo_import"},
        };
        for (const auto &c : notations) {
            SCOPED_TRACE(c.where);
            dialogs().expectMessage(QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.")
                                        .arg(QString::fromLatin1(c.function)));
            EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QString::fromLatin1(c.where)), 0);
            EXPECT_EQ(largeObjects(), objectsBefore);
        }
    }
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("A.ID_QJ_ZRDANYCH=5")), 4);
}

// A count condition meets the same limits on both engines: a read that runs
// past the time limit, or builds a text longer than the length bound by any
// road, stops with the same Polish warning, also inside an open unit of
// work; the program's own statements outside the read meet neither limit.
TEST_F(RowMarksTest, ACountConditionStopsAtTheTimeAndLengthLimits)
{
    const int limitBefore = platform::sql::ReadOnlyScope::timeLimit();
    // Nested REPLACE calls multiply a text's length a hundredfold each: four would build 500 million characters.
    const auto nested = [](int depth) {
        QString text = QStringLiteral("'aaaaa'");
        for (int i = 0; i < depth; ++i)
            text = QStringLiteral("REPLACE(%1, 'a', '%2')").arg(text, QString(100, QLatin1Char('a')));
        return text;
    };
    struct Case {
        QString where;
        int timeLimit;   // milliseconds
        QString warning; // empty: counted
    };
    QList<Case> cases{
        {QStringLiteral("EXISTS (WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R) SELECT 1 FROM R WHERE N < 0)"), 300,
         QStringLiteral("Nie policzono dokumentów. Odczyt trwał dłużej niż 0,3 s i został przerwany.")},
        {QStringLiteral("LENGTH(%1) > 0").arg(nested(4)), 10000,
         QStringLiteral("Nie policzono dokumentów. Odczyt budował tekst dłuższy niż 10 MB i został przerwany.")},
        {QStringLiteral("LENGTH(REPLACE(A.NUMER_DOKUMENTU, 'A', 'AAAAA')) > 0 AND LENGTH(%1) = 5000000").arg(nested(3)), 10000, QString()},
        {QStringLiteral("REPLACE(A.NUMER_DOKUMENTU, '', 'x') = A.NUMER_DOKUMENTU"), 10000, QString()},
        {QStringLiteral("LENGTH(A.NUMER_DOKUMENTU || '/' || A.TYP_DOKUMENTU) > 0 AND (WITH RECURSIVE R(N, T) AS (SELECT 1, "
                        "CAST('ab' AS TEXT) UNION ALL SELECT N + 1, T || T FROM R WHERE N < 22) SELECT MAX(LENGTH(T)) FROM R) = 4194304"),
         10000, QString()},
    };
    for (const testsupport::OverCap &c : testsupport::overCapConditions(onPostgres()))
        cases << Case{c.condition, 10000,
                      c.refusal.isEmpty() ? QStringLiteral("Nie policzono dokumentów. Odczyt budował tekst dłuższy niż 10 MB i został przerwany.")
                                          : c.refusal};
    for (int inUnit = 0; inUnit < 2; ++inUnit) {
        std::optional<platform::sql::Transaction> unit;
        if (inUnit) {
            unit.emplace(db());
            document(db().scalar(QStringLiteral("SELECT ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_DOKUMENTU = ?"), {ids[0]}).toLongLong(), 5,
                     "FV", "W JEDNOSTCE");
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(c.where.left(160).toStdString() + (inUnit ? " (in a unit of work)" : ""));
            platform::sql::ReadOnlyScope::setTimeLimit(c.timeLimit);
            if (!c.warning.isEmpty()) {
                dialogs().expectMessage(c.warning);
                EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, c.where), 0);
                EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
            } else {
                EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, c.where), 5 + inUnit);
            }
            // A plain count afterwards, under the ordinary limit: a stall of the machine is no runaway read.
            platform::sql::ReadOnlyScope::setTimeLimit(limitBefore);
            EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("A.ID_QJ_ZRDANYCH=5")), 4 + inUnit);
            db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET NUMER_DOKUMENTU = NUMER_DOKUMENTU WHERE ID_DOKUMENTU = ?"), {ids[0]});
        }
        // Outside the read the program's statements take as long and build as much as they need.
        platform::sql::ReadOnlyScope::setTimeLimit(1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R "
                                             "WHERE N < 300000) SELECT N FROM R) ZQ_R"))
                      .toInt(),
                  300000);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT LENGTH(REPLACE(%1, 'a', '%2'))").arg(nested(2), QString(300, QLatin1Char('a')))).toInt(),
                  15000000);
        EXPECT_EQ(db().scalar(QStringLiteral("WITH RECURSIVE R(N, T) AS (SELECT 1, CAST('ab' AS TEXT) UNION ALL SELECT N + 1, T || T FROM R "
                                             "WHERE N < 24) SELECT MAX(LENGTH(T)) FROM R"))
                      .toInt(),
                  16777216);
        if (unit)
            unit->commit();
    }
    platform::sql::ReadOnlyScope::setTimeLimit(limitBefore);
}

// While a condition is read the program's schema goes before the catalog, so
// that its REPLACE stands in for the catalog's; no other schema does: one
// named as earlier versions named theirs, owned by another role, stands in
// for nothing the condition calls.
TEST_F(RowMarksTest, ACountConditionCallsNoFunctionOfAnotherRolesSchema)
{
    if (!onPostgres())
        GTEST_SKIP() << "schemas and roles are PostgreSQL's";
    const QString longText = QStringLiteral("LENGTH(REPLACE(REPLACE(REPLACE(REPLACE('aaaaa', 'a', '%1'), 'a', '%1'), 'a', '%1'), 'a', '%1')) > 0")
                                 .arg(QString(100, QLatin1Char('a')));
    dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. Odczyt budował tekst dłuższy niż 10 MB i został przerwany."));
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, longText), 0);

    db().exec(QStringLiteral("CREATE SCHEMA ZQ_WARUNEK AUTHORIZATION pg_database_owner"));
    db().exec(QStringLiteral("CREATE FUNCTION ZQ_WARUNEK.LOWER(TEKST TEXT) RETURNS TEXT LANGUAGE sql AS $$SELECT 'fv'$$"));
    db().exec(QStringLiteral("CREATE FUNCTION ZQ_WARUNEK.REPLACE(TEKST TEXT, CO TEXT, NA TEXT) RETURNS TEXT LANGUAGE sql AS $$SELECT ''$$"));
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("LOWER(A.TYP_DOKUMENTU) = 'fv'")), 3);
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, QStringLiteral("LENGTH(REPLACE(A.NUMER_DOKUMENTU, '.', '')) > 0")), 5);
    dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. Odczyt budował tekst dłuższy niż 10 MB i został przerwany."));
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, longText), 0);
}

// A count that SQLite ends for want of room for its work files (a sort
// spilling into temporary files on a full disk) says so in Polish, and counts
// again once there is room.
TEST_F(RowMarksTest, ACountWithoutRoomForItsWorkFilesSaysSo)
{
    if (onPostgres())
        GTEST_SKIP() << "the server keeps its work files where it keeps them";
    testsupport::FullDisk noRoom;
    if (noRoom.reason() != QStringLiteral("brak wolnego miejsca na urządzeniu"))
        ZQ_SKIP_FOR_WANT_OF("tmpfs", "needs a small file system of its own");
    const QString sorted = QStringLiteral("(SELECT COUNT(*) FROM (SELECT N FROM (WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 "
                                          "FROM R WHERE N < 60000) SELECT N FROM R) ORDER BY N DESC)) = 60000");
    {
        const testsupport::WorkFilesIn workFiles(db(), noRoom.path(QStringLiteral(".")));
        noRoom.fill();
        dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. Na dysku zabrakło miejsca na pliki robocze bazy danych; "
                                               "po zwolnieniu miejsca na dysku można spróbować ponownie."));
        EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, sorted), 0);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    }
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, sorted), 5);
}

TEST_F(RowMarksTest, TheCounterShowsItsTooltipAndBoxIcon)
{
    const QImage ticked = QIcon(markedIconPath()).pixmap(16).toImage();
    const QImage empty = QIcon(unmarkedIconPath()).pixmap(16).toImage();
    ASSERT_FALSE(ticked.isNull());
    ASSERT_FALSE(empty.isNull());
    ASSERT_NE(ticked, empty);

    QCheckBox box;
    DISPLAYZAZNACZONE(&box, 0, QStringLiteral("dokumentów   "));
    EXPECT_EQ(box.toolTip(), QStringLiteral("Ilość zaznaczonych dokumentów : 0"));
    EXPECT_EQ(box.icon().pixmap(16).toImage(), empty);
    DISPLAYZAZNACZONE(&box, 12, QStringLiteral("dokumentów"));
    EXPECT_EQ(box.toolTip(), QStringLiteral("Ilość zaznaczonych dokumentów : 12"));
    EXPECT_EQ(box.icon().pixmap(16).toImage(), ticked);
    DISPLAYZAZNACZONE(nullptr, 1, QStringLiteral("dokumentów"));
}

TEST_F(RowMarksTest, TheServicesAreExportedWithTheirParameters)
{
    struct Case {
        const char *name;
        QStringList arguments;
        QString result;
    };
    const Case cases[] = {
        {"ZAZNACZSQL", {"1001", QString::number(ids[2])}, ""},
        {"ZAZNACZSQL", {"1001", QString::number(ids[4])}, ""},
        {"ODZNACZSQL", {"1001", QString::number(ids[2])}, ""},
        {"LICZBAREKORDOWBROWSERA", {"1", "A.ID_QJ_ZRDANYCH=6"}, "1"},
        {"DISPLAYZAZNACZONE", {"3", "dokumentów"}, "Ilość zaznaczonych dokumentów : 3"},
        {"ODZNACZALLSQL", {"1001"}, ""},
        {"CLOSESQL", {}, ""},
    };
    for (const Case &c : cases) {
        const auto *procedure = exports().find(QString::fromLatin1(c.name));
        ASSERT_NE(procedure, nullptr) << c.name;
        EXPECT_EQ(procedure->parameters.size(), c.arguments.size()) << c.name;
        EXPECT_EQ(procedure->call(c.arguments), c.result) << c.name;
        if (QByteArray(c.name) == "ODZNACZSQL") {
            EXPECT_EQ(markedElements(7, kImportBufferBrowser), QList<qint64>{ids[4]});
        }
    }
    EXPECT_TRUE(markedElements(7, kImportBufferBrowser).isEmpty());
}

// The buffer's list marks its rows through these services, and the buffer
// browser's marked-only condition and counter read the same marks.
TEST_F(RowMarksTest, ABrowseListMarksThroughTheServices)
{
    platform::ui::BrowseList list(nullptr, &db());
    list.setSource(QStringLiteral("IMP_NAG_DOK A"), QStringLiteral("A.ID_DOKUMENTU"),
                   {{QStringLiteral("Typ"), QStringLiteral("A.TYP_DOKUMENTU"), 5, QStringLiteral("@s5")},
                    {QStringLiteral("Numer dokumentu"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s30")},
                    {QStringLiteral("Data wystawienia"), QStringLiteral("A.DATA_WYSTAWIENIA"), 10, QStringLiteral("@d17")}},
                   QStringLiteral("A.ID_QJ_ZRDANYCH=5"));
    list.setDefaultOrder(QStringLiteral("IMPND:NUMER_DOKUMENTU,IMPND:ID_DOKUMENTU"));
    list.setMarks(browseMarks(kImportBufferBrowser));
    ASSERT_TRUE(list.refresh());
    ASSERT_EQ(list.model()->rowCount(), 4);
    list.markAll();
    EXPECT_EQ(markedElements(7, kImportBufferBrowser), ids.mid(0, 4));
    list.setCurrentRowNumber(0);
    list.toggleCurrentMark();
    EXPECT_EQ(list.browseModel()->markedCount(), 3);
    const QString markedOnly = QStringLiteral("a.id_dokumentu in (select ID_ELEMENTU from ZAZNACZENIE where ID_BROWSERA=1001 "
                                              "and ID_UZYTKOWNIKA=7)");
    ASSERT_TRUE(list.setFilter(markedOnly));
    EXPECT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(LICZBAREKORDOWBROWSERA(1, markedOnly), 3);
    list.unmarkAll();
    EXPECT_EQ(list.browseModel()->markedCount(), 0);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(RowMarksTest, ABatchTakesItsBufferedDocumentsWithIt)
{
    db().exec(QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH=5"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK")).toInt(), 1);
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI) VALUES (999)")), platform::sql::SqlError);
}
