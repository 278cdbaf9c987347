/*
 * Builds and runs the window where document transactions are imported or, in export mode, looked
 * through. The hub object m_hub holds the data; the window turns clicks, keys and moves of the bar
 * into calls on it and then redraws. Control runs downwards: a choice in the tree reaches
 * selectTransaction, which reads the documents, and selectDocument then fills the panes below. A
 * row being typed is held as m_pendingList and must be stored or dropped before its list is read
 * again. Two flags, m_reading and m_committing, mute the bar's signals while the code itself moves
 * rows, so each such block selects its document explicitly afterwards.
 */
#include "ImportHubWindow.h"

#include "RunProgressWindow.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

// The check runs inside the callback: the progress window drives the run through the four
// functions, which hold it by reference, so the window must not outlive the callback. It is a
// local there, and runToEnd is called before it goes.
int checkTransactionDocuments(qint64 transaction)
{
    return ImportHub::checkDocuments(transaction, [](DocumentCheckRun &run) {
        RunProgressWindow window({QStringLiteral("Diagnostyka dokumentów"), QStringLiteral("Sprawdzono:"),
                                  QStringLiteral("Aktualnie sprawdzany jest dokument o nr:"),
                                  QStringLiteral("Czy chcesz przerwać diagnostykę dokumentów?|Przerwanie procesu diagnostyki spowoduje|"
                                                 "sprawdzenie tylko części dokumentów. ")},
                                 {[&run] { return run.step(); }, [&run] { run.stop(); }, [&run] { return run.stopped(); },
                                  [&run] { return RunProgressState{run.done(), run.total(), run.percent(), run.currentNumber()}; }});
        window.runToEnd();
    });
}

// The window.

namespace {
// Whether a cell's editor is open (the view keeps its state to itself).
struct ListState : QAbstractItemView {
    // state() is protected, but a member pointer named through a derived class still has the
    // base's type, so it can be applied to a list that is not a ListState at all.
    static bool editing(const QAbstractItemView *list) { return (list->*(&ListState::state))() == QAbstractItemView::EditingState; }
};
} // namespace

// Set by the constructor and cleared by the destructor; null means that no window exists.
ImportHubWindow *ImportHubWindow::s_open = nullptr;

