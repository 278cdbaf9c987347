#include "support/Fixtures.h"
#include "support/FullDatabase.h"

#include "server/posting/PgFunction.h"
#include "server/posting/ProcedureLanguage.h"
#include "server/posting/ProcedureStore.h"
#include "server/Functions.h"
#include "server/Server.h"
#include "server/schema/Schema.h"

#include "platform/sql/Database.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"

using platform::sql::Rows;
using platform::sql::SqlError;
using platform::text::Decimal;
using testsupport::DbTest;

namespace {

const char *const kLargeAmount = R"(CREATE PROCEDURE ZQ_TEST_DUZA (@dok INTEGER, @kwota NUMERIC(15,2)) AS
INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'duża', @kwota);
)";

// Variables in quotes and comments stay text; RETURNING and SELECT assign by column name.
const char *const kAddLine = R"(-- Dopisuje pozycję dokumentu i zwraca jego pozycje
CREATE PROCEDURE ZQ_TEST_DOPISZ (@dok INTEGER, @opis VARCHAR(50), @kwota NUMERIC(15,2)) AS
DECLARE @id INTEGER, @suma NUMERIC(15,2), @ile INTEGER;
INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, @opis || ' ''@nie_zmienna''', @kwota) RETURNING ID;
SELECT COUNT(*) AS ILE, SUM(KWOTA) AS SUMA FROM ZQ_TEST_POZ WHERE DOK = @dok; /* @też_nie; */
IF @ile = 1 THEN
  UPDATE ZQ_TEST_POZ SET OPIS = 'pierwsza' WHERE ID = @id;
ELSE
  IF @suma > 100 THEN
    CALL ZQ_TEST_DUZA(@dok, @suma * 2);
  END IF;
END IF;
SELECT OPIS, KWOTA FROM ZQ_TEST_POZ WHERE DOK = @dok ORDER BY ID;
)";

// Rows as "a|b" lines; the last column, when amounts is set, as an amount with two places.
QStringList lines(const Rows &rows, bool amounts = true)
{
    QStringList result;
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i) {
            const bool amount = amounts && i == row.size() - 1 && !row[i].isNull();
            cells << (amount ? Decimal::fromVariant(row[i]).toString(2) : row[i].toString());
        }
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

struct SeriesOutcome {
    QList<int> refused; // the calls refused, by index
    QStringList rows;   // what the query reads after all the calls
    bool setBased = false;
};

// ZQ_TEST_R's calls as a series the way the posting run makes it (a call the
// series refused or stopped at called alone, the calls after it as a series
// again), then one by one; a call alone runs under a savepoint, a refused one
// is taken back and the calls after it go on. Each way in a unit of work
// rolled back after.
std::pair<SeriesOutcome, SeriesOutcome> seriesAndAlone(platform::sql::Database &db, const QList<QVariantList> &calls, const QString &query)
{
    const QString name = QStringLiteral("ZQ_TEST_R");
    SeriesOutcome series, alone;
    const auto callAlone = [&](int index, SeriesOutcome &outcome) {
        db.exec(QStringLiteral("SAVEPOINT ZQ_T"));
        try {
            db.call(name, calls[index]);
        } catch (const SqlError &) {
            db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ZQ_T"));
            outcome.refused << index;
            return;
        }
        db.exec(QStringLiteral("RELEASE SAVEPOINT ZQ_T"));
    };
    {
        platform::sql::Transaction work(db);
        for (int next = 0; next < calls.size();) {
            const platform::sql::SeriesResult result = db.callSeries(name, calls.mid(next));
            // The set-based attempt made its table of calls.
            if (next == 0)
                series.setBased = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = ? "
                                                           "AND TO_REGCLASS('pg_temp.zq_b_' || CAST(WERSJA AS TEXT)) IS NOT NULL"),
                                            {name})
                                      .toInt()
                                  == 1;
            for (int i : result.refused)
                callAlone(next + i, series);
            next += std::max(result.done, 0);
            if (next < calls.size())
                callAlone(next++, series);
        }
        series.rows = lines(db.select(query), false);
    }
    {
        platform::sql::Transaction work(db);
        for (int i = 0; i < calls.size(); ++i)
            callAlone(i, alone);
        alone.rows = lines(db.select(query), false);
    }
    return {series, alone};
}

} // namespace

class StoredProcedureTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createLines();
    }

    void createLines()
    {
        const server::schema::Table table{"ZQ_TEST_POZ",
                                          {server::schema::id("ID"), server::schema::integer("DOK"),
                                           server::schema::varchar("OPIS", 50), server::schema::amount("KWOTA")}};
        for (const QString &sql : table.createSql(db().engine()))
            db().exec(sql);
    }

    // Another session of the test's database, as the program opens it.
    std::unique_ptr<platform::sql::Database> session() { return server::openDatabase(db().info().toUrl()); }

    void create(const QString &text, const QVariant &schema = 3) { db().call(QStringLiteral("ZQ_ProceduraUtworz"), {text, schema}); }
    void save(const QString &text) { db().call(QStringLiteral("ZQ_ProceduraZapisz"), {text, 3}); }
    qint64 count(const QString &table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

    // The message of the failing call.
    QString failure(const QString &procedure, const QVariantList &arguments)
    {
        try {
            db().call(procedure, arguments);
        } catch (const SqlError &e) {
            return e.text();
        }
        return QStringLiteral("(bez błędu)");
    }

    QString vazText(int user)
    {
        QString text;
        for (const auto &row : db().select(QStringLiteral("SELECT P1 FROM VAZ_D WHERE ID_UZYTKOWNIKA = ? ORDER BY ID"), {user}).rows)
            text += row[0].toString();
        return text;
    }
};

TEST_F(StoredProcedureTest, ACreatedProcedureRunsItsStatementsByCallAndByCallText)
{
    create(QString::fromUtf8(kLargeAmount));
    create(QString::fromUtf8(kAddLine));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID_SCHEMATU FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_DOPISZ'")).toInt(), 3);

    EXPECT_EQ(lines(db().call(QStringLiteral("zq_test_dopisz"), {1, QStringLiteral("a"), QStringLiteral("10.00")})),
              QStringList{QStringLiteral("pierwsza|10.00")});
    // Second line: 105.50 > 100, so the called procedure adds twice the sum.
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_DOPISZ"), {1, QStringLiteral("b"), QStringLiteral("95.50")})),
              (QStringList{QStringLiteral("pierwsza|10.00"), QStringLiteral("b '@nie_zmienna'|95.50"),
                           QStringLiteral("duża|211.00")}));
    EXPECT_EQ(lines(db().select(QStringLiteral("call ZQ_TEST_DOPISZ(2, 'c', 1.5)"))), QStringList{QStringLiteral("pierwsza|1.50")});
    EXPECT_EQ(lines(db().select(QStringLiteral("exec ZQ_TEST_DOPISZ @kwota = 7, @dok = 3"))),
              QStringList{QStringLiteral("pierwsza|7.00")});
}

TEST_F(StoredProcedureTest, ConditionsOfIfAreDecidedAsSqlWould)
{
    const struct {
        const char *condition;
        QVariantList arguments; // @i INTEGER, @t VARCHAR(10), @n NUMERIC(15,2)
        int expected;
    } cases[] = {
        {"@i = 5", {5}, 1},
        {"@i = 5", {QVariant()}, 0}, // NULL meets nothing
        {"@i <> 5", {QVariant()}, 0},
        {"@i <> 5", {4}, 1},
        {"@i = 5.0", {5}, 1},
        {"@i IS NULL", {}, 1},
        {"@i IS NOT NULL", {0}, 1},
        {"@t = 'ab'", {QVariant(), QStringLiteral("ab")}, 1},
        {"@t = 'ab'", {QVariant(), QStringLiteral("AB")}, 0},
        {"@t = '5'", {QVariant(), QStringLiteral("05")}, 0},
        {"@n = 12.5", {QVariant(), QVariant(), QStringLiteral("12.50")}, 1},
        {"@n <> 12.5", {QVariant(), QVariant(), 12.5}, 0},
        {"@i + 1 = 6", {5}, 1}, // through the server
        {"CASE WHEN @i > 3 THEN 1 ELSE 0 END = 1", {4}, 1},
        {"(@i > 3) AND @t LIKE 'a%'", {4, QStringLiteral("abc")}, 1},
        {"EXISTS (SELECT 1 FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_IF')", {}, 1},
    };
    for (const auto &c : cases) {
        save(QStringLiteral("CREATE PROCEDURE ZQ_TEST_IF (@i INTEGER, @t VARCHAR(10), @n NUMERIC(15,2)) AS\n"
                            "IF %1 THEN SELECT 1 AS WYNIK; ELSE SELECT 0 AS WYNIK; END IF;")
                 .arg(QString::fromUtf8(c.condition)));
        const Rows rows = db().call(QStringLiteral("ZQ_TEST_IF"), c.arguments);
        ASSERT_EQ(rows.rows.size(), 1) << c.condition;
        EXPECT_EQ(rows.rows[0][0].toInt(), c.expected) << c.condition;
    }
}

TEST_F(StoredProcedureTest, TextsThatAreNoProcedureOfTheLanguageAreRefusedWithTheirLine)
{
    const QString head = QStringLiteral("CREATE PROCEDURE ZQ_TEST_ZLA (@a INTEGER) AS\nDECLARE @b INTEGER;\n");
    const struct {
        const char *body;
        int line;
        const char *message; // the start of what follows "Linia n: "
    } cases[] = {
        {"CREATE TABLE X (A INTEGER);", 3, "instrukcja CREATE"},
        {"SELECT 1 AS B;\nDROP TABLE ZQ_PROCEDURA;", 4, "instrukcja DROP"},
        {"PRAGMA foreign_keys = OFF;", 3, "instrukcja PRAGMA"},
        {"ATTACH DATABASE 'x.db' AS X;", 3, "instrukcja ATTACH"},
        {"BEGIN;", 3, "instrukcja BEGIN"},
        {"COMMIT;", 3, "instrukcja COMMIT"},
        {"ROLLBACK;", 3, "instrukcja ROLLBACK"},
        {"SAVEPOINT A;", 3, "instrukcja SAVEPOINT"},
        {"END;", 3, "instrukcja END"},
        {"SELECT 1 AS B WHERE @c = 1;", 3, "Nieznana zmienna @c"},
        {"SELECT @d AS B;\nDECLARE @d INTEGER;", 3, "Nieznana zmienna @d"},
        {"SELECT @b = 1;", 3, "przypisanie"},
        {"IF @a = 1 THEN\nSELECT 1 AS B;", 4, "brak END IF"},
        {"IF @a = 1\nSELECT 1 AS B;", 3, "brak THEN"},
        {"END IF;", 3, "END IF bez IF"},
        {"DECLARE @e MONEY;", 3, "nieznany typ"},
        {"DECLARE @b INTEGER;", 3, "zmienna @b"},
        {"SELECT 'niezamknięty;", 3, "niezamknięty"},
        {"CALL ZQ_TEST_NIE_MA(1);", 3, "Nie znaleziono procedury ZQ_TEST_NIE_MA"},
        // Quoting forms the engines read apart, and a comment never closed.
        {"SELECT 1 AS B;\nSELECT $a$'$a$ AS X; COMMIT; SELECT $a$'$a$ AS Y;", 4, "znak „$”"},
        {"SELECT E'\\'; COMMIT; SELECT ' AS B;", 3, "napis z sekwencjami ucieczki"},
        {"SELECT U&'\\0041' AS B;", 3, "napis w zapisie Unicode"},
        {"/* /* */ COMMIT; */ SELECT 1 AS B;", 3, "komentarz wewnątrz komentarza"},
        {"SELECT 1 AS B; /* bez końca", 3, "komentarz „/*” nie został zamknięty"},
        // Statements that do not prepare: the driver's text on the line it points at.
        {"SELECT 1 AS A,\n  2 AS B FROMM ZQ_PROCEDURA;", 4, ""},
        {"SELECT 1 AS B;\n\nUPDATE ZQ_TEST_BRAK SET A = @a;", 5, ""},
        {"IF @a + NIE_MA_KOLUMNY = 1 THEN SELECT 1 AS B; END IF;", 3, ""},
    };
    for (const auto &c : cases) {
        const QString text = head + QString::fromUtf8(c.body);
        try {
            db().call(QStringLiteral("ZQ_ProceduraSprawdz"), {text});
            ADD_FAILURE() << c.body << ": no fault found";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Linia %1: %2").arg(c.line).arg(QString::fromUtf8(c.message))))
                << c.body << " → " << e.text().toStdString();
            EXPECT_GT(e.text().size(), QStringLiteral("Linia %1: ").arg(c.line).size()) << c.body;
        }
        EXPECT_THROW(create(text), SqlError) << c.body;
    }
    EXPECT_EQ(count(QStringLiteral("ZQ_PROCEDURA")), 0);
    EXPECT_TRUE(db().tableExists(QStringLiteral("ZQ_PROCEDURA")));

    // A header that is not one, a name of the server's own procedures, a text over the limit.
    EXPECT_THROW(create(QStringLiteral("SELECT 1 AS A;")), SqlError);
    EXPECT_THROW(create(QStringLiteral("CREATE PROCEDURE KB_DecryptSP AS SELECT 1 AS A;")), SqlError);
    const QString longText = QStringLiteral("CREATE PROCEDURE ZQ_TEST_DLUGA AS SELECT 1 AS A; --")
        + QString(server::posting::kMaxProcedureText, QLatin1Char('x'));
    EXPECT_THROW(create(longText), SqlError);
    EXPECT_EQ(count(QStringLiteral("ZQ_PROCEDURA")), 0);
}

