#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace platform::text {

// Dates are the runtime's day numbers: day 4 is 1 January 1801, 36163 is
// 1 January 1900. They are stored as INTEGER in the database as well, because
// SQL texts compute and compare them directly. 0 means "no date".
class Date {
public:
    static constexpr int kDay1801 = 4;
    static constexpr int kDay1900 = 36163;

    static int fromQDate(const QDate &date);
    static QDate toQDate(int day);
    static int fromYmd(int year, int month, int day);
    static int today();
    static bool isValidDay(int day) { return day > 0 && day <= 2994626; } // 31 December 9999

    // Day, month and year of a day number; false for 0 or out of range.
    static bool split(int day, int *year, int *month, int *dayOfMonth);
    static QString toIso(int day); // "2004-05-01"; empty for 0
};

// Times are hundredths of a second since midnight plus one, as the runtime
// counts them; 0 means "no time".
class Time {
public:
    static int fromQTime(const QTime &time);
    static QTime toQTime(int time);
    static int now();
};

} // namespace platform::text
