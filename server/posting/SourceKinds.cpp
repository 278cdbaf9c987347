/*
 * Holds the fixed list of data source kinds and finds one by its id with a linear search.
 */
#include "SourceKinds.h"

namespace server::posting {

const QList<SourceKind> &sourceKinds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<SourceKind> kinds{
        {KindNW, QStringLiteral("NW"), QStringLiteral("ZQ-NOX")},
        {KindND, QStringLiteral("ND"), QStringLiteral("ZQ-NOX (DOS)")},
        {KindPW, QStringLiteral("PW"), QStringLiteral("ZQ-PELT")},
        {KindPD, QStringLiteral("PD"), QStringLiteral("ZQ-PELT (DOS)")},
        {KindVW, QStringLiteral("VW"), QStringLiteral("ZQ-vASP")},
        {KindVX, QStringLiteral("VX"), QStringLiteral("ZQ-vASP (XML)")},
        {KindTX, QStringLiteral("TX"), QStringLiteral("Pliki tekstowe")},
        {KindEP, QStringLiteral("EP"), QStringLiteral("Przelewy elektroniczne")},
        {KindTW, QStringLiteral("TW"), QStringLiteral("ZQ-Telvo")},
        {KindXML, QStringLiteral("XML"), QStringLiteral("Pliki XML")},
    };
    return kinds;
}

// Returns a copy. An unknown id gives a default SourceKind with id 0, which no listed kind uses.
SourceKind sourceKind(int id)
{
    for (const SourceKind &kind : sourceKinds())
        if (kind.id == id)
            return kind;
    return {};
}

} // namespace server::posting
