// The transfer of staged documents into the ledger: the preparation of a
// transaction (QJ_IMPORTUJ_DOKUMENTY_PRE), the transfer of one staged document
// (QJ_IMPORTUJ_DOKUMENTY) or of a group of them (QJ_IMPORTUJ_DOKUMENTY_GRUPA),
// the locks of a group taken ahead of its documents (QJ_IMPORTUJ_DOKUMENTY_BLOKADY),
// the turnovers of documents transferred a call each added at the end of
// their unit of work (QJ_IMPORTUJ_DOKUMENTY_OBROTY),
// the removal of an opening balance (SX_USUN_DOKUMENT_BO), the turnovers of
// one ledger document (UZUPELNIJ_OBROTY_I_SALDA_BO) and the activity log
// entry (SX_ADD_LOG).
//
// A document goes whole or not at all: what keeps it out of the ledger is told
// in QJ_LOG_IMPORTU and the document stays staged. The per-document statements
// are prepared once per connection, since a transfer runs them for every
// document of a batch.
#include "LedgerTransfer.h"

#include "ContractorMatching.h"
#include "server/Procedures.h"
#include "server/schema/Migrations.h"
#include "server/schema/SourceDocumentFlags.h"

#include "platform/sql/IntegerArray.h"
#include "platform/sql/RowStatement.h"
#include "platform/sql/SqliteStatement.h"
#include "platform/sql/WorkLock.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/text/Nip.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::placeholders;
using platform::text::Date;
using platform::text::Decimal;

constexpr int kOpeningBalance = 31;
constexpr int kOpeningBalanceDocument = 10;

// Runs a prepared statement of this connection with its values.
QSqlQuery &run(Database &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = db.prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    platform::sql::execPrepared(query);
    return query;
}

// A statement run for every group of documents whose rows are not read but
// for an INSERT's RETURNING: its first value, null when none. On SQLite it
// binds through the engine itself, since Qt's binding names each of a
// group's hundreds of values anew on every run.
QVariant execute(Database &db, const QString &sql, const QVariantList &values) { return db.rowStatement(sql).run(values); }

// The first row of a prepared query, read whole; empty when there is none.
QVariantList firstRow(Database &db, const QString &sql, const QVariantList &values) { return db.selectKept(sql, values).rows.value(0); }

int firstOfMonth(int day)
{
    int y = 0, m = 0, d = 0;
    if (!Date::split(day, &y, &m, &d))
        return 0;
    return Date::fromYmd(y, m, 1);
}

// VAT periods are the 2nd of their month.
int vatPeriodOf(int day)
{
    int y = 0, m = 0, d = 0;
    if (!Date::split(day, &y, &m, &d))
        return 0;
    return Date::fromYmd(y, m, 2);
}

QString monthText(int day)
{
    int y = 0, m = 0, d = 0;
    Date::split(day, &y, &m, &d);
    return QStringLiteral("%1.%2").arg(m, 2, 10, QLatin1Char('0')).arg(y);
}

// Turnover rows (firm, year, period, account, debit, credit) added to the
// rows they meet: "%1" is the SELECT that gives them.
const QString kAddTurnovers = QStringLiteral(
    "INSERT INTO OBROTY_I_SALDA (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, NR_KONTA, OBROTY_WN, OBROTY_MA) %1 "
    "ON CONFLICT (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, NR_KONTA) DO UPDATE SET "
    "OBROTY_WN = ROUND(OBROTY_I_SALDA.OBROTY_WN + EXCLUDED.OBROTY_WN, 2), "
    "OBROTY_MA = ROUND(OBROTY_I_SALDA.OBROTY_MA + EXCLUDED.OBROTY_MA, 2)");

// The turnovers of ledger lines (KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA from
// the row source) added to their period's rows. Every statement that adds to
// turnovers meets their rows in the order of their key, so that two units
// adding to the same rows never wait for each other.
QString turnoversSql(const QString &lines)
{
    return kAddTurnovers.arg(QStringLiteral("SELECT ?, ?, ?, X.KONTO, SUM(X.WN), SUM(X.MA) FROM ("
                                            "SELECT KONTO_WN AS KONTO, KWOTA_WN AS WN, 0 AS MA FROM %1 WHERE COALESCE(KONTO_WN, '') <> '' "
                                            "UNION ALL "
                                            "SELECT KONTO_MA, 0, KWOTA_MA FROM %1 WHERE COALESCE(KONTO_MA, '') <> '') X "
                                            "WHERE 1 = 1 GROUP BY X.KONTO ORDER BY X.KONTO")
                                 .arg(lines));
}

// The turnovers of the ledger lines of the given ledger documents (n of
// them) added to their periods' rows, summed per period and account. Both
// tables are held to the documents: a plan kept from when the ledger was
// small would otherwise read the whole of NAG_DOK for every group.
QString documentsTurnoversSql(qsizetype n)
{
    const QString marks = placeholders(n);
    const QString side = QStringLiteral("SELECT N.ID_FIRMY AS FIRMA, N.ID_LATA_OBROT AS ROK, N.DATA_OKRESU AS OKRES, P.KONTO_%1 AS KONTO, %2 AS WN, "
                                        "%3 AS MA FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                        "WHERE P.ID_NAG_DOK IN (%4) AND N.ID_NAG_DOK IN (%4) AND COALESCE(P.KONTO_%1, '') <> ''");
    return kAddTurnovers.arg(QStringLiteral("SELECT X.FIRMA, X.ROK, X.OKRES, X.KONTO, ROUND(SUM(X.WN), 2), ROUND(SUM(X.MA), 2) FROM (%1 UNION ALL %2) X "
                                            "WHERE 1 = 1 GROUP BY X.FIRMA, X.ROK, X.OKRES, X.KONTO ORDER BY X.FIRMA, X.ROK, X.OKRES, X.KONTO")
                                 .arg(side.arg(QStringLiteral("WN"), QStringLiteral("P.KWOTA_WN"), QStringLiteral("0"), marks),
                                      side.arg(QStringLiteral("MA"), QStringLiteral("0"), QStringLiteral("P.KWOTA_MA"), marks)));
}

// The turnovers of one ledger document added to its period's rows.
void addTurnovers(Database &db, qint64 document, qint64 firm, qint64 year, int period)
{
    static const QString sql = turnoversSql(QStringLiteral("(SELECT KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA FROM POZ_DOK WHERE ID_NAG_DOK = ?) P"));
    run(db, sql, {firm, year, period, document, document});
}

// QJ_IMPORTUJ_DOKUMENTY_PRE(transaction, firm, settlements, posting-date
// option, period option, VAT-period option, year, user): the transaction's
// data source, a status (1 ready; 2 no source and no default one; 3 the
// firm's default source can be taken), the default source's name, the
// transfer mode (the transaction's context) and 1 when the contractors come
// from the batch (a separate-database source).
Rows prepareTransfer(ProcedureCall &call)
{
    auto &db = call.db();
    const qint64 transaction = call.integer(0);
    const qint64 firm = call.integer(1);
    const auto batch = db.select(QStringLiteral("SELECT COALESCE(ID_QJ_ZRDANYCH, 0), COALESCE(KONTEKST, 0) FROM TRANSAKCJA "
                                                "WHERE ID_TRANSAKCJI = ? AND ID_FIRMY = ?"),
                                 {transaction, firm});
    if (batch.isEmpty())
        throw SqlError(QStringLiteral("Transakcja o id %1 nie istnieje w firmie.").arg(transaction));
    qint64 source = batch.value(0, 0).toLongLong();
    const int mode = batch.value(0, 1).toInt();
    int status = 1;
    QString defaultName;
    if (source == 0) {
        const auto fallback = db.select(QStringLiteral("SELECT ID_QJ_ZRDANYCH, NAZWA FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND DOMYSLNE = 1 "
                                                       "ORDER BY ID_QJ_ZRDANYCH LIMIT 1"),
                                        {firm});
        if (fallback.isEmpty()) {
            status = 2;
        } else {
            status = 3;
            source = fallback.value(0, 0).toLongLong();
            defaultName = fallback.value(0, 1).toString().trimmed().left(19);
        }
    }
    const bool separate = contractorsFromBatch(db, source, mode);
    return singleRow({QStringLiteral("ID_QJ_ZRDANYCH"), QStringLiteral("STATUS"), QStringLiteral("NAZWA"), QStringLiteral("TRYB"),
                      QStringLiteral("FLAGA")},
                     {source, status, defaultName, mode, separate ? 1 : 0});
}

// The arguments of one document's transfer, by their place in the call.
struct Arguments {
    qint64 firm, transaction, userNumber;
    int postingDateOption, periodOption, vatPeriodOption;
    int givenPostingDate, givenPeriod, givenVatPeriod;
    int currentDate, stagedPeriod, receivedDate, issuedDate;
    bool settlements, contractorsFromBatch;
    qint64 source;
    int mode;
    qint64 history, document, year;
    QString typeCode, number, journalCode;
    qint64 sourceDocument;
    int smallTaxpayer;
    QString sourceKind;
    bool sale;
    int yearFirstMonth, yearLastDay;
    qint64 logRun; // the transfer's run, which its rows of the import log carry; 0 for none

    explicit Arguments(const ProcedureCall &c)
        : firm(c.integer(0)), transaction(c.integer(1)), userNumber(c.integer(3)), postingDateOption(int(c.integer(4))),
          periodOption(int(c.integer(5))), vatPeriodOption(int(c.integer(6))), givenPostingDate(int(c.integer(7))),
          givenPeriod(int(c.integer(8))), givenVatPeriod(int(c.integer(9))), currentDate(int(c.integer(10))),
          stagedPeriod(int(c.integer(11))), receivedDate(int(c.integer(12))), issuedDate(int(c.integer(13))),
          settlements(c.integer(14) == 1), contractorsFromBatch(c.integer(15) == 1), source(c.integer(16)), mode(int(c.integer(17))),
          history(c.integer(18)), document(c.integer(19)), year(c.integer(20)), typeCode(c.text(21).trimmed()),
          number(c.text(22).trimmed()), journalCode(c.text(23).trimmed()), sourceDocument(c.integer(24)), smallTaxpayer(int(c.integer(25))),
          sourceKind(c.text(26).trimmed()), sale(c.integer(27) == 1), yearFirstMonth(int(c.integer(28))), yearLastDay(int(c.integer(29))),
          logRun(c.value(30).toLongLong())
    {
    }
    bool openingBalance() const { return mode == kOpeningBalance; }
};

void logImport(Database &db, const Arguments &a, const QString &number, const QString &text)
{
    run(db, QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY, ID_PRZEBIEGU) VALUES (?, ?, ?, ?)"),
        {number.left(49), text.left(254), a.firm, a.logRun != 0 ? QVariant(a.logRun) : QVariant(QMetaType::fromType<qint64>())});
}

// The ledger's letters for the source document kinds of the buffer.
QString ledgerKindLetter(const QString &kind)
{
    if (kind == QLatin1String("H"))
        return QStringLiteral("h");
    if (kind == QLatin1String("F"))
        return QStringLiteral("f");
    return kind;
}

// What the transfer needs to know of a staged document, read in one statement.
struct StagedFacts {
    bool found = false;
    QString number;
    QVariant journal;
    qint64 contractor = 0;
    int operationDate = 0, dueDate = 0;
    QString description, currency, correctedNumber, cardKind;
    int correction = 0;
    int lines = 0;
    Decimal debit, credit;
    qint64 ledgerType = 0;
    bool journalActive = false;
    int closedPeriod = 0;
    bool inLedger = false;
    int splits = 0;
    int vatWithoutPeriod = 0;
    bool purchaseRegister = false;
    int payments = 0;
    int faultyLines = 0;
    bool contractorInFirm = false; // the staged contractor code is one of the firm's
    qint64 cardRow = 0;            // the row id of the card the staged code names (see cardRowOf)
    int vatRows = 0;
    int vatZeroPeriod = 0;             // rows with a period of their own that is none (0)
    int vatUnknownContractors = 0;     // rows naming a contractor of their own that the firm lacks
};

