/*
 * Checks the question whether a return is computed from the ordinary VAT register or from the one
 * by the cash method. RegisterMethodQuestion prepares the texts from the period, the kind of
 * return and the register, reading the last updates from the database; RegisterMethodWindow shows
 * them and turns a button or key into a number. Deklaracja_wybor_metody joins the two and refuses
 * a register it does not know.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/RegisterMethodChoice.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kesta4::vat7;
using platform::text::Date;

namespace {

class RegisterMethodChoiceTest : public testsupport::DbTest {};

TEST_F(RegisterMethodChoiceTest, NamesTheRegisterAndItsLastUpdatesOfTheMonthsOfTheReturn)
{
    // The updates are looked up for the signed-in firm, a global, so it is set to the firm of the
    // inserted row and put back afterwards.
    const int signedIn = vessa::DANE_ID_FIRMY;
    vessa::DANE_ID_FIRMY = 1;
    db().exec(QStringLiteral("INSERT INTO VAT_AKTUALIZACJA (ID_FIRMY, TYP_REJESTRU, DATA_OKRESU, DATA, CZAS) VALUES (1, 'S', ?, ?, 0)"),
              {periodOf(2010, 5), Date::fromYmd(2010, 5, 14)});
    // The blank at the end of the kind is deliberate: the text must still read "VAT-7K." without a
    // gap before the full stop. June closes the quarter, so April, May and June are listed.
    const RegisterMethodQuestion quarter(periodOf(2010, 6), QStringLiteral("VAT-7K "), QStringLiteral("S"));
    ASSERT_TRUE(quarter.valid());
    EXPECT_EQ(quarter.cashMethodText(), QStringLiteral("Rejestr VAT sprzedaży wg metody kasowej"));
    EXPECT_EQ(quarter.ordinaryText(), QStringLiteral("Zwykły rejestr VAT sprzedaży"));
    const QStringList lines = quarter.information().split(QLatin1Char('\n'));
    // An opening line, a heading, three months and the empty piece after the last line break make
    // six.
    ASSERT_EQ(lines.size(), 6) << quarter.information().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Proszę wybrać sposób obliczenia deklaracji VAT-7K. "));
    EXPECT_EQ(lines[1], QStringLiteral("Ostatnie aktualizacje rejestru sprzedaży: "));
    EXPECT_EQ(lines[2], QStringLiteral("Kwiecień: brak aktualizacji."));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Maj: 14-05-2010"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("Czerwiec: brak aktualizacji."));
    vessa::DANE_ID_FIRMY = signedIn;

    const RegisterMethodQuestion month(periodOf(2010, 3), QStringLiteral("VAT-7"), QStringLiteral("Z"));
    EXPECT_EQ(month.information(), QStringLiteral("Proszę wybrać sposób obliczenia deklaracji VAT-7. \n"
                                                  "Ostatnia aktualizacja rejestru zakupu: \nMarzec: brak aktualizacji.\n"));
    EXPECT_EQ(month.cashMethodText(), QStringLiteral("Rejestr VAT zakupu wg metody kasowej"));
    EXPECT_EQ(month.ordinaryText(), QStringLiteral("Zwykły rejestr VAT zakupu"));
}

TEST_F(RegisterMethodChoiceTest, AnswersByButtonOrKeyAndZeroWhenClosed)
{
    const RegisterMethodQuestion question(periodOf(2013, 3), QStringLiteral("VAT-7"), QStringLiteral("Z"));
    // The answers are 1 for the cash method, 2 for the ordinary register and 0 for a window closed
    // without a choice.
    struct Case {
        const char *name;
        std::function<void(RegisterMethodWindow &)> act;
        int answer;
    } cases[] = {
        {"Ctrl+K", [](RegisterMethodWindow &w) { QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier); }, 1},
        {"Ctrl+R", [](RegisterMethodWindow &w) { QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier); }, 2},
        {"cash-method button", [](RegisterMethodWindow &w) { w.cashMethodButton()->click(); }, 1},
        {"ordinary button", [](RegisterMethodWindow &w) { w.ordinaryButton()->click(); }, 2},
        {"closed", [](RegisterMethodWindow &w) { w.reject(); }, 0},
    };
    for (const Case &c : cases) {
        RegisterMethodWindow window(question, lusor1::windowServices());
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("ZQ-Telvo: Pytanie"));
        EXPECT_EQ(window.informationText()->toPlainText(), question.information());
        c.act(window);
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_EQ(window.answer(), c.answer) << c.name;
    }
}

TEST_F(RegisterMethodChoiceTest, AnotherRegisterIsRefusedWithoutAWindow)
{
    testsupport::dialogs().expectMessage(QStringLiteral("Wystąpił błąd określenia typu rejestru VAT."));
    // Register N gives a message and 0, the same result as closing the window, so a caller sees no
    // choice made.
    EXPECT_EQ(Deklaracja_wybor_metody(periodOf(2013, 3), QStringLiteral("VAT-7"), QStringLiteral("N")), 0);
}

} // namespace
