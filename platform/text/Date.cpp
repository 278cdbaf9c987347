/*
 * Converts Qt dates and times to plain integers and back, with 0 for a missing or invalid value.
 * The other date methods go through fromQDate and toQDate, so their range checks cover them too.
 * An integer out of range comes back as an invalid QDate or QTime.
 */
#include "Date.h"

namespace platform::text {

namespace {
// Day 0 of the runtime's count.
const QDate &epoch()
{
    // 29 December 1800 is day 1, so 1 January 1801 comes out as 4.
    static const QDate base(1800, 12, 28);
    return base;
}
} // namespace

int Date::fromQDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    const qint64 day = epoch().daysTo(date);
    return day > 0 && day <= 2994626 ? int(day) : 0;
}

QDate Date::toQDate(int day)
{
    if (!isValidDay(day))
        return {};
    return epoch().addDays(day);
}

int Date::fromYmd(int year, int month, int day)
{
    return fromQDate(QDate(year, month, day));
}

int Date::today()
{
    return fromQDate(QDate::currentDate());
}

bool Date::split(int day, int *year, int *month, int *dayOfMonth)
{
    const QDate date = toQDate(day);
    if (!date.isValid())
        return false;
    date.getDate(year, month, dayOfMonth);
    return true;
}

QString Date::toIso(int day)
{
    const QDate date = toQDate(day);
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

int Time::fromQTime(const QTime &time)
{
    if (!time.isValid())
        return 0;
    // Adding one keeps midnight apart from no time: 00:00 is 1, 12:00 is 4320001.
    return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime Time::toQTime(int time)
{
    if (time <= 0 || time > 8640000)
        return {};
    return QTime::fromMSecsSinceStartOfDay((time - 1) * 10);
}

int Time::now()
{
    return fromQTime(QTime::currentTime());
}

} // namespace platform::text
