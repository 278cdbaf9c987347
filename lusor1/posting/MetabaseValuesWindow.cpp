/*
 * Lists the values of one condition kind and lets the user edit them in the cells. A finished cell
 * edit makes the model report a changed item, and written() then stores the whole row through
 * saveMetabaseValue. The buttons start an edit, append a row or delete one. Each row's id sits in
 * the key column under Qt::UserRole, where 0 marks a row not stored yet.
 */
#include "MetabaseValuesWindow.h"

#include "MetabaseValueForm.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {
// Positions in the model. The statement reads the key first, but here it stands behind the two
// columns the user edits.
enum Column { ValueIdColumn, NameColumn, KeyColumn };
}

MetabaseValuesWindow::MetabaseValuesWindow(qint64 conditionKind, bool viewOnly, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("QJDMetaBaza"), std::move(services), parent), m_kind(conditionKind), m_viewOnly(viewOnly)
{
    setWindowTitle(QStringLiteral("Metabaza - lista wartości"));
    setHelpTopic(QStringLiteral("QJDMetabaza_Update"));
    auto *layout = new QVBoxLayout(this);
    m_list = new MetaList({{QStringLiteral("Id wartości"), QStringLiteral("ID_WARTOSCI_IMP"), QStringLiteral("@s48"), 20},
                           {QStringLiteral("Nazwa wartości"), QStringLiteral("NAZWA"), QStringLiteral("@s70"), 40}},
                          this);
    m_list->setQuery(QStringLiteral("SELECT ID_WARUNKU, ID_WARTOSCI_IMP, NAZWA FROM QJD_WARUNEK_DEKR WHERE ID_RODZAJU_WARUNKU = ? "
                                    "ORDER BY ID_RODZAJU_WARUNKU, ID_WARUNKU"));
    m_list->sortByHeader({}, 1);
    setList(m_list);
    layout->addWidget(m_list, 1);
    QPushButton *add = requestButton(ui::InsertRequest);
    QPushButton *change = requestButton(ui::ChangeRequest);
    QPushButton *remove = requestButton(ui::DeleteRequest);
    addButtonRow(layout, {add, change, remove});
    for (QPushButton *button : {add, change, remove})
        button->setVisible(!viewOnly);
    if (!viewOnly)
        m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Connected before the first load, so reload() has to block the model's signals. Otherwise
    // filling the list and setting the flags would reach written() and store rows nobody edited.
    connect(m_list->rowModel(), &QStandardItemModel::itemChanged, this, &MetabaseValuesWindow::written);
    reload();
    resize(520, 420);
}

// The editable flag belongs to the single items, so it is set again after each load.
void MetabaseValuesWindow::reload()
{
    const QSignalBlocker blocker(m_list->rowModel());
    m_list->load({m_kind});
    for (int row = 0; row < m_list->rows(); ++row)
        for (int column : {ValueIdColumn, NameColumn})
            m_list->rowModel()->item(row, column)->setEditable(!m_viewOnly);
}

void MetabaseValuesWindow::request(int request)
{
    if (m_viewOnly)
        return;
    QStandardItemModel *model = m_list->rowModel();
    if (request == ui::InsertRequest) {
        // A new row is written once something is typed into it.
        QList<QStandardItem *> items{new QStandardItem, new QStandardItem, new QStandardItem};
        // Key 0 tells written() to insert this row rather than update one.
        items[KeyColumn]->setData(qint64(0), Qt::UserRole);
        items[KeyColumn]->setEditable(false);
        const QSignalBlocker blocker(model);
        model->appendRow(items);
        m_list->setCurrentIndex(model->index(model->rowCount() - 1, ValueIdColumn));
        m_list->edit(m_list->currentIndex());
    } else if (request == ui::ChangeRequest) {
        // Editing starts in the value id column, whichever cell of the row is current.
        if (m_list->currentIndex().isValid())
            m_list->edit(model->index(m_list->currentIndex().row(), ValueIdColumn));
    } else if (request == ui::DeleteRequest) {
        // A stored row is deleted in the database and the list read again only if that succeeded.
        // A row with id 0 exists just in the model, so it is removed there without a statement.
        const qint64 id = m_list->currentId();
        if (id != 0 && ui::sqlGuard([id] { db().exec(QStringLiteral("DELETE FROM QJD_WARUNEK_DEKR WHERE ID_WARUNKU = ?"), {id}); }))
            reload();
        else if (id == 0 && m_list->currentIndex().isValid())
            model->removeRow(m_list->currentIndex().row());
    }
}

// Stores the row of the changed item. Typing "A1" as the value id of a new row inserts it with an
// empty name; typing the name afterwards updates the same row, because the key column holds the
// new id by then. The signals are blocked because setting data on an item reports a change again
// and would lead back here.
void MetabaseValuesWindow::written(QStandardItem *item)
{
    QStandardItemModel *model = m_list->rowModel();
    const int row = item->row();
    if (item->column() != ValueIdColumn && item->column() != NameColumn)
        return;
    // The value as typed is what the item shows now.
    const QSignalBlocker blocker(model);
    item->setData(item->text(), Qt::UserRole);
    MetabaseValueRecord record{model->item(row, KeyColumn)->data(Qt::UserRole).toLongLong(), m_kind,
                               model->item(row, NameColumn)->text(), model->item(row, ValueIdColumn)->text()};
    // A new row left blank in both columns is not stored; a stored row may be blanked and is
    // updated.
    if (record.id == 0 && record.name.trimmed().isEmpty() && record.valueId.trimmed().isEmpty())
        return;
    // The key is set only after success, so after a failed insert it stays 0 and the next edit of
    // the row tries the insert again.
    if (saveMetabaseValue(record)) {
        model->item(row, KeyColumn)->setData(record.id, Qt::UserRole);
        model->item(row, KeyColumn)->setText(QString::number(record.id));
    }
}

// Rows are stored as they are edited, so closing an editable window reports completion even if
// nothing was changed.
void MetabaseValuesWindow::closeClicked() { closeWith(m_viewOnly ? ui::Cancelled : ui::Completed); }

void QJDMETABAZA(qint64 conditionKind)
{
    // The request is taken first because this also presets the response to cancelled, which then
    // holds if there is no database. Select and view open the list read-only; other requests open
    // it for editing.
    const int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    MetabaseValuesWindow window(conditionKind, request == vessa::SelectRecord || request == vessa::ViewRecord, windowServices());
    window.run();
}

namespace {
const ExportRegistrar windowExport(QStringLiteral("QJDMETABAZA"), {QStringLiteral("Identyfikator rodzaju warunku")},
                                   [](const QStringList &arguments) {
                                       // A missing or non-numeric argument becomes kind 0.
                                       QJDMETABAZA(arguments.value(0).trimmed().toLongLong());
                                       return QString();
                                   });
} // namespace

} // namespace lusor1
