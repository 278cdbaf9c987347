/*
 * Drives the document type tree, its edit form and the window that copies definitions between
 * types against a real database, then checks the stored rows. Each test starts from a source with
 * three nested types and two schemas. The tree passes the request through the vessa globals and
 * the record being edited through the shared QJDTD; the form hands its result back the same way.
 * Message boxes are scripted ahead through dialogs(), so an expected message has to be queued
 * before the call that raises it. Most edits go through DocumentTypeEditor, with or without its
 * form on top, and are verified by reading the row again.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/CopyTypeDefinitions.h"
#include "lusor1/posting/DocumentTypeForm.h"
#include "lusor1/posting/DocumentTypeTree.h"
#include "product/vessa/Vessa.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <QApplication>

using lusor1::DocumentTypeEditor;
using lusor1::DocumentTypeRecord;
using lusor1::DocumentTypeTree;
using testsupport::dialogs;

// A source of its own with the tree of the worked example: the base type
// "0001", a level-1 type "0001"+"0003" and below it a type whose last group is "0007".
class DocumentTypeTest : public testsupport::PostingTest {
protected:
    // The base SetUp has to run first because everything after it uses db(). The source is
    // inserted before the types and schemas because both refer to m_own.
    void SetUp() override
    {
        PostingTest::SetUp();
        // The request and response are globals that outlive a test, so they are zeroed here and
        // again in TearDown; otherwise a RequestCompleted left by one test could satisfy a check
        // in the next.
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
        m_own = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_WSPOLNA_BAZA) "
                                                      "VALUES (10, 1, 'Pliki XML', 1) RETURNING ID_QJ_ZRDANYCH"));
        m_base = addType("0", "Dokumenty", 0, "0001", "0");
        m_category = addType("1H", "DOKUMENTY HANDLOWE", 1, "00010003", "0");
        m_invoice = addType("FV", "Faktura VAT", 2, "000100030007", "1H", "Dekret dla nagłówka|#NAG|");
        m_schemas = {addSchema(QStringLiteral("Pierwszy"), m_own), addSchema(QStringLiteral("Drugi"), m_own)};
    }
    void TearDown() override
    {
        vessa::GLOBALREQUEST = 0;
        vessa::GLOBALRESPONSE = 0;
        PostingTest::TearDown();
    }

    // Inserts the type row by plain SQL, bypassing the editor and its checks, which lets tests
    // build states the form would refuse, such as "fv" beside "FV". The caller supplies a
    // consistent level, tree and parent: tree is the parent's path plus four digits, and parent is
    // the parent's signature, not its id.
    qint64 addType(const char *signature, const char *name, int level, const char *tree, const char *parent, const char *kinds = "")
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY, "
                                                     "TYPY_DEKRETOW, ANALITYKA) VALUES (?, ?, ?, ?, ?, ?, ?, '(Bez analityki)|#BEZ') "
                                                     "RETURNING ID_TYPU_DOK"),
                                      {m_own, QString::fromUtf8(signature), QString::fromUtf8(name), level, QString::fromLatin1(tree),
                                       QString::fromLatin1(parent), QString::fromUtf8(kinds)});
    }
    // Counts within the test's own source, so types that belong to other sources do not disturb
    // before-and-after comparisons.
    int typesOfOwnSource() { return int(count(QStringLiteral("QJD_TYP_DOK"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {m_own})); }

    // The tree of the own source with the form and the copy window answered by the test.
    struct FormCall {
        // Holds what the tree handed over at the moment it opened the form; record is a copy of
        // QJDTD taken before the editor changes anything.
        int request = 0;
        int next = 0;
        QString parent;
        DocumentTypeRecord record;
    };
    // Builds a filled tree whose form is played by a lambda: it types the given signature and a
    // fixed name and saves, or returns at once as a cancelled form when complete is false. The
    // lambda copies signature and complete because it runs long after this function has returned.
    std::unique_ptr<DocumentTypeTree> makeTree(const QString &signature = QStringLiteral("NOWY"), bool complete = true)
    {
        auto tree = std::make_unique<DocumentTypeTree>(m_own);
        tree->setFormOpener([this, signature, complete](int next, const QString &parent, qint64 source) {
            // Recorded first, because the request is zeroed a few lines further down.
            m_formCalls << FormCall{vessa::GLOBALREQUEST, next, parent, lusor1::QJDTD};
            DocumentTypeEditor editor(vessa::GLOBALREQUEST, next, parent, source, lusor1::QJDTD);
            vessa::GLOBALREQUEST = 0;
            // Cancelled is the starting answer, so both an early return and a save that is refused
            // report a cancel. It turns into RequestCompleted only after save() succeeds.
            vessa::GLOBALRESPONSE = vessa::RequestCancelled;
            if (!complete)
                return;
            editor.setSignature(signature);
            editor.setName(QStringLiteral("Dodany typ"));
            if (editor.save()) {
                // The tree learns about the new or changed row through the shared record, so the
                // saved version, including its id, is put back before the response is set.
                lusor1::QJDTD = editor.record();
                vessa::GLOBALRESPONSE = vessa::RequestCompleted;
            }
        });
        tree->setCopyOpener([this](qint64 source, qint64 type) {
            m_copyCalls << QPair<qint64, qint64>(source, type);
            // Counting at this moment, not after run() returns, is what proves that the schema
            // rows already exist when the copy window opens.
            m_schemaRowsAtCopy = count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_TYPU_DOK = ?"), {type});
        });
        // An EXPECT and not an ASSERT, since a fatal assertion needs a function returning void.
        EXPECT_TRUE(tree->fill());
        return tree;
    }
    // Turns a type id into the index that select() takes. Id 0 finds the top entry; an unknown id
    // gives -1, which select() treats as nothing selected.
    int indexOf(const DocumentTypeTree &tree, qint64 id)
    {
        for (int i = 0; i < tree.entries().size(); ++i)
            if (tree.entries()[i].id == id)
                return i;
        return -1;
    }

    // Ids of the own source and of its types "0", "1H" and "FV", each type the parent of the one
    // after it.
    qint64 m_own = 0, m_base = 0, m_category = 0, m_invoice = 0;
    QList<qint64> m_schemas;
    QList<FormCall> m_formCalls;
    QList<QPair<qint64, qint64>> m_copyCalls;
    qint64 m_schemaRowsAtCopy = 0;
};

// A stored list is a run of name|#code pairs. The editor splits it into the chosen codes, in
// stored order, and the remaining ones, in table order. From PKO, NAG the posting side leaves just
// POZ available. The "#BEZ" entry of the analytics list shows up on neither side.
TEST_F(DocumentTypeTest, TheFormSplitsStoredListsIntoAvailableAndChosenKinds)
{
    const struct {
        QString postingKinds;
        QString analytics;
        QStringList availablePosting, chosenPosting, availableAnalytics, chosenAnalytics;
    } cases[] = {
        {QString(), QStringLiteral("(Bez analityki)|#BEZ"), {"NAG", "POZ", "PKO"}, {}, {"MAG", "MGS", "KAT", "KON", "PLA", "KAS", "RNK", "PRA"}, {}},
        // Written by another program in another order: chosen ones keep it, available ones follow the table.
        {QStringLiteral("Dekret dla pozycji kosztowej|#PKO|Dekret dla nagłówka|#NAG|"),
         QStringLiteral("Analityka rachunku|#RNK|Analityka kontrahenta|#KON|(Bez analityki)|#BEZ"),
         {"POZ"}, {"PKO", "NAG"}, {"MAG", "MGS", "KAT", "PLA", "KAS", "PRA"}, {"RNK", "KON"}},
    };
    for (const auto &c : cases) {
        DocumentTypeRecord record;
        record.postingKinds = c.postingKinds;
        record.analytics = c.analytics;
        DocumentTypeEditor editor(vessa::ChangeRecord, 1, QStringLiteral("1H"), m_own, record);
        // Reducing the kinds to their codes keeps their order, so the comparisons below check the
        // sequence as well as the content.
        auto codes = [](const QList<DocumentTypeEditor::Kind> &kinds) {
            QStringList list;
            for (const auto &k : kinds)
                list << k.code;
            return list;
        };
        EXPECT_EQ(codes(editor.postingKinds().available), c.availablePosting);
        EXPECT_EQ(codes(editor.postingKinds().chosen), c.chosenPosting);
        EXPECT_EQ(codes(editor.analytics().available), c.availableAnalytics);
        EXPECT_EQ(codes(editor.analytics().chosen), c.chosenAnalytics);
    }
}

// Follows the posting lists through three moves. NAG, POZ, PKO are available; choosing row 1 takes
// POZ, and choosing row 1 again takes PKO, leaving NAG. Releasing the first chosen kind returns
// POZ to its table position after NAG, so PKO alone is stored at the end.
TEST_F(DocumentTypeTest, ArrowButtonsMoveTheHighlightedKindAndKeepThePlace)
{
    lusor1::QJDTD = DocumentTypeRecord{};
    lusor1::QJDTD.level = 2;
    lusor1::QJDTD.tree = QStringLiteral("00010003");
    DocumentTypeEditor editor(vessa::InsertRecord, 7, QStringLiteral("1H"), m_own, lusor1::QJDTD);
    lusor1::DocumentTypeForm form(editor, lusor1::windowServices());
    form.availablePostingKinds()->setCurrentRow(1); // "Dekret dla pozycji dokumentu"
    form.choosePostingKind()->click();
    EXPECT_EQ(form.chosenPostingKinds()->count(), 1);
    EXPECT_EQ(form.chosenPostingKinds()->item(0)->text(), QStringLiteral("Dekret dla pozycji dokumentu"));
    // The row number stays at 1 while the item under it changes: PKO has moved up into the place
    // of POZ, so repeated clicks walk down the list.
    EXPECT_EQ(form.availablePostingKinds()->currentRow(), 1);
    EXPECT_EQ(form.availablePostingKinds()->currentItem()->text(), QStringLiteral("Dekret dla pozycji kosztowej"));
    form.availablePostingKinds()->setCurrentRow(1);
    form.choosePostingKind()->click(); // the last one: the highlight goes to the new last
    EXPECT_EQ(form.availablePostingKinds()->currentRow(), 0);
    form.chosenPostingKinds()->setCurrentRow(0);
    form.releasePostingKind()->click();
    EXPECT_EQ(form.availablePostingKinds()->item(1)->text(), QStringLiteral("Dekret dla pozycji dokumentu"));
    form.chosenAnalytics()->setCurrentRow(-1);
    form.releaseAnalytic()->click(); // nothing highlighted, nothing moves
    // All eight analytics are still available, which shows that the click with row -1 released
    // nothing.
    EXPECT_EQ(form.availableAnalytics()->count(), 8);
    form.availableAnalytics()->setCurrentRow(3); // "Analityka kontrahenta"
    form.chooseAnalytic()->click();

    form.signatureEntry()->setText(QStringLiteral("FVx"));
    form.nameEntry()->setText(QStringLiteral("Faktura eksportowa"));
    form.mergeCheck()->setChecked(true);
    form.saveClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    const auto stored = lusor1::readDocumentType(editor.record().id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->postingKinds, QStringLiteral("Dekret dla pozycji kosztowej|#PKO|"));
    // The "(Bez analityki)|#BEZ" entry is added behind the chosen kinds on saving, although it was
    // not offered in the lists.
    EXPECT_EQ(stored->analytics, QStringLiteral("Analityka kontrahenta|#KON|(Bez analityki)|#BEZ"));
    EXPECT_EQ(stored->mergeLines, 1);
}

// On an insert the record arrives with the new node's level but its parent's tree, and save()
// appends the number as four digits: "00010003" with 7 becomes "000100030007", and 12 is written
// as "0012". The parent's signature is stored trimmed and cut to four characters, so " 1H " gives
// "1H" and "FVABC" gives "FVAB".
TEST_F(DocumentTypeTest, AnAddedNodeGetsItsNumberAtItsLevelAndItsParentsFirstFourCharacters)
{
    const struct {
        int level;
        QString parentTree;
        int next;
        QString parent;
        QString postingKinds, analytics; // stored lists of a node with nothing chosen
        QString tree;
        QString storedParent;
    } cases[] = {
        {2, QStringLiteral("00010003"), 7, QStringLiteral(" 1H "), {}, {}, QStringLiteral("000100030007"), QStringLiteral("1H")},
        {3, QStringLiteral("000100030007"), 12, QStringLiteral("FVABC"), {}, {}, QStringLiteral("0001000300070012"), QStringLiteral("FVAB")},
    };
    int n = 0;
    for (const auto &c : cases) {
        DocumentTypeRecord record;
        record.level = c.level;
        record.tree = c.parentTree;
        DocumentTypeEditor editor(vessa::InsertRecord, c.next, c.parent, m_own, record);
        // Each case gets its own signature, N1 and then N2, so the duplicate check cannot
        // interfere with what is measured here.
        editor.setSignature(QStringLiteral("N%1").arg(++n));
        editor.setName(QStringLiteral("Nowy"));
        ASSERT_TRUE(editor.save());
        const auto stored = lusor1::readDocumentType(editor.record().id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->tree, c.tree);
        EXPECT_EQ(stored->parent, c.storedParent);
        EXPECT_EQ(stored->source, m_own);
        EXPECT_EQ(stored->level, c.level);
        // QString treats null and empty as equal, so this holds whichever of the two the database
        // read returns.
        EXPECT_EQ(stored->postingKinds, QString());
        EXPECT_EQ(stored->analytics, QStringLiteral("(Bez analityki)|#BEZ"));
    }
}

// The comparison ignores case and surrounding blanks, so "fv " collides with the stored "FV" under
// "1H", while the same signature under "1M" is accepted. The check also applies when an existing
// type is renamed. A blank name counts as missing.
TEST_F(DocumentTypeTest, ASignatureTakenUnderTheSameParentIsRefusedAndNothingIsWritten)
{
    const qint64 sibling = addType("FK", "Korekta", 2, "000100030009", "1H");
    const struct {
        int request;
        qint64 id;
        QString parent;
        QString signature;
        QString name;
        bool stored;
        const char *message;
    } cases[] = {
        {vessa::InsertRecord, 0, QStringLiteral("1H"), QStringLiteral("fv "), QStringLiteral("Druga"), false, "Typ dokumentu o podanej sygnaturze jest już w bazie!"},
        {vessa::InsertRecord, 0, QStringLiteral("1M"), QStringLiteral("FV"), QStringLiteral("Pod innym"), true, nullptr},
        {vessa::ChangeRecord, sibling, QStringLiteral("1H"), QStringLiteral("FV"), QStringLiteral("Korekta"), false, "Typ dokumentu o podanej sygnaturze jest już w bazie!"},
        {vessa::InsertRecord, 0, QStringLiteral("1H"), QString(), QStringLiteral("Bez sygnatury"), false, "Proszę podać sygnaturę typu!"},
        {vessa::InsertRecord, 0, QStringLiteral("1H"), QStringLiteral("FZ"), QStringLiteral("  "), false, "Proszę podać nazwę typu!"},
    };
    for (const auto &c : cases) {
        const int before = typesOfOwnSource();
        // A change starts from the stored row, which already carries its own tree and level. An
        // insert starts from an empty record that needs the parent's path and the new level filled
        // in by hand.
        DocumentTypeRecord record = c.id ? *lusor1::readDocumentType(c.id) : DocumentTypeRecord{};
        if (!c.id) {
            record.level = 2;
            record.tree = QStringLiteral("00010003");
        }
        DocumentTypeEditor editor(c.request, 20, c.parent, m_own, record);
        lusor1::DocumentTypeForm form(editor, lusor1::windowServices());
        form.signatureEntry()->setText(c.signature);
        form.nameEntry()->setText(c.name);
        // Cleared for every case, because the second one leaves RequestCompleted behind and the
        // refused third one would otherwise appear to have saved.
        vessa::GLOBALRESPONSE = 0;
        if (c.message)
            dialogs().expectMessage(QString::fromUtf8(c.message));
        form.saveClicked();
        EXPECT_EQ(dialogs().pendingCount(), 0) << c.signature.toStdString();
        EXPECT_EQ(vessa::GLOBALRESPONSE, c.stored ? vessa::RequestCompleted : 0) << c.signature.toStdString();
        // A row is gained only by an accepted insert; refused cases have to leave the count as it
        // was.
        EXPECT_EQ(typesOfOwnSource(), before + (c.stored && c.request == vessa::InsertRecord ? 1 : 0)) << c.signature.toStdString();
    }
    // The refused rename of the sibling from FK to FV must not have reached the database.
    EXPECT_EQ(lusor1::readDocumentType(sibling)->signature, QStringLiteral("FK"));
}

// An unchanged signature sends no check: a node whose signature another node
// shares in another case (as another program may have written them) still saves.
TEST_F(DocumentTypeTest, AChangeThatKeepsTheSignatureIsNotChecked)
{
    const qint64 twin = addType("fv", "Faktura małymi literami", 2, "000100030011", "1H");
    DocumentTypeEditor editor(vessa::ChangeRecord, 20, QStringLiteral("1H"), m_own, *lusor1::readDocumentType(twin));
    editor.setName(QStringLiteral("Nowa nazwa"));
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(lusor1::readDocumentType(twin)->name, QStringLiteral("Nowa nazwa"));
    // The number 20 passed to the editor plays no part in a change: the node keeps its path ending
    // in 0011.
    EXPECT_EQ(lusor1::readDocumentType(twin)->tree, QStringLiteral("000100030011"));

    DocumentTypeEditor viewer(vessa::ViewRecord, 20, QStringLiteral("1H"), m_own, *lusor1::readDocumentType(twin));
    viewer.setName(QStringLiteral("Nie zapisze się"));
    // Saving in view mode reports success without writing, so the name set in the editor is
    // dropped and the stored one stays.
    EXPECT_TRUE(viewer.save());
    EXPECT_EQ(lusor1::readDocumentType(twin)->name, QStringLiteral("Nowa nazwa"));
}

// A node is no duplicate of itself: changing only the case of its signature saves.
TEST_F(DocumentTypeTest, ChangingOnlyTheCaseOfASignatureSaves)
{
    DocumentTypeEditor editor(vessa::ChangeRecord, 20, QStringLiteral("1H"), m_own, *lusor1::readDocumentType(m_invoice));
    editor.setSignature(QStringLiteral("fv"));
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(lusor1::readDocumentType(m_invoice)->signature.trimmed(), QStringLiteral("fv"));
}

// The new row and its rows in the source's schemas are one unit of work: the
// form writes both, so no type can exist without them.
TEST_F(DocumentTypeTest, ANewTypeJoinsEverySchemaInItsOwnSave)
{
    DocumentTypeRecord record;
    record.level = 2;
    record.tree = QStringLiteral("00010003");
    DocumentTypeEditor editor(vessa::InsertRecord, 21, QStringLiteral("1H"), m_own, record);
    editor.setSignature(QStringLiteral("KP"));
    editor.setName(QStringLiteral("Kasa przyjmie"));
    ASSERT_TRUE(editor.save());
    // Neither the tree nor the copy window is involved here, so the two schema rows can come only
    // from the editor's own save().
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_TYPU_DOK = ?"), {editor.record().id}), m_schemas.size());
}

// The form moves between its fields with the arrows as every window of the
// library does: a list does not keep Right for itself.
TEST_F(DocumentTypeTest, TheFormNavigatesAsTheOtherWindowsDo)
{
    DocumentTypeEditor editor(vessa::ChangeRecord, 20, QStringLiteral("1H"), m_own, *lusor1::readDocumentType(m_invoice));
    lusor1::DocumentTypeForm form(editor, lusor1::windowServices());
    form.show();
    // The window has to be on screen before focus and key events are sent, since Qt gives keyboard
    // focus to widgets of a shown, active window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testsupport::kStuckAfterMs));
    form.availablePostingKinds()->setFocus();
    QTest::keyClick(form.availablePostingKinds(), Qt::Key_Right);
    EXPECT_NE(QApplication::focusWidget(), form.availablePostingKinds());
}

TEST_F(DocumentTypeTest, TheTreeListsTheTopEntryAndTheTypesInCodeOrder)
{
    auto tree = makeTree();
    const auto &entries = tree->entries();
    // Three types plus the top line. That line stands for no row and has id 0, which is also what
    // the view signals when it is selected.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].text, QStringLiteral("Wszystkie typy dokumentów"));
    EXPECT_EQ(entries[0].id, 0);
    EXPECT_EQ(entries[1].text, QStringLiteral("0  Dokumenty"));
    EXPECT_EQ(entries[3].text, QStringLiteral("FV  Faktura VAT"));
    EXPECT_EQ(entries[3].level, 2);
    EXPECT_EQ(entries[3].parent, QStringLiteral("1H"));
    tree->select(3);
    EXPECT_EQ(tree->selectedTypeId(), m_invoice);
    EXPECT_EQ(tree->selectedPostingKinds(), QStringLiteral("Dekret dla nagłówka|#NAG|"));

    lusor1::DocumentTypeTreeView view(*tree);
    QList<qint64> selected;
    QObject::connect(&view, &lusor1::DocumentTypeTreeView::typeSelected, [&selected](qint64 id, const QString &) { selected << id; });
    view.reload(3);
    view.treeWidget()->setCurrentItem(view.treeWidget()->topLevelItem(0));
    ASSERT_FALSE(selected.isEmpty());
    // The last value is checked, not the number of signals, because reload(3) may emit a selection
    // of its own before the top item is made current.
    EXPECT_EQ(selected.last(), 0);
    EXPECT_EQ(view.addButton()->toolTip(), QStringLiteral("Ctrl+Ins Dodaj typ dokumentu"));
    QMenu *menu = view.popupMenu();
    QStringList items;
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"Dodaj typ", "Popraw typ", "-", "Usuń typ"}));
}

// The new type goes below the selected one with the number after the source's highest: the invoice
// ends in 0007, so the form is opened with 8 and the path becomes 000100030008. The type's schema
// rows are written before the copy window is opened for it.
TEST_F(DocumentTypeTest, AddingBelowATypeTakesTheSourcesNextNumberAndJoinsEverySchemaBeforeTheCopy)
{
    auto tree = makeTree();
    tree->select(indexOf(*tree, m_category));
    ASSERT_TRUE(tree->run(vessa::InsertRecord));
    ASSERT_EQ(m_formCalls.size(), 1);
    EXPECT_EQ(m_formCalls[0].request, vessa::InsertRecord);
    EXPECT_EQ(m_formCalls[0].next, 8);
    EXPECT_EQ(m_formCalls[0].parent, QStringLiteral("1H"));
    EXPECT_EQ(m_formCalls[0].record.level, 2);
    const qint64 added = tree->lastAddedType();
    const auto stored = lusor1::readDocumentType(added);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->tree, QStringLiteral("000100030008"));
    EXPECT_EQ(stored->level, 2);
    ASSERT_EQ(m_copyCalls.size(), 1);
    EXPECT_EQ(m_copyCalls[0], (QPair<qint64, qint64>(m_own, added)));
    EXPECT_EQ(m_schemaRowsAtCopy, m_schemas.size());
    // The tree has read its entries again by itself: the original four plus the added type.
    EXPECT_EQ(tree->entries().size(), 5);

    // With the top entry or the base type selected the new type is a level-1 type below the base.
    for (qint64 selectedId : {qint64(0), m_base}) {
        m_formCalls.clear();
        // The two rounds need different signatures, because both types end up under parent "0" and
        // the second would otherwise be refused as a duplicate.
        auto top = makeTree(selectedId ? QStringLiteral("B1") : QStringLiteral("T1"));
        top->select(indexOf(*top, selectedId));
        ASSERT_TRUE(top->run(vessa::InsertRecord));
        ASSERT_EQ(m_formCalls.size(), 1);
        EXPECT_EQ(m_formCalls[0].parent, QStringLiteral("0"));
        const auto level1 = lusor1::readDocumentType(top->lastAddedType());
        EXPECT_EQ(level1->level, 1);
        EXPECT_TRUE(level1->tree.startsWith(QStringLiteral("0001")));
        // Eight characters are two groups of four: the base type's 0001 and the new type's own
        // number.
        EXPECT_EQ(level1->tree.size(), 8);
    }
}

TEST_F(DocumentTypeTest, ACancelledFormAddsNothingButTheTreeIsReadAgain)
{
    auto tree = makeTree(QStringLiteral("X"), false);
    tree->select(indexOf(*tree, m_category));
    const int types = typesOfOwnSource();
    // Cancelling is not a failure of the routine: run() still returns true, and the copy window is
    // not opened.
    EXPECT_TRUE(tree->run(vessa::InsertRecord));
    EXPECT_EQ(typesOfOwnSource(), types);
    EXPECT_TRUE(m_copyCalls.isEmpty());
}

// Index 0 is the top line, 1 the base type and 2 the category, which has the invoice below it. The
// first two are protected from changing and deleting alike. With nothing selected an insert is
// answered with a message, whereas a delete is refused silently.
TEST_F(DocumentTypeTest, RefusalsOfTheTreeRoutine)
{
    auto tree = makeTree();
    const struct {
        int selected; // index; -1 none
        int request;
        const char *message; // nullptr: refused without a message
    } cases[] = {
        {-1, vessa::InsertRecord, "Typ podstawowy może istnieć tylko jeden!"},
        {0, vessa::ChangeRecord, "Typ podstawowego nie można poprawiać!"},
        {1, vessa::ChangeRecord, "Typ podstawowego nie można poprawiać!"},
        {0, vessa::DeleteRecord, "Nie można usunąć typu podstawowego!"},
        {1, vessa::DeleteRecord, "Nie można usunąć typu podstawowego!"},
        {-1, vessa::DeleteRecord, nullptr},
        {2, vessa::DeleteRecord, "Nie można usuwać typu dokumentu, który posiada podtypy!"},
    };
    const int types = typesOfOwnSource();
    for (const auto &c : cases) {
        tree->select(c.selected);
        if (c.message)
            dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(tree->run(c.request)) << c.selected << " " << c.request;
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    EXPECT_TRUE(m_formCalls.isEmpty());
    EXPECT_EQ(typesOfOwnSource(), types);
}

// Walks through the delete checks in turn: subtypes refuse it, imported documents refuse it,
// posting definitions make it depend on a question, and a leaf without any of these goes at once.
TEST_F(DocumentTypeTest, DeletingATypeChecksSubtypesDocumentsAndDefinitions)
{
    const qint64 deep = addType("FVD", "Pod fakturą", 3, "0001000300070020", "FV");
    addType("FVE", "Jeszcze głębiej", 4, "00010003000700200021", "FVD");
    auto tree = makeTree();
    // A subtype several levels deeper still counts.
    tree->select(indexOf(*tree, m_invoice));
    dialogs().expectMessage(QStringLiteral("posiada podtypy"));
    EXPECT_FALSE(tree->run(vessa::DeleteRecord));

    // Imported documents of its kind keep a leaf.
    const qint64 leaf = addType("FZ", "Faktura zakupu", 2, "000100030030", "1H");
    // The leaf was inserted by plain SQL and not by the editor, which writes the schema rows on
    // saving. The lookup of its QJS_TYP_DOK row further down relies on this call.
    db().select(QStringLiteral("call pr_qjs_AktualizujTypyDok(%1)").arg(m_own));
    const qint64 batch = db().insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) "
                                                               "RETURNING ID_TRANSAKCJI"),
                                                {m_own});
    db().exec(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU) "
                             "VALUES (?, ?, 'FZ', 'H', 'FZ/1')"),
              {batch, m_own});
    // The leaf was added after the tree was filled. Without another fill indexOf() would return
    // -1, and the delete would be refused without the expected message.
    tree->fill();
    tree->select(indexOf(*tree, leaf));
    dialogs().expectMessage(QStringLiteral("Wybranego typu nie można usunąć, ponieważ|przypisane są do niego importowane dokumenty!"));
    EXPECT_FALSE(tree->run(vessa::DeleteRecord));
    EXPECT_TRUE(lusor1::readDocumentType(leaf));
    // A document of the same signature filed under another kind does not.
    db().exec(QStringLiteral("UPDATE IMP_NAG_DOK SET RODZAJ_DOKUMENTU = 'M' WHERE ID_TRANSAKCJI = ?"), {batch});

    // A leaf that posting definitions use is deleted only after the question, with its definitions.
    const qint64 schema = m_schemas.first();
    // The definition hangs on the leaf's row in the first schema, not on the type itself, so
    // deleting the type has to clear both levels below it.
    const qint64 definition = addDefinition(schema, scalar(QStringLiteral("SELECT ID_QJS_TYP_DOK FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ? "
                                                                          "AND ID_TYPU_DOK = ?"),
                                                           {schema, leaf})
                                                        .toLongLong());
    tree->select(indexOf(*tree, leaf));
    // The second argument is the scripted answer: 2 declines and leaves the type in place, 1
    // confirms and lets the delete go on.
    dialogs().expectMessage(QStringLiteral("Czy usunąć typ dokumentu?"), 2);
    EXPECT_FALSE(tree->run(vessa::DeleteRecord));
    EXPECT_TRUE(lusor1::readDocumentType(leaf));
    dialogs().expectMessage(QStringLiteral("Czy usunąć typ dokumentu?"), 1);
    EXPECT_TRUE(tree->run(vessa::DeleteRecord));
    EXPECT_FALSE(lusor1::readDocumentType(leaf));
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_DEFINICJI = ?"), {definition}), 0);
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_TYPU_DOK = ?"), {leaf}), 0);

    // A leaf nobody uses goes without a question.
    tree->fill();
    // Entries are sorted by tree path. With the leaf at 000100030030 gone, the longest path below
    // the invoice, that of FVE, comes last.
    const qint64 deepest = tree->entries().last().id;
    tree->select(int(tree->entries().size()) - 1);
    EXPECT_TRUE(tree->run(vessa::DeleteRecord));
    EXPECT_FALSE(lusor1::readDocumentType(deepest));
    // Its direct parent stays; deleting a leaf does not reach upwards.
    EXPECT_TRUE(lusor1::readDocumentType(deep));
}

// For a change the form receives the parent of the selected type, "1H", whereas an insert below
// that type would pass the type's own signature. Renaming to FVN leaves the path as it was.
TEST_F(DocumentTypeTest, ChangingATypeOpensTheFormOnItsRowWithItsOwnParent)
{
    auto tree = makeTree(QStringLiteral("FVN"));
    tree->select(indexOf(*tree, m_invoice));
    ASSERT_TRUE(tree->run(vessa::ChangeRecord));
    ASSERT_EQ(m_formCalls.size(), 1);
    EXPECT_EQ(m_formCalls[0].request, vessa::ChangeRecord);
    EXPECT_EQ(m_formCalls[0].parent, QStringLiteral("1H"));
    EXPECT_EQ(m_formCalls[0].record.id, m_invoice);
    EXPECT_EQ(lusor1::readDocumentType(m_invoice)->signature, QStringLiteral("FVN"));
    EXPECT_EQ(lusor1::readDocumentType(m_invoice)->tree, QStringLiteral("000100030007"));
}

TEST_F(DocumentTypeTest, CopyingDefinitionsRefusesTheTopAndTopTypesAndCopiesFromAType)
{
    // In the trade product's source: a new type below the sales category.
    const qint64 sales = documentType(QStringLiteral("FV"));
    const qint64 schema = addSchema(QStringLiteral("Kopia"));
    addRichDefinitions(schema, QStringLiteral("FV"), QStringLiteral("A"));
    // The new type is built as a sibling of the FV type: the first eight characters of its path
    // name the same category, and 0999 replaces the last group. Level and parent are copied from
    // FV.
    const qint64 added = db().insertReturningId(
        QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, TYP_NADRZEDNY) "
                       "SELECT ID_QJ_ZRDANYCH, 'FVx', 'Nowa', POZIOM, SUBSTR(TREE, 1, 8) || '0999', TYP_NADRZEDNY FROM QJD_TYP_DOK "
                       "WHERE ID_TYPU_DOK = ? RETURNING ID_TYPU_DOK"),
        {sales});
    // Gives the new type a row in each schema that exists now, so the "Kopia" schema has to be
    // created before this statement. Copied definitions are attached to these rows.
    db().exec(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT ID_SCHEMATU, ? FROM QJS_SCHEMAT_KSIEGOWANIA "
                             "WHERE ID_QJ_ZRDANYCH = ?"),
              {added, source()});

    lusor1::TypeCopyChooser chooser(source(), added);
    ASSERT_TRUE(chooser.fill());
    EXPECT_EQ(chooser.entries().first().text, QStringLiteral("Wszystkie typy dokumentów"));
    auto indexOfId = [&](qint64 id) {
        for (int i = 0; i < chooser.entries().size(); ++i)
            if (chooser.entries()[i].id == id)
                return i;
        return -1;
    };
    lusor1::CopyTypeDefinitionsWindow window(chooser, lusor1::windowServices());
    for (qint64 refused : {qint64(0), documentType(QStringLiteral("1H")), documentType(QStringLiteral("0"))}) {
        chooser.select(indexOfId(refused));
        dialogs().expectMessage(QStringLiteral("Wybrano nieprawidłowy typ źródłowy"));
        window.choose();
        EXPECT_EQ(dialogs().pendingCount(), 0);
        // A refused choice leaves the window unaccepted, so the user can pick another type in it.
        EXPECT_NE(window.result(), QDialog::Accepted);
    }
    // The new type itself may be chosen: it has nothing to copy.
    chooser.select(indexOfId(added));
    // Called on the chooser directly, so the window's result is untouched and its acceptance below
    // can only come from choosing the FV type.
    EXPECT_TRUE(chooser.choose());
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {schemaType(schema, QStringLiteral("FVx"))}), 0);
    chooser.select(indexOfId(sales));
    window.choose();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Zero definitions after choosing the type itself and one after choosing FV: the row was
    // brought over by the second choice.
    EXPECT_EQ(count(QStringLiteral("QJS_DEFINICJA_DEKRETU"), QStringLiteral("ID_QJS_TYP_DOK = ?"), {schemaType(schema, QStringLiteral("FVx"))}), 1);
}

// The top line is present even when the source has no types, and choosing without a usable type is
// refused with the same message as choosing the top line.
TEST_F(DocumentTypeTest, ASourceWithoutTypesOffersOnlyTheFirstLine)
{
    const qint64 empty = db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA) "
                                                               "VALUES (10, 1, 'Pusty') RETURNING ID_QJ_ZRDANYCH"));
    lusor1::TypeCopyChooser chooser(empty, 0);
    ASSERT_TRUE(chooser.fill());
    EXPECT_EQ(chooser.entries().size(), 1);
    dialogs().expectMessage(QStringLiteral("Wybrano nieprawidłowy typ źródłowy"));
    EXPECT_FALSE(chooser.choose());
}
