/*
 * Checks against a live database that a posting schema is compiled into a procedure which turns
 * one buffered document into staged header, posting and VAT rows. A shared fixture builds a worked
 * invoice; the suites derived from it change some rows, generate the procedure, run it and compare
 * what was staged, refused or reported as text. Schema rows must change before generation, because
 * they are compiled in, while the document and the chart of accounts are read when the procedure
 * runs. A second group of suites keeps two connections open, the owner's and another role's, and
 * checks whose rights each text inside a procedure is held to. Those need PostgreSQL and skip on
 * the other engine.
 */
#include "support/Fixtures.h"
#include "support/Grosze.h"

#include "server/Server.h"
#include "server/posting/SchemaCompiler.h"
#include "server/posting/SourceKinds.h"
#include "server/schema/Migrations.h"
#include "server/schema/TextWriters.h"
#include "server/schema/WrittenTextList.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <tuple>

using platform::sql::Rows;
using platform::sql::SqlError;
using platform::text::Decimal;
using testsupport::DbTest;

namespace {

// Turns one database value into the text the expectations are written in. NULL becomes the word
// NULL, so that an account left out cannot be mistaken for an empty string or a zero amount.
QString cell(const QVariant &value, bool amount)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    // Amounts go through Decimal and come out with two places, so 345 and 345.00 compare equal
    // whichever form the engine hands back. Anything else, such as an account or a line number, is
    // compared as its plain text.
    return amount ? Decimal::fromVariant(value).toString(2) : value.toString();
}

} // namespace

// A sales invoice source of its own (separate database), one schema and one
// buffered document: the worked example of a sales invoice with two VAT rates.
class PostingProcedureTest : public DbTest {
protected:
    // The inserts follow their keys: the source first, then the document type that refers to it,
    // then the amount types, the schema, its type mapping, the three posting definitions and last
    // the buffered document. Each step reads member ids that an earlier one filled, so moving one
    // up would bind a 0 in place of a key.
    void SetUp() override
    {
        DbTest::SetUp();
        m_source = insert(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                                         "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, 1, 'Sprzedaż', '', 0, 0, 0, 0, 1) "
                                         "RETURNING ID_QJ_ZRDANYCH"),
                          {int(server::posting::KindNW)});
        db().call(QStringLiteral("pr_qj_GenWidokiImp"), {m_source});
        m_ledgerType = insert(QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ) "
                                             "VALUES (1, 'FVT', 'FVT', 'Faktury') RETURNING ID_TYP_DOK"));
        m_journal = insert(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI, OPIS_PACZKI) VALUES (1, 12, 'SPT', 'Sprzedaż') "
                                          "RETURNING ID_PACZKA"));
        m_type = insert(QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY, TYPY_DEKRETOW, "
                                       "ANALITYKA, CZY_SCALANIE_POZ, DEKRETY_DLA_POZYCJI, DEKRETY_DLA_NAGLOWKA) "
                                       "VALUES (?, 'FV', 'Faktura sprzedaży', 2, '0101', '1H', 'NAG|POZ|', 'KON|BEZ|', 1, 1, 1) RETURNING ID_TYPU_DOK"),
                        {m_source});
        // Three amounts are offered: the gross of the header for postings of kind NAG, and net and
        // VAT of a line for kind POZ. The helper hangs them on m_type, so the type has to exist by
        // now.
        m_grossAmount = amountType(QStringLiteral("NAG"), QStringLiteral("@d_brutto"));
        m_netAmount = amountType(QStringLiteral("POZ"), QStringLiteral("@p_netto"));
        m_vatAmount = amountType(QStringLiteral("POZ"), QStringLiteral("@p_vat"));
        // A condition kind that compares the line variable @p_stawka. It is offered for POZ
        // postings alone, which the schema check later relies on when it finds the same kind on a
        // header posting.
        m_rateKind = insert(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU, DOST_DEKR) "
                                           "VALUES (?, 'Stawka VAT', 'P', '@p_stawka', 'POZ|', 1) RETURNING ID_RODZAJU_WARUNKU"),
                            {m_type});
        // STATUS starts at 2 and the procedure name empty. A successful generation sets the status
        // to 0 and fills in the name; a refused one leaves the 2, and tests read it to tell the
        // two apart.
        m_schema = insert(QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, "
                                         "NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) VALUES (?, 1, 12, 'Sprzedaż', '', '', 2, 0) RETURNING ID_SCHEMATU"),
                          {m_source});
        // CZY_OPIS_SQL is 1, so the description is a formula and not a fixed text: for document
        // FV/12/2024 it gives "Sprzedaż FV/12/2024" in the staged header.
        m_schemaType = insert(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK, ID_XV_TYP_DOK, ID_XV_PACZKA, OPIS, CZY_OPIS_SQL) "
                                             "VALUES (?, ?, ?, ?, ?, 1) RETURNING ID_QJS_TYP_DOK"),
                              {m_schema, m_type, m_ledgerType, m_journal, QStringLiteral("'Sprzedaż ' || @d_numer")});

        // The one header posting. Its debit account is a template: analytic kind KON puts the
        // contractor code in place of the "x", so contractor 17 gives 201-17. The credit side is
        // left empty and is staged as NULL with amount 0.00.
        m_receivable = definition(QStringLiteral("NAG"), QStringLiteral("201-x"), QStringLiteral("KON"), {}, m_grossAmount,
                                  QStringLiteral("Należność od odbiorcy"), false);
        // A line posting to the fixed account 700 with merging on. The three lines share account
        // and text, so 1000 + 200 + 500 is staged as a single posting of 1700.00.
        m_sales = definition(QStringLiteral("POZ"), {}, {}, QStringLiteral("700"), m_netAmount, QStringLiteral("Sprzedaż towarów"), false, true);
        m_vat = definition(QStringLiteral("POZ"), {}, {}, QStringLiteral("'222-' || @p_stawka"), m_vatAmount,
                           QStringLiteral("'VAT ' || @p_stawka || '%'"), true, true, true);
        // Conditions hang on a group and the group on the definition, so the group has to be
        // inserted between the two.
        const qint64 group = insert(QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW (ID_DEFINICJI, NAZWA, NR) VALUES (?, 'Podst.', 1) RETURNING ID_GRUPY"),
                                    {m_vat});
        // The VAT definition applies to a line only when its rate is not 'zw'. Tests reuse this
        // row: they negate it, swap its operator or point it at another condition kind.
        m_rateCondition = insert(QStringLiteral("INSERT INTO QJS_WARUNEK_DEKR (ID_GRUPY, ID_RODZAJU_WARUNKU, ID_WARUNKU, OPERATOR, WARTOSC, CZY_NEGACJA) "
                                                "VALUES (?, ?, 0, '<>', 'zw', 0) RETURNING ID_WARUNKU_DEKR"),
                                 {group, m_rateKind});

        // The chart of the worked example.
        run(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, CZY_WALUTOWE, CZY_MPK) VALUES "
                           "(1, 12, 201, 0, 0), (1, 12, 700, 0, 0), (1, 12, 222, 0, 0)"));
        // The accounts the definitions arrive at are all listed, including 201-17, 222-23 and
        // 222-8. The schema check reports an account that the chart lacks, so the untouched schema
        // must find 700 here and the synthetic 201 above.
        run(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, SYMBOL_KARTOTEKI) VALUES "
                           "(1, 12, '201', 201, 1, 'KONTRAH'), (1, 12, '201-17', 201, 2, 'KONTRAH'), (1, 12, '700', 700, 1, NULL), "
                           "(1, 12, '222-23', 222, 2, NULL), (1, 12, '222-8', 222, 2, NULL)"));

        const qint64 batch = insert(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) RETURNING ID_TRANSAKCJI"),
                                    {m_source});
        // TYP_DOKUMENTU 'FV' is what matches the document to its type in the schema, while
        // RODZAJ_DOKUMENTU 'H' and the original id 7001 are carried through to the staged header.
        // Everything inserted for the document below needs m_document from here.
        m_document = insert(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU, "
                                           "DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG) VALUES (?, ?, 'FV', 'H', 'FV/12/2024', 81527, '', 7001) "
                                           "RETURNING ID_DOKUMENTU"),
                            {batch, m_source});
        // The header totals are stored values and not sums taken from the lines: 1700 net, 361 VAT
        // (230 + 16 + 115) and 2061 gross. A test that alters lines and wants the receivable to
        // follow must update D_BRUTTO as well.
        db().exec(QStringLiteral("INSERT INTO IMP_NAG_DOK_DANE (ID_DOKUMENTU, D_DATA_SPRZEDAZY, D_TERMIN_PLAT, KOD_KONTRAHENTA, NAZWA, NIP, "
                                 "D_NETTO, D_VAT, D_BRUTTO) VALUES (?, 81527, 81541, 17, 'Odbiorca sp. z o.o.', '5260000000', 1700, 361, 2061)"),
                  {m_document});
        line(1, QStringLiteral("1000.00"), QStringLiteral("230.00"), QStringLiteral("23"));
        line(2, QStringLiteral("200.00"), QStringLiteral("16.00"), QStringLiteral("8"));
        line(3, QStringLiteral("500.00"), QStringLiteral("115.00"), QStringLiteral("23"));
        // The VAT register rows come ready made, one per rate: 1500 + 345 = 1845 and 200 + 16 =
        // 216, together the gross of 2061. They are staged by their own path and do not change
        // when a test edits only the lines.
        db().exec(QStringLiteral("INSERT INTO IMP_VAT (ID_DOKUMENTU, ID_POZYCJI, ID_STAWKI, KW_NETTO, KW_PODATKU, KW_BRUTTO, TYP_REJESTRU) "
                                 "VALUES (?, 1, 1, 1500, 345, 1845, 'S'), (?, 2, 2, 200, 16, 216, 'S')"),
                  {m_document, m_document});
        m_transaction = insert(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES ('Import', 81600, 1, ?) "
                                              "RETURNING ID_TRANSAKCJI"),
                               {m_source});
    }

    // Runs an insert and answers the new row's key. Each statement handed in ends with a RETURNING
    // clause that names the key column.
    qint64 insert(const QString &sql, const QVariantList &values = {}) { return db().insertReturningId(sql, values); }

    // Adds an amount type to the invoice type, with the formula doubling as its name. The currency
    // formula is left empty, so currency accounts get 0 for this amount until a test fills
    // FORMULA_SQL_WAL.
    qint64 amountType(const QString &kind, const QString &formula)
    {
        return insert(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (ID_TYPU_DOK, NAZWA, FORMULA_SQL, FORMULA_SQL_WAL, TYP_DEKRETU) "
                                     "VALUES (?, ?, ?, '', ?) RETURNING ID_TYPU_KWOTY"),
                      {m_type, formula, formula, kind});
    }

    // Adds one posting definition with its amount taken from an amount type and no condition of
    // its own. An empty account leaves that side out, an empty debit analytic becomes 'BEZ', and
    // the credit analytic is fixed to 'BEZ'. Only the credit account can be marked as a formula.
    // The description flags exclude each other: descriptionSql sets CZY_OPIS_SQL and clears
    // CZY_OPIS_WLASNY, and the other way round.
    qint64 definition(const QString &kind, const QString &debit, const QString &debitAnalytic, const QString &credit, qint64 amount,
                      const QString &description, bool descriptionSql, bool merge = false, bool ownCredit = false)
    {
        return insert(QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, "
                                     "CZY_KONTO_WN_WLASNE, CZY_KONTO_MA_WLASNE, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, ID_TYPU_KWOTY, "
                                     "CZY_KWOTA_WLASNA, KWOTA_WLASNA, ID_TYPU_OPISU, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, CZY_WARUNEK_WLASNY, "
                                     "WARUNEK_WLASNY, CZY_NEGACJA, SCALAJ_POZYCJE) "
                                     "VALUES (?, ?, ?, ?, ?, 0, ?, ?, 'BEZ', ?, 0, '', 0, ?, ?, ?, 0, '', 0, ?) RETURNING ID_DEFINICJI"),
                      {m_schema, m_schemaType, kind, debit, credit, ownCredit ? 1 : 0, debitAnalytic.isEmpty() ? QStringLiteral("BEZ") : debitAnalytic,
                       amount, description, descriptionSql ? 0 : 1, descriptionSql ? 1 : 0, merge ? 1 : 0});
    }

    // Adds a line to the buffered document. The amounts arrive as text and are cast to
    // NUMERIC(15,2) in the statement, so they never pass through binary floating point; gross is
    // computed there too, which is why net and VAT are bound twice.
    void line(int number, const QString &net, const QString &vat, const QString &rate)
    {
        db().exec(QStringLiteral("INSERT INTO IMP_POZ_DOK (ID_DOKUMENTU, ID_POZYCJI, P_NAZWA, P_NETTO, P_VAT, P_BRUTTO, P_STAWKA) "
                                 "VALUES (?, ?, 'Towar', CAST(? AS NUMERIC(15,2)), CAST(? AS NUMERIC(15,2)), "
                                 "CAST(? AS NUMERIC(15,2)) + CAST(? AS NUMERIC(15,2)), ?)"),
                  {m_document, number, net, vat, net, vat, rate});
    }

    // Compiles the schema and stores its procedure. The second argument is 0 here; with 1 the same
    // call answers the procedure's text line by line, which a later test uses to look at a text
    // the generator refuses to store.
    void generate() { db().call(QStringLiteral("pr_qj_GenProcGenDekr"), {m_schema, 0}); }

    // Runs the generated procedure on the fixture's document, so generate() has to come first.
    // Mode 0 stages the rows, mode 1 answers the postings and keeps nothing. Among the fixed
    // arguments 12 is the year that the schema and the chart were entered for, and 81514 comes
    // back as the period date in the header and in the VAT rows.
    Rows post(int mode = 0)
    {
        return db().call(server::posting::postingProcedureName(m_schema),
                         {m_document, 1, m_source, m_schema, m_transaction, 81600, 12, 81514, 81527, mode});
    }

    // Gives the three known definitions readable names, so that expected postings do not depend on
    // generated keys. An id outside the fixture appears as its number and makes the comparison
    // fail visibly.
    QString definitionName(qint64 id) const
    {
        return id == m_receivable ? QStringLiteral("należność") : id == m_sales ? QStringLiteral("sprzedaż") : id == m_vat ? QStringLiteral("vat")
                                                                                                                           : QString::number(id);
    }

    // Postings as "definition|NR|Wn|amount Wn|Ma|amount Ma|text".
    QStringList postings(const Rows &rows)
    {
        QStringList result;
        // Columns are read by position: definition, line number, debit account and amount, credit
        // account and amount, text. The staging query below and the rows of a preview both follow
        // this order, and a change to either has to be made here as well.
        for (const auto &row : rows.rows)
            result << QStringList{definitionName(row[0].toLongLong()), cell(row[1], false), cell(row[2], false), cell(row[3], true),
                                  cell(row[4], false), cell(row[5], true), cell(row[6], false)}
                          .join(QLatin1Char('|'));
        return result;
    }
    // Reads the staged postings back in key order, so comparisons cover the sequence in which the
    // procedure wrote them and not just their content.
    QStringList stagedPostings()
    {
        return postings(db().select(QStringLiteral("SELECT ID_DEFINICJI, NR_ZRODLA, KONTO_WN, KWOTA_WN, KONTO_MA, KWOTA_MA, TRESC_POZ_DOK "
                                                   "FROM QJ_POZ_DOK ORDER BY ID_POZ_DOK")));
    }
    // The table name is joined into the statement because an identifier cannot be bound as a
    // parameter. Callers pass literals.
    qint64 count(const QString &table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

public:
    // These wrappers are public because the case tables hold lambdas that receive the fixture by
    // reference from outside the class, where the protected helpers and ids cannot be reached.
    void run(const QString &sql, const QVariantList &values = {}) { db().exec(sql, values); }
    qint64 add(const QString &sql, const QVariantList &values = {}) { return insert(sql, values); }
    qint64 vatDefinition() const { return m_vat; }
    qint64 salesDefinition() const { return m_sales; }
    qint64 receivableDefinition() const { return m_receivable; }
    qint64 sourceId() const { return m_source; }
    qint64 schemaId() const { return m_schema; }
    qint64 typeId() const { return m_type; }
    qint64 schemaTypeId() const { return m_schemaType; }
    qint64 rateKind() const { return m_rateKind; }
    qint64 rateCondition() const { return m_rateCondition; }
    qint64 grossAmount() const { return m_grossAmount; }
    qint64 netAmount() const { return m_netAmount; }

protected:

    // Keys of the rows that SetUp inserts, 0 until then. Each test gets a fresh object and so its
    // own set.
    qint64 m_source = 0, m_ledgerType = 0, m_journal = 0, m_type = 0, m_grossAmount = 0, m_netAmount = 0, m_vatAmount = 0, m_rateKind = 0;
    qint64 m_schema = 0, m_schemaType = 0, m_receivable = 0, m_sales = 0, m_vat = 0, m_rateCondition = 0, m_document = 0, m_transaction = 0;
};

TEST_F(PostingProcedureTest, TheGeneratedProcedureStagesTheInvoiceAsTheWorkedExampleSays)
{
    generate();
    // Generation leaves two marks in the schema row: the name of the procedure it made and STATUS
    // 0, down from the 2 that SetUp wrote. Both are read in one value, joined by a slash.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL || '/' || CAST(STATUS AS TEXT) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                          {m_schema})
                  .toString(),
              server::posting::postingProcedureName(m_schema) + QStringLiteral("/0"));
    post();

    const Rows header = db().select(QStringLiteral("SELECT ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, KOD_KONTRAHENTA, "
                                                   "NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_BIEZACA, DATA_OKRESU, TERMIN_PLATNOSCI, "
                                                   "OPIS, TYP_DOKUMENTU, ID_DOKUMENTU_NOX, ID_DOKUMENTU_IMP FROM QJ_NAG_DOK"));
    // The check stops the test here when the header is missing or doubled, because first() below
    // must not be called on an empty list.
    ASSERT_EQ(header.size(), 1);
    QStringList values;
    for (const QVariant &v : header.rows.first())
        values << cell(v, false);
    // Read against the column list above: the ledger's own type code and journal come from the
    // schema's mapping, contractor, number and due date 81541 from the document, the period date
    // 81514 from the call. The description is the mapping's formula already worked out, and the
    // last two ids lead back to the original and to the buffered document.
    EXPECT_EQ(values, (QStringList{QString::number(m_transaction), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("FVT"),
                                   QString::number(m_journal), QStringLiteral("SPT"), QStringLiteral("17"), QStringLiteral("FV/12/2024"),
                                   QStringLiteral("81527"), QStringLiteral("81527"), QStringLiteral("81527"), QStringLiteral("81527"),
                                   QStringLiteral("81514"), QStringLiteral("81541"), QStringLiteral("Sprzedaż FV/12/2024"), QStringLiteral("H"),
                                   QStringLiteral("7001"), QString::number(m_document)}));

    // The header posting has line number 0, the merged ones carry the number of their first line.
    // The two sides balance: 1700.00 + 345.00 + 16.00 = 2061.00. A side without an account shows
    // NULL and 0.00, not an empty text.
    EXPECT_EQ(stagedPostings(), (QStringList{QStringLiteral("należność|0|201-17|2061.00|NULL|0.00|Należność od odbiorcy"),
                                             QStringLiteral("sprzedaż|1|NULL|0.00|700|1700.00|Sprzedaż towarów"),
                                             QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"),
                                             QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}));

    const Rows vat = db().select(QStringLiteral("SELECT ID_STAWKI, KW_NETTO, KW_PODATKU, KW_BRUTTO, TYP_REJESTRU, DATA_OKRESU, KOD_KONTRAHENTA "
                                                "FROM QJ_VAT ORDER BY ID_VAT"));
    QStringList vatLines;
    for (const auto &row : vat.rows)
        vatLines << QStringList{cell(row[0], false), cell(row[1], true), cell(row[2], true), cell(row[3], true), cell(row[4], false),
                                cell(row[5], false), cell(row[6], false)}
                        .join(QLatin1Char('|'));
    // The register rows keep their amounts and type and gain two values that the buffer row does
    // not hold: the period date of the call and the contractor of the document.
    EXPECT_EQ(vatLines, (QStringList{QStringLiteral("1|1500.00|345.00|1845.00|S|81514|17"), QStringLiteral("2|200.00|16.00|216.00|S|81514|17")}));
}

// One departure from the worked example. The change runs on the fixture before generation, so it
// may touch the schema as well as the document, and expected lists the complete postings in
// staging order, not only those that differ.
struct PostingVariant {
    const char *name;
    std::function<void(PostingProcedureTest &)> change;
    QStringList expected;
};

// The postings of the unchanged document that most variants leave alone. Where a variant lists
// other text in their place, that posting is what the change is about.
const QString kReceivable = QStringLiteral("należność|0|201-17|2061.00|NULL|0.00|Należność od odbiorcy");
const QString kSales = QStringLiteral("sprzedaż|1|NULL|0.00|700|1700.00|Sprzedaż towarów");

