/*
 * Runs statements through result views and checks the text, decimals and nulls they give back.
 * exec() starts a statement and says whether it succeeded, next() steps to the first and then each
 * following row, and text(n) reads a column of the current row, counted from 1. Success, end of
 * rows and failure also reach the runtime's error code, which a test reads straight after the call
 * concerned. The views taken from vessa are run without naming a database, while views built
 * inside a test are handed db() explicitly.
 */
#include "support/Fixtures.h"

#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/Database.h"
#include "platform/sql/ResultView.h"

#include <optional>

using namespace platform;
using testsupport::DbTest;

class ResultViewTest : public DbTest {
protected:
    // The inherited set-up runs first, since the statements below already need db(). The three
    // rows are chosen for their edges: a name of full length, a NULL in ILOSC, a NULL in NAZWA and
    // a negative amount below one.
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE T_WIDOK (ID INTEGER, NAZWA VARCHAR(600), KWOTA NUMERIC(15,2), ILOSC NUMERIC(15,4))"));
        // The 600 characters fill NAZWA completely, so a view that cuts at 255 or 500 must show
        // it. 2.50 and 1.2500 end in zeros that the text of a decimal leaves out.
        db().exec(QStringLiteral("INSERT INTO T_WIDOK VALUES (1, ?, 2.50, 1.2500)"), {QString(600, QLatin1Char('x'))});
        db().exec(QStringLiteral("INSERT INTO T_WIDOK VALUES (2, 'b', 100.00, NULL)"));
        db().exec(QStringLiteral("INSERT INTO T_WIDOK VALUES (3, NULL, -0.01, 0)"));
    }
};

TEST_F(ResultViewTest, RowsComeBackAsTextColumnsCutToTheirWidths)
{
    auto &vax = vessa::VAX_XV();
    ASSERT_TRUE(vax.exec(QStringLiteral("SELECT ID, NAZWA, KWOTA, ILOSC FROM T_WIDOK ORDER BY ID")));
    EXPECT_EQ(runtime::errorCode(), 0);
    ASSERT_TRUE(vax.next());
    EXPECT_EQ(vax.text(1), QStringLiteral("1"));
    // 600 characters are stored and 255 come back: the cut is silent, and exec() and next() still
    // report success.
    EXPECT_EQ(vax.text(2).size(), 255);
    EXPECT_EQ(vax.text(3), QStringLiteral("2.5"));
    EXPECT_EQ(vax.text(4), QStringLiteral("1.25"));
    EXPECT_EQ(vax.decimal(3), text::Decimal::fromText(u"2.50"));
    EXPECT_EQ(vax.text(9), QString()); // a column the statement did not have
    ASSERT_TRUE(vax.next());
    EXPECT_EQ(vax.text(3), QStringLiteral("100"));
    EXPECT_EQ(vax.text(4), QString());
    // NULL and empty text look the same through text(), because a null QString compares equal to
    // an empty one; isNull() tells them apart.
    EXPECT_TRUE(vax.isNull(4));
    ASSERT_TRUE(vax.next());
    EXPECT_EQ(vax.text(2), QString());
    EXPECT_EQ(vax.text(3), QStringLiteral("-0.01"));
    EXPECT_EQ(vax.text(4), QStringLiteral("0"));
    // Stepping past the third row is reported twice, by the false result and by RecordNotAvailable
    // in the error code, so a plain end of rows does leave a code behind.
    EXPECT_FALSE(vax.next());
    EXPECT_EQ(runtime::errorCode(), int(runtime::RecordNotAvailable));
    vax.close();

    auto &vay = vessa::VAY_XV();
    // The same column is selected twice to show that the width belongs to the position in the
    // select list and not to the column: position 1 keeps 500 characters, position 2 keeps 255.
    ASSERT_TRUE(vay.exec(QStringLiteral("SELECT NAZWA, NAZWA FROM T_WIDOK WHERE ID=1")));
    ASSERT_TRUE(vay.next());
    EXPECT_EQ(vay.text(1).size(), 500);
    EXPECT_EQ(vay.text(2).size(), 255);

    auto &xml = vessa::XMLTABLE();
    ASSERT_TRUE(xml.exec(QStringLiteral("SELECT NAZWA, NAZWA, NAZWA FROM T_WIDOK WHERE ID=1")));
    ASSERT_TRUE(xml.next());
    EXPECT_EQ(xml.text(1).size(), 30);
    EXPECT_EQ(xml.text(2).size(), 100);
    EXPECT_EQ(xml.text(3).size(), 600);
}

