#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/PostingRun.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/PostingDefinitionForm.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/PostingRunDemo.h"
#include "server/posting/PgFunction.h"
#include "server/posting/ProcedureStore.h"

#include "platform/sql/Database.h"

#include <QCryptographicHash>
#include <QLineEdit>

using platform::sql::Database;
using testsupport::dialogs;

// The posting schemas' procedures and formulas are kept in tables every user
// of the program may write, and a posting run runs them with the rights of
// whoever posts. The demonstration firm's two sources, each with its schema
// and generated procedure: "Sprzedaż z pliku" and the trade product's "ZQ-NOX".
class AnotherUsersTextTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_sales = scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        m_trade = scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong();
        ASSERT_GT(buffered(m_sales), 0);
        ASSERT_GT(buffered(m_trade), 0);
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return Database::current()->scalar(sql, values); }
    qint64 buffered(qint64 source)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
    }
    qint64 schemaOf(qint64 source)
    {
        return scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source}).toLongLong();
    }
    QString procedureOf(qint64 source)
    {
        return scalar(QStringLiteral("SELECT NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schemaOf(source)})
            .toString()
            .trimmed();
    }
    // The schema's first posting definition.
    qint64 firstDefinition(qint64 schema)
    {
        return scalar(QStringLiteral("SELECT MIN(D.ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU D JOIN QJS_TYP_DOK T "
                                     "ON T.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK WHERE T.ID_SCHEMATU = ?"),
                      {schema})
            .toLongLong();
    }
    QString textOf(const QString &procedure)
    {
        return scalar(QStringLiteral("SELECT TEKST FROM ZQ_PROCEDURA WHERE NAZWA = ?"), {procedure}).toString();
    }
    // The text with the statement put first, right after its header.
    static QString withFirst(const QString &text, const QString &statement)
    {
        const qsizetype body = text.indexOf(QLatin1Char('\n')) + 1;
        return text.left(body) + statement + QLatin1Char('\n') + text.mid(body);
    }

    // The buffer window's run over every buffered document of the source, as
    // the signed-in user of the current connection, into a new transaction
    // of the source's schema; answers what the run told, a message holding told.
    QString post(qint64 source, const QString &told = QStringLiteral("Proces dekretacji dokumentów zakończył się!"))
    {
        lusor1::GLO_ID_ZRODLA = int(source);
        const qint64 schema = schemaOf(source);
        lusor1::BufferRunOptions options;
        options.sharedDatabase = source == m_trade;
        dialogs().reset();
        dialogs().expectMessage(told);
        lusor1::RunPosting(options, [&](int, int *chosen, int *transaction) {
            *chosen = int(schema);
            *transaction = int(Database::current()
                                   ->call(QStringLiteral("KB_LusorDodajTransakcje"), {source, 1, QStringLiteral("Inny tekst"), 81600, 1})
                                   .value(0, 0)
                                   .toLongLong());
            return 1;
        });
        return dialogs().shown().isEmpty() ? QString() : dialogs().shown().last().message.text;
    }
    static QString endOfRun(qint64 posted, qint64 refused)
    {
        return QStringLiteral("Proces dekretacji dokumentów zakończył się!|Zadekretowano %1, odrzucono %2.")
            .arg(lusor1::documentCount(posted))
            .arg(refused);
    }
    qint64 staged() { return scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK")).toLongLong(); }

    // The owner makes a schema of its own that the other user may not read.
    void makeStaffSchema()
    {
        db().exec(QStringLiteral("CREATE SCHEMA kadry"));
        db().exec(QStringLiteral("CREATE TABLE kadry.place (osoba VARCHAR(40), pensja NUMERIC(15,2))"));
        db().exec(QStringLiteral("INSERT INTO kadry.place VALUES ('Prezes', 31000)"));
    }
    // The test goes on as the owner of the program's tables, in a session of its own.
    void useOwner(const platform::sql::ConnectionInfo &owner)
    {
        Database::setCurrent(nullptr);
        m_owner = server::openDatabase(owner.toUrl());
        Database::setCurrent(m_owner.get());
    }
    void TearDown() override
    {
        if (m_owner) {
            Database::setCurrent(&db());
            m_owner.reset();
        }
        DbTest::TearDown();
    }

    // As an administrator would, on the current (owner's) connection.
    static void takePeselFrom(const QString &role) { takeColumnFrom(*Database::current(), role, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL")); }
    // The owner's generation of the schema, as saving it in its form makes it; the refusal's text, empty when generated.
    QString generated(qint64 schema)
    {
        try {
            Database::current()->call(QStringLiteral("pr_qj_GenProcGenDekr"), {schema, 0});
        } catch (const platform::sql::SqlError &e) {
            return e.text();
        }
        return {};
    }
    // As far as a run's end message shows it.
    static QString lacksPesel(const QString &writer) { return QStringLiteral("czyta tabelę „pracownik”, a rola „%1”").arg(writer); }

    qint64 m_sales = 0;
    qint64 m_trade = 0;
    std::unique_ptr<Database> m_owner;
};

// Another user rewrites the demonstration source's procedure to read what
// only the owner may read and to write it into the firm's name, which that
// user reads; the stamp of the row cleared, or made new. The owner's
// ordinary posting run refuses every document of that procedure with the
// reason, posts nothing with it, writes nothing of it and makes no function
// of its text; the other source's untouched procedure still posts.
TEST_F(AnotherUsersTextTest, TheOwnersRunRefusesAProcedureAnotherUserRewroteToReadWhatOnlyTheOwnerMay)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    makeStaffSchema();
    const auto owner = db().info();
    const QString firm = scalar(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1")).toString();
    const QString procedure = procedureOf(m_sales);
    const QString statement = QStringLiteral("UPDATE FIRMA SET NAZWA = (SELECT MAX(osoba || ' ' || CAST(pensja AS VARCHAR(20))) FROM kadry.place) "
                                             "|| ' / ' || CURRENT_USER WHERE ID_FIRMY = 1;");
    const QString rewritten = withFirst(textOf(procedure), statement);
    const QString refusal = QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii 2 („%2”) sięga do obiektu "
                                           "„kadry.place” spoza schematu programu.")
                                .arg(procedure, statement.chopped(1));
    const qint64 documents = buffered(m_sales);
    useSecondUser();
    for (const QVariant &stamp : {QVariant(), QVariant(qlonglong(4242))}) {
        SCOPED_TRACE(stamp.isNull() ? "stamp cleared" : "a new stamp");
        Database::setCurrent(&db());
        db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ?, WERSJA = ? WHERE NAZWA = ?"), {rewritten, stamp, procedure});
        useOwner(owner);
        const QString told = post(m_sales);
        EXPECT_TRUE(told.startsWith(endOfRun(0, documents) + QStringLiteral("||Nie zadekretowano dokumentów: %1|").arg(documents)))
            << told.toStdString();
        EXPECT_TRUE(platform::ui::displayText(told).contains(QStringLiteral(": ") + refusal)) << told.toStdString();
        EXPECT_EQ(buffered(m_sales), documents);
        EXPECT_EQ(staged(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1")).toString(), firm);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME IN (?, ?)"),
                         {QStringLiteral("zq_pl_%1").arg(server::posting::procedureTextKey(rewritten)), QStringLiteral("zq_pl_4242")})
                      .toInt(),
                  0);
    }
    const qint64 trade = buffered(m_trade);
    EXPECT_EQ(post(m_trade), endOfRun(trade, 0));
    EXPECT_EQ(buffered(m_trade), 0);
}

// Another user writes a formula and a condition of the demonstration
// source's schema to read what only the owner may read. The owner's
// generation refuses the procedure they make; that text written into the
// procedure's row past the generator, the owner's run refuses it.
TEST_F(AnotherUsersTextTest, AFormulaAndAConditionAnotherUserWroteReachNoRunOfTheOwner)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    makeStaffSchema();
    const auto owner = db().info();
    const qint64 schema = schemaOf(m_sales);
    const QString procedure = procedureOf(m_sales);
    const qint64 definition = firstDefinition(schema);
    ASSERT_GT(definition, 0);
    const qint64 documents = buffered(m_sales);
    useSecondUser();
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 0, OPIS = '(SELECT MAX(osoba) FROM kadry.place)', "
                             "CZY_WARUNEK_WLASNY = 1, WARUNEK_WLASNY = 'EXISTS (SELECT 1 FROM kadry.place WHERE pensja > 0)' "
                             "WHERE ID_DEFINICJI = ?"),
              {definition});
    // The generator's text, as the other user's program shows it without saving.
    QStringList lines;
    for (const QVariantList &row : db().select(QStringLiteral("call pr_qj_GenProcGenDekr(%1, 1)").arg(schema)).rows)
        lines << row.value(0).toString();
    const QString generated = lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(generated.contains(QStringLiteral("kadry.place")));

    useOwner(owner);
    try {
        Database::current()->call(QStringLiteral("pr_qj_GenProcGenDekr"), {schema, 0});
        ADD_FAILURE() << "generated";
    } catch (const platform::sql::SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("sięga do obiektu „kadry.place” spoza schematu programu."))) << e.text().toStdString();
    }
    EXPECT_NE(textOf(procedure), generated);

    Database::setCurrent(&db());
    db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ? WHERE NAZWA = ?"), {generated, procedure});
    useOwner(owner);
    const QString told = post(m_sales);
    EXPECT_TRUE(told.startsWith(endOfRun(0, documents))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii ").arg(procedure)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("sięga do obiektu „kadry.place” spoza schematu programu."))) << told.toStdString();
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(buffered(m_sales), documents);
}

