#pragma once

#include "ConditionGroups.h"

#include <QList>
#include <QWidget>

#include <functional>

class QTabBar;

namespace lusor1 {

class ConditionList;

// The tab bar of an owner's condition groups with its buttons to move, add
// and delete a group; the condition list below it shows the current group.
// Every form with condition groups stands on it.
class ConditionGroupTabs : public QWidget {
    Q_OBJECT
public:
    // The group operations of the owner's editor.
    struct Owner {
        std::function<QList<ConditionGroup>()> groups;
        std::function<qint64()> currentGroup;
        std::function<void(qint64)> setCurrentGroup;
        std::function<bool(const QString &)> addGroup;
        std::function<bool(qint64)> deleteGroup;
        std::function<bool(qint64, bool)> moveGroup;
    };
    template<typename Editor> static Owner ownerOf(Editor &editor)
    {
        return {[&editor] { return editor.groups(); },
                [&editor] { return editor.currentGroup(); },
                [&editor](qint64 group) { editor.setCurrentGroup(group); },
                [&editor](const QString &name) { return editor.addGroup(name); },
                [&editor](qint64 group) { return editor.deleteGroup(group); },
                [&editor](qint64 group, bool left) { return editor.moveGroup(group, left); }};
    }

    enum Action { MoveLeft, MoveRight, Add, Delete };
    struct Button {
        Action action;
        QString text;
        QString tip;
    };

    // The buttons in the order given, right of the tabs.
    ConditionGroupTabs(Owner owner, ConditionList *list, const QList<Button> &buttons, QWidget *parent = nullptr);

    QTabBar *tabs() const { return m_tabs; }
    // Runs before every change of the groups (a form takes its typed fields).
    void setBeforeChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }

    // Tabs anew from the database; select (or else the editor's current group)
    // becomes current, or the first when it is gone.
    void reload(qint64 select = 0);
    // Asks for the name (NazwaGrupy_Upd) and adds the group after the last.
    void addGroup();
    // The neighbour on the left (the right one for the first) becomes current.
    void deleteGroup();
    void moveGroup(bool left);

private:
    qint64 currentId() const;

    Owner m_owner;
    ConditionList *m_list;
    QTabBar *m_tabs;
    QList<qint64> m_ids;
    std::function<void()> m_beforeChange;
    bool m_loading = false;
};

} // namespace lusor1
