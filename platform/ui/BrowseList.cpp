/*
 * Shows the rows of a SqlBrowseModel as a read-mostly table with a type-to-find search and
 * optional row marks. The model does the reading, locating and marking; the view keeps the current
 * row, the column widths and the search text. Changes of order or filter and refreshes run through
 * keepingCurrentRow, which finds the same record again afterwards. Keys typed in the list and text
 * edited in a bound entry share m_locator, so both continue one search.
 */
#include "BrowseList.h"

#include "Dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace platform::ui {

// The model is a child of the view here and goes with it. Widths wait for setSource, which brings
// the columns.
BrowseList::BrowseList(QWidget *parent, sql::Database *db) : QTableView(parent), m_model(new SqlBrowseModel(db, this)) { setUp(); }

BrowseList::BrowseList(SqlBrowseModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    // The model given may already have its columns, so widths are applied at once; its parent is
    // left as it is.
    setUp();
    applyColumnWidths();
}

void BrowseList::setUp()
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab then leaves the list for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // One fixed height for all rows spares measuring their contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // Shown after the statement that failed has returned, never while the list paints.
    connect(
        m_model, &SqlBrowseModel::failed, this, [](const QString &text, bool mendable) { mendable ? warning(text) : stop(text); },
        Qt::QueuedConnection);
    // A row whose edit moved it in the order is found where it went, once
    // the cell's editor is closed (a new read takes every editor away).
    connect(m_model, &SqlBrowseModel::stored, this, [this] { refresh(); }, Qt::QueuedConnection);
}

BrowseList::~BrowseList() = default;

void BrowseList::setSource(const QString &from, const QString &idField, const QList<BrowseColumn> &columns,
                           const QString &condition)
{
    m_model->setSource(from, idField, columns, condition);
    applyColumnWidths();
}

void BrowseList::setMarks(const BrowseMarks &marks)
{
    m_model->setMarks(marks);
    // Marks bring a column of their own, so the widths have to be set again for the new layout.
    applyColumnWidths();
}

void BrowseList::applyColumnWidths()
{
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    if (m_model->hasMarks())
        setColumnWidth(m_model->markColumn(), fontMetrics().height() + 12);
    const auto &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const int column = m_model->dataColumn(i);
        // Hidden columns remain in the model. A shown width counts digits: 10 at 7 pixels a digit
        // gives 78 pixels with the margin.
        setColumnHidden(column, columns[i].width <= 0);
        if (columns[i].width > 0)
            setColumnWidth(column, digit * columns[i].width + 8);
    }
}

// Falls back to column 0 when nothing but marks is shown.
int BrowseList::firstShownColumn() const
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!isColumnHidden(column) && column != m_model->markColumn())
            return column;
    return 0;
}

// Notes the current record, runs the change and makes that record current again, also when the
// change failed. The result is that of the change alone.
bool BrowseList::keepingCurrentRow(const std::function<bool()> &change)
{
    // Row, column and id must be read before the change, which may take the current index away.
    const int oldRow = currentRowNumber();
    const int oldColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    const qint64 id = currentId();
    const bool ok = change();
    const int count = m_model->rowCount();
    int row = id != 0 ? m_model->rowOfId(id) : -1;
    // A record no longer in the list gives way to the row now at its number: row 9 of a list cut
    // to 7 rows becomes row 6. With no row current before, the first one is taken; an empty list
    // keeps -1 and ends with none.
    if (row < 0 && count > 0)
        row = qBound(0, oldRow, count - 1);
    setCurrentRowNumber(row);
    // If the current index was lost, the call above chose the first shown column, so the old
    // column is put back.
    if (oldColumn >= 0 && currentIndex().isValid())
        setCurrentIndex(m_model->index(row, oldColumn));
    return ok;
}

bool BrowseList::setOrder(const QString &order)
{
    // The text typed so far searched the column of the old order, so it is dropped before the new
    // order applies.
    setLocatorText({});
    return keepingCurrentRow([&] { return m_model->setOrder(order); });
}

bool BrowseList::setFilter(const QString &filter, const QVariantList &values, FilterAuthor author)
{
    return keepingCurrentRow([&] { return m_model->setFilter(filter, values, author); });
}

bool BrowseList::refresh()
{
    return keepingCurrentRow([&] { return m_model->refresh(); });
}

qint64 BrowseList::currentId() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? m_model->idAt(index.row()) : 0;
}

int BrowseList::currentRowNumber() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Makes a row current in the column already in use, or in the first shown one. A number outside
// the list clears the current row.
void BrowseList::setCurrentRowNumber(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        setCurrentIndex({});
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
    const QModelIndex index = m_model->index(row, column);
    setCurrentIndex(index);
    // The marks before the first shown column stay in view with it, also in a list not shown yet.
    scrollTo(column == firstShownColumn() && m_model->hasMarks() ? m_model->index(row, m_model->markColumn()) : index);
}

