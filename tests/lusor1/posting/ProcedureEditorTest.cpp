/*
 * Drives the posting procedure editor and its preview against a test database, with the dialogs
 * answered from a script. Tests start from a schema row with STATUS 0 and a stored procedure whose
 * body holds the word "pierwszy"; they alter the text in the window, then compare the stored text,
 * the status and what the procedure answers when run. Dialog answers have to be queued before the
 * click or constructor that raises the dialog. Saving a changed text asks the overwrite question
 * first and judges the text afterwards, and a refused text leaves the stored one as it was.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/CodeEditor.h"
#include "lusor1/posting/ProcedureEditor.h"
#include "lusor1/posting/ProcedurePreview.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

#include <QProcess>

using platform::sql::SqlError;
using testsupport::dialogs;

namespace {

// This name also fits the pattern PR_QJ_DEKRET_% by which the demonstration schema is looked up,
// so that lookup has to leave out the fixture's own schema by its id.
const QString kName = QStringLiteral("PR_QJ_DEKRET_TEST");

// Three statements over three lines; the text the editor opens with.
QString procedureText(const QString &description)
{
    return QStringLiteral("CREATE PROCEDURE %1 (@dok INTEGER) AS\n"
                          "DECLARE @opis VARCHAR(50);\n"
                          "SELECT '%2' AS OPIS;\n"
                          "SELECT @dok AS DOK, @opis AS OPIS_DOKUMENTU;")
        .arg(kName, description);
}

} // namespace

class ProcedureEditorTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        const qint64 source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH")).toLongLong();
        // The schema goes in before the procedure because ZQ_ProceduraUtworz is handed the id
        // returned here. STATUS 0 is the point the tests measure from: a save that stores a new
        // text leaves 1, while a refused or unchanged one must leave 0.
        m_schema = db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, "
                           "NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) VALUES (?, 1, 1, 'Test', '', ?, 0, 0) RETURNING ID_SCHEMATU"),
            {source, kName});
        db().call(QStringLiteral("ZQ_ProceduraUtworz"), {procedureText(QStringLiteral("pierwszy")), m_schema});
    }

    int status() { return db().scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toInt(); }
    // Asks the database and not the window, so a test can tell what was saved from what is merely
    // shown.
    QString stored() { return db().scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {kName}).toString(); }
    // Runs the procedure with 7 as @dok and takes the second column of the first row, where the
    // tests expect the description. This shows which body the database executes, which the stored
    // text alone would not prove. A call without rows gives an empty string, because value()
    // answers a default for a missing index.
    QString described()
    {
        return db().call(kName, {7}).rows.value(0).value(1).toString();
    }
    // The constructor loads the procedure text, so whatever the window should see, such as another
    // user's connection, has to be set up before this call.
    std::unique_ptr<lusor1::ProcedureEditorWindow> open()
    {
        return std::make_unique<lusor1::ProcedureEditorWindow>(kName, m_schema, QStringLiteral("Edycja procedury dekretującej"),
                                                               lusor1::windowServices());
    }

    qint64 m_schema = 0;
};

TEST_F(ProcedureEditorTest, AProcedureAlteredInTheEditorIsCheckedStoredReadBackAndRun)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Edycja procedury dekretującej"));
    EXPECT_EQ(window->editor()->text(), procedureText(QStringLiteral("pierwszy")));
    EXPECT_FALSE(window->isChanged());
    EXPECT_EQ(described(), QStringLiteral("pierwszy"));

    // The added line break makes the text end differently from what is expected in the database
    // below: a save drops white space at the end, so the stored text equals procedureText("drugi")
    // without it.
    window->editor()->setText(procedureText(QStringLiteral("drugi")) + QStringLiteral("\n"));
    EXPECT_TRUE(window->isChanged());
    dialogs().expectMessage(QStringLiteral("Nie wykryto błędów!"));
    window->checkClicked();
    // The second argument is the button the script presses: 1 agrees to the overwrite, 2 declines
    // it. Without an argument the message is only acknowledged.
    dialogs().expectMessage(QStringLiteral("Czy decydujesz się na nadpisanie procedury generującej?"), 1);
    window->saveClicked();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("drugi")));
    EXPECT_EQ(described(), QStringLiteral("drugi"));

    // Read back through VAZ_D, as the editor opens it next time.
    QString error;
    // The loader reports failure through the error string, so the text and the empty error are
    // checked together.
    EXPECT_EQ(lusor1::loadProcedureText(kName, &error), procedureText(QStringLiteral("drugi")));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ProcedureEditorTest, AFaultyTextIsShownWithItsLineAndNothingIsReplaced)
{
    auto window = open();
    QString text = procedureText(QStringLiteral("zły"));
    text.replace(QStringLiteral("SELECT '"), QStringLiteral("SELEKT '"));
    window->editor()->setText(text);
    dialogs().expectMessage(QStringLiteral("Linia 3: "));
    window->checkClicked();
    // The check selects the whole faulty line, its line break included, so the user sees the place
    // the message names.
    EXPECT_EQ(window->editor()->selectedText(), QStringLiteral("SELEKT 'zły' AS OPIS;\n"));

    // The question comes before the fault is reported, so two messages are queued in this order
    // although nothing is stored in the end.
    dialogs().expectMessage(QStringLiteral("nadpisanie"), 1);
    dialogs().expectMessage(QStringLiteral("Linia 3: "));
    window->saveClicked();
    EXPECT_NE(window->result(), QDialog::Accepted); // the window stays open with the text
    EXPECT_EQ(window->editor()->text(), text);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("pierwszy")));
    EXPECT_EQ(status(), 0);

    // A text whose header names another procedure is refused before the server sees it.
    window->editor()->setText(QStringLiteral("-- PR_QJ_DEKRET_TEST\nCREATE PROCEDURE PR_QJ_DEKRET_INNA AS SELECT 1 AS A;"));
    dialogs().expectMessage(QStringLiteral("nadpisanie"), 1);
    // The comment in front names the right procedure and the header a different one. The header
    // decides; a plain search for the name anywhere in the text would let this through.
    dialogs().expectMessage(QStringLiteral("Tekst nie jest procedurą PR_QJ_DEKRET_TEST"));
    window->saveClicked();
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("pierwszy")));

    // The same text after a comment that names it is stored from its header on.
    window->editor()->setText(QStringLiteral("  -- PR_QJ_DEKRET_TEST\n") + procedureText(QStringLiteral("trzeci")) + QStringLiteral("  \n"));
    // Only the question is queued, as no refusal may follow this time. The leading comment line
    // and the trailing blanks are cut, so what is stored equals procedureText("trzeci") exactly.
    dialogs().expectMessage(QStringLiteral("nadpisanie"), 1);
    window->saveClicked();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("trzeci")));
}

// Another user saves a text that reads a schema that user may not use: the
// editor warns in Polish, naming the schema and the missing right, with the
// line selected and the statement's "||" as written, and replaces nothing.
TEST_F(ProcedureEditorTest, AnotherUsersTextReadingASchemaWithoutTheRightIsRefusedInPolish)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // The schema and its table are made on the first user's connection, before the switch below,
    // so the second user has no right to them.
    db().exec(QStringLiteral("CREATE SCHEMA kadry"));
    db().exec(QStringLiteral("CREATE TABLE kadry.place (osoba VARCHAR(40))"));
    useSecondUser();
    auto window = open();
    QString text = procedureText(QStringLiteral("inny"));
    text.replace(QStringLiteral("SELECT 'inny' AS OPIS;"), QStringLiteral("SELECT MAX(osoba) || '' AS OPIS FROM kadry.place;"));
    window->editor()->setText(text);
    dialogs().expectMessage(QStringLiteral("nadpisanie"), 1);
    // The wording of this second message is left open here and compared whole below.
    dialogs().expectMessage(QString());
    window->saveClicked();
    // The overwrite question was shown first, so the last entry is the refusal.
    const platform::ui::MessageRequest &shown = dialogs().shown().last().message;
    // The text is compared as displayText renders it, since message texts here can carry a "|" of
    // their own, as the export message does, and the statement's "||" has to come out whole. The
    // quoted statement lacks its closing semicolon, while the selected line further down keeps it.
    EXPECT_EQ(platform::ui::displayText(shown.text),
              QStringLiteral("Linia 3: polecenie „SELECT MAX(osoba) || '' AS OPIS FROM kadry.place” wymaga prawa USAGE do schematu "
                             "„kadry”, którego nie masz."));
    EXPECT_EQ(shown.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(shown.caption, platform::ui::kCaptionWarning);
    EXPECT_EQ(window->editor()->selectedText(), QStringLiteral("SELECT MAX(osoba) || '' AS OPIS FROM kadry.place;\n"));
    EXPECT_NE(window->result(), QDialog::Accepted);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("pierwszy")));
}

// The check runs none of the text: a statement hidden in dollar quotes is
// refused with its line, and nothing of it reaches the database.
TEST_F(ProcedureEditorTest, TheSyntaxCheckRunsNothingOfTheText)
{
    auto window = open();
    window->editor()->setText(QStringLiteral("CREATE PROCEDURE %1 (@dok INTEGER) AS\n"
                                             "SELECT $a$'$a$ AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT $a$'$a$ AS Y;")
                                  .arg(kName));
    dialogs().expectMessage(QStringLiteral("Linia 2: znak „$”"));
    // Only the check is pressed, never the save, so a table found afterwards could have come from
    // nowhere but the check.
    window->checkClicked();
    EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_PWNED")));
    EXPECT_EQ(stored(), procedureText(QStringLiteral("pierwszy")));
}

TEST_F(ProcedureEditorTest, LeavingAsksOnlyAfterAChange)
{
    {
        auto window = open();
        // No dialog is queued: saving an untouched text closes the window as accepted without
        // going to the database, which the status of 0 confirms.
        window->saveClicked(); // no change: no question, nothing written
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(status(), 0);
    }
    {
        auto window = open();
        window->escapePressed();
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
    auto window = open();
    window->editor()->insertAtCaret(QStringLiteral("-- uwaga\n"));
    // Answer 2 refuses to leave, so the window must stay usable for the save that follows.
    dialogs().expectMessage(QStringLiteral("Czy chcesz wyjść bez zapisu?"), 2);
    window->escapePressed();
    EXPECT_EQ(window->result(), 0);
    dialogs().expectMessage(QStringLiteral("nadpisanie"), 2); // "Nie": the window closes, nothing stored
    window->saveClicked();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(stored(), procedureText(QStringLiteral("pierwszy")));
}

TEST_F(ProcedureEditorTest, TheErrorLineIsReadFromTheSixthCharacter)
{
    // The number is taken from between "Linia " and the colon: "Linia 12: near ..." gives 12.
    // Another beginning, letters in place of digits or a missing colon give 0, so 0 means that no
    // line is known and nothing can be selected.
    const struct {
        const char *message;
        int line;
    } cases[] = {
        {"Linia 12: near \"x\": syntax error", 12}, {"Linia 1: brak END IF.", 1}, {"Linia 0: x", 0},
        {"Procedura PR_X nie istnieje.", 0},           {"Linia ab: x", 0},           {"Linia 3 bez dwukropka", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lusor1::errorLineOf(QString::fromUtf8(c.message)), c.line) << c.message;

    auto window = open();
    window->editor()->setText(QStringLiteral("a\nb\nc"));
    const struct {
        int line;
        const char *selected;
    } selections[] = {{1, "a\n"}, {2, "b\n"}, {3, "c"}, {4, ""}};
    for (const auto &s : selections) {
        window->editor()->selectAll(false);
        window->editor()->selectWholeLine(s.line);
        EXPECT_EQ(window->editor()->selectedText(), QString::fromUtf8(s.selected)) << s.line;
    }
    window->editor()->setText(QStringLiteral("jedna linia"));
    window->editor()->selectWholeLine(1);
    EXPECT_EQ(window->editor()->selectedText(), QStringLiteral("jedna linia"));
}

TEST_F(ProcedureEditorTest, TextFilesGoInAndOutWholeAndFailuresAreReported)
{
    auto window = open();
    const QString file = path(QStringLiteral("procedura.sql"));
    dialogs().expectFile(file);
    dialogs().expectMessage(QStringLiteral("Procedura została zapisana do pliku |") + file);
    window->exportClicked();
    // The bytes are compared, not the decoded text, so a changed encoding or an added line break
    // would show.
    EXPECT_EQ(contents(file), procedureText(QStringLiteral("pierwszy")).toUtf8());

    // The file has CRLF line ends and Polish letters in UTF-8; the import must keep both as they
    // are and count as a change of the text.
    put(file, QStringLiteral("CREATE PROCEDURE %1 AS\r\nSELECT 'ąę' AS A;").arg(kName).toUtf8());
    dialogs().expectFile(file);
    window->importClicked();
    EXPECT_EQ(window->editor()->text(), QStringLiteral("CREATE PROCEDURE %1 AS\r\nSELECT 'ąę' AS A;").arg(kName));
    EXPECT_TRUE(window->isChanged());

    // The folder "brak" is not created, so the same path fails for reading and for writing, each
    // with its own message.
    dialogs().expectFile(path(QStringLiteral("brak/plik.txt")));
    dialogs().expectMessage(QStringLiteral("Nie można odczytać pliku"));
    window->importClicked();
    dialogs().expectFile(path(QStringLiteral("brak/plik.txt")));
    dialogs().expectMessage(QStringLiteral("Nie można zapisać pliku"));
    window->exportClicked();
    // No message is queued after this, so a cancelled file choice has to pass silently.
    dialogs().expectFile(QString()); // cancelled
    window->importClicked();

    const QString pdf = path(QStringLiteral("procedura.pdf"));
    ASSERT_TRUE(window->editor()->printToPdf(pdf, QStringLiteral("Procedura")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The PDF itself is required, but reading it back depends on pdftotext being installed. When
    // the program cannot start, waitForFinished() returns false and only this content check is
    // left out.
    if (text.waitForFinished(testsupport::kStuckAfterMs) && text.exitStatus() == QProcess::NormalExit) {
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("CREATE PROCEDURE")));
    }
}

TEST_F(ProcedureEditorTest, MissingProceduresAndThePreviewThatNeverWrites)
{
    dialogs().expectMessage(QStringLiteral("Brak procedury!"));
    lusor1::EDYTORPROCEDUR(QString(), m_schema, QStringLiteral("x"));

    // The message comes from the constructor, so it is queued before the window exists. The window
    // still opens, with an empty editor.
    dialogs().expectMessage(QStringLiteral("PR_QJ_NIE_MA"));
    lusor1::ProcedureEditorWindow missing(QStringLiteral("PR_QJ_NIE_MA"), m_schema, QStringLiteral("x"), lusor1::windowServices());
    EXPECT_TRUE(missing.editor()->text().isEmpty());

    // A long text with blank lines comes whole into the read-only preview.
    QString text = procedureText(QStringLiteral("długi")) + QStringLiteral("\n\n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("-- wiersz %1 komentarza, który niczego nie zmienia\n").arg(i);
    // "CREATE PROCEDURE " is 17 characters long, so the search starts at the name and finds the
    // space behind it, at index 34. From there the parameters and body are kept, and the new
    // beginning turns the text into an "alter procedure" of the same name.
    db().call(QStringLiteral("ZQ_ProceduraZmien"), {QStringLiteral("alter procedure ") + kName + text.mid(text.indexOf(QLatin1Char(' '), 17))});
    // The stored form is the yardstick for the preview, as the text was handed over with a
    // different header from the one built above.
    const QString storedText = stored();
    // Guards the test itself: 3000 comment lines of about 50 characters must really give a text
    // beyond 23997 characters, or the comparison below would prove little about long texts.
    ASSERT_GT(storedText.size(), 3 * 7999);
    lusor1::ProcedurePreviewWindow preview(kName, lusor1::windowServices());
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Podglad procedury"));
    EXPECT_EQ(preview.editor()->text(), storedText);
    EXPECT_TRUE(preview.editor()->isReadOnly());
    dialogs().expectMessage(QStringLiteral("Nie wykryto błędów!"));
    preview.checkClicked();
    preview.reject();
    EXPECT_EQ(stored(), storedText);
    EXPECT_EQ(status(), 0);
}

TEST_F(ProcedureEditorTest, TheDemonstrationSchemaOpensWithItsProcedure)
{
    // The fixture's own schema fits the LIKE pattern too and is excluded by id. Exactly one row is
    // demanded, because the code below reads row 0 without asking again.
    const auto schema = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL, ID_QJ_ZRDANYCH, STATUS FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                   "WHERE NAZWA_PROCEDURY_SQL LIKE 'PR_QJ_DEKRET_%' AND ID_SCHEMATU <> ? AND ID_QJ_ZRDANYCH = "
                                                   "(SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX')"),
                                    {m_schema});
    ASSERT_EQ(schema.rows.size(), 1);
    const QString name = schema.rows[0][1].toString();
    EXPECT_EQ(schema.rows[0][3].toInt(), 0) << "generated from the schema's definitions";
    lusor1::ProcedureEditorWindow window(name, schema.rows[0][0].toLongLong(), QStringLiteral("Edycja procedury dekretującej"),
                                         lusor1::windowServices());
    EXPECT_TRUE(window.editor()->text().startsWith(QStringLiteral("CREATE PROCEDURE ") + name));
    dialogs().expectMessage(QStringLiteral("Nie wykryto błędów!"));
    window.checkClicked();

    // The preview of a buffered document answers its postings and keeps nothing.
    const QVariant document = db().scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"),
                                          {schema.rows[0][2]});
    ASSERT_FALSE(document.isNull());
    // The procedure takes a batch id among its arguments, so a TRANSAKCJA row is made for the
    // call.
    const qint64 batch = db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                               "VALUES ('Podgląd', 0, 1, ?) RETURNING ID_TRANSAKCJI"),
                                                {schema.rows[0][2]});
    // The arguments are matched by position, so this list has to follow the parameter order of the
    // generated procedure.
    const QVariantList call{document, 1, schema.rows[0][2], schema.rows[0][0], batch, 0, 1, 0, 0, 1};
    EXPECT_GT(db().call(name, call).rows.size(), 0);
    // The count covers the whole table, not just this document, so it holds only while nothing
    // else in the test posts a document.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK")).toInt(), 0);
}
