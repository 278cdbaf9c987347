#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/source_docs/CashBankReportBrowser.h"
#include "lusor1/source_docs/FinancialDocumentBrowser.h"
#include "lusor1/source_docs/TradeDocumentBrowser.h"
#include "lusor1/source_docs/WarehouseDocumentBrowser.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/BrowseList.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QCoreApplication>
#include <QTreeWidget>

using namespace lusor1;
using testsupport::dialogs;

class SourceBrowsersTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        GLO_ZAKRES_TRYB = 0;
        GLO_ZAKRES_OD = GLO_ZAKRES_DO = 0;
        GLO_ZAKRES_OPIS.clear();
        vessa::GLOBALREQUEST = vessa::SelectRecord;
    }
    int marks(int browser)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                           {vessa::DANE_ID_UZYTKOWNIKA_NR, browser})
            .toInt();
    }
};

TEST_F(SourceBrowsersTest, Debug)
{
    TradeDocumentBrowser window(lusor1::windowServices());
    window.open();
    auto *list = window.documentList();
    EXPECT_FALSE(list->isColumnHidden(0));
    EXPECT_GT(list->columnWidth(0), 0);
    window.show();
    QCoreApplication::processEvents();
    window.grab().save(QStringLiteral("/tmp/wt32-grab.png"));
    qDebug() << list->columnWidth(0) << list->horizontalHeader()->sectionViewportPosition(0) << list->horizontalHeader()->sectionViewportPosition(1) << list->horizontalHeader()->count();
}
