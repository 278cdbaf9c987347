/*
 * Drives the stored procedures, tables and views behind posting schemas through SQL text and reads
 * the result back from the database. The tests build downwards: a schema, its row for a document
 * type, a definition under that row, then condition groups, conditions and values, with the id
 * from one step going into the next. Creating calls go through call(), which hands back the new
 * row's id, while db().select() runs a call whose result is ignored or whose SqlError is awaited.
 * Together they cover cascading deletes, defaults, stored values, refusals, id handling under
 * concurrency, priority order and what the views show.
 */
#include "PostingFixture.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using platform::sql::SqlError;
using testsupport::PostingTest;
using testsupport::quoted;

class PostingSchemaSaveTest : public PostingTest {};

// Works from the narrowest delete to the widest, so that at each step some untouched definition is
// left to show that the cascade did not reach too far: b survives a, c survives the schema, and
// the FZ type survives FV.
TEST_F(PostingSchemaSaveTest, DeletingAParentRowTakesItsChildRowsAndNoOtherRows)
{
    const qint64 schema = addSchema(QStringLiteral("Kaskady"));
    const qint64 other = addSchema(QStringLiteral("Inny"));
    // a and b share both schema and document type, so a cascade keyed on either of those instead
    // of on the definition would also empty b. c has the same document type under another schema.
    const auto a = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    const auto b = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("B"));
    const auto c = addRichDefinitions(other, QStringLiteral("FV"), QStringLiteral("C"));
    // Counts in the order rowsOfDefinition reports them. The last four belong to the cost-centre
    // branch: deleting from QJS_SCHEMAT_MPK below turns exactly these to 0 and leaves the first
    // five.
    const QList<qint64> full{1, 1, 2, 2, 2, 1, 2, 1, 1};
    // The starting counts have to be non-zero, or the zeros expected after the deletes would prove
    // nothing; hence ASSERT and not EXPECT.
    ASSERT_EQ(rowsOfDefinition(a.definition), full);
    ASSERT_EQ(rowsOfParameterDefinition(a.parameterDefinition), (QList<qint64>{1, 1, 1}));
    const QList<qint64> none(full.size(), 0);

    // Cancelling a new definition deletes its row: what was added meanwhile goes with it.
    db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {a.definition});
    EXPECT_EQ(rowsOfDefinition(a.definition), none);
    EXPECT_EQ(rowsOfDefinition(b.definition), full);

    // Parameter definitions live in a table of their own that also uses ID_DEFINICJI as its key,
    // so they are deleted and counted apart from posting definitions.
    db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"), {a.parameterDefinition});
    EXPECT_EQ(rowsOfParameterDefinition(a.parameterDefinition), (QList<qint64>{0, 0, 0}));
    EXPECT_EQ(rowsOfParameterDefinition(b.parameterDefinition), (QList<qint64>{1, 1, 1}));

    // A delete in the middle of the tree: the cost-centre schema and what hangs below it go, while
    // the definition above it and its other children stay.
    db().exec(QStringLiteral("DELETE FROM QJS_SCHEMAT_MPK WHERE ID_DEFINICJI = ?"), {b.definition});
    EXPECT_EQ(rowsOfDefinition(b.definition), (QList<qint64>{1, 1, 2, 2, 2, 0, 0, 0, 0}));

    // b has already lost its cost-centre rows, so this step shows the remaining five counts going
    // to 0 together with the parameter definition and the schema's document type rows.
    db().exec(QStringLiteral("DELETE FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema});
    EXPECT_EQ(rowsOfDefinition(b.definition), none);
    EXPECT_EQ(rowsOfParameterDefinition(b.parameterDefinition), (QList<qint64>{0, 0, 0}));
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), 0);
    EXPECT_EQ(rowsOfDefinition(c.definition), full);

    // A document type takes its meta definitions and every schema's use of it.
    const qint64 type = documentType(QStringLiteral("FV"));
    // This has to come last, because c is the only rich definition still standing and the delete
    // takes it too, although its schema row is not touched.
    db().exec(QStringLiteral("DELETE FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {type});
    EXPECT_EQ(rowsOfDefinition(c.definition), none);
    for (const char *table : {"QJD_TYP_KWOTY", "QJD_TYP_OPISU", "QJD_RODZAJ_WARUNKU_DEKR", "QJD_RODZAJ_WARUNKU_MPK", "QJD_RODZAJ_WARUNKU_INNE",
                              "QJD_RODZAJ_WART_DOD_DEKR", "QJD_OBIEKTY_INNE", "QJS_TYP_DOK"})
        EXPECT_EQ(count(QString::fromLatin1(table), QStringLiteral("ID_TYPU_DOK = ?"), {type}), 0) << table;
    // Conditions are checked through their kind and not through the document type: one whose kind
    // no longer exists would be an orphan left behind by the two-level cascade. The whole table is
    // searched, not just the rows of FV.
    EXPECT_EQ(count(QStringLiteral("QJD_WARUNEK_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU NOT IN (SELECT ID_RODZAJU_WARUNKU FROM QJD_RODZAJ_WARUNKU_DEKR)")), 0);
    EXPECT_GT(count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ?"), {documentType(QStringLiteral("FZ"))}), 0);
}

// Creates a definition with nothing but its schema and document type row, then checks the column
// values and the condition group that come with it.
TEST_F(PostingSchemaSaveTest, ACreatedDefinitionHasTheFormDefaultsAndAGroupForItsConditions)
{
    const qint64 schema = addSchema(QStringLiteral("Nowy"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 id = addDefinition(schema, st);
    const auto row = db().select(QStringLiteral("SELECT ID_SCHEMATU, ID_QJS_TYP_DOK, TYP_DEKRETU, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, "
                                                "CZY_OPIS_WLASNY, ID_TYPU_KWOTY, ID_TYPU_OPISU, CZY_NEGACJA, KONTO_WN FROM QJS_DEFINICJA_DEKRETU "
                                                "WHERE ID_DEFINICJI = ?"),
                                 {id});
    ASSERT_EQ(row.size(), 1);
    // Listed in the order of the SELECT's columns. Both sides are compared as text, so the integer
    // type a driver returns does not matter, but a NULL account and an empty one look the same
    // here.
    const QVariantList expected{schema, st, QStringLiteral("NAG"), QStringLiteral("BEZ"), QStringLiteral("BEZ"), 1, 0, 0, 0, QString()};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row.value(0, i).toString(), expected[i].toString()) << row.columns[i].toStdString();
    // Exactly one group must exist straight away. Other tests rely on it: they take MIN(ID_GRUPY)
    // of a fresh definition as the group to attach conditions to.
    const auto groups = db().select(QStringLiteral("SELECT NAZWA, NR FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?"), {id});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.value(0, 0).toString(), QStringLiteral("Grupa podst."));
    EXPECT_EQ(groups.value(0, 1).toInt(), 1);
}

// Saves over an existing definition with a distinct or awkward value in most fields, then follows
// the schema's STATUS: 0 becomes 3 on a save, while 1 is left alone.
TEST_F(PostingSchemaSaveTest, SavingStoresEveryValueAsTypedAndMarksTheProcedureOutOfDate)
{
    const qint64 schema = addSchema(QStringLiteral("Zapis"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 id = addDefinition(schema, st);
    // Set after addDefinition, since adding a definition is itself a save and could change the
    // status. Starting from 0 makes the later 3 attributable to the update alone.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 0 WHERE ID_SCHEMATU = ?"), {schema});
    // The doubled apostrophe is part of the text to be stored. It has to come back still doubled,
    // so quoting for the call and parsing it must cancel out exactly.
    const QString formula = QStringLiteral("CASE WHEN @d_opis LIKE '%O''Brien%' THEN 1 ELSE 0 END = 1");
    // Longer than the column keeps: of the 1200 characters the first 998 are expected back, so an
    // overlong amount formula is cut and the save still succeeds.
    const QString tooLong = QString(1200, QLatin1Char('k'));
    // Leading 2 means change the row whose id follows; 1 would create one. The three numbers are
    // filled in first, then the four texts in a single arg() call, which does not rescan inserted
    // text, so percent signs inside the formula cannot be taken for placeholders.
    db().select(QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu( 2, %1, %2, %3, 7, 8, 1, %4, 0, '700', %5, 1, 'POZ', 'BEZ', 'MAG', 1, 1, %6,1, "
                               "%7, 0, 1)")
                    .arg(id)
                    .arg(schema)
                    .arg(st)
                    .arg(quoted(QStringLiteral("'201-' || @kod_kontrahenta")), quoted(QStringLiteral("Sprzedaż 'towarów'")), quoted(formula),
                         quoted(tooLong)));
    // Columns are selected in the order of the procedure's arguments from the fifth on, so a value
    // that lands in a neighbouring column shows up as a mismatch at a known position.
    const auto row = db().select(QStringLiteral("SELECT ID_TYPU_KWOTY, ID_TYPU_OPISU, CZY_KONTO_WN_WLASNE, KONTO_WN, CZY_KONTO_MA_WLASNE, KONTO_MA, "
                                                "OPIS, CZY_NEGACJA, TYP_DEKRETU, KOD_RODZAJU_ANALITYKI_WN, KOD_RODZAJU_ANALITYKI_MA, "
                                                "SCALAJ_POZYCJE, CZY_WARUNEK_WLASNY, WARUNEK_WLASNY, CZY_KWOTA_WLASNA, KWOTA_WLASNA, "
                                                "CZY_OPIS_WLASNY, CZY_OPIS_SQL FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"),
                                 {id});
    const QVariantList expected{7, 8, 1, QStringLiteral("'201-' || @kod_kontrahenta"), 0, QStringLiteral("700"), QStringLiteral("Sprzedaż 'towarów'"),
                                1, QStringLiteral("POZ"), QStringLiteral("BEZ"), QStringLiteral("MAG"), 1, 1, formula, 1, tooLong.left(998), 0, 1};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row.value(0, i).toString(), expected[i].toString()) << row.columns[i].toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema}).toInt(), 3);

    // A procedure edited by hand stays marked as such.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 1 WHERE ID_SCHEMATU = ?"), {schema});
    // Adding a definition is a save like any other, yet the status must still be 1 afterwards.
    addDefinition(schema, st);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema}).toInt(), 1);
}

