/*
 * Drives the VAT-UE statement and correction windows against the demonstration data, from choosing
 * a period to reading the saved boxes back. DeclarationParameters::execute() leaves its results in
 * two shared places, returnInHand() for the boxes and euStatementRows() for the rows. A
 * DeclarationEntry is built on those, and a DeclarationEntryWindow on the entry. The shared rows
 * outlive a test, so the fixture empties them afterwards. Modal windows block the call that opens
 * them, so their checks run from a zero timer queued beforehand, and expected messages are
 * likewise registered before the call that shows them.
 */
#include "kesta4/declarations/AnnexSupport.h"

#include "support/ScriptedDialogs.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "kesta4/vatue/VatUeAnnexWindow.h"
#include "kesta4/vatue/VatUeCounts.h"
#include "kesta4/vatue/VatUeEntryWindows.h"
#include "kesta4/vatue/VatUeStorage.h"
#include "server/demo/Demo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kesta4::vatue;
using kesta4::EuStatementRow;
using kesta4::euStatementRows;
using kesta4::vat7::DeclarationEntry;
using kesta4::vat7::DeclarationEntryWindow;
using kesta4::vat7::DeclarationParameters;
using kesta4::vat7::EntryPickers;
using kesta4::vat7::periodOf;
using kesta4::vat7::quarterPeriod;
using kesta4::vat7::returnInHand;
using testsupport::dialogs;

namespace {

// Supplies the entry logic, numbered rows and silent pickers, so that a test opens a window
// without a selection dialog waiting for someone to answer it.
class VatUeWindowsTest : public annextest::AnnexTest {
protected:
    void TearDown() override
    {
        // The rows are shared by the whole program. Left filled, they would be picked up by the
        // next test that builds an entry without computing first.
        euStatementRows().clear();
        AnnexTest::TearDown();
    }

    // Builds the logic on whatever returnInHand() holds at that moment, so a test calls startNew()
    // or execute() first. Pass stored as true for a statement that counts as already saved, which
    // changes when closing asks about saving.
    std::unique_ptr<DeclarationEntry> entry(int templateId, int period, bool stored = false)
    {
        return std::make_unique<DeclarationEntry>(vatUeEntryTemplate(templateId), returnInHand(), period,
                                                  kesta4::vat7::kFamilyVatUe, stored, db(), pickers);
    }

    // Row i carries its own 1-based position as a nine-digit NIP, so a test can tell which row it
    // is looking at. Row 7 has NIP 000000007, the amount 700 and a false flag, as the flag is true
    // on even rows.
    static QList<EuStatementRow> numbered(int count, const char *country = "DE")
    {
        QList<EuStatementRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.append({QString::fromLatin1(country), QStringLiteral("%1").arg(i, 9, 10, QLatin1Char('0')), Decimal(i * 100), i % 2 == 0});
        return rows;
    }

