/*
 * Drives the import buffer window, where the staged documents of one source are listed, narrowed,
 * marked, deleted and posted, and the quick posting window, which counts marks by kind of
 * document. Marks are rows of a database table kept by user and browser number, so the tests
 * compare the windows with that table and also write to it directly. Expected counts are measured
 * from the number of documents found at set-up. Where a call blocks on a popup or a modal dialog,
 * a timer started beforehand reads and closes it.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportBufferBrowser.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/PostingSchemaChoice.h"
#include "lusor1/import/QuickPosting.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/BrowseList.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

using lusor1::ImportBufferBrowser;
using lusor1::QuickPostingWindow;
using testsupport::dialogs;

// The buffer of the demonstration firm's source "Sprzedaż z pliku".
class ImportBufferBrowserTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        // The buffer window takes no source argument, so this global has to be set before a window
        // is built.
        lusor1::GLO_ID_ZRODLA = int(m_source);
        // Counted before a test adds documents of its own; later expectations are stated relative
        // to it.
        m_buffered = buffered();
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values); }
    qint64 buffered() { return scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong(); }
    // Counts the marks of user 1 in one list. The buffer's list is browser 1001, those of quick
    // posting are 201 to 204.
    int marks(int browser)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = 1 AND ID_BROWSERA = ?"), {browser}).toInt();
    }
    // Writes a mark past the windows, for the same user that marks() counts.
    void mark(int browser, qint64 element, const QString &description = QStringLiteral(""))
    {
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (1, ?, ?, ?)"),
                  {browser, element, description});
    }
    // Asked anew at each call, so after a deletion it gives the smallest id still there.
    qint64 firstDocument() { return scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toLongLong(); }
    // Finds a tree node by its document type. The two blanks after the type are part of the
    // comparison, so FV does not match a longer type that begins the same. Gives -1 when there is
    // no such node, which a caller has to rule out before using it as an index.
    int nodeOf(const ImportBufferBrowser &window, const QString &type)
    {
        for (int i = 0; i < window.nodes().size(); ++i)
            if (window.nodes()[i].text.startsWith(type + QStringLiteral("  ")))
                return i;
        return -1;
    }

    qint64 m_source = 0;
    qint64 m_buffered = 0;
};

// By number the buffer searches texts, by date dates, in either direction,
// with no message on either engine.
TEST_F(ImportBufferBrowserTest, TypingSearchesByNumberOrDateQuietly)
{
    ImportBufferBrowser window(lusor1::windowServices());
    // The direction is turned at the end of a pass, so the second pass repeats both orders the
    // other way up. The trace names the order position alone; a failure does not say which pass it
    // came from.
    for (int direction = 0; direction < 2; ++direction) {
        // Pairs an order position with the kind of value it sorts by: 1 for numbers searched as
        // texts, 2 for dates.
        for (const auto &[position, sorted] : {std::pair{1, testsupport::SortedBy::Text}, std::pair{2, testsupport::SortedBy::Date}}) {
            SCOPED_TRACE(position);
            window.orderChosen(position);
            testsupport::expectQuietTyping(window.documentList(), db(), sorted);
        }
        window.directionClicked();
    }
}

// The tree and the date each add a condition to one filter. The demonstration source holds FV
// documents alone, so the FV node keeps the full count, and the FZ node, though it is in the tree,
// gives 0.
TEST_F(ImportBufferBrowserTest, TheTypeTreeAndTheDateNarrowTheList)
{
    ImportBufferBrowser window(lusor1::windowServices());
    ASSERT_GT(window.nodes().size(), 2);
    EXPECT_EQ(window.nodes().first().text, QStringLiteral("Wszystkie typy dokumentów"));
    EXPECT_EQ(window.countField()->text().toLongLong(), m_buffered);
    EXPECT_FALSE(window.setPostedBox()->isEnabled());
    EXPECT_TRUE(window.loadButton()->isEnabled()); // an unposted separate-database source of the trade kind

    const int invoices = nodeOf(window, QStringLiteral("FV"));
    const int purchases = nodeOf(window, QStringLiteral("FZ"));
    ASSERT_GE(invoices, 0);
    ASSERT_GE(purchases, 0);
    window.chooseNode(invoices);
    EXPECT_EQ(window.countField()->text().toLongLong(), m_buffered);
    // The list's rows are checked beside the count field, since a right number would not prove
    // that the list itself was narrowed.
    EXPECT_EQ(window.documentList()->model()->rowCount(), m_buffered);
    window.chooseNode(purchases);
    EXPECT_EQ(window.countField()->text().toLongLong(), 0);

    // Back to the node of all types first: with FZ still chosen the date would narrow an empty
    // list and the count would stay 0.
    window.chooseNode(0);
    const int firstDay = scalar(QStringLiteral("SELECT MIN(DATA_WYSTAWIENIA) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {m_source}).toInt();
    // Both bounds are the same day. Since both comparisons include equality, this gives that day's
    // documents and not an empty range.
    window.setDateCondition({QStringLiteral("A.DATA_WYSTAWIENIA>=? AND A.DATA_WYSTAWIENIA<=?"), {firstDay, firstDay}});
    const qint64 sameDay =
        scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? AND DATA_WYSTAWIENIA = ?"), {m_source, firstDay}).toLongLong();
    EXPECT_EQ(window.countField()->text().toLongLong(), sameDay);
    // The date condition comes first, then the tree's.
    EXPECT_TRUE(window.filter().text.startsWith(QStringLiteral("A.DATA_WYSTAWIENIA>=?"))) << window.filter().text.toStdString();
}

TEST_F(ImportBufferBrowserTest, MarksFilterDeleteAndGoWhenTheWindowCloses)
{
    // A cash report and its member in a batch of their own: marking the report marks the member.
    const qint64 batch = db().insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) RETURNING ID_TRANSAKCJI"), {m_source});
    // The report, and below it the member that points to it through ID_DOKUMENTU_ZBIOR. Their
    // batch holds nothing else, so deleting the two leaves it empty.
    const qint64 report = db().insertReturningId(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, "
                                                                "NUMER_DOKUMENTU) VALUES (?, ?, 'RK', 'F', 'RK/1') RETURNING ID_DOKUMENTU"),
                                                 {batch, m_source});
    db().exec(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU, "
                             "ID_DOKUMENTU_ZBIOR) VALUES (?, ?, 'KP', 'F', 'KP/1', ?)"),
              {batch, m_source, report});
    {
        // The inner block ends the window's life before the last count, which then sees what
        // closing left behind.
        ImportBufferBrowser window(lusor1::windowServices());
        dialogs().expectMessage(QStringLiteral("Brak zaznaczonych dokumentów!"));
        // With no marks there is nothing to narrow to, so the window says so and takes the check
        // back. click() acts as the user's click does, emitting clicked as well as toggled.
        window.markedOnlyBox()->click();
        EXPECT_FALSE(window.markedOnlyBox()->isChecked());

        auto *model = window.documentList()->browseModel();
        // One toggle marks two rows, the report and its member. With the invoice of the next line
        // that makes 3.
        model->toggleMark(model->rowOfId(report));
        model->toggleMark(model->rowOfId(firstDocument()));
        EXPECT_EQ(marks(1001), 3);
        window.markedOnlyBox()->click();
        EXPECT_EQ(window.countField()->text().toInt(), 3);

        dialogs().expectMessage(QStringLiteral("Które dokumenty usunąć?"), 1);
        window.deleteDocuments();
        // Set-up counted m_buffered, the test added 2 and the deletion took 3, so the result is
        // one less than at the start.
        EXPECT_EQ(buffered(), m_buffered - 1); // the report, its member and one invoice went
        EXPECT_EQ(marks(1001), 0);
        // The batch that the deletion emptied went with its documents; the others stay.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}).toInt(), 0);

        // Nothing marked: the window asks before it empties the buffer.
        dialogs().expectMessage(QStringLiteral("Czy usunąć z bufora wszystkie dokumenty"), 2);
        window.deleteDocuments();
        // Answer 2 declined, so the count is the same as after the first deletion.
        EXPECT_EQ(buffered(), m_buffered - 1);

        // This mark was not toggled in the window, yet closing has to remove it too. The quick
        // posting window behaves differently and leaves its marks in place.
        mark(1001, firstDocument() + 1);
        window.closeClicked();
    }
    EXPECT_EQ(marks(1001), 0);
}

// Index i of the window goes with browser 201 + i: info(0) tells of 201 and info(2) of 203, while
// clearClicked(1) acts on 202 and clearClicked(3) on 204.
TEST_F(ImportBufferBrowserTest, QuickPostingCountsAndClearsTheMarksAndKeepsTheRest)
{
    mark(201, 5, QStringLiteral("DH")); // made before the window opens: it is kept and counted
    mark(203, 6, QStringLiteral("DF"));
    QuickPostingWindow window(lusor1::windowServices());
    EXPECT_EQ(marks(201), 1);
    EXPECT_EQ(window.info(0)->text(), QStringLiteral("Ilość wybranych dokumentów handlowych: 1"));
    EXPECT_EQ(window.info(2)->text(), QStringLiteral("Ilość wybranych dokumentów finansowych: 1"));
    EXPECT_EQ(window.info(3)->text(), QStringLiteral("Nie wybrano żadnego dokumentu RK,WB"));
    for (qint64 id : {1, 2})
        mark(201, id, QStringLiteral("DH"));
    // Marks 1 and 2 join mark 5, which makes 3. With false the text falls back to none chosen, but
    // the rows stay in the table, as the count after closing shows.
    window.showChosen(0, true);
    EXPECT_EQ(window.info(0)->text(), QStringLiteral("Ilość wybranych dokumentów handlowych: 3"));
    window.showChosen(0, false);
    EXPECT_EQ(window.info(0)->text(), QStringLiteral("Nie wybrano żadnego dokumentu handlowego"));

    mark(202, 7, QStringLiteral("DM"));
    mark(202, 8, QStringLiteral("DF"));
    // Clearing does not simply empty the list's marks: of DM and DF under 202 one remains, whereas
    // RKWB and DF under 204 both go.
    window.clearClicked(1);
    EXPECT_EQ(marks(202), 1);
    mark(204, 1, QStringLiteral("RKWB"));
    mark(204, 9, QStringLiteral("DF"));
    window.clearClicked(3);
    EXPECT_EQ(marks(204), 0);
    EXPECT_TRUE(window.setPostedBox()->isChecked());
    EXPECT_FALSE(window.skipPostedBox()->isChecked());

    // Closing leaves what the user did not clear.
    window.closeClicked();
    EXPECT_EQ(marks(201), 3);
    // One mark is left under 202 and the untouched one under 203; 204 was emptied.
    EXPECT_EQ(marks(202) + marks(203) + marks(204), 2);
}

// The keypad's "+" marks every listed document, "*" inverts the marks and "-"
// takes them all away, as on the other document lists; none of them goes
// into the locator. The list's popup offers the same beside the deletion.
TEST_F(ImportBufferBrowserTest, TheKeypadMarksAllAndInvertsWithoutLocating)
{
    ImportBufferBrowser window(lusor1::windowServices());
    window.show();
    platform::ui::BrowseList *list = window.documentList();
    list->setFocus();
    list->setCurrentRowNumber(0);
    const qint64 first = list->currentId();

    // The keypad modifier is what tells marking from locating: the same key sent without it
    // further down ends up in the locator.
    QTest::keyClick(list, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(marks(1001), m_buffered);
    EXPECT_TRUE(window.locator()->text().isEmpty());
    // The list keeps a search text of its own beside the window's locator field, so both have to
    // stay empty.
    EXPECT_TRUE(list->locatorText().isEmpty());
    EXPECT_TRUE(window.markedOnlyBox()->toolTip().endsWith(QStringLiteral(" : %1").arg(m_buffered)))
        << window.markedOnlyBox()->toolTip().toStdString();
    // Marking the whole list must not move the bar; the Space that follows relies on the first
    // document still being current.
    EXPECT_EQ(list->currentId(), first);

    // Space takes the first one's mark away; "*" leaves it the only one marked.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(marks(1001), m_buffered - 1);
    QTest::keyClick(list, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(marks(1001), 1);
    // A count of 1 would fit any document; the id proves that the inversion left the right one.
    // The model is asked as well, because the list has to agree with the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_BROWSERA = 1001")).toLongLong(), first);
    EXPECT_TRUE(list->browseModel()->isMarked(list->browseModel()->rowOfId(first)));
    EXPECT_TRUE(window.locator()->text().isEmpty());

    QTest::keyClick(list, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(marks(1001), 0);
    EXPECT_TRUE(window.locator()->text().isEmpty());

    // Typed on the main keyboard, the signs still locate.
    QTest::keyClick(list, Qt::Key_Plus);
    EXPECT_EQ(window.locator()->text(), QStringLiteral("+"));
    EXPECT_EQ(marks(1001), 0);

    QStringList offered;
    QTimer watch;
    watch.setInterval(5);
    // The menu blocks the emit below until it is closed, so the timer has to be started first and
    // does its work from inside the menu's event loop. Once the menu is closed no popup is active,
    // and a further tick adds nothing to the list.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : menu->actions())
                offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->close();
        }
    });
    watch.start();
    emit list->customContextMenuRequested(QPoint(5, 5));
    watch.stop();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Zaznacz wszystko"), QStringLiteral("Odznacz wszystko"), QStringLiteral("Odwróć zaznaczone"),
                                    QStringLiteral("-"), QStringLiteral("Usuń dokumenty")}));
    window.closeClicked();
}

// Posting from the buffer proposes a transaction named after the buffer's own
// source, not the name another source's import left behind; a name the user
// typed stays.
TEST_F(ImportBufferBrowserTest, PostingProposesATransactionNamedAfterItsSource)
{
    // The first three names give way: one left by another import, one naming another source, and
    // an empty one. The fourth has neither form and is kept as the user's own.
    const struct {
        const char *before;
        const char *proposed;
    } cases[] = {{"Import z programu ZQ-NOX dla Windows", "Import ze źródła „Sprzedaż z pliku”"},
                 {"Import ze źródła „ZQ-NOX”", "Import ze źródła „Sprzedaż z pliku”"},
                 {"", "Import ze źródła „Sprzedaż z pliku”"},
                 {"Sprzedaż marca", "Sprzedaż marca"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        // The name is a global that outlives a window, so each case sets it before building its
        // own window.
        lusor1::GLO_NAZWA_TRANSAKCJI = QString::fromUtf8(c.before);
        ImportBufferBrowser window(lusor1::windowServices());
        window.show();
        // Stays empty if the dialog does not come up, which fails the comparison because no
        // proposed name here is empty.
        QString shown;
        QTimer watch;
        watch.setInterval(5);
        // F3 opens a modal dialog and the key click does not return until it closes. The timer
        // reads the proposed name meanwhile and cancels, so the case ends without confirming a
        // posting.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *choice = qobject_cast<lusor1::PostingSchemaChoice *>(QApplication::activeModalWidget())) {
                shown = choice->nameEdit()->text();
                choice->cancelClicked();
            }
        });
        watch.start();
        QTest::keyClick(window.documentList(), Qt::Key_F3);
        watch.stop();
        EXPECT_EQ(shown, QString::fromUtf8(c.proposed));
        window.closeClicked();
    }
}