// A text that the statement language itself refuses, written into the table
// past the editor: a call runs none of it and names the procedure, the line
// and the statement, as for any refused text.
TEST_F(StoredProcedureTest, ACallOfATextTheLanguageRefusesNamesTheProcedureTheLineAndTheStatement)
{
    const QString head = QStringLiteral("CREATE PROCEDURE ZQ_TEST_ZLA (@a INTEGER) AS\nINSERT INTO ZQ_TEST_POZ (DOK) VALUES (@a);\n");
    const struct {
        const char *body;
        int line;
        const char *statement;
        const char *reason; // its start
    } cases[] = {
        {"ATTACH DATABASE 'x' || '.db' AS X;", 3, "ATTACH DATABASE 'x' || '.db' AS X",
         "instrukcja ATTACH jest w procedurze niedozwolona (procedura nie zmienia struktury bazy ani nie steruje transakcją)."},
        {"PRAGMA\n  foreign_keys = OFF;", 3, "PRAGMA foreign_keys = OFF", "instrukcja PRAGMA jest w procedurze niedozwolona"},
        {"SELECT 1 AS B;\nCREATE TABLE X (A INTEGER);", 4, "CREATE TABLE X (A INTEGER)", "instrukcja CREATE jest w procedurze niedozwolona"},
        {"SELECT 1 AS B;\nSELECT $a$'$a$ AS X; COMMIT; SELECT $a$'$a$ AS Y;", 4, "SELECT $a$'$a$ AS X; COMMIT; SELECT $a$'$a$ AS Y",
         "znak „$” poza apostrofami jest niedozwolony (tekst w znakach dolara)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        db().exec(QStringLiteral("DELETE FROM ZQ_PROCEDURA"));
        db().exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO) VALUES ('ZQ_TEST_ZLA', 3, ?, '')"),
                  {head + QString::fromUtf8(c.body)});
        const QString told = failure(QStringLiteral("ZQ_TEST_ZLA"), {1});
        EXPECT_TRUE(told.startsWith(QStringLiteral("Procedura ZQ_TEST_ZLA nie została uruchomiona, bo jej polecenie w linii %1 („%2”) "
                                                   "zostało odrzucone: %3")
                                        .arg(c.line)
                                        .arg(QString::fromUtf8(c.statement), QString::fromUtf8(c.reason))))
            << told.toStdString();
        EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 0);
    }
}

// The syntax check runs nothing of the text it checks, on either engine: the
// lexer sees every quoting form, and the prepare takes a single statement only.
TEST_F(StoredProcedureTest, TheSyntaxCheckRunsNoStatementOfTheText)
{
    const QString payload = QStringLiteral("SELECT $a$'$a$ AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT $a$'$a$ AS Y;");
    try {
        db().call(QStringLiteral("ZQ_ProceduraSprawdz"), {QStringLiteral("CREATE PROCEDURE ZQ_TEST_PWN AS\n") + payload});
        ADD_FAILURE() << "the payload passed the check";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Linia 2: znak „$”"))) << e.text().toStdString();
    }
    EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_PWNED")));

    // Below the lexer: a prepare of two statements is refused and runs neither.
    for (const QString &text : {QStringLiteral("SELECT 1 AS A; CREATE TABLE ZZ_PWNED (A INT)"),
                                QStringLiteral("SELECT CAST(? AS INTEGER) AS A; COMMIT; CREATE TABLE ZZ_PWNED (A INT)")}) {
        platform::sql::Transaction transaction(db());
        EXPECT_THROW(platform::sql::prepareOnly(db(), text), SqlError) << text.toStdString();
        transaction.rollback();
        EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_PWNED"))) << text.toStdString();
    }
    // One statement with values prepares, and what it names is checked.
    EXPECT_NO_THROW(platform::sql::prepareOnly(db(), QStringLiteral("SELECT CAST(? AS INTEGER) + 1 AS A, '?' AS B FROM ZQ_PROCEDURA WHERE NAZWA = ?")));
    EXPECT_THROW(platform::sql::prepareOnly(db(), QStringLiteral("SELECT NIE_MA FROM ZQ_PROCEDURA")), SqlError);
}

TEST_F(StoredProcedureTest, AFailingStatementLeavesNothingOfTheCallBehind)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_BLAD (@dok INTEGER) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'x', 1);\n"
                          "SELECT ZQ_BLAD('Dokument o id ' || CAST(@dok AS TEXT) || ' nie istnieje w buforze źródła.') AS B\n"
                          "  WHERE @dok > 10;"));
    {
        // Inside a unit of work of the caller, which stays usable.
        platform::sql::Transaction transaction(db());
        db().exec(QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (1, 'przed', 0)"));
        EXPECT_EQ(failure(QStringLiteral("ZQ_TEST_BLAD"), {501}),
                  QStringLiteral("Dokument o id 501 nie istnieje w buforze źródła."));
        db().call(QStringLiteral("ZQ_TEST_BLAD"), {2});
        transaction.commit();
    }
    EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, OPIS FROM ZQ_TEST_POZ ORDER BY ID")), false),
              (QStringList{QStringLiteral("1|przed"), QStringLiteral("2|x")}));
    EXPECT_EQ(failure(QStringLiteral("ZQ_TEST_BLAD"), {11}), QStringLiteral("Dokument o id 11 nie istnieje w buforze źródła."));
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 2);
    EXPECT_EQ(failure(QStringLiteral("ZQ_TEST_BLAD"), {1, 2}).contains(QStringLiteral("too many arguments")), true);
}

// Five calls in one unit of work, the third meeting a full database: SQLite
// rolls the whole unit back, and the calls after it are refused instead of
// committing one by one under their own savepoints, as is the unit's commit.
TEST_F(StoredProcedureTest, CallsAfterTheDatabaseEndedTheUnitAreRefusedAndNothingOfItStays)
{
    if (onPostgres())
        GTEST_SKIP() << "PostgreSQL keeps a failed transaction open until it is rolled back";
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_JEDNA (@dok INTEGER) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'x', 1);"));
    testsupport::fillDatabaseAt(db(), QStringLiteral("ZQ_TEST_POZ"), QStringLiteral("DOK = 3"));
    const QString lost = QStringLiteral("Baza danych wycofała całą transakcję: na dysku zabrakło miejsca na bazę danych. Nic z niej nie zapisano.");
    QStringList results;
    {
        platform::sql::Transaction unit(db());
        for (int document = 1; document <= 5; ++document)
            results << failure(QStringLiteral("ZQ_TEST_JEDNA"), {document});
        try {
            unit.commit();
            ADD_FAILURE() << "committed";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), lost);
        }
    }
    const QString done = QStringLiteral("(bez błędu)");
    EXPECT_EQ(results, (QStringList{done, done, QStringLiteral("database or disk is full"), lost, lost}));
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 0);
    db().call(QStringLiteral("ZQ_TEST_JEDNA"), {6});
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 1);
}

TEST_F(StoredProcedureTest, DiscardChangesReturnsTheRowsAndKeepsNone)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_PODGLAD (@dok INTEGER, @tryb INTEGER) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'podgląd', 2.5);\n"
                          "SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ WHERE DOK = @dok;\n"
                          "SELECT ZQ_BLAD('nigdy') AS B WHERE @dok < 0;\n"
                          "IF @tryb = 1 THEN DISCARD CHANGES; END IF;"));
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_PODGLAD"), {4, 1})), QStringList{QStringLiteral("4|podgląd|2.50")});
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 0);
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_PODGLAD"), {4, 0})), QStringList{QStringLiteral("4|podgląd|2.50")});
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 1);
}

// An INSERT of one row assigns what that row returns: its key (which SQLite
// gives from the connection instead of gathering the row), another column,
// or nothing where a trigger left the row out, never an earlier row's key.
TEST_F(StoredProcedureTest, AnInsertAssignsWhatItsOwnRowReturns)
{
    if (db().isSqlite()) {
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_POMIN BEFORE INSERT ON ZQ_TEST_POZ WHEN NEW.DOK = 99 BEGIN SELECT RAISE(IGNORE); END"));
    } else {
        db().exec(QStringLiteral("CREATE FUNCTION zq_test_pomin() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN IF NEW.DOK = 99 THEN RETURN NULL; END IF; RETURN NEW; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER ZQ_TEST_POMIN BEFORE INSERT ON ZQ_TEST_POZ FOR EACH ROW EXECUTE FUNCTION zq_test_pomin()"));
    }
    const struct {
        const char *returning;
        int document;
        const char *assigned; // "key": the key of the row written
    } cases[] = {
        {"RETURNING ID", 5, "key"},
        {"RETURNING ID AS I", 6, "key"},
        {"RETURNING ID I", 7, "key"},
        {"RETURNING DOK AS I", 8, "8"},
        {"RETURNING ID AS I", 99, "brak"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.returning);
        const QString name = QStringLiteral("ZQ_TEST_ZWROT_%1").arg(++n);
        create(QStringLiteral("CREATE PROCEDURE %1 (@d INTEGER) AS\nDECLARE @id INTEGER, @i INTEGER;\n"
                              "INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@d, 'nowy') %2;\n"
                              "SELECT COALESCE(CAST(COALESCE(@id, @i) AS VARCHAR(20)), 'brak') AS WYNIK;")
                   .arg(name, QLatin1String(c.returning)));
        db().exec(QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (1, 'wcześniejszy')"));
        for (int call = 0; call < 2; ++call) { // the second call runs the statement kept from the first
            const QString expected = QLatin1String(c.assigned) == QLatin1String("key") ? QString() : QString::fromLatin1(c.assigned);
            const QStringList got = lines(db().call(name, {c.document}), false);
            const QVariant written = db().scalar(QStringLiteral("SELECT MAX(ID) FROM ZQ_TEST_POZ WHERE DOK = ?"), {c.document});
            EXPECT_EQ(got, QStringList{expected.isEmpty() ? written.toString() : expected});
            EXPECT_EQ(written.isNull(), c.document == 99);
            db().exec(QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (1, 'między')"));
        }
    }
}

TEST_F(StoredProcedureTest, AlterReplacesOnlyATextThatPreparesAndTheNextCallRunsIt)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_WERSJA AS SELECT 'pierwsza' AS W;"));
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_WERSJA")), false), QStringList{QStringLiteral("pierwsza")});

    const struct {
        const char *statement;
    } refused[] = {
        {"alter procedure ZQ_TEST_WERSJA AS SELECT X FROM ZQ_TEST_BRAK;"},
        {"alter procedure ZQ_TEST_WERSJA AS DELETE FROM ZQ_TEST_POZ; COMMIT;"},
        {"alter procedure ZQ_TEST_NIE_MA AS SELECT 1 AS W;"},
        {"alter procedure"},
        {"drop procedure ZQ_TEST_WERSJA"},
    };
    for (const auto &c : refused)
        EXPECT_THROW(db().call(QStringLiteral("ZQ_ProceduraZmien"), {QString::fromUtf8(c.statement)}), SqlError) << c.statement;
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_WERSJA")), false), QStringList{QStringLiteral("pierwsza")});

    db().call(QStringLiteral("ZQ_ProceduraZmien"), {QStringLiteral("alter procedure ZQ_TEST_WERSJA (@x INTEGER) AS SELECT @x + 1 AS W2;")});
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_WERSJA"), {41}), false), QStringList{QStringLiteral("42")});
    EXPECT_EQ(server::posting::ProcedureStore::text(db(), QStringLiteral("zq_test_wersja")),
              QStringLiteral("CREATE PROCEDURE ZQ_TEST_WERSJA (@x INTEGER) AS SELECT @x + 1 AS W2;"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID_SCHEMATU FROM ZQ_PROCEDURA")).toInt(), 3);

    // A replacement undone with its transaction: the next call runs the text that stayed.
    {
        platform::sql::Transaction transaction(db());
        server::posting::ProcedureStore::create(db(), QStringLiteral("CREATE PROCEDURE ZQ_TEST_WERSJA (@x INTEGER) AS SELECT @x - 1 AS W3;"), 3,
                                                true);
        EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_WERSJA"), {41}), false), QStringList{QStringLiteral("40")});
        transaction.rollback();
    }
    EXPECT_EQ(lines(db().call(QStringLiteral("ZQ_TEST_WERSJA"), {41}), false), QStringList{QStringLiteral("42")});

    EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {QStringLiteral("ZQ_TEST_WERSJA")}).rows[0][0].toInt(), 1);
    EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraUsun"), {QStringLiteral("ZQ_TEST_WERSJA")}).rows[0][0].toInt(), 1);
    EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraUsun"), {QStringLiteral("ZQ_TEST_WERSJA")}).rows[0][0].toInt(), 0);
    EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {QStringLiteral("ZQ_TEST_WERSJA")}).rows[0][0].toInt(), 0);
    EXPECT_TRUE(failure(QStringLiteral("ZQ_TEST_WERSJA"), {}).contains(QStringLiteral("ZQ_TEST_WERSJA")));
}

