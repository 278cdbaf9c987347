/*
 * Shows the document types of one data source as a tree and lets the user add, change and delete
 * them. The rows are read in path order into a flat list whose first line is a heading, and each
 * tree item carries its index in that list, which links the view to the selection kept by
 * DocumentTypeTree. Buttons, menu and keys meet in runRequest(), which has the tree resolve the
 * selected node, carry out the request and read the list again before the view is rebuilt. Adding
 * and changing pass the node to the form through the shared QJDTD and GLOBALREQUEST, and adding
 * reads GLOBALRESPONSE to learn whether the form was completed.
 */
#include "DocumentTypeTree.h"

#include "CopyTypeDefinitions.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseWindow.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;
using platform::ui::sqlGuard;

namespace {

const QString kTopEntry = QStringLiteral("Wszystkie typy dokumentów");
// The base type the server's meta layer starts every tree with.
const QString kBaseTypeSignature = QStringLiteral("0");
// A path in TREE has four characters for each level, so a type of level 0 has a single group.
const QString kBaseTypeTree = QStringLiteral("0001");

} // namespace

DocumentTypeTree::DocumentTypeTree(qint64 source)
    : m_source(source), m_openForm(TYPYDOKUMENTOW_UPD), m_openCopy([](qint64 s, qint64 t) { KopiujDefinicjeTypu(s, t); })
{
}

bool readDocumentTypeEntries(qint64 source, QList<DocumentTypeEntry> *entries)
{
    entries->clear();
    *entries << DocumentTypeEntry{kTopEntry, 0, 0, {}, {}, {}};
    return sqlGuard([&] {
        // The order by TREE puts a parent before its subtypes, because a subtype's path begins
        // with its parent's. showDocumentTypeEntries() depends on this order to nest the lines.
        const auto rows = db().select(QStringLiteral("SELECT ID_TYPU_DOK, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY, "
                                                     "TYPY_DEKRETOW FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? ORDER BY TREE"),
                                      {source});
        for (const auto &row : rows.rows)
            *entries << DocumentTypeEntry{(row[1].toString() + QStringLiteral("  ") + row[2].toString()).left(100), row[3].toInt(),
                                          row[0].toLongLong(), row[1].toString(), row[5].toString(), row[6].toString()};
    });
}

void showDocumentTypeEntries(QTreeWidget *view, const QList<DocumentTypeEntry> &entries)
{
    // Clearing and refilling the view changes its current item; unblocked, the handler would
    // overwrite the selection held by the tree object.
    const QSignalBlocker blocker(view);
    view->clear();
    QList<QTreeWidgetItem *> parents; // the last item of each level
    for (int i = 0; i < entries.size(); ++i) {
        const DocumentTypeEntry &entry = entries[i];
        // The top entry holds the whole tree; a type hangs below the last shallower line.
        const int depth = i == 0 ? 0 : entry.level + 1;
        // Drops the lines that are not ancestors of this one. With the top entry, a base type of
        // level 0 and a type A of level 1 on the list, a second type of level 1 has depth 2, so A
        // is removed and the new item hangs below the base type.
        while (parents.size() > depth)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(view) : new QTreeWidgetItem(parents.last());
        item->setText(0, entry.text);
        item->setIcon(0, view->style()->standardIcon(QStyle::SP_DirIcon));
        item->setData(0, Qt::UserRole, i);
        // Fills skipped levels with the nearest ancestor so that the position in the list stays
        // equal to the depth. A level 3 line straight after the base type has depth 4: the base
        // type is repeated at positions 2 and 3 and the item lands at 4.
        while (parents.size() < depth)
            parents << parents.last();
        parents << item;
    }
    view->expandAll();
}

bool DocumentTypeTree::fill()
{
    if (!readDocumentTypeEntries(m_source, &m_entries))
        return false;
    // Moves a selection past the end to the last line. An index still in range is not selected
    // again here, so the stored id and posting kinds may belong to the old list until the caller
    // calls select(), as run() and reload() do.
    if (m_selected >= m_entries.size())
        select(int(m_entries.size()) - 1);
    return true;
}

void DocumentTypeTree::select(int index)
{
    // An index out of range becomes -1 with id 0 and no posting kinds. The top entry also has id
    // 0, so a zero id does not mean that no line is selected.
    m_selected = index >= 0 && index < m_entries.size() ? index : -1;
    m_selectedTypeId = m_selected >= 0 ? m_entries[m_selected].id : 0;
    m_selectedPostingKinds = m_selected >= 0 ? m_entries[m_selected].postingKinds : QString();
}

