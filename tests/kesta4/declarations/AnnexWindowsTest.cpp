/*
 * Drives the annex windows of a VAT return from opening to storing, against a test database and a
 * scripted set of dialogs. AnnexFields proposes values from the return in hand, AnnexWindow shows
 * them and takes what is typed on commit(), and the procedures found in exports() open the same
 * windows as the menu does. The tests compare three places: the window's controls, the return in
 * hand and the database. Answers to dialogs and scripts for modal windows have to be queued before
 * the call that opens them, because that call does not return until the window closes.
 */
#include "AnnexSupport.h"
#include "kesta4/vat7/EntryTestSupport.h"

#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/declarations/OrdZuAnnex.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "kesta4/declarations/VatZtAnnex.h"
#include "kesta4/declarations/VatZzAnnex.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vatue/VatUeAnnexWindow.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kesta4::declarations;
using kesta4::vat7::kAnnexZD;
using kesta4::vat7::kAnnexZT;
using kesta4::vat7::kAnnexZU;
using kesta4::vat7::kAnnexZZ;
using kesta4::vat7::returnInHand;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

class AnnexWindowsTest : public annextest::AnnexTest {
protected:
    // A return of the template and kind with its refund boxes as the computation leaves them.
    static void returnWithRefunds(int templateId, const QList<std::pair<const char *, const char *>> &boxes,
                                  const char *kind = "VAT-7")
    {
        // Template and kind go in before the boxes, since together they decide which box holds
        // which refund.
        returnInHand().GLO_ID_DEKLARACJE_WZORZEC = templateId;
        returnInHand().kind = QString::fromLatin1(kind);
        // Pairs are set in order, so a box listed twice keeps the later value. A box that setText
        // refuses stops this helper, but not the test that called it.
        for (const auto &[box, value] : boxes)
            ASSERT_TRUE(returnInHand().setText(QString::fromLatin1(box), QString::fromLatin1(value))) << box;
    }
    static QString zt(int field) { return returnInHand().annex(kAnnexZT, field); }
    static QString zz(int field) { return returnInHand().annex(kAnnexZZ, field); }
    // Puts the text in as a whole, without key presses. A control that is neither kind of edit, or
    // null, is passed over without a failure, so a wrong field number shows only in a later check.
    static void type(QWidget *control, const QString &text)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(text);
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(control))
            edit->setPlainText(text);
    }

    // A December period that the tests pass to windows and menu procedures even when the return in
    // hand is of another month or quarter.
    const int period = platform::text::Date::fromYmd(2013, 12, 2);
};

TEST_F(AnnexWindowsTest, TheSpeedUpRequestTakesTheRefundBoxesOfItsTemplate)
{
    // The later templates keep the 25- and 60-day refunds three boxes further
    // down; a VAT-7K has a VAT-7's boxes; amounts go in whole złoty.
    const struct {
        // Boxes of the other template are filled as well where they could be mixed up: template 14
        // must take 300 and 1200 from 59 and 60, not the 7 and 8 in 62 and 63. In the last row
        // 250.40 becomes 250 and 99.50 becomes 100, which adds up to 350. Without refunds the two
        // parts stay empty and the sum is 0.
        int templateId;
        const char *kind;
        QList<std::pair<const char *, const char *>> boxes;
        const char *in60, *in25, *sum;
    } cases[] = {
        {14, "VAT-7", {{"59", "300"}, {"60", "1200"}, {"62", "7"}, {"63", "8"}}, "1200", "300", "1500"},
        {17, "VAT-7", {{"59", "300"}, {"60", "1200"}, {"62", "250"}, {"63", "1234567"}}, "1234567", "250", "1234817"},
        {16, "VAT-7D", {{"65", "1"}, {"66", "2"}, {"68", "40"}, {"69", "60"}}, "60", "40", "100"},
        {14, "VAT-7D", {{"65", "11"}, {"66", "22"}}, "22", "11", "33"},
        {17, "VAT-7", {}, "", "", "0"},
        {15, "VAT-7K", {{"62", "250.40"}, {"63", "99.50"}}, "100", "250", "350"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        // Opening keeps a refund that is already there, so the amounts of the previous case must
        // go before the next one is proposed.
        returnInHand().clearValues();
        returnWithRefunds(c.templateId, c.boxes, c.kind);
        AnnexFields logic(vatZtSpec(), period);
        logic.open();
        EXPECT_EQ(zt(9), QString::fromLatin1(c.in60));
        EXPECT_EQ(zt(10), QString::fromLatin1(c.in25));
        EXPECT_EQ(zt(8), QString::fromLatin1(c.sum));
    }
}

// The window names its own form; the form's two NIP boxes are 1 and 2.
TEST_F(AnnexWindowsTest, TheOrdZuWindowNamesItsFormAndNumbersItsNipBoxes)
{
    returnWithRefunds(17, {});
    AnnexFields logic(ordZuSpec(), period);
    AnnexWindow window(logic, kesta4::windowServices());
    // The helper sets no period on the return, so the title ends with the form's name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ORD-ZU do VAT-7(13)"));
    QStringList nipCaptions;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("Numer Identyfikacji Podatkowej")))
            nipCaptions << label->text();
    // The order in which findChildren returns the labels is not what is tested; sorting makes the
    // comparison independent of it.
    nipCaptions.sort();
    EXPECT_EQ(nipCaptions, (QStringList{QStringLiteral("1. Numer Identyfikacji Podatkowej podmiotu 1"),
                                        QStringLiteral("2. Numer Identyfikacji Podatkowej podmiotu 2")}));
}