// A posting run calls one procedure per document: its text is read once per
// transaction. A text saved in the transaction runs from the next call on,
// and another session's text from the next transaction on.
TEST_F(StoredProcedureTest, ATransactionReadsTheTextOnceAndStillRunsTheTextSavedSince)
{
    const auto text = [](const char *word) { return QStringLiteral("CREATE PROCEDURE ZQ_TEST_WERSJA AS SELECT '%1' AS W;").arg(QLatin1String(word)); };
    const auto run = [&] { return lines(db().call(QStringLiteral("ZQ_TEST_WERSJA")), false).join(QLatin1Char(',')); };
    create(text("pierwsza"));
    {
        platform::sql::Transaction transaction(db());
        EXPECT_EQ(run(), QStringLiteral("pierwsza"));
        EXPECT_EQ(run(), QStringLiteral("pierwsza"));
        server::posting::ProcedureStore::create(db(), text("druga"), 3, true);
        EXPECT_EQ(run(), QStringLiteral("druga"));
        transaction.commit();
    }
    // What another session's save leaves: a new text under a new stamp.
    db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ?, WERSJA = WERSJA + 1 WHERE NAZWA = 'ZQ_TEST_WERSJA'"), {text("trzecia")});
    platform::sql::Transaction transaction(db());
    EXPECT_EQ(run(), QStringLiteral("trzecia"));
    transaction.commit();
}

// A text saved under a savepoint goes when the savepoint is rolled back,
// whether the save was its own unit or released into an outer one: the calls
// after it run the text that stays stored, and the transaction stays usable.
TEST_F(StoredProcedureTest, ARolledBackSaveTakesItsTextBackFromTheCalls)
{
    const auto text = [](const char *word) { return QStringLiteral("CREATE PROCEDURE ZQ_TEST_WERSJA AS SELECT '%1' AS W;").arg(QLatin1String(word)); };
    const auto run = [&] { return lines(db().call(QStringLiteral("ZQ_TEST_WERSJA")), false).join(QLatin1Char(',')); };
    create(text("stara"));
    platform::sql::Transaction transaction(db());
    EXPECT_EQ(run(), QStringLiteral("stara"));
    {
        platform::sql::Transaction save(db());
        server::posting::ProcedureStore::create(db(), text("nowa"), 3, true);
        EXPECT_EQ(run(), QStringLiteral("nowa"));
    }
    EXPECT_EQ(run(), QStringLiteral("stara"));
    {
        platform::sql::Transaction outer(db());
        {
            platform::sql::Transaction save(db());
            server::posting::ProcedureStore::create(db(), text("nowa"), 3, true);
            save.commit();
        }
        EXPECT_EQ(run(), QStringLiteral("nowa"));
    }
    EXPECT_EQ(run(), QStringLiteral("stara"));
    transaction.commit();
    EXPECT_EQ(server::posting::ProcedureStore::text(db(), QStringLiteral("ZQ_TEST_WERSJA")), text("stara"));
    EXPECT_EQ(run(), QStringLiteral("stara"));
}

TEST_F(StoredProcedureTest, TheTextComesBackThroughVazDPiecesByteForByte)
{
    // Polish letters, a character outside the basic plane across the first cut, lines of both kinds.
    QString body;
    while (body.size() < 7990)
        body += QStringLiteral("-- zażółć gęślą jaźń\r\n");
    body = body.left(7990);
    const QString head = QStringLiteral("CREATE PROCEDURE ZQ_TEST_DLUGI AS\n");
    QString text = head + body.left(7996 - head.size()) + QStringLiteral("--𝄞\n") + body + body + QStringLiteral("SELECT 1 AS A;");
    create(text);
    db().exec(QStringLiteral("INSERT INTO VAZ_D (ID_UZYTKOWNIKA, ID, P1) VALUES (1, 1, 'cudze'), (2, 9, 'stare')"));

    const Rows answer = db().call(QStringLiteral("KB_DecryptSP"), {QStringLiteral("zq_test_dlugi"), 0, 2});
    const Rows pieces = db().select(QStringLiteral("SELECT ID, P1 FROM VAZ_D WHERE ID_UZYTKOWNIKA = 2 ORDER BY ID"));
    EXPECT_EQ(answer.rows[0][0].toInt(), pieces.rows.size());
    ASSERT_EQ(pieces.rows.size(), 3);
    for (int i = 0; i < pieces.rows.size(); ++i) {
        EXPECT_EQ(pieces.rows[i][0].toInt(), i + 1);
        EXPECT_LE(pieces.rows[i][1].toString().size(), server::posting::kProcedurePieceLength);
    }
    EXPECT_EQ(vazText(2).toUtf8(), text.toUtf8());
    EXPECT_EQ(vazText(1), QStringLiteral("cudze"));

    EXPECT_THROW(db().call(QStringLiteral("KB_DecryptSP"), {QStringLiteral("ZQ_TEST_NIE_MA"), 0, 2}), SqlError);
    EXPECT_EQ(vazText(2).size(), text.size());
}

TEST(ProcedurePieces, JoinBackAndNeverSplitACharacter)
{
    const struct {
        QString text;
        int length;
        QList<int> sizes;
    } cases[] = {
        {QString(), 4, {}},
        {QStringLiteral("abcd"), 4, {4}},
        {QStringLiteral("abcde"), 4, {4, 1}},
        {QStringLiteral("abc𝄞d"), 4, {3, 3}},
        {QStringLiteral("𝄞𝄞"), 3, {2, 2}},
    };
    for (const auto &c : cases) {
        const QStringList pieces = server::posting::splitPieces(c.text, c.length);
        QList<int> sizes;
        for (const QString &piece : pieces)
            sizes << int(piece.size());
        EXPECT_EQ(sizes, c.sizes) << c.text.toStdString();
        EXPECT_EQ(pieces.join(QString()), c.text);
    }
}

TEST_F(StoredProcedureTest, CallsNestOnlyToTheirLimit)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_W_DOL (@n INTEGER) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK) VALUES (@n);\n"
                          "IF @n > 0 THEN CALL ZQ_TEST_W_DOL(@n - 1); END IF;"));
    db().call(QStringLiteral("ZQ_TEST_W_DOL"), {5});
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 6);
    EXPECT_TRUE(failure(QStringLiteral("ZQ_TEST_W_DOL"), {100}).contains(QStringLiteral("zagnieżdżenie")));
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 6);
}

// A procedure's text may be written straight into its table by any user,
// and it runs with the rights of whoever calls it: each statement is held to
// what a typed condition may do, extended to the statements a procedure
// writes with. A text that breaks the rules is refused when the editor saves
// it, and, written past the editor, when it is called, before any of it
// runs: the statement before it writes nothing.
TEST_F(StoredProcedureTest, AStatementBeyondWhatAConditionMayDoIsRefusedWhenSavedAndWhenCalled)
{
    enum Engines { Both, PostgresOnly, SqliteOnly };
    const struct {
        const char *name;
        Engines engines;
        const char *statement;
        QString reason; // empty: the procedure runs
    } cases[] = {
        {"SELECT … INTO makes a table", Both, "SELECT 1 AS X INTO ZZ_NOWA_TABELA;", QStringLiteral("zakłada tabelę (SELECT … INTO)")},
        {"SELECT … INTO TEMPORARY hides a table", Both, "SELECT 2 AS X INTO TEMPORARY KONTRAHENT;",
         QStringLiteral("zakłada tabelę (SELECT … INTO)")},
        {"a statement inside a table expression", Both, "WITH D AS (DELETE FROM ZQ_TEST_POZ RETURNING DOK) SELECT DOK AS X FROM D;",
         QStringLiteral("zawiera słowo „DELETE”, które zaczyna osobne polecenie")},
        {"the catalog written", Both, "UPDATE pg_catalog.pg_authid SET rolsuper = TRUE WHERE rolname = 'r';",
         QStringLiteral("sięga do katalogu systemowego bazy danych („pg_catalog”)")},
        {"a function off the list", Both, "SELECT pg_terminate_backend(1) AS X;",
         QStringLiteral("wywołuje funkcję „pg_terminate_backend”, której procedura nie może używać")},
        {"another schema's function", Both, "SELECT kadry.ile(1) AS X;",
         QStringLiteral("wywołuje funkcję „kadry.ile”, której procedura nie może używać")},
        {"a call behind a comment", Both, "SELECT pg_sleep /* chwila */ (1) AS X;",
         QStringLiteral("wywołuje funkcję „pg_sleep”, której procedura nie może używać")},
        {"a session setting", Both, "SELECT set_config('search_path', 'kadry', FALSE) AS X;",
         QStringLiteral("wywołuje funkcję „set_config”, której procedura nie może używać")},
        {"a type built beyond any cap", Both, "SELECT CAST('ab' AS BYTEA) AS X;",
         QStringLiteral("używa typu „bytea”, a procedura może budować tylko teksty, liczby, daty i wartości logiczne")},
        {"another schema's table", PostgresOnly, "UPDATE ZQ_TEST_POZ SET OPIS = (SELECT MAX(osoba) FROM kadry.place);",
         QStringLiteral("sięga do obiektu „kadry.place” spoza schematu programu")},
        {"another schema's table", SqliteOnly, "UPDATE ZQ_TEST_POZ SET OPIS = (SELECT MAX(OPIS) FROM temp.ZQ_TEST_POZ);",
         QStringLiteral("sięga do schematu „temp”, innego niż schemat programu")},
        {"the statements of a procedure", Both,
         "INSERT INTO ZQ_TEST_POZ (ID, DOK, OPIS) VALUES (@dok + 1000, @dok, 'a') ON CONFLICT (ID) DO UPDATE SET OPIS = 'b';\n"
         "INSERT INTO ZQ_TEST_POZ (ID, DOK, OPIS) VALUES (@dok + 1000, @dok, 'a') ON CONFLICT (ID) DO UPDATE SET OPIS = 'b';\n"
         "UPDATE ZQ_TEST_POZ SET KWOTA = 1 WHERE DOK = @dok;\nDELETE FROM ZQ_TEST_POZ WHERE DOK = @dok AND OPIS = 'przed';",
         {}},
    };
    if (onPostgres()) {
        db().exec(QStringLiteral("CREATE SCHEMA kadry"));
        db().exec(QStringLiteral("CREATE TABLE kadry.place (osoba VARCHAR(40), pensja NUMERIC(15,2))"));
        db().exec(QStringLiteral("INSERT INTO kadry.place VALUES ('Prezes', 31000)"));
    }
    const QString name = QStringLiteral("ZQ_TEST_OBCY");
    for (const auto &c : cases) {
        if (c.engines != Both && (c.engines == PostgresOnly) != onPostgres())
            continue;
        SCOPED_TRACE(c.name);
        const QString statement = QString::fromUtf8(c.statement);
        const QString text = QStringLiteral("CREATE PROCEDURE %1 (@dok INTEGER) AS\nINSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@dok, 'przed');\n%2")
                                 .arg(name, statement);
        db().exec(QStringLiteral("DELETE FROM ZQ_TEST_POZ"));
        db().exec(QStringLiteral("DELETE FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {name});
        if (c.reason.isEmpty()) {
            create(text);
            db().call(name, {7});
            EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ"))), QStringList{QStringLiteral("7|b|1.00")});
            continue;
        }
        const QString shown = statement.simplified().chopped(1); // without its ";"
        try {
            create(text);
            ADD_FAILURE() << "saved";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Linia 3: polecenie „%1” %2.").arg(shown, c.reason)) << e.text().toStdString();
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {name}).toInt(), 0);
        // Written past the editor, with a stamp of its own.
        db().exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO, WERSJA) VALUES (?, 3, ?, '', 42)"),
                  {name, text});
        const QString told = failure(name, {1});
        EXPECT_EQ(told, QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii 3 („%2”) %3.").arg(name, shown, c.reason))
            << told.toStdString();
        EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 0);
    }
    EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_NOWA_TABELA")));
    if (onPostgres()) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME = 'zq_pl_42'")).toInt(), 0);
    }
}

