/*
 * Checks the register of VAT declarations against a demonstration database: the periods it offers,
 * and how declarations are deleted, reordered, locked, opened and added. The tests call a
 * DeclarationRegister built for one family and firm, then read the tables back with SQL, so a
 * returned flag is not the only evidence. Dialogs are scripted: text and answer are queued before
 * the call that shows them, in the order they will appear. The return from returnInHand() is
 * shared state that outlives any one register, so a test that changes its settlement flags puts
 * them back.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

using namespace kesta4::declarations;
using platform::text::Date;
using testsupport::dialogs;

namespace {

const QString kDeleteQuestion = QStringLiteral("Czy chcesz usunąć wybraną deklarację?");
// Only a part of the question. Expected texts are fragments in these tests, as with the bare right
// code 5_2_3 further down.
const QString kLockQuestion = QStringLiteral("Czy chcesz zablokować możliwość modyfikacji");
// Answers are button numbers given to the scripted dialog: 1 goes ahead, 2 declines.
constexpr int kYes = 1;
constexpr int kNo = 2;

// Periods are keyed by day 2 of a month. A quarter uses its last month, so the second quarter of
// 2013 has the same id as June 2013.
int period(int year, int month) { return Date::fromYmd(year, month, 2); }

// Three free functions work in a chain: periodRows lists the periods of a year, targetPeriod picks
// the id to highlight and rowOfPeriod turns that id into a row. None of them needs the database.
TEST(DeclarationPeriodsTest, MonthsOrQuartersOfTheYearAndThePeriodToSelect)
{
    const QList<PeriodRow> months = periodRows(2013, false);
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months[1].name, QStringLiteral("Luty"));
    EXPECT_EQ(months[9].name, QStringLiteral("Październik"));
    EXPECT_EQ(months[1].id, period(2013, 2));
    // A month begins and ends with itself, while a quarter spans three: the second runs from April
    // to June and takes its id from June.
    EXPECT_EQ(months[1].from, months[1].to);
    const QList<PeriodRow> quarters = periodRows(2013, true);
    ASSERT_EQ(quarters.size(), 4);
    EXPECT_EQ(quarters[1].name, QStringLiteral("2 kwartał"));
    EXPECT_EQ(quarters[1].id, period(2013, 6));
    EXPECT_EQ(quarters[1].from, period(2013, 4));
    EXPECT_EQ(quarters[1].to, period(2013, 6));

    const int may = Date::fromYmd(2013, 5, 1); // the program's period is day 1 of its month
    // A remembered value of 0 means nothing is remembered. From May 2013, VAT-7 in months gives
    // May, but VAT-7 in quarters gives June, the last month of that quarter, and so does VAT-UE in
    // either mode. A remembered period wins over the program's, even when it lies in another year.
    const struct {
        Family family;
        bool quarters;
        int remembered;
        int expected;
    } cases[] = {{Family::Vat7, false, 0, period(2013, 5)},          {Family::Vat7, true, 0, period(2013, 6)},
                 {Family::VatUe, false, 0, period(2013, 6)},         {Family::VatUe, true, 0, period(2013, 6)},
                 {Family::Vat7, false, period(2012, 1), period(2012, 1)}};
    for (const auto &c : cases)
        EXPECT_EQ(targetPeriod(c.family, c.quarters, c.remembered, may), c.expected);
    // Rows count from 0, so May, the fifth month, is row 4.
    EXPECT_EQ(rowOfPeriod(months, period(2013, 5)), 4);
    EXPECT_EQ(rowOfPeriod(months, period(2012, 5)), 0); // another year: the first row
}

// Gives the tests a demonstration firm, a register factory and small SQL helpers. The helpers
// bypass the register, so they can show its effects independently.
class DeclarationRegisterTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    // The year follows the firm: any firm but the demonstration one gets the cash-method year. The
    // final 77 is an arbitrary marker that the delete test finds again in ID_OBIEKTU of the log.
    DeclarationRegister registerOf(Family family, int firm = server::demo::kDemoFirm)
    {
        return DeclarationRegister(db(), family, firm, firm == server::demo::kDemoFirm ? server::demo::kDemoYear
                                                                                         : server::demo::kCashMethodYear,
                                   77);
    }
    // Inserts a bare header with no rows in DEKLARACJE_POZ and returns its id. The caller chooses
    // LP and nothing is renumbered here, so a test can build gaps or parallel groups on purpose.
    qint64 add(int templateId, int day, int lp, const QString &kind, int firm = server::demo::kDemoFirm)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, "
                                                     "INFO_2, DATA_SYSTEMOWA, ID_UZYT) VALUES (?, ?, ?, ?, ?, ?, 'ADM') "
                                                     "RETURNING ID_DEKLARACJE_NAG"),
                                      {templateId, firm, day, lp, kind, Date::fromYmd(2013, 4, 3)});
    }
    // The id of the demonstration return of the period with the order number and kind.
    qint64 demo(int day, int lp, const QString &kind = QStringLiteral("VAT-7"))
    {
        // The order number alone does not identify a declaration within a period: in March 2013
        // both a VAT-7 and a VAT-UE have number 1. The kind is therefore part of the lookup.
        return db().scalar(QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG WHERE ID_FIRMY = ? AND DATA_OKRESU = ? "
                                          "AND LP = ? AND INFO_2 = ?"),
                           {server::demo::kDemoFirm, day, lp, kind})
            .toLongLong();
    }
    int lpOf(qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT LP FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id}).toInt();
    }
    bool exists(qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id}).toInt() == 1;
    }
    // Counts child rows by the parent's id without joining the header, so rows left behind after a
    // delete would still be counted.
    int boxes(qint64 id)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?"), {id}).toInt();
    }
};

// Numbers stay dense within the numbering group: the same kind in the VAT-7
// family, every VAT-UE and VAT-UEK in the VAT-UE family.
TEST_F(DeclarationRegisterTest, ADeleteTakesTheWholeDeclarationAndKeepsTheGroupDense)
{
    const int february = period(2013, 2);
    const qint64 first = demo(february, 1);
    const qint64 correction = demo(february, 2);
    const qint64 third = add(17, february, 3, QStringLiteral("VAT-7"));
    // A single VAT-7K with number 2 and no number 1 before it. It belongs to another group than
    // the VAT-7 returns, so deleting one of those must neither shift it nor close its gap.
    const qint64 quarterly = add(17, february, 2, QStringLiteral("VAT-7K"));
    DeclarationRegister vat7 = registerOf(Family::Vat7);

    // Declining the question makes remove() return false and leaves the row in place.
    dialogs().expectMessage(kDeleteQuestion, kNo);
    EXPECT_FALSE(vat7.remove(correction));
    EXPECT_TRUE(exists(correction));

    dialogs().expectMessage(kDeleteQuestion, kYes);
    EXPECT_TRUE(vat7.remove(correction));
    EXPECT_FALSE(exists(correction));
    EXPECT_EQ(boxes(correction), 0);
    // The VAT-7 numbers were 1, 2 and 3. With number 2 gone, the first keeps 1 and the third moves
    // down to 2.
    EXPECT_EQ(lpOf(first), 1);
    EXPECT_EQ(lpOf(third), 2);
    EXPECT_EQ(lpOf(quarterly), 2);
    // Exactly one entry is expected although remove() was called twice: the declined attempt must
    // not be logged.
    const auto log = db().select(QStringLiteral("SELECT ID_OBIEKTU, AKCJA, KATEGORIA, OPIS FROM LOG_OPERACJI WHERE AKCJA = 'U'"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.value(0, 0).toInt(), 77);
    EXPECT_EQ(log.value(0, 2).toString(), QStringLiteral("X"));
    // The text carries the creation date and id of a declaration that no longer exists, so both
    // have to be known before its row is deleted.
    EXPECT_EQ(log.value(0, 3).toString(), QStringLiteral("Usunięcie deklaracji VAT-7 utworzonej dnia:28-03-2013, id:%1").arg(correction));

    const int march = period(2013, 3);
    const qint64 ue = demo(march, 1, QStringLiteral("VAT-UE"));
    const qint64 uek = demo(march, 2, QStringLiteral("VAT-UEK"));
    const qint64 ue3 = add(42, march, 3, QStringLiteral("VAT-UE"));
    dialogs().expectMessage(kDeleteQuestion, kYes);
    // The VAT-UE family numbers its kinds together: removing number 1 moves the VAT-UEK from 2 to
    // 1 and the next VAT-UE from 3 to 2.
    EXPECT_TRUE(registerOf(Family::VatUe).remove(ue));
    EXPECT_EQ(lpOf(uek), 1);
    EXPECT_EQ(lpOf(ue3), 2);
    EXPECT_EQ(lpOf(demo(march, 1)), 1); // the VAT-7 of the same month is another group
}

// Covers two kinds of refusal, a lock mark on the declaration and a stored e-declaration document,
// and then the case where the document may be deleted.
TEST_F(DeclarationRegisterTest, ALockedDeclarationStaysAndAStoredOneFollowsItsDocument)
{
    DeclarationRegister vat7 = registerOf(Family::Vat7);
    const qint64 january = demo(period(2013, 1), 1);
    const qint64 march = demo(period(2013, 3), 1);
    // The link is read now because it sits in the declaration's row, which is gone by the time the
    // document is checked.
    const qint64 document = db().scalar(QStringLiteral("SELECT ID_DOKUMENTU_PODSTAWOWEGO FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"),
                                        {march})
                                .toLongLong();
    const struct {
        qint64 id;
        const char *message;
    } refused[] = {{january, "Nie można usunąć wybranej deklaracji ponieważ posiada ustawiony znacznik blokady."},
                   {march, "Nie można usunąć wybranej deklaracji ponieważ posiada ustawiony znacznik blokady (e-deklaracja)."}};
    for (const auto &c : refused) {
        // The question comes first and the refusal follows only after a yes, so two dialogs are
        // queued for each case.
        dialogs().expectMessage(kDeleteQuestion, kYes);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(vat7.remove(c.id));
        EXPECT_TRUE(exists(c.id));
        // A refusal must leave the child rows too, not only the header.
        EXPECT_GT(boxes(c.id), 0);
    }
    // A stored document that may go takes the declaration with it, locked or not.
    db().exec(QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET CZY_MOZNA_USUWAC = 1 WHERE ID_DOKUMENTU = ?"), {document});
    // The declaration gets a lock of its own as well, to show that a document with
    // CZY_MOZNA_USUWAC = 1 outweighs BLOKADA.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'ADM' WHERE ID_DEKLARACJE_NAG = ?"), {march});
    dialogs().expectMessage(kDeleteQuestion, kYes);
    EXPECT_TRUE(vat7.remove(march));
    EXPECT_FALSE(exists(march));
    // The stored document is deleted along with the declaration, so no document is left without
    // its declaration.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document}).toInt(), 0);
}

// A delete that cannot be logged or renumbered leaves everything as it was.
TEST_F(DeclarationRegisterTest, AFailedDeleteLeavesNothingHalfDone)
{
    const int february = period(2013, 2);
    const qint64 first = demo(february, 1);
    const qint64 correction = demo(february, 2);
    // Renaming the log table makes the log entry fail after the user has agreed, which stands for
    // a database error in the middle of the delete.
    db().exec(QStringLiteral("ALTER TABLE LOG_OPERACJI RENAME TO LOG_OPERACJI_X"));
    dialogs().expectMessage(kDeleteQuestion, kYes);
    dialogs().expectMessage(QString()); // the driver's text
    EXPECT_FALSE(registerOf(Family::Vat7).remove(first));
    db().exec(QStringLiteral("ALTER TABLE LOG_OPERACJI_X RENAME TO LOG_OPERACJI"));
    EXPECT_TRUE(exists(first));
    // All four boxes are still there and the correction is still number 2, so neither the removal
    // of child rows nor the renumbering survived the failure.
    EXPECT_EQ(boxes(first), 4);
    EXPECT_EQ(lpOf(correction), 2);
}

// A move exchanges two order numbers inside one group. At the end of a group it returns false and
// shows no message.
TEST_F(DeclarationRegisterTest, MovesSwapNeighboursOfTheGroupOnly)
{
    const int february = period(2013, 2);
    const qint64 first = demo(february, 1);
    const qint64 second = demo(february, 2);
    // This VAT-7K is alone in its group. It shares number 1 with a VAT-7 of the same month, yet
    // cannot move down because it has no neighbour of its own kind.
    const qint64 quarterly = add(17, february, 1, QStringLiteral("VAT-7K"));
    DeclarationRegister vat7 = registerOf(Family::Vat7);
    EXPECT_FALSE(vat7.moveUp(first));
    EXPECT_FALSE(vat7.moveDown(second));
    // The pair goes from 1, 2 to 2, 1, and the move down restores it. Numbers are exchanged, so no
    // duplicate or gap appears.
    EXPECT_TRUE(vat7.moveUp(second));
    EXPECT_EQ(lpOf(second), 1);
    EXPECT_EQ(lpOf(first), 2);
    EXPECT_TRUE(vat7.moveDown(second));
    EXPECT_EQ(lpOf(second), 2);
    EXPECT_EQ(lpOf(first), 1);
    EXPECT_EQ(lpOf(quarterly), 1);
    EXPECT_FALSE(vat7.moveDown(quarterly));

    const int march = period(2013, 3);
    const qint64 ue = demo(march, 1, QStringLiteral("VAT-UE"));
    const qint64 uek = demo(march, 2, QStringLiteral("VAT-UEK"));
    // VAT-UE and VAT-UEK are neighbours in one group and may swap, while the VAT-7 numbered 1 in
    // the same month stays put.
    EXPECT_TRUE(registerOf(Family::VatUe).moveUp(uek));
    EXPECT_EQ(lpOf(uek), 1);
    EXPECT_EQ(lpOf(ue), 2);
    EXPECT_EQ(lpOf(demo(march, 1)), 1);
}

// Locking needs 5_2_3 for the VAT-7 family and 5_3_3 for VAT-UE.
TEST_F(DeclarationRegisterTest, TheLockNeedsTheRightOfTheFamily)
{
    // Only the VAT-7 right is taken away. The VAT-UE lock can then succeed in the same test, which
    // shows that the family selects the right to check.
    db().exec(QStringLiteral("DELETE FROM UPRAWNIENIA_UZYTKOWNIKA WHERE KOD_UPRAWNIENIA = '5_2_3'"));
    const qint64 vat7 = demo(period(2013, 2), 1);
    const qint64 ue = demo(period(2013, 3), 1, QStringLiteral("VAT-UE"));
    // BLOKADA holds the code of the user who locked the declaration, and is empty when it is not
    // locked.
    auto blokada = [this](qint64 id) {
        return db().scalar(QStringLiteral("SELECT BLOKADA FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {id}).toString();
    };

    dialogs().expectMessage(kLockQuestion, kNo);
    EXPECT_FALSE(registerOf(Family::VatUe).lock(ue));
    dialogs().expectMessage(kLockQuestion, kYes);
    EXPECT_TRUE(registerOf(Family::VatUe).lock(ue));
    EXPECT_EQ(blokada(ue), QStringLiteral("ADM"));

    dialogs().expectMessage(kLockQuestion, kYes);
    // The missing right is reported after the question has been answered, so this message must be
    // queued second.
    dialogs().expectMessage(QStringLiteral("5_2_3"));
    EXPECT_FALSE(registerOf(Family::Vat7).lock(vat7));
    EXPECT_TRUE(blokada(vat7).isEmpty());
}

TEST_F(DeclarationRegisterTest, TheFirmsSettlementDecidesMonthsOrQuarters)
{
    // Two flags need telling apart. For VAT-7 quarterly and quarters agree here, but for VAT-UE
    // quarterly is true for both firms while quarters, which decides the list, depends on the
    // firm. The small taxpayer flag is set only for VAT-7, even though the last two rows share a
    // firm.
    const struct {
        Family family;
        int firm;
        bool quarterly;
        bool small;
        bool quarters;
        const char *exportCaption;
    } cases[] = {{Family::Vat7, server::demo::kDemoFirm, false, false, false, "e-Deklaracja"},
                 {Family::VatUe, server::demo::kDemoFirm, true, false, false, "e-Deklaracja"},
                 {Family::Vat7, server::demo::kCashMethodFirm, true, true, true, "Eksport do XML"},
                 {Family::VatUe, server::demo::kCashMethodFirm, true, false, true, "Eksport do XML"}};
    for (const auto &c : cases) {
        DeclarationRegister r = registerOf(c.family, c.firm);
        const Settlement s = r.settlement();
        EXPECT_EQ(s.quarterly, c.quarterly) << c.firm;
        EXPECT_EQ(s.smallTaxpayer, c.small) << c.firm;
        EXPECT_EQ(s.quarters, c.quarters) << c.firm;
        EXPECT_EQ(r.exportCaption(), QString::fromUtf8(c.exportCaption));
    }
    // Without these option rows the demonstration firm falls back to quarters and to the plain XML
    // export, the opposite of its VAT-UE row above.
    db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE IN (193, 306)"));
    EXPECT_TRUE(registerOf(Family::VatUe).settlement().quarters);
    EXPECT_EQ(registerOf(Family::VatUe).exportCaption(), QStringLiteral("Eksport do XML"));
}

// fillRateLists loads two equal lists into the return in hand.
TEST_F(DeclarationRegisterTest, TheRateListsLeaveOutTheFixedRates)
{
    ASSERT_TRUE(fillRateLists(db()));
    const auto &hand = kesta4::vat7::returnInHand();
    // Without this check an empty list would pass, because the loop below would compare nothing.
    EXPECT_FALSE(hand.GLO_STAWKI_Q1.entries.isEmpty());
    EXPECT_EQ(hand.GLO_STAWKI_Q1, hand.GLO_STAWKI_Q2);
    // Starting from 0 and asking for a strictly greater ID each time proves that the IDs are
    // positive, ascending and free of duplicates.
    int previous = 0;
    for (const auto &rate : hand.GLO_STAWKI_Q1.entries) {
        EXPECT_FALSE(QList<int>({1, 2, 3, 4, 10}).contains(rate.ID)) << rate.ID;
        EXPECT_GT(rate.ID, previous);
        previous = rate.ID;
    }
}

// What is not there yet is said, and nothing is loaded or reported as done.
TEST_F(DeclarationRegisterTest, OpeningAndAddingSayWhatIsNotAvailable)
{
    // A template row numbered 0 exists here, yet opening a declaration that points to it still
    // reports a missing template: 0 counts as no template.
    db().exec(QStringLiteral("INSERT INTO DEKLARACJE_WZORZEC (ID_DEKLARACJE_WZORZEC, TYP, DATA_OD, NAZWA) VALUES (0, 'VAT-7', 0, '')"));
    const qint64 noTemplate = add(0, period(2013, 5), 1, QStringLiteral("VAT-7"));
    dialogs().expectMessage(QStringLiteral("Brak wzorca deklaracji."));
    registerOf(Family::Vat7).open(noTemplate, period(2013, 5));

    // This part applies only while no VAT_UE_42 export is registered. With one present, no such
    // message is due and the block is skipped.
    if (!kesta4::exports().find(QStringLiteral("VAT_UE_42"))) {
        auto &hand = kesta4::vat7::returnInHand();
        hand.startNew(17);
        // Marks the return in hand so that the failed open can be shown to leave it alone. The
        // export has to be looked up before anything is loaded over it.
        hand.setText(QStringLiteral("1"), QStringLiteral("w ręku"));
        dialogs().expectMessage(QStringLiteral("(VAT_UE_42)"));
        registerOf(Family::VatUe).open(demo(period(2013, 3), 1, QStringLiteral("VAT-UE")), period(2013, 3));
        EXPECT_EQ(hand.text(QStringLiteral("1")), QStringLiteral("w ręku"));
    }
    if (!kesta4::exports().find(QStringLiteral("PARAM_VAT7"))) {
        dialogs().expectMessage(QStringLiteral("(PARAM_VAT7)"));
        EXPECT_EQ(registerOf(Family::Vat7).add(period(2013, 5)), 0);
    }
}

// "Dodaj" proposes a return for what the list shows: a month's in months, a
// quarter's in quarters, whatever the firm settles.
TEST_F(DeclarationRegisterTest, AddingProposesTheKindOfTheListsPeriods)
{
    auto &hand = kesta4::vat7::returnInHand();
    // For May 2013 the selected row is 4 in a list of months and 1, the second quarter, in a list
    // of quarters. The first two rows set the firm's settlement against the list, and the list
    // wins: quarters propose VAT-7D, months VAT-7.
    const struct {
        Family family;
        bool quarters;
        bool firmQuarterly;
        const char *kind;
        bool monthly;
        int period; // the row the parameters window selects
    } cases[] = {
        {Family::Vat7, true, false, "VAT-7D", false, 1},  {Family::Vat7, false, true, "VAT-7", true, 4},
        {Family::Vat7, false, false, "VAT-7", true, 4},   {Family::VatUe, true, false, "VAT-UE", false, 1},
        {Family::VatUe, false, false, "VAT-UE", true, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.family) << " " << c.quarters << " " << c.firmQuarterly);
        hand.GLO_KWARTALNY = c.firmQuarterly;
        hand.GLO_MALY_PODATNIK = false;
        // The starting values are all wrong answers, so the checks fail if the callback never
        // reads the window.
        bool checked = false;
        bool monthly = !c.monthly;
        int row = -1;
        // Must be scheduled before add(), which blocks in the modal window. The callback runs
        // inside that window's event loop, reads its state and rejects it, which lets add()
        // return.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<kesta4::vat7::ParametersWindow *>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            // kindButton may give null for a kind the window does not offer, so it is tested
            // before use.
            checked = window->kindButton(QString::fromLatin1(c.kind)) && window->kindButton(QString::fromLatin1(c.kind))->isChecked();
            monthly = c.family == Family::VatUe ? window->monthlyBox()->isChecked() : c.kind == QLatin1String("VAT-7");
            row = window->periodList()->currentRow();
            window->reject();
        });
        // A rejected parameters window yields 0, meaning no declaration was added.
        EXPECT_EQ(registerOf(c.family).add(period(2013, 5), c.quarters), 0);
        EXPECT_TRUE(checked) << c.kind;
        EXPECT_EQ(monthly, c.monthly);
        EXPECT_EQ(row, c.period);
    }
    hand.GLO_KWARTALNY = false;
}

} // namespace
