#pragma once

#include <QList>
#include <QString>

#include <functional>

// The chart-of-accounts library: the account picker over the firm's accounts
// of the fiscal year.
namespace trabon {

// In and out of the picker: the caller empties the number and opens the
// picker for choosing; a non-empty number afterwards is the chosen account.
extern QString DANE_NUMER_KONTA;   // up to 60 characters
extern int DANE_STATUS_WYBORU;     // 1 = opened for choosing
extern int FLAGA_POKAZ_B_WYBIERZ;  // 1 = the "Wybierz" button is shown

struct Account {
    QString number; // NR_KONTA, levels joined by "-"
    QString name;
    int level = 1;
    bool leaf = false;
};

// The accounts of a firm's year in account order; with a filter only those
// whose number or name holds it (case-free). Throws SqlError.
QList<Account> accountsOfYear(qint64 firm, qint64 year, const QString &filter = {});
// Whether the account is in the chart of the firm's year. Throws SqlError.
bool accountExists(qint64 firm, qint64 year, const QString &number);

// Opens the picker for the signed-in user's firm and year. Tests answer it
// through setPickerAnswer instead.
void TRABON();
// What the picker answers instead of opening its window; an empty function restores the window.
void setPickerAnswer(std::function<QString()> answer);

} // namespace trabon
