/*
 * Shows the variable definitions of one data source as a group tree beside a filtered list, and
 * opens the forms that edit them. PostingVariables holds the source and its group queries, while
 * the window keeps the groups it read in m_entries, in the order of the tree lines. Choosing a
 * line stores its code in m_group and reloads the list. An edit fills the shared record QJDDZ,
 * sets GLOBALREQUEST, calls the form and reloads. MetaZmienne settles the source and the mode
 * before it builds either object.
 */
#include "PostingVariablesWindow.h"

#include "DocumentTypeTree.h"
#include "MetaWindows.h"
#include "VariableForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/BusyNote.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {
// The order is that of the MetaList columns and of the values in the list's SELECT after its
// leading 0, so a column added in one place must be added in all three.
enum Column { PredefinedColumn, NameColumn, TypeColumn, MethodColumn, DescriptionColumn, GroupColumn };
}

bool PostingVariables::readGroups(QList<VariableGroupEntry> *entries)
{
    // The root line goes in before the query, so there is at least one entry even when the query
    // fails or finds no groups; fillGroups relies on this for its root item.
    entries->clear();
    *entries << VariableGroupEntry{QStringLiteral("Wszystkie zmienne"), QStringLiteral("0"), 0, 1};
    return ui::sqlGuard([&] {
        const auto rows = db().select(QStringLiteral("SELECT KOD_GRUPY, NAZWA FROM QJD_DEF_ZMIENNEJ_GRUPA WHERE ID_QJ_ZRDANYCH = ? ORDER BY KOD_TREE"),
                                      {m_source});
        for (const QVariantList &row : rows.rows) {
            const QString code = row[0].toString().trimmed();
            *entries << VariableGroupEntry{row[1].toString().trimmed(), code, 1, code == QStringLiteral("UZY") ? 2 : 1};
        }
    });
}

bool PostingVariables::refreshDefinitions()
{
    return ui::sqlGuard([&] { db().call(QStringLiteral("pr_qjd_IniDefZmiennych"), {m_source}); });
}

bool PostingVariables::editDocumentType(int request, const VariableGroupEntry &entry)
{
    // A group line carries no document type: the tree's lookup finds none.
    if (entry.level > 0) {
        if (request == vessa::InsertRecord)
            ormit::MSG_INF(QStringLiteral("Typ podstawowy może istnieć tylko jeden!"));
        else if (request == vessa::ChangeRecord)
            ormit::MSG_INF(QStringLiteral("Typ podstawowego nie można poprawiać!"));
        // Deleting on a group line ends here without a message; only the root line, level 0, goes
        // on to the tree below.
        return false;
    }
    DocumentTypeTree tree(m_source);
    if (!tree.fill())
        return false;
    tree.select(0);
    return tree.run(request);
}

