/*
 * Checks that clicks on a list's column headers reorder the rows as the database returns them. A
 * click goes to the sort header, which turns it into an ORDER text, and a small subclass passes
 * that text to the browse list. The test then reads the ids back from the list's model in the
 * order shown.
 */
#include "support/Fixtures.h"

#include "lusor1/common/RowMarks.h"
#include "lusor1/common/SortHeader.h"

#include "platform/ui/BrowseList.h"

using lusor1::SortHeaderClass;

namespace {

// A window's header object hands its ORDER text to the browse list.
class ListSortHeader : public SortHeaderClass {
public:
    // Holds the list by reference, so the list must be declared before the header and outlive it.
    explicit ListSortHeader(platform::ui::BrowseList &list) : m_list(list) {}
    void SetSortOrder(const QString &orderText) override { m_list.setOrder(orderText); }

private:
    platform::ui::BrowseList &m_list;
};

} // namespace

class BrowseSortTest : public testsupport::DbTest {};

// Header clicks sort the buffer's list on the server; the marks column is no sort column.
TEST_F(BrowseSortTest, HeaderClicksSortTheListOnTheServer)
{
    const qint64 batch = db().insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH) VALUES (3) RETURNING ID_TRANSAKCJI"));
    // Days out of order, so that no sorted result equals the order of insertion. Ascending, they
    // give the indexes 1, 3, 0, 2.
    const int days[] = {41302, 41300, 41303, 41301};
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << db().insertReturningId(QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, "
                                                     "NUMER_DOKUMENTU, DATA_WYSTAWIENIA) VALUES (?, 3, 'FV', ?, ?) "
                                                     "RETURNING ID_DOKUMENTU"),
                                      {batch, QStringLiteral("FV/%1").arg(i + 1), days[i]});

    platform::ui::BrowseList list(nullptr, &db());
    list.setDefaultOrder(QStringLiteral("IMPND:NUMER_DOKUMENTU,IMPND:ID_DOKUMENTU"));
    list.setSource(QStringLiteral("IMP_NAG_DOK A"), QStringLiteral("A.ID_DOKUMENTU"),
                   {{QStringLiteral("Typ"), QStringLiteral("A.TYP_DOKUMENTU"), 5, QStringLiteral("@s5")},
                    {QStringLiteral("Numer dokumentu"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s30")},
                    {QStringLiteral("Data wystawienia"), QStringLiteral("A.DATA_WYSTAWIENIA"), 10, QStringLiteral("@d17")}});
    // The marks take the first column and push the others along. Clicks count from 1, so the date
    // is column 4, while the model counts from 0 and has it at section 3.
    list.setMarks(lusor1::browseMarks(lusor1::kImportBufferBrowser));
    ASSERT_TRUE(list.refresh());
    auto listed = [&] {
        QList<qint64> shown;
        for (int row = 0; row < list.model()->rowCount(); ++row)
            shown << list.browseModel()->idAt(row);
        return shown;
    };

    ListSortHeader header(list);
    header.Init(list.model(), &list, 1, 0, {{QStringLiteral("ID_DOKUMENTU"), false}}, list.model(), 0, {}, {});
    header.TakeHeaderClick(1);
    EXPECT_EQ(header.GetSortColumn(), 0) << "the marks column does not sort";
    // The first click sorts ascending and adds the "[+]" to the caption; the next click on the
    // same column turns the order round.
    header.TakeHeaderClick(4);
    EXPECT_EQ(listed(), (QList<qint64>{ids[1], ids[3], ids[0], ids[2]}));
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Data wystawienia[+]"));
    header.TakeHeaderClick(4);
    EXPECT_EQ(listed(), (QList<qint64>{ids[2], ids[0], ids[3], ids[1]}));
    // With this key code set, a further click drops the column sort. The default order by document
    // number returns, which is the order of insertion, and the caption loses its mark.
    header.LASTKEYCODE = 257;
    header.TakeHeaderClick(4);
    EXPECT_EQ(listed(), ids);
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Data wystawienia"));
    header.Kill();
}
