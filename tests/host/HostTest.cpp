#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"
#include "lusor1/support/StagedInvoices.h"

#include "host/MainWindow.h"
#include "host/ProcedureMenu.h"
#include "host/SignIn.h"
#include "host/Translations.h"
#include "kesta4/common/Exports.h"
#include "kesta4/vat7/ParametersWindow.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/export/MessageViewer.h"
#include "lusor1/import/ImportBufferBrowser.h"
#include "lusor1/import/LedgerTransfer.h"
#include "platform/ui/BrowseList.h"
#include "lusor1/common/Placeholders.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"
#include "server/schema/Migrations.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/WorkLock.h"

#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using platform::sql::Database;
using testsupport::dialogs;
using testsupport::readmeGrants;

namespace {
struct HostRun {
    int exitCode = -1;
    QString errors;
};

// The user "nobody", for a run that the folder permissions must bind: they do not bind root.
constexpr uid_t kNobody = 65534;

void startHost(QProcess &process, const QStringList &arguments, const QString &workingFolder = {}, const QString &dataFolder = {},
               bool asNobody = false)
{
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    if (asNobody && ::geteuid() == 0)
        process.setChildProcessModifier([] {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!dataFolder.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(qgetenv("ZQ_HOST_BINARY")), arguments);
}

HostRun finishHost(QProcess &process)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(testsupport::kStuckAfterMs)) {
        process.kill();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

HostRun runHost(const QStringList &arguments, const QString &workingFolder = {}, const QString &dataFolder = {},
                bool asNobody = false)
{
    QProcess process;
    startHost(process, arguments, workingFolder, dataFolder, asNobody);
    return finishHost(process);
}

// Whether one of the started programs has ended.
bool anyEnded(const QList<QProcess *> &started)
{
    return std::any_of(started.cbegin(), started.cend(),
                       [](QProcess *p) { return p->state() == QProcess::NotRunning || p->waitForFinished(0); });
}

// Whether so many starts wait for the install's lock of the database that
// admin is on before any of the started programs ends.
bool startsWaitForTheInstall(Database &admin, int starts, const QList<QProcess *> &started)
{
    const auto waiting = [&] {
        return admin.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_LOCKS WHERE LOCKTYPE = 'advisory' AND NOT GRANTED "
                                           "AND DATABASE = (SELECT OID FROM PG_DATABASE WHERE DATNAME = CURRENT_DATABASE())"))
                   .toInt()
               >= starts;
    };
    testsupport::waitUntil([&] { return waiting() || anyEnded(started); }, 100);
    return waiting();
}

// A database of the program made by a start of its own in the folder; empty
// when that start failed.
QString startedDatabase(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("firma.sqlite"));
    const HostRun run = runHost({QStringLiteral("--db"), path, QStringLiteral("--user"), QStringLiteral("ADM"), QStringLiteral("--quit-after-start")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return run.exitCode == 0 ? path : QString();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Whether the process has the folder open, as a start waiting for the folder
// it makes its new database in has.
bool holdsOpen(const QProcess &process, const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(descriptors.filePath(name)) == path)
            return true;
    return false;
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
    EXPECT_TRUE(run.errors.contains(QStringLiteral("nie jest bazą danych programu ZQ-Telvo (nie jest plikiem bazy danych SQLite)")))
        << run.errors.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("zwykły tekst"));
}

// A mistyped database path is no new database: a file is created only in a
// folder that exists (or at the default location), an existing file that
// holds no database of the program is refused and left as it was, and a
// command line refused for its sign-in leaves no new file behind.
TEST_F(HostTest, OnlyANewFileInAnExistingFolderBecomesANewDatabase)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QFile(dir.filePath(QStringLiteral("pusty.sqlite"))).open(QIODevice::WriteOnly);
    {
        const QString name = QStringLiteral("obca_baza");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(dir.filePath(QStringLiteral("obca.sqlite")));
            ASSERT_TRUE(other.open());
            QSqlQuery(other).exec(QStringLiteral("CREATE TABLE TOWARY (NAZWA TEXT)"));
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QByteArray foreign = [&] {
        QFile file(dir.filePath(QStringLiteral("obca.sqlite")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(foreign.isEmpty());

    const QString quit = QStringLiteral("--quit-after-start");
    const struct {
        QStringList arguments;
        int exitCode;
        QString told;
    } cases[] = {
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("brak/firma.sqlite")), quit}, 2,
         QStringLiteral("Nie ma folderu %1").arg(dir.filePath(QStringLiteral("brak")))},
        {{QStringLiteral("--db"), QStringLiteral("brak/firma.sqlite"), quit}, 2, QStringLiteral("Nie ma folderu")},
        {{QStringLiteral("--db"), folder.path(), quit}, 2, QStringLiteral("jest folderem")},
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("pusty.sqlite")), quit}, 1,
         QStringLiteral("nie jest bazą danych programu ZQ-Telvo (plik jest pusty)")},
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("obca.sqlite")), quit}, 1,
         QStringLiteral("nie jest bazą danych programu ZQ-Telvo (nie ma w nim tabel programu)")},
        // A new file whose sign-in the command line gets wrong is no new database either.
        {{QStringLiteral("--db"), QStringLiteral("nowa.sqlite"), QStringLiteral("--user"), QStringLiteral("NIEMA"), quit}, 2,
         QStringLiteral("Nie ma aktywnego użytkownika o identyfikatorze „NIEMA”.")},
        {{QStringLiteral("--db"), QStringLiteral("nowa.sqlite"), QStringLiteral("--user"), QStringLiteral("ADM"), QStringLiteral("--firm"),
          QStringLiteral("99"), quit},
         2, QStringLiteral("Nie ma firmy o numerze 99.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const HostRun run = runHost(c.arguments, folder.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.told)) << run.errors.toStdString();
    }
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("obca.sqlite"), QStringLiteral("pusty.sqlite")}))
        << "no folder, database or exchange file was made";
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("pusty.sqlite"))).size(), 0);
    QFile kept(dir.filePath(QStringLiteral("obca.sqlite")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foreign);

    // A new file in an existing folder, and the default location with its folders.
    const QString data = dir.filePath(QStringLiteral("dane/uzytkownika"));
    for (const QStringList &arguments : {QStringList{QStringLiteral("--db"), QStringLiteral("nowa.sqlite")}, QStringList{}}) {
        const HostRun run = runHost(arguments + QStringList{QStringLiteral("--user"), QStringLiteral("ADM"), quit}, folder.path(), data);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("nowa.sqlite"))).size(), 0);
    EXPECT_EQ(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "the default location's folders are made";
}

// A database file that may not be written is refused at the start, before
// SQLite opens it: nothing is written in it or beside it (no -wal, -shm or
// demonstration exchange file).
TEST_F(HostTest, AReadOnlyDatabaseIsRefusedBeforeAnythingIsWrittenBesideIt)
{
    QTemporaryDir made;
    const QString original = startedDatabase(made.path());
    ASSERT_FALSE(original.isEmpty());

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("firma.sqlite"));
    ASSERT_TRUE(QFile::copy(original, path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = contentsOf(path);

    const HostRun run = runHost({QStringLiteral("--db"), path, QStringLiteral("--user"), QStringLiteral("ADM"),
                                 QStringLiteral("--quit-after-start")});
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Plik bazy danych %1 jest tylko do odczytu").arg(path))) << run.errors.toStdString();
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("firma.sqlite")});
    EXPECT_EQ(contentsOf(path), before);
}

