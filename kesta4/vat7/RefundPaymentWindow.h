#pragma once

#include "RefundPaymentSum.h"

#include "platform/ui/Window.h"

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace kesta4::vat7 {

// "Wyliczanie sumy zapłat": step 1 the period and the day, step 2 the sums,
// the list of the invoices (and their payments on request) and its print.
class RefundPaymentWindow : public platform::ui::Window {
    Q_OBJECT
public:
    RefundPaymentWindow(RefundPaymentSum &logic, Services services, QWidget *parent = nullptr);

    void next();     // "Dalej"
    void back();     // "Wstecz"
    void printList(); // "Drukuj"
    void calendar();

    int step() const;
    QListWidget *periodList() const { return m_periods; }
    QDateEdit *dayEdit() const { return m_day; }
    QCheckBox *showPaymentsBox() const { return m_showPayments; }
    QTableWidget *table() const { return m_table; }
    QLabel *grossLabel() const { return m_gross; }
    QLabel *vatLabel() const { return m_vat; }
    QLabel *noteLabel() const { return m_note; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *printButton() const { return m_print; }

private:
    void takeDay();
    void showDay();
    void showList();
    void setWaiting(bool waiting);

    RefundPaymentSum &m_logic;
    QStackedWidget *m_steps = nullptr;
    QListWidget *m_periods = nullptr;
    QDateEdit *m_day = nullptr;
    QPushButton *m_calendar = nullptr;
    QLabel *m_periodShown = nullptr;
    QLabel *m_dayShown = nullptr;
    QLabel *m_gross = nullptr;
    QLabel *m_vat = nullptr;
    QLabel *m_note = nullptr;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_showPayments = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QLabel *m_wait = nullptr;
};

// Opens the window for the period (one window per process: a second call
// brings the open one to the front). The sums of its last successful "Dalej",
// for the entry windows of templates 1 and 11; none when nothing was summed.
std::optional<PaymentSums> OBLICZ_KWOTE_ZWROTU(int period);

} // namespace kesta4::vat7
