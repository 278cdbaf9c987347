// One user's piece of work as a program of its own: opens the database, signs
// in to the demonstration firm, does the work through the road a user takes
// (the windows with their defaults, every question answered yes) and prints
// every message it was shown, one a line as "kind: text". Several of them at
// once on one database show what the data keeps whatever runs beside it. As
// it goes it prints how far it got, one a line as "progress: what" (signed
// in, a window opened or pressed, each step of a run), so that a program
// stopped for taking too long tells where it was.
//
//   zq_work_driver --db LOCATION [--user ID] [--pause-after N --pause-dir DIR] WORK
//
//   post SOURCE       "Dekretacja dokumentów z bufora importu", the source, "Dekretuj dokumenty", OK
//   post-keep SOURCE  the same with "usuwaj dokumenty po ich zadekretowaniu" off
//   transfer ID       "Import dokumentów", the transaction, "Importuj", "Wykonaj"
//   delete ID         "Import dokumentów", the transaction, "Usuń transakcję"
//   delete-documents ID  "Import dokumentów", the transaction, "Usuń" on each of its documents in turn
//
// --pause-after N stops the run's loop after N of its steps (a multiple of the
// run's unit pauses between two units, another number inside one), writes
// DIR/paused and goes on once DIR/go exists. --user signs in another program
// user of the demonstration firm than its administrator. Exit codes: 0 the work was done (whatever it was told), 1 the
// database could not be opened or signed in to, 2 a wrong command line.
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportBufferBrowser.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHub.h"
#include "lusor1/import/LedgerTransfer.h"
#include "lusor1/import/PostingSchemaChoice.h"
#include "lusor1/import/RunProgressWindow.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using platform::ui::MessageKind;

void printLine(const QString &kind, const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char('|'));
    std::printf("%s: %s\n", qPrintable(kind), line.toUtf8().constData());
    std::fflush(stdout);
}

void progress(const QString &what) { printLine(QStringLiteral("progress"), what); }

QString kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("information");
    case MessageKind::Warning:
        return QStringLiteral("warning");
    case MessageKind::Question:
        return QStringLiteral("question");
    case MessageKind::Error:
        return QStringLiteral("error");
    case MessageKind::Stop:
        return QStringLiteral("stop");
    }
    return QStringLiteral("message");
}

// The user: prints what each box says and answers yes; the stop box, which
// offers to end the program, is answered "Kontynuuj" so that the run tells
// the rest.
class AnsweringDialogs : public platform::ui::Dialogs {
public:
    int message(const platform::ui::MessageRequest &request) override
    {
        printLine(kindName(request.kind), request.text);
        return request.kind == MessageKind::Stop ? 2 : 1;
    }
    QString file(const platform::ui::FileRequest &request) override
    {
        printLine(QStringLiteral("file"), request.caption);
        return {};
    }
    bool preview(const platform::ui::PreviewRequest &request) override
    {
        printLine(QStringLiteral("preview"), request.title);
        return false;
    }
};

// Every row a list of the window shows, read to its end.
void printRows(QWidget *window)
{
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model || qobject_cast<QHeaderView *>(view))
            continue;
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString().trimmed();
            printLine(QStringLiteral("row"), cells.join(QStringLiteral(" | ")));
        }
    }
}

