/*
 * Checks the return being edited and the rules that tie a period to a form template. ReturnInHand
 * holds the boxes by name, each with its own type, beside the ids and settings of the return;
 * startNew() empties the boxes but keeps the firm's settings. The template tests cover how a month
 * or quarter is written into the period boxes and which stored template applies to a period. The
 * last test separates a query that failed from one that found nothing.
 */
#include "support/Fixtures.h"

#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ReturnInHand.h"

#include "platform/text/Date.h"

using namespace kesta4::vat7;
using platform::text::Date;

TEST(ReturnInHandTest, BoxesKeepTheirTypes)
{
    ReturnInHand hand;
    // Amounts in plain notation, two places; text that is no number is refused.
    EXPECT_TRUE(hand.setText(QStringLiteral("28"), QStringLiteral("-1234.5")));
    EXPECT_EQ(hand.text(QStringLiteral("28")), QStringLiteral("-1234.50"));
    EXPECT_FALSE(hand.setText(QStringLiteral("28"), QStringLiteral("12 zł")));
    // The refused text left the box as it was: -123450 units with two places are -1234.50.
    EXPECT_EQ(hand.amount(QStringLiteral("28")), Decimal::fromUnits(-123450, 2));
    EXPECT_TRUE(hand.setAmount(QStringLiteral("41A"), Decimal::fromUnits(5, 2)));
    // Box names ignore case: what was set as 41A is read as 41a. Five units with two places are
    // 0.05.
    EXPECT_EQ(hand.text(QStringLiteral("41a")), QStringLiteral("0.05"));
    // Box 27 is a text box, which on the oldest forms holds a rate name, so an amount is refused.
    EXPECT_FALSE(hand.setAmount(QStringLiteral("27"), Decimal(1)));
    // Boxes 4 and 5 are fixed texts; an unset one is blank.
    hand.setText(QStringLiteral("4"), QStringLiteral("5"));
    // Box 4 is padded with blanks to two characters, box 5 to four.
    EXPECT_EQ(hand.text(QStringLiteral("4")), QStringLiteral("5 "));
    EXPECT_EQ(hand.text(QStringLiteral("5")), QStringLiteral("    "));
    // A text box keeps what it is given, even past its width: the saver names it.
    const QString longName(41, QLatin1Char('x'));
    hand.setText(QStringLiteral("71"), longName);
    EXPECT_EQ(hand.text(QStringLiteral("71")), longName);
    // A text box read as an amount.
    hand.setText(QStringLiteral("20a"), QStringLiteral(" 17.5 "));
    // Blanks around the number are ignored, and 17.5 becomes 1750 units with two places.
    EXPECT_EQ(hand.amount(QStringLiteral("20A")), Decimal::fromUnits(1750, 2));
    // No boxes 2 and 3, no annex field 3.
    EXPECT_FALSE(hand.setText(QStringLiteral("2"), QStringLiteral("x")));
    EXPECT_FALSE(hand.setAnnex(kAnnexZT, 3, QStringLiteral("x")));
    EXPECT_TRUE(hand.setAnnex(kAnnexZD, 11, QStringLiteral("x")));
}

TEST(ReturnInHandTest, ClearingLeavesNothingOfTheLastReturnButTheFirmsSettlement)
{
    ReturnInHand hand;
    hand.GLO_ID_DEKLARACJE_NAG = 12;
    hand.GLO_ID_DEKLARACJE_WZORZEC = 15;
    hand.GLO_KWARTALNY = true;
    hand.GLO_PROPORCJA_NALICZONEGO = 80;
    hand.setText(QStringLiteral("40"), QStringLiteral("100"));
    hand.setText(QStringLiteral("70"), QStringLiteral("Jan"));
    hand.setAnnex(kAnnexZZ, 8, QStringLiteral("powód"));
    hand.GVZDQ.append({1, QStringLiteral("Dłużnik")});

    // emptied() works on a copy: the copy keeps the id 12 but loses its boxes, while the original
    // still holds "Jan".
    const ReturnInHand empty = hand.emptied();
    EXPECT_EQ(empty.GLO_ID_DEKLARACJE_NAG, 12);
    EXPECT_TRUE(empty.text(QStringLiteral("70")).isEmpty());
    EXPECT_EQ(hand.text(QStringLiteral("70")), QStringLiteral("Jan"));

    // Unlike emptied(), startNew() changes the object itself and sets the id to 0, which stands
    // for a return not yet stored. The quarterly mark and the proportion of 80 belong to the
    // firm's settlement and survive.
    hand.startNew(17);
    EXPECT_EQ(hand.GLO_ID_DEKLARACJE_NAG, 0);
    EXPECT_EQ(hand.GLO_ID_DEKLARACJE_WZORZEC, 17);
    EXPECT_TRUE(hand.GLO_KWARTALNY);
    EXPECT_EQ(hand.GLO_PROPORCJA_NALICZONEGO, 80);
    EXPECT_TRUE(hand.amount(QStringLiteral("40")).isZero());
    EXPECT_TRUE(hand.annex(kAnnexZZ, 8).isEmpty());
    EXPECT_TRUE(hand.GVZDQ.isEmpty());
}

