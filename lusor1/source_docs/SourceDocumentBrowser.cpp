/*
 * Builds and runs a document list window from a SourceBrowserSetup: a tool row, a tree of document
 * kinds beside the marked list, and a choose button when the caller asked for a record. The user's
 * clicks change one part of the list's condition (tree, extra filter, dates, marked rows);
 * UstawFiltr then joins the parts in a fixed order, so that bound values stay lined up with their
 * placeholders, and hands the result to the list. Construction makes the widgets, but no filter
 * reaches the list until open() has built the tree and raised m_opened. Marks go through m_marks,
 * whose refusals and count are shown after the list reports a change.
 */
#include "SourceDocumentBrowser.h"

#include "DisplayRangeDialog.h"

#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// Posted documents are drawn in teal (RGB 0, 128, 128), the mark column included.
class PostedRowDelegate : public QStyledItemDelegate {
public:
    // postedColumn counts the declared columns, not the model's; a negative one turns the
    // colouring off.
    PostedRowDelegate(int postedColumn, QObject *parent) : QStyledItemDelegate(parent), m_postedColumn(postedColumn) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so the colour has to be set after it or
        // it could be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = qobject_cast<const ui::SqlBrowseModel *>(index.model());
        if (!model || m_postedColumn < 0)
            return;
        const QModelIndex posted = model->index(index.row(), model->dataColumn(m_postedColumn));
        if (model->data(posted, Qt::EditRole).toInt() == 1)
            option->palette.setColor(QPalette::Text, QColor(0, 128, 128));
    }

private:
    int m_postedColumn;
};

// The column the list is sorted by has its caption in bold.
class BoldSortHeader : public QHeaderView {
public:
    // The order is chosen in the drop list, so the captions do not react to clicks.
    explicit BoldSortHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) { setSectionsClickable(false); }
    void setBoldSection(int section)
    {
        m_bold = section;
        viewport()->update();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (logicalIndex == m_bold) {
            // The base class draws the caption with the painter's font; save and restore keep the
            // bold from spreading to the sections painted next.
            painter->save();
            QFont font = painter->font();
            font.setBold(true);
            painter->setFont(font);
            QHeaderView::paintSection(painter, rect, logicalIndex);
            painter->restore();
            return;
        }
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }

private:
    int m_bold = -1;
};

// Holds the item's position in m_nodes, the way back from a tree item to its condition.
enum NodeRole { NodeIndexRole = Qt::UserRole + 1 };

} // namespace

// m_marks is made from m_setup.browser, so m_setup must stay declared before m_marks. The base
// class gets the procedure name before setup is moved from.
SourceDocumentBrowser::SourceDocumentBrowser(SourceBrowserSetup setup, Services services, QWidget *parent)
    : ui::BrowseWindow(setup.procedureName, std::move(services), parent), m_setup(std::move(setup)), m_marks(m_setup.browser)
{
    // The window takes the caller's request over.
    m_selecting = vessa::GLOBALREQUEST == vessa::SelectRecord;
    // Cleared after m_selecting has kept the answer; the other order would lose the request.
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    setWindowTitle(m_setup.title);
    setHelpTopic(m_setup.procedureName);
    resize(1050, 620);
    buildWidgets();
}

