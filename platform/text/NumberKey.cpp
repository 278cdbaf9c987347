/*
 * Builds a sort key that lets plain text comparison order document numbers by their numeric parts.
 * numberKey copies other characters in capitals and pads each digit run; numberKeySql expresses
 * the key for the database. Both take the width from kWidth, so keys of one width can be compared.
 */
#include "NumberKey.h"

namespace platform::text {

namespace {
constexpr qsizetype kWidth = 20;
}

QString numberKey(const QString &number)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const QString capitals = number.toUpper();
    QString key;
    key.reserve(capitals.size() + kWidth);
    for (qsizetype i = 0; i < capitals.size();) {
        if (!digit(capitals[i])) {
            key += capitals[i++];
            continue;
        }
        qsizetype end = i;
        while (end < capitals.size() && digit(capitals[end]))
            ++end;
        // A run of zeros alone is used up here and the padding writes it as twenty zeros.
        while (i < end && capitals[i] == QLatin1Char('0'))
            ++i;
        // For "FV/10" this adds eighteen zeros before the 10; runs of twenty digits or more get
        // none.
        if (end - i < kWidth)
            key += QString(kWidth - (end - i), QLatin1Char('0'));
        key += capitals.mid(i, end - i);
        i = end;
    }
    return key;
}

QString numberKeySql(const QString &expression, bool postgres)
{
    if (!postgres)
        return QStringLiteral("ZQ_NUMER_KLUCZ(%1)").arg(expression);
    // Each run after twenty zeros, then its last twenty digits (all of a longer one).
    return QStringLiteral("regexp_replace(regexp_replace(upper(COALESCE(%1, '')), '([0-9]+)', '%2\\1', 'g'), '0*([0-9]{%3})', '\\1', 'g')")
        .arg(expression, QString(kWidth, QLatin1Char('0')))
        .arg(kWidth);
}

} // namespace platform::text