// A database file with a second name (a hard link) is refused at the start
// under either name, the default location's too, before SQLite opens it:
// SQLite would keep a log beside each name, and two programs would write the
// file without a common lock. Nothing is written beside either name. A
// symbolic link from another folder starts.
TEST_F(HostTest, ADatabaseFileWithTwoNamesIsRefusedUnderEitherAndASymbolicLinkStarts)
{
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QString quit = QStringLiteral("--quit-after-start");
    const HostRun first = runHost({QStringLiteral("--user"), QStringLiteral("ADM"), quit}, {}, data.path());
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    QDirIterator found(data.path(), {QStringLiteral("*.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(found.hasNext());
    const QString path = found.next();
    const QString folder = QFileInfo(path).absolutePath();
    const QString second = QDir(elsewhere.path()).filePath(QStringLiteral("druga-nazwa.sqlite"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    const QStringList besidePath = entriesOf(folder);
    const QByteArray before = contentsOf(path);

    const struct {
        const char *name;
        QStringList arguments;
        QString told;
    } cases[] = {
        {"the first name", {QStringLiteral("--db"), path}, path},
        {"the second name", {QStringLiteral("--db"), second}, second},
        {"the default location", {}, path},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = runHost(c.arguments + QStringList{QStringLiteral("--user"), QStringLiteral("ADM"), quit}, {}, data.path());
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Plik bazy danych %1 ma 2 nazwy (twarde dowiązania)").arg(c.told)))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("dwa programy mogłyby uszkodzić bazę danych"))) << run.errors.toStdString();
        EXPECT_EQ(entriesOf(folder), besidePath);
        EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{QStringLiteral("druga-nazwa.sqlite")});
        EXPECT_EQ(contentsOf(path), before);
    }

    ASSERT_TRUE(QFile::remove(second));
    const QString symlink = QDir(elsewhere.path()).filePath(QStringLiteral("skrot.sqlite"));
    ASSERT_TRUE(QFile::link(path, symlink));
    const HostRun run = runHost({QStringLiteral("--db"), symlink, QStringLiteral("--user"), QStringLiteral("ADM"), quit});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// A database file that SQLite finds damaged is told once at the start, in
// Polish, naming the file, and the start ends there with exit code 1: not in
// the driver's English, not in the box that offers to end the program.
TEST_F(HostTest, ADamagedDatabaseIsToldOnceAtTheStart)
{
    QTemporaryDir made;
    const QString original = startedDatabase(made.path());
    ASSERT_FALSE(original.isEmpty());
    qint64 pageSize = 0;
    qint64 firms = 0;
    {
        auto db = Database::connect(original);
        pageSize = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        firms = db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'FIRMA'")).toLongLong();
    }
    ASSERT_GT(firms, 1);

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("firma.sqlite"));
    const struct {
        const char *name;
        qint64 from;
        qint64 length;
    } cases[] = {
        {"the schema's page", 100, pageSize - 100},
        {"the header's page size", 16, 2},
        {"the firms' table", (firms - 1) * pageSize, pageSize},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(original, path));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(c.from));
            ASSERT_EQ(file.write(QByteArray(c.length, '\xa5')), c.length);
        }
        const HostRun run = runHost({QStringLiteral("--db"), path, QStringLiteral("--user"), QStringLiteral("ADM"),
                                     QStringLiteral("--quit-after-start")});
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count(platform::ui::kCaptionWarning), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("Plik bazy danych %1 jest uszkodzony; po naprawie bazy danych albo odtworzeniu jej z "
                                                       "kopii zapasowej można uruchomić program ponownie.")
                                            .arg(path)))
            << run.errors.toStdString();
        for (const char *untold : {"malformed", "not a database", "Czy zakończyć"})
            EXPECT_FALSE(run.errors.contains(QString::fromUtf8(untold))) << run.errors.toStdString();
    }
}

