#pragma once

#include "platform/sql/ProgramObjects.h"

// Who the program trusts and what it made, for the checks of the platform
// (platform/sql/ProgramObjects.h, filled from here as the server loads) and
// of the server alike: the next rule changes here once.
namespace server {

// PostgreSQL: who the program's schema trusts, in one question of the
// catalogue's own functions, so that nothing of the schema runs before it is
// known to be the trusted roles'.
platform::sql::SchemaTrust schemaTrust(platform::sql::Database &db);

// PostgreSQL: the roles that use the program, as the server answers it now:
// every role but the server's own that may use the program's schema and read
// its table of applied versions, as every start does. Their oids as an
// array's text.
QString userRoles(platform::sql::Database &db);

// The tables and views the program makes by its schema steps (upper-case),
// found by taking a scratch database through them once; with the import
// views of every data source and the table of the server's functions' digest.
bool isProgramRelation(const QString &name);
// Finds them, once a process; the server does as it opens a database.
void findProgramRelations();

} // namespace server
