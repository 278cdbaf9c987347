/*
 * Exercises the VAT-ZD annex at three levels: the list of rows with its window, the editor of one
 * row, and the way from the menu to the database and back. Most tests put rows into the return in
 * hand, open the row logic or the window over them, and read the annex fields back from that
 * return through zd(). A message must be announced to dialogs() before the step that raises it,
 * and the row editor is mostly replaced by the fixture's queue of answers. Where a real modal
 * window opens, its script is scheduled beforehand, because the opening call returns only after
 * the window closes.
 */
#include "AnnexSupport.h"
#include "kesta4/vat7/EntryTestSupport.h"

#include "support/Fixtures.h"
#include "support/PolishLocale.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "kesta4/declarations/VatZdRowEditor.h"
#include "product/MarkingPicker.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kesta4::declarations;
using kesta4::vat7::kAnnexZD;
using kesta4::vat7::returnInHand;
using kesta4::vat7::VatZdEntry;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

// The button the user presses to leave the window.
void clickClose(VatZdWindow &window)
{
    // The button is found by its caption, so a renamed button ends in the failure below. The first
    // match is clicked and the search stops.
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Zamknij"))
            return button->click();
    ADD_FAILURE() << "no button Zamknij";
}

// Builds a row with every field filled and most of them derived from lp, so that rows can be told
// apart. For lp 3 the document is FV/3/2013, dated 4 January 2013 and due 4 February 2013.
VatZdEntry entry(int lp, const char *name, const char *base, const char *tax = "23.00")
{
    VatZdEntry e;
    e.LP = lp;
    e.NAZWA_PODATNIKA = QString::fromUtf8(name);
    e.NIP = QStringLiteral("5260001246");
    e.NR_DOK = QStringLiteral("FV/%1/2013").arg(lp);
    // The day stays between 1 and 28 for any lp from zero up, so the date exists in February as
    // well: lp 12 gives 13, lp 28 gives 1 and lp 99 gives 16.
    e.DATA_DOK = Date::fromYmd(2013, 1, lp % 28 + 1);
    e.TERMIN_PLATNOSCI = Date::fromYmd(2013, 2, lp % 28 + 1);
    e.KWOTA_KOREKTY_PODSTAWY = Decimal::fromText(QString::fromLatin1(base));
    e.KWOTA_KOREKTY_PODATKU = Decimal::fromText(QString::fromLatin1(tax));
    return e;
}

// Replaces the row editor by a script: answers is used up from the front, while requests and seen
// record what the row logic asked for. Tests read them after the click that should have called the
// editor.
class VatZdAnnexTest : public annextest::AnnexTest {
protected:
    // The marking answer is set outside the fixture, and the settlement test gives it a lambda
    // that refers to its own local variables. It has to be cleared here, or a picker opened by a
    // later test would call into a finished function.
    void TearDown() override
    {
        product::setMarkingAnswer({});
        AnnexTest::TearDown();
    }
    // Reads the annex field from the return in hand, not from the window or its row logic, so a
    // check through it shows what has already been written to the return.
    static QString zd(int field) { return returnInHand().annex(kAnnexZD, field); }
    // An editor that answers with the next row of the script (or cancels when it is empty).
    VatZdRows::Editor scriptedEditor()
    {
        // The lambda holds the fixture by pointer, so the row logic built on it must not outlive
        // the test. The row is recorded before it is replaced, which lets a test see the number
        // and defaults the logic proposed.
        return [this](int request, VatZdEntry &row) {
            requests << request;
            seen << row;
            // Zero is the editor's answer for a cancelled edit, and the row stays untouched. A
            // test that queues no answer therefore gets a cancel and does not hang in a dialog.
            if (answers.isEmpty())
                return 0;
            row = answers.takeFirst();
            return 1;
        };
    }

    QList<VatZdEntry> answers;
    QList<int> requests;
    QList<VatZdEntry> seen;
};

