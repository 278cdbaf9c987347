#pragma once

#include "ImportHub.h"

#include "platform/ui/Window.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// "Diagnostyka": 2 when the transaction has no document, else 1 after the
// check run in its progress window; then the message viewer.
int checkTransactionDocuments(qint64 transaction);

// The window "Import dokumentów" (or "Eksport dokumentów"): the hub's lists
// and buttons; what they read and do is the hub's. The documents, lines and
// VAT rows are browse lists: typed text locates in the documents' order, a
// new order keeps the document the bar is on, and a cell is typed into in
// place (F2 or a double click), a new row at the end of a list (Ins).
class ImportHubWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ImportHubWindow(bool exportMode, Services services, QWidget *parent = nullptr);
    ~ImportHubWindow() override;
    static ImportHubWindow *openWindow() { return s_open; }

    ImportHub &hub() { return m_hub; }
    QTreeWidget *transactionList() const { return m_tree; }
    platform::ui::BrowseList *documentList() const { return m_documents; }
    platform::ui::BrowseList *lineList() const { return m_lines; }
    platform::ui::BrowseList *vatList() const { return m_vat; }
    platform::ui::BrowseList *listOf(HubList list) const;
    QTableWidget *propertyGrid() const { return m_properties; }
    QTableWidget *summaryGrid() const { return m_summary; }
    QTabWidget *tabs() const { return m_tabs; }
    QLabel *sourceLabel() const { return m_source; }
    QPushButton *button(const QString &text) const;
    const HubTransaction *currentTransaction() const { return m_hub.current(); }

    void reload();
    // The transactions read again, the chosen one kept; one another user's
    // work took meanwhile is told and leaves the list (also as the window
    // becomes active again).
    void refreshTransactions();
    void selectTransaction(int index);
    void selectDocument(int row);
    void refreshSummary();
    void addTransaction(bool simplified);
    void deleteTransactionClicked();
    // "Usuń" of a list: its current stored row, after the question.
    void deleteRowClicked(HubList list);
    QPushButton *deleteButton(HubList list) const { return m_deleteButtons[int(list)]; }
    // Ins on a list: a blank row at its end, typed in place and stored once the
    // user leaves it or presses Enter; Esc drops it.
    void insertRowClicked(HubList list);
    // Stores the typed row; false while it does not fit (it stays to be corrected).
    bool commitPendingRow();
    void cancelPendingRow();
    platform::ui::BrowseList *pendingList() const { return m_pendingList; }
    void checkClicked();
    void transferClicked();
    // "Kartoteki": 0 contractors, 1 employees, 2 assets.
    void openCards(int which) { m_hub.openCards(which); }

    // The list that had the focus last: its selection bar dark and its own "Usuń" shown.
    void focusList(platform::ui::BrowseList *list);
    // The tabs below the documents list with their splitter ("Ukryj/pokaż podgląd", "Podgląd pól").
    void setPreviewShown(bool shown);
    QAction *previewAction() const { return m_previewAction; }
    // What is asked before the window maximises (1 lay out again, 2 drop, else maximise).
    void setMaximiseQuestion(std::function<int()> question) { m_maximiseQuestion = std::move(question); }
    QSplitter *verticalSplitter() const { return m_vertical; }
    QSplitter *horizontalSplitter() const { return m_horizontal; }
    QComboBox *sortList() const { return m_sort; }
    void setDescending(bool descending);
    void resort();
    // Positions the documents list on the first row whose sorted column starts with the text.
    void locate(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    HubList kindOf(const platform::ui::BrowseList *list) const;
    // The tree of transactions as the hub has them, none of them chosen anew.
    void showTransactions();
    // The documents of the chosen transaction shown again.
    void showDocuments();
    // Reads the list of a stored row again and puts its bar on the row with that id.
    void showStoredRow(HubList list, qint64 id);
    // A row typed into the list is stored (or dropped when it does not fit) before the list is read again.
    void settlePendingRow(platform::ui::BrowseList *list);
    // The bar moved off the typed row: it is stored, and the bar goes where the user moved it.
    void leftPendingRow(const QModelIndex &current);
    void restoreState();
    void showDirection();
    void fillTable(QTableWidget *table, const QList<QStringList> &rows);
    void updateButtons();

    static ImportHubWindow *s_open;
    ImportHub m_hub;
    bool m_warned = false;
    platform::ui::BrowseList *m_focusList = nullptr;
    QComboBox *m_sort = nullptr;
    QSplitter *m_vertical = nullptr;
    QSplitter *m_horizontal = nullptr;
    QToolButton *m_direction = nullptr;
    QLineEdit *m_locator = nullptr;
    QCheckBox *m_preview = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_source = nullptr;
    platform::ui::BrowseList *m_documents = nullptr;
    QTabWidget *m_tabs = nullptr;
    platform::ui::BrowseList *m_lines = nullptr;
    platform::ui::BrowseList *m_vat = nullptr;
    QTableWidget *m_properties = nullptr;
    QTableWidget *m_settlements = nullptr;
    QTableWidget *m_summary = nullptr;
    QTableWidget *m_costs = nullptr;
    QList<QPushButton *> m_buttons;
    QPushButton *m_deleteButtons[3] = {};
    QAction *m_previewAction = nullptr;
    platform::ui::BrowseList *m_pendingList = nullptr;
    qint64 m_pendingParent = 0;
    qint64 m_shownDocument = 0; // the document whose lines and VAT rows are listed
    bool m_committing = false;
    bool m_reading = false; // the documents list read again: its bar's moves are not the user's
    int m_storedHsplit = 0; // kept while the preview is hidden
    std::function<int()> m_maximiseQuestion;
};

// The exported browser: mode "1" opens the export mode.
void IMPORT_DOK(const QString &mode);

} // namespace lusor1
