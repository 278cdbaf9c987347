// The server procedures that build and refresh a source's meta layer from the
// data of server/posting/MetaLayer. Each call is one transaction.
#include "server/Procedures.h"
#include "server/posting/MetaLayer.h"

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// pr_qj_IniTypyDok(source, kind, cash-module flag, invoice-module flag).
Rows buildTypes(ProcedureCall &call)
{
    posting::buildDocumentTypes(call.db(), int(call.integer(0)), int(call.integer(1)), call.integer(2) != 0, call.integer(3) != 0);
    return {};
}

// The metabase update of a shared-database source: the tree, the schemas'
// types and the variables, each step that wrote
// something logged in QJD_TABELA_AKTUALIZACJI (left empty when nothing needed
// an update). The server knows no module flags of the client, so a TW source
// gets the types of both modules.
Rows updateStructures(ProcedureCall &call)
{
    Database &db = call.db();
    const int source = int(call.integer(0));
    db.exec(QStringLiteral("DELETE FROM QJD_TABELA_AKTUALIZACJI"));
    db.exec(QStringLiteral("DELETE FROM QJD_TABELA_AKTUALIZACJI_PD"));
    const posting::BuildCounts types = posting::buildDocumentTypes(db, source, posting::sourceKindId(db, source), true, true);
    const int schemaTypes = posting::attachDocumentTypesToSchemas(db, source);
    const int variables = posting::buildVariables(db, source);
    const struct {
        const char *entry;
        int count;
    } steps[] = {
        {"Dodano typy dokumentów", types.documentTypes},
        {"Dodano typy kwot", types.amountTypes},
        {"Dodano typy opisów", types.descriptionTypes},
        {"Dodano definicje warunków", types.conditionKinds},
        {"Dodano wartości warunków", types.conditionValues},
        {"Dodano definicje akcji dodatkowych", types.actionKinds},
        {"Dodano definicje parametrów księgowania", types.parameterObjects},
        {"Dodano typy dokumentów do schematów księgowania", schemaTypes},
        {"Zaktualizowano definicje zmiennych", variables},
    };
    for (const auto &step : steps)
        if (step.count > 0)
            db.exec(QStringLiteral("INSERT INTO QJD_TABELA_AKTUALIZACJI (WPIS, ILOSC, UWAGI) VALUES (?, ?, '')"),
                    {QString::fromUtf8(step.entry), step.count});
    return {};
}

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_qj_IniTypyDok"), QStringList{"id_qj_zrdanych", "id_typu_qj_zrdanych", "modul_kasy", "modul_faktury"},
                        buildTypes}),
    ProcedureRegistrar({QStringLiteral("pr_qjs_AktualizujTypyDok"), QStringList{"id_qj_zrdanych"},
                        [](ProcedureCall &call) {
                            posting::attachDocumentTypesToSchemas(call.db(), int(call.integer(0)));
                            return Rows();
                        }}),
    ProcedureRegistrar({QStringLiteral("pr_qjd_IniDefZmiennych"), QStringList{"id_qj_zrdanych"},
                        [](ProcedureCall &call) {
                            posting::buildVariables(call.db(), int(call.integer(0)));
                            return Rows();
                        }}),
    ProcedureRegistrar({QStringLiteral("pr_qj_AktualizujStrukturyQJD"), QStringList{"id_qj_zrdanych"}, updateStructures}),
    // The data-sources window passes two more values (0, 1) that the update does not need.
    ProcedureRegistrar({QStringLiteral("KB_LusorAktualizujStrukturyQJD"), QStringList{"id_qj_zrdanych", "tryb", "dziennik"}, updateStructures}),
};

} // namespace

} // namespace server::procedures
