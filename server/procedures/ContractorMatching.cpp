/*
 * Decides which contractor card of a firm an imported contractor corresponds to.
 * matchLedgerContractor goes through stored matches, then the NIP, then the names, and stops at
 * the first road that applies. The NIP road takes the head of the list that contractorsWithNip
 * ranks, so a caller showing that list and a caller taking the match agree on the first candidate.
 * A NIP that finds no card ends the search, and names are tried just when there is no NIP.
 * contractorsFromBatch answers a separate question, from the source's settings and the context.
 */
#include "ContractorMatching.h"

#include "server/Functions.h"

#include "platform/text/Nip.h"

#include <algorithm>

namespace server {

namespace {

using platform::text::normalisedNip;

// Reads the id from column 0 and the code from column 1 of the first row; further rows are
// ignored, so the query's order decides. No row or a null id gives the default match with id 0,
// for which found() is false.
LedgerContractorMatch firstMatch(const platform::sql::Rows &rows, bool confirmed)
{
    LedgerContractorMatch match;
    if (rows.isEmpty() || rows.value(0, 0).isNull())
        return match;
    match.id = rows.value(0, 0).toLongLong();
    match.code = rows.value(0, 1).toLongLong();
    match.confirmed = confirmed;
    return match;
}

// Both sides of a comparison go through this, so " Alfa " equals "ALFA". A null column becomes an
// empty string and so equals a fact left empty.
QString same(const QVariant &value) { return value.toString().trimmed().toUpper(); }
QString same(const QString &value) { return value.trimmed().toUpper(); }

// ZQ_NIP_KLUCZ(text): the key of a NIP, as normalisedNip reads it.
const SqlFunctionRegistrar nipKey({QStringLiteral("ZQ_NIP_KLUCZ"), 1,
                                   [](const QVariantList &args) -> QVariant {
                                       // Null stays null, as in the PostgreSQL body, whose
                                       // functions return null for a null text. That body turns
                                       // "pl 12-3" into "PL123".
                                       if (args.value(0).isNull())
                                           return {};
                                       return normalisedNip(args.value(0).toString());
                                   },
                                   QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_NIP_KLUCZ(t TEXT) RETURNS TEXT LANGUAGE plpgsql IMMUTABLE AS "
                                                  "$$ BEGIN RETURN translate(regexp_replace(t, "
                                                  "'[^0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz]', '', 'g'), "
                                                  "'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'); END $$")});

} // namespace

const QString &contractorByNameSql()
{
    // One probe of a name index a name and column: joined by OR the names
    // made SQLite read the firm's whole card file, which an index of the
    // firm serves as a range. A name given is not blank, so neither is the
    // card's that equals it: the term says so to the planners, whose name
    // indexes leave blank names out.
    static const QString sql = [] {
        QStringList probes;
        // This order must agree with the parameters matchLedgerContractor binds: the first two
        // probes receive the short name, the last two the full name. Each probe takes three
        // values, the firm and the name twice, which makes twelve in all.
        for (const char *column : {"NAZWA", "NAZWA_PELNA", "NAZWA_PELNA", "NAZWA"})
            probes << QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA FROM KONTRAHENT K WHERE K.ID_FIRMY = ? "
                                     "AND UPPER(TRIM(K.%1)) = UPPER(?) AND TRIM(K.%1) <> '' AND ? <> ''")
                          .arg(QLatin1String(column));
        // UNION ALL may return one card from several probes, which does no harm because a single
        // row is kept. The id settles cards that share a code.
        return QStringLiteral("SELECT ID_KONTRAHENTA, KOD_KONTRAHENTA FROM (%1) M ORDER BY KOD_KONTRAHENTA, ID_KONTRAHENTA LIMIT 1")
            .arg(probes.join(QStringLiteral(" UNION ALL ")));
    }();
    return sql;
}