namespace {
// Grid for the panes that fillTable writes. It starts with no rows, and the number of headings
// fixes the number of columns, so a table without captions still passes one empty string per
// column.
QTableWidget *newTable(const QStringList &headings, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// A list of the hub's shown in the window: its cells typed into in place where the hub lets them be.
platform::ui::BrowseList *newList(platform::ui::SqlBrowseModel &model, QWidget *parent)
{
    auto *list = new platform::ui::BrowseList(&model, parent);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    return list;
}
} // namespace

// m_hub is made before the body runs, because the lists built below are bound to the models it
// owns. Both modes create the same widgets and differ in which are put on tabs, shown or enabled,
// so the other methods can use the members without asking for the mode.
ImportHubWindow::ImportHubWindow(bool exportMode, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Import_dok"), std::move(services), parent), m_hub(exportMode)
{
    s_open = this;
    setHelpTopic(QStringLiteral("12_03_import_dokumentow_z_zqnox.htm"));
    setWindowTitle(exportMode ? QStringLiteral("Eksport dokumentów") : QStringLiteral("Import dokumentów"));
    auto *layout = new QVBoxLayout(this);
    // The orientation is that of the panes: m_vertical places them side by side with an upright
    // handle, so its sizes are widths, while m_horizontal stacks them and its sizes are heights.
    auto *vertical = new QSplitter(Qt::Horizontal, this);
    m_vertical = vertical;
    auto *left = new QWidget(vertical);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(left);
    m_tree->setHeaderLabel(QStringLiteral("Transakcje"));
    m_tree->setRootIsDecorated(false);
    leftLayout->addWidget(m_tree, 1);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Źródło:"), left));
    m_source = new QLabel(left);
    sourceRow->addWidget(m_source, 1);
    leftLayout->addLayout(sourceRow);
    auto *horizontal = new QSplitter(Qt::Vertical, vertical);
    m_horizontal = horizontal;
    auto *top = new QWidget(horizontal);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *sortRow = new QHBoxLayout;
    sortRow->addWidget(new QLabel(QStringLiteral("Sortuj wg...(F6)"), top));
    m_sort = new QComboBox(top);
    m_sort->addItems({QStringLiteral("Nr dokumentu"), QStringLiteral("Data dokumentu"), QStringLiteral("Opis")});
    sortRow->addWidget(m_sort);
    m_direction = new QToolButton(top);
    m_direction->setArrowType(Qt::UpArrow);
    m_direction->setToolTip(QStringLiteral("~up.ico"));
    sortRow->addWidget(m_direction);
    m_locator = new QLineEdit(top);
    m_locator->setPlaceholderText(QStringLiteral("Szukaj"));
    sortRow->addWidget(m_locator, 1);
    auto *filter = new QComboBox(top);
    filter->addItem(QStringLiteral("<Bez filtru>"));
    sortRow->addWidget(filter);
    m_preview = new QCheckBox(QStringLiteral("Ukryj/pokaż podgląd (Ctrl+P)"), top);
    m_preview->setChecked(true);
    sortRow->addWidget(m_preview);
    topLayout->addLayout(sortRow);
    m_documents = newList(m_hub.list(HubList::Documents), top);
    m_documents->bindLocator(m_locator);
    topLayout->addWidget(m_documents, 1);
    m_tabs = new QTabWidget(horizontal);
    m_lines = newList(m_hub.list(HubList::Lines), m_tabs);
    m_vat = newList(m_hub.list(HubList::Vat), m_tabs);
    m_properties = newTable({QString(), QString(), QString(), QString()}, m_tabs);
    m_properties->horizontalHeader()->hide();
    m_settlements = newTable({QStringLiteral("Data rozliczenia"), QStringLiteral("Kwota"), QStringLiteral("Kwota /wal./"), QStringLiteral("Nr dokumentu")},
                             m_tabs);
    auto *summaryPage = new QWidget(m_tabs);
    auto *summaryLayout = new QVBoxLayout(summaryPage);
    m_summary = newTable({QString(), QString(), QString(), QString()}, summaryPage);
    m_summary->horizontalHeader()->hide();
    summaryLayout->addWidget(m_summary);
    auto *refreshSummaryButton = new QPushButton(QStringLiteral("Odśwież"), summaryPage);
    connect(refreshSummaryButton, &QPushButton::clicked, this, &ImportHubWindow::refreshSummary);
    summaryLayout->addWidget(refreshSummaryButton, 0, Qt::AlignLeft);
    m_costs = newTable({QStringLiteral("Schemat"), QStringLiteral("Strona"), QStringLiteral("Kwota"), QStringLiteral("Dopełnienie"),
                        QStringLiteral("Wskaźnik 1"), QStringLiteral("Wskaźnik 2"), QStringLiteral("Wskaźnik 3"), QStringLiteral("Wskaźnik 4"),
                        QStringLiteral("Wskaźnik 5"), QStringLiteral("Konto"), QStringLiteral("Kwota pozycji")},
                       m_tabs);
    if (!exportMode) {
        m_tabs->addTab(m_lines, QStringLiteral("&Pozycje"));
        m_tabs->addTab(m_vat, QStringLiteral("&VAT"));
        m_tabs->addTab(m_properties, QStringLiteral("&Właściwości"));
    } else {
        // The panes left out stay children of the tab widget and would be drawn over it if not
        // hidden. They cannot be dropped, as selectDocument, focusList and the row methods still
        // use them.
        m_lines->hide();
        m_vat->hide();
        m_properties->hide();
        m_tabs->addTab(m_settlements, QStringLiteral("&Rozliczone dokumenty"));
    }
    if (!exportMode)
        m_settlements->hide();
    m_tabs->addTab(summaryPage, QStringLiteral("Po&dsumowanie"));
    m_tabs->addTab(m_costs, QStringLiteral("MPK"));
    horizontal->setStretchFactor(0, 3);
    horizontal->setStretchFactor(1, 2);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 3);
    vertical->setSizes({280, 820});
    layout->addWidget(vertical, 1);

    // One entry per button, in the order of the grid. An empty key binds no shortcut, so the hint
    // is then only a tooltip. The two null actions are completed in the loop below: "Usuń" becomes
    // three buttons and "Kartoteki" opens a menu placed under its own button.
    const struct {
        const char *text;
        const char *hint;
        QKeySequence key;
        std::function<void()> action;
        bool operation; // hidden in the export mode
    } buttons[] = {
        {"Dodaj transakcję (tryb podstawowy)", "Ctrl+Ins", QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { addTransaction(false); }, false},
        {"Dodaj transakcję (tryb uproszczony)", "Shift+Insert", QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] { addTransaction(true); }, false},
        {"Usuń transakcję", "Ctrl+Del", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { deleteTransactionClicked(); }, true},
        {"Usuń", "Del", QKeySequence(), nullptr, true},
        {"Importuj", "F3", QKeySequence(Qt::Key_F3), [this] { transferClicked(); }, true},
        {"Diagnostyka", "Ctrl+D", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { checkClicked(); }, true},
        {"Kartoteki", "Ctrl+K", QKeySequence(Qt::CTRL | Qt::Key_K), nullptr, true},
        {"Schemat VAT", "Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_hub.openVatSchema(); }, true},
        {"Historia transakcji", "Ctrl+T", QKeySequence(Qt::CTRL | Qt::Key_T), &ImportHub::openHistory, true},
        {"Eksport do ZIRM", "Ctrl+R", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_hub.exportToZirm(); }, true},
        {"Odśwież", "F5", QKeySequence(Qt::Key_F5), [this] { reload(); }, false},
        {"Zamknij", "Esc", QKeySequence(), [this] { closeWith(platform::ui::Completed); }, false},
    };
    // Two rows of buttons, so the window fits a 1280-pixel screen.
    auto *row = new QGridLayout;
    constexpr int kPerRow = 7;
    int place = 0;
    // Fills the grid row by row: place 6 gives row 0, column 6, and place 7 gives row 1, column 0.
    const auto nextCell = [&](QWidget *widget) {
        row->addWidget(widget, place / kPerRow, place % kPerRow);
        ++place;
    };
    for (const auto &b : buttons) {
        // Both sides are the same source bytes, so the comparison holds even though the text is
        // UTF-8 and not Latin-1.
        if (QLatin1String(b.text) == QLatin1String("Usuń")) {
            // One per list, in the same place: the focused list's is the one shown.
            auto *cell = new QWidget(this);
            auto *cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            nextCell(cell);
            for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat}) {
                auto *button = new QPushButton(QStringLiteral("Usuń"), cell);
                button->setToolTip(QString::fromUtf8(b.hint));
                // Indexed by the HubList value; focusList and updateButtons find the buttons here
                // and not by their text, which all three share.
                m_deleteButtons[int(list)] = button;
                m_buttons << button;
                cellLayout->addWidget(button);
                // Matches the start of the window, where the documents list gets the focus;
                // focusList swaps the buttons from then on.
                button->setVisible(!exportMode && list == HubList::Documents);
                connect(button, &QPushButton::clicked, this, [this, list] { deleteRowClicked(list); });
            }
            continue;
        }
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setToolTip(QString::fromUtf8(b.hint));
        m_buttons << button;
        nextCell(button);
        if (exportMode && b.operation)
            button->hide();
        std::function<void()> action = b.action;
        // Replaced here because the menu needs the button's position. The cards are asked for at
        // each opening, so the enabled items follow the transaction chosen at that moment.
        if (QLatin1String(b.text) == QLatin1String("Kartoteki"))
            action = [this, button] {
                QMenu menu(this);
                const HubCards cards = m_hub.cards();
                const bool flags[] = {cards.contractors, cards.employees, cards.assets};
                const char *items[] = {"Kontrahenci", "Pracownicy ", "Majątek   "};
                for (int i = 0; i < 3; ++i) {
                    if (i > 0)
                        menu.addSeparator();
                    // The index i ties the three arrays together: the flag, the caption and the
                    // number passed to openCards must keep the same order.
                    QAction *item = menu.addAction(QString::fromUtf8(items[i]), this, [this, i] { openCards(i); });
                    item->setEnabled(flags[i]);
                }
                menu.exec(button->mapToGlobal(QPoint(0, button->height())));
            };
        // The click and the shortcut share one action, so both ways in behave alike.
        if (action) {
            connect(button, &QPushButton::clicked, this, action);
            if (!b.key.isEmpty())
                bindKey(b.key, action);
        }
    }
    if (exportMode)
        button(QStringLiteral("Dodaj transakcję (tryb podstawowy)"))->setEnabled(false);
    button(QStringLiteral("Eksport do ZIRM"))->setToolTip(QStringLiteral("Eksport do programu ZIRM w formacie *.dbf\n[specyfikacja z dnia 2011-02-17]"));
    layout->addLayout(row);
    button(QStringLiteral("Dodaj transakcję (tryb uproszczony)"))->setEnabled(ImportHub::simplifiedAddEnabled());

    // The position in the tree is the index in the hub's list, as showTransactions adds the items
    // in that order. No current item is passed on as -1.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        selectTransaction(m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1);
    });
    // The chosen one chosen again: whether it is still there.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // A click on the row that is already current raises no currentItemChanged, so the check
        // for changes has to come from here.
        if (m_tree->indexOfTopLevelItem(item) == m_hub.currentIndex())
            refreshTransactions();
    });
    for (platform::ui::BrowseList *list : {m_documents, m_lines, m_vat}) {
        // Enter and the arrows are the list's and its cells' editors', as in every browse window.
        keepOwnKeys(list);
        // Leaving a typed row stores it.
        connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, list](const QModelIndex &current, const QModelIndex &previous) {
                    const int typed = list->browseModel()->typedRow();
                    // Acts only when the bar moves off the typed row itself. While a row is being
                    // stored or removed the bar moves by code, and without the m_committing test
                    // that would start a second commit inside the first.
                    if (list == m_pendingList && typed >= 0 && previous.row() == typed && current.row() != typed && !m_committing)
                        leftPendingRow(current);
                });
        list->installEventFilter(this);
    }
    // The bar's moves of the user's (not those of a new read of the list) show their document.
    connect(m_documents->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Without the two flags, a new read of the list would select documents at rows that are
        // only passing positions.
        if (!m_committing && !m_reading && current.isValid())
            selectDocument(current.row());
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // The summary is worked out only while its page is in front; selectTransaction makes the
        // same test when the transaction changes.
        if (m_tabs->currentWidget() == m_summary->parentWidget())
            refreshSummary();
    });
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int sort) { m_hub.setSort(sort, m_hub.descending()); });
    // currentIndexChanged only tells the hub the sort, while activated, raised by the user's
    // choice alone, also puts the list in the new order.
    connect(m_sort, &QComboBox::activated, this, [this] { resort(); });
    connect(m_direction, &QToolButton::clicked, this, [this] { setDescending(!m_hub.descending()); });
    connect(m_preview, &QCheckBox::toggled, this, &ImportHubWindow::setPreviewShown);
    // Second switch for the preview beside the check box. setPreviewShown is the target of both
    // and brings them to the same state.
    m_previewAction = new QAction(QStringLiteral("Podgląd pól"), this);
    m_previewAction->setCheckable(true);
    m_previewAction->setChecked(true);
    connect(m_previewAction, &QAction::triggered, this, &ImportHubWindow::setPreviewShown);
    m_documents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_documents, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(m_previewAction);
        menu.exec(m_documents->viewport()->mapToGlobal(at));
    });
    if (!exportMode) {
        // The keys act on m_focusList, the list last focused, even when the focus has since moved
        // to a button or the tree.
        bindKey(QKeySequence(Qt::Key_Delete), [this] { deleteRowClicked(kindOf(m_focusList)); });
        bindKey(QKeySequence(Qt::Key_Insert), [this] { insertRowClicked(kindOf(m_focusList)); });
    }
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { m_preview->toggle(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] { m_sort->setFocus(); });
    resize(1100, 640);
    // The order matters: the size must be set before the splitters are placed within it, and the
    // stored sort must be known before reload reads the documents.
    restoreState();
    focusList(m_documents);
    reload();
}

