/*
 * Turns filter and order texts into SQL by plain string work, without parsing them. PRZYGOTUJFILTR
 * is the full path: it swaps labels for field names, then passes the result through the INSTRING
 * rewrite and last through the descending rewrite. The functions keep no state between calls, so
 * each step can also be used alone, and the registrars at the end offer them by name.
 */
#include "FilterBuilders.h"

#include "Exports.h"

#include <QStringList>

namespace lusor1 {

namespace {

constexpr int kWhereLength = 999;
constexpr int kFilterLength = 19999;
constexpr int kPieceLength = 100;

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Every occurrence, left to right. The search goes on after the inserted
// text, so a replacement that holds its own search text cannot loop.
QString replaceEach(QString text, const QString &find, const QString &replacement)
{
    // An empty search text matches at every position, so without this return the loop would never
    // end.
    if (find.isEmpty())
        return text;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(find, from); at >= 0; at = text.indexOf(find, from)) {
        text.replace(at, find.size(), replacement);
        from = at + replacement.size();
    }
    return text;
}

// Finds the name with a minus before it, takes the term up to the next comma and puts " desc"
// behind it: "-NAZWA,KOD" with NAZWA gives the term "NAZWA" and the rest ",KOD", so "NAZWA
// desc,KOD". Each pass removes one minus sign, which is why searching again from the start comes
// to an end. Around a match, the text before, the term and the rest are each held to kPieceLength.
QString descendingTerms(QString text, const QString &name)
{
    // With no name the search would be for a bare "-" and would hit every minus in the text.
    if (name.isEmpty())
        return text;
    const QString signedName = QLatin1Char('-') + name;
    for (qsizetype at = text.indexOf(signedName); at >= 0; at = text.indexOf(signedName)) {
        const qsizetype termStart = at + 1;
        const qsizetype comma = text.indexOf(QLatin1Char(','), termStart);
        const QString term = comma < 0 ? text.mid(termStart) : text.mid(termStart, comma - termStart);
        const QString rest = comma < 0 ? QString() : text.mid(comma).left(kPieceLength);
        text = text.left(at).left(kPieceLength) + (term + QStringLiteral(" desc")).left(kPieceLength) + rest;
    }
    return text;
}

} // namespace

QString ZLACZWARUNEKWHERE(const QString &first, const QString &second, const QString &third)
{
    QStringList fragments;
    for (const QString *fragment : {&first, &second, &third}) {
        // Trimming comes before the emptiness test, so a blank fragment adds no stray " AND ": " A
        // = 1 ", "" and "B = 2" give "A = 1 AND B = 2".
        const QString cut = fragment->trimmed().left(kWhereLength);
        if (!cut.isEmpty())
            fragments << cut;
    }
    return fragments.join(QStringLiteral(" AND ")).left(kWhereLength);
}

