#include "support/Fixtures.h"
#include "support/FullDatabase.h"
#include "support/FullDisk.h"
#include "support/Offers.h"
#include "support/PolishLocale.h"
#include "support/ScriptedDialogs.h"

#include "platform/sql/BatchInsert.h"
#include "platform/sql/Database.h"
#include "platform/sql/PgConnection.h"
#include "platform/sql/RowStatement.h"
#include "platform/sql/SqliteFunctions.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"
#include "platform/ui/SqlGuard.h"

#include <QFile>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <optional>
#include <QTemporaryDir>

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using platform::text::Decimal;
using testsupport::DbTest;

class DatabaseTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE T_KWOTY (GRUPA INTEGER, KWOTA NUMERIC(15,3))"));
    }
    void fill(int group, const QStringList &amounts)
    {
        for (const QString &amount : amounts)
            db().exec(QStringLiteral("INSERT INTO T_KWOTY (GRUPA, KWOTA) VALUES (?, ?)"), {group, amount});
    }
    Decimal read(const QString &sql) { return Decimal::fromVariant(db().scalar(sql)); }
};

// Sums and rounding of amounts give the same, exact figures on both engines.
TEST_F(DatabaseTest, AmountsAddAndRoundExactly)
{
    const struct {
        QStringList amounts;
        const char *sum;
        const char *roundedWhole;
        const char *roundedTwo;
    } cases[] = {
        {{"0.01", "2.34", "0.15"}, "2.5", "3", "2.5"},
        {{"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "1", "1", "1"},
        {{"1.005"}, "1.005", "1", "1.01"},
        {{"2.675"}, "2.675", "3", "2.68"},
        {{"-2.5"}, "-2.5", "-3", "-2.5"},
        {{"-0.125", "-0.12"}, "-0.245", "0", "-0.25"},
        {{"999999999.99", "0.01"}, "1000000000", "1000000000", "1000000000"},
        {{"999999999999.99", "0.01"}, "1000000000000", "1000000000000", "1000000000000"},
        {{"0.29", "0.57"}, "0.86", "1", "0.86"}, // 0.29 * 100 and 0.57 * 100 fall below their grosze in binary
        {{"1234567.891", "-0.001"}, "1234567.89", "1234568", "1234567.89"},
        {{"-0.01", "0.005"}, "-0.005", "0", "-0.01"},
    };
    int group = 0;
    for (const auto &c : cases) {
        fill(++group, c.amounts);
        const QString where = QStringLiteral(" FROM T_KWOTY WHERE GRUPA=%1").arg(group);
        EXPECT_EQ(read(QStringLiteral("SELECT SUM(KWOTA)") + where), Decimal::fromText(QString::fromLatin1(c.sum))) << group;
        EXPECT_EQ(read(QStringLiteral("SELECT ROUND(SUM(KWOTA), 0)") + where), Decimal::fromText(QString::fromLatin1(c.roundedWhole)))
            << group;
        EXPECT_EQ(read(QStringLiteral("SELECT ROUND(SUM(KWOTA), 2)") + where), Decimal::fromText(QString::fromLatin1(c.roundedTwo)))
            << group;
    }
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT SUM(KWOTA) FROM T_KWOTY WHERE GRUPA=999")).isNull());
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(GRUPA) FROM T_KWOTY WHERE GRUPA=1")), Decimal(3));
}

// An amount made whole grosze by rounding is the grosze it shows, also where
// the binary value times 100 falls just below them.
TEST_F(DatabaseTest, AnAmountRoundedToGroszeKeepsItsGrosze)
{
    const struct {
        const char *amount;
        qint64 grosze;
    } cases[] = {{"2.3", 230}, {"0.29", 29}, {"1.15", 115}, {"4.35", 435}, {"-2.3", -230}, {"1000.07", 100007}, {"12", 1200}};
    int group = 0;
    for (const auto &c : cases) {
        fill(++group, {QString::fromLatin1(c.amount)});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAST(ROUND(KWOTA * 100) AS BIGINT) FROM T_KWOTY WHERE GRUPA = ?"), {group}).toLongLong(),
                  c.grosze)
            << c.amount;
    }
}

// An amount of more digits than SQL shows (a sum of 16 or 17) keeps them
// when it is already within the places, and is rounded from all of them.
TEST_F(DatabaseTest, RoundingKeepsTheDigitsOfALargeAmount)
{
    const struct {
        const char *expression;
        double rounded;
    } cases[] = {
        {"ROUND(12345678901234.56, 2)", 12345678901234.56},
        {"ROUND(-12345678901234.56, 2)", -12345678901234.56},
        {"ROUND(12345678901234.567, 2)", 12345678901234.57},
        {"ROUND(1234567890123.4567, 3)", 1234567890123.457},
        {"ROUND(12345678901234.56)", 12345678901235.0},
        {"ROUND(12345678901234.56, 1)", 12345678901234.6},
        {"ROUND(2.3 * 100, 2)", 230.0},
        {"ROUND(1.15 * 3, 2)", 3.45},
    };
    for (const auto &c : cases) {
        const double rounded = db().scalar(QStringLiteral("SELECT ") + QLatin1String(c.expression)).toDouble();
        EXPECT_EQ(rounded, c.rounded) << c.expression << " gives " << QString::number(rounded, 'g', 17).toStdString();
    }
}

TEST_F(DatabaseTest, TotalOfSqliteIsExactToo)
{
    if (onPostgres())
        GTEST_SKIP() << "TOTAL is SQLite's own";
    fill(1, {"0.01", "2.34", "0.15"});
    EXPECT_EQ(read(QStringLiteral("SELECT ROUND(TOTAL(KWOTA)) FROM T_KWOTY")), Decimal(3));
    EXPECT_EQ(read(QStringLiteral("SELECT TOTAL(KWOTA) FROM T_KWOTY WHERE GRUPA=2")), Decimal(0));
}

// A Polish user's C library writes and reads numbers with a decimal comma;
// SQL's own arithmetic keeps its figures all the same.
TEST_F(DatabaseTest, SqlArithmeticIsTheSameUnderAPolishLocale)
{
    testsupport::PolishLocale polish;
    if (!polish.active())
        ZQ_SKIP_FOR_WANT_OF("pl_PL.UTF-8", "no pl_PL.UTF-8 locale here (LOCPATH)");
    const struct {
        const char *expression;
        double value;
        bool sqliteOnly;
    } cases[] = {
        {"ROUND(2.345, 2)", 2.35, false},
        {"ROUND(1.5)", 2.0, false},
        {"ROUND(-2.5)", -3.0, false},
        {"ROUND(5350.200000000001, 2)", 5350.2, false},
        {"ROUND(2.3 * 100, 2)", 230.0, false},
        {"ROUND(12345678901234.567, 2)", 12345678901234.57, false},
        {"(SELECT SUM(X) FROM (SELECT 0.1 AS X UNION ALL SELECT 0.2) Q)", 0.3, false},
        {"(SELECT SUM(X) FROM (SELECT 5000.1 AS X UNION ALL SELECT 350.1) Q)", 5350.2, false},
        {"(SELECT TOTAL(X) FROM (SELECT 0.1 AS X UNION ALL SELECT 0.2) Q)", 0.3, true},
    };
    for (const auto &c : cases) {
        if (c.sqliteOnly && onPostgres())
            continue;
        const double value = db().scalar(QStringLiteral("SELECT ") + QLatin1String(c.expression)).toDouble();
        EXPECT_EQ(value, c.value) << c.expression << " gives " << QString::number(value, 'g', 17).toStdString();
    }
}

TEST_F(DatabaseTest, UpperAndLowerKnowPolishLetters)
{
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UPPER('zażółć gęślą jaźń')")).toString(), QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LOWER('ŁÓDŹ')")).toString(), QStringLiteral("łódź"));
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT UPPER(NULL)")).isNull());
}