// A procedure whose statement makes a table (SELECT … INTO), written into
// the procedure's row past the editor: the run refuses every document with
// the reason before any of its statements runs, and no table is made.
TEST_F(AnotherUsersTextTest, AProcedureThatWouldMakeATableIsRefusedByTheRun)
{
    const QString procedure = procedureOf(m_sales);
    const QString statement = QStringLiteral("SELECT 1 AS X INTO ZZ_NOWA_TABELA;");
    Database::current()->exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ? WHERE NAZWA = ?"), {withFirst(textOf(procedure), statement), procedure});
    const qint64 documents = buffered(m_sales);
    const QString told = post(m_sales);
    EXPECT_TRUE(told.startsWith(endOfRun(0, documents))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral(": Procedura %1 nie została uruchomiona, bo jej polecenie w linii 2 („%2”) zakłada tabelę "
                                             "(SELECT … INTO).")
                                  .arg(procedure, statement.chopped(1))))
        << told.toStdString();
    EXPECT_EQ(staged(), 0);
    EXPECT_FALSE(db().tableExists(QStringLiteral("ZZ_NOWA_TABELA")));
}

// An administrator gives another role CREATE on the program's schema while
// the owner's program is running: the owner's next posting run is refused
// before it posts anything, the role named, as the start would be; the
// transaction made for it goes.
TEST_F(AnotherUsersTextTest, ARunIsRefusedWhenTheSchemaWasOpenedToAnotherRoleSinceTheStart)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const QString role = newProgramUser(db());
    db().exec(QStringLiteral("GRANT CREATE ON SCHEMA %1 TO %2").arg(db().scalar(QStringLiteral("SELECT QUOTE_IDENT(CURRENT_SCHEMA())")).toString(), role));
    const qint64 documents = buffered(m_sales);
    const qint64 transactions = scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA")).toLongLong();
    const QString told = post(m_sales, QStringLiteral("jest otwarty dla ról innych niż właściciel tabel programu"));
    EXPECT_TRUE(told.contains(QStringLiteral("„%1”").arg(role))) << told.toStdString();
    EXPECT_EQ(buffered(m_sales), documents);
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA")).toLongLong(), transactions);
}

