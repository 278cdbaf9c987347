// The server procedures through which the cost-centre windows store a schema
// row and its own lines. Each call is one transaction (the registry's); a new
// row's id comes back from the insert as the answer's row.
#include "server/Procedures.h"
#include "server/posting/SchemaStore.h"

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using posting::fit;
using posting::markSchemaChanged;

// Both procedures below branch only on mode 1, so without this check a 0 or a 3 would be handled
// as an update. It runs right after the mode is read, before a schema is looked up or a row
// written.
void checkMode(qint64 mode)
{
    if (mode != 1 && mode != 2)
        throw SqlError(QStringLiteral("Nieprawidłowy tryb zapisu: %1.").arg(mode));
}

// pr_qj_ZapiszSchematMPK(mode 1 create | 2 save, schema, definition, name, automaton flag, automaton,
// side, negation, own condition flag, own condition, remainder flag). A new schema gets its first
// condition group, so its conditions always have a group to go to.
Rows saveCostSchema(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode);
    qint64 id = call.integer(1);
    // The definition counts only for a new row. A save ignores argument 2 and its UPDATE does not
    // set ID_DEFINICJI, so saving cannot move a row to another definition.
    const qint64 definition = mode == 1 ? call.integer(2) : 0;
    // The posting schema to mark as changed is found from the definition for a new row, which has
    // no id yet, and from the stored row otherwise.
    const qint64 schema = mode == 1 ? posting::schemaOfDefinition(db, definition) : posting::schemaOfCostSchema(db, id);
    // Whatever is not "MA" after trimming and upper-casing becomes "WN": " ma " gives "MA", while
    // an empty text or "X" gives "WN".
    const QString side = call.text(6).trimmed().toUpper() == QLatin1String("MA") ? QStringLiteral("MA") : QStringLiteral("WN");
    // These eight values stand in the column order shared by the INSERT and the UPDATE below. Each
    // statement adds one more at the end, the definition or the row's id, so a new column has to
    // be placed in both statements and here alike.
    const QVariantList values{fit(call.text(3).trimmed(), 30), call.integer(4), call.integer(5), side, call.integer(7), call.integer(8),
                              fit(call.text(9), 1000), call.integer(10)};
    if (mode == 1) {
        id = db.insertReturningId(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, "
                                                 "CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE, ID_DEFINICJI) VALUES (?,?,?,?,?,?,?,?,?) "
                                                 "RETURNING ID_SCHEMATU"),
                                  values + QVariantList{definition});
        // Needs the id the insert has just returned, and runs for a new row only, so repeated
        // saves add no further groups.
        db.exec(QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW_MPK (ID_SCHEMATU, NAZWA, NR) VALUES (?, 'Grupa podst.', 1)"), {id});
    } else {
        db.exec(QStringLiteral("UPDATE QJS_SCHEMAT_MPK SET NAZWA = ?, CZY_AUTOMAT = ?, ID_MPK_SCHEMAT_NAG = ?, STRONA = ?, CZY_NEGACJA = ?, "
                               "CZY_WARUNEK_WLASNY = ?, WARUNEK_WLASNY = ?, CZY_DOPELNIENIE = ? WHERE ID_SCHEMATU = ?"),
                values + QVariantList{id});
    }
    markSchemaChanged(db, schema);
    // Both modes answer with the id: the new one after a create, the one passed in after a save.
    return singleRow({QStringLiteral("ID_SCHEMATU")}, {id});
}

// pr_qj_ZapiszDefinicjeMPK(mode 1 create | 2 save, line, schema, percentage, tree selection, indicators 1 … 5).
Rows saveCostLine(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode);
    qint64 id = call.integer(1);
    const qint64 costSchema = call.integer(2);
    // The line's own id plays no part here: in both modes the posting schema is reached through
    // the cost schema the caller names.
    const qint64 schema = posting::schemaOfCostSchema(db, costSchema);
    // The percentage is passed on as it came, not through integer(), so a fractional share is not
    // forced into a whole number; a null becomes 0.
    const QVariantList values{call.value(3).isNull() ? QVariant(0) : call.value(3), fit(call.text(4).trimmed(), 160), call.integer(5),
                              call.integer(6), call.integer(7), call.integer(8), call.integer(9)};
    if (mode == 1) {
        id = db.insertReturningId(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, WSKAZNIK_2_ID, "
                                                 "WSKAZNIK_3_ID, WSKAZNIK_4_ID, WSKAZNIK_5_ID, ID_SCHEMATU) VALUES (?,?,?,?,?,?,?,?) "
                                                 "RETURNING ID_DEFINICJI"),
                                  values + QVariantList{costSchema});
    } else if (db.execCount(QStringLiteral("UPDATE QJS_DEFINICJA_MPK SET KWOTA_WSKAZNIK = ?, DRZEWO_ZBIOR_ID = ?, WSKAZNIK_1_ID = ?, "
                                           "WSKAZNIK_2_ID = ?, WSKAZNIK_3_ID = ?, WSKAZNIK_4_ID = ?, WSKAZNIK_5_ID = ? "
                                           "WHERE ID_DEFINICJI = ? AND ID_SCHEMATU = ?"),
                            values + QVariantList{id, costSchema})
               == 0) {
        // The UPDATE matches on both the line and its cost schema, so a line that exists under
        // another cost schema also ends here. Throwing now means the schema is not marked as
        // changed for a save that touched nothing.
        throw SqlError(QStringLiteral("Definicja MPK o identyfikatorze %1 nie istnieje.").arg(id));
    }
    markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_DEFINICJI")}, {id});
}

// The position of a name in each list is the index its handler reads: "strona" is seventh, hence
// call.text(6). Reordering a list means renumbering the handler.
const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszSchematMPK"),
                        QStringList{"tryb", "id_schematu", "id_definicji", "nazwa", "czy_automat", "id_mpk_schemat_nag", "strona",
                                    "czy_negacja", "czy_warunek_wlasny", "warunek_wlasny", "czy_dopelnienie"},
                        saveCostSchema}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszDefinicjeMPK"),
                        QStringList{"tryb", "id_definicji", "id_schematu", "kwota_wskaznik", "drzewo_zbior_id", "wskaznik_1_id",
                                    "wskaznik_2_id", "wskaznik_3_id", "wskaznik_4_id", "wskaznik_5_id"},
                        saveCostLine}),
};

} // namespace

} // namespace server::procedures