// Runs calls that must fail and then compares table totals and one field with their state
// beforehand, so that an error raised only after a write would be caught too.
TEST_F(PostingSchemaSaveTest, RefusedSavesWriteNothing)
{
    const qint64 schema = addSchema(QStringLiteral("Pierwszy"));
    const qint64 other = addSchema(QStringLiteral("Drugi"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    // Also FV, but the row belonging to the other schema. The document type is therefore valid in
    // itself, and only the mismatch between row and schema can cause the refusal.
    const qint64 foreignType = schemaType(other, QStringLiteral("FV"));
    const qint64 id = addDefinition(schema, st);
    // Taken after the setup has added its own definition and group, so any difference at the end
    // comes from the refused calls.
    const qint64 definitions = count(QStringLiteral("QJS_DEFINICJA_DEKRETU"));
    const qint64 groups = count(QStringLiteral("QJS_GRUPA_WARUNKOW"));
    // Each case pairs a call with a fragment of the message it must raise. The definition cases
    // cover a foreign document type row on create and on update, an id with no row, and a mode
    // other than 1 or 2. The rest name an owner that does not exist (999999) or a source the
    // schema does not belong to (999).
    const struct {
        QString sql;
        const char *message;
    } cases[] = {
        {QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(1, 0, %1, %2, 0, 0, 0,'', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)")
             .arg(schema)
             .arg(foreignType),
         "nie należy do schematu"},
        {QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(2, %1, %2, %3, 0, 0, 0,'zmiana', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)")
             .arg(id)
             .arg(schema)
             .arg(foreignType),
         "nie należy do schematu"},
        {QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(2, 999999, %1, %2, 0, 0, 0,'zmiana', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)")
             .arg(schema)
             .arg(st),
         "nie istnieje"},
        {QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(3, 0, %1, %2, 0, 0, 0,'', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)")
             .arg(schema)
             .arg(st),
         "Nieprawidłowy tryb"},
        {QStringLiteral("Call KB_LusorZapiszQJSWarunekDekr(0,0,1, 999999, 'P', 'x', 0, 1, '=', 0)"), "Grupa warunków"},
        {QStringLiteral("Call pr_qj_ZapiszWartDodDekr(0, 0,1, 999999, 'P', 'x', 0, 1,0)"), "Definicja dekretu"},
        {QStringLiteral("call KB_ZapiszDaneTypuDokumentu(999999, 1,1,0,'',0,0)"), "Typ dokumentu schematu"},
        {QStringLiteral("call KB_LusorIniSchematuKsiegowania(%1, 999)").arg(schema), "nie należy do źródła"},
    };
    for (const auto &c : cases) {
        try {
            db().select(c.sql);
            // Non-fatal, so a call that wrongly succeeds is reported and the remaining cases still
            // run.
            ADD_FAILURE() << "no error: " << c.sql.toStdString();
        } catch (const SqlError &e) {
            // Checking the text matters: a misspelt call or an unrelated database error also
            // throws SqlError and would otherwise pass as a refusal.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
    // Totals over the whole tables, so a stray row is noticed whichever schema it was written
    // under.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU")), definitions);
    EXPECT_EQ(count(QStringLiteral("QJS_GRUPA_WARUNKOW")), groups);
    // One of the refused updates names this very row and carries 'zmiana' as its debit account.
    // The account was empty on creation and has to be empty still.
    EXPECT_EQ(scalar(QStringLiteral("SELECT KONTO_WN FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {id}).toString(), QString());
}

// Rows written with an id above the ones the table hands out must not be
// mistaken for the row a procedure has just made.
TEST_F(PostingSchemaSaveTest, ANewRowsIdIsTheOneItsInsertGot)
{
    const qint64 schema = addSchema(QStringLiteral("Identyfikatory"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 type = documentType(QStringLiteral("FV"));
    const qint64 definition = addDefinition(schema, st);
    // The group created together with the definition; the condition case below needs an existing
    // group as its owner.
    const qint64 group = scalar(QStringLiteral("SELECT MIN(ID_GRUPY) FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?"), {definition}).toLongLong();
    const qint64 parameter = call(QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'1','',1)").arg(schema).arg(st));
    // Cost-centre schema and group are inserted directly, as the cost-centre condition case needs
    // a group to belong to.
    const qint64 costSchema = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA) VALUES (?, 'M') RETURNING ID_SCHEMATU"), {definition});
    const qint64 costGroup = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW_MPK (ID_SCHEMATU, NAZWA, NR) VALUES (?, 'G', 1) RETURNING ID_GRUPY"), {costSchema});

    // One entry per table whose procedure reports a new id. The literal 900000 in the direct
    // inserts is the id that must not come back.
    const struct {
        const char *table;
        const char *key;
        QString high;  // a row with a high id, written directly
        QString call;  // the procedure that adds one
        // Column and value that the returned row must show. It need not be a parent id: where the
        // direct row could be confused with the new one, a differing field is used, such as
        // DOTYCZY, which is 3 in the direct row and 2 in the one the procedure makes.
        const char *owner;
        qint64 ownerId;
    } cases[] = {
        {"QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI",
         QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_DEFINICJI, ID_SCHEMATU, ID_QJS_TYP_DOK) VALUES (900000, %1, %2)").arg(schema).arg(st),
         QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(1, 0, %1, %2, 0, 0, 0,'', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)")
             .arg(schema)
             .arg(st),
         "ID_QJS_TYP_DOK", st},
        {"QJS_WARUNEK_DEKR", "ID_WARUNKU_DEKR",
         QStringLiteral("INSERT INTO QJS_WARUNEK_DEKR (ID_WARUNKU_DEKR, ID_GRUPY) VALUES (900000, %1)").arg(group),
         QStringLiteral("Call KB_LusorZapiszQJSWarunekDekr(0,0,%1, %2, 'P', 'x', 0, 0, '=', 0)").arg(type).arg(group), "ID_GRUPY", group},
        {"QJS_WART_DOD_DEKR", "ID_WART_DOD_DEKR",
         QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_WART_DOD_DEKR, ID_DEFINICJI, NR) VALUES (900000, %1, 50)").arg(definition),
         QStringLiteral("Call pr_qj_ZapiszWartDodDekr(0, 0,%1, %2, 'P', 'x', 0, 0,0)").arg(type).arg(definition), "ID_DEFINICJI", definition},
        {"QJS_DEFINICJA_INNE", "ID_DEFINICJI",
         QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_DEFINICJI, ID_SCHEMATU, ID_QJS_TYP_DOK, DOTYCZY) VALUES (900000, %1, %2, 3)")
             .arg(schema)
             .arg(st),
         QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'2','',1)").arg(schema).arg(st), "DOTYCZY", 2},
        {"QJS_WARUNEK_INNE", "ID_WARUNKU_INNE",
         QStringLiteral("INSERT INTO QJS_WARUNEK_INNE (ID_WARUNKU_INNE, ID_DEFINICJI) VALUES (900000, %1)").arg(parameter),
         QStringLiteral("Call pr_qj_ZapiszWarunekInne(0,0,%1, %2, 'P', 'x', 0, 0, '=', 1)").arg(type).arg(parameter), "CZY_NEGACJA", 1},
        {"QJS_WARUNEK_MPK", "ID_WARUNKU_MPK",
         QStringLiteral("INSERT INTO QJS_WARUNEK_MPK (ID_WARUNKU_MPK, ID_GRUPY) VALUES (900000, %1)").arg(costGroup),
         QStringLiteral("Call pr_qj_ZapiszQJSWarunekMPK(0,0,%1, %2, 'P', 'x', 0, 0, '<', 0)").arg(type).arg(costGroup), "ID_GRUPY", costGroup},
    };
    for (const auto &c : cases) {
        // The high row must be there before the call. A procedure that looked up its new row as
        // the largest id in the table would then answer 900000.
        db().exec(c.high);
        const qint64 id = call(c.call);
        EXPECT_NE(id, 900000) << c.table;
        // Reads the row back under the returned id, so an id that is merely different from 900000
        // but belongs to some other row is caught by the owner value.
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(c.owner), QLatin1String(c.table), QLatin1String(c.key)),
                         {id})
                      .toLongLong(),
                  c.ownerId)
            << c.table;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(c.table), QLatin1String(c.key)), {id}).toInt(), 1)
            << c.table;
    }
}

