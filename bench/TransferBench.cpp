// The transfer into the ledger of one staged transaction of sales invoices
// (five postings and two VAT rates each, contractors from the batch, matched by
// NIP; settlements on), document by document through the server's transfer
// procedure, beside inserting the same ledger rows (header, five lines, two
// VAT rows, a settlement entry, the turnovers of its four accounts) directly
// through prepared statements, with the same commits, the two roads taking
// turns a unit of work at a time. Twice: the invoices
// staged in date order, as a register is exported, and with their dates
// interleaved, so that the transfer (by date and number) takes them from all
// over the staged rows. On SQLite each road copies the log it wrote into the
// database at the end of its turn, within its time. The roads' rows are
// checked to be the same, both ways and by document (each distinct row with
// the times it was written), and the turnovers to be the sums of the lines.
// On SQLite, and on PostgreSQL when ZQ_TEST_PG names a server.
//
// First the user's click that transfers the demonstration firm's buffered
// invoices, posted first, five times on each engine in turns. Last, in a firm
// of 10,000 cards, two batches of invoices whose buyers give no NIP (up to
// 5,000 each): every buyer one the firm knows by name, and every buyer new to
// it, transferred in turns of a unit of work; the cost of a document of each.
//
//   bench_transfer [documents [clicks]]   (documents 0: the clicks alone; clicks 5)
#include "bench/BenchSupport.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/import/LedgerTransfer.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"
#include "server/procedures/LedgerTransfer.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

