/*
 * Shows the documents waiting in the import buffer of one data source, with a tree of document
 * types, and lets the user filter, mark, delete and post them. The source id is read from a global
 * once and bounds the tree, the list and the deletion. Date, tree node, marked-only and number
 * search each contribute a condition, and applyFilter joins them, hands the result to the list and
 * counts the rows. Marks are rows of ZAZNACZENIE kept per user, so they outlive a change of filter
 * and are removed when the window ends. The tree must be filled before a node is chosen, because a
 * node's condition is looked up by its index in m_nodes.
 */
#include "ImportBufferBrowser.h"

#include "ImportGlobals.h"
#include "ImportWizard.h"
#include "PostingRun.h"
#include "PostingSchemaChoice.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace lusor1 {

namespace {

using platform::sql::SqlError;

platform::sql::Database &database() { return db(); }

// Holds one placeholder, the user id, so whoever appends this text must add that value at the same
// place in the value list. The number 1001 is written out again in markCount, deleteDocuments and
// done; a change to one must be made in all of them.
const QString kMarkedSubquery = QStringLiteral("(SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_BROWSERA = 1001 AND ID_UZYTKOWNIKA = ?)");

// Every node's condition names the source, so the list needs no condition of its own.

// Text of a code without its leading blanks.
QString code(const QVariant &value)
{
    // Only spaces at the front go; those at the end stay. "  AB " becomes "AB ", and a null value
    // becomes an empty text.
    QString text = value.toString();
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

} // namespace

// Builds the widgets first and fills them last, since the closing calls read and change the
// buttons, the tree, the locator and the counter label.
ImportBufferBrowser::ImportBufferBrowser(Services services, QWidget *parent)
    : platform::ui::BrowseWindow(QStringLiteral("Brw_ImpNagDok"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Dekretacja dokumentów"));
    // Copied once, so a later change of the global does not move an open window to another source.
    m_source = GLO_ID_ZRODLA;
    auto *layout = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    m_load = new QPushButton(QStringLiteral("Wczytaj"), this);
    m_load->setToolTip(QStringLiteral("Wczytaj dokumenty z pliku /Ctrl+Ins/"));
    m_load->setEnabled(false);
    connect(m_load, &QPushButton::clicked, this, &ImportBufferBrowser::loadClicked);
    tools->addWidget(m_load);
    m_numberSearch = new QCheckBox(this);
    m_numberSearch->setToolTip(QStringLiteral("Shift+F6 Wyszukiwanie intuicyjne"));
    // Connected to toggled, which also fires when code changes the box, so the Shift+F6 key and
    // the switch to date order both reach the filter.
    connect(m_numberSearch, &QCheckBox::toggled, this, &ImportBufferBrowser::numberSearchToggled);
    tools->addWidget(m_numberSearch);
    m_direction = new QPushButton(QStringLiteral("rosnąco"), this);
    m_direction->setToolTip(QStringLiteral("Ctrl+Up Sortuj rosnąco/malejąco."));
    connect(m_direction, &QPushButton::clicked, this, &ImportBufferBrowser::directionClicked);
    tools->addWidget(m_direction);
    m_markedOnly = new QCheckBox(this);
    m_markedOnly->setIcon(QIcon(unmarkedIconPath()));
    // Connected to clicked, which Qt does not emit for setChecked. The slot and deleteDocuments
    // can therefore untick the box without running the slot again.
    connect(m_markedOnly, &QCheckBox::clicked, this, &ImportBufferBrowser::markedOnlyToggled);
    tools->addWidget(m_markedOnly);
    m_count = new QLabel(this);
    m_count->setToolTip(QStringLiteral("Liczba aktualnie wyświetlonych rekordów"));
    tools->addWidget(m_count);
    auto *refresh = new QPushButton(QStringLiteral("Odśwież"), this);
    refresh->setToolTip(QStringLiteral("Odśwież dane"));
    connect(refresh, &QPushButton::clicked, this, &ImportBufferBrowser::applyFilter);
    tools->addWidget(refresh);
    m_dateButton = new QPushButton(QStringLiteral("Daty"), this);
    m_dateButton->setToolTip(QStringLiteral("F9 Filtr zakresu dat"));
    connect(m_dateButton, &QPushButton::clicked, this, &ImportBufferBrowser::dateClicked);
    tools->addWidget(m_dateButton);
    tools->addWidget(new QLabel(QStringLiteral("F6 szukaj wg"), this));
    m_order = new QComboBox(this);
    m_order->addItems({QStringLiteral("Wg numeru"), QStringLiteral("Wg daty")});
    // The combo counts from 0 while orderChosen counts from 1. The activated signal comes from the
    // user's choice alone, so setCurrentIndex inside orderChosen does not call back here.
    connect(m_order, &QComboBox::activated, this, [this](int index) { orderChosen(index + 1); });
    tools->addWidget(m_order);
    m_locator = new QLineEdit(this);
    m_locator->setMaxLength(30);
    tools->addWidget(m_locator, 1);
    auto *perNode = new QPushButton(QStringLiteral("Sumuj w filtrach"), this);
    connect(perNode, &QPushButton::clicked, this, &ImportBufferBrowser::countPerNode);
    tools->addWidget(perNode);
    layout->addLayout(tools);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderHidden(true);
    // The item carries its index in m_nodes, not a database id, so tree and node list must be
    // rebuilt together, as fillTree does.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { chooseNode(item->data(0, Qt::UserRole).toInt()); });
    m_list = new platform::ui::BrowseList(splitter, &database());
    m_list->setSource(QStringLiteral("IMP_NAG_DOK A"), QStringLiteral("A.ID_DOKUMENTU"),
                      {{QStringLiteral("Typ"), QStringLiteral("A.TYP_DOKUMENTU"), 5, QStringLiteral("@s5")},
                       {QStringLiteral("Numer dokumentu"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s30")},
                       {QStringLiteral("Data wystawienia"), QStringLiteral("A.DATA_WYSTAWIENIA"), 16, QStringLiteral("@d6-")},
                       {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 40, QStringLiteral("@s500")}});
    // The shared marking callbacks are replaced by this window's own, so that marking a collective
    // document takes its members along.
    platform::ui::BrowseMarks marks = browseMarks(kImportBufferBrowser);
    marks.mark = [this](qint64 element) { mark(element); };
    marks.unmark = [this](qint64 element) { unmark(element); };
    m_list->setMarks(marks);
    m_list->bindLocator(m_locator);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &ImportBufferBrowser::showPopup);
    connect(m_list->browseModel(), &platform::ui::SqlBrowseModel::marksChanged, this, &ImportBufferBrowser::showCounter);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    setList(m_list);
    // While number search is on, typing narrows the list itself, with one filter and one count
    // query per edit. When it is off, the text serves just the locator bound above.
    connect(m_locator, &QLineEdit::textEdited, this, [this] {
        if (m_numberSearch->isChecked())
            applyFilter();
    });

    auto *options = new QHBoxLayout;
    m_setPosted = new QCheckBox(QStringLiteral("ustaw wskaźnik księgowania na dokumentach w ZQ-Nox'u"), this);
    m_setPosted->setEnabled(false);
    options->addWidget(m_setPosted);
    m_deletePosted = new QCheckBox(QStringLiteral("usuwaj dokumenty po ich zadekretowaniu"), this);
    m_deletePosted->setChecked(true);
    options->addWidget(m_deletePosted);
    options->addStretch(1);
    layout->addLayout(options);
    QPushButton *post = actionButton(QStringLiteral("Dekretuj dokumenty"), QKeySequence(Qt::Key_F3), [this] { postClicked(); });
    QPushButton *remove = actionButton(QStringLiteral("Usuń dokumenty"), QKeySequence(Qt::Key_Delete), [this] { deleteDocuments(); });
    addButtonRow(layout, {post, remove});
    bindKey(QKeySequence(Qt::Key_F9), [this] { dateClicked(); });
    // The key calls the slot directly and so bypasses the button's disabled state; the check keeps
    // loading closed for sources that do not allow it.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] {
        if (m_load->isEnabled())
            loadClicked();
    });
    bindKey(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] {
        if (m_numberSearch->isEnabled())
            m_numberSearch->toggle();
    });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { directionClicked(); });

    // readSource needs the two widgets it enables, and chooseNode needs the nodes made by
    // fillTree. The first filter is applied inside chooseNode.
    readSource();
    fillTree(false);
    applyOrder();
    chooseNode(0);
    showCounter();
}