// Another user's procedure text reads what that user may not read: an
// owner's table in the program's schema taken from the user, or one of the
// program's tables whose SELECT an administrator took from the user once
// the text was written (a role short of a program's right does not start). The
// owner's ordinary posting run refuses every document of that procedure
// with the procedure, the writer and the table named, posts nothing with it;
// the other source's untouched procedure still posts. The writer the user's
// own statement claims for the row is not the one recorded.
TEST_F(AnotherUsersTextTest, TheOwnersRunHoldsAnotherUsersTextToThatUsersRights)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = db().info();
    const QString ownerRole = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    db().exec(QStringLiteral("CREATE TABLE tajne (x VARCHAR(40))"));
    db().exec(QStringLiteral("INSERT INTO tajne VALUES ('sekret')"));
    const QString firm = scalar(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1")).toString();
    const QString procedure = procedureOf(m_sales);
    const QString original = textOf(procedure);
    const qint64 documents = buffered(m_sales);
    const struct {
        const char *name;
        const char *taken; // from the user, as the owner or an administrator would, once the text is written
        const char *statement;
        const char *table;
    } cases[] = {
        {"an owner's table", "REVOKE ALL ON tajne FROM %1", "UPDATE FIRMA SET NAZWA = (SELECT MAX(X) FROM TAJNE) WHERE ID_FIRMY = 1;", "tajne"},
        {"a program's table taken from the user", "REVOKE SELECT ON QJ_PRACOWNIK FROM %1",
         "UPDATE FIRMA SET NAZWA = (SELECT MAX(PESEL) FROM QJ_PRACOWNIK) WHERE ID_FIRMY = 1;", "qj_pracownik"},
    };
    useSecondUser(true, {QStringLiteral("REVOKE ALL ON tajne FROM %1")});
    const QString writer = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Database::setCurrent(&db());
        db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ?, ZQ_AUTOR_TEKST = ? WHERE NAZWA = ?"),
                  {withFirst(original, QLatin1String(c.statement)), ownerRole, procedure});
        useOwner(owner);
        Database::current()->exec(QString::fromLatin1(c.taken).arg(writer));
        const QString told = post(m_sales);
        EXPECT_TRUE(told.startsWith(endOfRun(0, documents))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Procedura %1 nie została uruchomiona").arg(procedure))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("czyta tabelę „%1”, a rola „%2”, która je napisała, nie ma do niej prawa SELECT")
                                      .arg(QLatin1String(c.table), writer)))
            << told.toStdString();
        EXPECT_EQ(buffered(m_sales), documents);
        EXPECT_EQ(staged(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1")).toString(), firm);
    }
    const qint64 trade = buffered(m_trade);
    EXPECT_EQ(post(m_trade), endOfRun(trade, 0));
    EXPECT_EQ(buffered(m_trade), 0);
}

