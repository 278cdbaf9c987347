/*
 * Turns the split fields of one line into keys, texts, numbers, amounts and dates. The readers
 * take their field through raw(); a value that does not fit gives zero and leaves its reason in
 * m_error, where only the first fault is kept. A returned 0 alone does not tell an empty field
 * from a refused one, so the caller has to ask ok() after reading.
 */
#include "LineFields.h"

#include "lusor1/common/TextUtilities.h"
#include "platform/files/LineReader.h"

#include <algorithm>

namespace lusor1 {

using platform::text::Decimal;

LineFields::LineFields(const QString &line, int count, int fieldWidth)
    : m_fields(platform::files::splitFields(line, count)), m_count(platform::files::fieldCount(line))
{
    if (fieldWidth > 0)
        for (QString &field : m_fields)
            field.truncate(fieldWidth);
}

LineFields::LineFields(QStringList fields, int count, int present) : m_fields(std::move(fields)), m_count(present)
{
    // The padding leaves m_count alone, so count() still tells the number the caller passed.
    while (m_fields.size() < count)
        m_fields.append(QString());
}

QString LineFields::fieldFault(int n, const QString &reason) { return QStringLiteral("Pole %1: %2").arg(n).arg(reason); }

QString LineFields::fieldFault(int n, const QString &name, const QString &reason)
{
    return name.isEmpty() ? fieldFault(n, reason) : QStringLiteral("Pole %1 (%2): %3").arg(n).arg(name, reason);
}

void LineFields::fail(int n, const QString &reason)
{
    if (m_error.isEmpty())
        m_error = fieldFault(n, reason);
}

KeyValue readKey(const QString &field, qint64 max, KeyUse use)
{
    KeyValue key;
    const QString digits = field.trimmed();
    if (digits.isEmpty()) {
        if (use == KeyUse::Required)
            key.fault = QStringLiteral("brak wartości.");
        return key;
    }
    // Compared with the plain digits only, so a sign, an inner blank or a digit of another script
    // is refused. No negative value can therefore reach the checks below.
    if (!std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        key.fault = QStringLiteral("\"%1\" zawiera znaki inne niż cyfry.").arg(shownValue(digits));
        return key;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // A number past 64 bits clears ok; 2147483648 converts well and is refused by a max of
    // kIntegerKey.
    if (!ok || value > max)
        key.fault = QStringLiteral("liczba \"%1\" jest za duża.").arg(shownValue(digits));
    else if (value == 0 && use == KeyUse::Required)
        key.fault = QStringLiteral("\"%1\" nie jest liczbą większą od zera.").arg(shownValue(digits));
    else
        key.value = value;
    return key;
}

qint64 LineFields::key(int n, qint64 max, KeyUse use)
{
    const KeyValue read = readKey(raw(n), max, use);
    if (!read.fault.isEmpty())
        fail(n, read.fault);
    return read.value;
}

QString LineFields::text(int n, int width) const { return clipped(raw(n).left(width)); }

qint64 LineFields::digits(int n, qint64 max)
{
    QString digits;
    for (QChar c : raw(n))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // Leading zeros go before the length is checked, so a long zero-padded field still fits. The
    // last one stays: "000" becomes "0", not an empty text.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    // Eighteen digits always fit a qint64. Longer ones leave ok false and are refused below, even
    // where max would allow them.
    const qint64 value = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || value > max) {
        fail(n, QStringLiteral("liczba \"%1\" jest za duża.").arg(shownValue(raw(n).trimmed())));
        return 0;
    }
    return value;
}

qint64 LineFields::number(int n, qint64 min, qint64 max)
{
    const QString value = raw(n).trimmed();
    if (value.isEmpty())
        return 0;
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    if (!ok) {
        fail(n, QStringLiteral("\"%1\" nie jest liczbą.").arg(shownValue(value)));
        return 0;
    }
    if (result < min || result > max) {
        fail(n, QStringLiteral("liczba \"%1\" jest poza zakresem.").arg(shownValue(value)));
        return 0;
    }
    return result;
}

platform::files::AmountForm LineFields::textAmount()
{
    platform::files::AmountForm form;
    form.blanks = true;
    return form;
}

Decimal LineFields::amount(int n, const QString &name, const platform::files::AmountForm &form)
{
    const platform::files::AmountRead read = platform::files::readAmount(raw(n), form);
    // Sets m_error itself because fail() takes no field name; the test keeps an earlier fault in
    // place.
    if (!read.fault.isEmpty() && m_error.isEmpty())
        m_error = fieldFault(n, name, read.fault + QLatin1Char('.'));
    return read.fault.isEmpty() ? read.value : Decimal();
}

int LineFields::date(int n)
{
    const QString value = raw(n).trimmed();
    // "0" is how the ledger's own text export writes a date it has not got.
    if (value.isEmpty() || value == QLatin1String("0"))
        return 0;
    const int day = value.size() <= 19 ? DEFORMAT_DATY(value) : 0;
    // Empty fields have already returned, so a 0 here means the text was too long or was not read
    // as a date.
    if (day == 0)
        fail(n, QStringLiteral("\"%1\" nie jest datą (DD-MM-RRRR).").arg(shownValue(value)));
    return day;
}

} // namespace lusor1
