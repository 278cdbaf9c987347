#include "server/posting/PostingFixture.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/PostingSchemasBrowser.h"
#include "lusor1/posting/TextWritersWindow.h"
#include "product/vessa/Vessa.h"
#include "server/schema/TextWriters.h"

#include "platform/ui/BrowseList.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

using testsupport::dialogs;

// The demonstration firm's trade-product source and its example schema, as
// an upgrade of the program leaves them: no writer known of the definitions'
// accounts and descriptions, which the owner's program lists.
class TextWritersWindowTest : public testsupport::PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        m_example = scalar(QStringLiteral("SELECT MIN(ID_SCHEMATU) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"), {source()}).toLongLong();
        ASSERT_GT(m_example, 0);
        if (onPostgres())
            forgetWriters(QStringLiteral("QJS_DEFINICJA_DEKRETU"), {QStringLiteral("KONTO_WN"), QStringLiteral("OPIS")},
                          QStringLiteral("ID_SCHEMATU = %1").arg(m_example));
    }

    // As the upgrade leaves them: no writer known.
    void forgetWriters(const QString &table, const QStringList &columns, const QString &where)
    {
        QStringList unknown;
        for (const QString &column : columns)
            unknown << QStringLiteral("%1 = ''").arg(server::schema::writerColumn(column));
        db().exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER ZQ_AUTOR_%1").arg(table));
        db().exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, unknown.join(QStringLiteral(", ")), where));
        db().exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER ZQ_AUTOR_%1").arg(table));
    }
    qint64 listed(const QString &where = QStringLiteral("1 = 1"))
    {
        return count(QStringLiteral("V_ZQ_AUTORZY_TEKSTOW"), QStringLiteral("(ID_ZRODLA = ? OR ID_ZRODLA IS NULL) AND ") + where, {source()});
    }
    void grab(QWidget &window, const QString &name)
    {
        if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
            window.show();
            window.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
        }
    }

    qint64 m_example = 0;
};

// SQLite knows no roles: the list is empty and offers nothing to take.
TEST_F(TextWritersWindowTest, OnSqliteNothingIsListed)
{
    if (onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    lusor1::TextWritersWindow window(source(), lusor1::windowServices());
    EXPECT_EQ(window.list()->model()->rowCount(), 0) << window.list()->browseModel()->lastError().toStdString();
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("Przejmij"))->isEnabled());
}

// The owner reads each listed text where its window shows it and takes the
// marked ones as its own in one step: they leave the list, their writer the
// owner. Another user of the program may not: nothing is taken.
TEST_F(TextWritersWindowTest, TheOwnerTakesTheMarkedTextsAsItsOwnInOneStep)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const qint64 unknown = listed();
    ASSERT_GT(unknown, 4);
    lusor1::TextWritersWindow window(source(), lusor1::windowServices());
    auto *model = window.list()->browseModel();
    EXPECT_EQ(model->rowCount(), unknown) << model->lastError().toStdString();
    const QString detail = window.detail()->toPlainText();
    EXPECT_TRUE(detail.contains(QStringLiteral("autor: nieznany")) && detail.contains(QStringLiteral("definicja dekretu"))) << detail.toStdString();
    window.writerFilter()->setCurrentIndex(2);
    EXPECT_EQ(model->rowCount(), 0);
    window.writerFilter()->setCurrentIndex(1);
    EXPECT_EQ(model->rowCount(), unknown);
    EXPECT_EQ(window.list()->columnViewportPosition(model->markColumn()), 0); // the marks in view
    grab(window, QStringLiteral("autorzy_tekstow"));

    model->toggleMark(0);
    model->toggleMark(1);
    const QList<qint64> marked{model->idAt(0), model->idAt(1)};
    dialogs().expectMessage(QStringLiteral("Czy przejąć jako własne 2 teksty lub wybory z listy?"), 1);
    dialogs().expectMessage(QStringLiteral("Przejęto jako własne: 2 teksty lub wybory."));
    EXPECT_TRUE(window.takeOver());
    EXPECT_EQ(model->rowCount(), unknown - 2);
    EXPECT_EQ(listed(), unknown - 2);
    for (const qint64 id : marked)
        EXPECT_EQ(model->rowOfId(id), -1);
    EXPECT_EQ(model->markedCount(), 0);

    useSecondUser();
    lusor1::TextWritersWindow other(source(), lusor1::windowServices());
    ASSERT_EQ(other.list()->model()->rowCount(), unknown - 2);
    dialogs().expectMessage(QStringLiteral("Czy przejąć jako własne 1 tekst lub wybór z listy?"), 1);
    dialogs().expectMessage(QStringLiteral("przejmuje jako własne tylko właściciel tabel programu"));
    EXPECT_FALSE(other.takeOver());
    EXPECT_EQ(listed(), unknown - 2);
}

// A schema whose procedure a run would refuse now shows "Odrzucona" in the
// schemas list, whatever its stored status, the refusal its tooltip naming
// the text behind it as its window shows it; another schema shows its status.
TEST_F(TextWritersWindowTest, TheSchemasListMarksASchemaWhoseProcedureARunWouldRefuse)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const qint64 definition =
        scalar(QStringLiteral("SELECT MIN(ID_DEFINICJI) FROM QJS_DEFINICJA_DEKRETU WHERE ID_SCHEMATU = ? AND TYP_DEKRETU = 'NAG'"), {m_example})
            .toLongLong();
    db().exec(QStringLiteral("UPDATE QJS_DEFINICJA_DEKRETU SET OPIS = '(SELECT MIN(PESEL) FROM PRACOWNIK)', CZY_OPIS_SQL = 1, CZY_OPIS_WLASNY = 1 "
                             "WHERE ID_DEFINICJI = ?"),
              {definition});
    forgetWriters(QStringLiteral("QJS_DEFINICJA_DEKRETU"), {QStringLiteral("OPIS")}, QStringLiteral("ID_DEFINICJI = %1").arg(definition));
    db().call(QStringLiteral("pr_qj_GenProcGenDekr"), {m_example, 0});
    const QString user = newProgramUser(db());
    takeColumnFrom(db(), user, QStringLiteral("PRACOWNIK"), QStringLiteral("PESEL"));

    lusor1::GLO_ID_ZRODLA = int(source());
    lusor1::PostingSchemasBrowser browser(false, lusor1::windowServices());
    browser.moveTo(source());
    auto *schemas = browser.schemaList()->browseModel();
    const int refusedRow = schemas->rowOfId(m_example);
    ASSERT_GE(refusedRow, 0);
    const QString reason = browser.refusalOf(refusedRow);
    EXPECT_TRUE(reason.contains(QStringLiteral("Nie wiadomo, kto napisał pole „Opis pozycji” (typ dokumentu")) && reason.contains(user))
        << reason.toStdString();
    for (int row = 0; row < schemas->rowCount(); ++row)
        if (row != refusedRow)
            EXPECT_EQ(browser.refusalOf(row), QString());
    grab(browser, QStringLiteral("schematy_odrzucona"));
}
