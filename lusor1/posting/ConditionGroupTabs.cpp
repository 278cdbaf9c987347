/*
 * Shows the owner's condition groups as tabs and keeps three things in step: the tab bar, the ids
 * in m_ids (same positions as the tabs) and the owner's current group. Picking a tab sets the
 * owner's group and then reloads the condition list, which reads by it. Adding, deleting and
 * moving first run the hook, then the owner's operation, and rebuild the tabs through reload()
 * only if it succeeded.
 */
#include "ConditionGroupTabs.h"

#include "ConditionEditor.h"
#include "GroupNameForm.h"

#include "product/vessa/Vessa.h"

#include "platform/ui/SqlGuard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>

namespace lusor1 {

ConditionGroupTabs::ConditionGroupTabs(Owner owner, ConditionList *list, const QList<Button> &buttons, QWidget *parent)
    : QWidget(parent), m_owner(std::move(owner)), m_list(list), m_tabs(new QTabBar(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_tabs->setExpanding(false);
    row->addWidget(m_tabs, 1);
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.text, this);
        button->setToolTip(b.tip);
        row->addWidget(button);
        // The action is captured by value because b refers to an element of the caller's list,
        // which may be gone when the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, action = b.action] {
            switch (action) {
            case MoveLeft:
                moveGroup(true);
                break;
            case MoveRight:
                moveGroup(false);
                break;
            case Add:
                addGroup();
                break;
            case Delete:
                deleteGroup();
                break;
            }
        });
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_loading || index < 0 || index >= m_ids.size())
            return;
        // An open row belongs to the group being left, so it is ended before the owner switches to
        // the new one.
        m_list->cancelEdit();
        m_owner.setCurrentGroup(m_ids[index]);
        m_list->reload();
    });
}

void ConditionGroupTabs::reload(qint64 select)
{
    // Removing and adding tabs emits currentChanged while m_ids is half built; the flag keeps the
    // handler from acting on it.
    m_loading = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_ids.clear();
    QList<ConditionGroup> all;
    platform::ui::sqlGuard([&] { all = m_owner.groups(); });
    int current = 0;
    const qint64 wanted = select ? select : m_owner.currentGroup();
    for (const ConditionGroup &g : all) {
        // With ids 11, 12, 15 and 15 wanted, current becomes 2; an id that is not found leaves 0,
        // the first tab.
        if (g.id == wanted)
            current = int(m_ids.size());
        m_ids << g.id;
        m_tabs->addTab(g.name);
    }
    m_loading = false;
    if (m_ids.isEmpty()) {
        m_owner.setCurrentGroup(0);
    } else {
        // When current is 0 the bar already stands there and emits nothing, so the owner's group
        // is set explicitly below.
        m_tabs->setCurrentIndex(current);
        m_owner.setCurrentGroup(m_ids[current]);
    }
    m_list->reload();
}

qint64 ConditionGroupTabs::currentId() const
{
    const int index = m_tabs->currentIndex();
    return index >= 0 && index < m_ids.size() ? m_ids[index] : 0;
}

void ConditionGroupTabs::addGroup()
{
    if (m_beforeChange)
        m_beforeChange();
    const QString name = NazwaGrupy_Upd();
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        return;
    // The response is a shared global; it is cleared once read so that it is not taken for the
    // answer of a later window.
    vessa::GLOBALRESPONSE = 0;
    if (m_owner.addGroup(name))
        reload(m_owner.currentGroup());
}

void ConditionGroupTabs::deleteGroup()
{
    if (m_beforeChange)
        m_beforeChange();
    const qint64 group = currentId();
    if (!group)
        return;
    const int index = m_tabs->currentIndex();
    if (m_owner.deleteGroup(group)) {
        // m_ids still holds the deleted group here. With 11, 12, 15, deleting 11 gives position 1
        // (12), and deleting 15 also gives position 1 (12).
        m_owner.setCurrentGroup(m_ids.value(index == 0 ? 1 : index - 1));
        reload();
    }
}

void ConditionGroupTabs::moveGroup(bool left)
{
    if (m_beforeChange)
        m_beforeChange();
    const qint64 group = currentId();
    if (group && m_owner.moveGroup(group, left))
        reload(group);
}

} // namespace lusor1
