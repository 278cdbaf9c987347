#pragma once

#include "platform/sql/Database.h"

namespace server {

// On PostgreSQL, what a unit of the transfer holds for a group of documents
// before it writes any (each given by its QJ_IMPORTUJ_DOKUMENTY arguments, as
// QJ_IMPORTUJ_DOKUMENTY_GRUPA takes them), taken in one statement and held to
// the end of the caller's unit of work; the number of staged headers locked.
// Nothing on SQLite (0), whose units take the whole database.
qint64 lockTransferGroup(platform::sql::Database &db, const QVariantList &documents);

} // namespace server
