/*
 * Exercises the formula editor window and the two functions that build the flat node lists it
 * shows, one from a source's variables, the other from a document type. Each test starts with two
 * variables of its own, one for headers and one for lines, in a group of the demo firm's source. A
 * list is either checked directly or put into a Setup, from which a window is opened and driven
 * through its own methods. A node's index in the list is also the handle those methods take.
 * Dialogs are scripted, so an expected message is announced before the call that raises it.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/CodeEditor.h"
#include "lusor1/posting/FormulaEditor.h"
#include "lusor1/posting/OlderFormulaEditor.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

#include <QLabel>
#include <QTreeWidget>

using lusor1::FormulaEditorWindow;
using lusor1::ObjectTreeNode;
using testsupport::dialogs;

namespace {

// Takes the first node whose NAZWA matches exactly, so with equal names the earlier one wins. The
// result is -1 when nothing matches; otherwise it can index the list and be passed to
// activateNode(), selectNode() or item().
int find(const QList<ObjectTreeNode> &nodes, const QString &shown)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].NAZWA == shown)
            return i;
    return -1;
}

// The formula goes in twice, as the text to edit and as the result held until a save. The title is
// built for POZ whatever mode the nodes came from, which is why the caret test sees the line title
// over a NAG tree.
FormulaEditorWindow::Setup setupOf(const QList<ObjectTreeNode> &nodes, const QString &formula = {})
{
    FormulaEditorWindow::Setup setup;
    setup.procedureName = QStringLiteral("EdytorFormulNowy");
    setup.title = lusor1::formulaEditorTitle(QStringLiteral("POZ"));
    setup.formula = formula;
    // This is what result() returns after a cancel or a refused save, with blanks kept, although
    // the editor itself shows the text trimmed.
    setup.initialResult = formula;
    setup.nodes = nodes;
    return setup;
}

} // namespace

class FormulaEditorTest : public testsupport::DbTest {
protected:
    // The order matters: the source is looked up only once the demo firm is in use, and both
    // inserts need its id.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // The lowest id makes the choice repeatable. MIN over an empty table is NULL, which
        // toInt() turns into 0.
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH")).toInt();
        // A group of our own, sorted last, with a header and a line variable.
        db().exec(QStringLiteral("INSERT INTO QJD_DEF_ZMIENNEJ_GRUPA (ID_QJ_ZRDANYCH, KOD_GRUPY, NAZWA, OPIS, KOD_TREE) "
                                 "VALUES (?, 'TST', 'Grupa testowa', 'Opis grupy', 'ZZZZ')"),
                  {m_source});
        // Both variables share the group TST and differ in LOKALIZACJA, so any difference in
        // usability between them comes from the mode.
        db().exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, LOKALIZACJA, OPIS, KOD_GRUPY) "
                                 "VALUES (?, '@test_naglowek', 'NAG', 'Zmienna nagłówka', 'TST'), "
                                 "(?, '@test_pozycja', 'POZ', 'Zmienna pozycji', 'TST')"),
                  {m_source, m_source});
    }

    int m_source = 0;
};

TEST_F(FormulaEditorTest, TheTreeOfTheSourceOffersItsVariablesByModeThenFunctionsAndOperators)
{
    const auto none = lusor1::sourceVariableTree(db(), QStringLiteral("POZ"), 0);
    // Source 0 contributes no groups, which leaves 15 nodes: "Zmienne" at 0, "Funkcje" at 1 with
    // its four functions at 2 to 5, "Operatory" at 6 with its eight operators at 7 to 14.
    ASSERT_EQ(none.size(), 1 + 5 + 9); // "Zmienne", the functions, the operators
    EXPECT_EQ(none[0].NAZWA, QStringLiteral("Zmienne"));
    EXPECT_EQ(none[1].NAZWA, QStringLiteral("Funkcje"));
    EXPECT_EQ(none[6].NAZWA, QStringLiteral("Operatory"));
    // Pairs the name shown with the text inserted. The loop starts at 7 to pass over the heading
    // at 6; LIKE, IN and CASE show that the inserted code can be longer than the name.
    QStringList operators;
    for (int i = 7; i < none.size(); ++i)
        operators << none[i].NAZWA + QLatin1Char('/') + none[i].KODFORMULY;
    EXPECT_EQ(operators.join(QLatin1Char(' ')), QStringLiteral("AND/AND () OR/OR () =/= >/> </< LIKE/LIKE '%%' IN/IN () "
                                                               "CASE/CASE ? WHEN ? THEN ? ELSE ? END"));

    // Only NAG makes line variables unusable. Trailing blanks don't matter, case does, and a mode
    // such as "1" or "DOD" behaves like POZ.
    const struct {
        const char *mode;
        bool lineUsable;
    } cases[] = {{"NAG", false}, {"NAG  ", false}, {"POZ", true}, {"1", true}, {"DOD", true}, {"nag", true}};
    for (const auto &c : cases) {
        const auto nodes = lusor1::sourceVariableTree(db(), QString::fromUtf8(c.mode), m_source);
        const int group = find(nodes, QStringLiteral("Grupa testowa"));
        ASSERT_GE(group, 0);
        EXPECT_EQ(nodes[group].POZIOM, -2);
        EXPECT_EQ(nodes[group].OPIS, QStringLiteral("Opis grupy"));
        const int header = find(nodes, QStringLiteral("@test_naglowek"));
        const int line = find(nodes, QStringLiteral("@test_pozycja"));
        // Variables follow their group in the flat list. As group is at least 0 here, this also
        // stops on a -1 from find() before the value is used as an index.
        ASSERT_GT(header, group);
        ASSERT_GT(line, group);
        EXPECT_TRUE(nodes[header].AKTYWNOSC) << c.mode;
        EXPECT_EQ(nodes[line].AKTYWNOSC, c.lineUsable) << c.mode;
        // An unusable variable stays in the list, but its own description gives way to the text
        // saying why it can't be used.
        EXPECT_EQ(nodes[line].OPIS, c.lineUsable ? QStringLiteral("Zmienna pozycji") : lusor1::kOnlyForLines) << c.mode;
    }
}

TEST_F(FormulaEditorTest, LeavesGoInAtTheCaretFoldersOpenAndUnusableVariablesWarn)
{
    // The NAG tree makes @test_pozycja unusable, and the blanks around the formula show that the
    // editor receives it trimmed.
    FormulaEditorWindow window(setupOf(lusor1::sourceVariableTree(db(), QStringLiteral("NAG"), m_source), QStringLiteral("  @a = 1  ")),
                               lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Edytor formuł (tryb: definicja dla pozycji dokumentu) "));
    EXPECT_EQ(window.editor()->text(), QStringLiteral("@a = 1"));
    const auto &nodes = window.nodes();

    // Column 6 is the end of "@a = 1". The code goes in exactly there with no blank added, giving
    // "1IN ()", and the caret then stands behind it, so the next variable lands at the end.
    window.editor()->setCursorPosition(0, 6);
    window.activateNode(find(nodes, QStringLiteral("IN")));
    EXPECT_EQ(window.editor()->text(), QStringLiteral("@a = 1IN ()"));
    window.activateNode(find(nodes, QStringLiteral("@test_naglowek")));
    EXPECT_EQ(window.editor()->text(), QStringLiteral("@a = 1IN ()@test_naglowek"));

    const int line = find(nodes, QStringLiteral("@test_pozycja"));
    // Selecting alone raises no message: the name appears as the hint and the description turns
    // red. The warning comes only on activation, which then leaves the text as it was.
    window.selectNode(line);
    EXPECT_EQ(window.hint()->text(), QStringLiteral("@test_pozycja"));
    EXPECT_EQ(window.description()->palette().color(QPalette::WindowText), QColor(Qt::red));
    dialogs().expectMessage(lusor1::kOnlyForLines);
    window.activateNode(line);
    EXPECT_EQ(window.editor()->text(), QStringLiteral("@a = 1IN ()@test_naglowek"));

    const int functions = find(nodes, QStringLiteral("Funkcje"));
    // Folders start closed. Activating one opens it instead of inserting anything, and the space
    // key closes it again.
    EXPECT_FALSE(window.item(functions)->isExpanded());
    window.activateNode(functions);
    EXPECT_TRUE(window.item(functions)->isExpanded());
    window.spacePressed(functions);
    EXPECT_FALSE(window.item(functions)->isExpanded());
    EXPECT_EQ(window.item(functions)->childCount(), 4);
    const int operatorIn = find(nodes, QStringLiteral("IN"));
    window.spacePressed(operatorIn); // nothing on a leaf
    EXPECT_EQ(window.editor()->text(), QStringLiteral("@a = 1IN ()@test_naglowek"));
    // The space key must leave a leaf's level alone as well as the text.
    EXPECT_EQ(window.nodes()[operatorIn].POZIOM, 2);
}

TEST_F(FormulaEditorTest, SavingKeepsAtMostAThousandCharactersAndCancelGivesTheFormulaBack)
{
    const struct {
        int length;
        // 1000 is the last length accepted and 1001 the first refused; an empty formula is a valid
        // one to save.
        bool saved;
    } cases[] = {{0, true}, {1000, true}, {1001, false}};
    for (const auto &c : cases) {
        FormulaEditorWindow window(setupOf({}, QStringLiteral(" stara ")), lusor1::windowServices());
        window.editor()->setText(QString(c.length, QLatin1Char('x')));
        // The response is global and outlives each window. Without the reset, the RequestCompleted
        // of the 1000 case would still be there when the 1001 case expects 0.
        vessa::GLOBALRESPONSE = 0;
        if (!c.saved)
            dialogs().expectMessage(QStringLiteral("Długość formuły nie może przekraczać 1000 znaków"));
        window.saveClicked();
        // A refused save leaves the initial result in place, not the text that was too long.
        EXPECT_EQ(window.result(), c.saved ? QString(c.length, QLatin1Char('x')) : QStringLiteral(" stara ")) << c.length;
        EXPECT_EQ(vessa::GLOBALRESPONSE, c.saved ? int(vessa::RequestCompleted) : 0) << c.length; // open: no answer yet
    }

    // The editor shows "stara" without its blanks, yet trimming doesn't count as a change: Escape
    // cancels without a question.
    FormulaEditorWindow unchanged(setupOf({}, QStringLiteral(" stara ")), lusor1::windowServices());
    unchanged.escapePressed();
    EXPECT_EQ(unchanged.result(), QStringLiteral(" stara "));
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);

    FormulaEditorWindow changed(setupOf({}, QStringLiteral("a")), lusor1::windowServices());
    // The caret of a new window stands at the start, so the "b" goes in front of the "a".
    changed.editor()->insertAtCaret(QStringLiteral("b"));
    // Answer 2 stays in the window and keeps the edited text; answer 1, further down, leaves and
    // gives back the initial "a".
    dialogs().expectMessage(QStringLiteral("Czy chcesz wyjść bez zapisu?"), 2);
    changed.escapePressed();
    // QDialog:: is needed because the window has a result() of its own, which returns the formula
    // text.
    EXPECT_EQ(changed.QDialog::result(), 0);
    EXPECT_EQ(changed.editor()->text(), QStringLiteral("ba"));
    dialogs().expectMessage(QStringLiteral("Czy chcesz wyjść bez zapisu?"), 1);
    changed.escapePressed();
    EXPECT_EQ(changed.QDialog::result(), QDialog::Rejected);
    EXPECT_EQ(changed.result(), QStringLiteral("a"));
}

TEST_F(FormulaEditorTest, TheOlderEditorBuildsItsTreeFromTheDocumentTypeByMode)
{
    // A document type without rows of its own: the fixed parts only.
    const int extra = 11; // a sub-group and its ten fields
    // That is 1 + 22 + 39 = 62 nodes for the header variables. The item variables have one
    // sub-group more, so 1 + 33 + 39 = 73.
    const int header = 1 + 2 * extra + 39;
    const int item = 1 + 3 * extra + 39;
    // POZ gives 1 + 62 + 73 + 1 + 1 + 5 + 9 = 152 nodes. Under NAG the 73 item nodes shrink to one
    // unusable heading, leaving 80. The MPK modes lack the two amount headings, giving 150 and 78,
    // and an unknown mode leaves just the root and a title without a mode.
    const struct {
        const char *mode;
        int size;
        QStringList notUsable;
        const char *title;
    } cases[] = {
        {"POZ", 1 + header + item + 1 + 1 + 5 + 9, {}, "Edytor formuł (tryb: definicja dekretu dla pozycji dokumentu) "},
        {"NAG", 1 + header + 1 + 1 + 1 + 5 + 9, {"Zmienne dotyczące pozycji", "Kwoty dotyczące pozycji"},
         "Edytor formuł (tryb: definicja dekretu dla nagłówka dokumentu) "},
        {"POZ_MPK", 1 + header + item + 5 + 9, {}, "Edytor formuł (tryb: definicja schematu MPK dla pozycji dokumentu) "},
        {"NAG_MPK", 1 + header + 1 + 5 + 9, {"Zmienne dotyczące pozycji"},
         "Edytor formuł (tryb: definicja schematu MPK dla nagłówka dokumentu) "},
        {"3", 1, {}, "Edytor formuł "},
    };
    for (const auto &c : cases) {
        const auto nodes = lusor1::documentTypeTree(db(), QString::fromUtf8(c.mode), 999999);
        EXPECT_EQ(nodes.size(), c.size) << c.mode;
        EXPECT_EQ(nodes[0].NAZWA, QStringLiteral("Obiekty systemu"));
        EXPECT_EQ(nodes[0].POZIOM, 0);
        QStringList notUsable;
        for (const auto &node : nodes)
            if (!node.AKTYWNOSC) {
                notUsable << node.NAZWA;
                // Here whole groups are unusable, at level 1, unlike the source's tree, where
                // single variables are.
                EXPECT_EQ(node.POZIOM, 1) << c.mode;
            }
        EXPECT_EQ(notUsable, c.notUsable) << c.mode;
        EXPECT_EQ(lusor1::olderFormulaEditorTitle(QString::fromUtf8(c.mode)), QString::fromUtf8(c.title));
    }

    // Rows of a real type: its condition kinds close each variable group, its amounts fill theirs.
    const int type = db().scalar(QStringLiteral("SELECT MIN(ID_TYPU_DOK) FROM QJD_TYP_DOK")).toInt();
    ASSERT_GT(type, 0);
    // TYP_DEKRETU decides the group: the kind marked NAG|POZ ends up among the header variables,
    // the kind marked POZ among the item variables. The position checks below rely on that.
    db().exec(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_DEKR (ID_TYPU_DOK, NAZWA, NAZWA_ZMIENNEJ, TYP_DEKRETU) "
                             "VALUES (?, 'Test nagłówka', '@test_nag', 'NAG|POZ'), (?, 'Test pozycji', '@test_poz', 'POZ')"),
              {type, type});
    db().exec(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (ID_TYPU_DOK, NAZWA, OPIS, FORMULA_SQL, TYP_DEKRETU) "
                             "VALUES (?, 'Kwota testowa', 'Opis kwoty', '@p_netto * 2', 'POZ')"),
              {type});
    const auto nodes = lusor1::documentTypeTree(db(), QStringLiteral("POZ"), type);
    const int amount = find(nodes, QStringLiteral("Kwota testowa"));
    ASSERT_GT(amount, find(nodes, QStringLiteral("Kwoty dotyczące pozycji")));
    EXPECT_EQ(nodes[amount].KODFORMULY, QStringLiteral("@p_netto * 2"));
    EXPECT_EQ(nodes[amount].OPIS, QStringLiteral("Opis kwoty"));
    const int headerKind = find(nodes, QStringLiteral("Test nagłówka"));
    const int itemGroup = find(nodes, QStringLiteral("Zmienne dotyczące pozycji"));
    EXPECT_LT(headerKind, itemGroup);
    EXPECT_GT(find(nodes, QStringLiteral("Test pozycji")), itemGroup);
    EXPECT_EQ(nodes[headerKind].KODFORMULY, QStringLiteral("@test_nag"));
    // A condition kind brings only its name and variable, so its description stays empty, whereas
    // an amount also carries its OPIS.
    EXPECT_TRUE(nodes[headerKind].OPIS.isEmpty());
    EXPECT_EQ(nodes[find(nodes, QStringLiteral("Typ płatnika"))].OPIS, QStringLiteral("u-urząd, k-kontrahent, p-pracownik"));
    // The ten fields follow their heading directly, so heading + 10 is the last one, in line with
    // the 11 nodes counted per sub-group above.
    EXPECT_EQ(nodes[find(nodes, QStringLiteral("Pola dodatkowe artykułu")) + 10].KODFORMULY, QStringLiteral("@artykul_pole10"));

    // Cancelling the older editor gives an empty text back.
    FormulaEditorWindow::Setup setup = setupOf(nodes, QStringLiteral("stara"));
    // With the initial result cleared, cancelling returns an empty text although the editor was
    // opened with "stara".
    setup.initialResult.clear();
    setup.warnOnUnusableLeaf = false;
    FormulaEditorWindow window(setup, lusor1::windowServices());
    window.escapePressed();
    EXPECT_TRUE(window.result().isEmpty());
}
