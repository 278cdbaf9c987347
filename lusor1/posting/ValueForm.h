#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QLineEdit;

namespace lusor1 {

// A work row of a definition's value list (QJD_WARTOSCI_TEMP) of the signed-in user.
struct ValueWorkRecord {
    qint64 row = 0;        // ID_WARTOSCI_TEMP
    qint64 definition = 0; // ID_RODZAJU
    qint64 value = 0;      // ID_WARTOSCI: the stored value's id, 0 for one added here
    QString name;          // NAZWA
    QString expression;    // ZMIENNA_WYRAZENIE
    int change = 0;        // ZMIANA: 0 stored or confirmed, 1 added and not confirmed, 2 a stored value changed
};

extern ValueWorkRecord QJDWT;

// The value's checks and its save, without widgets.
class ValueEditor {
public:
    enum class Focus { None, Name };
    // request: vessa insert, change or delete; listCode "LW" or "LZ".
    ValueEditor(int request, qint64 definition, const QString &listCode, const ValueWorkRecord &record);

    ValueWorkRecord &record() { return m_record; }
    bool expressionEditable() const { return m_listCode == QStringLiteral("LZ"); }
    // "Zatwierdź": the name checks, then the work row inserted (mark 1) or updated; the delete request removes it.
    bool save(Focus *focus = nullptr);

private:
    bool nameTaken();

    int m_request;
    QString m_listCode;
    QString m_loadedName;
    ValueWorkRecord m_record;
};

// The window "Wartość".
class ValueForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    ValueForm(ValueEditor &editor, Services services, QWidget *parent = nullptr);
    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *expressionEntry() const { return m_expression; }

protected:
    SaveResult save() override;

private:
    ValueEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_expression = nullptr;
};

// The exported form: GLOBALREQUEST insert, change or delete on QJDWT.
void WARTOSCI_UPD(qint64 definition, int kind, const QString &listCode);

} // namespace lusor1