// The facts of a call's documents, one row each, read in one statement
// before the first of them is written. The documents lead every join (a
// CROSS JOIN keeps SQLite from walking a whole staged table in key order).
QString factsSql(qsizetype documents)
{
    const QString row = QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS VARCHAR(254)), "
                                       "CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS VARCHAR(254)), CAST(? AS VARCHAR(254)))");
    const QString rows = QStringList(documents, row).join(QStringLiteral(", "));
    return QStringLiteral(
               // The lines' and VAT rows' sums and the source documents in the ledger
               // are read once for the whole call: a planner that takes fresh tables
               // for empty would read them again for every document.
               "WITH G (DOK, TRANS, FIRMA, ROK, TYP, ZRODLO, DOK_ZR, RODZAJ, RODZAJ_L) AS (VALUES %1), "
               "L AS MATERIALIZED (SELECT P.ID_NAG_DOK, COUNT(*) AS LINES, COALESCE(SUM(P.KWOTA_WN), 0) AS WN, COALESCE(SUM(P.KWOTA_MA), 0) AS MA, "
               "COALESCE(SUM(CASE WHEN EXISTS (SELECT 1 FROM QJ_MPK_DANE M WHERE M.ID_POZ_DOK = P.ID_POZ_DOK) "
               "OR EXISTS (SELECT 1 FROM QJ_BT_DANE B WHERE B.ID_POZ_DOK = P.ID_POZ_DOK) "
               "OR EXISTS (SELECT 1 FROM QJ_ROZRACHUNEK E WHERE E.ID_POZ_DOK = P.ID_POZ_DOK) THEN 1 ELSE 0 END), 0) AS SPLITS, "
               // Lines with an account outside the chart, or an account and an amount not in pairs.
               "COALESCE(SUM(CASE WHEN (COALESCE(TRIM(P.KONTO_WN), '') = '') <> (COALESCE(P.KWOTA_WN, 0) = 0) "
               "OR (COALESCE(TRIM(P.KONTO_MA), '') = '') <> (COALESCE(P.KWOTA_MA, 0) = 0) "
               "OR (COALESCE(TRIM(P.KONTO_WN), '') <> '' AND NOT EXISTS (SELECT 1 FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = G.FIRMA "
               "AND K.ID_LATA_OBROT = G.ROK AND K.NR_KONTA = P.KONTO_WN)) "
               "OR (COALESCE(TRIM(P.KONTO_MA), '') <> '' AND NOT EXISTS (SELECT 1 FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = G.FIRMA "
               "AND K.ID_LATA_OBROT = G.ROK AND K.NR_KONTA = P.KONTO_MA)) THEN 1 ELSE 0 END), 0) AS FAULTY "
               "FROM G CROSS JOIN QJ_POZ_DOK P WHERE P.ID_NAG_DOK = G.DOK GROUP BY P.ID_NAG_DOK), "
               "V AS MATERIALIZED (SELECT Q.ID_NAG_DOK, COALESCE(SUM(CASE WHEN Q.DATA_OKRESU = -1 THEN 1 ELSE 0 END), 0) AS NO_PERIOD, "
               "COALESCE(SUM(CASE WHEN Q.TYP_REJESTRU IN ('Z', 'N') THEN 1 ELSE 0 END), 0) AS PURCHASE, COUNT(*) AS ROWS_, "
               "COALESCE(SUM(CASE WHEN COALESCE(Q.DATA_OKRESU, 0) <= 0 AND COALESCE(Q.DATA_OKRESU, 0) <> -1 THEN 1 ELSE 0 END), 0) AS ZERO_PERIOD, "
               "COALESCE(SUM(CASE WHEN COALESCE(Q.KOD_KONTRAHENTA, 0) NOT IN (0, COALESCE(H.KOD_KONTRAHENTA, 0)) AND NOT EXISTS "
               "(SELECT 1 FROM KONTRAHENT K WHERE K.ID_FIRMY = G.FIRMA AND K.KOD_KONTRAHENTA = Q.KOD_KONTRAHENTA) THEN 1 ELSE 0 END), 0) "
               "AS UNKNOWN_CONTRACTORS "
               "FROM G CROSS JOIN QJ_VAT Q JOIN QJ_NAG_DOK H ON H.ID_NAG_DOK = Q.ID_NAG_DOK WHERE Q.ID_NAG_DOK = G.DOK "
               "GROUP BY Q.ID_NAG_DOK), "
               // The source is no help in finding one document: the planner is kept on the document's own index.
               // Looked up document by document: joined, a plan kept from when the ledger was small reads all of it.
               "I AS MATERIALIZED (SELECT G.DOK, (SELECT COUNT(*) FROM NAG_DOK D WHERE D.ID_FIRMY = G.FIRMA "
               "AND D.ID_ZRODLA_DANYCH + 0 = G.ZRODLO AND D.NOX_ID_DOKUMENTU = G.DOK_ZR "
               "AND D.NOX_TYP_DOKUMENTU IN (G.RODZAJ, G.RODZAJ_L)) AS IN_LEDGER FROM G WHERE G.DOK_ZR <> 0) "
               "SELECT N.ID_NAG_DOK, N.NR_DOK_ORG, N.ID_PACZKA, COALESCE(N.KOD_KONTRAHENTA, 0), COALESCE(N.DATA_OPER_GOSP, 0), "
               "COALESCE(N.TERMIN_PLATNOSCI, 0), N.OPIS, N.SYM_WALUTY, N.NR_DOK_KORYG, N.TYP_KARTOTEKI, COALESCE(N.CZY_KOREKTA, 0), "
               "COALESCE(L.LINES, 0), COALESCE(L.WN, 0), COALESCE(L.MA, 0), "
               "(SELECT MIN(T.ID_TYP_DOK) FROM TYP_DOK T WHERE T.ID_FIRMY = G.FIRMA AND T.SYM_TYP_DOK_UZ = G.TYP AND COALESCE(T.CZY_AKTYWNY, 1) = 1), "
               "(SELECT COUNT(*) FROM PACZKA K WHERE K.ID_PACZKA = N.ID_PACZKA AND K.ID_FIRMY = G.FIRMA AND K.ID_LATA_OBROT = G.ROK "
               "AND COALESCE(K.CZY_AKTYWNA, 1) = 1), "
               "(SELECT COALESCE(MAX(Y.ZAMKNIETY_OKRES), 0) FROM LATA_OBROTOWE Y WHERE Y.ID_LATA_OBROT = G.ROK), "
               "COALESCE(I.IN_LEDGER, 0), "
               "COALESCE(L.SPLITS, 0), COALESCE(V.NO_PERIOD, 0), COALESCE(V.PURCHASE, 0), "
               "(SELECT COUNT(*) FROM QJ_ROZLICZENIE R WHERE R.ID_TRANSAKCJI = N.ID_TRANSAKCJI AND R.QJ_ID_NAG_DOK = N.ID_NAG_DOK), "
               "COALESCE(L.FAULTY, 0), "
               "(SELECT COUNT(*) FROM KONTRAHENT K WHERE K.ID_FIRMY = G.FIRMA AND K.KOD_KONTRAHENTA = N.KOD_KONTRAHENTA), "
               "COALESCE(V.ROWS_, 0), COALESCE(V.ZERO_PERIOD, 0), COALESCE(V.UNKNOWN_CONTRACTORS, 0), "
               "COALESCE(CASE WHEN SUBSTR(TRIM(N.TYP_KARTOTEKI), 1, 1) = 'P' THEN "
               "(SELECT MIN(E.ID_PRACOWNIKA) FROM PRACOWNIK E WHERE E.ID_FIRMY = G.FIRMA AND E.KOD_PRACOWNIKA = N.KOD_KONTRAHENTA) "
               "ELSE (SELECT MIN(K.ID_KONTRAHENTA) FROM KONTRAHENT K WHERE K.ID_FIRMY = G.FIRMA AND K.KOD_KONTRAHENTA = N.KOD_KONTRAHENTA) "
               "END, 0) "
               "FROM G CROSS JOIN QJ_NAG_DOK N LEFT JOIN L ON L.ID_NAG_DOK = N.ID_NAG_DOK LEFT JOIN V ON V.ID_NAG_DOK = N.ID_NAG_DOK "
               "LEFT JOIN I ON I.DOK = G.DOK "
               "WHERE N.ID_NAG_DOK = G.DOK AND N.ID_TRANSAKCJI = G.TRANS")
        .arg(rows);
}

template <typename Row>
StagedFacts factsOf(const Row &row)
{
    StagedFacts f;
    f.found = true;
    f.number = row.value(1).toString().trimmed();
    f.journal = row.value(2);
    f.contractor = row.value(3).toLongLong();
    f.operationDate = row.value(4).toInt();
    f.dueDate = row.value(5).toInt();
    f.description = row.value(6).toString();
    f.currency = row.value(7).toString().trimmed();
    f.correctedNumber = row.value(8).toString();
    f.cardKind = row.value(9).toString().trimmed();
    f.correction = row.value(10).toInt();
    f.lines = row.value(11).toInt();
    f.debit = Decimal::fromVariant(row.value(12)).rounded(2);
    f.credit = Decimal::fromVariant(row.value(13)).rounded(2);
    f.ledgerType = row.value(14).toLongLong();
    f.journalActive = !row.value(2).isNull() && row.value(15).toInt() > 0;
    f.closedPeriod = row.value(16).toInt();
    f.inLedger = row.value(17).toInt() > 0;
    f.splits = row.value(18).toInt();
    f.vatWithoutPeriod = row.value(19).toInt();
    f.purchaseRegister = row.value(20).toInt() > 0;
    f.payments = row.value(21).toInt();
    f.faultyLines = row.value(22).toInt();
    f.contractorInFirm = row.value(23).toInt() > 0;
    f.vatRows = row.value(24).toInt();
    f.vatZeroPeriod = row.value(25).toInt();
    f.vatUnknownContractors = row.value(26).toInt();
    f.cardRow = row.value(27).toLongLong();
    return f;
}

// The facts of the call's documents by their ids; a document missing from
// the batch has none. A document given twice is read once.
QHash<qint64, StagedFacts> readFacts(Database &db, const QList<Arguments> &documents)
{
    QVariantList values;
    QSet<qint64> seen;
    for (const Arguments &a : documents) {
        if (seen.contains(a.document))
            continue;
        seen.insert(a.document);
        // A source document id may exceed 32 bits: its bound value is read as one.
        values << a.document << a.transaction << a.firm << a.year << a.typeCode << a.source << a.sourceDocument << a.sourceKind
               << ledgerKindLetter(a.sourceKind);
    }
    QHash<qint64, StagedFacts> facts;
    if (seen.isEmpty())
        return facts;
    const auto read = [&facts](auto &rows) {
        while (rows.next())
            facts.insert(rows.value(0).toLongLong(), factsOf(rows));
        rows.finish();
    };
    if (db.isSqlite()) {
        platform::sql::SqliteStatement &rows = db.sqliteStatement(factsSql(seen.size()));
        rows.run(values.constData(), values.size());
        read(rows);
    } else {
        read(run(db, factsSql(seen.size()), values));
    }
    return facts;
}