ImportHubWindow::~ImportHubWindow()
{
    // Only the window that is registered takes itself off, so one made later keeps its entry.
    if (s_open == this)
        s_open = nullptr;
}

// Finds a button by its exact caption, or gives null. The callers use the result without testing
// it, so a caption changed in the constructor's table must be changed in each call as well. For
// "Usuń" it would give the documents' button, the first one added.
QPushButton *ImportHubWindow::button(const QString &text) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void ImportHubWindow::focusList(platform::ui::BrowseList *list)
{
    // Going to another list ends the typing in the one left. insertRowClicked sets m_pendingList
    // before it calls here, so a new row's own list does not trigger this.
    if (m_pendingList && list != m_pendingList && !m_committing)
        commitPendingRow();
    m_focusList = list;
    if (!m_hub.exportMode())
        for (HubList each : {HubList::Documents, HubList::Lines, HubList::Vat})
            m_deleteButtons[int(each)]->setVisible(listOf(each) == list);
    for (platform::ui::BrowseList *table : {m_documents, m_lines, m_vat}) {
        QPalette palette = table->palette();
        const bool focused = table == list;
        // Both colour groups are set so that the bar looks the same whether or not the window is
        // active: dark grey in the focused list, light grey in the other two.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, focused ? QColor(128, 128, 128) : QColor(192, 192, 192));
            palette.setColor(group, QPalette::HighlightedText, focused ? Qt::white : Qt::black);
        }
        table->setPalette(palette);
    }
}

