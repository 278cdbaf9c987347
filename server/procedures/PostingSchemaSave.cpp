// The server procedures through which the schema windows store posting
// definitions and what hangs on them. Each call is one transaction (the
// registry's); a new row's id comes back from the insert as the answer's row.
#include "server/Procedures.h"
#include "server/posting/SchemaStore.h"

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using posting::fit;
using posting::markSchemaChanged;

// The create code is passed in because it differs between procedures: definitions and parameter
// definitions create with 1, conditions and additional actions create with 0. Save is 2 in each of
// them.
void checkMode(qint64 mode, qint64 create, qint64 save)
{
    // Any other number is refused before a statement is built. Without this, the callers' else
    // branches would treat an unknown mode as a save.
    if (mode != create && mode != save)
        throw SqlError(QStringLiteral("Nieprawidłowy tryb zapisu: %1.").arg(mode));
}

// A schema document type of another schema would move the definition between schemas.
void checkSchemaType(Database &db, qint64 schema, qint64 schemaType)
{
    // The owner is looked up from the stored document type and compared with the schema the caller
    // sent, on create as well as on save, since both modes write the two ids into the same row.
    if (posting::schemaOfSchemaType(db, schemaType) != schema)
        throw SqlError(QStringLiteral("Typ dokumentu %1 nie należy do schematu %2.").arg(schemaType).arg(schema));
}

// Turns a row count into an error when nothing was found. The count may come from an UPDATE or, in
// saveAction and initialiseSchema, from the size of a SELECT result. In those two it also guards
// the rows[0] access that follows.
void checkUpdated(int count, const QString &what, qint64 id)
{
    // Only zero is an error. The SqlError leaves the procedure at once, so the caller's
    // markSchemaChanged and its answer row are not reached.
    if (count == 0)
        throw SqlError(QStringLiteral("%1 o identyfikatorze %2 nie istnieje.").arg(what).arg(id));
}

// pr_qj_ZapiszDefinicjeDekretu: mode (1 create, 2 save), then the columns in the order of the definition form.
Rows saveDefinition(ProcedureCall &call)
{
    // The steps run as check, write, mark the schema changed, answer. Both modes share one value
    // list and one column list, so a new column has to be added to both lists, to the INSERT
    // placeholders and to the parameter names in the registration.
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode, 1, 2);
    const qint64 schema = call.integer(2);
    const qint64 schemaType = call.integer(3);
    // Must come before the write, because the schema and its document type are both stored from
    // the call.
    checkSchemaType(db, schema, schemaType);
    // Twenty values bound by position: each must stand at the same place as its column in the list
    // below. Call position and list position differ by two, as the mode and the id come first in
    // the call: KONTO_WN is argument 7 and the sixth value.
    const QVariantList values{
        schema,
        schemaType,
        call.integer(4),                // ID_TYPU_KWOTY
        call.integer(5),                // ID_TYPU_OPISU
        call.integer(6),                // CZY_KONTO_WN_WLASNE
        fit(call.text(7), 998),         // KONTO_WN
        call.integer(8),                // CZY_KONTO_MA_WLASNE
        fit(call.text(9), 998),         // KONTO_MA
        fit(call.text(10), 998),        // OPIS
        call.integer(11),               // CZY_NEGACJA
        fit(call.text(12), 30),         // TYP_DEKRETU
        fit(call.text(13), 3),          // KOD_RODZAJU_ANALITYKI_WN
        fit(call.text(14), 3),          // KOD_RODZAJU_ANALITYKI_MA
        call.integer(15),               // SCALAJ_POZYCJE
        call.integer(16),               // CZY_WARUNEK_WLASNY
        fit(call.text(17), 998),        // WARUNEK_WLASNY
        call.integer(18),               // CZY_KWOTA_WLASNA
        fit(call.text(19), 998),        // KWOTA_WLASNA
        call.integer(20),               // CZY_OPIS_WLASNY
        call.integer(21),               // CZY_OPIS_SQL
    };
    // One text serves both statements: the INSERT takes it whole, the UPDATE splits it on a comma
    // followed by one space. Keep exactly that separator, also where a literal continues on the
    // next line, or two names would end up in one assignment.
    const QString columns = QStringLiteral("ID_SCHEMATU, ID_QJS_TYP_DOK, ID_TYPU_KWOTY, ID_TYPU_OPISU, CZY_KONTO_WN_WLASNE, KONTO_WN, "
                                           "CZY_KONTO_MA_WLASNE, KONTO_MA, OPIS, CZY_NEGACJA, TYP_DEKRETU, KOD_RODZAJU_ANALITYKI_WN, "
                                           "KOD_RODZAJU_ANALITYKI_MA, SCALAJ_POZYCJE, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, "
                                           "CZY_KWOTA_WLASNA, KWOTA_WLASNA, CZY_OPIS_WLASNY, CZY_OPIS_SQL");
    // The id sent by the caller matters only when saving; on create it is replaced by the one the
    // insert returns.
    qint64 id = call.integer(1);
    if (mode == 1) {
        id = db.insertReturningId(QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
                                                 "RETURNING ID_DEFINICJI")
                                      .arg(columns),
                                  values);
        // Conditions belong to a group; a new definition starts with one, so none is ever left without.
        db.exec(QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW (ID_DEFINICJI, NAZWA, NR) VALUES (?, 'Grupa podst.', 1)"), {id});
    } else {
        // Builds "ID_SCHEMATU = ?, ID_QJS_TYP_DOK = ?, ..." in column order, so the list bound for
        // the INSERT fits the UPDATE unchanged.
        QString assignments;
        for (const QString &column : columns.split(QStringLiteral(", ")))
            assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + column + QStringLiteral(" = ?");
        // The id is appended as the twenty-first value, for the WHERE. All twenty columns are
        // rewritten, so the caller has to send the complete definition and not just the fields
        // that changed.
        checkUpdated(db.execCount(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET %1 WHERE ID_DEFINICJI = ?").arg(assignments),
                                  values + QVariantList{id}),
                     QStringLiteral("Definicja dekretu"), id);
    }
    // Reached by both modes, and only after the writes have succeeded, since a failed check throws
    // earlier.
    markSchemaChanged(db, schema);
    // The same answer shape for both modes: the new id after a create, the caller's own id after a
    // save.
    return singleRow({QStringLiteral("ID_DEFINICJI")}, {id});
}

