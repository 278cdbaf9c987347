#pragma once

#include "platform/sql/Database.h"

namespace server {

// On PostgreSQL, what a unit of the transfer holds for a group of documents
// before it writes any (each given by its QJ_IMPORTUJ_DOKUMENTY arguments, as
// QJ_IMPORTUJ_DOKUMENTY_GRUPA takes them): the values of the one statement
// that takes it. Empty on SQLite, whose units take the whole database.
QVariantList transferGroupLocks(platform::sql::Database &db, const QVariantList &documents);

// That statement run, its locks held to the end of the caller's unit of work;
// the number of staged headers locked (0 for no values).
qint64 takeUnitLocks(platform::sql::Database &db, const QVariantList &locks);

} // namespace server
