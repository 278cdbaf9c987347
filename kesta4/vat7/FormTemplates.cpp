/*
 * Converts between a return's period, held as one day number, and the month, quarter and year its
 * forms print, and looks up the template for a period. Everything is built on periodOf and its
 * inverses, monthOfPeriod and yearOfPeriod, so the choice of day is made in one place.
 */
#include "FormTemplates.h"

#include "platform/text/Date.h"

namespace kesta4::vat7 {

using platform::text::Date;

int periodOf(int year, int month) { return Date::fromYmd(year, month, 2); }

int quarterPeriod(int year, int quarter) { return periodOf(year, quarter * 3); }

int monthOfPeriod(int period)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    return month;
}

int yearOfPeriod(int period)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    return year;
}

// Integer division groups the months: March gives 5 / 3 = 1, April 6 / 3 = 2.
int quarterOfPeriod(int period) { return (monthOfPeriod(period) + 2) / 3; }

int shiftPeriod(int period, int months)
{
    // Months are counted from zero so that year ends carry: January 2020 less one is 24239, giving
    // year 2019, remainder 11, December.
    const int index = yearOfPeriod(period) * 12 + monthOfPeriod(period) - 1 + months;
    return periodOf(index / 12, index % 12 + 1);
}

bool isQuarterlyKind(const QString &kind)
{
    // Padding around the kind is ignored; a quarterly VAT-UE answers false here.
    const QString k = kind.trimmed();
    return k == kKindVat7K || k == kKindVat7D;
}

QString box4Text(int templateId, const QString &kind, int period)
{
    if (isQuarterlyKind(kind))
        return QStringLiteral("%1").arg(quarterOfPeriod(period), 2, 10, QLatin1Char('0'));
    const int month = monthOfPeriod(period);
    if (templateId >= 15)
        return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    return QString::number(month).leftJustified(2);
}

QString box5Text(int period) { return QStringLiteral("%1").arg(yearOfPeriod(period), 4, 10, QLatin1Char('0')); }

VatUePeriodBoxes vatUePeriodBoxes(int templateId, bool monthly, int period)
{
    const QString quarter = QStringLiteral("%1").arg(quarterOfPeriod(period), 2, 10, QLatin1Char('0'));
    if (templateId < 42)
        return {quarter, box5Text(period)};
    if (monthly)
        return {QStringLiteral("%1").arg(monthOfPeriod(period), 2, 10, QLatin1Char('0')), QString()};
    return {QString(), quarter};
}

QueryAnswer templateInForce(platform::sql::Database &db, const QString &family, int period)
{
    // As periods fall on the 2nd, the strict comparison still admits a template dated the 1st of
    // that month.
    return query(db,
                 QStringLiteral("SELECT ID_DEKLARACJE_WZORZEC FROM DEKLARACJE_WZORZEC WHERE TYP = ? AND DATA_OD < ? "
                                "ORDER BY DATA_OD DESC LIMIT 1"),
                 {family, period});
}

} // namespace kesta4::vat7