// pr_qj_ZapiszDefinicjeDekretuBT: the definition, then the classification's columns in table order.
Rows saveBudgetClassification(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 definition = call.integer(0);
    // The call carries no schema, so it is found through the definition; it is needed at the end
    // to mark the schema as changed.
    const qint64 schema = posting::schemaOfDefinition(db, definition);
    // A blank type, including one made only of spaces, is stored as 'n'.
    QString type = call.text(1).trimmed();
    if (type.isEmpty())
        type = QStringLiteral("n");
    // Twelve column values and then the definition. With the definition last, the same list fits
    // both statements: it fills the WHERE of the UPDATE and the final column of the INSERT.
    const QVariantList values{fit(type, 1),           fit(call.text(2), 3), fit(call.text(3), 5), fit(call.text(4), 3),
                              fit(call.text(5), 1),   fit(call.text(6), 5), call.integer(7),      call.integer(8),
                              call.integer(9),        call.integer(10),     call.integer(11),     call.integer(12),
                              definition};
    // There is no mode here. The update is tried first and its row count tells whether the
    // definition already has a classification row.
    const int updated = db.execCount(QStringLiteral("UPDATE QJS_DEFINICJA_BT SET TYP = ?, KLAS_DZIAL = ?, KLAS_ROZDZIAL = ?, KLAS_PARAGRAF = ?, "
                                                    "KLAS_PARAGRAF_4 = ?, KLAS_SUBANALITYKA = ?, WYDATEK = ?, KOSZT = ?, ZAANGAZOWANIE = ?, "
                                                    "DOCHOD = ?, WPLYW = ?, SRODKI_PIENIEZNE = ? WHERE ID_DEFINICJI = ?"),
                                     values);
    // Zero rows is the normal first save and not an error, which is why checkUpdated is not used.
    // The column order repeats that of the UPDATE, with ID_DEFINICJI at the end.
    if (updated == 0)
        db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_BT (TYP, KLAS_DZIAL, KLAS_ROZDZIAL, KLAS_PARAGRAF, KLAS_PARAGRAF_4, "
                               "KLAS_SUBANALITYKA, WYDATEK, KOSZT, ZAANGAZOWANIE, DOCHOD, WPLYW, SRODKI_PIENIEZNE, ID_DEFINICJI) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                values);
    markSchemaChanged(db, schema);
    // No row is answered: the classification is addressed by the definition's id, which the caller
    // already has.
    return {};
}

// The three condition procedures take (mode 0 create | 2 save, condition, document type, owner, kind's value
// type, typed value, value id, kind, operator, negation); they differ in their tables.
struct ConditionTables {
    // The names are spliced into the SQL text, since table and column names cannot be bound as
    // parameters. They must therefore be constants from the code and never text taken from a call.
    const char *conditions;
    // Key column of the conditions table. It is used in RETURNING and in the WHERE of the update,
    // and also becomes the column name of the answer.
    const char *key;
    // Column holding the row a condition hangs on: a condition group or a parameter definition,
    // depending on the procedure.
    const char *owner;
    // Width passed to fit for WARTOSC; it is not the same for all three tables.
    int valueWidth;
    // Finds the schema from the owner's id. It has to match the owner column: a lookup for groups
    // given a definition's id would search by the wrong kind of id.
    qint64 (*schemaOfOwner)(Database &, qint64);
};

Rows saveCondition(ProcedureCall &call, const ConditionTables &t)
{
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode, 0, 2);
    const qint64 owner = call.integer(3);
    // The owner is the only link to the schema in this call, so it is resolved before anything is
    // written.
    const qint64 schema = t.schemaOfOwner(db, owner);
    // Order of the six columns below. The operator is trimmed before it is fitted to 4 characters,
    // so that leading spaces do not use up the width.
    const QVariantList values{owner, fit(call.text(5), t.valueWidth), call.integer(6), call.integer(7), fit(call.text(8).trimmed(), 4),
                              call.integer(9)};
    const QString columns = QStringLiteral("%1, WARTOSC, ID_WARUNKU, ID_RODZAJU_WARUNKU, OPERATOR, CZY_NEGACJA").arg(QLatin1String(t.owner));
    qint64 id = call.integer(1);
    if (mode == 0) {
        // For posting conditions this reads INSERT INTO QJS_WARUNEK_DEKR (ID_GRUPY, WARTOSC, ...)
        // ... RETURNING ID_WARUNKU_DEKR. The arguments are given in a single arg call, which
        // replaces the markers in one pass.
        id = db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?) RETURNING %3")
                                      .arg(QLatin1String(t.conditions), columns, QLatin1String(t.key)),
                                  values);
    } else {
        // The assignments are written out here and must keep the order of the column list above,
        // because both statements bind the same values. The condition's id follows as the seventh,
        // for the WHERE.
        checkUpdated(db.execCount(QStringLiteral("UPDATE %1 SET %2 = ?, WARTOSC = ?, ID_WARUNKU = ?, ID_RODZAJU_WARUNKU = ?, OPERATOR = ?, "
                                                 "CZY_NEGACJA = ? WHERE %3 = ?")
                                      .arg(QLatin1String(t.conditions), QLatin1String(t.owner), QLatin1String(t.key)),
                                  values + QVariantList{id}),
                     QStringLiteral("Warunek"), id);
    }
    markSchemaChanged(db, schema);
    // The answer's column is named after the table's key, so it differs by procedure:
    // ID_WARUNKU_DEKR, ID_WARUNKU_INNE or ID_WARUNKU_MPK.
    return singleRow({QString::fromLatin1(t.key)}, {id});
}

