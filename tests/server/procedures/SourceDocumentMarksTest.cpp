/*
 * Marks and unmarks documents through two stored procedures and reads the ZAZNACZENIE table to see
 * what was kept. One loop takes four browsers through the same cycle of mark, repeat, refusal and
 * unmark, and leaves the table empty for the final checks.
 */
#include "support/Fixtures.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

// The marks of the source-document browsers: each browser's documents under
// its element description, stored once, refused for documents that do not exist.
class SourceDocumentMarksTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    // The answer is the state after the call, not whether something changed: 1 when the document
    // is marked, 0 when it is not. That is why a repeated call gives the same number as the first.
    int call(const char *procedure, int browser, qint64 element)
    {
        return db().call(QString::fromLatin1(procedure), {kUser, browser, element}).value(0, 0).toInt();
    }
    static constexpr int kUser = 7;
};

TEST_F(SourceDocumentMarksTest, EachBrowserMarksItsOwnDocuments)
{
    const struct {
        int browser;
        const char *description;
        const char *table;
        const char *key;
    } cases[] = {{201, "DH", "DOKUMENT_HANDLOWY", "ID_DOKUMENTU_HANDLOWEGO"},
                 {202, "DM", "DOKUMENT_MAGAZYNOWY", "ID_DOK_MAGAZYNOWEGO"},
                 {203, "DF", "DOKUMENT_FINANSOWY", "ID_DOKUMENTU_FINANSOWEGO"},
                 {204, "RKWB", "RAPORT_KAS_BANK", "ID_RAP"}};
    for (const auto &c : cases) {
        // On an empty table MIN is NULL and becomes 0, which the assertion below reports with the
        // table's name.
        const qint64 document =
            db().scalar(QStringLiteral("SELECT MIN(%1) FROM %2").arg(QLatin1String(c.key), QLatin1String(c.table))).toLongLong();
        ASSERT_GT(document, 0) << c.table;
        EXPECT_EQ(call("VQ_TlvZaznacz", c.browser, document), 1);
        EXPECT_EQ(call("VQ_TlvZaznacz", c.browser, document), 1) << "a repeated mark is tolerated";
        const auto rows = db().select(QStringLiteral("SELECT OPIS_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                                      {kUser, c.browser});
        // Two marks were made, so a single row proves that the repeat was not stored again.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.value(0, 0).toString(), QString::fromLatin1(c.description));

        // One above the highest key cannot belong to a document.
        const qint64 missing = db().scalar(QStringLiteral("SELECT MAX(%1) + 1 FROM %2").arg(QLatin1String(c.key), QLatin1String(c.table))).toLongLong();
        EXPECT_EQ(call("VQ_TlvZaznacz", c.browser, missing), 0) << "no mark for a document that does not exist";
        EXPECT_EQ(call("VQ_TlvOdznacz", c.browser, document), 0);
        EXPECT_EQ(call("VQ_TlvOdznacz", c.browser, document), 0) << "a missing mark is tolerated";
    }
    // Counted without a filter, so a row left by a refused mark would show here too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE")).toInt(), 0);
    // A browser outside the four is an error, while a missing document only answers 0. Leaving out
    // the element is an error as well.
    EXPECT_THROW(call("VQ_TlvZaznacz", 1001, 1), platform::sql::SqlError);
    EXPECT_THROW(db().call(QStringLiteral("VQ_TlvZaznacz"), {kUser, 201}), platform::sql::SqlError);
}
