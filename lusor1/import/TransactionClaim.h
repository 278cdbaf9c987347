#pragma once

#include "platform/sql/WorkLock.h"

#include <QString>

#include <memory>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// One run at a time posts documents into an import transaction, transfers it
// into the ledger or deletes it, in this program or any other on the
// database. The claim, or SqlError with the reason for the user when
// another run has it or, on a server, when the program's schema is open to
// other roles' objects (checked again for every run, as at the start).
std::unique_ptr<platform::sql::WorkLock> claimTransaction(platform::sql::Database &db, qint64 transaction,
                                                          platform::sql::WorkLock::Span span = platform::sql::WorkLock::Span::Run);

// Inside an open unit of work that works on the import transaction (posts
// into it, transfers or deletes its documents): holds the transaction for the
// unit, so that no other run removes it before the unit ends; false when it
// is no longer there. On SQLite the unit's write lock already keeps every
// other writer out.
bool holdTransactionForUnit(platform::sql::Database &db, qint64 transaction);

// Removes the import transaction, in a unit of its own, when it holds no
// staged document as that unit sees it once it holds the transaction alone:
// a run's documents committed meanwhile keep it. True when it was removed.
// Throws SqlError.
bool removeTransactionIfEmpty(platform::sql::Database &db, qint64 transaction);

// What stands of an import transaction: its staged documents, and those its
// transfers put into the ledger. Throws SqlError.
struct TransactionStanding {
    int staged = 0;
    int inLedger = 0;
    int deletedAfterTransfer = 0; // by a deletion of what its transfers left
};
TransactionStanding transactionStanding(platform::sql::Database &db, qint64 transaction);

// The sentence for a run that finds its transaction gone: transferred into
// the ledger or deleted, as the database tells it.
QString transactionGoneText(platform::sql::Database &db, qint64 transaction);
// The sentence for a run whose claim was lost with its connection.
QString claimLostText();

} // namespace lusor1