const ConditionTables kPostingConditions{"QJS_WARUNEK_DEKR", "ID_WARUNKU_DEKR", "ID_GRUPY", 50, posting::schemaOfConditionGroup};
// Parameter conditions hang directly on their definition, with no group between, hence the
// different owner column and schema lookup.
const ConditionTables kParameterConditions{"QJS_WARUNEK_INNE", "ID_WARUNKU_INNE", "ID_DEFINICJI", 49, posting::schemaOfParameterDefinition};
const ConditionTables kCostConditions{"QJS_WARUNEK_MPK", "ID_WARUNKU_MPK", "ID_GRUPY", 50, posting::schemaOfCostConditionGroup};

// pr_qj_ZapiszWartDodDekr: (mode 0 create | 2 save, action, document type, definition, kind's value type,
// value text, entry id, kind, move). A move (1 one place down, 2 one place up) only swaps the action's
// priority with its neighbour's: the edit fields it is sent with may be empty.
Rows saveAction(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode, 0, 2);
    const qint64 definition = call.integer(3);
    // Resolved for a move too, since changing the order of actions also marks the schema as
    // changed.
    const qint64 schema = posting::schemaOfDefinition(db, definition);
    const qint64 move = call.integer(8);
    qint64 id = call.integer(1);
    if (mode == 0) {
        // A new action goes to the end of its definition: numbers 1, 2 and 5 give 6, and a
        // definition without actions gives 1 through the COALESCE.
        const qint64 nr = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NR), 0) + 1 FROM QJS_WART_DOD_DEKR WHERE ID_DEFINICJI = ?"), {definition})
                              .toLongLong();
        // The kind (argument 7) is bound before the value id (argument 6), following the column
        // list and not the order of the call.
        id = db.insertReturningId(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) "
                                                 "VALUES (?, ?, ?, ?, ?) RETURNING ID_WART_DOD_DEKR"),
                                  {definition, call.integer(7), call.integer(6), fit(call.text(5), 48), nr});
    } else if (move == 0) {
        // NR is left alone, so editing an action keeps its place. The definition in the WHERE
        // makes an action of another definition count as not existing.
        checkUpdated(db.execCount(QStringLiteral("UPDATE QJS_WART_DOD_DEKR SET ID_RODZAJU_WART = ?, ID_WART_DOD = ?, WARTOSC = ? "
                                                 "WHERE ID_WART_DOD_DEKR = ? AND ID_DEFINICJI = ?"),
                                  {call.integer(7), call.integer(6), fit(call.text(5), 48), id, definition}),
                     QStringLiteral("Akcja dodatkowa"), id);
    } else {
        // The current number is read from the table, not taken from the caller, and again only
        // within the given definition.
        const auto own = db.select(QStringLiteral("SELECT NR FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ? AND ID_DEFINICJI = ?"),
                                   {id, definition});
        checkUpdated(int(own.size()), QStringLiteral("Akcja dodatkowa"), id);
        const qint64 nr = own.rows[0][0].toLongLong();
        // Actions are ordered by NR and then by id, so rows with equal numbers still have a
        // definite neighbour. Down takes the nearest row after this one, up the nearest before it;
        // any non-zero move other than 1 is handled as up.
        const QString neighbour = move == 1
                                      ? QStringLiteral("SELECT ID_WART_DOD_DEKR, NR FROM QJS_WART_DOD_DEKR WHERE ID_DEFINICJI = ? AND "
                                                       "(NR > ? OR (NR = ? AND ID_WART_DOD_DEKR > ?)) ORDER BY NR, ID_WART_DOD_DEKR LIMIT 1")
                                      : QStringLiteral("SELECT ID_WART_DOD_DEKR, NR FROM QJS_WART_DOD_DEKR WHERE ID_DEFINICJI = ? AND "
                                                       "(NR < ? OR (NR = ? AND ID_WART_DOD_DEKR < ?)) ORDER BY NR DESC, "
                                                       "ID_WART_DOD_DEKR DESC LIMIT 1");
        // Both queries take the same four values in the same order, the number twice: once for the
        // comparison and once for the tie.
        const auto other = db.select(neighbour, {definition, nr, nr, id});
        // The last action moved down, or the first moved up, has no neighbour. Its number stays as
        // it is and the call still answers with its id.
        if (!other.isEmpty()) {
            // With numbers 1, 2, 3, moving the second action down gives it 3 and its neighbour 2.
            // If both have 5, the neighbour's number is first raised to 6, so the moved action
            // gets 6 and the other keeps 5; moving up would give it 4.
            qint64 otherNr = other.rows[0][1].toLongLong();
            qint64 ownNr = nr;
            // Equal numbers (rows written elsewhere) still have to change places.
            if (otherNr == ownNr)
                move == 1 ? ++otherNr : --otherNr;
            // Both numbers were read beforehand and the rows are addressed by id, so this first
            // update does not disturb the second.
            db.exec(QStringLiteral("UPDATE QJS_WART_DOD_DEKR SET NR = ? WHERE ID_WART_DOD_DEKR = ?"), {otherNr, id});
            db.exec(QStringLiteral("UPDATE QJS_WART_DOD_DEKR SET NR = ? WHERE ID_WART_DOD_DEKR = ?"), {ownNr, other.rows[0][0]});
        }
    }
    markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_WART_DOD_DEKR")}, {id});
}

