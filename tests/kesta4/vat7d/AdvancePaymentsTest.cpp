#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7d/AdvancePayments.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace kesta4::vat7d;
using kesta4::vat7::periodOf;
using testsupport::dialogs;

namespace {

constexpr int kFirm = 4;

class AdvancePaymentsTest : public testsupport::DbTest {
protected:
    // The firm's advances by month, as stored.
    QMap<int, Decimal> stored()
    {
        QMap<int, Decimal> rows;
        const auto result = db().select(QStringLiteral("SELECT DATA_OKRESU, KWOTA FROM DEKLARACJE_ZALICZKA WHERE ID_FIRMY = ? "
                                                       "AND TYP_DEKLARACJI = 'VAT-7D'"),
                                        {kFirm});
        for (int r = 0; r < result.size(); ++r)
            rows.insert(kesta4::vat7::monthOfPeriod(result.value(r, 0).toInt()), Decimal::fromVariant(result.value(r, 1)));
        return rows;
    }
    void storeBehind(int month, const char *amount)
    {
        db().exec(QStringLiteral("UPDATE DEKLARACJE_ZALICZKA SET KWOTA = ? WHERE ID_FIRMY = ? AND DATA_OKRESU = ?"),
                  {QString::fromLatin1(amount), kFirm, periodOf(2013, month)});
    }
};

// The first look at a quarter makes its two rows of 0, a second none; a
// write changes only what was typed differently, both months at once.
TEST_F(AdvancePaymentsTest, RowsOfAQuarterAndWhatAWriteChanges)
{
    AdvancePayments logic(db(), kFirm);
    const int q2 = periodOf(2013, 6);
    ASSERT_TRUE(logic.ensure(q2));
    ASSERT_TRUE(logic.ensure(q2));
    EXPECT_EQ(stored(), (QMap<int, Decimal>{{4, Decimal()}, {5, Decimal()}}));
    EXPECT_EQ(logic.read(q2), QuarterAdvances{});

    // Another user wrote May since: an unchanged entry does not overwrite it.
    const QuarterAdvances shown = *logic.read(q2);
    storeBehind(5, "70.00");
    ASSERT_TRUE(logic.write(q2, shown, {Decimal::fromText(u"-12.50"), Decimal()}));
    EXPECT_EQ(stored(), (QMap<int, Decimal>{{4, Decimal::fromText(u"-12.50")}, {5, Decimal(70)}}));
    ASSERT_TRUE(logic.write(q2, {Decimal::fromText(u"-12.50"), Decimal(70)}, {Decimal(1), Decimal(2)}));
    EXPECT_EQ(logic.read(q2), (QuarterAdvances{Decimal(1), Decimal(2)}));
}

// The window on a period of May: the second quarter, April and May. Choosing
// the fourth quarter writes what was typed and shows October and November;
// an amount that is no number keeps the quarter and says so.
TEST_F(AdvancePaymentsTest, TheWindowShowsTheQuarterOfThePeriodAndWritesOnLeavingIt)
{
    AdvancePayments logic(db(), kFirm);
    AdvancePaymentsWindow window(logic, periodOf(2013, 5), kesta4::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zaliczki na podatek"));
    ASSERT_EQ(window.quarters()->count(), 4);
    EXPECT_EQ(window.quarters()->item(3)->text(), QStringLiteral("4 kwartał"));
    EXPECT_EQ(window.quarters()->currentRow(), 1);
    EXPECT_EQ(window.monthName(1), QStringLiteral("Kwiecień"));
    EXPECT_EQ(window.monthName(2), QStringLiteral("Maj"));
    EXPECT_EQ(window.entry(1)->text(), QStringLiteral("0,00"));

    window.entry(1)->setText(QStringLiteral("1 234,56"));
    window.quarters()->setCurrentRow(3);
    EXPECT_EQ(window.monthName(1), QStringLiteral("Październik"));
    EXPECT_EQ(window.monthName(2), QStringLiteral("Listopad"));
    EXPECT_EQ(stored(), (QMap<int, Decimal>{{4, Decimal::fromText(u"1234.56")}, {5, Decimal()}, {10, Decimal()}, {11, Decimal()}}));

    window.entry(2)->setText(QStringLiteral("abc"));
    dialogs().expectMessage(QStringLiteral("Niepoprawna kwota: abc."));
    window.quarters()->setCurrentRow(0);
    EXPECT_EQ(window.quarters()->currentRow(), 3);
    EXPECT_EQ(window.monthName(1), QStringLiteral("Październik"));
    EXPECT_EQ(stored().size(), 4) << "the first quarter was not opened";

    window.entry(2)->setText(QStringLiteral("300"));
    EXPECT_TRUE(window.closeWindow());
    EXPECT_EQ(stored().value(11), Decimal(300));
}

// The entries show an advance as every amount field does, with the comma
// and the blanks between thousands, the widest amount whole; what they show
// reads back as the same amount when the window is left.
TEST_F(AdvancePaymentsTest, AdvancesShowAsAmountsAndReadBackUnchanged)
{
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"1234.56", "1 234,56"},
        {"-9999999999999.99", "-9 999 999 999 999,99"},
        {"0.5", "0,50"},
    };
    AdvancePayments logic(db(), kFirm);
    const int q2 = periodOf(2013, 6);
    ASSERT_TRUE(logic.ensure(q2));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        storeBehind(4, c.stored);
        AdvancePaymentsWindow window(logic, q2, kesta4::windowServices());
        EXPECT_EQ(window.entry(1)->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(window.closeWindow());
        EXPECT_EQ(stored().value(4), Decimal::fromText(QString::fromLatin1(c.stored)));
    }
}

// A write the database refuses shows its text and leaves the window open.
TEST_F(AdvancePaymentsTest, ARefusedWriteKeepsTheWindowOpen)
{
    AdvancePayments logic(db(), kFirm);
    AdvancePaymentsWindow window(logic, periodOf(2013, 2), kesta4::windowServices());
    db().exec(QStringLiteral("DROP TABLE DEKLARACJE_ZALICZKA"));
    window.entry(1)->setText(QStringLiteral("5"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(window.closeWindow());
    EXPECT_GT(dialogs().shown().last().text().size(), 0);
    EXPECT_NE(kesta4::exports().find(QStringLiteral("DEKLARACJA_ZALICZKA")), nullptr);
}

} // namespace
