#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>

namespace platform::text {

// Fixed-point amount: a count of units of 10^-places (places 0 to 8).
// Money is never held in a double; rounding is half away from zero.
class Decimal {
public:
    static constexpr int kMaxPlaces = 8;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : m_units(whole) {}
    constexpr Decimal(qint64 whole) : m_units(whole) {}

    static Decimal fromUnits(qint64 units, int places);
    // "1234.5", "-0,01", "1 234,56", "1.5e-3"; nullopt on anything else or overflow.
    // More than kMaxPlaces decimals are rounded half away from zero.
    static std::optional<Decimal> parse(QStringView text);
    // As parse, 0 for text that is no number (the runtime's reading of a text as a number).
    static Decimal fromText(QStringView text);
    // A double as SQL engines print it: 15 significant digits, then parsed.
    static Decimal fromDouble(double value);
    // Numbers from the database: integer, double (15 digits) or decimal text.
    static Decimal fromVariant(const QVariant &value);

    qint64 units() const { return m_units; }
    int places() const { return m_places; }
    qint64 unitsAt(int places) const { return rounded(places).m_units; }

    // Half away from zero when places shrink; exact when they grow.
    Decimal rounded(int places) const;
    Decimal withPlaces(int places) const { return rounded(places); }

    bool isZero() const { return m_units == 0; }
    int sign() const { return (m_units > 0) - (m_units < 0); }
    Decimal abs() const { return m_units < 0 ? -*this : *this; }

    Decimal operator-() const { return fromUnits(-m_units, m_places); }
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    // Exact up to kMaxPlaces places, rounded beyond.
    Decimal operator*(const Decimal &other) const;
    // Quotient rounded to the given places; division by zero gives 0.
    Decimal divided(const Decimal &divisor, int places) const;
    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }
    Decimal &operator-=(const Decimal &other) { return *this = *this - other; }

    bool operator==(const Decimal &other) const { return compare(other) == 0; }
    std::strong_ordering operator<=>(const Decimal &other) const { return compare(other) <=> 0; }

    // "1234.50" with the value's own places (or the given places).
    QString toString() const;
    QString toString(int places) const { return rounded(places).toString(); }
    // "1 234,56": blank between thousands, comma before the decimals.
    QString format(int places = 2, QChar groupSeparator = QLatin1Char(' '),
                   QChar decimalSeparator = QLatin1Char(',')) const;

private:
    int compare(const Decimal &other) const;

    qint64 m_units = 0;
    int m_places = 0;
};

} // namespace platform::text
