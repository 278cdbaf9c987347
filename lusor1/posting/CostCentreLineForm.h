#pragma once

#include "CostCentreSchema.h"

#include "platform/ui/RecordForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lusor1 {

// "Lusor 2 - definicja pozycji MPK": one own line of a cost-centre schema.
class CostCentreLineForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    CostCentreLineForm(CostCentreLineEditor &editor, Services services, QWidget *parent = nullptr);

    CostCentreLineEditor &editor() { return m_editor; }
    QLineEdit *percentEntry() const { return m_percent; }
    QLineEdit *treeEntry() const { return m_tree; }
    QPushButton *treeButton() const { return m_treeButton; }
    QPushButton *treeClearButton() const { return m_treeClear; }
    QComboBox *indicatorList(int number) const { return m_indicators[number - 1]; }
    QPushButton *indicatorClearButton(int number) const { return m_indicatorClear[number - 1]; }

    void pickTree();
    void clearTree();
    void clearIndicator(int number);

protected:
    SaveResult save() override;

private:
    void takeFields();

    CostCentreLineEditor &m_editor;
    QLineEdit *m_percent = nullptr;
    QLineEdit *m_tree = nullptr;
    QPushButton *m_treeButton = nullptr;
    QPushButton *m_treeClear = nullptr;
    QComboBox *m_indicators[5] = {};
    QPushButton *m_indicatorClear[5] = {};
};

// The exported form: GLOBALREQUEST insert, change or delete of a line of the
// schema (the line: none on insert); leaves completed or cancelled in GLOBALRESPONSE.
void QJSDefinicjaMPK_Update(qint64 schema, qint64 line);

} // namespace lusor1