TEST_F(DatabaseTest, NestedUnitsOfWorkRollBackAlone)
{
    {
        Transaction outer(db());
        fill(1, {"1"});
        {
            Transaction inner(db());
            fill(2, {"2"});
            // no commit: the inner unit goes
        }
        {
            Transaction inner(db());
            fill(3, {"3"});
            inner.commit();
        }
        outer.commit();
    }
    {
        Transaction dropped(db());
        fill(4, {"4"});
    }
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(GRUPA) FROM T_KWOTY")), Decimal(4));
    EXPECT_EQ(db().transactionDepth(), 0);
}

// A commit the database refuses takes the whole unit back and leaves the
// connection outside any transaction, ready for the next unit; so does a
// savepoint that cannot be released. A unit that an error spoiled on
// PostgreSQL (which then answers COMMIT by rolling back) is not reported as
// committed.
TEST_F(DatabaseTest, ARefusedCommitTakesTheUnitBackAndTheConnectionGoesOn)
{
    db().exec(QStringLiteral("CREATE TABLE T_RODZIC (ID INTEGER PRIMARY KEY)"));
    db().exec(QStringLiteral("CREATE TABLE T_DZIECKO (ID_RODZICA INTEGER REFERENCES T_RODZIC (ID) DEFERRABLE INITIALLY DEFERRED)"));
    const auto count = [&](const char *table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(); };
    const auto mark = [&] { return db().workMark(); };
    {
        Transaction unit(db());
        const qint64 before = mark();
        fill(1, {"1"});
        db().exec(QStringLiteral("INSERT INTO T_DZIECKO (ID_RODZICA) VALUES (7)")); // no such parent: refused at the commit
        EXPECT_THROW(unit.commit(), SqlError);
        EXPECT_FALSE(unit.isOpen());
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(mark(), 0);
        unit.rollback(); // the caller's usual rollback finds nothing left to do
        EXPECT_NE(before, 0);
    }
    EXPECT_EQ(count("T_KWOTY"), 0);
    EXPECT_EQ(count("T_DZIECKO"), 0);
    {
        Transaction next(db());
        fill(2, {"2"});
        next.commit();
    }
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(GRUPA) FROM T_KWOTY")), Decimal(2));

    {
        Transaction outer(db());
        {
            Transaction inner(db());
            fill(3, {"3"});
            EXPECT_THROW(db().exec(QStringLiteral("SELECT * FROM NIE_MA_TAKIEJ_TABELI")), SqlError);
            if (onPostgres())
                EXPECT_THROW(inner.commit(), SqlError); // what it did is taken back; the outer unit goes on
            else
                inner.commit(); // SQLite refuses the statement alone
            EXPECT_EQ(db().transactionDepth(), 1);
        }
        fill(4, {"4"});
        outer.commit();
    }
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(GRUPA) FROM T_KWOTY")), Decimal(onPostgres() ? 6 : 9));

    {
        Transaction unit(db());
        fill(5, {"5"});
        EXPECT_THROW(db().exec(QStringLiteral("SELECT * FROM NIE_MA_TAKIEJ_TABELI")), SqlError);
        if (onPostgres())
            EXPECT_THROW(unit.commit(), SqlError);
        else
            unit.commit();
    }
    EXPECT_EQ(count("T_KWOTY"), onPostgres() ? 2 : 4);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// A one-row write that finds the database full makes SQLite roll the whole
// transaction back by itself. The unit is then lost: whatever of it comes
// later is refused with the engine's reason instead of running in
// autocommit, on every road a statement takes, and so is its commit; nothing
// of it stays, and the next unit works as usual.
TEST_F(DatabaseTest, AUnitTheDatabaseEndedRefusesWhatFollowsAndItsCommit)
{
    if (onPostgres())
        GTEST_SKIP() << "PostgreSQL keeps a failed transaction open until it is rolled back";
    testsupport::fillDatabaseAt(db(), QStringLiteral("T_KWOTY"), QStringLiteral("GRUPA = 99"));
    const QString lost = QStringLiteral("Baza danych wycofała całą transakcję: na dysku zabrakło miejsca na bazę danych. Nic z niej nie zapisano.");
    const QString insert = QStringLiteral("INSERT INTO T_KWOTY (GRUPA, KWOTA) VALUES (?, ?)");
    const struct {
        const char *road;
        std::function<void()> write;
    } roads[] = {
        {"statement", [&] { fill(5, {"5"}); }},
        {"query", [&] { db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY")); }},
        {"prepared statement",
         [&] {
             QSqlQuery &query = db().prepared(insert);
             query.bindValue(0, 5);
             query.bindValue(1, 5);
             platform::sql::execPrepared(query);
         }},
        {"row statement", [&] { db().rowStatement(insert).run({5, 5}); }},
        {"rows in groups",
         [&] {
             platform::sql::BatchInsert rows(db(), QStringLiteral("T_KWOTY"), {QStringLiteral("GRUPA"), QStringLiteral("KWOTA")}, 2);
             rows.add({5, 5});
             rows.add({6, 6});
         }},
        {"nested unit",
         [&] {
             Transaction inner(db());
             fill(5, {"5"});
             inner.commit();
         }},
    };
    const auto failure = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const SqlError &e) {
            return e.text();
        }
        return QStringLiteral("(bez błędu)");
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        {
            Transaction unit(db());
            fill(1, {"1"});
            {
                Transaction document(db());
                fill(2, {"2"});
                document.commit();
            }
            EXPECT_EQ(failure([&] { fill(99, {"3"}); }), QStringLiteral("database or disk is full"));
            EXPECT_TRUE(db().unitLost());
            EXPECT_EQ(failure(road.write), lost);
            EXPECT_EQ(failure([&] { unit.commit(); }), lost);
            EXPECT_EQ(db().transactionDepth(), 0);
            EXPECT_FALSE(db().unitLost());
        }
        EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY")), Decimal(0));
    }
    {
        Transaction unit(db());
        fill(4, {"4"});
        {
            // Within a document's own unit the loss reaches the outer one all the same.
            Transaction document(db());
            EXPECT_EQ(failure([&] { fill(99, {"3"}); }), QStringLiteral("database or disk is full"));
        }
        EXPECT_EQ(failure([&] { fill(5, {"5"}); }), lost);
    }
    {
        Transaction next(db());
        fill(7, {"7"});
        next.commit();
    }
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(GRUPA) FROM T_KWOTY")), Decimal(7));
}

// What the engine ran short of is known whatever it calls it, and said in
// Polish: on SQLite a full disk (here an I/O error of a file that may not
// grow past the process's file-size limit), a lack of memory and another I/O
// error; on PostgreSQL a full disk, the server's memory, its
// connections, its resources and an I/O error by their codes (on either a
// damaged database too, named, but no other internal error), and a
// temporary file over its limit with the setting the server names. So is
// every later refusal of the unit it spoiled ("current transaction is
// aborted") and its commit's, while those of a unit spoiled otherwise tell
// nothing.
TEST_F(DatabaseTest, WhatRanShortIsKnownWhateverTheEngineCallsIt)
{
    const auto shortOf = [&](const std::function<void()> &work) {
        try {
            work();
        } catch (const SqlError &e) {
            const platform::sql::Shortage shortage = db().shortage(e);
            return shortage ? shortage.what() + QStringLiteral(", ") + shortage.remedy() : QStringLiteral("inny błąd: ") + e.text();
        }
        return QStringLiteral("bez błędu");
    };
    if (!onPostgres()) {
        {
            Transaction unit(db());
            fill(1, {"1"});
            testsupport::FullDisk noRoom(testsupport::FullDisk::Reach::EveryFile);
            noRoom.fill();
            EXPECT_EQ(shortOf([&] { unit.commit(); }), QStringLiteral("na dysku zabrakło miejsca na bazę danych, po zwolnieniu miejsca na dysku"));
        }
        for (const testsupport::ShortageTold &c : testsupport::shortagesTold(false)) {
            SCOPED_TRACE(c.what.toStdString());
            const testsupport::ShortageWhen shortage(db(), QStringLiteral("INSERT"), QStringLiteral("T_KWOTY"), QStringLiteral("NEW.GRUPA = 3"),
                                                     c.kind);
            EXPECT_EQ(shortOf([&] { fill(3, {"3"}); }), c.what + QStringLiteral(", ") + c.remedy);
        }
        EXPECT_EQ(shortOf([&] { db().scalar(QStringLiteral("SELECT NIE_MA_KOLUMNY")); }).left(11), QStringLiteral("inny błąd: "));
        EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY")), Decimal(0));
        return;
    }
    const QString aLimit = QStringLiteral("przekroczono ograniczenie ustawione przez administratora serwera bazy danych, "
                                          "po podniesieniu tego ograniczenia przez administratora");
    const QString damaged = QStringLiteral("serwer znalazł uszkodzone dane w bazie danych %1, po naprawie bazy danych albo odtworzeniu jej "
                                           "z kopii zapasowej")
                                .arg(db().info().displayText());
    const struct {
        const char *state;
        QString told;
    } raised[] = {
        {"53100", QStringLiteral("na dysku zabrakło miejsca na bazę danych, po zwolnieniu miejsca na dysku")},
        {"53200", QStringLiteral("serwerowi bazy danych zabrakło pamięci, po zwolnieniu pamięci serwera")},
        {"53300", QStringLiteral("serwer bazy danych nie przyjmuje więcej połączeń, po zwolnieniu połączeń z serwerem")},
        {"53000", QStringLiteral("serwerowi bazy danych zabrakło zasobów, po zwolnieniu zasobów serwera")},
        {"53400", aLimit},
        {"58030", QStringLiteral("zapis lub odczyt pliku bazy danych nie powiódł się (błąd wejścia-wyjścia), po usunięciu przyczyny błędu dysku")},
        {"XX001", damaged},
        {"XX002", damaged},
        {"XX000", QStringLiteral("inny błąd: ")},
        {"22012", QStringLiteral("inny błąd: ")},
    };
    for (const auto &c : raised) {
        SCOPED_TRACE(c.state);
        const QString told = shortOf([&] {
            db().exec(QStringLiteral("DO $$BEGIN RAISE EXCEPTION 'brak' USING ERRCODE = '%1'; END$$").arg(QLatin1String(c.state)));
        });
        EXPECT_EQ(told.left(c.told.size()), c.told);
    }
    const QString sort = QStringLiteral("SELECT MAX(G) FROM (SELECT G FROM GENERATE_SERIES(1, 200000) G ORDER BY G DESC OFFSET 0) S");
    const QString overTheLimit = QStringLiteral("przekroczono ograniczenie ustawione przez administratora serwera bazy danych "
                                                "(temp_file_limit), po podniesieniu tego ograniczenia przez administratora");
    {
        Transaction unit(db());
        db().exec(QStringLiteral("SET LOCAL work_mem = '64kB'"));
        db().exec(QStringLiteral("SET LOCAL temp_file_limit = '64kB'"));
        EXPECT_EQ(shortOf([&] { db().scalar(sort); }), overTheLimit);
        // The server names the setting only where the limit was met.
        for (const QString &after : {shortOf([&] { fill(2, {"2"}); }), shortOf([&] { unit.commit(); })})
            EXPECT_EQ(after, aLimit);
    }
    {
        Transaction unit(db());
        EXPECT_TRUE(shortOf([&] { db().scalar(QStringLiteral("SELECT 1 / 0")); }).startsWith(QStringLiteral("inny błąd: ")));
        for (const QString &after : {shortOf([&] { fill(2, {"2"}); }), shortOf([&] { unit.commit(); })})
            EXPECT_TRUE(after.startsWith(QStringLiteral("inny błąd: "))) << after.toStdString();
    }
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY")), Decimal(0));
}

// A read in a read-only scope that makes SQLite end the unit of work (a sort
// spilling into temporary files on a full disk) takes the unit with it, but
// leaving the scope gives the connection back as it was: it writes again, and
// the next scope takes itself for no inner one and sets its limits again.
TEST_F(DatabaseTest, AReadOnlyScopeGivesTheConnectionBackWhateverBecameOfTheUnit)
{
    if (onPostgres())
        GTEST_SKIP() << "PostgreSQL keeps a failed transaction open until it is rolled back";
    db().exec(QStringLiteral("INSERT INTO T_KWOTY (GRUPA, KWOTA) WITH RECURSIVE R(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM R "
                             "WHERE N < 60000) SELECT N, N FROM R"));
    // The sort of a read goes to temporary files once it outgrows a small cache.
    db().exec(QStringLiteral("PRAGMA temp_store = FILE"));
    db().exec(QStringLiteral("PRAGMA cache_size = 5"));
    const QString sortedRead = QStringLiteral("SELECT COUNT(*) FROM (SELECT GRUPA FROM T_KWOTY ORDER BY KWOTA DESC, GRUPA)");
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in a scope inside another" : "in one scope");
        {
            Transaction unit(db());
            fill(-1, {"1"});
            {
                platform::sql::ReadOnlyScope outer(db());
                std::optional<platform::sql::ReadOnlyScope> inner;
                if (nested)
                    inner.emplace(db());
                testsupport::FullDisk noRoom(testsupport::FullDisk::Reach::EveryFile);
                noRoom.fill();
                EXPECT_THROW(db().scalar(sortedRead), SqlError);
            }
            EXPECT_TRUE(db().unitLost());
            try {
                unit.commit();
                ADD_FAILURE() << "committed";
            } catch (const SqlError &e) {
                EXPECT_EQ(e.text(), QStringLiteral("Baza danych wycofała całą transakcję: na dysku zabrakło miejsca na bazę danych. "
                                                   "Nic z niej nie zapisano."));
            }
        }
        ASSERT_NO_THROW(fill(-2, {"2"})) << "the connection writes again";
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY WHERE GRUPA < 0")).toInt(), 1);
        db().exec(QStringLiteral("DELETE FROM T_KWOTY WHERE GRUPA < 0"));
        EXPECT_EQ(db().scalar(sortedRead).toInt(), 60000);
    }
    platform::sql::ReadOnlyScope next(db());
    const auto fault = [&](const QString &sql) {
        try {
            db().scalar(sql);
        } catch (const SqlError &e) {
            return platform::sql::ReadOnlyScope::faultText(db(), e);
        }
        return QString();
    };
    EXPECT_EQ(fault(QStringLiteral("DELETE FROM T_KWOTY")), QStringLiteral("Warunek próbuje zmieniać dane w bazie, a wolno mu je tylko odczytywać."));
    EXPECT_EQ(fault(QStringLiteral("SELECT LENGTH(REPLACE(HEX(ZEROBLOB(1000000)), '0', '000000'))")),
              QStringLiteral("Odczyt budował tekst dłuższy niż 10 MB i został przerwany."));
}

