// What the posting-schema browser and form ask of the server beyond the
// schema's own saves: the chart lookup of a fixed account, the fixed-account
// rows and the deviation-account kinds of a source, the conditions of a
// definition as a sentence, and the removal of a schema with its procedure.
#include "server/Procedures.h"
#include "server/posting/ProcedureStore.h"

#include "platform/sql/SqlError.h"

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// SZUKAJ_KONTA(firm, year, account, mode): 0 when the account is in the chart
// of that year, 1 when it is not; mode 10 also asks for an active leaf.
Rows findAccount(ProcedureCall &call)
{
    const QString account = call.text(2).trimmed();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND NR_KONTA = ?");
    if (!call.isNull(3) && call.integer(3) == 10)
        sql += QStringLiteral(" AND CZY_KONIEC = 1 AND CZY_AKTYWNE = 1");
    const bool found = !account.isEmpty() && call.db().scalar(sql, {call.integer(0), call.integer(1), account}).toLongLong() > 0;
    return singleRow({QStringLiteral("WYNIK")}, {found ? 0 : 1});
}

// Deviation accounts are kept per warehouse: one kind of code "ODC" whose
// values are the firm's warehouses. Rebuilding adds what is missing and
// drops the values of warehouses that are gone, with their fixed accounts.
Rows rebuildDeviationKinds(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 source = call.integer(0);
    const QVariant firm = db.scalar(QStringLiteral("SELECT ID_FIRMY FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    if (firm.isNull())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    QVariant kind = db.scalar(QStringLiteral("SELECT MIN(ID_RODZAJU_ANALITYKI) FROM QJD_RODZAJ_ANALITYKI WHERE ID_QJ_ZRDANYCH = ? AND KOD = 'ODC'"),
                              {source});
    if (kind.isNull())
        kind = db.insertReturningId(QStringLiteral("INSERT INTO QJD_RODZAJ_ANALITYKI (ID_QJ_ZRDANYCH, NAZWA, OPIS, KOD, NAZWA_PARENTA) "
                                                   "VALUES (?, 'Odchylenia od cen ewidencyjnych', "
                                                   "'Konto odchyleń od cen ewidencyjnych magazynu', 'ODC', 'Magazyn') "
                                                   "RETURNING ID_RODZAJU_ANALITYKI"),
                                    {source});
    const QString gone = QStringLiteral("SELECT ID_WARTOSCI_ANALITYKI FROM QJD_WARTOSC_ANALITYKI WHERE ID_RODZAJU_ANALITYKI = ? "
                                        "AND ID_WARTOSCI_IMP NOT IN (SELECT CAST(ID_MAGAZYNU AS VARCHAR(50)) FROM MAGAZYN WHERE ID_FIRMY = ?)");
    db.exec(QStringLiteral("DELETE FROM QJS_ANALITYKA WHERE ID_WARTOSCI_ANALITYKI IN (%1)").arg(gone), {kind, firm});
    db.exec(QStringLiteral("DELETE FROM QJD_WARTOSC_ANALITYKI WHERE ID_WARTOSCI_ANALITYKI IN (%1)").arg(gone), {kind, firm});
    db.exec(QStringLiteral("INSERT INTO QJD_WARTOSC_ANALITYKI (ID_RODZAJU_ANALITYKI, NAZWA, ID_WARTOSCI_IMP) "
                           "SELECT CAST(? AS INTEGER), SUBSTR(M.NAZWA, 1, 100), CAST(M.ID_MAGAZYNU AS VARCHAR(50)) FROM MAGAZYN M "
                           "WHERE M.ID_FIRMY = ? AND NOT EXISTS (SELECT 1 FROM QJD_WARTOSC_ANALITYKI V WHERE V.ID_RODZAJU_ANALITYKI = ? "
                           "AND V.ID_WARTOSCI_IMP = CAST(M.ID_MAGAZYNU AS VARCHAR(50))) ORDER BY M.ID_MAGAZYNU"),
            {kind, firm, kind});
    return {};
}

// One condition as a reader says it: "Stawka VAT <> 'zw'", "nie Magazyn = Główny".
QString conditionText(const QVariantList &row)
{
    // kind name, operator, typed value, chosen value's name, value id, negation
    const QString value = row[4].toLongLong() > 0 ? row[3].toString().trimmed() : QLatin1Char('\'') + row[2].toString().trimmed() + QLatin1Char('\'');
    const QString text = QStringLiteral("%1 %2 %3").arg(row[0].toString().trimmed(), row[1].toString().trimmed(), value);
    return row[5].toInt() == 1 ? QStringLiteral("nie ") + text : text;
}

QString fitConditions(QString text)
{
    constexpr int kLimit = 2000; // what the form's text box holds
    if (text.size() > kLimit)
        text = text.left(kLimit - 3) + QStringLiteral("...");
    return text;
}

QString negated(const QString &text, bool negation)
{
    return negation && !text.isEmpty() ? QStringLiteral("Zaprzeczenie warunków:\n") + text : text;
}

// KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS(definition, negation): the own
// condition, or the groups one per line ("Grupa: a i b"), joined by "lub".
Rows postingConditions(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 definition = call.integer(0);
    const bool negation = !call.isNull(1) && call.integer(1) == 1;
    const auto own = db.select(QStringLiteral("SELECT CZY_WARUNEK_WLASNY, WARUNEK_WLASNY FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"),
                               {definition});
    QString text;
    if (!own.isEmpty() && own.value(0, 0).toInt() == 1) {
        text = QStringLiteral("Warunek własny: ") + own.value(0, 1).toString().trimmed();
    } else {
        QStringList groups;
        const auto groupRows = db.select(QStringLiteral("SELECT ID_GRUPY, NAZWA FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ? ORDER BY NR, ID_GRUPY"),
                                         {definition});
        for (const QVariantList &group : groupRows.rows) {
            QStringList conditions;
            const auto rows = db.select(QStringLiteral("SELECT COALESCE(NAZWA_RODZAJU, ''), COALESCE(OPERATOR, ''), COALESCE(WARTOSC, ''), "
                                                       "COALESCE(NAZWA_WARUNKU, ''), COALESCE(ID_WARUNKU, 0), COALESCE(CZY_NEGACJA, 0) "
                                                       "FROM V_QJS_WARUNEK_DEKR WHERE ID_GRUPY = ? ORDER BY ID_WARUNKU_DEKR"),
                                        {group[0]});
            for (const QVariantList &row : rows.rows)
                conditions << conditionText(row);
            if (!conditions.isEmpty())
                groups << group[1].toString().trimmed() + QStringLiteral(": ") + conditions.join(QStringLiteral(" i "));
        }
        text = groups.join(QStringLiteral("\nlub\n"));
    }
    return singleRow({QStringLiteral("WARUNKI")}, {fitConditions(negated(text, negation))});
}

// KB_LusorZwrocWarunkiDlaDefinicjiInneOPIS(definition, negation): the
// conditions of a parameter definition, all of which must hold.
Rows parameterConditions(ProcedureCall &call)
{
    const bool negation = !call.isNull(1) && call.integer(1) == 1;
    const auto rows = call.db().select(QStringLiteral("SELECT COALESCE(NAZWA_RODZAJU, ''), COALESCE(OPERATOR, ''), COALESCE(WARTOSC, ''), "
                                                      "COALESCE(NAZWA_WARUNKU, ''), COALESCE(ID_WARUNKU, 0), COALESCE(CZY_NEGACJA, 0) "
                                                      "FROM V_QJS_WARUNEK_INNE WHERE ID_DEFINICJI = ? ORDER BY ID_WARUNKU_INNE"),
                                       {call.integer(0)});
    QStringList conditions;
    for (const QVariantList &row : rows.rows)
        conditions << conditionText(row);
    return singleRow({QStringLiteral("WARUNKI")}, {fitConditions(negated(conditions.join(QStringLiteral(" i\n")), negation))});
}

// pr_qjs_UsunSchemat(schema): the schema with everything under it (the
// tables' cascades) and its generated procedure.
Rows removeSchema(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 schema = call.integer(0);
    const auto rows = db.select(QStringLiteral("SELECT COALESCE(NAZWA_PROCEDURY_SQL, '') FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                {schema});
    if (rows.isEmpty())
        throw SqlError(QStringLiteral("Schemat księgowania o identyfikatorze %1 nie istnieje.").arg(schema));
    const QString procedure = rows.value(0, 0).toString().trimmed();
    db.exec(QStringLiteral("DELETE FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema});
    if (!procedure.isEmpty())
        posting::ProcedureStore::drop(db, procedure);
    return {};
}

// pr_qj_AktualizujAnalitykiQJS(source, year): the browser's name for the
// fixed-account refresh the data-sources window calls.
Rows refreshFixedAccounts(ProcedureCall &call)
{
    const ProcedureDefinition *refresh = ProcedureRegistry::instance().find(QStringLiteral("KB_LusorAktualizujQJS_ANALITYKA"));
    if (!refresh)
        throw SqlError(QStringLiteral("Brak procedury KB_LusorAktualizujQJS_ANALITYKA."));
    return refresh->body(call);
}

const QStringList kConditionTextParameters{QStringLiteral("id_definicji"), QStringLiteral("czy_negacja")};

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("SZUKAJ_KONTA"), QStringList{"id_firmy", "id_lata_obrot", "nr_konta", "tryb"}, findAccount}),
    ProcedureRegistrar({QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), QStringList{"id_qj_zrdanych", "id_lata_obrot"}, refreshFixedAccounts}),
    ProcedureRegistrar({QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), QStringList{"id_qj_zrdanych"}, rebuildDeviationKinds}),
    ProcedureRegistrar({QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS"), kConditionTextParameters, postingConditions}),
    ProcedureRegistrar({QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiInneOPIS"), kConditionTextParameters, parameterConditions}),
    ProcedureRegistrar({QStringLiteral("pr_qjs_UsunSchemat"), QStringList{"id_schematu"}, removeSchema}),
};

} // namespace

} // namespace server
