/*
 * Answers which schema or document type a row belongs to, and marks a schema as changed. The
 * lookups differ only in their SQL and error text: each hands both to single, which runs the query
 * for one id and throws SqlError when no row comes back. Nothing is cached, so each call reads the
 * database again.
 */
#include "SchemaStore.h"

#include "platform/sql/Database.h"

namespace server::posting {

using platform::sql::Database;
using platform::sql::SqlError;

// QString::left counts UTF-16 code units, so a character outside the basic plane takes two. A
// shorter text comes back whole.
QString fit(const QString &text, int width) { return text.left(width); }

namespace {
// The query must have one placeholder and the wanted id in its first column; missing must hold %1
// for the id. A null in that column comes back as 0, not as an error.
qint64 single(Database &db, const QString &sql, qint64 id, const QString &missing)
{
    const auto rows = db.select(sql, {id});
    if (rows.isEmpty())
        throw SqlError(missing.arg(id));
    return rows.rows[0][0].toLongLong();
}
} // namespace

qint64 schemaOfSchemaType(Database &db, qint64 schemaType)
{
    return single(db, QStringLiteral("SELECT ID_SCHEMATU FROM QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"), schemaType,
                  QStringLiteral("Typ dokumentu schematu o identyfikatorze %1 nie istnieje."));
}

qint64 schemaOfDefinition(Database &db, qint64 definition)
{
    return single(db, QStringLiteral("SELECT ID_SCHEMATU FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), definition,
                  QStringLiteral("Definicja dekretu o identyfikatorze %1 nie istnieje."));
}

qint64 schemaOfParameterDefinition(Database &db, qint64 definition)
{
    return single(db, QStringLiteral("SELECT ID_SCHEMATU FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"), definition,
                  QStringLiteral("Definicja parametru o identyfikatorze %1 nie istnieje."));
}

// The inner join means a group whose definition is gone is reported as missing too.
qint64 schemaOfConditionGroup(Database &db, qint64 group)
{
    return single(db, QStringLiteral("SELECT D.ID_SCHEMATU FROM QJS_GRUPA_WARUNKOW G JOIN QJS_DEFINICJA_DEKRETU D "
                                     "ON D.ID_DEFINICJI = G.ID_DEFINICJI WHERE G.ID_GRUPY = ?"),
                  group, QStringLiteral("Grupa warunków o identyfikatorze %1 nie istnieje."));
}

// ID_SCHEMATU has two meanings here: in S it is the cost schema asked for, in D the posting schema
// returned.
qint64 schemaOfCostSchema(Database &db, qint64 costSchema)
{
    return single(db, QStringLiteral("SELECT D.ID_SCHEMATU FROM QJS_SCHEMAT_MPK S JOIN QJS_DEFINICJA_DEKRETU D "
                                     "ON D.ID_DEFINICJI = S.ID_DEFINICJI WHERE S.ID_SCHEMATU = ?"),
                  costSchema, QStringLiteral("Schemat MPK o identyfikatorze %1 nie istnieje."));
}

// Goes up two levels, from group to cost schema to posting definition, since only the definition
// names the posting schema.
qint64 schemaOfCostConditionGroup(Database &db, qint64 group)
{
    return single(db, QStringLiteral("SELECT D.ID_SCHEMATU FROM QJS_GRUPA_WARUNKOW_MPK G JOIN QJS_SCHEMAT_MPK S "
                                     "ON S.ID_SCHEMATU = G.ID_SCHEMATU JOIN QJS_DEFINICJA_DEKRETU D ON D.ID_DEFINICJI = S.ID_DEFINICJI "
                                     "WHERE G.ID_GRUPY = ?"),
                  group, QStringLiteral("Grupa warunków MPK o identyfikatorze %1 nie istnieje."));
}

qint64 documentTypeOfSchemaType(Database &db, qint64 schemaType)
{
    return single(db, QStringLiteral("SELECT ID_TYPU_DOK FROM QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ?"), schemaType,
                  QStringLiteral("Typ dokumentu schematu o identyfikatorze %1 nie istnieje."));
}

// Only status 0 moves to 3. A schema in another status keeps it, so calling this again is
// harmless, and an unknown id changes nothing and raises no error.
void markSchemaChanged(Database &db, qint64 schema)
{
    db.exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 3 WHERE ID_SCHEMATU = ? AND STATUS = 0"), {schema});
}

} // namespace server::posting