// Facts cached inside a unit of work are kept under its work mark: the mark
// stays while nothing can have been taken back, and changes with every
// rollback at any depth and with every new unit.
TEST_F(DatabaseTest, TheWorkMarkChangesWheneverWorkIsTakenBack)
{
    EXPECT_EQ(db().workMark(), 0);
    Transaction outer(db());
    const qint64 first = db().workMark();
    EXPECT_NE(first, 0);
    {
        Transaction kept(db());
        kept.commit();
    }
    EXPECT_EQ(db().workMark(), first);
    {
        Transaction dropped(db());
        EXPECT_EQ(db().workMark(), first);
    }
    const qint64 second = db().workMark();
    EXPECT_NE(second, first);
    db().exec(QStringLiteral("SAVEPOINT T_RECZNY"));
    db().exec(QStringLiteral("ROLLBACK TO SAVEPOINT T_RECZNY"));
    db().noteRollback();
    EXPECT_NE(db().workMark(), second);
    outer.commit();
    EXPECT_EQ(db().workMark(), 0);
    Transaction next(db());
    EXPECT_NE(db().workMark(), first);
    EXPECT_NE(db().workMark(), second);
}

TEST_F(DatabaseTest, FailedStatementGivesTheDriversText)
{
    try {
        db().exec(QStringLiteral("SELECT * FROM NIE_MA_TAKIEJ_TABELI"));
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("nie_ma_takiej_tabeli"), Qt::CaseInsensitive)) << e.text().toStdString();
    }
    // The connection stays usable after the failure.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// Every way a statement can be refused reaches the user with the driver's