// The user's hand on the windows that open modally: OK in the schema
// choice, "Wykonaj" in the transfer window; a window that stays open after it
// is closed, and any other window is read and closed. Each press comes
// queued, so that the windows it opens are tended to as well.
class Hand : public QObject {
public:
    Hand()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Hand::look);
        m_timer.start();
    }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        for (const Tended &t : std::as_const(m_tended))
            if (t.window == modal) {
                if (!t.pressing)
                    close(modal);
                return;
            }
        m_tended << Tended{modal, true};
        progress(QStringLiteral("window opened: %1")
                     .arg(modal->windowTitle().isEmpty() ? QLatin1String(modal->metaObject()->className()) : modal->windowTitle()));
        QMetaObject::invokeMethod(this, [this, window = QPointer<QWidget>(modal)] { press(window); }, Qt::QueuedConnection);
    }

    void press(const QPointer<QWidget> &window)
    {
        if (auto *choice = qobject_cast<lusor1::PostingSchemaChoice *>(window.data())) {
            progress(QStringLiteral("OK pressed"));
            choice->saveClicked();
        } else if (auto *transfer = qobject_cast<lusor1::LedgerTransferWindow *>(window.data())) {
            progress(QStringLiteral("\"Wykonaj\" pressed"));
            transfer->executeClicked();
        } else if (window) {
            printLine(QStringLiteral("window"), window->windowTitle());
            printRows(window);
            close(window);
        }
        for (Tended &t : m_tended)
            if (t.window == window)
                t.pressing = false;
    }

    static void close(QWidget *window)
    {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }

    struct Tended {
        QPointer<QWidget> window;
        bool pressing = false;
    };
    QTimer m_timer;
    QList<Tended> m_tended;
};

// After pauseAfter steps the loop waits for the go file.
struct Pause {
    int after = -1;
    QString folder;

    void wait(int steps) const
    {
        progress(QStringLiteral("paused after step %1").arg(steps));
        QFile paused(QDir(folder).filePath(QStringLiteral("paused")));
        if (paused.open(QIODevice::WriteOnly))
            paused.write(QByteArray::number(steps));
        paused.close();
        while (!QFile::exists(QDir(folder).filePath(QStringLiteral("go"))))
            QThread::msleep(10);
        progress(QStringLiteral("going on"));
    }
};

void driveRunsWith(const Pause &pause)
{
    lusor1::RunProgressWindow::setLoopRunner([pause](const lusor1::SteppedRun &run) {
        int steps = 0;
        for (;;) {
            if (steps == pause.after)
                pause.wait(steps);
            if (!run.step())
                break;
            ++steps;
            const lusor1::RunProgressState state = run.state();
            progress(QStringLiteral("step %1, %2 of %3 done").arg(steps).arg(state.done).arg(state.total));
        }
        progress(QStringLiteral("run ended after %1 steps").arg(steps));
    });
}

// The transaction as the list of "Import dokumentów" offers it, chosen.
bool chooseTransaction(lusor1::ImportHub &hub, qint64 id)
{
    hub.reload();
    for (int i = 0; i < hub.loaded().size(); ++i) {
        if (hub.loaded()[i].id == id) {
            hub.choose(i);
            return true;
        }
    }
    printLine(QStringLiteral("absent"), QStringLiteral("transakcja %1").arg(id));
    return false;
}

// The source as the list of sources with buffered documents offers it, chosen.
bool chooseSource(platform::sql::Database &db, const QString &name)
{
    const auto rows = db.select(QStringLiteral("SELECT Z.ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH Z JOIN IMP_TRANSAKCJA T ON T.ID_QJ_ZRDANYCH = Z.ID_QJ_ZRDANYCH "
                                               "AND T.ZAIMPORTOWANY = 0 JOIN IMP_NAG_DOK A ON A.ID_TRANSAKCJI = T.ID_TRANSAKCJI "
                                               "AND A.TYP_DOKUMENTU <> '' WHERE Z.ID_FIRMY = ? AND Z.NAZWA = ? GROUP BY Z.ID_QJ_ZRDANYCH"),
                                {vessa::DANE_ID_FIRMY, name});
    if (rows.isEmpty()) {
        printLine(QStringLiteral("absent"), name);
        return false;
    }
    lusor1::GLO_ID_ZRODLA = rows.value(0, 0).toInt();
    return true;
}

void post(platform::sql::Database &db, const QString &source, bool keep)
{
    if (!chooseSource(db, source))
        return;
    lusor1::ImportBufferBrowser window(lusor1::windowServices());
    window.show();
    progress(QStringLiteral("window opened: %1").arg(window.windowTitle()));
    if (keep)
        window.deletePostedBox()->setChecked(false);
    progress(QStringLiteral("\"Dekretuj dokumenty\" pressed"));
    window.postClicked();
}

