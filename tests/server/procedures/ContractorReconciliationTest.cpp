/*
 * Checks how contractors staged in a transaction are paired with ledger contractors, running the
 * real SQL. Helpers write ledger rows and staged rows with chosen names, NIPs and addresses. The
 * tests then either call QJ_UZG and read status and proposal back from QJ_UZG_KH, or ask
 * matchLedgerContractor directly. Staged rows hang on the transaction made in SetUp, so that row
 * has to exist before the helpers for staged rows are used. Two tests put both routes over the
 * same rows, since the proposal shown and the contractor taken have to agree.
 */
#include "support/Fixtures.h"

#include "server/procedures/ContractorMatching.h"

#include "platform/sql/Database.h"
#include "platform/text/Nip.h"

using platform::sql::SqlError;

// Ledger contractors of the demonstration firm and of another one, and a
// transaction whose staged contractors meet each of them.
class ContractorMatchTest : public testsupport::DbTest {
protected:
    // The order matters: the base fixture opens the database, the firm is put in place, then its
    // lowest source id is read, and the transaction row refers to that source. Had the firm no
    // source, the null scalar would turn into source 0.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1")).toLongLong();
        m_transaction = db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                              "VALUES ('Import', 81600, 1, ?) RETURNING ID_TRANSAKCJI"),
                                               {m_source});
    }
    // Stores the NIP as written and its key with hyphens removed, so 111-111-11-11 gets the key
    // 1111111111. Only hyphens go; a NIP with slashes or blanks would keep them in the key, which
    // is why the tests on other separators insert their own rows. Street and postcode are fixed,
    // leaving code, name, NIP and town to tell two rows apart.
    qint64 ledger(int firm, int code, const QString &name, const QString &nip, const QString &town = QStringLiteral("Warszawa"))
    {
        QString key = nip;
        key.remove(QLatin1Char('-'));
        return db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC, "
                                                     "ULICA_LOKAL, KOD_POCZTOWY) VALUES (?, ?, ?, ?, ?, ?, 'Polna 1', '00-001') "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {firm, code, name, nip, key, town});
    }
    // Mirror of ledger() for the staged side, with the same fixed street and postcode, so an
    // address differs from a ledger row of ledger() only by town. The row belongs to m_transaction
    // instead of to a firm.
    qint64 staged(int code, const QString &name, const QString &nip, const QString &town = QStringLiteral("Warszawa"))
    {
        QString key = nip;
        key.remove(QLatin1Char('-'));
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC, "
                                                     "ULICA_LOKAL, KOD_POCZTOWY) VALUES (?, ?, ?, ?, ?, ?, 'Polna 1', '00-001') "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {m_transaction, code, name, nip, key, town});
    }
    // The texts are UTF-8 literals with Polish letters, so they have to go through
    // QString::fromUtf8 before they are bound or compared.
    struct ContractorFactsRow {
        const char *name, *fullName, *street, *nip;
    };
    // Leaves NIPL empty, so a match by NIP has to come from the NIP as written and not from a
    // stored key. Postcode and town are fixed; ledgerRow in the test on shared NIPs uses the same
    // two, which leaves the street to decide whether addresses agree.
    qint64 stagedFacts(int code, const ContractorFactsRow &f)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, "
                                                     "KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL) VALUES (?, ?, ?, ?, ?, '', '62-200', 'Gniezno', ?) "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {m_transaction, code, QString::fromUtf8(f.name), QString::fromUtf8(f.fullName), QString::fromUtf8(f.nip),
                                       QString::fromUtf8(f.street)});
    }
    qint64 m_source = 0;
    qint64 m_transaction = 0;
};

