#pragma once

#include "CostCentreSchema.h"
#include "ConditionGroupTabs.h"

#include "platform/ui/RecordForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableWidget;

namespace lusor1 {

// "Lusor 2 - definicja schematu MPK": one cost-centre schema of a posting
// definition with its own lines, condition groups and conditions.
class CostCentreSchemaForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    CostCentreSchemaForm(CostCentreSchemaEditor &editor, Services services, QWidget *parent = nullptr);

    CostCentreSchemaEditor &editor() { return m_editor; }
    QLabel *namePrompt() const { return m_prompt; }
    QLineEdit *nameEntry() const { return m_name; }
    QComboBox *automatonList() const { return m_automaton; }
    QCheckBox *automatonCheck() const { return m_automatonOn; }
    QRadioButton *sideButton(bool credit) const { return credit ? m_credit : m_debit; }
    QCheckBox *remainderCheck() const { return m_remainder; }
    QGroupBox *linesBox() const { return m_linesBox; }
    QTableWidget *lineList() const { return m_lines; }
    QLabel *totalLabel() const { return m_total; }
    QGroupBox *conditionsBox() const { return m_conditionsBox; }
    QRadioButton *negationButton(bool negated) const { return negated ? m_fails : m_meets; }
    QCheckBox *conditionFormulaCheck() const { return m_conditionFormula; }
    QLineEdit *conditionFormulaEntry() const { return m_formula; }
    QTabBar *groupTabs() const;
    ConditionGroupTabs *groups() const { return m_groupTabs; }
    ConditionList *conditionList() const { return m_conditionList; }

    // "Dodaj", "Popraw", "Usuń" of the own lines (Ctrl+Ins, Ctrl+F2, Ctrl+Del).
    void lineRequest(int request);
    void editFormula();
    void reloadLines();
    // Shows what "automat MPK" and "formuła warunku" switch.
    void showModes();

protected:
    SaveResult save() override;
    void reject() override;

private:
    void build();
    void takeFields();
    void setEditing(bool editing);

    CostCentreSchemaEditor &m_editor;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_automaton = nullptr;
    QCheckBox *m_automatonOn = nullptr;
    QRadioButton *m_debit = nullptr;
    QRadioButton *m_credit = nullptr;
    QCheckBox *m_remainder = nullptr;
    QGroupBox *m_linesBox = nullptr;
    QTableWidget *m_lines = nullptr;
    QLabel *m_total = nullptr;
    QGroupBox *m_conditionsBox = nullptr;
    QRadioButton *m_meets = nullptr;
    QRadioButton *m_fails = nullptr;
    QCheckBox *m_conditionFormula = nullptr;
    QLineEdit *m_formula = nullptr;
    QPushButton *m_formulaButton = nullptr;
    ConditionGroupTabs *m_groupTabs = nullptr;
    ConditionList *m_conditionList = nullptr;
    QList<qint64> m_lineIds;
    bool m_loading = false;
};

// The exported form: GLOBALREQUEST insert, change, delete or view; the
// definition's posting kind, the definition, its document type and the schema
// (none on insert). Leaves completed or cancelled in GLOBALRESPONSE.
void QJSSchematMPK_Update(const QString &kind, qint64 definition, qint64 documentType, qint64 schema);

} // namespace lusor1