namespace {

using platform::sql::Database;
using platform::text::Date;

const int kJuly = Date::fromYmd(2013, 7, 1);

// Amounts in grosze of document K: whole-złoty nets, so both rates give whole grosze.
const char *const kNet1 = "(10000 + (K % 50) * 1000)";
const char *const kNet2 = "(5000 + (K % 7) * 1000)";
QString money(const QString &grosze) { return QStringLiteral("CAST((%1) / 100.0 AS NUMERIC(15,2))").arg(grosze); }
QString vat1() { return QStringLiteral("%1 * 23 / 100").arg(QLatin1String(kNet1)); }
QString vat2() { return QStringLiteral("%1 * 8 / 100").arg(QLatin1String(kNet2)); }
QString gross() { return QStringLiteral("(%1 + %2 + %3 + %4)").arg(QLatin1String(kNet1), QLatin1String(kNet2), vat1(), vat2()); }

// Invoice K of count is dated in date order, or each a day after the one before, round the month.
QString dayOf(int count, bool inDateOrder)
{
    return inDateOrder ? QStringLiteral("((K - 1) * 28 / %1)").arg(count) : QStringLiteral("(K % 28)");
}
int dayOf(int k, int count, bool inDateOrder) { return kJuly + (inDateOrder ? int((k - 1) * qint64(28) / count) : k % 28); }

// One staged transaction of count invoices, written set-based.
qint64 stageInvoices(Database &db, qint64 source, int count, bool inDateOrder)
{
    platform::sql::Transaction work(db);
    const qint64 transaction = db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                                   "VALUES ('Benchmark', ?, 1, 0, 1, ?) RETURNING ID_TRANSAKCJI"),
                                                    {kJuly + 30, source});
    const qint64 journal = db.scalar(QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND KOD_PACZKI = 'SPR'"))
                               .toLongLong();
    db.exec(QStringLiteral("WITH RECURSIVE S(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM S WHERE K < ?) "
                           "INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, KOD_KONTRAHENTA, "
                           "NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, TERMIN_PLATNOSCI, OPIS, "
                           "TYP_DOKUMENTU, ID_DOKUMENTU_NOX, SYM_WALUTY, KWOTA_DOKUMENTU) "
                           "SELECT ?, 1, 1, 'FS', ?, 'SPR', 1 + K % 6, 'FB/' || CAST(K AS VARCHAR(10)), ? + %2, ? + %2, ? + %2, ?, "
                           "? + %2, ? + %2 + 14, 'Sprzedaż FB/' || CAST(K AS VARCHAR(10)), 'H', K, 'PLN', %1 FROM S")
                .arg(money(gross()), dayOf(count, inDateOrder)),
            {count, transaction, journal, kJuly, kJuly, kJuly, kJuly + 1, kJuly, kJuly});
    struct Line {
        QString debit, credit, amount, text;
    };
    const Line lines[] = {
        {QStringLiteral("'201-' || CAST(N.KOD_KONTRAHENTA AS VARCHAR(2))"), QStringLiteral("NULL"), gross(), QStringLiteral("Należność od odbiorcy")},
        {QStringLiteral("NULL"), QStringLiteral("'700'"), QLatin1String(kNet1), QStringLiteral("Sprzedaż towarów")},
        {QStringLiteral("NULL"), QStringLiteral("'730'"), QLatin1String(kNet2), QStringLiteral("Sprzedaż usług")},
        {QStringLiteral("NULL"), QStringLiteral("'221-1'"), vat1(), QStringLiteral("VAT należny 23%")},
        {QStringLiteral("NULL"), QStringLiteral("'221-1'"), vat2(), QStringLiteral("VAT należny 8%")},
    };
    // A reader stages a document's lines and VAT rows together, after its header.
    QStringList lineRows;
    for (int nr = 0; nr < int(std::size(lines)); ++nr) {
        const Line &l = lines[nr];
        const QString amount = money(QString(l.amount).replace(QLatin1String("K"), QLatin1String("N.ID_DOKUMENTU_NOX")));
        const bool debit = l.debit != QLatin1String("NULL");
        lineRows << QStringLiteral("SELECT N.ID_NAG_DOK AS DOK, %1 AS NR, %2 AS WN, %3 AS MA, %4 AS KW, %5 AS KM, '%6' AS TRESC "
                                   "FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = ?")
                        .arg(nr)
                        .arg(l.debit, l.credit, debit ? amount : QStringLiteral("0"), debit ? QStringLiteral("0") : amount, l.text);
    }
    db.exec(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, TRESC_POZ_DOK) "
                           "SELECT DOK, WN, MA, KW, KM, TRESC FROM (%1) L ORDER BY DOK, NR")
                .arg(lineRows.join(QLatin1String(" UNION ALL "))),
            QVariantList(std::size(lines), transaction));
    const struct {
        int rate;
        QString net, vat;
    } rates[] = {{11, QLatin1String(kNet1), vat1()}, {12, QLatin1String(kNet2), vat2()}};
    auto perDocument = [](QString expression) { return expression.replace(QLatin1String("K"), QLatin1String("N.ID_DOKUMENTU_NOX")); };
    QStringList vatRows;
    QVariantList vatValues;
    for (const auto &r : rates) {
        vatRows << QStringLiteral("SELECT N.ID_NAG_DOK AS DOK, CAST(? AS INTEGER) AS STAWKA, N.KOD_KONTRAHENTA AS KOD, %1 AS NETTO, %2 AS PODATEK, %3 AS BRUTTO "
                                  "FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = ?")
                       .arg(money(perDocument(r.net)), money(perDocument(r.vat)), money(perDocument(r.net + QStringLiteral(" + ") + r.vat)));
        vatValues << r.rate << transaction;
    }
    db.exec(QStringLiteral("INSERT INTO QJ_VAT (ID_FIRMY, ID_LATA_OBROT, ID_STAWKI, ID_NAG_DOK, DATA_OKRESU, TYP_REJESTRU, KOD_KONTRAHENTA, "
                           "KW_NETTO, KW_PODATKU, KW_BRUTTO) SELECT 1, 1, STAWKA, DOK, %1, 'S', KOD, NETTO, PODATEK, BRUTTO FROM (%2) V "
                           "ORDER BY DOK, STAWKA")
                .arg(kJuly + 1)
                .arg(vatRows.join(QLatin1String(" UNION ALL "))),
            vatValues);
    db.exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, ODBIORCA) "
                           "SELECT ?, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, 1 FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA <= 6"),
            {transaction});
    work.commit();
    db.refreshStatistics({QStringLiteral("QJ_NAG_DOK"), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT"), QStringLiteral("QJ_KONTRAHENT")});
    return transaction;
}

// The pages SQLite wrote out of its cache (into its log) since the last call; 0 on PostgreSQL.
qint64 pagesWritten(Database &db)
{
    if (!db.isSqlite())
        return 0;
    int current = 0, highest = 0;
    sqlite3_db_status(static_cast<sqlite3 *>(db.sqliteHandle()), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
    return current;
}

// The transfer of the staged transaction, a unit of work at a time.
class Transfer {
public:
    Transfer(Database &db, qint64 transaction) : m_db(db), m_transaction(transaction)
    {
        lusor1::TransferSetup setup;
        setup.firm = 1;
        setup.year = 1;
        setup.userId = QStringLiteral("ADM");
        setup.userNumber = 1;
        setup.yearStart = Date::fromYmd(2013, 1, 1);
        setup.yearEnd = Date::fromYmd(2013, 12, 31);
        setup.transaction = transaction;
        setup.options.postingDate = kJuly + 30;
        setup.options.period = kJuly;
        setup.options.vatPeriod = kJuly;
        const auto prepared = db.call(QStringLiteral("QJ_IMPORTUJ_DOKUMENTY_PRE"), {transaction, 1, 1, 0, 0, 0, 1, setup.userId});
        setup.source = prepared.value(0, 0).toLongLong();
        setup.mode = prepared.value(0, 3).toInt();
        setup.flag = prepared.value(0, 4).toInt();
        QElapsedTimer timer;
        timer.start();
        m_run.emplace(db, setup);
        m_run->load();
        m_seconds = bench::seconds(timer);
    }

    // The next `count` documents, their unit's commit with them; false once all
    // are done. The last turn ends the run, whose last unit may be short: the
    // other road's turn must not find it open.
    bool turn(int count, double *seconds)
    {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count && m_more; ++i)
            m_more = m_run->step();
        if (m_more && m_run->done() >= m_run->total())
            m_more = m_run->step();
        if (!m_more)
            m_run->finish();
        *seconds = bench::seconds(timer);
        m_seconds += *seconds;
        return m_more;
    }

    double seconds() const { return m_seconds; }
    // The server call's arguments of the documents of the next turn of count.
    QVariantList nextArguments(int count) const { return m_run->nextArguments(count); }
    // What marks the ledger documents the transfer wrote.
    qint64 history() const { return m_run->history(); }
    int done() const
    {
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_TRANSAKCJA_INFO = ?"), {m_run->history()}).toInt();
    }
    int left() const { return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {m_transaction}).toInt(); }

private:
    Database &m_db;
    qint64 m_transaction;
    std::optional<lusor1::LedgerTransfer> m_run;
    bool m_more = true;
    double m_seconds = 0;
};

