#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "TransactionClaim.h"

#include "platform/ui/SqlBrowseModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace lusor1 {

class DocumentCheckRun;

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

// What the import-transaction browser reads, keeps and does, without widgets:
// the transactions, the chosen one, the lists of its documents and of a
// document's lines and VAT rows (the program's browse lists, read page by
// page, however many rows they hold), and the windows its buttons open.
class ImportHub {
public:
    explicit ImportHub(bool exportMode = false);
    ~ImportHub();
    ImportHub(const ImportHub &) = delete;
    ImportHub &operator=(const ImportHub &) = delete;
    bool exportMode() const { return m_exportMode; }

    // Who opens the windows the browser calls (tests record them).
    using Opener = std::function<int(const QString &procedure, const QStringList &arguments)>;
    static void setOpener(Opener opener);
    // Opens a window of this library by its exported name: its answer as a number, 0 when it has none, -1 when it is missing.
    static int open(const QString &procedure, const QStringList &arguments = {});

    // "Diagnostyka": the check run of the transaction, driven to its end by
    // `drive` (its progress window), then the message viewer. 2 when the
    // transaction has no document (told), 0 when its documents could not be read, else 1.
    static int checkDocuments(qint64 transaction, const std::function<void(DocumentCheckRun &)> &drive);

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

    // Deletes the transaction with every staged row in one unit of work, once
    // a unit of another run on it has ended; false (told) when it failed or
    // the transaction was gone. Tells what it deleted when documents went
    // meanwhile, measured from what stood when the user was asked (read at
    // the call when not given): those transferred into the ledger and those
    // deleted by another user.
    static bool deleteTransaction(qint64 transaction, std::optional<TransactionStanding> asked = std::nullopt);
    // Deletes one staged row: "QJ_NAG_DOK", "QJ_POZ_DOK" or "QJ_VAT". Failed
    // (told) when the database refused; Gone when another run had taken it
    // out first (moved it into the ledger or deleted it).
    enum class RowDeletion { Failed, Deleted, Gone };
    static RowDeletion deleteRow(const QString &table, qint64 id);

    // "14 wide" amounts: "-1 234,56"; counts with blanks between thousands.
    static QString amountText(const QVariant &value);
    static QString countText(const QVariant &value);
    static QString dateText(const QVariant &day);

    // The browser's state. reload() reads the transactions again with none
    // chosen; choose() takes the one at that place of the list (none when out
    // of range), its lists of master data, and GLO_ID_ZRODLA from its source.
    void reload();
    const QList<HubTransaction> &loaded() const { return m_transactions; }
    // The transactions read again, the one chosen kept where it is still
    // listed; false (and none chosen) when another user's work took the
    // chosen one meanwhile (moved it into the ledger or deleted it): the
    // user is told what became of it.
    bool reloadKeepingChoice();
    // Whether the transaction at that place of the list is still there; where
    // it went meanwhile the user is told what became of it.
    bool stillThere(int index) const;
    void choose(int index);
    const HubTransaction *current() const;
    int currentIndex() const { return m_current; }
    HubCards cards() const { return m_cards; }

    // The documents' order: 0 number (its numbers read as numbers: FV/2
    // before FV/10), 1 date, 2 description; texts regardless of letter case.
    void setSort(int sort, bool descending);
    int sort() const { return m_sort; }
    bool descending() const { return m_descending; }
    // That order as the documents list takes it.
    QString documentOrder() const;

    // A list's rows: the documents of the chosen transaction, the lines and
    // VAT rows of the document read last. Typed into in place outside the
    // export mode (updateCell), a row typed at the end (insertRows) kept
    // there until it is stored (insertRow) or dropped.
    platform::ui::SqlBrowseModel &list(HubList list) const { return *m_lists[int(list)]; }
    // The documents of the chosen transaction read again in the current order; how many there are.
    int readDocuments();
    // The lines and VAT rows of the document at that row listed, and what
    // the other tabs show of it (none there: all empty).
    struct DocumentView {
        QList<QStringList> properties, settlements, costs;
    };
    DocumentView readDocument(int row);
    // The stored id of a list's row; 0 outside it.
    qint64 idAt(HubList list, int row) const;
    // Where the row with that id stands in the list; -1 when it is not listed.
    int rowOf(HubList list, qint64 id);
    int rowCount(HubList list) const { return m_lists[int(list)]->rowCount(); }
    // A cell as the list shows it.
    QString textAt(HubList list, int row, int column) const;
    // Where typed text leads in the documents' order (the list's locate): the
    // first row whose sorted column starts with it, letter case aside, else
    // where it would stand; -1 when none is listed.
    int locate(const QString &text);

    // What a new row of the list hangs on: the chosen transaction for a
    // document, the document at that row for a line or a VAT row; 0 when none.
    qint64 parentOf(HubList list, int documentRow) const;
    // A typed row with nothing in the columns that are stored.
    static bool isBlank(HubList list, const QStringList &texts);
    // Stores the text typed into a cell of a listed row.
    bool updateCellAt(HubList list, int row, int column, const QString &text);
    // "Usuń" of a list: asks its question, then deletes the row; true when it
    // went, also where another user's work had taken it first (told so).
    bool deleteRowAt(HubList list, int row);
    // "Usuń transakcję": true when the user confirms deleting the chosen one.
    bool confirmDeleteTransaction() const;

    // "Dodaj transakcję": the wizard in that mode, then the window its result asks for.
    static void addTransaction(bool simplified);
    // "Importuj": the transfer of the chosen transaction; true when it answered 1 (the lists are read again).
    bool transfer() const;
    // "Kartoteki": 0 contractors, 1 employees, 2 assets, when the chosen transaction offers that list.
    void openCards(int which) const;
    void openVatSchema() const;
    static void openHistory();
    void exportToZirm() const;

    // The sort and the splitter positions the function library keeps for the
    // window: loaded (the sort taken over) when it opens, kept when it closes.
    struct Layout {
        int vertical = 0;
        int horizontal = 0;
    };
    Layout loadLayout(int width, int height);
    void keepLayout(const Layout &layout) const;

private:
    QString goneRowText(HubList list, int row) const;
    // The text as the column stores it; false (told why) when it does not fit.
    static bool columnValue(const HubColumn &column, const QString &text, QVariant *value);

    bool m_exportMode;
    QList<HubTransaction> m_transactions;
    int m_current = -1;
    HubCards m_cards;
    int m_sort = 0;
    bool m_descending = false;
    std::unique_ptr<platform::ui::SqlBrowseModel> m_lists[3];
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
    // Checks the next document; false once there is none left or the run was stopped.
    bool step();
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }
    // The summary row, judged on the findings so far.
    void finish();

private:
    qint64 m_transaction;
    QList<QPair<qint64, QString>> m_documents;
    int m_done = 0;
    QString m_current;
    bool m_stopped = false;
};

} // namespace lusor1