// reason, never with an empty or "not an error" text.
TEST_F(DatabaseTest, RefusedStatementsKeepTheReason)
{
    db().exec(QStringLiteral("CREATE TABLE T_UNIQ (ID INTEGER PRIMARY KEY, KOD VARCHAR(5) NOT NULL UNIQUE, "
                             "ILE INTEGER CHECK (ILE >= 0))"));
    db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (1, 'A', 1)"));
    struct Case {
        const char *what;
        std::function<void()> run;
        QStringList reasons; // any of them, lower case
    };
    const QList<Case> cases = {
        {"duplicate key, bound", [&] { db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (?, ?, ?)"), {2, QStringLiteral("A"), 1}); },
         {QStringLiteral("unique"), QStringLiteral("duplicate")}},
        {"duplicate key, plain", [&] { db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (3, 'A', 1)")); },
         {QStringLiteral("unique"), QStringLiteral("duplicate")}},
        {"not null", [&] { db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (?, ?, ?)"), {4, QVariant(), 1}); },
         {QStringLiteral("null")}},
        {"check", [&] { db().execCount(QStringLiteral("UPDATE T_UNIQ SET ILE = ? WHERE ID = ?"), {-1, 1}); },
         {QStringLiteral("check")}},
        {"returning", [&] { db().insertReturningId(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (?, ?, ?) RETURNING ID"), {5, QStringLiteral("A"), 1}); },
         {QStringLiteral("unique"), QStringLiteral("duplicate")}},
        {"row statement", [&] {
             platform::sql::RowStatement insert(db(), QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (?, ?, ?)"));
             insert.run({20, QStringLiteral("D"), 1});
             insert.run({21, QStringLiteral("D"), 1});
         },
         {QStringLiteral("unique"), QStringLiteral("duplicate")}},
        {"prepared twice", [&] {
             for (int i = 0; i < 2; ++i)
                 db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (?, ?, ?)"), {10 + i, QStringLiteral("B"), 1});
         },
         {QStringLiteral("unique"), QStringLiteral("duplicate")}},
    };
    QList<Case> all = cases;
    if (!onPostgres()) {
        // Failures raised while a statement steps: a trigger and a function of ours.
        db().exec(QStringLiteral("CREATE TRIGGER T_UNIQ_STOP BEFORE DELETE ON T_UNIQ BEGIN "
                                 "SELECT RAISE(ABORT, 'usuwanie zablokowane'); END"));
        platform::sql::registerScalarFunction(db().connection(), QStringLiteral("T_FAIL"), 1, [](const QVariantList &args) -> QVariant {
            if (args.value(0).toInt() > 1)
                throw SqlError(QStringLiteral("funkcja odmówiła"));
            return args.value(0);
        });
        all << Case{"trigger", [&] { db().exec(QStringLiteral("DELETE FROM T_UNIQ WHERE ID = ?"), {1}); }, {QStringLiteral("zablokowane")}}
            << Case{"function in select", [&] { db().select(QStringLiteral("SELECT T_FAIL(ID + ?) FROM T_UNIQ"), {5}); },
                    {QStringLiteral("odmówiła")}}
            << Case{"function on a later row", [&] {
                        db().exec(QStringLiteral("INSERT INTO T_UNIQ (ID, KOD, ILE) VALUES (2, 'C', 2)"));
                        auto cursor = db().open(QStringLiteral("SELECT T_FAIL(ID) FROM T_UNIQ ORDER BY ID"));
                        while (cursor->next()) {
                        }
                    },
                    {QStringLiteral("odmówiła")}};
    }
    for (const Case &c : all) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SqlError &e) {
            // A constraint's refusal is told in the program's words; the driver's are its detail.
            const QString text = (e.text() + QLatin1Char('\n') + e.detail()).toLower();
            EXPECT_FALSE(text.contains(QStringLiteral("not an error"))) << c.what << ": " << e.text().toStdString();
            EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const QString &r) { return text.contains(r); }))
                << c.what << ": " << e.text().toStdString();
        }
    }
}

// A refusal the database's own code raises (a trigger) is told by its
// message alone, whichever road the statement took: no severity, context
// lines or code of the driver's; the code stays for those who sort failures
// by it. A failure of another code keeps the driver's whole text.
TEST_F(DatabaseTest, ARefusalTheDatabasesOwnCodeRaisesIsToldByItsMessageAlone)
{
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION T_ODMOWA() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF NEW.GRUPA = 1 THEN RAISE EXCEPTION 'Kwota odrzucona.'; END IF; "
                                 "IF NEW.GRUPA = 2 THEN RAISE EXCEPTION E'Kwota odrzucona:\\nkonto 701 nie istnieje.' "
                                 "USING DETAIL = 'Szczegóły.', HINT = 'Rada.'; END IF; "
                                 "IF NEW.GRUPA = 3 THEN RAISE EXCEPTION 'Kwota spoza zakresu.' USING ERRCODE = '22023'; END IF; "
                                 "RETURN NEW; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER T_ODMOWA BEFORE INSERT ON T_KWOTY FOR EACH ROW EXECUTE FUNCTION T_ODMOWA()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER T_ODMOWA_1 BEFORE INSERT ON T_KWOTY WHEN NEW.GRUPA = 1 "
                                 "BEGIN SELECT RAISE(ABORT, 'Kwota odrzucona.'); END"));
        db().exec(QStringLiteral("CREATE TRIGGER T_ODMOWA_2 BEFORE INSERT ON T_KWOTY WHEN NEW.GRUPA = 2 "
                                 "BEGIN SELECT RAISE(ABORT, 'Kwota odrzucona:\nkonto 701 nie istnieje.'); END"));
    }
    const QString insert = QStringLiteral("INSERT INTO T_KWOTY (GRUPA, KWOTA) VALUES (?, 1)");
    const struct {
        const char *road;
        std::function<void(int group)> run;
    } roads[] = {
        {"bound values", [&](int group) { db().exec(insert, {group}); }},
        {"plain text", [&](int group) { db().exec(QStringLiteral("INSERT INTO T_KWOTY (GRUPA, KWOTA) VALUES (%1, 1)").arg(group)); }},
        {"row statement", [&](int group) { platform::sql::RowStatement(db(), insert).run({group}); }},
        {"batch", [&](int group) {
             platform::sql::BatchInsert batch(db(), QStringLiteral("T_KWOTY"), {QStringLiteral("GRUPA"), QStringLiteral("KWOTA")}, 4);
             batch.add({0, 1});
             batch.add({group, 1});
             batch.flush();
         }},
        {"in a unit of work", [&](int group) {
             Transaction unit(db());
             db().exec(insert, {group});
             unit.commit();
         }},
    };
    const QStringList told{QStringLiteral("Kwota odrzucona."), QStringLiteral("Kwota odrzucona:\nkonto 701 nie istnieje.")};
    for (const auto &road : roads) {
        for (int group = 1; group <= 2; ++group) {
            SCOPED_TRACE(std::string(road.road) + " " + std::to_string(group));
            try {
                road.run(group);
                ADD_FAILURE() << "no error";
            } catch (const SqlError &e) {
                EXPECT_EQ(e.text(), told[group - 1]);
                const auto *engine = dynamic_cast<const platform::sql::EngineError *>(&e);
                ASSERT_NE(engine, nullptr);
                if (onPostgres()) {
                    EXPECT_EQ(engine->state(), QStringLiteral("P0001"));
                }
            }
        }
    }
    EXPECT_EQ(read(QStringLiteral("SELECT COUNT(*) FROM T_KWOTY")), Decimal(0));
    if (!onPostgres())
        return;
    try {
        db().exec(insert, {3});
        ADD_FAILURE() << "no error";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Kwota spoza zakresu.")) && e.text() != QStringLiteral("Kwota spoza zakresu."))
            << e.text().toStdString();
    }
}

