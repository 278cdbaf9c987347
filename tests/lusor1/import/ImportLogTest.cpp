/*
 * Exercises the import log window against rows placed in QJ_LOG_IMPORTU: what it lists, prints and
 * saves, and how it reports a failed save. The fixture inserts two rows for firm 1 and one for
 * firm 2, then makes a scratch directory the current one, because a save without a chosen name
 * writes to a relative path. Printed rows are read back from the BDOK queue and saved ones from
 * disk as Windows-1250 bytes. Dialog answers are scripted before the call that needs them. The
 * queue, the report answer and the working directory outlive a fixture, so teardown resets them.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportLog.h"
#include "product/kesta1/ReportParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"
#include "platform/ui/BrowseList.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QDir>

using lusor1::ImportLogWindow;
using testsupport::dialogs;

class ImportLogTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // The blanks around the first number and message matter: printing trims them and saving
        // keeps them, so one row tells the two paths apart. The row of firm 2 must stay out of the
        // list and the file.
        for (const auto &[number, text, firm] : {std::tuple{" FV/1/2013 ", " Dokument nie bilansuje się: Dt 10,00, Ct 9,00, różnica 1,00. ", 1},
                                                 std::tuple{"FZ/7/2013", "Okres zamknięty", 1}, std::tuple{"X/1", "Inna firma", 2}})
            db().exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES (?, ?, ?)"),
                      {QString::fromUtf8(number), QString::fromUtf8(text), firm});
        m_previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        // Leaves the scratch directory while it still exists, since the members of ScratchFiles
        // are destroyed only after TearDown.
        QDir::setCurrent(m_previous);
        kesta1::setReportParametersAnswer({});
        // The queue is reached by name and not through the window, so records printed by one test
        // would still be there for the next.
        lusor1::libraryQueue(QStringLiteral("BDOK")).free();
        DbTest::TearDown();
    }
    QString m_previous;
};

TEST(ImportLogFileName, TheNameGetsItsExtensionOnlyWhereItHasNone)
{
    // Outer blanks go first, and a blank name or a bare ".log" falls back to the default. ".log"
    // inside the name is enough to leave it alone, and the match is case-sensitive, so
    // "import.LOG" gains a second extension.
    const struct {
        const char *chosen;
        const char *used;
    } cases[] = {{"", "log_importu.log"},          {"  ", "log_importu.log"},      {".log", "log_importu.log"},
                 {"import", "import.log"},         {" /tmp/a b ", "/tmp/a b.log"}, {"import.log", "import.log"},
                 {"import.log.txt", "import.log.txt"}, {"import.LOG", "import.LOG.log"}};
    for (const auto &c : cases)
        EXPECT_EQ(lusor1::importLogFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.used)) << c.chosen;
}

TEST_F(ImportLogTest, TheFirmsRowsAreListedPrintedTrimmedAndSavedLineByLine)
{
    ImportLogWindow window(lusor1::windowServices());
    EXPECT_EQ(window.logList()->model()->rowCount(), 2);

    // Has to be installed before printClicked, which asks for the parameters. The two 2s are
    // unrelated: one is the kind asked for, the other the answer given.
    kesta1::setReportParametersAnswer([](int kind) {
        EXPECT_EQ(kind, 2);
        return 2;
    });
    window.printClicked();
    const auto &bdok = lusor1::libraryQueue(QStringLiteral("BDOK")).records;
    ASSERT_EQ(bdok.size(), 2);
    EXPECT_EQ(bdok[0].value(0).toString(), QStringLiteral("FV/1/2013"));
    EXPECT_EQ(bdok[0].value(1).toString(), QStringLiteral("Dokument nie bilansuje się: Dt 10,00, Ct 9,00, różnica 1,00."));

    // A cancelled file dialog the first time: the log goes to "log_importu.log" here.
    window.saveBox()->setChecked(true);
    dialogs().expectFile(QString());
    window.closeClicked();
    // Number and message are joined by two blanks and keep their own: one trailing, two joining
    // and one leading make the four after "2013".
    const QByteArray expected = platform::text::toWindows1250(
        QStringLiteral(" FV/1/2013    Dokument nie bilansuje się: Dt 10,00, Ct 9,00, różnica 1,00. \r\nFZ/7/2013  Okres zamknięty\r\n"));
    EXPECT_EQ(contents(path(QStringLiteral("log_importu.log"))), expected);

    // The name chosen is kept and offered again; the file is replaced.
    ImportLogWindow again(lusor1::windowServices());
    again.saveBox()->setChecked(true);
    dialogs().expectFile(path(QStringLiteral("dziennik")));
    again.closeClicked();
    EXPECT_EQ(contents(path(QStringLiteral("dziennik.log"))), expected);
    // Firm 2's row stays in the table, so the empty file below shows both that the firm filter
    // holds and that the old content was replaced.
    db().exec(QStringLiteral("DELETE FROM QJ_LOG_IMPORTU WHERE ID_FIRMY = 1"));
    ImportLogWindow third(lusor1::windowServices());
    third.saveBox()->setChecked(true);
    dialogs().expectFile(QString());
    third.closeClicked();
    EXPECT_EQ(contents(path(QStringLiteral("dziennik.log"))), QByteArray());
    // The dialog is offered the name as the user chose it, without the extension the save added.
    EXPECT_EQ(dialogs().shown().last().file.path, path(QStringLiteral("dziennik")));
}

// A refusal the log tells in the program's words keeps the database's own
// text: below the list while its row is current, and indented under the row
// in the saved file.
TEST_F(ImportLogTest, TheDatabasesOwnTextOfARefusalShowsBelowTheListAndFollowsItsRowInTheFile)
{
    db().exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY, SZCZEGOLY) VALUES (?, ?, 1, ?)"),
              {QStringLiteral("FV/2/2013"), QStringLiteral("Błąd zapisu dokumentu: Ograniczenie „ZZ_CHK” tabeli „POZ_DOK” odrzuciło zapis."),
               QStringLiteral("ERROR:  new row violates check constraint \"zz_chk\"\nDETAIL:  Failing row contains (1).\n")});
    ImportLogWindow window(lusor1::windowServices());
    ASSERT_EQ(window.logList()->model()->rowCount(), 3);
    const QString detail = QStringLiteral("ERROR:  new row violates check constraint \"zz_chk\"\nDETAIL:  Failing row contains (1).\n");
    // Going from row 2 to 0 and back shows that the field is hidden and emptied for a row without
    // details and filled again afterwards.
    for (const int row : {2, 0, 2}) {
        window.logList()->setCurrentRowNumber(row);
        // isHidden reports the widget's own hidden flag, so it works although the window is never
        // shown.
        EXPECT_EQ(window.detailField()->isHidden(), row != 2) << row;
        EXPECT_EQ(window.detailField()->toPlainText(), row == 2 ? detail : QString()) << row;
    }
    ASSERT_TRUE(window.saveTo(path(QStringLiteral("log.log"))));
    // Each detail line gets four blanks and its own CRLF, and the line feed that ends the stored
    // text adds no empty line.
    EXPECT_TRUE(contents(path(QStringLiteral("log.log")))
                    .endsWith(platform::text::toWindows1250(
                        QStringLiteral("FZ/7/2013  Okres zamknięty\r\nFV/2/2013  Błąd zapisu dokumentu: Ograniczenie „ZZ_CHK” tabeli „POZ_DOK” "
                                       "odrzuciło zapis.\r\n    ERROR:  new row violates check constraint \"zz_chk\"\r\n    "
                                       "DETAIL:  Failing row contains (1).\r\n"))));
}

TEST_F(ImportLogTest, AFileThatCannotBeWrittenIsReported)
{
    ImportLogWindow window(lusor1::windowServices());
    dialogs().expectMessage(QStringLiteral("Nie można zapisać pliku"));
    // The parent folders do not exist, so opening the file fails.
    EXPECT_FALSE(window.saveTo(path(QStringLiteral("brak/folderu/log.log"))));
}
