/*
 * Runs the document check on staged transactions and follows its findings to the window's list,
 * the BDOK queue and the printed page. The fixture supplies the data: transaction() stages
 * documents, message() writes message rows directly, and toPdf() runs a print and reads the PDF
 * back. The first tests drive DiagnosticsWindow, the later ones the message viewer and the
 * PRN_DIAGNOSTYKA() report. Dialogs are scripted, so an expected one has to be queued before the
 * call that opens it. The signed-in user, the report parameters' answer and the queue are global
 * state, which TearDown() resets.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/Diagnostics.h"
#include "lusor1/export/DiagnosticsReport.h"
#include "lusor1/export/MessageViewer.h"
#include "product/kesta1/ReportParameters.h"
#include "product/vessa/Vessa.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

using testsupport::dialogs;
using testsupport::readPdf;

namespace {
// Looks the queue up by name at each use, so the tests and TearDown() work on the queue that the
// check fills, not on a copy.
lusor1::LibraryQueue &bdok() { return lusor1::libraryQueue(QStringLiteral("BDOK")); }
} // namespace

// The demonstration firm, signed in as user 3, with a transaction of staged
// documents that have no postings, no type and no journal.
class DiagnosticsTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The base comes first because useDemoFirm() and the later inserts need its database. The
    // previous user number is kept for TearDown(); the tests rely on 3 being signed in, with
    // messages of user 4 as the foreign ones.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_user = std::exchange(vessa::DANE_ID_UZYTKOWNIKA_NR, 3);
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    // Undoes SetUp() in reverse order, with the base last. The parameters' answer is cleared
    // first: a test may have installed a lambda that refers to its own local variables, and those
    // are gone by now.
    void TearDown() override
    {
        kesta1::setReportParametersAnswer({});
        bdok().free();
        globals.reset();
        vessa::DANE_ID_UZYTKOWNIKA_NR = m_user;
        DbTest::TearDown();
    }
    // Stages one document per number and returns the new transaction's id. Each gets the type code
    // 'XX' and nothing else beyond its number, which is what gives the check three findings per
    // document. An empty list makes a transaction without documents.
    qint64 transaction(const QStringList &numbers)
    {
        const qint64 id = db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, ID_FIRMY) VALUES ('Kontrola', ?) RETURNING ID_TRANSAKCJI"),
                                                 {vessa::DANE_ID_FIRMY});
        for (const QString &number : numbers)
            db().exec(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, NR_DOK_ORG, KOD_TYPU_DOK) VALUES (?, ?, 'XX')"), {id, number});
        return id;
    }
    // Stores a message as the check would leave it for the viewer and the report. The order of the
    // parameters is not that of the columns: number goes to TEKST1, text to TEKST2 and severity to
    // TEKST6.
    void message(int user, const QString &context, const QString &severity, const QString &number, const QString &text, int resource)
    {
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) VALUES (?, ?, ?, ?, ?, ?)"),
                  {user, context, number, text, severity, resource});
    }
    // Prints through the given callback into a scratch PDF and returns its pages. The old file is
    // removed first, so a print that writes nothing cannot pass on the pages of an earlier one.
    // The file name is queued before the callback runs, because the print asks for it on the way.
    QList<testsupport::PdfPage> toPdf(const std::function<void()> &print)
    {
        vessa::GGG_EMAILPDFSAVEAS = 1;
        const QString file = path(QStringLiteral("diagnostyka.pdf"));
        QFile::remove(file);
        dialogs().expectFile(file);
        print();
        return readPdf(file);
    }

    std::unique_ptr<testsupport::PrintGlobals> globals;
    // The user number found by SetUp(), put back by TearDown().
    int m_user = 0;
};

TEST_F(DiagnosticsTest, TheFindingsOfTheTransactionAreListedAndPrintUnderTheHeader)
{
    // The blanks after the first number are deliberate: the list has to show "FV/1/24" without
    // them.
    const qint64 id = transaction({QStringLiteral("FV/1/24   "), QStringLiteral("FV/2/24")});
    // An old message of the same user and one of another user. The first must not turn up among
    // the new findings, the second must survive the check.
    message(3, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("stary"), QStringLiteral("z poprzedniej kontroli"), 0);
    message(4, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("cudzy"), QStringLiteral("innego użytkownika"), 0);

    lusor1::DiagnosticsWindow window(id, QStringLiteral("Kontrola marca"), lusor1::windowServices());
    EXPECT_EQ(window.header(), QStringLiteral("Sprawdzanie poprawności dokumentów"));
    EXPECT_EQ(window.pages()->currentIndex(), 0);
    window.check();
    EXPECT_EQ(window.header(), QStringLiteral("Lista znalezionych błędów w dokumentach"));
    EXPECT_EQ(window.pages()->currentIndex(), 1);
    EXPECT_TRUE(window.waitingText()->isHidden());
    // Per document: no postings, unknown type, no journal; numbers without their blanks.
    ASSERT_EQ(window.list()->rowCount(), 6);
    // Two documents with three findings each make 6, in the list and in the queue alike; the old
    // message "stary" would have made it 7.
    ASSERT_EQ(bdok().records.size(), 6);
    // Findings are grouped by document: rows 0 to 2 belong to FV/1/24, rows 3 to 5 to FV/2/24.
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(window.list()->item(r, 0)->text(), r < 3 ? QStringLiteral("FV/1/24") : QStringLiteral("FV/2/24")) << r;
    EXPECT_EQ(window.list()->item(0, 1)->text(), QStringLiteral("Dokument nie ma pozycji dekretu."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE TEKST1 = 'cudzy'")).toInt(), 1);

    // The print parameters decide; the header is the report's title.
    int asked = 0;
    // The first print is answered with 2 and has no file name queued, so it must end at the
    // parameters. The counter shows that they were asked for exactly once.
    kesta1::setReportParametersAnswer([&asked](int kind) {
        ++asked;
        EXPECT_EQ(kind, 2);
        return 2;
    });
    window.print();
    EXPECT_EQ(asked, 1);
    // Replaces the counting answer by 1, with which the same print goes through to the PDF.
    kesta1::setReportParametersAnswer([](int) { return 1; });
    const auto pages = toPdf([&window] { window.print(); });
    ASSERT_EQ(pages.size(), 1);
    const QString shown = pages[0].text();
    for (const char *text : {"Lista znalezionych błędów w dokumentach", "FV/2/24", "Dokument nie ma pozycji dekretu.", "Koniec wydruku"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("cudzy")));
}

TEST_F(DiagnosticsTest, ACleanTransactionSaysSoAndAFailedCheckStaysOnTheFirstPage)
{
    // With no documents there is nothing to find: the check reports success in a message, leaves
    // the queue empty and does not turn to the list page.
    const qint64 clean = transaction({});
    {
        lusor1::DiagnosticsWindow window(clean, QStringLiteral("Pusta"), lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Wszystkie dokumenty wybranej transakcji są poprawne."));
        window.check();
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_TRUE(bdok().records.isEmpty());
        EXPECT_EQ(window.pages()->currentIndex(), 0);
    }
    // An id 1000 past the one just inserted stands for a transaction that does not exist. The
    // check has to say so, hide the waiting text again and keep the first page's header.
    lusor1::DiagnosticsWindow window(clean + 1000, QStringLiteral("Nieznana"), lusor1::windowServices());
    dialogs().expectMessage(QStringLiteral("Transakcja o id"));
    window.check();
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(window.pages()->currentIndex(), 0);
    EXPECT_TRUE(window.waitingText()->isHidden());
    EXPECT_EQ(window.header(), QStringLiteral("Sprawdzanie poprawności dokumentów"));
}

// Every "LUSOR" message of the user, whatever its severity, by resource then
// message; never another user's or another context's.
TEST_F(DiagnosticsTest, TheReportPrintsTheUsersDocumentCheckMessages)
{
    // Inserted with the resources 9, 1, 5 and expected on paper as 1, 5, 9, so the order of
    // insertion cannot pass for the right one.
    message(3, QStringLiteral("LUSOR"), QStringLiteral("Ostrzeżenie"), QStringLiteral("FV/9/24"), QStringLiteral("Okres dokumentu jest zamknięty."), 9);
    message(3, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("FV/1/24"), QStringLiteral("Dokument nie ma pozycji dekretu."), 1);
    message(3, QStringLiteral("LUSOR"), QStringLiteral("Informacja"), QStringLiteral("FV/5/24"), QStringLiteral("Uwaga do dokumentu."), 5);
    message(4, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("CUDZY/1"), QStringLiteral("obcy"), 1);
    // "LUSOR_SCHEMAT" begins with "LUSOR": a report that compared only the start of the context
    // would print this row too.
    message(3, QStringLiteral("LUSOR_SCHEMAT"), QStringLiteral("Błąd"), QStringLiteral("SCHEMAT/1"), QStringLiteral("schemat"), 1);
    message(3, QStringLiteral("SprBtXML"), QStringLiteral("Błąd"), QStringLiteral("BUDZET/1"), QStringLiteral("budżet"), 1);

    // From the viewer's "Drukuj": rows hidden by its boxes print all the same.
    lusor1::MessageViewerLogic logic(lusor1::MessageViewerKind::Diagnostics, QStringLiteral("LUSOR"));
    lusor1::MessageViewer viewer(logic, lusor1::windowServices());
    // Hides the one error of the three messages. The list drops to 2 rows, while the report below
    // must still hold all 3.
    viewer.severityBox(lusor1::MessageViewerLogic::Error)->setChecked(false);
    ASSERT_EQ(viewer.list()->rowCount(), 2);
    const auto pages = toPdf([&viewer] { viewer.actionClicked(); });
    ASSERT_EQ(pages.size(), 1);
    const QString shown = pages[0].text();
    for (const char *text : {"Raport z diagnostyki poprawności dokumentów", "Typ komunikatu", "Numer dokumentu", "Komunikat",
                             "Koniec wydruku", "Strona 1 / 1"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.toStdString();
    // One line per message: severity, number and text side by side, in the order of the resources.
    const struct {
        const char *severity;
        const char *number;
        const char *text;
    } rows[] = {{"Błąd", "FV/1/24", "pozycji"}, {"Informacja", "FV/5/24", "Uwaga"}, {"Ostrzeżenie", "FV/9/24", "zamknięty."}};
    // Height of the previous line on the page. Starting from 0, each number has to lie lower than
    // the one before it, which proves the order of the rows.
    double above = 0;
    for (const auto &row : rows) {
        // One word from each message text is enough to locate its line.
        const auto severity = pages[0].find(QString::fromUtf8(row.severity));
        const auto number = pages[0].find(QString::fromUtf8(row.number));
        const auto text = pages[0].find(QString::fromUtf8(row.text));
        // The positions are dereferenced below, so a text that was not found has to end the test
        // here.
        ASSERT_TRUE(severity && number && text) << row.number;
        // Tops within 1.0 of each other count as the same line. The xMax and xMin comparisons then
        // require the columns to stand from left to right without overlapping.
        EXPECT_NEAR(severity->yMin, number->yMin, 1.0) << row.number;
        EXPECT_NEAR(number->yMin, text->yMin, 1.0) << row.number;
        EXPECT_LT(severity->xMax, number->xMin);
        EXPECT_LT(number->xMax, text->xMin);
        EXPECT_GT(number->yMin, above) << row.number;
        above = number->yMin;
    }
    for (const char *text : {"CUDZY", "SCHEMAT", "BUDZET", "Rok obrotowy"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(text))) << text;
}

// Another user's message does not count as something to print. DANE_DRUKARKA_EKRAN picks the
// route: 1 leads to the preview's wording, 0 to the printer's, and both must leave 2 in
// GLOBALRESPONSE.
TEST_F(DiagnosticsTest, NoMessagesMeanNothingToPreviewOrPrint)
{
    message(4, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("CUDZY/1"), QStringLiteral("obcy"), 1);
    const struct {
        int screen;
        const char *text;
    } routes[] = {{1, "Nothing to Preview."}, {0, "Nothing to Print."}};
    for (const auto &route : routes) {
        vessa::DANE_DRUKARKA_EKRAN = route.screen;
        dialogs().expectMessage(QString::fromUtf8(route.text));
        lusor1::PRN_DIAGNOSTYKA();
        EXPECT_EQ(dialogs().pendingCount(), 0) << route.text;
        EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
    }
}

// Without a readable message table: the viewer warns once, counts 0 and still
// opens; its report says it could not read and prints nothing.
TEST_F(DiagnosticsTest, AnUnreadableMessageTableWarnsAndTheViewerStillOpens)
{
    // Renaming the table makes every read of it fail while its rows are kept. The checks up to the
    // renaming back are EXPECTs, so a failed one does not skip that last step.
    db().exec(QStringLiteral("ALTER TABLE KOMUNIKAT RENAME TO KOMUNIKAT_X"));
    lusor1::MessageViewerLogic logic(lusor1::MessageViewerKind::Diagnostics, QStringLiteral("LUSOR"));
    // The driver's texts differ by engine: one warning for the counts, one stop for the rows.
    dialogs().expectMessage(QString());
    // Answered with 2, the question whether to end the program lets the viewer carry on. Both
    // dialogs are queued before the viewer is constructed, since its constructor already reads the
    // table.
    dialogs().expectMessage(QStringLiteral("Czy zakończyć pracę programu?"), 2);
    lusor1::MessageViewer viewer(logic, lusor1::windowServices());
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(viewer.severityBox(lusor1::MessageViewerLogic::Error)->text().trimmed(), QStringLiteral("Błędy 0"));
    EXPECT_EQ(viewer.list()->rowCount(), 0);

    // The report tells of the failed read first and then, having no rows, ends like an empty one.
    dialogs().expectMessage(QStringLiteral("attempting to access a record from the KOMUNIKAT file."));
    dialogs().expectMessage(QStringLiteral("Nothing to Preview."));
    lusor1::PRN_DIAGNOSTYKA();
    EXPECT_EQ(dialogs().pendingCount(), 0);
    db().exec(QStringLiteral("ALTER TABLE KOMUNIKAT_X RENAME TO KOMUNIKAT"));
}
