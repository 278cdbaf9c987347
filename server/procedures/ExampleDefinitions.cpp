// The posting definitions of the example schema, built from the meta layer:
// each document type of the source gets the postings its family usually
// has, with the amount and description types the meta layer gave the type.
#include "ExampleSchema.h"

#include "server/posting/MetaLayer.h"
#include "server/posting/SourceKinds.h"

#include <QHash>

namespace server {

namespace {

using platform::sql::Database;
using posting::Family;

// Which way money or goods move for a type: in (receipts, payments in) or out.
enum class Direction { In, Out, Unknown };

// One side of a posting. A default Side, written {} in the plans, has an empty account and the
// analytic "BEZ", and both go into the definition row as they stand. An account such as "201-x" is
// paired with the analytic kind that fills the x, here "KON".
struct Side {
    const char *account = "";
    const char *analytic = "BEZ"; // KON, MAG … for a template ending in "x"
};

// One future row of QJS_DEFINICJA_DEKRETU. amountType and descriptionType are names that idByName
// matches exactly in the meta layer, so a changed letter turns the reference into 0 instead of
// raising an error. They are read as UTF-8, while kind, accounts and analytics are read as Latin-1
// and must stay plain ASCII.
struct DefinitionPlan {
    const char *kind; // NAG, POZ
    Side debit, credit;
    const char *amountType;
    const char *descriptionType;
    // Stored as 1 or 0 in SCALAJ_POZYCJE; the plans set it for the POZ rows and leave it off for
    // the NAG rows.
    bool merge = false;
};

// The postings of a family in the usual Polish chart (201/202 settlements, 221 VAT, 700 sales, 300 purchases,
// 330 goods, 100 cash, 130 bank); the check reports accounts that the firm's chart lacks.
QList<DefinitionPlan> plansOf(Family family, Direction direction)
{
    // An empty list is the answer for "no usual postings": the caller then names the type in its
    // message and writes no definitions for it. Direction decides only the warehouse, cash and
    // bank cases; the invoice and receipt cases ignore it.
    switch (family) {
    case Family::SalesInvoice:
        // The header's gross balances the net and VAT of the lines: a sale of 100 net and 23 VAT
        // debits 201-x with 123 and credits 700 with 100 and 221-1 with 23.
        return {{"NAG", {"201-x", "KON"}, {}, "Wartość brutto dokumentu", "Numer dokumentu i kontrahent"},
                {"POZ", {}, {"700"}, "Wartość netto pozycji", "Numer dokumentu", true},
                {"POZ", {}, {"221-1"}, "Wartość VAT pozycji", "Stawka VAT pozycji", true}};
    case Family::Receipt:
        return {{"NAG", {"100"}, {}, "Wartość brutto dokumentu", "Numer dokumentu"},
                {"POZ", {}, {"700"}, "Wartość netto pozycji", "Numer dokumentu", true},
                {"POZ", {}, {"221-1"}, "Wartość VAT pozycji", "Stawka VAT pozycji", true}};
    case Family::PurchaseInvoice:
        // The mirror of a sale: 100 net and 23 VAT debit 300 and 221-2, and the gross of 123
        // credits 202-x.
        return {{"POZ", {"300"}, {}, "Wartość netto pozycji", "Numer dokumentu", true},
                {"POZ", {"221-2"}, {}, "Wartość VAT pozycji", "Stawka VAT pozycji", true},
                {"NAG", {}, {"202-x", "KON"}, "Wartość brutto dokumentu", "Numer dokumentu i kontrahent"}};
    case Family::Warehouse:
        if (direction == Direction::In)
            return {{"POZ", {"330-x", "MAG"}, {"300"}, "Wartość netto pozycji", "Numer dokumentu", true}};
        if (direction == Direction::Out)
            return {{"POZ", {"730"}, {"330-x", "MAG"}, "Wartość netto pozycji", "Numer dokumentu", true}};
        return {};
    case Family::Cash:
    case Family::Bank: {
        // Cash and bank share their plans and differ only in the money account.
        const char *money = family == Family::Cash ? "100" : "130";
        // A payment in debits the money account and credits the 201 settlement; a payment out
        // debits the 202 settlement and credits the money account.
        if (direction == Direction::In)
            return {{"NAG", {money}, {"201-x", "KON"}, "Kwota dokumentu", "Tytuł operacji"}};
        if (direction == Direction::Out)
            return {{"NAG", {"202-x", "KON"}, {money}, "Kwota dokumentu", "Tytuł operacji"}};
        return {};
    }
    case Family::OtherFinance:
        break;
    }
    return {};
}

// The ledger type and journal of a family (codes of the example dictionaries).
const char *ledgerTypeOf(Family family)
{
    // Each symbol returned here must also be a typeSymbol in exampleDictionaries(). The caller
    // looks its entry up by this symbol, and without a match the type's row would keep no ledger
    // type, journal or description.
    switch (family) {
    case Family::SalesInvoice:
    case Family::Receipt:
        return "FS";
    case Family::PurchaseInvoice:
        return "FZ";
    case Family::Cash:
        return "RK";
    case Family::Bank:
        return "WB";
    default:
        return "PK";
    }
}

// Warehouse and financial types of the trade product say their direction; the ledger's own are known by name.
Direction directionOf(Database &db, int firm, Family family, const QString &signature)
{
    // A direction recorded in the firm's own type table wins; the signature is consulted only when
    // the table gives nothing.
    if (family == Family::Warehouse) {
        // MIN always returns one row, so an unknown signature gives NULL, which reads here as an
        // empty string. Where several rows share the signature, the alphabetically first group
        // counts.
        const QString group = db.scalar(QStringLiteral("SELECT MIN(RODZAJ) FROM TYP_DOKUMENTU_MAGAZYNOWEGO WHERE ID_FIRMY = ? AND SYGNATURA = ?"),
                                        {firm, signature})
                                  .toString();
        if (group == QStringLiteral("Przychód"))
            return Direction::In;
        if (group == QStringLiteral("Rozchód"))
            return Direction::Out;
        // The type is recorded, but with a group that is neither of the two, so its signature must
        // not override that.
        if (!group.isEmpty())
            return Direction::Unknown;
        // Only the beginning has to match: "PZ", "pz" and "PZ-K" all count as In.
        return signature.startsWith(QLatin1String("PZ"), Qt::CaseInsensitive)   ? Direction::In
               : signature.startsWith(QLatin1String("WZ"), Qt::CaseInsensitive) ? Direction::Out
                                                                                : Direction::Unknown;
    }
    // Trimmed because the comparisons below are exact: a padded "w " would otherwise match neither
    // letter and end as Unknown.
    const QString way = db.scalar(QStringLiteral("SELECT MIN(KIERUNEK) FROM TYP_DOKUMENTU_FINANSOWEGO WHERE ID_FIRMY = ? AND SYGNATURA = ?"),
                                  {firm, signature})
                            .toString()
                            .trimmed();
    if (way == QLatin1String("w"))
        return Direction::In;
    if (way == QLatin1String("y"))
        return Direction::Out;
    if (!way.isEmpty())
        return Direction::Unknown;
    // Unlike the warehouse prefixes, the whole signature must match, in any case: "kp" is In,
    // "KP2" is Unknown.
    const QString upper = signature.toUpper();
    return upper == QLatin1String("KP") || upper == QLatin1String("BP")   ? Direction::In
           : upper == QLatin1String("KW") || upper == QLatin1String("BW") ? Direction::Out
                                                                           : Direction::Unknown;
}

// The id of the amount or description type with this name under one document type, or NULL when
// there is none; callers turn NULL into 0. The table and key names are pasted into the statement
// and so must be fixed identifiers, while type and name are bound. Of duplicates the lowest id is
// taken.
QVariant idByName(Database &db, const QString &table, const QString &key, qint64 type, const char *name)
{
    return db.scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE ID_TYPU_DOK = ? AND NAZWA = ?").arg(key, table),
                     {type, QString::fromUtf8(name)});
}

} // namespace

