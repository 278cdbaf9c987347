#pragma once

#include <QSet>
#include <QStringList>

// PostgreSQL: what a read-only scope (platform/sql/TypedSql.h) reads with,
// made by the program in its schema. The scope puts that schema before the
// catalog in its search path, so that these stand-ins for the catalog's
// functions and operators that build a text from texts (||, CONCAT,
// CONCAT_WS, OVERLAY, TRANSLATE, REPLACE) take their place with the same
// arguments and stop a read that would build a text longer than
// ReadOnlyScope::kLengthLimit: no setting a role may set itself bounds the
// length of a text on the server (work_mem bounds sorts, temp_file_limit is a
// superuser's), so every road that builds one has the cap. REPLACE reckons
// before it builds, as a few nested calls would build hundreds of megabytes;
// the others build at most a few times the cap before they are stopped. The
// catalog's own are still called where no stand-in takes the arguments
// (CONCAT of a number, OVERLAY written with PLACING): the condition check
// refuses a condition that would call them.
namespace server {

QStringList readCapDefinitions();
// The names of those stand-ins (upper-case), the one behind || among them.
const QSet<QString> &readCapNames();

} // namespace server
