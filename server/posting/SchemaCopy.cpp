/*
 * Copies rows by reading them whole and inserting them again without their own key, with the
 * columns that name an owner overridden. Constant descriptors drive it: Entity for meta rows of a
 * document type or kind, ChildTable for rows that hang under a definition. The definition methods
 * insert the top row, then copyChildren walks the ChildTable tree, and meta references on the way
 * go through mapped, which reuses or creates the target's row. m_done keeps those answers while
 * the copier lives. A kind must be mapped before its value, because the value is looked up under
 * the new kind.
 */
#include "SchemaCopy.h"

#include "SchemaStore.h"

#include "server/schema/TextWriters.h"

#include "platform/sql/Database.h"

namespace server::posting {

using platform::sql::Database;
using platform::sql::Rows;
using platform::sql::SqlError;

// A meta table: its key, the column of its owner (the document type, or the
// kind of a value) and the columns by which a row of another owner is the same.
struct SchemaCopier::Entity {
    QString table;
    QString idColumn;
    // Overridden with the new owner's id when the row is copied, and the first condition when
    // mapped looks for an equal row.
    QString ownerColumn;
    // All of these must be equal for a row to count as the same. An amount type needs both NAZWA
    // and TYP_DEKRETU to agree, so one name under two TYP_DEKRETU values stays two rows.
    QStringList matchColumns;
    const Entity *child = nullptr; // its values
};

namespace {

using Entity = SchemaCopier::Entity;

// A value is matched by NAZWA alone within its kind and has no child, so copying a kind goes
// exactly one level down.
Entity valueOf(const char *table, const char *id, const char *owner)
{
    return {QString::fromLatin1(table), QString::fromLatin1(id), QString::fromLatin1(owner), {QStringLiteral("NAZWA")}};
}

const Entity kConditionValueDekr = valueOf("QJD_WARUNEK_DEKR", "ID_WARUNKU", "ID_RODZAJU_WARUNKU");
const Entity kConditionValueMpk = valueOf("QJD_WARUNEK_MPK", "ID_WARUNKU", "ID_RODZAJU_WARUNKU");
const Entity kConditionValueInne = valueOf("QJD_WARUNEK_INNE", "ID_WARUNKU", "ID_RODZAJU_WARUNKU");
const Entity kActionValueDekr = valueOf("QJD_WART_DOD_DEKR", "ID_WART_DOD", "ID_RODZAJU_WART");
const Entity kActionValueInne = valueOf("QJD_WART_DOD_INNE", "ID_WART_DOD", "ID_RODZAJU_WART");
// Functions belong to a parameter object the way values belong to a kind, so the same mapping code
// serves them.
const Entity kFunction = valueOf("QJD_FUNKCJE_INNE", "ID_FUNKCJI", "ID_OBIEKTU");

// Objects of one file are initialised in the order they are written, so this string must stay
// above the entities that copy it into ownerColumn.
const QString kType = QStringLiteral("ID_TYPU_DOK");
const Entity kAmountType{QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_KWOTY"), kType,
                         {QStringLiteral("NAZWA"), QStringLiteral("TYP_DEKRETU")}};
const Entity kDescriptionType{QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_OPISU"), kType, {QStringLiteral("NAZWA")}};
const Entity kConditionKindDekr{QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU"), kType,
                                {QStringLiteral("NAZWA")}, &kConditionValueDekr};
const Entity kConditionKindMpk{QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), QStringLiteral("ID_RODZAJU_WARUNKU"), kType,
                               {QStringLiteral("NAZWA")}, &kConditionValueMpk};
const Entity kConditionKindInne{QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("ID_RODZAJU_WARUNKU"), kType,
                                {QStringLiteral("NAZWA")}, &kConditionValueInne};
const Entity kActionKindDekr{QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), kType,
                             {QStringLiteral("NAZWA")}, &kActionValueDekr};
const Entity kActionKindInne{QStringLiteral("QJD_RODZAJ_WART_DOD_INNE"), QStringLiteral("ID_RODZAJU_WART"), kType,
                             {QStringLiteral("NAZWA")}, &kActionValueInne};
const Entity kParameterObject{QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_OBIEKTU"), kType,
                              {QStringLiteral("NAZWA"), QStringLiteral("DOTYCZY")}, &kFunction};

// The entities owned directly by a document type, for copyTypeMeta. Values are left out because
// they are owned by a kind and are reached through child.
const Entity *const kTypeMeta[] = {&kAmountType,       &kDescriptionType, &kConditionKindDekr, &kConditionKindMpk,
                                   &kConditionKindInne, &kActionKindDekr,  &kActionKindInne,    &kParameterObject};

} // namespace

