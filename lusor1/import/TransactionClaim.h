#pragma once

#include "platform/sql/WorkLock.h"

#include <memory>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// One run at a time posts documents into an import transaction, transfers it
// into the ledger or deletes it, in this program or any other on the
// database. The claim, or SqlError with the reason for the user when
// another run has it.
std::unique_ptr<platform::sql::WorkLock> claimTransaction(platform::sql::Database &db, qint64 transaction,
                                                          platform::sql::WorkLock::Span span = platform::sql::WorkLock::Span::Run);

} // namespace lusor1