TEST_F(AnnexWindowsTest, OpeningKeepsATypedRefundAndRefreshReplacesItWithTheTaxpayer)
{
    returnWithRefunds(17, {{"62", "250"}, {"63", "750"}});
    // An amount already in box 8 counts as typed. The window then proposes none of the refund
    // amounts, which is why box 9 is expected to be empty although the return has both refunds.
    returnInHand().setAnnex(kAnnexZT, 8, QStringLiteral("999"));
    returnInHand().setAnnex(kAnnexZT, 11, QStringLiteral("bez zmian"));
    AnnexFields logic(vatZtSpec(), period);
    AnnexWindow window(logic, kesta4::windowServices());
    EXPECT_EQ(zt(8), QStringLiteral("999"));
    EXPECT_TRUE(zt(9).isEmpty());
    EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(8))->text(), QStringLiteral("999"));

    // Refresh takes the taxpayer's data and the refunds anew: 250 + 750 replaces the 999 in box 8
    // by 1000. The justification in box 11 is the user's own text and stays.
    window.refreshClicked();
    // The demonstration firm is run by a natural person.
    EXPECT_EQ(zt(1), QStringLiteral("1234563218"));
    EXPECT_EQ(zt(4), QStringLiteral("KOWALSKI"));
    EXPECT_EQ(zt(5), QStringLiteral("JAN"));
    EXPECT_EQ(zt(6), QStringLiteral("07-05-1970"));
    EXPECT_EQ(zt(7), QStringLiteral("70050712347"));
    EXPECT_EQ(zt(8), QStringLiteral("1000"));
    EXPECT_EQ(zt(11), QStringLiteral("bez zmian"));
    // The annex holds bare digits, while the control shows them in groups of three.
    EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(8))->text(), QStringLiteral("1 000"));
}

TEST_F(AnnexWindowsTest, APersonWithoutSurnameIsRefreshedAsAFirm)
{
    kesta4::TaxpayerBlock block;
    block.GLO_PODATNIK_RODZAJ = 2;
    block.GLO_PODATNIK_NAZWA_PELNA = QStringLiteral("Alfa");
    block.GLO_PODATNIK_NAZWA_SKROCONA = QStringLiteral("A");
    block.GLO_PODATNIK_REGON = QStringLiteral("012345675");
    block.GLO_PODATNIK_DATA_UR = QStringLiteral("01-01-1970");
    kesta4::taxpayer() = block;
    // With no surname in the block the identity is that of a firm: full name, short name, an empty
    // place for the birth date even though the block has one, and the REGON.
    EXPECT_EQ(taxpayerIdentity(), (QStringList{QStringLiteral("Alfa"), QStringLiteral("A"), QString(), QStringLiteral("012345675")}));
    // The taxpayer block is shared by the whole program. The check above is an EXPECT, so this
    // line also runs when it fails.
    kesta4::taxpayer() = {};
}