// The faults that keep a document out of the ledger.
QStringList blockingFaults(Database &db, const Arguments &a, const StagedFacts &f)
{
    QStringList faults;
    if (f.lines == 0)
        faults << QStringLiteral("Dokument nie ma pozycji dekretu.");
    else if (f.debit != f.credit)
        faults << QStringLiteral("Dokument nie bilansuje się: Dt %1, Ct %2, różnica %3.")
                      .arg(f.debit.format(2), f.credit.format(2), (f.debit - f.credit).format(2));
    if (f.ledgerType == 0)
        faults << QStringLiteral("Typ dokumentu „%1” nie istnieje w firmie lub jest nieaktywny.").arg(a.typeCode);
    if (!f.journalActive)
        faults << QStringLiteral("Dziennik dokumentu nie istnieje w roku obrotowym firmy lub jest nieaktywny.");
    // The same source document twice in the ledger would count its VAT twice.
    if (f.inLedger)
        faults << QStringLiteral("Dokument źródłowy jest już zaksięgowany.");
    if (f.faultyLines == 0)
        return faults;
    QSqlQuery &lines = run(db,
                           QStringLiteral("SELECT P.KONTO_WN, P.KWOTA_WN, P.KONTO_MA, P.KWOTA_MA, "
                                          "(SELECT COUNT(*) FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = ? AND K.ID_LATA_OBROT = ? AND K.NR_KONTA = P.KONTO_WN), "
                                          "(SELECT COUNT(*) FROM WARTOSCI_KONT K WHERE K.ID_FIRMY = ? AND K.ID_LATA_OBROT = ? AND K.NR_KONTA = P.KONTO_MA) "
                                          "FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = ? ORDER BY P.ID_POZ_DOK"),
                           {a.firm, a.year, a.firm, a.year, a.document});
    while (lines.next()) {
        for (int side = 0; side < 2; ++side) {
            const QString account = lines.value(side * 2).toString().trimmed();
            const Decimal value = Decimal::fromVariant(lines.value(side * 2 + 1));
            const QString sideName = side == 0 ? QStringLiteral("Wn") : QStringLiteral("Ma");
            if (!account.isEmpty() && lines.value(4 + side).toInt() == 0)
                faults << QStringLiteral("Konto %1 (%2) nie istnieje w planie kont.").arg(account, sideName);
            if (account.isEmpty() && !value.isZero())
                faults << QStringLiteral("Kwota %1 strony %2 bez konta.").arg(value.format(2), sideName);
            else if (!account.isEmpty() && value.isZero())
                faults << QStringLiteral("Konto %1 strony %2 bez kwoty.").arg(account, sideName);
        }
    }
    lines.finish();
    return faults;
}

// The contractor codes of a document's VAT rows that name one of their own the firm lacks.
QStringList unknownVatContractors(Database &db, const Arguments &a)
{
    QStringList codes;
    QSqlQuery &rows = run(db,
                          QStringLiteral("SELECT DISTINCT Q.KOD_KONTRAHENTA FROM QJ_VAT Q JOIN QJ_NAG_DOK H ON H.ID_NAG_DOK = Q.ID_NAG_DOK "
                                         "WHERE Q.ID_NAG_DOK = ? AND COALESCE(Q.KOD_KONTRAHENTA, 0) NOT IN (0, COALESCE(H.KOD_KONTRAHENTA, 0)) "
                                         "AND NOT EXISTS (SELECT 1 FROM KONTRAHENT K WHERE K.ID_FIRMY = ? AND K.KOD_KONTRAHENTA = Q.KOD_KONTRAHENTA) "
                                         "ORDER BY Q.KOD_KONTRAHENTA"),
                          {a.document, a.firm});
    while (rows.next())
        codes << rows.value(0).toString();
    rows.finish();
    return codes;
}

struct Dates {
    int posting = 0;
    int period = 0;    // ledger period: the 1st of its month
    int vatPeriod = 0; // the 2nd of its month
};

Dates resolveDates(const Arguments &a, const StagedFacts &f)
{
    Dates d;
    switch (a.postingDateOption) {
    case 1: {
        const bool purchase = !a.sale || f.purchaseRegister;
        d.posting = purchase && a.receivedDate > 0 ? a.receivedDate : a.issuedDate;
        break;
    }
    case 2:
        d.posting = a.currentDate;
        break;
    default:
        d.posting = a.givenPostingDate;
    }
    if (a.openingBalance())
        d.period = a.yearFirstMonth;
    else if (a.periodOption == 1)
        d.period = firstOfMonth(d.posting);
    else if (a.periodOption == 2)
        d.period = firstOfMonth(a.stagedPeriod);
    else
        d.period = firstOfMonth(a.givenPeriod);
    switch (a.vatPeriodOption) {
    case 1:
        d.vatPeriod = vatPeriodOf(d.posting);
        break;
    case 2:
    case 3: // rows with their own period keep it (see the VAT insert)
        d.vatPeriod = vatPeriodOf(d.period);
        break;
    default:
        d.vatPeriod = vatPeriodOf(a.givenVatPeriod);
    }
    return d;
}

// The contractor code the ledger knows the document's contractor by. For a
// separate-database source the batch's contractor is the one the bookkeeper
// confirmed for it, or the firm's one matched by NIP (by name when it has
// none); otherwise it is added to the firm's contractors, and the import log
// says so.
// Batch contractors already matched with one the firm had before, per
// batch and unit of work: a transfer asks for the same few contractors over
// and over. A rollback at any depth gives a new work mark and drops them,
// since a contractor matched may be one the rolled-back work added.
// Contractors added by the transfer are not kept here: a later document
// matches its own.
struct MatchedCard {
    qint64 code = 0;
    qint64 row = 0; // KONTRAHENT.ID_KONTRAHENTA
};
struct MatchedContractors {
    qint64 work = 0; // Database::workMark() they were matched under
    qint64 transaction = 0;
    QHash<qint64, MatchedCard> codes;
};
thread_local MatchedContractors t_matched;

struct LedgerContractor {
    qint64 code;
    qint64 row;          // the card's KONTRAHENT.ID_KONTRAHENTA; 0 when the batch does not hold the code
    bool matched;        // one the firm had before, not added now
    bool inBatch = true; // false: the batch does not hold the code, which stays as staged
};

// The batch contractors of a call as it read them for their locks, by batch and code.
using BatchContractorRows = QHash<std::pair<qint64, qint64>, QVariantList>;

LedgerContractor matchOrAddContractor(Database &db, const Arguments &a, qint64 staged, const QString &number, const QVariantList &read);

// The code the ledger knows the document's contractor by, whether the firm
// has a contractor of that code (no contractor at all counts as had), and the
// row id of the card matched or added for it (0: known by its code alone).
struct ResolvedContractor {
    qint64 code = 0;
    bool inFirm = true;
    qint64 row = 0;
};

// The unit's matches of the transaction's batch contractors, under the work they were matched in.
QHash<qint64, MatchedCard> &unitMatches(Database &db, const Arguments &a)
{
    const qint64 work = db.workMark();
    if (t_matched.work != work || t_matched.transaction != a.transaction)
        t_matched = {work, a.transaction, {}};
    return t_matched.codes;
}

// A card the firm had before for the batch contractor of that code: kept for
// the rest of the unit's work (nothing to keep outside a unit).
void rememberMatch(Database &db, const Arguments &a, qint64 staged, const MatchedCard &card)
{
    if (db.workMark() != 0)
        unitMatches(db, a).insert(staged, card);
}

ResolvedContractor ledgerContractor(Database &db, const Arguments &a, const StagedFacts &f, const BatchContractorRows &read)
{
    const qint64 staged = f.contractor;
    const ResolvedContractor asStaged{staged, staged == 0 || f.contractorInFirm};
    if (!a.contractorsFromBatch || staged == 0)
        return asStaged;
    if (db.workMark() != 0) {
        const QHash<qint64, MatchedCard> &known = unitMatches(db, a);
        if (const auto card = known.constFind(staged); card != known.constEnd())
            return {card->code, true, card->row};
    }
    const LedgerContractor found = matchOrAddContractor(db, a, staged, f.number, read.value({a.transaction, staged}));
    if (!found.inBatch)
        return asStaged;
    if (found.matched)
        rememberMatch(db, a, staged, {found.code, found.row});
    return {found.code, true, found.row};
}

// What a batch contractor says of itself, as its first row in the batch has it.
struct BatchContractor {
    QVariantList row; // the columns of kBatchContractorColumns
    QString nip() const { return platform::text::normalisedNip(row[3].toString().trimmed().isEmpty() ? row[2].toString() : row[3].toString()); }
    QString name() const { return row[0].toString().trimmed(); }
};
const QString kBatchContractorColumns = QStringLiteral("NAZWA, NAZWA_PELNA, NIP, NIPL, REGON, SYM_KRAJU, KOD_POCZTOWY, MIEJSCOWOSC, "
                                                       "ULICA_LOKAL, ADRES_WWW, ODBIORCA, DOSTAWCA, PLATNIK_VAT");

// The card of the firm the batch contractor stands for, where it has one.
LedgerContractorMatch matchBatchContractor(Database &db, const Arguments &a, qint64 staged, const BatchContractor &batch)
{
    const QVariantList &b = batch.row;
    return matchLedgerContractor(db, a.firm, a.source, staged, {batch.nip(), batch.name(), b[1].toString(), b[6].toString(), b[7].toString(), b[8].toString()});
}

// What a unit knows of a batch contractor it looked for under the firm's key
// of new cards and did not find (matchBatchContractors): in the row read for
// it after its columns, the work it looked under, the key of its NIP and its
// short and full names in capitals as the engine gives them. Under that key
// and that work only cards the work adds itself can turn up for it.
struct NotFoundUnderKey {
    static constexpr qsizetype kAt = 13; // the columns of kBatchContractorColumns
    qint64 work = 0;
    QString nip, name, fullName;

    static QVariantList appended(QVariantList row, qint64 work, const QString &nip, const QVariant &name, const QVariant &fullName)
    {
        row.resize(kAt);
        return row << work << nip << name << fullName;
    }
    static std::optional<NotFoundUnderKey> of(const QVariantList &row)
    {
        if (row.size() <= kAt)
            return std::nullopt;
        return NotFoundUnderKey{row[kAt].toLongLong(), row[kAt + 1].toString(), row[kAt + 2].toString(), row[kAt + 3].toString()};
    }
    // Whether a match would take the card, its keys as the engine gives them:
    // by NIP where the contractor gives one, else by either name crosswise.
    bool matches(const QStringList &card) const
    {
        if (!nip.isEmpty())
            return card[0] == nip;
        return (!name.isEmpty() && (card[1] == name || card[2] == name)) || (!fullName.isEmpty() && (card[2] == fullName || card[1] == fullName));
    }
};

LedgerContractor matchOrAddContractor(Database &db, const Arguments &a, qint64 staged, const QString &number, const QVariantList &read)
{
    // The cards the unit's work added, each the keys a match compares (NIP,
    // short and full name); a rollback at any depth starts them anew.
    static thread_local std::pair<qint64, QList<QStringList>> added;
    if (added.first != db.workMark())
        added = {db.workMark(), {}};
    const BatchContractor batch{!read.isEmpty() ? read
                                                : firstRow(db,
                                                           QStringLiteral("SELECT %1 FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ? AND KOD_KONTRAHENTA = ? "
                                                                          "ORDER BY ID_KONTRAHENTA LIMIT 1")
                                                               .arg(kBatchContractorColumns),
                                                           {a.transaction, staged})};
    if (batch.row.isEmpty())
        return {staged, 0, false, false};
    const QVariantList &b = batch.row;
    const QString nip = batch.nip();
    const QString name = batch.name();
    // Looked for under the key in this work and not found, and none of the
    // cards the work added since is one a match takes: no match finds one now.
    const std::optional<NotFoundUnderKey> notFound = NotFoundUnderKey::of(read);
    const bool lookAgain = !notFound || notFound->work != db.workMark() || db.workMark() == 0
                           || std::any_of(added.second.cbegin(), added.second.cend(), [&](const QStringList &card) { return notFound->matches(card); });
    if (lookAgain) {
        const LedgerContractorMatch matched = matchBatchContractor(db, a, staged, batch);
        if (matched.found())
            return {matched.code, matched.id, true};
    }
    // The batch's code where the firm has it free, else the next one, chosen
    // by the insert itself. Another transfer may add a contractor of the same
    // code at the same time: the insert waits for its unit, and once that kept
    // it, the next code is tried.
    static const QString insertSql =
        QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, REGON, SYM_KRAJU, KOD_POCZTOWY, "
                       "MIEJSCOWOSC, ULICA_LOKAL, ADRES_WWW, ODBIORCA, DOSTAWCA, PLATNIK_VAT) "
                       "VALUES (?, (SELECT CASE WHEN EXISTS (SELECT 1 FROM KONTRAHENT WHERE ID_FIRMY = ? AND KOD_KONTRAHENTA = ?) "
                       "THEN (SELECT COALESCE(MAX(KOD_KONTRAHENTA), 0) + 1 FROM KONTRAHENT WHERE ID_FIRMY = ?) ELSE ? END), "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (ID_FIRMY, KOD_KONTRAHENTA) DO NOTHING "
                       "RETURNING ID_KONTRAHENTA, KOD_KONTRAHENTA, %1, UPPER(TRIM(NAZWA)), UPPER(TRIM(NAZWA_PELNA))")
            .arg(platform::text::contractorNipSql());
    constexpr int kCodeAttempts = 8;
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        const QVariantList row = firstRow(db, insertSql,
                                          {a.firm, a.firm, staged, a.firm, staged, name, b[1], b[2], nip, b[4], b[5], b[6], b[7], b[8], b[9],
                                           b[10].isNull() ? QVariant(0) : b[10], b[11].isNull() ? QVariant(0) : b[11],
                                           b[12].isNull() ? QVariant(0) : b[12]});
        if (row.isEmpty() || row[0].isNull())
            continue;
        const qint64 code = row[1].toLongLong();
        if (db.workMark() != 0)
            added.second << QStringList{row[2].toString(), row[3].toString(), row[4].toString()};
        logImport(db, a, number, QStringLiteral("Dodano kontrahenta „%1” (kod %2): nie znaleziono go wśród kontrahentów firmy.")
                                          .arg(name.isEmpty() ? b[1].toString().trimmed() : name)
                                          .arg(code));
        return {code, row[0].toLongLong(), false};
    }
    throw SqlError(QStringLiteral("Nie udało się nadać kodu nowemu kontrahentowi „%1”: inni użytkownicy zajmowali kolejne kody.").arg(name));
}