bool DocumentTypeTree::readNextNumber()
{
    // Takes the last four-character group of each path in the whole source, not just below one
    // parent, and adds one to the largest. Paths 0001 at level 0 and 00010007 at level 1 give 1
    // and 7, so the next number is 8; a source without types gives 1.
    m_nextNumber = db().scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(TREE, POZIOM * 4 + 1, 4) AS INTEGER)), 0) + 1 "
                                              "FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ?"),
                               {m_source})
                       .toInt();
    return true;
}

// The base type's own signature is what a type added below it records as its parent.
QString DocumentTypeTree::baseSignature()
{
    // MIN returns one row even when nothing matches, with NULL in it, and the isNull test then
    // supplies the default signature.
    const QVariant signature = db().scalar(QStringLiteral("SELECT MIN(TYP_DOKUMENTU) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND POZIOM = 0"),
                                           {m_source});
    return signature.isNull() ? kBaseTypeSignature : signature.toString().trimmed().left(4);
}

// Turns the selection into the parent for an addition and the record for a change or delete. The
// level stays -1 when nothing is selected or the row can no longer be found. The top entry and the
// base type, both of level 0, give level 0 and leave found empty, which is how change() and
// remove() recognise them.
bool DocumentTypeTree::resolve(int *parentLevel, QString *parentCode, std::optional<DocumentTypeRecord> *found)
{
    *parentLevel = -1;
    parentCode->clear();
    if (m_selected < 0)
        return true;
    const DocumentTypeEntry &entry = m_entries[m_selected];
    if (entry.level != 0) {
        *found = fetchDocumentType(m_source, entry.signature.trimmed(), entry.parent.trimmed());
        if (*found) {
            m_fetchedSignature = (*found)->signature.left(4);
            *parentLevel = (*found)->level;
            *parentCode = (*found)->tree.left(39);
            readNextNumber();
        }
    } else {
        *parentLevel = 0;
        *parentCode = kBaseTypeTree;
        m_fetchedSignature = baseSignature();
        readNextNumber();
    }
    return true;
}

bool DocumentTypeTree::run(int request)
{
    int parentLevel = -1;
    QString parentCode;
    std::optional<DocumentTypeRecord> found;
    // resolve() runs inside the guard because it queries too. A false result covers a failed
    // statement as well as a refused request, and in both cases the list is left as it was.
    const bool done = sqlGuard([&] {
        resolve(&parentLevel, &parentCode, &found);
        if (request == vessa::InsertRecord)
            return add(parentLevel, parentCode);
        if (request == vessa::ChangeRecord)
            return change(parentLevel, found);
        if (request == vessa::DeleteRecord)
            return remove(parentLevel, found);
        return false;
    });
    if (!done)
        return false;
    // Kept aside because fill() may move the selection. If the last of five lines (index 4) was
    // deleted, four remain and index 3 is selected; an unchanged index is still selected again,
    // since another type may now stand there.
    const int selected = m_selected;
    if (!fill())
        return false;
    select(std::min(selected, int(m_entries.size()) - 1));
    return true;
}

bool DocumentTypeTree::add(int parentLevel, const QString &parentCode)
{
    // No parent is known: nothing is selected, or the selected row has disappeared.
    if (parentLevel == -1) {
        ormit::MSG_INF(QStringLiteral("Typ podstawowy może istnieć tylko jeden!"));
        return false;
    }
    // QJDTD is shared, so it is emptied first; otherwise values of the node edited before would
    // appear in the new one. The new node starts with its parent's path, while its own number goes
    // to the form as an argument. Since the parent's level is at least 0, a type added here has
    // level 1 or more.
    QJDTD = DocumentTypeRecord{};
    QJDTD.level = parentLevel + 1;
    QJDTD.tree = parentCode.left(28);
    vessa::GLOBALREQUEST = vessa::InsertRecord;
    m_openForm(m_nextNumber, m_fetchedSignature, m_source);
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        return true; // cancelled: no schema rows, no copying; the tree is still refilled
    // The form's insert gave the new row its id (the largest id could be another
    // user's type) and joined it to the source's schemas.
    m_lastAdded = QJDTD.id;
    m_openCopy(m_source, m_lastAdded);
    return true;
}

bool DocumentTypeTree::change(int parentLevel, const std::optional<DocumentTypeRecord> &found)
{
    // Despite its name, parentLevel is here the level of the selected type itself, as resolve()
    // took it from the found row. A value below 1 means the top entry, the base type or no row.
    if (parentLevel < 1 || !found) {
        ormit::MSG_INF(QStringLiteral("Typ podstawowego nie można poprawiać!"));
        return false;
    }
    QJDTD = *found;
    vessa::GLOBALREQUEST = vessa::ChangeRecord;
    // A change passes the signature of the type's own parent, whereas add() passes that of the
    // selected type. The response is not looked at, so the list is read again after a cancelled
    // form too.
    m_openForm(m_nextNumber, found->parent, m_source);
    return true;
}