// A row a constraint refuses is told in one Polish line naming the
// constraint and its table, as far as the engine names them, whichever road
// the statement took; the driver's own text is its detail. PostgreSQL's
// names, which it folds to lower case, are shown as they are written.
TEST_F(DatabaseTest, ARowAConstraintRefusesIsToldByTheConstraintAndItsTable)
{
    db().exec(QStringLiteral("CREATE TABLE T_ZZ_P (ID INTEGER PRIMARY KEY)"));
    db().exec(QStringLiteral("CREATE TABLE T_ZZ (ID INTEGER PRIMARY KEY, KOD VARCHAR(5) NOT NULL, ILE INTEGER CONSTRAINT ZZ_CHK CHECK (ILE >= 0), "
                             "NR INTEGER CHECK (NR < 100), REF INTEGER REFERENCES T_ZZ_P (ID), NIP VARCHAR(10) UNIQUE)"));
    db().exec(QStringLiteral("CREATE UNIQUE INDEX ZZ_UQ ON T_ZZ (KOD)"));
    db().exec(QStringLiteral("INSERT INTO T_ZZ (ID, KOD, ILE, NR, NIP) VALUES (1, 'A', 1, 1, '1')"));
    const QString kept = QStringLiteral(" odrzuciło zapis: wiersz nie spełnia jego warunku.");
    const QString once = QStringLiteral(" odrzuciło zapis: wartość, która może wystąpić tylko raz, już jest w tabeli.");
    const struct {
        const char *what;
        QVariantList row; // ID, KOD, ILE, NR, REF, NIP
        QString sqlite, postgres;
        bool unique;
    } cases[] = {
        {"a named check", {2, "B", -1, 1, QVariant(), "2"}, "Ograniczenie „ZZ_CHK” tabeli „T_ZZ”" + kept, "Ograniczenie „ZZ_CHK” tabeli „T_ZZ”" + kept},
        {"a check without a name", {2, "B", 1, 100, QVariant(), "2"}, "Ograniczenie CHECK (NR < 100) tabeli „T_ZZ”" + kept,
         "Ograniczenie „T_ZZ_NR_CHECK” tabeli „T_ZZ”" + kept},
        {"not null", {2, QVariant(), 1, 1, QVariant(), "2"},
         QStringLiteral("Ograniczenie NOT NULL kolumny „KOD” tabeli „T_ZZ” odrzuciło zapis: kolumna musi mieć wartość."),
         QStringLiteral("Ograniczenie NOT NULL kolumny „KOD” tabeli „T_ZZ” odrzuciło zapis: kolumna musi mieć wartość.")},
        {"a unique index", {2, "A", 1, 1, QVariant(), "2"}, "Ograniczenie „ZZ_UQ” tabeli „T_ZZ”" + once, "Ograniczenie „ZZ_UQ” tabeli „T_ZZ”" + once, true},
        {"a unique column", {2, "B", 1, 1, QVariant(), "1"}, "Ograniczenie UNIQUE kolumn „NIP” tabeli „T_ZZ”" + once,
         "Ograniczenie „T_ZZ_NIP_KEY” tabeli „T_ZZ”" + once, true},
        {"a primary key", {1, "B", 1, 1, QVariant(), "2"}, "Ograniczenie UNIQUE kolumn „ID” tabeli „T_ZZ”" + once,
         "Ograniczenie „T_ZZ_PKEY” tabeli „T_ZZ”" + once, true},
        {"a foreign key", {2, "B", 1, 1, 9, "2"},
         QStringLiteral("Ograniczenie FOREIGN KEY odrzuciło zapis: wiersz, do którego się odwołuje, nie istnieje albo inny wiersz wciąż się do "
                        "niego odwołuje."),
         QStringLiteral("Ograniczenie „T_ZZ_REF_FKEY” tabeli „T_ZZ” odrzuciło zapis: wiersz, do którego się odwołuje, nie istnieje albo inny "
                        "wiersz wciąż się do niego odwołuje.")},
    };
    const QString insert = QStringLiteral("INSERT INTO T_ZZ (ID, KOD, ILE, NR, REF, NIP) VALUES (?, ?, ?, ?, ?, ?)");
    const struct {
        const char *road;
        std::function<void(const QVariantList &row)> run;
    } roads[] = {
        {"bound values", [&](const QVariantList &row) { db().exec(insert, row); }},
        {"row statement", [&](const QVariantList &row) { platform::sql::RowStatement(db(), insert).run(row); }},
        {"in a unit of work", [&](const QVariantList &row) {
             Transaction unit(db());
             db().exec(insert, row);
             unit.commit();
         }},
    };
    for (const auto &c : cases) {
        for (const auto &road : roads) {
            SCOPED_TRACE(std::string(c.what) + ", " + road.road);
            try {
                road.run(c.row);
                ADD_FAILURE() << "no error";
            } catch (const SqlError &e) {
                EXPECT_EQ(e.text(), onPostgres() ? c.postgres : c.sqlite);
                EXPECT_TRUE(e.detail().contains(QStringLiteral("constraint"))) << e.detail().toStdString();
                EXPECT_EQ(platform::sql::uniqueViolation(e), c.unique);
            }
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_ZZ")).toInt(), 1);

    // A window's statement refused so: the stop window tells the line, and the driver's text on request.
    testsupport::dialogs().expectMessage(onPostgres() ? cases[0].postgres : cases[0].sqlite, 2);
    EXPECT_FALSE(platform::ui::sqlGuard([&] { db().exec(insert, cases[0].row); }));
    ASSERT_FALSE(testsupport::dialogs().shown().isEmpty());
    EXPECT_TRUE(testsupport::dialogs().shown().last().message.detail.contains(QStringLiteral("constraint")))
        << testsupport::dialogs().shown().last().message.detail.toStdString();

    // A trigger's refusal is its author's words, with nothing more to tell.
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE FUNCTION T_ZZ_STOP() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                                 "RAISE EXCEPTION 'Usuwanie zablokowane.'; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER T_ZZ_STOP BEFORE DELETE ON T_ZZ FOR EACH ROW EXECUTE FUNCTION T_ZZ_STOP()"));
    } else {
        db().exec(QStringLiteral("CREATE TRIGGER T_ZZ_STOP BEFORE DELETE ON T_ZZ BEGIN SELECT RAISE(ABORT, 'Usuwanie zablokowane.'); END"));
    }
    try {
        db().exec(QStringLiteral("DELETE FROM T_ZZ WHERE ID = ?"), {1});
        ADD_FAILURE() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Usuwanie zablokowane."));
        EXPECT_TRUE(e.detail().isEmpty()) << e.detail().toStdString();
    }
}