// What the transfer's locks cost on PostgreSQL: before each unit of work its
// lock statement taken again by itself on the same documents, in a unit of
// its own that is rolled back, timed from the client with its round trip
// (its values made before, as the unit has its documents' arguments read).
// Checked to hold the rows: it locks every staged header of the unit, and
// another connection's NOWAIT lock of one fails while it holds them.
class LockCost {
public:
    explicit LockCost(const QString &location) : m_location(location) {}

    void beforeUnit(Database &db, const Transfer &transfer, int count)
    {
        if (!db.isPostgres())
            return;
        const QVariantList arguments = transfer.nextArguments(count);
        if (arguments.isEmpty())
            return;
        const QVariantList locks = server::transferGroupLocks(db, arguments);
        platform::sql::Transaction probe(db);
        QElapsedTimer timer;
        timer.start();
        const qint64 locked = server::takeUnitLocks(db, locks);
        m_seconds += bench::seconds(timer);
        ++m_units;
        if (locked != arguments.size())
            bench::failCheck(QStringLiteral("the unit's locks held %1 of its %2 staged documents").arg(locked).arg(arguments.size()));
        // The staged document is a call's 20th argument.
        if (m_units == 1 && !heldAgainstAnother(arguments.first().toList().value(19)))
            bench::failCheck(QStringLiteral("another connection locked a staged document the unit's locks hold"));
        probe.rollback();
    }

    void print(const Database &db, double transferSeconds) const
    {
        if (!db.isPostgres()) {
            bench::print("  the transfer's locks: none: the unit takes the whole database\n");
            return;
        }
        const double share = 100.0 * m_seconds / transferSeconds;
        bench::print("  the transfer's locks: one statement a unit of work, %d units %.2f s with their round trips, %.2f %% of the transfer "
                     "(goal < 2 %%: %s)\n",
                     m_units, m_seconds, share, share < 2 ? "met" : "NOT MET");
    }

private:
    bool heldAgainstAnother(const QVariant &staged) const
    {
        auto other = server::openDatabase(m_location);
        try {
            other->select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ? FOR UPDATE NOWAIT"), {staged});
        } catch (const platform::sql::SqlError &) {
            return true;
        }
        return false;
    }

    QString m_location;
    double m_seconds = 0;
    int m_units = 0;
};

