/*
 * Exercises posting schemas from end to end against the database: copying, editing, checking,
 * generating the posting procedure, saving through the editor, mapping document types, exchanging
 * files and opening the windows. Tests change rows through the program's functions or by plain SQL
 * and then read the tables back. Message boxes are answered by scripted dialogs, so an expected
 * message is queued before the call that raises it; answer 1 is "Tak" and 2 is "Nie". Generation
 * works on the global schema QJSSK, which has to be loaded first and is cleared after each test.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/MessageViewer.h"
#include "lusor1/posting/DocumentTypeMapping.h"
#include "lusor1/posting/PostingSchemaForm.h"
#include "lusor1/posting/PostingSchemasBrowser.h"
#include "lusor1/posting/ProcedureGeneration.h"
#include "product/kesta1/MessageList.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/ui/BrowseList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using lusor1::DocumentTypeMapping;
using lusor1::MessageViewerKind;
using lusor1::PostingSchemaEditor;
using lusor1::PostingSchemas;
using testsupport::dialogs;

// The demonstration firm's trade-product source with its example schema; the
// viewer of the server's messages is recorded instead of opened.
class PostingSchemasTest : public testsupport::PostingTest {
protected:
    // The base class is set up first, because the queries below go through its helpers. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        PostingTest::SetUp();
        // This value is shared by the whole process, so each test starts from 0 whatever an
        // earlier one left there.
        vessa::GLOBALREQUEST = 0;
        // Each request becomes one entry of number and context, for example "1:LUSOR_SCHEMAT". The
        // lambda holds a pointer to this fixture, so it must not outlive the test.
        lusor1::setServerMessagesHandler([this](MessageViewerKind kind, const QString &context) {
            m_viewed << QStringLiteral("%1:%2").arg(int(kind)).arg(context);
            return 0;
        });
        // These requests go to the same list under a prefix of their own, so an empty m_viewed
        // shows that neither viewer was asked for.
        kesta1::setMessageListHandler([this](const QString &context) { m_viewed << QStringLiteral("KOMUNIKAT:") + context; });
        // The lowest id is taken as the example. MIN over no rows gives NULL, which reads as 0, so
        // the assertion below stops the test when the source has no schema.
        m_example = scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source()}).toLongLong();
        ASSERT_GT(m_example, 0);
        // Debit and credit are rows 0 and 1 of the same ordered list, which makes them two
        // different accounts.
        m_debit = leafAccount(0);
        m_credit = leafAccount(1);
    }
    // Process-wide state is undone before the base class goes: both handlers point to this fixture
    // and would dangle in the next test, and QJSSK would still hold a schema of this one.
    void TearDown() override
    {
        lusor1::setServerMessagesHandler({});
        kesta1::setMessageListHandler({});
        lusor1::QJSSK = {};
        PostingTest::TearDown();
    }

    // Takes the n-th account, counted from 0, among those flagged both CZY_KONIEC and CZY_AKTYWNE.
    // The ordering by number makes the choice the same on every run.
    QString leafAccount(int n)
    {
        return db().select(QStringLiteral("SELECT NR_KONTA FROM WARTOSCI_KONT WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND CZY_KONIEC = 1 "
                                          "AND CZY_AKTYWNE = 1 ORDER BY NR_KONTA"))
            .value(n, 0)
            .toString();
    }
    // The type mapped to an active ledger type and journal of the firm's year.
    void map(qint64 schemaType)
    {
        // Both codes are set in one statement. A test that generates without queueing the "nie
        // skojarzono" question has to call this first for the type that carries its definitions.
        db().exec(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_TYP_DOK = (SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = 1 AND CZY_AKTYWNY = 1), "
                                 "ID_XV_PACZKA = (SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND CZY_AKTYWNA = 1) "
                                 "WHERE ID_QJS_TYP_DOK = ?"),
                  {schemaType});
    }
    // A header posting of the invoice type with an own description.
    qint64 headerDefinition(qint64 schema, const QString &debit)
    {
        // The amount kind is looked up among those of FV for 'NAG' postings, because the
        // definition inserted below is a 'NAG' one and the two have to agree.
        const qint64 amount = scalar(QStringLiteral("SELECT MIN(ID_TYPU_KWOTY) FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? AND TYP_DEKRETU = 'NAG'"),
                                     {documentType(QStringLiteral("FV"))})
                                  .toLongLong();
        // The type row comes from schemaType() for this same schema, since each schema has its own
        // set of type rows. The description is an own text, so CZY_OPIS_WLASNY is 1 and
        // ID_TYPU_OPISU 0; the amount comes from its kind, so CZY_KWOTA_WLASNA is 0 and the own
        // amount empty. The credit side is always m_credit.
        return db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, CZY_KONTO_WN_WLASNE, "
                           "CZY_KONTO_MA_WLASNE, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, ID_TYPU_KWOTY, CZY_KWOTA_WLASNA, KWOTA_WLASNA, "
                           "ID_TYPU_OPISU, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_NEGACJA, SCALAJ_POZYCJE) "
                           "VALUES (?, ?, 'NAG', ?, ?, 0, 0, 'BEZ', 'BEZ', ?, 0, '', 0, 'Sprzedaż', 1, 0, 0, '', 0, 0) RETURNING ID_DEFINICJI"),
            {schema, schemaType(schema, QStringLiteral("FV")), debit, m_credit, amount});
    }
    // GENERUJPROCEDURE has no parameter for the schema and takes it from QJSSK, so the load must
    // come first and is repeated for every run. The result is 0 when the procedure was generated
    // and 1 when the run stopped.
    int generate(qint64 schema, int mode = 2)
    {
        lusor1::QJSSK.load(schema);
        return lusor1::GENERUJPROCEDURE(mode, source());
    }
    QString schemaName(qint64 schema)
    {
        return scalar(QStringLiteral("SELECT NAZWA_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema}).toString();
    }
    // The tests meet three values: 2 on a copy not yet generated, 0 after a successful generation,
    // and 1 for a procedure changed by hand.
    int status(qint64 schema) { return scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema}).toInt(); }
    // Reads the row afresh, so that assertions see what was stored and not what an editor still
    // holds in memory.
    lusor1::PostingSchemaRecord record(qint64 schema)
    {
        lusor1::PostingSchemaRecord r;
        r.load(schema);
        return r;
    }

    qint64 m_example = 0;
    QString m_debit, m_credit;
    // One entry for each viewer request, in the order they came. It is not cleared between two
    // runs inside one test.
    QStringList m_viewed;
};

// The road of a bookkeeper: copy the example schema, change a definition so
// that it has no amount, generate and read the check's findings, fix it,
// generate cleanly.
TEST_F(PostingSchemasTest, CopyChangeGenerateFixAndGenerateAgain)
{
    // The name is trimmed because the suffix of a copy follows the bare name directly.
    const QString exampleName = schemaName(m_example).trimmed();
    const qint64 copy = PostingSchemas::copySchema(m_example);
    ASSERT_GT(copy, 0);
    // The first copy gets "_1". The second is made from the example again, finds that name taken
    // and moves on to "_2".
    EXPECT_EQ(schemaName(copy), exampleName + QStringLiteral("_1"));
    EXPECT_EQ(schemaName(PostingSchemas::copySchema(m_example)), exampleName + QStringLiteral("_2"));
    // A copy brings its type rows along; without them the lookup of FV in the copy below would
    // find nothing.
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {copy}),
              count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {m_example}));

    const qint64 definition = headerDefinition(copy, m_debit);
    // The amount kind is remembered before it is set to 0, because the repair further down puts
    // the same value back.
    const qint64 amount = scalar(QStringLiteral("SELECT ID_TYPU_KWOTY FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {definition}).toLongLong();
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_KWOTY = 0 WHERE ID_DEFINICJI = ?"), {definition});
    // FV is mapped beforehand so that the run reaches the check instead of halting at the question
    // about an unmapped type.
    map(schemaType(copy, QStringLiteral("FV")));
    // The missing amount makes the check fail: the result is 1, the viewer is asked for once, and
    // the findings lie in KOMUNIKAT under the current user with 'Błąd' in TEKST6.
    EXPECT_EQ(generate(copy), 1);
    EXPECT_EQ(m_viewed, QStringList{QStringLiteral("1:LUSOR_SCHEMAT")});
    EXPECT_GT(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = 'LUSOR_SCHEMAT' AND TEKST6 = 'Błąd'"),
                    {vessa::DANE_ID_UZYTKOWNIKA_NR}),
              0);
    EXPECT_EQ(status(copy), 2) << "nothing generated";

    // Only the amount is restored. The next run reloads the schema and goes through the same
    // check, this time without an error.
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_KWOTY = ? WHERE ID_DEFINICJI = ?"), {amount, definition});
    dialogs().expectMessage(QStringLiteral("zakończył się sukcesem!"));
    EXPECT_EQ(generate(copy), 0);
    // The queued expectation named just the closing words; here the whole text is compared,
    // including the name of the copy with its "_1".
    EXPECT_EQ(dialogs().shown().last().message.text,
              QStringLiteral("Proces tworzenia procedury generowania|dekretów na podstawie schematu księgowania|\"%1\"|zakończył się sukcesem!")
                  .arg(exampleName + QStringLiteral("_1")));
    EXPECT_EQ(status(copy), 0);
    // The name stored in the schema row is used to ask the database itself, so the test proves
    // that the procedure exists and not merely that a name was written down.
    const QString procedure = scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {copy}).toString();
    EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {procedure}).value(0, 0).toInt(), 1);
    // The single entry is the one left by the failed run above.
    EXPECT_EQ(m_viewed.size(), 1) << "a clean check opens no viewer";
}

// An unmapped type with definitions: "Tak" stops before the check, "Nie" goes on.
// Incomplete action rows go only for the schema in hand.
TEST_F(PostingSchemasTest, UnmappedTypeQuestionAndCleanUpOfTheSchemaInHand)
{
    // Neither schema goes through map(), so FV has no journal and the question comes up as soon as
    // the type has a definition.
    const qint64 schema = addSchema(QStringLiteral("Niezmapowany"));
    const qint64 other = addSchema(QStringLiteral("Cudzy"));
    const qint64 definition = headerDefinition(schema, m_debit);
    const qint64 foreign = headerDefinition(other, m_debit);
    // A row with 0 in both ID_RODZAJU_WART and ID_WART_DOD is an incomplete one. Each schema gets
    // one, so that the reach of the clean-up can be seen.
    for (const qint64 d : {definition, foreign})
        db().exec(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, NR) VALUES (?, 0, 0, 1)"), {d});

    // With "Tak" the run returns 1 before the check writes a single message, yet the clean-up has
    // already happened: the row of this schema is gone and the other schema keeps its own.
    dialogs().expectMessage(QStringLiteral("nie skojarzono|importowanego typu dokumentu FV|z dziennikiem"), 1);
    EXPECT_EQ(generate(schema, 1), 1);
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("KONTEKST = 'LUSOR_SCHEMAT'")), 0) << "no check after \"Tak\"";
    EXPECT_EQ(count(QStringLiteral("QJS_WART_DOD_DEKR"), QStringLiteral("ID_DEFINICJI = ?"), {definition}), 0);
    EXPECT_EQ(count(QStringLiteral("QJS_WART_DOD_DEKR"), QStringLiteral("ID_DEFINICJI = ?"), {foreign}), 1) << "another schema's row stays";

    // With "Nie" the run carries on although FV is still unmapped, so the success message is
    // queued as well, in the order in which the two appear.
    dialogs().expectMessage(QStringLiteral("Czy chcesz to poprawić?"), 2);
    dialogs().expectMessage(QStringLiteral("zakończył się sukcesem!"));
    EXPECT_EQ(generate(schema, 1), 0);
    EXPECT_TRUE(m_viewed.isEmpty());
}

// Saving the form: the name's checks, a hand-edited procedure kept after "Nie",
// a rename that keeps the procedure's name, cancelling a new schema.
TEST_F(PostingSchemasTest, FormSaveChecksTheNameAndKeepsAHandEditedProcedure)
{
    const qint64 schema = addSchema(QStringLiteral("Pierwszy"));
    // This schema exists only so that its name is taken when the first one tries to use it.
    addSchema(QStringLiteral("Drugi"));
    {
        PostingSchemaEditor editor(vessa::ChangeRecord, record(schema));
        // Three blanks count as no name at all, so the save is refused just as for an empty one.
        editor.schema().name = QStringLiteral("   ");
        dialogs().expectMessage(QStringLiteral("Proszę podać nazwę schematu!"));
        EXPECT_EQ(editor.save(), PostingSchemaEditor::Outcome::Refused);
        // The clash is found regardless of case: "drugi" collides with the existing "Drugi", and
        // the message repeats the name as it was typed.
        editor.schema().name = QStringLiteral("drugi");
        dialogs().expectMessage(QStringLiteral("Schemat księgowania o nazwie drugi już istnieje"));
        EXPECT_EQ(editor.save(), PostingSchemaEditor::Outcome::Refused);
        // A refused save must leave the stored row as it was.
        EXPECT_EQ(schemaName(schema), QStringLiteral("Pierwszy"));
    }
    // A procedure has to be generated first, because the question tested below is about replacing
    // an existing one.
    headerDefinition(schema, m_debit);
    map(schemaType(schema, QStringLiteral("FV")));
    dialogs().expectMessage(QStringLiteral("zakończył się sukcesem!"));
    ASSERT_EQ(generate(schema), 0);
    const QString procedure = record(schema).procedureName;
    // Status 1 marks the procedure as changed by the user; it is what makes save() ask before
    // generating again.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 1 WHERE ID_SCHEMATU = ?"), {schema});
    {
        PostingSchemaEditor editor(vessa::ChangeRecord, record(schema));
        editor.schema().name = QStringLiteral("Przemianowany");
        // The apostrophe would end a quoted SQL text if it were pasted in as it stands, so the
        // value is read back and compared whole.
        editor.schema().description = QStringLiteral("Opis O'Brien");
        // "Nie" refuses only the new generation. The name and description are still saved, and the
        // outcome is Saved with status 1 kept.
        dialogs().expectMessage(QStringLiteral("została zmodyfikowana przez użytkownika"), 2);
        EXPECT_EQ(editor.save(), PostingSchemaEditor::Outcome::Saved);
        const auto saved = record(schema);
        EXPECT_EQ(saved.name, QStringLiteral("Przemianowany"));
        EXPECT_EQ(saved.description, QStringLiteral("Opis O'Brien"));
        EXPECT_EQ(saved.status, 1) << "not generated after \"Nie\"";
        EXPECT_EQ(saved.procedureName, procedure);
    }
    {
        // Nothing is edited here, but the status is still 1, so the question returns. "Tak"
        // generates anew: the message shows the new name "Przemianowany", the status drops to 0,
        // and the procedure keeps the name it got under "Pierwszy".
        PostingSchemaEditor editor(vessa::ChangeRecord, record(schema));
        dialogs().expectMessage(QStringLiteral("została zmodyfikowana przez użytkownika"), 1);
        dialogs().expectMessage(QStringLiteral("\"Przemianowany\"|zakończył się sukcesem!"));
        EXPECT_EQ(editor.save(), PostingSchemaEditor::Outcome::Saved);
        EXPECT_EQ(record(schema).status, 0);
        EXPECT_EQ(record(schema).procedureName, procedure) << "the procedure's name does not follow a rename";
    }
    // Adding writes the row to the database at once, still without a name. The insert editor
    // therefore works on an existing row, and cancel() has to delete it together with its type
    // rows.
    const qint64 added = PostingSchemas::addSchema(source());
    ASSERT_GT(added, 0);
    EXPECT_EQ(record(added).name, QString()) << "unnamed until saved";
    PostingSchemaEditor cancelled(vessa::InsertRecord, record(added));
    EXPECT_TRUE(cancelled.cancel());
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA"), QStringLiteral("ID_SCHEMATU = ?"), {added}), 0);
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {added}), 0);
}

// The type list: the category's types without the category row, narrowed by the two boxes.
TEST_F(PostingSchemasTest, TypeFilterOfTheCategory)
{
    const qint64 schema = addSchema(QStringLiteral("Filtr"));
    // This one definition makes FV the only type with definitions, and all the expectations about
    // the two boxes rest on that.
    headerDefinition(schema, m_debit);
    PostingSchemaEditor editor(vessa::ChangeRecord, record(schema));
    const auto categories = editor.categories();
    ASSERT_FALSE(categories.isEmpty());
    const QString invoiceTree = scalar(QStringLiteral("SELECT TREE FROM V_QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"),
                                       {schemaType(schema, QStringLiteral("FV"))})
                                    .toString();
    QString category;
    // The path of a type begins with the path of its category, so a prefix match finds the
    // category that FV belongs to.
    for (const auto &c : categories)
        if (invoiceTree.startsWith(c.tree))
            category = c.tree;
    ASSERT_FALSE(category.isEmpty());
    // The filter comes as a condition with placeholders plus its values, and both must go into the
    // query together for the parameters to line up.
    auto types = [&](bool with, bool without) {
        const auto filter = editor.typeFilter(category, with, without);
        QStringList signatures;
        for (const auto &row : db().select(QStringLiteral("SELECT A.TYP_DOKUMENTU FROM V_QJS_TYP_DOK A WHERE ") + filter.text, filter.values).rows)
            signatures << row[0].toString().trimmed();
        return signatures;
    };
    const QStringList all = types(true, true);
    EXPECT_TRUE(all.contains(QStringLiteral("FV")));
    EXPECT_FALSE(all.isEmpty());
    EXPECT_EQ(count(QStringLiteral("V_QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ? AND TREE = ?"), {schema, category}), 1);
    // The boxes split the list in two: "with" leaves FV alone and "without" leaves the rest, so n
    // types give 1 and n - 1. With both boxes off nothing passes, rather than everything.
    EXPECT_EQ(types(true, false), QStringList{QStringLiteral("FV")});
    EXPECT_EQ(types(false, true).size(), all.size() - 1);
    EXPECT_FALSE(types(false, true).contains(QStringLiteral("FV")));
    EXPECT_TRUE(types(false, false).isEmpty());

    // Copy and paste of a type's definitions.
    const qint64 invoice = schemaType(schema, QStringLiteral("FV"));
    // The message belongs to the paste onto the copied type itself, which is refused. The copied
    // type stays remembered, so the paste onto PA below needs no second copyType().
    dialogs().expectMessage(QStringLiteral("Brak możliwości skopiowania definicji między|tym samym typem dokumentów!"));
    editor.copyType(invoice);
    EXPECT_FALSE(editor.pasteType(invoice));
    const qint64 receipt = schemaType(schema, QStringLiteral("PA"));
    ASSERT_GT(receipt, 0);
    EXPECT_TRUE(editor.pasteType(receipt));
    // FV had the single definition inserted at the start, so PA must hold exactly one after the
    // paste.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {receipt}), 1);
}

// The default schema: one per source over every year; a second toggle leaves none.
TEST_F(PostingSchemasTest, DefaultSchemaAcrossYears)
{
    const qint64 a = addSchema(QStringLiteral("A"));
    const qint64 b = addSchema(QStringLiteral("B"));
    // The second schema is moved to another year and made the present default. If toggleDefault()
    // cleared only the year of its own schema, two defaults would remain and the count below would
    // be 2.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET ID_LATA_OBROT = 99, DOMYSLNY = 1 WHERE ID_SCHEMATU = ?"), {b});
    const QString defaults = QStringLiteral("ID_QJ_ZRDANYCH = ? AND DOMYSLNY = 1");
    EXPECT_TRUE(PostingSchemas::toggleDefault(a, source()));
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA"), defaults, {source()}), 1);
    EXPECT_TRUE(record(a).isDefault);
    // Toggling the schema that is already the default clears it, and the former default is not
    // brought back, so the count is 0.
    EXPECT_TRUE(PostingSchemas::toggleDefault(a, source()));
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA"), defaults, {source()}), 0);
    // The name is cut to make room for the suffix: 50 letters become 48, and the two characters of
    // "_1" bring the result back to 50.
    EXPECT_EQ(PostingSchemas::copyName(source(), 1, QString(50, QLatin1Char('n'))), QString(48, QLatin1Char('n')) + QStringLiteral("_1"));
}

// Fixed accounts: a typed account is checked against the chart unless the box is off;
// removing a value asks and takes its fixed accounts; paste goes by value name.
TEST_F(PostingSchemasTest, FixedAccountsOfAnalyticValues)
{
    // Both procedures run before any row is read. The second is called for year 1, the same year
    // that analyticOf filters on.
    db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source()});
    db().call(QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), {source(), 1});
    // Column 0 of the result is the id of the fixed account row and column 1 the id of its kind;
    // the calls to value() below rely on that order.
    auto analyticOf = [&](const QString &code) {
        return db().select(QStringLiteral("SELECT A.ID_ANALITYKI, A.ID_RODZAJU_ANALITYKI FROM QJS_ANALITYKA A JOIN QJD_RODZAJ_ANALITYKI R "
                                          "ON R.ID_RODZAJU_ANALITYKI = A.ID_RODZAJU_ANALITYKI WHERE A.ID_QJ_ZRDANYCH = ? AND R.KOD = ? "
                                          "AND A.ID_LATA_OBROT = 1 ORDER BY A.ID_ANALITYKI"),
                           {source(), code});
    };
    const auto warehouses = analyticOf(QStringLiteral("MAG"));
    const auto deviations = analyticOf(QStringLiteral("ODC"));
    ASSERT_GT(warehouses.size(), 0);
    // The paste is later checked on row 0 of both lists, so the two kinds have to offer the same
    // values.
    ASSERT_EQ(deviations.size(), warehouses.size());
    const qint64 analytic = warehouses.value(0, 0).toLongLong();
    auto account = [&](qint64 id) { return scalar(QStringLiteral("SELECT KONTO FROM QJS_ANALITYKA WHERE ID_ANALITYKI = ?"), {id}).toString(); };

    const QString kept = account(analytic); // the demonstration firm's goods account of the warehouse
    dialogs().expectMessage(QStringLiteral("Takie konto nie istnieje w planie kont!"));
    // This account is not in the chart. With the check on it is refused and the old account stays;
    // with the check off it is stored as typed, apostrophe included.
    EXPECT_FALSE(PostingSchemas::setAccount(analytic, QStringLiteral("999-9'9"), true));
    EXPECT_EQ(account(analytic), kept);
    EXPECT_TRUE(PostingSchemas::setAccount(analytic, QStringLiteral("999-9'9"), false));
    EXPECT_EQ(account(analytic), QStringLiteral("999-9'9"));
    EXPECT_TRUE(PostingSchemas::setAccount(analytic, m_debit, true));
    EXPECT_TRUE(PostingSchemas::clearAccount(analytic));
    EXPECT_EQ(account(analytic), QString());

    // Paste onto the deviation kind: the warehouses' accounts by name.
    EXPECT_TRUE(PostingSchemas::setAccount(analytic, m_debit, true));
    const qint64 warehouseKind = warehouses.value(0, 1).toLongLong();
    const qint64 deviationKind = deviations.value(0, 1).toLongLong();
    // Pasting a kind onto itself is refused with a message, while the paste onto the other kind
    // carries the account over to the value of the same name.
    dialogs().expectMessage(QStringLiteral("Brak możliwości skopiowania wartości kont|między tym samym rodzajem analityki!"));
    EXPECT_FALSE(PostingSchemas::pasteAccounts(warehouseKind, warehouseKind));
    EXPECT_TRUE(PostingSchemas::pasteAccounts(warehouseKind, deviationKind));
    EXPECT_EQ(account(deviations.value(0, 0).toLongLong()), m_debit);
    // A source kind of 0 stands for nothing copied. The call still returns true, and the account
    // pasted just before stays in place.
    EXPECT_TRUE(PostingSchemas::pasteAccounts(0, deviationKind)) << "nothing copied: nothing changes";
    EXPECT_EQ(account(deviations.value(0, 0).toLongLong()), m_debit);

    // After "Nie" the call returns false and deletes nothing, so the row can still be read by the
    // next query.
    dialogs().expectMessage(QStringLiteral("Czy usunąć wartość analityki"), 2);
    EXPECT_FALSE(PostingSchemas::removeValue(analytic));
    // The id of the value is fetched before the removal, because afterwards the row that leads to
    // it is gone.
    const qint64 value = scalar(QStringLiteral("SELECT ID_WARTOSCI_ANALITYKI FROM QJS_ANALITYKA WHERE ID_ANALITYKI = ?"), {analytic}).toLongLong();
    // A second fixed account for the same value, in year 2, shows that the removal is not limited
    // to year 1.
    db().exec(QStringLiteral("INSERT INTO QJS_ANALITYKA (ID_QJ_ZRDANYCH, ID_LATA_OBROT, ID_RODZAJU_ANALITYKI, ID_WARTOSCI_ANALITYKI, KONTO) "
                             "VALUES (?, 2, ?, ?, '')"),
              {source(), warehouseKind, value});
    dialogs().expectMessage(QStringLiteral("Czy usunąć wartość analityki"), 1);
    EXPECT_TRUE(PostingSchemas::removeValue(analytic));
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSC_ANALITYKI"), QStringLiteral("ID_WARTOSCI_ANALITYKI = ?"), {value}), 0);
    EXPECT_EQ(count(QStringLiteral("QJS_ANALITYKA"), QStringLiteral("ID_WARTOSCI_ANALITYKI = ?"), {value}), 0) << "of every year";
}

// The mapping form: own text up to 50 characters (trailing blanks not counted),
// apostrophes as typed, cleared codes saved as 0, only header description types.
TEST_F(PostingSchemasTest, DocumentTypeMapping)
{
    const qint64 schema = addSchema(QStringLiteral("Mapa"));
    const qint64 invoice = schemaType(schema, QStringLiteral("FV"));
    // The mapping gives both codes a value above 0, so that clearing them to 0 further down is a
    // visible change.
    map(invoice);
    DocumentTypeMapping mapping;
    ASSERT_TRUE(mapping.load(invoice));
    EXPECT_EQ(mapping.signature().trimmed(), QStringLiteral("FV"));
    EXPECT_GT(mapping.ledgerType, 0);
    EXPECT_GT(mapping.journal, 0);
    EXPECT_FALSE(mapping.ledgerTypes().isEmpty());
    EXPECT_EQ(count(QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_DOK = ? AND TYPY_DEKRETOW LIKE '%#NAG%'"),
                    {documentType(QStringLiteral("FV"))}),
              mapping.descriptionTypes().size());

    // Own text and formula exclude each other, and switching one on switches the other off. The
    // sequence ends on own text, which the saved row must show as CZY_OPIS_WLASNY 1 and
    // CZY_OPIS_SQL 0.
    mapping.setOwnText(true);
    mapping.setFormula(true);
    EXPECT_FALSE(mapping.ownText);
    mapping.setOwnText(true);
    EXPECT_FALSE(mapping.formula);
    // At 51 characters the text is one over the limit, so the save is refused.
    mapping.description = QString(51, QLatin1Char('o'));
    dialogs().expectMessage(QStringLiteral("Opis dokumentu nie może być większy niż 50 znaków !"));
    EXPECT_FALSE(mapping.save());
    // 49 letters and an apostrophe make exactly 50. The three blanks raise the length to 53, and
    // the save still succeeds because trailing blanks do not count.
    mapping.description = QString(49, QLatin1Char('o')) + QStringLiteral("'   ");
    mapping.ledgerType = 0;
    mapping.journal = 0;
    EXPECT_TRUE(mapping.save());
    const auto row = db().select(QStringLiteral("SELECT ID_XV_TYP_DOK, ID_XV_PACZKA, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL FROM QJS_TYP_DOK "
                                                "WHERE ID_QJS_TYP_DOK = ?"),
                                 {invoice});
    EXPECT_EQ(row.value(0, 0).toInt(), 0);
    EXPECT_EQ(row.value(0, 1).toInt(), 0);
    // Only the beginning is compared, so it makes no difference whether the trailing blanks were
    // stored.
    EXPECT_TRUE(row.value(0, 2).toString().startsWith(QString(49, QLatin1Char('o')) + QLatin1Char('\'')));
    EXPECT_EQ(row.value(0, 3).toInt(), 1);
    EXPECT_EQ(row.value(0, 4).toInt(), 0);

    // The form shows the mode: the formula button only with "formuła".
    DocumentTypeMapping again;
    ASSERT_TRUE(again.load(invoice));
    lusor1::DocumentTypeMappingForm form(again, lusor1::windowServices());
    // The form is never shown, so isVisible() would be false for every child. isVisibleTo() tells
    // whether the button would appear once the form is.
    EXPECT_FALSE(form.formulaButton()->isVisibleTo(&form));
    // A click runs the same handling as the user's mouse. The mapping was loaded in own-text mode,
    // so the formula box shows the button and unticks the other box.
    form.formulaCheck()->click();
    EXPECT_TRUE(form.formulaButton()->isVisibleTo(&form));
    EXPECT_FALSE(form.ownTextCheck()->isChecked());
}

// The windows open on the demonstration firm and look as they should.
TEST_F(PostingSchemasTest, WindowsOpenOnTheDemonstrationFirm)
{
    // Pictures are saved only when this variable names a folder. Without it the windows are built
    // and checked but not shown.
    const QString shots = qEnvironmentVariable("ZQ_SHOTS");
    auto grab = [&](QWidget &window, const QString &name) {
        if (!shots.isEmpty()) {
            window.show();
            window.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
        }
    };
    // The browser is not given a source when it is built, so the global is set beforehand.
    // moveTo() then selects the source and also publishes it in GLO_ID_ZRODLA_SCHEMATOW.
    lusor1::GLO_ID_ZRODLA = int(source());
    lusor1::PostingSchemasBrowser browser(false, lusor1::windowServices());
    browser.moveTo(source());
    EXPECT_EQ(browser.currentSource(), source());
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA_SCHEMATOW, source());
    EXPECT_EQ(browser.documentsLabel()->text(), QStringLiteral("niezadekretowane"));
    EXPECT_GE(browser.schemaList()->model()->rowCount(), 1);
    grab(browser, QStringLiteral("schematy"));
    browser.tabs()->setCurrentIndex(1);
    EXPECT_GT(browser.kindList()->model()->rowCount(), 0);
    grab(browser, QStringLiteral("konta_stale"));

    // The example gets a definition on FV, so that the form has a posting to display.
    headerDefinition(m_example, m_debit);
    PostingSchemaEditor editor(vessa::ChangeRecord, record(m_example));
    lusor1::PostingSchemaForm form(editor, lusor1::windowServices());
    EXPECT_GT(form.typeList()->model()->rowCount(), 0);
    form.showConditionsCheck()->setChecked(true);
    grab(form, QStringLiteral("schemat"));
    // With both boxes off the type list is empty. There is then no type a definition could belong
    // to, and "Dodaj" must be disabled.
    form.withDefinitionsCheck()->setChecked(false);
    form.withoutDefinitionsCheck()->setChecked(false);
    EXPECT_EQ(form.typeList()->model()->rowCount(), 0);
    EXPECT_FALSE(form.button(QStringLiteral("Dodaj"))->isEnabled());

    // The rows are written by hand in the form of the check's findings, one error and one piece of
    // information, so the viewer can be filled without a generation. They have to be there before
    // the viewer is built.
    db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) VALUES "
                             "(?, 'LUSOR_SCHEMAT', 'FV Faktura sprzedaży, definicja 1 (NAG)', 'Konto 999 nie istnieje w planie kont.', 'Błąd', 1), "
                             "(?, 'LUSOR_SCHEMAT', '', 'Sprawdzono 1 definicji dekretów i 0 definicji parametrów.', 'Informacja', 0)"),
              {vessa::DANE_ID_UZYTKOWNIKA_NR, vessa::DANE_ID_UZYTKOWNIKA_NR});
    lusor1::MessageViewerLogic logic(MessageViewerKind::SchemaCheck, QStringLiteral("LUSOR_SCHEMAT"));
    lusor1::MessageViewer viewer(logic, lusor1::windowServices());
    grab(viewer, QStringLiteral("komunikaty"));

    lusor1::DocumentTypeMapping mapping;
    ASSERT_TRUE(mapping.load(schemaType(m_example, QStringLiteral("FV"))));
    lusor1::DocumentTypeMappingForm mappingForm(mapping, lusor1::windowServices());
    grab(mappingForm, QStringLiteral("typ_dokumentu"));
}

// A server may take TEMPORARY from everyone (a common hardening step): the
// program's master-detail lists show another user their rows all the same,
// each detail following the row chosen in its master.
TEST_F(PostingSchemasTest, ListsShowTheirRowsWithoutTheRightToTemporaryTables)
{
    if (!onPostgres())
        GTEST_SKIP() << "the right is PostgreSQL's";
    // The definition, the ids and the expected count are prepared before the change of user, so
    // that only the lists run with the reduced rights.
    headerDefinition(m_example, m_debit);
    const qint64 invoices = schemaType(m_example, QStringLiteral("FV"));
    // COALESCE keeps kinds whose code is NULL, since comparing NULL with 'ODC' would otherwise
    // drop them from the count.
    const qint64 kinds = count(QStringLiteral("QJD_RODZAJ_ANALITYKI"), QStringLiteral("ID_QJ_ZRDANYCH = ? AND COALESCE(KOD, '') <> 'ODC'"),
                               {source()});
    ASSERT_GT(kinds, 0);
    useSecondUser(false);

    lusor1::GLO_ID_ZRODLA = int(source());
    lusor1::PostingSchemasBrowser browser(false, lusor1::windowServices());
    // A list whose query failed looks the same as an empty one, so the last error of the model is
    // printed along with a failure.
    EXPECT_GE(browser.sourceList()->model()->rowCount(), 1) << browser.sourceList()->browseModel()->lastError().toStdString();
    browser.moveTo(source());
    EXPECT_GE(browser.schemaList()->model()->rowCount(), 1) << browser.schemaList()->browseModel()->lastError().toStdString();
    browser.tabs()->setCurrentIndex(1);
    EXPECT_EQ(browser.kindList()->model()->rowCount(), kinds) << browser.kindList()->browseModel()->lastError().toStdString();

    PostingSchemaEditor editor(vessa::ChangeRecord, record(m_example));
    lusor1::PostingSchemaForm form(editor, lusor1::windowServices());
    EXPECT_GT(form.typeList()->model()->rowCount(), 0) << form.typeList()->browseModel()->lastError().toStdString();
    // The master row is chosen by id and not by position. The detail list must then hold exactly
    // the definitions of that type.
    form.typeList()->setCurrentRowNumber(form.typeList()->browseModel()->rowOfId(invoices));
    EXPECT_EQ(form.definitionList(0)->model()->rowCount(),
              count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {invoices}));
    // Without this check the comparison above would also pass with 0 on both sides.
    EXPECT_GT(form.definitionList(0)->model()->rowCount(), 0) << form.definitionList(0)->browseModel()->lastError().toStdString();
}

// Export and import through the outside program: missing, it is named and nothing
// else happens; an import that brought no schema generates nothing.
TEST_F(PostingSchemasTest, ExchangeProgramExportAndImport)
{
    QTemporaryDir programs;
    // The folder is still empty, so the program cannot be found: export returns false, import
    // returns 0, and each names the missing program.
    platform::runtime::OutsidePrograms::setFolder(programs.path());
    dialogs().expectMessage(QStringLiteral("xml_lusor.exe nie jest zainstalowany"));
    EXPECT_FALSE(PostingSchemas::exportSchemas(source()));
    dialogs().expectMessage(QStringLiteral("xml_lusor.exe nie jest zainstalowany"));
    EXPECT_EQ(PostingSchemas::importSchemas(source()), 0);

    // A small shell script takes the program's place and appends its arguments to a file, one line
    // for each call.
    QFile program(programs.filePath(QStringLiteral("xml_lusor")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> \"%1\"\n").arg(programs.filePath(QStringLiteral("wywolanie.txt"))).toUtf8());
    // The file is closed before it is run, so its contents are written out; Linux also refuses to
    // execute a file still open for writing. A new file has no execute right either, hence the
    // permission set next.
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    EXPECT_TRUE(PostingSchemas::exportSchemas(source()));
    const qint64 statusBefore = status(m_example);
    // The script brings in no schema, so the import returns 0 and the status of the example must
    // not move.
    EXPECT_EQ(PostingSchemas::importSchemas(source()), 0);
    EXPECT_EQ(status(m_example), statusBefore) << "nothing new, nothing generated";
    QFile calls(programs.filePath(QStringLiteral("wywolanie.txt")));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(calls.readAll()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    // The order of the lines follows the calls. The closing arguments are firm, operation, source,
    // year and 1, where the operation is 5 for the export and 4 for the import.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("%1 5 %2 %3 1").arg(vessa::DANE_ID_FIRMY).arg(source()).arg(vessa::DANE_LATA_OBROTOWE)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("%1 4 %2 %3 1").arg(vessa::DANE_ID_FIRMY).arg(source()).arg(vessa::DANE_LATA_OBROTOWE)))
        << lines[1].toStdString();
    // The folder is a static setting, so it is reset before the temporary directory is deleted at
    // the end of the test.
    platform::runtime::OutsidePrograms::setFolder({});
}

// A source of a kind that posts no schemas has no generator: nothing is generated.
TEST_F(PostingSchemasTest, NoGeneratorForASourceOfPostedDocuments)
{
    const qint64 payroll = scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1 AND ID_TYPU_QJ_ZRDANYCH = 3")).toLongLong();
    ASSERT_GT(payroll, 0);
    // The loaded schema is the usual example, so the refusal can come only from the kind of source
    // passed to the call.
    lusor1::QJSSK.load(m_example);
    dialogs().expectMessage(QStringLiteral("nie generuje się procedury dekretującej"));
    EXPECT_EQ(lusor1::GENERUJPROCEDURE(1, payroll), 1);
    EXPECT_TRUE(m_viewed.isEmpty());
}