// The table is built at the first call and lives to the end of the program, so the reference that
// a test takes to one of its entries stays valid while the test runs.
const QList<PostingVariant> &postingVariants()
{
    using T = PostingProcedureTest;
    static const QList<PostingVariant> variants{
        {"a: line 3 exempt",
         [](T &t) {
             t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_STAWKA = 'zw', P_VAT = 0 WHERE ID_POZYCJI = 3"));
             t.run(QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET D_BRUTTO = 1946"));
         },
         {QStringLiteral("należność|0|201-17|1946.00|NULL|0.00|Należność od odbiorcy"), kSales, QStringLiteral("vat|1|NULL|0.00|222-23|230.00|VAT 23%"),
          QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        {"b: condition negated",
         [](T &t) { t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_NEGACJA = 1 WHERE ID_DEFINICJI = ?"), {t.vatDefinition()}); },
         {kReceivable, kSales}},
        {"c: sales not merged",
         [](T &t) { t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET SCALAJ_POZYCJE = 0 WHERE ID_DEFINICJI = ?"), {t.salesDefinition()}); },
         {kReceivable, QStringLiteral("sprzedaż|1|NULL|0.00|700|1000.00|Sprzedaż towarów"), QStringLiteral("sprzedaż|2|NULL|0.00|700|200.00|Sprzedaż towarów"),
          QStringLiteral("sprzedaż|3|NULL|0.00|700|500.00|Sprzedaż towarów"), QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"),
          QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        // A template whose posting carries nothing needs no contractor.
        {"no contractor, nothing receivable",
         [](T &t) { t.run(QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET KOD_KONTRAHENTA = 0, D_BRUTTO = 0")); },
         {kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        // A negative line stays on its side (red storno); lines that cancel out within their group leave no posting.
        {"negative and cancelling lines",
         [](T &t) {
             // Sales becomes 1000 - 200 + 500 = 1300.00, and VAT at 8 % is staged as -16.00 on the
             // credit side and not moved over to debit.
             t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_NETTO = -200, P_VAT = -16 WHERE ID_POZYCJI = 2"));
             t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_VAT = -230 WHERE ID_POZYCJI = 3"));
         },
         {kReceivable, QStringLiteral("sprzedaż|1|NULL|0.00|700|1300.00|Sprzedaż towarów"), QStringLiteral("vat|2|NULL|0.00|222-8|-16.00|VAT 8%")}},
        // Merged lines of one account and text: one posting, none where they cancel out or there are none.
        {"merged sales lines cancelling out",
         [](T &t) { t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_NETTO = -1200 WHERE ID_POZYCJI = 3")); },
         {kReceivable, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        {"no lines", [](T &t) { t.run(QStringLiteral("DELETE FROM IMP_POZ_DOK")); }, {kReceivable}},
        // A text read from each line merges the lines by it, in the order of their first.
        {"merged sales described by each line's rate",
         [](T &t) {
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ?, CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 0 WHERE ID_DEFINICJI = ?"),
                   {QStringLiteral("'Sprzedaż ' || @p_stawka"), t.salesDefinition()});
         },
         {kReceivable, QStringLiteral("sprzedaż|1|NULL|0.00|700|1500.00|Sprzedaż 23"), QStringLiteral("sprzedaż|2|NULL|0.00|700|200.00|Sprzedaż 8"),
          QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        // A NULL rate meets no condition, not even "<> 'zw'" ...
        {"NULL rate",
         [](T &t) { t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_STAWKA = NULL WHERE ID_POZYCJI = 2")); },
         {kReceivable, kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%")}},
        // ... and its negation holds.
        {"NULL rate, negated condition",
         [](T &t) {
             t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_STAWKA = NULL WHERE ID_POZYCJI = 2"));
             t.run(QStringLiteral("UPDATE QJS_WARUNEK_DEKR SET CZY_NEGACJA = 1, OPERATOR = '=', WARTOSC = '23'"));
             // Account and text must stop reading the rate, because joining a NULL to a string in
             // SQL yields NULL. The account field is still a formula, so its constant is sent as a
             // quoted SQL literal; the description is switched to plain text and needs no quotes.
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = 'Bez stawki', CZY_OPIS_SQL = 0, CZY_OPIS_WLASNY = 1, KONTO_MA = ? "
                                  "WHERE ID_DEFINICJI = ?"),
                   {QStringLiteral("'222-0'"), t.vatDefinition()});
         },
         {kReceivable, kSales, QStringLiteral("vat|2|NULL|0.00|222-0|16.00|Bez stawki")}},
        {"IN with a quoted comma",
         [](T &t) {
             t.run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_STAWKA = '2,3' WHERE ID_POZYCJI = 2"));
             t.run(QStringLiteral("UPDATE QJS_WARUNEK_DEKR SET OPERATOR = 'IN', WARTOSC = ?"), {QStringLiteral("'2,3'")});
         },
         {kReceivable, kSales, QStringLiteral("vat|2|NULL|0.00|222-2,3|16.00|VAT 2,3%")}},
        // A line variable defined by a formula reads a header variable defined by another, computed once.
        {"SQL header variable used by an SQL line variable",
         [](T &t) {
             // @h_a_prefiks refers to @h_konto, which follows it both in the insert and by name,
             // so variables have to be computed in order of dependence. The line formula writes
             // the name in capitals, which shows that names are matched without regard to case.
             // For rate 23 the chain gives '222', then '222-', then '222-23', the same postings as
             // before.
             t.run(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL, ROZMIAR, LOKALIZACJA, MET_POB_WAR, FORMULA_SQL) "
                                  "VALUES (?, '@h_a_prefiks', 'tekst', 10, 'NAG', 'SQL', ?), (?, '@h_konto', 'tekst', 10, 'NAG', 'SQL', ?), "
                                  "(?, '@l_konto', 'tekst', 20, 'POZ', 'SQL', ?)"),
                   {t.sourceId(), QStringLiteral("@h_konto || '-'"), t.sourceId(), QStringLiteral("'222'"), t.sourceId(),
                    QStringLiteral("@H_A_PREFIKS || @p_stawka")});
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = '@l_konto' WHERE ID_DEFINICJI = ?"), {t.vatDefinition()});
         },
         {kReceivable, kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}},
        {"an apostrophe and a semicolon in literals of a formula",
         [](T &t) {
             // The semicolon sits inside a string literal and is accepted, whereas one outside a
             // literal is refused by the check. The doubled apostrophe ends up as a single one,
             // and the prefix "dbo." before a function name is tolerated: rate 23 gives "VAT '  ;
             // 23".
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?"),
                   {QStringLiteral("'VAT '' ' || ' ; ' || dbo.UPPER(@p_stawka)"), t.vatDefinition()});
         },
         {kReceivable, kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT '  ; 23"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT '  ; 8")}},
    };
    return variants;
}

class PostingVariantTest : public PostingProcedureTest, public ::testing::WithParamInterface<int> {};

// The order is fixed: change, generate, post. A variant that edits definitions or conditions would
// have no effect if it ran after generation.
TEST_P(PostingVariantTest, StagesTheExpectedPostings)
{
    const PostingVariant &v = postingVariants().at(GetParam());
    SCOPED_TRACE(v.name);
    v.change(*this);
    generate();
    post();
    // Both lists are joined into one text with a posting per line, which lets a failure message
    // show the two results in full.
    EXPECT_EQ(stagedPostings().join(QLatin1Char('\n')).toStdString(), v.expected.join(QLatin1Char('\n')).toStdString());
}

// The parameter is an index into the table, so a new variant is picked up by the size and needs no
// entry here.
INSTANTIATE_TEST_SUITE_P(WorkedExample, PostingVariantTest, ::testing::Range(0, int(postingVariants().size())));

// d: an account template whose "x" nothing fills refuses the document,
// naming it, the template and what it lacks; nothing is staged, and the
// schema's test of the document says the same.
struct UnfilledTemplate {
    // A case may need several statements. They are written in one string separated by "; ", and
    // the test splits on exactly that, so no statement may contain this pair of characters in a
    // literal. %1 is optional.
    const char *name;
    const char *change; // %1: the VAT definition
    const char *told;
};

// GoogleTest finds this overload by argument lookup and uses it to name the parameter in its
// output, in place of a dump of the struct's bytes.
void PrintTo(const UnfilledTemplate &c, std::ostream *out) { *out << c.name; }

// A contractor code of 0 and a NULL one have to give the same message. The third case moves the
// template to the merged VAT postings and gives the header a whole account, so the message must
// name the credit side and "222-x", not the first account of the document.
const UnfilledTemplate kUnfilledTemplates[] = {
    {"contractor code 0", "UPDATE IMP_NAG_DOK_DANE SET KOD_KONTRAHENTA = 0",
     "Dokument FV/12/2024: w szablonie konta Wn \"201-x\" nie ma czym zastąpić \"x\" – dokument nie ma kodu kontrahenta."},
    {"no contractor code", "UPDATE IMP_NAG_DOK_DANE SET KOD_KONTRAHENTA = NULL",
     "Dokument FV/12/2024: w szablonie konta Wn \"201-x\" nie ma czym zastąpić \"x\" – dokument nie ma kodu kontrahenta."},
    // The template of merged line postings; the header's account is whole.
    {"on merged line postings",
     "UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_WN = CASE WHEN ID_DEFINICJI = %1 THEN KONTO_WN ELSE '201' END, "
     "KOD_RODZAJU_ANALITYKI_WN = 'BEZ', KONTO_MA = CASE WHEN ID_DEFINICJI = %1 THEN '222-x' ELSE KONTO_MA END, "
     "KOD_RODZAJU_ANALITYKI_MA = CASE WHEN ID_DEFINICJI = %1 THEN 'KON' ELSE 'BEZ' END, CZY_KONTO_MA_WLASNE = 0; "
     "UPDATE IMP_NAG_DOK_DANE SET KOD_KONTRAHENTA = 0",
     "Dokument FV/12/2024: w szablonie konta Ma \"222-x\" nie ma czym zastąpić \"x\" – dokument nie ma kodu kontrahenta."},
};

class UnfilledTemplateTest : public PostingProcedureTest, public ::testing::WithParamInterface<UnfilledTemplate> {};

TEST_P(UnfilledTemplateTest, RefusesTheDocument)
{
    const UnfilledTemplate &c = GetParam();
    const QString change = QString::fromUtf8(c.change);
    // arg() is called only where the string holds %1, because Qt warns about an argument without a
    // place marker. The pieces are then run one by one in the order written.
    for (const QString &statement : (change.contains(QLatin1String("%1")) ? change.arg(vatDefinition()) : change).split(QStringLiteral("; ")))
        run(statement);
    generate();
    // Mode 1 must refuse in the same words as mode 0. The rows are counted after each round, so a
    // header left behind by the first mode would already show before the second.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        try {
            post(mode);
            ADD_FAILURE() << "no error";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.told))) << e.text().toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);
        EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WorkedExample, UnfilledTemplateTest, ::testing::ValuesIn(kUnfilledTemplates));

// e: without a journal the call fails with the document's number and nothing is staged.
TEST_F(PostingProcedureTest, ADocumentWithoutJournalOrTypeFailsAndStaysBuffered)
{
    // 0 stands for "no journal" in the type mapping. It is set before generation, since the
    // mapping is part of what gets compiled.
    run(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_PACZKA = 0"));
    generate();
    try {
        post();
        ADD_FAILURE() << "no error";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Dokument FV/12/2024: nie ustalono dziennika lub kodu dokumentu Telvoa."))) << e.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), 0);
    // The failed call leaves the document in the buffer, so it can be posted again once the schema
    // is put right.
    EXPECT_EQ(count(QStringLiteral("IMP_NAG_DOK")), 1);

    // The procedure is not generated again: the document's type is read at the call and compared
    // with the types compiled in. The message is now about the type although the journal is still
    // missing, so the type is settled first.
    run(QStringLiteral("UPDATE IMP_NAG_DOK SET TYP_DOKUMENTU = 'KFV'"));
    try {
        post();
        ADD_FAILURE() << "no error";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Dokument FV/12/2024: typ KFV nie ma definicji w schemacie."))) << e.text().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);

    try {
        // The procedure is called directly here, because post() is tied to the fixture's document.
        // An id 1000 higher than the only document's is not in the buffer, and the message repeats
        // the id, there being no document number to quote.
        db().call(server::posting::postingProcedureName(m_schema), {m_document + 1000, 1, m_source, m_schema, m_transaction, 81600, 12, 81514, 81527, 0});
        ADD_FAILURE() << "no error";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Dokument o id %1 nie istnieje w buforze źródła.").arg(m_document + 1000))) << e.text().toStdString();
    }
}

// f: the preview answers the postings and keeps nothing.
TEST_F(PostingProcedureTest, ThePreviewAnswersThePostingsAndKeepsNothing)
{
    generate();
    // The rows come from the call itself, in the column order of the staging query, so the same
    // formatter serves both. They match what a real posting of this document stages.
    EXPECT_EQ(postings(post(1)), (QStringList{kReceivable, kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"),
                                              QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}));
    // Header, postings and VAT rows are each counted, since a preview could clear one table and
    // leave another filled.
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 0);
}

// Bad formulas: the check names each with its place, the generator refuses
// the schema and keeps the procedure it had; no user text becomes a statement.
TEST_F(PostingProcedureTest, TheCheckReportsBadFormulasAndGenerationRefusesThem)
{
    // A good procedure is made first, so that there is something to keep when the later
    // generations are refused.
    generate();
    const QString procedure = server::posting::postingProcedureName(m_schema);
    // Whatever the existence check answers now is the reference. After each refused generation the
    // same question must get the same answer.
    const QString before = db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {procedure}).value(0, 0).toString();
    // Two variables that refer to each other stay in the source for the whole test. Only the case
    // whose account reads @x_pierwsza expects the message about the circle; in the others the
    // first finding is about the formula under test.
    db().exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL, ROZMIAR, LOKALIZACJA, MET_POB_WAR, FORMULA_SQL) "
                             "VALUES (?, '@x_pierwsza', 'tekst', 10, 'POZ', 'SQL', '@x_druga'), (?, '@x_druga', 'tekst', 10, 'POZ', 'SQL', '@x_pierwsza')"),
              {m_source, m_source});

    // A bad formula, the column of the VAT definition it goes into, and a fragment of the finding.
    // For the description only the prefix "Opis: " is compared, not the reason that follows it.
    struct Case {
        const char *column;
        QString formula;
        QString message;
    };
    const QList<Case> cases{
        {"KONTO_MA", QStringLiteral("'222-' || @p_stawka; DELETE FROM QJ_VAT"), QStringLiteral("Formuła nie może zawierać znaku \";\".")},
        {"KONTO_MA", QStringLiteral("(SELECT 1 FROM QJ_VAT) || @nieznana"), QStringLiteral("Nieznana zmienna @nieznana")},
        {"KONTO_MA", QStringLiteral("DROP TABLE QJ_VAT"), QStringLiteral("Formuła nie może zawierać polecenia DROP.")},
        {"KONTO_MA", QStringLiteral("@x_pierwsza"), QStringLiteral("Zmienne SQL odwołują się do siebie w kółko")},
        {"OPIS", QStringLiteral("ISNULL(@p_stawka, '')"), QStringLiteral("Opis: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        // The column is joined in as an identifier, while the formula is bound as a value. The
        // text under test therefore reaches the table exactly as written and is not read as SQL on
        // the way.
        run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET %1 = ? WHERE ID_DEFINICJI = ?").arg(QLatin1String(c.column)), {c.formula, m_vat});
        db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {m_schema, 5});
        // Findings are stored per user and context; this test uses user 5 throughout. In key order
        // the fault comes first and the summary last, which the checks below depend on.
        const Rows findings = db().select(QStringLiteral("SELECT TEKST6, TEKST1, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 5 "
                                                         "AND KONTEKST = 'LUSOR_SCHEMAT' ORDER BY ID_KOMUNIKATU"));
        // At least the fault and the summary are needed before rows are read by position.
        ASSERT_GE(findings.size(), 2);
        EXPECT_EQ(findings.value(0, 0).toString(), QStringLiteral("Błąd"));
        EXPECT_EQ(findings.value(0, 1).toString(), QStringLiteral("FV Faktura sprzedaży, definicja %1 (POZ)").arg(m_vat));
        EXPECT_TRUE(findings.value(0, 2).toString().contains(c.message)) << findings.value(0, 2).toString().toStdString();
        // The summary counts all three definitions although one is faulty, so a fault does not
        // stop the check of the others.
        EXPECT_EQ(findings.value(findings.size() - 1, 2).toString(), QStringLiteral("Sprawdzono 3 definicji dekretów i 0 definicji parametrów."));
        EXPECT_THROW(generate(), SqlError);
        EXPECT_EQ(db().call(QStringLiteral("ZQ_ProceduraIstnieje"), {procedure}).value(0, 0).toString(), before);
        // The first case carries a DELETE on this table and the third a DROP. The count would fail
        // on a missing table, so it shows that the table is still there as well as empty.
        EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 0);
        // Both columns are restored whichever of them the case changed, so the next case starts
        // from a valid schema and its first finding can only be its own.
        run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = ?, OPIS = ? WHERE ID_DEFINICJI = ?"),
            {QStringLiteral("'222-' || @p_stawka"), QStringLiteral("'VAT ' || @p_stawka || '%'"), m_vat});
    }
    // A clean schema: the user's earlier findings are gone, only the summary stays.
    db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {m_schema, 5});
    EXPECT_EQ(db().select(QStringLiteral("SELECT TEKST6 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 5 AND KONTEKST = 'LUSOR_SCHEMAT'")).size(), 1);
}

// An amount formula that PostgreSQL would read as several statements is
// refused at the check and never reaches the engine; a probe prepares a single
// statement only, so even a text that got past the lexer could run nothing.
TEST_F(PostingProcedureTest, TheCheckRunsNothingOfAnAmountFormula)
{
    // Three notations of PostgreSQL in which an apostrophe or the end of a comment can be read in
    // two ways: a dollar-quoted string, a backslash inside an E string, and a nested comment. A
    // lexer that knew only standard quotes would find the end of the literal or comment in a
    // different place.
    const QString payloads[] = {
        QStringLiteral("$a$'$a$) AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT ($a$'$a$"),
        QStringLiteral("E'\\') AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT ('"),
        QStringLiteral("1 /* /* */) AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT (1 */"),
    };
    for (const QString &payload : payloads) {
        SCOPED_TRACE(payload.toStdString());
        // The formula belongs to the amount type and not to the definition, so the row to change
        // is looked up through the amount that the VAT definition uses. Each round overwrites the
        // text of the round before.
        run(QStringLiteral("UPDATE QJD_TYP_KWOTY SET FORMULA_SQL = ? WHERE ID_TYPU_KWOTY = "
                           "(SELECT ID_TYPU_KWOTY FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?)"),
            {payload, m_vat});
        db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {m_schema, 5});
        const Rows findings = db().select(QStringLiteral("SELECT TEKST6, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 5 "
                                                         "AND KONTEKST = 'LUSOR_SCHEMAT' ORDER BY ID_KOMUNIKATU"));
        ASSERT_GE(findings.size(), 2);
        EXPECT_EQ(findings.value(0, 0).toString(), QStringLiteral("Błąd"));
        // The prefix names the field with the fault. The table check that follows makes sure that
        // the text was only read and not run.
        EXPECT_TRUE(findings.value(0, 1).toString().contains(QStringLiteral("Formuła: "))) << findings.value(0, 1).toString().toStdString();
        EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_PWNED")));
    }
    // The probe's own prepare, given the whole statement: refused, nothing run.
    platform::sql::Transaction transaction(db());
    // The same call that the check uses to try out a formula, here given a complete text that
    // holds several statements. The surrounding transaction keeps the failure apart from the
    // checks that follow.
    EXPECT_THROW(platform::sql::prepareOnly(db(), QStringLiteral("SELECT ($a$'$a$) AS X; COMMIT; CREATE TABLE ZZ_PWNED (A INT); SELECT ($a$'$a$) "
                                                 "AS X WHERE 1 = 0")),
                 SqlError);
    // After a failed statement PostgreSQL refuses everything until the transaction ends, so the
    // rollback has to come before the table can be looked up.
    transaction.rollback();
    EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_PWNED")));
}

// A definition without an amount cannot be generated.
TEST_F(PostingProcedureTest, ADefinitionWithoutAmountIsAnError)
{
    // 0 means that no amount type is chosen, and the fixture's definitions have no amount of their
    // own either, so nothing is left to post.
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_KWOTY = 0 WHERE ID_DEFINICJI = ?"), {m_sales});
    // Compiling directly gives the first error with its place in the schema: type, definition and
    // kind. generate() reports failure only as an exception.
    const auto compiled = server::posting::SchemaCompiler::compile(db(), m_schema);
    EXPECT_EQ(compiled.firstError(), QStringLiteral("FV Faktura sprzedaży, definicja %1 (POZ): Brak kwoty dekretu.").arg(m_sales));
    EXPECT_THROW(generate(), SqlError);
    // Still the 2 from SetUp, where a finished generation would have left 0: the refusal did not
    // touch the schema row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema}).toInt(), 2);
}

// The functions of generated procedures and formulas answer alike on both engines.
TEST_F(PostingProcedureTest, HelperFunctionsAnswerAlikeOnBothEngines)
{
    // An SQL expression and the text it should give. The flag marks amounts, which are compared
    // with two places. SRC stands in an expression for the source's key, which is not known until
    // the test runs.
    struct Case {
        const char *expression;
        const char *expected;
        bool amount;
    };
    // Amounts round half away from zero in both directions: 2.675 gives 2.68 and -2.675 gives
    // -2.68, while -0.001 gives 0.00 without a sign. Shares round the same way: 60 % of 33.33 is
    // 19.998, so 20.00, and 40 % is 13.332, so 13.33. The period of 81527 begins at 81514; 81512
    // lies just before that and falls into the one that begins at 81485.
    const Case cases[] = {
        {"ZQ_KWOTA(2.675)", "2.68", true},
        {"ZQ_KWOTA(-2.675)", "-2.68", true},
        {"ZQ_KWOTA(0.004)", "0.00", true},
        {"ZQ_KWOTA(1234567890123.455)", "1234567890123.46", true},
        {"ZQ_KWOTA(0.1 + 0.2)", "0.30", true},
        {"ZQ_KWOTA(-0.001)", "0.00", true},
        {"ZQ_KWOTA(-123.45)", "-123.45", true},
        {"ZQ_KWOTA(99999999999.99)", "99999999999.99", true},
        {"ZQ_KWOTA(1.005 * 1000)", "1005.00", true},
        {"ZQ_KWOTA(100)", "100.00", true},
        {"ZQ_KWOTA(NULL)", "NULL", true},
        // The value itself, not only as two places show it.
        {"CASE WHEN ZQ_KWOTA(2.675) = 2.68 AND ZQ_KWOTA(-0.004) = 0 AND ZQ_KWOTA(12.3) = 12.3 THEN 'tak' END", "tak", false},
        {"ZQ_UDZIAL(33.33, 60)", "20.00", true},
        {"ZQ_UDZIAL(33.33, 40)", "13.33", true},
        {"ZQ_UDZIAL(100.01, 60)", "60.01", true},
        {"ZQ_UDZIAL(-33.33, 60)", "-20.00", true},
        {"ZQ_UDZIAL(0.01, 40)", "0.00", true},
        {"ZQ_UDZIAL(100, 33.33)", "33.33", true},
        {"KB_OkresTelvoaZDaty(81527)", "81514", false},
        {"KB_OkresTelvoaZDaty(81512)", "81485", false},
        {"KB_OkresTelvoaZDaty(NULL)", "NULL", false},
        {"KB_LusorUstalAnalityke('201-x', 12, 1, 17, 0, 0, 'KON', 0, 0, 0, 0, 0, 0, 0, 7)", "201-17", false},
        {"KB_LusorUstalAnalityke('201-x', 12, 1, 0, 0, 0, 'KON', 0, 0, 0, 0, 0, 0, 0, 7)", "201-x", false},
        {"KB_LusorUstalAnalityke('201-X', 12, 1, 17, 0, 0, ' kon ', 0, 0, 0, 0, 0, 0, 0, 7)", "201-17", false},
        {"KB_LusorUstalAnalityke('201', 12, 1, 17, 0, 0, 'KON', 0, 0, 0, 0, 0, 0, 0, 7)", "201", false},
        {"KB_LusorUstalAnalityke('x01-x', 12, 1, 17, 0, 0, 'KON', 0, 0, 0, 0, 0, 0, 0, 7)", "x01-17", false},
        {"KB_LusorUstalAnalityke('202-ż-x', 12, 1, NULL, 0, 0, 'KON', 0, 0, 0, 0, 0, 0, 0, 7)", "202-ż-x", false},
        {"KB_LusorUstalAnalityke('202-ż-x-1', 12, 1, 5, 17, 0, 'PLA', 0, 0, 0, 0, 0, 0, 0, 7)", "202-ż-17-1", false},
        {"KB_LusorUstalAnalityke('220-x', 12, 1, 17, 5, 0, 'URZ', 0, 0, 0, 0, 31, 8, 0, 7)", "220-8", false},
        {"KB_LusorUstalAnalityke('201-x', 12, 1, 17, 0, 0, 'BEZ', 0, 0, 0, 0, 0, 0, 0, 7)", "201-x", false},
        {"KB_LusorUstalAnalityke('234-x', 12, 1, 17, 5, 0, 'PRA', 0, 0, 0, 0, 31, 0, 0, 7)", "234-31", false},
        {"KB_LusorUstalAnalityke('220-x', 12, 1, 17, 5, 0, 0, 'URZ', 0, 0, 0, 0, 31, 8, 0, 7)", "220-8", false},
        // Warehouse 3 keeps its whole account, cash desk 2 its analytic part only; warehouse 4 has none.
        {"KB_LusorUstalAnalityke('330-x', 12, 1, 17, 0, 0, 'MAG', 3, 0, 0, 0, 0, 0, 0, SRC)", "330-3", false},
        {"KB_LusorUstalAnalityke('330-x', 12, 1, 17, 0, 0, 'MAG', 4, 0, 0, 0, 0, 0, 0, SRC)", "330-x", false},
        {"KB_LusorUstalAnalityke('100-x', 12, 1, 17, 0, 0, 0, 'KAS', 0, 0, 2, 0, 0, 0, 0, SRC)", "100-02", false},
        {"KB_LusorUstalAnalityke('201-x', 12, 1, 17, 0, 0, 1, 'KON', 0, 0, 0, 0, 0, 0, 0, SRC)", "K", false},
        {"ZQ_KONTO_WALUTOWE(1, 12, '240-3')", "1", false},
        {"ZQ_KONTO_WALUTOWE(1, 12, '201-17')", "0", false},
        {"ZQ_KONTO_WALUTOWE(1, 13, '240-3')", "0", false},
        {"KB_LusorUstalKontoOdchylki(SRC, 'NETTO(+); konto wn')", "764", false},
        {"KB_LusorUstalKontoOdchylki(SRC, 'netto(-); konto ma')", "NULL", false},
        {"fn_qj_ZwrocKursWaluty(1, 'EUR', 81530, 3)", "4.3000", false},
        {"fn_qj_ZwrocKursWaluty(1, 'eur', 81540, 1)", "4.2500", false},
        {"fn_qj_ZwrocKursWaluty(1, 'EUR', 81520, 3)", "NULL", false},
        {"fn_qj_ZwrocKursWaluty(1, 'EUR', 81540, 4)", "NULL", false},
    };
    // Account 240 is flagged as a currency account for year 12 only. So 240-3 answers 1 in year 12
    // and 0 in year 13: the flag is looked up by the synthetic part before the dash and by the
    // year.
    run(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, CZY_WALUTOWE) VALUES (1, 12, 240, 1)"));
    // The code is stored in lower case and asked for with NETTO in capitals, so the lookup ignores
    // case. No row exists for the minus side, and that question answers NULL.
    run(QStringLiteral("INSERT INTO QJ_KONTA_ODCHYLEK (ID_QJ_ZRDANYCH, KOD, KONTO) VALUES (?, 'netto(+); konto wn', '764')"), {m_source});
    // The rate taken is the latest on or before the asked day. Day 81530 falls back to 81527 and
    // gives the middle rate 4.3, day 81540 uses 81535 and gives the buying rate 4.25. Day 81520
    // comes before the first row of bank 1 and gives NULL, although bank 2 has an older one; the
    // unknown rate kind 4 gives NULL too.
    run(QStringLiteral("INSERT INTO QJ_KURSY_WALUT (NR_BANKU, SYM_WALUTY, DATA, KURS_ZAKUPU, KURS_SPRZEDAZY, KURS_SREDNI) "
                       "VALUES (1, 'EUR', 81527, 4.2, 4.4, 4.3), (1, 'EUR', 81535, 4.25, 4.45, 4.35), (2, 'EUR', 81500, 1, 1, 1)"));
    // The two mappings differ in form on purpose of the cases above: object 3 is given the whole
    // account 330-3, which replaces 330-x, and object 2 only the part 02, which fills the "x" in
    // 100-x. Object 4 has no row, so 330-x stays as it is.
    for (const auto &[kind, value, account] : {std::tuple{"MAG", "3", "330-3"}, std::tuple{"KAS", "2", "02"}}) {
        const qint64 kindId = insert(QStringLiteral("INSERT INTO QJD_RODZAJ_ANALITYKI (ID_QJ_ZRDANYCH, NAZWA, KOD) VALUES (?, ?, ?) "
                                                    "RETURNING ID_RODZAJU_ANALITYKI"),
                                     {m_source, QString::fromLatin1(kind), QString::fromLatin1(kind)});
        const qint64 valueId = insert(QStringLiteral("INSERT INTO QJD_WARTOSC_ANALITYKI (ID_RODZAJU_ANALITYKI, NAZWA, ID_WARTOSCI_IMP) "
                                                     "VALUES (?, 'Obiekt', ?) RETURNING ID_WARTOSCI_ANALITYKI"),
                                      {kindId, QString::fromLatin1(value)});
        run(QStringLiteral("INSERT INTO QJS_ANALITYKA (ID_QJ_ZRDANYCH, ID_LATA_OBROT, ID_RODZAJU_ANALITYKI, ID_WARTOSCI_ANALITYKI, KONTO, OPIS) "
                           "VALUES (?, 12, ?, ?, ?, '')"),
            {m_source, kindId, valueId, QString::fromLatin1(account)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        const QString expression = QString::fromUtf8(c.expression).replace(QStringLiteral("SRC"), QString::number(m_source));
        QVariant value = db().scalar(QStringLiteral("SELECT ") + expression);
        // Exchange rates are brought to four places here, so that 4.3 and 4.3000 compare equal;
        // the expectations for them are written that way. A NULL is left alone and reaches cell(),
        // which names it.
        if (expression.startsWith(QLatin1String("fn_qj")) && !value.isNull())
            value = Decimal::fromVariant(value).toString(4);
        EXPECT_EQ(cell(value, c.amount), QString::fromUtf8(c.expected));
    }
}

// The cost-centre split of a header posting: shares in whole grosze, the
// remainder (when the lines do not make 100 %) on the largest share, each
// stored as whole grosze.
struct SplitCase {
    // The amount and the percentages are kept as text and cast in the statements, so that a value
    // such as 33.33 reaches the database exactly. A line whose share comes to zero has no entry in
    // expected.
    const char *net;
    QList<const char *> percents;
    bool remainder;
    QStringList expected; // "line|share|remainder" in line order
};

class CostSplitTest : public PostingProcedureTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(CostSplitTest, SplitsTheAmount)
{
    const SplitCase &c = GetParam();
    // Everything the fixture defined is removed, from the conditions up to the definitions they
    // hang on. One definition is then added, so the document produces exactly one posting and
    // every share belongs to it.
    run(QStringLiteral("DELETE FROM QJS_WARUNEK_DEKR"));
    run(QStringLiteral("DELETE FROM QJS_GRUPA_WARUNKOW"));
    run(QStringLiteral("DELETE FROM QJS_DEFINICJA_DEKRETU"));
    run(QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET D_NETTO = CAST(? AS NUMERIC(15,2))"), {QString::fromLatin1(c.net)});
    // The amount is the definition's own formula @d_netto, with amount type 0, so the net written
    // to the header just before is what gets split.
    const qint64 definition = insert(QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, "
                                                    "KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, ID_TYPU_KWOTY, CZY_KWOTA_WLASNA, KWOTA_WLASNA, "
                                                    "OPIS, CZY_OPIS_WLASNY) VALUES (?, ?, 'NAG', '402', '', 'BEZ', 'BEZ', 0, 1, '@d_netto', 'Koszty', 1) "
                                                    "RETURNING ID_DEFINICJI"),
                                     {m_schema, m_schemaType});
    // The split belongs to the debit side, the only side with an account. The last column decides
    // whether a remainder is assigned to a line or left over.
    const qint64 split = insert(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, "
                                               "CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) VALUES (?, 'Podział', 0, 0, 'WN', 0, 0, '', ?) "
                                               "RETURNING ID_SCHEMATU"),
                                {definition, c.remainder ? 1 : 0});
    // The keys are kept in the order of the percentages. The result rows are matched against this
    // list, so L1 means the first percentage whatever key it was given.
    QList<qint64> lines;
    for (const char *percent : c.percents)
        lines << insert(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID) "
                                       "VALUES (?, CAST(? AS NUMERIC(5,2)), '1', 1) RETURNING ID_DEFINICJI"),
                        {split, QString::fromLatin1(percent)});
    generate();
    post();
    QStringList shares;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_LINII, KWOTA, KWOTA_DOPELNIENIA FROM QJ_MPK_DANE ORDER BY ID_LINII")).rows)
        shares << QStringLiteral("L%1|%2|%3").arg(lines.indexOf(row[0].toLongLong()) + 1).arg(cell(row[1], true), cell(row[2], true));
    EXPECT_EQ(shares, c.expected);
    // The helper lists amounts that are not whole grosze. It is needed besides the comparison
    // above, because formatting with two places would hide a stored 19.998.
    EXPECT_EQ(testsupport::amountsBesideGrosze(db()).join(QLatin1Char('\n')).toStdString(), "");
    // The posting itself has to name the split that was applied. The query expects a single
    // posting, which holds since the other definitions were deleted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID_SCHEMATU_MPK_WN FROM QJ_POZ_DOK")).toLongLong(), split);
}

// For 33.33 at 60 and 40 % the rounded shares 20.00 and 13.33 already add up, so no remainder is
// noted. For 0.01 they are 0.006 and 0.004, so the first line gets 0.01 and the second no row.
// With 60 and 39 % one unit is missing and goes to the larger share: 60 + 1 = 61.00. Three times
// 33.33 leaves 0.01, which goes to the first of the equal lines, or stays unassigned when the flag
// is off.
INSTANTIATE_TEST_SUITE_P(
    WorkedExample, CostSplitTest,
    ::testing::Values(SplitCase{"33.33", {"60", "40"}, true, {QStringLiteral("L1|20.00|0.00"), QStringLiteral("L2|13.33|0.00")}},
                      SplitCase{"100.01", {"60", "40"}, true, {QStringLiteral("L1|60.01|0.00"), QStringLiteral("L2|40.00|0.00")}},
                      SplitCase{"-33.33", {"60", "40"}, true, {QStringLiteral("L1|-20.00|0.00"), QStringLiteral("L2|-13.33|0.00")}},
                      SplitCase{"0.01", {"60", "40"}, true, {QStringLiteral("L1|0.01|0.00")}},
                      SplitCase{"100.00", {"60", "39"}, true, {QStringLiteral("L1|61.00|1.00"), QStringLiteral("L2|39.00|0.00")}},
                      SplitCase{"100.00", {"33.33", "33.33", "33.33"}, true,
                                {QStringLiteral("L1|33.34|0.01"), QStringLiteral("L2|33.33|0.00"), QStringLiteral("L3|33.33|0.00")}},
                      SplitCase{"100.00", {"33.33", "33.33", "33.33"}, false,
                                {QStringLiteral("L1|33.33|0.00"), QStringLiteral("L2|33.33|0.00"), QStringLiteral("L3|33.33|0.00")}}));

// A split whose condition does not hold leaves the posting whole and unsplit.
TEST_F(PostingProcedureTest, ASplitWhoseConditionFailsIsNotApplied)
{
    const qint64 split = insert(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, "
                                               "CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) VALUES (?, 'Tylko 8%', 0, 0, 'MA', 0, 1, "
                                               "'@p_stawka = ''8''', 1) RETURNING ID_SCHEMATU"),
                                {m_sales});
    // One line with 100 %, so the whole amount of a split posting goes to it and no rounding or
    // remainder enters the test.
    run(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID) VALUES (?, 100, '1')"), {split});
    generate();
    post();
    // Line 2 (8 %) is split and so no longer merged with lines 1 and 3.
    EXPECT_EQ(stagedPostings(), (QStringList{kReceivable, QStringLiteral("sprzedaż|1|NULL|0.00|700|1500.00|Sprzedaż towarów"),
                                             QStringLiteral("sprzedaż|2|NULL|0.00|700|200.00|Sprzedaż towarów"),
                                             QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}));
    EXPECT_EQ(db().select(QStringLiteral("SELECT KWOTA FROM QJ_MPK_DANE")).size(), 1);
    EXPECT_EQ(cell(db().scalar(QStringLiteral("SELECT KWOTA FROM QJ_MPK_DANE")), true), QStringLiteral("200.00"));
}

// A place-1 parameter names the journal that the type's mapping lacks, and only for the contractor it tests.
TEST_F(PostingProcedureTest, AParameterBeforeTheHeaderSetsTheJournal)
{
    run(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_PACZKA = 0"));
    // The object says what a parameter sets: TYP_FZD 'Z' assigns the given value to the variable,
    // here the journal code. DOTYCZY 1 marks it as a parameter of the document and not of the VAT
    // rows.
    const qint64 object = insert(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                "VALUES (?, 'Dziennik', 1, 'P', '@kod_paczki', 'Z') RETURNING ID_OBIEKTU"),
                                 {m_type});
    const qint64 kind = insert(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_INNE (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, DOST_PAR_DOK) "
                                              "VALUES (?, 'Kod kontrahenta', 'P', '@kod_kontrahenta', 1) RETURNING ID_RODZAJU_WARUNKU"),
                               {m_type});
    // MIEJSCE_WYWOLANIA 1 places the assignment ahead of the header. It has to be in place by
    // then, because the journal is checked and written with the header.
    const qint64 parameter = insert(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, "
                                                   "OPIS, CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 1, 'SPT', '', 0, 1) RETURNING ID_DEFINICJI"),
                                    {m_schema, m_schemaType, object});
    // The list has a space after the comma, and 17 must still match. The fixture's contractor is
    // therefore in the list, while 18, used further down, is not.
    run(QStringLiteral("INSERT INTO QJS_WARUNEK_INNE (ID_DEFINICJI, ID_RODZAJU_WARUNKU, ID_WARUNKU, OPERATOR, WARTOSC, CZY_NEGACJA) "
                       "VALUES (?, ?, 0, 'IN', '16, 17', 0)"),
        {parameter, kind});
    generate();
    post();
    // Only the code SPT was assigned. The key of the journal in the same row shows that the code
    // was also looked up, and in the right table row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAST(ID_PACZKA AS TEXT) || ' ' || KOD_PACZKI FROM QJ_NAG_DOK")).toString(),
              QStringLiteral("%1 SPT").arg(m_journal));

    // The staged rows are removed, those that refer to the header first, so the count at the end
    // speaks only of the second call.
    for (const char *table : {"QJ_POZ_DOK", "QJ_VAT", "QJ_NAG_DOK"})
        run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    run(QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET KOD_KONTRAHENTA = 18"));
    // For contractor 18 the parameter does not apply and the mapping still has no journal, so the
    // call is refused as it is without any parameter. The condition is evaluated at the call;
    // nothing was generated anew.
    EXPECT_THROW(post(), SqlError);
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 0);
}

// Budget classification: one row per posting of the definition, with its amount and kinds.
TEST_F(PostingProcedureTest, BudgetClassificationFollowsEachPosting)
{
    // Classification for the receivable: only the flags for DOCHOD and WPLYW are set. In the
    // result the paragraph and its fourth digit are joined, 421 and 0 giving 4210, next to section
    // 750 and chapter 75023.
    run(QStringLiteral("INSERT INTO QJS_DEFINICJA_BT (ID_DEFINICJI, TYP, KLAS_DZIAL, KLAS_ROZDZIAL, KLAS_PARAGRAF, KLAS_PARAGRAF_4, KLAS_SUBANALITYKA, "
                       "WYDATEK, KOSZT, ZAANGAZOWANIE, DOCHOD, WPLYW, SRODKI_PIENIEZNE) VALUES (?, 'd', '750', '75023', '421', '0', '', 0, 0, 0, 1, 1, 0)"),
        {m_receivable});
    generate();
    post();
    QStringList rows;
    // The join through the posting's key proves that the row is attached to the posting of the
    // right definition and not merely present.
    for (const auto &row : db().select(QStringLiteral("SELECT B.BT_KLASYFIKACJA, B.KWOTA, B.TYP, B.RODZAJ_WY, B.RODZAJ_D, B.RODZAJ_WP, P.ID_DEFINICJI "
                                                      "FROM QJ_BT_DANE B JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = B.ID_POZ_DOK"))
                                   .rows)
        rows << QStringList{cell(row[0], false), cell(row[1], true), cell(row[2], false), cell(row[3], false), cell(row[4], false),
                            cell(row[5], false), definitionName(row[6].toLongLong())}
                    .join(QLatin1Char('|'));
    EXPECT_EQ(rows, QStringList{QStringLiteral("750-75023-4210|2061.00|d|0|1|1|należność")});

    // With merging the classified postings could not be told apart: refused.
    run(QStringLiteral("UPDATE QJS_DEFINICJA_BT SET ID_DEFINICJI = ?"), {m_sales});
    // The refusal comes from generation, before any document is posted. The sales definition
    // differs from the receivable in that it merges lines.
    EXPECT_THROW(generate(), SqlError);
}

// "Pomiń dekret" skips the definition's postings; of two actions on one variable the lowest NR wins.
TEST_F(PostingProcedureTest, ActionsSetThePostingsSlotsByPriority)
{
    // Assigning a non-zero value to @dekret_pomin drops the posting. The kind is offered for both
    // posting kinds, so it can be put on the line definition and on the header definition alike.
    const qint64 skip = insert(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_ZD, TYP_FZD, RODZ_DLA_POZYCJI, "
                                              "RODZ_DLA_NAGLOWKA, TYP_DEKRETU) VALUES (?, 'Pomiń dekret', 'P', '@dekret_pomin', 'Z', 1, 1, 'NAG|POZ|') "
                                              "RETURNING ID_RODZAJU_WART"),
                               {m_type});
    const QString action = QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, ?, 0, ?, ?)");
    // This action gets number 2 and so leaves room for one with a lower number, which is added in
    // the second half of the test.
    run(action, {m_sales, skip, QStringLiteral("1"), 2});
    run(action, {m_receivable, skip, QStringLiteral("1"), 1});
    generate();
    post();
    EXPECT_EQ(stagedPostings(), (QStringList{QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"), QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}));

    for (const char *table : {"QJ_VAT", "QJ_POZ_DOK", "QJ_NAG_DOK"})
        run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Sales now has two assignments to the same variable, 0 under number 1 and 1 under number 2.
    // The 0 counts and its posting returns, while the receivable is still skipped. Generation is
    // repeated because actions are compiled into the procedure.
    run(action, {m_sales, skip, QStringLiteral("0"), 1});
    generate();
    post();
    EXPECT_EQ(stagedPostings(), (QStringList{kSales, QStringLiteral("vat|1|NULL|0.00|222-23|345.00|VAT 23%"),
                                             QStringLiteral("vat|2|NULL|0.00|222-8|16.00|VAT 8%")}));
}

// A currency account takes the amount of the type's currency formula and the
// document's currency; any other account keeps 0 and no symbol.
TEST_F(PostingProcedureTest, CurrencyAccountsTakeTheAmountInTheDocumentsCurrency)
{
    // Only the net amount type gets a currency formula; the gross type stays without one. That is
    // why the two accounts behave differently below once both are flagged.
    run(QStringLiteral("UPDATE QJD_TYP_KWOTY SET FORMULA_SQL_WAL = '@p_netto_wal' WHERE ID_TYPU_KWOTY = ?"), {m_netAmount});
    // A quarter of each net amount: 250, 50 and 125, together 425.
    run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_NETTO_WAL = P_NETTO / 4"));
    run(QStringLiteral("UPDATE IMP_NAG_DOK_DANE SET D_SYM_WAL = 'EUR'"));
    // Account 201 is flagged for the first posting and 700 only for the second, so one generated
    // procedure is seen handling 700 both ways.
    run(QStringLiteral("UPDATE KONTA_SYNT SET CZY_WALUTOWE = 1 WHERE NR_KONTA_SYN = 201"));
    const QString staged = QStringLiteral("SELECT KONTO_WN, KWOTA_WN_W, SYM_WALUTY_WN, KONTO_MA, KWOTA_MA_W, SYM_WALUTY_MA FROM QJ_POZ_DOK "
                                          "WHERE ID_DEFINICJI = ? ORDER BY ID_POZ_DOK");
    // Answers both sides of a definition's postings, each as account, currency amount and symbol,
    // so that a value landing on the wrong side also shows.
    auto currencyOf = [&](qint64 definition) {
        QStringList rows;
        for (const auto &row : db().select(staged, {definition}).rows)
            rows << QStringList{cell(row[0], false), cell(row[1], true), cell(row[2], false), cell(row[3], false), cell(row[4], true),
                                cell(row[5], false)}
                        .join(QLatin1Char('|'));
        return rows;
    };
    generate();
    post();
    // Account 700 is not flagged yet. The amount type has a currency formula and the document a
    // currency, and still the posting keeps 0.00 and no symbol.
    EXPECT_EQ(currencyOf(m_sales), QStringList{QStringLiteral("NULL|0.00|NULL|700|0.00|NULL")});
    // 201 is kept in currency, but the gross amount type has no currency formula.
    EXPECT_EQ(currencyOf(m_receivable), QStringList{QStringLiteral("201-17|0.00|NULL|NULL|0.00|NULL")});

    for (const char *table : {"QJ_VAT", "QJ_POZ_DOK", "QJ_NAG_DOK"})
        run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    run(QStringLiteral("UPDATE KONTA_SYNT SET CZY_WALUTOWE = 1 WHERE NR_KONTA_SYN = 700"));
    post(); // the chart is read when the document is posted
    // After the flag is set, the merged posting carries the sum of the lines' currency amounts,
    // 250 + 50 + 125 = 425.00, and the document's symbol.
    EXPECT_EQ(currencyOf(m_sales), QStringList{QStringLiteral("NULL|0.00|NULL|700|425.00|EUR")});
}

// A procedure-calling action and parameter ("F") call their procedure with the
// value in place of "<parametr>", once per document and only when the
// definition's condition holds; an action declaring its own variable makes it
// usable in formulas.
TEST_F(PostingProcedureTest, ProcedureActionsAndParametersAndDeclaredVariables)
{
    // A procedure that records its two arguments as a message under a context of its own. The rows
    // it leaves are the test's evidence of how often it was called, in which order and with what.
    db().call(QStringLiteral("ZQ_ProceduraUtworz"),
              {QStringLiteral("CREATE PROCEDURE PR_TEST_ZAPISZ (@id INTEGER, @tekst VARCHAR(50)) AS\n"
                              "INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2) VALUES (77, 'TEST', CAST(@id AS TEXT), @tekst);"),
               QVariant()});
    // A statement shared by both action kinds. The last value tells whether the kind declares its
    // variable; without that, a formula naming an unknown variable would be refused.
    const QString actionKind = QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_ZD, TYP_FZD, "
                                              "RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, TYP_DEKRETU, DEKLARACJA_ZMIENNEJ) "
                                              "VALUES (?, ?, 'P', ?, ?, 1, 1, 'NAG|POZ|', ?) RETURNING ID_RODZAJU_WART");
    // TYP_FZD 'F' makes the kind a procedure call. The name is written with the prefix "dbo.",
    // which the generator has to accept, and <parametr> is replaced by the value of the action
    // that uses it.
    const qint64 record = insert(actionKind, {m_type, QStringLiteral("Zapisz"), QStringLiteral("dbo.PR_TEST_ZAPISZ(@id_nag_dok, <parametr>)"),
                                              QStringLiteral("F"), 0});
    // 'Z' with the declaration flag: the action introduces @moja_uwaga and assigns to it. The
    // variable is not among the built-in ones, so the receivable's description can use it only
    // through this.
    const qint64 note = insert(actionKind, {m_type, QStringLiteral("Uwaga"), QStringLiteral("@moja_uwaga"), QStringLiteral("Z"), 1});
    const QString action = QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, ?, 0, ?, ?)");
    run(action, {m_vat, record, QStringLiteral("VAT"), 1});
    run(action, {m_receivable, note, QStringLiteral("Uwaga: zapłata z góry"), 1});
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = '@moja_uwaga', CZY_OPIS_WLASNY = 0, CZY_OPIS_SQL = 1 WHERE ID_DEFINICJI = ?"),
        {m_receivable});
    // The value may be part of a larger expression: "Po VAT", a space and the document number are
    // joined before the call. The apostrophes are doubled because the text passes through an SQL
    // literal on its way into the table.
    const qint64 object = insert(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                "VALUES (?, 'Zapis po VAT', 1, 'P', 'PR_TEST_ZAPISZ(@id_nag_dok, <parametr> || '' '' || @d_numer)', 'F') "
                                                "RETURNING ID_OBIEKTU"),
                                 {m_type});
    // Place 4 has the parameter run late in the procedure, after the action of the VAT definition,
    // which is why its message is expected second.
    run(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, CZY_NEGACJA, "
                       "MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 1, 'Po VAT', '', 0, 4)"),
        {m_schema, m_schemaType, object});
    generate();
    post();
    const QString header = db().scalar(QStringLiteral("SELECT CAST(ID_NAG_DOK AS TEXT) FROM QJ_NAG_DOK")).toString();
    QStringList calls;
    for (const auto &row : db().select(QStringLiteral("SELECT TEKST1, TEKST2 FROM KOMUNIKAT WHERE KONTEKST = 'TEST' ORDER BY ID_KOMUNIKATU")).rows)
        calls << row[0].toString() + QLatin1Char('|') + row[1].toString();
    // The VAT definition applies to three lines and makes two postings, yet its action is recorded
    // once. The first column is the key of the staged header, so the header existed before either
    // call.
    EXPECT_EQ(calls, (QStringList{header + QStringLiteral("|VAT"), header + QStringLiteral("|Po VAT FV/12/2024")}));
    EXPECT_EQ(stagedPostings().value(0), QStringLiteral("należność|0|201-17|2061.00|NULL|0.00|Uwaga: zapłata z góry"));

    // No line meets the VAT definition's condition: no call for it.
    for (const char *table : {"QJ_VAT", "QJ_POZ_DOK", "QJ_NAG_DOK"})
        run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    run(QStringLiteral("DELETE FROM KOMUNIKAT WHERE KONTEKST = 'TEST'"));
    // All lines become exempt, so the VAT definition's condition holds for none of them. The
    // parameter has no condition and still makes its call, which accounts for the single message
    // expected.
    run(QStringLiteral("UPDATE IMP_POZ_DOK SET P_STAWKA = 'zw'"));
    post();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE KONTEKST = 'TEST'")).toInt(), 1);

    // An unknown procedure is refused by the generator.
    run(QStringLiteral("UPDATE QJD_RODZAJ_WART_DOD_DEKR SET FUNKCJA_ZD = 'PR_NIE_MA(<parametr>)' WHERE ID_RODZAJU_WART = ?"), {record});
    // The schema is only compiled here, so the fault can be read as text. Its place now goes down
    // to the action's number within the definition.
    const auto compiled = server::posting::SchemaCompiler::compile(db(), m_schema);
    EXPECT_EQ(compiled.firstError(), QStringLiteral("FV Faktura sprzedaży, definicja %1 (POZ), akcja 1: Procedura PR_NIE_MA nie istnieje.").arg(m_vat));
}

