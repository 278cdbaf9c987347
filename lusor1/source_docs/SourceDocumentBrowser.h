#pragma once

#include "SourceMarking.h"

#include "platform/ui/BrowseWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// What one document window declares; the frame does the rest.
struct SourceBrowserSetup {
    SourceBrowserSetup() = default;
    // The list's identity: the browser id, procedure name, title, heading, table and mark id.
    SourceBrowserSetup(int browser, QString procedureName, QString title, QString heading, QString from, QString idField)
        : browser(browser), procedureName(std::move(procedureName)), title(std::move(title)), heading(std::move(heading)),
          from(std::move(from)), idField(std::move(idField))
    {
    }

    int browser = 0;           // the id it marks under (GLO_ID_BROWSERA)
    QString procedureName;
    QString title;
    QString heading;
    QString from;              // "DOKUMENT_HANDLOWY A"
    QString idField;           // the mark id
    QList<platform::ui::BrowseColumn> columns;
    QString condition;         // the list's own condition (the firm)
    // the sort drop list; the document lists all sort so
    QStringList sortCaptions{QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Kontrahenta"), QStringLiteral("Kwota")};
    QStringList sortOrders;    // ORDER text of each position
    QList<int> sortColumns;    // declared column shown bold for each position
    QString dateColumn;        // "A.DATA"
    int postedColumn = -1;     // declared column of DOK_ZAKSIEGOWANY; -1: no colouring
    bool dateLocatesToday = false; // the date order starts at today's documents
    bool tree = true;
    bool extraFilter = true;
    bool markedOnly = true;
};

// The frame of the source-document windows: the marked list with its popup
// and keys, the counter and the marked-only switch, the sort drop list with
// its locator, the date button, the extra filter, the document-kind tree and
// the assembly of the list's condition. Every part of the condition carries
// its own bound values.
class SourceDocumentBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    SourceDocumentBrowser(SourceBrowserSetup setup, Services services, QWidget *parent = nullptr);

    // Builds the tree and the list and installs the opening condition; call once after construction.
    void open();

    platform::ui::BrowseList *documentList() const { return m_list; }
    QTreeWidget *tree() const { return m_tree; }
    QComboBox *sortList() const { return m_sort; }
    QLineEdit *locator() const { return m_locator; }
    QCheckBox *markedOnlyBox() const { return m_markedOnly; }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *filterButton() const { return m_filterButton; }
    QPushButton *chooseButtonWidget() const { return m_choose; }
    const QList<TreeNode> &treeNodes() const { return m_nodes; }
    SourceMarks &marks() { return m_marks; }
    bool selecting() const { return m_selecting; }

    // The parts of the condition and what the list was given.
    SqlCondition treeCondition() const { return m_treeCondition; }
    SqlCondition extraCondition() const { return m_extraCondition; }
    SqlCondition dateCondition() const { return m_dateCondition; }
    SqlCondition markedCondition() const { return m_markedCondition; }
    SqlCondition assembledCondition() const { return m_assembled; }

    // The window's operations, as the user starts them.
    void ZaznaczWszystko();
    void OdznaczWszystko();
    void OdwrocZaznaczone();
    void WarunekZaznaczonych();
    void WarunekDat();
    void WarunekWezla();
    void UstawSortowanie();
    void UstawFiltr();
    void chooseNode(int node);
    void dateClicked();
    void filterClicked();
    // The extra condition as the filter dialog confirmed it.
    void setExtraCondition(const SqlCondition &condition);

    void request(int) override {}
    void choose() override;
    void closeClicked() override;

protected:
    // The document-kind tree; failed: the query failed and only the fixed nodes are there.
    virtual QList<TreeNode> BudujDrzewo(bool *failed);
    virtual SqlCondition nodeConditionOf(int node) const;
    // The firm's document types for the tree; a failed query shows its text and answers no rows.
    static QList<QVariantList> readTypes(const QString &sql, bool *failed);
    // The window's extra filter dialog; confirmed tells whether it was confirmed.
    virtual SqlCondition runExtraFilter(bool *confirmed);
    // Parts that only some windows have (warehouse, report kind), joined after the extra condition.
    virtual SqlCondition ownCondition() const { return {}; }
    // A place for the window's own controls above the list.
    QHBoxLayout *toolRow() const { return m_toolRow; }
    const SourceBrowserSetup &setup() const { return m_setup; }
    void showEvent(QShowEvent *event) override;

private:
    void buildWidgets();
    void fillTree();
    void showCounter();
    // Tells the user about marks the server did not take.
    void reportRefused();
    void showPopup(const QPoint &position);

    SourceBrowserSetup m_setup;
    SourceMarks m_marks;
    bool m_selecting = false;
    platform::ui::BrowseList *m_list = nullptr;
    QTreeWidget *m_tree = nullptr;
    QComboBox *m_sort = nullptr;
    QLineEdit *m_locator = nullptr;
    QPushButton *m_dateButton = nullptr;
    QPushButton *m_filterButton = nullptr;
    QCheckBox *m_markedOnly = nullptr;
    QPushButton *m_choose = nullptr;
    QHBoxLayout *m_toolRow = nullptr;
    QList<TreeNode> m_nodes;
    bool m_treeBuilt = false;
    bool m_opened = false;
    int m_sortPosition = 1;
    SqlCondition m_treeCondition;
    SqlCondition m_extraCondition;
    SqlCondition m_dateCondition;
    SqlCondition m_markedCondition;
    SqlCondition m_assembled;
};

// Runs a document window as the quick-posting window opens it: the request
// is taken over, the answer goes to GLOBALRESPONSE.
void runSourceBrowser(SourceDocumentBrowser &window);
// Whether there is a database to open a window on.
bool hasDatabase();

// The exported procedure of a document window.
template <typename Browser, typename Services>
void openSourceBrowser(Services services)
{
    if (!hasDatabase())
        return;
    Browser window(std::move(services));
    runSourceBrowser(window);
}

} // namespace lusor1
