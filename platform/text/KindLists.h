#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Kind lists as the meta layer stores them: one text of items, each the
// display name, "|#", the three-letter code and "|". A kind is in the list
// when "|#" and its code occur in it. The analytic list always ends with
// "(Bez analityki)|#BEZ", without a closing "|".
namespace platform::text {

struct KindItem {
    QString code;
    QString name;
};

// "NAG" "Dekret dla nagłówka", "POZ", "PKO", in this order.
const QList<KindItem> &postingKinds();
// "MAG" "Analityka magazynu" … "PRA" "Analityka pracownika", in the order the
// document type form offers them; "BEZ" is not among them.
const QList<KindItem> &analyticKinds();

inline const QString kNoAnalyticsItem = QStringLiteral("(Bez analityki)|#BEZ");
inline const QString kNoAnalyticsCode = QStringLiteral("BEZ");

// The display name of a code of either list, or of "BEZ"; empty when unknown.
QString kindName(const QString &code);

bool kindListHas(const QString &list, const QString &code);
// Items joined as stored: name "|#" code "|" each.
QString kindListText(const QList<KindItem> &items);
// The same of the codes (names taken from the known kinds).
QString kindListText(const QStringList &codes);
// The analytic list of the chosen kinds: their items, then "(Bez analityki)|#BEZ".
QString analyticListText(const QList<KindItem> &items);
QString analyticListText(const QStringList &codes);

// The items of a stored list in their stored order. From the start, the next
// "|#" ends an item's name; the code is the three characters after it and the
// next item starts six characters after the "|#". With stopAtNoAnalytics the
// parse ends at the item whose code is "BEZ", which is not returned.
QList<KindItem> parseKindList(const QString &list, bool stopAtNoAnalytics);

} // namespace platform::text