TEST_F(DatabaseTest, InsertReturnsTheNewRowsOwnId)
{
    db().exec(QStringLiteral("CREATE TABLE T_ID (ID INTEGER %1, NAZWA VARCHAR(10))")
                  .arg(onPostgres() ? QStringLiteral("GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                    : QStringLiteral("PRIMARY KEY AUTOINCREMENT")));
    const qint64 first = db().insertReturningId(QStringLiteral("INSERT INTO T_ID (NAZWA) VALUES (?) RETURNING ID"), {QStringLiteral("a")});
    const qint64 second = db().insertReturningId(QStringLiteral("INSERT INTO T_ID (NAZWA) VALUES (?) RETURNING ID"), {QStringLiteral("b")});
    EXPECT_NE(first, second);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWA FROM T_ID WHERE ID=?"), {second}).toString(), QStringLiteral("b"));
}

// Rows inserted through a RowStatement (SQLite's own interface there) read
// back exactly as the same values bound through Qt's driver.
TEST_F(DatabaseTest, RowStatementStoresWhatBoundStatementsStore)
{
    db().exec(QStringLiteral("CREATE TABLE T_WART (ID INTEGER %1, ILE INTEGER, DUZO BIGINT, KWOTA NUMERIC(15,2), "
                             "NAZWA VARCHAR(40), MIARA DOUBLE PRECISION)")
                  .arg(onPostgres() ? QStringLiteral("GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                    : QStringLiteral("PRIMARY KEY AUTOINCREMENT")));
    const QString insert = QStringLiteral("INSERT INTO T_WART (ILE, DUZO, KWOTA, NAZWA, MIARA) VALUES (?, ?, ?, ?, ?) RETURNING ID");
    const QList<QVariantList> rows = {
        {7, qint64(9007199254740993), QStringLiteral("12.34"), QStringLiteral("Łódź „Żółw”"), 2.5},
        {QVariant(), QVariant(), QVariant(), QString(), QVariant()},
        {onPostgres() ? QVariant(1) : QVariant(true), 0u, QStringLiteral("-0.05"), QStringLiteral(""), -1e-3},
        {-1, qint64(-5), 3, QStringLiteral("O'Brien"), 0.1},
    };
    platform::sql::RowStatement statement(db(), insert);
    QList<qint64> mine, qts;
    for (const QVariantList &row : rows) {
        mine << statement.run(row).toLongLong();
        qts << db().insertReturningId(insert, row);
    }
    const QString read = onPostgres() ? QStringLiteral("SELECT ILE, DUZO, KWOTA, NAZWA, MIARA FROM T_WART WHERE ID = ?")
                                      : QStringLiteral("SELECT ILE, DUZO, KWOTA, NAZWA, MIARA, TYPEOF(ILE), TYPEOF(DUZO), "
                                                       "TYPEOF(KWOTA), TYPEOF(NAZWA), TYPEOF(MIARA) FROM T_WART WHERE ID = ?");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_NE(mine[i], qts[i]);
        const auto a = db().select(read, {mine[i]});
        const auto b = db().select(read, {qts[i]});
        ASSERT_EQ(a.rows.size(), 1);
        ASSERT_EQ(b.rows.size(), 1);
        for (qsizetype c = 0; c < b.rows[0].size(); ++c) {
            EXPECT_EQ(a.rows[0][c].isNull(), b.rows[0][c].isNull()) << i << "/" << c;
            EXPECT_EQ(a.rows[0][c].toString(), b.rows[0][c].toString()) << i << "/" << c;
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWA FROM T_WART WHERE ID = ?"), {mine[0]}).toString(),
              QStringLiteral("Łódź „Żółw”"));
    // A statement without a row to give answers null.
    EXPECT_TRUE(platform::sql::RowStatement(db(), QStringLiteral("DELETE FROM T_WART WHERE ID = ?")).run({mine[1]}).isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_WART")).toInt(), 7);
}

// A row that does not fill a statement's places is refused in every build,
// before anything is written: a short row would store NULL (or, on
// PostgreSQL, the previous row's value) and shift a batch's later values.
TEST_F(DatabaseTest, RowsOfTheWrongWidthAreRefused)
{
    db().exec(QStringLiteral("CREATE TABLE T_PARA (A INTEGER, B INTEGER)"));
    platform::sql::RowStatement statement(db(), QStringLiteral("INSERT INTO T_PARA (A, B) VALUES (?, ?)"));
    statement.run({1, 2});
    const struct {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"row statement, short", [&] { statement.run({999}); }},
        {"row statement, long", [&] { statement.run({3, 4, 5}); }},
        {"batch, short",
         [&] {
             platform::sql::BatchInsert batch(db(), QStringLiteral("T_PARA"), {QStringLiteral("A"), QStringLiteral("B")}, 2);
             batch.add({6, 7});
             batch.add({999});
             batch.add({8, 9});
             batch.flush();
         }},
        {"batch, long",
         [&] {
             platform::sql::BatchInsert batch(db(), QStringLiteral("T_PARA"), {QStringLiteral("A"), QStringLiteral("B")}, 2);
             batch.add({6, 7, 8});
         }},
    };
    for (const auto &c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("podano")) || e.text().contains(QStringLiteral("kolumn"))) << c.what << ": "
                                                                                                                      << e.text().toStdString();
        }
    }
    // The statement goes on with full rows.
    statement.run({10, 11});
    QStringList rows;
    for (const auto &row : db().select(QStringLiteral("SELECT A, B FROM T_PARA ORDER BY A")).rows)
        rows << row[0].toString() + QLatin1Char('|') + row[1].toString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|2"), QStringLiteral("10|11")}));
}

TEST(DatabaseOpenTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("To nie jest baza danych.\n");
    file.close();
    try {
        Database::connect(path);
        FAIL() << "opened";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("not a database"))) << e.text().toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("To nie jest baza danych.\n"));
}

TEST(DatabaseOpenTest, AServerThatDoesNotAnswerGivesAMessage)
{
    try {
        Database::connect(QStringLiteral("postgresql://nikt@/baza?host=/nonexistent-socket-folder"));
        FAIL() << "connected";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Nie można otworzyć bazy danych"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("password"))) << "no secret in the message";
    }
}

TEST(ConnectionInfoTest, ReadsSqlitePathsAndServerAddresses)
{
    const auto pg = platform::sql::ConnectionInfo::parse(QStringLiteral("postgresql://jan:tajne@db.example:5433/ksiegi"));
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->engine, platform::sql::Engine::PostgreSQL);
    EXPECT_EQ(pg->host, QStringLiteral("db.example"));
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->database, QStringLiteral("ksiegi"));
    EXPECT_EQ(pg->password, QStringLiteral("tajne"));
    EXPECT_FALSE(pg->displayText().contains(QStringLiteral("tajne")));
    const auto socket = platform::sql::ConnectionInfo::parse(QStringLiteral("postgresql://postgres@/postgres?host=/tmp/pg"));
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, QStringLiteral("/tmp/pg"));
    EXPECT_EQ(platform::sql::ConnectionInfo::parse(socket->toUrl())->host, QStringLiteral("/tmp/pg"));
    const auto file = platform::sql::ConnectionInfo::parse(QStringLiteral("dane/firma.sqlite"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->engine, platform::sql::Engine::SQLite);
    EXPECT_TRUE(file->sqlitePath.endsWith(QStringLiteral("/dane/firma.sqlite")));
}

