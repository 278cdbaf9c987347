/*
 * Declares a browse window over what one transaction brought in, with the TransactionContents
 * value choosing which of three kinds of record it covers, and one free function for each kind.
 * The list, the sort controls, the search entry and the detail grid stay private members that the
 * window hands out through plain getters. Record requests have no effect here and closing reports
 * completion.
 */
#pragma once

#include "platform/ui/BrowseWindow.h"

#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// What a transaction brought besides its documents: its contractors,
// employees and fixed assets, each in one browser of this family.
enum class TransactionContents { Contractors, Employees, Assets };

class TransactionContentsBrowser : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    // context: the transaction's context code; 100 hides "Diagnostyka".
    TransactionContentsBrowser(TransactionContents contents, qint64 transaction, qint64 context, Services services,
                               QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QComboBox *sortList() const { return m_sort; }
    QToolButton *directionButton() const { return m_direction; }
    QLineEdit *searchEntry() const { return m_search; }
    QTableWidget *detailGrid() const { return m_details; }
    QPushButton *diagnosticsButton() const { return m_diagnostics; }
    bool descending() const { return m_descending; }

    // The empty body drops record requests, so an insert, change or delete sent to this window
    // does nothing.
    void request(int) override {}
    void closeClicked() override { closeWith(platform::ui::Completed); }
    void setDescending(bool descending);
    void applyOrder();
    void showDetails();

private:
    TransactionContents m_contents;
    qint64 m_transaction;
    // Ascending until setDescending is called.
    bool m_descending = false;
    platform::ui::BrowseList *m_list = nullptr;
    QComboBox *m_sort = nullptr;
    QToolButton *m_direction = nullptr;
    QLineEdit *m_search = nullptr;
    QTableWidget *m_details = nullptr;
    QPushButton *m_diagnostics = nullptr;
};

void KONTRAHENT(qint64 transaction, qint64 context);
// Unlike KONTRAHENT, this function and the next take no context code, although the window's
// constructor requires one.
void PRACOWNICY_TRANSAKCJA(qint64 transaction);
void MAJATEK_TRANSAKCJA(qint64 transaction);

} // namespace lusor1