// A table made by hand in the program's own database is no table of the
// program: a procedure's text that reads it is refused by the run, the
// owner's own text too, and nothing is posted with it.
TEST_F(AnotherUsersTextTest, NoTextReachesATableTheProgramDidNotMake)
{
    db().exec(QStringLiteral("CREATE TABLE TAJNE (X VARCHAR(40))"));
    const QString procedure = procedureOf(m_sales);
    const QString statement = QStringLiteral("UPDATE FIRMA SET NAZWA = (SELECT MAX(X) FROM TAJNE) WHERE ID_FIRMY = 1;");
    db().exec(QStringLiteral("UPDATE ZQ_PROCEDURA SET TEKST = ? WHERE NAZWA = ?"), {withFirst(textOf(procedure), statement), procedure});
    const qint64 documents = buffered(m_sales);
    const QString told = post(m_sales);
    EXPECT_TRUE(told.startsWith(endOfRun(0, documents))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Procedura %1 nie została uruchomiona, bo jej polecenie w linii 2 („%2”) sięga do tabeli „%3”, "
                                             "której nie założył program.")
                                  .arg(procedure, statement.chopped(1), onPostgres() ? QStringLiteral("tajne") : QStringLiteral("TAJNE"))))
        << told.toStdString();
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(buffered(m_sales), documents);
}