// A buyer without a NIP is found by its names in a card file of thousands,
// most without a full name, through the firm's name indexes on both engines,
// never by reading the card file whole, and it finds what a read of the whole card file finds with the
// same comparison: blanks around a name, letter case (Polish letters as the
// engine's UPPER takes them), the names crosswise, the lowest code of two, an
// empty name matching nothing.
TEST_F(ContractorMatchTest, ABuyerWithoutANipIsFoundByItsNamesThroughTheirIndexes)
{
    // Most cards without a full name, as a shop's buyers are.
    db().exec(QStringLiteral("WITH RECURSIVE S(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM S WHERE K < 5000) "
                             "INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA) "
                             "SELECT 1, 100000 + K, 'Odbiorca ' || CAST(K AS VARCHAR(10)), "
                             "CASE WHEN K % 4 = 0 THEN 'Odbiorca detaliczny ' || CAST(K AS VARCHAR(10)) ELSE '' END FROM S"));
    // Writes a card without any NIP, so that only its two names can lead to it.
    const auto card = [&](int firm, int code, const char *name, const char *fullName) {
        return db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA) VALUES (?, ?, ?, ?) "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {firm, code, QString::fromUtf8(name), QString::fromUtf8(fullName)});
    };
    // These cards each carry one difficulty: Polish capitals, a short name unlike the full one,
    // blanks around the name, and an empty short name. The ids are kept because the cases compare
    // ids, not codes.
    const qint64 lodz = card(1, 9101, "Łódzka Hurtownia", "");
    const qint64 zabka = card(1, 9102, "żabka", "Sklep Żabka Spółka z o.o.");
    const qint64 kowalski = card(1, 9103, "  Kowalski Jan  ", "");
    const qint64 blank = card(1, 9104, "", "Bez Nazwy Krótkiej");
    card(1, 9106, "Dwie Karty", "");
    // Inserted after its namesake 9106 although its code is lower, so taking the first inserted
    // row would give the wrong card.
    const qint64 lowerCode = card(1, 9105, "Dwie Karty", "");
    card(2, 9107, "Obca Firma", "");
    // The plan checks further down depend on the planner knowing that the table now holds
    // thousands of rows; with stale statistics it could choose a full read.
    db().refreshStatistics({QStringLiteral("KONTRAHENT")});

    // What the statement finds is what the same comparison finds over the whole card file.
    const auto wholeFileMatch = [&](const QString &name, const QString &fullName) {
        // SET LOCAL lasts until the transaction ends, so the ban on index scans covers this
        // reference query and does not leak into the statement under test.
        platform::sql::Transaction read(db());
        if (onPostgres())
            for (const char *off : {"enable_indexscan", "enable_bitmapscan", "enable_indexonlyscan"})
                db().exec(QStringLiteral("SET LOCAL %1 = off").arg(QLatin1String(off)));
        // Each text is bound three times: once for the guard against an empty one, then for both
        // name columns. For an empty name and "kowalski jan" as full name the first half is false
        // at once, and the second finds card 9103 through its trimmed short name. Without the
        // guards an empty text would match the many cards whose full name is empty.
        const auto rows = db().select(QStringLiteral("SELECT K.ID_KONTRAHENTA FROM KONTRAHENT K %1 WHERE K.ID_FIRMY = 1 "
                                                     "AND ((? <> '' AND (UPPER(TRIM(K.NAZWA)) = UPPER(?) OR UPPER(TRIM(K.NAZWA_PELNA)) = UPPER(?))) "
                                                     "OR (? <> '' AND (UPPER(TRIM(K.NAZWA_PELNA)) = UPPER(?) OR UPPER(TRIM(K.NAZWA)) = UPPER(?)))) "
                                                     "ORDER BY K.KOD_KONTRAHENTA LIMIT 1")
                                          .arg(onPostgres() ? QString() : QStringLiteral("NOT INDEXED")),
                                      {name, name, name, fullName, fullName, fullName});
        // No row gives 0, the same value the cases use for "nothing found".
        return rows.isEmpty() ? qint64(0) : rows.value(0, 0).toLongLong();
    };
    const struct {
        const char *name, *fullName;
        qint64 expected; // -1: as the engine's UPPER takes Polish letters
    } cases[] = {
        {"KOWALSKI JAN", "", kowalski},
        {"kowalski jan", "", kowalski},
        {"", "kowalski jan", kowalski},
        {"Sklep Żabka Spółka z o.o.", "", zabka},
        {"", "żabka", zabka},
        {"ŻABKA", "", -1},
        {"Łódzka Hurtownia", "", lodz},
        {"łódzka hurtownia", "", -1},
        {"ŁÓDZKA HURTOWNIA", "", -1},
        {"", "bez nazwy krótkiej", blank},
        {"Dwie Karty", "", lowerCode},
        {"Obca Firma", "", 0},
        {"Nikt", "Nikt Taki", 0},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name), fullName = QString::fromUtf8(c.fullName);
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(name, fullName).toStdString());
        // The NIP is passed empty, which leaves the names as the only facts to search by.
        const qint64 found = server::matchLedgerContractor(db(), 1, m_source, QVariant(), {QString(), name, fullName}).id;
        EXPECT_EQ(found, wholeFileMatch(name, fullName));
        // Rows marked -1 are held only to the whole-file result, because engines differ in folding
        // Polish letters: SQLite's built-in UPPER changes ASCII alone, so "ŻABKA" need not equal
        // "żabka" there. The case "żabka" has a fixed answer, as its first letter is written the
        // same on both sides.
        if (c.expected >= 0)
            EXPECT_EQ(found, c.expected);
    }

    // The plan of the statement itself reads each name by its index, the
    // server's generic plan (the one a transfer keeps) too.
    QStringList plans;
    // Twelve values in four groups of firm, text, text: two groups with the name and two with the
    // full name, since each is looked up in both columns.
    const QVariantList values{1, QStringLiteral("Nikt"), QStringLiteral("Nikt"), 1, QStringLiteral("Nikt"), QStringLiteral("Nikt"),
                              1, QStringLiteral("Nikt Taki"), QStringLiteral("Nikt Taki"), 1, QStringLiteral("Nikt Taki"), QStringLiteral("Nikt Taki")};
    // PostgreSQL's PREPARE takes numbered parameters, so each question mark is replaced from the
    // left, giving $1 to $12. This relies on the statement having no question mark inside a
    // literal. The surrounding transaction bounds the SET LOCAL of the plan mode.
    if (onPostgres()) {
        platform::sql::Transaction read(db());
        QString prepared = server::contractorByNameSql();
        for (int i = 1; prepared.contains(QLatin1Char('?')); ++i)
            prepared.replace(prepared.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(i));
        db().exec(QStringLiteral("PREPARE ZQ_PO_NAZWIE AS ") + prepared);
        // A custom plan is made knowing the values, a generic one without them, so an index used
        // in one may be dropped in the other. Both plans are collected and checked alike.
        for (const char *mode : {"force_custom_plan", "force_generic_plan"}) {
            db().exec(QStringLiteral("SET LOCAL plan_cache_mode = %1").arg(QLatin1String(mode)));
            QStringList lines;
            for (const QVariantList &row : db().select(QStringLiteral("EXPLAIN EXECUTE ZQ_PO_NAZWIE(1, 'Nikt', 'Nikt', 1, 'Nikt', 'Nikt', 1, "
                                                                      "'Nikt Taki', 'Nikt Taki', 1, 'Nikt Taki', 'Nikt Taki')"))
                                                  .rows)
                lines << row.value(0).toString();
            plans << lines.join(QLatin1Char('\n'));
        }
        // A prepared statement belongs to the session and outlives the transaction, so its name
        // has to be freed here or a second PREPARE on this connection would fail.
        db().exec(QStringLiteral("DEALLOCATE ZQ_PO_NAZWIE"));
    } else {
        QStringList lines;
        // SQLite returns four columns for a plan step, and the readable text is the last, at index
        // 3.
        for (const QVariantList &row : db().select(QStringLiteral("EXPLAIN QUERY PLAN ") + server::contractorByNameSql(), values).rows)
            lines << row.value(3).toString();
        plans << lines.join(QLatin1Char('\n'));
    }
    for (const QString &plan : std::as_const(plans)) {
        SCOPED_TRACE(plan.toStdString());
        // SQLite writes SEARCH for a lookup by key and SCAN for a walk over all rows. A walk along
        // a whole index also begins with "SCAN K" and so fails here too.
        const QString read = onPostgres() ? QStringLiteral("Seq Scan on kontrahent") : QStringLiteral("SCAN K");
        EXPECT_FALSE(plan.contains(read, Qt::CaseInsensitive));
        // Two uses of each index, one for the name and one for the full name. A lookup that
        // stopped using its index would lower one of these counts even if the others still did.
        EXPECT_EQ(plan.count(QStringLiteral("ix_kontrahent_nazwa_klucz"), Qt::CaseInsensitive), 2);
        EXPECT_EQ(plan.count(QStringLiteral("ix_kontrahent_pelna_klucz"), Qt::CaseInsensitive), 2);
    }
}

