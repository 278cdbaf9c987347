#pragma once

#include "ReturnInHand.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::sql {
class Database;
}

namespace kesta4::vat7 {

// One month of the period list.
struct VatPeriodEntry {
    QString NAZWA_OKRESU; // the month's name
    int DATA_OKRESU = 0;  // the period's day number (2nd of the month)
};

// What the refund payment window does, without its controls: the period and
// the day, the server's sum, the list read back from the user's rows and the
// print of it.
class RefundPaymentSum {
public:
    RefundPaymentSum(platform::sql::Database &db, int firm, int user, int period);

    // The 25th of the month after the period's.
    static int defaultDay(int period);
    // The twelve months of the period's year (none for a period 0).
    static QList<VatPeriodEntry> periodsOf(int period);
    // One list line from the texts 1 to 7 of a server row.
    static PaymentListEntry entryOf(const QStringList &texts);

    const QList<VatPeriodEntry> &periods() const { return m_periods; }
    int currentPeriod() const { return m_current; }
    int period() const { return m_period; }
    QString periodName() const;
    // Another month: the day goes back to its default.
    void choosePeriod(int index);
    int day() const { return m_day; }
    void setDay(int day) { m_day = day; }

    // "Dalej": the server sums the payments and leaves the list; the list is
    // then read. False with error() set when the call or the reading failed;
    // the sums are then 0 and the list empty.
    bool calculate();
    const Decimal &gross() const { return m_gross; }
    const Decimal &vat() const { return m_vat; }
    bool calculated() const { return m_calculated; }
    const QString &error() const { return m_error; }

    // Whether the list shows the payment lines; a change reads the rows left
    // by the last call again, without calling the server.
    bool showPayments() const { return m_showPayments; }
    bool setShowPayments(bool show);
    // Fills GLO_ZAPLATY_Q from the user's rows; false with error() set when the reading failed.
    bool fillList();

    // The two description lines of the print.
    QStringList printDescription() const;
    // Asks for the print parameters and prints GLO_ZAPLATY_Q; false when nothing was printed.
    bool print();

private:
    platform::sql::Database &m_db;
    int m_firm;
    int m_user;
    int m_period;
    int m_day;
    QList<VatPeriodEntry> m_periods;
    int m_current = -1;
    Decimal m_gross;
    Decimal m_vat;
    bool m_calculated = false;
    bool m_listRead = false;
    bool m_showPayments = false;
    QString m_error;
};

// How the list shows its texts: a day number as dd-mm-yyyy (blank for none),
// an amount as 1 234,56 (blank for 0 when asked).
QString shownDay(const QString &day);
QString shownAmount(const QString &amount, bool blankWhenZero);

inline const QString kRefundPaymentTitle = QStringLiteral("Faktury zakupu");

} // namespace kesta4::vat7