// A role that neither owns the program's tables nor may make temporary
// objects cannot have the server parse a procedure for the check: its text
// alone is read, and a name of another schema before a "." refuses it, even
// where the role may read that schema. Another procedure runs as before.
TEST_F(StoredProcedureTest, WithoutTemporaryObjectsAProcedureIsCheckedByItsText)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    db().exec(QStringLiteral("CREATE SCHEMA kadry"));
    db().exec(QStringLiteral("CREATE TABLE kadry.place (osoba VARCHAR(40), pensja NUMERIC(15,2))"));
    db().exec(QStringLiteral("INSERT INTO kadry.place VALUES ('Prezes', 31000)"));
    create(QString::fromUtf8(kLargeAmount));
    const QString name = QStringLiteral("ZQ_TEST_KADRY");
    const QString statement = QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS) SELECT @dok, MAX(osoba) FROM kadry.place");
    db().exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO) VALUES (?, 3, ?, '')"),
              {name, QStringLiteral("CREATE PROCEDURE %1 (@dok INTEGER) AS\n%2;").arg(name, statement)});
    useSecondUser(false, {QStringLiteral("GRANT USAGE ON SCHEMA kadry TO %1"), QStringLiteral("GRANT SELECT ON kadry.place TO %1")});
    EXPECT_EQ(failure(name, {1}), QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii 2 („%2”) sięga do schematu "
                                                 "„kadry”, innego niż schemat programu.")
                                      .arg(name, statement));
    db().call(QStringLiteral("ZQ_TEST_DUZA"), {2, QStringLiteral("12.50")});
    EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ"))), QStringList{QStringLiteral("2|duża|12.50")});
}

// On PostgreSQL the procedure runs as one function call; where it meets a CALL
// or an error the function takes back what it wrote and the statement
// language runs the call instead. The rows are the same either way.
TEST_F(StoredProcedureTest, AProcedureRunsWholeOrNotAtAllInOneRoundTripAndAssignsAsTheLanguageDoes)
{
    create(QString::fromUtf8(kLargeAmount));
    create(QStringLiteral(
        "CREATE PROCEDURE ZQ_TEST_JEDNYM (@dok INTEGER, @opis VARCHAR(5), @kwota NUMERIC(15,2)) AS\n"
        "DECLARE @id INTEGER, @suma NUMERIC(15,2), @ile INTEGER, @krotki VARCHAR(3), @cala INTEGER, @tekst VARCHAR(20);\n"
        "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, @opis, @kwota) RETURNING ID;\n"
        "SELECT COUNT(*) AS ILE, SUM(KWOTA) AS SUMA, 'abcdef' AS KROTKI, 7.9 AS CALA, 2.5 AS TEKST FROM ZQ_TEST_POZ WHERE DOK = @dok;\n"
        "SELECT 0 AS ILE WHERE 1 = 0; -- no row: the variables keep their values\n"
        "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, @krotki || CAST(@cala AS TEXT) || '/' || @tekst, @suma\n"
        "  FROM ZQ_TEST_POZ WHERE ID = @id;\n"
        "IF @ile = 1 THEN\n"
        "  UPDATE ZQ_TEST_POZ SET OPIS = 'pierwsza' WHERE ID = @id;\n"
        "ELSE\n"
        "  IF @suma > 100 THEN CALL ZQ_TEST_DUZA(@dok, @suma * 2); END IF;\n"
        "END IF;\n"
        "SELECT ZQ_BLAD('Za duża kwota ' || CAST(@kwota AS TEXT)) AS B WHERE @kwota > 1000;"));
    const auto rowsOf = [&](int document) {
        return lines(db().select(QStringLiteral("SELECT OPIS, KWOTA FROM ZQ_TEST_POZ WHERE DOK = ? ORDER BY ID"), {document}));
    };
    // The function itself, where there is one: the columns of the last query that found no row when it
    // did the call, NULL when it handed it back.
    QString function;
    if (db().isPostgres()) {
        const qint64 version = db().scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_JEDNYM'")).toLongLong();
        ASSERT_TRUE(server::posting::pgFunctionExists(db(), version));
        function = server::posting::pgFunctionName(version);
        const auto direct = [&](int document, const char *amount) {
            return db().scalar(QStringLiteral("SELECT %1(%2, 'abcdefgh', %3)").arg(function).arg(document).arg(QLatin1String(amount)));
        };
        EXPECT_EQ(direct(9, "10.00").toString(), QStringLiteral("b"));
        EXPECT_EQ(rowsOf(9), (QStringList{QStringLiteral("pierwsza|10.00"), QStringLiteral("abc7/2.5|10.00")}));
        EXPECT_TRUE(direct(9, "95.50").isNull()); // the CALL
        EXPECT_TRUE(direct(8, "1000.01").isNull()); // the error
        EXPECT_EQ(rowsOf(9).size(), 2);
        EXPECT_EQ(rowsOf(8).size(), 0);
    }
    const Rows result = db().call(QStringLiteral("ZQ_TEST_JEDNYM"), {1, QStringLiteral("abcdefgh"), QStringLiteral("10.00")});
    EXPECT_TRUE(result.rows.isEmpty());
    ASSERT_EQ(result.columns.size(), 1); // the last query's, which found no row
    EXPECT_EQ(result.columns[0].toUpper(), QStringLiteral("B"));
    EXPECT_EQ(rowsOf(1), (QStringList{QStringLiteral("pierwsza|10.00"), QStringLiteral("abc7/2.5|10.00")}));
    db().call(QStringLiteral("ZQ_TEST_JEDNYM"), {1, QStringLiteral("b"), QStringLiteral("95.50")});
    EXPECT_EQ(rowsOf(1), (QStringList{QStringLiteral("pierwsza|10.00"), QStringLiteral("abc7/2.5|10.00"), QStringLiteral("b|95.50"),
                                      QStringLiteral("abc7/2.5|115.50"), QStringLiteral("duża|231.00")}));
    EXPECT_EQ(failure(QStringLiteral("ZQ_TEST_JEDNYM"), {2, QStringLiteral("c"), QStringLiteral("1000.01")}),
              QStringLiteral("Za duża kwota 1000.01"));
    EXPECT_EQ(rowsOf(2).size(), 0);
    if (db().isPostgres()) {
        // A new text replaces the function with the procedure; a dropped procedure takes it along.
        save(QStringLiteral("CREATE PROCEDURE ZQ_TEST_JEDNYM (@dok INTEGER) AS\nDELETE FROM ZQ_TEST_POZ WHERE DOK = @dok;"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME = ?"), {function}).toInt(), 0);
        db().call(QStringLiteral("ZQ_TEST_JEDNYM"), {1});
        EXPECT_EQ(rowsOf(1).size(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME LIKE 'zq_pl_%'")).toInt(), 2);
        server::posting::ProcedureStore::drop(db(), QStringLiteral("ZQ_TEST_JEDNYM"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME LIKE 'zq_pl_%'")).toInt(), 1);
    }
}

// A text read into a variable and only bound again is written as the variable
// holds it: cut to its length in characters (not bytes), an empty text stays
// one. A number variable nothing reads still refuses what is no number.
TEST_F(StoredProcedureTest, ATextPassedOnIsWrittenAsItsVariableHoldsIt)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_PRZENIES (@dok INTEGER, @zrodlo INTEGER) AS\n"
                          "DECLARE @krotki VARCHAR(6), @dlugi VARCHAR(20), @caly TEXT;\n"
                          "SELECT OPIS AS KROTKI, OPIS AS DLUGI, OPIS AS CALY FROM ZQ_TEST_POZ WHERE DOK = @zrodlo;\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, @krotki, 1), (@dok, @dlugi, 2), (@dok, @caly, 3);"));
    const struct {
        QVariant source;
        QString shortOne; // VARCHAR(6); VARCHAR(20) and TEXT take the source whole
    } cases[] = {
        {QStringLiteral("Zażółć"), QStringLiteral("Zażółć")}, // six characters in ten bytes
        {QStringLiteral("Zażółć gęślą"), QStringLiteral("Zażółć")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral(""), QStringLiteral("")},
        {QVariant(QMetaType(QMetaType::QString)), QStringLiteral("(NULL)")},
    };
    int document = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toString().toStdString());
        ++document;
        db().exec(QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (?, ?, 0)"), {1000 + document, c.source});
        db().call(QStringLiteral("ZQ_TEST_PRZENIES"), {document, 1000 + document});
        const QString whole = c.source.isNull() ? QStringLiteral("(NULL)") : c.source.toString();
        EXPECT_EQ(lines(db().select(QStringLiteral("SELECT COALESCE(OPIS, '(NULL)') FROM ZQ_TEST_POZ WHERE DOK = ? ORDER BY KWOTA"),
                                    {document}),
                        false),
                  (QStringList{c.shortOne, whole, whole}));
    }

    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_LICZBA (@dok INTEGER, @zrodlo INTEGER) AS\n"
                          "DECLARE @nieczytana NUMERIC(15,2);\n"
                          "SELECT OPIS AS NIECZYTANA FROM ZQ_TEST_POZ WHERE DOK = @zrodlo;\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'x', 1);"));
    const QString refusal = failure(QStringLiteral("ZQ_TEST_LICZBA"), {51, 1003}); // "abc"
    if (db().isSqlite())
        EXPECT_EQ(refusal, QStringLiteral("Wartość „abc” nie jest liczbą (zmienna @nieczytana)."));
    else
        EXPECT_NE(refusal, QStringLiteral("(bez błędu)"));
    EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ WHERE DOK = 51")), 0);
}

// In the PostgreSQL function a one-row insert's returned row is read straight;
// an insert that may return more rows is read through a table expression,
// which takes the first (read straight, more rows would be an error).
// Only the owner of the program's tables makes a procedure's function in the
// program's schema, where every session looks. Another user's session makes
// its own among its temporary objects, which no other session sees, and makes
// it again after a rollback took it back; the owner's session then makes the
// one in the schema, which a new session of the other user takes.
TEST_F(StoredProcedureTest, AnotherUsersSessionRunsAFunctionOfItsOwnUntilTheOwnerMakesOne)
{
    if (!onPostgres())
        GTEST_SKIP() << "the functions are PostgreSQL's";
    const auto ownerInfo = db().info();
    useSecondUser();
    create(QString::fromUtf8(kLargeAmount));
    const qint64 version = db().scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_DUZA'")).toLongLong();
    const QString function = server::posting::pgFunctionName(version);
    const auto sessionsOwn = [&](platform::sql::Database &session) {
        return session.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME = ? AND PRONAMESPACE = PG_MY_TEMP_SCHEMA()"), {function})
            .toInt();
    };
    const auto call = [&](platform::sql::Database &session, int document) {
        session.call(QStringLiteral("ZQ_TEST_DUZA"), {document, QStringLiteral("12.50")});
    };
    EXPECT_FALSE(server::posting::pgFunctionExists(db(), version));
    {
        platform::sql::Transaction unit(db());
        call(db(), 1);
        EXPECT_EQ(sessionsOwn(db()), 1);
    }
    EXPECT_EQ(sessionsOwn(db()), 0);
    call(db(), 2);
    EXPECT_EQ(sessionsOwn(db()), 1);
    EXPECT_FALSE(server::posting::pgFunctionExists(db(), version));

    const auto owner = server::openDatabase(ownerInfo.toUrl());
    call(*owner, 3);
    EXPECT_TRUE(server::posting::pgFunctionExists(*owner, version));
    EXPECT_EQ(sessionsOwn(*owner), 0);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT PG_GET_USERBYID(P.PROOWNER) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                           "WHERE P.PRONAME = ? AND N.NSPNAME = CURRENT_SCHEMA()"),
                            {function})
                  .toString(),
              owner->scalar(QStringLiteral("SELECT CURRENT_USER")).toString());
    const auto next = session();
    call(*next, 4);
    EXPECT_EQ(sessionsOwn(*next), 0);
    EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, KWOTA FROM ZQ_TEST_POZ ORDER BY DOK"))),
              (QStringList{QStringLiteral("2|12.50"), QStringLiteral("3|12.50"), QStringLiteral("4|12.50")}));
}

