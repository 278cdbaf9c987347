/*
 * Checks the SQL and logging helpers of ormit against the demo firm's database. Queries leave
 * their rows in a shared view and failures in the runtime's error code, so the caller has to look
 * there after each call.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"

using namespace platform;
using testsupport::dialogs;

class OrmitTest : public testsupport::DbTest {};

TEST_F(OrmitTest, FuncvayGivesTheFirstValueOrEmptyText)
{
    useDemoFirm();
    EXPECT_EQ(ormit::FUNCVAY(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY=1")), QStringLiteral("Kowalski Handel"));
    EXPECT_EQ(ormit::FUNCVAY(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY=77")), QString());
    // An unknown column gives empty text, just like a missing row or a NULL, so the result alone
    // does not tell a failure from no data.
    EXPECT_EQ(ormit::FUNCVAY(QStringLiteral("SELECT NIE_MA FROM FIRMA")), QString());
    EXPECT_EQ(ormit::FUNCVAY(QStringLiteral("SELECT NULL")), QString());
}

TEST_F(OrmitTest, ExecSqlRowsAreReadFromTheirViews)
{
    useDemoFirm();
    ormit::EXECSQL(QStringLiteral("SELECT COUNT(*), 'tekst' FROM OKRESY_OBROTOWE"));
    ASSERT_EQ(runtime::errorCode(), 0);
    // next() must step onto the first row before it can be read. Columns of this view count from
    // 1.
    ASSERT_TRUE(vessa::ZAPYTANIESQL().next());
    EXPECT_EQ(vessa::ZAPYTANIESQL().decimal(1), text::Decimal(13));
    EXPECT_EQ(vessa::ZAPYTANIESQL().text(2), QStringLiteral("tekst"));
    ormit::EXECVAX(QStringLiteral("DELETE FROM NIE_MA"));
    EXPECT_EQ(runtime::errorCode(), int(runtime::FileSystemError));
    dialogs().expectMessage(QStringLiteral("nie_ma"));
    // Lower-cased so that the match with "nie_ma" does not depend on how the database spells the
    // table name.
    ormit::MSG_OST(runtime::fileErrorMessage().toLower());
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
}

TEST_F(OrmitTest, LogEntriesBelongToTheSignedInFirmAndUser)
{
    useDemoFirm();
    ormit::LOG_ADD(15, QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("Dodano deklarację VAT-7"));
    const auto rows = db().select(QStringLiteral("SELECT ID_FIRMY, ID_UZYTKOWNIKA, ID_OBIEKTU, AKCJA, KATEGORIA, OPIS, DATA "
                                                 "FROM LOG_OPERACJI"));
    ASSERT_EQ(rows.size(), 1);
    // Firm and user were not passed to LOG_ADD; both come from the sign-in. Columns count from 0
    // here, unlike in the query view above.
    EXPECT_EQ(rows.value(0, 0).toInt(), 1);
    EXPECT_EQ(rows.value(0, 1).toInt(), 1);
    EXPECT_EQ(rows.value(0, 2).toInt(), 15);
    EXPECT_EQ(rows.value(0, 3).toString(), QStringLiteral("D"));
    EXPECT_EQ(rows.value(0, 5).toString(), QStringLiteral("Dodano deklarację VAT-7"));
    EXPECT_GT(rows.value(0, 6).toInt(), 0);
}