// Each staged contractor gets its status and proposed ledger contractor.
TEST_F(ContractorMatchTest, StatusesOfTheStagedContractors)
{
    // Beta B has the lower code and Beta A comes first by name, so the pair shows which order
    // decides between equal fits. Gamma has no NIP and can be found by name and town alone. The
    // contractor of firm 2 must not be offered to firm 1, even with an equal NIP.
    const qint64 alfa = ledger(1, 9001, QStringLiteral("Alfa"), QStringLiteral("111-111-11-11"));
    const qint64 betaB = ledger(1, 9002, QStringLiteral("Beta B"), QStringLiteral("2222222222"));
    const qint64 betaA = ledger(1, 9003, QStringLiteral("Beta A"), QStringLiteral("2222222222"));
    const qint64 gamma = ledger(1, 9004, QStringLiteral("Gamma"), QString(), QStringLiteral("Kraków"));
    ledger(2, 9005, QStringLiteral("Obca"), QStringLiteral("3333333333"));
    struct Case {
        qint64 staged;
        int status;
        qint64 ledger;
    };
    // The list calls staged() while it is built, so all seven rows exist before the reconciliation
    // runs. "alfa " has Alfa's NIP and, blanks and case aside, its name: status 2. With the same
    // NIP but another name it is 3, with a NIP shared by two contractors 5, and with only name and
    // town equal 4. Nothing found gives 1 and ledger id 0.
    const QList<Case> cases{
        {staged(1, QStringLiteral("alfa "), QStringLiteral("1111111111")), 2, alfa},
        {staged(2, QStringLiteral("Alfa sp. z o.o."), QStringLiteral("111-111-11-11")), 3, alfa},
        {staged(3, QStringLiteral("Beta"), QStringLiteral("2222222222")), 5, betaA},
        {staged(4, QStringLiteral("GAMMA"), QString(), QStringLiteral("kraków")), 4, gamma},
        {staged(5, QStringLiteral("Obca"), QStringLiteral("3333333333")), 1, 0},
        {staged(6, QStringLiteral("Nowy"), QString()), 1, 0},
        {staged(7, QStringLiteral("Alfa stara nazwa"), QStringLiteral("1111111111")), 8, betaB},
    };
    // Staged code 7 carries Alfa's NIP, yet this mapping points it at Beta B. The expected status
    // 8 with Beta B shows that a stored mapping goes before the NIP.
    db().exec(QStringLiteral("INSERT INTO QJ_MAP_KH (ID_QJ_ZRDANYCH, KOD_KH, ID_KHTELVO, STATUS) VALUES (?, 7, ?, 8)"), {m_source, betaB});
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_UZG_KH WHERE ID_TRANSAKCJI = ?"), {m_transaction}).toInt(), cases.size())
        << "a second run replaces the first";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.staged);
        // ID_NOX holds the staged contractor's id and ID_TLV the proposed ledger one. A null
        // proposal reads as 0, which is what the cases without a match expect.
        const auto row = db().select(QStringLiteral("SELECT STATUS, ID_TLV FROM QJ_UZG_KH WHERE ID_NOX = ?"), {c.staged});
        EXPECT_EQ(row.value(0, 0).toInt(), c.status);
        EXPECT_EQ(row.value(0, 1).toLongLong(), c.ledger);
    }
    // An unknown transaction has to raise an error instead of ending quietly with no rows.
    EXPECT_THROW(db().call(QStringLiteral("QJ_UZG"), {999999, 1, m_source}), SqlError);
}