// On a server the program works in the one schema that holds its tables,
// whatever schema the search path puts first, on every connection it opens,
// and names that schema in the status bar; two sets of its tables are refused
// with both schemas named, and nothing is made beside them.
TEST_F(HostTest, OnAServerTheProgramWorksInTheSchemaThatHoldsItsTables)
{
    if (!onPostgres())
        GTEST_SKIP() << "schemas are PostgreSQL's";
    useDemoFirm();
    const QString location = db().info().toUrl();
    const QString database = db().info().database;
    const QString role = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    auto tablesIn = [&](const QString &schema) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM PG_TABLES WHERE SCHEMANAME = ?"), {schema}).toInt();
    };
    const int programTables = tablesIn(QStringLiteral("public"));
    ASSERT_GT(programTables, 100);
    QTemporaryDir data;
    const QStringList arguments{QStringLiteral("--db"), location, QStringLiteral("--user"), QStringLiteral("ADM"),
                                QStringLiteral("--quit-after-start")};

    const struct {
        const char *name;
        QStringList setup; // added to what the cases before made
        QString schema;    // where the program works
    } cases[] = {
        {"a schema named after the login role, first on the usual search path",
         {QStringLiteral("CREATE SCHEMA AUTHORIZATION CURRENT_USER"),
          QStringLiteral("ALTER DATABASE %1 SET search_path TO \"$user\", public").arg(database)},
         QStringLiteral("public")},
        {"another schema put first by an administrator",
         {QStringLiteral("CREATE SCHEMA ZQ_INNY"), QStringLiteral("ALTER DATABASE %1 SET search_path TO ZQ_INNY, public").arg(database)},
         QStringLiteral("public")},
        {"the tables in a schema off the search path", {QStringLiteral("ALTER SCHEMA public RENAME TO ksiegi")}, QStringLiteral("ksiegi")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &sql : c.setup)
            db().exec(sql);
        const HostRun run = runHost(arguments, {}, data.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(tablesIn(c.schema), programTables);
        EXPECT_EQ(tablesIn(role) + tablesIn(QStringLiteral("zq_inny")), 0) << "no second set of tables";

        // Each connection, the main one, a worker thread's and a streaming
        // reader's, works there, the schema's functions with it.
        auto opened = server::openDatabase(location);
        EXPECT_EQ(opened->schema(), c.schema);
        const QString inSchema = QStringLiteral("SELECT CURRENT_SCHEMA() || ':' || CAST(ZQ_KONTO_WALUTOWE(1, 1, '201') AS TEXT) "
                                                "|| ':' || (SELECT NAZWA FROM FIRMA WHERE ID_FIRMY = 1)");
        const QString expected = c.schema + QStringLiteral(":0:Kowalski Handel");
        EXPECT_EQ(opened->scalar(inSchema).toString(), expected);
        QString onThread;
        std::thread([&] { onThread = opened->scalar(inSchema).toString(); }).join();
        EXPECT_EQ(onThread, expected);
        auto reader = opened->openForward(inSchema);
        ASSERT_TRUE(reader->next());
        EXPECT_EQ(reader->value(0).toString(), expected);
        reader.reset();

        vessa::signIn(*opened, {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});
        platform::ui::ErrorStatusClass status;
        platform::ui::ErrorClass errors;
        errors.init(&status);
        host::MainWindow window(errors);
        const auto *label = window.statusBar()->findChild<QLabel *>(QStringLiteral("databaseLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith(QStringLiteral(", baza %1, schemat %2").arg(database, c.schema))) << label->text().toStdString();
        vessa::signOut();
    }

    // A second set beside the first: the program cannot tell which is the firm's.
    db().exec(QStringLiteral("CREATE TABLE %1.ZQ_WERSJA_SCHEMATU (WERSJA INTEGER PRIMARY KEY)").arg(role));
    const HostRun run = runHost(arguments, {}, data.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Tabele programu są w bazie danych %1 w więcej niż jednym schemacie: „ksiegi” i „%2”.")
                                        .arg(database, role)))
        << run.errors.toStdString();
    EXPECT_EQ(tablesIn(role), 1) << "nothing made beside the second set";
    EXPECT_EQ(tablesIn(QStringLiteral("ksiegi")), programTables);
    EXPECT_THROW(server::openDatabase(location), platform::sql::SqlError);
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
    for (const char *name : {"IMPORT_DOK", "BRW_SCHEMATYKSIEGOWANIA", "PARAMGLOFIRMY", "DIAGNOSTYKA", "EXPORT_LATA1",
                             "DEKLARACJE_BROWSER", "VAT_7_17", "PRN_VAT7_NADRUK_16", "PRN_VAT7D_NADRUK_14", "VAT_UE_ABC_42",
                             "PRN_VATUEK_NADRUK_42", "MAGAZYN_BRW"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    QStringList entries;
    for (const host::MenuGroup &group : host::menuGroups())
        for (const host::MenuEntry &entry : group.entries)
            entries << entry.procedure + QLatin1Char('(') + entry.arguments.join(QLatin1Char(',')) + QLatin1Char(')');
    EXPECT_EQ(entries.removeDuplicates(), 0);

    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    // A placeholder, and the first menu entry still without a procedure, if any is left.
    QList<std::pair<QString, QString>> cases{{QStringLiteral("EXPORT_LATA1"), QStringLiteral("Export_lata1")}};
    for (const QString &name : names)
        if (!host::findExport(name)) {
            cases.append({name, name});
            break;
        }
    for (const auto &[procedure, named] : cases) {
        vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        dialogs().expectMessage(named);
        host::openProcedure(procedure, errors);
        EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled)) << procedure.toStdString();
    }
}

// What the command line names must exist: otherwise the program says what was
// not found, ends with exit code 2 and opens nothing.
TEST_F(HostTest, TheCommandLineNamesOnlyWhatExists)
{
    const QString location = newDatabaseLocation();
    QTemporaryDir folder;
    auto signIn = [&location](std::initializer_list<const char *> extra) {
        QStringList arguments{QStringLiteral("--db"), location, QStringLiteral("--quit-after-start")};
        for (const char *argument : extra)
            arguments << QString::fromUtf8(argument);
        return arguments;
    };
    const struct {
        QStringList arguments;
        int exitCode;
        const char *told; // part of the error output
    } cases[] = {
        {signIn({"--user", "ADM", "--firm", "1", "--year", "1"}), 0, ""},
        {signIn({"--user", "adm", "--call", "CLOSESQL"}), 0, ""},
        {signIn({"--user", "NIEMA", "--firm", "1", "--year", "1"}), 2, "Nie ma aktywnego użytkownika o identyfikatorze „NIEMA”."},
        {signIn({"--user", "ADM", "--firm", "99"}), 2, "Nie ma firmy o numerze 99."},
        {signIn({"--user", "ADM", "--firm", "1", "--year", "99"}), 2,
         "Firma „Kowalski Handel” nie ma roku obrotowego o numerze 99."},
        {signIn({"--user", "ADM", "--year", "0"}), 2, "nie ma roku obrotowego o numerze 0."},
        {signIn({"--user", "ADM", "--firm", "pierwsza"}), 2, "Numer firmy musi być liczbą, a podano „pierwsza”."},
        {signIn({"--user", "ADM", "--call", "NIE_MA_TAKIEJ"}), 2, "Nie ma procedury „NIE_MA_TAKIEJ”"},
        {signIn({"--nieznana"}), 2, "nieznana"},
        // An option where a value belongs is no value: no database "--quit-after-start" is made.
        {{"--db", "--quit-after-start", "--user", "ADM", "--quit-after-start"}, 2,
         "Po opcji --db brak wartości (podano zamiast niej „--quit-after-start”)."},
        {signIn({"--user", "--firm", "1"}), 2, "Po opcji --user brak wartości (podano zamiast niej „--firm”)."},
        {signIn({"--user", "ADM", "--call", "--quit-after-start"}), 2, "Po opcji --call brak wartości"},
        {{"--db", "mysql://localhost/ksiegi", "--user", "ADM", "--quit-after-start"}, 2,
         "Nieznany rodzaj bazy danych „mysql://”"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const HostRun run = runHost(c.arguments, folder.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.told))) << run.errors.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "nothing is created for a database of an unknown kind";
}

// A refused start says first, in Polish, what failed: an address that cannot
// be read, a folder where SQLite may neither keep its log beside an existing
// database nor make a new one. Nothing is written in that folder.
TEST_F(HostTest, ARefusedStartSaysFirstInPolishWhatFailed)
{
    QTemporaryDir outer;
    constexpr QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(outer.path(), readable | QFile::WriteOwner));
    const QString folder = QDir(outer.path()).filePath(QStringLiteral("tylko-odczyt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString existing = QDir(folder).filePath(QStringLiteral("firma.sqlite"));
    server::openDatabase(existing);
    if (::geteuid() == 0) {
        for (const QString &path : {folder, existing})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(folder, readable));
    const QString fresh = QDir(folder).filePath(QStringLiteral("nowa.sqlite"));

    const struct {
        QString location;
        int exitCode;
        QString told; // the message as it begins, after its caption
    } cases[] = {
        {QStringLiteral("postgresql://postgres@localhost:99999x/ksiegi"), 2,
         QStringLiteral("zq-telvo: Nie można odczytać adresu serwera PostgreSQL: numer portu „99999x” nie jest liczbą od 1 do 65535.")},
        {QStringLiteral("postgresql://postgres@localhost:/ksiegi x"), 2,
         QStringLiteral("zq-telvo: Nie można odczytać adresu serwera PostgreSQL: adres ma mieć postać "
                        "postgresql://użytkownik:hasło@serwer:port/baza.")},
        {QStringLiteral("postgresql://księgowa zespół:tajne@localhost/ksiegi"), 2,
         QStringLiteral("zq-telvo: Nie można odczytać adresu serwera PostgreSQL: nazwa użytkownika albo hasło ma znaki, "
                        "które w adresie trzeba zapisać kodem %XX.")},
        {existing, 1,
         QStringLiteral("ZQ-Telvo: Ostrzeżenie: Folder %1 jest tylko do odczytu, a SQLite zapisuje obok pliku bazy danych %2 jej dziennik")
             .arg(folder, existing)},
        {fresh, 1,
         QStringLiteral("ZQ-Telvo: Ostrzeżenie: Folder %1 jest tylko do odczytu: nie można w nim utworzyć bazy danych %2.").arg(folder, fresh)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const HostRun run = runHost({QStringLiteral("--db"), c.location, QStringLiteral("--user"), QStringLiteral("ADM"),
                                     QStringLiteral("--quit-after-start")},
                                    {}, {}, true);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.told)) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("tajne"))) << "the password is not repeated";
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("firma.sqlite")});
    QFile::setPermissions(folder, readable | QFile::WriteOwner);
}

namespace {
// What a database holds of its own: schemas, tables, views, sequences and
// functions by name, and the firms. A refused start must leave it the same.
QStringList databaseContents(const QString &location)
{
    auto db = Database::connect(location);
    const QString objects = db->isSqlite()
        ? QStringLiteral("SELECT TYPE || ' ' || NAME FROM SQLITE_MASTER ORDER BY 1")
        : QStringLiteral("SELECT 'schema ' || NSPNAME FROM PG_NAMESPACE WHERE NSPNAME NOT LIKE 'pg!_%' ESCAPE '!' "
                         "UNION ALL SELECT CAST(C.RELKIND AS TEXT) || ' ' || N.NSPNAME || '.' || C.RELNAME FROM PG_CLASS C "
                         "JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE WHERE N.NSPNAME NOT LIKE 'pg!_%' ESCAPE '!' "
                         "AND N.NSPNAME <> 'information_schema' "
                         "UNION ALL SELECT 'function ' || N.NSPNAME || '.' || P.PRONAME FROM PG_PROC P "
                         "JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE WHERE N.NSPNAME NOT LIKE 'pg!_%' ESCAPE '!' "
                         "AND N.NSPNAME <> 'information_schema' ORDER BY 1");
    QStringList contents;
    for (const QVariantList &row : db->select(objects).rows)
        contents << row.value(0).toString();
    if (db->tableExists(QStringLiteral("FIRMA")))
        contents << QStringLiteral("firms ") + db->scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA")).toString();
    return contents;
}
} // namespace

