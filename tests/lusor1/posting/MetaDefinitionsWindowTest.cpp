/*
 * Covers copying, pasting and deleting the definitions of a document type, first on the
 * MetaDefinitions logic and then through its window. The logic holds the selected type and the id
 * of the copied definition, so select() comes before a paste or a removal. The window shares that
 * object: choosing a line of the type tree selects the type and fills the five lists, one per tab.
 * Deletions are tried on rows tied to a new schema and on free ones, because use by a schema
 * decides whether a definition may go.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/DocumentTypeTree.h"
#include "lusor1/posting/MetaDefinitionsWindow.h"
#include "lusor1/posting/MetaWindows.h"
#include "product/vessa/Vessa.h"

#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>

using lusor1::MetaDefinitions;
using testsupport::dialogs;

// The demonstration source with its invoice and receipt types.
class MetaDefinitionsWindowTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // The request is global, so it is cleared here to keep a value set by an earlier test out
        // of this one.
        vessa::GLOBALREQUEST = 0;
        m_invoice = documentType(QStringLiteral("FV"));
        m_receipt = documentType(QStringLiteral("PA"));
        ASSERT_GT(m_invoice, 0);
        ASSERT_GT(m_receipt, 0);
    }
    qint64 firstOf(const QString &table, const QString &id, qint64 type)
    {
        // Table and column names can't be bound as parameters, so they are put into the text,
        // while the type is bound. The result is 0 when the type has no row.
        return scalar(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE ID_TYPU_DOK = ?").arg(id, table), {type}).toLongLong();
    }
    // A posting definition of a new schema on the invoice type.
    qint64 postingDefinition(const QString &schemaName)
    {
        const qint64 schema = addSchema(schemaName);
        // schemaType() supplies the schema's own row for the invoice type, so the definition
        // belongs to the same schema in both columns. Tests attach an action or a condition to it
        // to put that one in use.
        return db().insertReturningId(
            QStringLiteral("INSERT INTO QJS_DEFINICJA_DEKRETU (ID_SCHEMATU, ID_QJS_TYP_DOK) VALUES (?, ?) RETURNING ID_DEFINICJI"),
            {schema, schemaType(schema, QStringLiteral("FV"))});
    }

    qint64 m_invoice = 0, m_receipt = 0;
};

// Copy a posting parameter, select another type, paste: one copy there; a second paste has nothing to copy.
TEST_F(MetaDefinitionsWindowTest, CopyAndPasteOfDefinitions)
{
    MetaDefinitions logic(source());
    const qint64 parameter = firstOf(QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_OBIEKTU"), m_invoice);
    const qint64 before = count(QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_TYPU_DOK = ?"), {m_receipt});
    logic.select(m_invoice, {});
    logic.copy(parameter);
    // Source and target are both the invoice type here, so the paste is refused, but the copy is
    // kept and can still be pasted elsewhere.
    dialogs().expectMessage(QStringLiteral("Brak możliwości skopiowania definicji między|tym samym typem dokumentów!"));
    EXPECT_FALSE(logic.paste(MetaDefinitions::PostingParameters, parameter));
    EXPECT_EQ(logic.copied(), parameter);
    logic.select(m_receipt, {});
    // A successful paste uses the copy up, which is why the same call asks for a source the second
    // time.
    EXPECT_TRUE(logic.paste(MetaDefinitions::PostingParameters, 0));
    EXPECT_EQ(count(QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_TYPU_DOK = ?"), {m_receipt}), before + 1);
    dialogs().expectMessage(QStringLiteral("Proszę określić źródło definicji!"));
    EXPECT_FALSE(logic.paste(MetaDefinitions::PostingParameters, 0));
}

// A definition a schema uses stays; an unused one goes with its value list after "Tak".
TEST_F(MetaDefinitionsWindowTest, DeletingDefinitionsChecksTheirUse)
{
    MetaDefinitions logic(source());
    logic.select(m_invoice, {});
    const auto actions = db().select(QStringLiteral("SELECT R.ID_RODZAJU_WART FROM QJD_RODZAJ_WART_DOD_DEKR R WHERE R.ID_TYPU_DOK = ? AND EXISTS "
                                                    "(SELECT 1 FROM QJD_WART_DOD_DEKR V WHERE V.ID_RODZAJU_WART = R.ID_RODZAJU_WART) "
                                                    "ORDER BY 1"),
                                     {m_invoice});
    // Two actions are needed, both with stored values: one to be put in use, the other to be
    // deleted together with its list.
    ASSERT_GE(actions.size(), 2);
    const qint64 used = actions.value(0, 0).toLongLong();
    const qint64 unused = actions.value(1, 0).toLongLong();
    db().exec(QStringLiteral("INSERT INTO QJS_WART_DOD_DEKR (ID_DEFINICJI, ID_RODZAJU_WART, ID_WART_DOD, NR) VALUES (?, ?, 0, 1)"),
              {postingDefinition(QStringLiteral("Z akcją")), used});
    // A used definition is refused outright, without the question whether to delete it.
    dialogs().expectMessage(QStringLiteral("Nie można usunąć definicji, która użyta|została w definicjach dekretów!"));
    EXPECT_FALSE(logic.removeDefinition(MetaDefinitions::ExtraActions, used));
    // Answer 2 leaves the definition alone; only answer 1 goes through with the removal.
    dialogs().expectMessage(QStringLiteral("Czy napewno chcesz usunąć definicję?"), 2);
    EXPECT_FALSE(logic.removeDefinition(MetaDefinitions::ExtraActions, unused));
    dialogs().expectMessage(QStringLiteral("Czy napewno chcesz usunąć definicję?"), 1);
    EXPECT_TRUE(logic.removeDefinition(MetaDefinitions::ExtraActions, unused));
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {unused}), 0);
    EXPECT_EQ(count(QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {unused}), 0);
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART = ?"), {used}), 1);
}

// A condition kind in a schema's conditions is refused with the schema named; a free one goes with its values.
TEST_F(MetaDefinitionsWindowTest, ConditionKindInUseIsRefusedWithTheSchemaNamed)
{
    MetaDefinitions logic(source());
    const auto kinds = db().select(QStringLiteral("SELECT ID_RODZAJU_WARUNKU FROM QJD_RODZAJ_WARUNKU_DEKR WHERE ID_TYPU_DOK = ? ORDER BY 1"),
                                   {m_invoice});
    ASSERT_GE(kinds.size(), 2);
    const qint64 used = kinds.value(0, 0).toLongLong();
    const qint64 free = kinds.value(1, 0).toLongLong();
    // A condition reaches its schema through a group and a posting definition. The refusal has to
    // follow that chain back to name "Schemat z warunkiem".
    const qint64 group = db().insertReturningId(QStringLiteral("INSERT INTO QJS_GRUPA_WARUNKOW (ID_DEFINICJI, NAZWA, NR) VALUES (?, 'G', 1) "
                                                               "RETURNING ID_GRUPY"),
                                                {postingDefinition(QStringLiteral("Schemat z warunkiem"))});
    db().exec(QStringLiteral("INSERT INTO QJS_WARUNEK_DEKR (ID_GRUPY, ID_RODZAJU_WARUNKU, OPERATOR, WARTOSC) VALUES (?, ?, '=', '1')"),
              {group, used});
    dialogs().expectMessage(QStringLiteral("Schematy: Schemat z warunkiem"));
    EXPECT_FALSE(logic.removeConditionKind(used));
    // This gives the free kind a value row, so the last check shows that the values are deleted
    // with it and weren't simply absent from the start.
    db().exec(QStringLiteral("INSERT INTO QJD_WARUNEK_DEKR (ID_RODZAJU_WARUNKU, NAZWA, ID_WARTOSCI_IMP) VALUES (?, 'W', '1')"), {free});
    dialogs().expectMessage(QStringLiteral("Czy napewno chcesz usunąć definicję warunku?"), 1);
    EXPECT_TRUE(logic.removeConditionKind(free));
    EXPECT_EQ(count(QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU = ?"), {free}), 0);
    EXPECT_EQ(count(QStringLiteral("QJD_WARUNEK_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU = ?"), {free}), 0);
}

// The window: the top entry shows five empty lists with their buttons off; a
// type shows its rows, shaded every second row; a new tab forgets the copy;
// the refresh rebuilds the tree through the server.
TEST_F(MetaDefinitionsWindowTest, WindowFollowsTheSelectedType)
{
    MetaDefinitions logic(source());
    lusor1::MetaDefinitionsWindow window(logic, lusor1::windowServices());
    // 0 means that no type is selected, which is the state of the top entry a new window starts
    // on.
    EXPECT_EQ(logic.selectedType(), 0);
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(window.list(tab)->rows(), 0);
        EXPECT_FALSE(window.requestButtonOf(tab, vessa::InsertRecord)->isEnabled());
    }
    // The tree is addressed by line, not by type id, so the invoice's line is looked up first. The
    // -1 start value lets the assertion catch a type that isn't listed.
    const auto &entries = window.treeView()->tree().entries();
    int invoiceLine = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].id == m_invoice)
            invoiceLine = i;
    ASSERT_GE(invoiceLine, 0);
    // Reloading with a line also selects it, which passes the type on to the logic and fills the
    // lists.
    window.treeView()->reload(invoiceLine);
    EXPECT_EQ(logic.selectedType(), m_invoice);
    const qint64 amounts = count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ?"), {m_invoice});
    // The shading check below reads rows 0 and 1, so there have to be at least two.
    ASSERT_GE(amounts, 2);
    lusor1::MetaList *list = window.list(MetaDefinitions::AmountTypes);
    EXPECT_EQ(list->rows(), amounts);
    // Counting from 0, the odd rows are shaded. The first row has no background set at all, which
    // the empty QVariant shows, rather than an explicit white.
    EXPECT_EQ(list->rowModel()->item(1, 0)->background().color(), QColor(247, 247, 247));
    EXPECT_EQ(list->rowModel()->item(0, 0)->data(Qt::BackgroundRole), QVariant());
    EXPECT_TRUE(window.requestButtonOf(MetaDefinitions::AmountTypes, vessa::DeleteRecord)->isEnabled());

    // The tab is switched before copying because a switch drops the copy, as the next change of
    // tab shows.
    window.tabs()->setCurrentIndex(MetaDefinitions::ExtraActions);
    window.copyClicked();
    EXPECT_NE(logic.copied(), 0);
    window.tabs()->setCurrentIndex(MetaDefinitions::PostingParameters);
    EXPECT_EQ(logic.copied(), 0);

    EXPECT_EQ(window.legendMenu()->actions().size(), 12); // eleven items and a separator

    // Takes the invoice type out of the schemas and leaves the new schema without any types, so
    // the rows counted after the refresh can only have been put there by it.
    db().exec(QStringLiteral("DELETE FROM QJS_TYP_DOK WHERE ID_TYPU_DOK = ?"), {m_invoice});
    const qint64 schema = addSchema(QStringLiteral("Po odświeżeniu"));
    db().exec(QStringLiteral("DELETE FROM QJS_TYP_DOK WHERE ID_SCHEMATU = ?"), {schema});
    window.refreshClicked();
    EXPECT_GT(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_SCHEMATU = ?"), {schema}), 0);
    // The refresh must not lose the selected type: its amounts are still listed afterwards.
    EXPECT_EQ(window.list(MetaDefinitions::AmountTypes)->rows(), amounts);
}
