#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Date.h"

namespace testsupport {

// Invoices of the demonstration firm's buffer "Sprzedaż z pliku" from the
// given offset, posted by its schema into a new import transaction
// "Sprzedaż lipiec" (July 2013) with their contractors; answers the transaction.
inline qint64 stageBufferedInvoices(platform::sql::Database &db, int count, int offset = 0)
{
    const int july = platform::text::Date::fromYmd(2013, 7, 1);
    const qint64 source = db.scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
    const auto schema =
        db.select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source});
    const qint64 transaction =
        db.call(QStringLiteral("KB_LusorDodajTransakcje"), {source, 1, QStringLiteral("Sprzedaż lipiec"), 81600, 1}).value(0, 0).toLongLong();
    const auto documents = db.select(QStringLiteral("SELECT ID_DOKUMENTU, ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                    "ORDER BY ID_DOKUMENTU LIMIT ? OFFSET ?"),
                                     {source, count, offset});
    for (const auto &row : documents.rows)
        db.call(schema.value(0, 1).toString(), {row[0], 1, source, schema.value(0, 0), transaction, 81600, 1, july, july, 0});
    db.call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {transaction, documents.value(0, 1), 1});
    return transaction;
}

} // namespace testsupport