TEST_F(VatZdAnnexTest, RowsAreRenumberedAndTheCountFollowsThemBackIntoTheReturn)
{
    // The numbers have gaps on purpose. Opening must renumber the rows from 1, so the third row,
    // built with 9, is expected to carry 3.
    returnInHand().GVZDQ = {entry(3, "A", "1"), entry(7, "B", "2"), entry(9, "C", "3"), entry(12, "D", "4")};
    // The bases add up to 10, so 77 can survive only if opening does not recompute the total.
    returnInHand().setAnnex(kAnnexZD, 10, QStringLiteral("77"));
    VatZdRows logic(scriptedEditor());
    VatZdWindow window(logic, kesta4::windowServices());
    EXPECT_EQ(logic.rows()[2].LP, 3);
    // Field 7 is a two-digit count, but not of rows: four rows give 01 here, nine give 02 further
    // down, and an emptied list gives 00 in a later test.
    EXPECT_EQ(zd(7), QStringLiteral("01"));
    EXPECT_EQ(zd(10), QStringLiteral("77")); // opening leaves the totals alone

    // Page 1 hides the row buttons.
    EXPECT_TRUE(window.addButton()->isHidden());
    window.setPage(2);
    EXPECT_FALSE(window.addButton()->isHidden());

    window.list()->selectRow(1);
    // The second argument is the scripted answer. In these questions 1 stands for Tak, 2 for Nie
    // and 3 for Anuluj.
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję ?"), 1);
    window.removeClicked();
    ASSERT_EQ(logic.rows().size(), 3);
    EXPECT_EQ(logic.rows()[1].NAZWA_PODATNIKA, QStringLiteral("C"));
    EXPECT_EQ(logic.rows()[2].LP, 3);
    // The selection keeps its position, not its row: after B at index 1 is removed, index 1 is
    // selected again and now holds C.
    EXPECT_EQ(window.list()->selectionModel()->selectedRows().first().row(), 1);

    // The 99 must not survive. The logic offers the editor number 4, one past the three remaining
    // rows, and gives the returned row 4 again whatever the editor answered.
    answers << entry(99, "E", "5");
    window.addClicked();
    ASSERT_EQ(requests, QList<int>{1});
    EXPECT_EQ(seen.first().LP, 4);
    EXPECT_EQ(seen.first().DATA_DOK, Date::today());
    EXPECT_EQ(logic.rows().last().LP, 4);
    // The rows left after the removal have bases 1, 3 and 4, and the new one adds 5, which makes
    // 13. The 77 set at the start is gone because a change of rows recomputes the total.
    EXPECT_EQ(zd(10), QStringLiteral("13"));

    // Rows up to nine: the count in the return changes at once, before any close.
    for (int i = 0; i < 5; ++i) {
        answers << entry(0, "F", "1");
        window.addClicked();
    }
    EXPECT_EQ(logic.rows().size(), 9);
    EXPECT_EQ(zd(7), QStringLiteral("02"));

    window.list()->selectRow(0);
    answers << entry(50, "Zmieniony", "10");
    window.changeClicked();
    EXPECT_EQ(logic.rows()[0].NAZWA_PODATNIKA, QStringLiteral("Zmieniony"));
    EXPECT_EQ(logic.rows()[0].LP, 1);

    dialogs().expectMessage(QStringLiteral("Czy zachować zmiany w załączniku VAT-ZD?"), 1);
    // The edited rows reach the list of the return at the close, once the question is answered
    // with Tak. Until then the tests read them from logic.rows().
    window.closeWith(platform::ui::Completed);
    ASSERT_EQ(returnInHand().GVZDQ.size(), 9);
    EXPECT_EQ(returnInHand().GVZDQ[8].LP, 9);
    EXPECT_EQ(returnInHand().GVZDQ[0].NAZWA_PODATNIKA, QStringLiteral("Zmieniony"));
}