bool ImportHubWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Tracks the focused list; the event itself is passed on, as the list still needs it.
    if (event->type() == QEvent::FocusIn)
        for (platform::ui::BrowseList *table : {m_documents, m_lines, m_vat})
            if (watched == table)
                focusList(table);
    // Enter and Esc inside a cell's editor are the editor's; on the row they store or drop it.
    if (event->type() == QEvent::KeyPress && watched == m_pendingList && !ListState::editing(m_pendingList)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            cancelPendingRow();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitPendingRow();
            return true;
        }
    }
    return platform::ui::Window::eventFilter(watched, event);
}

void ImportHubWindow::showEvent(QShowEvent *event)
{
    platform::ui::Window::showEvent(event);
    // Makes the rest happen at the first showing only. The flag is set before the messages open,
    // so another show event during them does not repeat them; changeEvent also reads it to tell
    // that the window has been up.
    if (m_warned)
        return;
    m_warned = true;
    ormit::MAKSYMALIZACJAOFF();
    if (m_hub.exportMode())
        return;
    for (const QString &warning : ImportHub::duplicateSourceWarnings())
        platform::ui::information(warning);
}

// Stores the list's typed row or, if that fails, drops it, so the caller can read the list again.
// Nothing happens for a list without a typed row, or while a commit is already running.
void ImportHubWindow::settlePendingRow(platform::ui::BrowseList *list)
{
    if (list == m_pendingList && !m_committing && !commitPendingRow())
        cancelPendingRow();
}

// Replaces a grid's contents. Cells beyond the table's columns are ignored, and the table owns the
// items given to it.
void ImportHubWindow::fillTable(QTableWidget *table, const QList<QStringList> &rows)
{
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < table->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // Texts shaped like amounts go to the right: "1 234,56" and "-5,00" match, "12,5" does
            // not, as exactly two digits must follow the comma. Being static, the pattern is
            // compiled once.
            static const QRegularExpression amount(QStringLiteral("^-?[0-9 ]+,[0-9]{2}$"));
            if (amount.match(rows[r][c]).hasMatch())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table->setItem(r, c, item);
        }
}