// KB_ZapiszDaneTypuDokumentu: the ledger mapping of a schema document type.
Rows saveTypeMapping(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 schemaType = call.integer(0);
    const qint64 schema = posting::schemaOfSchemaType(db, schemaType);
    // The document type is the first argument of the call but is bound last, for the WHERE. All
    // six mapping columns are overwritten together.
    db.exec(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_TYP_DOK = ?, ID_XV_PACZKA = ?, ID_TYPU_OPISU = ?, OPIS = ?, CZY_OPIS_WLASNY = ?, "
                           "CZY_OPIS_SQL = ? WHERE ID_QJS_TYP_DOK = ?"),
            {call.integer(1), call.integer(2), call.integer(3), fit(call.text(4), 998), call.integer(5), call.integer(6), schemaType});
    markSchemaChanged(db, schema);
    return {};
}

// KB_LusorZapiszDefinicjeInne, pr_qj_ZapiszDefinicjeInne: (mode 1 create | 2 save, definition, schema,
// schema document type, object, value id, description, negation, DOTYCZY, value, MIEJSCE_WYWOLANIA).
Rows saveParameterDefinition(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 mode = call.integer(0);
    checkMode(mode, 1, 2);
    const qint64 schema = call.integer(2);
    const qint64 schemaType = call.integer(3);
    checkSchemaType(db, schema, schemaType);
    const qint64 place = call.integer(10);
    // Nine values in the column order of both statements below; a change here has to be made in
    // the INSERT and in the UPDATE alike.
    const QVariantList values{schema,          schemaType,      call.integer(4),         call.integer(5), fit(call.text(6), 99),
                              call.integer(7), call.integer(8), fit(call.text(9), 498), place};
    qint64 id = call.integer(1);
    if (mode == 1) {
        id = db.insertReturningId(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, OPIS, "
                                                 "CZY_NEGACJA, DOTYCZY, WARTOSC, MIEJSCE_WYWOLANIA) VALUES (?,?,?,?,?,?,?,?,?) "
                                                 "RETURNING ID_DEFINICJI"),
                                  values);
    } else {
        // The definition's id is bound tenth, after the nine columns, and an id that matches no
        // row ends in an error.
        checkUpdated(db.execCount(QStringLiteral("UPDATE QJS_DEFINICJA_INNE SET ID_SCHEMATU = ?, ID_QJS_TYP_DOK = ?, ID_OBIEKTU = ?, "
                                                 "ID_FUNKCJI = ?, OPIS = ?, CZY_NEGACJA = ?, DOTYCZY = ?, WARTOSC = ?, MIEJSCE_WYWOLANIA = ? "
                                                 "WHERE ID_DEFINICJI = ?"),
                                  values + QVariantList{id}),
                     QStringLiteral("Definicja parametru"), id);
    }
    markSchemaChanged(db, schema);
    return singleRow({QStringLiteral("ID_DEFINICJI")}, {id});
}

