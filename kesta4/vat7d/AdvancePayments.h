#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Window.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace kesta4::vat7d {

using platform::text::Decimal;

// The advances of the first two months of a quarter.
struct QuarterAdvances {
    Decimal first;
    Decimal second;
    bool operator==(const QuarterAdvances &other) const = default;
};

// The monthly advances of a VAT-7D taxpayer (DEKLARACJE_ZALICZKA of the kind
// 'VAT-7D'), without widgets. A quarter is the period of its last month.
class AdvancePayments {
public:
    AdvancePayments(platform::sql::Database &db, int firm) : m_db(db), m_firm(firm) {}

    // The two rows of the quarter, with 0, when they are missing; false (the
    // driver's text shown) when the database refused.
    bool ensure(int quarter);
    // The stored advances; 0 for a missing one; nothing (the driver's text
    // shown) when the read failed.
    std::optional<QuarterAdvances> read(int quarter);
    // Writes the advances that differ from those read, both in one
    // transaction; nothing is written when neither changed. False (the
    // driver's text shown) when the database refused.
    bool write(int quarter, const QuarterAdvances &read, const QuarterAdvances &typed);

    static int firstMonth(int quarter);
    static int secondMonth(int quarter);

private:
    platform::sql::Database &m_db;
    int m_firm;
};

// The window "Zaliczki na podatek": the quarters of the period's year and the
// advances of the chosen one.
class AdvancePaymentsWindow : public platform::ui::Window {
    Q_OBJECT
public:
    AdvancePaymentsWindow(AdvancePayments &logic, int period, Services services, QWidget *parent = nullptr);

    QListWidget *quarters() const { return m_quarters; }
    QLineEdit *entry(int month) const { return month == 1 ? m_first : m_second; }
    QString monthName(int month) const;
    int quarter() const { return m_quarter; }

    // Writes what was typed for the shown quarter and shows another; false
    // (and the shown quarter kept) when the typed amounts cannot be written.
    bool chooseQuarter(int row);
    // Writes what was typed and closes; the window stays open when it cannot.
    bool closeWindow();

private:
    bool writeTyped();
    void load();

    AdvancePayments &m_logic;
    int m_year = 0;
    int m_quarter = 0;
    QuarterAdvances m_read;
    QListWidget *m_quarters = nullptr;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
    QLabel *m_firstName = nullptr;
    QLabel *m_secondName = nullptr;
};

// The advance-payments window of the signed-in firm for the year of the
// period (the caller's kind is always VAT-7D); one at a time.
void DEKLARACJA_ZALICZKA(const QString &kind, int period);

} // namespace kesta4::vat7d