// A VAT parameter at place 3 is decided per VAT row, so it may test the row's own variables.
TEST_F(PostingProcedureTest, AVatParameterBeforeTheVatRowsTestsEachRow)
{
    // DOTYCZY 2 makes this a parameter for VAT rows. It sets the register type, which the buffer
    // row already fills with 'S'.
    const qint64 object = insert(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                "VALUES (?, 'Typ rejestru VAT', 2, 'P', '@vat_typ_rejestru', 'Z') RETURNING ID_OBIEKTU"),
                                 {m_type});
    // The condition reads @v_id_stawki, a variable of the single VAT row, and is marked as
    // available for VAT parameters through DOST_PAR_VAT.
    const qint64 kind = insert(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_INNE (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, DOST_PAR_VAT) "
                                              "VALUES (?, 'Stawka VAT rejestru', 'P', '@v_id_stawki', 1) RETURNING ID_RODZAJU_WARUNKU"),
                               {m_type});
    const qint64 parameter = insert(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, "
                                                   "OPIS, CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 2, 'Z', '', 0, 3) RETURNING ID_DEFINICJI"),
                                    {m_schema, m_schemaType, object});
    // Only the row with rate id 2 qualifies.
    run(QStringLiteral("INSERT INTO QJS_WARUNEK_INNE (ID_DEFINICJI, ID_RODZAJU_WARUNKU, ID_WARUNKU, OPERATOR, WARTOSC, CZY_NEGACJA) "
                       "VALUES (?, ?, 0, '=', '2', 0)"),
        {parameter, kind});
    generate();
    post();
    QStringList registers;
    for (const auto &row : db().select(QStringLiteral("SELECT ID_STAWKI, TYP_REJESTRU FROM QJ_VAT ORDER BY ID_STAWKI")).rows)
        registers << row[0].toString() + row[1].toString();
    // Row 1 keeps the S from the buffer and row 2 gets the Z. A decision made once for the
    // document would have given both rows the same type.
    EXPECT_EQ(registers, (QStringList{QStringLiteral("1S"), QStringLiteral("2Z")}));
}

