#include "server/posting/PostingFixture.h"
#include "support/FullDisk.h"
#include "support/OverCap.h"

#include "platform/sql/SqlError.h"

using platform::sql::SqlError;

// A document type of the demonstration source and the user's work rows of a value list.
class MetaDefinitionSaveTest : public testsupport::PostingTest {
protected:
    static constexpr int kUser = 7;

    void SetUp() override
    {
        PostingTest::SetUp();
        m_type = documentType(QStringLiteral("FV"));
        ASSERT_GT(m_type, 0);
    }

    void workRow(qint64 definition, qint64 value, const QString &name, const QString &expression = {}, int user = kUser)
    {
        db().exec(QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ID_SESJI, ZMIANA) "
                                 "VALUES (?, ?, ?, ?, ?, 0)"),
                  {definition, value, name, expression, user});
    }

    qint64 save(int request, qint64 definition, int kind, const QString &name, const QString &fpdCode, const QString &fzd = QStringLiteral("@x"))
    {
        const auto rows = db().call(QStringLiteral("KB_LusorZapiszDefinicjeMetaLusor"),
                                    {request, definition, kind, m_type, name, QString(), fpdCode, fzd, QStringLiteral("Z"),
                                     QStringLiteral("opis"), 0, 1, QString(), 1, kUser});
        return rows.isEmpty() ? 0 : rows.value(0, 0).toLongLong();
    }

    QStringList values(const QString &table, const QString &owner, qint64 id)
    {
        QStringList names;
        for (const QVariantList &row : db().select(QStringLiteral("SELECT NAZWA, NAZWA_ZMIENNEJ_F FROM %1 WHERE %2 = ? ORDER BY NAZWA").arg(table, owner),
                                                   {id})
                                           .rows)
            names << row[0].toString() + QLatin1Char('=') + row[1].toString();
        return names;
    }

    qint64 m_type = 0;
};

// An extra action added with its list from the work rows; a change keeps the
// ids of values still listed, drops the others and adds the new ones; the
// user's rows of the definition are gone after each save, another user's stay.
TEST_F(MetaDefinitionSaveTest, ActionKindTakesItsListFromTheWorkRows)
{
    workRow(0, 0, QStringLiteral("Tak"), QStringLiteral("1"));
    workRow(0, 0, QStringLiteral("Nie"), QStringLiteral("0"));
    workRow(0, 0, QStringLiteral("Obcy"), {}, kUser + 1);
    const qint64 id = save(1, 0, 2, QStringLiteral("Znacznik"), QStringLiteral("LW"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT RODZ_DLA_NAGLOWKA || ',' || RODZ_DLA_POZYCJI || ',' || TYP_FPD || ',' || FUNKCJA_ZD "
                                    "FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"),
                     {id})
                  .toString(),
              QStringLiteral("1,0,LW,@x"));
    EXPECT_EQ(values(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), id),
              (QStringList{QStringLiteral("Nie=0"), QStringLiteral("Tak=1")}));
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSCI_TEMP"), QStringLiteral("ID_SESJI = ?"), {kUser}), 0);
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSCI_TEMP"), QStringLiteral("ID_SESJI = ?"), {kUser + 1}), 1);

    const qint64 kept = scalar(QStringLiteral("SELECT ID_WART_DOD FROM QJD_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ? AND NAZWA = 'Tak'"), {id})
                            .toLongLong();
    workRow(id, kept, QStringLiteral("Tak!"), QStringLiteral("1"));
    workRow(id, 0, QStringLiteral("Może"), QStringLiteral("2"));
    EXPECT_EQ(save(2, id, 2, QStringLiteral("Znacznik"), QStringLiteral("LW")), id);
    EXPECT_EQ(values(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"), id),
              (QStringList{QStringLiteral("Może=2"), QStringLiteral("Tak!=1")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA FROM QJD_WART_DOD_DEKR WHERE ID_WART_DOD = ?"), {kept}).toString(), QStringLiteral("Tak!"));

    // A kind without a list drops the stored one.
    save(2, id, 2, QStringLiteral("Znacznik"), QStringLiteral("P"));
    EXPECT_EQ(count(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {id}), 0);
}

// A posting parameter keeps its long call text whole and is a document parameter.
TEST_F(MetaDefinitionSaveTest, PostingParameterIsStoredWithItsList)
{
    const QString longCall = QStringLiteral("proc ") + QString(400, QLatin1Char('a'));
    workRow(0, 0, QStringLiteral("Pierwsza"), QStringLiteral("@a"));
    const qint64 id = save(1, 0, 5, QStringLiteral("Parametr"), QStringLiteral("LZ"), longCall);
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA_ZMIENNEJ_O FROM QJD_OBIEKTY_INNE WHERE ID_OBIEKTU = ?"), {id}).toString(), longCall);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOTYCZY FROM QJD_OBIEKTY_INNE WHERE ID_OBIEKTU = ?"), {id}).toInt(), 1);
    EXPECT_EQ(values(QStringLiteral("QJD_FUNKCJE_INNE"), QStringLiteral("ID_OBIEKTU"), id), QStringList{QStringLiteral("Pierwsza=@a")});
}

