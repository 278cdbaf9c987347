#pragma once

#include "platform/files/LineReader.h"
#include "platform/text/Decimal.h"

#include <QString>
#include <QStringList>

// The fields of one ";"-separated line of an outside file, read by the kinds
// the file layouts use. The first value that does not fit its kind leaves a
// Polish reason in error(); the line is then not stored.
namespace lusor1 {

// The largest keys an INTEGER and a BIGINT column hold.
inline constexpr qint64 kIntegerKey = 2147483647;
inline constexpr qint64 kBigintKey = 9223372036854775807;

// A document's or employee's number must be there; a contractor's code may be
// left blank or 0 where there is none.
enum class KeyUse { Required, Optional };

class LineFields {
public:
    // Fields are counted from 1; each is first cut to fieldWidth characters (0: whole).
    LineFields(const QString &line, int count, int fieldWidth = 0);
    // Fields already split (and cut) by the caller.
    LineFields(QStringList fields, int count, int present);

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    int count() const { return m_count; } // fields the line really holds

    QString raw(int n) const { return m_fields.value(n - 1); }
    // The first width characters, trailing blanks removed.
    QString text(int n, int width) const;
    // The digits of the field as a number (the other characters dropped); empty gives 0.
    qint64 digits(int n, qint64 max = 2147483647);
    // A field that ties the line to another record (a document, a contractor,
    // an employee), read by readKey.
    qint64 key(int n, qint64 max, KeyUse use = KeyUse::Required);
    // A whole number, blanks around allowed; empty gives 0.
    qint64 number(int n, qint64 min = -2147483647 - 1, qint64 max = 2147483647);
    // An amount in the file's form (readAmount), its fault told with the
    // field's name; by default two places after a point, blanks and no-break
    // spaces dropped, empty gives 0.
    platform::text::Decimal amount(int n, const QString &name, const platform::files::AmountForm &form = textAmount());
    static platform::files::AmountForm textAmount();
    // A date written DD?MM?YYYY as a day number; empty gives 0.
    int date(int n);

    void fail(int n, const QString &reason);
    // "Pole 2: <reason>", or "Pole 2 (kwota Wn): <reason>" with a name, as error() tells the first fault.
    static QString fieldFault(int n, const QString &reason);
    static QString fieldFault(int n, const QString &name, const QString &reason);

private:
    QStringList m_fields;
    int m_count = 0;
    QString m_error;
};

using platform::files::shownValue;

// A key field read: its value, or why it is none. A key is a whole number
// above 0 up to max (what its column holds), written in digits with blanks
// around them only, so that a line is never filed under a record its writer
// did not name ("1x", "+1" are not record 1, "1 2" is not record 12); an
// optional key may also be blank or 0, for none.
struct KeyValue {
    qint64 value = 0;
    QString fault; // empty when the field is a key
};
KeyValue readKey(const QString &field, qint64 max, KeyUse use = KeyUse::Required);

} // namespace lusor1