// One key for a NIP however it is written, the same in C++ and in SQL on
// either engine: the reconciliation, its picker and the transfer compare by it.
TEST_F(ContractorMatchTest, ANipReadsTheSameInCodeAndInSql)
{
    // ASCII letters and digits stay, letters become capitals, and the rest is dropped, including
    // tabs, en dashes and letters such as Ö. A country prefix is part of the key, so "pl
    // 526-025-02-74" gives PL5260250274 and differs from the same number without it.
    const struct {
        const char *written;
        const char *key;
    } cases[] = {
        {"526/025/02/74", "5260250274"},     {"526 025 02 74", "5260250274"},  {"526-025-02-74", "5260250274"},
        {"526.025.02.74", "5260250274"},     {"526_025_02_74", "5260250274"},  {"(526) 025\t02,74;", "5260250274"},
        {"526–025–02–74", "5260250274"},     {"pl 526-025-02-74", "PL5260250274"}, {"DE123 456 789", "DE123456789"},
        {"Ö-12", "12"},                      {" - / ", ""},                   {"", ""},
    };
    for (const auto &c : cases) {
        const QString written = QString::fromUtf8(c.written);
        SCOPED_TRACE(c.written);
        EXPECT_EQ(platform::text::normalisedNip(written).toStdString(), c.key);
        // One value is bound, so the generated SQL may mention its argument only once; a second
        // mention would need a second value when the argument is a placeholder.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1").arg(platform::text::normalisedNipSql(QStringLiteral("?"))), {written})
                      .toString()
                      .toStdString(),
                  c.key);
    }
    // NULL stays NULL in SQL and does not become the empty key.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT %1").arg(platform::text::normalisedNipSql(QStringLiteral("NULL")))).isNull());

    // A ledger contractor written with slashes is the staged one written with blanks.
    const qint64 firmOwn = db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, "
                                                                 "MIEJSCOWOSC) VALUES (1, 9101, 'Ukośnik', '526/025/02/74', '', "
                                                                 "'Warszawa') RETURNING ID_KONTRAHENTA"));
    // Neither row stores a usable key: NIPL is empty in the ledger and still has blanks here. The
    // two can meet only if the comparison normalises the NIP itself.
    const qint64 imported = db().insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, "
                                                                  "MIEJSCOWOSC) VALUES (?, 41, 'Ukośnik', '526 025 02 74', '526 025 02 74', "
                                                                  "'Warszawa') RETURNING ID_KONTRAHENTA"),
                                                   {m_transaction});
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    const auto row = db().select(QStringLiteral("SELECT STATUS, ID_TLV FROM QJ_UZG_KH WHERE ID_NOX = ?"), {imported});
    EXPECT_EQ(row.value(0, 1).toLongLong(), firmOwn);
    // NIP and name both agree, hence status 2, as for Alfa in the test of statuses.
    EXPECT_EQ(row.value(0, 0).toInt(), 2);
    // The name is deliberately a different one, so the NIP alone has to lead to the contractor.
    const server::LedgerContractorMatch match =
        server::matchLedgerContractor(db(), 1, m_source, QVariant(), {QStringLiteral("526 025 02 74"), QStringLiteral("Inna nazwa")});
    EXPECT_EQ(match.id, firmOwn);
    EXPECT_EQ(match.code, 9101);
}

