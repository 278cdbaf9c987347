/*
 * Prints the error list from rows held in a shared library queue and checks the pages by reading
 * the PDF back as words with positions. Rows, description lines, firm data and the choice of
 * output all reach the report through global state, so a test sets these up before the print call.
 * Dialog answers are scripted in advance too, because the call opens its dialogs while it runs.
 * The last test drives the general list report directly, with its own row callback instead of the
 * queue.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/export/ErrorListReport.h"

#include "platform/text/Date.h"

#include <QRegularExpression>

using lusor1::Prn_Raport_Bledne_Dok;
using testsupport::dialogs;
using testsupport::readPdf;

namespace {

// Returns the library's own queue by reference. The print function gets just a title, so this
// queue is how test rows reach it.
lusor1::LibraryQueue &bdok() { return lusor1::libraryQueue(QStringLiteral("BDOK")); }

// Replaces the queue's content with numbered rows. Numbers are padded to five digits, so row 3
// becomes FV/00003/24 and row 10000 still fits the same pattern.
void fillBdok(int rows)
{
    bdok().free();
    for (int i = 1; i <= rows; ++i)
        bdok().records.append({QStringLiteral("FV/%1/24").arg(i, 5, 10, QLatin1Char('0')),
                               QStringLiteral("Brak konta księgowego kontrahenta nr %1").arg(i), QStringLiteral("x")});
}

QString dayMonthYear(int day)
{
    return platform::text::Date::toQDate(day).toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace

// Holds the print globals for the length of one test and empties the queue afterwards, since a
// print leaves its rows in place.
class ErrorListReportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        // The database fixture comes up first and goes down last; the print globals live strictly
        // between the two.
        DbTest::SetUp();
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    void TearDown() override
    {
        // The queue outlives the test object, so rows left here would show up in the next test's
        // list.
        bdok().free();
        globals.reset();
        DbTest::TearDown();
    }
    // Prints through the PDF step and reads the file back.
    QList<testsupport::PdfPage> printToPdf(const QString &title)
    {
        // The flag picks the PDF route for one print. The report sets it back to 0, which is
        // checked below, so it must be set again before another PDF print.
        vessa::GGG_EMAILPDFSAVEAS = 1;
        const QString file = path(QStringLiteral("lista.pdf"));
        // The answer has to be queued before the call, which asks for the file name while it runs.
        dialogs().expectFile(file);
        Prn_Raport_Bledne_Dok(title);
        EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 0);
        return readPdf(file);
    }

    // A pointer rather than a plain member, so that SetUp and TearDown decide when it is built and
    // destroyed.
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

TEST_F(ErrorListReportTest, TheListCarriesTheFirmsHeaderTheRowsAndTheEndLine)
{
    useDemoFirm();
    fillBdok(3);
    // Description lines are used up by one print: they appear under the title and the list is
    // empty afterwards.
    vessa::DANE_OPIS_PRN = {QStringLiteral("Okres: marzec 2024"), QStringLiteral("Źródło: import z pliku")};
    // The trailing blanks are deliberate; the title is looked for below without them.
    const auto pages = printToPdf(QStringLiteral("Lista znalezionych błędów w dokumentach   "));
    ASSERT_EQ(pages.size(), 1);
    const QString shown = pages[0].text();
    const QStringList expected{vessa::DANE_NAGLOWEK_STRONY,
                               vessa::DANE_NAZWA_FIRMY,
                               QStringLiteral("Rok obrotowy: ") + vessa::DANE_LATA_OBROT_NAZWA,
                               vessa::DANE_ADRES1_FIRMY,
                               QStringLiteral("Data wydruku: ") + dayMonthYear(vessa::DANE_DATA_BIEZACA),
                               vessa::DANE_NIP_FIRMY,
                               QStringLiteral("Lista znalezionych błędów w dokumentach"),
                               QStringLiteral("Okres: marzec 2024"),
                               QStringLiteral("Źródło: import z pliku"),
                               QStringLiteral("Nr dokumentu"),
                               QStringLiteral("Opis błędu"),
                               QStringLiteral("FV/00003/24"),
                               QStringLiteral("Brak konta księgowego kontrahenta nr 3"),
                               QStringLiteral("Koniec wydruku"),
                               QStringLiteral("Strona 1 / 1")};
    for (const QString &text : expected) {
        // A search for an empty string always succeeds, so a firm field left blank would make the
        // next check pass without proving anything.
        ASSERT_FALSE(text.trimmed().isEmpty());
        EXPECT_TRUE(shown.contains(text.simplified())) << text.toStdString() << " in " << shown.toStdString();
    }
    EXPECT_TRUE(vessa::DANE_OPIS_PRN.isEmpty());
    // Printing reads the queue without consuming it; emptying it is left to the caller.
    EXPECT_EQ(bdok().records.size(), 3);
    // The rows are framed where the layout puts them: the document number 73 right of the frame.
    const auto number = pages[0].find(QStringLiteral("FV/00001/24"));
    ASSERT_TRUE(number);
    // The frame starts at 600 and the column 73 further in: 673 thousandths of an inch are about
    // 48.5 points, with 1.5 points of tolerance.
    EXPECT_NEAR(number->xMin, testsupport::milsToPoints(600 + 73), 1.5);
}

// A message longer than its column wraps inside it, whole; its row grows and
// the next row follows below its last line.
TEST_F(ErrorListReportTest, ALongMessageWrapsWholeInItsColumn)
{
    const QString message = QStringLiteral(
        "Dokument nie został przeniesiony do księgi: brak konta księgowego kontrahenta w planie kont roku obrotowego, "
        "schemat księgowania nie wskazuje konta zastępczego, a kwota podatku VAT różni się od sumy z rejestru o 0,01 zł; "
        "popraw dokument w programie źródłowym i zaimportuj go ponownie, zanim zamkniesz okres ZAKOŃCZENIE");
    ASSERT_GE(message.size(), 255); // the record keeps 255 characters: the longest message it can hold
    bdok().free();
    // The text is cut to 255 here as well, so the words looked for below are exactly those handed
    // to the report, including a last word that may be cut short.
    bdok().records.append({QStringLiteral("FV/00001/24"), message.left(255), QStringLiteral("x")});
    bdok().records.append({QStringLiteral("FV/00002/24"), QStringLiteral("Krótki"), QStringLiteral("x")});
    const auto pages = printToPdf(QStringLiteral("Lista"));
    ASSERT_EQ(pages.size(), 1);
    double lastLine = 0;
    // Checking word by word proves that nothing is lost in wrapping and that no line leaves the
    // column, which runs from 2788 to 7715 mils across the page.
    for (const QString &word : message.left(255).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto found = pages[0].find(word);
        ASSERT_TRUE(found) << word.toStdString() << " in " << pages[0].text().toStdString();
        EXPECT_GE(found->xMin, testsupport::milsToPoints(600 + 2188) - 0.5) << word.toStdString();
        EXPECT_LE(found->xMax, testsupport::milsToPoints(600 + 7115)) << word.toStdString();
        // Positions grow down the page, so the largest yMax is the bottom edge of the wrapped
        // message.
        lastLine = qMax(lastLine, found->yMax);
    }
    // U+2026 is the ellipsis character; finding it would mean the text was shortened instead of
    // wrapped.
    EXPECT_FALSE(pages[0].text().contains(QChar(0x2026)));
    const auto first = pages[0].find(QStringLiteral("FV/00001/24"));
    const auto next = pages[0].find(QStringLiteral("FV/00002/24"));
    ASSERT_TRUE(first && next);
    EXPECT_GT(lastLine - first->yMin, 20); // two lines at least
    // A row of fixed height would let the second document number overlap the long message.
    EXPECT_GE(next->yMin, lastLine);
}

TEST_F(ErrorListReportTest, TenThousandRowsPageWithHeadingsAndPageNumbers)
{
    fillBdok(10000);
    const auto pages = printToPdf(QStringLiteral("Informacje/błędy z procesu importu"));
    // Body 10150 high, rows 156, a reserve of 1500: 46 rows under the header, 53 on every later page.
    ASSERT_EQ(pages.size(), 189);
    // Anchored at both ends so that just document numbers count as rows, not the numbers inside
    // the messages or page footers.
    static const QRegularExpression rowNumber(QStringLiteral("^FV/(\\d+)/24$"));
    // Runs on across pages, so a row lost, repeated or out of order at a page break breaks the
    // sequence.
    int expectedRow = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString shown = pages[p].text();
        EXPECT_TRUE(shown.contains(QStringLiteral("Nr dokumentu Opis błędu"))) << p;
        EXPECT_TRUE(shown.contains(QStringLiteral("Strona %1 / 189").arg(p + 1))) << p;
        int rows = 0;
        for (const auto &word : pages[p].words) {
            const auto match = rowNumber.match(word.text);
            if (!match.hasMatch())
                continue;
            EXPECT_EQ(match.captured(1).toInt(), expectedRow);
            ++expectedRow;
            ++rows;
        }
        // The last page takes the remainder: 46 on the first page and 53 on each of 187 pages make
        // 9957, which leaves 43.
        EXPECT_EQ(rows, p == 0 ? 46 : p == 188 ? 10000 - 46 - 53 * 187 : 53) << p;
    }
    // The counter moves on after each match, so it ends one past the last row.
    EXPECT_EQ(expectedRow, 10001);
    EXPECT_TRUE(pages.last().text().contains(QStringLiteral("Koniec wydruku")));
}

TEST_F(ErrorListReportTest, AnEmptyQueueStillPrintsTheFrameAndATitleIsCut)
{
    bdok().free();
    // "Tytuł " takes 6 characters and the run of 160 letters has no blank, so it comes back from
    // the PDF as a single word whose length shows where the title was cut.
    const QString longTitle = QStringLiteral("Tytuł ") + QString(160, QLatin1Char('i'));
    const auto pages = printToPdf(longTitle);
    ASSERT_EQ(pages.size(), 1);
    const QString shown = pages[0].text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Nr dokumentu Opis błędu")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Koniec wydruku")));
    QStringList titles;
    for (const auto &word : pages[0].words)
        if (word.text.startsWith(QLatin1String("iii")))
            titles << word.text;
    // In the header cut to 100 characters, in the footer to 150.
    ASSERT_EQ(titles.size(), 2);
    // The 6 characters before the run count towards the limit: 94 letters remain in the header and
    // 144 in the footer.
    EXPECT_EQ(titles.first().size(), 100 - 6);
    EXPECT_EQ(titles.last().size(), 150 - 6);
}

TEST_F(ErrorListReportTest, ThePrinterGetsTheListAndACancelPrintsNothing)
{
    testsupport::PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    // With 0 the list goes to the printer, without a file dialog.
    vessa::DANE_DRUKARKA_EKRAN = 0;
    fillBdok(120);
    Prn_Raport_Bledne_Dok(QStringLiteral("Lista"));
    EXPECT_EQ(vessa::GLOBALRESPONSE, 1);
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_Raport_Bledne_Dok"));
    const auto pages = printer.pages();
    // 120 rows fill 46 and 53, leaving 21 for the third page.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[2].text().contains(QStringLiteral("Strona 3 / 3")));

    // Removes the first job's output, so that a file found after the cancelled run could not be a
    // leftover.
    QFile::remove(path(QStringLiteral("printer.pdf")));
    vessa::DANE_OPIS_PRN = {QStringLiteral("opis")};
    dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1);
    // Armed before the call, because the progress window opens and closes inside it. The scripted
    // answer 1 above then confirms the cancel.
    testsupport::cancelProgressWhenItOpens();
    Prn_Raport_Bledne_Dok(QStringLiteral("Lista"));
    EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
    EXPECT_FALSE(printer.printed());
    // A cancelled print also clears the description lines, so they cannot turn up on the next
    // report.
    EXPECT_TRUE(vessa::DANE_OPIS_PRN.isEmpty());
}

TEST_F(ErrorListReportTest, AReportThatPrintsNothingWhenEmptySaysSo)
{
    lusor1::ListReport list;
    list.jobName = QStringLiteral("Diagnostyka dokumentów");
    list.title = QStringLiteral("Raport z diagnostyki poprawności dokumentów");
    list.columns = lusor1::errorListColumns();
    list.withDescription = false;
    list.withFiscalYear = false;
    list.printWhenEmpty = false;
    dialogs().expectMessage(QStringLiteral("Nothing to Preview."));
    // An empty list reports 2, the same value a cancelled print leaves in GLOBALRESPONSE.
    EXPECT_EQ(lusor1::runListReport(list), 2);

    // With rows: no fiscal year nor print date at the right of the header.
    list.rows = 1;
    // The report calls this to fill in a row. The index is ignored because the list has one row.
    list.setRow = [](qsizetype, platform::report::Report &report) {
        report.setValue(QStringLiteral("BDOK:TEKST1"), QStringLiteral("KP/1"));
    };
    // A year name is put in place so that its absence from the page comes from withFiscalYear and
    // not from an empty global. The old value is put back at the end.
    const QString year = std::exchange(vessa::DANE_LATA_OBROT_NAZWA, QStringLiteral("2024"));
    vessa::GGG_EMAILPDFSAVEAS = 1;
    const QString file = path(QStringLiteral("diagnostyka.pdf"));
    dialogs().expectFile(file);
    lusor1::runListReport(list);
    // value(0) yields an empty page if none was read, so the checks fail instead of indexing past
    // the end.
    const QString shown = readPdf(file).value(0).text();
    EXPECT_TRUE(shown.contains(QStringLiteral("KP/1")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Rok obrotowy")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Data wydruku")));
    vessa::DANE_LATA_OBROT_NAZWA = year;
}