// Reads everything anew and starts at the first transaction. The explicit selectTransaction covers
// the empty list, where no item can become current and -1 has to clear the panes.
void ImportHubWindow::reload()
{
    m_hub.reload();
    showTransactions();
    if (!m_hub.loaded().isEmpty())
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    selectTransaction(m_hub.loaded().isEmpty() ? -1 : 0);
    m_documents->setFocus();
}

// Brings in changes to the list of transactions while keeping the chosen one. It does nothing
// while a row is being typed, since a new read would lose the text.
void ImportHubWindow::refreshTransactions()
{
    if (m_pendingList)
        return;
    const qint64 shown = m_hub.current() ? m_hub.current()->id : 0;
    const bool kept = m_hub.reloadKeepingChoice();
    showTransactions();
    // The chosen transaction is gone, so its documents are cleared. An index of -1 skips the
    // stillThere test in selectTransaction, which is what keeps the two methods from calling each
    // other endlessly.
    if (!kept) {
        selectTransaction(-1);
        return;
    }
    const int index = m_hub.currentIndex();
    if (index >= 0) {
        // Only the highlight has to return after the tree was rebuilt; with signals on, this would
        // read the documents again and move the bar to the first one.
        const QSignalBlocker blockTree(m_tree);
        m_tree->setCurrentItem(m_tree->topLevelItem(index));
    }
    // Nothing was chosen before and transactions have now appeared: the first one is taken, as in
    // reload.
    if (shown == 0 && index < 0 && !m_hub.loaded().isEmpty()) {
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        selectTransaction(0);
    }
}

void ImportHubWindow::showTransactions()
{
    // Clearing and filling the tree can change its current item. Blocked, that does not reach
    // selectTransaction with a half-built tree; the callers set the current item afterwards.
    m_tree->blockSignals(true);
    m_tree->clear();
    for (const HubTransaction &t : m_hub.loaded()) {
        auto *item = new QTreeWidgetItem(m_tree, {t.text});
        item->setToolTip(0, ImportHub::iconOf(t.context));
        item->setIcon(0, style()->standardIcon(t.context == 30 || t.context == 31 ? QStyle::SP_MessageBoxWarning
                                                                                   : QStyle::SP_FileIcon));
    }
    m_tree->blockSignals(false);
}

void ImportHubWindow::showDocuments()
{
    // The typed row is settled first, as reading the list replaces its rows. m_reading then keeps
    // the bar's moves from selecting documents, which is left to the caller.
    settlePendingRow(m_documents);
    const QScopedValueRollback<bool> reading(m_reading, true);
    m_hub.readDocuments();
}

void ImportHubWindow::selectTransaction(int index)
{
    // One another user's work took since the list was read goes from it.
    if (index >= 0 && !m_hub.stillThere(index)) {
        refreshTransactions();
        return;
    }
    // The hub must take the choice before anything is read, since the documents, the source and
    // the buttons all come from its current transaction.
    m_hub.choose(index);
    showDocuments();
    const HubTransaction *t = m_hub.current();
    m_source->setText(t ? ImportHub::sourceName(t->source) : QString());
    const int documents = m_hub.rowCount(HubList::Documents);
    {
        const QScopedValueRollback<bool> reading(m_reading, true);
        m_documents->setCurrentRowNumber(documents > 0 ? 0 : -1);
    }
    // No document has this id, so selectDocument does not take the row for the one already shown
    // and fills the panes anew.
    m_shownDocument = -1;
    selectDocument(documents > 0 ? 0 : -1);
    if (m_tabs->currentWidget() == m_summary->parentWidget())
        refreshSummary();
    updateButtons();
}

namespace {
// Puts the splitter's handle at the position, the rest to the second pane.
void placeSplitter(QSplitter *splitter, int position, int fallbackTotal)
{
    // A splitter that has no extent yet is measured by the fallback. With 1100 of room, position
    // 280 gives panes of 280 and 820; a position of 0, or one at or beyond the room, leaves the
    // splitter as it is.
    const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    const int room = total > 0 ? total : fallbackTotal;
    if (position > 0 && position < room)
        splitter->setSizes({position, room - position});
}
} // namespace

// The sort and the splitters as the user left them.
void ImportHubWindow::restoreState()
{
    const ImportHub::Layout stored = m_hub.loadLayout(width(), height());
    {
        // The hub took the sort over already.
        const QSignalBlocker blockSort(m_sort);
        m_sort->setCurrentIndex(m_hub.sort());
    }
    showDirection();
    // Kept aside for the time the preview is hidden, when the splitter cannot tell the user's
    // split.
    m_storedHsplit = stored.horizontal;
    // Gives the splitters their real sizes now, so that the positions are measured against them
    // and not against the sizes from before the layout.
    if (layout())
        layout()->activate();
    placeSplitter(m_vertical, stored.vertical, width());
    placeSplitter(m_horizontal, stored.horizontal, height());
}

