// Data sources: the kinds of program documents come from (a fixed list that
// comes with the database) and each firm's sources.
#include "Migrations.h"

#include "server/posting/SourceKinds.h"

namespace server::schema {

namespace {

void createDataSources(MigrationContext &m)
{
    m.create({"QJ_TYP_ZRDANYCH",
              {integer("ID_TYPU_QJ_ZRDANYCH").notNull(), varchar("NAZWA", 50), varchar("SKROT", 10)},
              {"ID_TYPU_QJ_ZRDANYCH"}});
    for (const posting::SourceKind &kind : posting::sourceKinds())
        m.db().exec(QStringLiteral("INSERT INTO QJ_TYP_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, NAZWA, SKROT) VALUES (?, ?, ?)"),
                    {kind.id, kind.name, kind.code});

    m.create({"QJ_ZRDANYCH",
              {id("ID_QJ_ZRDANYCH"), integer("ID_TYPU_QJ_ZRDANYCH").notNull(), integer("ID_FIRMY").notNull(),
               varchar("NAZWA", 19), varchar("OPIS", 49), flag("CZY_ZADEKRETOWANE"), flag("CZY_WSPOLNA_BAZA"),
               flag("CZY_UPROSZCZONY_IMPORT"), flag("DOMYSLNE"), flag("AKTYWNY_VIEWS")},
              {},
              {{{"ID_FIRMY", "ID_QJ_ZRDANYCH"}}}});
}

const MigrationRegistrar dataSources({200, QStringLiteral("Źródła danych i ich rodzaje"), createDataSources});

} // namespace

} // namespace server::schema
