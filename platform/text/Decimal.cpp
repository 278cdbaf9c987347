/*
 * Does decimal arithmetic on whole units, so no binary fraction enters a sum. Operands are brought
 * to a common number of places in 128 bits, computed there, rounded if places must go, and
 * narrowed to 64 bits at the end. Texts, doubles and most database values come in through parse,
 * and its failure becomes 0 in fromText. Every result is built by fromUnits, which keeps the
 * places within 0 to kMaxPlaces.
 */
#include "Decimal.h"

#include <charconv>
#include <limits>

namespace platform::text {

namespace {

// Twice as wide as the stored units, so the product of any two qint64 values fits before it is
// rounded.
__extension__ typedef __int128 Wide;

// Indexed by a difference of places, which is at most kMaxPlaces; larger exponents go through
// pow10.
constexpr qint64 kPow10[] = {1,         10,         100,         1000,         10000,
                             100000,    1000000,    10000000,    100000000,    1000000000,
                             10000000000LL, 100000000000LL, 1000000000000LL};

Wide pow10(int n)
{
    Wide result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

bool fits(Wide value)
{
    return value >= std::numeric_limits<qint64>::min() && value <= std::numeric_limits<qint64>::max();
}

// value / 10^shift, half away from zero.
Wide divideRounded(Wide value, Wide divisor)
{
    // The divisor must be positive. Division truncates toward zero and the remainder takes the
    // sign of value: -25 / 10 gives -2 and -5, twice 5 reaches 10, so the result moves away from
    // zero to -3.
    Wide quotient = value / divisor;
    const Wide remainder = value % divisor;
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice >= divisor)
        quotient += value < 0 ? -1 : 1;
    return quotient;
}

qint64 narrow(Wide value)
{
    // Amounts beyond 9.2e18 units cannot occur in NUMERIC(15,2) data; saturate rather than wrap.
    if (value > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (value < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

} // namespace

Decimal Decimal::fromUnits(qint64 units, int places)
{
    Decimal d;
    d.m_units = units;
    // Only the places are clamped and the units stay as given, so 5 units at 9 places become 5
    // units at 8.
    d.m_places = qBound(0, places, kMaxPlaces);
    return d;
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    Wide mantissa = 0;
    int fractionDigits = 0;
    int digits = 0;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            // Checked before the digit is added, so the mantissa stays below about 10^31 and the
            // multiplication cannot overflow 128 bits.
            if (mantissa > pow10(30))
                return std::nullopt;
            mantissa = mantissa * 10 + (c.unicode() - '0');
            ++digits;
            if (inFraction)
                ++fractionDigits;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !inFraction) {
            // Point and comma are equal here. A second one fails this test, ends the loop and
            // makes the text invalid.
            inFraction = true;
        } else if ((c == QLatin1Char(' ') || c == QChar(0x00A0)) && !inFraction && digits > 0) {
            continue; // thousands separator
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent > 30 || exponent < -30)
            return std::nullopt;
        // The exponent has to take up the whole rest of the text; marking it consumed lets the
        // check below pass.
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;

    // "1.5e-3" has mantissa 15, one fraction digit and exponent -3, so scale is 4 and the value
    // 0.0015. "1.5e3" gives scale -2, and 15 is multiplied up to 1500.
    int scale = fractionDigits - exponent; // value = mantissa * 10^-scale
    if (scale < 0) {
        mantissa *= pow10(-scale);
        scale = 0;
    }
    if (scale > kMaxPlaces) {
        mantissa = divideRounded(mantissa, pow10(scale - kMaxPlaces));
        scale = kMaxPlaces;
    }
    // A range alike on both sides, so that negating a parsed value (abs, a
    // sign flipped) never overflows.
    if (!fits(mantissa))
        return std::nullopt;
    if (negative)
        mantissa = -mantissa;
    return fromUnits(qint64(mantissa), scale);
}

Decimal Decimal::fromText(QStringView text)
{
    return parse(text).value_or(Decimal());
}

Decimal Decimal::fromDouble(double value)
{
    // Not printf: its decimal separator follows the C library's locale.
    char buffer[40];
    // Fifteen digits hide binary noise: 0.1 + 0.2 is written as 0.3. Small or large values may
    // come with an exponent, which parse reads; infinity and NaN are no numbers to it and give 0.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (written.ec != std::errc())
        return Decimal();
    return fromText(QString::fromLatin1(buffer, written.ptr - buffer));
}

Decimal Decimal::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return Decimal(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        // A variant without a value has an empty text and so becomes 0.
        return fromText(value.toString());
    }
}

Decimal Decimal::rounded(int places) const
{
    places = qBound(0, places, kMaxPlaces);
    if (places == m_places)
        return *this;
    // Growing multiplies the units and may saturate in narrow; shrinking divides by at least 10,
    // so its result always fits.
    if (places > m_places)
        return fromUnits(narrow(Wide(m_units) * kPow10[places - m_places]), places);
    return fromUnits(qint64(divideRounded(m_units, kPow10[m_places - places])), places);
}

Decimal Decimal::operator+(const Decimal &other) const
{
    const int places = std::max(m_places, other.m_places);
    // 1.5 + 0.25 becomes 150 + 25 at two places, 175 units or 1.75.
    const Wide a = Wide(m_units) * kPow10[places - m_places];
    const Wide b = Wide(other.m_units) * kPow10[places - other.m_places];
    return fromUnits(narrow(a + b), places);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + -other;
}

Decimal Decimal::operator*(const Decimal &other) const
{
    Wide product = Wide(m_units) * other.m_units;
    // Places add up under multiplication: 1.25 * 0.5 is 125 * 5 = 625 at three places, 0.625.
    int places = m_places + other.m_places;
    if (places > kMaxPlaces) {
        product = divideRounded(product, pow10(places - kMaxPlaces));
        places = kMaxPlaces;
    }
    return fromUnits(narrow(product), places);
}

Decimal Decimal::divided(const Decimal &divisor, int places) const
{
    if (divisor.m_units == 0)
        return fromUnits(0, places);
    places = qBound(0, places, kMaxPlaces);
    // (a / 10^pa) / (b / 10^pb) = a * 10^(pb - pa + places) / b  in units of 10^-places
    const int shift = divisor.m_places - m_places + places;
    Wide numerator = m_units;
    Wide denominator = divisor.m_units;
    if (shift >= 0)
        numerator *= pow10(shift);
    else
        denominator *= pow10(-shift);
    // divideRounded compares against a positive divisor, so the sign moves to the numerator.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return fromUnits(narrow(divideRounded(numerator, denominator)), places);
}

int Decimal::compare(const Decimal &other) const
{
    const int places = std::max(m_places, other.m_places);
    // Aligning the places first makes 1.5 and 1.50 equal.
    const Wide a = Wide(m_units) * kPow10[places - m_places];
    const Wide b = Wide(other.m_units) * kPow10[places - other.m_places];
    return (a > b) - (a < b);
}

QString Decimal::toString() const
{
    const bool negative = m_units < 0;
    // Subtracting in unsigned arithmetic also works for the smallest qint64, whose negation does
    // not fit the signed type.
    const quint64 magnitude = negative ? 0 - quint64(m_units) : quint64(m_units);
    QString digits = QString::number(magnitude);
    if (m_places > 0) {
        // At least one digit must stand before the point: 5 units at two places become "005", then
        // "0.05".
        if (digits.size() <= m_places)
            digits.prepend(QString(m_places - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - m_places, QLatin1Char('.'));
    }
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QString Decimal::format(int places, QChar groupSeparator, QChar decimalSeparator) const
{
    QString plain = rounded(places).toString();
    const bool negative = plain.startsWith(QLatin1Char('-'));
    // The sign is set aside so that grouping counts digits only; otherwise -123 would get a
    // separator after the minus.
    if (negative)
        plain.remove(0, 1);
    qsizetype point = plain.indexOf(QLatin1Char('.'));
    if (point >= 0)
        plain[point] = decimalSeparator;
    else
        point = plain.size();
    // Going from the right keeps the positions still to come valid: 1234567 gets separators at 4
    // and then at 1. Stopping at 0 leaves none in front of the first digit.
    for (qsizetype pos = point - 3; pos > 0; pos -= 3)
        plain.insert(pos, groupSeparator);
    if (negative)
        plain.prepend(QLatin1Char('-'));
    return plain;
}

} // namespace platform::text
