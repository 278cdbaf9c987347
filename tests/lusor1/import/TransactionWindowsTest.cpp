/*
 * Checks what a user does with a staged import transaction: deciding which staged contractors are
 * known ledger contractors, browsing the staged contractors, employees and assets, and clearing
 * the import history. The fixture makes two transactions under one source. The tests seed rows by
 * SQL, act through the editor and window classes, and read the outcome back from the windows or by
 * SQL. Message boxes are answered from a script, so an expected message is registered before the
 * call that shows it. Globals carry the source and the request into the product code, and SetUp
 * sets them anew for each test.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ContractorReconciliation.h"
#include "lusor1/import/TransactionContents.h"
#include "lusor1/import/TransactionHistory.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/BrowseList.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using lusor1::ContractorReconciliation;
using testsupport::dialogs;

// A transaction of the demonstration firm's source with staged contractors,
// employees and assets, and a second transaction whose rows must never show.
class TransactionWindowsTest : public testsupport::DbTest {
protected:
    // The base goes first because the later steps already use the database. The source is the
    // lowest id of firm 1, and startContractorReconciliation gets no source argument, so the
    // global holds the same source that the tests hand to ContractorReconciliation.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // This global outlives a test, and the history test sets InsertRecord in it at its end.
        vessa::GLOBALREQUEST = 0;
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = 1")).toLongLong();
        lusor1::GLO_ID_ZRODLA = int(m_source);
        m_transaction = transaction();
        m_other = transaction();
        // Replaces the opening of the reconciliation windows by a record of the calls, such as
        // "POKAZ_ILOSC:5" for transaction 5, so the test can check their order.
        lusor1::setReconciliationWindowHandler([this](const QString &procedure, qint64 t) { m_opened << QStringLiteral("%1:%2").arg(procedure).arg(t); });
    }
    void TearDown() override
    {
        // The handler captures this, and the fixture object is destroyed after the test, so the
        // handler must go first.
        lusor1::setReconciliationWindowHandler({});
        DbTest::TearDown();
    }
    // Both transactions of a test get the same source, so their rows can be told apart by
    // ID_TRANSAKCJI but not by source.
    qint64 transaction()
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES ('Import', 81600, 1, ?) "
                                                     "RETURNING ID_TRANSAKCJI"),
                                      {m_source});
    }
    // Adds a contractor to the ledger, the side that staged rows are matched against. The NIP goes
    // unchanged into both NIP and NIPL, so callers pass bare digits. Another firm number makes a
    // contractor that firm 1 must not be offered.
    qint64 ledger(int code, const QString &name, const QString &nip, int firm = 1)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC, ULICA_LOKAL) "
                                                     "VALUES (?, ?, ?, ?, ?, 'Kraków', '') RETURNING ID_KONTRAHENTA"),
                                      {firm, code, name, nip, nip});
    }
    // Adds a contractor to the staging table of one transaction. The returned id is the one
    // QJ_UZG_KH keeps in ID_NOX, so it can be passed to status(); mapped() takes the code instead.
    qint64 staged(qint64 transaction, int code, const QString &name, const QString &nip)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NIP, NIPL, MIEJSCOWOSC) "
                                                     "VALUES (?, ?, ?, ?, ?, 'Kraków') RETURNING ID_KONTRAHENTA"),
                                      {transaction, code, name, nip, nip});
    }
    // Reads the stored status, which may differ from the one a loaded row shows until the
    // decisions are saved.
    int status(qint64 stagedId)
    {
        return db().scalar(QStringLiteral("SELECT STATUS FROM QJ_UZG_KH WHERE ID_NOX = ?"), {stagedId}).toInt();
    }
    // Counts remembered matches by source and staged code. The transaction is not part of the key,
    // so a match can serve a later import from the same source.
    int mapped(int code)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_MAP_KH WHERE ID_QJ_ZRDANYCH = ? AND KOD_KH = ?"), {m_source, code}).toInt();
    }
    qint64 m_source = 0;
    qint64 m_transaction = 0;
    // Holds rows that would spoil a count or a list if a query forgot to filter by transaction.
    qint64 m_other = 0;
    QStringList m_opened;
};

// Undecided rows show rejected but stay undecided until saved; an accepted
// match is remembered for the source and moves the row to "skojarzeni";
// rejecting it again forgets it.
TEST_F(TransactionWindowsTest, ReconciliationDecisionsAreSavedTogether)
{
    // Alfa has one ledger contractor with its NIP. Beta's NIP is shared by two contractors of firm
    // 1 and one of firm 2, which gives a choice and a forbidden choice. The third staged row has
    // no NIP and so counts as new.
    ledger(9101, QStringLiteral("Alfa"), QStringLiteral("1111111111"));
    const qint64 betaA = ledger(9102, QStringLiteral("Beta A"), QStringLiteral("2222222222"));
    const qint64 betaB = ledger(9103, QStringLiteral("Beta B"), QStringLiteral("2222222222"));
    const qint64 foreign = ledger(9104, QStringLiteral("Beta obca"), QStringLiteral("2222222222"), 2);
    const qint64 alfa = staged(m_transaction, 1, QStringLiteral("Alfa nowa"), QStringLiteral("1111111111"));
    const qint64 beta = staged(m_transaction, 2, QStringLiteral("Beta"), QStringLiteral("2222222222"));
    const qint64 fresh = staged(m_transaction, 3, QStringLiteral("Nowy"), QString());
    // Same code and NIP as the staged Alfa, but in the other transaction; if it leaked in, the
    // count below would be 4 instead of 3.
    staged(m_other, 1, QStringLiteral("Inna transakcja"), QStringLiteral("1111111111"));

    lusor1::startContractorReconciliation(m_transaction);
    // The window with the counts comes first, then the contractor import, both for the same
    // transaction.
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("POKAZ_ILOSC:%1").arg(m_transaction), QStringLiteral("IMPORT_KONTRAHENTA:%1").arg(m_transaction)}));
    const auto counts = ContractorReconciliation::counts(m_transaction);
    // The three groups add up to the whole: 1 new, 0 consistent and 2 inconsistent, the last being
    // Alfa and Beta, whose staged names differ from the ledger names.
    EXPECT_EQ(counts.all, 3);
    EXPECT_EQ(counts.fresh, 1);
    EXPECT_EQ(counts.consistent, 0);
    EXPECT_EQ(counts.inconsistent, 2);

    ContractorReconciliation logic(m_transaction, m_source, 1);
    ASSERT_TRUE(logic.load(ContractorReconciliation::Unmatched));
    ASSERT_EQ(logic.rows().size(), 2);
    // Loading turns the stored 3 into a proposed rejection in memory: 7 for Alfa with its single
    // match, 11 for Beta, whose NIP fits several contractors.
    EXPECT_EQ(logic.rows()[0].status, 7);
    EXPECT_EQ(logic.rows()[1].status, 11);
    EXPECT_TRUE(logic.rows()[1].highlighted());
    EXPECT_EQ(status(alfa), 3) << "nothing is stored before a save";
    EXPECT_FALSE(logic.rows()[0].swappable());

    // The candidates of the shared NIP, and a swap outside the firm refused.
    const auto candidates = logic.candidates(1);
    // Three ledger contractors carry this NIP, but the one of firm 2 is left out of the list, and
    // choose() refuses its id as well.
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].text, QStringLiteral("Beta A; Kraków"));
    dialogs().expectMessage(QStringLiteral("nie należy do bieżącej firmy"));
    EXPECT_FALSE(logic.choose(1, foreign));
    // Choosing sets which ledger contractor the row points to; accepting the match is a separate
    // step done by toggle().
    EXPECT_TRUE(logic.choose(1, betaB));
    EXPECT_EQ(logic.rows()[1].status, 11) << "a swap does not tick";
    // Ticking moves Alfa from 7 to 6 in memory; the database follows at save().
    logic.toggle(0);
    EXPECT_EQ(logic.rows()[0].status, 6);
    EXPECT_TRUE(logic.changed());
    dialogs().expectMessage(QStringLiteral("Zapamiętane skojarzenia (import do księgi użyje wskazanych kontrahentów): 1|Alfa nowa → Alfa"));
    ASSERT_TRUE(logic.save());
    EXPECT_EQ(status(alfa), 6);
    // Beta was not ticked, yet the save stores its rejection as 11 and keeps the swapped
    // contractor in ID_TLV. A remembered match needs the tick, so mapped(2) stays 0.
    EXPECT_EQ(status(beta), 11);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID_TLV FROM QJ_UZG_KH WHERE ID_NOX = ?"), {beta}).toLongLong(), betaB);
    EXPECT_EQ(mapped(1), 1);
    EXPECT_EQ(mapped(2), 0);
    Q_UNUSED(betaA);

    // The saved 6 takes Alfa out of the unmatched rows, which leaves Beta, and puts it among the
    // matched ones.
    ASSERT_TRUE(logic.load(ContractorReconciliation::Unmatched));
    EXPECT_EQ(logic.rows().size(), 1);
    ASSERT_TRUE(logic.load(ContractorReconciliation::Matched));
    ASSERT_EQ(logic.rows().size(), 1);
    EXPECT_TRUE(logic.rows()[0].ticked());
    // Unticking turns 6 back into 7, and the save then deletes the match remembered for code 1.
    // The message reports both sides: nothing remembered, one forgotten.
    logic.unmarkAll();
    dialogs().expectMessage(QStringLiteral("Nie zapamiętano żadnego skojarzenia.|Zapomniane skojarzenia: 1"));
    ASSERT_TRUE(logic.save());
    EXPECT_EQ(mapped(1), 0) << "a rejected match is forgotten";
    EXPECT_EQ(status(alfa), 7);

    // New contractors: no box, nothing to tick, status 1 written back as it was.
    ASSERT_TRUE(logic.load(ContractorReconciliation::New));
    ASSERT_EQ(logic.rows().size(), 1);
    EXPECT_FALSE(logic.rows()[0].tickable());
    // Neither marking nor toggling may touch a row without a box. Were its status changed here,
    // the save would write something other than 1.
    logic.markAll();
    logic.toggle(0);
    EXPECT_FALSE(logic.changed());
    // The first detail is the town; a new contractor has no ledger counterpart, so that side is
    // empty.
    EXPECT_EQ(logic.details(0).value(0).imported, QStringLiteral("Kraków"));
    EXPECT_EQ(logic.details(0).value(0).ledger, QString());
    dialogs().expectMessage(QStringLiteral("Zapisano uzgodnienie kontrahentów.|Nie zapamiętano żadnego skojarzenia."));
    ASSERT_TRUE(logic.save());
    EXPECT_EQ(status(fresh), 1);
}

// Closing after a change asks; "Anuluj" stays, "Nie" leaves the database as it was.
TEST_F(TransactionWindowsTest, ReconciliationWindowAsksBeforeClosingAfterAChange)
{
    ledger(9201, QStringLiteral("Alfa"), QStringLiteral("1111111111"));
    const qint64 alfa = staged(m_transaction, 1, QStringLiteral("Alfa nowa"), QStringLiteral("1111111111"));
    // Runs the matching procedure directly for the transaction, firm 1 and the source, so the
    // staged row is ready without passing through the windows that startContractorReconciliation
    // opens.
    db().call(QStringLiteral("QJ_UZG"), {m_transaction, 1, m_source});
    ContractorReconciliation logic(m_transaction, m_source, 1);
    lusor1::ContractorReconciliationWindow window(logic, lusor1::windowServices());
    // The test does not call load() itself; the window fills its list when it is built.
    ASSERT_EQ(window.list()->rowCount(), 1);
    EXPECT_FALSE(window.saveButton()->isEnabled());
    // The space bar acts on the current row even though the current cell is in column 1 and the
    // box is in column 0.
    window.list()->setCurrentCell(0, 1);
    QTest::keyClick(window.list(), Qt::Key_Space);
    EXPECT_EQ(window.list()->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(window.saveButton()->isEnabled());
    // Answer 3 is "Anuluj", so closing is refused and the tick is kept; answer 2 is "Nie", which
    // closes without a save. That is why the stored status is still 3 and no match is remembered.
    dialogs().expectMessage(QStringLiteral("Czy zapisać zmiany ?"), 3);
    EXPECT_FALSE(window.closeClicked());
    dialogs().expectMessage(QStringLiteral("Czy zapisać zmiany ?"), 2);
    EXPECT_TRUE(window.closeClicked());
    EXPECT_EQ(status(alfa), 3);
    EXPECT_EQ(mapped(1), 0);
    // Pictures are written just when the variable names a folder; no expectation depends on them.
    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        lusor1::ContractorReconciliationWindow shown(logic, lusor1::windowServices());
        shown.show();
        shown.grab().save(QDir(shots).filePath(QStringLiteral("uzgodnienie.png")));
    }
}

// The contents browsers list only the transaction's rows in the chosen order;
// context 100 hides "Diagnostyka".
TEST_F(TransactionWindowsTest, ContentsBrowsersShowTheTransactionsRows)
{
    // Names and NIPs run in opposite directions: by name Alfa, Omega, Zeta, by NIP Zeta (1), Omega
    // (2), Alfa (3). A wrong sort field therefore shows in the order.
    staged(m_transaction, 1, QStringLiteral("Zeta"), QStringLiteral("1"));
    staged(m_transaction, 2, QStringLiteral("Alfa"), QStringLiteral("3"));
    staged(m_transaction, 3, QStringLiteral("Omega"), QStringLiteral("2"));
    staged(m_other, 4, QStringLiteral("Obca"), QStringLiteral("0"));
    lusor1::TransactionContentsBrowser contractors(lusor1::TransactionContents::Contractors, m_transaction, 0, lusor1::windowServices());
    // Reads the first column of the model from top to bottom, trimmed so that padding does not
    // matter.
    auto names = [](platform::ui::BrowseList *list) {
        QStringList result;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            result << list->model()->data(list->model()->index(r, 0)).toString().trimmed();
        return result;
    };
    EXPECT_EQ(names(contractors.list()), (QStringList{"Alfa", "Omega", "Zeta"}));
    contractors.setDescending(true);
    EXPECT_EQ(names(contractors.list()), (QStringList{"Zeta", "Omega", "Alfa"}));
    // NIP descending gives 3, 2, 1, thus Alfa, Omega, Zeta. This equals the ascending order by
    // name, so the direction is checked on its own as well.
    contractors.sortList()->setCurrentIndex(1);
    EXPECT_TRUE(contractors.descending()) << "a new field keeps the direction";
    EXPECT_EQ(names(contractors.list()), (QStringList{"Alfa", "Omega", "Zeta"}));
    EXPECT_TRUE(contractors.diagnosticsButton()->isVisibleTo(&contractors));
    // Moving to a row fills the detail grid, whose second row shows the name.
    contractors.list()->setCurrentRowNumber(0);
    EXPECT_EQ(contractors.detailGrid()->item(1, 1)->text(), QStringLiteral("Alfa"));
    EXPECT_EQ(contractors.detailGrid()->item(4, 1)->text(), QStringLiteral("NIE"));
    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        contractors.show();
        contractors.grab().save(QDir(shots).filePath(QStringLiteral("kontrahenci.png")));
    }
    lusor1::TransactionContentsBrowser hidden(lusor1::TransactionContents::Contractors, m_transaction, 100, lusor1::windowServices());
    // isVisibleTo asks whether the button would appear if the window were shown, so the window can
    // stay closed.
    EXPECT_FALSE(hidden.diagnosticsButton()->isVisibleTo(&hidden));

    for (const char *name : {"Kowalski", "Nowak", "Adamska"})
        db().exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, NAZWA, NRINWENT) VALUES (?, ?, ?)"),
                  {m_transaction, QString::fromUtf8(name), QStringLiteral("INW-") + QString::fromUtf8(name)});
    db().exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, NAZWA) VALUES (?, 'Obcy')"), {m_other});
    lusor1::TransactionContentsBrowser assets(lusor1::TransactionContents::Assets, m_transaction, 0, lusor1::windowServices());
    assets.setDescending(true);
    EXPECT_EQ(assets.list()->model()->rowCount(), 3);
    // Descending order is Nowak, Kowalski, Adamska, so typing has to move the cursor past the
    // first row. The name is in column 1 here.
    assets.list()->setLocatorText(QStringLiteral("Kow"));
    EXPECT_EQ(assets.list()->model()->data(assets.list()->model()->index(assets.list()->currentRowNumber(), 1)).toString().trimmed(),
              QStringLiteral("Kowalski"));

    lusor1::TransactionContentsBrowser employees(lusor1::TransactionContents::Employees, m_other, 0, lusor1::windowServices());
    EXPECT_EQ(employees.list()->model()->rowCount(), 0);
}

// Each order of the contents and history windows, typed into with letters,
// digits, a date and Polish letters: the search follows what the sorted
// column holds, with no message, on both engines.
TEST_F(TransactionWindowsTest, TypingSearchesEachOrderQuietly)
{
    using testsupport::SortedBy;
    staged(m_transaction, 1, QStringLiteral("Łódzka Spółka"), QStringLiteral("1234567890"));
    staged(m_transaction, 2, QStringLiteral("Alfa"), QStringLiteral("9876543210"));
    // As text the codes would sort 12, 30, 7 and as numbers 7, 12, 30, so a search that mistakes
    // the type of this column can be noticed.
    for (const auto &[code, name] : {std::pair{7, "Żak"}, std::pair{12, "Nowak"}, std::pair{30, "Ćwik"}})
        db().exec(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, KOD_PRACOWNIKA, NAZWISKO, NIP) VALUES (?, ?, ?, ?)"),
                  {m_transaction, code, QString::fromUtf8(name), QString::number(code * 1000)});
    for (const char *name : {"Świder", "Koparka"})
        db().exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, NAZWA, NRINWENT) VALUES (?, ?, ?)"),
                  {m_transaction, QString::fromUtf8(name), QStringLiteral("INW-") + QString::fromUtf8(name)});
    for (const auto &[name, day] : {std::pair{"Źródło marcowe", 81000}, std::pair{"Import", 81300}})
        db().exec(QStringLiteral("INSERT INTO TRANSAKCJA_INFO (ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS, KONTEKST) VALUES (1, 'ADMIN', ?, ?, 360000, 0)"),
                  {QString::fromUtf8(name), day});
    // The kinds are listed in the order of the window's sort list, as they are paired by index. A
    // sort order added to a window needs its entry here.
    const struct {
        lusor1::TransactionContents contents;
        QList<SortedBy> orders;
    } families[] = {
        {lusor1::TransactionContents::Contractors, {SortedBy::Text, SortedBy::Text, SortedBy::Text}},
        {lusor1::TransactionContents::Employees, {SortedBy::Text, SortedBy::Text, SortedBy::Number}},
        {lusor1::TransactionContents::Assets, {SortedBy::Text, SortedBy::Text}},
    };
    for (const auto &family : families) {
        lusor1::TransactionContentsBrowser window(family.contents, m_transaction, 0, lusor1::windowServices());
        SCOPED_TRACE(window.windowTitle().toStdString());
        // Stops before the loop below could pair an order with the wrong kind or leave one
        // untested.
        ASSERT_EQ(window.sortList()->count(), family.orders.size());
        for (bool descending : {false, true}) {
            window.setDescending(descending);
            for (int i = 0; i < family.orders.size(); ++i) {
                // Names the window, order and direction in a failure, since the same check runs
                // many times.
                SCOPED_TRACE(window.sortList()->itemText(i).toStdString() + (descending ? " malejąco" : ""));
                window.sortList()->setCurrentIndex(i);
                testsupport::expectQuietTyping(window.list(), db(), family.orders[i]);
            }
        }
    }
    lusor1::TransactionHistoryWindow history(false, lusor1::windowServices());
    // The date order stands first, then the name; the history is checked in the direction it opens
    // with.
    const QList<SortedBy> historyOrders{SortedBy::Date, SortedBy::Text};
    ASSERT_EQ(history.sortList()->count(), historyOrders.size());
    for (int i = 0; i < historyOrders.size(); ++i) {
        SCOPED_TRACE(history.sortList()->itemText(i).toStdString());
        history.sortList()->setCurrentIndex(i);
        testsupport::expectQuietTyping(history.list(), db(), historyOrders[i]);
    }
}

// History: newest first; deleting one row unlinks exactly its documents, "Nie" changes nothing,
// deleting all unlinks the firm's; an empty list leaves both buttons off.
TEST_F(TransactionWindowsTest, HistoryDeletesUnlinkTheirDocuments)
{
    auto history = [&](const QString &name, int day) {
        return db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA_INFO (ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS, KONTEKST) "
                                                     "VALUES (1, 'ADMIN', ?, ?, 360000, 0) RETURNING ID_TRANSAKCJA_INFO"),
                                      {name, day});
    };
    // The firm may already have history rows, so the expectations count from this number.
    const int before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA_INFO WHERE ID_FIRMY = 1")).toInt();
    const qint64 older = history(QStringLiteral("Starsza"), 99000);
    const qint64 newer = history(QStringLiteral("Nowsza"), 99001);
    auto document = [&](qint64 info) {
        return db().insertReturningId(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, "
                                                     "ID_TRANSAKCJA_INFO) VALUES (1, 1, 0, 0, 0, ?) RETURNING ID_NAG_DOK"),
                                      {info});
    };
    // One document on the older entry and two on the newer, so that deleting the newer one must
    // unlink two documents and spare the third.
    const qint64 d1 = document(older), d2 = document(newer), d3 = document(newer);
    auto link = [&](qint64 doc) { return db().scalar(QStringLiteral("SELECT ID_TRANSAKCJA_INFO FROM NAG_DOK WHERE ID_NAG_DOK = ?"), {doc}).toLongLong(); };

    lusor1::TransactionHistoryWindow window(false, lusor1::windowServices());
    ASSERT_EQ(window.list()->model()->rowCount(), before + 2);
    // currentId() is the row the delete request acts on, so this also makes sure that the newer
    // entry is the one deleted below.
    EXPECT_EQ(window.list()->currentId(), newer) << "newest first";
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 2);
    window.request(platform::ui::DeleteRequest);
    EXPECT_EQ(window.list()->model()->rowCount(), before + 2);
    // "Nie" is the default button, so pressing Enter on the question does not delete.
    EXPECT_EQ(dialogs().shown().last().message.defaultButton, 2);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 1);
    window.request(platform::ui::DeleteRequest);
    EXPECT_EQ(window.list()->model()->rowCount(), before + 1);
    // Deleting a history entry sets the link of its own documents to 0; the document of the older
    // entry keeps its link.
    EXPECT_EQ(link(d1), older);
    EXPECT_EQ(link(d2), 0);
    EXPECT_EQ(link(d3), 0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wszystkie pozycje ?"), 1);
    window.removeAllClicked();
    EXPECT_EQ(window.list()->model()->rowCount(), 0);
    EXPECT_EQ(link(d1), 0);
    // Looks at the whole firm, beyond the three documents made here. A NULL link is not counted,
    // as it does not satisfy <> 0.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK WHERE ID_FIRMY = 1 AND ID_TRANSAKCJA_INFO <> 0")).toInt(), 0);
    EXPECT_FALSE(window.removeButton()->isEnabled());
    EXPECT_FALSE(window.removeAllButton()->isEnabled());

    // The form refuses an insert.
    lusor1::TRI_ID_TRANSAKCJA_INFO = older;
    vessa::GLOBALREQUEST = vessa::InsertRecord;
    dialogs().expectMessage(QStringLiteral("Błąd nr 23"));
    lusor1::UP_TRANSAKCJA_INFO();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
}