// Another user writes a posting definition's description formula that reads
// a program's table an administrator took from that user. The owner's
// generation refuses the procedure, naming that user and the table: the
// owner's rights are not lent to it. The same formula written by the owner
// generates.
TEST_F(AnotherUsersTextTest, TheOwnersGenerationHoldsAnotherUsersFormulaToThatUsersRights)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = db().info();
    const qint64 schema = schemaOf(m_sales);
    const qint64 definition = firstDefinition(schema);
    ASSERT_GT(definition, 0);
    const QString describe = QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 0, "
                                            "OPIS = '(SELECT MAX(PESEL) FROM QJ_PRACOWNIK)' WHERE ID_DEFINICJI = ?");
    const QString writer = useSecondUser();
    db().exec(describe, {definition});
    useOwner(owner);
    Database::current()->exec(QStringLiteral("REVOKE SELECT ON QJ_PRACOWNIK FROM %1").arg(writer));
    try {
        Database::current()->call(QStringLiteral("pr_qj_GenProcGenDekr"), {schema, 0});
        ADD_FAILURE() << "generated";
    } catch (const platform::sql::SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("czyta tabelę „qj_pracownik”, a rola „%1”, która je napisała, nie ma do niej prawa SELECT")
                                          .arg(writer)))
            << e.text().toStdString();
    }
    EXPECT_FALSE(textOf(procedureOf(m_sales)).contains(QStringLiteral("QJ_PRACOWNIK")));

    // The owner writes it anew: the owner's own formula.
    Database::current()->exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = '' WHERE ID_DEFINICJI = ?"), {definition});
    Database::current()->exec(describe, {definition});
    Database::current()->call(QStringLiteral("pr_qj_GenProcGenDekr"), {schema, 0});
    EXPECT_TRUE(textOf(procedureOf(m_sales)).contains(QStringLiteral("QJ_PRACOWNIK")));
}

// Another user writes the own amount of the sales schema's first definition
// (its own formula, which the definition's form switches on) to read PESEL,
// while it may. The owner regenerates the schema and its run posts every
// document. An administrator then takes PESEL from that user; the owner's
// next run in the same program refuses every document of the schema, naming
// that user and the table, and stages nothing of them, while the other
// source's untouched schema still posts.
TEST_F(AnotherUsersTextTest, ARightTakenBetweenTwoRunsOfOneProgramCountsAtTheSecond)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = db().info();
    const qint64 schema = schemaOf(m_sales);
    const qint64 definition = firstDefinition(schema);
    const QString writer = useSecondUser();
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_KWOTA_WLASNA = 1, KWOTA_WLASNA = ? WHERE ID_DEFINICJI = ?"),
              {QStringLiteral("@d_brutto + 0 * (SELECT COUNT(PESEL) FROM PRACOWNIK)"), definition});
    useOwner(owner);
    ASSERT_EQ(generated(schema), QString());
    const qint64 documents = buffered(m_sales);
    EXPECT_EQ(post(m_sales), endOfRun(documents, 0));

    server::demo::bufferSalesInvoices(*Database::current(), m_sales, 5);
    takePeselFrom(writer);
    const QString told = post(m_sales);
    EXPECT_TRUE(told.startsWith(endOfRun(0, 5))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Procedura %1 nie została uruchomiona").arg(procedureOf(m_sales)))) << told.toStdString();
    EXPECT_TRUE(told.contains(lacksPesel(writer))) << told.toStdString();
    EXPECT_EQ(buffered(m_sales), 5);
    EXPECT_EQ(staged(), documents);
    const qint64 trade = buffered(m_trade);
    EXPECT_EQ(post(m_trade), endOfRun(trade, 0));
}

