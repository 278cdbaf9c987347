/*
 * Picks the noun form from the last two digits of the count, ignoring its sign.
 */
#include "PolishPlural.h"

namespace platform::text {

QString pluralForm(qint64 count, const QString &one, const QString &few, const QString &many)
{
    const qint64 n = count < 0 ? -count : count;
    if (n == 1)
        return one;
    // The teens are the exception: 12 to 14 take many, while 22 to 24 take few.
    const qint64 units = n % 10;
    const qint64 tens = n % 100;
    return units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? few : many;
}

} // namespace platform::text
