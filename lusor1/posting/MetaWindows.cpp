/*
 * Holds the common ground of the meta forms: the hand-over of a request through global variables,
 * small guards and bindings, a pair of lists with arrows between them, and a table filled from one
 * SQL statement. A caller leaves its request in GLOBALREQUEST, the form takes it once, and the
 * outcome goes back through GLOBALRESPONSE. The pair of lists keeps no rows of its own: it writes
 * the current rows to the KindLists it was given, lets that object move a kind and redraws from
 * it. The table remembers its statement values, so it can be read again without them, and carries
 * each row's key in a hidden last column, by which the current row is found again after a reload.
 */
#include "MetaWindows.h"

#include "DocumentTypeTree.h"
#include "MetaDefinitionsWindow.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/SortHeader.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/Database.h"
#include "platform/ui/ListRoles.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SqlGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>

namespace lusor1 {

namespace ui = platform::ui;

// Zeroing the request keeps a form opened later from taking the same one again. The response
// starts as cancelled, so a form that ends without setting it counts as abandoned. Both globals
// are reset even when there is no database and 0 is returned.
int takeFormRequest()
{
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    return platform::sql::Database::current() ? request : 0;
}

void openTypeForm(const std::function<void(int request)> &open)
{
    const int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    // A request other than insert, change or view, 0 included, leads to the meta window of the
    // current source instead of the form.
    if (!opensForm(request)) {
        MetaLusor(0);
        return;
    }
    open(request);
}

ExportRegistrar typeFormExport(const QString &name, void (*form)(qint64 documentType, const QString &postingKinds))
{
    // Arguments arrive as text: a missing or non-numeric first one becomes 0, a missing second one
    // an empty string. The form returns nothing, so the call's own result is always an empty
    // string.
    return ExportRegistrar(name, {QStringLiteral("Identyfikator typu dokumentu"), QStringLiteral("Typy dekretów")},
                           [form](const QStringList &arguments) {
                               form(arguments.value(0).trimmed().toLongLong(), arguments.value(1));
                               return QString();
                           });
}

bool opensForm(int request)
{
    return request == vessa::InsertRecord || request == vessa::ChangeRecord || request == vessa::ViewRecord;
}

bool metaWindowSource(qint64 *source)
{
    // The source is both input and output: a positive value is kept without a query, anything else
    // is replaced by the current schema's source. If that read fails, the function leaves before
    // the message about no source being chosen.
    if (*source <= 0 && !ui::sqlGuard([source] { *source = currentSchemaSource(); }))
        return false;
    if (*source > 0)
        return true;
    ormit::MSG_INF(QStringLiteral("Nie wybrano źródła danych z dokumentami niezadekretowanymi."));
    return false;
}

void bindFieldRecall(platform::ui::Window &form, const bool &haveSaved, FieldRecall fields)
{
    // The flag is captured by reference and read at each key press, so it may become true after
    // binding, but it must live as long as the binding does. The field list is moved into the
    // handler.
    form.bindKey(QKeySequence(Qt::CTRL | Qt::Key_H), [&form, &haveSaved, fields = std::move(fields)] {
        if (!haveSaved)
            return;
        QWidget *focused = form.focusWidget();
        // Focus may sit on an inner widget of a compound field, hence the ancestor test besides
        // plain equality.
        for (const auto &field : fields)
            if (field.first == focused || (focused && field.first->isAncestorOf(focused)))
                field.second();
    });
}

bool clearValueWorkRows()
{
    // The session condition leaves the work rows of other sessions in place.
    return ui::sqlGuard(
        [] { db().exec(QStringLiteral("DELETE FROM QJD_WARTOSCI_TEMP WHERE ID_SESJI = ?"), {vessa::DANE_ID_UZYTKOWNIKA_NR}); });
}

bool formulaHasSeparator(const QString &formula) { return formula.contains(QLatin1Char(';')); }

bool editFormula(const QString &editor, const QStringList &arguments, QString *text)
{
    const platform::runtime::ExportedProcedure *procedure = exports().find(editor);
    if (!procedure) {
        ormit::MSG_INF(QStringLiteral("Edytor formuł nie jest dostępny w tej wersji programu."));
        return false;
    }
    // Without this reset, a completed response left by an earlier form would pass for acceptance
    // here. The caller's text is written only after a completed response, so a cancelled edit
    // leaves it as it was.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    const QString result = procedure->call(arguments);
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        return false;
    *text = result;
    return true;
}

// The kind-list mover.

KindMoverBox::KindMoverBox(const QString &title, DocumentTypeEditor::KindLists &lists, QWidget *parent) : m_lists(lists)
{
    m_box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(m_box);
    grid->addWidget(new QLabel(QStringLiteral("Dostępne typy"), m_box), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Wybrane typy"), m_box), 0, 2);
    m_available = new QListWidget(m_box);
    m_chosen = new QListWidget(m_box);
    for (QListWidget *list : {m_available, m_chosen})
        list->setMaximumHeight(90);
    grid->addWidget(m_available, 1, 0, 2, 1);
    grid->addWidget(m_chosen, 1, 2, 2, 1);
    m_right = new QPushButton(m_box);
    m_right->setIcon(m_box->style()->standardIcon(QStyle::SP_ArrowRight));
    m_left = new QPushButton(m_box);
    m_left->setIcon(m_box->style()->standardIcon(QStyle::SP_ArrowLeft));
    for (QPushButton *button : {m_right, m_left})
        button->setAutoDefault(false);
    grid->addWidget(m_right, 1, 1, Qt::AlignBottom);
    grid->addWidget(m_left, 2, 1, Qt::AlignTop);
    // The box is the connection's context, so the handler goes away with it, but it captures this
    // object, which must therefore live as long as the box can be clicked.
    QObject::connect(m_right, &QPushButton::clicked, m_box, [this] {
        // The rows picked on screen must reach the KindLists before the move, and the redraw must
        // follow it.
        take();
        m_lists.choose();
        show();
    });
    QObject::connect(m_left, &QPushButton::clicked, m_box, [this] {
        take();
        m_lists.release();
        show();
    });
    show();
}

void KindMoverBox::show()
{
    auto fill = [](QListWidget *list, const QList<DocumentTypeEditor::Kind> &kinds, int current) {
        list->clear();
        for (const DocumentTypeEditor::Kind &kind : kinds)
            list->addItem(kind.name);
        // Clearing the list lost its current row, so it is set again once the items are there; -1
        // leaves none current.
        list->setCurrentRow(current);
    };
    fill(m_available, m_lists.available, m_lists.availableCurrent);
    fill(m_chosen, m_lists.chosen, m_lists.chosenCurrent);
}

void KindMoverBox::take()
{
    m_lists.availableCurrent = m_available->currentRow();
    m_lists.chosenCurrent = m_chosen->currentRow();
}

// Only the arrows are switched: the lists can still be scrolled and their rows selected.
void KindMoverBox::setEnabled(bool enabled)
{
    m_right->setEnabled(enabled);
    m_left->setEnabled(enabled);
}

// The in-memory meta list.

namespace {

// The list's header sorts its rows in memory; an empty order reads them again in the statement's order.
class MetaListSort : public SortHeaderClass {
public:
    MetaListSort(MetaList &list, const QStringList &unsorted) : m_list(list), m_unsorted(unsorted) {}
    void SetSortOrder(const QString &orderText) override
    {
        if (orderText.isEmpty())
            m_list.load({});
    }
    bool IsFieldInView(const QString &fieldName) override
    {
        // The field name is upper-cased before the lookup, so the unsorted names must be given in
        // upper case.
        return !m_unsorted.contains(fieldName.trimmed().toUpper()) && SortHeaderClass::IsFieldInView(fieldName);
    }

private:
    MetaList &m_list;
    QStringList m_unsorted;
};

} // namespace

MetaList::MetaList(QList<MetaColumn> columns, QWidget *parent) : QTableView(parent), m_columns(std::move(columns))
{
    m_model = new QStandardItemModel(0, int(m_columns.size()) + 1, this);
    for (int c = 0; c < m_columns.size(); ++c) {
        m_model->setHeaderData(c, Qt::Horizontal, m_columns[c].caption);
        QString field = m_columns[c].field;
        // Drops the table prefix: "d.nazwa" becomes "nazwa". Without a dot lastIndexOf gives -1,
        // and mid(0) keeps the whole name.
        field = field.mid(field.lastIndexOf(QLatin1Char('.')) + 1);
        m_model->setHeaderData(c, Qt::Horizontal, field.toUpper(), ui::FieldNameRole);
        m_model->setHeaderData(c, Qt::Horizontal, m_columns[c].picture, ui::PictureRole);
        if (!m_columns[c].tip.isEmpty())
            m_model->setHeaderData(c, Qt::Horizontal, m_columns[c].tip, Qt::ToolTipRole);
    }
    m_model->setHeaderData(int(m_columns.size()), Qt::Horizontal, QStringLiteral("ID"), ui::FieldNameRole);
    m_model->setHeaderData(int(m_columns.size()), Qt::Horizontal, QStringLiteral("@n10"), ui::PictureRole);
    setModel(m_model);
    setColumnHidden(int(m_columns.size()), true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    const int character = fontMetrics().averageCharWidth();
    // Widths are given in characters and capped at 60: with 7-pixel characters, a width of 80
    // gives 60 * 7 + 12 = 432 pixels, unless the caption needs more.
    for (int c = 0; c < m_columns.size(); ++c) {
        // Never narrower than the caption.
        setColumnWidth(c, qMax(qMin(m_columns[c].width, 60) * character, horizontalHeader()->sectionSizeHint(c)) + 12);
        // Fields the window needs but does not show.
        setColumnHidden(c, m_columns[c].width == 0);
    }
}

MetaList::~MetaList()
{
    if (m_sort)
        m_sort->Kill();
}

// An empty list means "the same values as last time", so it cannot be used to clear values set
// earlier.
bool MetaList::load(const QVariantList &values)
{
    if (!values.isEmpty())
        m_values = values;
    platform::sql::Rows rows;
    const bool read = ui::sqlGuard([&] { rows = db().select(m_sql, m_values); });
    // Runs after a failed read too: the rows are then still empty, so the table is emptied rather
    // than left with old data.
    fill(rows);
    // Fresh rows come in the statement's order, so a sort chosen in the header has to be applied
    // again.
    if (read && m_sort && m_sort->GetSortColumn() != 0)
        m_sort->ApplySort();
    return read;
}

// The statement values stay, so a later load with an empty list brings the rows back.
void MetaList::clearRows() { fill({}); }

void MetaList::fill(const platform::sql::Rows &rows)
{
    // Taken before the rows go, because removing them loses the current index.
    const qint64 keep = currentId();
    m_model->removeRows(0, m_model->rowCount());
    for (const QVariantList &row : rows.rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < m_columns.size(); ++c) {
            // Result column 0 is the key, so shown column c reads result column c + 1. With three
            // columns, result columns 1 to 3 fill model columns 0 to 2 and the key goes to model
            // column 3.
            const QVariant value = row.value(c + 1);
            auto *item = new QStandardItem;
            // The raw value is kept beside the displayed text, which may be trimmed or turned into
            // a word; value() returns the raw one.
            item->setData(value, Qt::UserRole);
            switch (m_columns[c].show) {
            case MetaColumn::Box:
                // Only 1 counts as set; null, 0 or 2 leave the box unchecked.
                item->setData(value.toInt() == 1 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                break;
            case MetaColumn::YesNo:
                item->setText(value.toInt() == 1 ? QStringLiteral("Tak") : QStringLiteral("Nie"));
                break;
            case MetaColumn::Text:
                item->setText(value.toString().trimmed());
                break;
            }
            item->setEditable(false);
            items << item;
        }
        auto *key = new QStandardItem(row.value(0).toString());
        key->setData(row.value(0), Qt::UserRole);
        items << key;
        m_model->appendRow(items);
    }
    colourRows();
    // Shading is stored in the items and travels with them when sorted, so it is laid out again
    // after each layout change. The unique connection keeps repeated fills from adding more calls.
    connect(m_model, &QStandardItemModel::layoutChanged, this, &MetaList::colourRows, Qt::UniqueConnection);
    setCurrentId(keep);
}

void MetaList::colourRows()
{
    // Rows are counted from 1: the even ones are shaded.
    for (int row = 0; row < m_model->rowCount(); ++row)
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_model->item(row, c)->setData(row % 2 == 1 ? QVariant(QColor(247, 247, 247)) : QVariant(), Qt::BackgroundRole);
}

// Returns 0 when no row is current, which setCurrentId() in turn treats as no key to look for.
qint64 MetaList::currentId() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? m_model->item(index.row(), int(m_columns.size()))->data(Qt::UserRole).toLongLong() : 0;
}

void MetaList::setCurrentId(qint64 id)
{
    // Falls back to the first row when the key is 0 or no longer present, and to no row in an
    // empty table. Should a key repeat, the last match wins.
    int found = m_model->rowCount() > 0 ? 0 : -1;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (id != 0 && m_model->item(row, int(m_columns.size()))->data(Qt::UserRole).toLongLong() == id)
            found = row;
    if (found >= 0)
        setCurrentIndex(m_model->index(found, 0));
    else
        setCurrentIndex({});
}

int MetaList::rows() const { return m_model->rowCount(); }

QVariant MetaList::value(int row, int column) const
{
    // A position outside the table has no item and gives an invalid value; the column just past
    // the declared ones gives the key.
    QStandardItem *item = m_model->item(row, column);
    return item ? item->data(Qt::UserRole) : QVariant();
}

QVariant MetaList::currentValue(int column) const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? value(index.row(), column) : QVariant();
}

void MetaList::sortByHeader(const QString &procedureName, int listNumber, const QStringList &unsortedFields)
{
    m_sort = std::make_unique<MetaListSort>(*this, unsortedFields);
    // The file name stays empty without an INI manager or a procedure name.
    const QString file = IniManager && !procedureName.isEmpty() ? IniManager->fileName() : QString();
    m_sort->Init(m_model, this, listNumber, 0, {{QStringLiteral("ID"), false}}, nullptr, 0, file, procedureName);
}

} // namespace lusor1