// Bad calls are refused whole: nothing of the definition or its list is written.
TEST_F(MetaDefinitionSaveTest, RefusedSavesWriteNothing)
{
    const qint64 before = count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"));
    workRow(0, 0, QStringLiteral("Tak"));
    EXPECT_THROW(save(1, 0, 2, QStringLiteral("  "), QStringLiteral("LW")), SqlError);
    EXPECT_THROW(save(1, 0, 3, QStringLiteral("Nazwa"), QStringLiteral("LW")), SqlError);
    EXPECT_THROW(save(2, 999999, 2, QStringLiteral("Nazwa"), QStringLiteral("LW")), SqlError);
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR")), before);
    EXPECT_EQ(count(QStringLiteral("QJD_WARTOSCI_TEMP"), QStringLiteral("ID_SESJI = ?"), {kUser}), 1);
}

// The list of an "FBL" definition: the user's query with the firm and year bound, its rows as messages of the context.
TEST_F(MetaDefinitionSaveTest, ValueListIsBuiltFromOneSelect)
{
    auto build = [this](const QString &sql) {
        db().call(QStringLiteral("KB_LusorBudujListeWartosciDodatkowych"),
                  {kUser, QStringLiteral("KB_LusorBudujListeWartosciCursor"), QStringLiteral("Kontekst listy wartości nr 1"), 1, 1, sql});
    };
    build(QStringLiteral("SELECT CAST(ID_QJ_ZRDANYCH AS VARCHAR(10)), NAZWA FROM QJ_ZRDANYCH WHERE ID_FIRMY = @id_firmy "
                         "AND @ID_LATA_OBROT = 1 ORDER BY ID_QJ_ZRDANYCH;"));
    const QString context = QStringLiteral("Kontekst listy warto");
    const qint64 sources = count(QStringLiteral("QJ_ZRDANYCH"), QStringLiteral("ID_FIRMY = 1"));
    ASSERT_GT(sources, 0);
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {kUser, context}), sources);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TEKST2 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ? AND TEKST1 = ?"),
                     {kUser, context, QString::number(source())})
                  .toString(),
              scalar(QStringLiteral("SELECT NAZWA FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source()}).toString());

    const qint64 firms = count(QStringLiteral("QJ_ZRDANYCH"));
    // A SELECT that would write through a function runs with the connection read-only.
    if (onPostgres()) {
        EXPECT_THROW(build(QStringLiteral("SELECT CAST(nextval(pg_get_serial_sequence('qj_zrdanych', 'id_qj_zrdanych')) AS VARCHAR(20)), 'x'")),
                     SqlError);
    }
    for (const char *bad : {"DELETE FROM QJ_ZRDANYCH", "SELECT 1, 2; DELETE FROM QJ_ZRDANYCH", "SELECT NAZWA FROM QJ_ZRDANYCH",
                            "UPDATE QJ_ZRDANYCH SET NAZWA = 'x'"}) {
        EXPECT_THROW(build(QString::fromLatin1(bad)), SqlError) << bad;
    }
    // A function off the conditions' list is refused before the query is sent:
    // a session lock taken here would outlive the read-only scope.
    try {
        build(QStringLiteral("SELECT CAST(pg_try_advisory_lock(4242) AS VARCHAR(20)), 'x' FROM QJ_ZRDANYCH"));
        ADD_FAILURE() << "built";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „pg_try_advisory_lock”, której warunek nie może używać."));
    }
    if (onPostgres()) {
        const auto other = platform::sql::Database::connect(db().info());
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(4242)")).toBool()) << "the lock is held";
        other->scalar(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
        // "(x).f" calls f(x) as well: the server's folders stay out of the list.
        try {
            build(QStringLiteral("SELECT (CAST('data_directory' AS TEXT)).current_setting, (CAST('hba_file' AS TEXT)).current_setting"));
            ADD_FAILURE() << "built";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „current_setting”, której warunek nie może używać."));
        }
        // A list another user wrote reads only the program's own tables, whoever builds it.
        db().exec(QStringLiteral("CREATE SCHEMA kadry"));
        db().exec(QStringLiteral("CREATE TABLE kadry.place (osoba VARCHAR(40), pensja NUMERIC(15,2))"));
        try {
            build(QStringLiteral("SELECT osoba, CAST(pensja AS VARCHAR(20)) FROM kadry.place"));
            ADD_FAILURE() << "built";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Warunek nie został użyty, bo sięga do obiektu „kadry.place” spoza schematu programu."));
        }
    }
    // A list that would build a text over the cap, by any road, is not read: told in Polish.
    for (const testsupport::OverCap &c : testsupport::overCapConditions(onPostgres())) {
        SCOPED_TRACE(c.road);
        try {
            build(QStringLiteral("SELECT 'x', 'y' WHERE ") + c.condition);
            ADD_FAILURE() << "built";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), c.refusal.isEmpty() ? QStringLiteral("Nie odczytano listy wartości. Odczyt budował tekst dłuższy niż 10 MB "
                                                                     "i został przerwany.")
                                                    : c.refusal);
        }
    }
    EXPECT_EQ(count(QStringLiteral("QJ_ZRDANYCH")), firms);
    EXPECT_EQ(count(QStringLiteral("QJ_ZRDANYCH"), QStringLiteral("NAZWA = 'x'")), 0);
    // A refused query leaves the former list of the context as it was.
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {kUser, context}), sources);
    // After a list is built the connection writes again.
    build(QStringLiteral("SELECT 1, 2 FROM QJ_ZRDANYCH WHERE 1 = 0"));
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {kUser, context}), 0);
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET NAZWA = NAZWA WHERE ID_QJ_ZRDANYCH = ?"), {source()});
}