TEST_F(AnnexWindowsTest, LongTextsTakeQuotesAndTextsOverTheirLimitAreRefusedWhole)
{
    AnnexFields logic(vatZtSpec(), period);
    AnnexWindow window(logic, kesta4::windowServices());
    type(window.control(4), QStringLiteral("Firma 'Alfa'"));
    type(window.control(11), QStringLiteral("Zwrot 'pilny'"));
    type(window.control(8), QStringLiteral("12 500"));
    ASSERT_TRUE(window.commit());
    EXPECT_EQ(zt(4), QStringLiteral("Firma 'Alfa'"));
    // In the long text apostrophes become double quotes; the one-line box 4 above keeps them as
    // typed.
    EXPECT_EQ(zt(11), QStringLiteral("Zwrot \"pilny\""));
    // The space that groups the digits is dropped on commit.
    EXPECT_EQ(zt(8), QStringLiteral("12500"));

    // 3000 characters is the longest text box 11 takes; the same text with one more character is
    // in the list of refused ones.
    const QString whole(3000, QLatin1Char('x'));
    type(window.control(11), whole);
    ASSERT_TRUE(window.commit());
    EXPECT_EQ(zt(11), whole);

    const struct {
        int field;
        QString typed;
        const char *told;
    } refused[] = {
        {11, whole + QLatin1Char('y'), "11. Uzasadnienie wniosku"},
        {6, QString(21, QLatin1Char('1')), "6. Data urodzenia"},
        {9, QStringLiteral("12,50"), "9. Kwota zwrotu w terminie 60 dni"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.told);
        const QString before = zt(r.field);
        type(window.control(r.field), r.typed);
        dialogs().expectMessage(QString::fromUtf8(r.told));
        EXPECT_FALSE(window.commit());
        // A refused text is not cut to fit: the annex keeps the value it had.
        EXPECT_EQ(zt(r.field), before);
        // The former text goes back into the control, so the next commit can fail only on its own
        // field.
        type(window.control(r.field), before);
    }
}

TEST_F(AnnexWindowsTest, TheRefundRequestOffersItsReasonsAndPresetsTheRefundToTheAccount)
{
    const struct {
        bool newer;
        int templateId;
        const char *kind;
        const char *box;
        int lastLength;
    } cases[] = {{false, 14, "VAT-7", "58", 146}, {true, 17, "VAT-7", "61", 286}, {true, 16, "VAT-7D", "67", 286},
                 {false, 14, "VAT-7D", "64", 146}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        returnInHand().clearValues();
        // Box 58 holds 111 as a decoy for the cases that read another box. In the first case 58 is
        // the box itself, and the second pair overwrites the 111 with 4321.
        returnWithRefunds(c.templateId, {{"58", "111"}, {c.box, "4321"}}, c.kind);
        AnnexFields logic(vatZzSpec(c.newer), period);
        AnnexWindow window(logic, kesta4::windowServices());
        EXPECT_EQ(window.procedureName(), c.newer ? QStringLiteral("VAT_ZZ_16") : QStringLiteral("VAT_ZZ"));
        EXPECT_EQ(returnInHand().annex(kAnnexZZ, 9), QStringLiteral("4321"));
        ASSERT_EQ(window.reasonList()->count(), 5);
        type(window.control(8), QStringLiteral("wpisany powód"));
        // The signal is emitted directly, as a user's pick would do; Qt does not send it for an
        // index set from code. The picked reason replaces the one typed above.
        window.reasonList()->activated(4);
        EXPECT_EQ(returnInHand().annex(kAnnexZZ, 8).size(), c.lastLength);
        EXPECT_EQ(returnInHand().annex(kAnnexZZ, 8), vatZzReasons(c.newer).last());
        // The list shows at most 255 characters of a reason, while the annex gets it whole: 286
        // characters for the last of the newer ones.
        EXPECT_LE(window.reasonList()->itemText(4).size(), 255);
        ASSERT_TRUE(window.commit());
        // Checked again after commit(), which reads the reason back from its control and must not
        // shorten it.
        EXPECT_EQ(returnInHand().annex(kAnnexZZ, 8).size(), c.lastLength);
    }
}

// A field's check never keeps the window open: the refund is proposed in
// whole złoty, a field shown as it stands is not checked again, and closing
// with a field typed and not taken asks whether to keep it: "Tak" checks it
// (refused, the window stays), "Anuluj" goes back, "Nie" closes without it.
TEST_F(AnnexWindowsTest, AFieldCheckNeverKeepsTheWindowOpen)
{
    returnWithRefunds(17, {{"61", "1234.40"}});
    // Opens a fresh window over the same return, lets the caller act in it, then presses Escape
    // and tells whether the window closed. Any question scripted by the caller and still
    // unanswered fails the check on pending dialogs.
    const auto closedByEsc = [this](const std::function<void(AnnexWindow &)> &before) {
        AnnexFields logic(vatZzSpec(true), period);
        AnnexWindow window(logic, kesta4::windowServices());
        // Without being shown, the window would count as hidden from the start and the result
        // would be true whatever Escape did.
        window.setVisible(true);
        before(window);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        return !window.isVisible();
    };
    // No message is scripted: an amount that was only proposed is no change to ask about. The
    // 1234.40 of box 61 is proposed as 1234.
    EXPECT_TRUE(closedByEsc([](AnnexWindow &) {}));
    EXPECT_EQ(zz(9), QStringLiteral("1234"));

    const QString question = QStringLiteral("Czy zachować zmiany w załączniku VAT-ZZ?");
    EXPECT_TRUE(closedByEsc([&question](AnnexWindow &window) {
        type(window.control(9), QStringLiteral("12,50"));
        // The answers are numbered as the buttons stand: 1 is "Tak", 2 is "Nie" and 3 is "Anuluj".
        // After "Tak" the refused amount brings a second message, so two are queued for one key
        // press.
        dialogs().expectMessage(question, 1);
        dialogs().expectMessage(QStringLiteral("Pole „9. Wnioskowana kwota zwrotu” musi zawierać kwotę w pełnych złotych."));
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(window.isVisible());
        dialogs().expectMessage(question, 3);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(qobject_cast<QLineEdit *>(window.control(9))->text(), QStringLiteral("12,50"));
        // This answer is for the Escape that closedByEsc presses once the callback has returned.
        dialogs().expectMessage(question, 2);
    }));
    // The 12,50 was dropped with "Nie", so the amount from the first opening is still there.
    EXPECT_EQ(zz(9), QStringLiteral("1234"));

    // An amount stored before that is no whole one stays as it is.
    returnInHand().setAnnex(kAnnexZZ, 9, QStringLiteral("12.5"));
    EXPECT_TRUE(closedByEsc([](AnnexWindow &) {}));
    EXPECT_EQ(zz(9), QStringLiteral("12.5"));
}

