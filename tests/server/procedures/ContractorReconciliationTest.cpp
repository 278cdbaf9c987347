#include "support/Fixtures.h"

#include "platform/sql/Database.h"

using platform::sql::SqlError;

// Ledger contractors of the demonstration firm and of another one, and a
// transaction whose staged contractors meet each of them.
class ContractorMatchTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1")).toLongLong();
        m_transaction = db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                              "VALUES ('Import', 81600, 1, ?) RETURNING ID_TRANSAKCJI"),
                                               {m_source});
    }
    qint64 ledger(int firm, int code, const QString &name, const QString &nip, const QString &town = QStringLiteral("Warszawa"))
    {
        QString key = nip;
        key.remove(QLatin1Char('-'));
        return db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC, "
                                                     "ULICA_LOKAL, KOD_POCZTOWY) VALUES (?, ?, ?, ?, ?, ?, 'Polna 1', '00-001') "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {firm, code, name, nip, key, town});
    }
    qint64 staged(int code, const QString &name, const QString &nip, const QString &town = QStringLiteral("Warszawa"))
    {
        QString key = nip;
        key.remove(QLatin1Char('-'));
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC, "
                                                     "ULICA_LOKAL, KOD_POCZTOWY) VALUES (?, ?, ?, ?, ?, ?, 'Polna 1', '00-001') "
                                                     "RETURNING ID_KONTRAHENTA"),
                                      {m_transaction, code, name, nip, key, town});
    }
    qint64 m_source = 0;
    qint64 m_transaction = 0;
};

// Each staged contractor gets its status and proposed ledger contractor.
TEST_F(ContractorMatchTest, StatusesOfTheStagedContractors)
{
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
    const QList<Case> cases{
        {staged(1, QStringLiteral("alfa "), QStringLiteral("1111111111")), 2, alfa},
        {staged(2, QStringLiteral("Alfa sp. z o.o."), QStringLiteral("111-111-11-11")), 3, alfa},
        {staged(3, QStringLiteral("Beta"), QStringLiteral("2222222222")), 5, betaA},
        {staged(4, QStringLiteral("GAMMA"), QString(), QStringLiteral("kraków")), 4, gamma},
        {staged(5, QStringLiteral("Obca"), QStringLiteral("3333333333")), 1, 0},
        {staged(6, QStringLiteral("Nowy"), QString()), 1, 0},
        {staged(7, QStringLiteral("Alfa stara nazwa"), QStringLiteral("1111111111")), 8, betaB},
    };
    db().exec(QStringLiteral("INSERT INTO QJ_MAP_KH (ID_QJ_ZRDANYCH, KOD_KH, ID_KHTELVO, STATUS) VALUES (?, 7, ?, 8)"), {m_source, betaB});
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_UZG_KH WHERE ID_TRANSAKCJI = ?"), {m_transaction}).toInt(), cases.size())
        << "a second run replaces the first";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.staged);
        const auto row = db().select(QStringLiteral("SELECT STATUS, ID_TLV FROM QJ_UZG_KH WHERE ID_NOX = ?"), {c.staged});
        EXPECT_EQ(row.value(0, 0).toInt(), c.status);
        EXPECT_EQ(row.value(0, 1).toLongLong(), c.ledger);
    }
    EXPECT_THROW(db().call(QStringLiteral("QJ_UZG"), {999999, 1, m_source}), SqlError);
}
