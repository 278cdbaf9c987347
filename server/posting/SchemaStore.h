#pragma once

#include <QString>
#include <QVariant>

namespace platform::sql {
class Database;
}

// Small reads and marks shared by the server's schema procedures.
namespace server::posting {

// A text as the column takes it: at most that many characters.
QString fit(const QString &text, int width);

// The schema a row belongs to; throw SqlError with the given text when the row does not exist.
qint64 schemaOfSchemaType(platform::sql::Database &db, qint64 schemaType);
qint64 schemaOfDefinition(platform::sql::Database &db, qint64 definition);
qint64 schemaOfParameterDefinition(platform::sql::Database &db, qint64 definition);
qint64 schemaOfConditionGroup(platform::sql::Database &db, qint64 group);
qint64 schemaOfCostSchema(platform::sql::Database &db, qint64 costSchema);
qint64 schemaOfCostConditionGroup(platform::sql::Database &db, qint64 group);
// The document type (QJD_TYP_DOK) of a schema document type.
qint64 documentTypeOfSchemaType(platform::sql::Database &db, qint64 schemaType);

// A schema whose rules changed no longer matches its generated procedure:
// "Brak modyfikacji" becomes "Nieaktualna".
void markSchemaChanged(platform::sql::Database &db, qint64 schema);

} // namespace server::posting