// From the menu (which names the kind "VAT-7") an annex opens only over a
// return it goes with and proposes only that return's own amounts: from a
// VAT-7D its refund box, never its tax to pay. An annex or its print of
// other templates refuses the return, naming both.
TEST_F(AnnexWindowsTest, TheMenuOpensAnAnnexOnlyOverAReturnItGoesWith)
{
    const auto call = [this](const char *procedure) {
        const auto *entry = kesta4::exports().find(QString::fromLatin1(procedure));
        ASSERT_TRUE(entry) << procedure;
        // Passes "VAT-7" whatever return is in hand, so the checks below show that the return
        // decides, not the argument.
        entry->call({QString::number(period), QStringLiteral("VAT-7")});
    };
    const struct {
        const char *refund; // box 67, the VAT-7D's refund to the account
        const char *proposed;
    } cases[] = {{"", ""}, {"700", "700"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refund);
        returnInHand().clearValues();
        // Box 61 is where a VAT-7 of this template has its refund. The 5598 in it would appear in
        // box 9 if the window went by the kind in the arguments.
        returnWithRefunds(17, {{"61", "5598"}, {"67", c.refund}}, "VAT-7D");
        // Starts as a text the window cannot propose: if the window did not open, an empty string
        // here would pass for an empty proposal.
        QString shown = QStringLiteral("?");
        const auto script = entrytest::whenOpen<AnnexWindow>([&shown](AnnexWindow &window) {
            shown = qobject_cast<QLineEdit *>(window.control(9))->text();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        call("VAT_ZZ_16");
        EXPECT_EQ(shown, QString::fromLatin1(c.proposed));
        EXPECT_EQ(zz(9), QString::fromLatin1(c.proposed));
    }

    const QString inHand = QStringLiteral("W pamięci programu jest deklaracja VAT-7D(4) (wzór 17), a ");
    const struct {
        const char *procedure;
        const char *told;
    } refused[] = {
        {"VAT_ZZ", "załącznik VAT-ZZ dotyczy deklaracji VAT-7(10), VAT-7K(4), VAT-7D(1), VAT-7(11), VAT-7K(5) lub VAT-7D(2) "
                   "(wzory 14 i 15)."},
    };
    entrytest::NoWindowExpected none;
    for (const auto &r : refused) {
        dialogs().expectMessage(inHand + QString::fromUtf8(r.told));
        call(r.procedure);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    // The VAT-UE return goes with none of the four procedures below. Only the start of the message
    // is given, as the rest differs with the annex.
    returnInHand().startNew(42, QStringLiteral("VAT-UE"));
    for (const char *procedure : {"VAT_ZT", "ORD_ZU", "VAT_ZD", "PRN_VAT_ZZ"}) {
        SCOPED_TRACE(procedure);
        dialogs().expectMessage(QStringLiteral("W pamięci programu jest deklaracja VAT-UE(2) (wzór 42), a "));
        call(procedure);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
}

// From the menu each annex is the one of the stored return in hand: closing
// with a field typed asks as the return's windows ask; "Nie" leaves the return
// and its store as they were, "Tak" stores the return with the annex, and with
// the refund the window proposed.
TEST_F(AnnexWindowsTest, FromTheMenuAnAnnexOfTheStoredReturnAsksAndStoresWhatItTakes)
{
    entrytest::OrdinaryRegisters ordinary;
    const int march = kesta4::vat7::periodOf(2013, 3);
    entrytest::makeAndSaveVat7(db(), march);
    // A refund to the account in 25 days, stored: the speed-up request proposes it.
    returnInHand().setText(QStringLiteral("62"), QStringLiteral("250"));
    EXPECT_EQ(kesta4::exports().find(QStringLiteral("ZAPISZ_VAT7_17"))->call({QString::number(march), QStringLiteral("VAT-7")}),
              QString());
    // Compared at the end of each round: storing an annex must keep to this return and not make
    // another.
    const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
    // Reads one annex field straight from its table, past the return in hand. A field without a
    // row gives an empty string, the same as annex() is expected to give for it.
    const auto stored = [&](const QString &annex, int field) {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ? AND TYP = ? "
                                          "AND NR_POLA = ?"),
                           {id, annex, QString::number(field)})
            .toString()
            .trimmed();
    };
    const struct {
        const char *procedure;
        QString annex;
        int field; // typed into
        const char *typed;
        int proposedField; // 0: the window proposes nothing
        const char *proposed;
    } cases[] = {
        {"VAT_ZT", kAnnexZT, 11, "Zakup środków trwałych", 10, "250"},
        {"VAT_ZZ_16", kAnnexZZ, 10, "Zwrot na rachunek", 0, nullptr},
        {"ORD_ZU", kAnnexZU, 13, "Błąd w kwocie", 0, nullptr},
    };
    for (const auto &c : cases) {
        // "Nie" comes first, while the store does not hold the typed text yet. After a "Tak" the
        // old and the new text would be equal, and a "Nie" that stored by mistake would go unseen.
        for (int answer : {2, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.procedure)).arg(answer).toStdString());
            const QString before = stored(c.annex, c.field);
            const QString proposalBefore = c.proposedField ? stored(c.annex, c.proposedField) : QString();
            const QString question = QStringLiteral("Czy zachować zmiany w załączniku %1?").arg(c.annex);
            QString proposed;
            {
                const auto script = entrytest::whenOpen<AnnexWindow>([&](AnnexWindow &window) {
                    if (c.proposedField)
                        proposed = qobject_cast<QLineEdit *>(window.control(c.proposedField))->text();
                    type(window.control(c.field), QString::fromUtf8(c.typed));
                    // Each round first tries the close button with "Anuluj", which must leave the
                    // window open, and then Escape with the answer under test.
                    dialogs().expectMessage(question, 3);
                    window.closeButton()->click();
                    EXPECT_TRUE(window.isVisible());
                    dialogs().expectMessage(question, answer);
                    QTest::keyClick(&window, Qt::Key_Escape);
                });
                // The period given is December's although the return is of March; the annex still
                // belongs to the return in hand.
                kesta4::exports().find(QString::fromLatin1(c.procedure))->call({QString::number(period), QStringLiteral("VAT-7")});
            }
            EXPECT_EQ(dialogs().pendingCount(), 0);
            const QString expected = answer == 1 ? QString::fromUtf8(c.typed) : before;
            EXPECT_EQ(returnInHand().annex(c.annex, c.field), expected);
            EXPECT_EQ(stored(c.annex, c.field), expected);
            if (c.proposedField) {
                EXPECT_EQ(proposed, QString::fromUtf8(c.proposed));
                // The proposed amount shares the fate of the typed text: "Tak" stores the 250,
                // "Nie" takes it back out of the return in hand as well.
                const QString expectedProposal = answer == 1 ? QString::fromUtf8(c.proposed) : proposalBefore;
                EXPECT_EQ(returnInHand().annex(c.annex, c.proposedField), expectedProposal);
                EXPECT_EQ(stored(c.annex, c.proposedField), expectedProposal);
            }
            EXPECT_EQ(returnInHand().GLO_ID_DEKLARACJE_NAG, id);
        }
    }
}

