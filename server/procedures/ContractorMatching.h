#pragma once

#include "platform/sql/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

// Which of the firm's contractors a contractor of an import source stands
// for. Every road that stages or transfers a source's contractors asks these
// functions, so a match the bookkeeper confirmed is honoured everywhere and
// one contractor is proposed by the reconciliation and taken by the transfer.
namespace server {

struct LedgerContractorMatch {
    qint64 id = 0;   // KONTRAHENT.ID_KONTRAHENTA; 0: none
    qint64 code = 0; // KONTRAHENT.KOD_KONTRAHENTA
    bool confirmed = false; // from the reconciliation's stored matches
    bool found() const { return id != 0; }
};

// What an imported contractor says of itself.
struct ContractorFacts {
    QString nip; // as written; compared by its key (platform::text::normalisedNip)
    QString name, fullName;
    QString postalCode, town, street;
};

// How well a ledger contractor with the same NIP fits, best first.
enum class NipMatch {
    Everything,  // name, full name and address equal too
    NipAndName,
    NipAndAddress,
    NipOnly,
};

struct NipCandidate {
    qint64 id = 0;
    qint64 code = 0;
    NipMatch match = NipMatch::NipOnly;
    bool consistent = false; // name and the three address fields equal
};

// The firm's contractors with the NIP of the facts, best fitting first; of
// equal fit by name, then by code. Empty when the facts give no NIP.
QList<NipCandidate> contractorsWithNip(platform::sql::Database &db, qint64 firm, const ContractorFacts &facts);

// The match confirmed for the source's contractor code (QJ_MAP_KH), else the
// best fitting of the firm's contractors with the NIP, else, when the source
// gives no NIP, the one whose short or full name is the same.
LedgerContractorMatch matchLedgerContractor(platform::sql::Database &db, qint64 firm, qint64 source, const QVariant &sourceCode,
                                            const ContractorFacts &facts);
// The statement of that last match: the firm's contractor of the lowest code
// whose short or full name, trimmed and in capitals, is the short or the full
// name given; a name given empty matches nothing. Four probes, each bound to
// the firm and a name twice: the short name against the short and the full
// name of the card, then the full name against the full and the short name.
const QString &contractorByNameSql();

// Whether the contractor codes of a transaction's documents are codes of its
// staged contractors (QJ_KONTRAHENT), which the transfer matches with the
// firm's or adds, rather than the firm's own: a source on a database of its
// own, and the DOS program's files whatever source they are linked with.
bool contractorsFromBatch(platform::sql::Database &db, qint64 source, int context);

} // namespace server