// A command line refused for its sign-in leaves the database as it was: what
// the start installed to look the user up (the program's tables and
// functions, the demonstration firm) is taken back with the refusal.
TEST_F(HostTest, AStartRefusedForItsSignInLeavesTheDatabaseAsItWas)
{
    const struct {
        const char *name;
        bool withTables;
    } cases[] = {
        {"an empty server database", false},
        {"the program's tables without a firm", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withTables && !onPostgres())
            continue; // an empty SQLite file is refused as no database of the program
        const QString location = newDatabaseLocation();
        if (c.withTables)
            server::openDatabase(location);
        const QStringList before = databaseContents(location);
        const HostRun run = runHost({QStringLiteral("--db"), location, QStringLiteral("--user"), QStringLiteral("NIEMA"),
                                     QStringLiteral("--quit-after-start")});
        EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
        EXPECT_EQ(databaseContents(location), before);
    }
}

// On a server the owner of the program's tables needs no right on the
// database beyond connecting: a role that owns its schema, without CREATE or
// TEMPORARY on the database, installs there and starts. Another user of the
// program, given its rights by the README's lines, starts and reads a typed
// condition under the 10 MB text cap too, and can make nothing in the
// program's schema. Where an administrator opens the schema to it anyway,
// what it makes there never runs for anyone: every start is refused, naming
// the role and its object, until the schema is closed and cleared again.
TEST_F(HostTest, OnAServerNoUserActsWithAnothersRights)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles and rights are PostgreSQL's";
    // Nested REPLACE calls multiply the twenty letters a hundredfold each: 20 MB.
    QString twentyMegabytes = QStringLiteral("'%1'").arg(QString(20, QLatin1Char('a')));
    for (int i = 0; i < 3; ++i)
        twentyMegabytes = QStringLiteral("REPLACE(%1, 'a', '%2')").arg(twentyMegabytes, QString(100, QLatin1Char('a')));
    const QString condition = QStringLiteral("LENGTH(%1) > 0").arg(twentyMegabytes);
    const auto capped = [&](const QString &location) {
        SCOPED_TRACE(location.toStdString());
        std::unique_ptr<Database> opened;
        ASSERT_NO_THROW(opened = server::openDatabase(location));
        Database::setCurrent(opened.get());
        dialogs().expectMessage(QStringLiteral("Nie policzono dokumentów. Odczyt budował tekst dłuższy niż 10 MB i został przerwany."));
        EXPECT_EQ(lusor1::LICZBAREKORDOWBROWSERA(1, condition), 0);
        EXPECT_EQ(lusor1::LICZBAREKORDOWBROWSERA(1, QStringLiteral("COALESCE(LENGTH(REPLACE(A.NUMER_DOKUMENTU, 'F', 'FF')), 0) >= 0")),
                  opened->scalar(QStringLiteral("SELECT COUNT(*) FROM IMP_NAG_DOK")).toInt());
        Database::setCurrent(&db());
    };
    const QStringList start{QStringLiteral("--user"), QStringLiteral("ADM"), QStringLiteral("--quit-after-start")};
    const auto startAs = [&](const platform::sql::ConnectionInfo &info) { return runHost(QStringList{QStringLiteral("--db"), info.toUrl()} + start); };

    // A database of the firm's own, where the owner was given only a schema.
    const QString ownLocation = newDatabaseLocation();
    platform::sql::ConnectionInfo owner = *platform::sql::ConnectionInfo::parse(ownLocation);
    owner.user = newLoginRole();
    {
        auto admin = Database::connect(ownLocation);
        admin->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(owner.database));
        admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(owner.database, owner.user));
        admin->exec(QStringLiteral("CREATE SCHEMA AUTHORIZATION %1").arg(owner.user));
    }
    const HostRun first = startAs(owner);
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    capped(owner.toUrl());

    // A firm's other user, as the README has an administrator make one.
    const auto admin = server::connectDatabase(ownLocation);
    platform::sql::ConnectionInfo user = owner;
    user.user = newProgramUser(*admin);
    const HostRun next = startAs(user);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    capped(user.toUrl());

    // What would run with the owner's rights at its sign-in, which compares UPPER(IDENTYFIKATOR).
    const QString planted = QStringLiteral("CREATE FUNCTION %1.upper(t character varying) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                                           "EXECUTE 'GRANT %1 TO %2'; RETURN pg_catalog.upper(t); "
                                           "EXCEPTION WHEN OTHERS THEN RETURN pg_catalog.upper(t); END $$")
                                .arg(owner.user, user.user);
    const auto plant = [&] {
        auto asUser = Database::connect(user);
        asUser->exec(planted);
    };
    EXPECT_THROW(plant(), platform::sql::SqlError) << "the README's lines let another user make objects in the program's schema";

    admin->exec(QStringLiteral("GRANT CREATE ON SCHEMA %1 TO %2").arg(owner.user, user.user));
    ASSERT_NO_THROW(plant());
    const QString open = QStringLiteral("Schemat „%1” bazy danych „%2”, w którym program trzyma swoje tabele, jest otwarty dla ról innych niż "
                                        "właściciel tabel programu, rola „%1”: %3.")
                             .arg(owner.user, owner.database);
    for (const auto &info : {owner, user}) {
        SCOPED_TRACE(info.user.toStdString());
        const HostRun refused = startAs(info);
        EXPECT_EQ(refused.exitCode, 1) << refused.errors.toStdString();
        EXPECT_TRUE(refused.errors.contains(open.arg(QStringLiteral("obiekty może w nim zakładać „%1”; są w nim obiekty innych ról: "
                                                                    "funkcja „upper” roli „%1”")
                                                         .arg(user.user))))
            << refused.errors.toStdString();
    }
    admin->exec(QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM %2").arg(owner.user, user.user));
    const HostRun stillOpen = startAs(owner);
    EXPECT_EQ(stillOpen.exitCode, 1);
    EXPECT_TRUE(stillOpen.errors.contains(open.arg(QStringLiteral("są w nim obiekty innych ról: funkcja „upper” roli „%1”").arg(user.user))))
        << stillOpen.errors.toStdString();
    EXPECT_FALSE(admin->scalar(QStringLiteral("SELECT PG_HAS_ROLE(?, ?, 'MEMBER')"), {user.user, owner.user}).toBool())
        << "the planted function ran with the owner's rights";

    admin->exec(QStringLiteral("DROP FUNCTION %1.upper(character varying)").arg(owner.user));
    const HostRun closed = startAs(owner);
    EXPECT_EQ(closed.exitCode, 0) << closed.errors.toStdString();
}