// Two users create a definition at the same moment: each gets the row it made.
// SQLite lets one writer in at a time, so the race only exists on PostgreSQL.
TEST_F(PostingSchemaSaveTest, TwoUsersCreatingAtOnceEachGetTheirOwnRow)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite serialises writers";
    const qint64 schema = addSchema(QStringLiteral("Równolegle"));
    // The two users work under different document type rows, which is how the rows they made are
    // told apart at the end.
    const qint64 sales = schemaType(schema, QStringLiteral("FV"));
    const qint64 purchases = schemaType(schema, QStringLiteral("FZ"));
    // With a procedure not yet generated no save marks the schema row, so the two users share no row lock.
    db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 2 WHERE ID_SCHEMATU = ?"), {schema});
    // %1 and %2 stay open here; each user fills in the shared schema and a document type row of
    // their own.
    const QString create = QStringLiteral("Call pr_qj_ZapiszDefinicjeDekretu(1, 0, %1, %2, 0, 0, 0,'', 0, '', '', 0, 'NAG', 'BEZ', 'BEZ',0,0,'',0,'',1,0)");

    // Hand-over between the threads: 0 at the start, 1 once the first user has inserted but not
    // committed, 2 once the second insert is done or the first user has failed.
    std::atomic<int> stage{0};
    qint64 first = 0;
    QString failure;
    std::thread user([&] {
        try {
            // Kept open across the second user's insert, so both new rows exist at once and
            // neither user can rely on seeing the other's.
            platform::sql::Transaction transaction(db());
            first = db().select(create.arg(schema).arg(sales)).value(0, 0).toLongLong();
            // Raised only after the id is in hand, so the second insert cannot start before the
            // first has happened.
            stage = 1;
            // Waits for the other user's insert, but never for ever should that one wait for this.
            for (int i = 0; i < 1000 && stage.load() < 2; ++i)
                QThread::msleep(5);
            // Reached when the second insert is finished or after 1000 naps of 5 ms, about five
            // seconds. Committing then releases whatever the other user might be waiting for, so a
            // lock conflict delays the test but does not hang it.
            transaction.commit();
        } catch (const SqlError &e) {
            // The error is carried out as text because an exception leaving a std::thread function
            // ends the whole program. The main thread reports it after the join.
            failure = e.text();
            stage = 2;
        }
    });
    // Holds the second insert back until the first transaction has its row, which forces the
    // overlap instead of leaving it to chance.
    while (stage.load() < 1 && failure.isEmpty())
        QThread::msleep(5);
    const qint64 second = call(create.arg(schema).arg(purchases));
    stage = 2;
    // first and failure are evaluated only after the join, when the other thread can no longer
    // change them. The ASSERT also has to wait for it, as returning with a thread still joinable
    // would terminate the program.
    user.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_NE(first, second);
    // Different ids alone would not be enough, since the two could have been swapped; the document
    // type row shows that each user received their own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {first}).toLongLong(), sales);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {second}).toLongLong(), purchases);
}

