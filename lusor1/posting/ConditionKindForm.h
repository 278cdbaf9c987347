#pragma once

#include "DocumentTypeForm.h"
#include "TypeRow.h"

#include "platform/ui/RecordForm.h"

#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lusor1 {

class KindMoverBox;

// One row of QJD_RODZAJ_WARUNKU_DEKR (id: ID_RODZAJU_WARUNKU): a condition kind of a document type.
struct ConditionKindRecord : TypeRow {
    QString valueMethod;  // TYP_FPD: "P" typed by the user, "LW" from the metabase list
    QString variable;     // NAZWA_ZMIENNEJ
    QString postingKinds; // TYP_DEKRETU: codes, each followed by "|"
    int forPostings = 0;  // DOST_DEKR
    int forCostSchemas = 0;  // DOST_MPK
    int forDocumentParameters = 0; // DOST_PAR_DOK
    int forVatParameters = 0;      // DOST_PAR_VAT
};

extern ConditionKindRecord QJDRWD;

// The condition kind's lists and its save, without widgets.
class ConditionKindEditor : public TypeRowEditor<ConditionKindRecord> {
public:
    ConditionKindEditor(int request, const ConditionKindRecord &record);

    DocumentTypeEditor::KindLists &postingKinds() { return m_kinds; }
    // The variables of the kind's data source, in name order.
    QStringList variables() const;
    bool metabaseEnabled() const { return m_record.valueMethod == QStringLiteral("LW"); }

    // "Zapisz": TYP_DEKRETU from the chosen kinds, then the row inserted or updated.
    bool save();
    // The delete request: the kind with its values, in one unit of work.
    bool remove();

private:
    DocumentTypeEditor::KindLists m_kinds;
};

// The window "Lusor 2 - Definicja warunku".
class ConditionKindForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    ConditionKindForm(ConditionKindEditor &editor, Services services, QWidget *parent = nullptr);
    ~ConditionKindForm() override;

    QLineEdit *nameEntry() const { return m_name; }
    QComboBox *variableList() const { return m_variable; }
    QRadioButton *listMethod() const { return m_list; }
    QPushButton *metabaseButton() const { return m_metabase; }
    KindMoverBox &kinds() const { return *m_kinds; }

protected:
    SaveResult save() override;

private:
    void take();
    void openMetabase();

    ConditionKindEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QComboBox *m_variable = nullptr;
    QCheckBox *m_flags[4] = {};
    QRadioButton *m_typed = nullptr;
    QRadioButton *m_list = nullptr;
    QPushButton *m_metabase = nullptr;
    std::unique_ptr<KindMoverBox> m_kinds;
};

// The exported form: GLOBALREQUEST insert, change, delete or view on QJDRWD.
void DEFWARUNKU_UPDATE();

} // namespace lusor1
