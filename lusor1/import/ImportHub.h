#pragma once

#include "platform/ui/Window.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QTreeWidget;

namespace lusor1 {

struct HubTransaction {
    qint64 id = 0;
    QString text;  // "05-03-2010 14:30 name"
    QString stamp; // the date-and-time text handed to the transfer
    QString name;
    qint64 source = 0;
    int context = 0;
};

// Which lists of staged master data a transaction's context offers.
struct HubCards {
    bool contractors = false;
    bool employees = false;
    bool assets = false;
};

// The lists of a staged document that are edited in place.
enum class HubList { Documents, Lines, Vat };

// A list column as it is stored: none for the columns not edited in place.
struct HubColumn {
    enum Kind { Fixed, Text, Day, Amount };
    const char *name;
    Kind kind;
    int length; // texts
};

// What the import-transaction browser reads and does, without widgets.
class ImportHub {
public:
    explicit ImportHub(bool exportMode = false) : m_exportMode(exportMode) {}
    bool exportMode() const { return m_exportMode; }

    // The firm's transactions by date and time; import mode leaves out the
    // exported ones (contexts 100 and 101), export mode lists only those.
    QList<HubTransaction> transactions() const;
    static QString iconOf(int context);
    static HubCards cardsOf(int context);
    static bool vatSchemaEnabled(int context) { return context == 20; }
    static QString sourceName(qint64 source);

    // The duplicate shared-database sources of the firm, one warning each.
    static QStringList duplicateSourceWarnings();
    // A data source of kind 1 on the shared database with unposted documents.
    static bool simplifiedAddEnabled();

    // The documents of a transaction: id, then the list's columns.
    // sort: 0 number, 1 date, 2 description.
    static QList<QStringList> documents(qint64 transaction, QList<qint64> *ids, int sort = 0, bool descending = false);
    static QList<QStringList> lines(qint64 document, QList<qint64> *ids);
    static QList<QStringList> vatRows(qint64 document, QList<qint64> *ids);
    static QList<QStringList> settlements(qint64 document);
    static QList<QStringList> costSplits(qint64 document);
    // Four rows of label, value, label, value.
    static QList<QStringList> properties(qint64 document, int context);
    static QList<QStringList> summary(qint64 transaction);

    static const QList<HubColumn> &columnsOf(HubList list);
    // Stores an edited cell of a list's row; false (told why) when the text does not fit the column.
    static bool updateCell(HubList list, qint64 id, int column, const QString &text);
    // Stores a row typed into a list under its parent (the transaction for a
    // document, the document for a line or a VAT row); texts by the list's
    // columns, blanks left unset. The new id; 0 (told why) when a text does not fit.
    static qint64 insertRow(HubList list, qint64 parent, const QStringList &texts);

    // Deletes the transaction with every staged row in one unit of work; false (told) when it failed.
    static bool deleteTransaction(qint64 transaction);
    // Deletes one staged row: "QJ_NAG_DOK", "QJ_POZ_DOK" or "QJ_VAT"; false (told) when it failed.
    static bool deleteRow(const QString &table, qint64 id);

    // "14 wide" amounts: "-1 234,56"; counts with blanks between thousands.
    static QString amountText(const QVariant &value);
    static QString countText(const QVariant &value);
    static QString dateText(const QVariant &day);

private:
    // The text as the column stores it; false (told why) when it does not fit.
    static bool columnValue(const HubColumn &column, const QString &text, QVariant *value);

    bool m_exportMode;
};

// The check of a transaction's documents on the server, one document per
// step; the findings are the user's "LUSOR" messages, ended by a summary row.
class DocumentCheckRun {
public:
    explicit DocumentCheckRun(qint64 transaction);
    // The documents to check; false (the stop box told why) when they could not be read.
    bool start();
    int total() const { return int(m_documents.size()); }
    int done() const { return m_done; }
    int percent() const { return total() == 0 ? 100 : (m_done * 100 + total() / 2) / total(); }
    QString currentNumber() const { return m_current; }
    // Checks the next document; false once there is none left.
    bool step();
    // The summary row, judged on the findings so far.
    void finish();

private:
    qint64 m_transaction;
    QList<QPair<qint64, QString>> m_documents;
    int m_done = 0;
    QString m_current;
};

// The progress window "Diagnostyka dokumentów".
class DocumentCheckWindow : public QDialog {
    Q_OBJECT
public:
    explicit DocumentCheckWindow(DocumentCheckRun &run, QWidget *parent = nullptr);
    void runToEnd();
    void tick();
    bool askToStop();
    bool stopped() const { return m_stopped; }

protected:
    void reject() override;

private:
    DocumentCheckRun &m_run;
    QLabel *m_count = nullptr;
    QLabel *m_number = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_timer = nullptr;
    bool m_stopped = false;
};

// "Diagnostyka": 2 when the transaction has no document, else 1; then the message viewer.
int checkTransactionDocuments(qint64 transaction);

// The window "Import dokumentów" (or "Eksport dokumentów").
class ImportHubWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ImportHubWindow(bool exportMode, Services services, QWidget *parent = nullptr);
    ~ImportHubWindow() override;
    static ImportHubWindow *openWindow() { return s_open; }