    // Starts from the standard pickers and replaces those that would ask the user. The
    // replacements answer 0 at once; the page picker also records how many pages it was offered.
    // The lambda captures this, so the fixture must outlive the entries that use the pickers.
    EntryPickers pickers = [this] {
        EntryPickers p = EntryPickers::standard();
        p.office = [] { return 0; };
        p.firmAddress = [] { return 0; };
        p.ownerAddress = [](qint64) { return 0; };
        p.annexPage = [this](int count) {
            offeredPages = count;
            return 0;
        };
        return p;
    }();
    // Declared after pickers and therefore initialised after it. That is harmless because building
    // the pickers only stores the lambda; the count is written later, when a page is asked for.
    int offeredPages = 0;
};

// Both statement windows open on a computed statement with their part lists
// padded to the form, take typed boxes, refresh, save and read back.
TEST_F(VatUeWindowsTest, EachStatementWindowComputesSavesAndReopens)
{
    // One case for each form layout. The 2014 form has three part lists of 6, 6 and 5 rows, the
    // 2009 form two of 12 and 9, and the office and surname boxes have different numbers on the
    // two.
    const struct {
        int templateId;
        int period;
        const char *window;
        QList<int> formRows;
        const char *officeBox, *surnameBox;
    } cases[] = {
        {kTemplate42, quarterPeriod(2014, 1), "VAT_UE_42", {6, 6, 5}, "7", "24"},
        {kTemplate41, quarterPeriod(2009, 3), "VAT_UE", {12, 9}, "6", "22"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        DeclarationParameters parameters(db(), kesta4::vat7::kFamilyVatUe, c.period);
        parameters.setMonthly(false);
        ASSERT_TRUE(parameters.execute());
        EXPECT_EQ(parameters.window(), QString::fromLatin1(c.window));
        EXPECT_EQ(parameters.windowArguments(), (QStringList{QString::number(c.period), QStringLiteral("0")}));
        // A copy taken before the entry is built, so that the window's first row can be compared
        // with what execute() computed.
        const QList<EuStatementRow> deliveries = euStatementRows().GWDT;

        auto logic = entry(c.templateId, c.period);
        // The window works on the logic by reference, so the logic is declared first and destroyed
        // last. Keep this order in each test.
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Deklaracja VAT-UE"));
        for (int part = 0; part < c.formRows.size(); ++part) {
            ASSERT_TRUE(window.partList(part)) << part;
            EXPECT_EQ(window.partList(part)->rowCount(), c.formRows[part]) << part;
        }
        // Asking for a part one past the last gives null, which proves that the form has no more
        // lists than the case names.
        EXPECT_FALSE(window.partList(int(c.formRows.size())));
        // A period may have no deliveries in the register, and first() must not be called on an
        // empty list.
        if (!deliveries.isEmpty()) {
            EXPECT_EQ(window.partList(0)->item(0, 1)->text(), deliveries.first().KOD);
        }
        // The last row shows its number even where no delivery fills it: on the 2014 form the
        // sixth row reads "6" whatever the count of deliveries.
        EXPECT_EQ(window.partList(0)->item(c.formRows[0] - 1, 0)->text(), QString::number(c.formRows[0]));

        // Two typed boxes with different fates. Refreshing puts the taxpayer's own office back
        // over the typed one, but keeps the typed surname.
        qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(c.surnameBox)))->setText(QStringLiteral("Nowak"));
        qobject_cast<QLineEdit *>(window.control(QString::fromLatin1(c.officeBox)))->setText(QStringLiteral("inny urząd"));
        window.refreshClicked();
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.officeBox)), kesta4::taxpayer().GLO_PODATNIK_URZAD);
        EXPECT_EQ(logic->hand().text(QString::fromLatin1(c.surnameBox)), QStringLiteral("Nowak"));

        window.saveClicked();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        // A saved statement has a header id other than 0. Without it there would be nothing to
        // read back, so the test stops here.
        ASSERT_NE(logic->hand().GLO_ID_DEKLARACJE_NAG, 0);

        VatUeDeclaration reread;
        // The reread form starts out emptied, so the box values compared below must come from the
        // database and not from the window's memory.
        reread.form = logic->hand().emptied();
        const VatUeLayout *layout = vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUE_%1").arg(c.templateId));
        ASSERT_TRUE(layout);
        ASSERT_TRUE(loadVatUe(db(), reread, *layout).loaded);
        // Both sides are trimmed, so blanks that pad a value do not count as a difference.
        for (int box : headerBoxes(c.templateId))
            EXPECT_EQ(reread.box(box).trimmed(), logic->hand().text(QString::number(box)).trimmed()) << box;
        EXPECT_EQ(reread.rows.GWDT, logic->rows().GWDT);
    }
}

