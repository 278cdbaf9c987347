#include "support/Fixtures.h"
#include "support/SqliteLocks.h"
#include "support/Waits.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/files/ExchangeFile.h"
#include "platform/files/LineReader.h"
#include "platform/files/SavedFile.h"
#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using platform::sql::Database;
using platform::ui::FileRequest;

namespace {

// Answers the real file dialog once its list of the folder is complete, with
// the type of every file found, so that any reading of the files is done.
class DialogDriver {
public:
    DialogDriver(QString waitFor, QString answer) : m_waitFor(std::move(waitFor)), m_answer(std::move(answer))
    {
        m_deadline = QDeadlineTimer(testsupport::kStuckAfterMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(20);
    }
    bool sawEveryType() const { return m_sawEveryType; }

private:
    void poll()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex type = model ? model->index(m_waitFor, 2) : QModelIndex();
        const bool ready = type.isValid() && !type.data().toString().isEmpty()
                           && !model->index(m_waitFor, 0).data(Qt::DecorationRole).isNull();
        if (!ready && !m_deadline.hasExpired())
            return;
        m_timer.stop();
        m_sawEveryType = ready;
        if (!ready || m_answer.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as the user does; the button accepts it.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (!name || !buttons) {
            dialog->reject();
            return;
        }
        name->setText(m_answer);
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
        if (dialog->isVisible())
            dialog->reject();
    }

    QString m_waitFor;
    QString m_answer;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    bool m_sawEveryType = false;
};

} // namespace

// SQLite's locks are POSIX locks: the process loses them all when it closes any
// other descriptor of the database file or its -wal/-shm. A second program then
// takes the database for unused, and at its end checkpoints and deletes the WAL
// the first one still writes into.
class DatabaseLocksTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        m_path = m_folder.filePath(QStringLiteral("firma.sqlite"));
        m_db = Database::connect(m_path);
        m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        m_db->exec(QStringLiteral("CREATE TABLE ZZ_WIERSZE (N INTEGER)"));
        m_db->exec(QStringLiteral("INSERT INTO ZZ_WIERSZE VALUES (1)"));
        QFile other(m_folder.filePath(QStringLiteral("demo-wymiana.exv")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("SQLite format 3");
        ASSERT_TRUE(QFile::exists(m_path + QStringLiteral("-wal")));
        ASSERT_GT(testsupport::sqliteLocksHeld(m_path), 0);
    }
    void TearDown() override
    {
        m_db.reset();
        ZqTest::TearDown();
    }

    // What a second program on the file reads; it opens and closes the file.
    QString secondProgram(const QString &query) const
    {
        QProcess process;
        process.start(QStringLiteral(ZQ_SECOND_PROGRAM), {m_path, query});
        if (!process.waitForFinished(testsupport::kStuckAfterMs) || process.exitCode() != 0)
            return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir m_folder;
    QString m_path;
    std::unique_ptr<Database> m_db;
};

TEST_F(DatabaseLocksTest, AFileDialogOnTheDatabasesFolderLeavesTheLocksHeld)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "no widgets";
    const int held = testsupport::sqliteLocksHeld(m_path);
    const QString wal = m_path + QStringLiteral("-wal");
    const struct {
        FileRequest::Mode mode;
        QString answer;
        QString expected;
    } cases[] = {
        {FileRequest::Open, QStringLiteral("demo-wymiana.exv"), m_folder.filePath(QStringLiteral("demo-wymiana.exv"))},
        {FileRequest::Save, QStringLiteral("eksport.txt"), m_folder.filePath(QStringLiteral("eksport.txt"))},
        {FileRequest::Open, QString(), QString()},
    };
    for (const auto &c : cases) {
        DialogDriver driver(wal, c.answer);
        platform::ui::QtDialogs dialogs;
        const QString chosen = dialogs.file({c.mode, QStringLiteral("Wybierz plik"), m_folder.path(), QStringLiteral("Wszystkie pliki (*)")});
        EXPECT_TRUE(driver.sawEveryType()) << "the dialog did not list the folder in time";
        EXPECT_EQ(chosen, c.expected);
        EXPECT_EQ(testsupport::sqliteLocksHeld(m_path), held) << "after the dialog in mode " << c.mode;
    }
}

// A second program opening and closing the database leaves the first one's
// rows where every program sees them, the ones committed later too.
TEST_F(DatabaseLocksTest, ASecondProgramKeepsTheFirstOnesCommittedRows)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        DialogDriver driver(m_path + QStringLiteral("-wal"), QString());
        platform::ui::QtDialogs().file({FileRequest::Open, QStringLiteral("Wybierz plik"), m_folder.path(), {}});
    }
    EXPECT_EQ(secondProgram(QStringLiteral("SELECT COUNT(*) FROM ZZ_WIERSZE")), QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(m_path + QStringLiteral("-wal"))) << "the second program deleted the WAL in use";
    m_db->exec(QStringLiteral("INSERT INTO ZZ_WIERSZE VALUES (2)"));
    EXPECT_EQ(secondProgram(QStringLiteral("SELECT COUNT(*) FROM ZZ_WIERSZE")), QStringLiteral("2"));
    // Another program's commit reaches this one too.
    EXPECT_EQ(secondProgram(QStringLiteral("INSERT INTO ZZ_WIERSZE VALUES (3)")), QString());
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZZ_WIERSZE")).toInt(), 3);
}

// A file the user names may be the database itself: nothing opens it beside
// SQLite, so reading or writing it is refused and the locks stay.
TEST_F(DatabaseLocksTest, TheDatabasesFilesAreNeverOpenedAsUserFiles)
{
    const int held = testsupport::sqliteLocksHeld(m_path);
    for (const QString &name : {m_path, m_path + QStringLiteral("-wal"), m_path + QStringLiteral("-shm")}) {
        EXPECT_TRUE(platform::files::isDatabaseFile(name)) << name.toStdString();
        platform::files::LineReader reader(name);
        EXPECT_FALSE(reader.open());
        EXPECT_TRUE(reader.errorText().contains(QStringLiteral("to plik bazy danych"))) << reader.errorText().toStdString();
        QString error;
        EXPECT_FALSE(platform::files::saveFile(name, "x", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("to plik bazy danych"))) << error.toStdString();
        try {
            platform::files::ExchangeFile file(name, QStringLiteral("RODZAJ"), {});
            ADD_FAILURE() << "opened " << name.toStdString();
        } catch (const platform::files::ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("to plik bazy danych"))) << e.text().toStdString();
        }
        EXPECT_EQ(testsupport::sqliteLocksHeld(m_path), held) << name.toStdString();
    }
    // The same file under another name is the same file.
    const QString link = m_folder.filePath(QStringLiteral("inna-nazwa.sqlite"));
    ASSERT_TRUE(QFile::link(m_path, link));
    EXPECT_TRUE(platform::files::isDatabaseFile(link));
    EXPECT_FALSE(platform::files::isDatabaseFile(m_folder.filePath(QStringLiteral("demo-wymiana.exv"))));
    m_db.reset();
    EXPECT_FALSE(platform::files::isDatabaseFile(m_path)) << "a closed database is an ordinary file";
}