// The first view stops on row 1 while the second runs a query and db() changes row 3, which the
// first has not reached yet. It must then go on with 2 and 3, neither restarting nor losing its
// place.
TEST_F(ResultViewTest, EachViewKeepsItsRowsWhileAnotherIsUsed)
{
    auto &vax = vessa::VAX_XV();
    auto &vay = vessa::VAY_XV();
    ASSERT_TRUE(vax.exec(QStringLiteral("SELECT ID FROM T_WIDOK ORDER BY ID")));
    ASSERT_TRUE(vax.next());
    ASSERT_TRUE(vay.exec(QStringLiteral("SELECT COUNT(*) FROM T_WIDOK")));
    ASSERT_TRUE(vay.next());
    EXPECT_EQ(vay.text(1), QStringLiteral("3"));
    db().exec(QStringLiteral("UPDATE T_WIDOK SET NAZWA='c' WHERE ID=3"));
    ASSERT_TRUE(vax.next());
    EXPECT_EQ(vax.text(1), QStringLiteral("2"));
    ASSERT_TRUE(vax.next());
    EXPECT_EQ(vax.text(1), QStringLiteral("3"));
}

TEST_F(ResultViewTest, AFailedStatementSetsTheErrorCodeAndTheDriversText)
{
    auto &vax = vessa::VAX_XV();
    EXPECT_FALSE(vax.exec(QStringLiteral("SELECT NIE_MA FROM T_WIDOK")));
    EXPECT_EQ(runtime::errorCode(), int(runtime::FileSystemError));
    // Compared without regard to case because PostgreSQL folds an unquoted name to lower case, so
    // its message does not spell the column as the statement did.
    EXPECT_TRUE(runtime::fileErrorMessage().contains(QStringLiteral("nie_ma"), Qt::CaseInsensitive))
        << runtime::fileErrorMessage().toStdString();
    EXPECT_FALSE(vax.next());
    // The same view is usable again after a failure, and a successful exec() clears both the code
    // and the message left by the failed one.
    EXPECT_TRUE(vax.exec(QStringLiteral("SELECT 1")));
    EXPECT_EQ(runtime::errorCode(), 0);
    EXPECT_EQ(runtime::fileErrorMessage(), QString());
}

// A view read row by row while the caller writes between rows, outside and
// inside a unit of work, and past the batches a server cursor fetches (each
// row's text must come from its own batch).
TEST_F(ResultViewTest, ReadsEveryRowWhileOtherStatementsRun)
{
    db().exec(QStringLiteral("CREATE TABLE T_DUZO (ID INTEGER PRIMARY KEY)"));
    db().exec(QStringLiteral("CREATE TABLE T_ZAPIS (ID INTEGER)"));
    db().exec(QStringLiteral("INSERT INTO T_DUZO (ID) WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<25000) "
                             "SELECT I FROM N"));
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a unit of work" : "outside");
        // Each pass counts its own writes. Without this the second pass would find the five rows
        // of the first and count 10.
        db().exec(QStringLiteral("DELETE FROM T_ZAPIS"));
        // Left empty in the first pass. It is declared before the view, so the view is destroyed
        // first if the pass is left early.
        std::optional<sql::Transaction> transaction;
        if (inTransaction)
            transaction.emplace(db());
        sql::ResultView view(QStringLiteral("T"), {10});
        ASSERT_TRUE(view.exec(QStringLiteral("SELECT ID FROM T_DUZO ORDER BY ID"), &db()));
        qint64 sum = 0;
        int count = 0;
        while (view.next()) {
            sum += view.integer(1);
            // IDs run from 1 without gaps, so the row after count rows must read count + 1. A
            // mismatch is recorded without ending the loop, so later rows are still read.
            if (view.text(1) != QString::number(count + 1))
                ADD_FAILURE() << "row " << count + 1 << " reads " << view.text(1).toStdString();
            // count goes up here, after the text check has used its old value. The write happens
            // at 5000, 10000, 15000, 20000 and 25000, which gives the five rows expected in
            // T_ZAPIS.
            if (++count % 5000 == 0)
                db().exec(QStringLiteral("INSERT INTO T_ZAPIS (ID) VALUES (?)"), {count});
        }
        EXPECT_EQ(count, 25000);
        // 1 + 2 + ... + 25000 = 312512500. This checks integer() over the same rows whose text()
        // was compared one by one.
        EXPECT_EQ(sum, 25000LL * 25001 / 2);
        view.close();
        if (transaction)
            transaction->commit();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM T_ZAPIS")).toInt(), 5);
    }
}

