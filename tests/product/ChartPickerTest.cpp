/*
 * Runs the account and classification pickers against the demo firm's data. The searches are
 * called directly, while the pickers get their choice from an answer function set beforehand and
 * pass it on through globals or a return value.
 */
#include "support/Fixtures.h"

#include "product/selvik/BudgetClassification.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

class ChartPickerTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    void TearDown() override
    {
        // The answer functions are set outside the fixture object and would otherwise still be in
        // place for the next test.
        trabon::setPickerAnswer({});
        selvik::setClassificationAnswer({});
        DbTest::TearDown();
    }
};

// The chart of the signed-in firm's year, searched by number or name; another year has none of it.
TEST_F(ChartPickerTest, AccountsOfTheYearAndTheirSearch)
{
    const auto all = trabon::accountsOfYear(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE);
    ASSERT_FALSE(all.isEmpty());
    // Starts at 1 because each account is compared with the one before it; equal numbers are
    // allowed.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].number, all[i].number);
    const auto found = trabon::accountsOfYear(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, QStringLiteral("201-"));
    ASSERT_FALSE(found.isEmpty());
    for (const auto &a : found) {
        EXPECT_TRUE(a.number.startsWith(QStringLiteral("201-"))) << a.number.toStdString();
        EXPECT_EQ(a.level, 2);
    }
    EXPECT_TRUE(trabon::accountsOfYear(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE + 1000).isEmpty());
    // Blanks around the number are ignored, so " 201 " finds account 201.
    EXPECT_TRUE(trabon::accountExists(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, QStringLiteral(" 201 ")));
    EXPECT_FALSE(trabon::accountExists(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, QStringLiteral("201-x")));
}

// The picker hands its choice back only when opened for choosing, cut to 60 characters.
TEST_F(ChartPickerTest, ThePickerAnswersOnlyWhenChoosing)
{
    trabon::setPickerAnswer([] { return QString(70, QLatin1Char('7')); });
    trabon::DANE_NUMER_KONTA.clear();
    trabon::DANE_STATUS_WYBORU = 1;
    trabon::FLAGA_POKAZ_B_WYBIERZ = 1;
    trabon::TRABON();
    EXPECT_EQ(trabon::DANE_NUMER_KONTA, QString(60, QLatin1Char('7')));
    // The answer function still offers its 70 sevens, but the choosing globals are not set again.
    // The number stays empty, so one request to choose serves one call only.
    trabon::DANE_NUMER_KONTA.clear();
    trabon::TRABON();
    EXPECT_TRUE(trabon::DANE_NUMER_KONTA.isEmpty());

    selvik::setClassificationAnswer([](const QString &kind, const QString &current) { return kind + current + QString(40, QLatin1Char('x')); });
    // The answer is 2 + 3 + 40 = 45 characters long, and 32 of them come back.
    EXPECT_EQ(selvik::BT_KLASYFIKACJA(QStringLiteral("w1"), QStringLiteral("750"), 1).size(), 32);
    // The dictionary by kind: type letter and level.
    for (const auto &s : selvik::classificationSymbols(QStringLiteral("w2")))
        EXPECT_EQ(s.symbol.size(), 5) << s.symbol.toStdString();
}
