/*
 * Pins day and time numbers to Qt's dates and times in both directions. Days run on from 4 for 1
 * January 1801, and times from 1 at midnight. Zero therefore stays free to mean no date or no
 * time.
 */
#include "platform/text/Date.h"

#include <gtest/gtest.h>

using platform::text::Date;
using platform::text::Time;

TEST(DateTest, ReferenceDaysOfTheRuntime)
{
    const struct {
        int day;
        QDate date;
    } cases[] = {
        {4, QDate(1801, 1, 1)},      {36163, QDate(1900, 1, 1)},  {74269, QDate(2004, 5, 1)},
        {77436, QDate(2013, 1, 1)},  {77800, QDate(2013, 12, 31)}, {73053, QDate(2001, 1, 1)}, {72687, QDate(2000, 1, 1)},
        {36223, QDate(1900, 3, 2)},  // 1900 is no leap year
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Date::toQDate(c.day), c.date) << c.day;
        EXPECT_EQ(Date::fromQDate(c.date), c.day) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(DateTest, NoDateIsZeroBothWays)
{
    EXPECT_FALSE(Date::toQDate(0).isValid());
    EXPECT_FALSE(Date::toQDate(-5).isValid());
    EXPECT_EQ(Date::fromQDate(QDate()), 0);
    EXPECT_EQ(Date::toIso(0), QString());
    int y = 0, m = 0, d = 0;
    EXPECT_FALSE(Date::split(0, &y, &m, &d));
    EXPECT_TRUE(Date::split(74269, &y, &m, &d));
    // Packing the three parts checks them at once: 2004, 5 and 1 give 20040501.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20040501);
}

TEST(DateTest, TimesAreHundredthsSinceMidnightPlusOne)
{
    EXPECT_EQ(Time::fromQTime(QTime(0, 0)), 1);
    // 12 hours are 4320000 hundredths, 34 minutes 204000 and 56.78 seconds 5678; with the one
    // added that makes 4529679.
    EXPECT_EQ(Time::fromQTime(QTime(12, 34, 56, 780)), 4529679);
    EXPECT_EQ(Time::toQTime(4529679), QTime(12, 34, 56, 780));
    EXPECT_FALSE(Time::toQTime(0).isValid());
}