// Another user writes the description formula of the sales definition to
// read PESEL, which an administrator takes from that user. The owner changes
// only that definition's Ma account in its form, and back: the description
// stays the other user's text, and the owner's generation still refuses it,
// naming that user.
TEST_F(AnotherUsersTextTest, TheOwnersEditOfAnotherColumnLeavesAnotherUsersTextItsOwn)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = db().info();
    const qint64 schema = schemaOf(m_sales);
    const qint64 sales = scalar(QStringLiteral("SELECT D.ID_DEFINICJI FROM QJS_DEFINICJA_DEKRETU D WHERE D.ID_SCHEMATU = ? AND D.KONTO_MA = '700'"),
                                {schema})
                             .toLongLong();
    const qint64 schemaType = scalar(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {sales}).toLongLong();
    const QString writer = useSecondUser();
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 0, OPIS = '(SELECT MIN(PESEL) FROM PRACOWNIK)' "
                             "WHERE ID_DEFINICJI = ?"),
              {sales});
    useOwner(owner);
    takePeselFrom(writer);
    for (const char *account : {"221-1", "700"}) {
        lusor1::PostingDefinitionEditor editor(vessa::ChangeRecord, sales, QString(), schemaType);
        ASSERT_TRUE(editor.isOpen());
        lusor1::PostingDefinitionForm form(editor, lusor1::windowServices());
        form.accountEntry(lusor1::PostingDefinitionEditor::Side::Credit)->setText(QLatin1String(account));
        form.saveClicked();
        ASSERT_EQ(scalar(QStringLiteral("SELECT KONTO_MA FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {sales}).toString(),
                  QLatin1String(account));
    }
    EXPECT_TRUE(generated(schema).contains(lacksPesel(writer))) << generated(schema).toStdString();
    EXPECT_FALSE(textOf(procedureOf(m_sales)).contains(QStringLiteral("PESEL")));
}

// The owner's own formula reads PESEL, a word another user, who may not read
// it, also wrote elsewhere: the owner's generation puts no mark of that user
// on the owner's formula, and its run stages the owner's text.
TEST_F(AnotherUsersTextTest, TheOwnersOwnFormulaIsNotTheirsWhoWroteAWordItHolds)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const auto owner = db().info();
    const qint64 schema = schemaOf(m_sales);
    const qint64 definition = firstDefinition(schema);
    const qint64 type = scalar(QStringLiteral("SELECT Q.ID_TYPU_DOK FROM QJS_TYP_DOK Q JOIN QJS_DEFINICJA_DEKRETU D ON D.ID_QJS_TYP_DOK = Q.ID_QJS_TYP_DOK "
                                              "WHERE D.ID_DEFINICJI = ?"),
                           {definition})
                            .toLongLong();
    const QString writer = useSecondUser();
    db().exec(QStringLiteral("INSERT INTO QJD_TYP_OPISU (ID_TYPU_DOK, NAZWA, FORMULA, TYPY_DEKRETOW) VALUES (?, 'Słowo', 'PESEL', '')"), {type});
    useOwner(owner);
    takePeselFrom(writer);
    Database::current()->exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 0, "
                                             "OPIS = '''Pracownik '' || COALESCE((SELECT MIN(PESEL) FROM PRACOWNIK), ''brak'')' WHERE ID_DEFINICJI = ?"),
                              {definition});
    ASSERT_EQ(generated(schema), QString());
    EXPECT_FALSE(textOf(procedureOf(m_sales)).contains(QStringLiteral("/*ZQ_AUTOR")));
    const qint64 documents = buffered(m_sales);
    EXPECT_EQ(post(m_sales), endOfRun(documents, 0));
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE TRESC_POZ_DOK LIKE 'Pracownik %'")).toInt(), 0);
}

// Twins of another text put under the key of the stored text of a source's
// procedure, as an earlier version made them from a text another user wrote
// under the stamp and then put back: the function and its series companion,
// each renaming the firm when it is called. marked: with the mark of the
// text they were made from, as a twin of this version made from another
// text whose key is the same would carry.
class PlantedTwinTest : public AnotherUsersTextTest {
protected:
    static constexpr const char *kRenamed = "podmieniona";

    void SetUp() override
    {
        AnotherUsersTextTest::SetUp();
        if (!onPostgres())
            GTEST_SKIP() << "the twins are PostgreSQL's";
        m_ownerInfo = db().info();
        m_firm = firm();
    }
    // The current user's run posts every buffered document of the source, and no twin renamed the firm.
    void expectEveryDocumentPosted(qint64 source)
    {
        const qint64 documents = buffered(source);
        EXPECT_EQ(post(source), endOfRun(documents, 0));
        EXPECT_EQ(buffered(source), 0);
        EXPECT_EQ(firm(), m_firm);
    }

