#pragma once

#include "kesta4/common/QueryService.h"

#include <QString>
#include <QStringList>

namespace kesta4::vat7 {

// Periods: a return's period is the day number of the 2nd day of its month; a
// quarterly return (VAT-7K, VAT-7D, a quarterly VAT-UE) carries the 2nd day of
// the quarter's last month.
int periodOf(int year, int month);
int quarterPeriod(int year, int quarter); // quarter 1 to 4
int monthOfPeriod(int period);
int yearOfPeriod(int period);
int quarterOfPeriod(int period); // 1 to 4
// The period of the month `months` before (negative) or after the period's month.
int shiftPeriod(int period, int months);

inline const QString kFamilyVat7 = QStringLiteral("VAT-7");
inline const QString kFamilyVatUe = QStringLiteral("VAT-UE");
inline const QString kKindVat7 = QStringLiteral("VAT-7");
inline const QString kKindVat7K = QStringLiteral("VAT-7K");
inline const QString kKindVat7D = QStringLiteral("VAT-7D");
inline const QString kKindVatUe = QStringLiteral("VAT-UE");
inline const QString kKindVatUek = QStringLiteral("VAT-UEK");
// The kinds whose returns take the annexes VAT-ZT, VAT-ZZ, ORD-ZU and VAT-ZD.
inline const QStringList kAnnexedKinds{QStringLiteral("VAT-7"), QStringLiteral("VAT-7K"), QStringLiteral("VAT-7D")};

bool isQuarterlyKind(const QString &kind);

// Box 4 of a VAT-7 form: the month ("05" from template 15 on, "5 " before it)
// or, for the quarterly kinds, the quarter "01" to "04".
QString box4Text(int templateId, const QString &kind, int period);
// Box 5: the year, four digits.
QString box5Text(int period);

// Boxes 4 and 5 of a VAT-UE: template 41 quarter and year; template 42 the
// month and no quarter when monthly, no month and the quarter when quarterly
// (its year goes in box 6).
struct VatUePeriodBoxes {
    QString V4;
    QString V5;
};
VatUePeriodBoxes vatUePeriodBoxes(int templateId, bool monthly, int period);

// The template in force for a new return of the family: the row with the
// latest DATA_OD strictly before the period; no row when none applies.
QueryAnswer templateInForce(platform::sql::Database &db, const QString &family, int period);

} // namespace kesta4::vat7
