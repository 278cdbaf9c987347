#include "TransactionClaim.h"

namespace lusor1 {

std::unique_ptr<platform::sql::WorkLock> claimTransaction(platform::sql::Database &db, qint64 transaction, platform::sql::WorkLock::Span span)
{
    using platform::sql::WorkLock;
    return WorkLock::take(db, platform::sql::WorkSubject::Transaction, transaction, WorkLock::Mode::Exclusive, span,
                          QStringLiteral("Z tą transakcją pracuje teraz inny użytkownik albo inne okno programu: dekretuje do niej "
                                         "dokumenty, przenosi ją do księgi albo ją usuwa. Nic nie zostało zmienione; spróbuj ponownie, "
                                         "gdy skończy."));
}

} // namespace lusor1
