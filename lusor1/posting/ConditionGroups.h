#pragma once

#include <QList>
#include <QString>

namespace lusor1 {

struct ConditionGroup {
    qint64 id = 0;
    QString name;
    int nr = 0;
};

// The named condition groups of one owner (a posting definition, a cost-centre
// schema), in NR order. Failed statements are shown and answer false or 0.
class ConditionGroups {
public:
    ConditionGroups(QString table, QString ownerColumn) : m_table(std::move(table)), m_ownerColumn(std::move(ownerColumn)) {}

    // Throws SqlError.
    QList<ConditionGroup> list(qint64 owner) const;
    // A group after the last one; its id.
    qint64 add(qint64 owner, const QString &name) const;
    // Refuses the owner's last group ("Musi istnieć chociaż jedna grupa warunków!");
    // the group's conditions go with it.
    bool remove(qint64 owner, qint64 group) const;
    // Swaps NR with the neighbouring group; false when there is none on that side.
    bool move(qint64 owner, qint64 group, bool left) const;

private:
    QString m_table;
    QString m_ownerColumn;
};

} // namespace lusor1