// The returns an annex from the menu goes with, each stored for its period.
struct StoredReturn {
    QString kind;
    int period;
};
std::vector<StoredReturn> storedReturns()
{
    return {
        {QStringLiteral("VAT-7"), kesta4::vat7::periodOf(2013, 3)},
        {QStringLiteral("VAT-7K"), kesta4::vat7::quarterPeriod(2013, 1)},
        {QStringLiteral("VAT-7D"), kesta4::vat7::quarterPeriod(2013, 1)},
    };
}

// An annex from the menu over a stored VAT-7, VAT-7K or VAT-7D stores that
// return as stored with the annex's changes and nothing else: box 20 typed in
// the return's window and dropped there with "Nie", or left in the return in
// hand unstored, does not reach the store with the annex.
TEST_F(AnnexWindowsTest, FromTheMenuAnAnnexStoresTheStoredReturnWithItsOwnChangesOnly)
{
    using kesta4::vat7::DeclarationEntryWindow;
    entrytest::OrdinaryRegisters ordinary;
    // The return's window from the register, box 20 typed over and left with
    // Tab, closed with the answer given (0: it asks nothing).
    const auto openFromTheRegister = [this](qint64 id, int period, const QString &typed20, int answer) {
        // Set by the script, so that a window that failed to open is not taken for one that closed
        // without asking.
        bool opened = false;
        const auto script = entrytest::whenOpen<DeclarationEntryWindow>([&](DeclarationEntryWindow &window) {
            opened = true;
            entrytest::typeOverAndLeave(window, QStringLiteral("20"), typed20);
            if (answer)
                dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), answer);
            // Box 20 counts in the sales total: the save names that change and stores it after "Tak".
            if (answer == 1)
                dialogs().expectMessage(entrytest::kSettlementQuestion, 1);
            window.cancelClicked();
        });
        DeclarationRegister(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 77).open(id, period);
        EXPECT_TRUE(opened);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    };
    const struct {
        const char *procedure;
        QString annex;
        int field; // typed into; VAT-ZD: its row
        const char *typed;
    } annexes[] = {
        {"ORD_ZU", kAnnexZU, 13, "Błąd w kwocie"},
        {"VAT_ZT", kAnnexZT, 11, "Zakup środków trwałych"},
        {"VAT_ZZ_16", kAnnexZZ, 10, "Zwrot na rachunek"},
        {"VAT_ZD", kAnnexZD, 10001, "Dłużnik Handel Sp. z o.o."},
    };
    for (const auto &r : storedReturns()) {
        SCOPED_TRACE(r.kind.toStdString());
        entrytest::makeAndSaveVat7(db(), r.period, r.kind);
        const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
        // The demonstration firm's March already has 500 there.
        openFromTheRegister(id, r.period, QStringLiteral("500"), returnInHand().amount(QStringLiteral("20")) == Decimal(500) ? 0 : 1);
        // Reads the return from the database into an emptied copy that carries only its id, so the
        // comparison does not lean on values still in hand.
        const auto fromTheStore = [&] {
            kesta4::vat7::ReturnInHand read = returnInHand().emptied();
            read.GLO_ID_DEKLARACJE_NAG = id;
            EXPECT_TRUE(kesta4::vat7::loadReturn(db(), read, *kesta4::vat7::layoutOfTemplate(17)).loaded);
            return read;
        };
        // The rounds below tell a stored 500 from an unstored 777, so without this start they
        // would prove nothing.
        ASSERT_EQ(fromTheStore().amount(QStringLiteral("20")), Decimal(500));
        for (const auto &a : annexes) {
            // The 777 is tried in both ways: dropped with "Nie" in the return's own window, and
            // then put straight into the return in hand without saving.
            for (const bool inTheWindow : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, 777 %2").arg(QLatin1String(a.procedure), inTheWindow ? QStringLiteral("dropped with Nie")
                                                                                                      : QStringLiteral("left in hand"))
                                 .toStdString());
                if (inTheWindow) {
                    openFromTheRegister(id, r.period, QStringLiteral("777"), 2);
                    EXPECT_EQ(returnInHand().amount(QStringLiteral("20")), Decimal(500));
                } else {
                    returnInHand().setText(QStringLiteral("20"), QStringLiteral("777"));
                }
                // The second round types a different text, because the first one is already stored
                // and typing it again would be no change to ask about.
                const QString typed = QString::fromUtf8(a.typed) + (inTheWindow ? QString() : QStringLiteral(" 2"));
                const QString question = QStringLiteral("Czy zachować zmiany w załączniku %1?").arg(a.annex);
                {
                    // Waits for the common base class, as VAT-ZD has a window of its own while the
                    // other three share AnnexWindow.
                    const auto script = entrytest::whenOpen<platform::ui::RecordForm>([&](platform::ui::RecordForm &form) {
                        if (auto *zd = qobject_cast<VatZdWindow *>(&form)) {
                            zd->setPage(2);
                            // Queued before the click: addClicked() opens a modal editor, and the
                            // queued answer runs inside that editor's event loop.
                            annextest::answerVatZdRowEditor();
                            zd->addClicked();
                        } else if (auto *annex = qobject_cast<AnnexWindow *>(&form)) {
                            type(annex->control(a.field), typed);
                        }
                        dialogs().expectMessage(question, 1);
                        QTest::keyClick(&form, Qt::Key_Escape);
                    });
                    kesta4::exports().find(QString::fromLatin1(a.procedure))->call({QString::number(r.period), r.kind});
                }
                EXPECT_EQ(dialogs().pendingCount(), 0);
                const kesta4::vat7::ReturnInHand stored = fromTheStore();
                EXPECT_EQ(stored.amount(QStringLiteral("20")), Decimal(500));
                // Both rounds add a row to VAT-ZD, so it holds one after the first and two after
                // the second. The other annexes hold the text typed last.
                if (a.annex == kAnnexZD)
                    EXPECT_EQ(stored.GVZDQ.size(), inTheWindow ? 1 : 2);
                else
                    EXPECT_EQ(stored.annex(a.annex, a.field), typed);
                // The return in hand is the stored one, with what was left in it unstored.
                EXPECT_EQ(returnInHand().amount(QStringLiteral("20")), Decimal(inTheWindow ? 500 : 777));
                ASSERT_TRUE(returnInHand().stored());
                EXPECT_TRUE(returnInHand().stored()->holdsSameAs(stored));
                // Puts box 20 back to the stored amount, which shows it was the sole difference
                // and gives the next annex a return equal to its store.
                returnInHand().setText(QStringLiteral("20"), QStringLiteral("500"));
                EXPECT_TRUE(returnInHand().holdsSameAs(stored));
            }
        }
    }
}

