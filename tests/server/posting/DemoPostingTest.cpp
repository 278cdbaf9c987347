/*
 * Takes the sample firm's schema through checking and posting. The fixture finds the schema and
 * its source by source kind; one test runs the schema check and looks for the expected document
 * types, the other posts the source's buffered documents one by one. The posted documents share
 * one transaction id, and the later queries use it to pick out just what this test produced.
 */
#include "support/Fixtures.h"

#include "server/posting/SchemaCompiler.h"
#include "server/posting/SourceKinds.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Decimal.h"

using platform::text::Decimal;
using testsupport::DbTest;

// The demonstration firm's trade-product schema: made from the meta layer like
// any example schema, generated, and its buffered documents posted.
class DemoPostingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        const auto row = db().select(QStringLiteral("SELECT S.ID_SCHEMATU, S.ID_QJ_ZRDANYCH, S.STATUS FROM QJS_SCHEMAT_KSIEGOWANIA S "
                                                    "JOIN QJ_ZRDANYCH Z ON Z.ID_QJ_ZRDANYCH = S.ID_QJ_ZRDANYCH WHERE Z.ID_TYPU_QJ_ZRDANYCH = ?"),
                                     {int(server::posting::KindNW)});
        // Exactly one schema may match, or the ids below would be ambiguous. A fatal failure in
        // SetUp also keeps the test body from running with ids of 0.
        ASSERT_EQ(row.size(), 1);
        m_schema = row.value(0, 0).toLongLong();
        m_source = row.value(0, 1).toLongLong();
        m_status = row.value(0, 2).toInt();
    }

    qint64 m_schema = 0, m_source = 0;
    // Starts at a value other than the expected 0, so a status that was never read cannot pass for
    // a good one.
    int m_status = -1;
};

TEST_F(DemoPostingTest, TheSchemaIsGeneratedAndChecksClean)
{
    EXPECT_EQ(m_status, 0);
    // The check leaves its findings in KOMUNIKAT under the user number passed here, so the 9 has
    // to match the one in the query below.
    db().call(QStringLiteral("pr_qjs_SprSchemaKsieg"), {m_schema, 9});
    const auto findings = db().select(QStringLiteral("SELECT TEKST6, TEKST1, TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 9 "
                                                     "AND KONTEKST = 'LUSOR_SCHEMAT' AND TEKST6 <> 'Informacja'"));
    for (const auto &row : findings.rows)
        ADD_FAILURE() << row[0].toString().toStdString() << " " << row[1].toString().toStdString() << ": " << row[2].toString().toStdString();
    // Sales, purchases and their corrections, warehouse receipts and issues, cash and bank documents have definitions.
    const auto types = db().select(QStringLiteral("SELECT DISTINCT RTRIM(D.TYP_DOKUMENTU) FROM QJS_DEFINICJA_DEKRETU F "
                                                  "JOIN QJS_TYP_DOK Q ON Q.ID_QJS_TYP_DOK = F.ID_QJS_TYP_DOK "
                                                  "JOIN QJD_TYP_DOK D ON D.ID_TYPU_DOK = Q.ID_TYPU_DOK WHERE F.ID_SCHEMATU = ?"),
                                   {m_schema});
    // The query trims the type codes, because trailing blanks would make the exact comparison in
    // contains fail.
    QStringList signatures;
    for (const auto &row : types.rows)
        signatures << row[0].toString();
    // Types beyond these are allowed; a missing one is reported together with the list that was
    // found.
    for (const char *expected : {"FV", "FVk", "FZ", "FZk", "PA", "PZ", "WZ", "KP", "KW", "BP", "BW"})
        EXPECT_TRUE(signatures.contains(QString::fromLatin1(expected))) << expected << " in " << signatures.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DemoPostingTest, EveryBufferedDocumentPostsBalanced)
{
    const auto documents = db().select(QStringLiteral("SELECT ID_DOKUMENTU, NUMER_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                      "ORDER BY ID_DOKUMENTU"),
                                       {m_source});
    // Guards the loop below, which would pass without posting anything if the buffer were empty.
    ASSERT_GT(documents.size(), 50);
    const qint64 transaction = db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                                     "VALUES ('Import', 0, 1, ?) RETURNING ID_TRANSAKCJI"),
                                                      {m_source});
    const QString procedure = server::posting::postingProcedureName(m_schema);
    for (const auto &row : documents.rows) {
        try {
            // Each document has its own try block, so one that fails is reported by its number and
            // the others are still posted. The count of headers after the loop then falls short as
            // well.
            db().call(procedure, {row[0], 1, m_source, m_schema, transaction, 0, 1, 0, 0, 0});
        } catch (const platform::sql::SqlError &e) {
            ADD_FAILURE() << row[1].toString().toStdString() << ": " << e.text().toStdString();
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt(), documents.size());
    // The left join keeps headers that have no lines. They arrive with a line count of 0 and fail
    // the first check below, whereas an inner join would drop them unseen.
    const auto sums = db().select(QStringLiteral("SELECT N.NR_DOK_ORG, SUM(P.KWOTA_WN), SUM(P.KWOTA_MA), COUNT(P.ID_POZ_DOK) FROM QJ_NAG_DOK N "
                                                 "LEFT JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ? "
                                                 "GROUP BY N.ID_NAG_DOK, N.NR_DOK_ORG"),
                                  {transaction});
    for (const auto &row : sums.rows) {
        EXPECT_GT(row[3].toInt(), 0) << row[0].toString().toStdString();
        // Debit and credit are compared as decimal text with two places, which avoids the rounding
        // noise of floating-point sums.
        EXPECT_EQ(Decimal::fromVariant(row[1]).toString(2), Decimal::fromVariant(row[2]).toString(2)) << row[0].toString().toStdString();
    }
    // Contractors' and warehouses' analytic accounts are resolved.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                         "WHERE N.ID_TRANSAKCJI = ? AND N.KOD_TYPU_DOK IN ('FS', 'FZ') AND (P.KONTO_WN LIKE '%x' OR P.KONTO_MA LIKE '%x')"),
                          {transaction})
                  .toInt(),
              0);
    // The check before this one, for accounts still ending in x, would also pass if there were no
    // lines to look at. This one and the next demand that rows for the warehouse account and for
    // VAT really exist.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                         "WHERE N.ID_TRANSAKCJI = ? AND (P.KONTO_WN = '330-1' OR P.KONTO_MA = '330-1')"),
                          {transaction})
                  .toInt(),
              0);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_VAT V JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?"),
                          {transaction})
                  .toInt(),
              0);
}