TEST(FormTemplatesTest, PeriodBoxesOfEachTemplateAndKind)
{
    // A period is the second day of its month, and a quarter is named by its last month, so the
    // third quarter of 2013 is 2 September. Shifting goes by months and crosses the year: January
    // 2013 less 2 is November 2012.
    const int may2013 = periodOf(2013, 5);
    EXPECT_EQ(may2013, Date::fromYmd(2013, 5, 2));
    EXPECT_EQ(quarterPeriod(2013, 3), Date::fromYmd(2013, 9, 2));
    EXPECT_EQ(shiftPeriod(periodOf(2013, 1), -2), periodOf(2012, 11));
    // Template 14 writes May as "5" and a blank, templates 15 and 17 as "05". For VAT-7K and
    // VAT-7D the box takes the number of the quarter, so September 2013 gives "03", and a trailing
    // blank in the kind changes nothing.
    const struct {
        int templateId;
        const char *kind;
        int period;
        const char *box4;
    } cases[] = {
        {15, "VAT-7", may2013, "05"},
        {17, "VAT-7", periodOf(2013, 12), "12"},
        {14, "VAT-7", may2013, "5 "},
        {1, "VAT-7", periodOf(2003, 10), "10"},
        {17, "VAT-7K", quarterPeriod(2013, 3), "03"},
        {14, "VAT-7D", quarterPeriod(2009, 4), "04"},
        {12, "VAT-7K ", quarterPeriod(2004, 2), "02"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(box4Text(c.templateId, QString::fromLatin1(c.kind), c.period), QString::fromLatin1(c.box4))
            << c.templateId << " " << c.kind;
    EXPECT_EQ(box5Text(may2013), QStringLiteral("2013"));

    // Form 42 has separate boxes for the month (V4) and the quarter (V5) and leaves the other one
    // empty. Form 41 puts the quarter into V4 and the year into V5.
    const VatUePeriodBoxes monthly = vatUePeriodBoxes(42, true, may2013);
    EXPECT_EQ(monthly.V4, QStringLiteral("05"));
    EXPECT_TRUE(monthly.V5.isEmpty());
    const VatUePeriodBoxes quarterly = vatUePeriodBoxes(42, false, quarterPeriod(2013, 2));
    EXPECT_TRUE(quarterly.V4.isEmpty());
    EXPECT_EQ(quarterly.V5, QStringLiteral("02"));
    const VatUePeriodBoxes oldForm = vatUePeriodBoxes(41, false, quarterPeriod(2009, 4));
    EXPECT_EQ(oldForm.V4, QStringLiteral("04"));
    EXPECT_EQ(oldForm.V5, QStringLiteral("2009"));
}

class FormTemplateTableTest : public testsupport::DbTest {};

// A template applies from the period after its first day; the comparison is strict.
TEST_F(FormTemplateTableTest, TheTemplateInForceIsTheLatestStartedBeforeThePeriod)
{
    // The neighbouring months show each change-over: April 2004 still takes template 11, May 2004
    // already 12. A quarter is looked up by its last month, so the first of 2004 goes by March.
    const struct {
        const char *family;
        int period;
        int expected; // 0 = none
    } cases[] = {
        {"VAT-7", periodOf(2004, 4), 11},
        {"VAT-7", periodOf(2004, 5), 12},
        {"VAT-7", quarterPeriod(2004, 1), 11},
        {"VAT-7", periodOf(2005, 8), 12},
        {"VAT-7", periodOf(2005, 9), 13},
        {"VAT-7", periodOf(2008, 11), 13},
        {"VAT-7", periodOf(2008, 12), 14},
        {"VAT-7", periodOf(2010, 1), 15},
        {"VAT-7", periodOf(2011, 1), 16},
        {"VAT-7", periodOf(2012, 12), 16},
        {"VAT-7", periodOf(2013, 1), 17},
        {"VAT-7", 74269, 11},
        {"VAT-7", periodOf(1999, 12), 0},
        {"VAT-UE", periodOf(2009, 12), 41},
        {"VAT-UE", periodOf(2010, 1), 42},
        {"VAT-UE", periodOf(2004, 4), 0},
    };
    for (const auto &c : cases) {
        const kesta4::QueryAnswer answer = templateInForce(db(), QString::fromLatin1(c.family), c.period);
        ASSERT_FALSE(answer.failed()) << answer.error().toStdString();
        // No row means that no template had started yet, as for December 1999; that is a valid
        // answer, so failure is ruled out first.
        EXPECT_EQ(answer.hasRow() ? answer.integer(0) : 0, c.expected) << c.family << " " << Date::toIso(c.period).toStdString();
    }
}

TEST_F(FormTemplateTableTest, AFailedQueryIsNotAnEmptyAnswer)
{
    const kesta4::QueryAnswer none = kesta4::query(db(), QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC FROM DEKLARACJE_WZORZEC WHERE TYP = ?"),
                                                   {QStringLiteral("VAT-9")});
    EXPECT_FALSE(none.failed());
    EXPECT_FALSE(none.hasRow());
    const kesta4::QueryAnswer broken = kesta4::query(db(), QStringLiteral("SELECT NIE_MA FROM DEKLARACJE_WZORZEC WHERE TYP = ?"),
                                                     {QStringLiteral("VAT-7")});
    EXPECT_TRUE(broken.failed());
    // hasRow() is false here too, so a caller that asks only for a row would take a broken query
    // for an empty table; failed() has to be asked first.
    EXPECT_FALSE(broken.hasRow());
    // Case is ignored because engines fold unquoted column names differently, PostgreSQL to lower
    // case.
    EXPECT_TRUE(broken.error().contains(QLatin1String("nie_ma"), Qt::CaseInsensitive));
}