// Where a statement of a document's ledger rows takes its values from.
// Bound: each value bound in the order the statement names them, the ledger
// id too once the header is written. Documents: for several documents
// at once, every value a column of M, which holds one row per document with
// its place POZ first and then its values in the same order; the rows a
// statement reads are read for every row of M and written in the documents'
// order, then in the statement's own.
struct DocumentValues {
    enum Kind { Bound, Documents } kind;

    QString value(const char *column) const
    {
        return kind == Documents ? QStringLiteral("M.") + QLatin1String(column) : QStringLiteral("?");
    }
    QString ledger() const { return value("NAG"); }
    // Before the statement's first table: the documents' rows.
    QString from() const { return kind == Documents ? QStringLiteral("M CROSS JOIN ") : QString(); }
    QString order() const { return kind == Documents ? QStringLiteral("M.POZ, ") : QString(); }
    // The values of one document in the statement's order, with the ledger id at its place.
    QVariantList values(QVariantList before, qint64 ledger, const QVariantList &after) const
    {
        before << ledger;
        return before + after;
    }
};

// A statement of one document for several documents, and the names of the
// values of one document in their order (the columns of M after POZ).
struct DocumentsStatement {
    QString sql;
    QStringList columns;
};

QString ledgerCurrency(const StagedFacts &f) { return f.currency.isEmpty() ? QStringLiteral("PLN") : f.currency; }

const QString kHeaderColumns = QStringLiteral("ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, DATA_DOK_ORG, "
                                              "DATA_OPER_GOSP, DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, NR_DOK_KORYG, CZY_KOREKTA, CZY_RK, "
                                              "ID_TRANSAKCJA_INFO, ID_ZRODLA_DANYCH, NOX_ID_DOKUMENTU, NOX_TYP_DOKUMENTU, SYM_WALUTY, MP");
const QString kHeaderValues = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");

// A row of bound values that tells PostgreSQL their types (its VALUES take
// every row's types from the first), from the values of the first document.
QString typedRow(const QVariantList &values)
{
    QStringList marks;
    for (const QVariant &v : values) {
        const int type = v.metaType().id();
        if (type == QMetaType::QString)
            marks << QStringLiteral("CAST(? AS VARCHAR)");
        else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
            marks << QStringLiteral("CAST(? AS BIGINT)");
        else
            marks << QStringLiteral("?");
    }
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The headers of n documents on PostgreSQL, each row given its key by its
// place: n keys drawn first and numbered in ascending order, the k-th row
// taking the k-th of them. So the ascending keys it returns are the rows'
// keys in the rows' order, whatever order the server writes them in. Each
// row brings its place first; firstRow types the rows' values.
QString numberedHeadersSql(qsizetype n, const QString &firstRow)
{
    QStringList rows(n, QLatin1Char('(') + placeholders(22) + QLatin1Char(')'));
    rows.first() = firstRow;
    QString columns = kHeaderColumns;
    columns.replace(QStringLiteral(", "), QStringLiteral(", V."));
    return QStringLiteral("WITH K AS MATERIALIZED (SELECT D.ID, ROW_NUMBER() OVER (ORDER BY D.ID) AS POZ FROM "
                          "(SELECT pg_catalog.nextval(pg_catalog.pg_get_serial_sequence('nag_dok', 'id_nag_dok')) AS ID "
                          "FROM pg_catalog.generate_series(1, %1)) D), "
                          "V (POZ, %2) AS (VALUES %3) "
                          "INSERT INTO NAG_DOK (ID_NAG_DOK, %2) SELECT K.ID, V.%4 FROM V JOIN K ON K.POZ = V.POZ RETURNING ID_NAG_DOK")
        .arg(n)
        .arg(kHeaderColumns, rows.join(QStringLiteral(", ")), columns);
}

const QString &headerSql()
{
    static const QString sql = QStringLiteral("INSERT INTO NAG_DOK (%1) VALUES (%2) RETURNING ID_NAG_DOK").arg(kHeaderColumns, kHeaderValues);
    return sql;
}

QVariantList headerValues(const Arguments &a, const StagedFacts &f, const Dates &d, qint64 contractor)
{
    return {a.firm, a.year, f.ledgerType, f.journal, contractor, f.number.left(30), a.issuedDate, f.operationDate, a.receivedDate,
            d.posting, d.period, f.description.left(50), f.correctedNumber.left(20), f.correction,
            a.openingBalance() ? kOpeningBalanceDocument : 0, a.history, a.source, a.sourceDocument, ledgerKindLetter(a.sourceKind).left(1),
            ledgerCurrency(f), a.smallTaxpayer};
}

const QString kLineColumns = QStringLiteral("KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, KWOTA_WN_W, KWOTA_MA_W, SYM_WALUTY_WN, "
                                            "SYM_WALUTY_MA, TRESC_POZ_DOK");
const QString kStagedLine = QStringLiteral("NULLIF(TRIM(Q.KONTO_WN), ''), NULLIF(TRIM(Q.KONTO_MA), ''), Q.KWOTA_WN, Q.KWOTA_MA, "
                                           "Q.KWOTA_WN_W, Q.KWOTA_MA_W, Q.SYM_WALUTY_WN, Q.SYM_WALUTY_MA, Q.TRESC_POZ_DOK");

// The lines of a document without splits, in their staged order.
QString linesSql(const DocumentValues &v)
{
    return QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, %1) SELECT %2, %3 FROM %4QJ_POZ_DOK Q WHERE Q.ID_NAG_DOK = %5 "
                          "ORDER BY %6Q.ID_POZ_DOK")
        .arg(kLineColumns, v.ledger(), kStagedLine, v.from(), v.value("DOK"), v.order());
}
const QStringList kLinesValues = {QStringLiteral("NAG"), QStringLiteral("DOK")};

// A row names the document's contractor unless it names another of its own.
// It takes the country of its contractor when that is not Poland (the
// VAT-UE groups by it), and a row of intra-Community deliveries is one that
// counts as such (ZNACZNIK_1).
QString vatSql(const DocumentValues &v)
{
    const QString rowContractor = QStringLiteral("CASE WHEN COALESCE(V.KOD_KONTRAHENTA, 0) IN (0, %1) THEN %2 ELSE V.KOD_KONTRAHENTA END");
    return QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, "
                          "KW_NETTO, KW_PODATKU, KW_BRUTTO, SYM_WALUTY, ID_KONTR, NAZWA, ADRES, NIP, MP, CECHA1, CECHA2, CECHA3, CECHA4, "
                          "KOD_KRAJU, ZNACZNIK_1) "
                          "SELECT %1, %2, %3, V.ID_GRUPY, V.ID_STAWKI, V.TYP_REJESTRU, "
                          "CASE WHEN %4 = 3 AND V.DATA_OKRESU <> -1 THEN V.DATA_OKRESU ELSE %5 END, V.KW_NETTO, V.KW_PODATKU, V.KW_BRUTTO, %6, "
                          "%7, V.NAZWA, V.ADRES, V.NIP, %8, V.CECHA1, V.CECHA2, V.CECHA3, V.CECHA4, "
                          "(SELECT SUBSTR(NULLIF(NULLIF(UPPER(TRIM(K.SYM_KRAJU)), ''), 'PL'), 1, 2) FROM KONTRAHENT K "
                          "WHERE K.ID_FIRMY = V.ID_FIRMY AND K.KOD_KONTRAHENTA = %9), "
                          "CASE WHEN V.TYP_REJESTRU = 'D' THEN 1 ELSE 0 END "
                          "FROM %10QJ_VAT V WHERE V.ID_NAG_DOK = %11 ORDER BY %12V.ID_VAT")
        .arg(v.value("FIRMA"), v.value("ROK"), v.ledger(), v.value("OPCJA_OKRESU"), v.value("OKRES"), v.value("WALUTA"),
             rowContractor.arg(v.value("KONTRAHENT_BUFORA"), v.value("KONTRAHENT")), v.value("MP"),
             rowContractor.arg(v.value("KONTRAHENT_BUFORA_KRAJU"), v.value("KONTRAHENT_KRAJU")))
        .arg(v.from(), v.value("DOK"), v.order());
}
// The row's contractor is read twice, for its code and for its country: a
// bound value stands in one place of the text, so its values come twice.
const QStringList kVatValues = {QStringLiteral("FIRMA"),         QStringLiteral("ROK"),    QStringLiteral("NAG"),
                                QStringLiteral("OPCJA_OKRESU"),  QStringLiteral("OKRES"),  QStringLiteral("WALUTA"),
                                QStringLiteral("KONTRAHENT_BUFORA"), QStringLiteral("KONTRAHENT"), QStringLiteral("MP"),
                                QStringLiteral("KONTRAHENT_BUFORA_KRAJU"), QStringLiteral("KONTRAHENT_KRAJU"), QStringLiteral("DOK")};

QVariantList vatValues(const DocumentValues &v, const Arguments &a, const StagedFacts &f, const Dates &d, qint64 ledger, qint64 contractor)
{
    return v.values({a.firm, a.year}, ledger,
                    {a.vatPeriodOption, d.vatPeriod, ledgerCurrency(f), f.contractor, contractor, a.smallTaxpayer, f.contractor,
                     contractor, a.document});
}