void BrowseList::bindLocator(QLineEdit *entry)
{
    // Passing null unbinds the entry and leaves the search text in place.
    m_locatorEntry = entry;
    if (!entry)
        return;
    entry->setText(m_locator);
    // textEdited fires only for the user's typing, so the setText calls in setLocatorText do not
    // come back here. Without a match the current row stays.
    connect(entry, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_locator = text;
        const int row = m_model->locate(text);
        if (row >= 0)
            setCurrentRowNumber(row);
    });
}

// Sets the search text, shows it in the bound entry and moves to the row it finds. Comparing first
// leaves the entry's cursor alone when the text is the same.
void BrowseList::setLocatorText(const QString &text)
{
    m_locator = text;
    if (m_locatorEntry && m_locatorEntry->text() != text)
        m_locatorEntry->setText(text);
    const int row = m_model->locate(text);
    if (row >= 0)
        setCurrentRowNumber(row);
}

void BrowseList::toggleCurrentMark()
{
    const int row = currentRowNumber();
    if (row >= 0)
        m_model->toggleMark(row);
}

// Puts the row back by its number, not by its id as keepingCurrentRow does, so the change must
// leave the rows in their places.
void BrowseList::keepingRowNumber(const std::function<void()> &change)
{
    const int row = currentRowNumber();
    change();
    setCurrentRowNumber(row);
}

void BrowseList::markAll()
{
    keepingRowNumber([this] {
        // Override cursors stack, so each one set needs exactly one restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_model->markAll();
        QApplication::restoreOverrideCursor();
    });
}

void BrowseList::unmarkAll()
{
    keepingRowNumber([this] { m_model->unmarkAll(); });
}

void BrowseList::invertMarks()
{
    keepingRowNumber([this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_model->invertMarks();
        QApplication::restoreOverrideCursor();
    });
}

void BrowseList::addMarkActions(QMenu &menu)
{
    menu.addAction(QStringLiteral("Zaznacz wszystko"), this, &BrowseList::markAll);
    menu.addAction(QStringLiteral("Odznacz wszystko"), this, &BrowseList::unmarkAll);
    menu.addAction(QStringLiteral("Odwróć zaznaczone"), this, &BrowseList::invertMarks);
}

// The order of the tests matters: keypad signs and Space are printable too and must be taken for
// marks before the search claims them. Keys with Ctrl, Alt or Meta skip all of it and reach the
// table.
void BrowseList::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = event->text();
    // The keypad's signs act on the marks; typed elsewhere they locate.
    if (plain && (event->modifiers() & Qt::KeypadModifier) && m_model->hasMarks()) {
        switch (event->key()) {
        case Qt::Key_Plus:
            markAll();
            event->accept();
            return;
        case Qt::Key_Minus:
            unmarkAll();
            event->accept();
            return;
        case Qt::Key_Asterisk:
            invertMarks();
            event->accept();
            return;
        default:
            break;
        }
    }
    // Space marks only while no search is under way; after typed text it belongs to the search, as
    // in "FV 1".
    if (plain && event->key() == Qt::Key_Space && m_model->hasMarks() && m_locator.isEmpty()) {
        toggleCurrentMark();
        const int row = currentRowNumber();
        // Stepping down lets repeated Space mark a run of rows; on the last row it stays.
        if (row >= 0 && row + 1 < m_model->rowCount())
            setCurrentRowNumber(row + 1);
        event->accept();
        return;
    }
    // With nothing typed, Backspace goes on to the table.
    if (plain && event->key() == Qt::Key_Backspace && !m_locator.isEmpty()) {
        setLocatorText(m_locator.chopped(1));
        event->accept();
        return;
    }
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        // A key no value of the sorted column holds is dropped, so it neither piles up nor searches.
        if (m_model->takesTyped(m_locator + text))
            setLocatorText(m_locator + text);
        // Accepted even when dropped, so the table's own keyboard search does not act on it.
        event->accept();
        return;
    }
    switch (event->key()) {
    // A modifier pressed alone must keep the search, or Shift for a capital letter would clear it.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        break;
    default:
        // Moving by other keys starts a new search.
        if (!m_locator.isEmpty()) {
            // Cleared directly rather than through setLocatorText, which would locate again and
            // could move the row before the key does.
            m_locator.clear();
            if (m_locatorEntry)
                m_locatorEntry->clear();
        }
    }
    QTableView::keyPressEvent(event);
}

void BrowseList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == m_model->markColumn()) {
        // A click on a mark makes its row current in a data column and toggles it. The table does
        // not see the click, so it cannot move the current cell onto the mark column.
        setCurrentIndex(m_model->index(index.row(), firstShownColumn()));
        m_model->toggleMark(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace platform::ui