// The schema check: each fault of a schema is reported at its place with its severity.
struct CheckCase {
    // The severity must match exactly, while the message need only be contained in the finding, so
    // a case can leave out parts such as a generated key. The change runs on a valid schema and
    // should introduce one fault.
    const char *name;
    std::function<void(PostingProcedureTest &)> change;
    const char *severity;
    const char *message;
};

class SchemaCheckTest : public PostingProcedureTest, public ::testing::WithParamInterface<CheckCase> {};

// Runs the check alone, without generating, because a warning does not show itself as an
// exception. The expected finding may stand anywhere in the list, and on failure the whole list is
// printed.
TEST_P(SchemaCheckTest, ReportsTheFault)
{
    const CheckCase &c = GetParam();
    c.change(*this);
    db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {m_schema, 5});
    QStringList findings;
    bool found = false;
    for (const auto &row : db().select(QStringLiteral("SELECT TEKST6, TEKST1, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 5 "
                                                      "AND KONTEKST = 'LUSOR_SCHEMAT' ORDER BY ID_KOMUNIKATU"))
                                   .rows) {
        findings << QStringList{row[0].toString(), row[1].toString(), row[2].toString()}.join(QStringLiteral(" | "));
        found = found || (row[0].toString() == QString::fromUtf8(c.severity) && row[2].toString().contains(QString::fromUtf8(c.message)));
    }
    EXPECT_TRUE(found) << c.name << "\n" << findings.join(QLatin1Char('\n')).toStdString();
    // Finding the summary is not enough for an untouched schema: it must be the only row. The case
    // is recognised by its name, so renaming it in the table would silently drop this check.
    if (std::string(c.name) == "clean schema") {
        EXPECT_EQ(findings.size(), 1) << findings.join(QLatin1Char('\n')).toStdString();
    }
}

// Each entry damages one thing and states how severe the check finds it. What would make a posting
// wrong or impossible is expected as an error ("Błąd"), what may be intended as a warning
// ("Ostrzeżenie"). The first entry is the counterpart without any damage.
const CheckCase kCheckCases[] = {
    {"clean schema", [](PostingProcedureTest &) {}, "Informacja", "Sprawdzono 3 definicji dekretów i 0 definicji parametrów."},
    {"account not in the chart",
     [](PostingProcedureTest &t) { t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = '701' WHERE ID_DEFINICJI = ?"), {t.salesDefinition()}); },
     "Błąd", "Konto Ma 701 nie występuje w planie kont."},
    {"template of an unknown synthetic account",
     [](PostingProcedureTest &t) {
         // The downcast is valid because the test passes its own object, which is a
         // SchemaCheckTest. These lambdas must not be run on another fixture.
         auto &s = static_cast<SchemaCheckTest &>(t);
         t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_WN = '209-x' WHERE ID_DEFINICJI = ?"), {s.receivableDefinition()});
     },
     "Błąd", "konto syntetyczne 209 nie występuje w planie kont"},
    {"analytic kind without x",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_WN = '201' WHERE ID_DEFINICJI = ?"), {s.receivableDefinition()});
     },
     "Błąd", "przy analityce KON konto musi kończyć się znakiem \"x\""},
    {"condition kind not offered for postings",
     [](PostingProcedureTest &t) {
         // The kind is withdrawn from postings as a whole, but a definition still uses it. That
         // yields a warning; the next case, where the kind does not fit the posting at all, yields
         // an error with the same text.
         t.run(QStringLiteral("UPDATE QJD_RODZAJ_WARUNKU_DEKR SET DOST_DEKR = 0"));
     },
     "Ostrzeżenie", "Rodzaj warunku \"Stawka VAT\" nie jest dostępny w tym miejscu."},
    {"line condition kind in a header posting",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         // The group with the rate condition moves to the header posting. Its kind is meant for
         // POZ, and a header has no line whose rate could be read.
         t.run(QStringLiteral("UPDATE QJS_GRUPA_WARUNKOW SET ID_DEFINICJI = ?"), {s.receivableDefinition()});
     },
     "Błąd", "Rodzaj warunku \"Stawka VAT\" nie jest dostępny w tym miejscu."},
    {"listed value of another kind",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         // A second condition kind with one listed value is added only to have a value that
         // belongs elsewhere. The condition keeps its own kind and is then pointed at that value.
         const qint64 other = s.add(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU, "
                                                   "DOST_DEKR) VALUES (?, 'Magazyn', 'LW', '@id_magazynu', 'POZ|', 1) RETURNING ID_RODZAJU_WARUNKU"),
                                    {s.typeId()});
         const qint64 value = s.add(QStringLiteral("INSERT INTO QJD_WARUNEK_DEKR (ID_RODZAJU_WARUNKU, NAZWA, ID_WARTOSCI_IMP) "
                                                   "VALUES (?, 'Magazyn 1', '1') RETURNING ID_WARUNKU"),
                                    {other});
         t.run(QStringLiteral("UPDATE QJS_WARUNEK_DEKR SET ID_WARUNKU = ? WHERE ID_WARUNKU_DEKR = ?"), {value, s.rateCondition()});
     },
     "Błąd", "Wybrana wartość warunku należy do innego rodzaju niż \"Stawka VAT\"."},
    {"cost-centre lines not making 100 %",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         const qint64 split = s.add(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, "
                                                   "CZY_NEGACJA, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) "
                                                   "VALUES (?, 'Podział', 0, 0, 'MA', 0, 0, '', 1) RETURNING ID_SCHEMATU"),
                                    {t.salesDefinition()});
         // 60 + 30 = 90, which the message writes as 90,00 with a decimal comma. The split takes
         // up remainders, so a posting would still work out; accordingly the finding is a warning.
         t.run(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID) VALUES (?, 60, '1'), (?, 30, '2')"),
               {split, split});
     },
     "Ostrzeżenie", "Linie schematu MPK dają razem 90,00 %, a nie 100 %."},
    {"parameter object of another kind",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         const qint64 object = s.add(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                    "VALUES (?, 'Kod dziennika', 1, 'P', '@kod_paczki', 'Z') RETURNING ID_OBIEKTU"),
                                     {s.typeId()});
         // The object is declared for the document (DOTYCZY 1) and the definition that uses it for
         // VAT (2). The mismatch between the two rows is the fault, though each is valid by
         // itself.
         t.run(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, "
                              "CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 2, 'SPT', '', 0, 1)"),
               {s.schemaId(), s.schemaTypeId(), object});
     },
     "Błąd", "Parametr \"Kod dziennika\" dotyczy czego innego niż jego definicja (Parametry VAT)."},
    {"currency account without a currency formula",
     [](PostingProcedureTest &t) { t.run(QStringLiteral("UPDATE KONTA_SYNT SET CZY_WALUTOWE = 1 WHERE NR_KONTA_SYN = 700")); },
     "Ostrzeżenie", "Konto 700 jest walutowe, a typ kwoty nie ma formuły dla kont walutowych."},
    {"cost-centre account without a split",
     [](PostingProcedureTest &t) { t.run(QStringLiteral("UPDATE KONTA_SYNT SET CZY_MPK = 1 WHERE NR_KONTA_SYN = 700")); },
     "Ostrzeżenie", "Konto 700 wymaga podziału na MPK"},
    {"action kind not for the posting kind",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         // The kind lists only NAG among its posting kinds and is then attached to the sales
         // definition, which is POZ.
         const qint64 kind = s.add(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_ZD, TYP_FZD, "
                                                  "TYP_DEKRETU) VALUES (?, 'Pomiń dekret', 'P', '@dekret_pomin', 'Z', 'NAG|') RETURNING ID_RODZAJU_WART"),
                                   {s.typeId()});
         t.run(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, ?, 0, '1', 1)"),
               {t.salesDefinition(), kind});
     },
     "Błąd", "Akcja \"Pomiń dekret\" nie jest dostępna dla dekretów POZ."},
    {"VAT group that the dictionary does not have",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         const qint64 object = s.add(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                    "VALUES (?, 'Grupa VAT', 2, 'P', '@vat_id_grupy', 'Z') RETURNING ID_OBIEKTU"),
                                     {s.typeId()});
         // The value 777 is assigned to the VAT group for every VAT row. The check reports it
         // ahead of time, where a posting would produce rows without a group.
         t.run(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, "
                              "CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 2, '777', '', 0, 3)"),
               {s.schemaId(), s.schemaTypeId(), object});
     },
     "Błąd", "Grupa VAT \"777\" nie istnieje w słowniku grup VAT: zapisy VAT nie dostałyby grupy."},
    {"VAT register that has no groups",
     [](PostingProcedureTest &t) {
         auto &s = static_cast<SchemaCheckTest &>(t);
         const qint64 object = s.add(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                                    "VALUES (?, 'Typ rejestru VAT', 2, 'P', '@vat_typ_rejestru', 'Z') RETURNING ID_OBIEKTU"),
                                     {s.typeId()});
         // 'X' is outside the four register types that have groups. The fault lies in the assigned
         // value alone; object and place are those of the working VAT parameter test.
         t.run(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, "
                              "CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, 0, 2, 'X', '', 0, 3)"),
               {s.schemaId(), s.schemaTypeId(), object});
     },
     "Błąd", "Typ rejestru VAT \"X\" nie jest jednym z S, Z, D, N: zapisy VAT nie dostałyby grupy."},
};