void SourceDocumentBrowser::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    m_toolRow = new QHBoxLayout;
    auto *heading = new QLabel(m_setup.heading, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_toolRow->addWidget(heading);
    m_sort = new QComboBox(this);
    m_sort->addItems(m_setup.sortCaptions);
    m_toolRow->addWidget(m_sort);
    m_locator = new QLineEdit(this);
    m_locator->setMaxLength(50);
    m_locator->setPlaceholderText(QStringLiteral("Szukaj"));
    m_toolRow->addWidget(m_locator);
    m_dateButton = new QPushButton(QStringLiteral("Zakres dat"), this);
    m_dateButton->setCheckable(true);
    m_dateButton->setToolTip(QStringLiteral("F9 Filtr zakresu dat."));
    m_dateButton->setAutoDefault(false);
    m_toolRow->addWidget(m_dateButton);
    m_filterButton = new QPushButton(QStringLiteral("Filtr"), this);
    m_filterButton->setCheckable(true);
    m_filterButton->setAutoDefault(false);
    m_filterButton->setVisible(m_setup.extraFilter);
    m_toolRow->addWidget(m_filterButton);
    m_markedOnly = new QCheckBox(this);
    m_markedOnly->setVisible(m_setup.markedOnly);
    m_toolRow->addWidget(m_markedOnly);
    m_toolRow->addStretch();
    layout->addLayout(m_toolRow);

    auto *splitter = new QSplitter(this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setVisible(m_setup.tree);
    m_list = new ui::BrowseList(splitter);
    m_list->setObjectName(QStringLiteral("LIST"));
    auto *header = new BoldSortHeader(m_list);
    m_list->setHorizontalHeader(header);
    m_list->setSource(m_setup.from, m_setup.idField, m_setup.columns, m_setup.condition);
    m_list->setMarks(m_marks.browseMarks());
    m_list->setOrder(m_setup.sortOrders.value(0));
    // setItemDelegate takes no ownership; having the list as parent is what deletes the delegate.
    m_list->setItemDelegate(new PostedRowDelegate(m_setup.postedColumn, m_list));
    m_list->bindLocator(m_locator);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    // The list, at index 1, takes the width gained by resizing. The starting sizes, 260 and 790,
    // add up to the opening width of 1050.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 790});
    setList(m_list);
    layout->addWidget(splitter, 1);

    m_choose = chooseButton();
    m_choose->setVisible(m_selecting);
    addButtonRow(layout, {m_choose});

    connect(m_list, &QWidget::customContextMenuRequested, this, &SourceDocumentBrowser::showPopup);
    // Refusals gathered while the list was marking are told once here, then the count is read
    // afresh from the server.
    connect(m_list->browseModel(), &ui::SqlBrowseModel::marksChanged, this, [this] {
        reportRefused();
        showCounter();
    });
    // activated and clicked come from the user, not from setCurrentIndex or setChecked, so the
    // methods below can set these controls without starting the slots again. Sort positions count
    // from 1: the second entry, index 1, becomes position 2.
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        m_sortPosition = index + 1;
        UstawSortowanie();
    });
    connect(m_dateButton, &QPushButton::clicked, this, &SourceDocumentBrowser::dateClicked);
    connect(m_filterButton, &QPushButton::clicked, this, &SourceDocumentBrowser::filterClicked);
    connect(m_markedOnly, &QCheckBox::clicked, this, &SourceDocumentBrowser::WarunekZaznaczonych);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        chooseNode(item ? item->data(0, NodeIndexRole).toInt() : -1);
    });
    bindKey(QKeySequence(Qt::Key_F9), [this] { dateClicked(); });
}

// Kept out of the constructor because BudujDrzewo is virtual: called during construction it would
// reach this class's empty version instead of the window's own.
void SourceDocumentBrowser::open()
{
    if (m_setup.tree && !m_treeBuilt) {
        bool failed = false;
        m_nodes = BudujDrzewo(&failed);
        m_treeBuilt = true;
        fillTree();
    }
    // Raised before the calls below, since UstawFiltr gives the list nothing while it is false.
    m_opened = true;
    m_sortPosition = 1;
    m_sort->setCurrentIndex(0);
    // Only stores the date part; UstawSortowanie ends in UstawFiltr, which picks it up, so the
    // dates have to come first.
    WarunekDat();
    UstawSortowanie();
    showCounter();
}

void SourceDocumentBrowser::fillTree()
{
    // With signals blocked, selecting the first item at the end does not run chooseNode, and
    // m_treeCondition stays as it was.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    // On screen a node hangs under the nearest node before it with a lower level.
    QList<QPair<int, QTreeWidgetItem *>> open;
    for (int i = 0; i < m_nodes.size(); ++i) {
        // The sign of the level plays no part in the nesting. Nodes must come parent first: levels
        // 1, 2, 2, 1 give a top node with two children, then a second top node, because an equal
        // or deeper level is dropped from the stack before the item is hung.
        const int level = std::abs(m_nodes[i].level);
        while (!open.isEmpty() && open.last().first >= level)
            open.removeLast();
        auto *item = open.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(open.last().second);
        item->setText(0, m_nodes[i].name);
        item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, NodeIndexRole, i);
        open.append({level, item});
    }
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// A window with a tree overrides this; here there are no nodes.
QList<TreeNode> SourceDocumentBrowser::BudujDrzewo(bool *failed)
{
    if (failed)
        *failed = false;
    return {};
}

