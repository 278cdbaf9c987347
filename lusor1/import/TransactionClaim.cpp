#include "TransactionClaim.h"

#include "platform/sql/Database.h"
#include "platform/sql/RowStatement.h"

namespace lusor1 {

std::unique_ptr<platform::sql::WorkLock> claimTransaction(platform::sql::Database &db, qint64 transaction, platform::sql::WorkLock::Span span)
{
    using platform::sql::WorkLock;
    // Every run checks the program's schema again: an administrator may have opened it to other roles since the start.
    // Not called on SQLite, where it checks nothing: its unit of work would wait there for another run's write.
    if (db.isPostgres())
        db.call(QStringLiteral("ZQ_SprawdzZaufanieSchematu"));
    return WorkLock::take(db, platform::sql::WorkSubject::Transaction, transaction, WorkLock::Mode::Exclusive, span,
                          QStringLiteral("Z tą transakcją pracuje teraz inny użytkownik albo inne okno programu: dekretuje do niej "
                                         "dokumenty, przenosi ją do księgi albo ją usuwa. Nic nie zostało zmienione; spróbuj ponownie, "
                                         "gdy skończy."));
}

bool holdTransactionForUnit(platform::sql::Database &db, qint64 transaction)
{
    // A share lock: units of one transaction's runs may go side by side (their
    // documents keep themselves), while a removal waits for the unit's end.
    // Kept prepared: a run asks at every unit.
    return !db.rowStatement(db.isPostgres() ? QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ? FOR SHARE")
                                            : QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"))
                .run({transaction})
                .isNull();
}

bool removeTransactionIfEmpty(platform::sql::Database &db, qint64 transaction)
{
    platform::sql::Transaction work(db);
    // Under READ COMMITTED the emptiness is read by a statement that starts
    // once no unit of another run holds the transaction any more, so it sees
    // what such a unit committed; the cascade would take that too otherwise.
    if (db.isPostgres() && db.select(QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ? FOR UPDATE"), {transaction}).isEmpty())
        return false;
    const int removed = db.execCount(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ? AND NOT EXISTS "
                                               "(SELECT 1 FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = TRANSAKCJA.ID_TRANSAKCJI)"),
                                {transaction});
    work.commit();
    return removed > 0;
}

TransactionStanding transactionStanding(platform::sql::Database &db, qint64 transaction)
{
    // A transfer's history row names the transaction it took its documents from.
    const auto row = db.select(QStringLiteral("SELECT (SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?), "
                                              "(SELECT COUNT(*) FROM NAG_DOK N JOIN TRANSAKCJA_INFO H ON H.ID_TRANSAKCJA_INFO = "
                                              "N.ID_TRANSAKCJA_INFO WHERE H.ID_TRANSAKCJI = ?), "
                                              "(SELECT COALESCE(SUM(USUNIETE_DOKUMENTY), 0) FROM TRANSAKCJA_INFO WHERE ID_TRANSAKCJI = ?)"),
                               {transaction, transaction, transaction});
    return {row.value(0, 0).toInt(), row.value(0, 1).toInt(), row.value(0, 2).toInt()};
}

QString transactionGoneText(platform::sql::Database &db, qint64 transaction)
{
    int inLedger = -1;
    int deleted = 0;
    try {
        const TransactionStanding standing = transactionStanding(db, transaction);
        inLedger = standing.inLedger;
        deleted = standing.deletedAfterTransfer;
    } catch (const platform::sql::SqlError &) {
        // Told without what became of it.
    }
    if (inLedger > 0 && deleted > 0)
        return QStringLiteral("Transakcji o id %1 już nie ma: inny użytkownik albo inne okno programu przeniósł z niej do księgi dokumentów: "
                              "%2, a pozostałe dokumenty (%3) usunął razem z nią.")
            .arg(transaction)
            .arg(inLedger)
            .arg(deleted);
    if (inLedger > 0)
        return QStringLiteral("Transakcji o id %1 już nie ma: w tym czasie inny użytkownik albo inne okno programu przeniósł ją do księgi "
                              "(dokumentów z niej w księdze: %2).")
            .arg(transaction)
            .arg(inLedger);
    if (inLedger == 0)
        return QStringLiteral("Transakcji o id %1 już nie ma: usunął ją w tym czasie inny użytkownik albo inne okno programu.").arg(transaction);
    return QStringLiteral("Transakcji o id %1 już nie ma: w tym czasie inny użytkownik albo inne okno programu przeniósł ją do księgi albo "
                          "usunął.")
        .arg(transaction);
}

QString claimLostText()
{
    return QStringLiteral("Połączenie z bazą danych, które zajmowało tę pracę dla programu, zostało przerwane, więc inny użytkownik "
                          "mógł ją podjąć. Praca została zatrzymana przed następną porcją dokumentów.");
}

} // namespace lusor1
