/*
 * Declares the window for one posting definition, over a PostingDefinitionEditor that the caller
 * supplies and the form keeps by reference. The widgets are held as plain pointers and handed out
 * by inline accessors, so code outside the class works on the very widgets the user sees. Debit
 * and credit have parallel sets of widgets, and a Side value chooses between them. Saving and
 * rejecting come in through the RecordForm overrides, while the free function at the end takes its
 * request from global variables and not from arguments.
 */
#pragma once

#include "ConditionGroupTabs.h"
#include "PostingDefinition.h"

#include "platform/ui/RecordForm.h"

// Forward declarations are enough here because the header uses these classes through pointers; a
// source file that calls their methods has to include the Qt headers itself.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTableWidget;

namespace platform::ui {
class InPlaceEditor;
}

namespace lusor1 {

// "Lusor 2  - Definicja dekretu": one posting definition of a schema document
// type with its condition groups, additional actions, budget classification
// and cost-centre schemas.
class PostingDefinitionForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    // The editor is stored as a reference and not copied, so it must outlive the form.
    PostingDefinitionForm(PostingDefinitionEditor &editor, Services services, QWidget *parent = nullptr);
    ~PostingDefinitionForm() override;

    // Hands back the caller's own object, so a change made through it is a change to the
    // definition being edited.
    PostingDefinitionEditor &editor() { return m_editor; }

    // Debit gives the debit widget and any other value falls to the credit one. The three
    // accessors that follow choose the same way, so a new Side value would silently read as credit
    // in all four.
    QLineEdit *accountEntry(PostingDefinitionEditor::Side side) const { return side == PostingDefinitionEditor::Side::Debit ? m_debit : m_credit; }
    QComboBox *analyticList(PostingDefinitionEditor::Side side) const { return side == PostingDefinitionEditor::Side::Debit ? m_debitAnalytic : m_creditAnalytic; }
    QCheckBox *formulaCheck(PostingDefinitionEditor::Side side) const { return side == PostingDefinitionEditor::Side::Debit ? m_debitFormula : m_creditFormula; }
    QPushButton *bookButton(PostingDefinitionEditor::Side side) const { return side == PostingDefinitionEditor::Side::Debit ? m_debitBook : m_creditBook; }
    QComboBox *postingKindList() const { return m_postingKind; }
    QComboBox *amountTypeList() const { return m_amountType; }
    QCheckBox *ownAmountCheck() const { return m_ownAmount; }
    QLineEdit *amountFormulaEntry() const { return m_amountFormula; }
    QPushButton *amountFormulaButton() const { return m_amountFormulaButton; }
    QComboBox *descriptionTypeList() const { return m_descriptionType; }
    QLineEdit *descriptionEntry() const { return m_description; }
    QCheckBox *descriptionFormulaCheck() const { return m_descriptionFormula; }
    QPushButton *descriptionFormulaButton() const { return m_descriptionFormulaButton; }
    QCheckBox *ownDescriptionCheck() const { return m_ownDescription; }
    QCheckBox *mergeCheck() const { return m_merge; }
    QCheckBox *conditionFormulaCheck() const { return m_conditionFormula; }
    QLineEdit *conditionFormulaEntry() const { return m_conditionText; }
    QPushButton *conditionFormulaButton() const { return m_conditionFormulaButton; }
    QGroupBox *conditionsBox() const { return m_conditionsBox; }
    // Unlike its neighbours this has no inline body, since ConditionGroupTabs is asked for the bar
    // and not a member of this class.
    QTabBar *groupTabs() const;
    ConditionGroupTabs *groups() const { return m_groupTabs; }
    ConditionList *conditionList() const { return m_conditionList; }
    QTableWidget *actionList() const { return m_actions; }
    platform::ui::InPlaceEditor *actionEditor() const { return m_actionEditor; }
    QPushButton *addActionButton() const { return m_actionAdd; }
    QTableWidget *costSchemaList() const { return m_costSchemas; }
    QPushButton *copyCostSchemaButton() const { return m_copyCost; }
    // The index counts from 0 and is not checked: 0 to 3 are valid.
    QCheckBox *budgetBox(int i) const { return m_budgetBoxes[i]; }
    // Levels count from 1, so level 1 reads element 0 and level 5 reads element 4. Nothing checks
    // the range, and level 0 would read before the array.
    QLineEdit *budgetEntry(int level) const { return m_budgetEntries[level - 1]; }

    // The book button of a classification level (1 … 5).
    void pickBudget(int level);
    void copyCostSchema();
    void reloadActions();
    void reloadCostSchemas();

protected:
    SaveResult save() override;
    void reject() override;

private:
    void build();
    void showRecord();
    void takeFields();
    void showModes();
    void fillTypeLists();
    void fillBudgetLabels();
    void editFormula(QLineEdit *entry);
    void setEditing(bool editing);
    void openActionRow(int row, const AdditionalAction &action, bool newRow);

    // Not owned: the destructor of the form leaves the editor alone.
    PostingDefinitionEditor &m_editor;
    // The widget pointers start as null, so an accessor called before its widget is created
    // returns null and not an undefined address.
    QLineEdit *m_debit = nullptr;
    QLineEdit *m_credit = nullptr;
    QComboBox *m_debitAnalytic = nullptr;
    QComboBox *m_creditAnalytic = nullptr;
    QCheckBox *m_debitFormula = nullptr;
    QCheckBox *m_creditFormula = nullptr;
    QPushButton *m_debitBook = nullptr;
    QPushButton *m_creditBook = nullptr;
    QComboBox *m_postingKind = nullptr;
    QComboBox *m_amountType = nullptr;
    QLineEdit *m_amountFormula = nullptr;
    QPushButton *m_amountFormulaButton = nullptr;
    QCheckBox *m_ownAmount = nullptr;
    QComboBox *m_descriptionType = nullptr;
    QLineEdit *m_description = nullptr;
    QPushButton *m_descriptionFormulaButton = nullptr;
    QCheckBox *m_descriptionFormula = nullptr;
    QCheckBox *m_ownDescription = nullptr;
    QTabWidget *m_tabs = nullptr;
    QGroupBox *m_conditionsBox = nullptr;
    QRadioButton *m_meets = nullptr;
    QRadioButton *m_fails = nullptr;
    QCheckBox *m_conditionFormula = nullptr;
    QLineEdit *m_conditionText = nullptr;
    QPushButton *m_conditionFormulaButton = nullptr;
    QCheckBox *m_merge = nullptr;
    ConditionGroupTabs *m_groupTabs = nullptr;
    ConditionList *m_conditionList = nullptr;
    QTableWidget *m_actions = nullptr;
    QPushButton *m_actionAdd = nullptr;
    QPushButton *m_actionChange = nullptr;
    QPushButton *m_actionDelete = nullptr;
    platform::ui::InPlaceEditor *m_actionEditor = nullptr;
    bool m_switchingAction = false;
    QButtonGroup *m_budgetType = nullptr;
    // Four boxes stand beside five entries, so one loop bound does not fit both arrays.
    QCheckBox *m_budgetBoxes[4] = {};
    QLineEdit *m_budgetEntries[5] = {};
    QTableWidget *m_costSchemas = nullptr;
    QPushButton *m_copyCost = nullptr;
    bool m_loading = false;
};

// The exported form: GLOBALREQUEST insert, change or delete (delete with an id
// above 0 removes the definition with all that hangs on it, without a window),
// the schema document type in VQJSTD_ID_QJS_TYP_DOK; leaves completed or
// cancelled in GLOBALRESPONSE.
void QJSDefinicjaDekretu_Upd(qint64 id, const QString &groupName);

} // namespace lusor1
