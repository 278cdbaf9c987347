/*
 * Edits one row of an item view through entries and drop lists laid over its cells. A double click
 * or Enter on the view emits openRequested(); open() then builds a widget for each field and
 * starts watching the selection and the model. Enter in a widget or a move to another row leads to
 * accept(), which saves through m_save or straight into the model, and Esc leads to cancel(). Both
 * finish in close(), except that a refused save leaves the row open. m_busy is set around saving
 * and removing, so that signals raised by them do not start these steps again.
 */
#include "InPlaceEditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace platform::ui {

// An element starting with "#" gives the value of the item before it; an item without one is its
// own value. "A|#1|B|C|#3" gives A with 1, B with B and C with 3. A "#" element that comes first,
// or follows another value, is an item of its own.
QList<ValueListItem> parseValueList(const QString &list)
{
    QList<ValueListItem> items;
    bool lastHasValue = true;
    for (const QString &element : list.split(QLatin1Char('|'))) {
        if (element.isEmpty())
            continue;
        if (element.startsWith(QLatin1Char('#')) && !items.isEmpty() && !lastHasValue) {
            items.last().value = element.mid(1);
            lastHasValue = true;
            continue;
        }
        items.append({element, element});
        lastHasValue = false;
    }
    return items;
}

// A value the list does not hold is shown as it is; of duplicates the first wins.
QString valueListText(const QList<ValueListItem> &items, const QString &value)
{
    for (const ValueListItem &item : items)
        if (item.value == value)
            return item.text;
    return value;
}

namespace {

// A drop list that tells a choice made in its open list from one made with
// keys or the wheel on the closed control (both emit activated).
class DropList : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool choosingFromList() const { return m_listOpen; }

    void showPopup() override
    {
        m_listOpen = true;
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // activated follows the hiding; the flag must outlive it.
        QMetaObject::invokeMethod(this, [this] { m_listOpen = false; }, Qt::QueuedConnection);
    }

private:
    bool m_listOpen = false;
};

struct NumberPicture {
    bool valid = false;
    bool sign = false;
    int width = 0;
    int decimals = 0;
};