// The owner's function made inside a unit of work goes with the unit's
// rollback: the session's next call makes it again rather than calling one
// that is gone.
TEST_F(StoredProcedureTest, AFunctionTheOwnerMadeInsideAUnitTakenBackIsMadeAgain)
{
    if (!onPostgres())
        GTEST_SKIP() << "the functions are PostgreSQL's";
    create(QString::fromUtf8(kLargeAmount));
    const qint64 version = db().scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_DUZA'")).toLongLong();
    server::posting::dropPgFunction(db(), version);
    {
        platform::sql::Transaction unit(db());
        db().call(QStringLiteral("ZQ_TEST_DUZA"), {1, QStringLiteral("12.50")});
        EXPECT_TRUE(server::posting::pgFunctionExists(db(), version));
    }
    EXPECT_FALSE(server::posting::pgFunctionExists(db(), version));
    db().call(QStringLiteral("ZQ_TEST_DUZA"), {2, QStringLiteral("12.50")});
    EXPECT_TRUE(server::posting::pgFunctionExists(db(), version));
    EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, KWOTA FROM ZQ_TEST_POZ ORDER BY DOK"))), QStringList{QStringLiteral("2|12.50")});
}

TEST_F(StoredProcedureTest, OnlyAOneRowInsertIsReadStraightInTheFunction)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the function is PostgreSQL's";
    const struct {
        const char *statement;
        bool straight;
    } cases[] = {
        {"INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@d, 'a) RETURNING (') RETURNING ID AS I;", true},
        {"INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@d, 'a'), (@d, 'b') RETURNING ID AS I;", false},
        {"INSERT INTO ZQ_TEST_POZ (DOK, OPIS) SELECT DOK, OPIS FROM ZQ_TEST_POZ WHERE DOK = @d RETURNING ID AS I;", false},
        {"INSERT INTO ZQ_TEST_POZ (DOK, OPIS) SELECT V.A, 'x' FROM (VALUES (1)) V (A) RETURNING ID AS I;", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const auto procedure = server::posting::parseProcedure(
            QStringLiteral("CREATE PROCEDURE ZQ_TEST_WIERSZ (@d INTEGER) AS\nDECLARE @i INTEGER;\n%1\nUPDATE ZQ_TEST_POZ SET KWOTA = 1 WHERE ID = @i;")
                .arg(QLatin1String(c.statement)));
        const QString text = server::posting::pgFunctionText(db(), *procedure, QStringLiteral("zq_test_wiersz"));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text.contains(QLatin1String("zq_changed")), !c.straight);
    }
}

// On PostgreSQL a series of calls goes in one round trip and stops at the
// first call the function hands back: the calls before it keep their rows,
// it and those after it are untouched and left to the caller. A call refused
// amid the series is taken back alone, also left to the caller, and the calls
// after it go on. SQLite has no such road.
TEST_F(StoredProcedureTest, ASeriesOfCallsStopsAtTheFirstHandedBackAndTakesBackARefusedOneAlone)
{
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_SERIA (@dok INTEGER, @opis VARCHAR(5), @kwota NUMERIC(15,2)) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, @opis, @kwota);\n"
                          "SELECT ZQ_BLAD('Za duża kwota') AS B WHERE @kwota > 1000;\n"
                          "SELECT @opis AS WYNIK WHERE @dok = 9;"));
    const QString name = QStringLiteral("ZQ_TEST_SERIA");
    const QVariantList quoted{1, QStringLiteral("a\"b\\c"), QStringLiteral("1.50")};
    const QVariantList nulls{2, QVariant(), QVariant()};
    const QVariantList failing{3, QStringLiteral("x"), QStringLiteral("1000.01")};
    const QVariantList after{4, QStringLiteral("y,z}"), 7};
    const QVariantList handedBack{9, QStringLiteral("w"), 1}; // its result row is the statement language's to give
    // PostgreSQL goes through a refused call and takes it back; SQLite stops
    // before it, the calls before it kept once.
    const struct {
        const char *name;
        QList<QVariantList> calls;
        int done;
        QList<int> refused;
        QStringList rows; // DOK|OPIS|KWOTA in grosze, NULL as "-"
        int sqliteDone;
        QStringList sqliteRows;
    } cases[] = {
        {"all done, texts quoted as they are", {quoted, nulls, after}, 3, {},
         {QStringLiteral("1|a\"b\\c|150"), QStringLiteral("2|-|-"), QStringLiteral("4|y,z}|700")}, 3,
         {QStringLiteral("1|a\"b\\c|150"), QStringLiteral("2|-|-"), QStringLiteral("4|y,z}|700")}},
        {"a refused call in the middle", {quoted, failing, after}, 3, {1}, {QStringLiteral("1|a\"b\\c|150"), QStringLiteral("4|y,z}|700")}, 1,
         {QStringLiteral("1|a\"b\\c|150")}},
        {"the first call refused", {failing, quoted}, 2, {0}, {QStringLiteral("1|a\"b\\c|150")}, 0, {}},
        {"a call handed back", {quoted, handedBack, after}, 1, {}, {QStringLiteral("1|a\"b\\c|150")}, 1, {QStringLiteral("1|a\"b\\c|150")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM ZQ_TEST_POZ"));
        platform::sql::Transaction work(db());
        const platform::sql::SeriesResult result = db().callSeries(name, c.calls);
        EXPECT_EQ(result.done, db().isPostgres() ? c.done : c.sqliteDone);
        EXPECT_EQ(result.refused, db().isPostgres() ? c.refused : QList<int>{});
        work.commit();
        EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, COALESCE(OPIS, '-'), COALESCE(CAST(CAST(ROUND(KWOTA * 100) AS INTEGER) AS TEXT), '-') "
                                                   "FROM ZQ_TEST_POZ ORDER BY DOK")),
                        false),
                  db().isPostgres() ? c.rows : c.sqliteRows);
    }
    // On SQLite outside a unit of work each call is its own: no series.
    if (db().isSqlite()) {
        EXPECT_EQ(db().callSeries(name, {quoted, after}).done, -1);
    }
    // A row that assigns only a variable nothing reads is no result row: the function does the call.
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_NIECZYTANA (@dok INTEGER) AS\nDECLARE @x VARCHAR(50);\n"
                          "SELECT OPIS AS X FROM ZQ_TEST_POZ WHERE DOK = @dok;\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@dok, 'n');"));
    db().exec(QStringLiteral("DELETE FROM ZQ_TEST_POZ"));
    {
        platform::sql::Transaction work(db());
        EXPECT_EQ(db().callSeries(QStringLiteral("ZQ_TEST_NIECZYTANA"), {{5}, {5}, {5}}).done, 3);
    }
    // The server's own procedures are called one by one.
    EXPECT_EQ(db().callSeries(QStringLiteral("ZQ_ProceduraIstnieje"), {{name}}).done, -1);
}

// A series may run each statement once for all its calls (set-based); it must
// still give each call what it would get alone: IF and ELSE decided per call,
// a key returned to the call that wrote it, a fault where the call alone
// meets it (that call alone taken back), and a call that reads what the
// calls before it wrote (directly or through a function) sees it, so such a
// procedure never goes set-based.
TEST_F(StoredProcedureTest, ASeriesGivesEachCallWhatItWouldGetAlone)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the series road is PostgreSQL's";
    const server::schema::Table headers{"ZQ_TEST_NAG", {server::schema::id("ID"), server::schema::integer("DOK")}};
    for (const QString &sql : headers.createSql(db().engine()))
        db().exec(sql);
    const QString plain = QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ ORDER BY ID");
    // Each header with its line, the keys counted from the series' first.
    const QString keys = QStringLiteral("SELECT N.DOK, P.OPIS, N.ID - (SELECT MIN(ID) FROM ZQ_TEST_NAG) FROM ZQ_TEST_NAG N "
                                        "JOIN ZQ_TEST_POZ P ON CAST(P.KWOTA AS INTEGER) = N.ID AND P.DOK = N.DOK - N.DOK / 10 * 10 ORDER BY N.ID");
    const struct {
        const char *name;
        const char *body; // of ZQ_TEST_S (@dok INTEGER, @kwota NUMERIC(15,2)) with DECLARE @ile INTEGER, @id INTEGER
        bool setBased;
        QString query;     // DOK|OPIS|KWOTA after the calls (1, 2.00), (1, 20.00), (2, 7.00)
        QStringList rows;
        QList<int> refused = {}; // the calls the series refused (and went through)
    } cases[] = {
        {"IF and ELSE, the condition through the server",
         "IF @kwota * 2 > 10 THEN\nINSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'duża', @kwota);\nELSE\n"
         "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, 'mała', @kwota;\nEND IF;",
         true, QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ ORDER BY DOK, KWOTA"),
         {QStringLiteral("1|mała|2.00"), QStringLiteral("1|duża|20.00"), QStringLiteral("2|duża|7.00")}},
        {"a key returned into a variable, keys in the calls' order",
         "INSERT INTO ZQ_TEST_NAG (DOK) VALUES (@dok) RETURNING ID;\n"
         "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'po', @id);",
         true, keys, {QStringLiteral("1|po|0.00"), QStringLiteral("1|po|1.00"), QStringLiteral("2|po|2.00")}},
        {"keys of one table drawn in two places stay in the calls' order",
         "IF @kwota > 5 THEN\nINSERT INTO ZQ_TEST_NAG (DOK) VALUES (@dok) RETURNING ID;\nELSE\n"
         "INSERT INTO ZQ_TEST_NAG (DOK) VALUES (@dok + 10) RETURNING ID;\nEND IF;\n"
         "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'po', @id);",
         false, keys, {QStringLiteral("11|po|0.00"), QStringLiteral("1|po|1.00"), QStringLiteral("2|po|2.00")}},
        {"a fault in a value nothing reads refuses the call as it would alone",
         "SELECT ZQ_BLAD('za duża') AS ILE WHERE @kwota > 10;\nINSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'a', @kwota);",
         true, plain, {QStringLiteral("1|a|2.00"), QStringLiteral("2|a|7.00")}, {1}},
        {"the calls before read straight",
         "SELECT COUNT(*) AS ILE FROM ZQ_TEST_POZ WHERE DOK = @dok;\n"
         "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, CAST(@ile AS TEXT), @kwota);",
         false, plain, {QStringLiteral("1|0|2.00"), QStringLiteral("1|1|20.00"), QStringLiteral("2|0|7.00")}},
        {"the calls before read through the program's own function",
         "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, "
         "CAST(COALESCE(CAST(fn_qj_ZwrocKursWaluty(@dok, 'EUR', 1000, 3) AS INTEGER), 0) AS TEXT), @kwota;\n"
         "INSERT INTO QJ_KURSY_WALUT (NR_BANKU, SYM_WALUTY, DATA, KURS_SREDNI) VALUES (@dok, 'EUR', CAST(@kwota AS INTEGER), 1);",
         false, plain, {QStringLiteral("1|0|2.00"), QStringLiteral("1|1|20.00"), QStringLiteral("2|0|7.00")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_S (@dok INTEGER, @kwota NUMERIC(15,2)) AS\nDECLARE @ile INTEGER, @id INTEGER;\n%1")
                   .arg(QString::fromUtf8(c.body)));
        db().exec(QStringLiteral("DELETE FROM ZQ_TEST_POZ"));
        db().exec(QStringLiteral("DELETE FROM ZQ_TEST_NAG"));
        platform::sql::Transaction work(db());
        const platform::sql::SeriesResult result =
            db().callSeries(QStringLiteral("ZQ_TEST_S"), {{1, QStringLiteral("2.00")}, {1, QStringLiteral("20.00")}, {2, 7}});
        EXPECT_EQ(result.done, 3);
        EXPECT_EQ(result.refused, c.refused);
        EXPECT_EQ(lines(db().select(c.query)), c.rows);
        // The set-based attempt keeps its table of calls only where it did the series.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_S' "
                                             "AND TO_REGCLASS('pg_temp.zq_b_' || CAST(WERSJA AS TEXT)) IS NOT NULL"))
                      .toInt(),
                  c.setBased ? 1 : 0);
        work.commit();
        server::posting::ProcedureStore::drop(db(), QStringLiteral("ZQ_TEST_S"));
    }
}