ImportBufferBrowser::~ImportBufferBrowser() = default;

// Reads the state and kind of the source and derives from them which actions are open. An unknown
// source returns early, leaving loading and the posted flag disabled as the constructor set them.
void ImportBufferBrowser::readSource()
{
    try {
        const auto rows = database().select(QStringLiteral("SELECT Z.CZY_ZADEKRETOWANE, Z.CZY_WSPOLNA_BAZA, T.SKROT, Z.NAZWA FROM QJ_ZRDANYCH Z "
                                                           "LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                                           "WHERE Z.ID_QJ_ZRDANYCH = ?"),
                                            {m_source});
        if (rows.isEmpty())
            return;
        // The flags count as set for the value 1 alone; a null converts to 0 and reads as not set.
        m_posted = rows.value(0, 0).toInt() == 1;
        m_shared = rows.value(0, 1).toInt() == 1;
        m_kind = rows.value(0, 2).toString().trimmed();
        // The run's transaction is named after this source, unless the user typed a name.
        if (ImportWizard::isProposedName(GLO_NAZWA_TRANSAKCJI))
            GLO_NAZWA_TRANSAKCJI = ImportWizard::bufferTransactionName(rows.value(0, 3).toString());
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
    }
    // After a failed read the kind is still empty, so both controls end up disabled. For an
    // unposted "NW" source exactly one of them opens: the posted flag when the database is shared,
    // loading when it is not. An "XML" source can load whatever its flags say.
    const bool nw = m_kind == QLatin1String("NW");
    m_setPosted->setEnabled(!m_posted && m_shared && nw);
    m_load->setEnabled((!m_posted && !m_shared && nw) || m_kind == QLatin1String("XML"));
}

// Works in two passes: first the flat node list with a condition for each node, then the tree
// items built from it. The current node index is left alone, and the list is not filtered again
// here; callers do that when they need it.
void ImportBufferBrowser::fillTree(bool withCounts)
{
    m_nodes.clear();
    // The root is added before the query, so m_nodes has an entry even when the source has no
    // types. Its condition takes documents with a type whose batch belongs to this source and is
    // not yet flagged as imported.
    m_nodes << BufferTypeNode{QStringLiteral("Wszystkie typy dokumentów"), 0, 0,
                              {QStringLiteral("A.TYP_DOKUMENTU<>'' AND A.ID_TRANSAKCJI IN (SELECT ID_TRANSAKCJI FROM IMP_TRANSAKCJA "
                                              "WHERE ID_QJ_ZRDANYCH=? AND ZAIMPORTOWANY=0)"),
                               {m_source}}};
    platform::ui::sqlGuard(
        [&] {
            // The order by TREE matters: the item pass below finds a parent by looking at the rows
            // before it, so a parent has to come ahead of its children.
            const auto types = database().select(QStringLiteral("SELECT ID_TYPU_DOK, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY FROM QJD_TYP_DOK "
                                                                "WHERE ID_QJ_ZRDANYCH = ? ORDER BY TREE"),
                                                 {m_source});
            for (const auto &row : types.rows) {
                const QString parent = code(row[5]);
                // The letter is the second character of the type's own code at the top level,
                // otherwise of its parent's code. A type "AB" with parent "0" gives "B", and a
                // type "CD" under "AB" also gives "B".
                const QString letter = (parent.isEmpty() || parent == QLatin1String("0")) ? code(row[1]).mid(1, 1) : parent.mid(1, 1);
                // The TREE prefix makes a node cover its whole subtree: "01%" matches "01" and
                // "0102". A parent's count therefore includes its children's. The kind 'Z' is
                // accepted beside the letter under every type. The four values must stay in the
                // order of the placeholders.
                SqlCondition condition{QStringLiteral("A.ID_QJ_ZRDANYCH=? AND A.TYP_DOKUMENTU IN (SELECT TYP_DOKUMENTU FROM QJD_TYP_DOK "
                                                      "WHERE TREE LIKE ? AND ID_QJ_ZRDANYCH=?) AND A.RODZAJ_DOKUMENTU IN (?,'Z')"),
                                       {m_source, row[4].toString() + QLatin1Char('%'), m_source, letter}};
                m_nodes << BufferTypeNode{row[1].toString() + QStringLiteral("  ") + row[2].toString(), row[3].toInt(), row[0].toLongLong(),
                                          condition};
            }
            // One count query runs per node, on the node's condition alone, so the numbers ignore
            // the date range, the marked-only choice and the number search.
            if (withCounts) {
                for (BufferTypeNode &node : m_nodes) {
                    const qint64 count = database()
                                             .scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK A WHERE ") + node.condition.text,
                                                     node.condition.values)
                                             .toLongLong();
                    node.text += QStringLiteral(" (%1)").arg(count);
                }
            }
        });
    m_tree->clear();
    // The types hang under the root whatever level their tree starts at.
    int topLevel = std::numeric_limits<int>::max();
    // Starts at 1 because the root has a fixed place of its own. With no types the value stays at
    // the maximum, which does no harm as the root's level is not computed from it.
    for (int i = 1; i < m_nodes.size(); ++i)
        topLevel = std::min(topLevel, m_nodes[i].level);
    QList<QTreeWidgetItem *> parents;
    for (int i = 0; i < m_nodes.size(); ++i) {
        // Shifts the stored levels so that the smallest becomes 1: levels 2, 3, 3, 2 turn into 1,
        // 2, 2, 1. The lower bound of 1 keeps a type from landing beside the root.
        const int level = i == 0 ? 0 : std::max(1, m_nodes[i].level - topLevel + 1);
        // The list holds the open branch, indexed by level. Cut to "level" entries, its last one
        // is the parent: for level 2 the root and the latest level 1 item remain.
        while (parents.size() > level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
        item->setText(0, m_nodes[i].text);
        item->setData(0, Qt::UserRole, i);
        // When the data skips a level, the item fills the gap too, so that the index "level"
        // exists.
        while (parents.size() < level + 1)
            parents << item;
        parents[level] = item;
    }
    m_tree->expandAll();
}

void ImportBufferBrowser::chooseNode(int node)
{
    // The clamp needs at least one node, since an upper bound below 0 would make it undefined;
    // fillTree's root guarantees that.
    m_node = std::clamp(node, 0, int(m_nodes.size()) - 1);
    applyFilter();
}

void ImportBufferBrowser::setDateCondition(const SqlCondition &condition)
{
    m_dateCondition = condition;
    m_dateButton->setText(condition.isEmpty() ? QStringLiteral("Daty") : QStringLiteral("Daty ✓"));
    applyFilter();
}

void ImportBufferBrowser::dateClicked()
{
    // The dialog starts from the last range and works on copies. Both dates are stored back even
    // when the returned text is empty, so the next opening begins with them.
    int from = m_dateFrom;
    int to = m_dateTo;
    const QString text = FILTROKRESOW_IMP(&from, &to);
    m_dateFrom = from;
    m_dateTo = to;
    // The returned text merely tells whether there is a range; the condition is built anew with
    // the dates as bound values, both ends included.
    setDateCondition(text.isEmpty() ? SqlCondition{}
                                    : SqlCondition{QStringLiteral("A.DATA_WYSTAWIENIA>=? AND A.DATA_WYSTAWIENIA<=?"), {from, to}});
}

void ImportBufferBrowser::markedOnlyToggled(bool on)
{
    // Ticking the box without marks warns, unticks it and goes on as if it had been switched off,
    // so the list is not left empty.
    if (on && markCount() == 0) {
        platform::ui::warning(QStringLiteral("Brak zaznaczonych dokumentów!"));
        m_markedOnly->setChecked(false);
        on = false;
    }
    m_markedCondition = on ? SqlCondition{QStringLiteral("A.ID_DOKUMENTU IN ") + kMarkedSubquery, {vessa::DANE_ID_UZYTKOWNIKA_NR}}
                           : SqlCondition{};
    applyFilter();
    if (on)
        m_list->setCurrentRowNumber(0);
}

void ImportBufferBrowser::applyOrder()
{
    // The sign goes on both columns. Descending by number gives
    // "-A.NUMER_DOKUMENTU,-A.ID_DOKUMENTU"; the id gives documents with equal numbers or dates a
    // fixed order.
    const QString sign = m_descending ? QStringLiteral("-") : QString();
    const QString first = m_order->currentIndex() == 1 ? QStringLiteral("A.DATA_WYSTAWIENIA") : QStringLiteral("A.NUMER_DOKUMENTU");
    m_list->setOrder(sign + first + QStringLiteral(",") + sign + QStringLiteral("A.ID_DOKUMENTU"));
}

void ImportBufferBrowser::orderChosen(int position)
{
    m_order->setCurrentIndex(position - 1);
    const bool byDate = position == 2;
    // Number search has no meaning in date order, so it is unticked as well as disabled. Returning
    // to number order enables it again but does not tick it.
    if (byDate) {
        m_numberSearch->setChecked(false);
        m_numberSearch->setEnabled(false);
    } else {
        m_numberSearch->setEnabled(true);
    }
    applyOrder();
    applyFilter();
}

void ImportBufferBrowser::directionClicked()
{
    m_descending = !m_descending;
    m_direction->setText(m_descending ? QStringLiteral("malejąco") : QStringLiteral("rosnąco"));
    applyOrder();
}

void ImportBufferBrowser::numberSearchToggled(bool) { applyFilter(); }

// The single place where the conditions meet; whatever changes one of them must call this
// afterwards. An empty component, such as no date range, leaves the others in force.
void ImportBufferBrowser::applyFilter()
{
    // Date, then tree, then marked-only, as the conditions were always read.
    SqlCondition filter = DODAJKOMPONENTFILTRA(m_dateCondition, m_nodes.value(m_node).condition);
    filter = DODAJKOMPONENTFILTRA(filter, m_markedCondition);
    if (m_numberSearch->isChecked() && m_order->currentIndex() == 0 && !m_locator->text().isEmpty())
        filter = DODAJKOMPONENTFILTRA(filter, containsText(QStringLiteral("A.NUMER_DOKUMENTU"), m_locator->text()));
    m_filter = filter;
    m_list->setFilter(filter.text, filter.values, platform::ui::FilterAuthor::Program);
    platform::ui::sqlGuard(
        [&] {
            // The source placeholder stands first in the text, so its value must open the list,
            // ahead of the filter's own values.
            const QString where = filter.isEmpty() ? QStringLiteral("A.ID_QJ_ZRDANYCH = ?")
                                                   : QStringLiteral("A.ID_QJ_ZRDANYCH = ? AND ") + filter.text;
            QVariantList values{m_source};
            values << filter.values;
            m_count->setText(database().scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK A WHERE ") + where, values).toString());
        });
    m_list->setFocus();
}

void ImportBufferBrowser::countPerNode()
{
    // The counts are part of the node texts and are not kept up to date; the next plain fillTree,
    // for instance after loading, drops them.
    fillTree(true);
}

// Returns the document itself and, for types RK and WB, the documents that point to it as their
// collective one. It goes one level down: members of members are not followed. Any other type
// yields the single id.
QList<qint64> ImportBufferBrowser::withMembers(qint64 element)
{
    QList<qint64> ids{element};
    const auto rows = database().select(QStringLiteral("SELECT M.ID_DOKUMENTU FROM IMP_NAG_DOK M JOIN IMP_NAG_DOK C ON C.ID_DOKUMENTU = M.ID_DOKUMENTU_ZBIOR "
                                                       "WHERE C.ID_DOKUMENTU = ? AND RTRIM(C.TYP_DOKUMENTU) IN ('RK', 'WB')"),
                                        {element});
    for (const auto &row : rows.rows)
        ids << row[0].toLongLong();
    return ids;
}

void ImportBufferBrowser::mark(qint64 element)
{
    for (qint64 id : withMembers(element))
        ZAZNACZSQL(kImportBufferBrowser, id);
}

void ImportBufferBrowser::unmark(qint64 element)
{
    // Members lose their mark with the collective document even if the user had marked them one by
    // one.
    for (qint64 id : withMembers(element))
        ODZNACZSQL(kImportBufferBrowser, id);
}

// The join leaves out marks whose document is no longer in the buffer, so stale rows do not make
// the deletion or the marked-only choice believe something is marked.
int ImportBufferBrowser::markCount()
{
    return database()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE Z JOIN IMP_NAG_DOK N ON N.ID_DOKUMENTU = Z.ID_ELEMENTU "
                               "WHERE Z.ID_BROWSERA = 1001 AND Z.ID_UZYTKOWNIKA = ?"),
                {vessa::DANE_ID_UZYTKOWNIKA_NR})
        .toInt();
}