void ImportHubWindow::done(int result)
{
    // Closing does not wait for a correction: a row that cannot be stored is dropped.
    if (m_pendingList && !commitPendingRow())
        cancelPendingRow();
    ImportHub::Layout layout;
    // A left pane folded to nothing is not taken over; the value then stays at the layout's
    // default.
    if (const QList<int> sizes = m_vertical->sizes(); sizes.size() == 2 && sizes[0] > 0)
        layout.vertical = sizes[0];
    // With the preview hidden the documents list holds the whole height: the user's split stays.
    const QList<int> sizes = m_horizontal->sizes();
    // isHidden tells whether the preview itself was switched off, whatever the state of the window
    // around it.
    layout.horizontal = !m_tabs->isHidden() && sizes.size() == 2 && sizes[1] > 0 ? sizes[0] : m_storedHsplit;
    m_hub.keepLayout(layout);
    platform::ui::Window::done(result);
}

void ImportHubWindow::changeEvent(QEvent *event)
{
    platform::ui::Window::changeEvent(event);
    ormit::askBeforeMaximise(*this, event, m_maximiseQuestion);
    // Back from other work: what other users did meanwhile shows.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_warned)
        refreshTransactions();
}

// Shows or hides the lower panes. The split is noted before they are hidden, because afterwards
// the documents list takes the whole height, and it is put back when they return.
void ImportHubWindow::setPreviewShown(bool shown)
{
    if (!shown && !m_tabs->isHidden()) {
        if (const QList<int> sizes = m_horizontal->sizes(); sizes.size() == 2 && sizes[1] > 0)
            m_storedHsplit = sizes[0];
    }
    m_tabs->setVisible(shown);
    // Handle 1 is the one between the two panes; it goes with the preview so that it cannot be
    // dragged alone.
    if (QSplitterHandle *handle = m_horizontal->handle(1))
        handle->setVisible(shown);
    if (shown)
        placeSplitter(m_horizontal, m_storedHsplit, height());
    // The check box reports each change through toggled and would call back here. The action is
    // connected by triggered, which setChecked does not raise, so it needs no blocker.
    const QSignalBlocker blockPreview(m_preview);
    m_preview->setChecked(shown);
    m_previewAction->setChecked(shown);
}

void ImportHubWindow::showDirection()
{
    m_direction->setArrowType(m_hub.descending() ? Qt::DownArrow : Qt::UpArrow);
    m_direction->setToolTip(m_hub.descending() ? QStringLiteral("~down.ico") : QStringLiteral("~up.ico"));
}

void ImportHubWindow::setDescending(bool descending)
{
    // The hub must know the direction first: both the arrow and resort read it back from there.
    m_hub.setSort(m_sort->currentIndex(), descending);
    showDirection();
    resort();
}

// The new order keeps the document the bar is on, and the list takes the
// focus: keys typed meanwhile locate in it.
void ImportHubWindow::resort()
{
    // A typed row has no place in the new order yet, so it is stored or dropped before sorting.
    settlePendingRow(m_documents);
    m_hub.setSort(m_sort->currentIndex(), m_hub.descending());
    {
        const QScopedValueRollback<bool> reading(m_reading, true);
        m_documents->setOrder(m_hub.documentOrder());
    }
    // The bar's signal was muted during the reordering. If it still stands on the same document
    // this returns at once; otherwise the panes follow.
    selectDocument(m_documents->currentRowNumber());
    m_documents->setFocus();
}

void ImportHubWindow::locate(const QString &text) { m_documents->setLocatorText(text); }

// Shows the details of the document in the given row, or clears them when there is none. The
// comparison is by id and not by row, because a sort can move a document to another row.
void ImportHubWindow::selectDocument(int row)
{
    // A new order or a new read of the list keeps the document: its lists stay as they are.
    const qint64 document = m_hub.idAt(HubList::Documents, row);
    if (document == m_shownDocument)
        return;
    // Rows typed under the previous document are settled before its lists are replaced. Storing
    // one calls this method again through showStoredRow, so m_shownDocument is set only after
    // that.
    settlePendingRow(m_lines);
    settlePendingRow(m_vat);
    m_shownDocument = document;
    const ImportHub::DocumentView view = m_hub.readDocument(row);
    fillTable(m_properties, view.properties);
    fillTable(m_settlements, view.settlements);
    fillTable(m_costs, view.costs);
    updateButtons();
}

void ImportHubWindow::refreshSummary()
{
    const HubTransaction *t = m_hub.current();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a chosen transaction an empty list is passed, which leaves the table with no rows.
    fillTable(m_summary, t ? ImportHub::summary(t->id) : QList<QStringList>{});
    QApplication::restoreOverrideCursor();
}