// Statistics are refreshed after a large write whether or not a unit of work
// is open (PostgreSQL vacuums only outside one); the unit's rows stay its own.
TEST_F(DatabaseTest, StatisticsRefreshInsideAndOutsideAUnitOfWork)
{
    fill(1, {"1", "2"});
    EXPECT_NO_THROW(db().refreshStatistics({QStringLiteral("T_KWOTY")}));
    {
        Transaction unit(db());
        fill(2, {"3"});
        EXPECT_NO_THROW(db().refreshStatistics({QStringLiteral("T_KWOTY")}));
        fill(2, {"4"});
        unit.commit();
    }
    {
        Transaction dropped(db());
        fill(3, {"5"});
        db().refreshStatistics({QStringLiteral("T_KWOTY")});
    }
    EXPECT_EQ(read(QStringLiteral("SELECT SUM(KWOTA) FROM T_KWOTY")), Decimal(10));
    EXPECT_THROW(db().refreshStatistics({QStringLiteral("T_KWOTY; DROP TABLE T_KWOTY")}), SqlError);
}

// A unit of work that fills a table the server counted empty (a transfer
// emptied it, the server analysed it then) counts it again once it told 500
// rows written, its own among them, and the session plans afresh: a statement
// planned while the table held a row reads it by key afterwards, where it
// would read the whole table for every row.
TEST_F(DatabaseTest, AUnitFillingATableCountedEmptyCountsItAgainAndPlansAfresh)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's checks of keys go by key whatever it counted";
    db().exec(QStringLiteral("CREATE TABLE T_NAGLOWKI (ID INTEGER PRIMARY KEY, OPIS VARCHAR(200))"));
    const QString description = QStringLiteral("Faktura sprzedaży ").repeated(8);
    db().exec(QStringLiteral("INSERT INTO T_NAGLOWKI (ID, OPIS) SELECT G, ? FROM GENERATE_SERIES(1, 2000) G"), {description});
    db().exec(QStringLiteral("DELETE FROM T_NAGLOWKI"));
    db().refreshStatistics({QStringLiteral("T_NAGLOWKI")});
    ASSERT_EQ(db().plannerCount(QStringLiteral("T_NAGLOWKI")), 0);

    Transaction unit(db());
    db().exec(QStringLiteral("SET LOCAL plan_cache_mode = force_generic_plan"));
    db().exec(QStringLiteral("PREPARE ZQ_NAGLOWEK (INTEGER) AS SELECT OPIS FROM T_NAGLOWKI WHERE ID = $1"));
    const auto plan = [&] {
        QStringList lines;
        for (const QVariantList &row : db().select(QStringLiteral("EXPLAIN EXECUTE ZQ_NAGLOWEK(1)")).rows)
            lines << row.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    };
    for (int id = 1; id <= 1200; ++id) {
        db().exec(QStringLiteral("INSERT INTO T_NAGLOWKI (ID, OPIS) VALUES (?, ?)"), {id, description});
        db().wroteRows(QStringLiteral("T_NAGLOWKI"));
        if (id == 1)
            EXPECT_TRUE(plan().contains(QStringLiteral("Seq Scan"))) << plan().toStdString();
        if (id == 499)
            EXPECT_EQ(db().plannerCount(QStringLiteral("T_NAGLOWKI")), 0) << "counted before its 500th row";
    }
    EXPECT_GE(db().plannerCount(QStringLiteral("T_NAGLOWKI")), 500);
    EXPECT_TRUE(plan().contains(QStringLiteral("Index Scan"))) << plan().toStdString();
    db().exec(QStringLiteral("DEALLOCATE ZQ_NAGLOWEK"));
}