// The same ledger rows of the invoices through prepared statements, the
// turnovers added account by account. Its documents have a history row of
// their own, and another source, which keeps the transfer from taking them
// for its own documents already in the ledger.
class DirectInserts {
public:
    DirectInserts(Database &db, int count, bool inDateOrder)
        : m_header(db.connection()), m_line(db.connection()), m_vat(db.connection()), m_entry(db.connection()), m_turnover(db.connection()), m_db(db),
          m_count(count), m_inDateOrder(inDateOrder)
    {
        m_history = db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA_INFO (ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS) "
                                                        "VALUES (1, 'ADM', 'Benchmark, wprost', ?, 1) RETURNING ID_TRANSAKCJA_INFO"),
                                         {kJuly + 30});
        m_header.prepare(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, DATA_DOK_ORG, "
                                        "DATA_OPER_GOSP, DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, CZY_RK, ID_TRANSAKCJA_INFO, ID_ZRODLA_DANYCH, "
                                        "NOX_ID_DOKUMENTU, NOX_TYP_DOKUMENTU, SYM_WALUTY, MP) VALUES (1, 1, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 1, ?, 'h', "
                                        "'PLN', 0) RETURNING ID_NAG_DOK"));
        m_line.prepare(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, ?)"));
        m_vat.prepare(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, "
                                     "KW_BRUTTO, SYM_WALUTY, ID_KONTR, MP, KOD_KRAJU) VALUES (1, 1, ?, ?, 'S', ?, ?, ?, ?, 'PLN', ?, 0, ?)"));
        // A register row names its contractor's country unless it is Poland.
        for (const QVariantList &row : db.select(QStringLiteral("SELECT KOD_KONTRAHENTA, SYM_KRAJU FROM KONTRAHENT WHERE ID_FIRMY = 1")).rows) {
            const QString country = row[1].toString().trimmed().toUpper().left(2);
            m_countries.insert(row[0].toInt(), country.isEmpty() || country == QLatin1String("PL") ? QVariant() : QVariant(country));
        }
        m_entry.prepare(QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, "
                                       "TERMIN_PLATNOSCI, STRONA, KWOTA) VALUES (1, ?, ?, 'K', ?, ?, ?, 'WN', ?)"));
        m_turnover.prepare(QStringLiteral("INSERT INTO OBROTY_I_SALDA (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, NR_KONTA, OBROTY_WN, OBROTY_MA) "
                                          "VALUES (1, 1, ?, ?, ?, ?) ON CONFLICT (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU, NR_KONTA) DO UPDATE SET "
                                          "OBROTY_WN = ROUND(OBROTY_I_SALDA.OBROTY_WN + EXCLUDED.OBROTY_WN, 2), "
                                          "OBROTY_MA = ROUND(OBROTY_I_SALDA.OBROTY_MA + EXCLUDED.OBROTY_MA, 2)"));
    }

    // Invoices from to to (inclusive) in one unit of work.
    double insert(int from, int to)
    {
        auto run = [](QSqlQuery &query, const QVariantList &values) {
            for (int v = 0; v < values.size(); ++v)
                query.bindValue(v, values[v]);
            platform::sql::execPrepared(query);
        };
        auto amount = [](qint64 grosze) {
            return QString::number(grosze / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(grosze % 100, 2, 10, QLatin1Char('0'));
        };
        QElapsedTimer timer;
        timer.start();
        platform::sql::Transaction work(m_db);
        for (int k = from; k <= to; ++k) {
            const qint64 net1 = 10000 + (k % 50) * 1000, net2 = 5000 + (k % 7) * 1000;
            const qint64 v1 = net1 * 23 / 100, v2 = net2 * 8 / 100, total = net1 + net2 + v1 + v2;
            const int contractor = 1 + k % 6;
            const QString number = QStringLiteral("FB/%1").arg(k);
            const int day = dayOf(k, m_count, m_inDateOrder);
            run(m_header, {contractor, number, day, day, day, kJuly + 30, kJuly, QStringLiteral("Sprzedaż ") + number, m_history, k});
            m_header.next();
            const qint64 id = m_header.value(0).toLongLong();
            m_header.finish();
            run(m_line, {id, QStringLiteral("201-%1").arg(contractor), QVariant(), amount(total), amount(0), QStringLiteral("Należność od odbiorcy")});
            run(m_line, {id, QVariant(), QStringLiteral("700"), amount(0), amount(net1), QStringLiteral("Sprzedaż towarów")});
            run(m_line, {id, QVariant(), QStringLiteral("730"), amount(0), amount(net2), QStringLiteral("Sprzedaż usług")});
            run(m_line, {id, QVariant(), QStringLiteral("221-1"), amount(0), amount(v1), QStringLiteral("VAT należny 23%")});
            run(m_line, {id, QVariant(), QStringLiteral("221-1"), amount(0), amount(v2), QStringLiteral("VAT należny 8%")});
            run(m_vat, {id, 11, kJuly + 1, amount(net1), amount(v1), amount(net1 + v1), contractor, m_countries.value(contractor)});
            run(m_vat, {id, 12, kJuly + 1, amount(net2), amount(v2), amount(net2 + v2), contractor, m_countries.value(contractor)});
            run(m_entry, {id, contractor, number, day, day + 14, amount(total)});
            run(m_turnover, {kJuly, QStringLiteral("201-%1").arg(contractor), amount(total), amount(0)});
            run(m_turnover, {kJuly, QStringLiteral("700"), amount(0), amount(net1)});
            run(m_turnover, {kJuly, QStringLiteral("730"), amount(0), amount(net2)});
            run(m_turnover, {kJuly, QStringLiteral("221-1"), amount(0), amount(v1 + v2)});
        }
        work.commit();
        return bench::seconds(timer);
    }

    qint64 history() const { return m_history; }

private:
    QSqlQuery m_header, m_line, m_vat, m_entry, m_turnover;
    Database &m_db;
    int m_count;
    bool m_inDateOrder;
    qint64 m_history = 0;
    QHash<int, QVariant> m_countries; // by contractor code
};

