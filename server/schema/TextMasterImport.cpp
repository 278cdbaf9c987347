// The firm's fixed assets, written by the text import of master data, and the
// views through which the import's result window reads the status of each
// buffered row of the importing user.
#include "Migrations.h"

namespace server::schema {

namespace {

void createTextMasterImport(MigrationContext &m)
{
    m.create({"MAJATEK",
              {id("ID_MAJATEK"), integer("ID_FIRMY").notNull(), varchar("NRINWENT", 39), smallint("TYP"),
               varchar("NAZWA", 99), day("DPRZYJ"), day("DZAKUP")},
              {},
              {{{"ID_FIRMY", "NRINWENT"}}}});

    const struct {
        const char *view, *table, *name;
    } views[] = {
        {"V_QJ_TXT_KONTRAHENT", "QJ_TXT_KONTRAHENT", "COALESCE(NAZWA, '')"},
        {"V_QJ_TXT_PRACOWNIK", "QJ_TXT_PRACOWNIK", "COALESCE(NAZWISKO, '') || ' ' || COALESCE(IMIE_1, '')"},
        {"V_QJ_TXT_MAJATEK", "QJ_TXT_MAJATEK", "COALESCE(NAZWA, '')"},
    };
    for (const auto &v : views)
        m.exec(QStringLiteral("CREATE VIEW %1 AS SELECT ID_%2 AS ID, ID_UZYTKOWNIKA AS IDUZYTKOWNIKA, STATUS AS STATUS, "
                              "NR_LINII, SUBSTR(%3, 1, 100) AS NAZWA FROM %2")
                   .arg(QLatin1String(v.view), QLatin1String(v.table), QLatin1String(v.name)));
}

const MigrationRegistrar textMasterImport({360, QStringLiteral("Środki trwałe i widoki wyniku importu danych podstawowych"),
                                           createTextMasterImport});

} // namespace

} // namespace server::schema
