#include "Queue.h"

namespace platform::runtime {

QString numberText(qint64 value) { return QString::number(value); }

qint64 numberFromText(QStringView text)
{
    const text::Decimal value = text::Decimal::fromText(text.trimmed());
    qint64 scale = 1;
    for (int i = 0; i < value.places(); ++i)
        scale *= 10;
    return value.units() / scale; // the runtime drops the decimals of a whole-number field
}

text::Decimal decimalFromText(QStringView text, int places)
{
    return text::Decimal::fromText(text.trimmed()).rounded(places);
}

} // namespace platform::runtime