TEST_F(VatUeWindowsTest, ClosingAsksForANewStatementAndForAStoredOneOnlyAfterOblicz)
{
    returnInHand().startNew(kTemplate42, kesta4::vat7::kKindVatUe);
    const int period = quarterPeriod(2014, 1);
    {
        // Not stored yet, so closing asks straight away, with nothing typed or computed. The
        // scripted answer 2 closes the window as rejected.
        auto logic = entry(kTemplate42, period);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    {
        // The same period, now marked as stored. Here it is computeClicked() that makes the
        // closing question due.
        auto logic = entry(kTemplate42, period, true);
        DeclarationEntryWindow window(*logic, kesta4::windowServices());
        qobject_cast<QLineEdit *>(window.control(QStringLiteral("23")))->setText(QStringLiteral("Jan"));
        window.computeClicked();
        // The quarter's rows come from the register.
        EXPECT_FALSE(logic->rows().GWDT.isEmpty());
        EXPECT_EQ(window.partList(0)->item(0, 1)->text(), logic->rows().GWDT.first().KOD);
        dialogs().expectMessage(QStringLiteral("Czy chcesz zapisać deklarację?"), 2);
        window.cancelClicked();
        EXPECT_EQ(window.result(), QDialog::Rejected);
    }
    // Both windows were closed without saving, so the period still has a single VAT-UE header. The
    // query does not filter by firm, so a row written for another firm would show up too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG WHERE DATA_OKRESU = ? AND INFO_2 = 'VAT-UE'"),
                          {period})
                  .toInt(),
              1); // the demonstration firm's own
}

TEST_F(VatUeWindowsTest, AnnexButtonsTellOpenOrOfferThePages)
{
    returnInHand().startNew(kTemplate42, kesta4::vat7::kKindVatUe);
    returnInHand().setText(QStringLiteral("1"), QStringLiteral("1234563218"));
    euStatementRows().clear();
    // The form itself takes 6 rows and an annex page 53. Of these 113 rows 107 go to annexes: 53,
    // 53 and 1, which makes three pages.
    euStatementRows().GWDT = numbered(6 + 53 * 2 + 1); // three annex pages
    // Of 16 rows 10 are left over for annexes, so one page is enough and no page has to be chosen.
    euStatementRows().GWNT = numbered(6 + 10, "FR"); // one
    // The entry must be built while the shared rows are still filled; they are cleared just below
    // to show that the window does not depend on them.
    auto logic = entry(kTemplate42, quarterPeriod(2014, 1), true);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    // The window has its own rows; the annexes see them while they are open.
    euStatementRows().clear();
    const auto &annexes = vatUeEntryTemplate(kTemplate42).annexes;
    ASSERT_EQ(annexes.size(), 3);

    // No services beyond the form.
    dialogs().expectMessage(QStringLiteral("Brak danych do załącznika."));
    // GWSU was left empty, so the third annex has nothing to show and ends in the message.
    window.annexClicked(annexes[2]);

    // With several pages the picker is asked. It records the count and answers 0, so no annex
    // window opens and the call returns by itself.
    window.annexClicked(annexes[0]);
    EXPECT_EQ(offeredPages, 3);

    // One page opens at once, showing rows 7 to 16 and empty rows after them.
    QStringList seen;
    // Queued before the click because annexClicked() blocks while the annex is open; the timer
    // fires inside that modal loop. A failed ASSERT leaves just the lambda, but then seen stays
    // empty and the comparison after the click fails as well.
    QTimer::singleShot(0, [&] {
        auto *annex = qobject_cast<VatUeAnnexWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(annex);
        EXPECT_EQ(annex->windowTitle(), QStringLiteral("Załącznik VAT-UE/B do VAT-UE(2)"));
        EXPECT_EQ(annex->list(0)->rowCount(), kAnnexFirstList);
        EXPECT_EQ(annex->list(1)->rowCount(), kAnnexRowsPerPage - kAnnexFirstList);
        // Annex rows are numbered from 1 again, although the first one is the seventh of the
        // queue. Index 10 is the eleventh row, just past the ten filled ones. The second list
        // continues the numbering at 22.
        seen << annex->list(0)->item(0, 0)->text() << annex->list(0)->item(0, 2)->text() << annex->list(0)->item(10, 1)->text()
             << annex->list(1)->item(0, 0)->text() << annexNumberInHand();
        // Ends the modal loop; until then annexClicked() does not return.
        annex->close();
    });
    window.annexClicked(annexes[1]);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("000000007"), QString(), QStringLiteral("22"),
                                 QStringLiteral("1")}));
    // The library's rows are its own again.
    EXPECT_EQ(euStatementRows().GWDT.size(), 0);
}

