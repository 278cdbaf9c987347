/*
 * Tests the schemas that split a posting over cost centres: the schema itself, its percentage
 * lines, its condition groups and the conditions in them. The fixture builds a posting schema, its
 * document type and one definition, on which the cost-centre schemas hang. Some tests call the
 * editors directly and others drive the forms, whose modal windows are handled by an action queued
 * before the window opens. An inserted schema has its row and first group from the start, so lines
 * and conditions can refer to it before it is saved, and a cancel has to remove them again.
 * Scripted answers replace the message boxes, the tree picker and the group name prompt.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/CostCentreLineForm.h"
#include "lusor1/posting/CodeEditor.h"
#include "lusor1/posting/CostCentreSchemaForm.h"
#include "lusor1/posting/FormulaEditor.h"
#include "lusor1/posting/GroupNameForm.h"
#include "lusor1/posting/OlderCostConditionForm.h"
#include "lusor1/posting/PostingDefinitionForm.h"
#include "product/trabon/CostCentreTree.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/InPlaceEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using lusor1::CostCentreLineEditor;
using lusor1::CostCentreSchemaEditor;
using testsupport::dialogs;

namespace {

// Runs the action on the window of that class once it is open (the caller then opens it modally).
template <typename W>
void whenOpen(std::function<void(W *)> action)
{
    // The caller's modal window blocks until it is closed, so the action must be queued before the
    // window opens. The timer fires once that window runs its event loop. The action is captured
    // by copy because this function has returned by then.
    QTimer::singleShot(0, [action] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<W *>(w); window && window->isVisible()) {
                // Takes the first visible window of the class and stops, as the action usually
                // closes it and the list of widgets may no longer hold.
                action(window);
                return;
            }
        ADD_FAILURE() << "the window did not open";
    });
}

// Searches the parent's whole widget subtree for the exact caption and gives null when there is
// none. Where captions repeat in a form, pass a narrow parent.
QPushButton *buttonIn(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Starts a test with an FZ definition that has no cost-centre schema, and with three condition
// kinds that differ in the posting kinds they serve and in their use for cost centres.
class CostCentreSchemaTest : public testsupport::PostingTest {
protected:
    // The ids build on each other: schema, document type, their pairing, then the definition. A
    // failed assertion here keeps the test body from running. Request and response are cleared
    // because they are globals that a form of an earlier test may have set.
    void SetUp() override
    {
        PostingTest::SetUp();
        m_schema = addSchema(QStringLiteral("E2"));
        m_type = documentType(QStringLiteral("FZ"));
        ASSERT_GT(m_type, 0);
        m_schemaType = schemaType(m_schema, QStringLiteral("FZ"));
        lusor1::VQJSTD_ID_QJS_TYP_DOK = m_schemaType;
        m_definition = addDefinition(m_schema, m_schemaType);
        m_kindAll = addKind(QStringLiteral("Dział kosztów"), QStringLiteral("NAG|POZ|PKO|"), 1);
        m_kindLines = addKind(QStringLiteral("Kategoria pozycji"), QStringLiteral("POZ|"), 1);
        m_kindNotMpk = addKind(QStringLiteral("Tylko dekrety"), QStringLiteral("NAG|POZ|"), 0);
        m_root = node(QStringLiteral("FIRMA"));
        m_trade = node(QStringLiteral("HANDEL"));
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
    }
    // The picker and name answers are global functions, and some capture the test object or its
    // locals, so they are emptied before the object goes.
    void TearDown() override
    {
        trabon::setCostTreeAnswer({});
        lusor1::setGroupNameAnswer({});
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
        PostingTest::TearDown();
    }

    // The kinds argument lists posting kinds, each closed by "|", and goes into TYP_DEKRETU. The
    // last argument goes into DOST_MPK, while DOST_DEKR is 1 throughout, so a kind can serve
    // postings without serving cost centres.
    qint64 addKind(const QString &name, const QString &kinds, int forCostCentres)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_MPK (ID_TYPU_DOK, NAZWA, FUNKCJA_PD, TYP_FPD, NAZWA_ZMIENNEJ, "
                                                     "TYP_DEKRETU, DOST_DEKR, DOST_MPK) VALUES (?, ?, '', 'P', '@d_numer', ?, 1, ?) "
                                                     "RETURNING ID_RODZAJU_WARUNKU"),
                                      {m_type, name, kinds, forCostCentres});
    }
    // Gives 0 when the demonstration firm has no tree element with this code; the worked example
    // asserts on that before it uses the id.
    qint64 node(const QString &code)
    {
        return scalar(QStringLiteral("SELECT ID_ELEMENTU FROM MPK_DRZEWO_ELEMENT WHERE ID_FIRMY = 1 AND KOD = ?"), {code}).toLongLong();
    }
    // The code is looked up together with the indicator number, from 1 for the first. A missing
    // entry gives 0, the same value as an indicator that is not set.
    qint64 indicator(int number, const QString &code)
    {
        return scalar(QStringLiteral("SELECT ID_MPK_SLOWNIK_WSKAZNIK FROM MPK_SLOWNIK_WSKAZNIK WHERE ID_FIRMY = 1 AND NR_WSKAZNIKA = ? AND KOD = ?"),
                      {number, code})
            .toLongLong();
    }
    // Saves a line through its editor, so the editor's own checks apply; the percentage is text
    // with a decimal comma. The id goes into the first indicator slot whatever its number, which
    // is enough to meet the rule that a line needs a tree or an indicator.
    qint64 addLine(qint64 costSchema, const QString &percent, qint64 indicator1)
    {
        CostCentreLineEditor line(vessa::InsertRecord, costSchema, 0);
        line.record().percent = percent;
        line.record().indicator[0] = indicator1;
        EXPECT_TRUE(line.save());
        return line.record().id;
    }
    // Rows that hang on a cost-centre schema: the row, its lines, groups and their conditions.
    QList<qint64> rowsOf(qint64 costSchema)
    {
        // Read a result such as 1, 2, 1, 0 as one schema, two lines, one group and no conditions.
        // Conditions are reached through their group, so one whose group is gone is not counted;
        // the group test therefore counts by the condition's own id.
        return {count(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_SCHEMATU = ?"), {costSchema}),
                count(QStringLiteral("QJS_DEFINICJA_MPK"), QStringLiteral("ID_SCHEMATU = ?"), {costSchema}),
                count(QStringLiteral("QJS_GRUPA_WARUNKOW_MPK"), QStringLiteral("ID_SCHEMATU = ?"), {costSchema}),
                count(QStringLiteral("QJS_WARUNEK_MPK W JOIN QJS_GRUPA_WARUNKOW_MPK G ON G.ID_GRUPY = W.ID_GRUPY"),
                      QStringLiteral("G.ID_SCHEMATU = ?"), {costSchema})};
    }

    qint64 m_schema = 0;
    qint64 m_type = 0;
    qint64 m_schemaType = 0;
    qint64 m_definition = 0;
    // Serves NAG, POZ and PKO and is allowed for cost centres, so a NAG schema must offer it.
    qint64 m_kindAll = 0;
    // Serves POZ alone, so a NAG schema must leave it out.
    qint64 m_kindLines = 0;
    // Fits NAG by its posting kinds but has DOST_MPK 0, so it is left out for that reason alone.
    qint64 m_kindNotMpk = 0;
    qint64 m_root = 0;
    qint64 m_trade = 0;
};

// The split of the worked example (WN, remainder on, no conditions, 60 % and 40 %) made from the definition form.
TEST_F(CostCentreSchemaTest, WorkedExampleIsBuiltFromTheDefinitionForm)
{
    // A zero node would make the line action below skip the tree without a word.
    ASSERT_GT(m_trade, 0);
    const qint64 w1a = indicator(1, QStringLiteral("W1-A"));
    const qint64 w1b = indicator(1, QStringLiteral("W1-B"));
    ASSERT_GT(w1a, 0);
    lusor1::PostingDefinitionEditor definition(vessa::ChangeRecord, m_definition, QString(), m_schemaType);
    ASSERT_TRUE(definition.isOpen());
    lusor1::PostingDefinitionForm definitionForm(definition, lusor1::windowServices());
    // Filled while the forms are open and checked after they have closed.
    QString shownTotal;
    QString shownTree;
    // Queues the filling of the next line form; the form itself is opened by the lineRequest that
    // follows. The inner lambda runs after this one has returned, so it copies its arguments and
    // refers to shownTree, which lives on in the test.
    const auto addLine = [&](const QString &percent, qint64 node, qint64 indicator1) {
        whenOpen<lusor1::CostCentreLineForm>([=, &shownTree](lusor1::CostCentreLineForm *line) {
            line->percentEntry()->setText(percent);
            if (node) {
                // The picker's answer is set before the click, as the click asks for it at once.
                trabon::setCostTreeAnswer([node] { return node; });
                line->treeButton()->click();
                shownTree = line->treeEntry()->text();
            }
            QComboBox *list = line->indicatorList(1);
            // Chooses by the stored id, so the order of the indicators in the list does not
            // matter.
            list->setCurrentIndex(list->findData(indicator1));
            line->saveClicked();
        });
    };
    whenOpen<lusor1::CostCentreSchemaForm>([&](lusor1::CostCentreSchemaForm *form) {
        // A new schema already has its basic group before anything is saved.
        EXPECT_EQ(form->groupTabs()->count(), 1);
        EXPECT_EQ(form->groupTabs()->tabText(0), QStringLiteral("Grupa podst."));
        EXPECT_EQ(form->conditionsBox()->title(), QStringLiteral("Generuj schemat MPK dla nagłówka dokumentu"));
        // The side that is checked from the start is the one stored as WN below.
        EXPECT_TRUE(form->sideButton(false)->isChecked());
        form->nameEntry()->setText(QStringLiteral("Podział 60/40"));
        form->remainderCheck()->setChecked(true);
        addLine(QStringLiteral("60"), m_trade, w1a);
        form->lineRequest(vessa::InsertRecord);
        addLine(QStringLiteral("40,00"), 0, w1b);
        form->lineRequest(vessa::InsertRecord);
        // The total has to be read before the save closes the form: 60 and 40 give 100,00 %.
        shownTotal = form->totalLabel()->text();
        EXPECT_EQ(form->lineList()->rowCount(), 2);
        form->saveClicked();
    });
    // Looks just around the cost-centre list, as another part of the definition form could have a
    // button with the same caption.
    QPushButton *add = buttonIn(definitionForm.costSchemaList()->parentWidget(), QStringLiteral("Dodaj"));
    ASSERT_NE(add, nullptr);
    // Opens the schema form modally, so the click returns after the queued actions have filled and
    // saved it.
    add->click();
    EXPECT_EQ(shownTotal, QStringLiteral("Suma: 100,00 %"));
    EXPECT_EQ(shownTree, QStringLiteral("FIRMA-HANDEL"));
    EXPECT_EQ(definitionForm.costSchemaList()->rowCount(), 1);
    EXPECT_EQ(dialogs().pendingCount(), 0);

    const auto schema = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, CZY_WARUNEK_WLASNY, "
                                                   "CZY_DOPELNIENIE FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ?"),
                                    {m_definition});
    ASSERT_EQ(schema.size(), 1);
    // Follows the selected columns after the id, hence c + 1 in the loop. Both sides are compared
    // as text, trimmed. The last 1 is the remainder flag ticked in the form.
    const QVariantList expected{QStringLiteral("Podział 60/40"), 0, 0, QStringLiteral("WN"), 0, 0, 1};
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(schema.rows[0][c + 1].toString().trimmed(), expected[c].toString()) << "column " << c + 1;
    const qint64 id = schema.rows[0][0].toLongLong();
    EXPECT_EQ(rowsOf(id), (QList<qint64>{1, 2, 1, 0}));
    const auto lines = db().select(QStringLiteral("SELECT KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, WSKAZNIK_2_ID FROM QJS_DEFINICJA_MPK "
                                                  "WHERE ID_SCHEMATU = ? ORDER BY ID_DEFINICJI"),
                                   {id});
    ASSERT_EQ(lines.size(), 2);
    // Compared as decimals, so 60 and 60,00 count as equal whatever scale the database hands back.
    EXPECT_EQ(platform::text::Decimal::fromVariant(lines.rows[0][0]), platform::text::Decimal(60));
    // The tree is stored as the path of ids from the root down, joined by semicolons, and shown as
    // the codes FIRMA-HANDEL.
    EXPECT_EQ(lines.rows[0][1].toString(), QStringLiteral("%1;%2").arg(m_root).arg(m_trade));
    EXPECT_EQ(lines.rows[0][2].toLongLong(), w1a);
    EXPECT_EQ(platform::text::Decimal::fromVariant(lines.rows[1][0]), platform::text::Decimal(40));
    // The second line was given no tree node and gets its right to exist from the indicator.
    EXPECT_EQ(lines.rows[1][1].toString(), QString());
    EXPECT_EQ(lines.rows[1][2].toLongLong(), w1b);
    EXPECT_EQ(lines.rows[1][3].toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NR FROM QJS_GRUPA_WARUNKOW_MPK WHERE ID_SCHEMATU = ?"), {id}).toInt(), 1);
    definition.cancel();
}

// Each check of the schema save in order: its message, its field, nothing written; a total other
// than 100 % or a negative line asks, and the user may save all the same.
TEST_F(CostCentreSchemaTest, SaveChecksAndPercentageWarning)
{
    using Focus = CostCentreSchemaEditor::Focus;
    // The insert editor creates the row when it opens, so the checks below look for an unchanged
    // empty name rather than for a missing row.
    CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("NAG"), m_definition, m_type, 0);
    ASSERT_TRUE(editor.isOpen());
    const qint64 id = editor.id();
    Focus focus = Focus::None;
    struct Case {
        QString name;
        int automatonOn;
        qint64 automaton;
        QString message;
        Focus focus;
    };
    // An automaton of the firm is needed for the case that has one chosen but switched off.
    const qint64 automaton = scalar(QStringLiteral("SELECT MIN(ID_MPK_SCHEMAT_NAG) FROM MPK_SCHEMAT_NAG WHERE ID_FIRMY = 1")).toLongLong();
    ASSERT_GT(automaton, 0);
    // A name of blanks counts as empty. With the automaton on, the missing automaton is reported
    // although the name is empty too, so the name is not asked for in that mode. With it off, a
    // chosen automaton does not stand in for own lines.
    const QList<Case> refused{
        {QStringLiteral("   "), 0, 0, QStringLiteral("Proszę wprowadzić nazwę schematu."), Focus::Name},
        {QString(), 1, 0, QStringLiteral("Proszę wybrać automat MPK."), Focus::Automaton},
        {QStringLiteral("Własny"), 0, automaton, QStringLiteral("Proszę zdefiniować co najmniej jedną definicję MPK."), Focus::Lines},
    };
    for (const Case &c : refused) {
        editor.record().name = c.name;
        editor.record().automatonOn = c.automatonOn;
        editor.record().automaton = c.automaton;
        dialogs().expectMessage(c.message);
        EXPECT_FALSE(editor.save(&focus)) << c.message.toStdString();
        EXPECT_EQ(focus, c.focus) << c.message.toStdString();
        // The row is there from the opening of the editor; a refused save must not have put the
        // name into it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(NAZWA, '') FROM QJS_SCHEMAT_MPK WHERE ID_SCHEMATU = ?"), {id}).toString(), QString());
    }

    const qint64 w = indicator(2, QStringLiteral("W2-A"));
    addLine(id, QStringLiteral("60"), w);
    addLine(id, QStringLiteral("39"), w);
    editor.record().automatonOn = 0;
    editor.record().name = QStringLiteral("Własny");
    // Starts as true so that the check for false proves that percentTotal() writes it.
    bool negative = true;
    EXPECT_EQ(editor.percentTotal(&negative), platform::text::Decimal(99));
    EXPECT_FALSE(negative);
    // 60 and 39 give 99. Answer 2 goes back to the form with the focus on the lines, while answer
    // 1 below saves in spite of the warning.
    dialogs().expectMessage(QStringLiteral("Suma procentów pozycji MPK wynosi 99,00 %."), 2);
    EXPECT_FALSE(editor.save(&focus));
    EXPECT_EQ(focus, Focus::Lines);
    // The lines now give 60 + 39 - 1,5 = 97,5, and the question names the negative percentage.
    addLine(id, QStringLiteral("-1,5"), w);
    dialogs().expectMessage(QStringLiteral("ujemny procent"), 1);
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA FROM QJS_SCHEMAT_MPK WHERE ID_SCHEMATU = ?"), {id}).toString(), QStringLiteral("Własny"));

    // An automaton schema saves with an empty name; the own lines and the remainder flag stay as they were.
    CostCentreSchemaEditor change(vessa::ChangeRecord, QStringLiteral("NAG"), m_definition, m_type, id);
    change.record().remainder = 1;
    change.record().automatonOn = 1;
    change.record().automaton = automaton;
    // With the automaton on, an empty name passes and no question about the 97,5 % is expected;
    // the three own lines stay stored beside the automaton.
    change.record().name.clear();
    EXPECT_TRUE(change.save());
    EXPECT_EQ(rowsOf(id), (QList<qint64>{1, 3, 1, 0}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CZY_DOPELNIENIE FROM QJS_SCHEMAT_MPK WHERE ID_SCHEMATU = ?"), {id}).toInt(), 1);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// "Anuluj" after adding leaves nothing; a delete request takes the schema with all that hangs on it.
TEST_F(CostCentreSchemaTest, CancelledAddAndDeleteLeaveNoRows)
{
    qint64 id = 0;
    {
        // The inner block ends the editor's life before the rows are counted. One line, a second
        // group and one condition make every table hold something that the cancel must remove.
        CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("POZ"), m_definition, m_type, 0);
        id = editor.id();
        ASSERT_TRUE(editor.addGroup(QStringLiteral("Druga")));
        ASSERT_GT(editor.conditions().add(), 0);
        addLine(id, QStringLiteral("100"), indicator(1, QStringLiteral("W1-A")));
        EXPECT_EQ(rowsOf(id), (QList<qint64>{1, 1, 2, 1}));
        lusor1::CostCentreSchemaForm form(editor, lusor1::windowServices());
        form.cancelClicked();
    }
    EXPECT_EQ(rowsOf(id), (QList<qint64>{0, 0, 0, 0}));

    // Saved this time, so its rows have to outlast everything but a confirmed delete.
    CostCentreSchemaEditor kept(vessa::InsertRecord, QStringLiteral("POZ"), m_definition, m_type, 0);
    kept.record().name = QStringLiteral("Stały");
    addLine(kept.id(), QStringLiteral("100"), indicator(1, QStringLiteral("W1-A")));
    ASSERT_GT(kept.conditions().add(), 0);
    ASSERT_TRUE(kept.save());
    // "Nie" comes first because "Tak" removes the schema. After the refusal the four counts must
    // still be 1 and the response cancelled.
    for (const int answer : {2, 1}) {
        // Set again in each pass, so that the second call does not depend on what the first left
        // in the global.
        vessa::GLOBALREQUEST = vessa::DeleteRecord;
        dialogs().expectMessage(QStringLiteral("Czy usunąć schemat MPK"), answer);
        // Goes through the exported procedure by name, with its arguments as text in the order
        // posting kind, definition, document type, schema.
        lusor1::exports().find(QStringLiteral("QJSSchematMPK_Update"))
            ->call({QStringLiteral("POZ"), QString::number(m_definition), QString::number(m_type), QString::number(kept.id())});
        EXPECT_EQ(rowsOf(kept.id()), answer == 1 ? (QList<qint64>{0, 0, 0, 0}) : (QList<qint64>{1, 1, 1, 1}));
        EXPECT_EQ(vessa::GLOBALRESPONSE, answer == 1 ? vessa::RequestCompleted : vessa::RequestCancelled);
    }
}

// The line form: one of the tree and the indicators is needed; the percentage must be a number; it is not checked otherwise.
TEST_F(CostCentreSchemaTest, LineChecksAndTreeCodes)
{
    using Focus = CostCentreLineEditor::Focus;
    CostCentreSchemaEditor schema(vessa::InsertRecord, QStringLiteral("NAG"), m_definition, m_type, 0);
    // Counts the lines of the whole table, so a refused insert that left a row under another
    // schema would show too.
    const qint64 before = count(QStringLiteral("QJS_DEFINICJA_MPK"));
    struct Case {
        QString percent;
        QString tree;
        qint64 indicator5;
        QString message; // empty: saves
        Focus focus;
    };
    const qint64 w5 = indicator(5, QStringLiteral("W5-B"));
    // The first case has neither tree nor indicator. "abc" and "1000" are both refused as not
    // being a number, while 250,5, -20 and 0 pass, so a single line is not held to the range from
    // 0 to 100.
    const QList<Case> cases{
        {QStringLiteral("50"), {}, 0, QStringLiteral("Proszę wypełnić co najmniej jeden ze wskaźników."), Focus::Tree},
        {QStringLiteral("abc"), {}, w5, QStringLiteral("Wskaźnik kwoty w % musi być liczbą"), Focus::Percent},
        {QStringLiteral("1000"), {}, w5, QStringLiteral("Wskaźnik kwoty w % musi być liczbą"), Focus::Percent},
        {QStringLiteral("250,5"), QStringLiteral("%1").arg(m_trade), 0, {}, Focus::None},
        {QStringLiteral("-20"), {}, w5, {}, Focus::None},
        {QStringLiteral("0"), {}, w5, {}, Focus::None},
    };
    qint64 saved = 0;
    for (const Case &c : cases) {
        CostCentreLineEditor line(vessa::InsertRecord, schema.id(), 0);
        line.record().percent = c.percent;
        line.record().tree = c.tree;
        // The slots count from 0, so slot 4 is indicator 5; clearIndicator() and indicatorList()
        // count from 1.
        line.record().indicator[4] = c.indicator5;
        Focus focus = Focus::None;
        if (!c.message.isEmpty())
            dialogs().expectMessage(c.message);
        EXPECT_EQ(line.save(&focus), c.message.isEmpty()) << c.percent.toStdString();
        EXPECT_EQ(focus, c.focus) << c.percent.toStdString();
        saved += c.message.isEmpty() ? 1 : 0;
    }
    // Three of the six cases save, and the refused editors leave no row behind.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_MPK")), before + saved);
    const auto lines = schema.lines();
    ASSERT_EQ(lines.size(), 3);
    // 25050 units with two decimal places are 250,50, read from the text "250,5".
    EXPECT_EQ(lines[0].percent, platform::text::Decimal::fromUnits(25050, 2));
    // This line stores the node's id without its parent, so its code is HANDEL alone; a node taken
    // by the picker brings its path along.
    EXPECT_EQ(lines[0].treeCode, QStringLiteral("HANDEL"));
    EXPECT_EQ(lines[1].indicators[4], QStringLiteral("W5-B"));

    // A change clears an indicator and takes a picked tree; a closed picker keeps the selection.
    CostCentreLineEditor change(vessa::ChangeRecord, schema.id(), lines[1].id);
    ASSERT_TRUE(change.isOpen());
    EXPECT_EQ(change.record().indicator[4], w5);
    // A picker answer of 0 stands for closing it without a choice: pickTree() then returns false
    // and the earlier path remains.
    trabon::setCostTreeAnswer([this] { return m_trade; });
    EXPECT_TRUE(change.pickTree());
    trabon::setCostTreeAnswer([] { return qint64(0); });
    EXPECT_FALSE(change.pickTree());
    EXPECT_EQ(change.treeCode(), QStringLiteral("FIRMA-HANDEL"));
    // The line had indicator 5 as its sole content, so without the tree picked above this save
    // would be refused.
    change.clearIndicator(5);
    EXPECT_TRUE(change.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT WSKAZNIK_5_ID FROM QJS_DEFINICJA_MPK WHERE ID_DEFINICJI = ?"), {lines[1].id}).toLongLong(), 0);

    // A selection longer than the column is cut to 160 characters.
    CostCentreLineEditor longTree(vessa::InsertRecord, schema.id(), 0);
    // The column takes 160 characters, so the last 40 of the 200 digits are dropped and the save
    // still succeeds.
    longTree.record().tree = QString(200, QLatin1Char('1'));
    EXPECT_TRUE(longTree.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT LENGTH(DRZEWO_ZBIOR_ID) FROM QJS_DEFINICJA_MPK WHERE ID_DEFINICJI = ?"), {longTree.record().id}).toInt(), 160);

    EXPECT_EQ(lusor1::GETMPKKODDRZEWA(QString()), QString());
    EXPECT_EQ(lusor1::GETMPKKODDRZEWA(QStringLiteral("%1;%2").arg(m_root).arg(m_trade)), QStringLiteral("FIRMA-HANDEL"));
    // Parts that are no number, or an id without a tree element, are left out, and no stray
    // separator remains.
    EXPECT_EQ(lusor1::GETMPKKODDRZEWA(QStringLiteral("%1;x;999999").arg(m_trade)), QStringLiteral("HANDEL"));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // Removes the schema that was opened for insertion, together with the lines saved under it.
    schema.cancel();
}

// Groups as tabs: the last one stays, moves swap with the nearest NR, a deleted group takes its conditions;
// only kinds for cost centres of the posting kind are offered; the caption follows the kind.
TEST_F(CostCentreSchemaTest, GroupsConditionsAndKinds)
{
    CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("NAG"), m_definition, m_type, 0);
    // The first group exists as soon as the editor opens, and as the sole group it cannot be
    // deleted.
    const qint64 first = editor.currentGroup();
    ASSERT_GT(first, 0);
    dialogs().expectMessage(QStringLiteral("Musi istnieć chociaż jedna grupa warunków!"));
    EXPECT_FALSE(editor.deleteGroup(first));
    {
        lusor1::CostCentreSchemaForm form(editor, lusor1::windowServices());
        // The apostrophe checks that the name gets through the SQL unchanged. An empty optional is
        // a cancelled prompt and adds no tab, so three calls add two groups to the basic one.
        lusor1::setGroupNameAnswer([] { return std::optional<QString>(QStringLiteral("O'Brien")); });
        form.groups()->addGroup();
        lusor1::setGroupNameAnswer([] { return std::optional<QString>(); });
        form.groups()->addGroup();
        lusor1::setGroupNameAnswer([] { return std::optional<QString>(QStringLiteral("Trzecia")); });
        form.groups()->addGroup();
        ASSERT_EQ(form.groupTabs()->count(), 3);
        EXPECT_EQ(form.groupTabs()->tabText(1), QStringLiteral("O'Brien"));
        EXPECT_EQ(form.groupTabs()->currentIndex(), 2);
        // With the last tab current, false moves towards the end and finds no neighbour. True then
        // moves it one place to the left, so the order becomes basic, Trzecia, O'Brien, and the
        // moved tab stays current at index 1.
        form.groups()->moveGroup(false);
        form.groups()->moveGroup(true);
        EXPECT_EQ(form.groupTabs()->tabText(1), QStringLiteral("Trzecia"));
        EXPECT_EQ(form.groupTabs()->currentIndex(), 1);
        form.groupTabs()->setCurrentIndex(0);
        // The first tab has no neighbour on the left, so the move changes nothing.
        form.groups()->moveGroup(true);
        EXPECT_EQ(form.groupTabs()->tabText(0), QStringLiteral("Grupa podst."));
        form.cancelClicked();
    }
    // Cancelling through the form takes the groups with the schema.
    EXPECT_EQ(rowsOf(editor.id()), (QList<qint64>{0, 0, 0, 0}));
    CostCentreSchemaEditor kept(vessa::InsertRecord, QStringLiteral("NAG"), m_definition, m_type, 0);
    ASSERT_TRUE(kept.addGroup(QStringLiteral("B")));
    const qint64 b = kept.currentGroup();
    lusor1::ConditionStore &store = kept.conditions();
    // The condition goes to the current group, which is B because adding a group selects it.
    const qint64 condition = store.add();
    lusor1::Condition row{condition, m_kindAll, {}, {}, 0, {}, QStringLiteral("D'Artagnan"), QString(), 1};
    ASSERT_TRUE(store.save(row));
    auto stored = store.conditions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].text, QStringLiteral("D'Artagnan"));
    // No value in the saved row is "=", so a condition that names no operator reads back as
    // equality.
    EXPECT_EQ(stored[0].op, QStringLiteral("="));
    QList<qint64> offered;
    for (const lusor1::ConditionKind &k : store.kinds())
        offered << k.id;
    EXPECT_TRUE(offered.contains(m_kindAll));
    EXPECT_FALSE(offered.contains(m_kindLines));
    EXPECT_FALSE(offered.contains(m_kindNotMpk));
    ASSERT_TRUE(kept.deleteGroup(b));
    // The group is gone, so the condition is looked up by its own id.
    EXPECT_EQ(count(QStringLiteral("QJS_WARUNEK_MPK"), QStringLiteral("ID_WARUNKU_MPK = ?"), {condition}), 0);

    // An unknown posting kind falls back to the caption for the document header, the same as NAG.
    const struct {
        const char *kind;
        const char *caption;
    } captions[] = {{"POZ", "Generuj schemat MPK dla pozycji dokumentu"},
                    {"NAG", "Generuj schemat MPK dla nagłówka dokumentu"},
                    {"PKO", "Generuj schemat MPK dla pozycji kosztowych dokumentu"},
                    {"XYZ", "Generuj schemat MPK dla nagłówka dokumentu"}};
    for (const auto &c : captions) {
        // Opens the saved schema under a kind other than its own; just the caption is asked for,
        // and nothing is saved.
        CostCentreSchemaEditor e(vessa::ChangeRecord, QString::fromLatin1(c.kind), m_definition, m_type, kept.id());
        EXPECT_EQ(e.conditionsCaption(), QString::fromUtf8(c.caption)) << c.kind;
    }
    kept.cancel();
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// The own formula opens in the older editor over the document type's tree,
// as stored; "Zapisz" of the text unchanged keeps it.
TEST_F(CostCentreSchemaTest, TheFormulaOpensInTheEditorOfTheDocumentType)
{
    // The quotes and the percent sign must come back exactly as entered, from the database and
    // from the editor.
    const QString formula = QStringLiteral("@d_numer LIKE 'FZ%'");
    CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("POZ"), m_definition, m_type, 0);
    editor.record().name = QStringLiteral("Formuła");
    editor.record().ownCondition = 1;
    editor.record().conditionFormula = formula;
    // A schema without the automaton needs at least one line, or the save would be refused.
    addLine(editor.id(), QStringLiteral("100"), indicator(1, QStringLiteral("W1-A")));
    ASSERT_TRUE(editor.save());
    CostCentreSchemaEditor change(vessa::ChangeRecord, QStringLiteral("POZ"), m_definition, m_type, editor.id());
    lusor1::CostCentreSchemaForm form(change, lusor1::windowServices());
    QString title, shown;
    QStringList tree;
    whenOpen<lusor1::FormulaEditorWindow>([&](lusor1::FormulaEditorWindow *window) {
        // Copied out while the window is open, as saveClicked() closes it before the checks below
        // run.
        title = window->windowTitle();
        shown = window->editor()->text();
        for (const lusor1::ObjectTreeNode &node : window->nodes())
            tree << node.NAZWA;
        window->saveClicked();
    });
    form.editFormula();
    // The space at the end belongs to the title. The kind in brackets follows POZ, the posting
    // kind of the schema.
    EXPECT_EQ(title.toStdString(), "Edytor formuł (tryb: definicja schematu MPK dla pozycji dokumentu) ");
    EXPECT_EQ(shown.toStdString(), formula.toStdString());
    // The fixture added this kind to the FZ type, so finding it shows that the tree was built for
    // that document type.
    EXPECT_TRUE(tree.contains(QStringLiteral("Dział kosztów"))) << tree.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(form.conditionFormulaEntry()->text().toStdString(), formula.toStdString());
    form.cancelClicked();
}

// The switches show and hide what they govern without clearing anything; a view request changes nothing.
TEST_F(CostCentreSchemaTest, ModesAndViewRequest)
{
    CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("POZ"), m_definition, m_type, 0);
    editor.record().name = QStringLiteral("Widok");
    addLine(editor.id(), QStringLiteral("100"), indicator(1, QStringLiteral("W1-A")));
    ASSERT_TRUE(editor.save());
    {
        lusor1::CostCentreSchemaForm form(editor, lusor1::windowServices());
        // isVisible() is true just for widgets on a shown window, so the form has to be shown
        // before the checks.
        form.show();
        // Ticked before the automaton hides the box, so that the record can prove that hiding
        // keeps the value.
        form.remainderCheck()->setChecked(true);
        form.automatonCheck()->setChecked(true);
        EXPECT_EQ(form.namePrompt()->text(), QStringLiteral("Automat MPK"));
        EXPECT_FALSE(form.remainderCheck()->isVisible());
        EXPECT_FALSE(form.nameEntry()->isVisible());
        EXPECT_TRUE(form.automatonList()->isVisible());
        // In automaton mode the lines box is disabled, whereas the name and the remainder are
        // hidden.
        EXPECT_FALSE(form.linesBox()->isEnabled());
        EXPECT_TRUE(editor.record().remainder == 1 && editor.record().name == QStringLiteral("Widok"));
        // The own formula takes the place of the condition list, and switching back brings the
        // list into view again.
        form.conditionFormulaCheck()->setChecked(true);
        EXPECT_FALSE(form.conditionList()->isVisible());
        EXPECT_TRUE(form.conditionFormulaEntry()->isVisible());
        form.conditionFormulaCheck()->setChecked(false);
        EXPECT_TRUE(form.conditionList()->isVisible());
        // The schema was saved before the form opened, so this cancel leaves its rows for the view
        // below.
        form.cancelClicked();
    }
    CostCentreSchemaEditor view(vessa::ViewRecord, QStringLiteral("POZ"), m_definition, m_type, editor.id());
    lusor1::CostCentreSchemaForm form(view, lusor1::windowServices());
    form.setViewOnly(true);
    EXPECT_TRUE(form.nameEntry()->isReadOnly());
    EXPECT_FALSE(form.automatonCheck()->isEnabled());
    // This form is not shown, so visibility is asked relative to the form.
    EXPECT_FALSE(form.conditionList()->addButton()->isVisibleTo(&form));
    EXPECT_EQ(form.lineList()->rowCount(), 1);
    EXPECT_EQ(form.groupTabs()->count(), 1);
    // A view-only form ignores the delete request, so the counts stay at one schema, one line and
    // one group.
    form.lineRequest(vessa::DeleteRecord);
    EXPECT_EQ(rowsOf(editor.id()), (QList<qint64>{1, 1, 1, 0}));
    form.saveClicked();
    // Saving from a view reports a cancelled request, so a caller does not take it for a change.
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// The older window opens over the same tables: it lists every schema and edits the conditions of the chosen one.
TEST_F(CostCentreSchemaTest, OlderConditionWindowOpens)
{
    CostCentreSchemaEditor editor(vessa::InsertRecord, QStringLiteral("POZ"), m_definition, m_type, 0);
    editor.record().name = QStringLiteral("Dawny");
    addLine(editor.id(), QStringLiteral("100"), indicator(1, QStringLiteral("W1-A")));
    ASSERT_TRUE(editor.save());
    // Set from inside the queued action, so the end of the test can tell that the window really
    // came up.
    bool opened = false;
    whenOpen<lusor1::OlderCostConditionForm>([&](lusor1::OlderCostConditionForm *form) {
        opened = true;
        // A failed assertion here leaves just the lambda, not the whole test.
        ASSERT_EQ(form->schemaList()->rowCount(), 1);
        EXPECT_EQ(form->schemaList()->item(0, 0)->text(), QStringLiteral("Dawny"));
        EXPECT_GT(form->automatonList()->count(), 0);
        lusor1::ConditionList *list = form->conditionList();
        EXPECT_EQ(list->rows().size(), 0);
        // Starts editing a new row in place; the cell editor 0 is the list of kinds and 2 is the
        // value.
        list->addRow();
        EXPECT_TRUE(list->isEditing());
        // Every kind of the type is offered here, also those not meant for cost centres.
        auto *kinds = qobject_cast<QComboBox *>(list->editor()->editor(0));
        EXPECT_GE(kinds->findData(QString::number(m_kindNotMpk)), 0);
        kinds->setCurrentIndex(kinds->findData(QString::number(m_kindNotMpk)));
        qobject_cast<QLineEdit *>(list->editor()->editor(2))->setText(QStringLiteral("FZ/1"));
        // Accepting the row stores it at once. The reject() that follows closes the window but
        // does not take the condition back, which the final count confirms.
        EXPECT_TRUE(list->acceptEdit());
        form->reject();
    });
    // Gets the document type alone, as this window chooses the schema from its own list. The call
    // returns after the queued action has closed the window.
    lusor1::exports().find(QStringLiteral("OLD_QJSDEFINICJAMPK_UPD"))->call({QString::number(m_type)});
    EXPECT_TRUE(opened);
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
    EXPECT_EQ(count(QStringLiteral("QJS_WARUNEK_MPK"), QStringLiteral("ID_GRUPY = ? AND WARTOSC = 'FZ/1'"), {editor.currentGroup()}), 1);
}
