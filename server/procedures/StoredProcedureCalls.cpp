// The procedure store as the editors and the generator reach it: server
// procedures called with bound arguments.
#include "server/Functions.h"
#include "server/Procedures.h"
#include "server/posting/ProcedureStore.h"

namespace server {

namespace {

using posting::ProcedureStore;
using platform::sql::SqlError;

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result << QString::fromLatin1(name);
    return result;
}

Rows flagRow(const char *column, bool value)
{
    return singleRow({QString::fromLatin1(column)}, {value ? 1 : 0});
}

// KB_DecryptSP(name, mode, user): the text of the procedure into the user's VAZ_D rows.
const ProcedureRegistrar decrypt({QStringLiteral("KB_DecryptSP"), names({"nazwa", "tryb", "id_uzytkownika"}),
                                  [](ProcedureCall &call) {
                                      const int pieces = ProcedureStore::writePieces(call.db(), call.text(0),
                                                                                      call.isNull(2) ? 0 : call.integer(2));
                                      return singleRow({QStringLiteral("ILE_WIERSZY")}, {pieces});
                                  }});

const ProcedureRegistrar create({QStringLiteral("ZQ_ProceduraUtworz"), names({"tekst", "id_schematu"}), [](ProcedureCall &call) {
                                     ProcedureStore::create(call.db(), call.text(0), call.value(1), false);
                                     return Rows{};
                                 }});

// Creates or replaces: what a generator that writes the procedure again needs.
const ProcedureRegistrar save({QStringLiteral("ZQ_ProceduraZapisz"), names({"tekst", "id_schematu"}), [](ProcedureCall &call) {
                                   ProcedureStore::create(call.db(), call.text(0), call.value(1), true);
                                   return Rows{};
                               }});

// "alter procedure NAME rest", as the procedure editor sends it.
const ProcedureRegistrar alter({QStringLiteral("ZQ_ProceduraZmien"), names({"polecenie"}), [](ProcedureCall &call) {
                                    ProcedureStore::alter(call.db(), call.text(0));
                                    return Rows{};
                                }});

const ProcedureRegistrar drop({QStringLiteral("ZQ_ProceduraUsun"), names({"nazwa"}), [](ProcedureCall &call) {
                                   return flagRow("USUNIETA", ProcedureStore::drop(call.db(), call.text(0)));
                               }});

const ProcedureRegistrar exists({QStringLiteral("ZQ_ProceduraIstnieje"), names({"nazwa"}), [](ProcedureCall &call) {
                                     return flagRow("ISTNIEJE", ProcedureStore::exists(call.db(), call.text(0)));
                                 }});

// The syntax check ("SET PARSEONLY ON", the text, "SET PARSEONLY OFF"): every
// statement prepared, none run; a fault fails the call with "Linia n: …".
const ProcedureRegistrar check({QStringLiteral("ZQ_ProceduraSprawdz"), names({"tekst"}), [](ProcedureCall &call) {
                                    ProcedureStore::check(call.db(), call.text(0));
                                    return Rows{};
                                }});

// ZQ_BLAD(text) fails its statement with the text: how a procedure stops with a message.
const SqlFunctionRegistrar error({QStringLiteral("ZQ_BLAD"), 1,
                                  [](const QVariantList &args) -> QVariant { throw SqlError(args.value(0).toString()); },
                                  QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_BLAD(t TEXT) RETURNS INTEGER LANGUAGE plpgsql AS "
                                                 "$$ BEGIN RAISE EXCEPTION '%', t; END $$"),
                                  false});

} // namespace

} // namespace server