// The window keeps a reference to the logic, not a copy, so the caller's object must outlive it.
// fillGroups blocks the tree's signal, which is why the constructor has to call reload() itself to
// load the list.
PostingVariablesWindow::PostingVariablesWindow(PostingVariables &logic, bool viewOnly, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("MetaZmienne"), std::move(services), parent), m_logic(logic), m_viewOnly(viewOnly)
{
    setWindowTitle(QStringLiteral("Lusor 2 - Definicje zmiennych"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Definicje zmiennych"), this);
    auto *splitter = new QSplitter(this);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_groups = new QTreeWidget(left);
    m_groups->setHeaderHidden(true);
    leftLayout->addWidget(m_groups, 1);
    auto *typeButtons = new QHBoxLayout;
    struct TypeButton {
        QStyle::StandardPixmap icon;
        const char *tip;
        QKeyCombination key;
        int request;
    };
    const TypeButton typeButtonList[] = {
        {QStyle::SP_FileDialogNewFolder, "Ctrl+Ins Dodaj typ dokumentu", Qt::CTRL | Qt::Key_Insert, vessa::InsertRecord},
        {QStyle::SP_FileDialogDetailedView, "Ctrl+F2 Popraw typ dokumentu", Qt::CTRL | Qt::Key_F2, vessa::ChangeRecord},
        {QStyle::SP_TrashIcon, "Ctrl+Del Usuń typ dokumentu", Qt::CTRL | Qt::Key_Delete, vessa::DeleteRecord},
    };
    for (const TypeButton &b : typeButtonList) {
        auto *button = new QToolButton(left);
        button->setIcon(style()->standardIcon(b.icon));
        button->setToolTip(QString::fromUtf8(b.tip));
        connect(button, &QToolButton::clicked, this, [this, r = b.request] { documentType(r); });
        bindKey(QKeySequence(b.key), [this, r = b.request] { documentType(r); });
        typeButtons->addWidget(button);
    }
    typeButtons->addStretch();
    leftLayout->addLayout(typeButtons);

    auto *tabs = new QTabWidget(splitter);
    m_list = new MetaList({{QStringLiteral("P"), QStringLiteral("PREDEF"), QStringLiteral("@n1"), 3, MetaColumn::Box},
                           {QStringLiteral("Nazwa"), QStringLiteral("NAZWA_SQL"), QStringLiteral("@s50"), 25},
                           {QStringLiteral("Typ danych"), QStringLiteral("TYP_SQL"), QStringLiteral("@s50"), 18},
                           {QStringLiteral("MPW"), QStringLiteral("MET_POB_WAR"), QStringLiteral("@s10"), 5},
                           {QStringLiteral("Opis"), QStringLiteral("OPIS"), QStringLiteral("@s255"), 60},
                           {QString(), QStringLiteral("KOD_GRUPY"), QStringLiteral("@s30"), 0}},
                          tabs);
    // Any group, or the one chosen in the tree ("0": all).
    m_list->setQuery(QStringLiteral("SELECT 0, PREDEF, NAZWA_SQL, TYP_SQL, MET_POB_WAR, OPIS, KOD_GRUPY FROM QJD_DEFINICJA_ZMIENNEJ "
                                    "WHERE ID_QJ_ZRDANYCH = ? AND (? = '0' OR KOD_GRUPY = ?) ORDER BY KOD_GRUPY, NAZWA_SQL"));
    tabs->addTab(m_list, QStringLiteral("Lista zmiennych"));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});
    layout->addWidget(splitter, 1);
    setList(m_list);

    QPushButton *add = requestButton(ui::InsertRequest);
    QPushButton *change = requestButton(ui::ChangeRequest);
    QPushButton *remove = requestButton(ui::DeleteRequest);
    QPushButton *refresh = actionButton(QStringLiteral("Odśwież definicje"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { refreshClicked(); });
    addButtonRow(layout, {add, change, remove, refresh});
    // Hiding these is only half of the view-only mode: request() returns at once in it as well.
    // The refresh button stays.
    for (QPushButton *button : {add, change, remove})
        button->setVisible(!viewOnly);
    m_list->sortByHeader({}, 1, {QStringLiteral("PREDEF"), QStringLiteral("MET_POB_WAR")});
    connect(m_groups, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            selectGroup(item->data(0, Qt::UserRole).toString());
    });
    fillGroups();
    reload();
    resize(980, 560);
}

PostingVariablesWindow::~PostingVariablesWindow() = default;

void PostingVariablesWindow::fillGroups()
{
    m_logic.readGroups(&m_entries);
    // A new current item would otherwise emit currentItemChanged and reload the list through
    // selectGroup. Leaving m_group alone fits a refill from documentType, which follows only an
    // edit on the root line, where the tree has already set the filter to "0".
    const QSignalBlocker blocker(m_groups);
    m_groups->clear();
    QTreeWidgetItem *root = nullptr;
    for (const VariableGroupEntry &entry : m_entries) {
        // The first entry becomes the top item and the others its children, so child i is
        // m_entries[i + 1].
        auto *item = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(m_groups);
        item->setText(0, entry.text);
        item->setData(0, Qt::UserRole, entry.code);
        item->setIcon(0, style()->standardIcon(entry.icon == 2 ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon));
        if (!root)
            root = item;
    }
    m_groups->expandAll();
    m_groups->setCurrentItem(root);
    m_groups->setFocus();
}

void PostingVariablesWindow::selectGroup(const QString &code)
{
    m_group = code.trimmed().isEmpty() ? QStringLiteral("0") : code.trimmed();
    reload();
}

// The group is passed twice because the query has two marks for it: one is compared with '0', the
// other with KOD_GRUPY. With "0" every group passes, with "UZY" only the rows of that group.
void PostingVariablesWindow::reload() { m_list->load({m_logic.source(), m_group, m_group}); }