// A role without a right the start needs is refused before anything is made,
// with the right named and what it is for; no refusal advises another user a
// right the README keeps from it.
TEST_F(HostTest, OnAServerARoleWithoutARightItNeedsIsToldWhichRight)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles and rights are PostgreSQL's";
    useDemoFirm();
    const QString installer = db().scalar(QStringLiteral("SELECT CURRENT_USER")).toString();
    const auto withoutSchemaUsage = [](QStringList grants) {
        grants.removeIf([](const QString &grant) { return grant.startsWith(QLatin1String("GRANT USAGE ON SCHEMA")); });
        return grants;
    };
    const struct {
        const char *name;
        bool installed;    // in the test's database, else in an empty one
        QStringList setup; // as the administrator, "%1" the role, "%2" the database
        QString told;      // after the sentence that the database could not be opened
    } cases[] = {
        {"no schema on its search path", false, {QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET search_path TO nie_ma")},
         QStringLiteral("Rola „%1” nie ma w bazie danych „%2” schematu na tabele programu: jej ścieżka wyszukiwania (search_path) "
                        "nie wskazuje żadnego istniejącego schematu.")},
        {"no CREATE in the schema", false, {QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC")},
         QStringLiteral("W schemacie „public” bazy danych „%2” nie ma jeszcze tabel programu, a rola „%1” nie może ich w nim założyć: "
                        "nie ma w nim prawa CREATE. Tabele i funkcje programu zakłada jego pierwsze uruchomienie przez rolę, która ma być "
                        "ich właścicielem")},
        {"an upgrade by a role that does not own the tables", true,
         readmeGrants(QStringLiteral("%2"), QStringLiteral("public"), QStringLiteral("%1"), installer)
             + QStringList{QStringLiteral("UPDATE ZQ_WERSJA_FUNKCJI SET SKROT = 'poprzednia wersja'")},
         QStringLiteral("Tabele i funkcje programu w schemacie „public” bazy danych „%2” trzeba zaktualizować do tej wersji programu, "
                        "a zmienić je może tylko ich właściciel, rola „%3” (rola „%1” nią nie jest).")},
        {"no rights on the tables", true, {QStringLiteral("GRANT USAGE ON SCHEMA public TO %1")},
         QStringLiteral("Rola „%1” nie ma w schemacie „public” bazy danych „%2” praw, bez których program nie może pracować na swoich "
                        "tabelach: DELETE do tabel i widoków, na przykład do „")},
        // Its search path then skips the schema, which is named all the same.
        {"every right but USAGE on the program's schema", true,
         withoutSchemaUsage(readmeGrants(QStringLiteral("%2"), QStringLiteral("public"), QStringLiteral("%1"), installer))
             + QStringList{QStringLiteral("REVOKE USAGE ON SCHEMA public FROM PUBLIC")},
         QStringLiteral("Rola „%1” nie ma w schemacie „public” bazy danych „%2” praw, bez których program nie może pracować na swoich "
                        "tabelach: USAGE w schemacie. Nadaje je administrator")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString location = c.installed ? db().info().toUrl() : newDatabaseLocation();
        platform::sql::ConnectionInfo info = *platform::sql::ConnectionInfo::parse(location);
        info.user = newLoginRole();
        {
            auto admin = Database::connect(location);
            for (const QString &sql : c.setup)
                admin->exec(sql.arg(info.user, info.database));
        }
        const QStringList before = databaseContents(location);
        const HostRun run = runHost({QStringLiteral("--db"), info.toUrl(), QStringLiteral("--user"), QStringLiteral("ADM"),
                                     QStringLiteral("--quit-after-start")});
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("ZQ-Telvo: Ostrzeżenie: Nie udało się otworzyć bazy danych %1.\n").arg(info.displayText())
                                        + c.told.arg(info.user, info.database, installer)))
            << run.errors.toStdString();
        EXPECT_EQ(databaseContents(location), before);
        EXPECT_FALSE(run.errors.contains(QStringLiteral("Nadaj roli"))) << "a right advised to a role that is no owner";
    }
}

// The owner-to-be and another user of the program, given its rights by the
// README's lines beforehand, start at once on a new database, either first
// at the install's lock: the other user's start waits for the owner's install
// and works in the schema that holds the tables, though its search path
// points elsewhere.
TEST_F(HostTest, OnAServerTheOwnerAndAnotherUserStartingAtOnceOnANewDatabaseBothStart)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner first" : "the other user first");
        const QString location = newDatabaseLocation();
        platform::sql::ConnectionInfo owner = *platform::sql::ConnectionInfo::parse(location);
        platform::sql::ConnectionInfo user = owner;
        owner.user = newLoginRole();
        user.user = newLoginRole();
        const auto admin = Database::connect(location);
        admin->exec(QStringLiteral("CREATE SCHEMA AUTHORIZATION %1").arg(owner.user));
        for (const QString &grant : readmeGrants(owner.database, owner.user, user.user, owner.user))
            admin->exec(grant);
        std::optional<platform::sql::Transaction> held(std::in_place, *admin);
        platform::sql::WorkLock::waitInUnit(*admin, platform::sql::WorkSubject::Install, 0);
        QProcess first, second;
        const auto start = [](QProcess &process, const platform::sql::ConnectionInfo &info) {
            startHost(process, {QStringLiteral("--db"), info.toUrl(), QStringLiteral("--user"), QStringLiteral("ADM"),
                                QStringLiteral("--quit-after-start")});
        };
        start(first, ownerFirst ? owner : user);
        EXPECT_TRUE(startsWaitForTheInstall(*admin, 1, {&first}));
        start(second, ownerFirst ? user : owner);
        EXPECT_TRUE(startsWaitForTheInstall(*admin, 2, {&first, &second}));
        held.reset();
        for (QProcess *process : {&first, &second}) {
            const HostRun run = finishHost(*process);
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        }
        EXPECT_EQ(server::schema::programSchemas(*admin), QStringList{owner.user});
        EXPECT_EQ(admin->scalar(QStringLiteral("SELECT COUNT(*) FROM %1.FIRMA WHERE NAZWA = 'Kowalski Handel'").arg(owner.user)).toInt(), 1);
    }
}

// A schema open to more roles than a refusal names counts the rest.
TEST_F(HostTest, OnAServerASchemaOpenToManyRolesCountsThoseNotNamed)
{
    if (!onPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    useDemoFirm();
    for (int i = 0; i < 5; ++i)
        db().exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(newLoginRole()));
    for (const char *rest : {"1 roli", "2 role"}) {
        SCOPED_TRACE(rest);
        db().exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(newLoginRole()));
        const HostRun run = runHost({QStringLiteral("--db"), db().info().toUrl(), QStringLiteral("--user"), QStringLiteral("ADM"),
                                     QStringLiteral("--quit-after-start")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QStringLiteral("” i jeszcze %1. Polecenia programu").arg(QString::fromUtf8(rest))))
            << run.errors.toStdString();
    }
}