QString REPLACEINSTRINGNALIKE(const QString &text)
{
    static const QString kStart = QStringLiteral("INSTRING(");
    static const QString kEnd = QStringLiteral(",1,1) <> 0");
    const QString trimmed = text.trimmed();
    const qsizetype start = trimmed.indexOf(kStart);
    // Only a quick test; the end mark that belongs to this call is looked up again once the
    // literal's end is known.
    if (start < 0 || !trimmed.contains(kEnd))
        return trimmed;
    // The value is an SQL literal with its apostrophes doubled: it ends at the
    // first apostrophe that is not doubled, and it moves into the LIKE whole,
    // since a cut could end it inside a doubled apostrophe and let the rest of
    // the value out of its quotes. The pieces around it are not cut either: a cut
    // there would drop part of the condition or split one of its literals.
    const qsizetype open = start + kStart.size();
    if (open >= trimmed.size() || trimmed[open] != QLatin1Char('\''))
        return trimmed;
    qsizetype close = open + 1;
    // Steps over doubled apostrophes in pairs, so 'O''K' ends at its last apostrophe; an unclosed
    // literal leaves close at the text's size and the next check returns the text unchanged.
    while (close < trimmed.size()) {
        if (trimmed[close] == QLatin1Char('\'')) {
            if (close + 1 < trimmed.size() && trimmed[close + 1] == QLatin1Char('\'')) {
                close += 2;
                continue;
            }
            break;
        }
        ++close;
    }
    if (close + 1 >= trimmed.size() || trimmed[close + 1] != QLatin1Char(','))
        return trimmed;
    // Searching from behind the comma keeps an end mark inside the value from being taken for the
    // real one. For INSTRING('ab',NAZWA,1,1) <> 0, open is 9, close 12 and end 19, so the field is
    // the 5 characters from 14.
    const qsizetype end = trimmed.indexOf(kEnd, close + 2);
    if (end < 0)
        return trimmed;
    const QString before = trimmed.left(start);
    const QString value = trimmed.mid(open + 1, close - open - 1);
    const QString field = trimmed.mid(close + 2, end - close - 2).trimmed();
    const QString after = trimmed.mid(end + kEnd.size());
    return before + field + QStringLiteral(" like '%") + value + QStringLiteral("%'") + after;
}

QString REPLACEMINUSNADESC(const QString &text, const QString &name1, const QString &name2)
{
    QString result = text.trimmed();
    result = descendingTerms(result, withoutTrailingBlanks(name1));
    result = descendingTerms(result, withoutTrailingBlanks(name2));
    return result.left(kFilterLength);
}

QString PRZYGOTUJFILTR(const QString &text, const QString &find1, const QString &find2, const QString &repl1,
                       const QString &repl2)
{
    QString result = text.trimmed();
    // The order matters: labels go first, because the descending step looks for the replacements,
    // not the labels. "-Nazwa" with Nazwa replaced by NAZWA becomes "-NAZWA", then "NAZWA desc".
    // The second replacement also sees text the first one put in.
    result = replaceEach(result, find1.trimmed().left(kPieceLength), withoutTrailingBlanks(repl1));
    result = replaceEach(result, find2.trimmed().left(kPieceLength), withoutTrailingBlanks(repl2));
    result = REPLACEINSTRINGNALIKE(result);
    result = REPLACEMINUSNADESC(result, repl1, repl2);
    return result.left(kFilterLength);
}

namespace {

using Args = QStringList;

// QStringList::value gives an empty string for an index out of range, so an argument left out
// counts as a blank one.
const ExportRegistrar exportJoin(QStringLiteral("ZLACZWARUNEKWHERE"),
                                 {QStringLiteral("Warunek 1"), QStringLiteral("Warunek 2"), QStringLiteral("Warunek 3")},
                                 [](const Args &a) { return ZLACZWARUNEKWHERE(a.value(0), a.value(1), a.value(2)); });
const ExportRegistrar exportPrepare(QStringLiteral("PRZYGOTUJFILTR"),
                                    {QStringLiteral("Tekst"), QStringLiteral("Szukany 1"), QStringLiteral("Szukany 2"),
                                     QStringLiteral("Zamiana 1"), QStringLiteral("Zamiana 2")},
                                    [](const Args &a) {
                                        return PRZYGOTUJFILTR(a.value(0), a.value(1), a.value(2), a.value(3), a.value(4));
                                    });
const ExportRegistrar exportLike(QStringLiteral("REPLACEINSTRINGNALIKE"), {QStringLiteral("Tekst")},
                                 [](const Args &a) { return REPLACEINSTRINGNALIKE(a.value(0)); });
const ExportRegistrar exportDesc(QStringLiteral("REPLACEMINUSNADESC"),
                                 {QStringLiteral("Tekst"), QStringLiteral("Nazwa 1"), QStringLiteral("Nazwa 2")},
                                 [](const Args &a) { return REPLACEMINUSNADESC(a.value(0), a.value(1), a.value(2)); });

} // namespace

} // namespace lusor1