// Puts the three condition procedures through the same steps, as they take the same argument list:
// create with empty fields, update with real values, then update an id that does not exist.
TEST_F(PostingSchemaSaveTest, ConditionsOfEachKindAreCreatedThenStoredWithTheirValues)
{
    const qint64 schema = addSchema(QStringLiteral("Warunki"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 type = documentType(QStringLiteral("FV"));
    const qint64 definition = addDefinition(schema, st);
    const qint64 group = scalar(QStringLiteral("SELECT MIN(ID_GRUPY) FROM QJS_GRUPA_WARUNKOW WHERE ID_DEFINICJI = ?"), {definition}).toLongLong();
    const qint64 parameter = call(QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'1','',1)").arg(schema).arg(st));
    const qint64 costSchema = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA) VALUES (?, 'M') RETURNING ID_SCHEMATU"), {definition});
    const qint64 costGroup = db().insertReturningId(
        QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW_MPK (ID_SCHEMATU, NAZWA, NR) VALUES (?, 'G', 1) RETURNING ID_GRUPY"), {costSchema});
    const struct {
        const char *procedure;
        const char *table;
        const char *key;
        // Conditions hang on different things: posting and cost-centre conditions on a group,
        // parameter conditions directly on their definition.
        const char *owner;
        qint64 ownerId;
    } cases[] = {
        {"KB_LusorZapiszQJSWarunekDekr", "QJS_WARUNEK_DEKR", "ID_WARUNKU_DEKR", "ID_GRUPY", group},
        {"pr_qj_ZapiszWarunekInne", "QJS_WARUNEK_INNE", "ID_WARUNKU_INNE", "ID_DEFINICJI", parameter},
        {"pr_qj_ZapiszQJSWarunekMPK", "QJS_WARUNEK_MPK", "ID_WARUNKU_MPK", "ID_GRUPY", costGroup},
    };
    for (const auto &c : cases) {
        const QString procedure = QString::fromLatin1(c.procedure);
        // The row is written as soon as it is added, with the edit fields as they stand (empty).
        const qint64 id = call(QStringLiteral("Call dbo.%1(0,0,%2, %3, '', '', 0, 0, '', 0)").arg(procedure).arg(type).arg(c.ownerId));
        const QString read = QStringLiteral("SELECT %1, WARTOSC, ID_WARUNKU, ID_RODZAJU_WARUNKU, OPERATOR, CZY_NEGACJA FROM %2 WHERE %3 = ?")
                                 .arg(QLatin1String(c.owner), QLatin1String(c.table), QLatin1String(c.key));
        auto row = db().select(read, {id});
        ASSERT_EQ(row.size(), 1) << c.procedure;
        EXPECT_EQ(row.value(0, 0).toLongLong(), c.ownerId);
        EXPECT_EQ(row.value(0, 4).toString(), QString());

        // The value holds an escaped apostrophe and a comma, so splitting the argument list at
        // commas without regard to quotes would break it. 5 and 6 differ so that swapping the
        // condition id and the kind id would show.
        call(QStringLiteral("Call %1(2, %2,%3, %4, 'P', 'O''Neil, zw', 5, 6, 'IN', 1)").arg(procedure).arg(id).arg(type).arg(c.ownerId));
        row = db().select(read, {id});
        const QVariantList expected{c.ownerId, QStringLiteral("O'Neil, zw"), 5, 6, QStringLiteral("IN"), 1};
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(row.value(0, i).toString(), expected[i].toString()) << c.procedure << " " << row.columns[i].toStdString();

        // An update of a missing row has to raise an error, not pass silently or insert a new row.
        EXPECT_THROW(db().select(QStringLiteral("Call %1(2, 999999,%2, %3, 'P', 'x', 0, 0, '=', 0)").arg(procedure).arg(type).arg(c.ownerId)),
                     SqlError)
            << c.procedure;
    }
}

// The last argument of the procedure selects what it does: 0 stores the fields, 1 moves the action
// one place down, 2 one place up. A move must ignore the other fields it is sent.
TEST_F(PostingSchemaSaveTest, PriorityMovesSwapWithTheNeighbourAndKeepTheAction)
{
    const qint64 schema = addSchema(QStringLiteral("Akcje"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 type = documentType(QStringLiteral("FV"));
    const qint64 definition = addDefinition(schema, st);
    QList<qint64> actions;
    // %3 occurs twice and arg() fills both, so the second action gets kind 2 and value 'a2', which
    // is what is looked for after the moves.
    for (int kind = 1; kind <= 3; ++kind)
        actions << call(QStringLiteral("Call pr_qj_ZapiszWartDodDekr(0, 0,%1, %2, 'P', 'a%3', 0, %3,0)").arg(type).arg(definition).arg(kind));
    // Reads the ids in priority order. The id as second sort key keeps the result stable should
    // two actions share an NR.
    auto order = [&] {
        QList<qint64> ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_WART_DOD_DEKR FROM QJS_WART_DOD_DEKR WHERE ID_DEFINICJI = ? "
                                                          "ORDER BY NR, ID_WART_DOD_DEKR"),
                                           {definition})
                                   .rows)
            ids << row[0].toLongLong();
        return ids;
    };
    // New actions are appended: the order equals that of creation, and the third has NR 3.
    ASSERT_EQ(order(), actions);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NR FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ?"), {actions[2]}).toInt(), 3);

    // The moves build on one another. From 0 1 2, moving action 2 up gives 0 2 1; action 0 is
    // already first, so nothing changes; moving it down gives 2 0 1; action 1 is already last, so
    // again nothing changes.
    const struct {
        int action;
        int move;
        QList<int> expected; // positions in the original order
    } cases[] = {
        {2, 2, {0, 2, 1}}, // "Zwiększ priorytet": one place up
        {0, 2, {0, 2, 1}}, // the first cannot go up
        {0, 1, {2, 0, 1}}, // "Zmniejsz priorytet": one place down
        {1, 1, {2, 0, 1}}, // the last cannot go down
    };
    for (const auto &c : cases) {
        // The edit fields are empty when a priority button is pressed.
        call(QStringLiteral("Call pr_qj_ZapiszWartDodDekr(2, %1,%2, %3, '', '', 0, 0,%4)").arg(actions[c.action]).arg(type).arg(definition).arg(c.move));
        QList<qint64> expected;
        for (int position : c.expected)
            expected << actions[position];
        EXPECT_EQ(order(), expected) << "action " << c.action << " move " << c.move;
    }
    // Action 1 was swapped as a neighbour in the first move and named directly in the last, with
    // kind 0 and an empty value. Its own kind and value must have survived both.
    const auto kept = db().select(QStringLiteral("SELECT ID_RODZAJU_WART, WARTOSC FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ?"), {actions[1]});
    EXPECT_EQ(kept.value(0, 0).toInt(), 2);
    EXPECT_EQ(kept.value(0, 1).toString(), QStringLiteral("a2"));

    // The same call with 0 at the end does store the fields, and the empty text now really clears
    // the value 'a2' that the moves had to preserve.
    call(QStringLiteral("Call pr_qj_ZapiszWartDodDekr(2, %1,%2, %3, 'LW', '', 9, 4,0)").arg(actions[1]).arg(type).arg(definition));
    const auto stored = db().select(QStringLiteral("SELECT ID_RODZAJU_WART, ID_WART_DOD, WARTOSC FROM QJS_WART_DOD_DEKR WHERE ID_WART_DOD_DEKR = ?"),
                                    {actions[1]});
    EXPECT_EQ(stored.value(0, 0).toInt(), 4);
    EXPECT_EQ(stored.value(0, 1).toInt(), 9);
    EXPECT_EQ(stored.value(0, 2).toString(), QString());
}

TEST_F(PostingSchemaSaveTest, ClassificationMappingAndParameterDefinitionsAreStored)
{
    const qint64 schema = addSchema(QStringLiteral("Pozostałe"));
    const qint64 st = schemaType(schema, QStringLiteral("FV"));
    const qint64 definition = addDefinition(schema, st);

    // Saves twice for one definition with only the type letter changed, so the row count and the
    // letter tell whether the second save replaced the first or was added beside it.
    for (const char *type : {"w", "d"})
        db().select(QStringLiteral("call pr_qj_ZapiszDefinicjeDekretuBT(%1,'%2','750','75023','421','0','12345',1,0,1,0,1,1)")
                        .arg(definition)
                        .arg(QLatin1String(type)));
    auto bt = db().select(QStringLiteral("SELECT TYP, KLAS_DZIAL, KLAS_ROZDZIAL, KLAS_PARAGRAF, KLAS_PARAGRAF_4, KLAS_SUBANALITYKA, WYDATEK, KOSZT, "
                                         "ZAANGAZOWANIE, DOCHOD, WPLYW, SRODKI_PIENIEZNE FROM QJS_DEFINICJA_BT WHERE ID_DEFINICJI = ?"),
                          {definition});
    ASSERT_EQ(bt.size(), 1); // the second save replaced the first
    const QStringList expectedBt{"d", "750", "75023", "421", "0", "12345", "1", "0", "1", "0", "1", "1"};
    for (int i = 0; i < expectedBt.size(); ++i)
        EXPECT_EQ(bt.value(0, i).toString(), expectedBt[i]) << bt.columns[i].toStdString();

    // Ledger type and journal are found by symbol because their ids are not fixed; the view must
    // later turn the stored ids back into these same symbols.
    const qint64 ledgerType = scalar(QStringLiteral("SELECT ID_TYP_DOK FROM TYP_DOK WHERE SYM_TYP_DOK_UZ = 'FS'")).toLongLong();
    const qint64 journal = scalar(QStringLiteral("SELECT ID_PACZKA FROM PACZKA WHERE KOD_PACZKI = 'SPR'")).toLongLong();
    // The description mixes an escaped apostrophe with Polish letters, so both unescaping and
    // character encoding are checked on the way through.
    db().select(QStringLiteral("call KB_ZapiszDaneTypuDokumentu(%1, %2,%3,0,'Sprzedaż '' %4',1,0)").arg(st).arg(ledgerType).arg(journal).arg(QStringLiteral("ąę")));
    const auto mapped = db().select(QStringLiteral("SELECT SYM_TYP_DOK_UZ, KOD_PACZKI, OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL FROM V_QJS_TYP_DOK "
                                                   "WHERE ID_QJS_TYP_DOK = ?"),
                                    {st});
    EXPECT_EQ(mapped.value(0, 0).toString(), QStringLiteral("FS"));
    EXPECT_EQ(mapped.value(0, 1).toString(), QStringLiteral("SPR"));
    EXPECT_EQ(mapped.value(0, 2).toString(), QStringLiteral("Sprzedaż ' ąę"));
    EXPECT_EQ(mapped.value(0, 3).toInt(), 1);

    // Both names of the parameter save write the same row.
    const qint64 parameter = call(QStringLiteral("Call KB_LusorZapiszDefinicjeInne(1, 0, %1, %2,0,0,'',0,'3','',1)").arg(schema).arg(st));
    db().select(QStringLiteral("Call dbo.pr_qj_ZapiszDefinicjeInne( 2, %1, %2, %3, 11, 12, 'O''pis', 1, '2', 'Wart''ość', 4)")
                    .arg(parameter)
                    .arg(schema)
                    .arg(st));
    const auto row = db().select(QStringLiteral("SELECT ID_OBIEKTU, ID_FUNKCJI, OPIS, CZY_NEGACJA, DOTYCZY, WARTOSC, MIEJSCE_WYWOLANIA "
                                                "FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"),
                                 {parameter});
    const QStringList expected{"11", "12", "O'pis", "1", "2", "Wart'ość", "4"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row.value(0, i).toString(), expected[i]) << row.columns[i].toStdString();
}

// The schema already has its document types when addSchema returns; running the initialisation
// again must not add any of them a second time.
TEST_F(PostingSchemaSaveTest, ANewSchemaGetsEveryDocumentTypeOfItsSourceOnce)
{
    const qint64 schema = addSchema(QStringLiteral("Typy"));
    // The expected number is read from the source's own list, so the test holds when document
    // types are added to it.
    const qint64 types = count(QStringLiteral("QJD_TYP_DOK"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {source()});
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), types);
    db().select(QStringLiteral("call KB_LusorIniSchematuKsiegowania(%1, %2)").arg(schema).arg(source()));
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), types);
    // Unmapped: no ledger type, no journal.
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ? AND (ID_XV_TYP_DOK <> 0 OR ID_XV_PACZKA <> 0)"), {schema}), 0);
}

