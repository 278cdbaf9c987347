/*
 * Takes the definition of a posting through its whole life: built in the form, checked on saving,
 * changed, sorted, copied, cancelled and deleted. PostingDefinitionEditor holds the record, its
 * condition groups, actions and budget classification, and PostingDefinitionForm shows them and
 * passes on what the user does. Groups, conditions and actions are written to the database as they
 * are added, while the record's own fields are written by save(). Windows that would wait for a
 * person are answered by functions set beforehand, and expected messages are queued before the
 * step that raises them.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/CodeEditor.h"
#include "lusor1/posting/FormulaEditor.h"
#include "lusor1/posting/GroupNameForm.h"
#include "lusor1/posting/PostingDefinitionForm.h"
#include "product/selvik/BudgetClassification.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/InPlaceEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using lusor1::PostingDefinitionEditor;
using lusor1::PostingDefinitionForm;
using Side = PostingDefinitionEditor::Side;
using testsupport::dialogs;

// Gives each test a schema named "E1" with an "FV" document type. m_type is the key for amount
// types and condition kinds; the global VQJSTD_ID_QJS_TYP_DOK is the schema's own id for "FV" and
// is what the editors are opened with.
class PostingDefinitionTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        m_schema = addSchema(QStringLiteral("E1"));
        m_type = documentType(QStringLiteral("FV"));
        lusor1::VQJSTD_ID_QJS_TYP_DOK = schemaType(m_schema, QStringLiteral("FV"));
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
    }
    // The answers are global and outlast a test. One of them refers to a local counter of its
    // test, so leaving it in place would let a later call reach a variable that no longer exists.
    void TearDown() override
    {
        trabon::setPickerAnswer({});
        selvik::setClassificationAnswer({});
        lusor1::setGroupNameAnswer({});
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
        PostingTest::TearDown();
    }

    // Names are looked up within the "FV" document type, so the tests need no fixed ids.
    qint64 amountType(const QString &name) { return meta(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_KWOTY"), m_type, name); }
    qint64 conditionKind(const QString &name)
    {
        return meta(QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU"), m_type, name);
    }
    // Chooses as a user would: setCurrentIndex() alone does not send activated(), and the form
    // listens for that. A failed ASSERT leaves only this helper, so the calling test is marked as
    // failed but goes on.
    static void choose(QComboBox *combo, const QVariant &data)
    {
        const int at = combo->findData(data);
        ASSERT_GE(at, 0) << data.toString().toStdString();
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    }
    // The same by the visible text, for lists whose ids the test does not know.
    static void chooseText(QComboBox *combo, const QString &text)
    {
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    }
    // Gives the definition saved last only if nothing else was added since, so it is called
    // straight after the block that saves.
    qint64 newestDefinition() { return scalar(QStringLiteral("SELECT MAX(ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU")).toLongLong(); }

    qint64 m_schema = 0;
    qint64 m_type = 0;
};

// The three definitions of the worked example, built with the form alone.
TEST_F(PostingDefinitionTest, WorkedExampleIsBuiltWithTheForm)
{
    // Saving refuses an account missing from the chart, so the accounts are checked first; a
    // failure here points to the data and not to the form.
    const QStringList accounts = {QStringLiteral("201"), QStringLiteral("700")};
    for (const QString &a : accounts)
        ASSERT_TRUE(trabon::accountExists(vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, a)) << a.toStdString();
    {
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QStringLiteral("DOKUMENTY SPRZEDAŻY"), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        ASSERT_TRUE(editor.isOpen());
        PostingDefinitionForm form(editor, lusor1::windowServices());
        // Stands in for the account picker, so the click on the button returns at once with "201".
        trabon::setPickerAnswer([] { return QStringLiteral("201"); });
        form.bookButton(Side::Debit)->click();
        EXPECT_EQ(form.accountEntry(Side::Debit)->text(), QStringLiteral("201"));
        // Choosing an analytic kind changes the account text too: "201" gains "-x" for the part
        // that the kind will supply.
        choose(form.analyticList(Side::Debit), QStringLiteral("KON"));
        EXPECT_EQ(form.accountEntry(Side::Debit)->text(), QStringLiteral("201-x"));
        chooseText(form.amountTypeList(), QStringLiteral("Wartość brutto dokumentu"));
        form.descriptionEntry()->setText(QStringLiteral("Należność od odbiorcy"));
        form.saveClicked();
        EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    }
    const qint64 d11 = newestDefinition();
    {
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        PostingDefinitionForm form(editor, lusor1::windowServices());
        // The posting kind comes before the amount type, because changing the kind clears an
        // amount type already chosen.
        choose(form.postingKindList(), QStringLiteral("POZ"));
        form.accountEntry(Side::Credit)->setText(QStringLiteral("700"));
        chooseText(form.amountTypeList(), QStringLiteral("Wartość netto pozycji"));
        form.descriptionEntry()->setText(QStringLiteral("Sprzedaż towarów"));
        form.mergeCheck()->setChecked(true);
        form.saveClicked();
        EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    }
    const qint64 d12 = newestDefinition();
    {
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        PostingDefinitionForm form(editor, lusor1::windowServices());
        choose(form.postingKindList(), QStringLiteral("POZ"));
        // With this box ticked the text is an SQL expression. It is stored with
        // CZY_KONTO_MA_WLASNE = 1 and is not looked up in the chart, where '222-' || @p_stawka
        // could not be found.
        form.formulaCheck(Side::Credit)->setChecked(true);
        form.accountEntry(Side::Credit)->setText(QStringLiteral("'222-' || @p_stawka"));
        chooseText(form.amountTypeList(), QStringLiteral("Wartość VAT pozycji"));
        form.descriptionFormulaCheck()->setChecked(true);
        form.descriptionEntry()->setText(QStringLiteral("'VAT ' || @p_stawka || '%'"));
        form.mergeCheck()->setChecked(true);
        // The group "Podst." replaces the first group.
        lusor1::setGroupNameAnswer([] { return std::optional<QString>(QStringLiteral("Podst.")); });
        // The new group has to exist before the old one goes, since the last remaining group
        // cannot be deleted.
        form.groups()->addGroup();
        ASSERT_EQ(form.groupTabs()->count(), 2);
        // deleteGroup() takes the group of the current tab, and adding "Podst." has moved away
        // from the first one.
        form.groupTabs()->setCurrentIndex(0);
        form.groups()->deleteGroup();
        ASSERT_EQ(form.groupTabs()->count(), 1);
        EXPECT_EQ(form.groupTabs()->tabText(0), QStringLiteral("Podst."));
        lusor1::ConditionList *list = form.conditionList();
        list->addRow();
        ASSERT_TRUE(list->isEditing());
        // In the row editor, column 0 is the condition kind, 1 the operator and 2 the value. The
        // kind list carries its ids as text, hence the conversion of the number.
        choose(qobject_cast<QComboBox *>(list->editor()->editor(0)), QString::number(conditionKind(QStringLiteral("Stawka VAT"))));
        auto *op = qobject_cast<QComboBox *>(list->editor()->editor(1));
        op->setCurrentIndex(op->findData(QStringLiteral("<>")));
        qobject_cast<QLineEdit *>(list->editor()->editor(2))->setText(QStringLiteral("zw"));
        ASSERT_TRUE(list->acceptEdit());
        EXPECT_EQ(list->rows().size(), 1);
        form.saveClicked();
        EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    }
    const qint64 d13 = newestDefinition();
    EXPECT_EQ(dialogs().pendingCount(), 0);

    // Ordering by id returns the definitions in the order in which they were saved, which the
    // expected list relies on.
    const auto rows = db().select(QStringLiteral("SELECT ID_DEFINICJI, TYP_DEKRETU, KONTO_WN, KOD_RODZAJU_ANALITYKI_WN, CZY_KONTO_WN_WLASNE, "
                                                 "KONTO_MA, KOD_RODZAJU_ANALITYKI_MA, CZY_KONTO_MA_WLASNE, ID_TYPU_KWOTY, CZY_KWOTA_WLASNA, "
                                                 "OPIS, CZY_OPIS_WLASNY, CZY_OPIS_SQL, SCALAJ_POZYCJE, CZY_NEGACJA, CZY_WARUNEK_WLASNY "
                                                 "FROM QJS_DEFINICJA_DEKRETU WHERE ID_SCHEMATU = ? ORDER BY ID_DEFINICJI"),
                                  {m_schema});
    ASSERT_EQ(rows.size(), 3);
    // The two description flags exclude each other: the plain texts of the first two rows have 1
    // and 0, the formula of the third has 0 and 1.
    const QList<QVariantList> expected{
        {d11, "NAG", "201-x", "KON", 0, "", "BEZ", 0, amountType(QStringLiteral("Wartość brutto dokumentu")), 0, "Należność od odbiorcy", 1, 0, 0, 0, 0},
        {d12, "POZ", "", "BEZ", 0, "700", "BEZ", 0, amountType(QStringLiteral("Wartość netto pozycji")), 0, "Sprzedaż towarów", 1, 0, 1, 0, 0},
        {d13, "POZ", "", "BEZ", 0, "'222-' || @p_stawka", "BEZ", 1, amountType(QStringLiteral("Wartość VAT pozycji")), 0,
         "'VAT ' || @p_stawka || '%'", 0, 1, 1, 0, 0},
    };
    // Values are compared as trimmed text, so numbers and strings go through the same check and
    // padding in fixed-width columns does not count.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(rows.rows[r][c].toString().trimmed(), expected[r][c].toString()) << "row " << r << " column " << c;
    // The condition is reached through its group, so the row also proves that it belongs to
    // "Podst." and not to the deleted group.
    const auto condition = db().select(QStringLiteral("SELECT G.NAZWA, W.ID_RODZAJU_WARUNKU, W.OPERATOR, W.WARTOSC, W.CZY_NEGACJA "
                                                      "FROM QJS_WARUNEK_DEKR W JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = W.ID_GRUPY "
                                                      "WHERE G.ID_DEFINICJI = ?"),
                                       {d13});
    ASSERT_EQ(condition.size(), 1);
    EXPECT_EQ(condition.rows[0][0].toString(), QStringLiteral("Podst."));
    EXPECT_EQ(condition.rows[0][1].toLongLong(), conditionKind(QStringLiteral("Stawka VAT")));
    EXPECT_EQ(condition.rows[0][2].toString().trimmed(), QStringLiteral("<>"));
    EXPECT_EQ(condition.rows[0][3].toString(), QStringLiteral("zw"));
    EXPECT_EQ(condition.rows[0][4].toInt(), 0);
    // Every definition carries its classification row: "n", nothing else.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_BT"), QStringLiteral("TYP = 'n' AND ID_DEFINICJI IN (?, ?, ?)"), {d11, d12, d13}), 3);
}

// Adding and cancelling leaves nothing; deleting takes all that hangs on the definition.
TEST_F(PostingDefinitionTest, CancelledAddAndDeleteLeaveNoRows)
{
    qint64 id = 0;
    {
        // Opening for insertion already writes a row, which is why the id is above 0 and why a
        // cancel has something to remove.
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        id = editor.id();
        ASSERT_GT(id, 0);
        // Together with the condition and the action, this gives the cancel dependent rows to
        // clear besides the definition itself.
        ASSERT_TRUE(editor.addGroup(QStringLiteral("Druga")));
        const qint64 condition = editor.conditions().add();
        ASSERT_GT(condition, 0);
        ASSERT_GT(editor.addAction(), 0);
        editor.cancel();
    }
    EXPECT_EQ(rowsOfDefinition(id), (QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const qint64 rich = addRichDefinitions(m_schema, QStringLiteral("FV"), QStringLiteral("X")).definition;
    // Makes sure that the definition has dependent rows, so the zeros after the deletion mean that
    // they were removed.
    ASSERT_GT(rowsOfDefinition(rich)[3], 0);
    // The call takes no argument for its task; it finds the request in GLOBALREQUEST, which is
    // therefore set right before each call.
    vessa::GLOBALREQUEST = vessa::DeleteRecord;
    lusor1::QJSDefinicjaDekretu_Upd(rich, QString());
    EXPECT_EQ(rowsOfDefinition(rich), (QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A delete request with id 0 touches nothing.
    const qint64 before = count(QStringLiteral("QJS_DEFINICJA_DEKRETU"));
    vessa::GLOBALREQUEST = vessa::DeleteRecord;
    lusor1::QJSDefinicjaDekretu_Upd(0, QString());
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU")), before);
}

// Each check of the save, in order: its message, its field, nothing written.
TEST_F(PostingDefinitionTest, SaveChecksRefuseWithTheirMessage)
{
    using Focus = PostingDefinitionEditor::Focus;
    using Record = lusor1::PostingDefinitionRecord;
    using Budget = lusor1::BudgetClassification;
    const qint64 gross = amountType(QStringLiteral("Wartość brutto dokumentu"));
    // One way to spoil a good definition, with the message and the field that the save must answer
    // with. The change gets both the record and the classification, since the checks cover both.
    struct Case {
        const char *name;
        std::function<void(Record &, Budget &)> change;
        const char *message;
        Focus focus;
    };
    const QList<Case> cases{
        {"no amount type", [](Record &r, Budget &) { r.amountType = 0; }, "Proszę wybrać typ dekretowanej kwoty!", Focus::AmountType},
        {"no description type",
         [](Record &r, Budget &) {
             // The own description is switched off as well, so that the save has to go by the
             // description type, which is then missing.
             r.ownDescription = 0;
             r.descriptionType = 0;
         },
         "Proszę wybrać typ opisu pozycji!", Focus::DescriptionType},
        {"empty amount formula",
         [](Record &r, Budget &) {
             // Two spaces count as an empty formula.
             r.ownAmount = 1;
             r.amountFormula = QStringLiteral("  ");
         },
         "Proszę wprowadzić formułę dekretowanej kwoty!", Focus::AmountFormula},
        {"no accounts",
         [](Record &r, Budget &) {
             // Both sides have to be cleared to bring up this message, because one account is
             // enough for a save.
             r.debit.clear();
             r.credit.clear();
         },
         "Proszę ustalić numery kont!", Focus::Debit},
        {"account not in the chart", [](Record &r, Budget &) { r.credit = QStringLiteral("999-9"); }, "Konta 999-9 nie ma w planie kont!",
         Focus::Credit},
        {"no budget kind", [](Record &, Budget &b) { b.type = QStringLiteral("w"); }, "Proszę uzupełnić rodzaj klasyfikacji budżetowej !",
         Focus::BudgetBox1},
        {"chapter of four",
         [](Record &, Budget &b) {
             // The kind box and a three-digit section are filled in so that the save gets as far
             // as the chapter, where "7502" has four characters instead of five.
             b.type = QStringLiteral("w");
             b.box[0] = true;
             b.section = QStringLiteral("750");
             b.chapter = QStringLiteral("7502");
         },
         "Numer rozdziału klasyfikacji budżetowej powinien składać się z pięciu znaków !", Focus::BudgetChapter},
        {"no fourth digit",
         [](Record &, Budget &b) {
             // The paragraph's first three digits are there and the fourth is left out. It has a
             // field of its own, and the focus goes to that one.
             b.type = QStringLiteral("d");
             b.box[1] = true;
             b.section = QStringLiteral("750");
             b.chapter = QStringLiteral("75023");
             b.paragraph = QStringLiteral("421");
         },
         "Błędna 4 cyfra w paragrafie klasyfikacji budżetowej !", Focus::BudgetParagraph4},
        {"merging with a classification",
         [](Record &r, Budget &b) {
             // The classification is complete, so the only thing left to object to is merging,
             // which cannot go together with it.
             b = Budget{QStringLiteral("w"), QStringLiteral("750"), QStringLiteral("75023"), QStringLiteral("421"), QStringLiteral("0"), {}, {true}};
             r.merge = 1;
         },
         "Opcja scalania pozycji nie może być zaznaczona", Focus::Merge},
        {"own description of 51",
         [](Record &r, Budget &) { r.description = QString(51, QLatin1Char('a')); }, "Opis pozycji nie może być większy niż 50 znaków !",
         Focus::Description},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        // A debit account, an amount type and a description are in place before the change is
        // applied, so the message can be laid to what the case alters.
        editor.record().debit = QStringLiteral("201");
        editor.record().amountType = gross;
        editor.record().description = QStringLiteral("Opis");
        c.change(editor.record(), editor.budget());
        dialogs().expectMessage(QString::fromUtf8(c.message));
        // Starts at None, so a save that refused without naming a field would be noticed.
        Focus focus = Focus::None;
        EXPECT_FALSE(editor.save(&focus));
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        // The row exists from the moment the editor was opened, but its account is still empty
        // although the record holds one: the refused save wrote none of it.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(KONTO_WN, '') FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {editor.id()}).toString(),
                  QString());
        editor.cancel();
    }
    // The same 51 characters as a description formula, and a single credit account, are accepted.
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    // Only the credit side is filled, which is enough for the save.
    editor.record().credit = QStringLiteral("700");
    editor.record().amountType = gross;
    editor.setDescriptionFormula(true);
    // 50 letters and an apostrophe make 51 characters, one more than a plain description may have.
    // The limit does not apply to a formula, and the apostrophe must come back as it was.
    editor.record().description = QString(50, QLatin1Char('a')) + QLatin1Char('\'');
    EXPECT_TRUE(editor.save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPIS FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?"), {editor.id()}).toString(),
              QString(50, QLatin1Char('a')) + QLatin1Char('\''));
}

TEST_F(PostingDefinitionTest, AnalyticKindAdjustsTheAccount)
{
    // An account and a kind as given, and the account text that must result.
    struct Case {
        QString account;
        QString kind;
        QString expected;
    };
    // A kind other than "BEZ" adds "-x" where there is none, and an empty account becomes just
    // "x". An account that already has the mark stays as it is. "BEZ" cuts the text back to what
    // stands before the mark, so "201-x-5" becomes "201".
    const QList<Case> cases{{{}, QStringLiteral("KON"), QStringLiteral("x")},
                            {QStringLiteral("201"), QStringLiteral("KON"), QStringLiteral("201-x")},
                            {QStringLiteral("x"), QStringLiteral("KON"), QStringLiteral("x")},
                            {QStringLiteral("201-x"), QStringLiteral("PLA"), QStringLiteral("201-x")},
                            {QStringLiteral("201-x-5"), QStringLiteral("BEZ"), QStringLiteral("201")}};
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    for (const Case &c : cases) {
        // The editor is shared by the cases, so the account is set afresh each time; setAnalytic()
        // works from what the record holds.
        editor.record().debit = c.account;
        editor.setAnalytic(Side::Debit, c.kind);
        EXPECT_EQ(editor.record().debit, c.expected) << c.account.toStdString() << " " << c.kind.toStdString();
    }
    editor.setAccountFormula(Side::Debit, true);
    EXPECT_EQ(editor.record().debitAnalytic, QStringLiteral("BEZ"));
    // A picked account with "-x" takes its kind from the card of its synthetic account; without "-x", none.
    trabon::setPickerAnswer([] { return QStringLiteral("201-x"); });
    ASSERT_TRUE(editor.pickAccount(Side::Credit));
    EXPECT_EQ(editor.record().creditAnalytic, QStringLiteral("KON"));
    // Only the node's title differs from the editor above, and the same picked account "201-x" now
    // gives "PLA" instead of "KON".
    PostingDefinitionEditor trade(vessa::InsertRecord, 0, QStringLiteral("DOKUMENTY HANDLOWE"), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    ASSERT_TRUE(trade.pickAccount(Side::Credit));
    EXPECT_EQ(trade.record().creditAnalytic, QStringLiteral("PLA"));
    // An account without the mark sets the kind back, so the "PLA" of the previous pick does not
    // linger.
    trabon::setPickerAnswer([] { return QStringLiteral("700"); });
    ASSERT_TRUE(trade.pickAccount(Side::Credit));
    EXPECT_EQ(trade.record().creditAnalytic, QStringLiteral("BEZ"));
    // An empty answer means that the picker was left without a choice: the call returns false and
    // the account picked before stays.
    trabon::setPickerAnswer([] { return QString(); });
    EXPECT_FALSE(trade.pickAccount(Side::Credit));
    EXPECT_EQ(trade.record().credit, QStringLiteral("700"));
    editor.cancel();
    trade.cancel();
}

TEST_F(PostingDefinitionTest, GroupsAndConditions)
{
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    auto groups = editor.groups();
    // A new definition starts with one group, and the refusal below keeps it from ever having
    // none.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("Grupa podst."));
    dialogs().expectMessage(QStringLiteral("Musi istnieć chociaż jedna grupa warunków!"));
    EXPECT_FALSE(editor.deleteGroup(groups[0].id));
    ASSERT_TRUE(editor.addGroup(QStringLiteral("B")));
    ASSERT_TRUE(editor.addGroup(QStringLiteral("C")));
    // A new group becomes the current one, so this is the id of "C".
    const qint64 c = editor.currentGroup();
    // The second argument is true for a move up. "C" is the last group, so it cannot go further
    // down.
    EXPECT_FALSE(editor.moveGroup(c, false));
    ASSERT_TRUE(editor.moveGroup(c, true));
    // groups() returned a copy, so the list has to be read again to show the move. "C" is now at
    // index 1 and "B" at 2, and later checks use these positions.
    groups = editor.groups();
    EXPECT_EQ(groups[1].name, QStringLiteral("C"));
    EXPECT_EQ(groups[2].name, QStringLiteral("B"));

    // A condition without an operator is stored with "="; an empty typed value only after "Tak".
    editor.setCurrentGroup(groups[0].id);
    lusor1::ConditionStore &store = editor.conditions();
    // The condition goes into the current group, which is why the first group was selected before
    // this.
    const qint64 id = store.add();
    lusor1::Condition row{id, conditionKind(QStringLiteral("Stawka VAT")), {}, {}, 0, {}, QString(), QString(), 1};
    // The second argument is the button that answers the question. 2 declines, so the save returns
    // false; 1 is "Tak", and the same row is then accepted.
    dialogs().expectMessage(QStringLiteral("Nie ustalono wartości!"), 2);
    EXPECT_FALSE(store.save(row));
    dialogs().expectMessage(QStringLiteral("Nie ustalono wartości!"), 1);
    EXPECT_TRUE(store.save(row));
    auto stored = store.conditions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].op, QStringLiteral("="));
    EXPECT_EQ(stored[0].negated, 1);
    // The list kind needs its value.
    lusor1::Condition warehouse{id, conditionKind(QStringLiteral("Magazyn")), {}, {}, 0, {}, {}, QStringLiteral("="), 0};
    // This condition reuses the id of the stored one. Since it is refused, the "Stawka VAT"
    // condition stays in the database, and the end of the test counts on it.
    dialogs().expectMessage(QStringLiteral("Proszę ustalić wartość warunku!"));
    lusor1::ConditionStore::Field focus;
    EXPECT_FALSE(store.save(warehouse, &focus));
    EXPECT_EQ(focus, lusor1::ConditionStore::Field::Value);

    // Two groups, one empty: the save is refused on that group.
    editor.record().debit = QStringLiteral("201");
    editor.record().amountType = amountType(QStringLiteral("Wartość brutto dokumentu"));
    // Written straight into the record, so none of what setPostingKind() does takes place here: no
    // question about conditions and no clearing of the amount type.
    editor.record().postingKind = QStringLiteral("POZ");
    editor.record().amountType = amountType(QStringLiteral("Wartość netto pozycji"));
    // The first group has its condition, while "C" and "B" are both empty. The move put "C" ahead,
    // so it is the group that is named and made current.
    dialogs().expectMessage(QStringLiteral("W grupie warunków \"C\"|nie zdefiniowano żadnego warunku!"));
    PostingDefinitionEditor::Focus saveFocus;
    EXPECT_FALSE(editor.save(&saveFocus));
    EXPECT_EQ(saveFocus, PostingDefinitionEditor::Focus::GroupTab);
    EXPECT_EQ(editor.currentGroup(), groups[1].id);

    // A change to "NAG" offers the removal of the "POZ" condition; "Tak" removes it and no other.
    const qint64 others = count(QStringLiteral("QJS_WARUNEK_DEKR"));
    // Expected by the name of the condition and answered with "Tak".
    dialogs().expectMessage(QStringLiteral("Stawka VAT"), 1);
    editor.setPostingKind(QStringLiteral("NAG"));
    // The condition belongs to the first group while "C" is current, so the removal reaches beyond
    // the current group. A drop of exactly one in the whole table shows that nothing else went.
    EXPECT_EQ(count(QStringLiteral("QJS_WARUNEK_DEKR")), others - 1);
    // The amount type chosen before belonged to "POZ", so it is cleared and must be chosen again
    // for "NAG".
    EXPECT_EQ(editor.record().amountType, 0);
    EXPECT_EQ(editor.record().merge, 0);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    editor.cancel();
}

TEST_F(PostingDefinitionTest, NumericKindTakesNumbersOnly)
{
    db().exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL) VALUES (?, '@test_liczba', 'liczba')"),
              {source()});
    // The kind refers to the variable by name, and it is the variable's type 'liczba' that makes
    // its values be checked as numbers.
    const qint64 kind = db().insertReturningId(
        QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_DEKR (ID_TYPU_DOK, NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU, DOST_DEKR) "
                       "VALUES (?, 'Ilość', 'P', '@test_liczba', 'NAG|POZ|', 1) RETURNING ID_RODZAJU_WARUNKU"),
        {m_type});
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    lusor1::ConditionStore &store = editor.conditions();
    const qint64 id = store.add();
    struct Case {
        QString op;
        QString value;
        bool ok;
    };
    // With "=" the comma is the decimal sign, so "12,5" is one number. With "IN" it parts the
    // values, so "1, 2,x" fails on its third. A "LIKE" pattern such as "1%" is not checked as a
    // number.
    for (const Case &c : {Case{"=", "abc", false}, Case{"=", "12,5", true}, Case{"IN", "1, 2,x", false}, Case{"IN", "1,2", true},
                          Case{"LIKE", "1%", true}}) {
        if (!c.ok)
            dialogs().expectMessage(QStringLiteral("nie jest liczbą"));
        // All cases save over the same condition row, and a message is queued only for those that
        // must be refused.
        EXPECT_EQ(store.save({id, kind, {}, {}, 0, {}, c.value, c.op, 0}), c.ok) << c.op.toStdString() << " " << c.value.toStdString();
    }
    EXPECT_EQ(dialogs().pendingCount(), 0);
    editor.cancel();
}

TEST_F(PostingDefinitionTest, BudgetClassificationPickersAndStore)
{
    lusor1::BudgetClassification b;
    b.type = QStringLiteral("w");
    // The kind asked of the picker is the type followed by the number of the level: "w" and 2 give
    // "w2".
    EXPECT_EQ(b.pickerKind(2), QStringLiteral("w2"));
    b.chapter = QStringLiteral("75023");
    // Section and chapter are kept in step. "75023" begins with "750", so it stays; for "851" it
    // is replaced by the section padded to five characters. The other way round, choosing chapter
    // "60014" sets section "600".
    b.picked(1, QStringLiteral("750"));
    EXPECT_EQ(b.chapter, QStringLiteral("75023"));
    b.picked(1, QStringLiteral("851"));
    EXPECT_EQ(b.chapter, QStringLiteral("851  "));
    b.picked(2, QStringLiteral("60014"));
    EXPECT_EQ(b.section, QStringLiteral("600"));

    // The demonstration dictionary holds section 756 of income.
    EXPECT_EQ(selvik::classificationSymbols(QStringLiteral("d1"), QStringLiteral("75")).size(), 1);
    // Symbols are kept apart by type: "756" is found for "d1" but not for "w1".
    EXPECT_TRUE(selvik::classificationSymbols(QStringLiteral("w1"), QStringLiteral("756")).isEmpty());

    // Type "d" with only the box hidden from "w" on passes the kind check and stores the income kinds as 0.
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    PostingDefinitionForm form(editor, lusor1::windowServices());
    // Answers only for "n1", so the entries can fill only if a new definition starts with type "n"
    // and the form asks for level 1.
    selvik::setClassificationAnswer([](const QString &kind, const QString &) { return kind == QLatin1String("n1") ? QStringLiteral("756") : QString(); });
    form.pickBudget(1);
    EXPECT_EQ(form.budgetEntry(1)->text(), QStringLiteral("756"));
    // The chapter takes over the picked section, padded with two spaces to five characters.
    EXPECT_EQ(form.budgetEntry(2)->text(), QStringLiteral("756  "));
    editor.record().debit = QStringLiteral("201");
    editor.setAmountType(amountType(QStringLiteral("Wartość brutto dokumentu")));
    editor.record().description = QStringLiteral("Opis");
    lusor1::BudgetClassification &budget = editor.budget();
    // Of the four kind boxes only the last is set.
    budget = lusor1::BudgetClassification{QStringLiteral("d"), QStringLiteral("756"), QStringLiteral("75601"), QStringLiteral("035"),
                                          QStringLiteral("0"), QStringLiteral("1"), {false, false, false, true}};
    ASSERT_TRUE(editor.save());
    const auto row = db().select(QStringLiteral("SELECT TYP, KLAS_ROZDZIAL, WYDATEK, KOSZT, ZAANGAZOWANIE, DOCHOD, WPLYW, SRODKI_PIENIEZNE "
                                                "FROM QJS_DEFINICJA_BT WHERE ID_DEFINICJI = ?"),
                                 {editor.id()});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.rows[0][0].toString(), QStringLiteral("d"));
    EXPECT_EQ(row.rows[0][1].toString(), QStringLiteral("75601"));
    // Columns 2 to 7 are the six kind flags, which follow the type and the chapter.
    for (int c = 2; c < 8; ++c)
        EXPECT_EQ(row.rows[0][c].toInt(), 0) << c;
}

TEST_F(PostingDefinitionTest, ActionsMoveAndFormulaLists)
{
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    const auto kinds = editor.actionKinds();
    ASSERT_FALSE(kinds.isEmpty());
    lusor1::NamedId listKind;
    // Finds a kind whose value comes from a list, which the checks of a missing value below need;
    // the id check after the loop catches the case of none.
    for (const auto &k : kinds)
        if (k.kind == QLatin1String("LW"))
            listKind = k;
    ASSERT_GT(listKind.id, 0);
    const qint64 first = editor.addAction();
    const qint64 second = editor.addAction();
    dialogs().expectMessage(QStringLiteral("Proszę wybrać rodzaj wartości!"));
    // The braces fill the fields in order. With the id alone the kind is asked for; with a kind
    // and no list entry, the value.
    EXPECT_FALSE(editor.saveAction({first}));
    dialogs().expectMessage(QStringLiteral("Proszę ustalić wartość warunku!"));
    EXPECT_FALSE(editor.saveAction({first, listKind.id}));
    const auto entries = editor.actionEntries(listKind.id);
    ASSERT_FALSE(entries.isEmpty());
    // The fifth field is the id of the chosen list entry. The name was not given, yet shownValue()
    // returns it below, so it is looked up from the id.
    EXPECT_TRUE(editor.saveAction({first, listKind.id, {}, {}, entries[0].id}));
    // Moves the second action up, which leaves the first one, with its saved value, at the end.
    EXPECT_EQ(editor.moveAction(second, true), 1);
    EXPECT_EQ(editor.actions().first().id, second);
    EXPECT_EQ(editor.actions().last().shownValue(), entries[0].name);

    // An FBL query: one SELECT, run with the firm and year bound, never a write.
    const auto names = lusor1::formulaListEntries(
        QStringLiteral("SELECT NR_KONTA, NAZWA_KONTA FROM WARTOSCI_KONT WHERE ID_FIRMY = :ID_FIRMY AND ID_LATA_OBROT = :ID_LATA_OBROT AND NR_KONTA = '700'"));
    ASSERT_EQ(names.size(), 1);
    // The first column of the query becomes the name of the entry. The caller gave no values for
    // :ID_FIRMY and :ID_LATA_OBROT; the function binds them itself.
    EXPECT_EQ(names[0].name, QStringLiteral("700"));
    // The refused texts are a write on its own, a write behind a SELECT, and SELECTs that call
    // server functions. The last uses PostgreSQL's dot notation, in which value.name can stand for
    // name(value), so there is no ordinary call to see in it.
    for (const QString &bad : {QStringLiteral("DELETE FROM KOMUNIKAT"), QStringLiteral("SELECT 1; DELETE FROM KOMUNIKAT"),
                               QStringLiteral("UPDATE WARTOSCI_KONT SET NAZWA_KONTA = 'x'"),
                               QStringLiteral("SELECT pg_read_file('postgresql.conf'), 'x'"),
                               QStringLiteral("SELECT (CAST('data_directory' AS TEXT)).current_setting, 'x'")})
        EXPECT_THROW(lusor1::formulaListEntries(bad), platform::sql::SqlError) << bad.toStdString();
    // An exception alone would not prove that the UPDATE had no effect, so the table is checked as
    // well.
    EXPECT_EQ(count(QStringLiteral("WARTOSCI_KONT"), QStringLiteral("NAZWA_KONTA = 'x'")), 0);
    editor.cancel();
}

// Rows edited in place: a list kind brings its value list, a check keeps the row open,
// "Anuluj" while a row is open ends only that edit and takes the added row away.
TEST_F(PostingDefinitionTest, RowsEditedInPlace)
{
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    PostingDefinitionForm form(editor, lusor1::windowServices());
    choose(form.postingKindList(), QStringLiteral("POZ"));

    lusor1::ConditionList *list = form.conditionList();
    list->addRow();
    ASSERT_TRUE(list->isEditing());
    // A new row starts with a plain text field for its value.
    EXPECT_NE(qobject_cast<QLineEdit *>(list->editor()->editor(2)), nullptr);
    choose(qobject_cast<QComboBox *>(list->editor()->editor(0)), QString::number(conditionKind(QStringLiteral("Magazyn"))));
    // Choosing a list kind replaces the value field with a combo box, so the editor of column 2
    // has to be fetched again; a pointer taken before the choice would be stale.
    auto *values = qobject_cast<QComboBox *>(list->editor()->editor(2));
    ASSERT_NE(values, nullptr);
    ASSERT_GT(values->count(), 0);
    // The list is filled but nothing in it is selected, so the value still counts as missing and
    // the row stays open.
    dialogs().expectMessage(QStringLiteral("Proszę ustalić wartość warunku!"));
    EXPECT_FALSE(list->acceptEdit());
    EXPECT_TRUE(list->isEditing());
    values->setCurrentIndex(0);
    const QString warehouse = values->itemText(0);
    ASSERT_TRUE(list->acceptEdit());
    ASSERT_EQ(list->rows().size(), 1);
    // No operator was chosen in the row; it falls back to "=".
    EXPECT_EQ(list->rows()[0].op, QStringLiteral("="));
    EXPECT_EQ(list->rows()[0].shownValue(), warehouse);

    list->addRow();
    ASSERT_TRUE(list->isEditing());
    form.cancelClicked();
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(list->rows().size(), 1);
    // The added row is in the database before it is accepted, so the table is checked too and not
    // only the list on screen.
    EXPECT_EQ(count(QStringLiteral("QJS_WARUNEK_DEKR"), QStringLiteral("ID_GRUPY = ?"), {editor.currentGroup()}), 1);

    form.addActionButton()->click();
    ASSERT_TRUE(form.actionEditor()->isOpen());
    // For actions, column 1 is the kind and column 2 the value. The value editor is fetched after
    // the kind is chosen, since it depends on it.
    auto *kinds = qobject_cast<QComboBox *>(form.actionEditor()->editor(1));
    ASSERT_NE(kinds, nullptr);
    chooseText(kinds, QStringLiteral("Pomiń dekret"));
    auto *entries = qobject_cast<QComboBox *>(form.actionEditor()->editor(2));
    ASSERT_NE(entries, nullptr);
    const int yes = entries->findText(QStringLiteral("Tak"));
    ASSERT_GE(yes, 0);
    entries->setCurrentIndex(yes);
    ASSERT_TRUE(form.actionEditor()->accept());
    ASSERT_EQ(form.actionList()->rowCount(), 1);
    EXPECT_EQ(form.actionList()->item(0, 2)->text(), QStringLiteral("Tak"));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    editor.cancel();
}

// Ctrl+A, Ctrl+Left and Ctrl+Right work the condition groups from anywhere
// in the window but a text field, where they select its text and move by
// words as in any field: the group-name form is not asked there, and what is
// typed next goes into the field.
TEST_F(PostingDefinitionTest, GroupKeysLeaveTextFieldsTheirEditingKeys)
{
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    PostingDefinitionForm form(editor, lusor1::windowServices());
    int asked = 0;
    // Counts how often a group name is asked for, so a key that reaches the groups by mistake
    // shows even if no tab changes.
    lusor1::setGroupNameAnswer([&asked] {
        ++asked;
        return std::optional<QString>(QStringLiteral("Druga"));
    });
    form.show();
    form.activateWindow();
    // Keyboard focus, and with it the simulated keys, needs an active window; the wait gives up
    // after a set time instead of hanging.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, testsupport::kStuckAfterMs));
    QLineEdit *description = form.descriptionEntry();
    // Any control that is not a text field would do; this one shows what the same keys do outside
    // of one.
    QComboBox *elsewhere = form.postingKindList();
    const auto press = [](QWidget *widget, Qt::Key key) {
        widget->setFocus();
        QTest::keyClick(widget, key, Qt::ControlModifier);
    };

    QTest::keyClicks(description, QStringLiteral("Sprzedaz towarow"));
    press(description, Qt::Key_A);
    EXPECT_EQ(description->selectedText(), QStringLiteral("Sprzedaz towarow"));
    // Typing replaces the whole text only if Ctrl+A selected it. Without the selection "Opis"
    // would be added to the old words.
    QTest::keyClicks(description, QStringLiteral("Opis"));
    EXPECT_EQ(description->text(), QStringLiteral("Opis"));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(form.groupTabs()->count(), 1);

    // The same key on the combo box asks once and adds the group, which also becomes the current
    // one and so is the one moved below.
    press(elsewhere, Qt::Key_A);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(form.groupTabs()->count(), 2);
    ASSERT_EQ(form.groupTabs()->tabText(1), QStringLiteral("Druga"));

    // setText() leaves the caret at the end, position 16. Ctrl+Left goes to the start of
    // "towarow", which is 9 after the eight letters and the space, and Ctrl+Right later returns to
    // 16.
    description->setText(QStringLiteral("Sprzedaz towarow"));
    press(description, Qt::Key_Left);
    EXPECT_EQ(description->cursorPosition(), 9);
    EXPECT_EQ(form.groupTabs()->tabText(1), QStringLiteral("Druga"));
    // Outside the field the same key moves the current group one place to the left, so "Druga"
    // becomes the first tab.
    press(elsewhere, Qt::Key_Left);
    EXPECT_EQ(form.groupTabs()->tabText(0), QStringLiteral("Druga"));
    press(description, Qt::Key_Right);
    EXPECT_EQ(description->cursorPosition(), 16);
    // "Druga" is still first: Ctrl+Right moved the caret and did not push the group back.
    EXPECT_EQ(form.groupTabs()->tabText(0), QStringLiteral("Druga"));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    editor.cancel();
}

// The cost-centre tab lists the definition's schemas; "Powiel" copies the selected one and needs a row.
TEST_F(PostingDefinitionTest, CostCentreSchemasAreListedAndCopied)
{
    {
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        PostingDefinitionForm form(editor, lusor1::windowServices());
        // A new definition has no cost-centre schemas, and with no row to copy the button is off.
        EXPECT_EQ(form.costSchemaList()->rowCount(), 0);
        EXPECT_FALSE(form.copyCostSchemaButton()->isEnabled());
        editor.cancel();
    }
    // Supplies a stored definition with one cost-centre schema; the text passed last is the start
    // of that schema's name, "K podział".
    const qint64 rich = addRichDefinitions(m_schema, QStringLiteral("FV"), QStringLiteral("K")).definition;
    PostingDefinitionEditor editor(vessa::ChangeRecord, rich, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    ASSERT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.budget().type, QStringLiteral("w"));
    EXPECT_TRUE(editor.budget().box[0] && !editor.budget().box[1] && editor.budget().box[2] && editor.budget().box[3]);
    PostingDefinitionForm form(editor, lusor1::windowServices());
    ASSERT_EQ(form.costSchemaList()->rowCount(), 1);
    EXPECT_EQ(form.costSchemaList()->item(0, 0)->text(), QStringLiteral("Nie"));
    EXPECT_EQ(form.costSchemaList()->item(0, 1)->text(), QStringLiteral("MA"));
    EXPECT_EQ(form.costSchemaList()->item(0, 2)->text(), QStringLiteral("K podział"));
    // The copy is made of the current row, so one is selected before the click.
    form.costSchemaList()->setCurrentCell(0, 0);
    form.copyCostSchemaButton()->click();
    EXPECT_EQ(form.costSchemaList()->rowCount(), 2);
    // The copy is already in the table although the form has not been saved.
    EXPECT_EQ(count(QStringLiteral("QJS_SCHEMAT_MPK"), QStringLiteral("ID_DEFINICJI = ?"), {rich}), 2);
    // Cancelling a change leaves the definition in place.
    form.cancelClicked();
    // The form has already been cancelled, and cancelling its editor as well must still leave the
    // stored definition alone.
    editor.cancel();
    EXPECT_EQ(rowsOfDefinition(rich)[0], 1);
}

namespace {

// Runs the action on the formula editor the form opens modally, then makes sure it is closed.
void inFormulaEditor(std::function<void(lusor1::FormulaEditorWindow &)> action)
{
    // Has to be called before the click that opens the window. That click does not return while
    // the modal window is open, and it is the window's own event loop that fires the timer. The
    // action is copied because this function has returned by then.
    QTimer::singleShot(0, [action] {
        auto *editor = qobject_cast<lusor1::FormulaEditorWindow *>(QApplication::activeModalWidget());
        if (!editor) {
            ADD_FAILURE() << "the formula editor did not open";
            return;
        }
        action(*editor);
        // An action that leaves the window open would keep the click from ever returning, so the
        // window is closed here.
        if (editor->isVisible())
            editor->closeWith(platform::ui::Cancelled);
    });
}

} // namespace

// Each formula of a stored definition opens in the editor as it is stored;
// "Zapisz" of the text unchanged keeps it, of a changed text puts that in,
// and the definition saves what the form then holds.
TEST_F(PostingDefinitionTest, TheFormulaEditorOpensWithTheStoredFormula)
{
    // Three of the four texts contain quotes, which must pass through the database and the editor
    // window unchanged.
    const QString debit = QStringLiteral("'201-' || @kod_kontrahenta");
    const QString amount = QStringLiteral("@wartosc_netto * 2");
    const QString description = QStringLiteral("'Sprzedaż ' || @numer");
    const QString condition = QStringLiteral("@stawka <> 'zw'");
    {
        PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
        PostingDefinitionForm form(editor, lusor1::windowServices());
        choose(form.postingKindList(), QStringLiteral("POZ"));
        // The boxes that turn the entries into formulas are ticked before the texts are set.
        form.formulaCheck(Side::Debit)->setChecked(true);
        form.accountEntry(Side::Debit)->setText(debit);
        form.ownAmountCheck()->setChecked(true);
        form.amountFormulaEntry()->setText(amount);
        form.descriptionFormulaCheck()->setChecked(true);
        form.descriptionEntry()->setText(description);
        form.conditionFormulaCheck()->setChecked(true);
        form.conditionFormulaEntry()->setText(condition);
        form.saveClicked();
        ASSERT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    }
    const qint64 id = newestDefinition();
    // For each formula its column, its text, and the button and entry that belong to it. The
    // lambdas capture nothing, so they convert to plain function pointers. For the account it is
    // bookButton, the button that opens the account picker as long as the formula box is not
    // ticked.
    const struct {
        const char *column;
        QString stored;
        QPushButton *(*button)(const PostingDefinitionForm &);
        QLineEdit *(*entry)(const PostingDefinitionForm &);
    } fields[] = {
        {"KONTO_WN", debit, [](const PostingDefinitionForm &f) { return f.bookButton(Side::Debit); },
         [](const PostingDefinitionForm &f) { return f.accountEntry(Side::Debit); }},
        {"KWOTA_WLASNA", amount, [](const PostingDefinitionForm &f) { return f.amountFormulaButton(); },
         [](const PostingDefinitionForm &f) { return f.amountFormulaEntry(); }},
        {"OPIS", description, [](const PostingDefinitionForm &f) { return f.descriptionFormulaButton(); },
         [](const PostingDefinitionForm &f) { return f.descriptionEntry(); }},
        {"WARUNEK_WLASNY", condition, [](const PostingDefinitionForm &f) { return f.conditionFormulaButton(); },
         [](const PostingDefinitionForm &f) { return f.conditionFormulaEntry(); }},
    };
    for (const auto &field : fields) {
        SCOPED_TRACE(field.column);
        const QString changed = field.stored + QStringLiteral(" + 1");
        {
            // Opened anew for each field, so the text shown comes from the database and not from
            // an earlier form. The definition by then carries the changes of the fields before it.
            PostingDefinitionEditor editor(vessa::ChangeRecord, id, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
            ASSERT_TRUE(editor.isOpen());
            PostingDefinitionForm form(editor, lusor1::windowServices());
            // Copied out while the window is open, because it is gone once the click returns.
            QString title, shown;
            inFormulaEditor([&](lusor1::FormulaEditorWindow &window) {
                title = window.windowTitle();
                shown = window.editor()->text();
                window.saveClicked();
            });
            field.button(form)->click();
            // The mode named in the title matches the posting kind "POZ" stored with the
            // definition.
            EXPECT_EQ(title, QStringLiteral("Edytor formuł (tryb: definicja dla pozycji dokumentu) "));
            EXPECT_EQ(shown, field.stored);
            EXPECT_EQ(field.entry(form)->text(), field.stored) << "unchanged and saved: kept";
            // The second opening puts in another text; the entry has to show it even before the
            // form is saved.
            inFormulaEditor([&](lusor1::FormulaEditorWindow &window) {
                window.editor()->setText(changed);
                window.saveClicked();
            });
            field.button(form)->click();
            EXPECT_EQ(field.entry(form)->text(), changed);
            form.saveClicked();
            EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
        }
        // A column name cannot be bound as a parameter, so it is put into the text; it comes from
        // the fixed table above.
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM QJS_DEFINICJA_DEKRETU WHERE ID_DEFINICJI = ?").arg(QLatin1String(field.column)), {id})
                      .toString(),
                  changed);
    }
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// A click on a header orders the conditions by that column, values case-free; a second click turns the order.
TEST_F(PostingDefinitionTest, ConditionsSortByTheirHeaders)
{
    PostingDefinitionEditor editor(vessa::InsertRecord, 0, QString(), lusor1::VQJSTD_ID_QJS_TYP_DOK);
    PostingDefinitionForm form(editor, lusor1::windowServices());
    lusor1::ConditionStore &store = editor.conditions();
    const qint64 kind = conditionKind(QStringLiteral("Forma płatności"));
    // The capital letter makes the test tell the two ways of sorting apart: by character code "C"
    // would come before "a", without regard to case it comes last.
    for (const QString &value : {QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a")})
        ASSERT_TRUE(store.save({store.add(), kind, {}, {}, 0, {}, value, QStringLiteral("="), 0}));
    lusor1::ConditionList *list = form.conditionList();
    // The conditions were saved past the list, straight into the store, so the list has to read
    // them again.
    list->reload();
    // Reads column 2, the value, from the table itself, so the order compared is the one on
    // screen.
    const auto values = [list] {
        QStringList v;
        for (int r = 0; r < list->table()->rowCount(); ++r)
            v << list->table()->item(r, 2)->text();
        return v;
    };
    EXPECT_EQ(values(), (QStringList{"b", "C", "a"}));
    // The header's signal is raised directly, without a mouse click, so the form need not be
    // shown.
    emit list->table()->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(values(), (QStringList{"a", "b", "C"}));
    emit list->table()->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(values(), (QStringList{"C", "b", "a"}));
    // The row buttons act on the row shown.
    list->table()->setCurrentCell(0, 0);
    // Row 0 on screen is now "C", while the condition stored first is "b". Deleting must take the
    // one shown, and the two left keep the falling order.
    list->deleteRow(0);
    EXPECT_EQ(values(), (QStringList{"b", "a"}));
    editor.cancel();
}
