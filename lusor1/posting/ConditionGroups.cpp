/*
 * Keeps numbered groups in whatever table and owner column the object was built with: these names
 * are put into the SQL text, since a parameter cannot stand for them, while values are bound. The
 * position of a group is its NR; add() takes the next number, move() exchanges two numbers, and
 * list() supplies the order that move() relies on.
 */
#include "ConditionGroups.h"

#include "lusor1/common/WindowServices.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

using platform::sql::Transaction;
using platform::ui::sqlGuard;

QList<ConditionGroup> ConditionGroups::list(qint64 owner) const
{
    QList<ConditionGroup> result;
    // The id breaks ties between equal NR, so the order stays the same from one read to the next;
    // null names and numbers come back as empty and 0.
    for (const auto &r : db().select(QStringLiteral("SELECT ID_GRUPY, COALESCE(NAZWA, ''), COALESCE(NR, 0) FROM %1 WHERE %2 = ? ORDER BY NR, ID_GRUPY")
                                         .arg(m_table, m_ownerColumn),
                                     {owner})
                              .rows)
        result << ConditionGroup{r[0].toLongLong(), r[1].toString(), r[2].toInt()};
    return result;
}

qint64 ConditionGroups::add(qint64 owner, const QString &name) const
{
    qint64 id = 0;
    sqlGuard([&] {
        Transaction t(db());
        // Numbers 1, 2, 5 give 6, and an owner without groups gets 1; gaps are not filled.
        const qint64 nr = db().scalar(QStringLiteral("SELECT COALESCE(MAX(NR), 0) + 1 FROM %1 WHERE %2 = ?").arg(m_table, m_ownerColumn), {owner})
                              .toLongLong();
        id = db().insertReturningId(QStringLiteral("INSERT INTO %1 (%2, NAZWA, NR) VALUES (?, ?, ?) RETURNING ID_GRUPY").arg(m_table, m_ownerColumn),
                                    {owner, name.left(49), nr});
        t.commit();
    });
    return id;
}

// Counting first keeps at least one group per owner, and the owner in the DELETE stops an id of
// another owner's group from matching.
bool ConditionGroups::remove(qint64 owner, qint64 group) const
{
    return sqlGuard([&] {
        const qint64 count = db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(m_table, m_ownerColumn), {owner}).toLongLong();
        if (count <= 1) {
            platform::ui::information(QStringLiteral("Musi istnieć chociaż jedna grupa warunków!"));
            return false;
        }
        // The group's conditions go with it: a condition without its group would never be tested again.
        db().exec(QStringLiteral("DELETE FROM %1 WHERE ID_GRUPY = ? AND %2 = ?").arg(m_table, m_ownerColumn), {group, owner});
        return true;
    });
}

bool ConditionGroups::move(qint64 owner, qint64 group, bool left) const
{
    return sqlGuard([&] {
        const QList<ConditionGroup> all = list(owner);
        qsizetype at = -1;
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].id == group)
                at = i;
        // For the order 11, 12, 15 and group 12 (at = 1), left gives 0 and right gives 2; moving
        // 11 left gives -1 and ends before anything is written.
        const qsizetype other = left ? at - 1 : at + 1;
        if (at < 0 || other < 0 || other >= all.size())
            return false;
        Transaction t(db());
        // The group takes otherNr and the neighbour ownNr. With 2 and 3 they simply swap; with 3
        // and 3 a move left gives the group 2 and leaves the neighbour 3.
        int ownNr = all[at].nr;
        int otherNr = all[other].nr;
        // Equal numbers (rows written elsewhere) must still change places.
        if (ownNr == otherNr)
            left ? --otherNr : ++otherNr;
        db().exec(QStringLiteral("UPDATE %1 SET NR = ? WHERE ID_GRUPY = ?").arg(m_table), {otherNr, group});
        db().exec(QStringLiteral("UPDATE %1 SET NR = ? WHERE ID_GRUPY = ?").arg(m_table), {ownNr, all[other].id});
        t.commit();
        return true;
    });
}

} // namespace lusor1