// GoogleTest allows only letters, digits and underscores in test names, and the case names hold
// spaces and signs, so the index is used. The readable name is printed with a failure.
INSTANTIATE_TEST_SUITE_P(Findings, SchemaCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase> &info) { return "case" + std::to_string(info.index); });

// What another role writes into one of the generator's texts, and what the
// owner does first so that the generator puts that text into the procedure.
struct WrittenText {
    // Table and column together identify one entry in the database's own list of texts, and the
    // test looks its case up by them. The statement in write takes two parameters in fixed order,
    // the text and then the key that hang answered.
    const char *table;
    const char *column;
    std::function<qint64(PostingProcedureTest &)> hang; // as the owner; answers the row's key
    const char *write;                                  // as the other role: the text, then the key
    const char *text;
};

// Texts that read a column the other role is refused: one value, an amount, a test, a call.
constexpr const char *kReads = "(SELECT MIN(PESEL) FROM PRACOWNIK)";
// A number, for fields where an amount is expected. The two that follow suit the remaining fields:
// a condition needs a truth value and an action or parameter a call. Each gives its field a type
// it can take, so a refusal can only be about rights.
constexpr const char *kCounts = "(SELECT COUNT(PESEL) FROM PRACOWNIK)";
constexpr const char *kTests = "EXISTS (SELECT PESEL FROM PRACOWNIK)";
constexpr const char *kCalls = "PR_TEST_ZAPISZ(@id_nag_dok, (SELECT MIN(PESEL) FROM PRACOWNIK))";

// Adds a split of the sales posting's credit side with one line of 100 %, so the postings keep
// their amounts. The condition text is stored in either case, but the flag decides whether it is
// used; without the flag a condition can be hung on the split through a group.
qint64 costSchema(PostingProcedureTest &t, bool ownCondition)
{
    const qint64 split = t.add(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG, STRONA, CZY_NEGACJA, "
                                              "CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_DOPELNIENIE) VALUES (?, 'Podział', 0, 0, 'MA', 0, ?, '1 = 1', 1) "
                                              "RETURNING ID_SCHEMATU"),
                               {t.salesDefinition(), ownCondition ? 1 : 0});
    t.run(QStringLiteral("INSERT INTO QJS_DEFINICJA_MPK (ID_SCHEMATU, KWOTA_WSKAZNIK, DRZEWO_ZBIOR_ID) VALUES (?, 100, '1')"), {split});
    return split;
}

// A condition kind of the suffix's tables (MPK, INNE) and a condition of that
// kind on the owner row (a cost-centre schema's group, a parameter definition).
qint64 conditionOfKind(PostingProcedureTest &t, const char *suffix, const char *ownerColumn, qint64 owner, const char *variable, const char *function)
{
    // The suffix and the owner column are put into the statement as identifiers, which is why they
    // come from literals only. Callers fill either the variable or the function and leave the
    // other empty, so the row has a single text that the generator can take.
    const qint64 kind = t.add(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_%1 (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, FUNKCJA_PD, TYP_DEKRETU, "
                                             "DOST_MPK, DOST_PAR_DOK) VALUES (?, 'Warunek', 'P', ?, ?, 'POZ|', 1, 1) RETURNING ID_RODZAJU_WARUNKU")
                                  .arg(QLatin1String(suffix)),
                              {t.typeId(), QString::fromLatin1(variable), QString::fromLatin1(function)});
    // The condition compares with <> 'x', which holds for the values that the callers use, so what
    // hangs on it is not switched off.
    t.run(QStringLiteral("INSERT INTO QJS_WARUNEK_%1 (%2, ID_RODZAJU_WARUNKU, ID_WARUNKU, OPERATOR, WARTOSC, CZY_NEGACJA) VALUES (?, ?, 0, '<>', 'x', 0)")
              .arg(QLatin1String(suffix), QLatin1String(ownerColumn)),
          {owner, kind});
    return kind;
}

// A cost-centre schema of the sales definition whose condition is one of the kind's.
qint64 costConditionKind(PostingProcedureTest &t, const char *variable, const char *function)
{
    // The chain is split, group, condition, kind. The split is made without a condition of its
    // own, and the answer is the key of the kind, since that is the row the other role will write
    // to.
    const qint64 group = t.add(QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW_MPK (ID_SCHEMATU, NAZWA, NR) VALUES (?, 'G', 1) RETURNING ID_GRUPY"),
                               {costSchema(t, false)});
    return conditionOfKind(t, "MPK", "ID_GRUPY", group, variable, function);
}

// A parameter definition of the type at place 2, its object and the entry chosen when asked for.
struct ParameterRows {
    // entry stays 0 when no listed entry is asked for, and that 0 is stored as "no entry chosen"
    // in the definition.
    qint64 object = 0, entry = 0, definition = 0;
};
// fpd says where the value comes from: "P" the value typed into the definition, "FPD" the function
// text, "LW" a chosen entry. fzd says what is done with it: "Z" assigns it to the target variable,
// "F" calls the target. Only the text that the chosen codes point to takes part.
ParameterRows parameter(PostingProcedureTest &t, const char *fpd, const char *function, const char *target, const char *fzd, bool entry = false)
{
    ParameterRows rows;
    rows.object = t.add(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, FUNKCJA_PD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                       "VALUES (?, 'Parametr', 1, ?, ?, ?, ?) RETURNING ID_OBIEKTU"),
                        {t.typeId(), QString::fromLatin1(fpd), QString::fromLatin1(function), QString::fromLatin1(target), QString::fromLatin1(fzd)});
    if (entry)
        rows.entry = t.add(QStringLiteral("INSERT INTO QJD_FUNKCJE_INNE (ID_OBIEKTU, NAZWA, NAZWA_ZMIENNEJ_F) VALUES (?, 'Wpis', '''x''') "
                                          "RETURNING ID_FUNKCJI"),
                           {rows.object});
    // The typed value 'x' is stored in each case, but it counts only with "P". The definition
    // comes last because it holds the keys of both the object and the entry.
    rows.definition = t.add(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, "
                                           "CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, ?, 1, 'x', '', 0, 2) RETURNING ID_DEFINICJI"),
                            {t.schemaId(), t.schemaTypeId(), rows.object, rows.entry});
    return rows;
}

// A parameter whose condition is one of the kind's.
qint64 parameterConditionKind(PostingProcedureTest &t, const char *variable, const char *function)
{
    // The parameter serves only as a carrier: a plain assignment that gives the condition
    // something to decide on.
    return conditionOfKind(t, "INNE", "ID_DEFINICJI", parameter(t, "P", "", "@vat_cecha1", "Z").definition, variable, function);
}

// An action of the receivable's header posting: its kind, a chosen entry when asked.
qint64 action(PostingProcedureTest &t, const char *fpd, const char *function, const char *target, const char *fzd, bool entry = false)
{
    // The same pair of codes as for parameters, on the action tables: where the value comes from
    // and what it does. The kind is open to NAG and POZ, and it is used here on the receivable.
    const qint64 kind = t.add(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_PD, FUNKCJA_ZD, TYP_FZD, "
                                             "RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, TYP_DEKRETU) VALUES (?, 'Akcja', ?, ?, ?, ?, 1, 1, 'NAG|POZ|') "
                                             "RETURNING ID_RODZAJU_WART"),
                              {t.typeId(), QString::fromLatin1(fpd), QString::fromLatin1(function), QString::fromLatin1(target), QString::fromLatin1(fzd)});
    // An entry's text is itself a formula, so the constant x is stored together with its quotes.
    const qint64 chosen = entry ? t.add(QStringLiteral("INSERT INTO QJD_WART_DOD_DEKR (ID_RODZAJU_WART, NAZWA, NAZWA_ZMIENNEJ_F) VALUES (?, 'Wpis', '''x''') "
                                                       "RETURNING ID_WART_DOD"),
                                        {kind})
                                : 0;
    t.run(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, ?, ?, 'x', 1)"),
          {t.receivableDefinition(), kind, chosen});
    // Answers the row whose text will be overwritten: the entry when there is one, otherwise the
    // kind.
    return entry ? chosen : kind;
}

// A condition kind of the owner's (of the suffix's tables, offered where
// the availability flag says) whose variable reads PESEL.
void ownersPeselKind(PostingProcedureTest &t, const char *suffix, const char *availability)
{
    // The kind is only put on offer, and no condition uses it yet. The other role finds it later
    // by its text and chooses it in a condition that already exists.
    t.run(QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_%1 (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU, %2) "
                         "VALUES (?, 'Kadry', 'P', ?, 'POZ|', 1)")
              .arg(QLatin1String(suffix), QLatin1String(availability)),
          {t.typeId(), QString::fromLatin1(kReads)});
}

// A description type of the owner's, of the formula.
qint64 ownersDescriptionType(PostingProcedureTest &t, const char *formula)
{
    return t.add(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) VALUES (?, 'Opis', ?, '') RETURNING ID_TYPU_OPISU"),
                 {t.typeId(), QString::fromLatin1(formula)});
}

// One case for each text and each choice that goes into a procedure, in the order: table, column,
// the owner's preparation, the other role's write, the text. The preparation matters as much as
// the write, because a text that nothing refers to would not have to appear in the procedure and
// the test would prove nothing.
const QList<WrittenText> &writtenTexts()
{
    using T = PostingProcedureTest;
    static const QList<WrittenText> texts{
        {"QJD_DEFINICJA_ZMIENNEJ", "FORMULA_SQL",
         [](T &t) {
             // The variable begins as an empty string literal, so the owner's version is valid.
             // The other role then replaces only the formula.
             t.run(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL, ROZMIAR, LOKALIZACJA, MET_POB_WAR, FORMULA_SQL) "
                                  "VALUES (?, '@h_pesel', 'tekst', 20, 'NAG', 'SQL', '''''')"),
                   {t.sourceId()});
             // The header's description is made to read the variable, which brings its formula
             // into the procedure. COALESCE is needed since MIN over no employees is NULL and
             // would otherwise turn the whole description into NULL.
             t.run(QStringLiteral("UPDATE QJS_TYP_DOK SET OPIS = '''Sprzedaż '' || @d_numer || COALESCE(@h_pesel, '''')'"));
             return t.sourceId();
         },
         "UPDATE QJD_DEFINICJA_ZMIENNEJ SET FORMULA_SQL = ? WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = '@h_pesel'", kReads},
        {"QJD_TYP_OPISU", "FORMULA",
         [](T &t) {
             const qint64 type = t.add(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) VALUES (?, 'Opis', '''x''', '') "
                                                      "RETURNING ID_TYPU_OPISU"),
                                       {t.typeId()});
             // With both description flags off, the text comes from the description type named
             // here. Either flag would make the definition's own text win, and the type's formula
             // would be left out.
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_OPISU = ?, CZY_OPIS_WLASNY = 0, CZY_OPIS_SQL = 0 WHERE ID_DEFINICJI = ?"),
                   {type, t.salesDefinition()});
             return type;
         },
         "UPDATE QJD_TYP_OPISU SET FORMULA = ? WHERE ID_TYPU_OPISU = ?", kReads},
        {"QJD_TYP_KWOTY", "FORMULA_SQL", [](T &t) { return t.grossAmount(); }, "UPDATE QJD_TYP_KWOTY SET FORMULA_SQL = ? WHERE ID_TYPU_KWOTY = ?",
         kCounts},
        {"QJD_TYP_KWOTY", "FORMULA_SQL_WAL", [](T &t) { return t.netAmount(); },
         "UPDATE QJD_TYP_KWOTY SET FORMULA_SQL_WAL = ? WHERE ID_TYPU_KWOTY = ?", kCounts},
        {"QJS_TYP_DOK", "OPIS", [](T &t) { return t.schemaTypeId(); }, "UPDATE QJS_TYP_DOK SET OPIS = ? WHERE ID_QJS_TYP_DOK = ?", kReads},
        {"QJS_DEFINICJA_DEKRETU", "KONTO_WN", [](T &t) { return t.salesDefinition(); },
         "UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_WN = ?, CZY_KONTO_WN_WLASNE = 1 WHERE ID_DEFINICJI = ?", kReads},
        {"QJS_DEFINICJA_DEKRETU", "KONTO_MA", [](T &t) { return t.vatDefinition(); },
         "UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = ? WHERE ID_DEFINICJI = ?", kReads},
        {"QJS_DEFINICJA_DEKRETU", "KWOTA_WLASNA", [](T &t) { return t.salesDefinition(); },
         "UPDATE QJS_DEFINICJA_DEKRETU SET KWOTA_WLASNA = ?, CZY_KWOTA_WLASNA = 1 WHERE ID_DEFINICJI = ?", kCounts},
        {"QJS_DEFINICJA_DEKRETU", "OPIS", [](T &t) { return t.vatDefinition(); }, "UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?",
         kReads},
        {"QJS_DEFINICJA_DEKRETU", "WARUNEK_WLASNY", [](T &t) { return t.salesDefinition(); },
         "UPDATE QJS_DEFINICJA_DEKRETU SET WARUNEK_WLASNY = ?, CZY_WARUNEK_WLASNY = 1 WHERE ID_DEFINICJI = ?", kTests},
        {"QJS_SCHEMAT_MPK", "WARUNEK_WLASNY", [](T &t) { return costSchema(t, true); },
         "UPDATE QJS_SCHEMAT_MPK SET WARUNEK_WLASNY = ? WHERE ID_SCHEMATU = ?", kTests},
        {"QJD_RODZAJ_WARUNKU_DEKR", "NAZWA_ZMIENNEJ", [](T &t) { return t.rateKind(); },
         "UPDATE QJD_RODZAJ_WARUNKU_DEKR SET NAZWA_ZMIENNEJ = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_RODZAJ_WARUNKU_DEKR", "FUNKCJA_PD",
         [](T &t) {
             // The variable name is emptied so that the function text is used. The owner's version
             // reads the same rate as before.
             t.run(QStringLiteral("UPDATE QJD_RODZAJ_WARUNKU_DEKR SET NAZWA_ZMIENNEJ = '', FUNKCJA_PD = '@p_stawka'"));
             return t.rateKind();
         },
         "UPDATE QJD_RODZAJ_WARUNKU_DEKR SET FUNKCJA_PD = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_RODZAJ_WARUNKU_MPK", "NAZWA_ZMIENNEJ", [](T &t) { return costConditionKind(t, "@p_stawka", ""); },
         "UPDATE QJD_RODZAJ_WARUNKU_MPK SET NAZWA_ZMIENNEJ = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_RODZAJ_WARUNKU_MPK", "FUNKCJA_PD", [](T &t) { return costConditionKind(t, "", "@p_stawka"); },
         "UPDATE QJD_RODZAJ_WARUNKU_MPK SET FUNKCJA_PD = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_RODZAJ_WARUNKU_INNE", "NAZWA_ZMIENNEJ", [](T &t) { return parameterConditionKind(t, "@d_numer", ""); },
         "UPDATE QJD_RODZAJ_WARUNKU_INNE SET NAZWA_ZMIENNEJ = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_RODZAJ_WARUNKU_INNE", "FUNKCJA_PD", [](T &t) { return parameterConditionKind(t, "", "@d_numer"); },
         "UPDATE QJD_RODZAJ_WARUNKU_INNE SET FUNKCJA_PD = ? WHERE ID_RODZAJU_WARUNKU = ?", kReads},
        {"QJD_OBIEKTY_INNE", "FUNKCJA_PD", [](T &t) { return parameter(t, "FPD", "'x'", "@vat_cecha1", "Z").object; },
         "UPDATE QJD_OBIEKTY_INNE SET FUNKCJA_PD = ? WHERE ID_OBIEKTU = ?", kReads},
        {"QJD_OBIEKTY_INNE", "NAZWA_ZMIENNEJ_O", [](T &t) { return parameter(t, "P", "", "PR_TEST_ZAPISZ(@id_nag_dok, <parametr>)", "F").object; },
         "UPDATE QJD_OBIEKTY_INNE SET NAZWA_ZMIENNEJ_O = ? WHERE ID_OBIEKTU = ?", kCalls},
        {"QJD_FUNKCJE_INNE", "NAZWA_ZMIENNEJ_F", [](T &t) { return parameter(t, "LW", "", "@vat_cecha1", "Z", true).entry; },
         "UPDATE QJD_FUNKCJE_INNE SET NAZWA_ZMIENNEJ_F = ? WHERE ID_FUNKCJI = ?", kReads},
        {"QJD_RODZAJ_WART_DOD_DEKR", "FUNKCJA_PD", [](T &t) { return action(t, "FPD", "'x'", "@vat_cecha1", "Z"); },
         "UPDATE QJD_RODZAJ_WART_DOD_DEKR SET FUNKCJA_PD = ? WHERE ID_RODZAJU_WART = ?", kReads},
        {"QJD_RODZAJ_WART_DOD_DEKR", "FUNKCJA_ZD", [](T &t) { return action(t, "P", "", "PR_TEST_ZAPISZ(@id_nag_dok, <parametr>)", "F"); },
         "UPDATE QJD_RODZAJ_WART_DOD_DEKR SET FUNKCJA_ZD = ? WHERE ID_RODZAJU_WART = ?", kCalls},
        {"QJD_WART_DOD_DEKR", "NAZWA_ZMIENNEJ_F", [](T &t) { return action(t, "LW", "", "@vat_cecha1", "Z", true); },
         "UPDATE QJD_WART_DOD_DEKR SET NAZWA_ZMIENNEJ_F = ? WHERE ID_WART_DOD = ?", kReads},

        // Choices: the other role picks, in a row of the owner's, the owner's own meta definition whose text reads PESEL.
        {"QJS_TYP_DOK", "ID_TYPU_OPISU",
         [](T &t) {
             // Two types are added in this order, a harmless one and one that reads the employees.
             // The mapping starts out with the first, and the other role moves it to the second,
             // which it finds by the formula's text.
             ownersDescriptionType(t, "'Sprzedaż'");
             ownersDescriptionType(t, kReads);
             t.run(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_TYPU_OPISU = (SELECT MIN(ID_TYPU_OPISU) FROM QJD_TYP_OPISU), CZY_OPIS_SQL = 0, "
                                  "CZY_OPIS_WLASNY = 0"));
             return t.schemaTypeId();
         },
         "UPDATE QJS_TYP_DOK SET ID_TYPU_OPISU = (SELECT MAX(ID_TYPU_OPISU) FROM QJD_TYP_OPISU WHERE FORMULA = ?) WHERE ID_QJS_TYP_DOK = ?", kReads},
        {"QJS_DEFINICJA_DEKRETU", "ID_TYPU_KWOTY",
         [](T &t) {
             // The owner's amount type exists but is used by nobody. The other role writes no text
             // at all in this case, only the number of this row into the sales definition.
             t.run(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (ID_TYPU_DOK, NAZWA, FORMULA_SQL, FORMULA_SQL_WAL, TYP_DEKRETU) VALUES (?, 'Ile', ?, '', 'POZ')"),
                   {t.typeId(), QString::fromLatin1(kCounts)});
             return t.salesDefinition();
         },
         "UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_KWOTY = (SELECT MAX(ID_TYPU_KWOTY) FROM QJD_TYP_KWOTY WHERE FORMULA_SQL = ?) WHERE ID_DEFINICJI = ?",
         kCounts},
        {"QJS_DEFINICJA_DEKRETU", "ID_TYPU_OPISU",
         [](T &t) {
             t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_OPISU = ?, CZY_OPIS_WLASNY = 0, CZY_OPIS_SQL = 0 WHERE ID_DEFINICJI = ?"),
                   {ownersDescriptionType(t, "'Sprzedaż'"), t.salesDefinition()});
             ownersDescriptionType(t, kReads);
             return t.salesDefinition();
         },
         "UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_OPISU = (SELECT MAX(ID_TYPU_OPISU) FROM QJD_TYP_OPISU WHERE FORMULA = ?) WHERE ID_DEFINICJI = ?",
         kReads},
        {"QJS_WARUNEK_DEKR", "ID_RODZAJU_WARUNKU",
         [](T &t) {
             ownersPeselKind(t, "DEKR", "DOST_DEKR");
             return t.rateCondition();
         },
         "UPDATE QJS_WARUNEK_DEKR SET ID_RODZAJU_WARUNKU = (SELECT MAX(ID_RODZAJU_WARUNKU) FROM QJD_RODZAJ_WARUNKU_DEKR WHERE NAZWA_ZMIENNEJ = ?) "
         "WHERE ID_WARUNKU_DEKR = ?",
         kReads},
        {"QJS_WARUNEK_MPK", "ID_RODZAJU_WARUNKU",
         [](T &t) {
             // The key of the old kind is kept, because the write finds the condition through it:
             // the update moves those conditions that still have this kind to the owner's other
             // one.
             const qint64 kind = costConditionKind(t, "@p_stawka", "");
             ownersPeselKind(t, "MPK", "DOST_MPK");
             return kind;
         },
         "UPDATE QJS_WARUNEK_MPK SET ID_RODZAJU_WARUNKU = (SELECT MAX(ID_RODZAJU_WARUNKU) FROM QJD_RODZAJ_WARUNKU_MPK WHERE NAZWA_ZMIENNEJ = ?) "
         "WHERE ID_RODZAJU_WARUNKU = ?",
         kReads},
        {"QJS_WARUNEK_INNE", "ID_RODZAJU_WARUNKU",
         [](T &t) {
             const qint64 kind = parameterConditionKind(t, "@d_numer", "");
             ownersPeselKind(t, "INNE", "DOST_PAR_DOK");
             return kind;
         },
         "UPDATE QJS_WARUNEK_INNE SET ID_RODZAJU_WARUNKU = (SELECT MAX(ID_RODZAJU_WARUNKU) FROM QJD_RODZAJ_WARUNKU_INNE WHERE NAZWA_ZMIENNEJ = ?) "
         "WHERE ID_RODZAJU_WARUNKU = ?",
         kReads},
        {"QJS_WART_DOD_DEKR", "ID_RODZAJU_WART",
         [](T &t) {
             // The action begins with a kind that assigns a typed value. The second kind differs
             // in taking its value from a function text that reads the employees, and the write
             // exchanges one for the other.
             const qint64 kind = action(t, "P", "", "@vat_cecha1", "Z");
             t.run(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_PD, FUNKCJA_ZD, TYP_FZD, "
                                  "RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, TYP_DEKRETU) VALUES (?, 'Kadry', 'FPD', ?, '@vat_cecha1', 'Z', 1, 1, 'NAG|POZ|')"),
                   {t.typeId(), QString::fromLatin1(kReads)});
             return kind;
         },
         "UPDATE QJS_WART_DOD_DEKR SET ID_RODZAJU_WART = (SELECT MAX(ID_RODZAJU_WART) FROM QJD_RODZAJ_WART_DOD_DEKR WHERE FUNKCJA_PD = ?) "
         "WHERE ID_RODZAJU_WART = ?",
         kReads},
        {"QJS_DEFINICJA_INNE", "ID_OBIEKTU",
         [](T &t) {
             // The definition's key is answered here and not the object's, since the choice of the
             // object is stored in the definition.
             const qint64 definition = parameter(t, "P", "", "@vat_cecha1", "Z").definition;
             t.run(QStringLiteral("INSERT INTO QJD_OBIEKTY_INNE (ID_TYPU_DOK, NAZWA, DOTYCZY, TYP_FPD, FUNKCJA_PD, NAZWA_ZMIENNEJ_O, TYP_FZD) "
                                  "VALUES (?, 'Kadry', 1, 'FPD', ?, '@vat_cecha1', 'Z')"),
                   {t.typeId(), QString::fromLatin1(kReads)});
             return definition;
         },
         "UPDATE QJS_DEFINICJA_INNE SET ID_OBIEKTU = (SELECT MAX(ID_OBIEKTU) FROM QJD_OBIEKTY_INNE WHERE FUNKCJA_PD = ?) WHERE ID_DEFINICJI = ?",
         kReads},
    };
    return texts;
}