QList<NipCandidate> contractorsWithNip(platform::sql::Database &db, qint64 firm, const ContractorFacts &facts)
{
    const QString key = normalisedNip(facts.nip);
    // Without a key there is nothing to compare, so no query is run.
    if (key.isEmpty())
        return {};
    const auto rows = db.selectKept(QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA, K.NAZWA, K.NAZWA_PELNA, K.KOD_POCZTOWY, "
                                               "K.MIEJSCOWOSC, K.ULICA_LOKAL FROM KONTRAHENT K WHERE K.ID_FIRMY = ? AND %1 = ? "
                                               "ORDER BY K.NAZWA, K.KOD_KONTRAHENTA")
                                    .arg(platform::text::contractorNipSql(QStringLiteral("K."))),
                                {firm, key});
    QList<NipCandidate> candidates;
    for (const QVariantList &r : rows.rows) {
        const bool name = same(r[2]) == same(facts.name);
        const bool fullName = same(r[3]) == same(facts.fullName);
        const bool address = same(r[4]) == same(facts.postalCode) && same(r[5]) == same(facts.town) && same(r[6]) == same(facts.street);
        // The consistent flag leaves the full name out. A card with equal name and address but
        // another full name is ranked NipAndName and is still consistent.
        NipCandidate c{r[0].toLongLong(), r[1].toLongLong(), NipMatch::NipOnly, name && address};
        c.match = name && fullName && address ? NipMatch::Everything
                  : name                      ? NipMatch::NipAndName
                  : address                   ? NipMatch::NipAndAddress
                                              : NipMatch::NipOnly;
        candidates << c;
    }
    // Stable: of equal fit the order of the query stands.
    std::stable_sort(candidates.begin(), candidates.end(), [](const NipCandidate &a, const NipCandidate &b) { return a.match < b.match; });
    // NipMatch is declared from best to worst, so ascending order puts the best fit first;
    // reordering the enum would change which card is taken.
    return candidates;
}

LedgerContractorMatch matchLedgerContractor(platform::sql::Database &db, qint64 firm, qint64 source, const QVariant &sourceCode,
                                            const ContractorFacts &facts)
{
    if (!sourceCode.isNull()) {
        // The join also demands the firm, so a stored match leading to another firm's card yields
        // no row and the search goes on below.
        const LedgerContractorMatch confirmed =
            firstMatch(db.selectKept(QStringLiteral("SELECT K.ID_KONTRAHENTA, K.KOD_KONTRAHENTA FROM QJ_MAP_KH M "
                                                "JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = M.ID_KHTELVO "
                                                "WHERE M.ID_QJ_ZRDANYCH = ? AND M.KOD_KH = ? AND K.ID_FIRMY = ?"),
                                 {source, sourceCode, firm}),
                       true);
        if (confirmed.found())
            return confirmed;
    }
    if (!normalisedNip(facts.nip).isEmpty()) {
        const QList<NipCandidate> candidates = contractorsWithNip(db, firm, facts);
        // Returns no match instead of trying the names, so a contractor with a new NIP is not
        // joined to a namesake.
        if (candidates.isEmpty())
            return {};
        // Even a card that shares nothing but the NIP is accepted, and it is marked as not
        // confirmed.
        return {candidates.first().id, candidates.first().code, false};
    }
    // The query trims the card's names but not its parameters, so the given names are trimmed
    // here.
    const QString shortName = facts.name.trimmed();
    const QString longName = facts.fullName.trimmed();
    if (shortName.isEmpty() && longName.isEmpty())
        return {};
    return firstMatch(db.selectKept(contractorByNameSql(), {firm, shortName, shortName, firm, shortName, shortName, firm, longName, longName,
                                                            firm, longName, longName}),
                      false);
}

bool contractorsFromBatch(platform::sql::Database &db, qint64 source, int context)
{
    constexpr int kDosFiles = 20;
    // Tested before the source, so this context gives true even when the source is 0.
    if (context == kDosFiles)
        return true;
    // Source 0 gives false without a query. A missing row or a null flag makes MAX null and
    // COALESCE 1, which also gives false; a stored 0 is what gives true.
    return source != 0
           && db.scalar(QStringLiteral("SELECT COALESCE(MAX(CZY_WSPOLNA_BAZA), 1) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source})
                      .toInt()
                  == 0;
}

} // namespace server