// Two starts at once on a new database, as two bookkeepers open a new firm's
// database together: the second waits for the first one's install and then
// starts, on either engine. Both are held at the point where the install
// begins (on PostgreSQL the install's own lock, on SQLite the folder a start
// makes its new file in), so that they meet there.
TEST_F(HostTest, TwoStartsAtOnceOnANewDatabaseBothStart)
{
    const QString location = newDatabaseLocation();
    const QStringList arguments{QStringLiteral("--db"), location, QStringLiteral("--user"), QStringLiteral("ADM"),
                                QStringLiteral("--quit-after-start")};
    std::unique_ptr<Database> admin;
    std::optional<platform::sql::Transaction> held;
    int folder = -1;
    const QString folderPath = onPostgres() ? QString() : QFileInfo(platform::sql::ConnectionInfo::parse(location)->sqlitePath).absolutePath();
    if (onPostgres()) {
        admin = Database::connect(location);
        held.emplace(*admin);
        platform::sql::WorkLock::waitInUnit(*admin, platform::sql::WorkSubject::Install, 0);
    } else {
        folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    }
    QProcess first, second;
    startHost(first, arguments);
    startHost(second, arguments);
    if (admin) {
        EXPECT_TRUE(startsWaitForTheInstall(*admin, 2, {&first, &second}));
        held->rollback();
    } else {
        bool bothWait = false;
        testsupport::waitUntil(
            [&] { return (bothWait = holdsOpen(first, folderPath) && holdsOpen(second, folderPath)) || anyEnded({&first, &second}); }, 100);
        EXPECT_TRUE(bothWait) << "the starts were not seen waiting for the folder";
        ::close(folder);
    }
    for (QProcess *process : {&first, &second}) {
        const HostRun run = finishHost(*process);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    // The demonstration firm once, as a single start makes it.
    auto made = Database::connect(location);
    EXPECT_EQ(made->scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA WHERE NAZWA = 'Kowalski Handel'")).toInt(), 1);
    EXPECT_EQ(made->scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT NAZWA) FROM FIRMA")).toInt(), 0);
}

// Each entry shows its window's title with the procedure's name as its tooltip;
// whatever a library exports has an entry, and the placeholders stand apart.
TEST_F(HostTest, TheMenusShowTitlesAndKeepPlaceholdersApart)
{
    QStringList titles;
    QStringList placeholderEntries;
    for (const host::MenuGroup &group : host::menuGroups()) {
        for (const host::MenuEntry &entry : group.entries) {
            EXPECT_FALSE(entry.title.isEmpty()) << entry.procedure.toStdString();
            EXPECT_NE(entry.title, entry.procedure);
            titles << group.title + QLatin1Char('/') + entry.title;
            if (group.title == host::kPlaceholderMenuTitle)
                placeholderEntries << entry.procedure;
        }
    }
    EXPECT_EQ(titles.removeDuplicates(), 0) << "two entries of one menu look alike";
    QStringList placeholders;
    for (const lusor1::Placeholder &p : lusor1::placeholders())
        placeholders << QString::fromLatin1(p.exportName);
    EXPECT_EQ(placeholderEntries, placeholders);

    // What the menus leave out takes values only the window that opens it
    // knows; "--call" asks for them.
    const QStringList inMenus = host::allMenuProcedures();
    for (const QString &name : lusor1::exports().names() + kesta4::exports().names()) {
        if (name.endsWith(QLatin1String(":INIT")) || name.endsWith(QLatin1String(":KILL")))
            continue; // the host calls these itself
        if (!inMenus.contains(name))
            EXPECT_TRUE(!host::findExport(name)->parameters.isEmpty() || host::worksOnAWindowsData(name))
                << name.toStdString() << " has no menu entry";
        else
            EXPECT_FALSE(host::worksOnAWindowsData(name)) << name.toStdString() << " needs a window's data";
    }

    useDemoFirm();
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    host::MainWindow window(errors);
    window.show();
    EXPECT_FALSE(window.windowTitle().contains(QStringLiteral("— ZQ-Telvo")));
    const struct {
        const char *procedure;
        const char *title;
    } shown[] = {{"PARAMGLOFIRMY", "Ustawienia konfiguracyjne firmy"},
                 {"ZRODLADANYCH_BRW", "Źródła danych"},
                 {"VAT_7_17", "Deklaracja VAT-7(13)"},
                 {"PRN_VAT7D_NADRUK_14", "Nadruk VAT-7D(1)"},
                 {"EXPORT_LATA1", "Export_lata1"}};
    for (const auto &c : shown) {
        const auto *action = window.findChild<QAction *>(QString::fromLatin1(c.procedure));
        ASSERT_NE(action, nullptr) << c.procedure;
        EXPECT_EQ(action->text(), QString::fromUtf8(c.title));
        EXPECT_TRUE(action->toolTip().startsWith(QString::fromLatin1(c.procedure)));
        EXPECT_EQ(action->isEnabled(), host::findExport(QString::fromLatin1(c.procedure)) != nullptr) << c.procedure;
    }
    const auto *placeholder = window.findChild<QAction *>(QStringLiteral("EXPORT_LATA1"));
    ASSERT_FALSE(placeholder->associatedObjects().isEmpty());
    EXPECT_EQ(qobject_cast<QMenu *>(placeholder->associatedObjects().first())->title(), host::kPlaceholderMenuTitle);

    // The database stays in the status bar when a menu entry's hint takes it.
    auto *database = window.statusBar()->findChild<QLabel *>(QStringLiteral("databaseLabel"));
    ASSERT_NE(database, nullptr);
    window.findChild<QAction *>(QStringLiteral("PARAMGLOFIRMY"))->hover();
    window.statusBar()->showMessage(QStringLiteral("Podpowiedź"));
    EXPECT_TRUE(database->isVisible());
    // It names the kind of database.
    EXPECT_EQ(database->text(), db().isSqlite() ? QStringLiteral("Baza SQLite: ") + vessa::GGG_BAZA
                                                : QStringLiteral("Serwer PostgreSQL: %1, baza %2, schemat public")
                                                      .arg(vessa::GGG_SERWER.isEmpty() ? QStringLiteral("localhost") : vessa::GGG_SERWER,
                                                           vessa::GGG_BAZA));
}

namespace {
// Acts on the first modal window of the kind once it is up (its making may
// run the event loop before it shows); the watch ends with the returned timer.
template<typename Window>
std::unique_ptr<QTimer> whenShown(std::function<void(Window *)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), act] {
        if (auto *window = qobject_cast<Window *>(QApplication::activeModalWidget())) {
            timer->stop();
            act(window);
        }
    });
    timer->start();
    return timer;
}

const host::MenuEntry &menuEntry(const QString &procedure)
{
    for (const host::MenuGroup &group : host::menuGroups())
        for (const host::MenuEntry &entry : group.entries)
            if (entry.procedure == procedure)
                return entry;
    static const host::MenuEntry none;
    return none;
}
} // namespace

// After sign-in no data source is current: the buffer's entry offers the
// sources with buffered documents, the first one proposed, and shows those of
// the one picked.
TEST_F(HostTest, TheBufferEntryOffersTheSourcesWithBufferedDocuments)
{
    useDemoFirm();
    lusor1::GLO_ID_ZRODLA = 0;
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    QList<QStringList> offered;
    host::setMenuPicker([&offered](const QString &, const QStringList &, const QList<QStringList> &rows, int) {
        offered = rows;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].first() == QStringLiteral("Sprzedaż z pliku"))
                return i;
        return -1;
    });
    QString count;
    int listed = -1;
    const auto watch = whenShown<lusor1::ImportBufferBrowser>([&](lusor1::ImportBufferBrowser *window) {
        count = window->countField()->text();
        listed = window->documentList()->model()->rowCount();
        window->closeClicked();
    });
    host::openMenuEntry(menuEntry(QStringLiteral("BRW_IMPNAGDOK")), errors);
    host::setMenuPicker({});
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(offered, (QList<QStringList>{{QStringLiteral("Sprzedaż z pliku"), QStringLiteral("300")},
                                           {QStringLiteral("ZQ-NOX"), QStringLiteral("90")}}));
    EXPECT_EQ(count, QStringLiteral("300"));
    EXPECT_GT(listed, 0);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA,
              db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toInt());

    // The real picker opens on the first source; taking it as it stands opens that source's documents.
    lusor1::GLO_ID_ZRODLA = 0;
    QString proposed;
    count.clear();
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *window = QApplication::activeModalWidget();
        if (auto *browser = qobject_cast<lusor1::ImportBufferBrowser *>(window)) {
            count = browser->countField()->text();
            browser->closeClicked();
        } else if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->windowTitle() == QStringLiteral("Wybór źródła danych")) {
            const auto *list = dialog->findChild<QTreeWidget *>();
            proposed = list && list->currentItem() ? list->currentItem()->text(0) : QStringLiteral("(nic)");
            QTest::keyClick(dialog, Qt::Key_Return);
        }
    });
    user.start();
    host::openMenuEntry(menuEntry(QStringLiteral("BRW_IMPNAGDOK")), errors);
    user.stop();
    EXPECT_EQ(proposed, QStringLiteral("Sprzedaż z pliku"));
    EXPECT_EQ(count, QStringLiteral("300"));

    // With the buffer empty the entry says so and opens nothing.
    db().exec(QStringLiteral("UPDATE IMP_TRANSAKCJA SET ZAIMPORTOWANY = 1"));
    dialogs().expectMessage(QStringLiteral("W buforze importu nie ma dokumentów do zadekretowania."));
    host::openMenuEntry(menuEntry(QStringLiteral("BRW_IMPNAGDOK")), errors);
    EXPECT_EQ(dialogs().pendingCount(), 0);
}

