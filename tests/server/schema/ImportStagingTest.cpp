#include "support/Fixtures.h"

#include "platform/sql/Database.h"

using platform::sql::SqlError;
using testsupport::DbTest;

// A batch with one staged row in every table that hangs on it.
class ImportStagingTest : public DbTest {
protected:
    qint64 insert(const QString &sql, const QVariantList &values = {}) { return db().insertReturningId(sql, values); }

    qint64 stageBatch(const QString &name)
    {
        const qint64 batch = insert(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                   "VALUES (?, 77500, 100, 1, 1, 0) RETURNING ID_TRANSAKCJI"),
                                    {name});
        const qint64 document = insert(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, NR_DOK_ORG) VALUES (?, 'FV/1') "
                                                      "RETURNING ID_NAG_DOK"),
                                       {batch});
        const qint64 line = insert(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KWOTA_WN) VALUES (?, '201-1', '10.00') "
                                                  "RETURNING ID_POZ_DOK"),
                                   {document});
        db().exec(QStringLiteral("INSERT INTO QJ_VAT (ID_NAG_DOK, KW_NETTO) VALUES (?, '8.13')"), {document});
        db().exec(QStringLiteral("INSERT INTO QJ_MPK_DANE (ID_NAG_DOK, ID_POZ_DOK, STRONA, KWOTA) VALUES (?, ?, 'WN', '10.00')"),
                  {document, line});
        db().exec(QStringLiteral("INSERT INTO QJ_BT_DANE (ID_POZ_DOK, TYP, KWOTA) VALUES (?, 'w', '10.00')"), {line});
        db().exec(QStringLiteral("INSERT INTO QJ_ROZLICZENIE (ID_TRANSAKCJI, KWOTA) VALUES (?, '5.00')"), {batch});
        const qint64 contractor = insert(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA) "
                                                        "VALUES (?, 7, 'Alfa') RETURNING ID_KONTRAHENTA"),
                                         {batch});
        db().exec(QStringLiteral("INSERT INTO QJ_KONTAKT (ID_KONTRAHENTA, NAZWISKO) VALUES (?, 'Nowak')"), {contractor});
        db().exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_KONTRAHENTA (ID_KONTRAHENTA, NUMER_RACHUNKU, ID_BANKU) VALUES (?, '123', 4)"),
                  {contractor});
        db().exec(QStringLiteral("INSERT INTO QJ_BANKI (ID_TRANSAKCJI, ID_BANKU, NAZWA) VALUES (?, 4, 'Bank')"), {batch});
        const qint64 office = insert(QStringLiteral("INSERT INTO QJ_URZEDY (ID_TRANSAKCJI, ID_URZEDU, NAZWA) VALUES (?, 9, 'US') "
                                                    "RETURNING ID_QJ_URZEDU"),
                                     {batch});
        db().exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_URZEDU (ID_URZEDU, ID_TRANSAKCJI, NUMER_RACHUNKU) VALUES (?, ?, '999')"),
                  {office, batch});
        const qint64 employee = insert(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, KOD_PRACOWNIKA, NAZWISKO) "
                                                      "VALUES (?, 3, 'Kowal') RETURNING ID_PRACOWNIKA"),
                                       {batch});
        db().exec(QStringLiteral("INSERT INTO QJ_URZEDY_PRAC (ID_PRAC, ID_URZEDU, TYP_URZEDU) VALUES (?, 9, 'US')"), {employee});
        db().exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_PRACOWNIKA (ID_PRACOWNIKA, NUMER_RACHUNKU) VALUES (?, '555')"), {employee});
        db().exec(QStringLiteral("INSERT INTO QJ_ADRESY_PRACOWNIKA (ID_PRACOWNIKA, MIEJSCOWOSC) VALUES (?, 'Radom')"), {employee});
        db().exec(QStringLiteral("INSERT INTO QJ_KRAJE (SYM_KRAJU, ID_TRANSAKCJI, NAZWA) VALUES ('PL', ?, 'Polska')"), {batch});
        db().exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, NRINWENT, NAZWA) VALUES (?, 'ST/1', 'Samochód')"), {batch});
        return batch;
    }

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
