#pragma once

#include "Window.h"

#include <QKeySequence>

#include <functional>
#include <initializer_list>

class QAbstractItemView;
class QBoxLayout;
class QPushButton;

namespace platform::ui {

// The frame of a browse window: buttons of the insert, change, delete and view
// requests on Ins, F2, Del (and a chooser's "Wybierz" on Enter), "Zamknij" on
// Esc, and a list that keeps typed text for its locator. A button's key does
// nothing while the button is disabled or hidden. The window holds only its
// list, its requests and its own actions.
class BrowseWindow : public Window {
    Q_OBJECT
public:
    BrowseWindow(QString procedureName, Services services, QWidget *parent = nullptr);

    // What a request does on the selected row (Request: insert, change, delete, view).
    virtual void request(int request) = 0;
    // "Wybierz": the window's answer is the selected row.
    virtual void choose() {}
    // "Zamknij": cancelled unless the window says otherwise.
    virtual void closeClicked() { closeWith(Cancelled); }

protected:
    // The list the requests act on; a double click chooses where the window
    // chooses, else changes the row.
    void setList(QAbstractItemView *list);
    QAbstractItemView *list() const { return m_list; }

    QPushButton *requestButton(int request);
    QPushButton *chooseButton();
    QPushButton *closeButton();
    // A button of the window's own with its key; the key's name is the tooltip.
    QPushButton *actionButton(const QString &text, const QKeySequence &key, std::function<void()> action);
    // The buttons in a row, a gap, then "Zamknij".
    void addButtonRow(QBoxLayout *layout, std::initializer_list<QPushButton *> buttons);

private:
    QAbstractItemView *m_list = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace platform::ui