void ImportBufferBrowser::showCounter()
{
    // Marks of a collective document's members change rows the model holds; reading
    // them again signals a change of marks once more.
    if (m_showingCounter)
        return;
    m_showingCounter = true;
    m_list->browseModel()->refreshMarks();
    m_showingCounter = false;
    DISPLAYZAZNACZONE(m_markedOnly, markCount(), QStringLiteral("dokumentów"));
}

void ImportBufferBrowser::showPopup(const QPoint &position)
{
    // The marking entries open under the pointer; the deletion stands apart at the end.
    QMenu menu(this);
    m_list->addMarkActions(menu);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Usuń dokumenty"), this, &ImportBufferBrowser::deleteDocuments);
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

// Starts the outside program that suits the kind of source, then rebuilds tree and list whatever
// the outcome. The arguments are positional, and the two programs take different lists after the
// firm id, so their order must not be changed.
void ImportBufferBrowser::loadClicked()
{
    QStringList arguments;
    QString program;
    if (m_kind == QLatin1String("XML")) {
        program = QStringLiteral("XmlLusor2.exe");
        arguments << vessa::GGG_SERWER << vessa::GGG_BAZA << QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR)
                  << QString::number(vessa::DANE_ID_FIRMY) << QString::number(m_source) << QDir::toNativeSeparators(vessa::GLO_LOCALPATH);
    } else {
        program = QStringLiteral("xml_lusor.exe");
        arguments << vessa::GGG_SERWER << vessa::GGG_BAZA << QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR)
                  << QString::number(vessa::DANE_ID_FIRMY) << QStringLiteral("1") << QString::number(m_source) << QStringLiteral("0")
                  << QStringLiteral("1");
    }
    const auto result = platform::runtime::OutsidePrograms::run(program, arguments);
    if (result.status == platform::runtime::OutsidePrograms::Status::NotInstalled)
        platform::ui::warning(QStringLiteral("Program %1 nie jest zainstalowany.|Szukano: %2").arg(program, QDir::toNativeSeparators(result.path)));
    // The tree comes first because applyFilter takes the current node's condition from the rebuilt
    // list.
    fillTree(false);
    applyFilter();
}

