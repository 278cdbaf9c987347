#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace platform::sql {

class Database;

// Who the program's schema on a server trusts, as one question answers it:
// the owner of the program's tables (the role that will make them in a new
// database), its members, who may act as it, and superusers.
struct SchemaTrust {
    bool schemaFound = false; // the search path names an existing schema
    qint64 schema = 0;        // its oid
    QString schemaName;
    qint64 owner = 0; // of the program's tables; the role itself before they exist
    QString ownerName;
    QString role; // CURRENT_USER
    QString database;
    bool mayCreate = false;    // CREATE on the schema
    bool mayTemporary = false; // TEMPORARY on the database
    qint64 session = 0;        // the server process of the connection
    QString trustedRoles;      // the trusted roles' oids as an array's text, "{10,16384}"
};

// What only the server side knows of the program's own objects; the checks
// here ask through these hooks, which the server fills as it loads, so that
// the platform includes no header of the server.
struct ProgramObjects {
    // The one answer to "who is trusted" (PostgreSQL only).
    std::function<SchemaTrust(Database &)> trust;
    // Whether a table or view of that name (upper-case) is one the program
    // made in its schema, not one made there by hand.
    std::function<bool(const QString &)> isProgramRelation;
    // The program's capped stand-ins for the catalog's text functions
    // (upper-case), the one behind || among them.
    std::function<const QSet<QString> &()> standInNames;
    // The roles that use the program as the server answers it now, their
    // oids as an array's text ("{16384,16390}"; PostgreSQL only): what a
    // text whose writer is not known is held to.
    std::function<QString(Database &)> userRoles;
};

void setProgramObjects(ProgramObjects objects);
const ProgramObjects &programObjects();

// Through the hooks; with none filled: nothing is trusted, no relation is
// the program's and nothing stands in.
SchemaTrust askTrust(Database &db);
bool isProgramRelation(const QString &name);
const QSet<QString> &standInNames();
QString userRoles(Database &db);

} // namespace platform::sql