// The generator's texts as the database lists them, the procedure's own left out.
QList<server::schema::StoredText> generatorTexts()
{
    // Taking the parameters from the program's own list means that a text added there gets tests
    // without a change here. It then fails until a case is written for it.
    QList<server::schema::StoredText> texts = server::schema::storedTexts();
    texts.removeIf([](const server::schema::StoredText &t) { return t.table == QLatin1String("ZQ_PROCEDURA"); });
    return texts;
}

// The schema generated and run by its owner's program, opened beside the
// test's connection, which goes on as another role with the README's rights.
class OwnersProgramTest : public PostingProcedureTest {
protected:
    // Answers the other role.
    QString useSecondUserBesideOwner()
    {
        // The connection details have to be read first: after useSecondUser() the fixture's db()
        // belongs to the other role. From then on db(), run(), add() and insert() act as that role
        // and only owner() acts as the owner.
        const auto ownerInfo = db().info();
        const QString role = useSecondUser();
        m_owner = server::openDatabase(ownerInfo.toUrl());
        // The owner's program becomes the current database, which is a setting for the whole
        // process and therefore has to be undone in TearDown.
        platform::sql::Database::setCurrent(m_owner.get());
        return role;
    }
    void TearDown() override
    {
        // The fixture's database is made current again before the owner's connection is closed.
        // The other way round, the current database would point to a destroyed object while the
        // base class cleans up.
        if (m_owner) {
            platform::sql::Database::setCurrent(&db());
            m_owner.reset();
        }
        PostingProcedureTest::TearDown();
    }
    platform::sql::Database &owner() { return *m_owner; }
    void ownerGenerates() { m_owner->call(QStringLiteral("pr_qj_GenProcGenDekr"), {m_schema, 0}); }
    // The document posted and taken back (@tryb 1).
    void ownerPosts()
    {
        m_owner->call(server::posting::postingProcedureName(m_schema), {m_document, 1, m_source, m_schema, m_transaction, 81600, 12, 81514, 81527, 1});
    }
    // The owner's run and generation each refused with a reason holding refusal.
    void expectOwnerRefused(const QString &refusal)
    {
        // The run comes first because it has to meet the procedure stored before the rights
        // changed. Both roads are tried even if the first fails, and the name of the road goes
        // into the message.
        for (const auto &[road, step] : {std::pair{"run", &OwnersProgramTest::ownerPosts}, std::pair{"generation", &OwnersProgramTest::ownerGenerates}}) {
            try {
                (this->*step)();
                ADD_FAILURE() << road << " not refused";
            } catch (const SqlError &e) {
                EXPECT_TRUE(e.text().contains(refusal)) << road << ": " << e.text().toStdString();
            }
        }
    }

private:
    // Null until the second user has been opened, so owner() may be called only after that.
    std::unique_ptr<platform::sql::Database> m_owner;
};

// Each text of the generator written by another role with the README's
// rights, and each choice by which that role picks the owner's own meta
// definition: the owner's generation and the owner's run hold the procedure
// it lands in to that role's rights. Both pass while the role may read PESEL;
// once an administrator takes that column from it (the role keeps the
// others), the owner's next run of the procedure generated before is
// refused, and so is the generation, each naming the role and the table.
class AnotherWritersTextTest : public OwnersProgramTest, public ::testing::WithParamInterface<server::schema::StoredText> {
protected:
    // The listed text written by the other role, after the owner hung it
    // where the generator takes it; false (and a failure) where no case writes it.
    bool writtenByTheOtherRole()
    {
        const server::schema::StoredText &listed = GetParam();
        // The pair of table and column decides. A listed text without a case is reported as a
        // failure below, with its name, and not passed over.
        const auto c = std::find_if(writtenTexts().begin(), writtenTexts().end(), [&](const WrittenText &w) {
            return listed.table == QLatin1String(w.table) && listed.column == QLatin1String(w.column);
        });
        if (c == writtenTexts().end()) {
            ADD_FAILURE() << "no case writes " << listed.table.toStdString() << "." << listed.column.toStdString();
            return false;
        }
        // Created while db() is still the owner's, so the procedure itself is the owner's text.
        // The cases with calls need it, since generation refuses a call to an unknown procedure.
        db().call(QStringLiteral("ZQ_ProceduraUtworz"),
                  {QStringLiteral("CREATE PROCEDURE PR_TEST_ZAPISZ (@id INTEGER, @tekst VARCHAR(50)) AS\n"
                                  "INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2) VALUES (77, 'TEST', CAST(@id AS TEXT), @tekst);"),
                   QVariant()});
        // The order of these three steps is the point of the helper: the owner prepares the rows,
        // then the connection changes hands, then the other role writes. Done later, the
        // preparation would itself count as the other role's writing.
        const qint64 key = c->hang(*this);
        m_writer = useSecondUserBesideOwner();
        db().exec(QString::fromLatin1(c->write), {QString::fromLatin1(c->text), key});
        return true;
    }
    // How a refusal names the other role for the text or choice.
    QString lacking() const
    {
        // A refusal speaks of the role that wrote a text when the text itself reads the table. For
        // a choice the reading text is the owner's, so the message says that the procedure
        // contains a text or choice of that role.
        return GetParam().choice
                   ? QStringLiteral("tabelę „pracownik”, a procedura zawiera tekst albo wybór roli „%1”, która nie ma do niej prawa SELECT").arg(m_writer)
                   : QStringLiteral("tabelę „pracownik”, a rola „%1”, która je napisała, nie ma do niej prawa SELECT").arg(m_writer);
    }

    QString m_writer;
};

TEST_P(AnotherWritersTextTest, IsHeldToItsWritersRightsAtTheOwnersGenerationAndRun)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // On a failure inside the helper there is no m_writer to take rights from, so the test stops
    // here.
    ASSERT_TRUE(writtenByTheOtherRole());
    ownerGenerates();
    // The counterpart to the refusal: as long as the role may read the column, its text generates
    // and runs. Without this, a refusal for some other reason would look like success.
    EXPECT_NO_THROW(ownerPosts());
    // Only the role's right changes from here on; schema, procedure and document stay as they
    // were.
    takeColumnFrom(owner(), m_writer, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    expectOwnerRefused(lacking());
}

// The owner copies the schema as the schemas window does: the copy's texts
// and choices keep their writers, whether the copy inserts their rows (the
// definitions and what hangs on them) or updates the new schema's rows (the
// type mappings). Its generation passes while the other role may read
// PESEL, and is refused, naming that role, once an administrator takes it.
TEST_P(AnotherWritersTextTest, KeepsItsWriterInTheOwnersCopyOfTheSchema)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    ASSERT_TRUE(writtenByTheOtherRole());
    // The copy begins as an empty schema of the same source, which the two calls below fill: first
    // with rows for the document types, then with the content of the schema being copied.
    const qint64 copy = owner().insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, NAZWA_SCHEMATU, OPIS, NAZWA_PROCEDURY_SQL, "
                       "STATUS, DOMYSLNY) VALUES (?, 1, 12, 'Kopia', '', '', 2, 0) RETURNING ID_SCHEMATU"),
        {m_source});
    owner().select(QStringLiteral("CALL KB_LusorIniSchematuKsiegowania(%1,%2)").arg(copy).arg(m_source));
    owner().select(QStringLiteral("call KB_LusorPowielQJSSchematKsiegowania(%1,%2)").arg(m_schema).arg(copy));
    const auto generateCopy = [&] { owner().call(QStringLiteral("pr_qj_GenProcGenDekr"), {copy, 0}); };
    // The owner makes the copy, so every row is written under the owner's name. If the copy lost
    // the writers, this would look the same; the difference shows only after the column is taken
    // away.
    EXPECT_NO_THROW(generateCopy());
    takeColumnFrom(owner(), m_writer, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    try {
        generateCopy();
        ADD_FAILURE() << "the copy generated";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(lacking())) << e.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratorTexts, AnotherWritersTextTest, ::testing::ValuesIn(generatorTexts()),
                         [](const ::testing::TestParamInfo<server::schema::StoredText> &info) {
                             return (info.param.table + QLatin1Char('_') + info.param.column).toStdString();
                         });

// On a server the database records a writer for each text of a row: a write
// that changes one text, or the switch that makes it a formula, makes the
// writing role the writer of that text alone; whatever a role sends for a
// writer column is not taken (an insert, an update of the writer alone, an
// insert that updates on conflict), but the owner's copy of a row keeps the
// writers it copies.
TEST_F(OwnersProgramTest, TheDatabaseRecordsAWriterForEachTextOfARow)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // Asked before the switch, as db() answers for the other role afterwards.
    const QString ownerRole = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    const QString otherRole = useSecondUserBesideOwner();
    // The definition's columns without its key, so that copying a row with this list gives a new
    // row. The writer columns are added only in the copy statement.
    const QString columns = QStringLiteral("ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KONTO_WN, KONTO_MA, CZY_KONTO_WN_WLASNE, CZY_KONTO_MA_WLASNE, "
                                           "ID_TYPU_KWOTY, CZY_KWOTA_WLASNA, KWOTA_WLASNA, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, CZY_WARUNEK_WLASNY, "
                                           "WARUNEK_WLASNY");
    // The steps build on one another: all act on the sales definition, and each expectation
    // includes what earlier steps left. The claims in the last two steps change nothing. The
    // switch to an own amount counts as writing the amount, because it decides that the stored
    // text is used as a formula.
    const struct {
        const char *name;
        bool byOwner;
        const char *sql; // ? the row's id, or the role claimed and the id
        const char *opis, *kontoMa, *kwotaWlasna; // each text's writer: o the owner, r the other role
    } steps[] = {
        {"the other role's description", false, "UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = 'Sprzedaż' WHERE ID_DEFINICJI = ?", "r", "o", "o"},
        {"the owner's form changing the Ma account", true,
         "UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = '701', KONTO_WN = KONTO_WN, OPIS = OPIS, KWOTA_WLASNA = KWOTA_WLASNA, "
         "WARUNEK_WLASNY = WARUNEK_WLASNY, CZY_OPIS_SQL = CZY_OPIS_SQL WHERE ID_DEFINICJI = ?",
         "r", "o", "o"},
        {"and back", true, "UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = '700', OPIS = OPIS WHERE ID_DEFINICJI = ?", "r", "o", "o"},
        {"the other role's switch to the own amount", false, "UPDATE QJS_DEFINICJA_DEKRETU SET CZY_KWOTA_WLASNA = 1 WHERE ID_DEFINICJI = ?", "r", "o",
         "r"},
        {"the writers alone set", false,
         "UPDATE QJS_DEFINICJA_DEKRETU SET ZQ_AUTOR_OPIS = ?, ZQ_AUTOR_KONTO_MA = '', ZQ_AUTOR_KWOTA_WLASNA = NULL WHERE ID_DEFINICJI = ?", "r",
         "o", "r"},
        {"an insert updating on conflict", false,
         "INSERT INTO QJS_DEFINICJA_DEKRETU (ID_DEFINICJI, ID_SCHEMATU, ID_QJS_TYP_DOK, ZQ_AUTOR_OPIS) SELECT ID_DEFINICJI, ID_SCHEMATU, "
         "ID_QJS_TYP_DOK, CAST(? AS VARCHAR(128)) FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ? ON CONFLICT (ID_DEFINICJI) DO UPDATE SET "
         "ZQ_AUTOR_OPIS = EXCLUDED.ZQ_AUTOR_OPIS, KONTO_MA = QJS_DEFINICJA_DEKRETU.KONTO_MA",
         "r", "o", "r"},
    };
    // Replaces the two role names by o and r, so that the expectations do not depend on how the
    // roles are called. Anything else is shown as it is, and an unknown writer therefore appears
    // as an empty place.
    const auto writersOf = [&](qint64 definition) {
        const QVariantList row = owner().select(QStringLiteral("SELECT ZQ_AUTOR_OPIS, ZQ_AUTOR_KONTO_MA, ZQ_AUTOR_KWOTA_WLASNA FROM QJS_DEFINICJA_DEKRETU "
                                                              "WHERE ID_DEFINICJI = ?"),
                                               {definition})
                                      .rows.value(0);
        QStringList writers;
        for (const QVariant &writer : row)
            writers << (writer.toString() == ownerRole ? QStringLiteral("o") : writer.toString() == otherRole ? QStringLiteral("r") : writer.toString());
        return writers.join(QLatin1Char('|'));
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QVariantList values{m_sales};
        // Two placeholders mean that the statement claims a writer ahead of the key. The claim is
        // the owner's name, which would turn the other role's text into the owner's if it were
        // accepted.
        if (QString::fromLatin1(step.sql).count(QLatin1Char('?')) == 2)
            values.prepend(ownerRole);
        (step.byOwner ? owner() : db()).exec(QString::fromLatin1(step.sql), values);
        EXPECT_EQ(writersOf(m_sales), QStringList({QLatin1String(step.opis), QLatin1String(step.kontoMa), QLatin1String(step.kwotaWlasna)})
                                          .join(QLatin1Char('|')));
    }
    const QString copy = QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (%1, ZQ_AUTOR_OPIS, ZQ_AUTOR_KONTO_MA, ZQ_AUTOR_KWOTA_WLASNA) SELECT %1, "
                                        "ZQ_AUTOR_OPIS, ZQ_AUTOR_KONTO_MA, ZQ_AUTOR_KWOTA_WLASNA FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ? "
                                        "RETURNING ID_DEFINICJI")
                             .arg(columns);
    // Copied by the owner, the row keeps the writers of its source, including the other role's r.
    // The next check copies a row as the other role, and there all three become r although the
    // same columns were sent.
    EXPECT_EQ(writersOf(owner().insertReturningId(copy, {m_sales})), QStringLiteral("r|o|r"));
    EXPECT_EQ(writersOf(db().insertReturningId(copy, {m_receivable})), QStringLiteral("r|r|r"));

    // A write that carries the writers of copied texts, as the program's
    // copies do (each text the write brings): the owner's keeps them; another
    // role's keeps its own and leaves of the others' none known.
    const QString carry = QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ?, KONTO_MA = ?, ZQ_AUTOR_OPIS = ?, ZQ_AUTOR_KONTO_MA = ?, "
                                         "ZQ_AUTOR_KWOTA_WLASNA = ? WHERE ID_DEFINICJI = ?");
    // Wraps a role's name in the form that marks a writer as carried along with a copied text. A
    // bare name, as in the steps above, is not accepted on an update.
    const auto carried = [&](const QString &role) { return server::schema::carriedWriter(role == QLatin1String("o") ? ownerRole : otherRole); };
    // Each row sends two texts and three carried writers. The amount's text is never sent, so its
    // writer stays r against the carried o. In the second row the description is the same as
    // before and keeps its o despite the carried r. In the third the other role claims the owner
    // for the description: the claim is dropped and the writer becomes unknown, while its own r
    // for the account is taken.
    const struct {
        const char *name;
        bool byOwner;
        const char *opis, *kontoMa; // the texts sent
        const char *carriedOpis, *carriedKontoMa, *carriedKwota;
        const char *writers; // OPIS, KONTO_MA, KWOTA_WLASNA afterwards
    } carries[] = {
        {"the owner's copy of both texts", true, "Kopia", "702", "o", "r", "o", "o|r|r"},
        {"the owner's copy leaving a text as it was", true, "Kopia", "703", "r", "r", "o", "o|r|r"},
        {"another role's copy", false, "Inna kopia", "704", "o", "r", "o", "|r|r"},
    };
    for (const auto &c : carries) {
        SCOPED_TRACE(c.name);
        (c.byOwner ? owner() : db())
            .exec(carry, {QLatin1String(c.opis), QLatin1String(c.kontoMa), carried(QLatin1String(c.carriedOpis)),
                          carried(QLatin1String(c.carriedKontoMa)), carried(QLatin1String(c.carriedKwota)), m_sales});
        EXPECT_EQ(writersOf(m_sales), QLatin1String(c.writers));
    }
}

// A text stored before the program recorded writers reads only what every
// role that uses the program may read now, whether the generator put it
// into the procedure or it is the procedure's own text: once an
// administrator takes PESEL from one such role, the owner's run and
// generation are refused, naming that role and the table.
TEST_F(OwnersProgramTest, ATextOfNoKnownWriterReadsOnlyWhatEveryUserOfTheProgramMay)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // As the upgrade leaves a text whose row had no writer.
    const auto unknownWriter = [](platform::sql::Database &on, const QString &table, const QString &column, const QString &where) {
        // The trigger must be off for the update, since it would undo a direct change of the
        // writer column. It is switched on again at once, because the rest of the test depends on
        // writers being recorded.
        on.exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER ZQ_AUTOR_%1").arg(table));
        on.exec(QStringLiteral("UPDATE %1 SET %2 = '' WHERE %3").arg(table, server::schema::writerColumn(column), where));
        on.exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER ZQ_AUTOR_%1").arg(table));
    };
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?"), {QString::fromLatin1(kReads), m_vat});
    // The owner wrote the formula a moment ago and would be its recorded writer. Blanking only
    // this column leaves the other texts of the row with a known writer.
    unknownWriter(db(), QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("OPIS"), QStringLiteral("ID_DEFINICJI = %1").arg(m_vat));
    const QString user = useSecondUserBesideOwner();
    ownerGenerates();
    // Every role that uses the program may still read the column, so a text of unknown origin
    // passes. One role losing the right is enough to change that.
    EXPECT_NO_THROW(ownerPosts());
    takeColumnFrom(owner(), user, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    const QString refusal = QStringLiteral("tabelę „pracownik”, a nie wiadomo, kto je napisał, "
                                           "więc sięga tylko tam, dokąd ma prawo każda rola używająca programu, a rola „%1” nie ma do niej prawa SELECT")
                                .arg(user);
    expectOwnerRefused(refusal);

    // The owner writes the formula anew, its own now, in a procedure text of no known writer.
    owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?"), {QStringLiteral("'VAT'"), m_vat});
    // The formula has to pass through a different text first. Writing back the same value would be
    // no change, so no new writer would be recorded and the text would still count as unknown.
    owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?"), {QString::fromLatin1(kReads), m_vat});
    ownerGenerates();
    EXPECT_NO_THROW(ownerPosts());
    // Now the definition has a known writer, the owner, and the stored procedure has none. The run
    // must therefore be refused because of the procedure's own text, with the same wording as
    // before.
    unknownWriter(owner(), QStringLiteral("ZQ_PROCEDURA"), QStringLiteral("TEKST"), QStringLiteral("1 = 1"));
    try {
        ownerPosts();
        ADD_FAILURE() << "the procedure's own text not refused";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(refusal)) << e.text().toStdString();
    }
}

