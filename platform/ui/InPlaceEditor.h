#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace platform::ui {

// One choice of a drop list: the text shown and the value stored.
struct ValueListItem {
    QString text;
    QString value;
    bool operator==(const ValueListItem &) const = default;
};

// Reads the runtime's drop-list value list: items separated by "|"; an element
// that begins with "#" is the value of the item before it, so
// "Tak|#T|Nie|#N" shows "Tak" and "Nie" and stores "T" and "N". An item with
// no such element stores its own text. Empty elements (a closing "|") are skipped.
QList<ValueListItem> parseValueList(const QString &list);
// The text shown for a stored value; the value itself when no item has it.
QString valueListText(const QList<ValueListItem> &items, const QString &value);

// Limits what can be typed into an entry as the runtime's picture does:
// "@s20" (text of 20), "@n6.2" / "@n-10.2" (numbers), "@P##-###P" (a pattern
// of digits "#", letters "<" and any character "?" between fixed characters).
// An unknown picture limits nothing; maxLength (when above 0) caps the width.
void applyPicture(QLineEdit *entry, const QString &picture, int maxLength = 0);

// Edit controls laid over chosen columns of one row of a list. Enter or a
// move to another row accepts the row: the owner's save handler stores the
// values. Esc (or the owner's cancel button calling cancel()) drops the edit,
// and a row added just for it goes away again.
class InPlaceEditor : public QObject {
    Q_OBJECT
public:
    enum class Kind { Entry, DropList };

    struct Field {
        int column = 0;
        Kind kind = Kind::Entry;
        QString picture;              // entry: the runtime picture
        QString values;               // drop list: the value list ("Tak|#T|Nie|#N")
        int maxLength = 0;            // entry: the widest value taken (0 = as the picture allows)
        std::optional<QString> value; // the current value; the model's EditRole when not given
        bool acceptOnChoice = false;  // drop list: a choice in its open list accepts the row at once
    };

    using Values = QMap<int, QString>; // column → value
    // Stores the values of the row; false keeps the editors open.
    using SaveHandler = std::function<bool(int row, const Values &values)>;
    using CancelHandler = std::function<void(int row, bool newRow)>;

    explicit InPlaceEditor(QAbstractItemView *view);
    ~InPlaceEditor() override;

    // Without a handler the values go to the model (setData, EditRole).
    void setSaveHandler(SaveHandler handler) { m_save = std::move(handler); }
    // Without a handler a new row is removed from the model on cancel.
    void setCancelHandler(CancelHandler handler) { m_cancel = std::move(handler); }

    // Lays the editors over the row and gives the first one the focus. An edit
    // already open is accepted first; false when it could not be or the row
    // does not exist.
    bool open(int row, const QList<Field> &fields, bool newRow = false);
    bool isOpen() const { return !m_editors.isEmpty(); }
    int row() const { return isOpen() && m_row.isValid() ? m_row.row() : -1; }
    bool isNewRow() const { return m_newRow; }
    QWidget *editor(int column) const;
    // The value an editor holds now (a drop list: the chosen item's value).
    QString value(int column) const;
    Values values() const;

    // True when nothing is left open (saved, or nothing was open).
    bool accept();
    void cancel();

signals:
    // A double click or Enter on a row while nothing is open.
    void openRequested(int row);
    void accepted(int row);
    void cancelled(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct OpenEditor {
        Field field;
        QPointer<QWidget> widget;
        QString original;
    };

    void close();
    void place();
    void onCurrentRowChanged(const QModelIndex &current);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);

    QPointer<QAbstractItemView> m_view;
    QList<OpenEditor> m_editors;
    QPersistentModelIndex m_row;
    bool m_newRow = false;
    bool m_busy = false;
    SaveHandler m_save;
    CancelHandler m_cancel;
    QList<QMetaObject::Connection> m_rowConnections;
};

} // namespace platform::ui