// "@n-10.2" gives sign, width 10 and 2 decimals; without a decimal part the empty capture converts
// to 0.
NumberPicture numberPicture(const QString &picture)
{
    static const QRegularExpression pattern(QStringLiteral("^@[nN][^0-9]*?(\\d+)(?:[.`](\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(picture);
    if (!match.hasMatch())
        return {};
    NumberPicture result;
    result.valid = true;
    result.sign = picture.contains(QLatin1Char('-'));
    result.width = match.captured(1).toInt();
    result.decimals = match.captured(2).toInt();
    return result;
}

bool isNumberPicture(const QString &picture) { return numberPicture(picture).valid; }

// The pattern between "@P" and "P" (or "@K" and "K").
QString patternOf(const QString &picture)
{
    if (picture.size() < 3 || picture[0] != QLatin1Char('@'))
        return {};
    const QChar kind = picture[1].toUpper();
    if ((kind != QLatin1Char('P') && kind != QLatin1Char('K')) || picture.back().toUpper() != kind)
        return {};
    // "@P##-###P" gives "##-###".
    return picture.mid(2, picture.size() - 3);
}

} // namespace

void applyPicture(QLineEdit *entry, const QString &picture, int maxLength)
{
    int width = 0;
    QString regex;
    if (picture.size() > 2 && picture.startsWith(QLatin1String("@s"), Qt::CaseInsensitive)) {
        width = picture.mid(2).toInt();
    } else if (const NumberPicture number = numberPicture(picture); number.valid) {
        width = number.width;
        // The width counts the separator and the sign too. "@n-10.2" leaves 10 - 3 - 1 = 6 integer
        // digits, and the expression becomes "-?\d{0,6}([.,]\d{0,2})?". At least one digit is left
        // however narrow the picture.
        const int integerDigits = std::max(1, number.width - (number.decimals > 0 ? number.decimals + 1 : 0) - (number.sign ? 1 : 0));
        regex = QStringLiteral("%1\\d{0,%2}").arg(number.sign ? QStringLiteral("-?") : QString()).arg(integerDigits);
        if (number.decimals > 0)
            regex += QStringLiteral("([.,]\\d{0,%1})?").arg(number.decimals);
    } else if (const QString pattern = patternOf(picture); !pattern.isEmpty()) {
        // Each pattern character stands for one typed character, so "##-###" has width 6 and wants
        // two digits, a hyphen and three digits.
        width = int(pattern.size());
        for (const QChar c : pattern) {
            if (c == QLatin1Char('#') || c == QLatin1Char('<'))
                regex += QStringLiteral("\\d");
            else if (c == QLatin1Char('@'))
                regex += QStringLiteral("\\p{L}");
            else if (c == QLatin1Char('?'))
                regex += QLatin1Char('.');
            else
                regex += QRegularExpression::escape(QString(c));
        }
    }
    // The tighter limit wins: width 10 with maxLength 8 gives 8. A maxLength of 0 sets no limit.
    if (maxLength > 0 && (width <= 0 || maxLength < width))
        width = maxLength;
    if (width > 0)
        entry->setMaxLength(width);
    if (!regex.isEmpty())
        entry->setValidator(new QRegularExpressionValidator(QRegularExpression(regex), entry));
}

InPlaceEditor::InPlaceEditor(QAbstractItemView *view) : QObject(view), m_view(view)
{
    // Turns off the view's own editing, which would otherwise open a second editor over the same
    // cell.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!isOpen() && index.isValid())
            emit openRequested(index.row());
    });
    // The widgets sit at pixel positions computed from the cells, so scrolling and resized or
    // moved columns call for placing them again.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &InPlaceEditor::place);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &InPlaceEditor::place);
    QHeaderView *header = nullptr;
    if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    else if (auto *table = qobject_cast<QTableView *>(view))
        header = table->horizontalHeader();
    if (header) {
        connect(header, &QHeaderView::sectionResized, this, &InPlaceEditor::place);
        connect(header, &QHeaderView::sectionMoved, this, &InPlaceEditor::place);
    }
}

InPlaceEditor::~InPlaceEditor()
{
    for (const QMetaObject::Connection &c : m_rowConnections)
        disconnect(c);
    // The widgets are children of the viewport, not of this object, and would stay on the view if
    // not deleted here.
    for (OpenEditor &e : m_editors)
        delete e.widget.data();
}

QWidget *InPlaceEditor::editor(int column) const
{
    for (const OpenEditor &e : m_editors)
        if (e.field.column == column)
            return e.widget;
    return nullptr;
}

QString InPlaceEditor::value(int column) const
{
    for (const OpenEditor &e : m_editors) {
        if (e.field.column != column || !e.widget)
            continue;
        // With nothing chosen the original value is kept, so a stored value missing from the list
        // survives a save.
        if (auto *combo = qobject_cast<QComboBox *>(e.widget.data()))
            return combo->currentIndex() >= 0 ? combo->currentData().toString() : e.original;
        if (auto *entry = qobject_cast<QLineEdit *>(e.widget.data())) {
            QString text = entry->text();
            // A number may be typed with either separator but is handed on with a point: "12,5"
            // becomes "12.5".
            if (isNumberPicture(e.field.picture))
                text.replace(QLatin1Char(','), QLatin1Char('.'));
            return text;
        }
    }
    return {};
}

InPlaceEditor::Values InPlaceEditor::values() const
{
    Values result;
    for (const OpenEditor &e : m_editors)
        result.insert(e.field.column, value(e.field.column));
    return result;
}