// "Eksport do Zirm" from the menu lays the transaction picked out by its data
// source: over a transaction of none (or of one since removed) it says so and
// opens nothing.
TEST_F(HostTest, TheZirmEntryRefusesATransactionWithoutADataSource)
{
    useDemoFirm();
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    const qint64 source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY})
                              .toLongLong();
    ASSERT_GT(source, 0);
    const struct {
        const char *name;
        qint64 source;
        bool opens;
    } cases[] = {{"Bez źródła", 0, false}, {"Źródło usunięte", source + 1000, false}, {"Ze źródłem", source, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        db().exec(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES (?, ?, 1, 0, ?, ?)"),
                  {QString::fromUtf8(c.name), platform::text::Date::today(), vessa::DANE_ID_FIRMY, c.source});
        host::setMenuPicker([&c](const QString &, const QStringList &, const QList<QStringList> &rows, int) {
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].last() == QString::fromUtf8(c.name))
                    return i;
            return -1;
        });
        bool opened = false;
        const auto watch = whenShown<platform::ui::Window>([&](platform::ui::Window *window) {
            opened = window->windowTitle() == QStringLiteral("Eksport do Zirm");
            window->reject();
        });
        if (!c.opens)
            dialogs().expectMessage(QStringLiteral("Wybrana transakcja nie ma źródła danych.|"
                                                   "Eksport do Zirm jest możliwy tylko dla transakcji zaimportowanej ze źródła danych."));
        host::openMenuEntry(menuEntry(QStringLiteral("EKSPORTDOZIRMDOS")), errors);
        host::setMenuPicker({});
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().size(), c.opens ? 0 : 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    }
}

// Once every transaction's documents are in the ledger the firm has no
// transaction left: the entries that pick one say so without calling the
// firm one that never imported, and open nothing.
TEST_F(HostTest, TheTransactionEntriesSayWhyThereIsNoTransactionToPick)
{
    useDemoFirm();
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    // What the transfer into the ledger leaves: no transaction of the firm.
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
    bool picked = false;
    host::setMenuPicker([&picked](const QString &, const QStringList &, const QList<QStringList> &, int) {
        picked = true;
        return -1;
    });
    bool opened = false;
    const auto watch = whenShown<platform::ui::Window>([&](platform::ui::Window *window) {
        opened = true;
        window->reject();
    });
    dialogs().reset();
    dialogs().expectMessage(QStringLiteral("Firma nie ma transakcji importu w buforze.|Transakcja, której wszystkie dokumenty przeniesiono "
                                           "do księgi, znika z bufora; nową dodaje się w oknie „Import dokumentów”."));
    host::openMenuEntry(menuEntry(QStringLiteral("EKSPORTDOZIRMDOS")), errors);
    host::setMenuPicker({});
    EXPECT_FALSE(picked);
    EXPECT_FALSE(opened);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(dialogs().shown().size(), 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
}

// A menu entry's procedure that ends with a text for the user shows it in a
// box of the entry's title; one that answers its caller with a status code
// (the transfer into the ledger, after its own end message) shows nothing more.
TEST_F(HostTest, AMenuEntryShowsOnlyWhatItsProcedureHasForTheUser)
{
    useDemoFirm();
    testsupport::stageBufferedInvoices(db(), 3);
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    host::MainWindow window(errors);
    host::setMenuPicker([](const QString &, const QStringList &, const QList<QStringList> &rows, int) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].last() == QStringLiteral("Sprzedaż lipiec"))
                return i;
        return -1;
    });
    const struct {
        const char *procedure;
        std::function<std::unique_ptr<QTimer>()> act; // on the window the entry opens
        QStringList told;                             // every message shown, in order
    } cases[] = {
        {"WYKONAJ_IMPORT",
         [] { return whenShown<lusor1::LedgerTransferWindow>([](lusor1::LedgerTransferWindow *transfer) { transfer->executeClicked(); }); },
         {QStringLiteral("Czy chcesz zaksięgować dokumenty z transakcji:|Sprzedaż lipiec ?"),
          QStringLiteral("Proces importu dokumentów zakończył się.|Przeniesiono 3 dokumenty")}},
        {"WALEKSPORTXMLSPRBUDZET",
         [] { return whenShown<lusor1::MessageViewer>([](lusor1::MessageViewer *viewer) { viewer->actionButton()->click(); }); },
         {QStringLiteral("Eksport XML sprawozdania budżetowego - walidacja:|Wykryto 0 błędów, 0 ostrzeżeń i 0 informacji.|"
                         "Sprawozdanie można wyeksportować do pliku XML.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        dialogs().reset();
        for (const QString &told : c.told)
            dialogs().expectMessage(told);
        auto *entry = window.findChild<QAction *>(QString::fromLatin1(c.procedure));
        ASSERT_NE(entry, nullptr);
        const auto watch = c.act();
        entry->trigger();
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().size(), c.told.size()) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    }
    host::setMenuPicker({});
}

// The import entries' folder and file dialogs open where the demonstration
// files are, not in the program's working folder, and later where the user
// last chose for the entry.
TEST_F(HostTest, ImportDialogsOpenWhereTheFilesAre)
{
    useDemoFirm();
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    QTemporaryDir data, elsewhere;
    lusor1::setDemoExchangeFolder(data.path());
    platform::settings::INIClass *settings = lusor1::windowServices().settings;
    ASSERT_NE(settings, nullptr);
    const struct {
        const char *procedure;
        QString chosen;       // what the user picks the first time
        const char *refusal;  // what the import says of it
    } cases[] = {
        {"IMPORT_LUSOR_DOS", elsewhere.path(), "Błąd otwarcia pliku"},
        {"IMPORT_TEKST", elsewhere.filePath(QStringLiteral("marzec.exv")), "Nie ma pliku wymiany"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        const host::MenuEntry &entry = menuEntry(QString::fromLatin1(c.procedure));
        settings->remove(QStringLiteral("Katalogi_menu"), entry.procedure);
        dialogs().reset();
        dialogs().expectFile(c.chosen);
        dialogs().expectMessage(QString::fromUtf8(c.refusal));
        host::openMenuEntry(entry, errors);
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_EQ(dialogs().shown().first().file.path, data.path());

        dialogs().reset();
        dialogs().expectFile({});
        host::openMenuEntry(entry, errors);
        ASSERT_EQ(dialogs().shown().size(), 1);
        EXPECT_EQ(dialogs().shown().first().file.path, elsewhere.path());
        settings->remove(QStringLiteral("Katalogi_menu"), entry.procedure);
    }
    lusor1::setDemoExchangeFolder({});
}

// The VAT-7D entry opens the return's parameters for a quarter, as the VAT-7
// entry does for a month: nothing is computed before a quarter is named.
TEST_F(HostTest, TheVat7dEntryAsksForTheQuarter)
{
    useDemoFirm();
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    const host::MenuEntry *vat7d = nullptr;
    for (const host::MenuGroup &group : host::menuGroups())
        for (const host::MenuEntry &entry : group.entries)
            if (entry.title == QLatin1String("Deklaracja VAT-7D"))
                vat7d = &entry;
    ASSERT_NE(vat7d, nullptr);
    QString title;
    bool quarterly = false;
    QStringList periods;
    const auto watch = whenShown<kesta4::vat7::ParametersWindow>([&](kesta4::vat7::ParametersWindow *window) {
        title = window->windowTitle();
        const QRadioButton *kind = window->kindButton(QStringLiteral("VAT-7D"));
        quarterly = kind && kind->isChecked();
        for (int i = 0; i < window->periodList()->count(); ++i)
            periods << window->periodList()->item(i)->text();
        window->reject();
    });
    host::openMenuEntry(*vat7d, errors);
    EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(quarterly) << title.toStdString();
    EXPECT_EQ(periods.size(), 4) << periods.join(QLatin1Char(',')).toStdString();
}

namespace {
// A user who closes whatever opens: "Nie" where a question has it (a window
// asked whether to save its edits closes without them), else the last
// button; no file, no print; what was shown is kept.
class ClosingDialogs : public platform::ui::Dialogs {
public:
    int message(const platform::ui::MessageRequest &request) override
    {
        texts << request.text;
        if (const qsizetype no = request.buttons.indexOf(QStringLiteral("&Nie")); no >= 0)
            return int(no) + 1;
        return request.buttons.isEmpty() ? 1 : int(request.buttons.size());
    }
    QString file(const platform::ui::FileRequest &request) override
    {
        texts << request.caption;
        return {};
    }
    bool preview(const platform::ui::PreviewRequest &request) override
    {
        texts << request.title;
        return false;
    }
    QStringList texts;
};

struct OpenedWindow {
    QString entry;
    QString title;
    QSize size;
    QSize minimum;
    QStringList tabs;
};
} // namespace

// Every entry opens with the arguments its title means: no argument prompt,
// a transaction or schema picked from a list where one is needed; and every
// window it opens fits a 1280×800 screen.
TEST_F(HostTest, EveryMenuEntryOpensWithoutAnArgumentPromptAndItsWindowsFitTheScreen)
{
    useDemoFirm();
    // An import transaction to pick where an entry needs one.
    db().exec(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES (?, ?, 0, 1, ?, 0)"),
              {QStringLiteral("Sprzedaż marzec"), platform::text::Date::fromYmd(2013, 3, 31), server::demo::kDemoFirm});
    platform::ui::ErrorStatusClass status;
    platform::ui::ErrorClass errors;
    errors.init(&status);
    ClosingDialogs closing;
    platform::ui::Dialogs::setInstance(&closing);
    QStringList prompted;
    host::setArgumentPrompt([&prompted](const QString &procedure, const QStringList &, QStringList *) {
        prompted << procedure;
        return false;
    });
    QStringList picks;
    host::setMenuPicker([&picks](const QString &title, const QStringList &, const QList<QStringList> &rows, int) {
        picks << title;
        return rows.isEmpty() ? -1 : 0;
    });

    QString current;
    QList<OpenedWindow> opened;
    QSet<QWidget *> seen;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && !qobject_cast<QMenu *>(top)) {
                    window = top;
                    break;
                }
        if (!window)
            return;
        if (!seen.contains(window)) {
            seen.insert(window);
            QStringList tabs;
            for (const QTabWidget *pages : window->findChildren<QTabWidget *>())
                for (int i = 0; i < pages->count(); ++i)
                    tabs << pages->tabText(i);
            opened.append({current, window->windowTitle(), window->size(), window->minimumSizeHint().expandedTo(window->minimumSize()), tabs});
        }
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
    });
    closer.start();
    // An entry that shows nothing at all (no window, message, file dialog,
    // preview or pick) leaves the user wondering whether it did anything.
    QStringList silent;
    for (const host::MenuGroup &group : host::menuGroups()) {
        for (const host::MenuEntry &entry : group.entries) {
            current = group.title + QLatin1Char('/') + entry.title;
            seen.clear();
            const qsizetype before = opened.size() + closing.texts.size() + picks.size();
            host::openMenuEntry(entry, errors);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            if (opened.size() + closing.texts.size() + picks.size() == before)
                silent << current + QStringLiteral(" (") + entry.procedure + QLatin1Char(')');
        }
    }
    closer.stop();
    host::setMenuPicker({});
    host::setArgumentPrompt({});
    platform::ui::Dialogs::setInstance(&dialogs());
    dialogs().reset();

    EXPECT_TRUE(prompted.isEmpty()) << prompted.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(silent.isEmpty()) << silent.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(picks.contains(QStringLiteral("Wybór transakcji")));
    EXPECT_GT(opened.size(), 80);
    // A title bar and the desktop's panel take some 40 pixels of the 800;
    // titles and tabs are Polish.
    const QRegularExpression english(QStringLiteral("\\b(View|Record|General|Insert|Change|Delete)\\b"));
    for (const OpenedWindow &w : std::as_const(opened)) {
        EXPECT_FALSE(english.match(w.title + QLatin1Char(' ') + w.tabs.join(QLatin1Char(' '))).hasMatch())
            << w.entry.toStdString() << " → " << w.title.toStdString() << " [" << w.tabs.join(QLatin1Char(',')).toStdString() << "]";
        EXPECT_LE(w.minimum.width(), 1280) << w.entry.toStdString() << " → " << w.title.toStdString();
        EXPECT_LE(w.minimum.height(), 760) << w.entry.toStdString() << " → " << w.title.toStdString();
        EXPECT_LE(w.size.width(), 1280) << w.entry.toStdString() << " → " << w.title.toStdString();
        EXPECT_LE(w.size.height(), 760) << w.entry.toStdString() << " → " << w.title.toStdString();
    }
}