QList<QVariantList> SourceDocumentBrowser::readTypes(const QString &sql, bool *failed)
{
    QList<QVariantList> types;
    // The firm's id is the one value bound, so sql must hold exactly one placeholder. A failure is
    // shown as a warning and reported through failed, which may be null.
    const bool read = ui::sqlGuard([&] { types = db().select(sql, {vessa::DANE_ID_FIRMY}).rows; }, ui::warning);
    if (failed)
        *failed = !read;
    return read ? types : QList<QVariantList>{};
}

// Takes a node's address to be as long as its level; a window that numbers its tree by another
// rule has to override this with the matching length function.
SqlCondition SourceDocumentBrowser::nodeConditionOf(int node) const { return nodeCondition(m_nodes, node, tradeAddressLength); }

SqlCondition SourceDocumentBrowser::runExtraFilter(bool *confirmed)
{
    *confirmed = false;
    // Left unconfirmed, so filterClicked keeps the extra condition in force.
    return {};
}

void SourceDocumentBrowser::chooseNode(int node)
{
    // A node outside m_nodes, such as -1 for no item, lifts the tree's restriction instead of
    // keeping the last one.
    if (node < 0 || node >= m_nodes.size())
        m_treeCondition = {};
    else
        m_treeCondition = nodeConditionOf(node);
    UstawFiltr();
}

void SourceDocumentBrowser::WarunekWezla()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    chooseNode(item ? item->data(0, NodeIndexRole).toInt() : -1);
}

void SourceDocumentBrowser::WarunekDat()
{
    // Modes 0 and 1 mean no date limit. Mode 2 on A.DATA gives "A.DATA between ? and ?", both ends
    // included. The globals are shared between windows, and the caller must run UstawFiltr for the
    // change to reach the list.
    if (GLO_ZAKRES_TRYB > 1)
        m_dateCondition = {m_setup.dateColumn + QStringLiteral(" between ? and ?"), {GLO_ZAKRES_OD, GLO_ZAKRES_DO}};
    else
        m_dateCondition = {};
}

void SourceDocumentBrowser::WarunekZaznaczonych()
{
    // Emptied first, so unticking the box, or finding nothing marked, also removes the condition
    // set earlier.
    m_markedCondition = {};
    if (m_markedOnly->isChecked()) {
        int count = 0;
        ui::sqlGuard([&] { count = m_marks.count(); });
        if (count == 0) {
            m_markedOnly->setChecked(false);
            ui::information(QStringLiteral("Brak zaznaczonych dokumentów!"));
        } else {
            // The marks are looked up by the server inside the list's own select, so no ids are
            // carried here. The two values follow the order of the placeholders: browser, then
            // user.
            m_markedCondition = {m_setup.idField
                                     + QStringLiteral(" in (select ID_ELEMENTU from ZAZNACZENIE where ID_BROWSERA=? and ID_UZYTKOWNIKA=?)"),
                                 {m_marks.browser(), vessa::DANE_ID_UZYTKOWNIKA_NR}};
        }
    }
    UstawFiltr();
    // The narrowed list starts at its first row, or at no row (-1) when it came back empty.
    if (!m_markedCondition.isEmpty())
        m_list->setCurrentRowNumber(m_list->browseModel()->rowCount() > 0 ? 0 : -1);
    m_list->setFocus();
}

void SourceDocumentBrowser::UstawFiltr()
{
    // Each join appends the values of its second part after those of the first, so text and values
    // must go through these calls together and in the same order.
    SqlCondition assembled = DODAJKOMPONENTFILTRA(m_treeCondition, m_extraCondition);
    assembled = DODAJKOMPONENTFILTRA(assembled, ownCondition());
    assembled = DODAJKOMPONENTFILTRA(assembled, m_dateCondition);
    assembled = DODAJKOMPONENTFILTRA(assembled, m_markedCondition);
    m_assembled = assembled;
    // Both buttons show whether their condition is in force, not whether they were last pressed.
    m_dateButton->setChecked(!m_dateCondition.isEmpty());
    m_filterButton->setChecked(!m_extraCondition.isEmpty());
    // Before the window opens the list reads nothing.
    if (!m_opened)
        return;
    // The leading plus is added for the list alone; m_assembled keeps the condition without it.
    if (assembled.isEmpty())
        m_list->setFilter(QString());
    else
        m_list->setFilter(QLatin1Char('+') + assembled.text, assembled.values, ui::FilterAuthor::Program);
}