TEST_F(VatUeWindowsTest, AnAnnexPageStartsAfterTheFormAndThePagesBefore)
{
    VatUeDeclaration d;
    // Long enough to fill the pages in the table below: the furthest of them starts at row 63 and
    // ends at row 115.
    d.rows.GWDT = numbered(200);
    d.rows.GWNT = numbered(200, "FR");
    d.rows.GWSU = numbered(200, "IT");
    // The first row is the form's own rows plus 53 for each earlier page, plus 1. Part B of the
    // older form, page 2: 9 + 53 + 1 = 63. Part A of the newer one, page 2: 6 + 53 + 1 = 60. Part
    // C, page 1: 5 + 1 = 6.
    const struct {
        int templateId;
        const char *part;
        int page;
        int firstRow; // 1-based row of the queue
    } cases[] = {
        {kTemplate41, "A", 1, 13}, {kTemplate41, "B", 2, 63}, {kTemplate41, "X", 1, 63 - 53},
        {kTemplate42, "A", 2, 60}, {kTemplate42, "C", 1, 6},  {kTemplate42, "B", 1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        const QList<EuStatementRow> rows = annexPageRows(d, c.templateId, QString::fromLatin1(c.part), c.page);
        ASSERT_EQ(rows.size(), kAnnexRowsPerPage);
        // Works because numbered() writes a row's position into its NIP.
        EXPECT_EQ(rows.first().NIP.toInt(), c.firstRow);
    }
    // The newer form has no part X, and an unknown part gives an empty list rather than a page of
    // padding.
    EXPECT_TRUE(annexPageRows(d, kTemplate42, QStringLiteral("X"), 1).isEmpty());
    // Past the queue's end the page is padded with empty rows.
    const QList<EuStatementRow> last = annexPageRows(d, kTemplate42, QStringLiteral("A"), 4);
    // Page 4 skips 6 + 3 * 53 = 165 rows, so it starts at 166. The 35 rows left fill indexes 0 to
    // 34, which makes index 40 padding.
    EXPECT_EQ(last[0].NIP.toInt(), 166);
    EXPECT_TRUE(last[40].KOD.isEmpty());
}

} // namespace