// Must run after each change of the transaction, the document or the number of rows, as the
// buttons do not follow the hub by themselves.
void ImportHubWindow::updateButtons()
{
    const HubTransaction *t = m_hub.current();
    button(QStringLiteral("Usuń transakcję"))->setEnabled(t);
    button(QStringLiteral("Importuj"))->setEnabled(t);
    for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat})
        m_deleteButtons[int(list)]->setEnabled(m_hub.rowCount(list) > 0);
    button(QStringLiteral("Diagnostyka"))->setEnabled(m_hub.rowCount(HubList::Documents) > 0);
    button(QStringLiteral("Schemat VAT"))->setEnabled(t && ImportHub::vatSchemaEnabled(t->context));
    button(QStringLiteral("Eksport do ZIRM"))->setEnabled(t);
}

void ImportHubWindow::addTransaction(bool simplified)
{
    // With nothing pending this passes null and does nothing. It has to come before reload, which
    // replaces the lists.
    settlePendingRow(m_pendingList);
    ImportHub::addTransaction(simplified);
    reload();
    // reload chose the first transaction; this moves on to the last one, and the tree's signal
    // shows its documents.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(m_tree->topLevelItemCount() - 1));
    m_documents->setFocus();
}

void ImportHubWindow::deleteTransactionClicked()
{
    const qint64 transaction = m_hub.current() ? m_hub.current()->id : 0;
    // What stands as the user is asked: documents that go elsewhere before "Tak" are told apart.
    std::optional<TransactionStanding> asked;
    // If the state cannot be read, the deletion ends here, before the question. Otherwise it is
    // handed to deleteTransaction together with the id noted at the start.
    if (transaction > 0 && !platform::ui::sqlGuard([&] { asked = transactionStanding(db(), transaction); }))
        return;
    if (!m_hub.confirmDeleteTransaction())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ImportHub::deleteTransaction(transaction, asked);
    QApplication::restoreOverrideCursor();
    reload();
}

platform::ui::BrowseList *ImportHubWindow::listOf(HubList list) const
{
    return list == HubList::Documents ? m_documents : list == HubList::Lines ? m_lines : m_vat;
}

// Reverse of listOf. Any pointer other than the lines' or the VAT list's, null included, counts as
// the documents list.
HubList ImportHubWindow::kindOf(const platform::ui::BrowseList *list) const
{
    return list == m_lines ? HubList::Lines : list == m_vat ? HubList::Vat : HubList::Documents;
}

void ImportHubWindow::deleteRowClicked(HubList list)
{
    if (m_hub.exportMode())
        return;
    platform::ui::BrowseList *table = listOf(list);
    const int row = table->currentRowNumber();
    // A row still being typed has nothing stored behind it, so it only leaves the screen and the
    // hub is not asked.
    if (table == m_pendingList && row == table->browseModel()->typedRow()) {
        cancelPendingRow();
        return;
    }
    if (!m_hub.deleteRowAt(list, row))
        return;
    // The bar stays at the place of the row that went.
    if (list == HubList::Documents) {
        showDocuments();
        {
            const QScopedValueRollback<bool> reading(m_reading, true);
            // Deleting row 4 of rows 0 to 4 leaves four, so the bar goes to min(4, 3) = 3. After
            // the only row has gone, min(0, -1) = -1 means no row.
            m_documents->setCurrentRowNumber(qMin(row, m_hub.rowCount(list) - 1));
        }
        m_shownDocument = -1;
        selectDocument(m_documents->currentRowNumber());
    } else {
        // Clearing the shown id forces the same document to be read again. It comes before the bar
        // is placed, since the row count must already be the new one.
        m_shownDocument = -1;
        selectDocument(m_documents->currentRowNumber());
        table->setCurrentRowNumber(qMin(row, m_hub.rowCount(list) - 1));
    }
    updateButtons();
}

// Starts a new row at the end of the list and opens its first cell. Nothing is stored until
// commitPendingRow. Only one row can be pending at a time, and a parent of 0 means there is
// nothing to put the row under.
void ImportHubWindow::insertRowClicked(HubList list)
{
    if (m_hub.exportMode() || m_pendingList)
        return;
    const qint64 parent = m_hub.parentOf(list, m_documents->currentRowNumber());
    if (parent == 0)
        return;
    platform::ui::BrowseList *table = listOf(list);
    platform::ui::SqlBrowseModel *model = table->browseModel();
    const int row = model->rowCount();
    if (!model->insertRows(row, 1))
        return;
    // The month of a new VAT row is not known yet.
    if (list == HubList::Vat)
        model->setData(model->index(row, 4), QStringLiteral("<nieokreślony>"));
    m_pendingList = table;
    // Remembered now because the bar may already be on another document, or the hub on another
    // transaction, when the row is stored; it still goes to the parent it was started under.
    m_pendingParent = parent;
    updateButtons();
    focusList(table);
    table->setFocus();
    table->setCurrentRowNumber(row);
    table->setCurrentIndex(model->index(row, 0));
    table->edit(model->index(row, 0));
}