// The ledger rows of a document that both roads write alike, by its number in
// the staged rows; the source and the history row tell the roads apart.
QList<bench::RoadRows> ledgerRows()
{
    const QString ofHistory = QStringLiteral(" JOIN NAG_DOK N ON N.ID_NAG_DOK = %1 WHERE N.ID_TRANSAKCJA_INFO = ?");
    return {
        {"headers", QStringLiteral("NOX_ID_DOKUMENTU"),
         QStringLiteral("ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, NR_EWIDENCYJNY, DATA_DOK_ORG, DATA_OPER_GOSP, "
                        "DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, NR_DOK_KORYG, CZY_KOREKTA, CZY_RK, NOX_TYP_DOKUMENTU, SYM_WALUTY, MP"),
         QStringLiteral("NAG_DOK WHERE ID_TRANSAKCJA_INFO = ?")},
        {"lines", QStringLiteral("N.NOX_ID_DOKUMENTU"),
         QStringLiteral("P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, P.KWOTA_MA, P.KWOTA_WN_W, P.KWOTA_MA_W, P.SYM_WALUTY_WN, P.SYM_WALUTY_MA, "
                        "P.TRESC_POZ_DOK"),
         QStringLiteral("POZ_DOK P") + ofHistory.arg(QLatin1String("P.ID_NAG_DOK"))},
        {"register rows", QStringLiteral("N.NOX_ID_DOKUMENTU"),
         QStringLiteral("V.ID_FIRMY, V.ID_LATA_OBROT, V.ID_GRUPY, V.ID_STAWKI, V.TYP_REJESTRU, V.DATA_OKRESU, V.KW_NETTO, V.KW_PODATKU, "
                        "V.KW_BRUTTO, V.KW_NETTO_W, V.KW_PODATKU_W, V.KW_BRUTTO_W, V.SYM_WALUTY, V.ID_KONTR, V.NAZWA, V.ADRES, V.NIP, "
                        "V.KOD_KRAJU, V.ODLICZENIE, V.ID_VAT_GRUPY_ZNACZNIK, V.ZNACZNIK_1, V.MP, V.DATA_OKRESU_MK, V.CECHA1, V.CECHA2, "
                        "V.CECHA3, V.CECHA4, V.KW_NABYCIA, V.MARZA, V.OPIS"),
         QStringLiteral("VAT V") + ofHistory.arg(QLatin1String("V.ID_NAG_DOK"))},
        {"settlement entries", QStringLiteral("N.NOX_ID_DOKUMENTU"),
         QStringLiteral("R.ID_FIRMY, R.ID_KONTRAHENTA, R.TYP_KARTOTEKI, R.NR_DOK, R.DATA_DOK, R.TERMIN_PLATNOSCI, R.STRONA, R.KWOTA, "
                        "CASE WHEN R.ID_POZ_DOK IS NULL THEN 0 ELSE 1 END"),
         QStringLiteral("ROZRACHUNEK R") + ofHistory.arg(QLatin1String("R.ID_NAG_DOK_F"))},
    };
}

// The accounts of the period whose turnovers are not the sums of the ledger's lines there.
qint64 turnoversUnlikeLines(Database &db, int period)
{
    const QString turnovers = QStringLiteral("SELECT NR_KONTA, ROUND(OBROTY_WN, 2), ROUND(OBROTY_MA, 2) FROM OBROTY_I_SALDA "
                                             "WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND DATA_OKRESU = ? AND (OBROTY_WN <> 0 OR OBROTY_MA <> 0)");
    const QString lines = QStringLiteral("SELECT KONTO AS NR_KONTA, ROUND(SUM(WN), 2), ROUND(SUM(MA), 2) FROM (SELECT P.KONTO_WN AS KONTO, P.KWOTA_WN AS WN, "
                                         "0 AS MA FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_FIRMY = 1 "
                                         "AND N.ID_LATA_OBROT = 1 AND N.DATA_OKRESU = ? AND P.KONTO_WN IS NOT NULL UNION ALL "
                                         "SELECT P.KONTO_MA, 0, P.KWOTA_MA FROM POZ_DOK P JOIN NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                         "WHERE N.ID_FIRMY = 1 AND N.ID_LATA_OBROT = 1 AND N.DATA_OKRESU = ? AND P.KONTO_MA IS NOT NULL) L "
                                         "GROUP BY KONTO");
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT NR_KONTA FROM (%1 EXCEPT %2) A UNION SELECT NR_KONTA FROM (%2 EXCEPT %1) B) D")
                         .arg(turnovers, lines),
                     {period, period, period, period, period, period})
        .toLongLong();
}