// Text of each kind of column, read the way a view reads outside and inside a
// unit of work: it must be the text of the column's value, whichever way the
// engine hands the row over.
TEST_F(ResultViewTest, TextOfEveryKindOfColumnIsTheTextOfItsValue)
{
    db().exec(QStringLiteral("CREATE TABLE T_RODZAJE (ID INTEGER, MALA SMALLINT, DUZA BIGINT, NAPIS VARCHAR(40), ZNAKI CHAR(5), "
                             "KWOTA NUMERIC(15,2), ILOSC NUMERIC(15,4), UL REAL, DZIEN DATE)"));
    const QString insert = QStringLiteral("INSERT INTO T_RODZAJE VALUES (?,?,?,?,?,?,?,?,?)");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would change its last digit. -32768 is the lowest SMALLINT.
    db().exec(insert, {1, -32768, QStringLiteral("9007199254740993"), QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("ab"),
                       QStringLiteral("1234567.80"), QStringLiteral("-0.0001"), 0.5, QStringLiteral("2024-02-29")});
    // -0.00 must read as "0", without sign or decimals, and 100.0000 as "100", keeping the zeros
    // before the decimal point.
    db().exec(insert, {2, 0, QStringLiteral("-1"), QString(), QString(), QStringLiteral("-0.00"), QStringLiteral("100.0000"), QVariant(),
                       QVariant()});
    db().exec(insert, {3, 7, QStringLiteral("0"), QStringLiteral(""), QStringLiteral("abcde"), QStringLiteral("0.05"), QVariant(),
                       2.25, QStringLiteral("1999-12-31")});
    struct Expected {
        int row;
        int column;
        QString text;
    };
    // CHAR(5) is listed only for "abcde", which fills it: PostgreSQL pads "ab" with blanks and
    // SQLite does not, so no single text would fit both.
    const QList<Expected> expected = {
        {1, 2, QStringLiteral("-32768")},  {1, 3, QStringLiteral("9007199254740993")}, {1, 4, QStringLiteral("Zażółć gęślą jaźń")},
        {1, 6, QStringLiteral("1234567.8")}, {1, 7, QStringLiteral("-0.0001")},       {1, 8, QStringLiteral("0.5")},
        {2, 3, QStringLiteral("-1")},      {2, 4, QString()},                          {2, 6, QStringLiteral("0")},
        {2, 7, QStringLiteral("100")},     {2, 8, QString()},                          {3, 5, QStringLiteral("abcde")},
        {3, 6, QStringLiteral("0.05")},    {3, 7, QString()},                          {3, 8, QStringLiteral("2.25")},
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a unit of work" : "outside");
        std::optional<sql::Transaction> transaction;
        if (inTransaction)
            transaction.emplace(db());
        sql::ResultView view(QStringLiteral("T"), {100});
        ASSERT_TRUE(view.exec(QStringLiteral("SELECT * FROM T_RODZAJE ORDER BY ID"), &db()));
        // A second reader of the same query, stepped together with the view. The ORDER BY in both
        // keeps their rows paired.
        auto plain = db().open(QStringLiteral("SELECT * FROM T_RODZAJE ORDER BY ID"));
        for (int row = 1; row <= 3; ++row) {
            ASSERT_TRUE(view.next());
            ASSERT_TRUE(plain->next());
            // The view counts columns from 1 and the plain reader from 0, hence column - 1.
            for (int column = 1; column <= 9; ++column)
                EXPECT_EQ(view.text(column),
                          sql::valueText(plain->value(column - 1), plain->isDecimalColumn(column - 1)))
                    << "row " << row << ", column " << column;
            // The comparison above would also pass if both readers were wrong in the same way;
            // these fixed texts rule that out for the listed columns.
            for (const Expected &e : expected) {
                if (e.row == row) {
                    EXPECT_EQ(view.text(e.column), e.text) << "row " << row << ", column " << e.column;
                }
            }
        }
        EXPECT_FALSE(view.next());
    }
}