// The series goes set-based only where that cannot change what a call gets:
// each shape below is run as a series and as the same calls one by one, and
// both must give the same rows (in key order) and stop at the same refusal.
// Rows read or written through objects the series cannot see whole (a function
// without source text, another schema, search_path, inheritance, partitions,
// triggers, defaults calling functions) and a foreign key between written
// tables send the calls one at a time; keys drawn by two statements, a key the
// call drew itself for its own lines, a view and the system's own functions
// keep the set-based road. What the firm changes after the procedure is
// saved (later) counts as if it had been there when it was saved.
TEST_F(StoredProcedureTest, ASeriesGivesWhatTheCallsOneByOneGiveWhateverTheyReadAndWrite)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the series road is PostgreSQL's";
    const QString lines0 = QStringLiteral("SELECT DOK, OPIS FROM ZQ_TEST_POZ ORDER BY ID");
    const QList<QVariantList> sameDocument{{1, 1}, {1, 2}, {1, 3}};
    const QStringList countedRows{QStringLiteral("1|0"), QStringLiteral("1|1"), QStringLiteral("1|2")};
    const struct {
        const char *name;
        QStringList setup;
        QString body; // of ZQ_TEST_R (@dok INTEGER, @n INTEGER) with DECLARE @ile INTEGER, @id INTEGER
        QList<QVariantList> calls;
        QString query;
        QStringList rows;    // what the calls one by one leave
        QList<int> refused; // the calls they refuse
        bool setBased;
        QStringList later = {}; // run after the procedure is saved
    } cases[] = {
        {"the program's own function reads the written table",
         {},
         QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, "
                        "CAST(COALESCE(CAST(fn_qj_ZwrocKursWaluty(@dok, 'EUR', 1000, 3) AS INTEGER), 0) AS TEXT), @n;\n"
                        "INSERT INTO QJ_KURSY_WALUT (NR_BANKU, SYM_WALUTY, DATA, KURS_SREDNI) VALUES (@dok, 'EUR', @n, @n);"),
         sameDocument, lines0, countedRows, {}, false},
        {"the inheritance parent of a written child",
         {QStringLiteral("CREATE TABLE ZQ_T_RODZIC (DOK INTEGER)"), QStringLiteral("CREATE TABLE ZQ_T_DZIECKO () INHERITS (ZQ_T_RODZIC)")},
         QStringLiteral("SELECT COUNT(*) AS ILE FROM ZQ_T_RODZIC WHERE DOK = @dok;\nINSERT INTO ZQ_T_DZIECKO (DOK) VALUES (@dok);\n"
                        "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, CAST(@ile AS TEXT), @n);"),
         sameDocument, lines0, countedRows, {}, false},
        {"a partitioned table read, its partition written",
         {QStringLiteral("CREATE TABLE ZQ_T_CALOSC (DOK INTEGER) PARTITION BY RANGE (DOK)"),
          QStringLiteral("CREATE TABLE ZQ_T_CZESC PARTITION OF ZQ_T_CALOSC FOR VALUES FROM (0) TO (100)")},
         QStringLiteral("SELECT COUNT(*) AS ILE FROM ZQ_T_CALOSC WHERE DOK = @dok;\nINSERT INTO ZQ_T_CZESC (DOK) VALUES (@dok);\n"
                        "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, CAST(@ile AS TEXT), @n);"),
         sameDocument, lines0, countedRows, {}, false},
        {"a foreign key from one written table to another",
         {QStringLiteral("CREATE TABLE ZQ_T_KONTR (ID INTEGER PRIMARY KEY)"),
          QStringLiteral("CREATE TABLE ZQ_T_DOK (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, KONTR INTEGER REFERENCES ZQ_T_KONTR (ID))")},
         QStringLiteral("INSERT INTO ZQ_T_KONTR (ID) VALUES (@dok);\nINSERT INTO ZQ_T_DOK (KONTR) VALUES (@n);"),
         {{1, 1}, {2, 3}, {3, 3}}, QStringLiteral("SELECT KONTR FROM ZQ_T_DOK ORDER BY ID"), {QStringLiteral("1"), QStringLiteral("3")}, {1}, false},
        {"a trigger on a written table",
         {QStringLiteral("CREATE TABLE ZQ_T_WYZW (DOK INTEGER, ILE INTEGER)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_LICZ() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "NEW.ILE := (SELECT COUNT(*) FROM ZQ_T_WYZW W WHERE W.DOK = NEW.DOK); RETURN NEW; END $$"),
          QStringLiteral("CREATE TRIGGER ZQ_T_WYZW_I BEFORE INSERT ON ZQ_T_WYZW FOR EACH ROW EXECUTE FUNCTION ZQ_T_LICZ()")},
         QStringLiteral("INSERT INTO ZQ_T_WYZW (DOK) VALUES (@dok);"), sameDocument,
         QStringLiteral("SELECT DOK, ILE FROM ZQ_T_WYZW ORDER BY ILE"), countedRows, {}, false},
        {"a default that calls a function",
         {QStringLiteral("CREATE TABLE ZQ_T_DOMYSLNA (DOK INTEGER, ILE BIGINT)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_ILE_D() RETURNS BIGINT LANGUAGE sql STABLE AS 'SELECT COUNT(*) FROM ZQ_T_DOMYSLNA'"),
          QStringLiteral("ALTER TABLE ZQ_T_DOMYSLNA ALTER COLUMN ILE SET DEFAULT ZQ_T_ILE_D()")},
         QStringLiteral("INSERT INTO ZQ_T_DOMYSLNA (DOK) VALUES (@dok);"), sameDocument,
         QStringLiteral("SELECT DOK, ILE FROM ZQ_T_DOMYSLNA ORDER BY ILE"), countedRows, {}, false},
        {"a check that calls a function refuses the third line of a document",
         {QStringLiteral("CREATE TABLE ZQ_T_SPRAWDZ (DOK INTEGER)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_PONIZEJ_2(D INTEGER) RETURNS BOOLEAN LANGUAGE sql STABLE "
                         "AS 'SELECT COUNT(*) < 2 FROM ZQ_T_SPRAWDZ WHERE DOK = D'"),
          QStringLiteral("ALTER TABLE ZQ_T_SPRAWDZ ADD CHECK (ZQ_T_PONIZEJ_2(DOK))")},
         QStringLiteral("INSERT INTO ZQ_T_SPRAWDZ (DOK) VALUES (@dok);"), sameDocument, QStringLiteral("SELECT DOK FROM ZQ_T_SPRAWDZ"),
         {QStringLiteral("1"), QStringLiteral("1")}, {2}, false},
        {"two inserts into one table draw its keys in the calls' order, set-based",
         {},
         QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@n, 'a', 0);\n"
                        "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@n, 'b', 0);"),
         sameDocument, lines0,
         {QStringLiteral("1|a"), QStringLiteral("1|b"), QStringLiteral("2|a"), QStringLiteral("2|b"), QStringLiteral("3|a"),
          QStringLiteral("3|b")},
         {}, true},
        {"a refusal amid a set-based series takes back its call alone",
         {},
         QStringLiteral("SELECT ZQ_BLAD('odmowa') AS B WHERE @n = 2;\nINSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@n, 'a', 0);"),
         sameDocument, lines0, {QStringLiteral("1|a"), QStringLiteral("3|a")}, {1}, true},
        {"refusals at both ends of a set-based series",
         {},
         QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@n, 'a', 0);\nSELECT ZQ_BLAD('odmowa') AS B WHERE @n <> 2;"),
         sameDocument, lines0, {QStringLiteral("2|a")}, {0, 2}, true},
        {"a call handed back where another is refused sends the calls one at a time",
         {},
         QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@n, 'a', 0);\n"
                        "SELECT ZQ_BLAD('odmowa') AS B WHERE @n = 2 UNION ALL SELECT 1 WHERE @n = 3;"),
         sameDocument, lines0, {QStringLiteral("1|a"), QStringLiteral("3|a")}, {1}, false},
        {"a check of the written table refuses a call of a set-based series",
         {QStringLiteral("CREATE TABLE ZQ_T_BEZ_DWOJKI (DOK INTEGER, N INTEGER CHECK (N <> 2))")},
         QStringLiteral("INSERT INTO ZQ_T_BEZ_DWOJKI (DOK, N) VALUES (@dok, @n);"), sameDocument,
         QStringLiteral("SELECT DOK, N FROM ZQ_T_BEZ_DWOJKI ORDER BY N"), {QStringLiteral("1|1"), QStringLiteral("1|3")}, {1}, true},
        {"a key two calls share refuses the later, set-based",
         {QStringLiteral("CREATE TABLE ZQ_T_JEDEN (N INTEGER UNIQUE)")},
         QStringLiteral("INSERT INTO ZQ_T_JEDEN (N) VALUES (@n);"), {{1, 1}, {1, 2}, {1, 1}},
         QStringLiteral("SELECT N FROM ZQ_T_JEDEN ORDER BY N"), {QStringLiteral("1"), QStringLiteral("2")}, {2}, true},
        {"a key a row written before holds refuses its call, set-based",
         {QStringLiteral("CREATE TABLE ZQ_T_ZAJETY (N INTEGER UNIQUE)"), QStringLiteral("INSERT INTO ZQ_T_ZAJETY (N) VALUES (2)")},
         QStringLiteral("INSERT INTO ZQ_T_ZAJETY (N) VALUES (@n);"), sameDocument, QStringLiteral("SELECT N FROM ZQ_T_ZAJETY ORDER BY N"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, {1}, true},
        {"a trigger raising refuses a call, one call at a time",
         {QStringLiteral("CREATE TABLE ZQ_T_ODMOWA (DOK INTEGER, N INTEGER)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_ODMOW() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "IF NEW.N = 2 THEN RAISE EXCEPTION 'odmowa'; END IF; RETURN NEW; END $$"),
          QStringLiteral("CREATE TRIGGER ZQ_T_ODMOWA_I BEFORE INSERT ON ZQ_T_ODMOWA FOR EACH ROW EXECUTE FUNCTION ZQ_T_ODMOW()")},
         QStringLiteral("INSERT INTO ZQ_T_ODMOWA (DOK, N) VALUES (@dok, @n);"), sameDocument,
         QStringLiteral("SELECT DOK, N FROM ZQ_T_ODMOWA ORDER BY N"), {QStringLiteral("1|1"), QStringLiteral("1|3")}, {1}, false},
        {"inserts of other columns into one table draw its keys in the calls' order, set-based",
         {},
         QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS) SELECT @n, 'a' UNION ALL SELECT @n, 'b';\n"
                        "INSERT INTO ZQ_TEST_POZ (OPIS, DOK, KWOTA) VALUES ('c', @n, 0);"),
         sameDocument, lines0,
         {QStringLiteral("1|a"), QStringLiteral("1|b"), QStringLiteral("1|c"), QStringLiteral("2|a"), QStringLiteral("2|b"),
          QStringLiteral("2|c"), QStringLiteral("3|a"), QStringLiteral("3|b"), QStringLiteral("3|c")},
         {}, true},
        {"the call's own header key in its lines, a view and the system's own function stay set-based",
         {QStringLiteral("CREATE TABLE ZQ_T_NAG (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, DOK INTEGER)"),
          QStringLiteral("CREATE TABLE ZQ_T_LIN (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                         "ID_NAG INTEGER NOT NULL REFERENCES ZQ_T_NAG (ID), OPIS VARCHAR(20), KWOTA NUMERIC(15,2) DEFAULT 0 CHECK (KWOTA >= 0))"),
          QStringLiteral("CREATE TABLE ZQ_T_STAWKI (N INTEGER, OPIS VARCHAR(20))"),
          QStringLiteral("INSERT INTO ZQ_T_STAWKI VALUES (1, 'jeden'), (2, 'dwa')"),
          QStringLiteral("CREATE VIEW ZQ_T_V_STAWKI AS SELECT N, UPPER(OPIS) AS OPIS FROM ZQ_T_STAWKI")},
         QStringLiteral("INSERT INTO ZQ_T_NAG (DOK) VALUES (@dok) RETURNING ID;\n"
                        "INSERT INTO ZQ_T_LIN (ID_NAG, OPIS, KWOTA) SELECT @id, S.OPIS, ZQ_KWOTA(@n * 1.005) FROM ZQ_T_V_STAWKI S "
                        "WHERE S.N <= @n ORDER BY S.N;"),
         {{1, 1}, {2, 2}, {3, 1}},
         QStringLiteral("SELECT N.DOK, L.OPIS, L.KWOTA, N.ID - (SELECT MIN(ID) FROM ZQ_T_NAG) FROM ZQ_T_LIN L "
                        "JOIN ZQ_T_NAG N ON N.ID = L.ID_NAG ORDER BY L.ID"),
         {QStringLiteral("1|JEDEN|1.01|0"), QStringLiteral("2|JEDEN|2.01|1"), QStringLiteral("2|DWA|2.01|1"), QStringLiteral("3|JEDEN|1.01|2")},
         {}, true},
        {"a statement trigger added to a written table after saving runs for each call",
         {QStringLiteral("CREATE TABLE ZQ_T_PO_WYZW (DOK INTEGER)"), QStringLiteral("CREATE TABLE ZQ_T_DZIENNIK (DOK INTEGER)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_ZAPISZ() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "INSERT INTO ZQ_T_DZIENNIK VALUES (0); RETURN NULL; END $$")},
         QStringLiteral("INSERT INTO ZQ_T_PO_WYZW (DOK) VALUES (@dok);"), sameDocument,
         QStringLiteral("SELECT (SELECT COUNT(*) FROM ZQ_T_PO_WYZW), (SELECT COUNT(*) FROM ZQ_T_DZIENNIK)"), {QStringLiteral("3|3")}, {}, false,
         {QStringLiteral("CREATE TRIGGER ZQ_T_PO_WYZW_I AFTER INSERT ON ZQ_T_PO_WYZW FOR EACH STATEMENT EXECUTE FUNCTION ZQ_T_ZAPISZ()")}},
        {"a view read, replaced after saving to read the written table",
         {QStringLiteral("CREATE TABLE ZQ_T_ZAPIS (DOK INTEGER, ILE BIGINT)"),
          QStringLiteral("CREATE VIEW ZQ_T_V_ZAPIS AS SELECT CAST(D AS INTEGER) AS DOK, CAST(0 AS BIGINT) AS ILE FROM GENERATE_SERIES(1, 5) AS D")},
         QStringLiteral("INSERT INTO ZQ_T_ZAPIS (DOK, ILE) SELECT V.DOK, V.ILE FROM ZQ_T_V_ZAPIS V WHERE V.DOK = @dok;"), sameDocument,
         QStringLiteral("SELECT DOK, ILE FROM ZQ_T_ZAPIS ORDER BY ILE"), countedRows, {}, false,
         {QStringLiteral("CREATE OR REPLACE VIEW ZQ_T_V_ZAPIS AS SELECT CAST(D AS INTEGER) AS DOK, "
                         "(SELECT COUNT(*) FROM ZQ_T_ZAPIS Z WHERE Z.DOK = D) AS ILE FROM GENERATE_SERIES(1, 5) AS D")}},
        {"a check calling a function, added after saving, refuses the third line of a document",
         {QStringLiteral("CREATE TABLE ZQ_T_PO_SPRAWDZ (DOK INTEGER)"),
          QStringLiteral("CREATE FUNCTION ZQ_T_PO_PONIZEJ_2(D INTEGER) RETURNS BOOLEAN LANGUAGE sql STABLE "
                         "AS 'SELECT COUNT(*) < 2 FROM ZQ_T_PO_SPRAWDZ WHERE DOK = D'")},
         QStringLiteral("INSERT INTO ZQ_T_PO_SPRAWDZ (DOK) VALUES (@dok);"), sameDocument, QStringLiteral("SELECT DOK FROM ZQ_T_PO_SPRAWDZ"),
         {QStringLiteral("1"), QStringLiteral("1")}, {2}, false,
         {QStringLiteral("ALTER TABLE ZQ_T_PO_SPRAWDZ ADD CHECK (ZQ_T_PO_PONIZEJ_2(DOK))")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &sql : c.setup)
            db().exec(sql);
        create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER, @n INTEGER) AS\nDECLARE @ile INTEGER, @id INTEGER;\n") + c.body);
        for (const QString &sql : c.later)
            db().exec(sql);
        const auto [series, alone] = seriesAndAlone(db(), c.calls, c.query);
        EXPECT_EQ(alone.refused, c.refused);
        EXPECT_EQ(alone.rows, c.rows);
        EXPECT_EQ(series.refused, alone.refused);
        EXPECT_EQ(series.rows, alone.rows);
        EXPECT_EQ(series.setBased, c.setBased);
        server::posting::ProcedureStore::drop(db(), QStringLiteral("ZQ_TEST_R"));
    }
}