// One settlement entry per side of a line that is on a settlement account,
// unless the line came with settlements of its own; a line with the same
// account on both sides has one, on its debit side. KONTRAHENT is the row id
// of the document's card, as every reader of the entries joins it. SQLite
// finds a line's accounts in the chart by their key through the join; on
// PostgreSQL the account of each side of each line is looked up on its own,
// since joined to the documents' rows the chart leads its plan on fresh
// tables and every account looks for the lines of every document.
QString entriesSql(const DocumentValues &v, bool eachSide)
{
    const QString sql = eachSide
                            ? QStringLiteral(
                                  "SELECT %1, %2, %3, %4, %5, %6, %7, CASE WHEN W.STRONA = 1 THEN 'WN' ELSE 'MA' END, "
                                  "CASE WHEN W.STRONA = 1 THEN P.KWOTA_WN ELSE P.KWOTA_MA END FROM %8QJ_POZ_DOK P "
                                  "CROSS JOIN (SELECT 1 AS STRONA UNION ALL SELECT 2) W "
                                  "WHERE (SELECT COUNT(*) FROM WARTOSCI_KONT K JOIN KONTA_SYNT S ON S.ID_FIRMY = K.ID_FIRMY "
                                  "AND S.ID_LATA_OBROT = K.ID_LATA_OBROT AND S.NR_KONTA_SYN = K.NR_KONTA_SYN WHERE K.ID_FIRMY = %9 "
                                  "AND K.ID_LATA_OBROT = %10 AND K.NR_KONTA = CASE WHEN W.STRONA = 1 THEN P.KONTO_WN ELSE P.KONTO_MA END "
                                  "AND S.CZY_ROZRACH = 1) > 0 "
                                  "AND P.ID_NAG_DOK = %11 AND (W.STRONA = 1 OR P.KONTO_WN IS NULL OR P.KONTO_WN <> P.KONTO_MA) "
                                  "AND CASE WHEN W.STRONA = 1 THEN P.KWOTA_WN ELSE P.KWOTA_MA END <> 0 "
                                  "AND NOT EXISTS (SELECT 1 FROM QJ_ROZRACHUNEK E WHERE E.ID_POZ_DOK = P.ID_POZ_DOK) "
                                  "ORDER BY %12P.ID_POZ_DOK, W.STRONA")
                            : QStringLiteral(
                                  "SELECT %1, %2, %3, %4, %5, %6, %7, CASE WHEN K.NR_KONTA = P.KONTO_WN THEN 'WN' ELSE 'MA' END, "
                                  "CASE WHEN K.NR_KONTA = P.KONTO_WN THEN P.KWOTA_WN ELSE P.KWOTA_MA END FROM %8QJ_POZ_DOK P "
                                  "JOIN WARTOSCI_KONT K ON K.ID_FIRMY = %9 AND K.ID_LATA_OBROT = %10 "
                                  "AND (K.NR_KONTA = P.KONTO_WN OR K.NR_KONTA = P.KONTO_MA) "
                                  "JOIN KONTA_SYNT S ON S.ID_FIRMY = K.ID_FIRMY AND S.ID_LATA_OBROT = K.ID_LATA_OBROT "
                                  "AND S.NR_KONTA_SYN = K.NR_KONTA_SYN "
                                  "WHERE P.ID_NAG_DOK = %11 AND S.CZY_ROZRACH = 1 "
                                  "AND CASE WHEN K.NR_KONTA = P.KONTO_WN THEN P.KWOTA_WN ELSE P.KWOTA_MA END <> 0 "
                                  "AND NOT EXISTS (SELECT 1 FROM QJ_ROZRACHUNEK E WHERE E.ID_POZ_DOK = P.ID_POZ_DOK) ORDER BY %12P.ID_POZ_DOK");
    return (QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, "
                           "TERMIN_PLATNOSCI, STRONA, KWOTA) ")
            + sql)
        .arg(v.value("FIRMA"), v.ledger(), v.value("KONTRAHENT"), v.value("KARTOTEKA"), v.value("NUMER"), v.value("DATA_DOK"),
             v.value("TERMIN"), v.from(), v.value("FIRMA_KONT"))
        .arg(v.value("ROK"), v.value("DOK"), v.order());
}
const QStringList kEntriesValues = {QStringLiteral("FIRMA"),    QStringLiteral("NAG"),    QStringLiteral("KONTRAHENT"),
                                    QStringLiteral("KARTOTEKA"), QStringLiteral("NUMER"), QStringLiteral("DATA_DOK"),
                                    QStringLiteral("TERMIN"),   QStringLiteral("FIRMA_KONT"), QStringLiteral("ROK"),
                                    QStringLiteral("DOK")};

QVariantList entriesValues(const DocumentValues &v, const Arguments &a, const StagedFacts &f, qint64 ledger, qint64 cardRow)
{
    const QString card = f.cardKind.isEmpty() ? QStringLiteral("K") : f.cardKind.left(1);
    return v.values({a.firm}, ledger, {cardRow, card, f.number, a.issuedDate, f.dueDate, a.firm, a.year, a.document});
}

// The row id of the firm's card of the document's kind (an employee's for
// 'P', else a contractor's) that the code names; 0 for none. A contractor
// matched or added from the batch brings its own; the facts hold the card of
// the staged code, read before any document of the call added a contractor.
qint64 cardRowOf(Database &db, const Arguments &a, const StagedFacts &f, const ResolvedContractor &contractor)
{
    const bool employee = f.cardKind.left(1) == QLatin1String("P");
    if (!employee && contractor.row != 0)
        return contractor.row;
    if (contractor.code == 0)
        return 0;
    if (contractor.code == f.contractor && (employee || !a.contractorsFromBatch))
        return f.cardRow;
    const QString sql = employee ? QStringLiteral("SELECT MIN(ID_PRACOWNIKA) FROM PRACOWNIK WHERE ID_FIRMY = ? AND KOD_PRACOWNIKA = ?")
                                 : QStringLiteral("SELECT MIN(ID_KONTRAHENTA) FROM KONTRAHENT WHERE ID_FIRMY = ? AND KOD_KONTRAHENTA = ?");
    return firstRow(db, sql, {a.firm, contractor.code}).value(0).toLongLong();
}

bool withVat(const Arguments &a) { return !a.openingBalance(); }
bool withEntries(const Arguments &a) { return a.settlements && !a.openingBalance(); }

// The settlements a document's lines came with (rozrach.txt: an opening
// balance's open receivables and payables, or a document's instalments) go
// into the ledger whatever the settlements option, which concerns payments,
// each tied to the ledger line of its staged line. Each is kept on the card
// of its line's account on its side (an analytic account kept per contractor
// or employee), else on the document's contractor; KARTOTEKA is the card's
// row id, as the settlement browsers read it, NULL where the firm lacks the
// code. Its values: firm, firm, the document's contractor code, firm, year,
// then those of `where`.
QString stagedSettlementsSql(const QString &where)
{
    const QString account = QStringLiteral("TRIM(CASE WHEN R.STRONA = 'MA' THEN COALESCE(NULLIF(TRIM(P.KONTO_MA), ''), P.KONTO_WN) "
                                           "ELSE COALESCE(NULLIF(TRIM(P.KONTO_WN), ''), P.KONTO_MA) END)");
    const QString onCard = QStringLiteral("X.KARTA > 0 AND X.RODZAJ_KARTY IN ('K', 'P')");
    return QStringLiteral(
               "SELECT Y.*, CASE WHEN Y.TYP = 'P' THEN (SELECT MIN(E.ID_PRACOWNIKA) FROM PRACOWNIK E WHERE E.ID_FIRMY = ? "
               "AND E.KOD_PRACOWNIKA = Y.KOD) ELSE (SELECT MIN(K.ID_KONTRAHENTA) FROM KONTRAHENT K WHERE K.ID_FIRMY = ? "
               "AND K.KOD_KONTRAHENTA = Y.KOD) END AS KARTOTEKA FROM ("
               "SELECT X.*, CASE WHEN %1 THEN X.RODZAJ_KARTY ELSE 'K' END AS TYP, "
               "CASE WHEN %1 THEN X.KARTA ELSE CAST(? AS INTEGER) END AS KOD FROM ("
               "SELECT R.ID_QJ_ROZRACHUNKU AS ID, R.ID_POZ_DOK, %2 AS KONTO, COALESCE(NULLIF(TRIM(R.NR_DOK), ''), R.SYMBOL) AS NR_DOK, "
               "R.DATA_DOK, R.TERMIN_PLATNOSCI, R.STRONA, R.KWOTA, COALESCE(W.ID_KARTOTEKI, 0) AS KARTA, "
               "UPPER(SUBSTR(TRIM(COALESCE(NULLIF(TRIM(W.SYMBOL_KARTOTEKI), ''), S.SYMBOL_KARTOTEKI, '')), 1, 1)) AS RODZAJ_KARTY "
               "FROM QJ_ROZRACHUNEK R JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = R.ID_POZ_DOK "
               "LEFT JOIN WARTOSCI_KONT W ON W.ID_FIRMY = ? AND W.ID_LATA_OBROT = ? AND W.NR_KONTA = %2 "
               "LEFT JOIN WARTOSCI_KONT S ON S.ID_FIRMY = W.ID_FIRMY AND S.ID_LATA_OBROT = W.ID_LATA_OBROT "
               "AND S.NR_KONTA_SYN = W.NR_KONTA_SYN AND S.POZIOM_ANAL = 1 WHERE %3) X) Y")
        .arg(onCard, account, where);
}

QVariantList stagedSettlementsValues(const Arguments &a, qint64 contractor, qint64 key)
{
    return {a.firm, a.firm, contractor, a.firm, a.year, key};
}

// Why a document's settlements cannot be kept on their cards: a card code of
// an account, or the document's contractor, that the firm lacks.
QStringList stagedSettlementFaults(Database &db, const Arguments &a, qint64 contractor)
{
    static const QString sql = QStringLiteral("SELECT Z.NR_DOK, Z.KONTO, Z.TYP, Z.KOD FROM (%1) Z WHERE Z.KOD <> 0 AND Z.KARTOTEKA IS NULL "
                                              "ORDER BY Z.ID")
                                   .arg(stagedSettlementsSql(QStringLiteral("P.ID_NAG_DOK = ?")));
    QStringList faults;
    QSqlQuery &rows = run(db, sql, stagedSettlementsValues(a, contractor, a.document));
    while (rows.next())
        faults << QStringLiteral("Rozrachunek %1 (konto %2): %3 o kodzie %4 nie istnieje w firmie.")
                      .arg(rows.value(0).toString().trimmed(), rows.value(1).toString().trimmed(),
                           rows.value(2).toString() == QLatin1String("P") ? QStringLiteral("pracownik") : QStringLiteral("kontrahent"),
                           rows.value(3).toString());
    rows.finish();
    return faults;
}

// The settlements of one staged line, on the ledger line written for it.
void writeStagedSettlements(Database &db, const Arguments &a, qint64 ledger, qint64 ledgerLine, qint64 stagedLine, qint64 contractor)
{
    static const QString sql = QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, ID_POZ_DOK, ID_KONTRAHENTA, TYP_KARTOTEKI, "
                                              "NR_DOK, DATA_DOK, TERMIN_PLATNOSCI, STRONA, KWOTA) SELECT ?, ?, ?, COALESCE(C.KARTOTEKA, 0), "
                                              "C.TYP, C.NR_DOK, C.DATA_DOK, C.TERMIN_PLATNOSCI, C.STRONA, C.KWOTA FROM (%1) C ORDER BY C.ID")
                                   .arg(stagedSettlementsSql(QStringLiteral("R.ID_POZ_DOK = ?")));
    run(db, sql, QVariantList{a.firm, ledger, ledgerLine} + stagedSettlementsValues(a, contractor, stagedLine));
}

// The statements of lines, VAT rows and settlement entries for several
// documents at once, each document's values in a row of M.
const DocumentsStatement &linesForDocuments()
{
    static const DocumentsStatement statement{linesSql({DocumentValues::Documents}), kLinesValues};
    return statement;
}
const DocumentsStatement &vatForDocuments()
{
    static const DocumentsStatement statement{vatSql({DocumentValues::Documents}), kVatValues};
    return statement;
}
const DocumentsStatement &entriesForDocuments(const Database &db)
{
    static const DocumentsStatement joined{entriesSql({DocumentValues::Documents}, false), kEntriesValues};
    static const DocumentsStatement eachSide{entriesSql({DocumentValues::Documents}, true), kEntriesValues};
    return db.isPostgres() ? eachSide : joined;
}

// Rows of one statement for several documents, each with its bound values.
struct DocumentRows {
    const DocumentsStatement &statement;
    QVariantList values; // per document: its place, then its values
    qsizetype documents = 0;