// KB_LusorIniSchematuKsiegowania: a schema added empty gets a row for every document type of its source.
Rows initialiseSchema(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 schema = call.integer(0);
    const qint64 source = call.integer(1);
    const auto rows = db.select(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema});
    // Has to precede the comparison below, which reads the first row.
    checkUpdated(int(rows.size()), QStringLiteral("Schemat księgowania"), schema);
    // The source sent must be the one stored with the schema; otherwise the schema would receive
    // document types of a foreign data source.
    if (rows.rows[0][0].toLongLong() != source)
        throw SqlError(QStringLiteral("Schemat księgowania %1 nie należy do źródła danych %2.").arg(schema).arg(source));
    // Only missing types are added, so the call can be repeated: if the source has types 1, 2 and
    // 3 and the schema already has 2, rows for 1 and 3 are inserted. The schema is bound twice, as
    // the inserted value and inside NOT EXISTS, with the source between them.
    db.exec(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT ?, D.ID_TYPU_DOK FROM QJD_TYP_DOK D "
                           "WHERE D.ID_QJ_ZRDANYCH = ? AND NOT EXISTS (SELECT 1 FROM QJS_TYP_DOK Q WHERE Q.ID_SCHEMATU = ? "
                           "AND Q.ID_TYPU_DOK = D.ID_TYPU_DOK) ORDER BY D.TREE"),
            {schema, source, schema});
    return {};
}