// A table whose rows are copied with their owner row: its key (empty where the
// owner's key is its own), the owner column, the order of the copies, the meta
// kind its rows point at with a value of that kind (conditions and extra
// actions), and the tables that hang on its rows in turn.
struct SchemaCopier::ChildTable {
    QString table;
    // copyRow leaves this column out of the insert and returns its new value, which becomes the
    // owner of the rows in children. A table with an empty key therefore can't have children.
    QString key;
    QString owner;
    // Goes into ORDER BY as written, so it may name several columns. Extra actions are inserted by
    // NR first and by their old id where NR is equal.
    QString order;
    // When set, it must be an entity with a child: copyChildren dereferences kind->child without a
    // check.
    const Entity *kind = nullptr;
    QList<const ChildTable *> children;
};

namespace {

using ChildTable = SchemaCopier::ChildTable;

const ChildTable kPostingConditions{"QJS_WARUNEK_DEKR", "ID_WARUNKU_DEKR", "ID_GRUPY", "ID_WARUNKU_DEKR", &kConditionKindDekr};
const ChildTable kPostingConditionGroups{"QJS_GRUPA_WARUNKOW", "ID_GRUPY", "ID_DEFINICJI", "ID_GRUPY", nullptr, {&kPostingConditions}};
// With no key of its own, the row is inserted with ID_DEFINICJI overridden by the new definition's
// id, and no id is asked back.
const ChildTable kBudgetClassification{"QJS_DEFINICJA_BT", "", "ID_DEFINICJI", "ID_DEFINICJI"};
const ChildTable kPostingActions{"QJS_WART_DOD_DEKR", "ID_WART_DOD_DEKR", "ID_DEFINICJI", "NR, ID_WART_DOD_DEKR", &kActionKindDekr};
// Here ID_DEFINICJI is the line's own key, not a posting definition, and ID_SCHEMATU is the cost
// schema that owns it. The same column names play the opposite parts in kCostSchemas.
const ChildTable kCostLines{"QJS_DEFINICJA_MPK", "ID_DEFINICJI", "ID_SCHEMATU", "ID_DEFINICJI"};
const ChildTable kCostConditions{"QJS_WARUNEK_MPK", "ID_WARUNKU_MPK", "ID_GRUPY", "ID_WARUNKU_MPK", &kConditionKindMpk};
const ChildTable kCostConditionGroups{"QJS_GRUPA_WARUNKOW_MPK", "ID_GRUPY", "ID_SCHEMATU", "ID_GRUPY", nullptr, {&kCostConditions}};
// copyCostSchema uses this descriptor too: its table and key to find the source row, and its
// children to copy what hangs under it.
const ChildTable kCostSchemas{"QJS_SCHEMAT_MPK", "ID_SCHEMATU", "ID_DEFINICJI", "ID_SCHEMATU", nullptr, {&kCostLines, &kCostConditionGroups}};
const ChildTable kParameterConditions{"QJS_WARUNEK_INNE", "ID_WARUNKU_INNE", "ID_DEFINICJI", "ID_WARUNKU_INNE", &kConditionKindInne};
const ChildTable kParameterValues{"QJS_WART_DOD_INNE", "ID_WART_DOD_INNE", "ID_DEFINICJI", "NR, ID_WART_DOD_INNE", &kActionKindInne};

// What a copy of each owner takes along, in the order it is copied.
const QList<const ChildTable *> kPostingDefinitionParts{&kBudgetClassification, &kPostingConditionGroups, &kPostingActions, &kCostSchemas};
const QList<const ChildTable *> kParameterDefinitionParts{&kParameterConditions, &kParameterValues};

// The position of a column in a SELECT * result. Case is ignored because PostgreSQL reports
// unquoted names in lower case while the descriptors spell them in upper case. A missing column
// throws, so the callers can index the row without a check.
int column(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw SqlError(QStringLiteral("Brak kolumny %1.").arg(name));
}

// Zero counts as no reference, just as null does, so neither is looked up in a meta table.
bool isUnset(const QVariant &id) { return id.isNull() || id.toLongLong() == 0; }

} // namespace