// A value list whose read makes SQLite end the procedure's unit of work (its
// sort spills into temporary files on a full disk) fails with the engine's
// reason, and the connection writes again afterwards: the next list is built.
TEST_F(MetaDefinitionSaveTest, AValueListLostWithItsUnitLeavesTheConnectionWritable)
{
    if (onPostgres())
        GTEST_SKIP() << "PostgreSQL keeps a failed transaction open until it is rolled back";
    auto build = [this](const QString &sql) {
        db().call(QStringLiteral("KB_LusorBudujListeWartosciDodatkowych"),
                  {kUser, QStringLiteral("KB_LusorBudujListeWartosciCursor"), QStringLiteral("Lista"), 1, 1, sql});
    };
    // The sort goes to temporary files once it outgrows a small cache.
    db().exec(QStringLiteral("PRAGMA temp_store = FILE"));
    db().exec(QStringLiteral("PRAGMA cache_size = 5"));
    const QString sixtyThousand = QStringLiteral(
        "SELECT CAST(L.N AS VARCHAR(10)), Z.NAZWA FROM (WITH RECURSIVE R AS (SELECT 1 AS N UNION ALL SELECT N + 1 FROM R "
        "WHERE N < 60000) SELECT N FROM R) L, QJ_ZRDANYCH Z WHERE Z.ID_QJ_ZRDANYCH = %1 ORDER BY Z.NAZWA, L.N DESC")
                                      .arg(source());
    {
        testsupport::FullDisk noRoom(testsupport::FullDisk::Reach::EveryFile);
        noRoom.fill();
        try {
            build(sixtyThousand);
            ADD_FAILURE() << "built";
        } catch (const SqlError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Nie odczytano listy wartości. Na dysku zabrakło miejsca na pliki robocze bazy danych; "
                                               "po zwolnieniu miejsca na dysku można spróbować ponownie."));
        }
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    ASSERT_NO_THROW(build(QStringLiteral("SELECT '1', NAZWA FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = @id_firmy")));
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = 'Lista'"), {kUser}), 1);
    build(sixtyThousand);
    EXPECT_EQ(count(QStringLiteral("KOMUNIKAT"), QStringLiteral("ID_UZYTKOWNIKA = ? AND KONTEKST = 'Lista'"), {kUser}), 60000);
}
