/*
 * Checks how VAT groups are given to combinations of register, rate and features, and how those
 * assignments then reach the VAT rows of an imported batch. A table test covers the static rule;
 * the fixture tests write combinations straight into the database, let DosVatSchema work on them
 * and compare the object's state and the tables afterwards. Marks live in the schema object and
 * pick the loaded rows that assigning and deleting act on. Message boxes are scripted, with text
 * and answer queued before the call that raises them. The last test drives the same operations
 * through the window's keys and mouse.
 */
#include "lusor1/import/DosVatSchema.h"

#include "RecordingProgress.h"

#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "platform/text/Date.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using lusor1::DosVatSchema;
using lusor1::DosVatSchemaWindow;
using platform::text::Date;
using testsupport::dialogs;
using testsupport::RecordingProgress;

// The firm that the schemas and batches here belong to; the delete test puts one row under kFirm +
// 1 to prove that another firm's rows stay.
constexpr int kFirm = 77;

// Both refusals are compared as whole texts, so a change of wording in the rule has to be made
// here too. This one is for a group of another register, the next for a group that misses the
// rate, such as group 8 at rate 2.
const QString kRegisterFault = QStringLiteral("Nieprawidłowe przypisanie grupy podatkowej do typu rejestru.");
const QString kRateFault = QStringLiteral("Nieprawidłowe przypisanie grupy podatkowej do stawki VAT.");

// The rule is static and runs without the database fixture. A blank register is judged like S in
// the pairs tried here: group 8 passes at rate 1 and fails at rate 2 for both.
TEST(DosVatSchemaRules, AGroupMustFitTheRegisterAndTheRate)
{
    const struct {
        const char *type;
        int rate, group;
        // Empty when the assignment is allowed.
        QString fault;
    } cases[] = {
        {"S", 1, 8, QString()},   {"S", 2, 8, kRateFault},    {"S", 1, 11, kRegisterFault}, {" ", 1, 8, QString()},
        {" ", 2, 8, kRateFault},  {" ", 5, 130, QString()},   {"S", 4, 1, QString()},       {"S", 3, 2, QString()},
        {"S", 1, 4, kRateFault},  {"S", 11, 101, QString()},  {"Z", 1, 11, QString()},      {"Z", 1, 1, kRegisterFault},
        {"D", 3, 151, QString()}, {"D", 3, 170, kRegisterFault}, {"N", 1, 176, QString()},  {"N", 1, 153, kRegisterFault},
    };
    // The case is printed with a failure, because the two compared texts alone would not tell
    // which row of the table differed.
    for (const auto &c : cases)
        EXPECT_EQ(DosVatSchema::assignmentFault(QLatin1String(c.type), c.rate, c.group), c.fault)
            << c.type << " " << c.rate << " " << c.group;
}

class DosVatSchemaTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the inserts below use its db().
        DbTest::SetUp();
        // Groups for the registers S, Z and D, and one of type X that the window must leave out of
        // its list. The ids are out of order so that the list's own sorting shows.
        const struct {
            int id;
            const char *type, *name;
        } groups[] = {{8, "S", "Sprzedaż 22%"}, {1, "S", "Sprzedaż zwolniona"}, {101, "S", "Sprzedaż 23%"},
                      {11, "Z", "Zakup towarów"}, {151, "D", "Dostawa"}, {300, "X", "Inna"}};
        for (const auto &g : groups)
            db().exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, SKROT) VALUES (?, ?, ?)"),
                      {g.id, g.type, QString::fromUtf8(g.name)});
    }

    // Stores one combination and returns its record id. ZBIOR_ELEMENTOW is the match key:
    // register, rate and the feature padded to 40 characters, so S, 1 and TOW give "S1TOW" and 37
    // blanks, 42 characters in all. A group of 0 means none is assigned yet.
    qint64 combination(const QString &type, int rate, const QString &feature, int group = 0, int firm = kFirm)
    {
        // leftJustified pads but does not cut, so a feature of more than 40 characters would
        // lengthen the key.
        const QString key = type + QString::number(rate) + feature.leftJustified(40);
        return db().insertReturningId(QStringLiteral("INSERT INTO LUSORDOS_SCHEMAT_VAT (ID_FIRMY, ZBIOR_ELEMENTOW, ID_STAWKI, ID_GRUPY, "
                                                     "TYP_REJESTRU, CECHA1, CECHA2, CECHA3, CECHA4) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, '', '', '') RETURNING ID_REKORDU"),
                                      {firm, key, rate, group, type, feature});
    }
    // Reads the table and not the schema object, so it shows what was really stored. There is no
    // firm filter: rows of other firms appear too, in record id order.
    QString groupsInTable()
    {
        QStringList texts;
        for (const auto &row : db().select(QStringLiteral("SELECT CECHA1, ID_GRUPY FROM LUSORDOS_SCHEMAT_VAT ORDER BY ID_REKORDU")).rows)
            texts << row[0].toString() + QLatin1Char('=') + row[1].toString();
        return texts.join(QLatin1Char(' '));
    }
};

