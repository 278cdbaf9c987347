#pragma once

#include <QString>

namespace lusor1 {

// The count followed by the noun in its Polish form for that count:
// "1 dokument", "3 dokumenty", "5 dokumentów", "22 dokumenty", "12 dokumentów".
inline QString countedNoun(qint64 count, const char *one, const char *few, const char *many)
{
    const qint64 units = count % 10, tens = count % 100;
    const char *form = count == 1 ? one : units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? few : many;
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(form);
}

} // namespace lusor1