bool InPlaceEditor::open(int row, const QList<Field> &fields, bool newRow)
{
    if (!m_view || !m_view->model() || fields.isEmpty() || m_busy)
        return false;
    QAbstractItemModel *model = m_view->model();
    if (row < 0 || row >= model->rowCount(m_view->rootIndex()))
        return false;
    // Saving the row open before can insert, remove or move rows; a persistent index follows the
    // target, and turns invalid if it is gone.
    const QPersistentModelIndex target(model->index(row, 0, m_view->rootIndex()));
    if (isOpen()) {
        // The row is already open: its editors and typed values stay, and the new fields are not
        // used.
        if (m_row == target)
            return true;
        if (!accept())
            return false;
        if (!target.isValid())
            return false;
    }
    m_row = target;
    m_newRow = newRow;
    m_view->setCurrentIndex(model->index(target.row(), fields.first().column, m_view->rootIndex()));

    for (const Field &field : fields) {
        const QModelIndex index = model->index(target.row(), field.column, m_view->rootIndex());
        OpenEditor e;
        e.field = field;
        // A value given with the field, even an empty one, goes before the model's.
        e.original = field.value ? *field.value : index.data(Qt::EditRole).toString();
        if (field.kind == Kind::DropList) {
            auto *combo = new DropList(m_view->viewport());
            for (const ValueListItem &item : parseValueList(field.values))
                combo->addItem(item.text, item.value);
            // findData() answers -1 for an unknown value, which leaves nothing chosen; value()
            // then falls back on the original.
            combo->setCurrentIndex(combo->findData(e.original));
            if (field.acceptOnChoice)
                connect(combo, &QComboBox::activated, this, [this, combo] {
                    if (combo->choosingFromList())
                        accept();
                });
            e.widget = combo;
        } else {
            auto *entry = new QLineEdit(m_view->viewport());
            applyPicture(entry, field.picture, field.maxLength);
            entry->setText(e.original);
            entry->selectAll();
            e.widget = entry;
        }
        // The filter sees Enter and Esc before the widget can act on them.
        e.widget->installEventFilter(this);
        m_editors.append(e);
    }

    // These connections last as long as the row is open, so the next open() takes up whatever
    // model and selection model the view has by then.
    m_rowConnections << connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                [this](const QModelIndex &current) { onCurrentRowChanged(current); });
    m_rowConnections << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &InPlaceEditor::onRowsRemoved);
    // A reset drops the edit unsaved. During a save the reset comes from the save itself, and
    // accept() does the closing.
    m_rowConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_busy)
            close();
    });

    // Placed while still hidden, so that they do not flash at the viewport's corner.
    place();
    for (const OpenEditor &e : m_editors)
        e.widget->show();
    m_editors.first().widget->setFocus(Qt::OtherFocusReason);
    return true;
}