// A lookup kept prepared answers its rows again and again with new values and
// sees rows written since; on PostgreSQL it leaves the connection free for
// the server's own commands, which the program sends straight after some of them.
TEST_F(DatabaseTest, AKeptLookupAnswersAgainAndLeavesTheConnectionFree)
{
    fill(1, {QStringLiteral("1.500"), QStringLiteral("2.250")});
    fill(2, {QStringLiteral("7.000")});
    const QString sql = QStringLiteral("SELECT KWOTA FROM T_KWOTY WHERE GRUPA = ? ORDER BY KWOTA");
    const auto amounts = [&](int group) {
        QStringList list;
        for (const QVariantList &row : db().selectKept(sql, {group}).rows)
            list << Decimal::fromVariant(row.value(0)).rounded(3).toString();
        return list;
    };
    EXPECT_EQ(amounts(1), (QStringList{QStringLiteral("1.500"), QStringLiteral("2.250")}));
    EXPECT_EQ(amounts(2), QStringList{QStringLiteral("7.000")});
    EXPECT_EQ(amounts(3), QStringList{});
    Transaction unit(db());
    fill(3, {QStringLiteral("0.125")});
    EXPECT_EQ(amounts(3), QStringList{QStringLiteral("0.125")});
    if (onPostgres()) {
        platform::sql::PgConnection server(db());
        ASSERT_TRUE(server.isValid());
        EXPECT_TRUE(server.isUsable());
        EXPECT_TRUE(server.command(QStringLiteral("SAVEPOINT ZQ_TEST_WOLNE")));
    }
    unit.rollback();
}