// Because an empty result throws, the callers may take rows.first() straight away. They call it
// before their first insert, so a wrong source id leaves nothing half copied.
Rows SchemaCopier::existing(const QString &table, const QString &idColumn, qint64 id, const QString &what)
{
    Rows rows = m_db.select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, idColumn), {id});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("%1 o identyfikatorze %2 nie istnieje.").arg(what).arg(id));
    return rows;
}

// Only PostgreSQL gets the carried form, and only in writer columns. On another database, and in
// other columns, the value is passed on as it was read.
QVariant SchemaCopier::copiedValue(const QString &table, const QString &column, const QVariant &value) const
{
    return m_db.isPostgres() && schema::isWriterColumn(table, column) ? schema::carriedWriter(value) : value;
}

// Inserts one row built from the source's columns and returns the new id, or 0 when the table has
// no key of its own. Keys of overrides must be in upper case, since they are looked up by the
// upper-cased column name. An override for a column the source row lacks has no effect.
qint64 SchemaCopier::copyRow(const QString &table, const QString &idColumn, const QVariantList &row, const QStringList &columns,
                             const QHash<QString, QVariant> &overrides)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = columns[i].toUpper();
        // The key is left out so that the database assigns a new one; sending the old id would
        // collide with the source row.
        if (!idColumn.isEmpty() && name == idColumn)
            continue;
        names << name;
        marks << QStringLiteral("?");
        // An override wins over the source value and is written as given, without passing through
        // copiedValue.
        values << overrides.value(name, copiedValue(table, name, row[i]));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (idColumn.isEmpty()) {
        m_db.exec(insert, values);
        return 0;
    }
    return m_db.insertReturningId(insert + QStringLiteral(" RETURNING ") + idColumn, values);
}

// Copies a meta row under targetOwner without looking for an equal one there, then its values
// under the new id. The row itself is not entered in m_done here; mapped does that for the copies
// it asks for.
qint64 SchemaCopier::copyWithChildren(const Entity &entity, const QVariantList &row, const QStringList &columns, qint64 targetOwner)
{
    const qint64 id = copyRow(entity.table, entity.idColumn, row, columns, {{entity.ownerColumn, targetOwner}});
    if (entity.child) {
        const Entity &child = *entity.child;
        const Rows values = m_db.select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3").arg(child.table, child.ownerColumn, child.idColumn),
                                        {row[column(columns, entity.idColumn)]});
        for (const QVariantList &value : values.rows) {
            const qint64 copied = copyRow(child.table, child.idColumn, value, values.columns, {{child.ownerColumn, id}});
            // Noting each value under the new kind lets a later mappedValue find it without a
            // query. If value 9 of kind 5 became value 31 of new kind 12, the key ends in ":9:12"
            // and holds 31.
            m_done.insert(QStringLiteral("%1:%2:%3").arg(child.table).arg(value[column(values.columns, child.idColumn)].toLongLong()).arg(id),
                          copied);
        }
    }
    return id;
}

