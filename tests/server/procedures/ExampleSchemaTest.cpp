/*
 * Runs the procedures that prepare and create an example posting schema for a source made afresh
 * in SetUp, and reads their answers, rows and messages back. The checks answer "1" or "0" as text;
 * the creating call returns the new schema's id and hands over to a filler function that the test
 * registers. That filler is kept outside the fixture, so TearDown has to clear it. The last test
 * runs the filling of analytic accounts twice and then its update, to show that what the user
 * typed stays.
 */
#include "support/Fixtures.h"

#include "server/procedures/ExampleSchema.h"

#include "platform/sql/Database.h"

using testsupport::DbTest;

// A new trade-product source of the demonstration firm, with its type tree.
class ExampleSchemaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                         "CZY_WSPOLNA_BAZA) VALUES (1, 1, 'Nowy', 0, 0) RETURNING ID_QJ_ZRDANYCH"));
        db().select(QStringLiteral("call pr_qj_IniTypyDok(%1, 1, 1, 1)").arg(m_source));
    }
    void TearDown() override
    {
        // The filler outlives the test that set it, and its lambda refers to that test's local
        // variables and fixture. Left in place, it would be called later with dangling references.
        server::setExampleSchemaFiller({});
        DbTest::TearDown();
    }
    // The first cell of the answer as text. The call is sent as a complete statement with its
    // arguments written in, not through db().call.
    QString call(const QString &sql) { return db().select(sql).value(0, 0).toString(); }
    int count(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toInt(); }

    qint64 m_source = 0;
};

TEST_F(ExampleSchemaTest, TheChecksTellWhatTheExampleSchemaWouldMeet)
{
    // "1" here means that no analytic row of the source has an account, "0" that at least one has.
    // Creating the rows is not enough, as they start without accounts; giving a single row '330-1'
    // turns the answer.
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT_KONT(%1)").arg(m_source)), QStringLiteral("1"));
    db().select(QStringLiteral("call KB_LusorIniRodzajowAnalityk(%1, 1, 1)").arg(m_source));
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT_KONT(%1)").arg(m_source)), QStringLiteral("1")) << "no account assigned yet";
    db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = '330-1' WHERE ID_ANALITYKI = (SELECT MIN(ID_ANALITYKI) FROM QJS_ANALITYKA "
                             "WHERE ID_QJ_ZRDANYCH = ?)"),
              {m_source});
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT_KONT(%1)").arg(m_source)), QStringLiteral("0"));

    // For this check "1" means that the journals the schema needs are there: with BAN gone the
    // answer becomes "0".
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT(%1,1)").arg(m_source)), QStringLiteral("1"));
    // The journal's document types refer to it by ID_PACZKA, so they go before the journal itself.
    db().exec(QStringLiteral("DELETE FROM PACZKA_TYPDOK WHERE ID_PACZKA IN (SELECT ID_PACZKA FROM PACZKA WHERE KOD_PACZKI = 'BAN')"));
    db().exec(QStringLiteral("DELETE FROM PACZKA WHERE KOD_PACZKI = 'BAN'"));
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT(%1,1)").arg(m_source)), QStringLiteral("0"));
}

