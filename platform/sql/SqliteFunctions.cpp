/*
 * Replaces SQLite's SUM, TOTAL, ROUND, UPPER and LOWER on a connection and lets functions written
 * in C++ be called from SQL. A real is taken by its decimal digits, held as a 128-bit whole number
 * with a scale, added or rounded there, and made a double again only for the result. Both sums
 * share sumStep and one SumState per group. A function registered from C++ is reached through
 * callScalar, which tries its quick form first and the QVariant form after it. Everything is
 * installed on the sqlite3 handle, so a connection without one is refused with SqlError.
 */
#include "SqliteFunctions.h"

#include "SqlError.h"

#include <QSqlDriver>
#include <QtGlobal>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace platform::sql {

namespace {

// 128-bit integers are an extension of GCC and Clang, and __extension__ keeps pedantic builds from
// warning about them. The signed one reaches about 1.7e38, so kSumLimit at 1e38 still fits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

// Exact sums work at 12 decimal places. A value beyond 1e18 (or a sum beyond
// 1e26) is no amount; the sum then falls back to floating point.
constexpr int kSumScale = 12;
// C++ has no literal this long, so the limits are products of 64-bit ones.
const Wide kValueLimit = Wide(1000000000000000000LL) * Wide(1000000000000LL); // 1e30 at scale 12
const Wide kSumLimit = kValueLimit * Wide(100000000LL);                      // 1e38 at scale 12

// Good for n up to 38, the largest power of ten a signed 128-bit integer holds; callers stop at
// 36. Zero or a negative n gives 1.
Wide pow10(int n)
{
    Wide r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// One grosz is 0.01, which at 12 places is 10^10 units: 1999 grosze add 19990000000000, that is
// 19.99.
const Wide kGroszeAtSumScale = pow10(kSumScale - 2);

// Half goes away from zero. C++ division cuts toward zero and the remainder takes the sign of
// value, so its size alone decides and the step follows the sign: -25 by 10 gives -2 remainder -5,
// and 5 * 2 >= 10 makes it -3. The divisor must be positive.
Wide divideRounded(Wide value, Wide divisor)
{
    Wide quotient = value / divisor;
    const Wide remainder = value % divisor;
    if ((remainder < 0 ? -remainder : remainder) * 2 >= divisor)
        quotient += value < 0 ? -1 : 1;
    return quotient;
}

// A number as SQL shows it: up to 15 significant digits. mantissa * 10^-scale.
struct Exact {
    Wide mantissa = 0;
    int scale = 0;
    bool ok = false;
};

// Takes leading spaces, a sign, digits with one point and an exponent; ok stays false for null and
// for text with anything else in it, such as "inf". "1.5e3" gives mantissa 15, one fraction digit
// and exponent 3, so scale -2, which is turned into 1500 at scale 0.
Exact parseNumberText(const char *text)
{
    Exact result;
    if (!text)
        return result;
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    int digits = 0, fraction = 0;
    bool point = false;
    for (; *text; ++text) {
        if (*text >= '0' && *text <= '9') {
            // 36 digits fit in 128 bits. Zeros before the first other digit are not counted ahead
            // of the point, but are after it, where they move the scale.
            if (digits >= 36)
                return result;
            result.mantissa = result.mantissa * 10 + (*text - '0');
            if (result.mantissa != 0 || point)
                ++digits;
            if (point)
                ++fraction;
        } else if (*text == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    int exponent = 0;
    if (*text == 'e' || *text == 'E') {
        char *end = nullptr;
        exponent = int(std::strtol(text + 1, &end, 10));
        text = end;
    }
    while (*text == ' ')
        ++text;
    if (*text != '\0')
        return result;
    // A negative exponent raises the scale: "2.5e-7" is 25 at scale 1 + 7 = 8.
    result.scale = fraction - exponent;
    if (result.scale < 0) {
        if (-result.scale > 36)
            return result;
        result.mantissa *= pow10(-result.scale);
        result.scale = 0;
    }
    if (negative)
        result.mantissa = -result.mantissa;
    result.ok = true;
    return result;
}

// to_chars and from_chars, unlike printf and strtod, write and read a point
// whatever the C library's locale (a Polish one has a comma).
Exact exactOfDouble(double value, int digits = 15)
{
    // 15 digits drop the binary tail of a computed value: 0.1 + 0.2, held as 0.30000000000000004,
    // is written as 0.3 and becomes 3 at scale 1. One byte is held back for the zero at which
    // parseNumberText stops.
    char buffer[48];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, digits);
    if (written.ec != std::errc())
        return {};
    *written.ptr = '\0';
    return parseNumberText(buffer);
}

// The value at the given scale, rounded half away from zero; false when it does not fit.
bool atScale(const Exact &e, int scale, Wide *out)
{
    if (!e.ok)
        return false;
    if (e.scale <= scale) {
        const int shift = scale - e.scale;
        if (shift > 36)
            return false;
        const Wide factor = pow10(shift);
        // The limit is divided instead of the mantissa multiplied, so the test itself cannot
        // overflow: with factor 10^12 the mantissa may be at most 10^18.
        if ((e.mantissa < 0 ? -e.mantissa : e.mantissa) > kValueLimit / factor)
            return false;
        *out = e.mantissa * factor;
        return true;
    }
    // 1.2345 is 12345 at scale 4; for scale 2 it is divided by 100 and gives 123. From a shift of
    // 37 on, a mantissa of at most 36 digits is less than a tenth of a unit, so the answer is 0
    // and pow10 is not asked for a power too large for it.
    const int shift = e.scale - scale;
    *out = shift > 36 ? 0 : divideRounded(e.mantissa, pow10(shift));
    return true;
}

// Digits are made from the last one up, and zero still gives one. Zeros are then put in front
// until a digit stands before the point: 5 at scale 2 becomes "005" and then "0.05".
std::string wideToText(Wide value, int scale)
{
    const bool negative = value < 0;
    UWide magnitude = negative ? (UWide)(-value) : (UWide)value;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0) {
        if (int(digits.size()) <= scale)
            digits.insert(0, std::string(scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - scale, ".");
    }
    if (negative)
        digits.insert(0, "-");
    return digits;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr qint64 kExactWhole = qint64(1) << 53; // the whole numbers a double holds exactly are below it

double wideToDouble(Wide value, int scale)
{
    // Digits a double holds exactly over a power of ten it holds exactly: the
    // one division rounds as the reading of the text below does, at a
    // fraction of its cost (the digits of an amount, a sum's at 12 places).
    if (scale >= 0 && value > -Wide(INT64_MAX) && value < Wide(INT64_MAX)) {
        // 12.34 at 12 places is 12340000000000; dropping ten zeros leaves 1234 and 2 places, and
        // 1234 / 100 is the nearest double. Without the dropping even 10000, which is 10^16 at 12
        // places, would be past 2^53. At that scale the 64-bit test passes up to about 9.2
        // million; larger sums go through the text.
        qint64 digits = qint64(value);
        int places = scale;
        while (places > 0 && digits % 10 == 0) {
            digits /= 10;
            --places;
        }
        if (places < int(std::size(kExactPowers)) && digits > -kExactWhole && digits < kExactWhole)
            return double(digits) / kExactPowers[places];
    }
    const std::string text = wideToText(value, scale);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// The running sum of one group, for SUM and TOTAL alike. It lives in memory that SQLite hands out
// and frees with the group, so it must stay plain data with no destructor to run.
struct SumState {
    Wide exact = 0;       // at kSumScale
    long double approx = 0; // used once a value no longer fits
    bool any = false;
    bool allIntegers = true;
    // Set when a value could not be brought to kSumScale; exact then lacks that value and only
    // approx has it.
    bool overflow = false;
    sqlite3_int64 integerSum = 0;
    bool integerOverflow = false;
};

// One value that did not fit, or a sum past the limit, sends the whole group to approx, which
// sumStep keeps from the first value on for this. Otherwise 0.1 and 0.2 are 10^11 and 2 * 10^11
// units and come out as 0.3.
void resultOfDecimalSum(sqlite3_context *context, const SumState &state)
{
    if (state.overflow || state.exact > kSumLimit || state.exact < -kSumLimit)
        sqlite3_result_double(context, double(state.approx));
    else
        sqlite3_result_double(context, wideToDouble(state.exact, kSumScale));
}

void sumStep(sqlite3_context *context, int, sqlite3_value **argv)
{
    // The first call for a group allocates the block and later ones get the same one back. Null
    // means that memory ran out.
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(context, sizeof(SumState)));
    if (!state)
        return;
    sqlite3_value *value = argv[0];
    const int type = sqlite3_value_numeric_type(value);
    if (type == SQLITE_NULL)
        return;
    state->any = true;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (__builtin_add_overflow(state->integerSum, v, &state->integerSum))
            state->integerOverflow = true;
        // Whole numbers enter the exact sum as well, so a column that mixes them with reals adds
        // up at one scale.
        state->exact += Wide(v) * pow10(kSumScale);
        state->approx += (long double)v;
        return;
    }
    state->allIntegers = false;
    // Text that reads as a number already came back as INTEGER or FLOAT; other
    // text counts as the number it starts with, as in SQLite's own SUM.
    const double d = sqlite3_value_double(value);
    state->approx += (long double)d;
    // An amount below 10^13 that is the double nearest to its whole grosze
    // shows just those grosze in its 15 digits: taken without writing them out.
    if (std::abs(d) < 1e13) {
        // 19.99 gives 1999, and 1999 / 100 is the same double, so it is taken. 0.125 gives 13, but
        // 0.13 is another double, so its digits are read below as 125 at scale 3.
        const double grosze = std::round(d * 100);
        if (grosze / 100 == d) {
            state->exact += Wide(qint64(grosze)) * kGroszeAtSumScale;
            return;
        }
    }
    // An infinity is written as "inf", which does not parse, so it sets overflow just as a number
    // over the limit does.
    const Exact e = exactOfDouble(d);
    Wide scaled = 0;
    if (atScale(e, kSumScale, &scaled))
        state->exact += scaled;
    else
        state->overflow = true;
}

void sumFinal(sqlite3_context *context)
{
    // Size 0 asks for the block without allocating one: it is null when no row reached sumStep. A
    // group of NULLs has a block, but any is unset in it.
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->any) {
        sqlite3_result_null(context);
        return;
    }
    if (state->allIntegers) {
        if (state->integerOverflow)
            sqlite3_result_error(context, "integer overflow", -1);
        else
            sqlite3_result_int64(context, state->integerSum);
        return;
    }
    resultOfDecimalSum(context, *state);
}

// Unlike SUM, which gives NULL, TOTAL answers 0.0 for a group with no rows or with NULLs alone.
void totalFinal(sqlite3_context *context)
{
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->any) {
        sqlite3_result_double(context, 0.0);
        return;
    }
    resultOfDecimalSum(context, *state);
}

// Rounds the decimal digits, not the binary value: 2.675 is held slightly below that, yet its
// digits give 2675 at scale 3, and for 2 places 2675 / 10 rounds to 268, so 2.68. The answer is a
// real, for an integer too, or NULL when either argument is NULL.
void roundFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    int places = 0;
    if (argc == 2) {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
        places = sqlite3_value_int(argv[1]);
        // Rounding to tens or hundreds is not offered: ROUND(1234, -2) gives 1234.0.
        if (places < 0)
            places = 0;
        if (places > 30)
            places = 30;
    }
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const double input = sqlite3_value_double(argv[0]);
    Exact e = exactOfDouble(input);
    // Scale 0 is within whatever places are asked for, so an integer leaves below unchanged, as a
    // real.
    if (type == SQLITE_INTEGER) {
        e.mantissa = sqlite3_value_int64(argv[0]);
        e.scale = 0;
        e.ok = true;
    }
    // An infinity has no digits to round and goes back as it came.
    if (!e.ok) {
        sqlite3_result_double(context, input);
        return;
    }
    // Within the places as SQL shows it (15 digits), and those digits are the
    // value itself: it stays. Where they stand for another double, the value
    // has more digits than SQL shows (an amount of 16 or more, or 2.3 * 100,
    // which is 229.99999999999997 and which CAST would cut to 229), and is
    // rounded from all of them.
    if (e.scale <= places && type != SQLITE_INTEGER && wideToDouble(e.mantissa, e.scale) != input)
        e = exactOfDouble(input, 17);
    if (e.scale <= places) {
        sqlite3_result_double(context, input);
        return;
    }
    const int shift = e.scale - places;
    // 2.3 * 100 arrives here with 17 digits, 22999999999999997 at scale 14; for 0 places it is
    // divided by 10^14 and gives 230.
    const Wide rounded = shift > 36 ? 0 : divideRounded(e.mantissa, pow10(shift));
    sqlite3_result_double(context, wideToDouble(rounded, places));
}