// From the menu the annex is the one of the stored return in hand: it shows
// the return's NIP, month and year; closing with a row added asks as the
// return's windows ask ("Anuluj" goes back), "Nie" leaves the return and its
// store as they were, "Tak" stores the row, the head and boxes 73 and 74 with
// the return, and the annex opened again shows the row and closes unasked.
TEST_F(VatZdAnnexTest, FromTheMenuTheAnnexOfTheStoredReturnAsksAndStoresItsRows)
{
    entrytest::OrdinaryRegisters ordinary;
    const int march = kesta4::vat7::periodOf(2013, 3);
    // Leaves a stored return for March 2013 in hand, with an id. The menu call below works on that
    // return, so this has to come first.
    entrytest::makeAndSaveVat7(db(), march);
    const qint64 id = returnInHand().GLO_ID_DEKLARACJE_NAG;
    const QString nip = returnInHand().text(QStringLiteral("1")).trimmed();
    ASSERT_FALSE(nip.isEmpty());
    const QString question = QStringLiteral("Czy zachować zmiany w załączniku VAT-ZD?");
    // Asks the database directly, so that a value merely held in memory cannot pass for a stored
    // one. Trimming makes any padding irrelevant to the comparison.
    const auto stored = [&](const char *field) {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_ZALACZNIK WHERE ID_DEKLARACJE_NAG = ? AND TYP = 'VAT-ZD' "
                                          "AND NR_POLA = ?"),
                           {id, QString::fromLatin1(field)})
            .toString()
            .trimmed();
    };
    const auto box = [&](const char *field) {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ?"),
                           {id, QString::fromLatin1(field)})
            .toString()
            .trimmed();
    };
    // Taken before the annex is opened, so that after Nie the stored box is compared with its real
    // earlier value.
    const QString box73 = box("73");
    // The script must be registered before the menu procedure is called, since that call opens the
    // window. The returned timer object is kept until the call is over.
    const auto openFromTheMenu = [](const std::function<void(VatZdWindow &)> &script) {
        const auto timer = entrytest::whenOpen<VatZdWindow>(script);
        kesta4::exports().find(QStringLiteral("VAT_ZD"))->call({QString::number(vessa::DANE_DATA_OKRESU)});
    };

    // Nie has to come before Tak. Tak stores a row, and the next opening would then list two rows
    // after the addition where one is expected.
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer == 1 ? "Tak" : "Nie");
        QStringList head;
        int listed = 0;
        openFromTheMenu([&](VatZdWindow &window) {
            head << zd(1) << zd(4) << zd(5) << zd(6);
            window.setPage(2);
            // Must be arranged before addClicked, which here opens the real row editor and waits
            // for it.
            annextest::answerVatZdRowEditor();
            window.addClicked();
            listed = window.list()->rowCount();
            // Anuluj comes first and must leave the window open. The Escape key then has to raise
            // the same question, which shows that both ways out pass through it.
            dialogs().expectMessage(question, 3);
            clickClose(window);
            EXPECT_TRUE(window.isVisible());
            dialogs().expectMessage(question, answer);
            QTest::keyClick(&window, Qt::Key_Escape);
        });
        // An expectation that was never used would still be pending, so zero proves that both
        // questions were really asked.
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(head, (QStringList{nip, QStringLiteral("03"), QString(), QStringLiteral("2013")}));
        if (answer == 2) {
            EXPECT_TRUE(returnInHand().GVZDQ.isEmpty());
            EXPECT_TRUE(zd(1).isEmpty());
            EXPECT_TRUE(stored("10001").isEmpty());
            EXPECT_EQ(box("73"), box73);
            continue;
        }
        ASSERT_EQ(returnInHand().GVZDQ.size(), 1);
        EXPECT_EQ(returnInHand().GLO_ID_DEKLARACJE_NAG, id);
        EXPECT_EQ(returnInHand().text(QStringLiteral("73")), QStringLiteral("1"));
        // A row is stored as one text, its fields joined by !.:!, and the first row has field
        // number 10001. That is why no field may contain the separator: the text could not be
        // split back into the same fields.
        EXPECT_TRUE(stored("10001").startsWith(QStringLiteral("Dłużnik Handel Sp. z o.o.!.:!526-000-12-46!.:!FV/10/2012")));
        EXPECT_EQ((QStringList{stored("1"), stored("4"), stored("6"), stored("7")}),
                  (QStringList{nip, QStringLiteral("03"), QStringLiteral("2013"), QStringLiteral("01")}));
        EXPECT_EQ(box("73"), QStringLiteral("1"));
        EXPECT_EQ(box("74"), QStringLiteral("01"));
    }

    // The return read back from its store, as the register opens it: its annex lists the row.
    ASSERT_TRUE(kesta4::vat7::loadReturn(db(), returnInHand(), *kesta4::vat7::layoutOfTemplate(17)).loaded);
    // Nothing is edited this time and no message is announced, so the close has to go through
    // without the question.
    int listed = 0;
    openFromTheMenu([&](VatZdWindow &window) {
        listed = window.list()->rowCount();
        clickClose(window);
    });
    EXPECT_EQ(listed, 1);
}