// Assigning goes through the marked rows in order and stores as it goes. A takes group 8 and loses
// its mark, B has rate 2 and is refused, C is not reached and D was not marked. What was stored
// before the refusal is not rolled back.
TEST_F(DosVatSchemaTest, AssigningStopsAtTheFirstMisfitLeavingItAndTheRestMarked)
{
    combination(QStringLiteral("S"), 1, QStringLiteral("A"));
    combination(QStringLiteral("S"), 2, QStringLiteral("B"));
    combination(QStringLiteral("S"), 1, QStringLiteral("C"));
    combination(QStringLiteral("S"), 1, QStringLiteral("D"));
    DosVatSchema schema(db(), kFirm);
    ASSERT_TRUE(schema.load());
    ASSERT_EQ(schema.combinations().size(), 4);
    for (int row : {0, 1, 2})
        schema.toggle(row);
    dialogs().expectMessage(kRateFault);
    EXPECT_FALSE(schema.assign(8));
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    EXPECT_EQ(groupsInTable(), QStringLiteral("A=8 B=0 C=0 D=0"));
    const auto &c = schema.combinations();
    EXPECT_EQ((QList<bool>{c[0].marked, c[1].marked, c[2].marked, c[3].marked}), (QList<bool>{false, true, true, false}));
    EXPECT_EQ(c[0].group, 8);
    EXPECT_EQ(schema.groupText(c[0].group), QStringLiteral("Sprzedaż 22%"));

    // With the misfit unmarked the rest take the group.
    schema.toggle(1);
    // C is the one row still marked: A lost its mark in the first run and B was unmarked just
    // above.
    EXPECT_TRUE(schema.assign(8));
    EXPECT_EQ(groupsInTable(), QStringLiteral("A=8 B=0 C=8 D=0"));
}

TEST_F(DosVatSchemaTest, DeletingMarkedCombinationsAsksFirst)
{
    combination(QStringLiteral("S"), 1, QStringLiteral("A"));
    combination(QStringLiteral("Z"), 2, QStringLiteral("B"));
    // Same register, rate and feature as the first row but of another firm, so a deletion by key
    // alone would take it too.
    combination(QStringLiteral("S"), 1, QStringLiteral("A"), 0, kFirm + 1);
    DosVatSchema schema(db(), kFirm);
    ASSERT_TRUE(schema.load());
    schema.toggle(0);
    // The second argument is the button the script presses: 2 declines, 1 accepts.
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć zaznaczone elementy?"), 2);
    EXPECT_FALSE(schema.deleteMarked());
    // Declining is the preselected button, so Enter pressed by habit deletes nothing. The question
    // of apply preselects 1 instead.
    EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
    EXPECT_EQ(groupsInTable(), QStringLiteral("A=0 B=0 A=0"));
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć zaznaczone elementy?"), 1);
    EXPECT_TRUE(schema.deleteMarked());
    EXPECT_EQ(groupsInTable(), QStringLiteral("B=0 A=0"));
    // The object has to drop the deleted row as well as the table does. The other firm's row is
    // not among its combinations.
    ASSERT_EQ(schema.combinations().size(), 1);
    EXPECT_FALSE(schema.combinations()[0].marked);
}

