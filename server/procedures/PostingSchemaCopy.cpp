// The server procedures that copy schemas, document types, definitions,
// cost-centre schemas and meta definitions. Each call is one transaction.
#include "server/Procedures.h"
#include "server/posting/MetaLayer.h"
#include "server/posting/SchemaCopy.h"
#include "server/posting/SchemaStore.h"

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using posting::SchemaCopier;

// Answers the data source a schema belongs to and doubles as the existence check: an unknown id
// throws here, before the caller has written anything.
qint64 sourceOfSchema(Database &db, qint64 schema)
{
    const auto rows = db.select(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("Schemat księgowania o identyfikatorze %1 nie istnieje.").arg(schema));
    return rows.rows[0][0].toLongLong();
}

// The counterpart of sourceOfSchema for document types. copyMetaDefinition calls it just for the
// throw on an unknown id and drops the answer.
qint64 sourceOfDocumentType(Database &db, qint64 type)
{
    const auto rows = db.select(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {type});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("Typ dokumentu o identyfikatorze %1 nie istnieje.").arg(type));
    return rows.rows[0][0].toLongLong();
}

// The schema's row of a document type, made when it is missing.
qint64 schemaTypeOf(Database &db, qint64 schema, qint64 type)
{
    const auto rows = db.select(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? AND ID_TYPU_DOK = ?"), {schema, type});
    if (!rows.isEmpty())
        return rows.rows[0][0].toLongLong();
    // The insert names two columns, so the mapping columns of a new row hold their table defaults.
    // The unmapped test in copyDocumentType reads those columns.
    return db.insertReturningId(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) VALUES (?, ?) RETURNING ID_QJS_TYP_DOK"),
                                {schema, type});
}

// Callers pass the schema and the schema's type row as separate arguments. This ties them
// together, so that definitions are not filed under one schema and attached to a type row of
// another.
void checkTargetType(Database &db, qint64 schemaType, qint64 schema)
{
    if (posting::schemaOfSchemaType(db, schemaType) != schema)
        throw SqlError(QStringLiteral("Typ dokumentu %1 nie należy do schematu %2.").arg(schemaType).arg(schema));
}

// KB_LusorPowielQJSSchematKsiegowania(copied schema, new schema): the new schema gets the copied one's
// mappings and definitions. It has no procedure of its own until it is generated, and it is not the
// source's default: the source keeps one.
Rows copySchema(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 from = call.integer(0);
    const qint64 to = call.integer(1);
    const qint64 source = sourceOfSchema(db, from);
    // The loop below reuses the copied schema's ID_TYPU_DOK values unchanged in the new schema,
    // and these ids belong to one source, so both schemas must share it.
    if (sourceOfSchema(db, to) != source)
        throw SqlError(QStringLiteral("Schemat %1 należy do innego źródła danych niż schemat %2.").arg(to).arg(from));
    if (from == to)
        throw SqlError(QStringLiteral("Schematu nie można powielić do niego samego."));
    SchemaCopier copier(db);
    const auto types = db.select(QStringLiteral("SELECT ID_QJS_TYP_DOK, ID_TYPU_DOK FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? ORDER BY ID_QJS_TYP_DOK"),
                                 {from});
    // type[0] is the row within the copied schema, type[1] the document type itself. With rows
    // (40, 7) and (41, 8) copied into schema 9, the targets are the rows of schema 9 for types 7
    // and 8, found or inserted, and 40 and 41 supply the content.
    for (const QVariantList &type : types.rows) {
        const qint64 target = schemaTypeOf(db, to, type[1].toLongLong());
        copier.copyTypeMapping(type[0].toLongLong(), target);
        copier.copyTypeDefinitions(type[0].toLongLong(), to, target);
    }
    posting::attachDocumentTypesToSchemas(db, source);
    // Comes after the copying, so these values replace whatever the new schema's row held before.
    // The status is written directly here, where the other copies call markSchemaChanged.
    db.exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2, NAZWA_PROCEDURY_SQL = '', DOMYSLNY = 0 WHERE ID_SCHEMATU = ?"), {to});
    return {};
}

// KB_LusorPowielDefinicjeQJSTypDok(copied schema document type, target schema document type, schema).
// A copied type of 0 (nothing was copied) copies nothing.
Rows copyTypeDefinitions(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 from = call.integer(0);
    const qint64 to = call.integer(1);
    const qint64 schema = call.integer(2);
    // Runs before the test for 0, so a target that does not belong to the schema is an error even
    // when there is nothing to copy.
    checkTargetType(db, to, schema);
    // Leaves before markSchemaChanged, so the schema is not marked when nothing was copied.
    if (from == 0)
        return {};
    // The answer is not compared with the target schema: the copied type row may belong to a
    // different one.
    posting::schemaOfSchemaType(db, from);
    SchemaCopier(db).copyTypeDefinitions(from, schema, to);
    posting::markSchemaChanged(db, schema);
    return {};
}

// pr_qj_PowielQJSDefinicjaDekretu(definition, target schema document type, schema).
Rows copyPostingDefinition(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 schema = call.integer(2);
    checkTargetType(db, call.integer(1), schema);
    // The copier takes the schema before the type row, the reverse of the procedure's own
    // arguments, hence index 2 is read ahead of index 1.
    const qint64 id = SchemaCopier(db).copyPostingDefinition(call.integer(0), schema, call.integer(1));
    posting::markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_DEFINICJI")}, {id});
}

// KB_LusorPowielQJSDefinicjaInne(parameter definition, target schema document type, schema).
Rows copyParameterDefinition(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 schema = call.integer(2);
    checkTargetType(db, call.integer(1), schema);
    const qint64 id = SchemaCopier(db).copyParameterDefinition(call.integer(0), schema, call.integer(1));
    posting::markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_DEFINICJI")}, {id});
}

