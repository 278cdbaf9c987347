#include "HostApplication.h"

#include "MainWindow.h"
#include "ProcedureMenu.h"
#include "SignIn.h"
#include "Translations.h"

#include "kesta4/common/LibraryFrame.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "lusor1/import/ImportGlobals.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/report/ReportOutput.h"
#include "platform/runtime/Runtime.h"
#include "platform/settings/INIClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace host {

namespace {

// Without a screen to answer on, messages go to the error output and every
// box takes its default answer.
class ConsoleDialogs : public platform::ui::Dialogs {
public:
    int message(const platform::ui::MessageRequest &request) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(platform::ui::displayText(request.text)));
        if (!request.detail.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(request.detail));
        return request.defaultButton;
    }
    QString file(const platform::ui::FileRequest &) override { return {}; }
};

// The dialogs the program answers with until it ends (null: the real ones).
class DialogsInUse {
public:
    explicit DialogsInUse(platform::ui::Dialogs *dialogs) { platform::ui::Dialogs::setInstance(dialogs); }
    ~DialogsInUse() { platform::ui::Dialogs::setInstance(nullptr); }
    DialogsInUse(const DialogsInUse &) = delete;
    DialogsInUse &operator=(const DialogsInUse &) = delete;
};

// The demonstration exchange file, for the import wizard's first try: beside
// an SQLite database, else beside the user's data; written once, a failure
// only costs the example. The wizard's file dialogs start in its folder.
void ensureDemoExchangeFile(const QString &location)
{
    const QString folder = location.contains(QStringLiteral("://")) ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                                                    : QFileInfo(location).absolutePath();
    const QString path = folder + QLatin1Char('/') + lusor1::demoExchangeFileName();
    if (!QFileInfo::exists(path)
        && (!QDir().mkpath(folder) || !lusor1::writeDemoExchangeFile(path, lusor1::GLO_HASLO_PLIKU_WYMIANY)))
        return;
    lusor1::setDemoExchangeFolder(folder);
}

QString defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/zq-telvo.sqlite");
}

// Exit codes: 0 done, 1 the database or the sign-in failed, 2 the command line
// names something that does not exist.
constexpr int kExitFailed = 1;
constexpr int kExitCommandLine = 2;

// A fault of the command line goes to the error output, and nothing is opened.
int commandLineFault(const QString &text)
{
    std::fprintf(stderr, "zq-telvo: %s\n", qPrintable(text));
    return kExitCommandLine;
}

// The scheme of a "scheme://…" location that is none of ours; empty for a file
// path and for the schemes the program knows.
QString unknownScheme(const QString &location)
{
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = schemePattern.match(location.trimmed());
    if (!match.hasMatch())
        return {};
    const QString scheme = match.captured(1).toLower();
    for (const char *known : {"postgresql", "postgres", "sqlite"})
        if (scheme == QLatin1String(known))
            return {};
    return match.captured(1);
}

// A number option: none when not given; false when given but not a number.
bool numberOption(const QCommandLineParser &parser, const QCommandLineOption &option, std::optional<int> *value)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    *value = parser.value(option).trimmed().toInt(&ok);
    return ok;
}