    void add(const QVariantList &documentValues)
    {
        if (documentValues.size() != statement.columns.size())
            throw SqlError(QStringLiteral("Dokument ma %1 wartości, a polecenie ich %2.").arg(documentValues.size()).arg(statement.columns.size()));
        values << documents++;
        values << documentValues;
    }
    void write(Database &db)
    {
        if (documents == 0)
            return;
        const QString row = QLatin1Char('(') + placeholders(statement.columns.size() + 1) + QLatin1Char(')');
        QStringList rows(documents, row);
        if (db.isPostgres())
            rows.first() = typedRow(values.mid(0, statement.columns.size() + 1));
        execute(db,
            QStringLiteral("WITH M (POZ, %1) AS (VALUES %2) %3")
                .arg(statement.columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")), statement.sql),
            values);
        values.clear();
        documents = 0;
    }
};

// What the documents of one call leave to its end, in one statement each:
// the turnovers of the ledger documents written and the removal of their
// staged documents. Still inside the call's savepoint, so a failed call
// takes them back with the documents.
struct CallWork {
    // The lines, VAT rows and settlement entries of documents without splits
    // and payments, written together before anything reads them and before a
    // document written alone, so that every table keeps the documents' order.
    explicit CallWork(const Database &db) : entries{entriesForDocuments(db)} {}

    DocumentRows lines{linesForDocuments()}, vat{vatForDocuments()}, entries;
    // On PostgreSQL such documents' headers too, written in one statement
    // ahead of their rows.
    struct Waiting {
        Arguments a;
        StagedFacts f;
        Dates d;
        qint64 contractor, cardRow;
    };
    QList<Waiting> headers;
    BatchContractorRows contractors; // the batch contractors as the call read them for their locks
    QVariantList ledger; // ledger documents without their turnovers yet
    QVariantList staged; // staged documents written into the ledger and still to be removed
    // The staged documents written, and their source documents as their
    // ledger headers name them: the facts of the call's documents were read
    // before any of them was written.
    QSet<qint64> written;
    struct Source {
        qint64 firm, source, document;
        QString kind;
    };
    QList<Source> sources;

