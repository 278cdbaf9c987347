#pragma once

#include "platform/sql/Database.h"

#include <QString>
#include <QVariant>

// Which of the firm's contractors a contractor of an import source stands
// for. Every road that stages or transfers a source's contractors asks this
// one function, so a match the bookkeeper confirmed is honoured everywhere.
namespace server {

struct LedgerContractorMatch {
    qint64 id = 0;   // KONTRAHENT.ID_KONTRAHENTA; 0: none
    qint64 code = 0; // KONTRAHENT.KOD_KONTRAHENTA
    bool confirmed = false; // from the reconciliation's stored matches
    bool found() const { return id != 0; }
};

// Digits and letters of a NIP, upper case: "526-000-12-46" is 5260001246.
QString normalisedNip(const QString &nip);

// The match confirmed for the source's contractor code (QJ_MAP_KH), else the
// firm's contractor with the NIP (the lowest code of several), else, when the
// source gives no NIP, the one whose short or full name is the same.
LedgerContractorMatch matchLedgerContractor(platform::sql::Database &db, qint64 firm, qint64 source, const QVariant &sourceCode,
                                            const QString &nip, const QString &name, const QString &fullName);

} // namespace server
