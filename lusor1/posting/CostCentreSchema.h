#pragma once

#include "ConditionEditor.h"
#include "PostingDefinition.h"

#include "platform/text/Decimal.h"

#include <QList>
#include <QString>

#include <memory>

namespace lusor1 {

// A row of QJS_SCHEMAT_MPK as the schema form edits it.
struct CostCentreSchemaRecord {
    qint64 id = 0;
    qint64 definition = 0;
    QString name;
    int automatonOn = 0;  // CZY_AUTOMAT
    qint64 automaton = 0; // ID_MPK_SCHEMAT_NAG
    QString side = QStringLiteral("WN");
    int negation = 0;
    int ownCondition = 0;
    QString conditionFormula;
    int remainder = 0;    // CZY_DOPELNIENIE
};

// An own line of a schema as its list shows it.
struct CostCentreLineRow {
    qint64 id = 0;
    platform::text::Decimal percent;
    QString treeCode;
    QString indicators[5];
};

// The cost-centre schema form's rules and writing, without widgets. An added
// schema is written at opening with its first condition group, because groups,
// conditions and lines hang on it while the form is open; closing without
// saving removes it with all of that.
class CostCentreSchemaEditor {
public:
    enum class Focus { None, Name, Automaton, Lines };

    // request: vessa::InsertRecord, ChangeRecord or ViewRecord; kind: the
    // definition's posting kind; schema: the row to edit (0 on insert).
    CostCentreSchemaEditor(int request, const QString &kind, qint64 definition, qint64 documentType, qint64 schema);
    bool isOpen() const { return m_open; }
    int request() const { return m_request; }
    qint64 id() const { return m_record.id; }
    const QString &kind() const { return m_kind; }
    qint64 documentType() const { return m_documentType; }
    CostCentreSchemaRecord &record() { return m_record; }

    // "Generuj schemat MPK dla …" by the posting kind.
    QString conditionsCaption() const;
    // The firm's automata (MPK_SCHEMAT_NAG) by name.
    QList<NamedId> automata() const;

    QList<CostCentreLineRow> lines() const;
    // The sum of the own lines' percentages, and whether one of them is negative.
    platform::text::Decimal percentTotal(bool *negative = nullptr) const;
    bool deleteLine(qint64 line);

    // Condition groups in NR order; the current group's conditions are in conditions().
    QList<ConditionGroup> groups() const;
    qint64 currentGroup() const { return m_currentGroup; }
    void setCurrentGroup(qint64 group);
    bool addGroup(const QString &name);
    // Refuses the schema's last group ("Musi istnieć chociaż jedna grupa warunków!").
    bool deleteGroup(qint64 group);
    // Swaps NR with the nearest group on that side; false when there is none.
    bool moveGroup(qint64 group, bool left);
    ConditionStore &conditions() { return *m_conditions; }

    // "Zapisz": the checks in order (the first failing one shown, its field in
    // *focus, nothing written), the warning on percentages that do not make
    // 100 % (the user may save all the same), then the row.
    bool save(Focus *focus = nullptr);
    // Closing without saving: a schema added at opening goes with all that hangs on it.
    void cancel();

private:
    bool load();

    int m_request;
    QString m_kind;
    qint64 m_documentType;
    CostCentreSchemaRecord m_record;
    bool m_open = false;
    bool m_closed = false;
    qint64 m_currentGroup = 0;
    std::unique_ptr<ConditionStore> m_conditions;
};

// A row of QJS_DEFINICJA_MPK as the line form edits it.
struct CostCentreLineRecord {
    qint64 id = 0;
    qint64 schema = 0;
    QString percent = QStringLiteral("0.00"); // as typed
    QString tree;                             // DRZEWO_ZBIOR_ID
    qint64 indicator[5] = {0, 0, 0, 0, 0};
};

struct IndicatorEntry {
    qint64 id = 0;
    QString code;
    QString name;
};

// The line form's rules and writing, without widgets.
class CostCentreLineEditor {
public:
    enum class Focus { None, Percent, Tree };

    CostCentreLineEditor(int request, qint64 schema, qint64 line);
    bool isOpen() const { return m_open; }
    CostCentreLineRecord &record() { return m_record; }

    // Entries of indicator dictionary 1 … 5 of the signed-in firm.
    QList<IndicatorEntry> indicators(int number) const;
    // The tree picker; a closed picker keeps the selection. True when one was taken.
    bool pickTree();
    void clearTree() { m_record.tree.clear(); }
    void clearIndicator(int number) { m_record.indicator[number - 1] = 0; }
    QString treeCode() const;

    bool save(Focus *focus = nullptr);

private:
    int m_request;
    CostCentreLineRecord m_record;
    bool m_open = false;
};

// The tree codes of a stored selection, as the lists show them (at most 300 characters).
QString GETMPKKODDRZEWA(const QString &selection);

// Deletes a cost-centre schema with its lines, groups and conditions.
bool deleteCostCentreSchema(qint64 id);

} // namespace lusor1