    void writeRows(Database &db)
    {
        writeHeaders(db);
        lines.write(db);
        vat.write(db);
        entries.write(db);
    }
    // The waiting headers, each document's key given to it by its place, in
    // ascending order, so that each table keeps the documents' order.
    void writeHeaders(Database &db)
    {
        if (headers.isEmpty())
            return;
        QVariantList values;
        for (qsizetype k = 0; k < headers.size(); ++k) {
            const Waiting &w = headers[k];
            values << k + 1 << headerValues(w.a, w.f, w.d, w.contractor);
        }
        QList<qint64> ids;
        QSqlQuery &rows = run(db, numberedHeadersSql(headers.size(), typedRow(values.mid(0, 22))), values);
        while (rows.next())
            ids << rows.value(0).toLongLong();
        rows.finish();
        if (ids.size() != headers.size())
            throw SqlError(QStringLiteral("Nie zapisano nagłówka dokumentu."));
        std::sort(ids.begin(), ids.end());
        const DocumentValues many{DocumentValues::Documents};
        for (qsizetype i = 0; i < headers.size(); ++i) {
            const Waiting &w = headers[i];
            lines.add({ids[i], w.a.document});
            if (withVat(w.a))
                vat.add(vatValues(many, w.a, w.f, w.d, ids[i], w.contractor));
            if (withEntries(w.a))
                entries.add(entriesValues(many, w.a, w.f, ids[i], w.cardRow));
            ledger << ids[i];
            staged << w.a.document;
        }
        headers.clear();
    }
    void wrote(const Arguments &a)
    {
        written.insert(a.document);
        if (a.sourceDocument != 0)
            sources << Source{a.firm, a.source, a.sourceDocument, ledgerKindLetter(a.sourceKind).left(1)};
    }
    // Whether a document of this call already brought the same source document into the ledger.
    bool wroteSource(const Arguments &a) const
    {
        if (a.sourceDocument == 0)
            return false;
        const QString letter = ledgerKindLetter(a.sourceKind);
        for (const Source &s : sources)
            if (s.firm == a.firm && s.source == a.source && s.document == a.sourceDocument && (s.kind == a.sourceKind || s.kind == letter))
                return true;
        return false;
    }
};

// The turnovers of the ledger documents added to their periods' rows in one
// statement, in the order of their key.
void addDocumentsTurnovers(Database &db, const QVariantList &ledger)
{
    if (!ledger.isEmpty())
        execute(db, documentsTurnoversSql(ledger.size()), ledger + ledger + ledger + ledger);
}

// turnoversLeft: the caller adds the turnovers of the documents written at
// the end of its unit of work.
void finishCall(Database &db, CallWork &work, bool turnoversLeft)
{
    work.writeRows(db);
    if (!turnoversLeft)
        addDocumentsTurnovers(db, work.ledger);
    if (work.staged.isEmpty())
        return;
    const QString ids = placeholders(work.staged.size());
    // On SQLite a document's lines and VAT rows go before it, set-based:
    // cheaper than the cascade's search for them header by header.
    if (db.isSqlite())
        for (const QString &table : {QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT")})
            execute(db, QStringLiteral("DELETE FROM %1 WHERE ID_NAG_DOK IN (%2)").arg(table, ids), work.staged);
    execute(db, QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_NAG_DOK IN (%1)").arg(ids), work.staged);
}

void writeLedgerDocument(Database &db, const Arguments &a, const StagedFacts &f, const Dates &d, qint64 contractor, qint64 cardRow,
                         CallWork &work)
{
    if (db.isPostgres() && f.splits == 0 && f.payments == 0) {
        work.headers << CallWork::Waiting{a, f, d, contractor, cardRow};
        work.wrote(a);
        return;
    }

    const DocumentValues id{DocumentValues::Bound};
    static const QString linesText = linesSql(id), vatText = vatSql(id), joinedEntries = entriesSql(id, false),
                         eachSideEntries = entriesSql(id, true);
    const QString &entriesText = db.isPostgres() ? eachSideEntries : joinedEntries;
    const bool together = db.isSqlite() && f.splits == 0 && f.payments == 0;
    if (!together)
        work.writeRows(db);
    static const QString splitLineText = QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, %1) SELECT ?, %2 FROM QJ_POZ_DOK Q WHERE Q.ID_POZ_DOK = ? "
                                                        "RETURNING ID_POZ_DOK")
                                             .arg(kLineColumns, kStagedLine);
    const QVariant header = execute(db, headerSql(), headerValues(a, f, d, contractor));
    if (header.isNull())
        throw SqlError(QStringLiteral("Nie zapisano nagłówka dokumentu."));
    const qint64 ledger = header.toLongLong();

    if (together) {
        work.lines.add({ledger, a.document});
    } else if (f.splits == 0) {
        execute(db, linesText, {ledger, a.document});
    } else {
        // Lines with cost-centre or budget splits or settlements of their own take them along to their new ids.
        QList<qint64> stagedLines;
        QSqlQuery &ids = run(db, QStringLiteral("SELECT ID_POZ_DOK FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ? ORDER BY ID_POZ_DOK"), {a.document});
        while (ids.next())
            stagedLines << ids.value(0).toLongLong();
        ids.finish();
        for (const qint64 staged : std::as_const(stagedLines)) {
            QSqlQuery &line = run(db, splitLineText, {ledger, staged});
            if (!line.next())
                throw SqlError(QStringLiteral("Nie zapisano pozycji dokumentu."));
            const qint64 lineId = line.value(0).toLongLong();
            line.finish();
            run(db,
                QStringLiteral("INSERT INTO MPK_DANE (ID_POZ_DOK, STRONA, KWOTA, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, WSKAZNIK_2_ID, "
                               "WSKAZNIK_3_ID, WSKAZNIK_4_ID, WSKAZNIK_5_ID) SELECT ?, STRONA, KWOTA, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, "
                               "WSKAZNIK_2_ID, WSKAZNIK_3_ID, WSKAZNIK_4_ID, WSKAZNIK_5_ID FROM QJ_MPK_DANE WHERE ID_POZ_DOK = ? "
                               "ORDER BY ID_QJ_MPK_DANE"),
                {lineId, staged});
            run(db,
                QStringLiteral("INSERT INTO BT_DANE (ID_POZ_DOK, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K, RODZAJ_Z, RODZAJ_D, "
                               "RODZAJ_WP, RODZAJ_X) SELECT ?, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K, RODZAJ_Z, RODZAJ_D, "
                               "RODZAJ_WP, RODZAJ_X FROM QJ_BT_DANE WHERE ID_POZ_DOK = ? ORDER BY ID_QJ_BT_DANE"),
                {lineId, staged});
            writeStagedSettlements(db, a, ledger, lineId, staged, contractor);
        }
    }

    if (withVat(a) && together) {
        work.vat.add(vatValues(id, a, f, d, ledger, contractor));
    } else if (withVat(a)) {
        run(db, vatText, vatValues(id, a, f, d, ledger, contractor));
    }

    if (withEntries(a) && together) {
        work.entries.add(entriesValues(id, a, f, ledger, cardRow));
    } else if (withEntries(a)) {
        run(db, entriesText, entriesValues(id, a, f, ledger, cardRow));
        if (f.payments > 0)
            run(db,
                QStringLiteral("INSERT INTO ROZLICZENIE (ID_ROZRACHUNKU, DATA_ROZLICZENIA, KWOTA, GOTOWKA) "
                               "SELECT E.ID_ROZRACHUNKU, R.DATA_ROZLICZENIA, R.KWOTA, 0 FROM QJ_ROZLICZENIE R "
                               "JOIN (SELECT MIN(ID_ROZRACHUNKU) AS ID_ROZRACHUNKU FROM ROZRACHUNEK WHERE ID_NAG_DOK_F = ?) E "
                               "ON E.ID_ROZRACHUNKU IS NOT NULL WHERE R.ID_TRANSAKCJI = ? AND R.QJ_ID_NAG_DOK = ? ORDER BY R.ID_ROZLICZENIA"),
                {ledger, a.transaction, a.document});
    }

    if (f.payments > 0)
        run(db, QStringLiteral("DELETE FROM QJ_ROZLICZENIE WHERE ID_TRANSAKCJI = ? AND QJ_ID_NAG_DOK = ?"), {a.transaction, a.document});
    work.ledger << ledger;
    work.staged << a.document;
    work.wrote(a);
}

enum class Outcome { Written, Refused, Gone };

// One staged document into the ledger, or its reasons in the import log and
// the document left staged; a document no longer staged was moved (or
// deleted) by another run and is left alone.
Outcome transferOne(Database &db, const Arguments &a, StagedFacts facts, CallWork &work)
{
    if (work.written.contains(a.document))
        throw SqlError(QStringLiteral("Dokument o id %1 nie istnieje w buforze transakcji %2.").arg(a.document).arg(a.transaction));
    if (!facts.found)
        return Outcome::Gone;
    facts.inLedger = facts.inLedger || work.wroteSource(a);
    const QString number = facts.number.isEmpty() ? a.number : facts.number;
    const QStringList faults = blockingFaults(db, a, facts);
    if (!faults.isEmpty()) {
        for (const QString &fault : faults)
            logImport(db, a, number, fault);
        return Outcome::Refused;
    }
    const Dates dates = resolveDates(a, facts);
    if (dates.period == 0) {
        logImport(db, a, number, QStringLiteral("Nie ustalono okresu dokumentu."));
        return Outcome::Refused;
    }
    if (dates.period < a.yearFirstMonth || dates.period > a.yearLastDay) {
        logImport(db, a, number, QStringLiteral("Okres %1 leży poza bieżącym rokiem obrotowym.").arg(monthText(dates.period)));
        return Outcome::Refused;
    }
    if (!a.openingBalance() && dates.period <= facts.closedPeriod) {
        logImport(db, a, number, QStringLiteral("Okres %1 jest zamknięty.").arg(monthText(dates.period)));
        return Outcome::Refused;
    }
    if (dates.posting <= 0) {
        logImport(db, a, number, QStringLiteral("Nie ustalono daty księgowania dokumentu."));
        return Outcome::Refused;
    }
    if (withVat(a) && facts.vatRows > 0) {
        // Each row's period is its own under option 3, else the one the options give.
        const bool ownPeriodNone = a.vatPeriodOption == 3 && facts.vatZeroPeriod > 0;
        const int fromOptions = a.vatPeriodOption == 3 ? facts.vatWithoutPeriod : facts.vatRows;
        if (ownPeriodNone || (fromOptions > 0 && dates.vatPeriod <= 0)) {
            logImport(db, a, number, QStringLiteral("Nie ustalono okresu VAT zapisu rejestru VAT."));
            return Outcome::Refused;
        }
    }
    if (withVat(a) && facts.vatUnknownContractors > 0) {
        for (const QString &code : unknownVatContractors(db, a))
            logImport(db, a, number, QStringLiteral("Zapis rejestru VAT wskazuje kontrahenta o kodzie %1, którego nie ma w firmie.").arg(code));
        return Outcome::Refused;
    }
    const ResolvedContractor contractor = ledgerContractor(db, a, facts, work.contractors);
    if (!contractor.inFirm) {
        logImport(db, a, number, QStringLiteral("Kontrahent o kodzie %1 nie istnieje w firmie.").arg(contractor.code));
        return Outcome::Refused;
    }
    if (facts.splits > 0) {
        const QStringList faults = stagedSettlementFaults(db, a, contractor.code);
        for (const QString &fault : faults)
            logImport(db, a, number, fault);
        if (!faults.isEmpty())
            return Outcome::Refused;
    }
    // A failed write raises: the call's own savepoint takes the whole document back.
    const qint64 cardRow = withEntries(a) ? cardRowOf(db, a, facts, contractor) : 0;
    writeLedgerDocument(db, a, facts, dates, contractor.code, cardRow, work);
    if (a.vatPeriodOption == 3 && facts.vatWithoutPeriod > 0 && !a.openingBalance())
        logImport(db, a, number,
                  QStringLiteral("Zapis rejestru VAT bez okresu: przyjęto okres %1.").arg(monthText(dates.vatPeriod)));
    return Outcome::Written;
}

// A key of a thing known by its name, the same in every program, in two int4
// halves: a key space of PostgreSQL's own apart from the claims'.
std::pair<qint32, qint32> nameLockKey(const QString &name)
{
    const qint64 key = platform::sql::WorkLock::nameKey(name);
    return {qint32(key >> 32), qint32(quint32(key))};
}

// A key of the source document a staged document brings into the ledger: its
// firm, source, id and kind as the ledger keeps it.
std::pair<qint32, qint32> sourceLockKey(const Arguments &a)
{
    return nameLockKey(QStringLiteral("%1/%2/%3/%4").arg(a.firm).arg(a.source).arg(a.sourceDocument).arg(ledgerKindLetter(a.sourceKind).left(1)));
}

// The key of the firm's new cards, which a unit holds while it matches batch
// contractors or adds their cards (matchBatchContractors).
std::pair<qint32, qint32> newCardsLockKey(qint64 firm) { return nameLockKey(QStringLiteral("kontrahent/%1/nowy").arg(firm)); }

// The flagged module a staged copy's kind names, counted from 1; 0 for none.
int flaggedModuleOf(const QString &kind)
{
    const QString letter = kind.toUpper();
    for (qsizetype i = 0; i < qsizetype(std::size(schema::kFlaggedModules)); ++i)
        if (letter == QLatin1String(schema::kFlaggedModules[i].letter))
            return int(i + 1);
    return 0;
}

// ZQ_BLOKADY_PRZENIESIENIA: on PostgreSQL, all that a unit of the transfer
// holds before it reads its documents, in one round trip and in this order:
// the staged headers, so that a run that moves or deletes them waits for this
// unit to end (and this one for it: then they are gone); the source
// documents' keys, so that the check that a source document is not in the
// ledger yet reads what another transaction's transfer committed of it; the
// module documents that the staged copies of shared-database sources stand
// for, each module's by firm and id, as the triggers that count a document's
// copies lock them when a copy goes (a unit that takes its copies out a call
// at a time holds them all from its start); last the firm's key of new cards
// where a batch contractor of the documents (its code read from the header
// now locked) is not among those the unit matched already. Each in ascending
// order, so that two units never wait for each other. Answers the number of
// staged headers locked. The caller's rights hold.
QString transferLocksFunction()
{
    QString modules;
    int place = 0;
    for (const schema::FlaggedModule &m : schema::kFlaggedModules)
        modules += QStringLiteral("PERFORM 1 FROM %1 T WHERE (T.ID_FIRMY, T.%2) IN (SELECT D.F, D.I FROM "
                                  "UNNEST(zq_firms, zq_sources, zq_modules, zq_documents) AS D (F, S, M, I) WHERE D.M = %3 "
                                  "AND D.S = ANY(zq_shared)) ORDER BY T.ID_FIRMY, T.%2 FOR NO KEY UPDATE OF T;\n")
                       .arg(QLatin1String(m.table), QLatin1String(m.key))
                       .arg(++place);
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION ZQ_BLOKADY_PRZENIESIENIA(zq_staged BIGINT[], zq_key_high INTEGER[], zq_key_low INTEGER[], "
               "zq_firms BIGINT[], zq_sources BIGINT[], zq_modules INTEGER[], zq_documents BIGINT[], zq_card_documents BIGINT[], "
               "zq_card_transactions BIGINT[], zq_card_high INTEGER[], zq_card_low INTEGER[], zq_known_transactions BIGINT[], "
               "zq_known_codes BIGINT[]) RETURNS INTEGER LANGUAGE plpgsql SECURITY INVOKER AS $$\n"
               "DECLARE\nzq_headers INTEGER;\nzq_shared BIGINT[];\n"
               "BEGIN\n"
               "PERFORM 1 FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ANY(zq_staged) ORDER BY ID_NAG_DOK FOR UPDATE;\n"
               "GET DIAGNOSTICS zq_headers = ROW_COUNT;\n"
               "PERFORM pg_catalog.pg_advisory_xact_lock(K.A, K.B) FROM (SELECT DISTINCT A, B FROM UNNEST(zq_key_high, zq_key_low) AS U (A, B)) K "
               "ORDER BY K.A, K.B;\n"
               "IF pg_catalog.cardinality(zq_sources) > 0 THEN\n"
               "zq_shared := ARRAY(SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE CZY_WSPOLNA_BAZA = 1 AND ID_QJ_ZRDANYCH = ANY(zq_sources));\n"
               "IF pg_catalog.cardinality(zq_shared) > 0 THEN\n%1END IF;\nEND IF;\n"
               "IF pg_catalog.cardinality(zq_card_documents) > 0 THEN\n"
               "PERFORM pg_catalog.pg_advisory_xact_lock(K.A, K.B) FROM (SELECT DISTINCT C.A, C.B FROM "
               "UNNEST(zq_card_documents, zq_card_transactions, zq_card_high, zq_card_low) AS C (D, T, A, B) "
               "JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = C.D AND N.ID_TRANSAKCJI = C.T WHERE COALESCE(N.KOD_KONTRAHENTA, 0) <> 0 "
               "AND NOT EXISTS (SELECT 1 FROM UNNEST(zq_known_transactions, zq_known_codes) AS K (T, KOD) "
               "WHERE K.T = C.T AND K.KOD = N.KOD_KONTRAHENTA)) K ORDER BY K.A, K.B;\nEND IF;\n"
               "RETURN zq_headers;\nEND $$")
        .arg(modules);
}

void createTransferLocksFunction(schema::MigrationContext &m) { m.postgresOnly(transferLocksFunction()); }

const schema::MigrationRegistrar transferLocks({1082, QStringLiteral("Blokady jednostki przeniesienia do księgi jednym poleceniem"),
                                               createTransferLocksFunction});

// The batch contractors the unit knows already, by transaction and code: those
// read for this call, and those the unit matched where every document whose
// contractor comes from the batch is of the transaction they were matched in
// (a call over several transactions forgets them as it goes: matchBatchContractors).
std::pair<QList<qint64>, QList<qint64>> knownContractors(Database &db, const QList<Arguments> &documents, const BatchContractorRows &read)
{
    std::pair<QList<qint64>, QList<qint64>> known;
    for (auto k = read.keyBegin(); k != read.keyEnd(); ++k) {
        known.first << k->first;
        known.second << k->second;
    }
    if (t_matched.work != db.workMark())
        return known;
    for (const Arguments &a : documents)
        if (a.contractorsFromBatch && a.transaction != t_matched.transaction)
            return known;
    for (auto code = t_matched.codes.keyBegin(); code != t_matched.codes.keyEnd(); ++code) {
        known.first << t_matched.transaction;
        known.second << *code;
    }
    return known;
}

// The values of ZQ_BLOKADY_PRZENIESIENIA for the call's documents.
QVariantList unitLockValues(Database &db, const QList<Arguments> &documents, const BatchContractorRows &read)
{
    QList<qint64> staged, keyHigh, keyLow, firms, sources, modules, sourceDocuments, cardDocuments, cardTransactions, cardHigh, cardLow;
    for (const Arguments &a : documents) {
        staged << a.document;
        if (a.sourceDocument != 0) {
            const auto [high, low] = sourceLockKey(a);
            keyHigh << high;
            keyLow << low;
            if (const int module = flaggedModuleOf(a.sourceKind); module != 0) {
                firms << a.firm;
                sources << a.source;
                modules << module;
                sourceDocuments << a.sourceDocument;
            }
        }
        if (a.contractorsFromBatch) {
            const auto [high, low] = newCardsLockKey(a.firm);
            cardDocuments << a.document;
            cardTransactions << a.transaction;
            cardHigh << high;
            cardLow << low;
        }
    }
    const auto [knownTransactions, knownCodes] = knownContractors(db, documents, read);
    QVariantList arrays;
    for (const QList<qint64> *values : std::initializer_list<const QList<qint64> *>{&staged, &keyHigh, &keyLow, &firms, &sources, &modules, &sourceDocuments, &cardDocuments, &cardTransactions,
                                         &cardHigh, &cardLow, &knownTransactions, &knownCodes})
        arrays << platform::sql::integerArray(*values);
    return arrays;
}

// On PostgreSQL, before the facts of the call's documents are read: all the
// unit holds for them (ZQ_BLOKADY_PRZENIESIENIA), in one statement; the
// number of staged headers locked. SQLite's units take the whole database.
qint64 lockUnit(Database &db, const QList<Arguments> &documents, const BatchContractorRows &read)
{
    return db.isPostgres() ? takeUnitLocks(db, unitLockValues(db, documents, read)) : 0;
}

// On PostgreSQL, the call's batch contractors matched with the firm's or
// added: where one is not matched yet in the unit's work, the unit holds the
// firm's key of new cards already (lockUnit) and matches each once.
// Whatever a match could take for one contractor (one NIP, the names
// compared crosswise, a NIP in one batch and none in the other), two
// transfers that might each add its card both hold that key before they
// look, the second waiting until the first's unit has ended and then finding
// the card it added; so does any other pair of units adding cards, whose
// free codes would otherwise cross. A card found stays found: it goes to the
// unit's matches. The batch rows read go to read, for the match to take,
// those of contractors not found with what tells the card to add that no
// match would find one (NotFoundUnderKey).
void matchBatchContractors(Database &db, const QList<Arguments> &documents, const QHash<qint64, StagedFacts> &facts, BatchContractorRows &read)
{
    if (!db.isPostgres())
        return;
    struct Batch {
        const Arguments *a = nullptr;
        QSet<qint64> codes;
    };
    QHash<qint64, Batch> batches;
    for (const Arguments &a : documents) {
        const auto f = facts.constFind(a.document);
        if (!a.contractorsFromBatch || f == facts.constEnd() || f->contractor == 0 || read.contains({a.transaction, f->contractor})
            || unitMatches(db, a).contains(f->contractor))
            continue;
        Batch &batch = batches[a.transaction];
        batch.a = &a;
        batch.codes.insert(f->contractor);
    }
    QList<std::pair<qint64, qint64>> notFound;
    QVariantList names;
    for (auto b = batches.cbegin(); b != batches.cend(); ++b) {
        QVariantList values{b.key()};
        for (const qint64 code : b->codes)
            values << code;
        const auto rows = db.selectKept(QStringLiteral("SELECT KOD_KONTRAHENTA, %1 FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ? AND KOD_KONTRAHENTA IN (%2) "
                                                       "ORDER BY KOD_KONTRAHENTA, ID_KONTRAHENTA")
                                            .arg(kBatchContractorColumns, placeholders(b->codes.size())),
                                        values);
        for (const QVariantList &row : rows.rows) {
            const qint64 code = row[0].toLongLong();
            if (read.contains({b.key(), code}))
                continue;
            const BatchContractor contractor{row.mid(1)};
            read.insert({b.key(), code}, contractor.row);
            const LedgerContractorMatch matched = matchBatchContractor(db, *b->a, code, contractor);
            if (matched.found()) {
                rememberMatch(db, *b->a, code, {matched.code, matched.id});
                continue;
            }
            notFound << std::pair{b.key(), code};
            names << contractor.name() << contractor.row[1].toString().trimmed();
        }
    }
    if (notFound.isEmpty())
        return;
    // The names in capitals as the match's UPPER makes them, for the cards the unit adds to be told apart by.
    QStringList upper;
    for (qsizetype i = 0; i < names.size(); ++i)
        upper << QStringLiteral("UPPER(CAST(? AS VARCHAR))");
    const QVariantList capitals = firstRow(db, QStringLiteral("SELECT ") + upper.join(QStringLiteral(", ")), names);
    for (qsizetype i = 0; i < notFound.size(); ++i) {
        QVariantList &row = read[notFound[i]];
        row = NotFoundUnderKey::appended(row, db.workMark(), BatchContractor{row}.nip(), capitals.value(2 * i), capitals.value(2 * i + 1));
    }
}

// Everything the call's documents need held, in one order, before any of
// them is written; their facts, and the batch contractors' rows in read.
QHash<qint64, StagedFacts> lockAndRead(Database &db, const QList<Arguments> &documents, BatchContractorRows &read)
{
    lockUnit(db, documents, read);
    QHash<qint64, StagedFacts> facts = readFacts(db, documents);
    matchBatchContractors(db, documents, facts, read);
    return facts;
}

// The documents of one call, in their order: one row with the number of them
// refused (left staged with their reasons in the import log) and of those
// that were no longer staged; where the caller adds the turnovers, also the
// ledger document the call wrote (0 for none; such a call has one document).
Rows transferAll(Database &db, const QList<Arguments> &documents, bool turnoversLeft = false)
{
    CallWork work(db);
    const QHash<qint64, StagedFacts> facts = lockAndRead(db, documents, work.contractors);
    int refused = 0, gone = 0;
    for (const Arguments &a : documents) {
        const Outcome outcome = transferOne(db, a, facts.value(a.document), work);
        refused += outcome == Outcome::Refused ? 1 : 0;
        gone += outcome == Outcome::Gone ? 1 : 0;
    }
    finishCall(db, work, turnoversLeft);
    return singleRow({QStringLiteral("ODRZUCONE"), QStringLiteral("NIEOBECNE"), QStringLiteral("ID_NAG_DOK")},
                     {refused, gone, turnoversLeft ? work.ledger.value(0, 0) : QVariant(0)});
}

// QJ_IMPORTUJ_DOKUMENTY with its 30 arguments, as the 31st the run whose
// rows of the import log these are, and as the 32nd 1 where the caller adds
// the document's turnovers at the end of its unit of work
// (QJ_IMPORTUJ_DOKUMENTY_OBROTY): one staged document into the ledger, or
// its reasons in the import log and the document left staged. Answers as
// QJ_IMPORTUJ_DOKUMENTY_GRUPA does, and with the ledger document written.
Rows transferDocument(ProcedureCall &call)
{
    return transferAll(call.db(), {Arguments(call)}, call.integer(31) == 1);
}

// QJ_IMPORTUJ_DOKUMENTY_GRUPA(documents): a list holding each document's
// QJ_IMPORTUJ_DOKUMENTY arguments, transferred in that order in one unit of
// work, so that a group of documents shares one savepoint. An error takes the
// whole group back; the caller then transfers its documents one by one.
// Answers with the number of documents refused (ODRZUCONE) and of those no
// longer staged (NIEOBECNE), which another run moved or deleted.
// The documents of a group call, each with its QJ_IMPORTUJ_DOKUMENTY arguments.
QList<Arguments> groupDocuments(Database &db, const QVariantList &group)
{
    QList<Arguments> documents;
    for (const QVariant &arguments : group) {
        const ProcedureCall document(db, QStringLiteral("QJ_IMPORTUJ_DOKUMENTY"), arguments.toList());
        documents << Arguments(document);
    }
    return documents;
}

QList<Arguments> groupDocuments(ProcedureCall &call) { return groupDocuments(call.db(), call.value(0).toList()); }

Rows transferDocuments(ProcedureCall &call)
{
    // The transfer's statements find rows by their bound keys: one plan serves
    // every document, where planning each call anew costs more than running it.
    // The setting ends with the caller's transaction.
    if (call.db().isPostgres())
        firstRow(call.db(), QStringLiteral("SELECT SET_CONFIG('plan_cache_mode', 'force_generic_plan', true)"), {});
    return transferAll(call.db(), groupDocuments(call));
}

// QJ_IMPORTUJ_DOKUMENTY_BLOKADY(documents): what QJ_IMPORTUJ_DOKUMENTY_GRUPA
// would lock for those documents, locked in its order and held to the end of
// the caller's unit of work, with nothing written: a unit that goes on to
// transfer them a call at a time holds from its start all they need, so that
// it never waits for another unit while holding what that one waits for.
// Nothing on SQLite, whose units take the whole database.
Rows lockDocuments(ProcedureCall &call)
{
    if (!call.db().isPostgres())
        return {};
    BatchContractorRows read;
    lockAndRead(call.db(), groupDocuments(call), read);
    return {};
}

// QJ_IMPORTUJ_DOKUMENTY_OBROTY(documents): the turnovers of the listed ledger
// documents, written by calls of QJ_IMPORTUJ_DOKUMENTY that left them to the
// end of their unit of work, added in one statement in the order of their
// key, so that a unit whose documents go a call each never meets the rows of
// another unit in another order.
Rows addLaterTurnovers(ProcedureCall &call)
{
    addDocumentsTurnovers(call.db(), call.value(0).toList());
    return {};
}

// SX_USUN_DOKUMENT_BO(firm, year, user, currency): the year's opening-balance
// documents in that currency, with everything that hangs on them.
Rows deleteOpeningBalance(ProcedureCall &call)
{
    auto &db = call.db();
    const QVariantList where{call.integer(0), call.integer(1), call.text(3).trimmed()};
    const QString documents = QStringLiteral("SELECT ID_NAG_DOK FROM NAG_DOK WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND CZY_RK = 10 "
                                             "AND COALESCE(NULLIF(TRIM(SYM_WALUTY), ''), 'PLN') = COALESCE(NULLIF(?, ''), 'PLN')");
    db.exec(QStringLiteral("DELETE FROM ROZLICZENIE WHERE ID_ROZRACHUNKU IN (SELECT ID_ROZRACHUNKU FROM ROZRACHUNEK WHERE ID_NAG_DOK_F IN (")
                + documents + QStringLiteral("))"),
            where);
    db.exec(QStringLiteral("DELETE FROM NAG_DOK WHERE ID_NAG_DOK IN (") + documents + QStringLiteral(")"), where);
    return {};
}

// UZUPELNIJ_OBROTY_I_SALDA_BO(document, period, firm, year): the document's
// lines added to the turnovers of that period.
Rows addDocumentTurnovers(ProcedureCall &call)
{
    addTurnovers(call.db(), call.integer(0), call.integer(2), call.integer(3), int(call.integer(1)));
    return {};
}

// SX_ADD_LOG(firm, year, user, object, action, category, text, extra): one
// entry of the activity log.
Rows addLogEntry(ProcedureCall &call)
{
    call.db().exec(QStringLiteral("INSERT INTO LOG_OPERACJI (ID_FIRMY, ID_LATA_OBROT, ID_UZYTKOWNIKA, DATA, CZAS, ID_OBIEKTU, AKCJA, "
                                  "KATEGORIA, OPIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {call.integer(0), call.integer(1), call.integer(2), Date::today(), platform::text::Time::now(), call.integer(3),
                    call.text(4).left(1), call.text(5).left(10), call.text(6).left(500)});
    return {};
}

const ProcedureRegistrar prepareProcedure({QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"),
                                           {QStringLiteral("id_transakcji"), QStringLiteral("id_firmy"), QStringLiteral("rozrachunki"),
                                            QStringLiteral("opcja_daty"), QStringLiteral("opcja_okresu"), QStringLiteral("opcja_okresu_vat"),
                                            QStringLiteral("id_lata_obrot"), QStringLiteral("id_uzyt")},
                                           prepareTransfer});

QStringList transferParameters()
{
    QStringList names;
    for (int i = 1; i <= 32; ++i)
        names << QStringLiteral("p%1").arg(i);
    return names;
}

const ProcedureRegistrar transferProcedure({QStringLiteral("QJ_IMPORTUJ_DOKUMENTY"), transferParameters(), transferDocument});
const ProcedureRegistrar transferGroupProcedure({QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_GRUPA"), {QStringLiteral("dokumenty")},
                                                transferDocuments});
const ProcedureRegistrar lockGroupProcedure({QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_BLOKADY"), {QStringLiteral("dokumenty")}, lockDocuments});
const ProcedureRegistrar laterTurnoversProcedure({QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_OBROTY"), {QStringLiteral("dokumenty")},
                                                 addLaterTurnovers});
const ProcedureRegistrar deleteOpeningBalanceProcedure({QStringLiteral("SX_USUN_DOKUMENT_BO"),
                                                        {QStringLiteral("id_firmy"), QStringLiteral("id_lata_obrot"),
                                                         QStringLiteral("id_uzytkownika"), QStringLiteral("sym_waluty")},
                                                        deleteOpeningBalance});
const ProcedureRegistrar turnoversProcedure({QStringLiteral("UZUPELNIJ_OBROTY_I_SALDA_BO"),
                                             {QStringLiteral("id_nag_dok"), QStringLiteral("data_okresu"), QStringLiteral("id_firmy"),
                                              QStringLiteral("id_lata_obrot")},
                                             addDocumentTurnovers});
const ProcedureRegistrar logProcedure({QStringLiteral("SX_ADD_LOG"),
                                       {QStringLiteral("id_firmy"), QStringLiteral("id_lata_obrot"), QStringLiteral("id_uzytkownika"),
                                        QStringLiteral("id_obiektu"), QStringLiteral("akcja"), QStringLiteral("kategoria"),
                                        QStringLiteral("opis"), QStringLiteral("opis2")},
                                       addLogEntry});

} // namespace

QVariantList transferGroupLocks(Database &db, const QVariantList &documents)
{
    return db.isPostgres() ? unitLockValues(db, groupDocuments(db, documents), {}) : QVariantList();
}

qint64 takeUnitLocks(Database &db, const QVariantList &locks)
{
    if (locks.isEmpty())
        return 0;
    QSqlQuery &locked = run(db,
                            QStringLiteral("SELECT ZQ_BLOKADY_PRZENIESIENIA(CAST(? AS BIGINT[]), CAST(? AS INTEGER[]), CAST(? AS INTEGER[]), "
                                           "CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), CAST(? AS INTEGER[]), CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), "
                                           "CAST(? AS BIGINT[]), CAST(? AS INTEGER[]), CAST(? AS INTEGER[]), CAST(? AS BIGINT[]), CAST(? AS BIGINT[]))"),
                            locks);
    const qint64 headers = locked.next() ? locked.value(0).toLongLong() : 0;
    locked.finish();
    return headers;
}

} // namespace server