namespace {

// A correction shows one form of pairs at a time, "Było" numbered and "Jest"
// not, prints and saves the whole correction.
TEST_F(VatUeWindowsTest, TheCorrectionWindowShowsItsFormsOfPairsAndSaves)
{
    const int period = quarterPeriod(2014, 1);
    DeclarationParameters parameters(db(), kesta4::vat7::kFamilyVatUe, period);
    parameters.setMonthly(false);
    parameters.setKind(QStringLiteral("VAT-UEK"));
    // A correction needs a stored statement to compare with; the demonstration data must hold one
    // for this quarter.
    ASSERT_FALSE(parameters.corrections().isEmpty());
    ASSERT_TRUE(parameters.execute());
    EXPECT_EQ(parameters.window(), QStringLiteral("VAT_UEK_42"));
    ASSERT_FALSE(euStatementRows().GWDTK.isEmpty());
    // Enough pairs for a second form of deliveries.
    while (euStatementRows().GWDTK.size() <= correctionRowsPerForm(kTemplate42))
        euStatementRows().GWDTK.append({statusAt(euStatementRows().GWDTK.size()), {QStringLiteral("NL"), QStringLiteral("NL1"), Decimal(5)}});

    // Built after the extra rows are appended, because the number of forms follows from the rows:
    // 8 lines fit on one form, so the ninth opens a second.
    auto logic = std::make_unique<DeclarationEntry>(vatUeEntryTemplate(kTemplate42, true), returnInHand(), period,
                                                    kesta4::vat7::kFamilyVatUe, false, db(), pickers);
    DeclarationEntryWindow window(*logic, kesta4::windowServices());
    EXPECT_EQ(logic->formCount(), 2);
    EXPECT_EQ(logic->currentForm(), 1);
    EXPECT_FALSE(window.annexButton(QStringLiteral("VAT-UE/A")));
    QTableWidget *deliveries = window.partList(0);
    ASSERT_TRUE(deliveries);
    // Eight lines are four pairs. Only the first line of a pair carries the pair's number, so the
    // second line's number cell is empty.
    EXPECT_EQ(deliveries->rowCount(), 8);
    EXPECT_EQ(deliveries->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(deliveries->item(0, 1)->text(), QStringLiteral("Było"));
    EXPECT_EQ(deliveries->item(1, 0)->text(), QString());
    EXPECT_EQ(deliveries->item(1, 1)->text(), QStringLiteral("Jest"));
    EXPECT_EQ(deliveries->item(0, 2)->text(), logic->rows().GWDTK.first().row.KOD);
    // Choosing a form changes the logic alone; the lists show the other form once redisplay() has
    // run. Index 8 of the queue is then in the top row.
    logic->chooseForm(2);
    window.redisplay();
    EXPECT_EQ(deliveries->item(0, 2)->text(), logic->rows().GWDTK.value(8).row.KOD);
    EXPECT_EQ(deliveries->item(7, 2)->text(), QString()); // padded to the form

    // Nothing to compute again here: closing still does not ask after Ctrl+O on a stored one.
    window.saveClicked();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    VatUeDeclaration reread;
    reread.form = logic->hand().emptied();
    ASSERT_TRUE(loadVatUe(db(), reread, *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUEK_42"))).loaded);
    // Saved while the second form was showing, yet the rows of both forms come back. The last one
    // is the NL row appended above.
    EXPECT_EQ(reread.rows.GWDTK.size(), logic->rows().GWDTK.size());
    EXPECT_EQ(reread.rows.GWDTK.last().row.KOD, QStringLiteral("NL"));
}

// Why a stored statement cannot be corrected as chosen: the refusal names
// what was stored; a period the boxes cannot hold refuses both ways.
TEST_F(VatUeWindowsTest, CorrectionRefusalsNameTheStoredPeriod)
{
    // Blanks and "00" count as not filled in, so "12" with "00" is a monthly statement for
    // December. A month of 13, a quarter of 2013 or neither of the two given is an invalid period,
    // whichever way the correction is asked for.
    const struct {
        const char *month, *quarter, *year;
        bool monthly;
        const char *refusal; // empty: the correction goes on
    } cases[] = {
        {"  ", "01", "2013", true,
         "Korygowana deklaracja VAT-UE została zapisana jako kwartalna za 1 kwartał 2013.|Korekta musi być kwartalna: odznacz "
         "\"Deklaracja za okres miesięczny\"."},
        {"", "4", "2012", true, "zapisana jako kwartalna za 4 kwartał 2012."},
        {"  ", "01", "2013", false, ""},
        {"03", "", "2013", false,
         "Korygowana deklaracja VAT-UE została zapisana jako miesięczna za marzec 2013.|Korekta musi być miesięczna: zaznacz "
         "\"Deklaracja za okres miesięczny\"."},
        {"12", "00", "2013", false, "zapisana jako miesięczna za grudzień 2013."},
        {"03", "  ", "2013", true, ""},
        // The year in the quarter box, as the demonstration data once held it.
        {"03", "2013", "", true, "Korygowana deklaracja VAT-UE ma zapisany nieprawidłowy okres: miesiąc \"03\", kwartał \"2013\", rok \"\"."},
        {"03", "2013", "", false, "nieprawidłowy okres"},
        {"", "", "2013", false, "nieprawidłowy okres"},
        {"13", "", "2013", true, "nieprawidłowy okres"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.quarter + "/" + c.year + (c.monthly ? " monthly" : " quarterly"));
        const QString refusal = kesta4::vat7::storedVatUePeriodRefusal(QString::fromLatin1(c.month), QString::fromLatin1(c.quarter),
                                                                       QString::fromLatin1(c.year), c.monthly);
        // An empty expectation needs its own branch: contains() with an empty string is true for
        // any text, so it would accept a refusal where none is wanted.
        if (*c.refusal)
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString());
    }
}

// The demonstration firm's VAT-UE of the first quarter of 2013: corrected
// monthly it is refused with what was stored, corrected quarterly it opens a
// correction form that takes typing and saves.
TEST_F(VatUeWindowsTest, TheDemonstrationStatementOf2013IsCorrectedAndTheFormEdited)
{
    const int period = quarterPeriod(2013, 1);
    DeclarationParameters parameters(db(), kesta4::vat7::kFamilyVatUe, period);
    parameters.setMonthly(false);
    parameters.setKind(QStringLiteral("VAT-UEK"));
    ASSERT_FALSE(parameters.corrections().isEmpty());
    // The quarterly statement stays on the list after the switch to monthly, so the mismatch can
    // be chosen and has to be refused by execute().
    parameters.setMonthly(true);
    ASSERT_FALSE(parameters.corrections().isEmpty());
    dialogs().expectMessage(QStringLiteral("Korygowana deklaracja VAT-UE została zapisana jako kwartalna za 1 kwartał 2013."));
    EXPECT_FALSE(parameters.execute());
    // An empty window name means that there is no form to open.
    EXPECT_EQ(parameters.window(), QString());

    // The same parameters object can be put right and executed again after a refusal.
    parameters.setMonthly(false);
    ASSERT_TRUE(parameters.execute());
    ASSERT_EQ(parameters.window(), QStringLiteral("VAT_UEK_42"));
    EXPECT_EQ(returnInHand().text(QStringLiteral("5")).trimmed(), QStringLiteral("01"));
    EXPECT_EQ(returnInHand().text(QStringLiteral("6")).trimmed(), QStringLiteral("2013"));

    // Counted before and after, since the firm already has statements of its own. The view lists a
    // correction under the type VAT-UE as well; INFO_2 is what tells the two apart in the query
    // further down.
    const qint64 before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG_VIEW WHERE TYP = 'VAT-UE' AND ID_FIRMY = ?"),
                                      {server::demo::kDemoFirm})
                              .toLongLong();
    bool seen = false;
    // Runs inside the modal loop that openWindow() starts. The seen flag proves that it got past
    // finding the window, as an ASSERT in the lambda cannot stop the test itself.
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<DeclarationEntryWindow *>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        seen = true;
        for (const char *box : {"7", "9", "23", "24"}) {
            SCOPED_TRACE(box);
            auto *edit = qobject_cast<QLineEdit *>(open->control(QString::fromLatin1(box)));
            ASSERT_TRUE(edit);
            EXPECT_TRUE(edit->isEnabled());
            EXPECT_FALSE(edit->isReadOnly());
        }
        auto *name = qobject_cast<QLineEdit *>(open->control(QStringLiteral("23")));
        name->clear();
        // Real key events, because setText() would also change a read-only box and so prove
        // nothing about typing.
        QTest::keyClicks(name, QStringLiteral("Ewa"));
        open->saveClicked();
        EXPECT_EQ(open->result(), QDialog::Accepted);
    });
    parameters.openWindow();
    EXPECT_TRUE(seen);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG_VIEW WHERE TYP = 'VAT-UE' AND ID_FIRMY = ?"),
                          {server::demo::kDemoFirm})
                  .toLongLong(),
              before + 1);
    // Reads box 23 of the newest correction for the quarter, the highest header id, so that
    // earlier corrections cannot answer for the one just saved.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT P.WARTOSC_POLA FROM DEKLARACJE_POZ P JOIN DEKLARACJE_NAG N ON N.ID_DEKLARACJE_NAG = "
                                         "P.ID_DEKLARACJE_NAG WHERE N.INFO_2 = 'VAT-UEK' AND N.ID_FIRMY = ? AND N.DATA_OKRESU = ? "
                                         "AND P.NR_POLA = '23' ORDER BY N.ID_DEKLARACJE_NAG DESC LIMIT 1"),
                          {server::demo::kDemoFirm, period})
                  .toString()
                  .trimmed(),
              QStringLiteral("Ewa"));
}

