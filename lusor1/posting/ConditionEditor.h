#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace platform::ui {
class InPlaceEditor;
}

namespace lusor1 {

// Where one family of conditions lives: posting definitions (owner = condition
// group), parameter definitions (owner = definition), cost-centre schemas
// (owner = condition group of the schema).
struct ConditionTables {
    QString procedure;   // (mode 0|2, id, document type, owner, kind type, value, value id, kind, operator, negation)
    QString table;       // the conditions
    QString view;        // the conditions with the kind's and value's names
    QString key;         // key column of table and view
    QString owner;       // owner column
    QString kinds;       // condition kinds of the document type
    QString values;      // the kinds' value lists
    int valueWidth = 49; // widest typed value
};
const ConditionTables &postingConditionTables();
const ConditionTables &parameterConditionTables();
const ConditionTables &costConditionTables();

struct ConditionKind {
    qint64 id = 0;
    QString name;
    QString valueType; // "LW" chosen from the kind's values, "P" typed
    bool numeric = false;
};

struct Condition {
    qint64 id = 0;
    qint64 kind = 0;
    QString kindName;
    QString valueType;
    qint64 value = 0; // the chosen value of an "LW" kind
    QString valueName;
    QString text;     // the typed value of a "P" kind
    QString op;
    int negated = 0;
    // What the list's value column shows.
    QString shownValue() const { return valueType.trimmed() == QLatin1String("LW") ? valueName : text; }
};

// The conditions of one owner and what may be chosen for them, without widgets.
// Every change goes to the server at once; a failed statement is shown and
// answers false.
class ConditionStore {
public:
    enum class Field { None, Kind, Operator, Value };

    ConditionStore(const ConditionTables &tables, qint64 documentType);

    const ConditionTables &tables() const { return m_tables; }
    void setOwner(qint64 owner) { m_owner = owner; }
    qint64 owner() const { return m_owner; }
    // Which kinds are offered: a condition on the kinds' table "A" with its values.
    void setKindFilter(const QString &condition, const QVariantList &values);

    QList<Condition> conditions() const;
    QList<ConditionKind> kinds() const;
    ConditionKind kind(qint64 id) const;
    // The values of an "LW" kind: id and name.
    QList<QPair<qint64, QString>> values(qint64 kind) const;

    // A new empty condition of the owner, written at once; its id, 0 on a failure.
    qint64 add();
    // Checks the row (its message shown, the field to go back to in *focus) and writes it.
    // An empty operator is stored as "="; an empty typed value only after the user's "Tak".
    bool save(const Condition &condition, Field *focus = nullptr);
    bool remove(qint64 id);

    // The check of save() alone: the first failing rule's message is shown.
    Field check(const Condition &condition) const;

private:
    ConditionTables m_tables;
    qint64 m_documentType;
    qint64 m_owner = 0;
    QString m_kindFilter;
    QVariantList m_kindFilterValues;
};

// The list of an owner's conditions edited in place (kind, operator, value or
// value from the kind's list, negation), with "Dodaj" (Ins), "Popraw" (F2) and
// "Usuń" (Del). While a row is open the owner's window is told, so it can lock
// what must wait.
class ConditionList : public QWidget {
    Q_OBJECT
public:
    ConditionList(ConditionStore &store, QWidget *parent = nullptr);

    ConditionStore &store() { return m_store; }
    QTableWidget *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    platform::ui::InPlaceEditor *editor() const { return m_editor; }
    const QList<Condition> &rows() const { return m_rows; }

    void reload();
    void addRow();
    void changeRow(int row);
    void deleteRow(int row);
    bool isEditing() const;
    // Ends an open row without writing; a row added for it is deleted.
    void cancelEdit();
    // Accepts an open row as Enter does; false when a check kept it open.
    bool acceptEdit();

signals:
    void editingChanged(bool editing);

private:
    void open(int row, const Condition &values, bool newRow);
    bool saveOpen(int row);
    void kindChosen();
    void updateButtons();

    ConditionStore &m_store;
    QTableWidget *m_table = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    platform::ui::InPlaceEditor *m_editor = nullptr;
    QList<Condition> m_rows;
    QList<ConditionKind> m_kinds;
    Condition m_open;
    bool m_switching = false;
    int m_sortColumn = -1; // the header the user sorted by, -1 = in the order written
    bool m_sortAscending = true;
};

} // namespace lusor1