TEST_F(VatZdAnnexTest, TotalsRoundHalfAwayFromZero)
{
    const struct {
        QList<const char *> bases;
        const char *total;
    } cases[] = {{{"100.49", "0.01"}, "101"}, {{"-100.50"}, "-101"}, {{"-100.49"}, "-100"}, {{"0.49"}, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        returnInHand().GVZDQ.clear();
        for (const char *base : c.bases)
            returnInHand().GVZDQ << entry(1, "A", base, base);
        VatZdRows logic(scriptedEditor());
        // Opening does not compute totals, so totals() has to be called for fields 10 and 11 to be
        // filled.
        logic.open();
        logic.totals();
        EXPECT_EQ(zd(10), QString::fromLatin1(c.total));
        // Each row was given the same text as base and as tax, so field 11 must follow the same
        // rounding as field 10.
        EXPECT_EQ(zd(11), QString::fromLatin1(c.total));
    }
}

TEST_F(VatZdAnnexTest, WithoutASelectedRowOrAnsweredNoNothingChanges)
{
    returnInHand().GVZDQ = {entry(1, "A", "1")};
    VatZdRows logic(scriptedEditor());
    VatZdWindow window(logic, kesta4::windowServices());
    window.setPage(2);
    // Removes any selection the window may have made on opening, so that both buttons meet the
    // case with no row chosen.
    window.list()->clearSelection();
    dialogs().expectMessage(QStringLiteral("Proszę wskazać pozycję."));
    window.changeClicked();
    dialogs().expectMessage(QStringLiteral("Proszę wskazać pozycję."));
    window.removeClicked();
    window.list()->selectRow(0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć"), 2);
    window.removeClicked();
    EXPECT_EQ(logic.rows().size(), 1);
    EXPECT_TRUE(requests.isEmpty());

    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć"), 1);
    window.removeClicked();
    EXPECT_TRUE(logic.rows().isEmpty());
    EXPECT_FALSE(window.changeButton()->isEnabled());
    EXPECT_FALSE(window.removeButton()->isEnabled());
    // Totals and count are written to the return as soon as the row goes, before the user has
    // decided whether to keep the changes. The answer Nie below must therefore take them back.
    EXPECT_EQ(zd(10), QStringLiteral("0"));
    EXPECT_EQ(zd(7), QStringLiteral("00"));

    // "Nie" at the close: the return keeps its row, its totals and its count.
    dialogs().expectMessage(QStringLiteral("Czy zachować zmiany w załączniku VAT-ZD?"), 2);
    clickClose(window);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(returnInHand().GVZDQ.size(), 1);
    // The total returns to the empty text it had before the window opened, not to 0.
    EXPECT_TRUE(zd(10).isEmpty());
    EXPECT_EQ(zd(7), QStringLiteral("01"));
}

TEST_F(VatZdAnnexTest, PrintAsksForTheAttachmentOnlyWhenThereAreSeveral)
{
    // Nine rows take the count to 02, as the first test shows, so there are two attachments to
    // choose from and the chooser is handed 2.
    for (int i = 1; i <= 9; ++i)
        returnInHand().GVZDQ << entry(i, "A", "1");
    VatZdRows logic(scriptedEditor());
    VatZdWindow window(logic, kesta4::windowServices());
    QList<int> offered;
    window.setAttachmentChoice([&offered](int count) {
        offered << count;
        return 0;
    });
    window.printClicked(); // the menu left without a choice: no dialog, no print
    EXPECT_EQ(offered, QList<int>{2});

    window.setAttachmentChoice([](int) { return 2; });
    annextest::answerPrintParameters(false); // declined: nothing printed
    window.printClicked();
    EXPECT_EQ(returnInHand().GVZDQ.size(), 9);
}

// check() shows a message and returns the field it refused. The result is what tells the first
// three cases apart, since their message is the same.
TEST_F(VatZdAnnexTest, TheRowEditorRefusesEmptyFieldsTheSeparatorAndOverlongTexts)
{
    VatZdEntry row = entry(1, "Dłużnik", "100", "23");
    // The logic works on the caller's row itself, not on a copy. The date cleared in row near the
    // end is therefore seen by this same object.
    VatZdRowEdit logic(row);
    EXPECT_EQ(logic.check(), VatZdRowEdit::Refused::Nothing);
    const struct {
        std::function<void(VatZdEntry &)> spoil;
        VatZdRowEdit::Refused refused;
        // Only a part of the message is given in some cases, such as the separator alone, because
        // an expected text need not be the whole message.
        const char *told;
    } cases[] = {
        {[](VatZdEntry &e) { e.NAZWA_PODATNIKA.clear(); }, VatZdRowEdit::Refused::Name, "Proszę wypełnić wszystkie pola."},
        {[](VatZdEntry &e) { e.NIP.clear(); }, VatZdRowEdit::Refused::Nip, "Proszę wypełnić wszystkie pola."},
        {[](VatZdEntry &e) { e.KWOTA_KOREKTY_PODSTAWY = Decimal(); }, VatZdRowEdit::Refused::Base, "Proszę wypełnić wszystkie pola."},
        {[](VatZdEntry &e) { e.NR_DOK = QStringLiteral("FV!.:!1"); }, VatZdRowEdit::Refused::Document, "!.:!"},
        {[](VatZdEntry &e) { e.NAZWA_PODATNIKA = QString(201, QLatin1Char('x')); }, VatZdRowEdit::Refused::Name, "najwyżej 200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        VatZdEntry spoilt = entry(1, "Dłużnik", "100", "23");
        c.spoil(spoilt);
        VatZdRowEdit edit(spoilt);
        dialogs().expectMessage(QString::fromUtf8(c.told));
        EXPECT_EQ(edit.check(), c.refused);
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    }
    // A row without its invoice date cannot be filed: refused as the e-declaration would refuse it,
    // the field named as the editor shows it.
    row.DATA_DOK = 0;
    dialogs().expectMessage(QStringLiteral("Pole „Data wystawienia faktury” (P_BD2) musi być wypełnione w e-deklaracji VAT-7 (13)."));
    EXPECT_EQ(logic.check(), VatZdRowEdit::Refused::Date);
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
}

TEST_F(VatZdAnnexTest, TheRowEditorFillsFromASettlementOrAContractor)
{
    const int firm = vessa::DANE_ID_FIRMY;
    // The short and the full name differ, so the checks show that the full one is copied. The
    // apostrophe would break any query that pasted the name in as text.
    const qint64 contractor = db().insertReturningId(
        QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) VALUES (?, ?, ?, ?, ?) "
                       "RETURNING ID_KONTRAHENTA"),
        {firm, 90001, QStringLiteral("O'Brien"), QStringLiteral("O'Brien i Spółka"), QStringLiteral("1112223344")});
    // A due date of 0 means that the settlement has none. Card type and side vary because each
    // changes what is taken over or what the user is told.
    const auto settlement = [&](const char *card, const char *side, int due) {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, "
                           "TERMIN_PLATNOSCI, STRONA, KWOTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_ROZRACHUNKU"),
            {firm, contractor, QString::fromLatin1(card), QStringLiteral("FV/7/2013"), Date::fromYmd(2013, 3, 1), due,
             QString::fromLatin1(side), QStringLiteral("123.00")});
    };
    const qint64 owed = settlement("K", "WN", Date::fromYmd(2013, 4, 1));
    const qint64 liability = settlement("K", "MA", 0);
    const qint64 otherCard = settlement("X", "WN", 0);

    // The picker's answer reads this variable at the moment of the call, so each step below sets
    // it first. Zero stands for a picker left without a choice.
    qint64 chosen = 0;
    QList<qint64> shownSelected;
    product::setMarkingAnswer([&](const product::MarkingPickerSpec &picker) {
        shownSelected << picker.current;
        return chosen;
    });

    VatZdEntry row;
    row.TERMIN_PLATNOSCI = Date::fromYmd(2013, 12, 31);
    VatZdRowEdit logic(row);
    chosen = owed;
    ASSERT_TRUE(logic.fromSettlement());
    EXPECT_EQ(row.NAZWA_PODATNIKA, QStringLiteral("O'Brien i Spółka"));
    EXPECT_EQ(row.NIP, QStringLiteral("1112223344"));
    EXPECT_EQ(row.NR_DOK, QStringLiteral("FV/7/2013"));
    EXPECT_EQ(row.DATA_DOK, Date::fromYmd(2013, 3, 1));
    EXPECT_EQ(row.TERMIN_PLATNOSCI, Date::fromYmd(2013, 4, 1));
    EXPECT_TRUE(row.KWOTA_KOREKTY_PODSTAWY.isZero()); // the amounts are typed

    row.TERMIN_PLATNOSCI = Date::fromYmd(2013, 12, 31);
    chosen = liability;
    // A settlement from the liabilities side is announced to the user but still accepted, so the
    // call returns true.
    dialogs().expectMessage(QStringLiteral("Wybrano rozrachunek ze strony zobowiazań."));
    ASSERT_TRUE(logic.fromSettlement());
    EXPECT_EQ(row.TERMIN_PLATNOSCI, Date::fromYmd(2013, 12, 31)); // no due date keeps the row's

    chosen = otherCard;
    ASSERT_TRUE(logic.fromSettlement());
    // This settlement has the same contractor id but another card type, so the NIP filled in by
    // the earlier choices must be emptied, not kept.
    EXPECT_TRUE(row.NIP.isEmpty());

    chosen = 0;
    EXPECT_FALSE(logic.fromSettlement());

    // The contractor button finds the current contractor by a name with an apostrophe.
    row.NAZWA_PODATNIKA = QStringLiteral("O'Brien i Spółka");
    row.NIP.clear();
    chosen = contractor;
    ASSERT_TRUE(logic.fromContractor());
    // The NIP was cleared beforehand, so only the name could lead to the contractor that the
    // picker shows as current.
    EXPECT_EQ(shownSelected.last(), contractor);
    EXPECT_EQ(row.NIP, QStringLiteral("1112223344"));
    EXPECT_EQ(vessa::DANE_ID_KARTOTEKI, int(contractor));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 5"),
                          {vessa::DANE_ID_UZYTKOWNIKA_NR})
                  .toInt(),
              1);
}

