/*
 * Drives the declaration windows as a user would: the browser with its period list and actions,
 * the status form, and the pickers for addresses and tax offices. Windows are built directly on a
 * register or a declaration record, operated through their widgets and handlers, and checked
 * through the shown models and the database. Three pieces of state outlive a window: the register
 * memory with the last year and period, the return in hand with the firm's settlement, and the
 * vessa globals naming the firm and year. The order matters because closing one browser decides
 * where the next one opens.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/DeclarationInfoForm.h"
#include "kesta4/declarations/DeclarationPickers.h"
#include "kesta4/declarations/DeclarationsBrowser.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace kesta4::declarations;
using platform::text::Date;
using testsupport::dialogs;

namespace {

class DeclarationWindowsTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // A period remembered by an earlier browser would take the place of the program's period
        // in the next one, so each test starts with an empty memory.
        kesta4::registerMemory().clear();
    }
    DeclarationRegister registerOf(Family family, int firm = server::demo::kDemoFirm)
    {
        return DeclarationRegister(db(), family, firm,
                                   firm == server::demo::kDemoFirm ? server::demo::kDemoYear : server::demo::kCashMethodYear, 5);
    }
    // Returns nothing because ASSERT_EQ can only be used in a void function. A failed assertion
    // leaves this helper, not the calling test.
    static void selectPeriod(DeclarationsBrowser &window, const QString &name)
    {
        const auto items = window.periods()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        // Changing the current item is what makes the browser load the declarations of that
        // period; there is no separate refresh call.
        window.periods()->setCurrentItem(items.first());
    }
    static int rows(DeclarationsBrowser &window) { return window.declarations()->browseModel()->rowCount(); }
};

// A click on each header sorts the register by its column; typing then
// searches that column as it holds its values, with no message.
TEST_F(DeclarationWindowsTest, TypingSearchesTheColumnAHeaderSortsBy)
{
    using testsupport::SortedBy;
    DeclarationRegister logic = registerOf(Family::Vat7);
    DeclarationsBrowser window(logic, kesta4::windowServices());
    // Shown so that the header is laid out and has real positions to click.
    window.show();
    selectPeriod(window, QStringLiteral("Luty"));
    ASSERT_EQ(rows(window), 2);
    // One entry per data column, in column order. A column added to or moved in the register needs
    // the same change here, or the wrong kind of search is tried on it.
    const QList<SortedBy> columns{SortedBy::Number, SortedBy::Text, SortedBy::Text, SortedBy::Date, SortedBy::Text, SortedBy::Date,
                                  SortedBy::Text,   SortedBy::Text, SortedBy::Date, SortedBy::Text, SortedBy::Text, SortedBy::Text};
    platform::ui::BrowseList *list = window.declarations();
    QHeaderView *header = list->horizontalHeader();
    for (int column = 0; column < columns.size(); ++column) {
        // Header sections and data columns are numbered separately, so the position is translated
        // before the header is asked for its label or geometry.
        const int section = list->browseModel()->dataColumn(column);
        SCOPED_TRACE(list->model()->headerData(section, Qt::Horizontal).toString().toStdString());
        const QString orderBefore = list->browseModel()->order();
        // Aims at the middle of the section. A section starting at 100 and 60 wide is clicked at x
        // = 130, well away from the edges, where a drag would resize it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
        // If the order did not change, the typing check would search the previous column and its
        // result would mean nothing.
        ASSERT_NE(list->browseModel()->order(), orderBefore) << "the click sorts";
        testsupport::expectQuietTyping(list, db(), columns[column]);
    }
}

// Follows one browser from opening to closing and then a second one, covering the starting period,
// the button states, the remembered period and the switch between months and quarters.
TEST_F(DeclarationWindowsTest, TheVat7RegisterListsTheDeclarationsOfTheSelectedMonth)
{
    DeclarationRegister logic = registerOf(Family::Vat7);
    DeclarationsBrowser window(logic, kesta4::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Deklaracja VAT-7, VAT-7D, VAT-7K"));
    EXPECT_FALSE(window.quarters());
    EXPECT_EQ(window.yearEntry()->value(), 2013);
    ASSERT_EQ(window.periods()->count(), 12);
    EXPECT_EQ(window.periods()->currentItem()->text(), QStringLiteral("Grudzień")); // the program's period
    EXPECT_EQ(rows(window), 1);
    EXPECT_EQ(window.button(QStringLiteral("B_EXPORTXML"))->text(), QStringLiteral("e-Deklaracja"));
    // isHidden() reports an explicit hide, so it gives a useful answer although this window is
    // never shown; isVisible() would be false here in any case.
    EXPECT_FALSE(window.button(QStringLiteral("B_PRZELEW"))->isHidden());

    selectPeriod(window, QStringLiteral("Luty"));
    ASSERT_EQ(rows(window), 2);
    const auto *model = window.declarations()->browseModel();
    // The number may be padded for alignment, so it is compared without surrounding spaces.
    EXPECT_EQ(model->data(model->index(1, 0)).toString().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), QStringLiteral("+")); // the correction
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("19-03-2013"));

    selectPeriod(window, QStringLiteral("Marzec"));
    // The status text belongs to the stored document of the highlighted declaration, so selecting
    // the period is enough to fill it.
    EXPECT_TRUE(window.documentStatus()->toPlainText().startsWith(QStringLiteral("Dokument został przyjęty")));

    // An empty month: of the actions only "Dodaj" and "Zamknij", of the popup only "Dodaj".
    selectPeriod(window, QStringLiteral("Czerwiec"));
    EXPECT_EQ(rows(window), 0);
    for (const char *name : {"B_POPRAW", "B_USUN", "B_INFORMACJE", "B_GORA", "B_DOL", "B_DRUKUJ", "B_EXPORTXML", "B_PRZELEW"})
        EXPECT_FALSE(window.button(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(window.button(QStringLiteral("B_DODAJ"))->isEnabled());
    // The caller owns these actions and has to delete them. They reflect the state at the moment
    // of the call, here an empty month.
    const QList<QAction *> popup = window.popupActions();
    ASSERT_EQ(popup.size(), 6);
    EXPECT_EQ(popup[4]->text(), QStringLiteral("Blokuj"));
    EXPECT_EQ(popup[5]->text(), QStringLiteral("e-Deklaracja"));
    // Index 0 is "Dodaj", the one action that needs no highlighted declaration.
    for (int i = 0; i < popup.size(); ++i)
        EXPECT_EQ(popup[i]->isEnabled(), i == 0) << i;
    qDeleteAll(popup);

    // The year and period shown are remembered for the family's next register.
    selectPeriod(window, QStringLiteral("Luty"));
    // Closing is the step that stores the year and period; the second browser below then opens on
    // February instead of December.
    window.closeWith(platform::ui::Cancelled);
    DeclarationsBrowser again(logic, kesta4::windowServices());
    EXPECT_EQ(again.periods()->currentItem()->text(), QStringLiteral("Luty"));
    // Changing the year rebuilds the list. February 2013 is not one of its periods, so the
    // highlight falls back to the first row.
    again.yearEntry()->setValue(2003);
    EXPECT_EQ(again.periods()->currentRow(), 0); // no remembered period in that year
    selectPeriod(again, QStringLiteral("Grudzień"));
    EXPECT_EQ(rows(again), 1);

    // The firm's monthly returns are not quarterly ones.
    again.yearEntry()->setValue(2013);
    // The first quarter covers January to March, which do hold returns, but those are monthly. The
    // quarterly list therefore stays empty, and going back to months brings February's two rows
    // again.
    again.setQuarters(true);
    selectPeriod(again, QStringLiteral("1 kwartał"));
    EXPECT_EQ(rows(again), 0);
    again.setQuarters(false);
    selectPeriod(again, QStringLiteral("Luty"));
    EXPECT_EQ(rows(again), 2);
}

// Deleting from the window keeps the highlight at the deleted row's place.
TEST_F(DeclarationWindowsTest, TheWindowsActionsRereadTheList)
{
    DeclarationRegister logic = registerOf(Family::Vat7);
    DeclarationsBrowser window(logic, kesta4::windowServices());
    selectPeriod(window, QStringLiteral("Luty"));
    // Row 1 is the correction. Its id is kept because the row numbers change with the move and the
    // delete.
    window.declarations()->setCurrentRowNumber(1);
    const qint64 correction = window.currentId();
    // A step of -1 moves the declaration up. The highlight follows the declaration, from row 1 to
    // row 0, rather than staying on the old row.
    window.moveClicked(-1);
    EXPECT_EQ(window.currentId(), correction);
    EXPECT_EQ(window.declarations()->currentRowNumber(), 0);

    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć"), 1);
    // The correction is now at row 0. After its delete the remaining declaration takes that row
    // and with it the highlight.
    window.request(platform::ui::DeleteRequest);
    EXPECT_EQ(rows(window), 1);
    EXPECT_EQ(window.declarations()->currentRowNumber(), 0);
    EXPECT_NE(window.currentId(), correction);

    dialogs().expectMessage(QStringLiteral("Czy chcesz zablokować"), 1);
    window.lockClicked();
    const auto *model = window.declarations()->browseModel();
    // Column 9 shows the lock as a plus sign and column 10 the user who set it. Both appear
    // without reopening the window, so locking rereads the list.
    EXPECT_EQ(model->data(model->index(0, 9)).toString(), QStringLiteral("+"));
    EXPECT_EQ(model->data(model->index(0, 10)).toString().trimmed(), QStringLiteral("ADM"));
}

// Sets two browsers side by side: VAT-UE for a firm that lists months, and VAT-7 for a firm that
// settles quarterly.
TEST_F(DeclarationWindowsTest, TheVatUeRegisterAndAQuarterlyFirm)
{
    DeclarationRegister ue = registerOf(Family::VatUe);
    DeclarationsBrowser window(ue, kesta4::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Deklaracje VAT-UE"));
    EXPECT_TRUE(window.button(QStringLiteral("B_PRZELEW"))->isHidden());
    EXPECT_FALSE(window.quarters()); // option 193 of the demonstration firm: monthly
    selectPeriod(window, QStringLiteral("Marzec"));
    EXPECT_EQ(rows(window), 2);
    window.setQuarters(true);
    selectPeriod(window, QStringLiteral("1 kwartał"));
    // The same two declarations appear in both views, because their period, 2 March 2013, is also
    // the id of the first quarter.
    EXPECT_EQ(rows(window), 2);

    // The globals are switched together with the firm given to the register, so both name the same
    // firm and year.
    vessa::DANE_ID_FIRMY = server::demo::kCashMethodFirm;
    vessa::DANE_LATA_OBROTOWE = server::demo::kCashMethodYear;
    DeclarationRegister small = registerOf(Family::Vat7, server::demo::kCashMethodFirm);
    DeclarationsBrowser quarterly(small, kesta4::windowServices());
    EXPECT_TRUE(quarterly.quarters());
    // Opening the browser writes the firm's settlement into the return in hand, which is shared
    // with the other windows. That is why both flags are cleared at the end.
    EXPECT_TRUE(kesta4::vat7::returnInHand().GLO_KWARTALNY);
    EXPECT_TRUE(kesta4::vat7::returnInHand().GLO_MALY_PODATNIK);
    ASSERT_EQ(quarterly.periods()->count(), 4);
    EXPECT_EQ(quarterly.periods()->currentItem()->text(), QStringLiteral("4 kwartał"));
    EXPECT_EQ(quarterly.button(QStringLiteral("B_EXPORTXML"))->text(), QStringLiteral("Eksport do XML"));
    selectPeriod(quarterly, QStringLiteral("1 kwartał"));
    EXPECT_EQ(rows(quarterly), 1);
    EXPECT_EQ(quarterly.currentPeriod().id, Date::fromYmd(2013, 3, 2));
    // The settlement it set belongs to this firm only.
    kesta4::vat7::returnInHand().GLO_KWARTALNY = false;
    kesta4::vat7::returnInHand().GLO_MALY_PODATNIK = false;
}

// Calls the entry procedures directly with arguments they must turn down, and checks that no
// browser thread is recorded.
TEST_F(DeclarationWindowsTest, AnUnknownFamilyOrNoFirmOpensNothing)
{
    // Set to the opposite result first, so that the cancelled value below can only come from the
    // call.
    vessa::GLOBALRESPONSE = vessa::RequestCompleted;
    DEKLARACJE_BROWSER(QStringLiteral("VAT-8"), QStringLiteral("1"));
    EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled));
    EXPECT_EQ(kesta4::registerMemory().openBrowserThread, 0);
    // A year of 0 stands for no firm being open. The family is valid this time, so the missing
    // year alone has to stop the call.
    vessa::DANE_LATA_OBROTOWE = 0;
    DEKLARACJE_BROWSER(QStringLiteral("VAT-7"), QStringLiteral("1"));
    EXPECT_EQ(kesta4::registerMemory().openBrowserThread, 0);
    // An id of 0 names no declaration, and the procedure answers 0.
    EXPECT_EQ(UP_DEKLARACJA_INFO(0), 0);
}

// The status window: sent mark and date, description, lock; an unlock is logged once, on save.
TEST_F(DeclarationWindowsTest, TheStatusWindowSavesAndLogsAnUnlock)
{
    const qint64 january = db().scalar(QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG WHERE DATA_OKRESU = ? AND ID_FIRMY = 1"),
                                       {Date::fromYmd(2013, 1, 2)})
                               .toLongLong();
    const qint64 december = db().scalar(QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG WHERE DATA_OKRESU = ? AND ID_FIRMY = 1"),
                                        {Date::fromYmd(2013, 12, 2)})
                                .toLongLong();
    // Column numbers in the checks below follow this list: 0 is the sent mark, 1 its date, 2 the
    // description and 3 the lock.
    auto header = [this](qint64 id) {
        return db().select(QStringLiteral("SELECT STATUS_1, STATUS_1_DATA, INFO_1, BLOKADA FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"),
                           {id});
    };
    // Counts the unlock entries alone, so log entries of other operations do not disturb the
    // result.
    auto unlocks = [this] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_OPERACJI WHERE OPIS LIKE 'Odblokowanie deklaracji%'")).toInt();
    };

    // Never sent: today's date, disabled; saved unticked it stays 0; an apostrophe is kept.
    DeclarationInfo plain(db(), december);
    // The record has to be read before a form is built on it, since the form takes its starting
    // values from there.
    ASSERT_TRUE(plain.read());
    {
        DeclarationInfoForm form(plain, kesta4::windowServices());
        EXPECT_FALSE(form.dateEntry()->isEnabled());
        EXPECT_FALSE(form.calendarButton()->isEnabled());
        EXPECT_EQ(form.dateEntry()->date(), Date::toQDate(Date::today()));
        form.descriptionEntry()->setText(QStringLiteral("Zwrot na rachunek O'Neilla"));
        // Ticking makes the date editable. Unticking again before the save checks that a passing
        // change of the box leaves no sent mark.
        form.sentBox()->setChecked(true);
        EXPECT_TRUE(form.dateEntry()->isEnabled());
        form.sentBox()->setChecked(false);
        form.saveClicked();
        EXPECT_TRUE(form.saved());
    }
    auto row = header(december);
    EXPECT_EQ(row.value(0, 0).toInt(), 0);
    // The unticked box decides: 0 is stored although the date entry had been filled with today's
    // date.
    EXPECT_EQ(row.value(0, 1).toInt(), 0);
    EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("Zwrot na rachunek O'Neilla"));
    EXPECT_TRUE(row.value(0, 3).toString().isEmpty());

    // Unticking and ticking again logs nothing; the saving user takes the lock.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'INNY' WHERE ID_DEKLARACJE_NAG = ?"), {january});
    // Read after the update above, so the record starts out locked by a user other than the one
    // who will save.
    DeclarationInfo locked(db(), january);
    ASSERT_TRUE(locked.read());
    {
        DeclarationInfoForm form(locked, kesta4::windowServices());
        EXPECT_TRUE(form.lockBox()->isChecked());
        // click() is used because it emits clicked as a real press does, while setChecked() would
        // emit only toggled. Two clicks end where they began, so the save sees no unlock.
        form.lockBox()->click();
        form.lockBox()->click();
        form.saveClicked();
    }
    // The lock remains but changes hands: INNY is replaced by ADM, the user who saved.
    EXPECT_EQ(header(january).value(0, 3).toString(), QStringLiteral("ADM"));
    EXPECT_EQ(unlocks(), 0);

    // Unlocking is logged once; without the right the box goes back.
    {
        // Reuses the same record without another read(). The form still finds it locked, so the
        // earlier save must have left the lock set in the record as well.
        DeclarationInfoForm form(locked, kesta4::windowServices());
        form.lockBox()->click();
        EXPECT_FALSE(form.lockBox()->isChecked());
        form.saveClicked();
    }
    EXPECT_TRUE(header(january).value(0, 3).toString().isEmpty());
    // The count goes from 0 to 1, and only once the save has been made; the click by itself is not
    // what is logged.
    EXPECT_EQ(unlocks(), 1);
    db().exec(QStringLiteral("DELETE FROM UPRAWNIENIA_UZYTKOWNIKA"));
    // A fresh record shows the declaration as unlocked. With all rights gone, ticking the box asks
    // for 5_2_3 and the box returns to unticked.
    DeclarationInfo unlocked(db(), january);
    ASSERT_TRUE(unlocked.read());
    DeclarationInfoForm refused(unlocked, kesta4::windowServices());
    dialogs().expectMessage(QStringLiteral("5_2_3"));
    refused.lockBox()->click();
    EXPECT_FALSE(refused.lockBox()->isChecked());
    refused.cancelClicked();
    // saved() tells a caller whether the form was saved, so it must stay false after a cancel.
    EXPECT_FALSE(refused.saved());
}

TEST_F(DeclarationWindowsTest, ThePickersListTheFirmsSeatAddressesAndTaxOffices)
{
    // Gives the firm an address of another type. The seat picker must leave it out, otherwise it
    // would show two rows instead of one.
    db().exec(QStringLiteral("INSERT INTO ADRESY_FIRMY (ID_FIRMY, TYP_ADRESU, DATA_OD, ULICA) VALUES (1, 'K', 1, 'Korespondencyjna')"));
    const qint64 seat = db().scalar(QStringLiteral("SELECT MIN(ID_ADRESY_FIRMY) FROM ADRESY_FIRMY WHERE ID_FIRMY = 1 AND TYP_ADRESU = 'S'"))
                            .toLongLong();
    // The expected ids are looked up rather than written as constants, so the test does not depend
    // on how the demonstration data is numbered.
    const qint64 office =
        db().scalar(QStringLiteral("SELECT MIN(ID_URZEDY_FIRMY) FROM URZEDY_FIRMY WHERE ID_FIRMY = 1 AND TYP_URZEDU = 'US'")).toLongLong();
    const struct {
        DeclarationPicker::Kind kind;
        qint64 expected;
        const char *title;
    } cases[] = {{DeclarationPicker::SeatAddress, seat, "Adresy siedziby firmy"},
                 {DeclarationPicker::TaxOffice, office, "Urzędy skarbowe firmy"}};
    for (const auto &c : cases) {
        DeclarationPicker picker(c.kind, server::demo::kDemoFirm, kesta4::windowServices());
        EXPECT_EQ(picker.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(picker.rows()->browseModel()->rowCount(), 1);
        // Highlighting a row is not a choice: the result stays 0 until choose() is called, so a
        // caller can tell a closed picker from a used one.
        EXPECT_EQ(picker.chosen(), 0);
        picker.choose();
        EXPECT_EQ(picker.chosen(), c.expected);
    }
    // A firm without rows: "Wybierz" is disabled and nothing is chosen.
    DeclarationPicker empty(DeclarationPicker::SeatAddress, 99, kesta4::windowServices());
    EXPECT_FALSE(empty.chooser()->isEnabled());
    // Called directly in spite of the disabled button, to show that choose() itself copes with an
    // empty list and leaves the result at 0.
    empty.choose();
    EXPECT_EQ(empty.chosen(), 0);
}

} // namespace
