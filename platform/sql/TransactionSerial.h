#pragma once

#include "Database.h"

namespace platform::sql {

// Tells the open outermost transaction of this thread's connection from every
// other one of it, so that what was checked once in a transaction need not be
// checked again in it; 0 outside a transaction.
qint64 transactionSerial(Database &db);

} // namespace platform::sql
