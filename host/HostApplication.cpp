#include "HostApplication.h"

#include "MainWindow.h"
#include "ProcedureMenu.h"
#include "SignIn.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/runtime/Runtime.h"
#include "platform/settings/INIClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace host {

namespace {

// Without a screen to answer on, messages go to the error output and every
// box takes its default answer.
class ConsoleDialogs : public platform::ui::Dialogs {
public:
    int message(const platform::ui::MessageRequest &request) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(platform::ui::displayText(request.text)));
        return request.defaultButton;
    }
    QString file(const platform::ui::FileRequest &) override { return {}; }
};

QString defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/zq-telvo.sqlite");
}

} // namespace

int runHost(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZQ-Telvo"));
    QApplication::setApplicationName(QStringLiteral("zq-telvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZQ-Telvo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZQ-Telvo: księgowanie dokumentów z innych programów i deklaracje VAT."));
    parser.addHelpOption();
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
    parser.addOptions({dbOption, userOption, firmOption, yearOption, callOption, quitOption});
    parser.process(app);

    ConsoleDialogs console;
    const bool unattended = parser.isSet(quitOption);
    if (unattended)
        platform::ui::Dialogs::setInstance(&console);

    vessa::GLO_LOCALPATH = QFileInfo(vessa::GGG_SCIEZKA_SET).absolutePath();
    vessa::GGG_PROGRAMPATH = QCoreApplication::applicationDirPath();
    vessa::GGG_CUDOCUMENTS = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    vessa::GLO_CUTEMP = QDir::tempPath();

    const QString location = parser.isSet(dbOption) ? parser.value(dbOption) : defaultDatabase();
    std::unique_ptr<platform::sql::Database> db;
    try {
        db = server::openDatabase(location);
        server::demo::ensureDemoFirm(*db);
    } catch (const platform::sql::SqlError &e) {
        platform::ui::warning(e.text());
        return 1;
    }

    platform::ui::ErrorStatusClass errorStatus;
    platform::ui::ErrorClass errors;
    errors.init(&errorStatus);
    platform::settings::INIClass settings;
    settings.init(vessa::GGG_SCIEZKA_SET);

    SignInDialog signIn(*db, {&settings, &errors, &vessa::XTOOLTIP});
    signIn.preselect(parser.value(userOption), parser.value(firmOption).toInt(), parser.value(yearOption).toInt());
    const bool chosenOnCommandLine = parser.isSet(userOption) && SignInModel(*db).checkPassword(signIn.user(), QString());
    if (chosenOnCommandLine) {
        if (!signIn.acceptChoice())
            return 1;
    } else if (unattended) {
        platform::ui::warning(QStringLiteral("Logowanie wymaga wyboru użytkownika z hasłem w oknie logowania."));
        return 1;
    } else if (signIn.run() != QDialog::Accepted) {
        return 0;
    }
    try {
        vessa::signIn(*db, {signIn.user(), signIn.firm(), signIn.year()});
    } catch (const platform::sql::SqlError &e) {
        platform::ui::warning(e.text());
        return 1;
    }

    lusor1::LUSOR1_INIT(&errors, &settings);
    platform::runtime::setProgramEndHandler([] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    int result = 0;
    if (parser.isSet(callOption)) {
        openProcedure(parser.value(callOption), errors);
    } else {
        MainWindow window(errors);
        window.show();
        if (unattended)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        result = app.exec();
    }
    lusor1::LUSOR1_KILL();
    platform::runtime::setProgramEndHandler({});
    platform::ui::Dialogs::setInstance(nullptr);
    settings.kill();
    vessa::signOut();
    platform::sql::Database::setCurrent(nullptr);
    return result;
}

} // namespace host