TEST_F(ExampleSchemaTest, CreatingTheSchemaAddsWhatIsMissingAndTellsTheUserOnly)
{
    // BAN is removed so that creating the schema has a journal to add and to report.
    db().exec(QStringLiteral("DELETE FROM PACZKA_TYPDOK WHERE ID_PACZKA IN (SELECT ID_PACZKA FROM PACZKA WHERE KOD_PACZKI = 'BAN')"));
    db().exec(QStringLiteral("DELETE FROM PACZKA WHERE KOD_PACZKI = 'BAN'"));
    // One old message for the user who makes the call and one for another user: the first has to
    // go, the second has to stay.
    db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST2) VALUES (1, 'HX_ZAKL_SCH', 'stary')"));
    db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST2) VALUES (2, 'HX_ZAKL_SCH', 'innego')"));
    int filled = 0;
    // Stands in for the real filler, so the test sees when it is called and with which source and
    // user, but no schema content is filled in.
    server::setExampleSchemaFiller([&](platform::sql::Database &, const server::ExampleSchema &example) {
        ++filled;
        EXPECT_EQ(example.source, m_source);
        EXPECT_EQ(example.user, 1);
    });

    const qint64 schema = call(QStringLiteral("call HX_ZALOZ_ZRD_SCHEMAT(%1,1,1,1)").arg(m_source)).toLongLong();
    // One creating call runs the filler exactly once.
    EXPECT_EQ(filled, 1);
    // The check that gives "0" without BAN gives "1" again, so the journal was really added and
    // not only reported.
    EXPECT_EQ(call(QStringLiteral("call HX_SPR_ZRD_SCHEMAT(%1,1)").arg(m_source)), QStringLiteral("1"));
    const auto row = db().select(QStringLiteral("SELECT NAZWA_SCHEMATU, ID_LATA_OBROT, ID_FIRMY, STATUS, DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                "WHERE ID_SCHEMATU = ?"),
                                 {schema});
    EXPECT_EQ(row.value(0, 0).toString(), QStringLiteral("Schemat przykładowy"));
    EXPECT_EQ(row.value(0, 1).toInt(), 1);
    EXPECT_EQ(row.value(0, 2).toInt(), 1);
    EXPECT_EQ(row.value(0, 3).toInt(), 2) << "no procedure yet";
    EXPECT_EQ(row.value(0, 4).toInt(), 1) << "the source had no default schema";
    // The schema gets as many type rows as the source has document types. The number is read from
    // the source, so it may change with the type tree.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ?"), {schema}),
              count(QStringLiteral("SELECT COUNT(*) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}));

    const auto messages = db().select(QStringLiteral("SELECT TEKST2, TEKST6 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 "
                                                     "AND KONTEKST = 'HX_ZAKL_SCH' ORDER BY ID_KOMUNIKATU"));
    // Exactly the added journal and then the schema: the old 'stary' message would have made it
    // three.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.value(0, 0).toString(), QStringLiteral("Dodano dziennik BAN - Bank."));
    EXPECT_EQ(messages.value(1, 0).toString(), QStringLiteral("Utworzono schemat księgowania \"Schemat przykładowy\"."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 2")), 1);

    // A second example schema of the year gets a name of its own and is no default.
    const qint64 second = call(QStringLiteral("call HX_ZALOZ_ZRD_SCHEMAT(%1,1,0,1)").arg(m_source)).toLongLong();
    const auto again = db().select(QStringLiteral("SELECT NAZWA_SCHEMATU, DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                   {second});
    // The name is taken by the first schema, so the second gets the suffix 2. The default mark
    // stays with the first.
    EXPECT_EQ(again.value(0, 0).toString(), QStringLiteral("Schemat przykładowy 2"));
    EXPECT_EQ(again.value(0, 1).toInt(), 0);
    // This counts user 1's warnings in whatever context, so another warning raised on the way
    // would fail it too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = 1 AND TEKST6 = 'Ostrzeżenie'")), 1)
        << "assigned accounts are kept with a warning";
}

TEST_F(ExampleSchemaTest, AnalyticKindsAndFixedAccountsFollowTheFirmsDictionaries)
{
    db().select(QStringLiteral("call KB_LusorIniRodzajowAnalityk(%1, 1, 1)").arg(m_source));
    const QString kinds = QStringLiteral("SELECT COUNT(*) FROM QJD_RODZAJ_ANALITYKI WHERE ID_QJ_ZRDANYCH = ?");
    const QString fixed = QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = 1");
    // Nine kinds is the number for a source of kind 1; the payroll source at the end gets none.
    EXPECT_EQ(count(kinds, {m_source}), 9);
    // The number of accounts depends on the firm's dictionaries, so it is kept as a baseline for
    // the comparisons below and not written as a constant.
    const int accounts = count(fixed, {m_source});
    EXPECT_GT(accounts, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA A JOIN QJD_RODZAJ_ANALITYKI R ON R.ID_RODZAJU_ANALITYKI = "
                                   "A.ID_RODZAJU_ANALITYKI WHERE A.ID_QJ_ZRDANYCH = ? AND R.KOD = 'MAG' AND A.KONTO = ''"),
                    {m_source}),
              2) << "one row per warehouse, its account for the user to assign";

    // Running it again adds nothing; an account typed by the user stays.
    db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = '130-9' WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
    db().select(QStringLiteral("call KB_LusorIniRodzajowAnalityk(%1, 1, 1)").arg(m_source));
    EXPECT_EQ(count(kinds, {m_source}), 9);
    EXPECT_EQ(count(fixed, {m_source}), accounts);
    // All rows were set to '130-9' before the second run, so an account that was overwritten, or a
    // row added with another one, would be counted here.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ? AND KONTO <> '130-9'"), {m_source}), 0);

    // The update brings in a cash desk the firm added since.
    db().exec(QStringLiteral("INSERT INTO KASY_FIRMY (ID_FIRMY, NAZWA) VALUES (1, 'Kasa 2')"));
    db().select(QStringLiteral("call KB_LusorAktualizujQJS_ANALITYKA(%1, 1)").arg(m_source));
    // One new cash desk gives exactly one new row; rows of the desks known before are not made
    // twice.
    EXPECT_EQ(count(fixed, {m_source}), accounts + 1);
    // The new row is found by its OPIS, which takes the name of the cash desk.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ? AND OPIS = 'Kasa 2'"), {m_source}), 1);

    // Kinds that deliver postings need none.
    const qint64 payroll = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, "
                                                                 "CZY_ZADEKRETOWANE) VALUES (3, 1, 'Płace 2', 1) RETURNING ID_QJ_ZRDANYCH"));
    db().select(QStringLiteral("call KB_LusorIniRodzajowAnalityk(%1, 3, 1)").arg(payroll));
    // The payroll source is of kind 3 and marked CZY_ZADEKRETOWANE, so the call succeeds and
    // simply adds nothing.
    EXPECT_EQ(count(kinds, {payroll}), 0);
}
