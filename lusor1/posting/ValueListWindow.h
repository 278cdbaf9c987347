#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QString>

namespace lusor1 {

class MetaList;

// What the value-list window does with the user's work rows of one
// definition, without widgets. Marks: 1 added here and not confirmed, 2 a
// stored value changed; "Anuluj" undoes both and brings deleted stored values back.
class ValueListWork {
public:
    // kind: 2 extra action, 5 posting parameter.
    ValueListWork(qint64 definition, int kind);

    qint64 definition() const { return m_definition; }
    // Whether the value of that work row may be changed (or deleted): not
    // while a posting definition uses it or holds a free value text of the
    // definition. A refusal is shown.
    bool mayEdit(qint64 valueId, bool deleting);
    // After a completed change of that work row: a stored value is marked as changed.
    bool markChanged(qint64 row);
    // "Zapisz": the rows added in this visit are confirmed.
    bool confirm();
    // "Anuluj": the list as stored, apart from values confirmed in an earlier visit.
    bool undo();

private:
    qint64 m_definition;
    int m_kind;
};

// The window "Lista wartości".
class ValueListWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    ValueListWindow(ValueListWork &work, const QString &listCode, Services services, QWidget *parent = nullptr);

    MetaList *valueList() const { return m_list; }
    void request(int request) override;
    void closeClicked() override { reject(); }
    void saveClicked();
    // "Anuluj", Esc and the close box undo this visit's edits.
    void reject() override;

private:
    ValueListWork &m_work;
    bool m_undone = false;
    QString m_listCode;
    MetaList *m_list = nullptr;
};

// The exported window: 1 after "Zapisz", 2 after "Anuluj" in GLOBALRESPONSE.
void LISTAWARTOSCI(qint64 documentType, qint64 definition, int kind, const QString &listCode);

} // namespace lusor1