// "Usuń" on each document of the chosen transaction's list, first to last,
// each confirmed; the list read once, as the window shows it.
void deleteDocuments(lusor1::ImportHub &hub)
{
    hub.readDocuments();
    QList<qint64> ids;
    for (int row = 0; hub.idAt(lusor1::HubList::Documents, row) != 0; ++row)
        ids << hub.idAt(lusor1::HubList::Documents, row);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        progress(QStringLiteral("\"Usuń\" of document %1 of %2").arg(i + 1).arg(ids.size()));
        hub.deleteRowAt(lusor1::HubList::Documents, hub.rowOf(lusor1::HubList::Documents, ids[i]));
    }
}

int usage(const char *fault)
{
    std::fprintf(stderr, "zq_work_driver: %s\nusage: zq_work_driver --db LOCATION [--user ID] [--pause-after N --pause-dir DIR] "
                         "post SOURCE | post-keep SOURCE | transfer ID | delete ID | delete-documents ID\n",
                 fault);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZQ-Telvo"));
    QApplication::setApplicationName(QStringLiteral("zq-telvo"));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString location;
    int user = server::demo::kDemoUser;
    Pause pause;
    while (arguments.size() >= 2 && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        const QString value = arguments.takeFirst();
        if (option == QLatin1String("--db"))
            location = value;
        else if (option == QLatin1String("--user"))
            user = value.toInt();
        else if (option == QLatin1String("--pause-after"))
            pause.after = value.toInt();
        else if (option == QLatin1String("--pause-dir"))
            pause.folder = value;
        else
            return usage("unknown option");
    }
    if (location.isEmpty() || arguments.size() != 2 || (pause.after >= 0 && pause.folder.isEmpty()))
        return usage("wrong arguments");
    const QString work = arguments[0];
    const QString subject = arguments[1];
    bool isNumber = false;
    const qint64 id = subject.toLongLong(&isNumber);
    const bool posting = work == QLatin1String("post") || work == QLatin1String("post-keep");
    if (!posting
        && !((work == QLatin1String("transfer") || work == QLatin1String("delete") || work == QLatin1String("delete-documents")) && isNumber))
        return usage("unknown work");

    AnsweringDialogs dialogs;
    platform::ui::Dialogs::setInstance(&dialogs);
    std::unique_ptr<platform::sql::Database> db;
    try {
        db = server::openDatabase(location);
        vessa::signIn(*db, {user, server::demo::kDemoFirm, server::demo::kDemoYear});
    } catch (const platform::sql::SqlError &e) {
        std::fprintf(stderr, "zq_work_driver: %s\n", qPrintable(e.text()));
        platform::ui::Dialogs::setInstance(nullptr);
        return 1;
    }
    progress(QStringLiteral("signed in"));
    platform::ui::ErrorStatusClass errorStatus;
    platform::ui::ErrorClass errors;
    errors.init(&errorStatus);
    platform::settings::INIClass settings;
    settings.init(vessa::GGG_SCIEZKA_SET);
    lusor1::LUSOR1_INIT(&errors, &settings);
    driveRunsWith(pause);
    {
        Hand hand;
        if (posting) {
            post(*db, subject, work == QLatin1String("post-keep"));
        } else {
            lusor1::ImportHub hub;
            progress(QStringLiteral("window opened: Import dokumentów"));
            if (chooseTransaction(hub, id)) {
                if (work == QLatin1String("transfer")) {
                    progress(QStringLiteral("\"Importuj\" pressed"));
                    hub.transfer();
                } else if (work == QLatin1String("delete-documents")) {
                    deleteDocuments(hub);
                } else if (hub.confirmDeleteTransaction()) {
                    progress(QStringLiteral("deleting the transaction"));
                    lusor1::ImportHub::deleteTransaction(id);
                }
            }
        }
    }
    progress(QStringLiteral("work done"));
    lusor1::RunProgressWindow::setLoopRunner({});
    lusor1::LUSOR1_KILL();
    platform::sql::Database::setCurrent(nullptr);
    db.reset();
    platform::ui::Dialogs::setInstance(nullptr);
    return 0;
}
