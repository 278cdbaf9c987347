/*
 * Checks that the mode number picks the title and heading of the update history window, and that
 * the logged updates appear in the order they were written. The empty log is checked first, since
 * the rows inserted later would spoil that count.
 */
#include "support/Fixtures.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/UpdateHistory.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/BrowseList.h"

#include <QLabel>

class UpdateHistoryTest : public testsupport::DbTest {};

TEST_F(UpdateHistoryTest, TheModeNamesTheWindowAndTheLogIsListedInItsOrder)
{
    const struct {
        int mode;
        QString title;
        QString heading;
    } cases[] = {
        {1, QStringLiteral("Wykonana aktualizacja"), QStringLiteral("Wykonana aktualizacja")},
        {2, QStringLiteral("Ostatnia aktualizacja struktur importowych"), QStringLiteral("Ostatnia aktualizacja ")},
    };
    for (const auto &c : cases) {
        // In mode 2 the heading is shorter than the title and ends in a space, so the two are
        // compared separately.
        lusor1::UpdateHistoryWindow window(c.mode, lusor1::windowServices());
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(window.heading()->text(), c.heading);
        EXPECT_EQ(window.list()->model()->rowCount(), 0); // an empty log
    }
    db().exec(QStringLiteral("INSERT INTO QJD_TABELA_AKTUALIZACJI (WPIS, ILOSC, UWAGI) VALUES ('Dodano typy dokumentów', 3, ''), "
                             "('Dodano typy kwot', 21, 'uwaga')"));
    // The request is a global read while the window is built; it is put back to 0 at once so that
    // it does not leak into later windows.
    vessa::GLOBALREQUEST = vessa::SelectRecord;
    lusor1::UpdateHistoryWindow window(1, lusor1::windowServices());
    vessa::GLOBALREQUEST = 0;
    QAbstractItemModel *model = window.list()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0)).toString().trimmed(), QStringLiteral("Dodano typy dokumentów"));
    EXPECT_EQ(model->data(model->index(1, 1)).toString().trimmed(), QStringLiteral("21"));
    EXPECT_EQ(model->data(model->index(1, 2)).toString().trimmed(), QStringLiteral("uwaga"));
    window.closeClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCancelled);
}