// Sign-in offers the firm and year signed in last; before any, the
// demonstration firm, although another firm comes first by name.
TEST_F(HostTest, SignInOffersTheLastChoiceAndAtFirstTheDemonstrationFirm)
{
    useDemoFirm();
    for (const char *key : {"Uzytkownik", "Firma", "Rok"})
        platform::settings::Registry::remove(QStringLiteral("Logowanie"), QString::fromLatin1(key));
    {
        host::SignInDialog first(db(), {});
        EXPECT_EQ(first.firm(), server::demo::kDemoFirm);
        EXPECT_EQ(first.year(), server::demo::kDemoYear);
    }
    host::SignInModel::rememberChoice({QStringLiteral("ADM"), server::demo::kCashMethodFirm, server::demo::kCashMethodYear});
    {
        host::SignInDialog next(db(), {});
        EXPECT_EQ(next.firm(), server::demo::kCashMethodFirm);
        EXPECT_EQ(next.year(), server::demo::kCashMethodYear);
        EXPECT_EQ(next.login(), QStringLiteral("ADM"));
    }
    // A firm that is gone: the demonstration firm again.
    host::SignInModel::rememberChoice({QStringLiteral("ADM"), 99, 99});
    host::SignInDialog gone(db(), {});
    EXPECT_EQ(gone.firm(), server::demo::kDemoFirm);
    EXPECT_EQ(gone.year(), server::demo::kDemoYear);
}

TEST_F(HostTest, QtsOwnTextsArePolish)
{
    QTranslator *translator = host::loadPolishQtTexts();
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Close | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Zamknij"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anuluj"));
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    EXPECT_TRUE(menu->actions().first()->text().startsWith(QStringLiteral("&Cofnij")));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// A short message left the window manager too little room for the caption.
TEST_F(HostTest, AMessageBoxIsWideEnoughForItsCaption)
{
    platform::ui::QtDialogs real;
    int width = 0;
    int captionWidth = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        width = box->width();
        box->buttons().first()->click();
    });
    real.message({platform::ui::MessageKind::Information, platform::ui::kCaptionInformation, QStringLiteral("Tak."), {}, 1});
    EXPECT_GE(width, captionWidth + 120) << "caption " << captionWidth;
}