// The rows of the given tables under one owner, copied under its copy; a row
// that points at a meta kind and its value points at the target type's own.
void SchemaCopier::copyChildren(const QList<const ChildTable *> &tables, const QVariant &owner, qint64 ownerCopy, qint64 targetType)
{
    for (const ChildTable *t : tables) {
        const Rows rows = m_db.select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3").arg(t->table, t->owner, t->order), {owner});
        for (const QVariantList &row : rows.rows) {
            QHash<QString, QVariant> overrides{{t->owner, ownerCopy}};
            if (t->kind) {
                const Entity &value = *t->kind->child;
                // The old kind is kept beside the new one because the value needs both: the old to
                // check that it really belongs to that kind, the new to look under. With kind 5
                // mapped to 12, value 9 is checked against 5 and searched for by name in 12.
                const QVariant oldKind = row[column(rows.columns, t->kind->idColumn)];
                const QVariant kind = mapped(*t->kind, oldKind, targetType);
                overrides.insert(t->kind->idColumn, kind);
                overrides.insert(value.idColumn, mappedValue(value, row[column(rows.columns, value.idColumn)], oldKind, kind));
            }
            const qint64 copy = copyRow(t->table, t->key, row, rows.columns, overrides);
            // The children are read by the source row's key and written under the copy's, so the
            // source rows stay as they are.
            if (!t->children.isEmpty())
                copyChildren(t->children, row[column(rows.columns, t->key)], copy, targetType);
        }
    }
}

// The row of the target owner that stands for the given row: the row itself
// when it already belongs there, else the target's row of the same name,
// else a copy made there.
QVariant SchemaCopier::mapped(const Entity &entity, const QVariant &id, qint64 targetOwner, const QVariant &sourceOwner)
{
    if (isUnset(id))
        return id;
    // The target owner is part of the key because one copier may map the same row for several
    // targets, each with its own answer.
    const QString key = QStringLiteral("%1:%2:%3").arg(entity.table).arg(id.toLongLong()).arg(targetOwner);
    if (auto it = m_done.constFind(key); it != m_done.constEnd())
        return *it;
    const Rows rows = m_db.select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(entity.table, entity.idColumn), {id});
    if (rows.isEmpty())
        return id; // points nowhere already; the schema check reports it
    const QVariantList &row = rows.rows.first();
    const qint64 owner = row[column(rows.columns, entity.ownerColumn)].toLongLong();
    // An id that is no value of the source's kind (an entry of a list built on the server) stays as it is.
    if (!sourceOwner.isNull() && owner != sourceOwner.toLongLong())
        return id;
    QVariant result = id;
    if (owner != targetOwner) {
        QString where = entity.ownerColumn + QStringLiteral(" = ?");
        QVariantList values{targetOwner};
        // The placeholders and the values grow together and must stay in the same order: the owner
        // first, then the match columns.
        for (const QString &match : entity.matchColumns) {
            where += QStringLiteral(" AND ") + match + QStringLiteral(" = ?");
            values << row[column(rows.columns, match)];
        }
        const Rows same = m_db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(entity.idColumn, entity.table, where), values);
        // If several rows of the target are equal, the one with the lowest id is taken, thanks to
        // the ORDER BY.
        result = same.isEmpty() ? QVariant(copyWithChildren(entity, row, rows.columns, targetOwner)) : same.rows[0][0];
    }
    m_done.insert(key, result);
    return result;
}

// Maps a value under its already mapped kind. Without a kind on either side there is no owner to
// search under, so the id stays as it is.
QVariant SchemaCopier::mappedValue(const Entity &entity, const QVariant &id, const QVariant &sourceKind, const QVariant &targetKind)
{
    if (isUnset(sourceKind) || isUnset(targetKind))
        return id;
    return mapped(entity, id, targetKind.toLongLong(), sourceKind);
}

// targetSchema is written as given, so it should be the schema that targetSchemaType belongs to.
// The document type that decides the meta rows comes from targetSchemaType, and a type that does
// not exist throws before anything is inserted.
qint64 SchemaCopier::copyPostingDefinition(qint64 definition, qint64 targetSchema, qint64 targetSchemaType)
{
    const Rows source = existing(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_DEFINICJI"), definition,
                                 QStringLiteral("Definicja dekretu"));
    const QVariantList &row = source.rows.first();
    const qint64 type = documentTypeOfSchemaType(m_db, targetSchemaType);
    // The overrides are worked out before the insert runs, so an amount or description type
    // missing in the target is already there when the new definition points at it.
    const qint64 copy = copyRow(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_DEFINICJI"), row, source.columns,
                                {{QStringLiteral("ID_SCHEMATU"), targetSchema},
                                 {QStringLiteral("ID_QJS_TYP_DOK"), targetSchemaType},
                                 {QStringLiteral("ID_TYPU_KWOTY"), mapped(kAmountType, row[column(source.columns, QStringLiteral("ID_TYPU_KWOTY"))], type)},
                                 {QStringLiteral("ID_TYPU_OPISU"),
                                  mapped(kDescriptionType, row[column(source.columns, QStringLiteral("ID_TYPU_OPISU"))], type)}});
    copyChildren(kPostingDefinitionParts, definition, copy, type);
    return copy;
}

