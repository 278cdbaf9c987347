// The stand-in document store of the e-declarations keeps, with each document,
// the declaration it was made from.
#include "Migrations.h"

namespace server::schema {

namespace {

void addDeclarationOfDocument(MigrationContext &m)
{
    m.addColumn(QStringLiteral("EDEKLARACJE_DOKUMENT"), integer("ID_DEKLARACJE_NAG").defaultTo("0"));
}

const MigrationRegistrar documentDeclaration({560, QStringLiteral("Deklaracja każdego dokumentu e-deklaracji"), addDeclarationOfDocument});

} // namespace

} // namespace server::schema
