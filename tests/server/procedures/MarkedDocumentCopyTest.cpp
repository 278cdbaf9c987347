/*
 * Marks documents as rows of ZAZNACZENIE, runs pr_qj_TransferDokTelvoa and compares the batch it
 * returns with the documents marked. The procedure needs a source of kind 9 in the firm, so the
 * test first calls it without one and expects an error. The documents are chosen by query from the
 * demonstration firm, and the same marks then serve two calls, one with posted documents and one
 * without.
 */
#include "support/Fixtures.h"

#include "platform/sql/SqlError.h"

// The copy of the accounting product's own marked documents into the buffer
// of the firm's TW source: trade documents (140), financial documents (39)
// and the members of marked cash reports (141), only the user's own marks.
class MarkedDocumentCopyTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    // Marks one element for one user. The browser number tells which table the id belongs to, so
    // the same id may be marked under several numbers.
    void mark(int user, int browser, const QVariant &id)
    {
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) VALUES (?, ?, ?)"), {user, browser, id});
    }
    // "kind:original id" of the batch's documents.
    QStringList copied(qint64 batch)
    {
        QStringList rows;
        for (const auto &row : db().select(QStringLiteral("SELECT RODZAJ_DOKUMENTU, ID_DOKUMENTU_ORYG FROM IMP_NAG_DOK WHERE ID_TRANSAKCJI = ? "
                                                          "ORDER BY RODZAJ_DOKUMENTU, ID_DOKUMENTU_ORYG"),
                                           {batch})
                                   .rows)
            rows << row[0].toString() + QLatin1Char(':') + row[1].toString();
        return rows;
    }
};

TEST_F(MarkedDocumentCopyTest, OwnPickersMarksBecomeOneBatchOfTheTwSource)
{
    // Must stay ahead of the insert below, which creates the source whose absence is tested here.
    EXPECT_THROW(db().call(QStringLiteral("pr_qj_TransferDokTelvoa"), {1, 1, 0, 0}), platform::sql::SqlError) << "no TW source yet";
    const qint64 source = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                                "CZY_WSPOLNA_BAZA) VALUES (9, 1, 'Własne', 0, 1) RETURNING ID_QJ_ZRDANYCH"),
                                                 {});
    const auto trade = db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO, DOK_ZAKSIEGOWANY FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1 "
                                                  "ORDER BY DOK_ZAKSIEGOWANY, ID_DOKUMENTU_HANDLOWEGO"));
    // The rows are sorted by DOK_ZAKSIEGOWANY, so the first is an unposted document if there is
    // one.
    const QVariant unpostedTrade = trade.value(0, 0);
    const QVariant postedTrade = scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU_HANDLOWEGO) FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1 "
                                                       "AND DOK_ZAKSIEGOWANY = 1"));
    ASSERT_FALSE(postedTrade.isNull());
    // A payment outside any cash report. There may be none, so the id can be null and is tested
    // before each use.
    const QVariant financial = scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU_FINANSOWEGO) FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY = 1 "
                                                     "AND ID_RAP IS NULL"));
    const QVariant report = scalar(QStringLiteral("SELECT MIN(ID_RAP) FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY = 1 AND ID_RAP IS NOT NULL"));
    ASSERT_FALSE(report.isNull());
    // Written in the form copied() returns, "F:" and the id. The report itself is not expected in
    // the batch, only its members.
    const QStringList members = [&] {
        QStringList ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_DOKUMENTU_FINANSOWEGO FROM DOKUMENT_FINANSOWY WHERE ID_RAP = ? "
                                                          "ORDER BY ID_DOKUMENTU_FINANSOWEGO"),
                                           {report})
                                   .rows)
            ids << QStringLiteral("F:") + row[0].toString();
        return ids;
    }();
    ASSERT_FALSE(members.isEmpty());
    mark(1, 140, unpostedTrade);
    mark(1, 140, postedTrade);
    mark(1, 141, report);
    // Another user's mark, which must not bring its document into user 1's batch.
    mark(2, 140, scalar(QStringLiteral("SELECT MAX(ID_DOKUMENTU_HANDLOWEGO) FROM DOKUMENT_HANDLOWY")));
    if (!financial.isNull())
        mark(1, 39, financial);

    const qint64 all = db().call(QStringLiteral("pr_qj_TransferDokTelvoa"), {1, 1, 0, 0}).value(0, 0).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {all}).toLongLong(), source);
    QStringList expected = members;
    if (!financial.isNull())
        expected << QStringLiteral("F:") + financial.toString();
    expected << QStringLiteral("H:") + unpostedTrade.toString() << QStringLiteral("H:") + postedTrade.toString();
    // Both lists are sorted as text: the query sorts ids as numbers, where 9 comes before 10,
    // while as text "F:10" comes before "F:9".
    expected.sort();
    QStringList seen = copied(all);
    seen.sort();
    // Comparing whole lists also shows that no document was copied twice and none was added.
    EXPECT_EQ(seen, expected);

    // The last argument is now 1, which leaves posted documents out. The unposted one is copied
    // again into a new batch, so an earlier copy does not hold it back.
    const qint64 unposted = db().call(QStringLiteral("pr_qj_TransferDokTelvoa"), {1, 1, 0, 1}).value(0, 0).toLongLong();
    EXPECT_FALSE(copied(unposted).contains(QStringLiteral("H:") + postedTrade.toString())) << "skip-posted leaves the posted one";
    EXPECT_TRUE(copied(unposted).contains(QStringLiteral("H:") + unpostedTrade.toString()));
}