// The "Rozrachunki" picker of the row editor, as it opens, under a Polish
// user's locale: amounts as the lists show them, whatever form the engine
// hands them in, to the right.
TEST_F(VatZdAnnexTest, TheSettlementsPickerShowsAmountsAsTheListsDo)
{
    const testsupport::PolishLocale polish;
    ASSERT_TRUE(polish.active()) << "no pl_PL.UTF-8 locale here (LOCPATH)";
    // The stored forms differ in their decimals on purpose: 1482.90 has two, 1234567.5 has one and
    // -7 none, yet all must be shown with two.
    const struct {
        const char *number, *stored, *shown;
    } cases[] = {{"FV/1/2013", "1482.90", "1 482,90"}, {"FV/2/2013", "1234567.5", "1 234 567,50"}, {"KOR/3/2013", "-7", "-7,00"}};
    for (const auto &c : cases)
        db().exec(QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, STRONA, KWOTA) "
                                 "VALUES (?, 0, 'K', ?, ?, 'WN', ?)"),
                  {vessa::DANE_ID_FIRMY, QString::fromLatin1(c.number), Date::fromYmd(2013, 3, 1), QString::fromLatin1(c.stored)});

    VatZdEntry row = entry(1, "A", "1");
    VatZdRowEdit logic(row);
    VatZdRowEditor editor(2, logic, kesta4::windowServices());
    QMap<QString, QString> shown;
    QList<int> alignments;
    QString title;
    // The zero timer fires inside the picker's own event loop, after the click below has opened
    // it. Scheduled after the click it would come too late, because the click returns only when
    // the picker is closed.
    QTimer::singleShot(0, [&] {
        auto *picker = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        title = picker->windowTitle();
        const auto *table = picker->findChild<QTableWidget *>();
        ASSERT_TRUE(table);
        for (int r = 0; r < table->rowCount(); ++r) {
            shown.insert(table->item(r, 0)->text(), table->item(r, 3)->text());
            alignments << table->item(r, 3)->textAlignment();
        }
        picker->reject();
    });
    editor.settlementButton()->click();
    EXPECT_EQ(title, QStringLiteral("Rozrachunki"));
    for (const auto &c : cases)
        EXPECT_EQ(shown.value(QString::fromLatin1(c.number)), QString::fromUtf8(c.shown)) << c.number;
    for (const int alignment : alignments)
        EXPECT_EQ(alignment, int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(row.NR_DOK, QStringLiteral("FV/1/2013")) << "nothing chosen: the row as it was";
}

// An unknown request returns 0 without a window. While one editor is open a second call also
// returns 0 at once, and the first editor stays usable and can still save.
TEST_F(VatZdAnnexTest, OneEditorAtATimeAndAnUnknownRequestOpensNothing)
{
    VatZdEntry row = entry(1, "A", "1");
    EXPECT_EQ(VAT_ZD_UPDATE(3, row), 0);

    // Starts at -1 so that a 0 afterwards proves the nested call was made and refused.
    int second = -1;
    QTimer::singleShot(0, [&] {
        VatZdEntry other;
        second = VAT_ZD_UPDATE(1, other);
        auto *editor = qobject_cast<VatZdRowEditor *>(QApplication::activeModalWidget());
        ASSERT_TRUE(editor);
        editor->nameEntry()->setText(QStringLiteral("Nowa nazwa"));
        editor->saveClicked();
    });
    EXPECT_EQ(VAT_ZD_UPDATE(2, row), 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(row.NAZWA_PODATNIKA, QStringLiteral("Nowa nazwa"));
}

} // namespace