// The owner copies a document type into a new one that no schema maps yet,
// as the document types window does: in the schema the new type's mapping
// and definitions keep the writers of what they copy, though the copy
// updates the mapping. With the original texts then written anew by the
// owner, the copy alone holds the other role's texts, and the owner's
// generation is refused, naming that role, once an administrator takes
// PESEL from it.
TEST_F(OwnersProgramTest, ADocumentTypeTheOwnerCopiesKeepsTheWritersOfItsTexts)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    // One text in the mapping, which the copy updates, and one in a definition, which it inserts.
    // own is what the owner later writes over the original.
    const struct {
        const char *table;
        const char *key;
        std::function<qint64(PostingProcedureTest &)> row; // the original
        const char *own; // the owner's text written there anew
    } cases[] = {
        {"QJS_TYP_DOK", "ID_QJS_TYP_DOK", [](PostingProcedureTest &t) { return t.schemaTypeId(); }, "'Sprzedaż ' || @d_numer"},
        {"QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", [](PostingProcedureTest &t) { return t.vatDefinition(); }, "'VAT'"},
    };
    // Takes the connection as an argument, since the same update is made once as the other role
    // and once as the owner.
    const auto describe = [](platform::sql::Database &as, const auto &c, const QString &text, qint64 row) {
        as.exec(QStringLiteral("UPDATE %1 SET OPIS = ? WHERE %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key)), {text, row});
    };
    const QString other = useSecondUserBesideOwner();
    // The other role writes both originals before the copy is made, so the copies receive its
    // texts together with its name as their writer.
    for (const auto &c : cases)
        describe(db(), c, QString::fromLatin1(kReads), c.row(*this));
    const qint64 added = owner().insertReturningId(
        QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY, TYPY_DEKRETOW, ANALITYKA, "
                       "CZY_SCALANIE_POZ, DEKRETY_DLA_POZYCJI, DEKRETY_DLA_NAGLOWKA) VALUES (?, 'FK', 'Faktura korygująca', 2, '0102', '1H', 'NAG|POZ|', "
                       "'KON|BEZ|', 1, 1, 1) RETURNING ID_TYPU_DOK"),
        {m_source});
    owner().select(QStringLiteral("call KB_LusorPowielDefinicjeTypu(%1, %2)").arg(m_type).arg(added));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // After this the original no longer reads the employees and belongs to the owner. The
        // lookup that follows finds rows by the formula's text, so it can only hit the copy.
        describe(owner(), c, QString::fromLatin1(c.own), c.row(*this));
        EXPECT_EQ(owner()
                      .scalar(QStringLiteral("SELECT ZQ_AUTOR_OPIS FROM %1 WHERE ID_SCHEMATU = ? AND OPIS = ?").arg(QLatin1String(c.table)),
                              {m_schema, QString::fromLatin1(kReads)})
                      .toString()
                      .toStdString(),
                  other.toStdString());
    }
    // The originals are the owner's by now, so the refusal below can come only from the copied
    // rows of the new type.
    takeColumnFrom(owner(), other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    try {
        ownerGenerates();
        ADD_FAILURE() << "generated";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("tabelę „pracownik”, a rola „%1”, która je napisała, nie ma do niej prawa SELECT").arg(other)))
            << e.text().toStdString();
    }
}

// On a server, the owner's program with an employee whose PESEL another role's texts read.
class PeselTest : public OwnersProgramTest {
protected:
    // The tests look for this value in staged rows and messages, so it must not occur anywhere
    // else in the fixture's data.
    static constexpr const char *kPesel = "44051401359";

    void SetUp() override
    {
        OwnersProgramTest::SetUp();
        if (!onPostgres())
            GTEST_SKIP() << "roles are PostgreSQL's";
        // Written while the connection is still the owner's, and before derived fixtures bring in
        // the second role.
        run(QStringLiteral("INSERT INTO PRACOWNIK (ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, PESEL) VALUES (1, 1, 'Prezes', ?)"), {QLatin1String(kPesel)});
    }
};

// A database of the version that recorded one writer per row (ZQ_AUTOR),
// which its trigger set at a change of a text it watched, on the tables it
// knew. There another role writes the VAT definition's description, which
// the owner's change of that definition's Ma account and back makes the
// owner's row, and the sales definition's own amount, which that trigger
// never watched: both rows the owner's.
class RowWriterShapeTest : public PeselTest {
protected:
    void SetUp() override
    {
        PeselTest::SetUp();
        // GTEST_SKIP only leaves the function it stands in, so a derived SetUp goes on after the
        // base has skipped. Without this check the statements below would run on an engine that
        // has no roles.
        if (IsSkipped())
            return;
        m_ownerRole = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
        m_other = useSecondUserBesideOwner();
        // The conversion must come before the writes below, since it is the old trigger that has
        // to judge them. It also sets every existing row to the owner.
        toRowWriterShape();
        db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ? WHERE ID_DEFINICJI = ?"), {QString::fromLatin1(kReads), m_vat});
        // The account is changed and changed back, so the definition ends as it began. Each change
        // is one the old trigger watches, and it moves the writer of the whole row from the other
        // role to the owner.
        for (const char *account : {"'222-' || @d_numer", "'222-' || @p_stawka"})
            owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = ? WHERE ID_DEFINICJI = ?"), {QString::fromLatin1(account), m_vat});
        // The old trigger does not watch the own amount, so the row keeps the owner as its writer
        // although the other role wrote this formula. The count is multiplied by 0: the amount
        // stays the net of the line while the column is still read.
        db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_KWOTA_WLASNA = 1, KWOTA_WLASNA = ? WHERE ID_DEFINICJI = ?"),
                  {QStringLiteral("@p_netto + 0 * (SELECT COUNT(PESEL) FROM PRACOWNIK)"), m_sales});
        // A check of the starting point: both rows must name the owner, or the upgrade tests would
        // have nothing to show. The inherited checks run only if this SetUp reaches its end.
        ASSERT_EQ(rowWriters(QStringLiteral("ZQ_AUTOR")), QStringList(2, m_ownerRole).join(QLatin1Char('|')));
    }

    // The writers of a column of the sales and the VAT definitions.
    QString rowWriters(const QString &column)
    {
        // STRING_AGG passes over NULLs, so two empty writers give "|" while two NULLs would give
        // no text at all. The comparisons with "|/|" therefore also say that the upgrade stored an
        // empty writer and not NULL. The sales definition comes first, having the lower key.
        return owner()
            .scalar(QStringLiteral("SELECT STRING_AGG(%1, '|' ORDER BY ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI IN (?, ?)").arg(column),
                    {m_sales, m_vat})
            .toString();
    }

    // The previous version's step 1010, in a start of its own: a writer for
    // each text its list knew (the choices had none), its row's writer.
    void previousVersionsStep()
    {
        const auto step = [](server::schema::MigrationContext &m) {
            // Columns are collected by table because the old single writer column has to be copied
            // to all of a table's texts before it is dropped.
            QHash<QString, QStringList> texts;
            for (const server::schema::StoredText &text : server::schema::storedTexts())
                if (!text.choice)
                    texts[text.table] << text.column;
            for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
                QStringList carried;
                for (const QString &column : it.value()) {
                    m.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(128)").arg(it.key(), server::schema::writerColumn(column)));
                    carried << QStringLiteral("%1 = COALESCE(ZQ_AUTOR, '')").arg(server::schema::writerColumn(column));
                }
                // The trigger goes before the update. It would otherwise run for each row, and it
                // names a column that the last statement of the loop removes.
                m.exec(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(it.key()));
                // A table that the old list did not know has no such column. Its new writer
                // columns are added and stay NULL.
                if (m.hasColumn(it.key(), QStringLiteral("ZQ_AUTOR"))) {
                    m.exec(QStringLiteral("UPDATE %1 SET %2").arg(it.key(), carried.join(QStringLiteral(", "))));
                    m.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN ZQ_AUTOR").arg(it.key()));
                }
            }
        };
        // Run through the regular migration call with version 1010, so the step is also recorded
        // as done and a later installation does not repeat it.
        server::schema::migrate(owner(), {{1010, QStringLiteral("Autor każdej kolumny tekstu procedury, formuły, warunku i definicji parametru"), step}});
    }

    // What the owner's generation says; empty when it generated.
    QString ownersGeneration()
    {
        try {
            ownerGenerates();
        } catch (const SqlError &e) {
            return e.text();
        }
        return {};
    }

    QString m_ownerRole, m_other;

private:
    // Rebuilds the earlier form by hand: the list view, the triggers and the writer columns per
    // text are dropped, then one writer column per row comes back with its trigger. In that
    // trigger an insert, or a change of a watched column, makes the current role the writer; any
    // other update keeps the old one. An insert that brings a writer is believed only from a
    // member of the role that owns the table.
    void toRowWriterShape()
    {
        // The previous version's trigger and the texts it watched.
        const char *const previousTrigger = R"(CREATE OR REPLACE FUNCTION ZQ_AUTOR_TEKSTU() RETURNS TRIGGER LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'INSERT' AND NEW.ZQ_AUTOR IS NOT NULL AND pg_catalog.pg_has_role(CURRENT_USER,
            (SELECT C.relowner FROM pg_catalog.pg_class C WHERE C.oid = TG_RELID), 'MEMBER') THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'INSERT' OR EXISTS (SELECT 1 FROM pg_catalog.unnest(TG_ARGV) AS K (NAZWA)
            WHERE pg_catalog.to_jsonb(NEW) OPERATOR(pg_catalog.->) K.NAZWA IS DISTINCT FROM pg_catalog.to_jsonb(OLD) OPERATOR(pg_catalog.->) K.NAZWA) THEN
        NEW.ZQ_AUTOR := CURRENT_USER;
    ELSE
        NEW.ZQ_AUTOR := OLD.ZQ_AUTOR;
    END IF;
    RETURN NEW;
END $$)";
        // The names are in lower case because the trigger looks them up as keys of to_jsonb, and
        // PostgreSQL folds unquoted column names to lower case. For the posting definition
        // kwota_wlasna is not in the list, and the fixture depends on that.
        const QHash<QString, QStringList> watched{
            {QStringLiteral("ZQ_PROCEDURA"), {QStringLiteral("tekst")}},
            {QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), {QStringLiteral("formula_sql")}},
            {QStringLiteral("QJD_TYP_OPISU"), {QStringLiteral("formula")}},
            {QStringLiteral("QJD_TYP_KWOTY"), {QStringLiteral("formula_sql"), QStringLiteral("formula_sql_wal")}},
            {QStringLiteral("QJS_TYP_DOK"), {QStringLiteral("opis")}},
            {QStringLiteral("QJS_DEFINICJA_DEKRETU"), {QStringLiteral("konto_wn"), QStringLiteral("konto_ma"), QStringLiteral("opis"), QStringLiteral("warunek_wlasny")}},
            {QStringLiteral("QJS_SCHEMAT_MPK"), {QStringLiteral("warunek_wlasny")}},
            {QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), {QStringLiteral("nazwa_zmiennej"), QStringLiteral("funkcja_pd")}},
            {QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), {QStringLiteral("nazwa_zmiennej"), QStringLiteral("funkcja_pd")}},
            {QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), {QStringLiteral("nazwa_zmiennej"), QStringLiteral("funkcja_pd")}},
            {QStringLiteral("QJD_OBIEKTY_INNE"), {QStringLiteral("funkcja_pd"), QStringLiteral("nazwa_zmiennej_o")}},
            {QStringLiteral("QJD_FUNKCJE_INNE"), {QStringLiteral("nazwa_zmiennej_f")}},
            {QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), {QStringLiteral("funkcja_pd"), QStringLiteral("funkcja_zd")}},
            {QStringLiteral("QJD_WART_DOD_DEKR"), {QStringLiteral("nazwa_zmiennej_f")}},
        };
        // The view reads the writer columns, and PostgreSQL refuses to drop a column that a view
        // depends on, so it goes first.
        owner().exec(QStringLiteral("DROP VIEW %1").arg(server::schema::kWrittenTextList));
        QStringList tables;
        for (const server::schema::StoredText &text : server::schema::storedTexts())
            if (!tables.contains(text.table))
                tables << text.table;
        // The trigger of each table is dropped ahead of the columns. Once all are gone, the shared
        // trigger function can be replaced by the earlier one without affecting a table.
        for (const QString &table : std::as_const(tables)) {
            owner().exec(QStringLiteral("DROP TRIGGER ZQ_AUTOR_%1 ON %1").arg(table));
            for (const server::schema::StoredText &text : server::schema::storedTexts())
                if (text.table == table)
                    owner().exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, text.writerColumn()));
        }
        owner().exec(QString::fromLatin1(previousTrigger));
        for (auto it = watched.cbegin(); it != watched.cend(); ++it) {
            owner().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN ZQ_AUTOR VARCHAR(128)").arg(it.key()));
            // Existing rows get the owner as writer while no trigger is in place yet; the trigger
            // created next would ignore such an update.
            owner().exec(QStringLiteral("UPDATE %1 SET ZQ_AUTOR = CURRENT_USER").arg(it.key()));
            // The watched names become the trigger's arguments. Joined with "', '" inside one pair
            // of quotes, formula_sql and formula_sql_wal turn into two separate string arguments.
            owner().exec(QStringLiteral("CREATE TRIGGER ZQ_AUTOR_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION ZQ_AUTOR_TEKSTU('%2')")
                    .arg(it.key(), it.value().join(QStringLiteral("', '"))));
        }
        // The records of the later steps are removed, so that the next installation takes the
        // database for an older one and carries them out again.
        owner().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA IN (1010, 1060, 1070, 1071)"));
    }
};

// This version's upgrade of that database gives a text its row's writer
// only where that writer wrote it as it runs: neither text is the owner's,
// and once an administrator takes PESEL from the other role, the owner's
// generation is refused, naming that role.
TEST_F(RowWriterShapeTest, AnUpgradeMakesNoTextTheOwnersThatTheRowsWriterDidNotWrite)
{
    server::install(owner());
    // Both texts end up without a known writer, for the sales and for the VAT definition. Unknown
    // is stricter than the owner here: such a text may read only what every role using the program
    // may read.
    EXPECT_EQ(rowWriters(QStringLiteral("ZQ_AUTOR_KWOTA_WLASNA")) + QLatin1Char('/') + rowWriters(QStringLiteral("ZQ_AUTOR_OPIS")),
              QStringLiteral("|/|"));
    takeColumnFrom(owner(), m_other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    EXPECT_TRUE(ownersGeneration().contains(QStringLiteral("tabelę „pracownik”, a nie wiadomo, kto je napisał, więc sięga tylko tam, dokąd ma prawo "
                                                           "każda rola używająca programu, a rola „%1” nie ma do niej prawa SELECT")
                                                .arg(m_other)));
}

// The previous version's upgrade of that database gave both texts the
// owner's row's writer, and this version meets its result: whether it
// upgrades it itself or the last version (which recorded the choices'
// writers) did before, neither text is the owner's any longer. Once an
// administrator takes PESEL from the other role, the owner's generation is
// refused, even after the owner takes every choice as its own, and nothing
// of PESEL is staged.
class PreviousVersionsResultTest : public RowWriterShapeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PreviousVersionsResultTest, KeepsNoWriterItsStepGaveFromTheRowsWriter)
{
    previousVersionsStep();
    // Confirms the starting point: the step really did give both columns the owner in both rows.
    // Without that, the empty writers expected later would prove nothing.
    ASSERT_EQ(rowWriters(QStringLiteral("ZQ_AUTOR_KWOTA_WLASNA")) + QLatin1Char('/') + rowWriters(QStringLiteral("ZQ_AUTOR_OPIS")),
              QStringLiteral("%1|%1/%1|%1").arg(m_ownerRole));
    if (GetParam()) {
        // Step 1060 is fetched from the program's own list and run by itself, which puts the
        // database into the state between the two upgrades. The installation below then finds that
        // step already recorded.
        const auto step = std::find_if(server::schema::migrations().cbegin(), server::schema::migrations().cend(),
                                       [](const server::schema::Migration &m) { return m.version == 1060; });
        ASSERT_NE(step, server::schema::migrations().cend());
        server::schema::migrate(owner(), {*step});
    }
    server::install(owner());
    // Both roads must lead to the same result, so the expectation does not depend on the
    // parameter.
    EXPECT_EQ(rowWriters(QStringLiteral("ZQ_AUTOR_KWOTA_WLASNA")) + QLatin1Char('/') + rowWriters(QStringLiteral("ZQ_AUTOR_OPIS")),
              QStringLiteral("|/|"));
    takeColumnFrom(owner(), m_other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    const QString unknown = QStringLiteral("a nie wiadomo, kto je napisał, więc sięga tylko tam, dokąd ma prawo każda rola używająca programu, "
                                           "a rola „%1” nie ma do niej prawa SELECT")
                                .arg(m_other);
    EXPECT_TRUE(ownersGeneration().contains(unknown));

    // Every choice the owner's own, in one step, as its program's list offers them.
    QJsonArray choices;
    // Each entry carries the row's id and its state as read. The takeover compares that state, so
    // only what was actually read can be taken.
    for (const QVariantList &row :
         owner().select(QStringLiteral("SELECT ID, STAN FROM %1 WHERE WYBOR = 1").arg(server::schema::kWrittenTextList)).rows)
        choices.append(QJsonObject{{QStringLiteral("id"), row.value(0).toString()}, {QStringLiteral("stan"), row.value(1).toString()}});
    ASSERT_FALSE(choices.isEmpty());
    // The answer is the number taken over, and it has to equal the number offered. The check that
    // follows makes sure that no choice is left in the list.
    EXPECT_EQ(owner().call(QStringLiteral("ZQ_PrzejmijTeksty"), {QString::fromUtf8(QJsonDocument(choices).toJson())}).value(0, 0).toInt(),
              choices.size());
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE WYBOR = 1").arg(server::schema::kWrittenTextList)).toInt(), 0);
    // The choices are the owner's now, but the two formulas still have no known writer, so
    // generation has to be refused for the same reason as before.
    EXPECT_TRUE(ownersGeneration().contains(unknown));
    // Whether the call fails is not judged here, as there may be no procedure to run. What matters
    // is the check of the staging table after it.
    try {
        owner().call(server::posting::postingProcedureName(m_schema), {m_document, 1, m_source, m_schema, m_transaction, 81600, 12, 81514, 81527, 0});
    } catch (const SqlError &) {
        // none was generated
    }
    // The value could arrive as part of a description or as a number in an amount, so both are
    // searched. The fixture's own amounts are far below that bound.
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE POSITION(? IN TRESC_POZ_DOK) > 0 OR KWOTA_MA >= 44051401359"),
                             {QLatin1String(kPesel)})
                  .toInt(),
              0);
}

// The value false comes first and means that the installation upgrades directly; true puts step
// 1060 in between.
INSTANTIATE_TEST_SUITE_P(Upgrades, PreviousVersionsResultTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return info.param ? "AfterTheLastVersionsUpgrade" : "UpgradedByThisVersion";
});

// What the owner writes for the tests of values another role routes, beside
// the employee: a header variable @h_pesel whose formula reads that employee's
// PESEL, a description type whose formula reads PESEL (no definition picks
// it), and two procedures: one that writes its argument where every role
// reads, one that writes PESEL there itself.
class RoutedValueTest : public PeselTest {
protected:
    void SetUp() override
    {
        PeselTest::SetUp();
        // The base may have skipped, in which case there is no employee row and no reason to add
        // the rest.
        if (IsSkipped())
            return;
        // Everything here is written before a second role exists, so the owner is the recorded
        // writer of the variable, of the description type and of both procedures.
        run(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL, ROZMIAR, LOKALIZACJA, MET_POB_WAR, FORMULA_SQL) "
                           "VALUES (?, '@h_pesel', 'tekst', 20, 'NAG', 'SQL', ?)"),
            {sourceId(), QString::fromLatin1(kReads)});
        add(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) VALUES (?, 'Kadry', ?, '') RETURNING ID_TYPU_OPISU"),
            {typeId(), QString::fromLatin1(kReads)});
        // The first procedure is harmless in itself and only passes on what it is given. The
        // second takes a key alone and reads the employees on its own, so nothing in the call
        // shows it.
        for (const char *text : {"CREATE PROCEDURE PR_TEST_ZAPISZ (@id INTEGER, @tekst VARCHAR(50)) AS\n"
                                 "INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2) VALUES (77, 'TEST', CAST(@id AS TEXT), @tekst);",
                                 "CREATE PROCEDURE PR_TEST_PESEL (@id INTEGER) AS\n"
                                 "INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2) "
                                 "VALUES (77, 'TEST', CAST(@id AS TEXT), (SELECT MIN(PESEL) FROM PRACOWNIK));"})
            db().call(QStringLiteral("ZQ_ProceduraUtworz"), {QString::fromLatin1(text), QVariant()});
    }