void PostingVariablesWindow::request(int request)
{
    if (m_viewOnly)
        return;
    const QString name = m_list->currentValue(NameColumn).toString().trimmed();
    if (request != ui::InsertRequest && name.isEmpty())
        return;
    // A fresh record keeps the values of the previously edited variable out of an insert.
    QJDDZ = VariableRecord{m_logic.source()};
    // The list shows only part of a definition, so the whole is read again by source and name. If
    // the variable has gone since the list was loaded, the lambda answers false and no form opens.
    if (request != ui::InsertRequest && !ui::sqlGuard([&] {
            const auto rows = db().select(QStringLiteral("SELECT TYP_SQL, ROZMIAR, PRECYZJA, SKALA, LOKALIZACJA, PREDEF, CZY_LADOWAC, MET_POB_WAR, "
                                                         "FORMULA_SQL, OPIS, KOD_GRUPY FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? "
                                                         "AND NAZWA_SQL = ?"),
                                          {m_logic.source(), name});
            if (rows.isEmpty())
                return false;
            const QVariantList &r = rows.rows[0];
            QJDDZ = VariableRecord{m_logic.source(), name, r[0].toString().trimmed(), r[1].toInt(), r[2].toInt(), r[3].toInt(),
                                   r[4].toString().trimmed(), r[5].toInt(), r[6].toInt(), r[7].toString().trimmed(), r[8].toString(),
                                   r[9].toString(), r[10].toString().trimmed()};
            return true;
        }))
        return;
    if (request == ui::DeleteRequest && !ui::askYes(QStringLiteral("Czy napewno chcesz usunąć definicję zmiennej?")))
        return;
    // DEFZMIENNEJ_UPDATE takes no arguments: the request and the record travel in GLOBALREQUEST
    // and QJDDZ, so both must be set before the call.
    vessa::GLOBALREQUEST = request;
    DEFZMIENNEJ_UPDATE();
    // The name is read after the form has run, so a variable renamed there from "KW" to "KWOTA" is
    // looked for as "KWOTA". After a delete nothing is looked for, and a name outside the chosen
    // group matches no row.
    const QString current = request == ui::DeleteRequest ? QString() : QJDDZ.name;
    reload();
    for (int row = 0; row < m_list->rows(); ++row)
        if (!current.isEmpty() && m_list->value(row, NameColumn).toString().trimmed() == current)
            m_list->setCurrentIndex(m_list->model()->index(row, NameColumn));
}

void PostingVariablesWindow::refreshClicked()
{
    {
        // The note lives only within this block, so it is gone before the list takes the focus; a
        // failed refresh returns without reloading.
        BusyNote note(QStringLiteral("Trwa odświeżanie metadefinicji ....."), this);
        if (!m_logic.refreshDefinitions())
            return;
        reload();
    }
    m_list->setFocus();
}

void PostingVariablesWindow::documentType(int request)
{
    QTreeWidgetItem *item = m_groups->currentItem();
    // Leads back from the tree item to its entry: 0 for the root, and for a group its place among
    // the children plus one, so the third group is 2 + 1 = 3. Without a current item the root line
    // is taken.
    const int index = item ? (item->parent() ? item->parent()->indexOfChild(item) + 1 : 0) : 0;
    if (index >= m_entries.size())
        return;
    if (m_logic.editDocumentType(request, m_entries[index]))
        fillGroups();
}

void PostingVariablesWindow::closeClicked() { closeWith(m_viewOnly ? ui::Cancelled : ui::Completed); }

void MetaZmienne(qint64 source)
{
    const int request = takeFormRequest();
    // The source goes in by address, so metaWindowSource can replace a 0 with the current one;
    // logic must therefore be built after this call.
    if (!platform::sql::Database::current() || !metaWindowSource(&source))
        return;
    PostingVariables logic(source);
    // Declared after logic, so it is destroyed first and its reference stays valid.
    PostingVariablesWindow window(logic, request == vessa::SelectRecord || request == vessa::ViewRecord, windowServices());
    window.run();
}

namespace {
// The schema browser opens it for its source; the host for the current one.
const ExportRegistrar windowExport(QStringLiteral("METAZMIENNE"), [] { MetaZmienne(0); });
} // namespace

} // namespace lusor1
