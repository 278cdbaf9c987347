/*
 * Checks the variables of a posting source and the groups they are listed under. The logic object
 * reads the groups, the window shows the variables and narrows them by the chosen group, and the
 * row counts are compared with direct counts in the database. Sorting is driven by clicks on the
 * header, and changes to group entries must be refused.
 */
#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/SortHeader.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/MetaWindows.h"
#include "lusor1/posting/PostingVariablesWindow.h"
#include "product/vessa/Vessa.h"

#include <QTreeWidget>

using lusor1::PostingVariables;
using lusor1::VariableGroupEntry;
using testsupport::dialogs;

class PostingVariablesWindowTest : public testsupport::PostingTest {};

// The groups in tree order under "Wszystkie zmienne", the user's own with
// icon 2; a group filters the list, the root lists all; the predefined and
// method columns never sort.
TEST_F(PostingVariablesWindowTest, GroupsFilterTheVariables)
{
    PostingVariables logic(source());
    QList<VariableGroupEntry> entries;
    ASSERT_TRUE(logic.readGroups(&entries));
    ASSERT_GT(entries.size(), 1);
    EXPECT_EQ(entries[0].text, QStringLiteral("Wszystkie zmienne"));
    EXPECT_EQ(entries[0].code, QStringLiteral("0"));
    for (const VariableGroupEntry &entry : entries.mid(1))
        EXPECT_EQ(entry.icon, entry.code == QStringLiteral("UZY") ? 2 : 1) << entry.code.toStdString();

    lusor1::PostingVariablesWindow window(logic, false, lusor1::windowServices());
    const qint64 all = count(QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {source()});
    EXPECT_EQ(window.variableList()->rows(), all);
    // Entry 0 is the root, so entry 1 is the first real group; the size check above ensures it
    // exists.
    const QString group = entries[1].code;
    window.selectGroup(group);
    EXPECT_EQ(window.variableList()->rows(),
              count(QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), QStringLiteral("ID_QJ_ZRDANYCH = ? AND KOD_GRUPY = ?"), {source(), group}));
    window.selectGroup(QStringLiteral("0"));
    EXPECT_EQ(window.variableList()->rows(), all);

    lusor1::SortHeaderClass *sort = window.variableList()->sortHeader();
    // A click on a column that does not sort leaves the sort column at 0, which means none is
    // chosen.
    sort->TakeHeaderClick(1);
    EXPECT_EQ(sort->GetSortColumn(), 0) << "P does not sort";
    sort->TakeHeaderClick(4);
    EXPECT_EQ(sort->GetSortColumn(), 0) << "MPW does not sort";
    sort->TakeHeaderClick(2);
    EXPECT_EQ(sort->GetSortColumn(), 2);
    // The second click on the same column reverses the order, so the first row is not smaller than
    // the last. Header column 2 is column 1 in value(), which counts from 0.
    sort->TakeHeaderClick(2);
    const int rows = window.variableList()->rows();
    EXPECT_GE(window.variableList()->value(0, 1).toString(), window.variableList()->value(rows - 1, 1).toString());
}

// A group line has no document type: adding or changing one is refused.
TEST_F(PostingVariablesWindowTest, GroupLinesCarryNoDocumentType)
{
    PostingVariables logic(source());
    const VariableGroupEntry group{QStringLiteral("Użytkownika"), QStringLiteral("UZY"), 1, 2};
    dialogs().expectMessage(QStringLiteral("Typ podstawowy może istnieć tylko jeden!"));
    EXPECT_FALSE(logic.editDocumentType(vessa::InsertRecord, group));
    dialogs().expectMessage(QStringLiteral("Typ podstawowego nie można poprawiać!"));
    EXPECT_FALSE(logic.editDocumentType(vessa::ChangeRecord, group));
    // Deleting is refused as well, but no message is queued for it.
    EXPECT_FALSE(logic.editDocumentType(vessa::DeleteRecord, group));
    EXPECT_TRUE(logic.refreshDefinitions());
}
