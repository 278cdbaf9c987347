#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace platform::sql {
class Database;
struct Rows;
}

namespace server::posting {

// Copies what a schema is made of under new ids: posting definitions with
// their classification, condition groups, conditions, extra actions and
// cost-centre schemas; parameter definitions with their conditions; whole
// document types of a schema; meta definitions of a document type.
//
// A definition copied to a type of another document type keeps pointing at
// meta definitions of its own type: amount and description types, condition
// kinds and values, action kinds and values, parameter objects and values
// are taken from the target type by name, and copied there when it lacks them.
//
// Every text and choice copied, by an insert or an update, carries its
// writer (server/schema/TextWriters.h): no copy makes another's text the
// copying role's.
class SchemaCopier {
public:
    explicit SchemaCopier(platform::sql::Database &db) : m_db(db) {}

    qint64 copyPostingDefinition(qint64 definition, qint64 targetSchema, qint64 targetSchemaType);
    qint64 copyParameterDefinition(qint64 definition, qint64 targetSchema, qint64 targetSchemaType);
    qint64 copyCostSchema(qint64 costSchema, qint64 targetDefinition);
    // Every posting and parameter definition of one schema document type into another; the number copied.
    int copyTypeDefinitions(qint64 fromSchemaType, qint64 targetSchema, qint64 targetSchemaType);
    // The mapping of one schema document type (ledger type, journal, description) onto another.
    void copyTypeMapping(qint64 fromSchemaType, qint64 targetSchemaType);

    // A copy of an action kind (QJD_RODZAJ_WART_DOD_DEKR) or a parameter object
    // (QJD_OBIEKTY_INNE) with its value list, for another document type.
    qint64 copyActionKind(qint64 kind, qint64 targetDocumentType);
    qint64 copyParameterObject(qint64 object, qint64 targetDocumentType);
    // Every meta definition of one document type that the other lacks (by name).
    void copyTypeMeta(qint64 fromDocumentType, qint64 toDocumentType);

    struct Entity;
    struct ChildTable;

private:
    // sourceOwner, when given, is the owner the row must have to be mapped at all.
    QVariant mapped(const Entity &entity, const QVariant &id, qint64 targetOwner, const QVariant &sourceOwner = {});
    QVariant mappedValue(const Entity &entity, const QVariant &id, const QVariant &sourceKind, const QVariant &targetKind);
    // The row of that id; SqlError "<what> o identyfikatorze <id> nie istnieje." when there is none.
    platform::sql::Rows existing(const QString &table, const QString &idColumn, qint64 id, const QString &what);
    // A copied column's value as the copy writes it: a writer column carries its writer.
    QVariant copiedValue(const QString &table, const QString &column, const QVariant &value) const;
    qint64 copyRow(const QString &table, const QString &idColumn, const QVariantList &row, const QStringList &columns,
                   const QHash<QString, QVariant> &overrides);
    qint64 copyWithChildren(const Entity &entity, const QVariantList &row, const QStringList &columns, qint64 targetOwner);
    void copyChildren(const QList<const ChildTable *> &tables, const QVariant &owner, qint64 ownerCopy, qint64 targetType);

    platform::sql::Database &m_db;
    QHash<QString, QVariant> m_done; // "table:old id:target owner" → id in the target
};

} // namespace server::posting