qint64 SchemaCopier::copyCostSchema(qint64 costSchema, qint64 targetDefinition)
{
    const Rows source = existing(kCostSchemas.table, kCostSchemas.key, costSchema, QStringLiteral("Schemat MPK"));
    // The cost schema has no document type of its own, so it is taken from the definition that
    // will own the copy. No row gives a null scalar, which turns into 0 and is reported below as a
    // missing definition.
    const qint64 type = m_db.scalar(QStringLiteral("SELECT Q.ID_TYPU_DOK FROM QJS_DEFINICJA_DEKRETU D JOIN QJS_TYP_DOK Q "
                                                   "ON Q.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK WHERE D.ID_DEFINICJI = ?"),
                                    {targetDefinition})
                            .toLongLong();
    if (type == 0)
        throw SqlError(QStringLiteral("Definicja dekretu o identyfikatorze %1 nie istnieje.").arg(targetDefinition));
    const qint64 copy = copyRow(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_SCHEMATU"), source.rows.first(), source.columns,
                                {{QStringLiteral("ID_DEFINICJI"), targetDefinition}});
    // Starts at the children of kCostSchemas: passing kCostSchemas itself would copy every cost
    // schema of an owner, not this one.
    copyChildren(kCostSchemas.children, costSchema, copy, type);
    return copy;
}

qint64 SchemaCopier::copyParameterDefinition(qint64 definition, qint64 targetSchema, qint64 targetSchemaType)
{
    const Rows source = existing(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_DEFINICJI"), definition,
                                 QStringLiteral("Definicja parametru"));
    const QVariantList &row = source.rows.first();
    const qint64 type = documentTypeOfSchemaType(m_db, targetSchemaType);
    const QVariant oldObject = row[column(source.columns, QStringLiteral("ID_OBIEKTU"))];
    const QVariant object = mapped(kParameterObject, oldObject, type);
    // The object must be mapped first, as the function is searched for among the functions of the
    // new object.
    const QVariant function = mappedValue(kFunction, row[column(source.columns, QStringLiteral("ID_FUNKCJI"))], oldObject, object);
    const qint64 copy = copyRow(QStringLiteral("QJS_DEFINICJA_INNE"), QStringLiteral("ID_DEFINICJI"), row, source.columns,
                                {{QStringLiteral("ID_SCHEMATU"), targetSchema},
                                 {QStringLiteral("ID_QJS_TYP_DOK"), targetSchemaType},
                                 {QStringLiteral("ID_OBIEKTU"), object},
                                 {QStringLiteral("ID_FUNKCJI"), function}});
    copyChildren(kParameterDefinitionParts, definition, copy, type);
    return copy;
}

// Both kinds of definition share m_done, so a meta row used by many of them is resolved once. Two
// posting definitions and one parameter definition give 3; the rows under them are not counted.
int SchemaCopier::copyTypeDefinitions(qint64 fromSchemaType, qint64 targetSchema, qint64 targetSchemaType)
{
    int copied = 0;
    // The ids are read in full before the first copy, so copying a type into itself does not pick
    // up the new definitions.
    const Rows postings = m_db.select(QStringLiteral("SELECT ID_DEFINICJI FROM QJS_DEFINICJA_DEKRETU WHERE ID_QJS_TYP_DOK = ? ORDER BY ID_DEFINICJI"),
                                      {fromSchemaType});
    for (const QVariantList &d : postings.rows) {
        copyPostingDefinition(d[0].toLongLong(), targetSchema, targetSchemaType);
        ++copied;
    }
    const Rows parameters = m_db.select(QStringLiteral("SELECT ID_DEFINICJI FROM QJS_DEFINICJA_INNE WHERE ID_QJS_TYP_DOK = ? ORDER BY ID_DEFINICJI"),
                                        {fromSchemaType});
    for (const QVariantList &d : parameters.rows) {
        copyParameterDefinition(d[0].toLongLong(), targetSchema, targetSchemaType);
        ++copied;
    }
    return copied;
}

