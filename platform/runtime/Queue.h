#pragma once

#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <type_traits>

// The runtime's queues: in-memory lists of records whose fields have a
// declaration order, a name and a type. A record type declares its fields once;
// generic code (the text-line files) walks any queue field by field through
// QueueAccess, with every value in its plain text form.
//
//     struct Konto {
//         QString nrKonta;
//         quint8 czyRozrach = 0;
//         static const QList<QueueField<Konto>> &queueFields();
//     };
//     const QList<QueueField<Konto>> &Konto::queueFields()
//     {
//         static const QList<QueueField<Konto>> fields{textField("NRKONTA", &Konto::nrKonta, 49),
//                                                      numberField("CZYROZRACH", &Konto::czyRozrach)};
//         return fields;
//     }
//     Queue<Konto> QPK;
namespace platform::runtime {

enum class FieldType { Text, Number, Decimal, Day, Time };

// Every queue, seen field by field. Fields and records count from 0.
class QueueAccess {
public:
    virtual ~QueueAccess() = default;

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual FieldType fieldType(int field) const = 0;

    virtual qsizetype recordCount() const = 0;
    // The value in its plain text form: a text as it stands, a number or a
    // decimal in decimal notation, a day or a time as its number.
    virtual QString fieldText(qsizetype record, int field) const = 0;

    virtual void clearRecords() = 0;
    // Adds a record with every field empty or zero; returns its position.
    virtual qsizetype appendRecord() = 0;
    // Converts the text to the field's type as the runtime does when it assigns a
    // text: a number that is no number is 0, a text is cut to the field's size.
    virtual void setFieldText(qsizetype record, int field, const QString &text) = 0;
};

template <typename T>
struct QueueField {
    QString name;
    FieldType type = FieldType::Text;
    std::function<QString(const T &)> text;
    std::function<void(T &, const QString &)> setText;
};

// The plain conversions of the runtime between values and text.
QString numberText(qint64 value);
qint64 numberFromText(QStringView text); // "12.7" → 12, "abc" → 0
text::Decimal decimalFromText(QStringView text, int places);

template <typename T>
QueueField<T> textField(const QString &name, QString T::*member, int size = 0)
{
    return {name, FieldType::Text, [member](const T &r) { return r.*member; },
            [member, size](T &r, const QString &t) { r.*member = size > 0 ? t.left(size) : t; }};
}

template <typename T, typename N>
    requires std::is_integral_v<N>
QueueField<T> numberField(const QString &name, N T::*member, FieldType type = FieldType::Number)
{
    return {name, type, [member](const T &r) { return numberText(qint64(r.*member)); },
            [member](T &r, const QString &t) { r.*member = static_cast<N>(numberFromText(t)); }};
}

template <typename T, typename N>
    requires std::is_integral_v<N>
QueueField<T> dayField(const QString &name, N T::*member)
{
    return numberField(name, member, FieldType::Day);
}

template <typename T, typename N>
    requires std::is_integral_v<N>
QueueField<T> timeField(const QString &name, N T::*member)
{
    return numberField(name, member, FieldType::Time);
}

template <typename T>
QueueField<T> decimalField(const QString &name, text::Decimal T::*member, int places)
{
    return {name, FieldType::Decimal, [member, places](const T &r) { return (r.*member).rounded(places).toString(); },
            [member, places](T &r, const QString &t) { r.*member = decimalFromText(t, places); }};
}

// A queue of records of T; T lists its fields in a static queueFields().
template <typename T>
class Queue : public QList<T>, public QueueAccess {
public:
    using QList<T>::QList;

    static const QList<QueueField<T>> &fields() { return T::queueFields(); }

    int fieldCount() const override { return int(fields().size()); }
    QString fieldName(int field) const override { return fields().at(field).name; }
    FieldType fieldType(int field) const override { return fields().at(field).type; }

    qsizetype recordCount() const override { return this->size(); }
    QString fieldText(qsizetype record, int field) const override { return fields().at(field).text(this->at(record)); }

    void clearRecords() override { this->clear(); }
    qsizetype appendRecord() override
    {
        this->append(T{});
        return this->size() - 1;
    }
    void setFieldText(qsizetype record, int field, const QString &text) override
    {
        fields().at(field).setText((*this)[record], text);
    }
};

} // namespace platform::runtime
