/*
 * Registers two procedures and an SQL function while the program loads, then runs them through the
 * database object, as call text and as typed calls. The echoing procedure sends its arguments back
 * as rows, which lets the tests see what the call parser made of each literal. The failing one
 * writes before it throws, which lets them look for leftovers. Most tests share one fixture; the
 * check on which texts count as calls at all needs no database.
 */
#include "support/Fixtures.h"

#include "server/Functions.h"
#include "server/Procedures.h"

#include "platform/sql/Database.h"

using platform::sql::Database;
using platform::sql::SqlError;
using testsupport::DbTest;

namespace {

// Answers with its arguments, one row per argument.
const server::ProcedureRegistrar echo({QStringLiteral("ZQ_TEST_ECHO"),
                                       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                                       [](server::ProcedureCall &call) {
                                           // The tests expect four rows even for a call without
                                           // arguments, so the loop has to run over the declared
                                           // parameters, with NULL for those the caller left out.
                                           server::Rows rows;
                                           rows.columns = {QStringLiteral("NR"), QStringLiteral("WARTOSC")};
                                           for (int i = 0; i < call.argumentCount(); ++i)
                                               rows.rows << QVariantList{i + 1, call.value(i)};
                                           return rows;
                                       }});

// Writes a message, then fails: nothing it wrote may stay.
const server::ProcedureRegistrar failing({QStringLiteral("ZQ_TEST_FAIL"),
                                          {QStringLiteral("user")},
                                          [](server::ProcedureCall &call) -> server::Rows {
                                              // The insert has to come before the throw. Without a
                                              // written row the test for leftovers would pass even
                                              // if nothing were undone.
                                              call.db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1) "
                                                                            "VALUES (?, 'TEST', 'zapisane')"),
                                                             {call.integer(0)});
                                              throw SqlError(QStringLiteral("Procedura testowa zawiodła."));
                                          }});

// The lambda and the PL/pgSQL text are two bodies of one function, so a change to one has to be
// made in the other too.
const server::SqlFunctionRegistrar twice({QStringLiteral("ZQ_TEST_DWA_RAZY"), 1,
                                          [](const QVariantList &args) -> QVariant {
                                              // A null QVariant converts to 0, so without this
                                              // check NULL would give 0. The PL/pgSQL body needs
                                              // no such check, because NULL * 2 is NULL there.
                                              if (args[0].isNull())
                                                  return {};
                                              return args[0].toLongLong() * 2;
                                          },
                                          QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_TEST_DWA_RAZY(x BIGINT) RETURNS BIGINT "
                                                         "LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN x * 2; END $$")});

} // namespace

class ProcedureTest : public DbTest {
protected:
    // Takes column 1 of each row, which for the echo is the value, so the list holds one entry per
    // parameter in declared order. The statement must answer at least two columns.
    QVariantList secondColumn(const QString &sql)
    {
        QVariantList values;
        for (const auto &row : db().select(sql).rows)
            values << row[1];
        return values;
    }
};

TEST_F(ProcedureTest, CallStatementsReachTheProcedureWithTheirLiterals)
{
    // Named arguments go to their parameter's place, whatever their order in the text: @c = 3, @a
    // = 'x' gives x, NULL, 3, NULL. A doubled apostrophe becomes one, 2.50 keeps its last zero,
    // and commas or brackets inside quotes do not split the text.
    const struct {
        const char *sql;
        QVariantList expected;
    } cases[] = {
        {"call ZQ_TEST_ECHO(1, 'a''b', NULL, 2.50)", {1LL, QStringLiteral("a'b"), QVariant(), QStringLiteral("2.50")}},
        {"CALL dbo.zq_test_echo ( -7 )", {-7LL, QVariant(), QVariant(), QVariant()}},
        {"exec ZQ_TEST_ECHO 5, N'zażółć'", {5LL, QStringLiteral("zażółć"), QVariant(), QVariant()}},
        {"EXEC ZQ_TEST_ECHO @c = 3, @a = 'x';", {QStringLiteral("x"), QVariant(), 3LL, QVariant()}},
        {"call ZQ_TEST_ECHO('a,b', '(c)')", {QStringLiteral("a,b"), QStringLiteral("(c)"), QVariant(), QVariant()}},
        {"call ZQ_TEST_ECHO()", {QVariant(), QVariant(), QVariant(), QVariant()}},
    };
    for (const auto &c : cases) {
        const QVariantList values = secondColumn(QString::fromUtf8(c.sql));
        ASSERT_EQ(values.size(), c.expected.size()) << c.sql;
        for (int i = 0; i < values.size(); ++i) {
            // Null is compared apart from the text, because a null value and an empty string both
            // turn into an empty QString.
            EXPECT_EQ(values[i].isNull(), c.expected[i].isNull()) << c.sql << " argument " << i;
            if (!c.expected[i].isNull()) {
                EXPECT_EQ(values[i].toString(), c.expected[i].toString()) << c.sql << " argument " << i;
            }
        }
    }
}

