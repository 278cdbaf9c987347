#pragma once

#include "ConditionEditor.h"

#include "platform/ui/Window.h"

#include <memory>

class QComboBox;
class QTableWidget;

namespace lusor1 {

// The earlier window of cost-centre conditions: the list of every cost-centre
// schema and the conditions of the schema chosen in it, edited in place over
// all condition kinds of the document type. It edits no schema row.
class OlderCostConditionForm : public platform::ui::Window {
    Q_OBJECT
public:
    OlderCostConditionForm(qint64 documentType, Services services, QWidget *parent = nullptr);
    ~OlderCostConditionForm() override;

    QTableWidget *schemaList() const { return m_schemas; }
    QComboBox *automatonList() const { return m_automata; }
    ConditionList *conditionList() const { return m_conditionList; }
    // The schema chosen in the list; its first condition group is where conditions go.
    void chooseSchema(int row);
    // Esc: ends an open condition edit first, then closes.
    void reject() override;

private:
    std::unique_ptr<ConditionStore> m_store;
    QTableWidget *m_schemas = nullptr;
    QComboBox *m_automata = nullptr;
    ConditionList *m_conditionList = nullptr;
    QList<qint64> m_schemaIds;
};

// The exported window; clears GLOBALREQUEST and leaves its result in GLOBALRESPONSE.
void OLD_QJSDEFINICJAMPK_UPD(qint64 documentType);

} // namespace lusor1
