/*
 * Holds the fixed posting and analytic kinds and translates between lists of kinds and their
 * stored text. Lists given as codes get their names through kindName and are then joined like full
 * items. parseKindList reads the same text back, while kindListHas searches it without parsing.
 */
#include "KindLists.h"

namespace platform::text {

const QList<KindItem> &postingKinds()
{
    static const QList<KindItem> kinds{
        {QStringLiteral("NAG"), QStringLiteral("Dekret dla nagłówka")},
        {QStringLiteral("POZ"), QStringLiteral("Dekret dla pozycji dokumentu")},
        {QStringLiteral("PKO"), QStringLiteral("Dekret dla pozycji kosztowej")},
    };
    return kinds;
}

const QList<KindItem> &analyticKinds()
{
    static const QList<KindItem> kinds{
        {QStringLiteral("MAG"), QStringLiteral("Analityka magazynu")},
        {QStringLiteral("MGS"), QStringLiteral("Analityka magazynu skojarzonego")},
        {QStringLiteral("KAT"), QStringLiteral("Analityka kategorii")},
        {QStringLiteral("KON"), QStringLiteral("Analityka kontrahenta")},
        {QStringLiteral("PLA"), QStringLiteral("Analityka płatnika")},
        {QStringLiteral("KAS"), QStringLiteral("Analityka kasy")},
        {QStringLiteral("RNK"), QStringLiteral("Analityka rachunku")},
        {QStringLiteral("PRA"), QStringLiteral("Analityka pracownika")},
    };
    return kinds;
}

QString kindName(const QString &code)
{
    for (const QList<KindItem> *list : {&postingKinds(), &analyticKinds()})
        for (const KindItem &item : *list)
            if (item.code == code)
                return item.name;
    // The code is in neither list, so it is answered apart from them.
    if (code == kNoAnalyticsCode)
        return QStringLiteral("(Bez analityki)");
    return {};
}

bool kindListHas(const QString &list, const QString &code)
{
    // The "|#" in front keeps the code from matching inside a display name. An empty code must be
    // refused, as the bare marker occurs in every item.
    return !code.isEmpty() && list.contains(QStringLiteral("|#") + code);
}

QString kindListText(const QList<KindItem> &items)
{
    QString text;
    for (const KindItem &item : items)
        text += item.name + QStringLiteral("|#") + item.code + QLatin1Char('|');
    return text;
}

namespace {
QList<KindItem> itemsOf(const QStringList &codes)
{
    QList<KindItem> items;
    // An unknown code is kept with an empty name, so it still appears in the stored text.
    for (const QString &code : codes)
        items << KindItem{code, kindName(code)};
    return items;
}
} // namespace

QString kindListText(const QStringList &codes) { return kindListText(itemsOf(codes)); }

// The closing item is appended even when no kind is chosen.
QString analyticListText(const QList<KindItem> &items) { return kindListText(items) + kNoAnalyticsItem; }

QString analyticListText(const QStringList &codes) { return analyticListText(itemsOf(codes)); }

QList<KindItem> parseKindList(const QString &list, bool stopAtNoAnalytics)
{
    QList<KindItem> items;
    qsizetype position = 0;
    for (;;) {
        const qsizetype marker = list.indexOf(QStringLiteral("|#"), position);
        if (marker < 0)
            break;
        KindItem item{list.mid(marker + 2, 3), list.mid(position, marker - position)};
        // The test comes before the append, so items standing after this one are dropped as well.
        if (stopAtNoAnalytics && item.code == kNoAnalyticsCode)
            break;
        items << item;
        // Six skips the marker, the three-letter code and the closing bar: in "A|#KAT|B|#MAG|" the
        // marker is at 1 and the next name starts at 7. After a last item without a bar the
        // position lies past the end, and the next search finds nothing.
        position = marker + 6;
    }
    return items;
}

} // namespace platform::text
