#include "server/ImportRows.h"
#include "support/Fixtures.h"

#include "platform/sql/Database.h"
#include "platform/text/NumberKey.h"

using platform::sql::SqlError;
using testsupport::DbTest;

// Batches with one staged row in every table that hangs on them.
class ImportStagingTest : public DbTest {
protected:
    qint64 stageBatch(const QString &name) { return testsupport::stageBatch(db(), name); }

    // Rows of every staging table, in one text, to compare before and after.
    QString counts()
    {
        QStringList parts;
        for (const char *table :
             {"TRANSAKCJA", "QJ_NAG_DOK", "QJ_POZ_DOK", "QJ_VAT", "QJ_MPK_DANE", "QJ_BT_DANE", "QJ_ROZLICZENIE", "QJ_KONTRAHENT",
              "QJ_KONTAKT", "QJ_RACHUNEK_KONTRAHENTA", "QJ_BANKI", "QJ_URZEDY", "QJ_RACHUNEK_URZEDU", "QJ_PRACOWNIK",
              "QJ_URZEDY_PRAC", "QJ_RACHUNEK_PRACOWNIKA", "QJ_ADRESY_PRACOWNIKA", "QJ_KRAJE", "QJ_MAJATEK", "QJ_WALUTY"})
            parts << QStringLiteral("%1=%2").arg(QLatin1String(table),
                                                 db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toString());
        return parts.join(QLatin1Char(' '));
    }
};

TEST_F(ImportStagingTest, DeletingABatchTakesEveryStagedRowOfItAndNothingElse)
{
    db().exec(QStringLiteral("INSERT INTO QJ_WALUTY (SYM_WALUTY, NAZWA, MNOZNIK_WALUT) VALUES ('EUR', 'Euro', 1)"));
    const qint64 kept = stageBatch(QStringLiteral("zostaje"));
    const QString oneBatch = counts();
    const qint64 deleted = stageBatch(QStringLiteral("usuwana"));
    ASSERT_NE(counts(), oneBatch);

    // As the batch browser deletes it: the TRANSAKCJA row alone.
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {deleted});
    EXPECT_EQ(counts(), oneBatch);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {kept}).toInt(), 1);

    // A staged document deleted on its own takes its lines, VAT rows and splits along.
    db().exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {kept});
    for (const char *table : {"QJ_POZ_DOK", "QJ_VAT", "QJ_MPK_DANE", "QJ_BT_DANE"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT")).toInt(), 1);
}

TEST_F(ImportStagingTest, StagedRowsNeedTheirBatchAndKeyedRowsStayUnique)
{
    const qint64 batch = stageBatch(QStringLiteral("pierwsza"));
    const qint64 second = stageBatch(QStringLiteral("druga"));
    // A row of a batch that does not exist is refused.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI) VALUES (?)"), {second + 100}), SqlError);
    // A country is kept once per batch, a currency once for all batches.
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO QJ_KRAJE (SYM_KRAJU, ID_TRANSAKCJI) VALUES ('PL', ?)"), {batch}), SqlError);
    db().exec(QStringLiteral("INSERT INTO QJ_WALUTY (SYM_WALUTY) VALUES ('USD')"));
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO QJ_WALUTY (SYM_WALUTY) VALUES ('USD')")), SqlError);
    // A VAT row written without its period carries -1, "not set".
    const qint64 document = db().scalar(QStringLiteral("SELECT MIN(ID_NAG_DOK) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {batch}).toLongLong();
    db().exec(QStringLiteral("INSERT INTO QJ_VAT (ID_NAG_DOK, KW_NETTO) VALUES (?, '1.00')"), {document});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MIN(DATA_OKRESU) FROM QJ_VAT")).toInt(), -1);
}

TEST_F(ImportStagingTest, AServerBatchGetsItsIdFromItsOwnInsert)
{
    const auto first = db().select(QStringLiteral("CALL KB_LusorDodajTransakcje(3, 1, 'Dekretacja ''styczeń''', 77500, 360001)"));
    const auto second = db().select(QStringLiteral("CALL KB_LusorDodajTransakcje(3, 1, '%1', 77501, 1)").arg(QString(60, QLatin1Char('x'))));
    ASSERT_EQ(first.size(), 1);
    const qint64 id = first.value(0, 0).toLongLong();
    EXPECT_EQ(second.value(0, 0).toLongLong(), id + 1);
    const auto row = db().select(QStringLiteral("SELECT NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH FROM TRANSAKCJA "
                                                "WHERE ID_TRANSAKCJI = ?"),
                                 {id});
    EXPECT_EQ(row.value(0, 0).toString(), QStringLiteral("Dekretacja 'styczeń'"));
    EXPECT_EQ(row.value(0, 1).toInt(), 77500);
    EXPECT_EQ(row.value(0, 2).toInt(), 360001);
    EXPECT_EQ(row.value(0, 3).toInt(), 0);
    EXPECT_EQ(row.value(0, 4).toInt(), 1);
    EXPECT_EQ(row.value(0, 5).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWA FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {id + 1}).toString().size(), 50);
}

// The key the list of a transaction's documents sorts numbers by is the same
// on both engines: the number in capitals, each run of digits as a number of
// twenty digits, so that the documents come in the order of their numbers.
TEST_F(ImportStagingTest, DocumentNumbersAreKeyedAsNumbersAlikeOnBothEngines)
{
    const QString zeros(20, QLatin1Char('0'));
    const auto padded = [&](const char *number) { return zeros.left(20 - int(qstrlen(number))) + QString::fromLatin1(number); };
    const struct {
        QVariant text;
        QString key;
    } cases[] = {
        {QStringLiteral("FV/2"), QStringLiteral("FV/") + padded("2")},
        {QStringLiteral("fv/10/2013"), QStringLiteral("FV/") + padded("10") + QStringLiteral("/") + padded("2013")},
        {QStringLiteral("007"), padded("7")},
        {QStringLiteral("FS 000"), QStringLiteral("FS ") + padded("")},
        {QStringLiteral("Bez numeru"), QStringLiteral("BEZ NUMERU")},
        {QStringLiteral(""), QString()},
        {QVariant(), QString()},
        {QStringLiteral("123456789012345678901234"), QStringLiteral("123456789012345678901234")},
        {QStringLiteral("łódź-5"), QStringLiteral("ŁÓDŹ-") + padded("5")},
    };
    // The program's function, and the key as the list and its index compute it.
    const QString number = QStringLiteral("CAST(? AS VARCHAR(30))");
    for (const QString &sql : {QStringLiteral("ZQ_NUMER_KLUCZ(%1)").arg(number), platform::text::numberKeySql(number, db().isPostgres())})
        for (const auto &c : cases) {
            const QVariant key = db().scalar(QStringLiteral("SELECT ") + sql, {c.text});
            EXPECT_FALSE(key.isNull()) << sql.toStdString() << ": " << c.text.toString().toStdString();
            EXPECT_EQ(key.toString(), c.key) << sql.toStdString() << ": " << c.text.toString().toStdString();
            EXPECT_EQ(platform::text::numberKey(c.text.toString()), c.key) << c.text.toString().toStdString();
        }
}