// True means nothing is left open and the caller may go on; false means a save is running or was
// refused.
bool InPlaceEditor::accept()
{
    if (!isOpen())
        return true;
    if (m_busy)
        return false;
    if (!m_row.isValid()) {
        close();
        return true;
    }
    // Row and values are read before the save, which may reload the model and so invalidate m_row.
    // accepted() therefore carries the row number from before the save.
    const int editedRow = m_row.row();
    const Values current = values();
    m_busy = true;
    bool saved = true;
    if (m_save) {
        saved = m_save(editedRow, current);
    } else if (QAbstractItemModel *model = m_view->model()) {
        for (auto it = current.cbegin(); it != current.cend(); ++it)
            model->setData(model->index(editedRow, it.key(), m_view->rootIndex()), it.value(), Qt::EditRole);
    }
    m_busy = false;
    // After a refusal the editors stay with what was typed, and the focus goes to the first one
    // for correction.
    if (!saved) {
        if (!m_editors.isEmpty() && m_editors.first().widget)
            m_editors.first().widget->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Closed before the signal, so a slot may open another row at once.
    close();
    emit accepted(editedRow);
    return true;
}

void InPlaceEditor::cancel()
{
    if (!isOpen() || m_busy)
        return;
    // Both are read before close() clears them; -1 stands for a row no longer in the model.
    const int editedRow = m_row.isValid() ? m_row.row() : -1;
    const bool wasNew = m_newRow;
    close();
    // A new row that is given up has to leave the model: m_cancel is told so with true, and
    // without it the row is removed here.
    if (wasNew && editedRow >= 0) {
        m_busy = true;
        if (m_cancel)
            m_cancel(editedRow, true);
        else if (m_view && m_view->model())
            m_view->model()->removeRow(editedRow, m_view->rootIndex());
        m_busy = false;
    } else if (m_cancel) {
        m_cancel(editedRow, false);
    }
    emit cancelled(editedRow);
}

void InPlaceEditor::close()
{
    for (const QMetaObject::Connection &c : m_rowConnections)
        disconnect(c);
    m_rowConnections.clear();
    // Asked before hiding, since hiding a widget moves the focus away from it.
    const bool hadFocus = std::any_of(m_editors.cbegin(), m_editors.cend(), [](const OpenEditor &e) {
        return e.widget && (e.widget->hasFocus() || e.widget->isAncestorOf(QApplication::focusWidget()));
    });
    for (OpenEditor &e : m_editors) {
        if (!e.widget)
            continue;
        e.widget->removeEventFilter(this);
        e.widget->hide();
        // close() may be running inside this widget's own key event or signal, so deletion waits
        // for the event loop.
        e.widget->deleteLater();
    }
    m_editors.clear();
    m_row = QPersistentModelIndex();
    m_newRow = false;
    // Focus returns to the view if it was in an editor or nowhere; a user who has gone to another
    // control is not pulled back.
    if (m_view && (hadFocus || !QApplication::focusWidget()))
        m_view->setFocus(Qt::OtherFocusReason);
}

void InPlaceEditor::place()
{
    if (!isOpen() || !m_view || !m_row.isValid())
        return;
    QAbstractItemModel *model = m_view->model();
    for (const OpenEditor &e : m_editors) {
        if (!e.widget)
            continue;
        const QRect cell = m_view->visualRect(model->index(m_row.row(), e.field.column, m_view->rootIndex()));
        // A drop list needs more height than a tight list line gives it.
        const int height = std::max(cell.height(), e.widget->minimumSizeHint().height());
        // A taller widget is centred on its cell: with a cell of 18 and a needed height of 24 it
        // starts 3 pixels higher and ends 3 lower.
        e.widget->setGeometry(cell.x(), cell.y() + (cell.height() - height) / 2, cell.width(), height);
    }
}

void InPlaceEditor::onCurrentRowChanged(const QModelIndex &current)
{
    // A move to another column of the same row keeps the editors open.
    if (m_busy || !isOpen() || !m_row.isValid() || !current.isValid() || current.row() == m_row.row())
        return;
    // When the save is refused, the current row goes back to the edited one. The row is checked
    // again because the save may have removed it.
    if (!accept() && m_row.isValid()) {
        m_busy = true;
        m_view->selectionModel()->setCurrentIndex(m_view->model()->index(m_row.row(), m_editors.first().field.column, m_view->rootIndex()),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_busy = false;
    }
}

void InPlaceEditor::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (m_busy || !isOpen() || parent != m_view->rootIndex())
        return;
    // With rows 3 to 5 going, an open row 4 is closed unsaved, while an open row 7 stays and its
    // persistent index becomes 4.
    if (m_row.isValid() && m_row.row() >= first && m_row.row() <= last)
        close();
}

bool InPlaceEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view)
        return false;
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize)
            place();
        // The viewport's events are only watched and go on to the view.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_view) {
        if (enter && key->modifiers() == Qt::NoModifier && !isOpen() && m_view->currentIndex().isValid()) {
            emit openRequested(m_view->currentIndex().row());
            return true;
        }
        return false;
    }
    if (!isOpen())
        return false;
    if (enter) {
        // Enter is consumed even when the save is refused, so it does not travel on to a parent of
        // the editor.
        accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return false;
}

} // namespace platform::ui