void SourceDocumentBrowser::UstawSortowanie()
{
    // Counts from 1: with four orders, 2 picks index 1, while 0 or 5 falls back to the id field
    // with no bold caption.
    const int position = m_sortPosition;
    const bool known = position >= 1 && position <= m_setup.sortOrders.size();
    // Outside the list: the primary key.
    m_list->setOrder(known ? m_setup.sortOrders.at(position - 1) : m_setup.idField);
    // BoldSortHeader has no Q_OBJECT, so qobject_cast could not be used for it.
    if (auto *header = dynamic_cast<BoldSortHeader *>(m_list->horizontalHeader()))
        header->setBoldSection(known ? m_list->browseModel()->dataColumn(m_setup.sortColumns.value(position - 1, -1)) : -1);
    UstawFiltr();
    // Done after the order and the filter are in place, because the locator text is a date and
    // fits the date order, position 2.
    if (m_setup.dateLocatesToday && position == 2)
        m_list->setLocatorText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_list->setFocus();
}

void SourceDocumentBrowser::setExtraCondition(const SqlCondition &condition)
{
    // Replaces the former extra condition; an empty one removes it.
    m_extraCondition = condition;
    UstawFiltr();
}

void SourceDocumentBrowser::dateClicked()
{
    // With any answer but 1 the stored date condition stays as it was.
    if (PYTAJOZAKRESDAT(1) == 1) {
        WarunekDat();
        UstawFiltr();
    }
    // The click has already flipped the checkable button; after a cancelled dialog this puts it
    // back.
    m_dateButton->setChecked(!m_dateCondition.isEmpty());
    m_list->setFocus();
}

void SourceDocumentBrowser::filterClicked()
{
    bool confirmed = false;
    const SqlCondition condition = runExtraFilter(&confirmed);
    if (confirmed) {
        // Keeps a response left by the dialog from standing as this window's own while it stays
        // open.
        vessa::GLOBALRESPONSE = 0;
        setExtraCondition(condition);
    }
    m_filterButton->setChecked(!m_extraCondition.isEmpty());
    m_list->setFocus();
}

void SourceDocumentBrowser::ZaznaczWszystko() { m_list->markAll(); }

void SourceDocumentBrowser::OdznaczWszystko() { m_list->unmarkAll(); }

void SourceDocumentBrowser::OdwrocZaznaczone() { m_list->invertMarks(); }

void SourceDocumentBrowser::showCounter()
{
    // Without the box there is nothing to show, so the count query is spared.
    if (!m_setup.markedOnly)
        return;
    int count = 0;
    ui::sqlGuard([&] { count = m_marks.count(); });
    DISPLAYZAZNACZONE(m_markedOnly, count, QStringLiteral("dokumentów"));
    // Written after DISPLAYZAZNACZONE, so this caption is the one that stays.
    m_markedOnly->setText(QStringLiteral("Ilość zaznaczonych dokumentów : %1").arg(count));
}

void SourceDocumentBrowser::reportRefused()
{
    QString reason;
    // Taking the number also resets it, so the same refusal is not told twice.
    const int refused = m_marks.takeRefused(&reason);
    if (refused == 0)
        return;
    // The reason is filled in last, so a percent sign in the server's text is not taken for a
    // placeholder.
    ui::warning(QStringLiteral("Serwer nie przyjął zmiany zaznaczenia %1 dokumentów.|%2").arg(refused).arg(reason));
}

void SourceDocumentBrowser::showPopup(const QPoint &position)
{
    QMenu menu(this);
    m_list->addMarkActions(menu);
    // Qt gives the position in the viewport's coordinates, hence the viewport and not the list
    // does the mapping.
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

void SourceDocumentBrowser::showEvent(QShowEvent *event)
{
    ui::BrowseWindow::showEvent(event);
    // Rows chosen before the list had its width scrolled the mark column away.
    m_list->horizontalScrollBar()->setValue(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

void SourceDocumentBrowser::choose()
{
    // Outside selection the call has no effect and the window stays open.
    if (m_selecting)
        closeWith(ui::Completed);
}

// While selecting, closing means that nothing was chosen; in plain browsing it is the normal end.
void SourceDocumentBrowser::closeClicked() { closeWith(m_selecting ? ui::Cancelled : ui::Completed); }

bool hasDatabase() { return platform::sql::Database::current() != nullptr; }

void runSourceBrowser(SourceDocumentBrowser &window)
{
    // open() has to follow the finished construction and come before run(), so that the window
    // appears with its tree and filter set.
    window.open();
    window.run();
}

} // namespace lusor1
