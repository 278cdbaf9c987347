/*
 * Pins Decimal as a base-ten number that keeps the places it was written with. Text enters through
 * parse, which gives no value for bad input, or through fromText, which gives zero instead.
 * Results are compared through toString, which keeps trailing zeros, or as numbers, where 1.10
 * equals 1.1.
 */
#include "platform/text/Decimal.h"

#include <gtest/gtest.h>

using platform::text::Decimal;

TEST(DecimalTest, ParsesWhatUsersAndDatabasesWrite)
{
    // A ninth decimal place is rounded into the eighth, so 0.123456789 becomes 0.12345679, while
    // 100.00 keeps its zeros.
    const struct {
        const char *text;
        const char *value; // as toString
    } cases[] = {
        {"1234.5", "1234.5"},     {"-0,01", "-0.01"},       {"1 234,56", "1234.56"}, {"  42 ", "42"},
        {"+7", "7"},              {"1.5e-3", "0.0015"},     {"2.5E2", "250"},        {"0.123456789", "0.12345679"},
        {"-0.000000005", "-0.00000001"}, {"100.00", "100.00"}, {"-9223372036854775807", "-9223372036854775807"},
    };
    for (const auto &c : cases) {
        const auto parsed = Decimal::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->toString(), QLatin1String(c.value)) << c.text;
    }
    // The last two lie one past either bound. A signed 64-bit integer could hold
    // -9223372036854775808, but parse refuses it, so the range is the same on both sides of zero.
    for (const char *bad : {"", "abc", "1.2.3", "12a", "--1", "99999999999999999999999", "9223372036854775808",
                            "-9223372036854775808"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(Decimal::fromText(u"abc"), Decimal(0));
}

TEST(DecimalTest, RoundsHalfAwayFromZero)
{
    // Rounding also sets the places shown: 1.2 to three places gives 1.200, and -0.004 to two
    // gives 0.00 without its sign.
    const struct {
        const char *value;
        int places;
        const char *expected;
    } cases[] = {
        {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"}, {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},    {"0.005", 2, "0.01"},   {"1.2", 3, "1.200"},  {"-0.004", 2, "0.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Decimal::fromText(QString::fromLatin1(c.value)).rounded(c.places).toString(), QLatin1String(c.expected))
            << c.value << " to " << c.places;
}

TEST(DecimalTest, ArithmeticStaysExact)
{
    const Decimal sum = Decimal::fromText(u"0.01") + Decimal::fromText(u"2.34") + Decimal::fromText(u"0.15");
    EXPECT_EQ(sum.toString(), QStringLiteral("2.50"));
    EXPECT_EQ(sum.rounded(0), Decimal(3));
    // The exact product is 4.5977, rounded only afterwards.
    EXPECT_EQ((Decimal::fromText(u"19.99") * Decimal::fromText(u"0.23")).rounded(2).toString(), QStringLiteral("4.60"));
    EXPECT_EQ(Decimal::fromText(u"100").divided(Decimal(3), 2).toString(), QStringLiteral("33.33"));
    EXPECT_EQ(Decimal::fromText(u"-200").divided(Decimal(3), 2).toString(), QStringLiteral("-66.67"));
    // Dividing by zero yields zero, so a caller must test the divisor to tell the cases apart.
    EXPECT_EQ(Decimal::fromText(u"5").divided(Decimal(0), 2), Decimal(0));
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2).toString(), QStringLiteral("0.3"));
    EXPECT_TRUE(Decimal::fromText(u"1.10") == Decimal::fromText(u"1.1"));
    EXPECT_LT(Decimal::fromText(u"-0.01"), Decimal(0));
}

TEST(DecimalTest, FormatsForPeople)
{
    EXPECT_EQ(Decimal::fromText(u"1234.5").format(), QStringLiteral("1 234,50"));
    EXPECT_EQ(Decimal::fromText(u"-1234567.891").format(), QStringLiteral("-1 234 567,89"));
    EXPECT_EQ(Decimal::fromText(u"0.5").format(0), QStringLiteral("1"));
    EXPECT_EQ(Decimal::fromText(u"999").format(2, QLatin1Char(' '), QLatin1Char('.')), QStringLiteral("999.00"));
}
