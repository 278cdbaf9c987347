/*
 * Checks how a firm gets, changes and reads back its own settings for importing payroll postings.
 * Templates lie under firm 0 and year 0; opening a configuration copies the template of its kind
 * to the current firm and year, and later openings find that copy. On the copy rest the choice of
 * journal and document type, saved through a window, and the line editor, which takes a line's key
 * and its header's key. The tests put rows in with SQL, act through these objects and read the
 * tables again, so most comparisons are with what was stored.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/import/PayrollConfiguration.h"
#include "lusor1/import/PayrollLineForm.h"
#include "product/fanvor/Dictionaries.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/BrowseList.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

using lusor1::PayrollConfiguration;
using lusor1::PayrollLineEditor;
using testsupport::dialogs;

// The demonstration firm and year with the contracts template of the schema
// (four lines without accounts) and, its own configuration taken away, no
// header of its own yet.
class PayrollConfigurationTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // Lines go before headers: the subquery finds them through the header rows, so with the
        // headers gone first it would match nothing and the lines would stay behind. The filter by
        // firm leaves the templates of firm 0 in place, and the tests need them for copying.
        db().exec(QStringLiteral("DELETE FROM G_POZ_DOK WHERE ID_G_NAG_DOK IN (SELECT ID_G_NAG_DOK FROM G_NAG_DOK WHERE ID_FIRMY = ?)"),
                  {vessa::DANE_ID_FIRMY});
        db().exec(QStringLiteral("DELETE FROM G_NAG_DOK WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
    }
    // Both hooks are set through free functions, not held by the fixture, while the lambdas put
    // into them refer to local variables of a test body. Left in place they could be called after
    // those variables are gone.
    void TearDown() override
    {
        trabon::setPickerAnswer({});
        fanvor::setDictionaryHook({});
        DbTest::TearDown();
    }

    // Kind 1 is the payroll list and kind 6 the contracts, as the window titles further down pair
    // them. Firm 0 together with year 0 marks a header as a template.
    qint64 templateOf(int kind)
    {
        return db().scalar(QStringLiteral("SELECT ID_G_NAG_DOK FROM G_NAG_DOK WHERE ID_FIRMY = 0 AND ID_LATA_OBROT = 0 AND ID_G_TYPY_DOK = ?"),
                           {kind})
            .toLongLong();
    }
    // A count instead of a key tells three outcomes apart: 0 after a failed opening, 1 after a
    // good one, and 2 if a second opening had copied the template again.
    qint64 firmHeaders(int kind)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM G_NAG_DOK WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND ID_G_TYPY_DOK = ?"),
                           {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, kind})
            .toLongLong();
    }
    // Turns a header's lines into comparable texts, five columns joined by bars, for example
    // "Rodzaj||404||" for a line with just a kind and a debit account. Trimming makes padded and
    // unpadded values equal, and a null reads the same as an empty text. Sorting by key makes a
    // comparison of two lists check the order of insertion as well.
    QStringList lineTexts(qint64 header)
    {
        QStringList texts;
        for (const auto &row : db().select(QStringLiteral("SELECT OPIS_PELT, OPIS_TELVO, KONTO_WN, KONTO_MA, AGREGAT FROM G_POZ_DOK "
                                                          "WHERE ID_G_NAG_DOK = ? ORDER BY ID_G_POZ_DOK"),
                                           {header})
                                   .rows) {
            QStringList fields;
            for (const auto &value : row)
                fields << value.toString().trimmed();
            texts << fields.join(QLatin1Char('|'));
        }
        return texts;
    }
    qint64 addLine(qint64 header, const QString &aggregate, const QString &debit, const QString &credit, const QString &description)
    {
        // The bound values follow the order of the columns, not of the parameters: the aggregate
        // comes first in the call but after both accounts in the statement. OPIS_PELT is the same
        // in all lines added here, so a difference in texts comes from the other columns.
        return db().insertReturningId(QStringLiteral("INSERT INTO G_POZ_DOK (ID_G_NAG_DOK, KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO) "
                                                     "VALUES (?, ?, ?, ?, 'Rodzaj', ?) RETURNING ID_G_POZ_DOK"),
                                      {header, debit, credit, aggregate, description});
    }
    // A journal belongs to a firm and a year, so the same code in another year is a different row.
    // Document types, looked up below, are found by firm and symbol with no year.
    qint64 journal(const QString &code)
    {
        return db().scalar(QStringLiteral("SELECT ID_PACZKA FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"),
                           {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, code})
            .toLongLong();
    }
    qint64 type(const QString &symbol)
    {
        return db().scalar(QStringLiteral("SELECT ID_TYP_DOK FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?"),
                           {vessa::DANE_ID_FIRMY, symbol})
            .toLongLong();
    }
    void setOption(int option, const QString &value)
    {
        // Removing the old row first leaves one value per option, however often a test sets it.
        db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND ID_OPCJE = ?"),
                  {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, option});
        db().exec(QStringLiteral("INSERT INTO OPCJE_SYSTEMOWE (ID_FIRMY, ID_LATA_OBROT, ID_OPCJE, NAZWA_WARTOSCI) VALUES (?, ?, ?, ?)"),
                  {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, option, value});
    }
};

TEST_F(PayrollConfigurationTest, KindsListShowsOnlyPayrollListsAndContractsInEveryOrder)
{
    // The symbol AA would sort before LP, so a list that failed to filter the kinds would show it
    // at once in the first comparison.
    db().exec(QStringLiteral("INSERT INTO G_TYPY_DOK (ID_G_TYPY_DOK, SYMBOL, NAZWA) VALUES (3, 'AA', 'Zasiłki')"));
    lusor1::PayrollKindsWindow window(lusor1::windowServices());
    const auto symbols = [&] {
        QStringList shown;
        for (int row = 0; row < window.list()->model()->rowCount(); ++row)
            shown << window.list()->model()->index(row, 0).data().toString().trimmed();
        return shown;
    };
    EXPECT_EQ(symbols(), (QStringList{"LP", "UM"}));
    // The direction stays when the order changes. Ascending by symbol gives LP, UM; this click
    // turns it to UM, LP; the change to names keeps it descending, and the second click brings LP,
    // UM back.
    window.directionButton()->click();
    EXPECT_EQ(symbols(), (QStringList{"UM", "LP"}));
    window.orderList()->setCurrentIndex(1); // by name, descending: "Umowy", "Lista płac"
    EXPECT_EQ(symbols(), (QStringList{"UM", "LP"}));
    window.directionButton()->click();
    EXPECT_EQ(symbols(), (QStringList{"LP", "UM"}));
}

// Both orders are of texts: whatever is typed searches them, with no message.
TEST_F(PayrollConfigurationTest, TypingSearchesTheKindsQuietly)
{
    lusor1::PayrollKindsWindow window(lusor1::windowServices());
    for (int order : {0, 1}) {
        window.orderList()->setCurrentIndex(order);
        testsupport::expectQuietTyping(window.list(), db(), testsupport::SortedBy::Text);
    }
}

TEST_F(PayrollConfigurationTest, FirstOpeningCopiesTheTemplateOnceWithItsLinesInOrder)
{
    const qint64 pattern = templateOf(6);
    // The four template lines have no accounts, so this fifth one is what shows that an account is
    // copied too. The apostrophes in its description must come through the copying unchanged.
    addLine(pattern, QString(), QStringLiteral("231-1"), QString(), QStringLiteral("Rachunek 'zlecenie'"));
    const QStringList expected = lineTexts(pattern);
    ASSERT_EQ(expected.size(), 5);

    PayrollConfiguration first(6);
    ASSERT_TRUE(first.open());
    EXPECT_EQ(firmHeaders(6), 1);
    EXPECT_EQ(lineTexts(first.header()), expected);
    const auto stored = db().select(QStringLiteral("SELECT ID_PACZKA, ID_TYP_DOK FROM G_NAG_DOK WHERE ID_G_NAG_DOK = ?"), {first.header()});
    // The copy starts with no journal and no document type chosen, which the header stores as 0 in
    // both columns.
    EXPECT_EQ(stored.value(0, 0).toLongLong(), 0);
    EXPECT_EQ(stored.value(0, 1).toLongLong(), 0);

    // A second object has nothing in memory from the first, so it can get the same header key just
    // by finding the stored copy.
    PayrollConfiguration second(6);
    ASSERT_TRUE(second.open());
    EXPECT_EQ(second.header(), first.header());
    EXPECT_EQ(firmHeaders(6), 1);
    EXPECT_EQ(lineTexts(first.header()).size(), 5);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(PayrollConfigurationTest, CreationFailuresWriteNothing)
{
    // No template of the kind.
    db().exec(QStringLiteral("DELETE FROM G_POZ_DOK WHERE ID_G_NAG_DOK = ?"), {templateOf(6)});
    // The header goes after its lines, because templateOf in the statement before needs the header
    // row to find them.
    db().exec(QStringLiteral("DELETE FROM G_NAG_DOK WHERE ID_FIRMY = 0 AND ID_G_TYPY_DOK = 6"));
    dialogs().expectMessage(QStringLiteral("Wystąpił błąd podczas tworzenia definicji. Brak wzorca definicji."));
    EXPECT_FALSE(PayrollConfiguration(6).open());
    EXPECT_EQ(firmHeaders(6), 0);

    // The lines cannot be copied: the header goes too.
    db().exec(QStringLiteral("DROP TABLE G_POZ_DOK"));
    // From here on kind 1 is used, since the template of kind 6 is already gone and would end the
    // opening earlier, with the other message. This single failed opening shows two messages, the
    // second naming the step that failed.
    dialogs().expectMessage(QString());
    dialogs().expectMessage(QStringLiteral("Wystąpił błąd podczas tworzenia definicji. Tworzenie nagłówka definicji."));
    EXPECT_FALSE(PayrollConfiguration(1).open());
    EXPECT_EQ(firmHeaders(1), 0);
    EXPECT_EQ(dialogs().pendingCount(), 0);

    // No firm or year: closes without a word.
    vessa::DANE_LATA_OBROTOWE = 0;
    // The lines table is still missing here and no message is scripted, so the opening has to give
    // up on the year before it tries to copy anything.
    EXPECT_FALSE(PayrollConfiguration(1).open());
}

TEST_F(PayrollConfigurationTest, StoredChoiceWinsThenTheDefaultOptionThenTheFirstEntry)
{
    // The rows walk down the order of preference. With KAS stored and active, option PLA is
    // ignored; with KAS deactivated, PLA is taken. An option is compared without its surrounding
    // blanks, so " PLA " finds PLA, while XYZ matches no journal and leaves the first entry, BAN.
    // The types follow the same path with BO as their first entry.
    const struct {
        const char *stored;   // saved in the header ("" = none)
        const char *option;   // option value (nullptr = no option row)
        bool storedInactive;  // the stored one has been deactivated since
        const char *shown;
    } journals[] = {{"", nullptr, false, "BAN"},   {"", "PLA", false, "PLA"},   {"", " PLA ", false, "PLA"},
                    {"", "XYZ", false, "BAN"},     {"KAS", "PLA", false, "KAS"}, {"KAS", "PLA", true, "PLA"}},
      types[] = {{"", nullptr, false, "BO"}, {"", "UM", false, "UM"}, {"LP", "UM", false, "LP"}, {"LP", "UM", true, "UM"}};

    for (const auto &c : journals) {
        SCOPED_TRACE(c.shown);
        // The passes share one database, so the journals that an earlier row deactivated and the
        // option it set must be undone before the next row is prepared.
        db().exec(QStringLiteral("UPDATE PACZKA SET CZY_AKTYWNA = 1"));
        db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 178"));
        if (c.option)
            setOption(178, QString::fromLatin1(c.option));
        // This object is there for its header key: in the first pass its opening creates the
        // header, in later ones it finds it. The stored choice is then written under it with SQL.
        PayrollConfiguration setup(6);
        ASSERT_TRUE(setup.open());
        db().exec(QStringLiteral("UPDATE G_NAG_DOK SET ID_PACZKA = ? WHERE ID_G_NAG_DOK = ?"),
                  {journal(QString::fromLatin1(c.stored)), setup.header()});
        if (c.storedInactive)
            db().exec(QStringLiteral("UPDATE PACZKA SET CZY_AKTYWNA = 0 WHERE ID_PACZKA = ?"), {journal(QString::fromLatin1(c.stored))});
        // The choice is settled from the tables as they are at opening, so a fresh object is
        // needed after the rows above have been changed. The index it gives points into its own
        // list of journals.
        PayrollConfiguration logic(6);
        ASSERT_TRUE(logic.open());
        EXPECT_EQ(logic.journals().value(logic.journalIndex()).code, QString::fromLatin1(c.shown));
    }
    for (const auto &c : types) {
        SCOPED_TRACE(c.shown);
        db().exec(QStringLiteral("UPDATE TYP_DOK SET CZY_AKTYWNY = 1"));
        // Document types take their default from option 177, journals from option 178.
        db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 177"));
        if (c.option)
            setOption(177, QString::fromLatin1(c.option));
        PayrollConfiguration setup(6);
        ASSERT_TRUE(setup.open());
        db().exec(QStringLiteral("UPDATE G_NAG_DOK SET ID_TYP_DOK = ? WHERE ID_G_NAG_DOK = ?"), {type(QString::fromLatin1(c.stored)), setup.header()});
        if (c.storedInactive)
            db().exec(QStringLiteral("UPDATE TYP_DOK SET CZY_AKTYWNY = 0 WHERE ID_TYP_DOK = ?"), {type(QString::fromLatin1(c.stored))});
        PayrollConfiguration logic(6);
        ASSERT_TRUE(logic.open());
        EXPECT_EQ(logic.types().value(logic.typeIndex()).code, QString::fromLatin1(c.shown));
    }
}

TEST_F(PayrollConfigurationTest, WindowSavesTheChoiceAndRereadsListsAfterTheDictionaries)
{
    PayrollConfiguration logic(6);
    ASSERT_TRUE(logic.open());
    lusor1::PayrollConfigurationWindow window(logic, QStringLiteral("UM Umowy"), lusor1::windowServices());
    // These are the four lines of the contracts template, copied when the configuration was
    // opened.
    EXPECT_EQ(window.lines()->model()->rowCount(), 4);
    EXPECT_TRUE(window.changeButton()->isEnabled());

    // A journal added in the dictionary shows at once.
    fanvor::setDictionaryHook([&](const QString &name) {
        // The hook takes the place of the dictionary window and adds a journal while that window
        // would be open. The name it receives shows which dictionary was asked for.
        EXPECT_EQ(name, QStringLiteral("PACZKI"));
        db().exec(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI, OPIS_PACZKI, CZY_AKTYWNA) VALUES (?, ?, 'AAA', 'Nowy', 1)"),
                  {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
    });
    window.journalDictionary();
    // Seven active journals and the one just added. The count can be right only if the window
    // reads the list again after the dictionary returns.
    EXPECT_EQ(window.journalList()->count(), 8);
    // Entries are found by the key they carry, not by position, as the new journal may move the
    // others. A key not in the list would give -1 and clear the selection, and the saved values
    // compared below would then differ.
    window.journalList()->setCurrentIndex(window.journalList()->findData(journal(QStringLiteral("PLA"))));
    window.typeList()->setCurrentIndex(window.typeList()->findData(type(QStringLiteral("UM"))));
    window.saveClicked();
    const auto stored = db().select(QStringLiteral("SELECT ID_PACZKA, ID_TYP_DOK FROM G_NAG_DOK WHERE ID_G_NAG_DOK = ?"), {logic.header()});
    EXPECT_EQ(stored.value(0, 0).toLongLong(), journal(QStringLiteral("PLA")));
    EXPECT_EQ(stored.value(0, 1).toLongLong(), type(QStringLiteral("UM")));
}

TEST_F(PayrollConfigurationTest, NoActiveJournalOrTypeSavesZeroAndPayrollListsHaveNoLines)
{
    db().exec(QStringLiteral("UPDATE PACZKA SET CZY_AKTYWNA = 0"));
    db().exec(QStringLiteral("UPDATE TYP_DOK SET CZY_AKTYWNY = 0"));
    PayrollConfiguration logic(1);
    ASSERT_TRUE(logic.open());
    // A new header already holds 0 in both columns. Putting 5 there first makes the zeros read
    // after saving proof that the save wrote them.
    db().exec(QStringLiteral("UPDATE G_NAG_DOK SET ID_PACZKA = 5, ID_TYP_DOK = 5 WHERE ID_G_NAG_DOK = ?"), {logic.header()});
    lusor1::PayrollConfigurationWindow window(logic, QStringLiteral("LP Lista płac"), lusor1::windowServices());
    EXPECT_EQ(window.journalList()->count(), 0);
    // Kind 1 is edited without posting lines, so both the table and its button are off, unlike the
    // contracts window in the test before.
    EXPECT_FALSE(window.changeButton()->isEnabled());
    EXPECT_FALSE(window.lines()->isEnabled());
    window.saveClicked();
    const auto stored = db().select(QStringLiteral("SELECT ID_PACZKA, ID_TYP_DOK FROM G_NAG_DOK WHERE ID_G_NAG_DOK = ?"), {logic.header()});
    EXPECT_EQ(stored.value(0, 0).toLongLong(), 0);
    EXPECT_EQ(stored.value(0, 1).toLongLong(), 0);
}

TEST_F(PayrollConfigurationTest, SharedAggregateCopiesAndLocksAndSavingChangesOnlyThisLine)
{
    PayrollConfiguration logic(6);
    ASSERT_TRUE(logic.open());
    const qint64 header = logic.header();
    const QString longAccount = QStringLiteral("231-1-0000000000000000001"); // wider than a screen field of old
    const qint64 other = addLine(header, QStringLiteral("ZUS"), longAccount, QStringLiteral("229"), QStringLiteral("Składki"));
    const qint64 plain = addLine(header, QString(), QString(), QString(), QString());
    const qint64 empty = addLine(header, QString(), QStringLiteral("404"), QString(), QString());

    // Several lines of this header have an empty aggregate, yet none locks another: an empty
    // aggregate is not a shared one.
    PayrollLineEditor neverShares(empty, header);
    ASSERT_TRUE(neverShares.open());
    EXPECT_FALSE(neverShares.locked());

    PayrollLineEditor editor(plain, header);
    ASSERT_TRUE(editor.open());
    EXPECT_FALSE(editor.locked());
    // Another line of the header already has this aggregate, so its accounts and description
    // replace those of the edited line and the fields lock. An aggregate no other line has, such
    // as INNY, opens them again.
    editor.setAggregate(QStringLiteral("ZUS"));
    EXPECT_TRUE(editor.locked());
    EXPECT_EQ(editor.values().debit, longAccount);
    EXPECT_EQ(editor.values().credit, QStringLiteral("229"));
    EXPECT_EQ(editor.values().description, QStringLiteral("Składki"));
    editor.setAggregate(QStringLiteral("INNY"));
    EXPECT_FALSE(editor.locked());
    EXPECT_EQ(editor.values().debit, longAccount); // unlocking keeps the copy
    editor.setAggregate(QStringLiteral("ZUS"));
    ASSERT_TRUE(editor.save());
    const QString shared = QStringLiteral("Rodzaj|Składki|") + longAccount + QStringLiteral("|229|ZUS");
    // Skipping the four template lines leaves the three added here, in the order they were added.
    // The first two are now equal, and the third still has its own account, so the save reached no
    // other line.
    EXPECT_EQ(lineTexts(header).mid(4), (QStringList{shared, shared, QStringLiteral("Rodzaj||404||")}));

    // This line had the aggregate first and was not edited, but it opens locked, since the saved
    // line now shares it.
    PayrollLineEditor reopened(other, header);
    ASSERT_TRUE(reopened.open());
    EXPECT_TRUE(reopened.locked());
    EXPECT_EQ(reopened.values().debit, longAccount); // read whole, so saved whole
}

TEST_F(PayrollConfigurationTest, SaveNeedsOneAccountAndKeepsTheOtherEmpty)
{
    PayrollConfiguration logic(6);
    ASSERT_TRUE(logic.open());
    const qint64 line = addLine(logic.header(), QString(), QString(), QString(), QStringLiteral("Opis"));
    PayrollLineEditor editor(line, logic.header());
    ASSERT_TRUE(editor.open());
    dialogs().expectMessage(QStringLiteral("Proszę wypełnić przynajmniej jedno konto."));
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    // A refused save leaves the editor open with its values, so the same object can be corrected
    // and saved again.
    editor.setCredit(QStringLiteral("231-2"));
    editor.setDescription(QStringLiteral("Opis 'nowy'"));
    ASSERT_TRUE(editor.save());
    // The debit field between the description and 231-2 stays empty: one account is enough, and
    // the save does not fill in the other.
    EXPECT_EQ(lineTexts(logic.header()).last(), QStringLiteral("Rodzaj|Opis 'nowy'||231-2|"));
}

TEST_F(PayrollConfigurationTest, AccountsTheChartRefusesGoThroughThePicker)
{
    QStringList pickedAt;
    QString answer;
    // The hook refers to the variables above, so each row of the table can set its own answer
    // without installing the hook again. The account travels to the picker in a global, which is
    // why its value is recorded at the moment the picker opens.
    trabon::setPickerAnswer([&] {
        pickedAt << trabon::DANE_NUMER_KONTA;
        EXPECT_EQ(trabon::DANE_STATUS_WYBORU, 1);
        EXPECT_EQ(trabon::FLAGA_POKAZ_B_WYBIERZ, 1);
        return answer;
    });
    const struct {
        const char *typed;
        const char *answer;
        const char *result;
        bool picked;
    } cases[] = {
        {"231-1", "", "231-1", false}, // a leaf of the chart
        {"", "", "", false},
        {"231", "231-2", "231-2", true}, // not a leaf
        {"999", "", "999", true},        // cancelled picker keeps what was typed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        pickedAt.clear();
        answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(PayrollLineEditor::checkedAccount(QString::fromLatin1(c.typed)), QString::fromLatin1(c.result));
        // The whole list is compared, so a picker opened twice, or opened for an account that
        // needs none, fails as surely as one that never opened.
        EXPECT_EQ(pickedAt, c.picked ? QStringList{QString::fromLatin1(c.typed)} : QStringList{});
        // The global must be empty after the check, also after a cancelled picker, or the account
        // would still be there for whatever opens the picker next.
        EXPECT_TRUE(trabon::DANE_NUMER_KONTA.isEmpty());
    }
}