// With the register as the statement declared it there is nothing to
// correct: the parameters say so and open no form.
TEST_F(VatUeWindowsTest, ACorrectionOfNothingOpensNoForm)
{
    const int period = quarterPeriod(2013, 1);
    // Removes the firm's register rows of the three types for the quarter, with a margin of 31 on
    // both sides, which makes the register agree with the stored statement.
    db().exec(QStringLiteral("DELETE FROM VAT WHERE ID_FIRMY = ? AND TYP_REJESTRU IN ('D', 'N', 'S') AND DATA_OKRESU BETWEEN ? AND ?"),
              {server::demo::kDemoFirm, periodOf(2013, 1) - 31, period + 31});
    DeclarationParameters parameters(db(), kesta4::vat7::kFamilyVatUe, period);
    parameters.setMonthly(false);
    parameters.setKind(QStringLiteral("VAT-UEK"));
    // The statement can still be picked for correction; the refusal comes from comparing the rows,
    // not from an empty list.
    ASSERT_FALSE(parameters.corrections().isEmpty());
    dialogs().expectMessage(QStringLiteral("Brak danych do deklaracji VAT-UEK. Nie nastąpiły zmiany we wskazanym okresie w stosunku do "
                                           "wybranej deklaracji VAT-UE."));
    EXPECT_FALSE(parameters.execute());
    EXPECT_EQ(parameters.window(), QString());
    // Nothing pending means that the expected message really was shown.
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// Nothing changed against the corrected VAT-UE: the user is told so and no
// empty form opens (an open form would wait here for the user).
TEST_F(VatUeWindowsTest, ACorrectionWithoutChangesSaysSoAndOpensNoForm)
{
    returnInHand().startNew(kTemplate41);
    euStatementRows().clear();
    {
        // Looks at the logic alone first: without rows there are no forms at all, not one empty
        // form.
        DeclarationEntry logic(vatUeEntryTemplate(kTemplate41, true), returnInHand(), quarterPeriod(2009, 3),
                               kesta4::vat7::kFamilyVatUe, true, db(), pickers);
        EXPECT_EQ(logic.formCount(), 0);
        EXPECT_TRUE(logic.nothingToCorrect());
        EXPECT_EQ(logic.title(), QStringLiteral("Deklaracja VAT-UEK"));
    }
    returnInHand().startNew(kTemplate41, kesta4::vat7::kKindVatUek);
    euStatementRows().clear();
    dialogs().expectMessage(QStringLiteral("Brak danych do deklaracji VAT-UEK."));
    // Goes through the real entry point, which must return without a modal loop and report the
    // cancelled request to its caller.
    kesta4::vat7::runEntryWindow(vatUeEntryTemplate(kTemplate41, true), quarterPeriod(2009, 3), kesta4::vat7::kFamilyVatUe, true);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled));
}

} // namespace