// Deletes either the marked documents or all of this source. "All" means the whole source, not the
// rows shown: the date range, the tree node and the number search play no part.
void ImportBufferBrowser::deleteDocuments()
{
    const int marked = markCount();
    bool all = true;
    if (marked > 0) {
        platform::ui::MessageRequest request;
        request.kind = platform::ui::MessageKind::Warning;
        request.caption = platform::ui::kCaptionQuestion;
        request.text = QStringLiteral("Które dokumenty usunąć?");
        request.buttons = {QStringLiteral("&Zaznaczone"), QStringLiteral("&Wszystkie")};
        request.defaultButton = 1;
        // The answer is the button's position: 1 for the marked documents, 2 for all, 0 for
        // leaving without a choice, which deletes nothing.
        const int answer = platform::ui::Dialogs::instance().message(request);
        if (answer == 0)
            return;
        all = answer == 2;
    } else if (!platform::ui::askYes(QStringLiteral("Nie zaznaczono żadnego dokumentu.|Czy usunąć z bufora wszystkie dokumenty tego źródła?"), 2)) {
        return;
    }
    platform::ui::sqlGuard(
        [&] {
            auto &db = database();
            platform::sql::Transaction transaction(db);
            const qint64 user = vessa::DANE_ID_UZYTKOWNIKA_NR;
            // Both forms name the source, so documents of another source stay even if the user has
            // them marked. The value lists below follow the same order, source and then user.
            const QString chosen = all ? QStringLiteral("ID_QJ_ZRDANYCH = ?") : QStringLiteral("ID_QJ_ZRDANYCH = ? AND ID_DOKUMENTU IN ") + kMarkedSubquery;
            const QVariantList values = all ? QVariantList{m_source} : QVariantList{m_source, user};
            // The batch ids must be read before the deletion, as afterwards the rows that name
            // them are gone.
            const auto batches = db.select(QStringLiteral("SELECT DISTINCT ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ") + chosen, values);
            db.exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ") + chosen, values);
            // Only the batches this deletion emptied go: another import may be filling its own batch.
            for (const auto &row : batches.rows)
                db.exec(QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ? AND NOT EXISTS "
                                       "(SELECT 1 FROM IMP_NAG_DOK N WHERE N.ID_TRANSAKCJI = ?)"),
                        {row[0], row[0]});
            // All of the user's marks for this list go, also when everything was deleted, so no
            // mark is left pointing to a missing document.
            db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 1001"), {user});
            transaction.commit();
        });
    // With the marks gone the marked-only condition would match nothing. It is cleared by hand
    // because unticking the box in code does not call its slot.
    m_markedCondition = {};
    m_markedOnly->setChecked(false);
    m_list->refresh();
    applyFilter();
    showCounter();
}