void runOn(const QString &location, int count, bool inDateOrder)
{
    auto db = server::openDatabase(location);
    Database::setCurrent(db.get());
    server::demo::createDemoFirm(*db);
    const qint64 source = db->scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
    QElapsedTimer timer;
    timer.start();
    const qint64 transaction = stageInvoices(*db, source, count, inDateOrder);
    const double stageSeconds = timer.nsecsElapsed() / 1e9;
    // The two roads take turns a unit of work at a time, each going first
    // every other turn, so that both meet the same machine: on a shared one
    // its speed varies by half from one minute to the next.
    const int unit = lusor1::LedgerTransfer::commitEvery(*db);
    Transfer transfer(*db, transaction);
    DirectInserts direct(*db, count, inDateOrder);
    double directSeconds = 0;
    qint64 transferPages = 0, directPages = 0;
    // On SQLite each road copies its own log into the database within its
    // time: the log a turn leaves is that road's cost, whichever road's
    // commit would otherwise meet it.
    double transferCheckpoints = 0, directCheckpoints = 0;
    const auto checkpoint = [&] {
        QElapsedTimer timer;
        timer.start();
        bench::copyLog(*db);
        return bench::seconds(timer);
    };
    bench::copyLog(*db); // the staging's log is neither road's
    bench::BlocksOfTwoRoads byBlock; // the transfer, the direct inserts
    LockCost locks(location);
    for (int from = 1, n = 0; from <= count; from += unit, ++n) {
        const int to = std::min(count, from + unit - 1);
        double transferTurnSeconds = 0;
        const auto transferTurn = [&] {
            locks.beforeUnit(*db, transfer, to - from + 1);
            pagesWritten(*db);
            transfer.turn(to - from + 1, &transferTurnSeconds);
            transferPages += pagesWritten(*db);
            const double copied = checkpoint();
            transferCheckpoints += copied;
            transferTurnSeconds += copied;
        };
        if (n % 2 == 0)
            transferTurn();
        pagesWritten(*db);
        double seconds = direct.insert(from, to);
        directPages += pagesWritten(*db);
        const double copied = checkpoint();
        directCheckpoints += copied;
        seconds += copied;
        directSeconds += seconds;
        if (n % 2 == 1)
            transferTurn();
        byBlock.add(transferTurnSeconds, seconds, to, count);
    }
    double last = 0; // the run's end, should a step be left
    while (transfer.turn(count, &last)) {
    }
    transferCheckpoints += checkpoint();
    const double transferSeconds = transfer.seconds() + transferCheckpoints;
    const int done = transfer.done(), left = transfer.left();
    const int logged = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_LOG_IMPORTU")).toInt();

    const double n = count;
    bench::print("%s: %d staged invoices, %s (staged in %.1f s), a commit every %d documents, the roads in turns of a commit\n",
                 db->isSqlite() ? "SQLite" : "PostgreSQL", count, inDateOrder ? "in date order" : "dates interleaved", stageSeconds, unit);
    bench::print("  transfer into the ledger:    %8.2f s, %8.0f documents/s  (%d transferred, %d left staged, %d log rows)\n", transferSeconds,
                 n / transferSeconds, done, left, logged);
    bench::print("  ledger rows inserted directly: %6.2f s, %8.0f documents/s\n", directSeconds, n / directSeconds);
    // Whether a document costs more as the staged and ledger tables grow, on either road.
    byBlock.print("transfer / direct inserts");
    bench::print("  a document at %d documents: transfer %.0f microseconds, direct inserts %.0f microseconds\n", count, 1e6 * transferSeconds / n,
                 1e6 * directSeconds / n);
    // What a commit dirtied: a transfer that takes its rows from all over the staged tables writes more pages.
    if (db->isSqlite()) {
        const double commits = std::max(1.0, std::ceil(n / unit));
        bench::print("  pages written a commit (transfer / direct inserts): %.0f / %.0f\n", transferPages / commits, directPages / commits);
        bench::print("  its own log copied into the database, counted in each road's time: transfer %.2f s, direct inserts %.2f s\n",
                     transferCheckpoints, directCheckpoints);
    }
    locks.print(*db, transferSeconds);
    const double ratio = 100.0 * directSeconds / transferSeconds, goal = db->isSqlite() ? 80 : 150;
    // SQLite's goal is set for invoices staged in date order, as a register is
    // exported; with dates interleaved its figure is told beside that one.
    static std::optional<double> sqliteInDateOrder;
    if (inDateOrder && db->isSqlite())
        sqliteInDateOrder = ratio;
    if (db->isSqlite() && !inDateOrder)
        bench::print("  transfer / direct inserts: %.0f %%  (dates interleaved, outside the goal; in date order %s, goal >= %.0f %%: %s)\n", ratio,
                     sqliteInDateOrder ? qPrintable(QStringLiteral("%1 %").arg(*sqliteInDateOrder, 0, 'f', 0)) : "not run", goal,
                     sqliteInDateOrder.value_or(0) >= goal ? "met" : "NOT MET");
    else
        bench::print("  transfer / direct inserts: %.0f %%  (goal >= %.0f %%: %s)\n", ratio, goal, ratio >= goal ? "met" : "NOT MET");
    if (done != count || left != 0 || logged != 0)
        bench::failCheck(QStringLiteral("%1 of %2 documents transferred, %3 left staged, %4 log rows").arg(done).arg(count).arg(left).arg(logged));
    bench::sameRows(*db, "the transfer", transfer.history(), "the direct inserts", direct.history(), ledgerRows());
    if (const qint64 accounts = turnoversUnlikeLines(*db, kJuly))
        bench::failCheck(QStringLiteral("accounts whose turnovers are not the sums of the ledger's lines: %1").arg(accounts));
    Database::setCurrent(nullptr);
}