TEST_F(ProcedureTest, BadCallsAreAnsweredWithAnSqlErrorText)
{
    const struct {
        const char *sql;
        const char *error;
    } cases[] = {
        {"call NIE_MA_TAKIEJ(1)", "Could not find stored procedure 'NIE_MA_TAKIEJ'"},
        {"call ZQ_TEST_ECHO(1,2,3,4,5)", "too many arguments"},
        {"call ZQ_TEST_ECHO(@x = 1)", "@x is not a parameter"},
        {"call ZQ_TEST_ECHO(GETDATE())", "must be a literal"},
        {"call ZQ_TEST_ECHO('bez końca)", "Incorrect syntax"},
    };
    for (const auto &c : cases) {
        try {
            db().select(QString::fromUtf8(c.sql));
            // A recorded failure does not throw, so the loop goes on and the remaining statements
            // are still tried.
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.error))) << c.sql << ": " << e.text().toStdString();
        }
    }
}

TEST_F(ProcedureTest, AFailingProcedureLeavesNothingBehind)
{
    // Without an open transaction the procedure's own row for user 7 must be gone, which leaves
    // the table empty.
    EXPECT_THROW(db().exec(QStringLiteral("call ZQ_TEST_FAIL(7)")), SqlError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT")).toInt(), 0);

    // Inside an open unit of work only the procedure's part goes.
    platform::sql::Transaction transaction(db());
    // This row belongs to the outer transaction. After the commit a count of 0 would mean the
    // failure undid too much, and 2 that the procedure's row stayed.
    db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1) VALUES (7, 'TEST', 'przed')"));
    EXPECT_THROW(db().exec(QStringLiteral("call ZQ_TEST_FAIL(7)")), SqlError);
    transaction.commit();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TEKST1 FROM KOMUNIKAT")).toString(), QStringLiteral("przed"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT")).toInt(), 1);
}

TEST_F(ProcedureTest, SqlFunctionsWorkInsideStatementsOnBothEngines)
{
    // NULL is tested with isNull, since a null answer read with toInt would look like a plain 0.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ZQ_TEST_DWA_RAZY(21)")).toInt(), 42);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT ZQ_TEST_DWA_RAZY(NULL)")).isNull());
}

TEST(CallStatementTest, OtherStatementsAreNoCalls)
{
    // Near misses: two words that merely begin with call or exec, a CALL that is not the first
    // word, and a text of blanks.
    for (const char *sql : {"SELECT 1", "callx(1)", "UPDATE T SET CALL=1", "execute_this", "  "})
        EXPECT_FALSE(Database::parseCall(QString::fromLatin1(sql)).has_value()) << sql;
}

TEST_F(ProcedureTest, ATypedCallBindsItsArgumentsAsTheyAre)
{
    // A text that looks like SQL stays a value.
    const QString hostile = QStringLiteral("x'); DELETE FROM KOMUNIKAT; --");
    // Three values are passed for four parameters, and the answer still has a row for the fourth.
    const auto rows = db().call(QStringLiteral("ZQ_TEST_ECHO"), {42, hostile, QVariant()});
    ASSERT_EQ(rows.rows.size(), 4);
    EXPECT_EQ(rows.rows[0][1].toLongLong(), 42);
    EXPECT_EQ(rows.rows[1][1].toString(), hostile);
    EXPECT_TRUE(rows.rows[2][1].isNull());
    EXPECT_THROW(db().call(QStringLiteral("NIE_MA_TAKIEJ")), SqlError);
}

TEST_F(ProcedureTest, CallTextRefusesBoundValuesInsteadOfDroppingThem)
{
    // The unary plus turns each lambda into a plain function pointer. Lambdas have a type each,
    // and the braced list needs one common type to loop over.
    for (auto run : {+[](Database &d) { d.select(QStringLiteral("call ZQ_TEST_ECHO(?)"), {1}); },
                     +[](Database &d) { d.exec(QStringLiteral("call ZQ_TEST_ECHO(?)"), {1}); },
                     +[](Database &d) { d.scalar(QStringLiteral("call ZQ_TEST_ECHO(?)"), {1}); },
                     +[](Database &d) { d.execCount(QStringLiteral("call ZQ_TEST_ECHO(?)"), {1}); }})
        EXPECT_THROW(run(db()), SqlError);
}