// The position of a name is the index saveCondition reads it by: "id_wlasciciela" is 3, "operator"
// is 8. Reordering the names means changing the indices there.
const QStringList kConditionParameters =
    QStringList{"tryb", "id_warunku", "id_typu_dok", "id_wlasciciela", "typ_fpd", "wartosc", "id_wartosci", "id_rodzaju_warunku", "operator",
                "czy_negacja"};
// Shared by two procedure names that run the same body, so both accept the same eleven parameters
// in the same order.
const QStringList kParameterDefinitionParameters =
    QStringList{"tryb", "id_definicji", "id_schematu", "id_qjs_typ_dok", "id_obiektu", "id_funkcji", "opis", "czy_negacja", "dotyczy",
                "wartosc", "miejsce_wywolania"};

// These objects are constructed during static initialisation, in order of definition within the
// file, so the parameter lists they use must stay above them. The condition procedures go through
// small lambdas because a body takes only the call, while saveCondition also needs its set of
// tables.
const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszDefinicjeDekretu"),
                        QStringList{"tryb", "id_definicji", "id_schematu", "id_qjs_typ_dok", "id_typu_kwoty", "id_typu_opisu",
                                    "czy_konto_wn_wlasne", "konto_wn", "czy_konto_ma_wlasne", "konto_ma", "opis", "czy_negacja", "typ_dekretu",
                                    "kod_rodzaju_analityki_wn", "kod_rodzaju_analityki_ma", "scalaj_pozycje", "czy_warunek_wlasny",
                                    "warunek_wlasny", "czy_kwota_wlasna", "kwota_wlasna", "czy_opis_wlasny", "czy_opis_sql"},
                        saveDefinition}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszDefinicjeDekretuBT"),
                        QStringList{"id_definicji", "typ", "klas_dzial", "klas_rozdzial", "klas_paragraf", "klas_paragraf_4",
                                    "klas_subanalityka", "wydatek", "koszt", "zaangazowanie", "dochod", "wplyw", "srodki_pieniezne"},
                        saveBudgetClassification}),
    ProcedureRegistrar({QStringLiteral("KB_LusorZapiszQJSWarunekDekr"), kConditionParameters,
                        [](ProcedureCall &call) { return saveCondition(call, kPostingConditions); }}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszWarunekInne"), kConditionParameters,
                        [](ProcedureCall &call) { return saveCondition(call, kParameterConditions); }}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszQJSWarunekMPK"), kConditionParameters,
                        [](ProcedureCall &call) { return saveCondition(call, kCostConditions); }}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszWartDodDekr"),
                        QStringList{"tryb", "id_wart_dod_dekr", "id_typu_dok", "id_definicji", "typ_fpd", "wartosc", "id_wart_dod",
                                    "id_rodzaju_wart", "przesun"},
                        saveAction}),
    ProcedureRegistrar({QStringLiteral("KB_ZapiszDaneTypuDokumentu"),
                        QStringList{"id_qjs_typ_dok", "id_xv_typ_dok", "id_xv_paczka", "id_typu_opisu", "opis", "czy_opis_wlasny",
                                    "czy_opis_sql"},
                        saveTypeMapping}),
    ProcedureRegistrar({QStringLiteral("KB_LusorZapiszDefinicjeInne"), kParameterDefinitionParameters, saveParameterDefinition}),
    ProcedureRegistrar({QStringLiteral("pr_qj_ZapiszDefinicjeInne"), kParameterDefinitionParameters, saveParameterDefinition}),
    ProcedureRegistrar({QStringLiteral("KB_LusorIniSchematuKsiegowania"), QStringList{"id_schematu", "id_qj_zrdanych"}, initialiseSchema}),
};

} // namespace

} // namespace server::procedures
