#pragma once

#include "platform/sql/Database.h"

#include <QList>
#include <QString>

#include <optional>

// What the declarations register does with the firm's stored declarations,
// without widgets: the periods of a year, the rows of a period, delete with
// dense numbers, moves within a numbering group, the lock, and opening a
// declaration in its template's window.
namespace kesta4::declarations {

enum class Family { Vat7, VatUe };

std::optional<Family> familyOf(const QString &text); // "VAT-7" or "VAT-UE", trailing blanks ignored
QString familyText(Family family);

// One row of the period list: a month, or a quarter from its first to its last month.
struct PeriodRow {
    QString name;
    int id = 0;   // the period passed on: day 2 of the (last) month
    int from = 0; // first and last period the row covers
    int to = 0;
};
QList<PeriodRow> periodRows(int year, bool quarters);
// The period to select when the list is filled: the one remembered for the
// family, else the quarter's last month of the current period (VAT-UE always,
// VAT-7 in quarters), else the current period itself.
int targetPeriod(Family family, bool quarters, int remembered, int currentPeriod);
// Row of the target; the first row when the list has none.
int rowOfPeriod(const QList<PeriodRow> &rows, int period);

// One declaration of DEKLARACJE_NAG_VIEW as the register reads it.
struct DeclarationRow {
    qint64 id = 0;
    int templateId = 0;
    int firm = 0;
    int period = 0;
    int lp = 0;
    QString type; // template type, "VAT-7" or "VAT-UE"
    QString kind; // info_2
    bool correction = false;
    int created = 0;
    bool sent = false;
    bool locked = false;
    bool stored = false; // its e-declaration is kept in the document library
    bool documentMayBeDeleted = true;
    bool documentMayBeChanged = true;
    qint64 documentId = 0;
    QString creator; // id_uzyt
};

// The firm's settlement as the register sets it when it opens.
struct Settlement {
    bool quarterly = false;
    bool smallTaxpayer = false;
    bool quarters = false; // the period list in quarters
};

class DeclarationRegister {
public:
    DeclarationRegister(platform::sql::Database &db, Family family, int firm, int fiscalYear, qint64 logNumber);

    Family family() const { return m_family; }
    QString title() const;

    // Option 306: "do bazy" exports into the document library.
    QString exportCaption();
    QString storageMode(); // option 306 as stored
    // The family's settlement: VAT-7 from FIRMA (a small taxpayer settles
    // quarterly), VAT-UE quarterly, its list in months or quarters by option 193.
    Settlement settlement();

    // The list's own condition (the firm's declarations of the family) and
    // the filter of a period row: numbers and the family's name, no typed text.
    QString listCondition() const;
    static QString periodFilter(const PeriodRow &period);
    // The same, with the kinds of return that a month or a quarter lists.
    static QString periodFilter(const PeriodRow &period, Family family, bool quarters);
    // The row of a declaration; nullopt when it is gone.
    std::optional<DeclarationRow> row(qint64 id);

    // Each action asks, checks and tells the user itself; true when something changed.
    bool remove(qint64 id);
    bool moveUp(qint64 id);
    bool moveDown(qint64 id);
    bool lock(qint64 id);
    // "Dodaj": the id of the declaration stored, 0 when none was; a list in
    // quarters proposes a quarterly return.
    qint64 add(int period, bool quarters = false);
    // "Deklaracja": loads the declaration and opens its template's window.
    void open(qint64 id, int period);
    // "Drukuj": loads the declaration, asks for the print settings and prints
    // the form through the dispatcher; the print procedure called, if any.
    QString print(qint64 id);
    // "Przelew": the return's transfer for change, or a new one; 1 when saved.
    int transfer(qint64 id);

private:
    // The row with its ids in the declaration in hand; nullopt (told) without a template.
    std::optional<DeclarationRow> loadable(qint64 id);
    // The statements that pick the row's numbering group, with their values.
    QString groupCondition(const DeclarationRow &row, QVariantList &values) const;
    bool move(qint64 id, int step);
    QString option(int option);

    platform::sql::Database &m_db;
    Family m_family;
    int m_firm;
    int m_fiscalYear;
    qint64 m_logNumber;
};

// Whether the signed-in user may lock and unlock declarations of the
// template type (right 5_3_3 for VAT-UE, 5_2_3 for the VAT-7 family); told when not.
bool holdsLockRight(const QString &templateType);

// The rate lists of templates 1 and 11: every rate but 1, 2, 3, 4 and 10 in id order, in both lists.
bool fillRateLists(platform::sql::Database &db);

} // namespace kesta4::declarations