// KB_LusorPowielDefinicjeTypu(document type copied, new document type): in every schema of the source
// the new type gets the copied type's definitions, and its mapping when it has none yet; the new type
// first gets the copied type's meta definitions that it lacks, which the definitions point at.
Rows copyDocumentType(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 from = call.integer(0);
    const qint64 to = call.integer(1);
    const qint64 source = sourceOfDocumentType(db, from);
    if (sourceOfDocumentType(db, to) != source)
        throw SqlError(QStringLiteral("Typy dokumentów %1 i %2 należą do różnych źródeł danych.").arg(from).arg(to));
    // Copying a type to itself is a quiet no-op, unlike copySchema, which throws. It is tested
    // after the lookups, so an unknown id is still reported.
    if (from == to)
        return {};
    SchemaCopier copier(db);
    copier.copyTypeMeta(from, to);
    const auto schemas = db.select(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? ORDER BY ID_SCHEMATU"),
                                   {source});
    for (const QVariantList &s : schemas.rows) {
        const qint64 schema = s[0].toLongLong();
        // Made before the copied type is looked up, so a schema that lacks the copied type still
        // gets a row for the new one, with nothing copied into it.
        const qint64 target = schemaTypeOf(db, schema, to);
        const auto copied = db.select(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? AND ID_TYPU_DOK = ?"),
                                      {schema, from});
        if (copied.isEmpty())
            continue;
        const qint64 fromType = copied.rows[0][0].toLongLong();
        // Counts the target row itself, so the result is 0 or 1. One non-zero id or a non-empty
        // OPIS makes the row mapped, and its mapping is then kept. A NULL in an id column also
        // fails the comparison with 0 and counts as mapped.
        const bool unmapped = db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_TYP_DOK WHERE ID_QJS_TYP_DOK = ? AND ID_XV_TYP_DOK = 0 "
                                                       "AND ID_XV_PACZKA = 0 AND ID_TYPU_OPISU = 0 AND COALESCE(OPIS, '') = ''"),
                                        {target})
                                  .toInt() > 0;
        if (unmapped)
            copier.copyTypeMapping(fromType, target);
        // The copy must stay the left operand: with unmapped first, || would short-circuit and
        // skip the definitions of exactly the rows that just received a mapping. If 0 definitions
        // were copied and the row was already mapped, the schema stays unmarked.
        if (copier.copyTypeDefinitions(fromType, schema, target) > 0 || unmapped)
            posting::markSchemaChanged(db, schema);
    }
    return {};
}

// pr_qjs_PowielSchematMPK(cost-centre schema, definition).
Rows copyCostSchema(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 definition = call.integer(1);
    // The caller passes no schema here; it is derived from the definition that receives the copy,
    // and that is the schema marked as changed.
    const qint64 schema = posting::schemaOfDefinition(db, definition);
    const qint64 id = SchemaCopier(db).copyCostSchema(call.integer(0), definition);
    posting::markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_SCHEMATU")}, {id});
}

// KB_LusorPowielDefinicjeMetaLusor(meta definition, target document type, 0 action kind | 1 parameter object).
Rows copyMetaDefinition(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 target = call.integer(1);
    sourceOfDocumentType(db, target);
    SchemaCopier copier(db);
    const qint64 kind = call.integer(2);
    // The answer's column name depends on the kind: ID_RODZAJU_WART for 0, ID_OBIEKTU for 1. Any
    // other value reaches the throw below with nothing copied.
    if (kind == 0)
        return singleRow({QStringLiteral("ID_RODZAJU_WART")}, {copier.copyActionKind(call.integer(0), target)});
    if (kind == 1)
        return singleRow({QStringLiteral("ID_OBIEKTU")}, {copier.copyParameterObject(call.integer(0), target)});
    throw SqlError(QStringLiteral("Nieprawidłowy rodzaj metadefinicji: %1.").arg(kind));
}

// Nothing here reads the array; its elements are constructed during static initialization for
// their effect. The parameter names stand in the order of the indexes the handlers read: for
// pr_qjs_PowielSchematMPK, id_schematu is 0 and id_definicji is 1. Reordering a list means
// changing its handler too.
const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("KB_LusorPowielQJSSchematKsiegowania"), QStringList{"id_schematu", "id_schematu_nowego"}, copySchema}),
    ProcedureRegistrar({QStringLiteral("KB_LusorPowielDefinicjeQJSTypDok"), QStringList{"id_qjs_typ_dok", "id_qjs_typ_dok_docelowy", "id_schematu"},
                        copyTypeDefinitions}),
    ProcedureRegistrar({QStringLiteral("pr_qj_PowielQJSDefinicjaDekretu"), QStringList{"id_definicji", "id_qjs_typ_dok", "id_schematu"},
                        copyPostingDefinition}),
    ProcedureRegistrar({QStringLiteral("KB_LusorPowielQJSDefinicjaInne"), QStringList{"id_definicji", "id_qjs_typ_dok", "id_schematu"},
                        copyParameterDefinition}),
    ProcedureRegistrar({QStringLiteral("KB_LusorPowielDefinicjeTypu"), QStringList{"id_typu_dok", "id_typu_dok_nowego"}, copyDocumentType}),
    ProcedureRegistrar({QStringLiteral("pr_qjs_PowielSchematMPK"), QStringList{"id_schematu", "id_definicji"}, copyCostSchema}),
    ProcedureRegistrar({QStringLiteral("KB_LusorPowielDefinicjeMetaLusor"), QStringList{"id_definicji", "id_typu_dok", "rodzaj"},
                        copyMetaDefinition}),
};

} // namespace

} // namespace server::procedures