bool DocumentTypeTree::remove(int parentLevel, const std::optional<DocumentTypeRecord> &found)
{
    if (parentLevel == -1)
        return false;
    // m_entries may be indexed only after the test above: without a selection parentLevel is -1.
    if (m_entries[m_selected].level == 0 || !found) {
        ormit::MSG_INF(QStringLiteral("Nie można usunąć typu podstawowego!"));
        return false;
    }
    const DocumentTypeRecord &type = *found;
    // Subtypes are found by path prefix: for 00010007 the path 000100070009 matches. The type
    // matches its own prefix as well and is excluded by id.
    if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TYP_DOK WHERE TREE LIKE ? AND ID_TYPU_DOK <> ? AND ID_QJ_ZRDANYCH = ?"),
                    {type.tree + QLatin1Char('%'), type.id, m_source})
            .toInt()
        > 0) {
        ormit::MSG_INF(QStringLiteral("Nie można usuwać typu dokumentu, który posiada podtypy!"));
        return false;
    }
    // Imported documents refer to the type by signature, not by id, so it is compared trimmed and
    // in upper case. The kind comes from the second character of the parent signature, such as the
    // B of ABCD.
    if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK N, IMP_TRANSAKCJA T WHERE UPPER(RTRIM(N.TYP_DOKUMENTU)) = ? "
                                   "AND N.ID_TRANSAKCJI = T.ID_TRANSAKCJI AND T.ID_QJ_ZRDANYCH = ? AND N.RODZAJ_DOKUMENTU = ?"),
                    {type.signature.trimmed().toUpper(), m_source, type.parent.mid(1, 1)})
            .toInt()
        > 0) {
        ormit::MSG_INF(QStringLiteral("Wybranego typu nie można usunąć, ponieważ|przypisane są do niego importowane dokumenty!"));
        return false;
    }
    // The schemas' definitions of the type go with it: the user is asked first.
    const int definitions = db().scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM QJS_DEFINICJA_DEKRETU D JOIN QJS_TYP_DOK Q "
                                                       "ON Q.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK WHERE Q.ID_TYPU_DOK = ?) + "
                                                       "(SELECT COUNT(*) FROM QJS_DEFINICJA_INNE I JOIN QJS_TYP_DOK Q "
                                                       "ON Q.ID_QJS_TYP_DOK = I.ID_QJS_TYP_DOK WHERE Q.ID_TYPU_DOK = ?)"),
                                        {type.id, type.id})
                                .toInt();
    // Asked after the refusals above, so the user is not questioned about a delete that cannot
    // happen. The number shown is the sum of both counts, 3 and 2 giving 5, and any answer but the
    // first button stops the delete.
    if (definitions > 0
        && ui::question(QStringLiteral("Wybrany typ dokumentu jest używany w schematach księgowania (definicji: %1).|"
                                       "Usunięcie typu usunie również te definicje.|Czy usunąć typ dokumentu?")
                            .arg(definitions),
                        ui::kButtonsYesNo, 2)
               != 1)
        return false;
    platform::sql::Transaction transaction(db());
    db().exec(QStringLiteral("DELETE FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {type.id});
    transaction.commit();
    return true;
}

// The control.

DocumentTypeTreeView::DocumentTypeTreeView(DocumentTypeTree &tree, QWidget *parent) : QWidget(parent), m_tree(tree)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("DRZEWO"));
    m_view->setHeaderHidden(true);
    m_view->setColumnCount(1);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_view);

    auto *buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](QStyle::StandardPixmap icon, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(tip);
        buttons->addWidget(button);
        return button;
    };
    m_add = makeButton(QStyle::SP_FileDialogNewFolder, QStringLiteral("Ctrl+Ins Dodaj typ dokumentu"));
    m_change = makeButton(QStyle::SP_FileDialogDetailedView, QStringLiteral("Ctrl+F2 Popraw typ dokumentu"));
    m_delete = makeButton(QStyle::SP_TrashIcon, QStringLiteral("Ctrl+Del Usuń typ dokumentu"));
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_add, &QToolButton::clicked, this, [this] { runRequest(vessa::InsertRecord); });
    connect(m_change, &QToolButton::clicked, this, [this] { runRequest(vessa::ChangeRecord); });
    connect(m_delete, &QToolButton::clicked, this, [this] { runRequest(vessa::DeleteRecord); });
    connect(m_view, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The item's stored index leads back to its entry; when no item is current, -1 clears the
        // selection.
        m_tree.select(item ? item->data(0, Qt::UserRole).toInt() : -1);
        emit typeSelected(m_tree.selectedTypeId(), m_tree.selectedPostingKinds());
    });
    connect(m_view, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu *menu = popupMenu();
        // exec() returns once the menu has closed. popupMenu() makes a new menu on each call, so
        // the caller has to dispose of it.
        menu->exec(m_view->viewport()->mapToGlobal(position));
        menu->deleteLater();
    });
    // This emits typeSelected while the constructor is still running, before an owner can connect
    // to the signal. An owner has to take the first selection from the tree object.
    reload(0);
}