// A start that makes a new SQLite database holds its folder until the
// database is whole (or removed again); a start that finds a file without the
// program's tables waits for the folder first, so that it judges the file
// another start was making only once that start is done with it. A lock of
// the open folder, not of the file, which only SQLite may open.
class FolderLock {
public:
    enum class Mode { Making, Looking };
    FolderLock(const QString &folder, Mode mode)
    {
        m_folder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return;
        // Bounded, so that a start never waits without an end; a database is made in seconds.
        QElapsedTimer waited;
        waited.start();
        const int operation = (mode == Mode::Making ? LOCK_EX : LOCK_SH) | LOCK_NB;
        while (::flock(m_folder, operation) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kMaxWaitMs) {
                m_timedOut = errno == EWOULDBLOCK;
                ::close(m_folder);
                m_folder = -1;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~FolderLock()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Another start held the folder for longer than a start is let wait.
    bool timedOut() const { return m_timedOut; }

private:
    static constexpr qint64 kMaxWaitMs = 120000;
    int m_folder = -1;
    bool m_timedOut = false;
};

int otherStartTooLong(const QString &path)
{
    platform::ui::warning(QStringLiteral("Inny program zakłada właśnie bazę danych %1 i nie skończył tego w ciągu dwóch minut. "
                                         "Spróbuj ponownie, gdy skończy.")
                              .arg(QDir::toNativeSeparators(path)));
    return kExitFailed;
}

// Why an existing file is no database of the program, opening it read-only so
// that a file the user mistyped is left exactly as it was; empty when it holds
// the program's schema, or when it is no SQLite file at all (the driver's own
// message tells that when the database is opened).
QString foreignDatabaseFault(const QString &path)
{
    if (QFileInfo(path).size() == 0)
        return QStringLiteral("plik jest pusty");
    // Without SQLite's header the file is no database, not a damaged one.
    if (QFile file(path); file.open(QIODevice::ReadOnly) && file.read(16) != QByteArray("SQLite format 3", 16))
        return QStringLiteral("nie jest plikiem bazy danych SQLite");
    const QString name = QStringLiteral("zq_probe_existing_file");
    QString fault;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(path);
        probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (probe.open()) {
            // The table of applied schema versions is the program's first.
            QSqlQuery query(probe);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = ?"));
            query.addBindValue(QStringLiteral("ZQ_WERSJA_SCHEMATU"));
            if (query.exec() && query.next() && query.value(0).toInt() == 0)
                fault = QStringLiteral("nie ma w nim tabel programu");
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return fault;
}

// Whether the file may not be written: its mode allows nobody to write (also
// for a user whom the system would let write anyway), or this user may not.
bool readOnlyFile(const QFileInfo &file)
{
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(file.permissions() & anyWrite) || !file.isWritable();
}

// A mistyped path is no new database: only the default location makes its
// folder, a file is created only in a folder that exists, and an existing
// file is used only when it holds the program's database. Empty when the
// location may be opened; else the exit code after the message.
std::optional<int> sqliteLocationFault(const QString &location, bool isDefault)
{
    const std::optional<platform::sql::ConnectionInfo> info = platform::sql::ConnectionInfo::parse(location);
    if (!info || info->engine != platform::sql::Engine::SQLite)
        return std::nullopt;
    const QFileInfo file(info->sqlitePath);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (file.isDir())
        return commandLineFault(QStringLiteral("„%1” jest folderem, a nie plikiem bazy danych: podaj plik SQLite.")
                                    .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    if (isDefault && !QDir().mkpath(file.absolutePath())) {
        platform::ui::warning(QStringLiteral("Nie udało się utworzyć folderu %1 na bazę danych.").arg(folder));
        return kExitFailed;
    }
    if (!QFileInfo(file.absolutePath()).isDir())
        return commandLineFault(QStringLiteral("Nie ma folderu %1: bazę danych %2 można utworzyć tylko w istniejącym folderze.")
                                    .arg(folder, QDir::toNativeSeparators(file.absoluteFilePath())));
    const bool folderWritable = QFileInfo(file.absolutePath()).isWritable();
    if (!file.exists()) {
        if (folderWritable)
            return std::nullopt;
        platform::ui::warning(QStringLiteral("Folder %1 jest tylko do odczytu: nie można w nim utworzyć bazy danych %2. "
                                             "Nadaj folderowi prawo zapisu albo podaj plik bazy danych w innym folderze.")
                                  .arg(folder, QDir::toNativeSeparators(file.absoluteFilePath())));
        return kExitFailed;
    }
    // Before SQLite opens the file, which would write its log beside this name.
    if (const QString fault = platform::files::linkedDatabaseFault(file.absoluteFilePath()); !fault.isEmpty()) {
        platform::ui::warning(fault);
        return kExitFailed;
    }
    // Asked before SQLite opens the file: it would open it read-only without a
    // word, write its -wal and -shm beside it, and the first save would fail.
    if (readOnlyFile(file)) {
        platform::ui::warning(QStringLiteral("Plik bazy danych %1 jest tylko do odczytu, a program zapisuje w bazie każdą pracę. "
                                             "Nadaj plikowi prawo zapisu albo podaj inny plik bazy danych.")
                                  .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        return kExitFailed;
    }
    // SQLite keeps its log beside the file and would fail on the first read.
    if (!folderWritable) {
        platform::ui::warning(QStringLiteral("Folder %1 jest tylko do odczytu, a SQLite zapisuje obok pliku bazy danych %2 jej dziennik "
                                             "(pliki -wal i -shm). Nadaj folderowi prawo zapisu albo przenieś bazę danych do innego folderu.")
                                  .arg(folder, QDir::toNativeSeparators(file.absoluteFilePath())));
        return kExitFailed;
    }
    QString fault = foreignDatabaseFault(file.absoluteFilePath());
    if (!fault.isEmpty()) {
        // Another start may be making the database right now: judged once it is done.
        const FolderLock waited(file.absolutePath(), FolderLock::Mode::Looking);
        if (waited.timedOut()) {
            return otherStartTooLong(file.absoluteFilePath());
        }
        if (!QFileInfo::exists(file.absoluteFilePath()))
            return std::nullopt; // that start was refused and took its file back: this one makes the database
        fault = foreignDatabaseFault(file.absoluteFilePath());
    }
    if (!fault.isEmpty()) {
        platform::ui::warning(QStringLiteral("Plik %1 nie jest bazą danych programu ZQ-Telvo (%2). Program go nie zmienił; "
                                             "podaj plik bazy danych programu albo nazwę nowego pliku.")
                                  .arg(QDir::toNativeSeparators(file.absoluteFilePath()), fault));
        return kExitFailed;
    }
    return std::nullopt;
}

// An SQLite database file that this start creates: removed again with its
// -wal and -shm, after its connection has closed, unless the start goes on
// with it, so that a refused command line leaves nothing new behind.
class NewDatabaseFile {
public:
    explicit NewDatabaseFile(const QString &location)
    {
        const std::optional<platform::sql::ConnectionInfo> info = platform::sql::ConnectionInfo::parse(location);
        if (info && info->engine == platform::sql::Engine::SQLite && !QFileInfo::exists(info->sqlitePath))
            m_path = info->sqlitePath;
    }
    ~NewDatabaseFile()
    {
        if (m_path.isEmpty())
            return;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
    }
    NewDatabaseFile(const NewDatabaseFile &) = delete;
    NewDatabaseFile &operator=(const NewDatabaseFile &) = delete;

    void keep() { m_path.clear(); }

private:
    QString m_path;
};

QString locationText(const QString &location)
{
    const std::optional<platform::sql::ConnectionInfo> info = platform::sql::ConnectionInfo::parse(location);
    return info ? info->displayText() : location;
}

// A start that failed on the database: "<failed>|<why>", where a damaged
// database is told in Polish alone instead of the driver's text.
int startFailed(const QString &location, const QString &failed, const platform::sql::SqlError &error)
{
    QString why = error.text();
    if (const std::optional<platform::sql::ConnectionInfo> info = platform::sql::ConnectionInfo::parse(location);
        info && platform::sql::damagedDatabase(info->engine, error))
        why = platform::sql::shortageOf(*info, error).sentence(QStringLiteral("można uruchomić program ponownie"));
    platform::ui::warning(failed + QLatin1Char('|') + why);
    return kExitFailed;
}

} // namespace

int runHost(int argc, char **argv)
{
    // Settings of the whole process, made once before anything else runs.
    platform::report::keepPageBuffersInHeap();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZQ-Telvo"));
    QApplication::setApplicationName(QStringLiteral("zq-telvo"));
    // No display name: the platform would add " — ZQ-Telvo" to every window
    // title, and the titles name the product where they should already.
    if (!loadPolishQtTexts())
        std::fprintf(stderr, "zq-telvo: %s\n",
                     qPrintable(QStringLiteral("Brak polskich tłumaczeń Qt (pakiet qt6-translations-l10n): "
                                               "przyciski i okna standardowe będą po angielsku.")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZQ-Telvo: księgowanie dokumentów z innych programów i deklaracje VAT."));
    // Qt's own help option describes itself in English.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Pokazuje opis opcji."));
    const QCommandLineOption dbOption(QStringLiteral("db"),
                                      QStringLiteral("Baza danych: plik SQLite albo adres postgresql://…"),
                                      QStringLiteral("baza"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Identyfikator użytkownika."), QStringLiteral("login"));
    const QCommandLineOption firmOption(QStringLiteral("firm"), QStringLiteral("Numer firmy."), QStringLiteral("id"));
    const QCommandLineOption yearOption(QStringLiteral("year"), QStringLiteral("Numer roku obrotowego."), QStringLiteral("id"));
    const QCommandLineOption callOption(QStringLiteral("call"), QStringLiteral("Otwiera jedną procedurę i kończy pracę."),
                                        QStringLiteral("procedura"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after-start"),
                                        QStringLiteral("Kończy pracę zaraz po otwarciu okna głównego."));
    const QList<QCommandLineOption> options{helpOption, dbOption, userOption, firmOption, yearOption, callOption, quitOption};
    parser.addOptions(options);
    if (!parser.parse(QCoreApplication::arguments()))
        return commandLineFault(parser.errorText());
    // The parser takes whatever follows an option as its value, even the next
    // option: "--db --quit-after-start" would name a new database "--quit-after-start".
    for (const QCommandLineOption &option : options) {
        if (option.valueName().isEmpty())
            continue;
        for (const QString &value : parser.values(option))
            if (value.startsWith(QLatin1String("--")))
                return commandLineFault(QStringLiteral("Po opcji --%1 brak wartości (podano zamiast niej „%2”).")
                                            .arg(option.names().constLast(), value));
    }
    if (parser.isSet(helpOption))
        parser.showHelp(0);

    const QString location = parser.isSet(dbOption) ? parser.value(dbOption) : defaultDatabase();
    if (const QString scheme = unknownScheme(location); !scheme.isEmpty())
        return commandLineFault(QStringLiteral("Nieznany rodzaj bazy danych „%1://”: podaj plik SQLite albo adres "
                                               "postgresql://…")
                                    .arg(scheme));
    if (QString fault; !platform::sql::ConnectionInfo::parse(location, &fault))
        return commandLineFault(fault);
    if (parser.isSet(callOption) && !findExport(parser.value(callOption)))
        return commandLineFault(
            QStringLiteral("Nie ma procedury „%1” w bibliotekach lusor1 i kesta4.").arg(parser.value(callOption)));
    std::optional<int> firmChoice;
    std::optional<int> yearChoice;
    if (!numberOption(parser, firmOption, &firmChoice))
        return commandLineFault(QStringLiteral("Numer firmy musi być liczbą, a podano „%1”.").arg(parser.value(firmOption)));
    if (!numberOption(parser, yearOption, &yearChoice))
        return commandLineFault(
            QStringLiteral("Numer roku obrotowego musi być liczbą, a podano „%1”.").arg(parser.value(yearOption)));

    ConsoleDialogs console;
    const bool unattended = parser.isSet(quitOption);
    const DialogsInUse dialogs(unattended ? &console : nullptr);

    vessa::GLO_LOCALPATH = QFileInfo(vessa::GGG_SCIEZKA_SET).absolutePath();
    vessa::GGG_PROGRAMPATH = QCoreApplication::applicationDirPath();
    vessa::GGG_CUDOCUMENTS = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    vessa::GLO_CUTEMP = QDir::tempPath();

    // A new SQLite file is made under a lock of its folder, which outlives the file's removal on a refusal.
    std::optional<FolderLock> making;
    for (;;) {
        if (const std::optional<int> fault = sqliteLocationFault(location, !parser.isSet(dbOption)))
            return *fault;
        const std::optional<platform::sql::ConnectionInfo> info = platform::sql::ConnectionInfo::parse(location);
        if (!info || info->engine != platform::sql::Engine::SQLite || QFileInfo::exists(info->sqlitePath))
            break;
        making.emplace(QFileInfo(info->sqlitePath).absolutePath(), FolderLock::Mode::Making);
        if (making->timedOut()) {
            return otherStartTooLong(QFileInfo(info->sqlitePath).absoluteFilePath());
        }
        if (!QFileInfo::exists(info->sqlitePath))
            break;
        making.reset(); // another start made it meanwhile: judged as an existing file
    }
    NewDatabaseFile newFile(location); // outlives the connection
    std::unique_ptr<platform::sql::Database> db;
    try {
        db = server::connectDatabase(location);
        // The users, firms and years to check are in the database, a new one's
        // too: what the start installs is kept only once the choice stands.
        QString choiceFault;
        server::installSchema(*db, [&] {
            server::demo::ensureDemoFirm(*db);
            choiceFault = SignInModel(*db).choiceFault(parser.value(userOption), firmChoice, yearChoice);
            return choiceFault.isEmpty();
        });
        if (!choiceFault.isEmpty())
            return commandLineFault(choiceFault);
    } catch (const platform::sql::SqlError &e) {
        return startFailed(location, QStringLiteral("Nie udało się otworzyć bazy danych %1.").arg(locationText(location)), e);
    }
    newFile.keep();
    making.reset();
    ensureDemoExchangeFile(location);

    platform::ui::ErrorStatusClass errorStatus;
    platform::ui::ErrorClass errors;
    errors.init(&errorStatus);
    platform::settings::INIClass settings;
    settings.init(vessa::GGG_SCIEZKA_SET);

    SignInDialog signIn(*db, {&settings, &errors, &vessa::XTOOLTIP});
    signIn.preselect(parser.value(userOption), firmChoice.value_or(0), yearChoice.value_or(0));
    const bool chosenOnCommandLine = parser.isSet(userOption) && SignInModel(*db).checkPassword(signIn.user(), QString());
    if (chosenOnCommandLine) {
        if (!signIn.acceptChoice())
            return kExitFailed;
    } else if (unattended) {
        platform::ui::warning(QStringLiteral("Logowanie wymaga wyboru użytkownika z hasłem w oknie logowania."));
        return kExitFailed;
    } else if (signIn.run() != QDialog::Accepted) {
        return 0;
    }
    try {
        vessa::signIn(*db, {signIn.user(), signIn.firm(), signIn.year()});
        SignInModel::rememberChoice({signIn.login(), signIn.firm(), signIn.year()});
    } catch (const platform::sql::SqlError &e) {
        return startFailed(location, QStringLiteral("Nie udało się zalogować do bazy danych."), e);
    }

    lusor1::LUSOR1_INIT(&errors, &settings);
    kesta4::KESTA4_INIT(&errors, &settings);
    platform::runtime::setProgramEndHandler([] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    int result = 0;
    if (parser.isSet(callOption)) {
        openByName(parser.value(callOption), errors);
    } else {
        MainWindow window(errors);
        window.show();
        if (unattended)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        result = app.exec();
    }
    kesta4::KESTA4_KILL();
    lusor1::LUSOR1_KILL();
    platform::runtime::setProgramEndHandler({});
    settings.kill();
    vessa::signOut();
    platform::sql::Database::setCurrent(nullptr);
    return result;
}

} // namespace host
