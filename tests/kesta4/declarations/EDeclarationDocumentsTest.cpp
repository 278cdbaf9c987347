/*
 * Exercises inserting, replacing and deleting the document of an e-declaration, first against the
 * database store and then against a scripted library whose answers the test dictates. The fixture
 * inserts one VAT-7 header per test; the functions under test tie it to its document through
 * ID_DOKUMENTU_PODSTAWOWEGO, which the tests read back as proof of the outcome. Each expected
 * message is queued in dialogs() before the call that shows it. The file name, the settings and
 * the installed library are shared state, so they are set before the calls, and the library is
 * restored in teardown.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/declarations/EDeclarationDocuments.h"
#include "product/edocs/DocumentLibrary.h"
#include "product/vessa/Vessa.h"
#include "server/demo/Demo.h"

#include "platform/settings/INIClass.h"
#include "platform/text/Date.h"

using namespace kesta4::declarations;
using testsupport::dialogs;

namespace {

// A library that answers as told and records what it was asked.
class ScriptedLibrary : public edocs::DocumentLibrary {
public:
    bool setContext(const edocs::Context &c) override
    {
        // Recorded before the answer is given, so a refused context is kept as well.
        context = c;
        return acceptContext;
    }
    // The comma operator counts the call and then yields false, so a deletion through this library
    // reports failure.
    bool deleteDocument(platform::sql::Database &, qint64) override { return ++calls, false; }
    // Counts the call, keeps the document, then returns the scripted answer: an id, or 0 for a
    // failure.
    qint64 insertDocument(platform::sql::Database &, const edocs::Document &d) override { return ++calls, document = d, answer; }
    qint64 modifyDocument(platform::sql::Database &, qint64, const edocs::Document &d) override { return ++calls, document = d, answer; }

    bool acceptContext = true;
    qint64 answer = 0;
    // Counts document operations and leaves setContext out, so 0 shows that the code stopped
    // before it touched a document.
    int calls = 0;
    edocs::Context context;
    edocs::Document document;
};

class EDeclarationDocumentsTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // The insert names no document id, so the link to a document is left for the code under
        // test to fill.
        declaration = db().insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) VALUES (17, ?, ?, 1, "
                           "'VAT-7') RETURNING ID_DEKLARACJE_NAG"),
            {server::demo::kDemoFirm, platform::text::Date::fromYmd(2016, 9, 1)});
        // The file name reaches the insert through this shared object and not as an argument; the
        // first test finds it again in NAZWA_PLIKU.
        kesta4::edeclarationExport().EDEK_PLIK_EXPORT_XML = QStringLiteral("VAT-7_1102017_4523117");
    }
    void TearDown() override
    {
        // A scripted library is a local of the test body and is gone by now, so the installed
        // pointer must not stay in place.
        edocs::restoreLibrary();
        DbTest::TearDown();
    }
    qint64 documentOfDeclaration()
    {
        // A NULL link converts to 0, so 0 means that the header has no document.
        return db().scalar(QStringLiteral("SELECT ID_DOKUMENTU_PODSTAWOWEGO FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {declaration})
            .toLongLong();
    }
    QString storedXml(qint64 document)
    {
        return db().scalar(QStringLiteral("SELECT TRESC_XML FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document}).toString();
    }

    qint64 declaration = 0;
};

// The store in the database: insert records the id, modify replaces the whole
// document, a locked one can be neither changed nor deleted.
TEST_F(EDeclarationDocumentsTest, TheStoreKeepsWholeDocumentsAndHonoursItsLocks)
{
    // 12 + 12000 + 13 = 12025 characters.
    const QString xml = QStringLiteral("<Deklaracja>") + QString(12000, QLatin1Char('x')) + QStringLiteral("</Deklaracja>");
    ASSERT_TRUE(INSERTEDECLARATIONDOCUMENT(declaration, xml));
    const qint64 document = documentOfDeclaration();
    ASSERT_GT(document, 0);
    EXPECT_EQ(storedXml(document), xml); // not cut at 10,000 characters
    const platform::sql::Rows row = db().select(QStringLiteral("SELECT ID_DEKLARACJE_NAG, NAZWA_PLIKU, ID_FIRMY FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"),
                                 {document});
    EXPECT_EQ(row.rows[0][0].toLongLong(), declaration);
    EXPECT_EQ(row.rows[0][1].toString(), QStringLiteral("VAT-7_1102017_4523117"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MOZNA_MODYFIKOWAC_DOKUMENT_EDEKLARACJA FROM DEKLARACJE_NAG_VIEW WHERE ID_DEKLARACJE_NAG = ?"),
                          {declaration})
                  .toInt(),
              1);

    // The new text is far shorter than the first, so a leftover of the old one would show in the
    // comparison.
    ASSERT_TRUE(MODIFYEDECLARATIONDOCUMENT(document, declaration, QStringLiteral("<Deklaracja>nowa</Deklaracja>")));
    EXPECT_EQ(storedXml(document), QStringLiteral("<Deklaracja>nowa</Deklaracja>"));

    // Changing and deleting have separate locks; both are set here, and the view's flag follows
    // the first.
    db().exec(QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET CZY_MOZNA_MODYFIKOWAC = 0, CZY_MOZNA_USUWAC = 0 WHERE ID_DOKUMENTU = ?"), {document});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MOZNA_MODYFIKOWAC_DOKUMENT_EDEKLARACJA FROM DEKLARACJE_NAG_VIEW WHERE ID_DEKLARACJE_NAG = ?"),
                          {declaration})
                  .toInt(),
              0);
    dialogs().expectMessage(QStringLiteral("Wystąpił błąd podczas modyfikacji dokumentu."));
    EXPECT_FALSE(MODIFYEDECLARATIONDOCUMENT(document, declaration, QStringLiteral("<Deklaracja>trzecia</Deklaracja>")));
    EXPECT_EQ(storedXml(document), QStringLiteral("<Deklaracja>nowa</Deklaracja>"));
    dialogs().expectMessage(QStringLiteral("Wystąpił problem podczas usuwania deklaracji."));
    // Nothing is returned to check, so the message and the surviving text show that the deletion
    // was refused.
    DELETEEDECLARATIONDOCUMENT(document);
    EXPECT_EQ(storedXml(document), QStringLiteral("<Deklaracja>nowa</Deklaracja>"));

    // The lock on changes stays on, which shows that deletion heeds its own flag alone.
    db().exec(QStringLiteral("UPDATE EDEKLARACJE_DOKUMENT SET CZY_MOZNA_USUWAC = 1 WHERE ID_DOKUMENTU = ?"), {document});
    DELETEEDECLARATIONDOCUMENT(document);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EDEKLARACJE_DOKUMENT WHERE ID_DOKUMENTU = ?"), {document}).toInt(), 0);
}

// Every failure of the library: its message, and the header keeps its document id.
TEST_F(EDeclarationDocumentsTest, FailuresOfTheLibraryLeaveTheHeaderAsItWas)
{
    ScriptedLibrary library;
    edocs::setLibrary(&library);
    // Distinctive values, so that the search through the shown messages below can recognise them.
    kesta4::IniManager->update(kLibrarySection, QStringLiteral("Haslo"), QStringLiteral("tajnehaslo"));
    kesta4::IniManager->update(kLibrarySection, QStringLiteral("Klucz"), QStringLiteral("ABCDEF0123456789WXYZ"));

    // The rows go one step further each time: no library, context refused, answer 0 for an insert
    // and for a change, then two that succeed.
    const struct {
        bool installed, acceptContext;
        qint64 answer;
        bool modify;
        QString message; // empty: stored
        int documentCalls;
    } cases[] = {
        {false, true, 5, false, QStringLiteral("Wystąpił błąd podczas dodawania dokumentu."), 0},
        {true, false, 5, false, QStringLiteral("Wystąpił błąd podczas próby ustanowienia połączenia z programem e-Deklaracja."), 0},
        {true, true, 0, false, QStringLiteral("Wystąpił błąd podczas wstawiania dokumentu."), 1},
        {true, true, 0, true, QStringLiteral("Wystąpił błąd podczas modyfikacji dokumentu."), 1},
        {true, true, 1234, false, {}, 1},
        {true, true, 4321, true, {}, 1}, // the library may answer another id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + std::to_string(c.answer));
        edocs::setLibrary(c.installed ? &library : nullptr);
        library.acceptContext = c.acceptContext;
        library.answer = c.answer;
        library.calls = 0;
        // Read anew in each round because a stored case changes it: the fifth row leaves 1234,
        // which the sixth replaces with 4321.
        const qint64 before = documentOfDeclaration();
        if (!c.message.isEmpty())
            dialogs().expectMessage(c.message);
        // 77 is an arbitrary id which the scripted library ignores.
        const bool stored = c.modify ? MODIFYEDECLARATIONDOCUMENT(77, declaration, QStringLiteral("<a/>"))
                                     : INSERTEDECLARATIONDOCUMENT(declaration, QStringLiteral("<a/>"));
        EXPECT_EQ(stored, c.message.isEmpty());
        EXPECT_EQ(library.calls, c.documentCalls);
        // On success the header takes the id the library answered, so after the last row it holds
        // 4321 and not the 77 passed in.
        EXPECT_EQ(documentOfDeclaration(), stored ? c.answer : before);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    // The context carries the installation's password and key; no message showed them.
    EXPECT_EQ(library.context.password, QStringLiteral("tajnehaslo"));
    EXPECT_EQ(library.context.key, QStringLiteral("ABCDEF0123456789WXYZ"));
    EXPECT_EQ(library.context.user, QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR));
    // The first six characters of the key are enough for a match, so a message showing a shortened
    // key would fail too.
    for (const QString &shown : dialogs().shownTexts())
        EXPECT_FALSE(shown.contains(QStringLiteral("tajnehaslo")) || shown.contains(QStringLiteral("ABCDEF")));
    EXPECT_EQ(library.document.declaration, declaration);
    // The settings do not belong to the fixture, so the test takes its own entries out again.
    kesta4::IniManager->remove(kLibrarySection, QStringLiteral("Haslo"));
    kesta4::IniManager->remove(kLibrarySection, QStringLiteral("Klucz"));
}

} // namespace