// The five VAT rows cover a sale, a purchase, a combination without a group, a letter that is no
// register, and a matching key in another batch. The last three must keep group 0 and period 0.
TEST_F(DosVatSchemaTest, ApplyingGivesTheBatchsVatRowsTheirGroupsAndPeriods)
{
    combination(QStringLiteral("S"), 1, QStringLiteral("TOW"), 8);
    combination(QStringLiteral("Z"), 2, QStringLiteral("TOW"), 11);
    combination(QStringLiteral("S"), 4, QStringLiteral("ZW"), 0);
    combination(QStringLiteral("X"), 1, QStringLiteral("TOW"), 8); // no register: changes nothing
    const auto batch = [&] {
        return db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, KONTEKST, ID_FIRMY) VALUES ('ZQ-NOX DOS', 20, ?) "
                                                     "RETURNING ID_TRANSAKCJI"),
                                      {kFirm});
    };
    // Both batches have the same firm and context, so the transaction id is what keeps them apart.
    const qint64 mine = batch(), other = batch();
    // Issue on 15 March and receipt on 20 April fall in different months, so the period written
    // later shows which of the two dates was used.
    const auto vatRow = [&](qint64 transaction, const QString &key) {
        const qint64 document = db().insertReturningId(
            QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, DATA_DOK_ORG, DATA_WPLYWU) VALUES (?, ?, ?) RETURNING ID_NAG_DOK"),
            {transaction, Date::fromYmd(2004, 3, 15), Date::fromYmd(2004, 4, 20)});
        db().exec(QStringLiteral("INSERT INTO QJ_VAT (ID_NAG_DOK, ID_GRUPY, DATA_OKRESU, ZBIOR_ELEMENTOW) VALUES (?, 0, 0, ?)"),
                  {document, key});
    };
    // Has to give the same text as combination() does, padding included, or the rows would not
    // match.
    const auto key = [](const char *letterAndRate, const char *feature) {
        return QString::fromLatin1(letterAndRate) + QString::fromLatin1(feature).leftJustified(40);
    };
    vatRow(mine, key("S1", "TOW"));
    vatRow(mine, key("Z2", "TOW"));
    vatRow(mine, key("S4", "ZW"));
    vatRow(mine, key("X1", "TOW"));
    vatRow(other, key("S1", "TOW"));

    DosVatSchema schema(db(), kFirm);
    ASSERT_TRUE(schema.load());
    RecordingProgress progress;
    // The question comes before the progress window, so declining leaves nothing opened.
    dialogs().expectMessage(QStringLiteral("Czy chcesz zastosować schemat dla bieżącej transakcji?"), 2);
    EXPECT_FALSE(schema.apply(mine, QStringLiteral("Import marca"), progress));
    EXPECT_TRUE(progress.opened.isEmpty());

    dialogs().expectMessage(QStringLiteral("Czy chcesz zastosować schemat dla bieżącej transakcji?"), 1);
    EXPECT_TRUE(schema.apply(mine, QStringLiteral("Import marca"), progress));
    EXPECT_EQ(dialogs().shown().last().message.defaultButton, 1);
    EXPECT_EQ(progress.opened,
              QStringList{QStringLiteral("ZQ-Telvo: Informacja / Proszę czekać. Trwa aktualizacja rejestru VAT dla transakcji: Import marca")});
    // Four combinations make steps of 25 percent from 0. The X combination counts as a step though
    // it changes no row.
    EXPECT_EQ(progress.values, (QList<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(progress.closed, 1);
    QStringList applied;
    // Ordered by VAT row id, so the results follow the order of the vatRow calls above.
    for (const auto &row : db().select(QStringLiteral("SELECT N.ID_TRANSAKCJI, V.ID_GRUPY, V.DATA_OKRESU FROM QJ_VAT V "
                                                      "JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK ORDER BY V.ID_VAT"))
                               .rows)
        applied << QStringLiteral("%1:%2:%3").arg(row[0].toLongLong() == mine ? "mine" : "other").arg(row[1].toInt()).arg(row[2].toInt());
    // Sales take the month of issue, purchases the month of receipt, each on its 2nd day.
    EXPECT_EQ(applied, (QStringList{QStringLiteral("mine:8:%1").arg(Date::fromYmd(2004, 3, 2)),
                                    QStringLiteral("mine:11:%1").arg(Date::fromYmd(2004, 4, 2)), QStringLiteral("mine:0:0"),
                                    QStringLiteral("mine:0:0"), QStringLiteral("other:0:0")}));
}

// Without combinations the question is still asked, and accepting it gives true with no progress
// window. A result of true therefore does not mean that rows were changed.
TEST_F(DosVatSchemaTest, ApplyingWithoutCombinationsOnlyAsks)
{
    DosVatSchema schema(db(), kFirm);
    ASSERT_TRUE(schema.load());
    RecordingProgress progress;
    dialogs().expectMessage(QStringLiteral("Czy chcesz zastosować schemat dla bieżącej transakcji?"), 1);
    EXPECT_TRUE(schema.apply(1, QStringLiteral("X"), progress));
    EXPECT_TRUE(progress.opened.isEmpty());
}

// The test does not call load() here; the lists are filled by building the window on the schema.
TEST_F(DosVatSchemaTest, TheWindowShowsTheBatchAndItsCombinations)
{
    combination(QStringLiteral("S"), 1, QStringLiteral("TOW"), 101);
    combination(QStringLiteral("S"), 1, QStringLiteral("USŁ"));
    combination(QStringLiteral(" "), 4, QStringLiteral("INNE"));
    // Applying needs both a transaction and context 20. The test stores no transaction 12: the
    // window shows the name it is handed.
    const struct {
        qint64 transaction;
        int context;
        const char *text;
        bool canApply;
    } cases[] = {{12, 20, "Bieżąca transakcja: Import marca", true},
                 {12, 40, "Bieżąca transakcja nie jest transakcją z ZQ-NOX dla DOS", false},
                 {0, 20, "Bieżąca transakcja: <brak transakcji>", false}};
    for (const auto &c : cases) {
        DosVatSchema schema(db(), kFirm);
        DosVatSchemaWindow window(schema, c.transaction, c.context, QStringLiteral("Import marca"), lusor1::windowServices());
        EXPECT_EQ(window.transactionText()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(window.applyButton()->isEnabled(), c.canApply);
    }

    DosVatSchema schema(db(), kFirm);
    DosVatSchemaWindow window(schema, 12, 20, QStringLiteral("Import marca"), lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Schemat VAT (Import dokumentów z ZQ-NOX dla DOS)"));
    QStringList groups;
    for (int i = 0; i < window.groupList()->count(); ++i)
        groups << window.groupList()->item(i)->text();
    // Sorted by register and then by id: 151 under D, then 1, 8 and 101 under S, then 11 under Z.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("(od 01-05-2004) Dostawa"), QStringLiteral("Sprzedaż zwolniona"), QStringLiteral("Sprzedaż 22%"),
                                   QStringLiteral("(od 01-05-2004) Sprzedaż 23%"), QStringLiteral("Zakup towarów")}));
    QTableWidget *list = window.combinationList();
    ASSERT_EQ(list->rowCount(), 3);
    // Starts at column 1 because column 0 holds the mark; then come the register, four features,
    // the rate and the group. A later call rereads the cells and so shows what F9 changed.
    const auto line = [&](int row) {
        QStringList cells;
        for (int c = 1; c < list->columnCount(); ++c)
            cells << list->item(row, c)->text();
        return cells.join(QLatin1Char('|'));
    };
    EXPECT_EQ(line(0), QStringLiteral("|INNE||||ZW|")); // the blank register first, shown empty
    EXPECT_EQ(line(1), QStringLiteral("Sprzedaż|USŁ||||22%|"));
    EXPECT_EQ(line(2), QStringLiteral("Sprzedaż|TOW||||22%|(od 01-05-2004) Sprzedaż 23%"));

    // Space marks and moves on; a click in the mark column marks that row; F9
    // gives the marked rows the group chosen in the group list.
    window.show();
    list->setFocus();
    // Space moves the bar down itself, so three presses from row 0 reach the three rows without an
    // arrow key.
    list->setCurrentCell(0, 1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    const auto marked = [&] {
        QList<bool> marks;
        for (const auto &c : schema.combinations())
            marks << c.marked;
        return marks;
    };
    EXPECT_EQ(marked(), (QList<bool>{true, true, true}));
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list.
    const QRect markCell = list->visualItemRect(list->item(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, markCell.center());
    EXPECT_EQ(marked(), (QList<bool>{true, true, false}));
    window.groupList()->setCurrentRow(2); // 22%: the exempt row is refused first
    dialogs().expectMessage(kRateFault);
    QTest::keyClick(&window, Qt::Key_F9);
    EXPECT_EQ(marked(), (QList<bool>{true, true, false}));
    // Space on row 0 now takes its mark away, which leaves row 1 as the one marked row for the
    // next F9.
    list->setCurrentCell(0, 1);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_F9);
    EXPECT_EQ(line(1), QStringLiteral("Sprzedaż|USŁ||||22%|Sprzedaż 22%"));
    EXPECT_EQ(marked(), (QList<bool>{false, false, false}));
    // A picture is saved when the variable names a folder; the test's result does not depend on
    // it.
    if (const QString shots = qEnvironmentVariable("ZQ_SCREENSHOTS"); !shots.isEmpty())
        window.grab().save(QDir(shots).filePath(QStringLiteral("schemat_vat.png")));
}

} // namespace
