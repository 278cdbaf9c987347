#pragma once

#include "platform/sql/ProgramObjects.h"

// Who the program trusts and what it made, for the checks of the platform
// (platform/sql/ProgramObjects.h, filled from here as the server loads) and
// of the server alike: the next rule changes here once.
namespace server {

// PostgreSQL: the two rules the program's trust rests on, each stated here
// once as SQL that the catalogue answers, so that every question of them
// (the start's check of the schema, the writers' trigger, the schema steps,
// a procedure's check, the upgrade's right) asks the same. Each argument is
// an SQL expression; every name is the catalogue's own (pg_catalog.), so the
// text runs whatever the search path holds, also in a trigger that sets it.
//
// The owner of the program's tables: the owner of its table of applied
// versions in the schema (an oid expression).
QString programOwnerSql(const QString &schema);
// The program's table of applied versions in the schema (its oid), NULL where none.
QString versionTableSql(const QString &schema);
// The schema the session works in (its oid).
QString currentSchemaSql();
// Trusted: the role (an oid or a name) may act as the owner (an oid): the
// owner itself or a member of its role; a superuser is a member of every
// role. Whatever a trusted role writes counts as the owner's.
QString trustedRoleSql(const QString &role, const QString &owner);
// A user of the program: a role (an oid) other than the server's own
// (pg_…) that may use the schema and read its table of applied versions, as
// every start of the program does. A text of no known writer is held to the
// rights of every such role.
QString programUserSql(const QString &role, const QString &schema);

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