// An annex opened from the menu over a stored return and closed at once asks
// nothing and stores nothing, whatever it proposed on opening: the return in
// hand is the stored one again.
TEST_F(AnnexWindowsTest, FromTheMenuAnAnnexClosedAtOnceAsksAndStoresNothing)
{
    entrytest::OrdinaryRegisters ordinary;
    for (const auto &r : storedReturns()) {
        entrytest::makeAndSaveVat7(db(), r.period, r.kind);
        const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
        // A snapshot of the return's boxes and annexes in a fixed row order, with the number of
        // log entries about it. The count reveals an operation that was logged but left the rows
        // as they were.
        const auto store = [&] {
            QStringList rows;
            for (const char *table : {"DEKLARACJE_POZ", "DEKLARACJE_ZALACZNIK"}) {
                const QString sql = QStringLiteral("SELECT * FROM %1 WHERE ID_DEKLARACJE_NAG = ? ORDER BY 1, 2, 3, 4").arg(QLatin1String(table));
                for (const QVariantList &row : db().select(sql, {id}).rows)
                    rows << QVariant(row).toStringList().join(QLatin1Char('|'));
            }
            rows << db().scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_OPERACJI WHERE ID_OBIEKTU = ?"), {id}).toString();
            return rows;
        };
        const QStringList before = store();
        // A copy taken before the windows open, to compare with the return in hand after each of
        // them closes.
        const kesta4::vat7::ReturnInHand hand = returnInHand();
        for (const char *procedure : {"ORD_ZU", "VAT_ZT", "VAT_ZZ_16", "VAT_ZD"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(r.kind, QLatin1String(procedure)).toStdString());
            // No message is scripted here; the number of dialogs shown must be the same after the
            // window has closed.
            const qsizetype shown = dialogs().shown().size();
            bool opened = false;
            {
                const auto script = entrytest::whenOpen<platform::ui::RecordForm>([&](platform::ui::RecordForm &form) {
                    opened = true;
                    QTest::keyClick(&form, Qt::Key_Escape);
                });
                kesta4::exports().find(QString::fromLatin1(procedure))->call({QString::number(r.period), r.kind});
            }
            // If the window did not open, nothing would be asked or stored and the checks below
            // would pass for the wrong reason.
            EXPECT_TRUE(opened);
            EXPECT_EQ(dialogs().shown().size(), shown);
            EXPECT_EQ(store(), before);
            EXPECT_TRUE(returnInHand().holdsSameAs(hand));
            EXPECT_TRUE(returnInHand().asStored());
        }
    }
}

