/*
 * Holds one set of hooks for the whole process, which setProgramObjects() replaces as a whole;
 * each question goes to its hook or gets a neutral answer when that is unset.
 */
#include "ProgramObjects.h"

namespace platform::sql {

namespace {
ProgramObjects &hooks()
{
    static ProgramObjects objects;
    return objects;
}
} // namespace

void setProgramObjects(ProgramObjects objects) { hooks() = std::move(objects); }

const ProgramObjects &programObjects() { return hooks(); }

SchemaTrust askTrust(Database &db) { return hooks().trust ? hooks().trust(db) : SchemaTrust{}; }

bool isProgramRelation(const QString &name) { return hooks().isProgramRelation && hooks().isProgramRelation(name.toUpper()); }

const QSet<QString> &standInNames()
{
    // Static because the function returns a reference.
    static const QSet<QString> none;
    return hooks().standInNames ? hooks().standInNames() : none;
}

QString userRoles(Database &db) { return hooks().userRoles ? hooks().userRoles(db) : QStringLiteral("{}"); }

} // namespace platform::sql
