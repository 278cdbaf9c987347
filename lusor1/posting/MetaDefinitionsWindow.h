#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QString>
#include <QVariantList>

#include <memory>

class QMenu;
class QPushButton;
class QTabWidget;

namespace lusor1 {

class DocumentTypeTree;
class DocumentTypeTreeView;
class MetaList;

// What the meta-definitions window does with a source's meta layer, without widgets.
class MetaDefinitions {
public:
    enum Tab { ConditionKinds, AmountTypes, DescriptionTypes, ExtraActions, PostingParameters };

    explicit MetaDefinitions(qint64 source) : m_source(source) {}
    qint64 source() const { return m_source; }
    void select(qint64 type, const QString &postingKinds);
    qint64 selectedType() const { return m_type; }
    const QString &selectedPostingKinds() const { return m_postingKinds; }

    // "Odśwież metadefinicje": the server builds the source's types anew, then
    // attaches them to its schemas. False when a statement failed.
    bool rebuildTypes();
    bool attachTypesToSchemas();

    // Deletes after the checks and the question; true when the row went.
    bool removeConditionKind(qint64 id);
    bool removeAmountType(qint64 id);
    bool removeDescriptionType(qint64 id);
    bool removeDefinition(Tab tab, qint64 id);

    // "Kopiuj" and "Wklej" of extra actions and posting parameters; a new tab forgets the copy.
    void copy(qint64 id) { m_copied = id; }
    qint64 copied() const { return m_copied; }
    void forgetCopy() { m_copied = 0; }
    // The copied definition into the selected type; true when a copy was made.
    bool paste(Tab tab, qint64 currentId);

private:
    bool refuseWhenUsed(const QString &countSql, const QVariantList &ids, const QString &message);

    qint64 m_source;
    qint64 m_type = 0;
    QString m_postingKinds;
    qint64 m_copied = 0;
};

// The window "Lusor 2 - Metadefinicje".
class MetaDefinitionsWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    MetaDefinitionsWindow(MetaDefinitions &logic, Services services, QWidget *parent = nullptr);
    ~MetaDefinitionsWindow() override;

    MetaDefinitions &logic() { return m_logic; }
    DocumentTypeTreeView *treeView() const { return m_treeView; }
    QTabWidget *tabs() const { return m_tabs; }
    MetaList *list(int tab) const { return m_lists[tab]; }
    QPushButton *requestButtonOf(int tab, int request) const;
    QMenu *legendMenu();

    void request(int request) override;
    void copyClicked();
    void pasteClicked();
    void refreshClicked();
    void loadLists();

private:
    QWidget *buildTab(int tab);

    MetaDefinitions &m_logic;
    std::unique_ptr<DocumentTypeTree> m_tree;
    DocumentTypeTreeView *m_treeView = nullptr;
    QTabWidget *m_tabs = nullptr;
    MetaList *m_lists[5] = {};
    QPushButton *m_buttons[5][3] = {};
    QPushButton *m_legend = nullptr;
};

// The meta window of the source (0: the current one).
void MetaLusor(qint64 source);

} // namespace lusor1