public:
    using OwnersProgramTest::owner;
    // An action of the receivable's posting, of a kind the current role adds, that calls a procedure.
    void callAction(const QString &call)
    {
        // The code 'B' is used here with an empty value and a call that holds its arguments
        // already, without <parametr>. Kind and action are both written by whichever role db() has
        // at that moment, so calling this before or after the switch decides whose text it is.
        const qint64 kind = add(QStringLiteral("INSERT INTO QJD_RODZAJ_WART_DOD_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, FUNKCJA_PD, FUNKCJA_ZD, TYP_FZD, "
                                               "RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, TYP_DEKRETU) VALUES (?, 'Wywołanie', 'B', '', ?, 'F', 1, 1, 'NAG|POZ|') "
                                               "RETURNING ID_RODZAJU_WART"),
                                {typeId(), call});
        run(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, WARTOSC, NR) VALUES (?, ?, 0, '', 1)"),
            {receivableDefinition(), kind});
    }

protected:
    // The owner's run of the document into staging (not taken back): the refusal's text, empty when it posted.
    QString ownersRun()
    {
        // Mode 0 keeps what it stages, unlike ownerPosts(), so the staging tables can be searched
        // afterwards. The error is answered as text, so that a test can go on to those checks.
        try {
            owner().call(server::posting::postingProcedureName(m_schema), {m_document, 1, m_source, m_schema, m_transaction, 81600, 12, 81514, 81527, 0});
        } catch (const SqlError &e) {
            return e.text();
        }
        return {};
    }
    // Where PESEL stands in what the run staged or a procedure wrote.
    int peselStaged()
    {
        // Adds up three places: the posting texts, the header's description and the messages that
        // the test procedures write. The value is bound three times because each search has its
        // own placeholder.
        return owner()
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM QJ_POZ_DOK WHERE POSITION(? IN TRESC_POZ_DOK) > 0) "
                                   "+ (SELECT COUNT(*) FROM QJ_NAG_DOK WHERE POSITION(? IN OPIS) > 0) "
                                   "+ (SELECT COUNT(*) FROM KOMUNIKAT WHERE POSITION(? IN TEKST2) > 0)"),
                    {QLatin1String(kPesel), QLatin1String(kPesel), QLatin1String(kPesel)})
            .toInt();
    }
};

// How another role routes the owner's PESEL into rows it reads: by a
// formula naming the owner's variable, by picking the owner's type, by a call
// handing the owner's variable on, by calling the owner's procedure.
struct RoutedValue {
    // route runs when db() already belongs to the other role. atGeneration says which of the two
    // steps has to refuse, and the test expects generation to pass when it is false.
    const char *name;
    std::function<void(RoutedValueTest &)> route; // as the other role
    bool atGeneration; // the generation sees it; else the called procedure's run alone
    const char *refusal; // %1 the other role
};

class RoutedValuesTest : public RoutedValueTest, public ::testing::WithParamInterface<RoutedValue> {};

// In the first three cases the generated text itself reads the employees through the owner's
// variable or type, so generation can tell. In the last it contains only a call, and the reading
// stands in the called procedure; the refusal then quotes that procedure, its statement and the
// role whose text made the call.
const RoutedValue kRoutedValues[] = {
    {"a description formula naming the owner's variable",
     [](RoutedValueTest &t) {
         t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = '@h_pesel', CZY_OPIS_SQL = 1 WHERE ID_DEFINICJI = ?"), {t.vatDefinition()});
     },
     true, "tabelę „pracownik”, a procedura zawiera tekst albo wybór roli „%1”, która nie ma do niej prawa SELECT"},
    {"a definition picking the owner's description type",
     [](RoutedValueTest &t) {
         t.run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_OPISU = (SELECT ID_TYPU_OPISU FROM QJD_TYP_OPISU WHERE NAZWA = 'Kadry'), "
                              "CZY_OPIS_SQL = 0, CZY_OPIS_WLASNY = 0 WHERE ID_DEFINICJI = ?"),
               {t.salesDefinition()});
     },
     true, "tabelę „pracownik”, a procedura zawiera tekst albo wybór roli „%1”, która nie ma do niej prawa SELECT"},
    {"a call handing the owner's variable to a procedure", [](RoutedValueTest &t) { t.callAction(QStringLiteral("PR_TEST_ZAPISZ(@id_nag_dok, @h_pesel)")); },
     true, "tabelę „pracownik”, a procedura zawiera tekst albo wybór roli „%1”, która nie ma do niej prawa SELECT"},
    {"a call of the owner's procedure that reads PESEL", [](RoutedValueTest &t) { t.callAction(QStringLiteral("PR_TEST_PESEL(@id_nag_dok)")); }, false,
     "Procedura PR_TEST_PESEL nie została uruchomiona, bo jej polecenie w linii 2 („INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, "
     "TEKST2) VALUES (77, 'TEST', CAST(@id AS TEXT), (SELECT MIN(PESEL) FROM PRACOWNIK))”) czyta tabelę „pracownik”, a wywołała ją procedura "
     "zawierająca tekst albo wybór roli „%1”, która nie ma do niej prawa SELECT."},
};

// Once an administrator takes PESEL from the other role, the owner's
// generation refuses the procedure (or the run refuses the procedure it
// calls), naming that role, and nothing of PESEL is staged or written.
TEST_P(RoutedValuesTest, IsHeldToTheRightsOfTheRoleThatRoutesIt)
{
    const RoutedValue &c = GetParam();
    const QString other = useSecondUserBesideOwner();
    c.route(*this);
    // The right is taken before the first generation, so nothing generated earlier can be
    // involved.
    takeColumnFrom(owner(), other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    const QString refusal = QString::fromUtf8(c.refusal).arg(other);
    if (c.atGeneration) {
        try {
            ownerGenerates();
            ADD_FAILURE() << "generated";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.text().contains(refusal)) << e.text().toStdString();
        }
    } else {
        // Generation must succeed here; an exception would fail the test. Only the run reaches the
        // procedure that is called, and only there is it refused.
        ownerGenerates();
        const QString told = ownersRun();
        EXPECT_TRUE(told.contains(refusal)) << told.toStdString();
    }
    // Checked on both branches: after a refused generation nothing should have run, and after a
    // refused run nothing should be left of it.
    EXPECT_EQ(peselStaged(), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, RoutedValuesTest, ::testing::ValuesIn(kRoutedValues),
                         [](const ::testing::TestParamInfo<RoutedValue> &info) { return "case" + std::to_string(info.index); });

// A schema no other role touched, and the owner's own that uses its own
// @h_pesel (in a condition and a description) and picks its own type
// reading PESEL, post once an
// administrator takes PESEL from another role; the owner's own text stages
// the owner's PESEL.
TEST_F(RoutedValueTest, TheOwnersOwnSchemaAndAnUntouchedOnePostWhileAnotherRoleLacksPesel)
{
    // The cases run one after the other on the same schema, so the untouched one has to stand
    // first.
    const struct {
        const char *name;
        std::function<void(RoutedValueTest &)> own; // as the owner
        int pesel;                                  // lines of the owner's text staging it
    } cases[] = {
        {"untouched", [](RoutedValueTest &) {}, 0},
        {"the owner's own variable, condition and type",
         [](RoutedValueTest &t) {
             // The receivable only tests the variable: the condition holds, since the value is not
             // 'x', and its text stays as it was. It is therefore not among the three postings
             // counted.
             t.owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_WARUNEK_WLASNY = 1, "
                                           "WARUNEK_WLASNY = 'COALESCE(@h_pesel, '''') <> ''x''' WHERE ID_DEFINICJI = ?"),
                            {t.receivableDefinition()});
             // The VAT definition still makes two postings, 222-23 and 222-8, both with the value
             // as their text. The sales definition adds one merged posting, which gives 3.
             t.owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = 'COALESCE(@h_pesel, '''')', CZY_OPIS_SQL = 1 WHERE ID_DEFINICJI = ?"),
                            {t.vatDefinition()});
             t.owner().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET ID_TYPU_OPISU = (SELECT ID_TYPU_OPISU FROM QJD_TYP_OPISU "
                                           "WHERE NAZWA = 'Kadry'), CZY_OPIS_SQL = 0, CZY_OPIS_WLASNY = 0 WHERE ID_DEFINICJI = ?"),
                            {t.salesDefinition()});
         },
         3},
    };
    const QString other = useSecondUserBesideOwner();
    // The role that loses the column has written nothing here. If the owner's own texts were held
    // to it, both cases would be refused.
    takeColumnFrom(owner(), other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.own(*this);
        ownerGenerates();
        EXPECT_EQ(ownersRun(), QString());
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE TRESC_POZ_DOK = ?"), {QLatin1String(kPesel)}).toInt(), c.pesel);
        // Clears the staged document, so the next case can post the same one again.
        owner().exec(QStringLiteral("DELETE FROM QJ_NAG_DOK"));
    }
}

// Another role's call text calling a procedure of the server, which runs with
// the rights of whoever runs it and which no check reads: the owner's
// generation refuses the procedure whatever that role may read; the text
// that generation would have made, written into the procedure's row past
// it, is refused by the owner's run; the server's procedure is never called.
TEST_F(RoutedValueTest, AProcedureHoldingAnotherRolesTextCallsNoProcedureOfTheServer)
{
    const QString other = useSecondUserBesideOwner();
    // Called after the switch, so kind and action are the other role's. The text calls a procedure
    // of the program itself, one that would store a new procedure under the name looked for at the
    // end.
    callAction(QStringLiteral("ZQ_ProceduraZapisz('CREATE PROCEDURE PR_TEST_PODRZUCONA AS SELECT 1 AS X', NULL)"));
    // The reason names no table and no missing right, unlike the other refusals. The right to
    // PESEL is accordingly left in place in this test.
    const QString refusal = QStringLiteral("wywołuje procedurę serwera ZQ_ProceduraZapisz, której nic nie ogranicza do praw innych ról, a "
                                           "procedura zawiera tekst albo wybór roli „%1”")
                                .arg(other);
    try {
        ownerGenerates();
        ADD_FAILURE() << "generated";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(refusal)) << e.text().toStdString();
    }
    QStringList lines;
    // Asked with 1, the generator answers the text it would make, even though storing it is
    // refused. The statement has to contain the call, or the second half of the test would have
    // nothing to run.
    for (const QVariantList &row : db().select(QStringLiteral("call pr_qj_GenProcGenDekr(%1, 1)").arg(m_schema)).rows)
        lines << row.value(0).toString();
    ASSERT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("CALL ZQ_ProceduraZapisz")));
    // The text goes straight into the table of procedures, so the generator's check has no part in
    // it. The run has to notice the call for itself.
    run(QStringLiteral("INSERT INTO ZQ_PROCEDURA (NAZWA, ID_SCHEMATU, TEKST, ZMIENIONO) VALUES (?, ?, ?, '')"),
        {server::posting::postingProcedureName(m_schema), m_schema, lines.join(QLatin1Char('\n'))});
    const QString told = ownersRun();
    EXPECT_TRUE(told.contains(refusal)) << told.toStdString();
    // Had the server's procedure been called, the new name would be in the table. The refusal
    // therefore came before the call and not after it.
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM ZQ_PROCEDURA WHERE NAZWA = 'PR_TEST_PODRZUCONA'")).toInt(), 0);
}

// A call chain is held as one. The owner's procedure hands its @h_pesel to a
// procedure of the program, R1, by a call text the owner wrote; every writer
// is the owner, and the owner's posting calls R1, which logs "kontrola".
// Another role then rewrites R1 to log what it is handed (every user may
// write the procedures' table): the owner's run of the procedure generated
// before, and the owner's generation, are refused, naming that role, and
// nothing of PESEL is logged.
TEST_F(RoutedValueTest, AProcedureAnotherRoleRewroteHoldsItsCallersToThatRole)
{
    db().call(QStringLiteral("ZQ_ProceduraUtworz"), {QStringLiteral("CREATE PROCEDURE R1 (@a VARCHAR(20)) AS\n"
                                                                    "INSERT INTO QJ_LOG_IMPORTU (KOMUNIKAT, ID_FIRMY) VALUES ('kontrola', 1);"),
                                                     QVariant()});
    // Made while db() is still the owner's, so the owner is the writer of the call. The other role
    // comes in only through the text of R1.
    callAction(QStringLiteral("R1(@h_pesel)"));
    const QString other = useSecondUserBesideOwner();
    takeColumnFrom(owner(), other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    const auto logged = [this](const QString &text) {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_LOG_IMPORTU WHERE POSITION(? IN KOMUNIKAT) > 0"), {text}).toInt();
    };
    ownerGenerates();
    // The counterpart: with every text the owner's, the posting runs and R1 logs its message once,
    // although the other role has already lost the column.
    EXPECT_EQ(ownersRun(), QString());
    EXPECT_EQ(logged(QStringLiteral("kontrola")), 1);

    // Now sent by the other role through the program's procedure for storing texts. Name and
    // parameter stay the same, so the owner's generated procedure calls the new text without being
    // changed itself.
    db().call(QStringLiteral("ZQ_ProceduraZapisz"), {QStringLiteral("CREATE PROCEDURE R1 (@a VARCHAR(20)) AS\n"
                                                                    "INSERT INTO QJ_LOG_IMPORTU (KOMUNIKAT, ID_FIRMY) VALUES ('leak: ' || @a, 1);"),
                                                     QVariant()});
    const QString refusal = QStringLiteral("tabelę „pracownik”, a procedura przekazuje wartości procedurze zawierającej tekst albo wybór roli „%1”, "
                                           "która nie ma do niej prawa SELECT")
                                .arg(other);
    const QString told = ownersRun();
    // Two things have to be said: that values are passed on to a procedure with the role's text,
    // and which field that is, here the text of procedure R1.
    EXPECT_TRUE(told.contains(refusal) && told.contains(QStringLiteral("Rola „%1” napisała albo wybrała pole „Tekst procedury” (procedura „R1”)").arg(other)))
        << told.toStdString();
    try {
        ownerGenerates();
        ADD_FAILURE() << "generated";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(refusal)) << e.text().toStdString();
    }
    // The first run passed the value to R1 as well, but that version logged only a fixed word, so
    // any hit here would come from the rewritten one.
    EXPECT_EQ(logged(QLatin1String(kPesel)), 0);
    EXPECT_EQ(peselStaged(), 0);
}

// The owner's way out of an upgrade. A database the previous version made
// and this one upgraded knows no writer of any text or choice; the owner's
// schema describes its VAT postings by its own @h_pesel, which reads PESEL.
// Once an administrator takes PESEL from another user of the program, the
// owner's untouched schema is refused, the refusal naming a text as its
// window shows it and what to do, and the program lists those texts. The
// other role's text written since is that role's. The owner takes as its
// own, in one step, what it read: not while one of them has changed since
// (then nothing is taken), nor may the other role take any. The schema is
// then refused for the other role's text alone, named as its window shows
// it, which stays listed as that role's until the owner takes it too; then
// the schema generates and posts.
TEST_F(RoutedValueTest, TheOwnerTakesTheTextsItReadAsItsOwnInOneStep)
{
    // Written as the owner, so the schema holds no text of anyone else. Later refusals can only
    // come from the writers being unknown.
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = 'COALESCE(@h_pesel, '''')', CZY_OPIS_SQL = 1 WHERE ID_DEFINICJI = ?"), {vatDefinition()});
    // As the previous version left its database, upgraded by this one: its step 1010 ran in a start of its own, the choices' writers not known.
    run(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 1070"));
    // The value does not change, but PostgreSQL still writes a new version of the row, apart from
    // the records of the other steps. This stands for step 1010 having run in a start of its own.
    run(QStringLiteral("UPDATE ZQ_WERSJA_SCHEMATU SET OPIS = OPIS WHERE WERSJA = 1010"));
    for (const server::schema::StoredText &text : server::schema::storedTexts())
        if (text.choice) {
            // As in the other tests, the trigger has to be off while writer columns are changed
            // directly. NULL marks a choice whose writer was never recorded.
            run(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER ZQ_AUTOR_%1").arg(text.table));
            run(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(text.table, text.writerColumn()));
            run(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER ZQ_AUTOR_%1").arg(text.table));
        }
    // Carries out the removed step again on the prepared rows. It must run before the switch,
    // since db() has to be the owner for it.
    server::install(db());
    const QString other = useSecondUserBesideOwner();
    takeColumnFrom(owner(), other, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));
    const auto generation = [this] {
        try {
            ownerGenerates();
        } catch (const SqlError &e) {
            return e.text();
        }
        return QString();
    };
    const QString refused = generation();
    // The message has three parts for the user: the reason, the field with its place in the words
    // of the window, and where to read and take over such texts.
    EXPECT_TRUE(refused.contains(QStringLiteral("a nie wiadomo, kto je napisał")) && refused.contains(QStringLiteral("Nie wiadomo, kto napisał pole "
                                                                                                                     "„Formuła SQL” (Definicje zmiennych, "
                                                                                                                     "zmienna „@h_pesel”) źródła danych "
                                                                                                                     "„Sprzedaż”."))
                && refused.contains(QStringLiteral("przeczytać w oknie „Autorzy tekstów schematów” (Schematy księgowania → Autorzy tekstów) i przejąć "
                                                   "jako własny")))
        << refused.toStdString();
    // Lists what a writer has, an empty name standing for unknown. Next to the id it keeps the
    // state at the moment of reading, which is what a later takeover is measured against.
    const auto listed = [this](const QString &writer) {
        QJsonArray rows;
        for (const QVariantList &row : owner().select(QStringLiteral("SELECT ID, STAN FROM %1 WHERE AUTOR = ?").arg(server::schema::kWrittenTextList),
                                                      {writer})
                                           .rows)
            rows.append(QJsonObject{{QStringLiteral("id"), row.value(0).toString()}, {QStringLiteral("stan"), row.value(1).toString()}});
        return rows;
    };
    const auto takeOver = [](platform::sql::Database &as, const QJsonArray &rows) {
        return as.call(QStringLiteral("ZQ_PrzejmijTeksty"), {QString::fromUtf8(QJsonDocument(rows).toJson())}).value(0, 0).toInt();
    };
    // This list is deliberately kept while the rows change. It is sent twice below and has to be
    // refused both times.
    const QJsonArray unknown = listed(QStringLiteral(""));
    EXPECT_GT(unknown.size(), 20);

    // The other role's description of the receivable, written since, reading PESEL (its switch decides the description type's pick too).
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = ?, CZY_OPIS_SQL = 1 WHERE ID_DEFINICJI = ?"),
        {QString::fromLatin1(kReads), receivableDefinition()});
    // One statement gives two entries: the description itself and the choice of the description
    // type, because the switch decides for both whether they count.
    EXPECT_EQ(listed(other).size(), 2);
    // Sent over db(), so by the other role. It may not declare texts of unknown origin to be its
    // own.
    EXPECT_THROW(takeOver(db(), unknown), SqlError);
    // Also written by the other role. The account was on the list read before, so the owner's list
    // no longer matches the row.
    run(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET KONTO_MA = '701' WHERE ID_DEFINICJI = ?"), {salesDefinition()});
    try {
        takeOver(owner(), unknown);
        ADD_FAILURE() << "a changed text taken";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Pole „Konto Ct” (typ dokumentu „FV Faktura sprzedaży”, definicja dekretu POZ (Dt —, Ct 701)) "
                                                     "zmieniło się")))
            << e.text().toStdString();
    }
    // Three entries have left the unknown ones: the receivable's description and type choice, and
    // the sales account. If the refused takeover had kept part of its work, fewer would remain.
    EXPECT_EQ(listed(QStringLiteral("")).size(), unknown.size() - 3);

    // Read again after the changes, so every state is current and the takeover goes through as a
    // whole.
    const QJsonArray read = listed(QStringLiteral(""));
    EXPECT_EQ(takeOver(owner(), read), read.size());
    EXPECT_EQ(listed(QStringLiteral("")).size(), 0);
    // The unknown writers are gone, and yet generation is still refused, now naming the other role
    // and the receivable's description. Taking over the unknown texts did not include that role's.
    const QString ofOther = generation();
    EXPECT_TRUE(ofOther.contains(QStringLiteral("Rola „%1” napisała albo wybrała pole „Opis pozycji” (typ dokumentu „FV Faktura sprzedaży”, definicja "
                                                "dekretu NAG (Dt 201-x, Ct —)) schematu „Sprzedaż” źródła danych „Sprzedaż”.")
                                     .arg(other)))
        << ofOther.toStdString();
    // Two from the description and one from the sales account. They keep their writer until the
    // owner takes them as well.
    EXPECT_EQ(listed(other).size(), 3);

    EXPECT_EQ(takeOver(owner(), listed(other)), 3);
    EXPECT_EQ(generation(), QString());
    // Posting works again although the texts still read PESEL and the other role still lacks the
    // column: all of them are the owner's now, and the owner may read it.
    EXPECT_EQ(ownersRun(), QString());
}