QMenu *DocumentTypeTreeView::popupMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(m_add->icon(), QStringLiteral("Dodaj typ"), this, [this] { runRequest(vessa::InsertRecord); });
    menu->addAction(m_change->icon(), QStringLiteral("Popraw typ"), this, [this] { runRequest(vessa::ChangeRecord); });
    menu->addSeparator();
    menu->addAction(m_delete->icon(), QStringLiteral("Usuń typ"), this, [this] { runRequest(vessa::DeleteRecord); });
    return menu;
}

void DocumentTypeTreeView::showEntries() { showDocumentTypeEntries(m_view, m_tree.entries()); }

void DocumentTypeTreeView::reload(int index)
{
    // The result is not needed: after a failure the list still holds the top entry, and row 0
    // below is valid.
    m_tree.fill();
    showEntries();
    const int count = int(m_tree.entries().size());
    const int row = index >= 0 && index < count ? index : 0;
    m_tree.select(row);
    for (QTreeWidgetItemIterator it(m_view); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == row) {
            // Blocked because the handler would emit typeSelected as well; the selection is
            // already set, and the signal is sent once at the end.
            const QSignalBlocker blocker(m_view);
            m_view->setCurrentItem(*it);
        }
    emit typeSelected(m_tree.selectedTypeId(), m_tree.selectedPostingKinds());
}

void DocumentTypeTreeView::runRequest(int request)
{
    if (!m_tree.run(request))
        return;
    // Builds new items for the view, since the old ones carry indexes into the list as it was
    // before the request.
    reload(m_tree.selectedIndex());
    m_view->setFocus();
}

void DocumentTypeTreeView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl must be the sole modifier; other combinations, Ctrl+Shift+Del for example, go to the
    // base class.
    if (event->modifiers() == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Insert:
            runRequest(vessa::InsertRecord);
            return;
        case Qt::Key_F2:
            runRequest(vessa::ChangeRecord);
            return;
        case Qt::Key_Delete:
            runRequest(vessa::DeleteRecord);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

// The source of schemas takes precedence over the general one, and an id of 0 or less counts as
// not set. Failing both, it is the firm's lowest source id with CZY_ZADEKRETOWANE = 0, or 0 when
// there is none, which showDocumentTypeTree() answers with its message.
qint64 currentSchemaSource()
{
    for (qint64 id : {qint64(GLO_ID_ZRODLA_SCHEMATOW), qint64(GLO_ID_ZRODLA)})
        if (id > 0)
            return id;
    return db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND CZY_ZADEKRETOWANE = 0"),
                       {vessa::DANE_ID_FIRMY})
        .toLongLong();
}

namespace {

class DocumentTypeTreeWindow : public ui::BrowseWindow {
public:
    DocumentTypeTreeWindow(DocumentTypeTree &tree, const QString &sourceName, Services services)
        : ui::BrowseWindow(QStringLiteral("TypyDokumentow"), std::move(services))
    {
        setWindowTitle(QStringLiteral("Typy dokumentów - ") + sourceName);
        auto *layout = new QVBoxLayout(this);
        m_view = new DocumentTypeTreeView(tree, this);
        setList(m_view->treeWidget());
        layout->addWidget(m_view);
        addButtonRow(layout, {});
        resize(460, 520);
    }
    // The tree's own buttons and Ctrl keys carry the requests.
    void request(int request) override { m_view->runRequest(request); }

private:
    DocumentTypeTreeView *m_view = nullptr;
};

} // namespace

void showDocumentTypeTree(qint64 source)
{
    platform::sql::Rows rows;
    // The default source is worked out inside the guard because finding it may need a query.
    if (!sqlGuard([&] {
            if (source <= 0)
                source = currentSchemaSource();
            rows = db().select(QStringLiteral("SELECT NAZWA FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
        }))
        return;
    if (rows.isEmpty()) {
        ormit::MSG_INF(QStringLiteral("Nie wybrano źródła danych z dokumentami niezadekretowanymi."));
        return;
    }
    // Declared before the window, and so destroyed after it, because the window's view keeps a
    // reference to the tree.
    DocumentTypeTree tree(source);
    DocumentTypeTreeWindow window(tree, rows.value(0, 0).toString(), windowServices());
    window.run();
}

} // namespace lusor1