// Buyers without a NIP in a firm of 10,000 cards: a batch whose every
// invoice brings one the firm knows by its name, and one whose every invoice
// brings one new to it, transferred in turns of a unit of work.
void buyersWithoutNipOn(const QString &location, int count)
{
    constexpr int kCards = 10000;
    auto db = server::openDatabase(location);
    Database::setCurrent(db.get());
    server::demo::createDemoFirm(*db);
    const qint64 source = db->scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
    const int cards = db->scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt();
    db->exec(QStringLiteral("WITH RECURSIVE S(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM S WHERE K < ?) "
                            "INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, ODBIORCA) "
                            "SELECT 1, 100000 + K, 'Odbiorca ' || CAST(K AS VARCHAR(10)), 'Odbiorca detaliczny nr ' || CAST(K AS VARCHAR(10)), "
                            "'00-950', 'Warszawa', 'Detaliczna 1', 1 FROM S"),
             {kCards - cards});
    db->refreshStatistics({QStringLiteral("KONTRAHENT")});
    // Each invoice its own buyer of the batch, without a NIP: one the firm has by name, or one it has not.
    const auto stageBuyers = [&](bool known) {
        const qint64 transaction = stageInvoices(*db, source, count, true);
        platform::sql::Transaction work(*db);
        db->exec(QStringLiteral("DELETE FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {transaction});
        // Source documents of their own, which the other batch's transfer does not take for its own already in the ledger.
        db->exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_DOKUMENTU_NOX = ID_DOKUMENTU_NOX + ?, KOD_KONTRAHENTA = 1000 + ID_DOKUMENTU_NOX "
                                "WHERE ID_TRANSAKCJI = ?"),
                 {known ? 0 : 1000000, transaction});
        db->exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = (SELECT N.KOD_KONTRAHENTA FROM QJ_NAG_DOK N WHERE N.ID_NAG_DOK = QJ_VAT.ID_NAG_DOK) "
                                "WHERE ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                 {transaction});
        db->exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, ODBIORCA) "
                                "SELECT ?, KOD_KONTRAHENTA, ? || CAST(ID_DOKUMENTU_NOX AS VARCHAR(10)), '', '00-950', 'Warszawa', 'Detaliczna 1', 1 "
                                "FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"),
                 {transaction, known ? QStringLiteral("Odbiorca ") : QStringLiteral("Nowy odbiorca "), transaction});
        work.commit();
        db->refreshStatistics({QStringLiteral("QJ_KONTRAHENT")});
        return transaction;
    };
    const qint64 knownBatch = stageBuyers(true), newBatch = stageBuyers(false);
    const int unit = lusor1::LedgerTransfer::commitEvery(*db);
    Transfer known(*db, knownBatch), added(*db, newBatch);
    bool more[2] = {true, true};
    for (int n = 0; more[0] || more[1]; ++n) {
        // Each goes first every other turn, so that both meet the machine alike.
        Transfer *const order[] = {n % 2 == 0 ? &known : &added, n % 2 == 0 ? &added : &known};
        for (Transfer *transfer : order) {
            bool &going = more[transfer == &known ? 0 : 1];
            double seconds = 0;
            if (going)
                going = transfer->turn(unit, &seconds);
        }
    }
    const int newCards = db->scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1")).toInt() - kCards;
    const int logged = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_LOG_IMPORTU")).toInt();
    const double knownCost = 1e6 * known.seconds() / count, newCost = 1e6 * added.seconds() / count;
    const double ratio = newCost / knownCost;
    bench::print("%s: %d invoices whose buyers give no NIP, in a firm of %d cards, in turns of %d: a buyer the firm knows %.0f microseconds "
                 "a document, a buyer new to it %.0f (%d cards added): %.2f x (goal <= 1.5 x: %s)\n",
                 db->isSqlite() ? "SQLite" : "PostgreSQL", count, kCards, unit, knownCost, newCost, newCards, ratio, ratio <= 1.5 ? "met" : "NOT MET");
    std::fflush(stdout);
    if (known.done() != count || added.done() != count || known.left() != 0 || added.left() != 0)
        bench::failCheck(QStringLiteral("transferred %1 and %2 of %3 documents each").arg(known.done()).arg(added.done()).arg(count));
    // One card and one line of the log telling it for each new buyer, none for a known one.
    if (newCards != count || logged != count)
        bench::failCheck(QStringLiteral("%1 cards added and %2 log rows for %3 new buyers").arg(newCards).arg(logged).arg(count));
    const int misplaced = db->scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN KONTRAHENT K ON K.ID_FIRMY = 1 AND K.KOD_KONTRAHENTA = N.KON_ID "
                                                    "WHERE N.ID_TRANSAKCJA_INFO IN (?, ?) AND K.NAZWA <> CASE WHEN N.ID_TRANSAKCJA_INFO = ? "
                                                    "THEN 'Odbiorca ' ELSE 'Nowy odbiorca ' END || CAST(N.NOX_ID_DOKUMENTU AS VARCHAR(10))"),
                                      {known.history(), added.history(), known.history()})
                              .toInt();
    if (misplaced != 0)
        bench::failCheck(QStringLiteral("%1 invoices on a card of another buyer").arg(misplaced));
    Database::setCurrent(nullptr);
}