// Every annex window and annex print opened over a return is titled after
// the return's form and period, as its PDF is named.
TEST_F(AnnexWindowsTest, AnAnnexWindowOrPrintIsTitledAfterTheReturnItIsOpenedOver)
{
    const struct {
        const char *procedure;
        // Empty arguments stand for the December period and "VAT-7". The expected titles name
        // another period, and often another kind, so they can come only from the return in hand.
        QStringList arguments;
        int templateId;
        const char *kind;
        int period;
        const char *title;
    } cases[] = {
        {"VAT_ZT", {}, 17, "VAT-7D", kesta4::vat7::quarterPeriod(2013, 3), "VAT-ZT do VAT-7D(4) 3 kwartał 2013"},
        {"VAT_ZZ_16", {}, 17, "VAT-7D", kesta4::vat7::quarterPeriod(2013, 3), "VAT-ZZ do VAT-7D(4) 3 kwartał 2013"},
        {"VAT_ZZ", {}, 14, "VAT-7K", kesta4::vat7::quarterPeriod(2009, 2), "VAT-ZZ do VAT-7K(4) 2 kwartał 2009"},
        {"ORD_ZU", {}, 17, "VAT-7", kesta4::vat7::periodOf(2013, 3), "ORD-ZU do VAT-7(13) 03.2013"},
        {"VAT_ZD", {}, 17, "VAT-7D", kesta4::vat7::quarterPeriod(2013, 3), "Zawiadomienie VAT-ZD do VAT-7D(4) 3 kwartał 2013"},
        {"VAT_UE_ABC_42", {QStringLiteral("B"), QStringLiteral("1")}, 42, "VAT-UE", kesta4::vat7::periodOf(2013, 5),
         "Załącznik VAT-UE/B do VAT-UE(2) 05.2013"},
        {"PRN_VAT_ZZ", {}, 17, "VAT-7D", kesta4::vat7::quarterPeriod(2013, 3), "Wniosek VAT-ZZ (5) do VAT-7D(4) 3 kwartał 2013"},
        {"PRN_ORD_ZU", {}, 17, "VAT-7", kesta4::vat7::periodOf(2013, 3), "Uzasadnienie przyczyn korekty ORD-ZU (2) do VAT-7(13) 03.2013"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        returnInHand().startNew(c.templateId, QString::fromLatin1(c.kind), c.period);
        if (c.templateId == 42)
            returnInHand().setText(QStringLiteral("4"), QStringLiteral("05"));
        QString title;
        // Waits for the general window class, because the cases open annex windows of different
        // classes. The title is read before Escape closes the window.
        const auto script = entrytest::whenOpen<platform::ui::Window>([&title](platform::ui::Window &window) {
            title = window.windowTitle();
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        const bool print = QByteArray(c.procedure).startsWith("PRN_");
        // A print shows a preview instead of an annex window. It is declined, so nothing is
        // printed, and the title is taken from the recorded preview below.
        if (print)
            dialogs().expectPreview(false);
        const QStringList arguments = c.arguments.isEmpty() ? QStringList{QString::number(period), QStringLiteral("VAT-7")} : c.arguments;
        kesta4::exports().find(QString::fromLatin1(c.procedure))->call(arguments);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        if (print)
            title = dialogs().shown().last().preview.title;
        EXPECT_EQ(title, QString::fromUtf8(c.title));
    }
}

TEST_F(AnnexWindowsTest, TheCorrectionJustificationRefreshesEntityOneOnly)
{
    // Boxes 2 and 9 belong to the second entity, which the taxpayer's data must not touch. Box 5
    // is the first entity's name and holds an old value that opening leaves alone and refresh
    // replaces.
    returnInHand().setAnnex(kAnnexZU, 2, QStringLiteral("5260001246"));
    returnInHand().setAnnex(kAnnexZU, 9, QStringLiteral("Beta"));
    returnInHand().setAnnex(kAnnexZU, 5, QStringLiteral("stara nazwa"));
    AnnexFields logic(ordZuSpec(), period);
    AnnexWindow window(logic, kesta4::windowServices());
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 5), QStringLiteral("stara nazwa"));
    type(window.control(13), QStringLiteral("Błąd w 'kwocie'"));
    window.refreshClicked();
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 1), QStringLiteral("1234563218"));
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 5), QStringLiteral("KOWALSKI"));
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 8), QStringLiteral("70050712347"));
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 2), QStringLiteral("5260001246"));
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 9), QStringLiteral("Beta"));
    // There was no commit() in this test: refresh takes the text typed into the window first, with
    // its apostrophes turned into double quotes, and does not lose it.
    EXPECT_EQ(returnInHand().annex(kAnnexZU, 13), QStringLiteral("Błąd w \"kwocie\""));
}

