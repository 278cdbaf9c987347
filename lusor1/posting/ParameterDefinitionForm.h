#pragma once

#include "ConditionEditor.h"
#include "PostingDefinition.h"

#include "platform/ui/RecordForm.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

namespace lusor1 {

// A row of QJS_DEFINICJA_INNE as the form edits it.
struct ParameterDefinitionRecord {
    qint64 id = 0;
    qint64 object = 0;    // ID_OBIEKTU
    qint64 function = 0;  // ID_FUNKCJI
    QString description;  // OPIS
    int negation = 0;     // CZY_NEGACJA
    int kind = 1;         // DOTYCZY
    QString value;        // WARTOSC
    int place = 1;        // MIEJSCE_WYWOLANIA 1–4
};

struct ParameterObject {
    qint64 id = 0;
    QString name;
    QString description;
    QString valueType; // TYP_FPD: "LW", "LZ", "FBL", "P", "B", "FPD"
};

// The parameter definition form's rules and its writing, without widgets.
class ParameterDefinitionEditor {
public:
    enum class Focus { None, Object, ValueList, ValueText };

    // request: vessa::InsertRecord (the row is created now) or ChangeRecord; kind: DOTYCZY 1–3.
    ParameterDefinitionEditor(int request, qint64 id, int kind, qint64 schemaDocumentType);
    bool isOpen() const { return m_open; }
    qint64 id() const { return m_record.id; }
    int kind() const { return m_record.kind; }
    QString title() const;
    ParameterDefinitionRecord &record() { return m_record; }

    QList<ParameterObject> objects() const;
    const ParameterObject &object() const { return m_object; }
    // Chooses the parameter; its value list is built and the value emptied.
    void setObject(qint64 id);
    // The entries of the chosen parameter's value list (id, name).
    const QList<NamedId> &entries() const { return m_entries; }
    // Whether the value is typed ("P"), chosen from the list, or not given at all ("B", "FPD").
    bool typedValue() const { return m_object.valueType == QLatin1String("P"); }
    bool listValue() const;
    // Chooses the list entry at index (-1: none).
    void setEntry(int index);
    int entryIndex() const { return m_entry; }

    ConditionStore &conditions() { return *m_conditions; }

    bool save(Focus *focus = nullptr);
    // Closing without saving: a definition created at opening goes with its conditions.
    void cancel();

private:
    bool load();
    // The parameter and its value list; false, with a warning, when they cannot be read.
    bool readObject(qint64 id);
    void buildEntries();

    int m_request;
    SchemaDocumentType m_type;
    ParameterDefinitionRecord m_record;
    ParameterObject m_object;
    QList<NamedId> m_entries;
    int m_entry = -1;
    bool m_open = false;
    bool m_closed = false;
    std::unique_ptr<ConditionStore> m_conditions;
};

// "Definicja ustawień parametru księgowania" (its title by kind).
class ParameterDefinitionForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    ParameterDefinitionForm(ParameterDefinitionEditor &editor, Services services, QWidget *parent = nullptr);

    QComboBox *objectList() const { return m_objects; }
    QComboBox *valueList() const { return m_values; }
    QLineEdit *valueEntry() const { return m_valueText; }
    QLineEdit *descriptionEntry() const { return m_description; }
    QButtonGroup *placeOption() const { return m_place; }
    QButtonGroup *negationOption() const { return m_negation; }
    ConditionList *conditionList() const { return m_conditionList; }

protected:
    SaveResult save() override;
    void reject() override;

private:
    void showValue();
    void takeFields();

    ParameterDefinitionEditor &m_editor;
    QComboBox *m_objects = nullptr;
    QLabel *m_objectDescription = nullptr;
    QComboBox *m_values = nullptr;
    QLineEdit *m_valueText = nullptr;
    QLineEdit *m_description = nullptr;
    QButtonGroup *m_place = nullptr;
    QButtonGroup *m_negation = nullptr;
    ConditionList *m_conditionList = nullptr;
};

// The exported form: GLOBALREQUEST insert, change or delete (delete with an id
// above 0 removes the definition with its conditions, without a window), the
// schema document type in VQJSTD_ID_QJS_TYP_DOK, kind "1", "2" or "3".
void QJSDefinicjaInne_Upd(qint64 id, const QString &kind);

} // namespace lusor1