    ImportHub &hub() { return m_hub; }
    QTreeWidget *transactionList() const { return m_tree; }
    QTableWidget *documentList() const { return m_documents; }
    QTableWidget *lineList() const { return m_lines; }
    QTableWidget *vatList() const { return m_vat; }
    QTableWidget *propertyGrid() const { return m_properties; }
    QTableWidget *summaryGrid() const { return m_summary; }
    QTabWidget *tabs() const { return m_tabs; }
    QLabel *sourceLabel() const { return m_source; }
    QPushButton *button(const QString &text) const;
    const HubTransaction *currentTransaction() const;
    HubCards cards() const { return m_cards; }

    void reload();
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
    QTableWidget *pendingList() const { return m_pendingList; }
    void checkClicked();
    void transferClicked();
    // "Kartoteki": 0 contractors, 1 employees, 2 assets.
    void openCards(int which);
    void vatSchemaClicked();
    void historyClicked();
    void zirmClicked();

    // Who opens the windows the browser calls (tests record them).
    using Opener = std::function<int(const QString &procedure, const QStringList &arguments)>;
    static void setOpener(Opener opener);

    // The list that had the focus last: its selection bar dark and its own "Usuń" shown.
    void focusList(QTableWidget *list);
    // The tabs below the documents list with their splitter ("Ukryj/pokaż podgląd", "Podgląd pól").
    void setPreviewShown(bool shown);
    QAction *previewAction() const { return m_previewAction; }
    // What is asked before the window maximises (1 lay out again, 2 drop, else maximise).
    void setMaximiseQuestion(std::function<int()> question) { m_maximiseQuestion = std::move(question); }
    QSplitter *verticalSplitter() const { return m_vertical; }
    QSplitter *horizontalSplitter() const { return m_horizontal; }
    void cellEdited(QTableWidgetItem *item);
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
    QTableWidget *tableOf(HubList list) const;
    HubList listOf(const QTableWidget *table) const;
    QList<qint64> &idsOf(HubList list);
    // Reads the list of a stored row again and puts its bar on the row with that id.
    void showStoredRow(HubList list, qint64 id);
    void restoreState();
    void fillTable(QTableWidget *table, const QList<QStringList> &rows);
    void updateButtons();

    static ImportHubWindow *s_open;
    ImportHub m_hub;
    QList<HubTransaction> m_transactions;
    QList<qint64> m_documentIds;
    QList<qint64> m_lineIds;
    QList<qint64> m_vatIds;
    HubCards m_cards;
    bool m_warned = false;
    bool m_filling = false;
    QTableWidget *m_focusList = nullptr;
    bool m_descending = false;
    QComboBox *m_sort = nullptr;
    QSplitter *m_vertical = nullptr;
    QSplitter *m_horizontal = nullptr;
    QToolButton *m_direction = nullptr;
    QLineEdit *m_locator = nullptr;
    QCheckBox *m_preview = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_source = nullptr;
    QTableWidget *m_documents = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_lines = nullptr;
    QTableWidget *m_vat = nullptr;
    QTableWidget *m_properties = nullptr;
    QTableWidget *m_settlements = nullptr;
    QTableWidget *m_summary = nullptr;
    QTableWidget *m_costs = nullptr;
    QList<QPushButton *> m_buttons;
    QPushButton *m_deleteButtons[3] = {};
    QAction *m_previewAction = nullptr;
    QTableWidget *m_pendingList = nullptr;
    int m_pendingRow = -1;
    qint64 m_pendingParent = 0;
    bool m_committing = false;
    int m_storedHsplit = 0; // kept while the preview is hidden
    std::function<int()> m_maximiseQuestion;
};

// The exported browser: mode "1" opens the export mode.
void IMPORT_DOK(const QString &mode);

} // namespace lusor1
