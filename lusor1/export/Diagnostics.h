#pragma once

#include "platform/ui/Window.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace lusor1 {

// The check of every staged document of one transaction on the server: the
// findings go to the queue BDOK, are listed on the second page and print as
// the error list.
class DiagnosticsWindow : public platform::ui::Window {
    Q_OBJECT
public:
    DiagnosticsWindow(qint64 transaction, const QString &transactionName, Services services, QWidget *parent = nullptr);

    QString header() const;
    QTabWidget *pages() const { return m_pages; }
    QTableWidget *list() const { return m_list; }
    QLabel *waitingText() const { return m_waiting; }

    // "Wykonaj": runs the check and lists its findings; closes the window when there are none.
    void check();
    // "Drukuj": the print parameters, then the error list of BDOK under the header.
    void print();

private:
    // A button at the right of its own row under the page's content.
    void addButton(QBoxLayout *page, const QString &caption, const QString &key, void (DiagnosticsWindow::*action)());
    void fillList();
    void markSelection(bool focused);

    qint64 m_transaction = 0;
    QLabel *m_header = nullptr;
    QLabel *m_waiting = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableWidget *m_list = nullptr;
};

// Opens the check of the transaction and returns when the window closes.
void DIAGNOSTYKA(qint64 transaction, const QString &transactionName);

} // namespace lusor1