// The user's click: from "Tak" to the question's answer to the end message,
// the demonstration firm's buffered invoices posted first as the buffer's
// window posts them.
class ClickDialogs : public bench::PrintedDialogs {
public:
    ClickDialogs() : bench::PrintedDialogs(1) {}
    int message(const platform::ui::MessageRequest &request) override
    {
        if (request.text.startsWith(QStringLiteral("Czy chcesz zaksięgować")))
            timer.start();
        else if (timer.isValid() && seconds < 0)
            seconds = bench::seconds(timer);
        return bench::PrintedDialogs::message(request);
    }
    QElapsedTimer timer;
    double seconds = -1;
};

double clickOn(const QString &location, int *documents)
{
    auto db = server::openDatabase(location);
    Database::setCurrent(db.get());
    server::demo::createDemoFirm(*db);
    vessa::signIn(*db, {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});
    ClickDialogs dialogs;
    // Every buffered invoice posted by its source's schema procedure into one transaction.
    const qint64 source = db->scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
    const auto schema = db->select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"),
                                   {source});
    const qint64 transaction =
        db->call(QStringLiteral("KB_LusorDodajTransakcje"), {source, 1, QStringLiteral("Sprzedaż"), 81600, 1}).value(0, 0).toLongLong();
    const auto buffered = db->select(QStringLiteral("SELECT ID_DOKUMENTU, ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? ORDER BY ID_DOKUMENTU"),
                                     {source});
    {
        platform::sql::Transaction work(*db);
        for (const auto &row : buffered.rows)
            db->call(schema.value(0, 1).toString(), {row[0], 1, source, schema.value(0, 0), transaction, 81600, 1, kJuly, kJuly, 0});
        db->call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {transaction, buffered.value(0, 1), 1});
        work.commit();
    }
    *documents = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt();
    {
        lusor1::LedgerTransferWindow window(transaction, QString(), QStringLiteral("Sprzedaż"), 0, lusor1::windowServices());
        window.executeClicked();
    }
    const int left = db->scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt();
    if (left != 0 || dialogs.seconds < 0)
        bench::failCheck(QStringLiteral("the click left %1 of %2 documents staged%3")
                             .arg(left)
                             .arg(*documents)
                             .arg(dialogs.seconds < 0 ? QStringLiteral(", and no end message came") : QString()));
    Database::setCurrent(nullptr);
    return dialogs.seconds;
}

// Clicks on both engines in turns, the median of each.
void clicks(int rounds)
{
    QList<double> times[2];
    int documents = 0;
    for (int round = 0; round < rounds; ++round) {
        times[0] << [&] {
            QTemporaryDir folder;
            return clickOn(folder.filePath(QStringLiteral("click.sqlite")), &documents);
        }();
        bench::onPrivateDatabase(QStringLiteral("zq_bench_click"), [&](const QString &location) { times[1] << clickOn(location, &documents); });
    }
    for (int engine = 0; engine < 2; ++engine) {
        if (times[engine].isEmpty())
            continue;
        std::sort(times[engine].begin(), times[engine].end());
        const double median = times[engine][times[engine].size() / 2];
        bench::print("%s: a transfer of %d documents in its window, from \"Tak\" to the end message: median %.3f s of %lld "
                     "(goal < 0.5 s: %s)\n",
                     engine == 0 ? "SQLite" : "PostgreSQL", documents, median, qint64(times[engine].size()), median >= 0 && median < 0.5 ? "met" : "NOT MET");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    bench::headless();
    QApplication app(argc, argv);
    return bench::guarded([&] {
        const int count = bench::sizeArgument(argc, argv, 1, 100000, 0);
        clicks(bench::sizeArgument(argc, argv, 2, 5));
        if (count == 0)
            return;
        for (const bool inDateOrder : {true, false})
            bench::onBothEngines(QStringLiteral("transfer"), [count, inDateOrder](const QString &location) { runOn(location, count, inDateOrder); });
        const int buyers = std::min(count, 5000);
        bench::onBothEngines(QStringLiteral("transfer_buyers"), [buyers](const QString &location) { buyersWithoutNipOn(location, buyers); });
    });
}
