// Analytic kinds of a data source (what the "x" of an account stands for),
// their values taken from the firm's warehouses, cash desks and bank
// accounts, and the fixed accounts of those values per fiscal year.
#include "server/Procedures.h"
#include "server/posting/SourceKinds.h"

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// One kind of the built-in table. The parent holds the name of another kind, not its code, since
// it is stored as NAZWA_PARENTA: the MGS entry says "Magazyn", which is the name of MAG. A null
// parent is stored as SQL NULL.
struct AnalyticKind {
    const char *code;
    const char *name;
    const char *description;
    const char *parent;
    // The firm's rows that are its values: id, name; empty when the document carries the code itself.
    const char *values;
};

// Each query takes one parameter, the firm, and yields the id first and the name second, because
// completeKindsAndValues reads the columns by position. MAG and MGS list the same warehouses, yet
// each kind gets value rows of its own. The codes are matched against stored rows, so changing one
// here makes the next run add a new kind beside the old.
const AnalyticKind kKinds[] = {
    {"MAG", "Magazyn", "Magazyn dokumentu lub pozycji", nullptr,
     "SELECT ID_MAGAZYNU, NAZWA FROM MAGAZYN WHERE ID_FIRMY = ? ORDER BY ID_MAGAZYNU"},
    {"MGS", "Magazyn powiązany", "Magazyn dokumentu powiązanego", "Magazyn",
     "SELECT ID_MAGAZYNU, NAZWA FROM MAGAZYN WHERE ID_FIRMY = ? ORDER BY ID_MAGAZYNU"},
    {"KAT", "Kategoria", "Kategoria artykułu", nullptr, nullptr},
    {"KON", "Kontrahent", "Kod kontrahenta dokumentu", nullptr, nullptr},
    {"PLA", "Płatnik", "Kod płatnika dokumentu", nullptr, nullptr},
    {"KAS", "Kasa", "Kasa dokumentu finansowego", nullptr,
     "SELECT ID_KASY, NAZWA FROM KASY_FIRMY WHERE ID_FIRMY = ? ORDER BY ID_KASY"},
    {"RNK", "Rachunek bankowy", "Rachunek bankowy dokumentu finansowego", nullptr,
     "SELECT ID_RACHUNKU, NAZWA FROM RACHUNEK_FIRMY WHERE ID_FIRMY = ? ORDER BY ID_RACHUNKU"},
    {"PRA", "Pracownik", "Kod pracownika dokumentu", nullptr, nullptr},
    {"URZ", "Urząd", "Urząd dokumentu", nullptr, nullptr},
};

int firmOfSource(Database &db, qint64 source)
{
    const QVariant firm = db.scalar(QStringLiteral("SELECT ID_FIRMY FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    // Stops the run before anything is written for a source that has no firm to take values from.
    if (firm.isNull())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
    return firm.toInt();
}

// Adds the kinds and values the source lacks; existing ones, and the fixed
// accounts that point at them, stay as they are.
void completeKindsAndValues(Database &db, qint64 source)
{
    const int firm = firmOfSource(db, source);
    for (const AnalyticKind &kind : kKinds) {
        const QString code = QString::fromLatin1(kind.code);
        // MIN returns one row even when nothing matches, so a missing kind arrives as null. Where
        // a code is stored twice for the source, the lowest id is used on each run and the values
        // gather under that one.
        QVariant kindId = db.scalar(QStringLiteral("SELECT MIN(ID_RODZAJU_ANALITYKI) FROM QJD_RODZAJ_ANALITYKI "
                                                   "WHERE ID_QJ_ZRDANYCH = ? AND KOD = ?"),
                                    {source, code});
        // RETURNING hands back the new id, so the values below can be attached in the same pass.
        if (kindId.isNull())
            kindId = db.insertReturningId(QStringLiteral("INSERT INTO QJD_RODZAJ_ANALITYKI (ID_QJ_ZRDANYCH, NAZWA, OPIS, KOD, "
                                                         "NAZWA_PARENTA) VALUES (?, ?, ?, ?, ?) RETURNING ID_RODZAJU_ANALITYKI"),
                                          {source, QString::fromUtf8(kind.name), QString::fromUtf8(kind.description), code,
                                           kind.parent ? QVariant(QString::fromUtf8(kind.parent)) : QVariant()});
        // Kinds such as KON or PRA get their row in QJD_RODZAJ_ANALITYKI but no values.
        if (!kind.values)
            continue;
        for (const auto &value : db.select(QString::fromLatin1(kind.values), {firm}).rows) {
            // The id in the firm's table is kept as text and is what ties a value to its origin. A
            // warehouse renamed later is therefore still known and keeps the name it was first
            // stored with.
            const QString imported = value[0].toString();
            const bool known = db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_WARTOSC_ANALITYKI WHERE ID_RODZAJU_ANALITYKI = ? "
                                                        "AND ID_WARTOSCI_IMP = ?"),
                                         {kindId, imported})
                                   .toInt()
                               > 0;
            // The name is cut to 100 characters before it is stored.
            if (!known)
                db.exec(QStringLiteral("INSERT INTO QJD_WARTOSC_ANALITYKI (ID_RODZAJU_ANALITYKI, NAZWA, ID_WARTOSCI_IMP) "
                                       "VALUES (?, ?, ?)"),
                        {kindId, value[1].toString().left(100), imported});
        }
    }
}

