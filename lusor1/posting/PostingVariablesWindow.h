#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QList>
#include <QString>

class QTreeWidget;

namespace lusor1 {

class MetaList;

// A line of the group tree: "Wszystkie zmienne" (code "0", level 0) or a group.
struct VariableGroupEntry {
    QString text;
    QString code;
    int level = 0;
    int icon = 1; // 2 for the user's own group "UZY"
};

// The variables of one data source by group, without widgets.
class PostingVariables {
public:
    explicit PostingVariables(qint64 source) : m_source(source) {}
    qint64 source() const { return m_source; }

    // The root line, then the source's groups in KOD_TREE order; false when the statement failed.
    bool readGroups(QList<VariableGroupEntry> *entries);
    // "Odśwież definicje": the server initialises the source's variables anew.
    bool refreshDefinitions();
    // The document-type buttons on a line of the group tree (vessa 1 add, 2 change, 3 delete).
    // True when the tree edit ran to its end.
    bool editDocumentType(int request, const VariableGroupEntry &entry);

private:
    qint64 m_source;
};

// The window "Lusor 2 - Definicje zmiennych".
class PostingVariablesWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    PostingVariablesWindow(PostingVariables &logic, bool viewOnly, Services services, QWidget *parent = nullptr);
    ~PostingVariablesWindow() override;

    QTreeWidget *groupTree() const { return m_groups; }
    MetaList *variableList() const { return m_list; }
    void request(int request) override;
    void closeClicked() override;
    void selectGroup(const QString &code);
    void refreshClicked();
    void documentType(int request);

private:
    void fillGroups();
    void reload();

    PostingVariables &m_logic;
    bool m_viewOnly;
    QList<VariableGroupEntry> m_entries;
    QString m_group = QStringLiteral("0");
    QTreeWidget *m_groups = nullptr;
    MetaList *m_list = nullptr;
};

// The variables window of the source (0: the current one).
void MetaZmienne(qint64 source);

} // namespace lusor1