// Of several contractors sharing a NIP the one that fits best is proposed by
// the reconciliation and taken by the transfer: every field equal, then the
// name, then the address, then the NIP alone; of equal fit the first by name.
TEST_F(ContractorMatchTest, TheBestFittingOfContractorsSharingANipIsProposed)
{
    // Postcode and town equal those of stagedFacts, and NIPL is left empty, so fit depends on the
    // names, the street and the NIP as written.
    const auto ledgerRow = [&](int code, const char *name, const char *fullName, const char *street, const char *nip) {
        return db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, "
                                                     "KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL) VALUES (1, ?, ?, ?, ?, '', '62-200', 'Gniezno', ?) "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {code, QString::fromUtf8(name), QString::fromUtf8(fullName), QString::fromUtf8(nip),
                                       QString::fromUtf8(street)});
    };
    // Codes run against the names, so that neither order alone picks the best.
    const qint64 branch = ledgerRow(9201, "Jodła Serwis", "Tartak Jodła S.A. Oddział Serwis", "ul. Sosnowa 5", "891-000-21-10");
    // The four rows sharing the NIP write it in four ways, so they count as sharing it only after
    // normalising. The "nameOnly" row differs in full name and street, which shows that an equal
    // short name is enough for a match by name.
    const qint64 fullMatch = ledgerRow(9205, "Tartak Jodła", "Tartak Jodła S.A.", "ul. Sosnowa 3", "8910002110");
    const qint64 nameOnly = ledgerRow(9204, "Tartak Jodła", "Tartak", "ul. Polna 1", "891 000 21 10");
    const qint64 addressOnly = ledgerRow(9203, "Jodła Magazyn", "Jodła Magazyn", "ul. Sosnowa 3", "891/000/21/10");
    // Agrees in everything but the NIP. It must stay out of the ranking while contractors with the
    // NIP exist, and becomes the proposal at the end, once they are gone.
    ledgerRow(9206, "Tartak Jodła", "Tartak Jodła S.A.", "ul. Sosnowa 3", "1112223344");
    const ContractorFactsRow facts{"Tartak Jodła", "Tartak Jodła S.A.", "ul. Sosnowa 3", "891-000-21-10"};
    // Each case removes the winner of the one before, so the next weaker fit comes to the top.
    // With three removed a single holder of the NIP is left, and the status falls from 5 to 3
    // because there is no longer a choice to make.
    const struct {
        QList<qint64> removed; // ledger contractors taken away before the case
        qint64 proposed;
        server::NipMatch match;
        int status; // several share the NIP: 5; one alone: 3
    } cases[] = {
        {{}, fullMatch, server::NipMatch::Everything, 5},
        {{fullMatch}, nameOnly, server::NipMatch::NipAndName, 5},
        {{fullMatch, nameOnly}, addressOnly, server::NipMatch::NipAndAddress, 5},
        {{fullMatch, nameOnly, addressOnly}, branch, server::NipMatch::NipOnly, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        // Never committed, so the deletions and the staged row are undone at the end of each pass.
        // That is why the removal lists are cumulative and code 51 can be used again.
        platform::sql::Transaction undone(db());
        for (qint64 id : c.removed)
            db().exec(QStringLiteral("DELETE FROM KONTRAHENT WHERE ID_KONTRAHENTA = ?"), {id});
        const qint64 imported = stagedFacts(51, facts);
        db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
        const auto row = db().select(QStringLiteral("SELECT STATUS, ID_TLV FROM QJ_UZG_KH WHERE ID_NOX = ?"), {imported});
        EXPECT_EQ(row.value(0, 1).toLongLong(), c.proposed);
        EXPECT_EQ(row.value(0, 0).toInt(), c.status);
        const server::ContractorFacts asked{QString::fromUtf8(facts.nip), QString::fromUtf8(facts.name), QString::fromUtf8(facts.fullName),
                                            QStringLiteral("62-200"), QStringLiteral("Gniezno"), QString::fromUtf8(facts.street)};
        // Candidates come with the best fit first, so the head of the list has to be the same
        // contractor as the proposal. The check for an empty list stops the test before first() is
        // called on nothing.
        const auto candidates = server::contractorsWithNip(db(), 1, asked);
        ASSERT_FALSE(candidates.isEmpty());
        EXPECT_EQ(candidates.first().id, c.proposed);
        EXPECT_EQ(candidates.first().match, c.match);
        EXPECT_EQ(server::matchLedgerContractor(db(), 1, m_source, QVariant(), asked).id, c.proposed) << "the transfer takes the same";
    }
    // No contractor with the NIP: the one of the same name and town, alone of its name.
    db().exec(QStringLiteral("DELETE FROM KONTRAHENT WHERE ID_KONTRAHENTA IN (?, ?, ?, ?)"), {branch, fullMatch, nameOnly, addressOnly});
    const qint64 imported = stagedFacts(52, facts);
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    const auto row = db().select(QStringLiteral("SELECT STATUS FROM QJ_UZG_KH WHERE ID_NOX = ?"), {imported});
    // The staged row does have a NIP, but one that no remaining ledger row shares. The search
    // still goes on to name and town and reaches code 9206 despite its other NIP, with the same
    // status 4 that Gamma gets without a NIP.
    EXPECT_EQ(row.value(0, 0).toInt(), 4);
}
