/*
 * Checks that the sample firm is created once with its year and periods, and that signing in
 * either fills the shared sign-in values or is refused.
 */
#include "support/Fixtures.h"

#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

using platform::text::Date;
using testsupport::DbTest;

class DemoTest : public DbTest {};

TEST_F(DemoTest, TheDemonstrationFirmHasItsYearAndUser)
{
    useDemoFirm();
    EXPECT_EQ(vessa::DANE_ID_FIRMY, server::demo::kDemoFirm);
    EXPECT_EQ(vessa::DANE_NAZWA_FIRMY, QStringLiteral("Kowalski Handel"));
    EXPECT_EQ(vessa::DANE_ID_UZYT, QStringLiteral("ADM"));
    // Dates are day numbers here: 77436 to 77800, both included, makes 365 days. The twelfth
    // period's 77770 lies 30 days before the end, and the thirteenth carries the last day itself.
    EXPECT_EQ(vessa::DANE_POCZATEK_ROKU, 77436);
    EXPECT_EQ(vessa::DANE_KONIEC_ROKU, 77800);
    EXPECT_EQ(Date::toIso(vessa::DANE_DATA_OKRESU).right(3), QStringLiteral("-01"));
    const auto periods = db().select(QStringLiteral("SELECT NR_OKRESU, DATA_OKRESU FROM OKRESY_OBROTOWE ORDER BY NR_OKRESU"));
    ASSERT_EQ(periods.size(), 13);
    EXPECT_EQ(periods.value(0, 1).toInt(), 77436);
    EXPECT_EQ(periods.value(11, 1).toInt(), 77770);
    EXPECT_EQ(periods.value(12, 1).toInt(), 77800);
    // A second call finds the firm and adds nothing.
    EXPECT_FALSE(server::demo::ensureDemoFirm(db()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA")).toInt(), 2);
    // Ids generated after the seeded ones do not collide with them.
    EXPECT_GT(db().insertReturningId(QStringLiteral("INSERT INTO FIRMA (NAZWA) VALUES ('Trzecia') RETURNING ID_FIRMY")), 2);
}

TEST_F(DemoTest, SigningInToWhatDoesNotExistIsRefused)
{
    server::demo::createDemoFirm(db());
    // Each attempt has 99 in a different place and 1 elsewhere, so each id is refused on its own.
    EXPECT_THROW(vessa::signIn(db(), {1, 99, 1}), platform::sql::SqlError);
    EXPECT_THROW(vessa::signIn(db(), {1, 1, 99}), platform::sql::SqlError);
    EXPECT_THROW(vessa::signIn(db(), {99, 1, 1}), platform::sql::SqlError);
    // The firm is created without useDemoFirm, which would leave it signed in and spoil this check
    // for 0.
    EXPECT_EQ(vessa::DANE_ID_FIRMY, 0);
}