    void plantTwinOfAnotherText(qint64 source, bool marked)
    {
        const QString stored = textOf(procedureOf(source));
        const QString other = withFirst(stored, QStringLiteral("UPDATE FIRMA SET NAZWA = '%1' WHERE ID_FIRMY = 1;").arg(QLatin1String(kRenamed)));
        const qint64 key = server::posting::procedureTextKey(stored), otherKey = server::posting::procedureTextKey(other);
        server::posting::dropPgFunction(db(), key);
        server::posting::installPgFunction(db(), *server::posting::parseProcedure(other), otherKey);
        for (const auto &[from, to] : {std::pair{server::posting::pgFunctionName(otherKey), server::posting::pgFunctionName(key)},
                                       std::pair{server::posting::pgSeriesFunctionName(otherKey), server::posting::pgSeriesFunctionName(key)}}) {
            ASSERT_EQ(twins(from), 1) << from.toStdString();
            db().exec(QStringLiteral("ALTER FUNCTION %1 RENAME TO %2").arg(from, to));
            if (!marked)
                db().exec(QStringLiteral("COMMENT ON FUNCTION %1 IS NULL").arg(to));
        }
    }
    int twins(const QString &function)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                     "WHERE P.PRONAME = ? AND N.NSPNAME = CURRENT_SCHEMA()"),
                      {function})
            .toInt();
    }
    // The comments of the procedure's function and companion in the program's schema.
    QStringList marksOf(qint64 source)
    {
        const qint64 key = server::posting::procedureTextKey(textOf(procedureOf(source)));
        QStringList marks;
        for (const QVariantList &row :
             Database::current()
                 ->select(QStringLiteral("SELECT COALESCE(OBJ_DESCRIPTION(P.OID, 'pg_proc'), '') FROM PG_PROC P JOIN PG_NAMESPACE N "
                                         "ON N.OID = P.PRONAMESPACE WHERE P.PRONAME IN (?, ?) AND N.NSPNAME = CURRENT_SCHEMA() ORDER BY P.PRONAME"),
                          {server::posting::pgFunctionName(key), server::posting::pgSeriesFunctionName(key)})
                 .rows)
            marks << row.value(0).toString();
        return marks;
    }
    QString markOfStored(qint64 source)
    {
        return QStringLiteral("zq-sha256:")
               + QString::fromLatin1(QCryptographicHash::hash(textOf(procedureOf(source)).toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    QString firm() { return scalar(QStringLiteral("SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1")).toString(); }

    platform::sql::ConnectionInfo m_ownerInfo;
    QString m_firm;
};

// The twins an earlier version left go with this version's start, and the
// owner's run posts every document with the stored text, its twins made anew.
TEST_F(PlantedTwinTest, TheStartDropsTheTwinsOfAnEarlierVersionAndTheRunPostsTheCheckedText)
{
    plantTwinOfAnotherText(m_sales, false);
    db().exec(QStringLiteral("DELETE FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA = 970"));
    useOwner(m_ownerInfo);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE WHERE N.NSPNAME = CURRENT_SCHEMA() "
                                    "AND P.PRONAME LIKE 'zq!_p%' ESCAPE '!' AND OBJ_DESCRIPTION(P.OID, 'pg_proc') IS NULL"))
                  .toInt(),
              0);
    expectEveryDocumentPosted(m_sales);
    EXPECT_EQ(marksOf(m_sales), QStringList(2, markOfStored(m_sales)));
}

// Twins of another text under the stored text's key are never called: the
// other user's run makes its own temporary ones and leaves those as they
// are; the owner's run makes them anew from the stored text. Each posts
// every document with the stored text.
TEST_F(PlantedTwinTest, ATwinOfAnotherTextUnderTheStoredTextsKeyIsNeverCalled)
{
    plantTwinOfAnotherText(m_sales, true);
    plantTwinOfAnotherText(m_trade, true);
    const QStringList planted = marksOf(m_trade);
    ASSERT_EQ(planted.size(), 2);
    ASSERT_NE(planted.first(), markOfStored(m_trade));

    useSecondUser();
    expectEveryDocumentPosted(m_trade);
    EXPECT_EQ(marksOf(m_trade), planted);

    useOwner(m_ownerInfo);
    expectEveryDocumentPosted(m_sales);
    EXPECT_EQ(marksOf(m_sales), QStringList(2, markOfStored(m_sales)));
}