// Returns true when no typed row is left to deal with: stored, dropped as blank, or none at all.
// False means that the insert gave no id; the row then stays pending with its text, and the caller
// chooses between correcting and dropping it. During a running commit it returns true without
// doing anything.
bool ImportHubWindow::commitPendingRow()
{
    if (!m_pendingList || m_committing)
        return true;
    platform::ui::BrowseList *table = m_pendingList;
    const HubList list = kindOf(table);
    const QStringList texts = table->browseModel()->typedTexts();
    // Nothing typed: nothing to store.
    if (ImportHub::isBlank(list, texts)) {
        cancelPendingRow();
        return true;
    }
    // Held until the method returns, so it covers both the insert and the new read in
    // showStoredRow, whose moves of the bar must not look like the user leaving the row.
    const QScopedValueRollback<bool> committing(m_committing, true);
    const qint64 id = ImportHub::insertRow(list, m_pendingParent, texts);
    if (id == 0)
        return false;
    // Cleared before the list is read again, because from here on the row is an ordinary stored
    // one.
    m_pendingList = nullptr;
    showStoredRow(list, id);
    return true;
}

void ImportHubWindow::cancelPendingRow()
{
    if (!m_pendingList)
        return;
    platform::ui::BrowseList *table = m_pendingList;
    // Cleared first, so nothing called during the removal still takes the row for a pending one;
    // the row's number comes from the model.
    m_pendingList = nullptr;
    {
        const QScopedValueRollback<bool> committing(m_committing, true);
        table->browseModel()->removeRows(table->browseModel()->typedRow(), 1);
    }
    updateButtons();
    // The removal moved the bar with its signal muted, so the document it landed on is shown here.
    if (table == m_documents)
        selectDocument(m_documents->currentRowNumber());
}

void ImportHubWindow::leftPendingRow(const QModelIndex &current)
{
    platform::ui::BrowseList *table = m_pendingList;
    const HubList list = kindOf(table);
    // The target is noted by id before the commit, as storing reads the list again and can shift
    // rows: a document clicked at row 2 may be at row 3 once the new one is sorted in before it.
    const qint64 target = m_hub.idAt(list, current.row());
    if (!commitPendingRow()) {
        // Kept for correcting: the bar goes back to it.
        const QScopedValueRollback<bool> committing(m_committing, true);
        table->setCurrentRowNumber(table->browseModel()->typedRow());
        return;
    }
    // showStoredRow left the bar on the stored row; this takes it on to where the user was going.
    // If that row is no longer in the list, the bar stays on the stored one.
    const int row = m_hub.rowOf(list, target);
    if (row >= 0)
        table->setCurrentRowNumber(row);
}

// Reads the list again so that the new row appears in its sorted place, then puts the bar on it in
// the same column. For lines and VAT rows the whole document is read again, as they are part of
// its details.
void ImportHubWindow::showStoredRow(HubList list, qint64 id)
{
    const QScopedValueRollback<bool> committing(m_committing, true);
    if (list == HubList::Documents) {
        showDocuments();
    } else {
        m_shownDocument = -1;
        selectDocument(m_documents->currentRowNumber());
    }
    platform::ui::BrowseList *table = listOf(list);
    const int column = table->currentIndex().isValid() ? table->currentIndex().column() : 0;
    const int row = m_hub.rowOf(list, id);
    table->setCurrentRowNumber(row);
    if (row >= 0)
        table->setCurrentIndex(table->browseModel()->index(row, column));
    if (list == HubList::Documents) {
        // The bar's signal was muted, so the stored document's details are fetched explicitly.
        m_shownDocument = -1;
        selectDocument(row);
    }
    updateButtons();
}

void ImportHubWindow::checkClicked()
{
    if (const HubTransaction *t = m_hub.current())
        checkTransactionDocuments(t->id);
}

void ImportHubWindow::transferClicked()
{
    // The list is read again only when the hub reports that the transfer was made; otherwise the
    // choice and the bar stay where they were.
    if (m_hub.transfer())
        reload();
}

// Entry point: "1", with or without spaces around it, opens the export mode and anything else the
// import. It returns quietly without a database, a company or a financial year.
void IMPORT_DOK(const QString &mode)
{
    if (!platform::sql::Database::current() || vessa::DANE_ID_FIRMY == 0 || vessa::DANE_LATA_OBROTOWE == 0)
        return;
    // A window already open is brought to the front as it is, whichever mode was asked for.
    if (ImportHubWindow *open = ImportHubWindow::openWindow()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Lives as long as the window runs, being declared before it and released after it.
    const vessa::RegisteredWindow registered;
    ImportHubWindow window(mode.trimmed() == QLatin1String("1"), windowServices());
    window.run();
}

namespace {
// Registers the function under its name while the program's static objects are set up. A missing
// argument reads as an empty string and so means import mode; the result is an empty string.
const ExportRegistrar hubExport(QStringLiteral("IMPORT_DOK"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    IMPORT_DOK(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
