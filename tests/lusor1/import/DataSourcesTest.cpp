/*
 * Drives the editor, the list and the browser window of import data sources, the rows of
 * QJ_ZRDANYCH, against the demonstration firm. A test opens an editor, changes it through its
 * setters and saves or removes, or loads a list and builds a window on it; then it checks rows,
 * enabled options and messages. The browser fixture extends the editor's, so both share the
 * helpers. Dialog answers must be queued before the call that raises the dialog. The current
 * source and the window's response travel through the globals GLO_ID_ZRODLA and GLOBALRESPONSE.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/DataSourceForm.h"
#include "lusor1/import/DataSourcesBrowser.h"
#include "lusor1/common/WindowServices.h"
#include "product/kesta1/MessageList.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/ui/BrowseList.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using lusor1::DataSourceEditor;
using lusor1::DataSourceList;
using lusor1::DataSourceRecord;
using lusor1::DataSourcesBrowser;
using testsupport::dialogs;

// The demonstration firm: its trade-product source (shared, unposted, used by
// ledger documents), "Płace" (payroll), "Pliki tekstowe" (text files) and
// "Sprzedaż z pliku" (sales invoices waiting in the buffer).
class DataSourcesTest : public testsupport::DbTest {
protected:
    // The globals are cleared so that a value found in them later was set by the test itself. The
    // demonstration firm can be loaded only once the base has its database.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        lusor1::GLO_ID_ZRODLA = 0;
        vessa::GLOBALRESPONSE = 0;
        // The handler captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed; a later call would otherwise reach a dead object.
        kesta1::setMessageListHandler([this](const QString &context) { m_messageLists << context; });
    }
    void TearDown() override
    {
        kesta1::setMessageListHandler({});
        platform::runtime::OutsidePrograms::setFolder({});
        DbTest::TearDown();
    }

    // Gives 0 when no source has exactly this name, which is how the tests recognise a deleted
    // one.
    qint64 sourceId(const QString &name)
    {
        return db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = ?"), {name}).toLongLong();
    }
    // The name must belong to an existing source, because the result is dereferenced at once.
    DataSourceRecord source(const QString &name) { return *lusor1::readDataSource(sourceId(name)); }
    // Writes the row straight into the table for firm 1, past the editor's rules. No metabase is
    // made for it, unlike for an unposted source saved through the editor.
    qint64 addSource(int kind, const QString &name, int posted, int shared, int isDefault = 0)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA, DOMYSLNE) VALUES (?, 1, ?, ?, ?, ?) RETURNING ID_QJ_ZRDANYCH"),
                                      {kind, name, posted, shared, isDefault});
    }
    int sources() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ZRDANYCH")).toInt(); }
    // Sets the product flags of all firms, as the statement has no condition. They decide which
    // kinds of source may be shared, so tests make their editor or list after calling this.
    void setProducts(int nox, int kord2000, int pelt)
    {
        db().exec(QStringLiteral("UPDATE FIRMA SET NOX = ?, KORD2000 = ?, PELT = ?"), {nox, kord2000, pelt});
    }
    QString trade() { return QStringLiteral("ZQ-NOX"); }

    // Contexts for which a message list was asked, in order. GoogleTest makes a new fixture for
    // each test, so it starts empty.
    QStringList m_messageLists;
};

TEST_F(DataSourcesTest, EachKindForcesOrFreesTheTwoOptions)
{
    // -1 cannot be mistaken for an option's value, which is 0 or 1.
    enum : int { Free = -1 };
    // One row is a kind under a set of products. NW with nox 0 leaves posted to the user but
    // forces shared to 0; VW loses sharing the same way without kord2000, and PW without pelt. TW
    // is forced to unposted and shared even with no product at all.
    const struct {
        const char *code;
        int nox, kord2000, pelt;
        int posted; // Free: the user's choice stays and the option is enabled
        int shared;
        bool sharedVisible;
    } cases[] = {
        {"NW", 1, 1, 1, Free, Free, true}, {"NW", 0, 1, 1, Free, 0, true},  {"VW", 1, 1, 1, 1, Free, true},
        {"VW", 1, 0, 1, 1, 0, true},       {"PW", 1, 1, 1, 1, Free, true},  {"PW", 1, 1, 0, 1, 0, true},
        {"ND", 1, 1, 1, 1, 0, true},       {"PD", 1, 1, 1, 1, 0, true},     {"EP", 1, 1, 1, 1, 0, true},
        {"TX", 1, 1, 1, 1, 0, true},       {"TW", 0, 0, 0, 0, 1, true},     {"VX", 1, 1, 1, 1, 0, false},
        {"XML", 1, 1, 1, 0, 0, true},
    };
    for (const auto &c : cases) {
        setProducts(c.nox, c.kord2000, c.pelt);
        // A forced value equals one of the two choices by chance. Trying both tells an option that
        // is forced from one that keeps what the user chose.
        for (int choice : {0, 1}) {
            DataSourceEditor editor(vessa::InsertRecord, {});
            ASSERT_TRUE(editor.open());
            // The choices are made before the kind, because it is setKind that must override them
            // or leave them alone.
            editor.setPosted(choice);
            editor.setShared(choice);
            // Ids are looked up by code. A code that is not offered leaves 0, which the editor
            // takes as no kind chosen.
            int kind = 0;
            for (const auto &k : editor.kinds())
                if (k.code == QLatin1String(c.code))
                    kind = k.id;
            editor.setKind(kind);
            // A failure then names its case, for example "NW choice 1 products 011" for nox 0,
            // kord2000 1 and pelt 1.
            const std::string label = std::string(c.code) + " choice " + std::to_string(choice) + " products "
                                      + std::to_string(c.nox) + std::to_string(c.kord2000) + std::to_string(c.pelt);
            EXPECT_EQ(editor.record().posted, c.posted == Free ? choice : c.posted) << label;
            EXPECT_EQ(editor.options().postedEnabled, c.posted == Free) << label;
            EXPECT_EQ(editor.record().shared, c.shared == Free ? choice : c.shared) << label;
            EXPECT_EQ(editor.options().sharedEnabled, c.shared == Free) << label;
            EXPECT_EQ(editor.options().sharedVisible, c.sharedVisible) << label;
            // The example schema and the simplified import: kind 1, unposted, shared.
            const bool example = kind == 1 && editor.record().posted == 0 && editor.record().shared == 1;
            EXPECT_EQ(editor.options().exampleEnabled, example) << label;
            EXPECT_EQ(editor.options().simplifiedEnabled, example) << label;
        }
    }

    setProducts(1, 1, 1);
    DataSourceEditor editor(vessa::InsertRecord, {});
    ASSERT_TRUE(editor.open());
    editor.setKind(1);
    editor.setShared(1);
    editor.setExample(true);
    editor.setSimplified(1);
    // Without this check the test could pass on an example option that had never been switched on.
    ASSERT_TRUE(editor.example());
    // Leaving the unposted state must clear both dependent choices, not merely disable them;
    // otherwise a save could carry an option the form no longer offers.
    editor.setPosted(1);
    EXPECT_FALSE(editor.example());
    EXPECT_EQ(editor.record().simplified, 0);
    EXPECT_FALSE(editor.options().simplifiedEnabled);
}

TEST_F(DataSourcesTest, BadInputKeepsTheFormOpenAndWritesNothing)
{
    const int before = sources();
    // Spaces alone count as no name, and kind 0 as no kind. " pliki TEKSTOWE " collides with
    // "Pliki tekstowe" because outer spaces and letter case are ignored. The last row asks for a
    // second shared source of kind 1 beside the firm's own; no single field is to blame, so no
    // focus is expected.
    const struct {
        const char *name;
        int kind;
        int shared;
        const char *message;
        DataSourceEditor::Focus focus;
    } cases[] = {
        {"  ", 7, 0, "Proszę podać nazwę źródła!", DataSourceEditor::Focus::Name},
        {"Nowe", 0, 0, "Proszę wybrać typ źródła!", DataSourceEditor::Focus::Kind},
        {" pliki TEKSTOWE ", 7, 0, "Źródło danych o tej nazwie już istnieje!", DataSourceEditor::Focus::Name},
        {"Drugi Nox", 1, 1, "Dla danej firmy, wspólnej dla różnych programów, źródło|o określonej konfiguracji może istnieć tylko "
                            "jedno!",
         DataSourceEditor::Focus::None},
    };
    for (const auto &c : cases) {
        DataSourceEditor editor(vessa::InsertRecord, {});
        ASSERT_TRUE(editor.open());
        editor.setName(QString::fromUtf8(c.name));
        editor.setKind(c.kind);
        editor.setShared(c.shared);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        DataSourceEditor::Focus focus = DataSourceEditor::Focus::None;
        EXPECT_FALSE(editor.save(&focus)) << c.message;
        EXPECT_EQ(focus, c.focus) << c.message;
        EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    }
    // A row that is already shared for a kind that never is can not be saved so.
    DataSourceRecord broken = source(QStringLiteral("Pliki tekstowe"));
    broken.kind = 2;
    broken.shared = 1;
    DataSourceEditor editor(vessa::ChangeRecord, broken);
    dialogs().expectMessage(QStringLiteral("Nie istnieje możliwość dodania źródła|danych o podanej konfiguracji!"));
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(sources(), before);
    // The record was altered in memory alone, so the stored row must still have kind 7.
    EXPECT_EQ(source(QStringLiteral("Pliki tekstowe")).kind, 7);
}

TEST_F(DataSourcesTest, ANewUnpostedSourceGetsItsMetabaseInTheSameUnitOfWork)
{
    DataSourceEditor editor(vessa::InsertRecord, {});
    ASSERT_TRUE(editor.open());
    editor.setName(QStringLiteral("Oddział"));
    editor.setDescription(QStringLiteral("Dokumenty oddziału"));
    editor.setKind(1);
    ASSERT_TRUE(editor.save());
    const DataSourceRecord saved = source(QStringLiteral("Oddział"));
    EXPECT_EQ(saved.firm, 1);
    EXPECT_EQ(saved.posted, 0);
    EXPECT_EQ(saved.shared, 0);
    // Saving also leaves the new source in the global record ZRD.
    EXPECT_EQ(lusor1::ZRD.id, saved.id);
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ?"), {saved.id}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_RODZAJ_ANALITYKI WHERE ID_QJ_ZRDANYCH = ?"), {saved.id}).toInt(), 9);

    // When a statement of the unit fails, the driver's text is shown and the source is not written.
    const int before = sources();
    // With the table gone under this name, a statement of the metabase fails on either engine
    // while the source itself could still be written. That makes the unchanged count below a proof
    // of the rollback.
    db().exec(QStringLiteral("ALTER TABLE QJD_RODZAJ_ANALITYKI RENAME TO QJD_RODZAJ_ANALITYKI_X"));
    DataSourceEditor failing(vessa::InsertRecord, {});
    ASSERT_TRUE(failing.open());
    failing.setName(QStringLiteral("Oddział 2"));
    failing.setKind(1);
    dialogs().expectMessage(QString(), 2); // the driver's own words differ between the engines
    EXPECT_FALSE(failing.save());
    // Compared in lower case because PostgreSQL folds unquoted names to lower case, while SQLite
    // reports them as written.
    EXPECT_TRUE(dialogs().shown().last().message.text.toLower().contains(QStringLiteral("qjd_rodzaj_analityki")));
    EXPECT_EQ(sources(), before);
    // The schema is put back so that nothing run on this database afterwards meets the renamed
    // table.
    db().exec(QStringLiteral("ALTER TABLE QJD_RODZAJ_ANALITYKI_X RENAME TO QJD_RODZAJ_ANALITYKI"));
}

// A statement the engine refuses for a damaged database is told in a Polish
// warning naming the database, not in the driver's words in the window that
// offers to end the program, which mends nothing; nothing is written.
TEST_F(DataSourcesTest, ADamagedDatabaseIsToldInAWarningNamingIt)
{
    const testsupport::ShortageTold damage = testsupport::shortagesTold(onPostgres()).constLast();
    // The entry is taken by its place at the end of the list; this stops the test if another kind
    // of shortage ends up there.
    ASSERT_EQ(damage.kind, platform::sql::Shortage::Kind::Damaged);
    const int before = sources();
    // The condition 1 = 1 holds for any row, so the first insert into the table meets the damage.
    // The object has to live until the save has run.
    testsupport::ShortageWhen damaged(db(), QStringLiteral("INSERT"), QStringLiteral("QJ_ZRDANYCH"), QStringLiteral("1 = 1"), damage.kind);
    DataSourceEditor editor(vessa::InsertRecord, {});
    ASSERT_TRUE(editor.open());
    editor.setName(QStringLiteral("Oddział"));
    editor.setKind(1);
    // The expected text joins the cause, with its first letter raised, to the remedy: the cause
    // "abc" and the remedy "def" would give "Abc; def można spróbować ponownie."
    const QString told = damage.what.left(1).toUpper() + damage.what.mid(1) + QStringLiteral("; ") + damage.remedy
                         + QStringLiteral(" można spróbować ponownie.");
    dialogs().expectMessage(told);
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(dialogs().shown().last().message.text, told);
    EXPECT_EQ(sources(), before);
}

TEST_F(DataSourcesTest, TurningUnpostedIntoPostedIsAskedFirst)
{
    // A source that ledger documents refer to is locked against such a change, so the links are
    // cut first.
    db().exec(QStringLiteral("UPDATE NAG_DOK SET ID_ZRODLA_DANYCH = 0"));
    const DataSourceRecord nox = source(trade());
    // Refusal goes first because agreement removes the rows it is compared with. The record read
    // above serves both rounds, as a refused save writes nothing.
    for (int answer : {2, 1}) {
        DataSourceEditor editor(vessa::ChangeRecord, nox);
        ASSERT_TRUE(editor.open());
        editor.setShared(0);
        editor.setPosted(1);
        dialogs().expectMessage(QStringLiteral("Uwaga: zmieniono typ importowanych dokumentów z \"niezadekretowane|na zadekretowane\"."),
                                answer);
        EXPECT_EQ(editor.save(), answer == 1);
        // Button 2 is the refusal, so pressing Enter without reading does not drop the source's
        // document types and schemas.
        EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
        EXPECT_EQ(editor.record().posted, answer == 1 ? 1 : 0) << "a trade-product source goes back to unposted";
        EXPECT_EQ(source(trade()).posted, answer == 1 ? 1 : 0);
        // What the question announced goes with the change, and only then.
        for (const char *table : {"QJD_TYP_DOK", "QJS_SCHEMAT_KSIEGOWANIA"}) {
            // A table name cannot be a bound parameter, so it is put into the text; it comes from
            // the fixed list above.
            const int rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_QJ_ZRDANYCH = ?").arg(QLatin1String(table)), {nox.id})
                                 .toInt();
            if (answer == 1)
                EXPECT_EQ(rows, 0) << table;
            else
                EXPECT_GT(rows, 0) << table;
        }
    }
}

TEST_F(DataSourcesTest, ASourceThatLedgerDocumentsUseIsLocked)
{
    const DataSourceRecord nox = source(trade());
    DataSourceEditor editor(vessa::ChangeRecord, nox);
    // The message belongs to open(), so it is queued before that call and not before the save.
    dialogs().expectMessage(QStringLiteral("Nie można zmienić ustawień dla źródładanych, z którym związane są dokumenty."));
    ASSERT_TRUE(editor.open());
    EXPECT_TRUE(editor.locked());
    // On a locked source the new kind and sharing are ignored without failing the save, while the
    // new name is stored.
    editor.setKind(9);
    editor.setShared(0);
    editor.setName(QStringLiteral("Handel"));
    EXPECT_TRUE(editor.save());
    const DataSourceRecord saved = source(QStringLiteral("Handel"));
    EXPECT_EQ(saved.kind, nox.kind);
    EXPECT_EQ(saved.shared, 1);

    DataSourceEditor removal(vessa::DeleteRecord, saved);
    dialogs().expectMessage(QStringLiteral("Nie można usunąć źródła danych"));
    EXPECT_FALSE(removal.remove());
    EXPECT_NE(sourceId(QStringLiteral("Handel")), 0);

    // A source nothing uses is deleted with its views.
    const qint64 text = sourceId(QStringLiteral("Pliki tekstowe"));
    // The source is made the current one first, to show that deleting it resets the global to 0
    // and leaves no id of a missing row behind.
    lusor1::GLO_ID_ZRODLA = int(text);
    DataSourceEditor textRemoval(vessa::DeleteRecord, source(QStringLiteral("Pliki tekstowe")));
    // The question names the source, and button 1 confirms the deletion.
    dialogs().expectMessage(QStringLiteral("Pliki tekstowe"), 1);
    EXPECT_TRUE(textRemoval.remove());
    EXPECT_EQ(sourceId(QStringLiteral("Pliki tekstowe")), 0);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, 0);
}

TEST_F(DataSourcesTest, TheExampleSchemaIsMadeOnlyWhenTheUserAgrees)
{
    // The firm lacks the bank journal the example schema files statements under.
    db().exec(QStringLiteral("DELETE FROM PACZKA_TYPDOK WHERE ID_PACZKA IN (SELECT ID_PACZKA FROM PACZKA WHERE KOD_PACZKI = 'BAN')"));
    // The journal's document types had to go first, since they are found through this row.
    db().exec(QStringLiteral("DELETE FROM PACZKA WHERE KOD_PACZKI = 'BAN'"));
    // The refusal must come first: agreeing creates the missing journal, after which there would
    // be nothing to ask. The order also lets the list of message contexts be still empty in the
    // first round.
    for (int answer : {2, 1}) {
        // One shared unposted trade source per firm: the one there moves to its own database.
        db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET CZY_WSPOLNA_BAZA = 0 WHERE ID_TYPU_QJ_ZRDANYCH = 1"));
        DataSourceEditor editor(vessa::InsertRecord, {});
        ASSERT_TRUE(editor.open());
        EXPECT_TRUE(editor.exampleVisible());
        // The two rounds need different names, "Nox 2" and then "Nox 1", because the first source
        // stays and a repeated name is refused.
        const QString name = QStringLiteral("Nox %1").arg(answer);
        editor.setName(name);
        editor.setKind(1);
        editor.setShared(1);
        // Set after the kind and the sharing, because the example is offered only for an unposted
        // shared source of kind 1.
        editor.setExample(true);
        dialogs().expectMessage(QStringLiteral("W bieżącej firmie brakuje dzienników lub typów dokumentów niezbędnych do utworzenia "
                                               "schematu."),
                                answer);
        ASSERT_TRUE(editor.save()) << "the source is saved whatever the answer";
        EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie "));
        EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
        const int made = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"),
                                     {sourceId(name)})
                             .toInt();
        EXPECT_EQ(made, answer == 1 ? 1 : 0);
        // The message list is asked for once, after the schema was made; refusing opens none.
        EXPECT_EQ(m_messageLists, answer == 1 ? QStringList{QStringLiteral("HX_ZAKL_SCH")} : QStringList{});
    }
    // Agreeing added the missing journal along with the schema, and just once.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PACZKA WHERE KOD_PACZKI = 'BAN'")).toInt(), 1);
    DataSourceEditor change(vessa::ChangeRecord, source(QStringLiteral("Nox 1")));
    ASSERT_TRUE(change.open());
    EXPECT_FALSE(change.exampleVisible()) << "only a new source offers the example schema";
}

// Adds what the window tests need: reading the rows as the user sees them and the default mark as
// it is stored.
class DataSourcesBrowserTest : public DataSourcesTest {
protected:
    // Reads the names through the window's own model, in the order shown, so that filtering and
    // sorting are tested too. They are trimmed because padding is of no interest here.
    QStringList listedNames(DataSourcesBrowser &window)
    {
        QStringList names;
        auto *model = window.list()->browseModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, model->dataColumn(1))).toString().trimmed();
        return names;
    }
    // Reads the table rather than the window, so it shows what was really saved.
    int isDefault(const QString &name)
    {
        return db().scalar(QStringLiteral("SELECT DOMYSLNE FROM QJ_ZRDANYCH WHERE NAZWA = ?"), {name}).toInt();
    }
};

TEST_F(DataSourcesBrowserTest, SharedSourcesOfProductsTheFirmDoesNotUseAreNotListed)
{
    // With pelt off, this shared payroll source must disappear from the list, while the firm's own
    // "Płace" of the same kind stays because it is not shared.
    addSource(3, QStringLiteral("Płace wspólne"), 1, 1);
    setProducts(1, 1, 0);
    DataSourceList logic;
    ASSERT_TRUE(logic.load());
    DataSourcesBrowser window(logic, false, lusor1::windowServices());
    // In the order of the table's key within the firm.
    EXPECT_EQ(listedNames(window), (QStringList{trade(), QStringLiteral("Płace"), QStringLiteral("Pliki tekstowe"), QStringLiteral("Sprzedaż z pliku"),
                                          QStringLiteral("Plik wymiany")}));
    EXPECT_TRUE(window.chooseButton()->isHidden());

    setProducts(1, 1, 1);
    DataSourceList all;
    ASSERT_TRUE(all.load());
    // With all products in use there is nothing to leave out, so the condition is empty.
    EXPECT_TRUE(all.filter().isEmpty());
    DataSourcesBrowser selecting(all, true, lusor1::windowServices());
    EXPECT_TRUE(listedNames(selecting).contains(QStringLiteral("Płace wspólne")));
    EXPECT_FALSE(selecting.chooseButton()->isHidden());
    // The three kinds are paired with the three flags that follow. Here 1 and 3 have false and are
    // excluded when shared, 5 has true and is not mentioned, and sources that are not shared pass
    // in any case.
    EXPECT_EQ(DataSourceList::moduleFilter(1, 5, 3, false, true, false),
              QStringLiteral("+A.CZY_WSPOLNA_BAZA=0 OR (A.CZY_WSPOLNA_BAZA=1 AND A.ID_TYPU_QJ_ZRDANYCH<>1 AND A.ID_TYPU_QJ_ZRDANYCH<>3)"));
}

TEST_F(DataSourcesBrowserTest, TheDefaultMarkMovesWithinOneCombinationOnly)
{
    // This one shares kind, posting and sharing with "Płace", so the two compete for one mark. The
    // next differs in sharing alone and starts with a mark of its own.
    addSource(3, QStringLiteral("Płace 2"), 1, 0);
    addSource(3, QStringLiteral("Płace wspólne"), 1, 1, 1);
    DataSourceList logic;
    ASSERT_TRUE(logic.load());
    DataSourcesBrowser window(logic, true, lusor1::windowServices());
    window.moveTo(sourceId(QStringLiteral("Płace 2")));
    QTest::keyClick(window.list(), Qt::Key_Space);
    EXPECT_EQ(isDefault(QStringLiteral("Płace 2")), 1);
    EXPECT_EQ(isDefault(QStringLiteral("Płace")), 0);
    EXPECT_EQ(isDefault(QStringLiteral("Płace wspólne")), 1) << "another cooperation";
    EXPECT_EQ(isDefault(QStringLiteral("Pliki tekstowe")), 1) << "another kind";
    EXPECT_EQ(window.current().name.trimmed(), QStringLiteral("Płace wspólne")) << "Space moves down";

    // Space has moved the cursor to the next row, so the window must be brought back before the
    // mark is toggled again.
    window.moveTo(sourceId(QStringLiteral("Płace 2")));
    window.defaultClicked();
    EXPECT_EQ(isDefault(QStringLiteral("Płace 2")), 0) << "the default mark taken off again";

    // Choosing makes the source current.
    window.moveTo(sourceId(QStringLiteral("Płace")));
    // The window was made for choosing, so Enter on a row takes it: the id goes into one global
    // and the completed response into the other, where a caller can read them.
    QTest::keyClick(window.list(), Qt::Key_Return);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, sourceId(QStringLiteral("Płace")));
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
}

TEST_F(DataSourcesBrowserTest, ViewsAndExportProceduresAreRegeneratedWhereTheSourceHasThem)
{
    // All marks are cleared, so a 1 found later can come only from the regeneration.
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 0"));
    DataSourceList logic;
    ASSERT_TRUE(logic.load());
    DataSourcesBrowser window(logic, false, lusor1::windowServices());
    window.moveTo(sourceId(trade()));
    dialogs().expectMessage(QStringLiteral("Widoki SQL dla źródła zostały ponownie wygenerowane."));
    QTest::keyClick(window.list(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    EXPECT_EQ(source(trade()).activeViews, 1);
    // The server has no export procedure to write yet: no success is reported.
    dialogs().expectMessage(QStringLiteral("Źródło nie ma procedur eksportujących do wygenerowania."));
    QTest::keyClick(window.list(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(dialogs().shown().last().message.text.contains(QStringLiteral("zostały")));

    // A payroll source has no import views: the driver's text, and no success reported.
    window.moveTo(sourceId(QStringLiteral("Płace")));
    // A message that reports success instead would not match this text, and the mark checked after
    // the key press must still be 0.
    dialogs().expectMessage(QStringLiteral("nie ma widoków importu"), 2);
    QTest::keyClick(window.list(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(source(QStringLiteral("Płace")).activeViews, 0);
    QTest::keyClick(window.list(), Qt::Key_P, Qt::ControlModifier); // separate database: nothing
    // Nothing left in the queue means that each scripted message was really shown.
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

TEST_F(DataSourcesBrowserTest, TheMetabaseUpdateGoesThroughTheServerOrTheOutsideProgram)
{
    DataSourceList logic;
    ASSERT_TRUE(logic.load());
    DataSourcesBrowser window(logic, false, lusor1::windowServices());
    window.moveTo(sourceId(QStringLiteral("Płace")));
    // A payroll source is posted and has no metabase to update, so both buttons are off.
    EXPECT_FALSE(window.updateButton()->isEnabled());
    EXPECT_FALSE(window.lastUpdateButton()->isEnabled());

    window.moveTo(sourceId(trade()));
    ASSERT_TRUE(window.updateButton()->isEnabled());
    dialogs().expectMessage(QStringLiteral("Czy aktualizować metabazę Lusora?"), 2);
    window.updateClicked();
    // The source becomes the current one even though the question was refused.
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, sourceId(trade()));
    // The two messages are queued in the order they appear: first the question, agreed to with 1,
    // then the outcome.
    dialogs().expectMessage(QStringLiteral("Czy aktualizować metabazę Lusora?"), 1);
    dialogs().expectMessage(QStringLiteral("Struktury nie wymagały aktualizacji!"));
    window.updateClicked();

    // On a separate database the outside program does it; missing, it is named and nothing else happens.
    const qint64 separate = addSource(1, QStringLiteral("Nox zdalny"), 0, 0);
    QTemporaryDir programs;
    // The folder is still empty, so the program cannot be found there whatever is installed on the
    // machine.
    platform::runtime::OutsidePrograms::setFolder(programs.path());
    DataSourcesBrowser again(logic, false, lusor1::windowServices());
    again.moveTo(separate);
    dialogs().expectMessage(QStringLiteral("Czy aktualizować metabazę Lusora?"), 1);
    dialogs().expectMessage(QStringLiteral("xml_lusor.exe nie jest zainstalowany"));
    again.updateClicked();
    // The row was inserted directly and so has no analytics yet; a failed start must not create
    // them.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ?"), {separate}).toInt(), 0);

    // The script goes under the bare name, without the .exe that the message mentions. All it does
    // is write its arguments to a file for the test to read.
    QFile program(programs.filePath(QStringLiteral("xml_lusor")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1\"\n").arg(programs.filePath(QStringLiteral("wywolanie.txt"))).toUtf8());
    program.close();
    // Without the execute permission the system would refuse to start the script.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    dialogs().expectMessage(QStringLiteral("Czy aktualizować metabazę Lusora?"), 1);
    again.updateClicked();
    // For user number 5 and source 9 the recorded line would have to end in " 5 1 2 9".
    QFile call(programs.filePath(QStringLiteral("wywolanie.txt")));
    ASSERT_TRUE(call.open(QIODevice::ReadOnly));
    // The user's number, as the program's command line has it, not the login.
    EXPECT_TRUE(QString::fromUtf8(call.readAll()).trimmed().endsWith(QStringLiteral(" %1 1 2 %2").arg(vessa::DANE_ID_UZYTKOWNIKA_NR).arg(separate)));
    // The script touches no database, so these rows were written by the application itself during
    // the same click.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_ANALITYKA WHERE ID_QJ_ZRDANYCH = ?"), {separate}).toInt(), 0);
}

TEST_F(DataSourcesBrowserTest, ASourceOfEveryKindCanBeAddedMadeDefaultAndDeleted)
{
    DataSourceList logic;
    ASSERT_TRUE(logic.load());
    // This editor is opened just to learn which kinds are offered, so a kind added later is tested
    // without a change here.
    DataSourceEditor kinds(vessa::InsertRecord, {});
    ASSERT_TRUE(kinds.open());
    for (const auto &kind : kinds.kinds()) {
        const QString name = QStringLiteral("Nowe %1").arg(kind.code);
        DataSourceEditor editor(vessa::InsertRecord, {});
        ASSERT_TRUE(editor.open());
        editor.setName(name);
        editor.setKind(kind.id);
        ASSERT_TRUE(editor.save()) << kind.code.toStdString();
        const qint64 id = sourceId(name);
        ASSERT_NE(id, 0) << kind.code.toStdString();
        // An unposted source has its metabase at once.
        if (editor.record().posted == 0) {
            EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_RODZAJ_ANALITYKI WHERE ID_QJ_ZRDANYCH = ?"), {id}).toInt(), 0)
                << kind.code.toStdString();
        }
        // The list was loaded before this source existed; the mark is set by id in the table, so
        // it need not be loaded again.
        ASSERT_TRUE(logic.toggleDefault(id));
        EXPECT_EQ(isDefault(name), 1);
        // The record is read again after the mark was set, so a default source too is shown to be
        // deletable.
        DataSourceEditor removal(vessa::DeleteRecord, source(name));
        dialogs().expectMessage(name, 1);
        ASSERT_TRUE(removal.remove()) << kind.code.toStdString();
        // Each source is gone before the next kind is tried, so no kind meets the leftovers of
        // another.
        EXPECT_EQ(sourceId(name), 0);
    }
}
