#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "host/ProcedureMenu.h"
#include "host/SignIn.h"
#include "product/vessa/Vessa.h"
#include "server/schema/Migrations.h"

#include "platform/ui/ErrorClass.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using platform::sql::Database;
using testsupport::dialogs;

namespace {
struct HostRun {
    int exitCode = -1;
    QString errors;
};

HostRun runHost(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(qgetenv("ZQ_HOST_BINARY")), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardError())};
}
} // namespace

class HostTest : public testsupport::DbTest {};

TEST_F(HostTest, StartsOnAFreshDatabaseWithTheDemonstrationFirmAndQuits)
{
    const QString location = newDatabaseLocation();
    const HostRun run = runHost({QStringLiteral("--db"), location, QStringLiteral("--user"), QStringLiteral("ADM"),
                             QStringLiteral("--firm"), QStringLiteral("1"), QStringLiteral("--year"), QStringLiteral("1"),
                             QStringLiteral("--quit-after-start")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    auto created = Database::connect(location);
    EXPECT_EQ(server::schema::currentVersion(*created), server::schema::migrations().last().version);
    EXPECT_EQ(created->scalar(QStringLiteral("SELECT NAZWA FROM FIRMA")).toString(), QStringLiteral("Kowalski Handel"));
}

TEST_F(HostTest, RefusesAFileThatIsNoDatabaseAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firma.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("zwykły tekst");
    file.close();
    const HostRun run = runHost({QStringLiteral("--db"), path, QStringLiteral("--quit-after-start")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("not a database"))) << run.errors.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("zwykły tekst"));
}

TEST_F(HostTest, AUsersPasswordIsCheckedAgainstItsSaltedHash)
{
    useDemoFirm();
    host::SignInModel model(db());
    EXPECT_TRUE(model.checkPassword(1, QString())) << "the demonstration user has no password";
    model.setPassword(1, QStringLiteral("zaq1@WSX"));
    const QString stored = db().scalar(QStringLiteral("SELECT HASLO_SKROT FROM UZYTKOWNIK_XV WHERE ID_UZYTKOWNIKA=1")).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("zaq1")));
    EXPECT_TRUE(model.checkPassword(1, QStringLiteral("zaq1@WSX")));
    EXPECT_FALSE(model.checkPassword(1, QStringLiteral("zaq1@wsx")));
    EXPECT_FALSE(model.checkPassword(1, QString()));
    EXPECT_EQ(model.userByLogin(QStringLiteral("adm")), 1);
}

TEST_F(HostTest, MenusListEveryExportAndUnbuiltOnesAnswerAsPlaceholders)
{
    QStringList names = host::allMenuProcedures();
    for (const char *name : {"IMPORT_DOK", "BRW_SCHEMATYKSIEGOWANIA", "PARAMGLOFIRMY", "SQL2XMLWRITER", "EXPORT_LATA1",
                             "DEKLARACJE_BROWSER", "VAT_7_17", "PRN_VAT7_NADRUK_16", "PRN_VAT7D_NADRUK_14", "VAT_UE_ABC_42",
                             "PRN_VATUEK_NADRUK_42", "EXPORTXMLSPRBUDZET", "MAGAZYN_BRW"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(names.removeDuplicates(), 0);

    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    const struct {
        const char *procedure;
        const char *named;
    } cases[] = {{"DEKLARACJE_BROWSER", "DEKLARACJE_BROWSER"}, {"EXPORT_LATA1", "Export_lata1"}};
    for (const auto &c : cases) {
        vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        dialogs().expectMessage(QString::fromLatin1(c.named));
        host::openProcedure(QString::fromLatin1(c.procedure), errors);
        EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled)) << c.procedure;
    }
}