// A call refused at a write amid a set-based series (a check of its header,
// a NOT NULL of a line written after the header, a key a row written before
// holds) is sifted out where it comes: the series goes through all its calls
// without running its statements again, so each call draws its header's key
// once, in the calls' order, the refused one's too; the other calls' rows
// are staged once, in order, the lines' keys in that order.
TEST_F(StoredProcedureTest, ACallRefusedAtAWriteLeavesEachCallsKeyDrawnOnce)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the series road is PostgreSQL's";
    const struct {
        const char *name;
        const char *header, *line; // what each column of ZQ_T_NAG_%1 (DOK) and ZQ_T_LIN_%1 (N) adds
        QStringList before;        // rows written before the series
    } cases[] = {
        {"a check of the header", "CHECK (DOK <> 2)", "", {}},
        {"a NOT NULL of a line", "", "NOT NULL", {}},
        {"a key a row written before holds", "UNIQUE", "", {QStringLiteral("INSERT INTO ZQ_T_NAG_%1 (DOK) VALUES (2)")}},
    };
    const QList<QVariantList> calls{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::number(made++); // each case's tables of their own
        db().exec(QStringLiteral("CREATE TABLE ZQ_T_NAG_%1 (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, DOK INTEGER %2)")
                      .arg(table, QLatin1String(c.header)));
        db().exec(QStringLiteral("CREATE TABLE ZQ_T_LIN_%1 (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                 "ID_NAG INTEGER NOT NULL REFERENCES ZQ_T_NAG_%1 (ID), N INTEGER %2)")
                      .arg(table, QLatin1String(c.line)));
        create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER, @n INTEGER) AS\nDECLARE @id INTEGER;\n"
                              "INSERT INTO ZQ_T_NAG_%1 (DOK) VALUES (@dok) RETURNING ID;\n"
                              "INSERT INTO ZQ_T_LIN_%1 (ID_NAG, N) SELECT @id, @n UNION ALL SELECT @id, NULLIF(@n * 10, 20);")
                   .arg(table));
        for (const QString &sql : c.before)
            db().exec(sql.arg(table));
        // The series draws the keys after this one.
        const qint64 first = db().scalar(QStringLiteral("SELECT NEXTVAL(PG_GET_SERIAL_SEQUENCE('ZQ_T_NAG_%1', 'id'))").arg(table)).toLongLong() + 1;
        platform::sql::Transaction work(db());
        const platform::sql::SeriesResult result = db().callSeries(QStringLiteral("ZQ_TEST_R"), calls);
        EXPECT_EQ(result.done, calls.size());
        EXPECT_EQ(result.refused, QList<int>{1});
        EXPECT_EQ(lines(db().select(QStringLiteral("SELECT DOK, ID - ? FROM ZQ_T_NAG_%1 WHERE ID >= ? ORDER BY ID").arg(table), {first, first}), false),
                  (QStringList{QStringLiteral("1|0"), QStringLiteral("3|2"), QStringLiteral("4|3")}));
        EXPECT_EQ(lines(db().select(QStringLiteral("SELECT H.DOK, L.N FROM ZQ_T_LIN_%1 L JOIN ZQ_T_NAG_%1 H ON H.ID = L.ID_NAG ORDER BY L.ID").arg(table)),
                        false),
                  (QStringList{QStringLiteral("1|1"), QStringLiteral("1|10"), QStringLiteral("3|3"), QStringLiteral("3|30"), QStringLiteral("4|4"),
                               QStringLiteral("4|40")}));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_R' "
                                             "AND TO_REGCLASS('pg_temp.zq_b_' || CAST(WERSJA AS TEXT)) IS NOT NULL"))
                      .toInt(),
                  1);
        work.rollback();
        server::posting::ProcedureStore::drop(db(), QStringLiteral("ZQ_TEST_R"));
    }
}

// A unit the server breaks off inside a call (a deadlock, a serialization
// failure) is the run's to take back whole and start again: the call's
// function neither takes it for the call's own failure nor tries the call
// again, alone or in a series, set-based or a call at a time.
TEST_F(StoredProcedureTest, ABreakOffInsideACallGoesToTheCallerAsTheServersOwn)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "a deadlock is the server's";
    db().exec(QStringLiteral("CREATE SEQUENCE ZQ_TEST_RAZ"));
    db().exec(QStringLiteral("CREATE FUNCTION ZZ_PRZERWIJ() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN IF NEW.DOK = 2 AND "
                             "pg_catalog.nextval('ZQ_TEST_RAZ') = 1 THEN RAISE EXCEPTION 'przerwano' USING ERRCODE = TG_ARGV[0]; END IF; "
                             "RETURN NEW; END $$"));
    const QString setBased = QStringLiteral("INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@dok, 'p');");
    // Reading what the calls before it wrote keeps a procedure from going set-based.
    const QString oneByOne = QStringLiteral("DECLARE @ile INTEGER;\nSELECT COUNT(*) AS ILE FROM ZQ_TEST_POZ;\n"
                                            "INSERT INTO ZQ_TEST_POZ (DOK, OPIS) VALUES (@dok, 'p' || CAST(@ile AS VARCHAR(9)));");
    const struct {
        const char *name;
        const char *state;
        QString body;
        bool series;
    } cases[] = {
        {"a call alone, a deadlock", "40P01", setBased, false},
        {"a set-based series, a deadlock", "40P01", setBased, true},
        {"a series a call at a time, a serialization failure", "40001", oneByOne, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER) AS\n") + c.body);
        db().exec(QStringLiteral("SELECT pg_catalog.setval('ZQ_TEST_RAZ', 1, false)"));
        db().exec(QStringLiteral("CREATE TRIGGER ZZ_PRZERWIJ AFTER INSERT ON ZQ_TEST_POZ FOR EACH ROW EXECUTE FUNCTION ZZ_PRZERWIJ('%1')")
                      .arg(QLatin1String(c.state)));
        {
            platform::sql::Transaction work(db());
            try {
                if (c.series)
                    db().callSeries(QStringLiteral("ZQ_TEST_R"), {{1}, {2}, {3}});
                else
                    db().call(QStringLiteral("ZQ_TEST_R"), {2});
                ADD_FAILURE() << "the call went on past the break-off";
            } catch (const SqlError &e) {
                EXPECT_TRUE(platform::sql::workConflict(e)) << e.text().toStdString();
            }
        }
        // Met once: nothing tried it again before the caller heard of it.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT last_value FROM ZQ_TEST_RAZ")).toInt(), 1);
        EXPECT_EQ(count(QStringLiteral("ZQ_TEST_POZ")), 0);
        db().exec(QStringLiteral("DROP TRIGGER ZZ_PRZERWIJ ON ZQ_TEST_POZ"));
        server::posting::ProcedureStore::drop(db(), QStringLiteral("ZQ_TEST_R"));
    }
}