// Every value of the source gets its fixed-account row for the year; the
// account of a new row is left for the user to assign.
void refreshFixedAccounts(Database &db, qint64 source, qint64 year)
{
    // Drops the year's rows whose value no longer belongs to any kind of this source. If the
    // source has no values at all, the list is empty, NOT IN holds for every row, and all of the
    // source's rows for that year go. Other years are untouched.
    db.exec(QStringLiteral("DELETE FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? AND ID_WARTOSCI_ANALITYKI NOT IN "
                           "(SELECT V.ID_WARTOSCI_ANALITYKI FROM QJD_WARTOSC_ANALITYKI V JOIN QJD_RODZAJ_ANALITYKI R "
                           "ON R.ID_RODZAJU_ANALITYKI = V.ID_RODZAJU_ANALITYKI WHERE R.ID_QJ_ZRDANYCH = ?)"),
            {source, year, source});
    // The casts give the two parameters of the select list a type, which PostgreSQL cannot infer
    // there from a column. NOT EXISTS looks for source, year and value, so a second run adds
    // nothing and an account already assigned survives. The parameters run source and year for the
    // new row, source for the kinds, then source and year for the check.
    db.exec(QStringLiteral(
                "INSERT INTO QJS_ANALITYKA (ID_QJ_ZRDANYCH, ID_LATA_OBROT, ID_RODZAJU_ANALITYKI, ID_WARTOSCI_ANALITYKI, KONTO, OPIS) "
                "SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), R.ID_RODZAJU_ANALITYKI, V.ID_WARTOSCI_ANALITYKI, '', "
                "SUBSTR(V.NAZWA, 1, 98) "
                "FROM QJD_WARTOSC_ANALITYKI V JOIN QJD_RODZAJ_ANALITYKI R ON R.ID_RODZAJU_ANALITYKI = V.ID_RODZAJU_ANALITYKI "
                "WHERE R.ID_QJ_ZRDANYCH = ? AND NOT EXISTS (SELECT 1 FROM QJS_ANALITYKA A WHERE A.ID_QJ_ZRDANYCH = ? "
                "AND A.ID_LATA_OBROT = ? AND A.ID_WARTOSCI_ANALITYKI = V.ID_WARTOSCI_ANALITYKI) "
                "ORDER BY R.ID_RODZAJU_ANALITYKI, V.ID_WARTOSCI_ANALITYKI"),
            {source, year, source, source, year});
}

// Sets up the analytics of a source according to its type. For a type outside the three codes
// below it returns before the source is looked up, so an unknown source id raises an error just
// for those three.
Rows initialiseAnalyticKinds(ProcedureCall &call)
{
    const qint64 source = call.integer(0);
    const posting::SourceKind kind = posting::sourceKind(int(call.integer(1)));
    // Kinds that deliver postings need no analytics.
    if (kind.code != QLatin1String("NW") && kind.code != QLatin1String("TW") && kind.code != QLatin1String("XML"))
        return {};
    // Values come first: refreshFixedAccounts reads them from the tables to decide which rows are
    // stale and which are missing.
    completeKindsAndValues(call.db(), source);
    refreshFixedAccounts(call.db(), source, call.integer(2));
    return {};
}

// Does the same work without asking for the source's type, so it applies to whichever source it is
// given. The year is the second argument here, but the third in initialiseAnalyticKinds.
Rows updateFixedAccounts(ProcedureCall &call)
{
    completeKindsAndValues(call.db(), call.integer(0));
    refreshFixedAccounts(call.db(), call.integer(0), call.integer(1));
    return {};
}

// The order of the names is the order in which the procedure reads its arguments by index.
const ProcedureRegistrar iniAnalyticKinds({QStringLiteral("KB_LusorIniRodzajowAnalityk"),
                                           {QStringLiteral("id_qj_zrdanych"), QStringLiteral("id_typu_qj_zrdanych"),
                                            QStringLiteral("id_lata_obrot")},
                                           initialiseAnalyticKinds});

const ProcedureRegistrar updateAnalytics({QStringLiteral("KB_LusorAktualizujQJS_ANALITYKA"),
                                          {QStringLiteral("id_qj_zrdanych"), QStringLiteral("id_lata_obrot")}, updateFixedAccounts});

} // namespace

} // namespace server
