/*
 * Checks how a declaration's kind, template and overprint flag select a print procedure, and how
 * the register prints declarations and turns returns into transfers. The first test calls the
 * dispatcher alone, while the others share a fixture that sets up the demonstration firm and the
 * print globals. Printing and transferring stop at modal dialogs, so a test arranges the answers
 * before the call: scripted through the dialogs helper, or queued on a zero timer that fires once
 * the dialog runs its event loop. Loaded declarations stay in library-wide state, which the
 * fixture clears after each test.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/PrintParameters.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/DeclarationPrintDispatch.h"
#include "kesta4/declarations/DeclarationRegister.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "kesta4/vatue/VatUeCounts.h"
#include "kesta4/vatue/VatUeStorage.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/quidel/TransferForm.h"
#include "platform/text/Date.h"
#include "server/demo/Demo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

using namespace kesta4::declarations;
using testsupport::dialogs;

namespace {

TEST(DeclarationPrintDispatch, TheKindTemplateAndOverprintPickOnePrint)
{
    // VAT-7K shares the PRN_VAT7 names: with templates 13 and 16 its kind goes along as an
    // argument, with template 1 it does not. Trailing blanks of a kind are ignored, but "vat-7" in
    // lower case and "041" with a leading zero match nothing. A known kind with a template it
    // lacks, such as VAT-7D with 11, also gives no print.
    const struct {
        const char *kind, *templateId;
        bool overprint;
        const char *procedure; // empty: none
        QStringList arguments;
    } cases[] = {
        {"VAT-UEK", "41", false, "PRN_VATUEK_41", {QStringLiteral("1"), QStringLiteral("1")}},
        {"VAT-UEK", "42", true, "PRN_VATUEK_NADRUK_42", {QStringLiteral("1"), QStringLiteral("1")}},
        {"VAT-UE", "42", false, "PRN_VATUE_42", {}},
        {"VAT-UE  ", "41", true, "PRN_VATUE_NADRUK_41", {}},
        {"VAT-7K", "1", false, "PRN_VAT7", {}},
        {"VAT-7K", "13", false, "PRN_VAT7_13", {QStringLiteral("VAT-7K")}},
        {"VAT-7", "13", true, "PRN_VAT7_NADRUK_13", {}},
        {"VAT-7K", "16", true, "PRN_VAT7_NADRUK_16", {QStringLiteral("VAT-7K")}},
        {"VAT-7", "17", true, "PRN_VAT7_17", {QStringLiteral("VAT-7")}}, // no overprint of template 17
        {"VAT-7D", "17", true, "PRN_VAT7D_17", {}},
        {"VAT-7D", "14", true, "PRN_VAT7D_NADRUK_14", {}},
        {"VAT-7D", "11", false, "", {}},
        {"VAT-UE", "14", false, "", {}},
        {"VAT-7", "041", false, "", {}},
        {"vat-7", "17", false, "", {}},
    };
    for (const auto &c : cases) {
        const auto print = dispatchedPrint(QString::fromLatin1(c.kind), QString::fromLatin1(c.templateId), c.overprint);
        SCOPED_TRACE(std::string(c.kind) + " " + c.templateId);
        // An empty name starts with the terminating zero, so this branch takes the rows for which
        // the dispatcher must return nothing.
        if (!*c.procedure) {
            EXPECT_FALSE(print);
            continue;
        }
        // Has to stop the test here, because the next lines dereference the result.
        ASSERT_TRUE(print);
        EXPECT_EQ(print->procedure, QString::fromLatin1(c.procedure));
        // Compares the whole list, so a missing, extra or reordered argument fails too.
        EXPECT_EQ(print->arguments, c.arguments);
    }
}

class DeclarationPrintTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        // The base fixture comes first: choosing the demonstration firm and building the print
        // globals follow on the database it prepares.
        DbTest::SetUp();
        useDemoFirm();
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    void TearDown() override
    {
        // The prints loaded returns into the library's declaration in hand.
        kesta4::vat7::returnInHand().clearValues();
        // These rows also live outside the fixture, so without clearing them the next test would
        // start with the statement printed last.
        kesta4::euStatementRows().clear();
        // Released before the base class tears down, in the reverse of the order of SetUp.
        globals.reset();
        DbTest::TearDown();
    }
    static void acceptParameters(const morlen::DeclarationPrintSettings &settings) { testsupport::acceptPrintParameters(settings); }
    // Returns the lowest id of that kind in the demonstration firm. With no match MIN gives NULL,
    // which converts to 0, so callers check for an id above 0 before using it.
    qint64 demoDeclaration(const char *kind)
    {
        return db().scalar(QStringLiteral("SELECT MIN(ID_DEKLARACJE_NAG) FROM DEKLARACJE_NAG WHERE INFO_2 = ? AND ID_FIRMY = ?"),
                           {QString::fromLatin1(kind), server::demo::kDemoFirm})
            .toLongLong();
    }

    // Held by pointer so that its lifetime runs from SetUp to TearDown rather than with the
    // fixture object.
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

// "Drukuj" of the register: the stored statement is loaded, the settings asked,
// and the form printed through the dispatcher, plain or overprint.
TEST_F(DeclarationPrintTest, TheRegisterPrintsTheStoredStatementThroughTheDispatcher)
{
    DeclarationRegister statements(db(), Family::VatUe, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    const qint64 statement = demoDeclaration("VAT-UE");
    ASSERT_GT(statement, 0);
    for (bool overprint : {false, true}) {
        SCOPED_TRACE(overprint);
        const QString file = path(QStringLiteral("ue.pdf"));
        // Both passes write to the same path; removing the file keeps the second from reading the
        // PDF of the first.
        QFile::remove(file);
        // The fifth value is the overprint setting, the only one that changes between the passes.
        acceptParameters({1, 0, 0, true, overprint, 1});
        // The notice about annexes comes before the settings when the rows need annex pages.
        kesta4::vat7::returnInHand().GLO_ID_DEKLARACJE_NAG = statement;
        // Loads the statement whose id was just set, so that the annex counts below are taken from
        // its rows.
        kesta4::vatue::WCZYTAJ_VATUE_42();
        // One annex of kind A, B or C is enough for the notice to appear.
        const bool annexes = kesta4::vatue::USTAL_LICZBE_ZALACZNIKOW(QStringLiteral("A"), 42) > 0
                             || kesta4::vatue::USTAL_LICZBE_ZALACZNIKOW(QStringLiteral("B"), 42) > 0
                             || kesta4::vatue::USTAL_LICZBE_ZALACZNIKOW(QStringLiteral("C"), 42) > 0;
        // Scripted only when the notice will come, since an answer left unused would fail the
        // pending count at the end of the pass.
        if (annexes)
            dialogs().expectMessage(QStringLiteral("Istnieją załączniki do wybranej deklaracji."));
        dialogs().expectFile(file);
        // The register returns the name of the procedure it printed, which shows the choice made
        // from the stored template and the overprint setting.
        EXPECT_EQ(statements.print(statement), overprint ? QStringLiteral("PRN_VATUE_NADRUK_42") : QStringLiteral("PRN_VATUE_42"));
        const auto pages = testsupport::readPdf(file);
        ASSERT_EQ(pages.size(), 2);
        // This text belongs to the plain form, so its absence tells an overprint from a full
        // print.
        EXPECT_EQ(pages[0].text().contains(QStringLiteral("POLA JASNE")), !overprint);
        // Box 1 of the stored statement holds the tax number. It is read from the database so that
        // the printed page is compared with the data and not with a fixed text.
        const QString nip = db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = '1'"),
                                        {statement})
                                .toString()
                                .trimmed();
        EXPECT_TRUE(pages[0].text().contains(nip.left(10))) << nip.toStdString();
        // Nothing left over means that each scripted dialog really appeared.
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }

    // The correction of the demonstration fits one form: it prints as form 1 of 1.
    const qint64 correction = demoDeclaration("VAT-UEK");
    ASSERT_GT(correction, 0);
    const QString file = path(QStringLiteral("uek.pdf"));
    // No annex notice is scripted here, only the settings and the file.
    acceptParameters({1, 0, 0, true, false, 1});
    dialogs().expectFile(file);
    EXPECT_EQ(statements.print(correction), QStringLiteral("PRN_VATUEK_42"));
    const auto pages = testsupport::readPdf(file);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral("1 / 1")));

    // Settings cancelled: nothing prints.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // The close queued above runs inside the settings dialog, and the empty name reports that no
    // procedure was printed.
    EXPECT_EQ(statements.print(correction), QString());
}

// Every form the dispatcher knows opens a print of the library, plain and overprinted.
TEST_F(DeclarationPrintTest, EveryDispatchedPrintIsInTheExportTable)
{
    // Only pairs that must have a print are listed; VAT-7D starts at template 14, while VAT-7 and
    // VAT-7K reach back to 1. A pair added here needs both its plain and its overprint choice in
    // the export table.
    const struct {
        const char *kind;
        QStringList templates;
    } forms[] = {
        {"VAT-7", {"1", "11", "12", "13", "14", "15", "16", "17"}},
        {"VAT-7K", {"1", "11", "12", "13", "14", "15", "16", "17"}},
        {"VAT-7D", {"14", "15", "16", "17"}},
        {"VAT-UE", {"41", "42"}},
        {"VAT-UEK", {"41", "42"}},
    };
    for (const auto &form : forms)
        for (const QString &templateId : form.templates)
            for (const bool overprint : {false, true}) {
                SCOPED_TRACE(std::string(form.kind) + " " + templateId.toStdString() + (overprint ? " overprint" : " plain"));
                const auto print = dispatchedPrint(QString::fromLatin1(form.kind), templateId, overprint);
                // Guards the dereference below; a failure ends the whole test, and the trace names
                // the form that caused it.
                ASSERT_TRUE(print);
                EXPECT_TRUE(kesta4::exports().find(print->procedure)) << print->procedure.toStdString();
            }
}

} // namespace

namespace {

// "Przelew": a new transfer of the return the first time, the same one for change afterwards.
TEST_F(DeclarationPrintTest, TheTransferOfAReturnIsAddedOnceThenChanged)
{
    DeclarationRegister returns(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    const qint64 id = demoDeclaration("VAT-7");
    // Queues the user's answer and returns at once, so it must be called before the transfer that
    // opens the form. The inner lambda copies its arguments because it runs after this call has
    // ended.
    const auto fill = [](const QString &amount, bool expectRefusal) {
        QTimer::singleShot(0, [amount, expectRefusal] {
            auto *form = qobject_cast<quidel::TransferForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            // The second visit: the form must open with the amount saved earlier, refuse zero and
            // stay open, and is then cancelled so that the stored transfer keeps its value.
            if (expectRefusal) {
                EXPECT_EQ(form->amountEntry()->text(), QStringLiteral("1 234,50")); // the stored transfer
                form->amountEntry()->setText(amount);
                // Scripted before accepting, because the message appears during that call.
                dialogs().expectMessage(QStringLiteral("Proszę podać kwotę przelewu większą od zera."));
                form->accept();
                EXPECT_TRUE(form->isVisible());
                form->reject();
                return;
            }
            EXPECT_TRUE(form->titleEntry()->text().startsWith(QStringLiteral("VAT-7 ")));
            form->amountEntry()->setText(amount);
            form->accept();
        });
    };
    fill(QStringLiteral("1 234,50"), false);
    // 1 reports a transfer that was saved; 2, below, that nothing was saved.
    EXPECT_EQ(returns.transfer(id), 1);
    fill(QStringLiteral("0"), true);
    EXPECT_EQ(returns.transfer(id), 2);
    const platform::sql::Rows rows = db().select(QStringLiteral("SELECT KWOTA, ID_FIRMY FROM PRZELEW WHERE ID_DEKLARACJE_NAG = ?"), {id});
    // Still one row after two visits, so the second opened the existing transfer instead of adding
    // another.
    ASSERT_EQ(rows.rows.size(), 1);
    // The amount typed as "1 234,50" is stored as the number 1234.50, unchanged by the refused
    // zero.
    EXPECT_EQ(platform::text::Decimal::fromVariant(rows.rows[0][0]).rounded(2).toString(), QStringLiteral("1234.50"));
    // Id 0 stands for no return; no form is scripted for it, and the result is the same as for a
    // cancelled one.
    EXPECT_EQ(returns.transfer(0), 2);
}

// A new transfer proposes what the return leaves to pay, in the box its form
// shows it in; a return that pays nothing proposes nothing.
TEST_F(DeclarationPrintTest, ANewTransferProposesWhatTheReturnLeavesToPay)
{
    DeclarationRegister returns(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    // Finds the return of that template, kind and month, or inserts a bare heading when there is
    // none. The period is stored as the second day of the month, so the search and the insert must
    // use the same date.
    const auto stored = [&](int templateId, const char *kind, int year, int month) {
        qint64 id = db().scalar(QStringLiteral("SELECT MIN(ID_DEKLARACJE_NAG) FROM DEKLARACJE_NAG WHERE ID_FIRMY = ? AND INFO_2 = ? "
                                               "AND ID_DEKLARACJE_WZORZEC = ? AND DATA_OKRESU = ?"),
                                {server::demo::kDemoFirm, QString::fromLatin1(kind), templateId, platform::text::Date::fromYmd(year, month, 2)})
                         .toLongLong();
        if (id == 0)
            id = db().insertReturningId(QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) "
                                                       "VALUES (?, ?, ?, 1, ?) RETURNING ID_DEKLARACJE_NAG"),
                                        {templateId, server::demo::kDemoFirm, platform::text::Date::fromYmd(year, month, 2),
                                         QString::fromLatin1(kind)});
        return id;
    };
    // The box to pay from depends on the form. In the VAT-7D case box 61 with 300 wins over box 58
    // with 900, and in the template 11 case box 63 with 400 wins over box 60 with 1000. A surplus
    // of 1250 in box 60 with 0 in box 58 proposes 0,00.
    const struct {
        const char *name;
        int templateId;
        const char *kind;
        int year, month;
        QList<std::pair<const char *, const char *>> boxes;
        const char *proposed;
    } cases[] = {
        {"VAT-7 (13), podatek do wpłaty w poz. 58", 17, "VAT-7", 2013, 3, {{"56", "0"}, {"58", "4166"}, {"60", "0"}}, "4 166,00"},
        {"VAT-7 (13), nadwyżka", 17, "VAT-7", 2013, 2, {{"58", "0"}, {"60", "1250"}}, "0,00"},
        {"VAT-7D (4), zaliczki w poz. 61", 17, "VAT-7D", 2013, 6, {{"58", "900"}, {"61", "300"}}, "300,00"},
        {"VAT-7 (7), po odliczeniach w poz. 63", 11, "VAT-7", 2003, 12, {{"60", "1000"}, {"63", "400"}}, "400,00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = stored(c.templateId, c.kind, c.year, c.month);
        ASSERT_GT(id, 0);
        // With a transfer already stored, the form would show its amount instead of a new
        // proposal.
        db().exec(QStringLiteral("DELETE FROM PRZELEW WHERE ID_DEKLARACJE_NAG = ?"), {id});
        for (const auto &[box, value] : c.boxes) {
            // Deleting before inserting leaves one value per box, whether or not the return had it
            // already; boxes not listed keep what they held.
            db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0 AND NR_POLA = ?"),
                      {id, QString::fromLatin1(box)});
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                      {id, QString::fromLatin1(box), QString::fromLatin1(value)});
        }
        QString shown;
        // Capturing by reference works because the transfer call below does not return until the
        // form is closed, while the variable is still in scope.
        QTimer::singleShot(0, [&shown] {
            auto *form = qobject_cast<quidel::TransferForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            shown = form->amountEntry()->text();
            // Cancelled after reading the amount, so no transfer is saved.
            form->reject();
        });
        EXPECT_EQ(returns.transfer(id), 2);
        EXPECT_EQ(shown, QString::fromUtf8(c.proposed));
    }
}

} // namespace

namespace {

// A VAT-7 of template 17 prints through the dispatcher with its kind, and
// on plain paper even when the overprint is set.
TEST_F(DeclarationPrintTest, AVat7OfTemplate17PrintsPlainWhateverTheOverprint)
{
    DeclarationRegister returns(db(), Family::Vat7, server::demo::kDemoFirm, server::demo::kDemoYear, 0);
    const qint64 id = demoDeclaration("VAT-7");
    const QString file = path(QStringLiteral("vat7.pdf"));
    // The overprint is switched on here, yet the name expected below has no NADRUK part, as in the
    // dispatcher's row for template 17.
    acceptParameters({1, 0, 0, true, true, 1});
    dialogs().expectFile(file);
    EXPECT_EQ(returns.print(id), QStringLiteral("PRN_VAT7_17"));
    EXPECT_FALSE(testsupport::readPdf(file).isEmpty());
}

} // namespace
