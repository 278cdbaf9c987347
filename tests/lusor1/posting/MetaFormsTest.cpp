/*
 * Drives the editors and windows that maintain amount types, description types, condition kinds,
 * variables and SQL formulas. A test fills a record, hands it to an editor and works either the
 * editor itself or a form built on it. Results are read back from the saved row with SQL, from the
 * widgets, or from vessa::GLOBALRESPONSE. A message that a step will raise has to be queued with
 * dialogs().expectMessage before that step, because it is shown while the call is still running.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/AmountTypeForm.h"
#include "lusor1/posting/ConditionKindForm.h"
#include "lusor1/posting/DescriptionTypeForm.h"
#include "lusor1/posting/MetaWindows.h"
#include "lusor1/posting/SqlFormulaForm.h"
#include "lusor1/posting/VariableForm.h"
#include "product/vessa/Vessa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>

using namespace lusor1;
using testsupport::dialogs;

namespace {
// Keeps the order of the list, so a comparison of the result checks the order of the kinds as well
// as their presence.
QStringList codes(const QList<DocumentTypeEditor::Kind> &kinds)
{
    QStringList list;
    for (const auto &k : kinds)
        list << k.code;
    return list;
}
} // namespace

class MetaFormsTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        m_type = documentType(QStringLiteral("FV"));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // type id of 0.
        ASSERT_GT(m_type, 0);
    }
    qint64 m_type = 0;
};

TEST_F(MetaFormsTest, AmountTypeNeedsANameAndAPostingKind)
{
    AmountTypeRecord record;
    record.type = m_type;
    AmountTypeEditor editor(vessa::InsertRecord, QStringLiteral("Dekret dla nagłówka|#NAG|Dekret dla pozycji dokumentu|#POZ|"), record);
    // Label and "#code" alternate between the bars, so these four parts make two kinds.
    ASSERT_EQ(editor.offeredKinds().size(), 2);
    AmountTypeEditor::Focus focus;
    dialogs().expectMessage(QStringLiteral("Proszę podać nazwę typu!"));
    EXPECT_FALSE(editor.save(&focus));
    EXPECT_EQ(focus, AmountTypeEditor::Focus::Name);
    // One save reports one problem. The name and the posting kind were both missing above, and
    // only the name was asked for; filling each gap in turn brings up the next check.
    editor.record().name = QStringLiteral("Netto");
    dialogs().expectMessage(QStringLiteral("Proszę wybrać typ dekretu!"));
    EXPECT_FALSE(editor.save(&focus));
    EXPECT_EQ(focus, AmountTypeEditor::Focus::PostingKind);
    editor.record().postingKind = QStringLiteral("POZ");
    // The semicolon alone gets the formula refused, with the focus on its field; the plain column
    // name that follows is accepted.
    editor.record().currencyFormula = QStringLiteral("1; DROP TABLE QJD_TYP_KWOTY");
    dialogs().expectMessage(QStringLiteral("średnika"));
    EXPECT_FALSE(editor.save(&focus));
    EXPECT_EQ(focus, AmountTypeEditor::Focus::CurrencyFormula);
    editor.record().currencyFormula = QStringLiteral("POZ.WARTOSC_WAL");
    // A formula that is too long is cut rather than refused. The query joins the stored length to
    // the kind, so 600 characters saved under "POZ" read back as "500POZ".
    editor.record().formula = QString(600, QLatin1Char('x'));
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT LENGTH(FORMULA_SQL) || TYP_DEKRETU FROM QJD_TYP_KWOTY WHERE ID_TYPU_KWOTY = ?"), {editor.record().id})
                  .toString(),
              QStringLiteral("500POZ"));
}

TEST_F(MetaFormsTest, DescriptionTypeOffersTheNodesKindsAndKeepsChosenOnes)
{
    DescriptionTypeRecord record;
    record.type = m_type;
    // "PKO" is not among the kinds given to the editor, yet as a stored choice it must still show
    // as chosen.
    record.postingKinds = QStringLiteral("Dekret dla pozycji kosztowej|#PKO|");
    DescriptionTypeEditor editor(vessa::InsertRecord, QStringLiteral("Dekret dla nagłówka|#NAG|"), record);
    EXPECT_EQ(codes(editor.postingKinds().available), QStringList{QStringLiteral("NAG")});
    EXPECT_EQ(codes(editor.postingKinds().chosen), QStringList{QStringLiteral("PKO")});
    // release() works on the row in chosenCurrent. Row 0 is the only chosen kind, so nothing is
    // left to point at afterwards and the index returns to -1.
    editor.postingKinds().chosenCurrent = 0;
    editor.postingKinds().release();
    editor.postingKinds().chosenCurrent = -1;
    ASSERT_TRUE(editor.save()) << "a description type needs no name";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(TYPY_DEKRETOW, '') FROM QJD_TYP_OPISU WHERE ID_TYPU_OPISU = ?"), {editor.record().id}).toString(),
              QString());
}

TEST_F(MetaFormsTest, ConditionKindListsAndMetabaseButton)
{
    // Stored kinds are read with or without bars: "NAGPOZ" still yields both codes, and the
    // closing bar of "POZ|" adds no empty one.
    const struct {
        const char *stored;
        QStringList available, chosen;
    } cases[] = {
        {"", {"NAG", "POZ"}, {}},
        {"NAGPOZ", {}, {"NAG", "POZ"}},
        {"POZ|", {"NAG"}, {"POZ"}},
    };
    for (const auto &c : cases) {
        ConditionKindRecord record;
        record.postingKinds = QString::fromLatin1(c.stored);
        ConditionKindEditor editor(vessa::ChangeRecord, record);
        EXPECT_EQ(codes(editor.postingKinds().available), c.available) << c.stored;
        EXPECT_EQ(codes(editor.postingKinds().chosen), c.chosen) << c.stored;
    }

    ConditionKindRecord record;
    record.type = m_type;
    ConditionKindEditor editor(vessa::InsertRecord, record);
    EXPECT_FALSE(editor.variables().isEmpty());
    ConditionKindForm form(editor, windowServices());
    // The metabase button follows the method: it is off in a new record and comes on with the list
    // method.
    EXPECT_FALSE(form.metabaseButton()->isEnabled());
    form.listMethod()->setChecked(true);
    EXPECT_TRUE(form.metabaseButton()->isEnabled());
    form.nameEntry()->setText(QStringLiteral("Rodzaj płatności"));
    form.variableList()->setCurrentIndex(1);
    // "POZ" first, then "NAG".
    form.kinds().available()->setCurrentRow(1);
    form.kinds().chooseButton()->click();
    // With "POZ" gone from the available list, "NAG" is at row 0. The saved "POZ|NAG|" shows that
    // the order of choosing is kept.
    form.kinds().available()->setCurrentRow(0);
    form.kinds().chooseButton()->click();
    form.saveClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYP_DEKRETU || ',' || TYP_FPD || ',' || NAZWA_ZMIENNEJ FROM QJD_RODZAJ_WARUNKU_DEKR "
                                    "WHERE ID_RODZAJU_WARUNKU = ?"),
                     {editor.record().id})
                  .toString(),
              QStringLiteral("POZ|NAG|,LW,") + form.variableList()->itemText(1));
}

TEST_F(MetaFormsTest, VariableNamesFollowTheirRules)
{
    // An empty problem means the name is accepted. The order of the checks shows in two rows: "@
    // " counts as missing rather than as holding spaces, and " @kwota" fails on its first
    // character before its space is looked at.
    const struct {
        const char *name;
        const char *problem;
    } cases[] = {
        {"", "Proszę podać nazwę zmiennej!"},
        {"@   ", "Proszę podać nazwę zmiennej!"},
        {"kwota", "Nazwa zmiennej musi zaczynać się od znaku @"},
        {" @kwota", "Nazwa zmiennej musi zaczynać się od znaku @"},
        {"@kwota netto", "Nazwa zmiennej nie może zawierać znaku spacji!"},
        {"@kwota-netto", "W nazwie zmiennej występują niedozwolone znaki!"},
        {"@kwota.netto", "W nazwie zmiennej występują niedozwolone znaki!"},
        {"@kwota;", "W nazwie zmiennej występują niedozwolone znaki!"},
        {"@kwota_2", ""},
        {"@wartość", ""},
        {"@o'brien", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(variableNameProblem(QString::fromUtf8(c.name)), QString::fromUtf8(c.problem)) << c.name;
}

// A new variable lands in the user's group; "SYS" sets and locks the always-load box; "numeryczny" hides the sizes.
TEST_F(MetaFormsTest, VariableFormStatesAndSave)
{
    VariableRecord record;
    record.source = source();
    record.group = QStringLiteral("SYS");
    VariableEditor editor(vessa::InsertRecord, record);
    VariableForm form(editor, windowServices());
    form.systemMethod()->setChecked(true);
    EXPECT_TRUE(form.alwaysLoadCheck()->isChecked());
    EXPECT_FALSE(form.alwaysLoadCheck()->isEnabled());
    form.sqlMethod()->setChecked(true);
    // Leaving the system method unlocks the box but does not clear it, which is why the saved row
    // ends in 1.
    EXPECT_TRUE(form.alwaysLoadCheck()->isEnabled());
    EXPECT_TRUE(form.alwaysLoadCheck()->isChecked());
    form.typeList()->setCurrentText(QStringLiteral("numeryczny"));
    // isHidden() is asked because the form has not been shown; isVisible() would be false for
    // every field in it.
    EXPECT_TRUE(form.sizeEntry()->isHidden() && form.precisionEntry()->isHidden());
    form.typeList()->setCurrentText(QStringLiteral("liczba"));
    EXPECT_FALSE(form.precisionEntry()->isHidden());

    form.nameEntry()->setText(QStringLiteral("@ nowa"));
    dialogs().expectMessage(QStringLiteral("Nazwa zmiennej nie może zawierać znaku spacji!"));
    form.saveClicked();
    form.nameEntry()->setText(QStringLiteral("@nowa_zmienna"));
    form.saveClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    // The group reads "UZY" although the record came in with "SYS".
    EXPECT_EQ(scalar(QStringLiteral("SELECT KOD_GRUPY || ',' || TYP_SQL || ',' || CZY_LADOWAC FROM QJD_DEFINICJA_ZMIENNEJ "
                                    "WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = '@nowa_zmienna'"),
                     {source()})
                  .toString(),
              QStringLiteral("UZY,liczba,1"));

    // Ctrl+H brings the last saved name back into a new variable's form.
    VariableEditor next(vessa::InsertRecord, record);
    VariableForm nextForm(next, windowServices());
    nextForm.show();
    nextForm.nameEntry()->setFocus();
    // The name comes from the save made through the other form, so it outlives that form's editor.
    QKeyEvent recall(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(nextForm.runBoundKey(&recall));
    EXPECT_EQ(nextForm.nameEntry()->text(), QStringLiteral("@nowa_zmienna"));
    nextForm.hide();

    VariableEditor again(vessa::InsertRecord, record);
    again.record().name = QStringLiteral("@nowa_zmienna");
    dialogs().expectMessage(QStringLiteral("już zdefiniowana"));
    EXPECT_FALSE(again.save());
}

TEST_F(MetaFormsTest, FormulaWindowInsertsParametersAtTheCaret)
{
    // A blank formula is dropped, not kept in front of the parameter. "@" and the 13 characters of
    // the name put the caret at 14.
    SqlFormulaForm empty(QStringLiteral("   "), windowServices());
    empty.insertParameter(QStringLiteral("id_lata_obrot"));
    EXPECT_EQ(empty.text(), QStringLiteral("@id_lata_obrot"));
    EXPECT_EQ(empty.formulaEntry()->textCursor().position(), 14);

    SqlFormulaForm form(QStringLiteral(" SELECT firma "), windowServices());
    QTextCursor cursor = form.formulaEntry()->textCursor();
    // The outer spaces are trimmed on opening, so position 10 falls after "SELECT fir"; with the
    // leading space kept it would fall after "fi".
    cursor.setPosition(10);
    form.formulaEntry()->setTextCursor(cursor);
    form.insertParameter(QStringLiteral("id_firmy"));
    EXPECT_EQ(form.text(), QStringLiteral("SELECT fir@id_firmyma"));
    // Cleared first, so that the value checked below can only come from the cancel.
    vessa::GLOBALRESPONSE = 0;
    form.cancelClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
}
