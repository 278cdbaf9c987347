/*
 * Checks how definitions of extra actions and posting parameters are loaded, validated and saved,
 * first through the editor object alone and then through the form on top of it. An editor is built
 * for a document type and a definition id, with 0 and InsertRecord for a new one, and load() comes
 * before fields are filled or kinds chosen. Value lists are edited as work rows in
 * QJD_WARTOSCI_TEMP, kept apart by user number, so tests count those rows to see what happened to
 * a list. A refused save() reports the field to go to through its Focus argument.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/MetaDefinitionForm.h"
#include "product/vessa/Vessa.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using lusor1::MetaDefinitionEditor;
using testsupport::dialogs;

// The demonstration source's invoice type with its stored extra actions and posting parameters.
class MetaDefinitionFormTest : public testsupport::PostingTest {
protected:
    // The user number is read after the base SetUp. If the invoice type is absent, the assertion
    // ends SetUp early and googletest doesn't run the test body.
    void SetUp() override
    {
        PostingTest::SetUp();
        m_type = documentType(QStringLiteral("FV"));
        ASSERT_GT(m_type, 0);
        m_user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    }

    // 0 stands for the current user, whose number is the ID_SESJI of the work rows.
    qint64 workRows(int user = 0) { return count(QStringLiteral("QJD_WARTOSCI_TEMP"), QStringLiteral("ID_SESJI = ?"), {user ? user : m_user}); }
    // An extra action of the type with that list kind and at least one stored value.
    qint64 actionWithList(const QString &code)
    {
        // MIN picks the same action each time. With no match it is NULL and the result becomes 0,
        // so callers assert a positive id before they use it.
        return scalar(QStringLiteral("SELECT MIN(R.ID_RODZAJU_WART) FROM QJD_RODZAJ_WART_DOD_DEKR R WHERE R.ID_TYPU_DOK = ? AND R.TYP_FPD = ? "
                                     "AND EXISTS (SELECT 1 FROM QJD_WART_DOD_DEKR V WHERE V.ID_RODZAJU_WART = R.ID_RODZAJU_WART)"),
                      {m_type, code})
            .toLongLong();
    }
    // A new definition filled so far that only the marker rules decide.
    std::unique_ptr<MetaDefinitionEditor> procedureCall(const QString &call, int retrieval)
    {
        // EXPECT is used because googletest's ASSERT macros return without a value and so can't
        // stand in a function that returns the editor.
        auto editor = std::make_unique<MetaDefinitionEditor>(m_type, 0, MetaDefinitionEditor::kActionKind, vessa::InsertRecord);
        EXPECT_TRUE(editor->load());
        editor->fields().name = QStringLiteral("Wywołanie");
        // Choosing the procedure kind sets the retrieval to FBL, so the wanted retrieval has to be
        // chosen after it or it would be overwritten.
        editor->chooseActionKind(1);
        EXPECT_TRUE(editor->chooseRetrieval(retrieval));
        // Filled for the retrievals that need a query, so that an absent one can't be what refuses
        // the save.
        editor->fields().sql = QStringLiteral("SELECT 1, 2");
        editor->fields().fzdText = call;
        return editor;
    }
    // Finds the row by type and name, not by id, so a test that saves the same name repeatedly has
    // to remove the earlier row first.
    QString storedCall(const QString &name)
    {
        return scalar(QStringLiteral("SELECT FUNKCJA_ZD FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_TYPU_DOK = ? AND NAZWA = ?"), {m_type, name})
            .toString();
    }

    qint64 m_type = 0;
    // Doubles as the session key of this user's work rows.
    int m_user = 0;
};

TEST_F(MetaDefinitionFormTest, TheMarkerIsAppendedAndTidiedInProcedureCalls)
{
    // Without a marker one is appended: after a blank if the call has no parameters or ends in a
    // comma, otherwise after a comma. With a marker, only the commas are mended: one is put
    // between the marker and a neighbouring parameter, and a trailing one is dropped. In the last
    // case the blank stays in front of the new comma.
    const struct {
        const char *typed;
        const char *saved;
        bool appended;
    } cases[] = {
        {"proc", "proc <parametr>", true},
        {"proc @a", "proc @a,<parametr>", true},
        {"proc @a,", "proc @a, <parametr>", true},
        {"proc <parametr> @b", "proc <parametr>, @b", false},
        {"proc @a,<parametr>,", "proc @a,<parametr>", false},
        {"proc @a <parametr>", "proc @a ,<parametr>", false},
    };
    for (const auto &c : cases) {
        // Each case saves under the same name, so the previous row has to go before storedCall()
        // can read back the right one.
        db().exec(QStringLiteral("DELETE FROM QJD_RODZAJ_WART_DOD_DEKR WHERE NAZWA = 'Wywołanie'"));
        auto editor = procedureCall(QString::fromLatin1(c.typed), MetaDefinitionEditor::P);
        // Only appending is announced to the user; tidying a marker already there is silent.
        if (c.appended)
            dialogs().expectMessage(QStringLiteral("zostanie dodana sekcja <parametr>"));
        EXPECT_TRUE(editor->save()) << c.typed;
        EXPECT_EQ(storedCall(QStringLiteral("Wywołanie")), QString::fromLatin1(c.saved)) << c.typed;
    }
}

TEST_F(MetaDefinitionFormTest, RefusedCallsWriteNothingAndNameTheField)
{
    // Compared at the end, after ten refused saves.
    const qint64 before = count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"));
    // In turn: more than one marker, a marker where retrieval B takes no parameters, no procedure
    // name at all, and the two list kinds without a list. The last two calls are valid in
    // themselves, so the focus goes to the list and not to the call.
    const struct {
        const char *call;
        int retrieval;
        const char *message;
        MetaDefinitionEditor::Focus focus;
    } cases[] = {
        {"proc <parametr>, <parametr>", MetaDefinitionEditor::P, "tylko jednego", MetaDefinitionEditor::Focus::Fzd},
        {"proc <parametr>", MetaDefinitionEditor::B, "wyklucza podawanie parametrów", MetaDefinitionEditor::Focus::Fzd},
        {"", MetaDefinitionEditor::P, "nazwę procedury", MetaDefinitionEditor::Focus::Fzd},
        {"proc <parametr>", MetaDefinitionEditor::LW, "Nie wprowadzono listy wartości!", MetaDefinitionEditor::Focus::ValueList},
        {"proc <parametr>", MetaDefinitionEditor::LZ, "Nie wprowadzono listy wartości!", MetaDefinitionEditor::Focus::VariableList},
    };
    for (const auto &c : cases) {
        auto editor = procedureCall(QString::fromLatin1(c.call), c.retrieval);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        // Reset for each case, so a save that reported no field couldn't pass on the value of the
        // case before.
        MetaDefinitionEditor::Focus focus = MetaDefinitionEditor::Focus::None;
        EXPECT_FALSE(editor->save(&focus)) << c.call;
        EXPECT_EQ(focus, c.focus) << c.call;
    }
    // Setting a variable: the name of the variable, the FPD text, the list query without a second statement.
    auto editor = std::make_unique<MetaDefinitionEditor>(m_type, 0, MetaDefinitionEditor::kActionKind, vessa::InsertRecord);
    // One editor is now filled step by step. Each correction uncovers the next refusal, which
    // fixes the order of the checks: name, variable name, FPD text, list query, semicolon.
    ASSERT_TRUE(editor->load());
    MetaDefinitionEditor::Focus focus;
    dialogs().expectMessage(QStringLiteral("Proszę podać nazwę!"));
    EXPECT_FALSE(editor->save(&focus));
    EXPECT_EQ(focus, MetaDefinitionEditor::Focus::Name);
    editor->fields().name = QStringLiteral("Zmienna");
    dialogs().expectMessage(QStringLiteral("Proszę podać nazwę zmiennej!"));
    EXPECT_FALSE(editor->save(&focus));
    // The same field holds the variable's name here and the procedure call in the cases above; the
    // action kind decides which is meant.
    editor->fields().fzdText = QStringLiteral("@zmienna");
    dialogs().expectMessage(QStringLiteral("Funkcji Pobierającej Dane"));
    EXPECT_FALSE(editor->save(&focus));
    EXPECT_EQ(focus, MetaDefinitionEditor::Focus::Fpd);
    // With FBL the FPD text is no longer asked for; the list query takes its place as the required
    // entry.
    ASSERT_TRUE(editor->chooseRetrieval(MetaDefinitionEditor::FBL));
    dialogs().expectMessage(QStringLiteral("Funkcji Budującej Listę"));
    EXPECT_FALSE(editor->save(&focus));
    // The semicolon alone is reason to refuse, so the second statement is never stored as part of
    // a definition.
    editor->fields().sql = QStringLiteral("SELECT 1, 2; DELETE FROM QJ_ZRDANYCH");
    dialogs().expectMessage(QStringLiteral("średnika"));
    EXPECT_FALSE(editor->save(&focus));
    EXPECT_EQ(focus, MetaDefinitionEditor::Focus::Sql);
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR")), before);
}

// Calling a procedure turns FPD into FBL; the formula window's text names the server's list procedure.
TEST_F(MetaDefinitionFormTest, OptionRulesFollowTheChosenKinds)
{
    MetaDefinitionEditor editor(m_type, 0, MetaDefinitionEditor::kActionKind, vessa::InsertRecord);
    ASSERT_TRUE(editor.load());
    // A new definition starts out as setting a variable from an FPD. This is a copy of the states
    // at this moment, so it is fetched again after the next choice.
    auto states = editor.states();
    EXPECT_TRUE(states.fpd && states.fpdRadio && states.declareVariable && !states.noParameterRadio);
    EXPECT_EQ(states.fzdPrompt, QStringLiteral("Nazwa zmiennej:"));
    editor.chooseActionKind(1);
    EXPECT_EQ(editor.fpdCode(), QStringLiteral("FBL"));
    states = editor.states();
    EXPECT_TRUE(states.sql && !states.fpd && !states.fpdRadio && !states.declareVariable && states.noParameterRadio);
    EXPECT_EQ(states.fzdPrompt, QStringLiteral("Nazwa procedury:"));
    editor.setFormula(QStringLiteral("SELECT ID_FIRMY, NAZWA FROM FIRMA WHERE ID_FIRMY = @id_firmy"));
    EXPECT_EQ(editor.fields().fpdFunction, QStringLiteral("KB_LusorBudujListeWartosciCursor"));
    // No list has been entered yet, so the change of retrieval goes through without a question. Of
    // the three ways to give values, only the variable list stays enabled.
    ASSERT_TRUE(editor.chooseRetrieval(MetaDefinitionEditor::LZ));
    EXPECT_TRUE(editor.states().variableList && !editor.states().valueList && !editor.states().sql);
}

// A change with a list: the user's rows are replaced by the stored list; a
// new data-retrieval kind asks first, "Nie" keeps the list and the kind; a
// kind change of a definition used by a schema is refused.
TEST_F(MetaDefinitionFormTest, ChangingKeepsTheListUntilTheUserLetsItGo)
{
    const qint64 action = actionWithList(QStringLiteral("LW"));
    ASSERT_GT(action, 0);
    // A left-over row under the same user number. If load() added to the work rows instead of
    // replacing them, the count below would be one too high.
    db().exec(QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ID_SESJI, ZMIANA) VALUES (999, 0, 'stary', ?, 1)"),
              {m_user});
    MetaDefinitionEditor editor(m_type, action, MetaDefinitionEditor::kActionKind, vessa::ChangeRecord);
    ASSERT_TRUE(editor.load());
    EXPECT_EQ(editor.fpdCode(), QStringLiteral("LW"));
    const qint64 stored = count(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {action});
    EXPECT_EQ(workRows(), stored) << "rows left by an earlier form are gone";

    // Answer 2 is "Nie": the call returns false, and both the LW kind and the work rows stay as
    // they were.
    dialogs().expectMessage(QStringLiteral("usunięcie zdefiniowanej listy wartości"), 2);
    EXPECT_FALSE(editor.chooseRetrieval(MetaDefinitionEditor::P));
    EXPECT_EQ(editor.fpdCode(), QStringLiteral("LW"));
    EXPECT_EQ(workRows(), stored);

    // Answer 1 empties the work rows at once, before any save. From here the editor holds P while
    // the stored definition is still LW, and the refused save below depends on that difference.
    dialogs().expectMessage(QStringLiteral("usunięcie zdefiniowanej listy wartości"), 1);
    EXPECT_TRUE(editor.chooseRetrieval(MetaDefinitionEditor::P));
    EXPECT_EQ(workRows(), 0);

    // In use by a posting definition: the kind cannot change.
    const qint64 schema = addSchema(QStringLiteral("Używa akcji"));
    // The link needs a chain: a schema, a definition on its invoice type, and then the row that
    // ties the action to that definition. That last row is what puts the action in use.
    const qint64 definition = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK) VALUES (?, ?) RETURNING ID_DEFINICJI"),
        {schema, schemaType(schema, QStringLiteral("FV"))});
    db().exec(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, NR) VALUES (?, ?, 0, 1)"),
              {definition, action});
    dialogs().expectMessage(QStringLiteral("Nie można zmieniać rodzaju akcji"));
    EXPECT_FALSE(editor.save());
    // The refusal must leave the stored kind untouched, even though the editor has already moved
    // on to P.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYP_FPD FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"), {action}).toString(),
              QStringLiteral("LW"));
}

// Through the window: a posting parameter hides the two flags and saves 1 for
// both as they start; whichever button closes the form, the work rows go.
TEST_F(MetaDefinitionFormTest, PostingParameterFormSavesThroughTheServer)
{
    MetaDefinitionEditor editor(m_type, 0, MetaDefinitionEditor::kParameterKind, vessa::InsertRecord);
    ASSERT_TRUE(editor.load());
    lusor1::MetaDefinitionForm form(editor, lusor1::windowServices());
    // isHidden() tells whether the box itself was hidden. The test never shows the form, so
    // !isVisible() would hold for any of its widgets and prove nothing.
    EXPECT_TRUE(form.linesCheck()->isHidden());
    EXPECT_TRUE(form.headersCheck()->isHidden());
    form.nameEntry()->setText(QStringLiteral("Nowy parametr"));
    form.fzdEntry()->setText(QStringLiteral("@nowy"));
    // A click goes the way a user's choice does, so the form gets to disable the FPD entry, which
    // retrieval P doesn't use.
    form.retrievalRadio(MetaDefinitionEditor::P)->click();
    EXPECT_FALSE(form.fpdEntry()->isEnabled());
    form.saveClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    // Parameters are stored in QJD_OBIEKTY_INNE, not with the extra actions, and savedId() has to
    // be the id of that new row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_OBIEKTU FROM QJD_OBIEKTY_INNE WHERE NAZWA = 'Nowy parametr'")).toLongLong(), editor.savedId());
    // Joining the columns checks them in one go: a NULL in any of them makes the whole text NULL,
    // and the comparison fails.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYP_FPD || ',' || NAZWA_ZMIENNEJ_O || ',' || TYP_FZD FROM QJD_OBIEKTY_INNE "
                                    "WHERE ID_TYPU_DOK = ? AND NAZWA = 'Nowy parametr'"),
                     {m_type})
                  .toString(),
              QStringLiteral("P,@nowy,Z"));

    // A parameter of kind LZ is needed because its list puts work rows in place, giving the close
    // below something to remove.
    const qint64 parameter = scalar(QStringLiteral("SELECT MIN(ID_OBIEKTU) FROM QJD_OBIEKTY_INNE WHERE ID_TYPU_DOK = ? AND TYP_FPD = 'LZ'"), {m_type})
                                 .toLongLong();
    ASSERT_GT(parameter, 0);
    MetaDefinitionEditor change(m_type, parameter, MetaDefinitionEditor::kParameterKind, vessa::ChangeRecord);
    ASSERT_TRUE(change.load());
    // For an existing parameter the flags come from its row, here 0 and 1, not from the defaults
    // of a new one.
    EXPECT_EQ(change.fields().forLines, 0);
    EXPECT_EQ(change.fields().forHeaders, 1);
    EXPECT_GT(workRows(), 0);
    lusor1::MetaDefinitionForm changeForm(change, lusor1::windowServices());
    changeForm.reject(); // the close box
    EXPECT_EQ(workRows(), 0);
}

// tidyMarker() only trims and mends commas; appending an absent marker is left to save(). A marker
// at the very start gets no comma in front of it, since no parameter precedes it.
TEST_F(MetaDefinitionFormTest, TidyingLeavesCallsWithoutMarkerAlone)
{
    EXPECT_EQ(MetaDefinitionEditor::tidyMarker(QStringLiteral("  proc @a, @b  ")), QStringLiteral("proc @a, @b"));
    EXPECT_EQ(MetaDefinitionEditor::tidyMarker(QStringLiteral("<parametr>, @b")), QStringLiteral("<parametr>, @b"));
}