namespace {

// A change made after a procedure was saved that makes a name of its
// statements resolve to another object; the calls one by one then count the
// lines the calls before them wrote.
struct ResolutionCase {
    const char *id;
    QStringList setup; // before the procedure is saved; %1 is the current schema
    const char *body;  // of ZQ_TEST_R (@dok INTEGER, @n INTEGER)
    QStringList later; // in a new session after saving; %1 as in setup
    QStringList rows;  // DOK|OPIS the calls (1, 1), (1, 2), (1, 3) one by one leave after it
};

void PrintTo(const ResolutionCase &c, std::ostream *out) { *out << c.id; }

const QStringList kCounted{QStringLiteral("1|0"), QStringLiteral("1|1"), QStringLiteral("1|2")};

const ResolutionCase kResolutionCases[] = {
    {"ACloserOverloadOfACatalogueFunctionInTheCurrentSchema", {},
     "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, CAST(ROUND(@dok) AS TEXT), @n;",
     {QStringLiteral("CREATE FUNCTION ROUND(D INTEGER) RETURNS BIGINT LANGUAGE sql STABLE AS 'SELECT COUNT(*) FROM %1.ZQ_TEST_POZ WHERE DOK = D'")},
     kCounted},
    {"AnOverloadOfTheSystemsOwnFunction", {},
     "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, CAST(KB_OKRESTELVOAZDATY(@n) AS TEXT), @n;",
     {QStringLiteral("CREATE FUNCTION KB_OKRESTELVOAZDATY(D INTEGER) RETURNS INTEGER LANGUAGE sql STABLE "
                     "AS 'SELECT CAST(COUNT(*) AS INTEGER) FROM %1.ZQ_TEST_POZ'")},
     kCounted},
    {"AnotherSchemasFunctionPutBeforeTheCatalogueOnTheSearchPath",
     {QStringLiteral("CREATE SCHEMA ZQ_T_ZZ"),
      QStringLiteral("CREATE FUNCTION ZQ_T_ZZ.SUBSTR(T TEXT, F INTEGER, L INTEGER) RETURNS TEXT LANGUAGE sql STABLE "
                     "AS 'SELECT CAST(COUNT(*) AS TEXT) FROM %1.ZQ_TEST_POZ'")},
     "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, SUBSTR('abc', 1, @n), @n;",
     {QStringLiteral("SET search_path = %1, ZQ_T_ZZ, pg_catalog")}, kCounted},
    {"AnOperatorOfTheCurrentSchema", {},
     "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, CAST(@n + 0.5 AS TEXT), @n;",
     {QStringLiteral("CREATE FUNCTION ZQ_T_PLUS(A INTEGER, B NUMERIC) RETURNS NUMERIC LANGUAGE sql STABLE "
                     "AS 'SELECT CAST(A AS NUMERIC) + B + (SELECT COUNT(*) FROM %1.ZQ_TEST_POZ)'"),
      QStringLiteral("CREATE OPERATOR + (LEFTARG = INTEGER, RIGHTARG = NUMERIC, FUNCTION = ZQ_T_PLUS)")},
     {QStringLiteral("1|1.5"), QStringLiteral("1|3.5"), QStringLiteral("1|5.5")}},
    {"ATemporaryViewBeforeTheTableRead",
     {QStringLiteral("CREATE TABLE ZQ_T_STAWKI (N INTEGER, OPIS VARCHAR(20))"),
      QStringLiteral("INSERT INTO ZQ_T_STAWKI VALUES (1, 'a'), (2, 'b'), (3, 'c')")},
     "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, S.OPIS, @n FROM ZQ_T_STAWKI S WHERE S.N = @n;",
     {QStringLiteral("CREATE TEMPORARY VIEW ZQ_T_STAWKI AS SELECT CAST(D AS INTEGER) AS N, "
                     "CAST((SELECT COUNT(*) FROM %1.ZQ_TEST_POZ) AS VARCHAR(20)) AS OPIS FROM GENERATE_SERIES(1, 3) AS D")},
     kCounted},
};

} // namespace

class SeriesNameResolutionTest : public StoredProcedureTest, public ::testing::WithParamInterface<ResolutionCase> {};

// A series' statements find their functions, operators and relations by name
// when they run, as the calls one by one do: a closer overload, an operator, a
// search path or a temporary object that makes a name resolve to another
// object than the proof saw sends the series one call at a time, in every session.
TEST_P(SeriesNameResolutionTest, GoesOneCallAtATimeWhereANameResolvesAnew)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the series road is PostgreSQL's";
    const ResolutionCase &c = GetParam();
    const QString schema = db().scalar(QStringLiteral("SELECT QUOTE_IDENT(CURRENT_SCHEMA())")).toString();
    for (const QString &sql : c.setup)
        db().exec(QString(sql).replace(QLatin1String("%1"), schema));
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER, @n INTEGER) AS\n") + QString::fromUtf8(c.body));
    const QList<QVariantList> calls{{1, 1}, {1, 2}, {1, 3}};
    const QString query = QStringLiteral("SELECT DOK, OPIS FROM ZQ_TEST_POZ ORDER BY ID");
    {
        auto before = session();
        const auto [series, alone] = seriesAndAlone(*before, calls, query);
        EXPECT_TRUE(series.setBased) << "set-based before the change";
        EXPECT_EQ(series.rows, alone.rows);
    }
    auto after = session();
    // The session checks the text before the change, as one that called the
    // procedure then did: at that time every name resolves to the program's
    // own objects, and what resolves anew afterwards is the series' to see.
    server::posting::ProcedureStore::callSeries(*after, QStringLiteral("ZQ_TEST_R"), {});
    for (const QString &sql : c.later)
        after->exec(QString(sql).replace(QLatin1String("%1"), schema));
    const auto [series, alone] = seriesAndAlone(*after, calls, query);
    EXPECT_EQ(alone.rows, c.rows);
    EXPECT_TRUE(series.refused.isEmpty());
    EXPECT_EQ(series.rows, alone.rows);
    EXPECT_FALSE(series.setBased);
}

INSTANTIATE_TEST_SUITE_P(Changes, SeriesNameResolutionTest, ::testing::ValuesIn(kResolutionCases),
                         [](const ::testing::TestParamInfo<ResolutionCase> &info) { return std::string(info.param.id); });

// The program works in the schema that holds its tables whatever its name:
// one that needs quotes (capitals, a space, a quote; CREATE SCHEMA
// AUTHORIZATION gives a login role with capitals such a schema) is found by
// its identity, so a saved procedure runs as its function, called once and
// as a series, and the series keeps its set-based road.
TEST_F(StoredProcedureTest, ASchemaWhoseNameNeedsQuotesRunsTheSavedProcedures)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "schemas are PostgreSQL's";
    const QString schema = QStringLiteral("Firma \"A\" 2");
    db().exec(QStringLiteral("ALTER SCHEMA public RENAME TO \"Firma \"\"A\"\" 2\""));
    auto firm = session();
    ASSERT_EQ(firm->schema(), schema);
    firm->call(QStringLiteral("ZQ_ProceduraUtworz"),
               {QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER, @n INTEGER) AS\n"
                               "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) VALUES (@dok, 'firma', ZQ_KWOTA(@n * 1.005));"),
                3});
    const qint64 version = firm->scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_R'")).toLongLong();
    EXPECT_EQ(firm->scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                          "WHERE N.NSPNAME = ? AND P.PRONAME IN (?, ?)"),
                           {schema, server::posting::pgFunctionName(version), server::posting::pgSeriesFunctionName(version)})
                  .toInt(),
              2);
    const QString query = QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ ORDER BY ID");
    {
        platform::sql::Transaction work(*firm);
        firm->call(QStringLiteral("ZQ_TEST_R"), {1, 2});
        EXPECT_EQ(lines(firm->select(query)), QStringList{QStringLiteral("1|firma|2.01")});
    }
    const auto [series, alone] = seriesAndAlone(*firm, {{1, 1}, {2, 2}, {3, 1}}, query);
    EXPECT_EQ(alone.rows, (QStringList{QStringLiteral("1|firma|1.01"), QStringLiteral("2|firma|2.01"), QStringLiteral("3|firma|1.01")}));
    EXPECT_TRUE(series.refused.isEmpty());
    EXPECT_EQ(series.rows, alone.rows);
    EXPECT_TRUE(series.setBased);
}

// A database restored from a dump gives every object a new identity, so the
// proof a series keeps no longer holds as it was made: the first series of a
// session goes one call at a time and proves the procedure again, after which
// the series go set-based in every session without proving it once more.
TEST_F(StoredProcedureTest, ARestoredDatabaseProvesItsSeriesAgainByItself)
{
    if (!db().isPostgres())
        GTEST_SKIP() << "the series road is PostgreSQL's";
    create(QStringLiteral("CREATE PROCEDURE ZQ_TEST_R (@dok INTEGER, @n INTEGER) AS\n"
                          "INSERT INTO ZQ_TEST_POZ (DOK, OPIS, KWOTA) SELECT @dok, CAST(KB_OKRESTELVOAZDATY(@n + 41274) AS TEXT), @n;"));
    const QString series = server::posting::pgSeriesFunctionName(
        db().scalar(QStringLiteral("SELECT WERSJA FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_R'")).toLongLong());
    const auto madeIn = [&] { return db().scalar(QStringLiteral("SELECT CAST(XMIN AS TEXT) FROM PG_PROC WHERE PRONAME = ?"), {series}).toString(); };
    const QList<QVariantList> calls{{1, 1}, {1, 2}, {2, 3}};
    const QString query = QStringLiteral("SELECT DOK, OPIS, KWOTA FROM ZQ_TEST_POZ ORDER BY ID");
    const auto setBased = [&](platform::sql::Database &on) {
        const auto [inSeries, alone] = seriesAndAlone(on, calls, query);
        EXPECT_TRUE(inSeries.refused.isEmpty());
        EXPECT_EQ(inSeries.rows, alone.rows);
        return inSeries.setBased;
    };
    // As restored: the table written and the system's function called made anew.
    db().exec(QStringLiteral("DROP TABLE ZQ_TEST_POZ"));
    createLines();
    for (const server::SqlFunction &f : server::sqlFunctions())
        if (f.name.compare(QLatin1String("KB_OkresTelvoaZDaty"), Qt::CaseInsensitive) == 0)
            db().exec(f.postgres);
    const QString restored = madeIn();
    auto first = session();
    {
        platform::sql::Transaction work(*first);
        EXPECT_EQ(first->callSeries(QStringLiteral("ZQ_TEST_R"), calls).done, 3);
        work.commit();
    }
    first->exec(QStringLiteral("DELETE FROM ZQ_TEST_POZ"));
    const QString proved = madeIn();
    EXPECT_NE(proved, restored);
    EXPECT_TRUE(setBased(*first));
    EXPECT_TRUE(setBased(*session()));
    EXPECT_EQ(madeIn(), proved);
}

// On a server the database records who wrote a procedure's text at every
// write that changes it, whatever the writer sends for the column: a write
// of other columns, or of the same text, keeps the writer it had.
TEST_F(StoredProcedureTest, TheDatabaseRecordsWhoWroteAText)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = session();
    const QString ownerRole = owner->scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    useSecondUser();
    platform::sql::Database &other = db();
    const QString otherRole = other.scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    const struct {
        const char *name;
        bool byOwner;
        const char *sql;
        bool ownerWrote;
    } steps[] = {
        {"a new row claiming the owner", false,
         "INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO, ZQ_AUTOR_TEKST) VALUES ('ZQ_TEST_AUTOR', 3, 'a', '', ?)", false},
        {"the owner's write of other columns", true, "UPDATE ZQ_PROCEDURA SET ZMIENIONO = 'z', TEKST = TEKST, ZQ_AUTOR_TEKST = ? WHERE NAZWA = 'ZQ_TEST_AUTOR'",
         false},
        {"the owner's new text", true, "UPDATE ZQ_PROCEDURA SET TEKST = 'b' WHERE NAZWA = 'ZQ_TEST_AUTOR' AND ? <> ''", true},
        {"the writer alone set", false, "UPDATE ZQ_PROCEDURA SET ZQ_AUTOR_TEKST = ? WHERE NAZWA = 'ZQ_TEST_AUTOR'", true},
        {"another text claiming the owner", false, "UPDATE ZQ_PROCEDURA SET TEKST = 'c', ZQ_AUTOR_TEKST = ? WHERE NAZWA = 'ZQ_TEST_AUTOR'", false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        (step.byOwner ? *owner : other).exec(QString::fromLatin1(step.sql), {ownerRole});
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT ZQ_AUTOR_TEKST FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_AUTOR'")).toString(),
                  step.ownerWrote ? ownerRole : otherRole);
    }
    // The owner's copy of another's text (a copied posting schema) keeps its writer; another role's copy is its own.
    owner->exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO, ZQ_AUTOR_TEKST) VALUES ('ZQ_TEST_KOPIA', 3, 'a', '', ?)"),
                {otherRole});
    other.exec(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO, ZQ_AUTOR_TEKST) VALUES ('ZQ_TEST_KOPIA2', 3, 'a', '', ?)"),
               {ownerRole});
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT ZQ_AUTOR_TEKST FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_KOPIA'")).toString(), otherRole);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT ZQ_AUTOR_TEKST FROM ZQ_PROCEDURA WHERE NAZWA = 'ZQ_TEST_KOPIA2'")).toString(), otherRole);
}