void ImportBufferBrowser::postClicked()
{
    BufferRunOptions options;
    // A tick counts only while the box is enabled, so the option cannot be passed on for a source
    // where readSource closed it.
    options.setPosted = m_setPosted->isEnabled() && m_setPosted->isChecked();
    options.deletePosted = m_deletePosted->isChecked();
    options.sharedDatabase = m_shared;
    // The result 1 ends the window. The flag has to be set before closing, since done() tests it
    // to decide whether to delete the marks. Any other result keeps the window open and reads the
    // list and the counter again.
    if (RunPosting(options) == 1) {
        m_marksCleared = true; // by the run, which told whatever stopped it
        closeWith(platform::ui::Completed);
        return;
    }
    applyFilter();
    showCounter();
}

void ImportBufferBrowser::closeClicked() { closeWith(platform::ui::Cancelled); }

void ImportBufferBrowser::done(int result)
{
    // The flag is set before the statement, so a second call does not delete again, even after a
    // failure. A failed deletion is reported and the window still closes.
    if (!m_marksCleared) {
        m_marksCleared = true;
        platform::ui::sqlGuard(database(), platform::ui::notDone(QStringLiteral("Nie usunięto zaznaczeń dokumentów")), [&] {
            database().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = 1001"),
                            {vessa::DANE_ID_UZYTKOWNIKA_NR});
        });
    }
    platform::ui::BrowseWindow::done(result);
}

void BRW_IMPNAGDOK()
{
    // Tested before the window is built, because its constructor already runs queries; without a
    // connection the call does nothing.
    if (!platform::sql::Database::current())
        return;
    ImportBufferBrowser window(windowServices());
    window.run();
}

namespace {
// A namespace-scope object, so the name and the function are registered during static
// initialization, without an explicit call.
const ExportRegistrar exportBrowser(QStringLiteral("BRW_IMPNAGDOK"), BRW_IMPNAGDOK);
} // namespace

} // namespace lusor1