TEST_F(AnnexWindowsTest, PrintGoesThroughTheParametersAndADeclinedDialogPrintsNothing)
{
    returnWithRefunds(17, {{"62", "1234567"}});
    AnnexFields logic(vatZtSpec(), period);
    AnnexWindow window(logic, kesta4::windowServices());
    const QString file = path(QStringLiteral("vat-zt.pdf"));
    // Queued before the click, because the parameters dialog is modal and printClicked() returns
    // only after it closes. This time it is closed without being accepted, and no file name is
    // scripted as none should be asked for.
    annextest::answerPrintParameters(false);
    window.printClicked();
    EXPECT_FALSE(QFile::exists(file));

    type(window.control(11), QStringLiteral("Uzasadnienie"));
    // Two dialogs follow each other now: the parameters are accepted with a PDF as the target,
    // then the file is asked for.
    annextest::answerPrintParameters(true);
    dialogs().expectFile(file);
    window.printClicked();
    const auto pages = testsupport::readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    // The sum comes from the 1234567 in box 62, proposed on opening and printed in groups of
    // three.
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral("1 234 567"))) << pages[0].text().toStdString();
    // The justification was typed and not committed by the test, so printing has to take the
    // window's fields before it builds the page.
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral("Uzasadnienie")));
}

} // namespace