void SchemaCopier::copyTypeMapping(qint64 fromSchemaType, qint64 targetSchemaType)
{
    const QString table = QStringLiteral("QJS_TYP_DOK");
    // The position matters: ID_TYPU_OPISU has index 2, which is used below to map it. New columns
    // belong after it, as the writer columns do.
    QStringList columns{QStringLiteral("ID_XV_TYP_DOK"), QStringLiteral("ID_XV_PACZKA"), QStringLiteral("ID_TYPU_OPISU"), QStringLiteral("OPIS"),
                        QStringLiteral("CZY_OPIS_WLASNY"), QStringLiteral("CZY_OPIS_SQL")};
    // The mapping's texts go with their writers, as a copied row's do.
    for (const schema::StoredText &text : schema::storedTexts())
        if (text.table == table)
            columns << text.writerColumn();
    const Rows source = m_db.select(QStringLiteral("SELECT %1 FROM %2 WHERE ID_QJS_TYP_DOK = ?").arg(columns.join(QStringLiteral(", ")), table),
                                    {fromSchemaType});
    // A source type that does not exist leaves the target's mapping untouched and raises no error.
    if (source.isEmpty())
        return;
    QVariantList values = source.rows.first();
    // The description type belongs to a document type, so the target gets its own row of that name
    // instead of the source's id.
    values[2] = mapped(kDescriptionType, values[2], documentTypeOfSchemaType(m_db, targetSchemaType));
    QStringList assignments;
    for (int i = 0; i < columns.size(); ++i) {
        assignments << columns[i] + QStringLiteral(" = ?");
        values[i] = copiedValue(table, columns[i], values[i]);
    }
    // Added last to fill the placeholder in WHERE, after one value for each assignment.
    values << targetSchemaType;
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID_QJS_TYP_DOK = ?").arg(table, assignments.join(QStringLiteral(", "))), values);
}

// Always makes a new kind, even where the document type has one of the same name, because it goes
// to copyWithChildren directly and not through mapped.
qint64 SchemaCopier::copyActionKind(qint64 kind, qint64 targetDocumentType)
{
    const Rows rows = existing(kActionKindDekr.table, kActionKindDekr.idColumn, kind, QStringLiteral("Definicja akcji dodatkowej"));
    return copyWithChildren(kActionKindDekr, rows.rows.first(), rows.columns, targetDocumentType);
}

// Like copyActionKind, this makes a new object each time; its functions are copied as the value
// list.
qint64 SchemaCopier::copyParameterObject(qint64 object, qint64 targetDocumentType)
{
    const Rows rows = existing(kParameterObject.table, kParameterObject.idColumn, object, QStringLiteral("Definicja parametru księgowania"));
    return copyWithChildren(kParameterObject, rows.rows.first(), rows.columns, targetDocumentType);
}

// Works through the side effect of mapped, which creates what the target lacks. A kind missing
// there arrives with its values, and the loop over them then finds each in m_done; a kind already
// there is filled up value by value.
void SchemaCopier::copyTypeMeta(qint64 fromDocumentType, qint64 toDocumentType)
{
    if (fromDocumentType == toDocumentType)
        return;
    for (const Entity *entity : kTypeMeta) {
        const Rows rows = m_db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1").arg(entity->idColumn, entity->table, entity->ownerColumn),
                                      {fromDocumentType});
        for (const QVariantList &row : rows.rows) {
            const QVariant target = mapped(*entity, row[0], toDocumentType);
            if (!entity->child)
                continue;
            // A kind the target already had gets the values it lacks.
            const Entity &child = *entity->child;
            const Rows values = m_db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1").arg(child.idColumn, child.table, child.ownerColumn),
                                            {row[0]});
            for (const QVariantList &value : values.rows)
                mappedValue(child, value[0], row[0], target);
        }
    }
}

} // namespace server::posting