void caseFunction(sqlite3_context *context, int, sqlite3_value **argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is asked for before its size, because sqlite3_value_text may convert the value and
    // the size has to be that of the UTF-8 form.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QString text = QString::fromUtf8(bytes, size);
    const QByteArray result = (upper ? text.toUpper() : text.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which end with this call.
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context *c, int n, sqlite3_value **v) { caseFunction(c, n, v, true); }
void lowerFunction(sqlite3_context *c, int n, sqlite3_value **v) { caseFunction(c, n, v, false); }

// sqlite3_errmsg describes the latest call on the handle, so the check must directly follow the
// registration it is for.
void check(sqlite3 *handle, int rc, const char *name)
{
    if (rc != SQLITE_OK)
        throw SqlError(QStringLiteral("Cannot register SQL function %1: %2")
                           .arg(QLatin1String(name), QString::fromUtf8(sqlite3_errmsg(handle))));
}

// A type without a case of its own, a QDate for example, goes out as its text. In Qt 6 a null
// QString does not make its QVariant null and would leave as empty text, so a function that means
// NULL has to return QVariant().
void setResult(sqlite3_context *context, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        sqlite3_result_int64(context, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(context, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_result_blob(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// What SQLite keeps as a function's user data: made by registerScalarFunction, read by callScalar
// on each call, deleted by destroyScalar.
struct RegisteredFunction {
    ScalarFunction function;
    QuickScalar quick = nullptr;
};

// The quick form's answer, where it gives one.
bool answeredQuickly(sqlite3_context *context, QuickScalar quick, int argc, sqlite3_value **argv)
{
    // The arguments stand in an array on the stack, so preparing them allocates nothing; a longer
    // list goes to the full form.
    constexpr int kMostArguments = 16;
    if (!quick || argc > kMostArguments)
        return false;
    QuickValue args[kMostArguments];
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            args[i].kind = QuickValue::Integer;
            args[i].integer = sqlite3_value_int64(argv[i]);
            break;
        case SQLITE_FLOAT:
            args[i].kind = QuickValue::Real;
            args[i].real = sqlite3_value_double(argv[i]);
            break;
        case SQLITE_TEXT:
            args[i].kind = QuickValue::Text;
            args[i].text = std::string_view(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), size_t(sqlite3_value_bytes(argv[i])));
            break;
        default:
            // Nothing has been given to the context yet, so the full form can start afresh.
            return false;
        }
    }
    QuickValue result;
    std::string buffer;
    // This call stands outside the try in callScalar, so a quick form must not throw; it returns
    // false and leaves the error to the full form.
    if (!quick(args, argc, &result, buffer))
        return false;
    switch (result.kind) {
    case QuickValue::Null:
        sqlite3_result_null(context);
        break;
    case QuickValue::Integer:
        sqlite3_result_int64(context, result.integer);
        break;
    case QuickValue::Real:
        sqlite3_result_double(context, result.real);
        break;
    case QuickValue::Text:
        // The text may view buffer, which ends with this call, so SQLite has to copy it.
        sqlite3_result_text(context, result.text.data(), int(result.text.size()), SQLITE_TRANSIENT);
        break;
    }
    return true;
}

void callScalar(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *registered = static_cast<RegisteredFunction *>(sqlite3_user_data(context));
    if (answeredQuickly(context, registered->quick, argc, argv))
        return;
    const ScalarFunction *function = &registered->function;
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args << sqliteValue(argv[i]);
    // SQLite calls this from C frames, which no exception may cross, so both kinds caught here
    // become the statement's error.
    try {
        setResult(context, (*function)(args));
    } catch (const SqlError &e) {
        const QByteArray text = e.text().toUtf8();
        sqlite3_result_error(context, text.constData(), int(text.size()));
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

void destroyScalar(void *data) { delete static_cast<RegisteredFunction *>(data); }

} // namespace

// Text and blobs are copied, so the QVariant outlives the row or call it came from. For an empty
// blob SQLite gives a null pointer, which makes a null QByteArray inside a QVariant that is not
// null itself.
QVariant sqliteValue(void *raw)
{
    auto *value = static_cast<sqlite3_value *>(raw);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                          sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    default:
        return QVariant();
    }
}

void *sqliteHandleOf(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    // The QVariant holds the pointer itself, so constData() points to a pointer. The type name is
    // compared first because another engine's driver puts a different type there, which the cast
    // would misread.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

// SQLite knows a function by its name and number of arguments, and registering the same pair hides
// the built-in one; that is why ROUND is registered twice. This holds for one connection, so every
// new one needs the call. SUM and TOTAL become plain aggregates, which SQLite does not accept with
// OVER.
void installExactArithmetic(const QSqlDatabase &db)
{
    auto *handle = static_cast<sqlite3 *>(sqliteHandleOf(db));
    if (!handle)
        throw SqlError(QStringLiteral("No SQLite handle."));
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(handle, sqlite3_create_function_v2(handle, "SUM", 1, flags, nullptr, nullptr, sumStep, sumFinal, nullptr), "SUM");
    check(handle, sqlite3_create_function_v2(handle, "TOTAL", 1, flags, nullptr, nullptr, sumStep, totalFinal, nullptr), "TOTAL");
    check(handle, sqlite3_create_function_v2(handle, "ROUND", 1, flags, nullptr, roundFunction, nullptr, nullptr, nullptr), "ROUND");
    check(handle, sqlite3_create_function_v2(handle, "ROUND", 2, flags, nullptr, roundFunction, nullptr, nullptr, nullptr), "ROUND");
    check(handle, sqlite3_create_function_v2(handle, "UPPER", 1, flags, nullptr, upperFunction, nullptr, nullptr, nullptr), "UPPER");
    check(handle, sqlite3_create_function_v2(handle, "LOWER", 1, flags, nullptr, lowerFunction, nullptr, nullptr, nullptr), "LOWER");
}

void registerScalarFunction(const QSqlDatabase &db, const QString &name, int nArgs, ScalarFunction function,
                            bool deterministic, QuickScalar quick)
{
    auto *handle = static_cast<sqlite3 *>(sqliteHandleOf(db));
    if (!handle)
        throw SqlError(QStringLiteral("No SQLite handle."));
    const QByteArray utf8 = name.toUtf8();
    // From the call below on SQLite owns data. It runs destroyScalar when the function is
    // replaced, when the connection closes and also when the registration fails, so data must not
    // be deleted here even if check throws.
    auto *data = new RegisteredFunction{std::move(function), quick};
    // The deterministic flag lets SQLite reuse an answer and accept the function in indexes, so
    // one that reads the clock or a table has to be registered without it.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    check(handle, sqlite3_create_function_v2(handle, utf8.constData(), nArgs, flags, data, callScalar, nullptr, nullptr,
                                             destroyScalar),
          utf8.constData());
}

} // namespace platform::sql