TEST_F(PostingSchemaSaveTest, TheViewsNameWhatTheIdsPointAt)
{
    const qint64 schema = addSchema(QStringLiteral("Widoki"));
    const auto rich = addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    // WHERE 1 = 0 fetches no rows but still makes the database resolve the view, so a missing view
    // or one that refers to an unknown column fails here by name.
    for (const char *view : {"V_QJS_TYP_DOK", "V_QJS_DEFINICJA_DEKRETU", "V_QJS_DEFINICJA_INNE", "V_QJS_WARUNEK_DEKR", "V_QJS_WART_DOD_DEKR",
                             "V_QJS_WARUNEK_INNE", "V_QJS_WARUNEK_MPK", "V_QJS_SCHEMAT_MPK", "V_QJS_ANALITYKA1"})
        EXPECT_NO_THROW(db().select(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(view)))) << view;

    const auto type = db().select(QStringLiteral("SELECT TYP_DOKUMENTU, NAZWA, TYPY_DEKRETOW, SYM_TYP_DOK_UZ, KOD_PACZKI FROM V_QJS_TYP_DOK "
                                                 "WHERE ID_QJS_TYP_DOK = ?"),
                                  {schemaType(schema, QStringLiteral("FV"))});
    EXPECT_EQ(type.value(0, 0).toString(), QStringLiteral("FV"));
    EXPECT_EQ(type.value(0, 3).toString(), QString()); // not mapped yet

    // The view has to deliver the name of the amount type, where the table itself holds only
    // ID_TYPU_KWOTY.
    EXPECT_EQ(scalar(QStringLiteral("SELECT KWOTA FROM V_QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {rich.definition}).toString(),
              QStringLiteral("Wartość netto pozycji"));
    // Conditions reach their definition through the group, hence the join. Sorting by condition id
    // gives the rows a fixed order: the first is checked for the name of its kind, the second for
    // its type and the name of the condition it points at.
    const auto conditions = db().select(QStringLiteral("SELECT W.NAZWA_RODZAJU, W.TYP_FPD, W.NAZWA_WARUNKU FROM V_QJS_WARUNEK_DEKR W "
                                                       "JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = W.ID_GRUPY WHERE G.ID_DEFINICJI = ? "
                                                       "ORDER BY W.ID_WARUNKU_DEKR"),
                                        {rich.definition});
    ASSERT_EQ(conditions.size(), 2);
    EXPECT_EQ(conditions.value(0, 0).toString(), QStringLiteral("Stawka VAT"));
    EXPECT_EQ(conditions.value(1, 1).toString(), QStringLiteral("LW"));
    EXPECT_EQ(conditions.value(1, 2).toString(), QStringLiteral("Magazyn 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAZWA_OBIEKTU FROM V_QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"), {rich.parameterDefinition}).toString(),
              QStringLiteral("Data wpływu"));

    // A cost-centre schema is named by its automaton when it has one.
    const qint64 automaton = scalar(QStringLiteral("SELECT MIN(ID_MPK_SCHEMAT_NAG) FROM MPK_SCHEMAT_NAG")).toLongLong();
    // Added with an empty name of its own, so the name the view shows for it can only come from
    // the automaton.
    db().exec(QStringLiteral("INSERT INTO QJS_SCHEMAT_MPK (ID_DEFINICJI, NAZWA, CZY_AUTOMAT, ID_MPK_SCHEMAT_NAG) VALUES (?, '', 1, ?)"),
              {rich.definition, automaton});
    QStringList names;
    for (const auto &row : db().select(QStringLiteral("SELECT NAZWASCHEMATUMPK FROM V_QJS_SCHEMAT_MPK WHERE IDDEFINICJIDEKR = ? ORDER BY IDSCHEMATU"),
                                       {rich.definition})
                               .rows)
        names << row[0].toString();
    // Sorted by schema id, the one from addRichDefinitions comes first under its own name,
    // followed by the one just inserted under the automaton's name.
    EXPECT_EQ(names, (QStringList{"A podział", "Podział 50/50"}));
}
