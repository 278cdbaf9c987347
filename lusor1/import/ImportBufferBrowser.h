#pragma once

#include "lusor1/source_docs/SourceMarking.h"

#include "platform/ui/BrowseWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// A node of the document-type tree and the condition it puts on the list.
struct BufferTypeNode {
    QString text;
    int level = 0;
    qint64 typeId = 0; // 0 for the root
    SqlCondition condition;
};

// The window "Dekretacja dokumentów" over the import buffer of the current
// source: the document-type tree, the buffered documents with their marks,
// the date, type, number and marked-only filters, loading from a file,
// deleting, and the posting run.
class ImportBufferBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    explicit ImportBufferBrowser(Services services, QWidget *parent = nullptr);
    ~ImportBufferBrowser() override;

    platform::ui::BrowseList *documentList() const { return m_list; }
    QTreeWidget *tree() const { return m_tree; }
    const QList<BufferTypeNode> &nodes() const { return m_nodes; }
    QCheckBox *markedOnlyBox() const { return m_markedOnly; }
    QCheckBox *setPostedBox() const { return m_setPosted; }
    QCheckBox *deletePostedBox() const { return m_deletePosted; }
    QCheckBox *numberSearchBox() const { return m_numberSearch; }
    QPushButton *loadButton() const { return m_load; }
    QComboBox *orderList() const { return m_order; }
    QLineEdit *locator() const { return m_locator; }
    QLabel *countField() const { return m_count; }
    // The assembled filter as the list got it.
    const SqlCondition &filter() const { return m_filter; }

    // The window's operations, as the user starts them.
    void chooseNode(int node);
    void setDateCondition(const SqlCondition &condition);
    void dateClicked();
    void markedOnlyToggled(bool on);
    void orderChosen(int position);
    void directionClicked();
    void numberSearchToggled(bool on);
    void countPerNode();
    void loadClicked();
    void deleteDocuments();
    void postClicked();
    void applyFilter();

    void request(int) override {}
    void closeClicked() override;

protected:
    void done(int result) override;

private:
    void readSource();
    void showPopup(const QPoint &position);
    void fillTree(bool withCounts);
    void mark(qint64 element);
    void unmark(qint64 element);
    QList<qint64> withMembers(qint64 element);
    int markCount();
    void showCounter();
    void applyOrder();

    qint64 m_source = 0;
    bool m_shared = true;
    bool m_posted = false;
    QString m_kind;
    QList<BufferTypeNode> m_nodes;
    int m_node = 0;
    SqlCondition m_dateCondition;
    SqlCondition m_markedCondition;
    SqlCondition m_filter;
    int m_dateFrom = 0;
    int m_dateTo = 0;
    bool m_descending = false;
    bool m_marksCleared = false;
    bool m_showingCounter = false;
    platform::ui::BrowseList *m_list = nullptr;
    QTreeWidget *m_tree = nullptr;
    QCheckBox *m_markedOnly = nullptr;
    QCheckBox *m_setPosted = nullptr;
    QCheckBox *m_deletePosted = nullptr;
    QCheckBox *m_numberSearch = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_direction = nullptr;
    QPushButton *m_dateButton = nullptr;
    QComboBox *m_order = nullptr;
    QLineEdit *m_locator = nullptr;
    QLabel *m_count = nullptr;
};

void BRW_IMPNAGDOK();

} // namespace lusor1