// Needs the schema's QJS_TYP_DOK rows to exist already, because it walks and updates them;
// createExampleSchema inserts them just before the call. Types are matched to a family by category
// and signature, then get their ledger type, journal and description, and one definition row for
// each plan.
void fillExampleDefinitions(Database &db, const ExampleSchema &example)
{
    const int kind = posting::sourceKindId(db, int(example.source));
    const QList<posting::DocumentTypeDef> defs =
        kind == posting::KindNW ? posting::tradeProductTypes(db, example.firm) : posting::ledgerModuleTypes(true, true);
    // Keyed by "category/signature", so the same signature under two categories keeps two
    // families. A repeated key keeps the last family inserted.
    QHash<QString, Family> families;
    for (const posting::DocumentTypeDef &def : defs)
        families.insert(def.category + QLatin1Char('/') + def.signature, def.family);

    // RTRIM removes padding that would break the exact key lookup below. The TREE order also sets
    // the order in which definitions are inserted and skipped types are listed.
    const auto types = db.select(QStringLiteral("SELECT Q.ID_QJS_TYP_DOK, D.ID_TYPU_DOK, RTRIM(D.TYP_DOKUMENTU), RTRIM(D.TYP_NADRZEDNY) "
                                                "FROM QJS_TYP_DOK Q JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                                                "WHERE Q.ID_SCHEMATU = ? ORDER BY D.TREE"),
                                 {example.schema});
    QStringList without;
    for (const auto &row : types.rows) {
        const qint64 schemaType = row[0].toLongLong();
        const qint64 type = row[1].toLongLong();
        const QString signature = row[2].toString();
        const auto family = families.constFind(row[3].toString() + QLatin1Char('/') + signature);
        if (family == families.cend())
            continue; // the base type and the categories
        const QList<DefinitionPlan> plans = plansOf(*family, directionOf(db, example.firm, *family, signature));
        // The skip comes before the update below, so such a type keeps its row in the schema but
        // gets no ledger type, journal or description either.
        if (plans.isEmpty()) {
            without << signature;
            continue;
        }
        const char *ledgerType = ledgerTypeOf(*family);
        // The family gives only the type symbol; the dictionary entry adds the journal code that
        // goes with it, for example FS with SPR.
        for (const ExampleDictionaryEntry &entry : exampleDictionaries()) {
            if (QLatin1String(entry.typeSymbol) != QLatin1String(ledgerType))
                continue;
            // The lookups use the same conditions as typeId and journalId in ExampleSchema.cpp, so
            // they find the rows that createExampleSchema found or added. Anything not found is
            // stored as 0, not NULL.
            db.exec(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_TYP_DOK = COALESCE((SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? "
                                   "AND SYM_TYP_DOK_UZ = ?), 0), ID_XV_PACZKA = COALESCE((SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? "
                                   "AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?), 0), ID_TYPU_OPISU = COALESCE(?, 0) WHERE ID_QJS_TYP_DOK = ?"),
                    {example.firm, QString::fromLatin1(entry.typeSymbol), example.firm, example.year, QString::fromLatin1(entry.journalCode),
                     idByName(db, QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_OPISU"), type, "Numer dokumentu"), schemaType});
        }
        for (const DefinitionPlan &plan : plans) {
            const QVariant amount = idByName(db, QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_KWOTY"), type, plan.amountType);
            const QVariant description =
                idByName(db, QStringLiteral("QJD_TYP_OPISU"), QStringLiteral("ID_TYPU_OPISU"), type, plan.descriptionType);
            // The bound values follow the column order: both accounts first, then both analytic
            // kinds, then amount, description and merging. The columns between them are literals
            // in VALUES, so a new column needs its place in the column list, the literals and the
            // bound values alike.
            db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, "
                                   "CZY_KONTO_WN_WLASNE, CZY_KONTO_MA_WLASNE, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, ID_TYPU_KWOTY, "
                                   "CZY_KWOTA_WLASNA, KWOTA_WLASNA, ID_TYPU_OPISU, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, CZY_WARUNEK_WLASNY, "
                                   "WARUNEK_WLASNY, CZY_NEGACJA, SCALAJ_POZYCJE) "
                                   "VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 0, '', ?, '', 0, 0, 0, '', 0, ?)"),
                    {example.schema, schemaType, QString::fromLatin1(plan.kind), QString::fromLatin1(plan.debit.account),
                     QString::fromLatin1(plan.credit.account), QString::fromLatin1(plan.debit.analytic),
                     QString::fromLatin1(plan.credit.analytic), amount.isNull() ? QVariant(0) : amount,
                     description.isNull() ? QVariant(0) : description, plan.merge ? 1 : 0});
        }
    }
    // One message for the whole run. Its context is the one createExampleSchema clears at its
    // start, so a later run for the same user replaces it.
    if (!without.isEmpty())
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) "
                               "VALUES (?, 'HX_ZAKL_SCH', 'Definicje dekretów', ?, 'Informacja', 0)"),
                {example.user, QStringLiteral("Typy bez przykładowych definicji dekretów: %1.").arg(without.join(QStringLiteral(", ")))});
}

} // namespace server
