/*
 * Tells whether a path leads to a database the program is working on, and whether a database file
 * has several hard links. Holders add and remove their path in one list guarded by a mutex;
 * isDatabaseFile() walks that list and compares the identity of files instead of their names.
 * databaseFileFault() turns that answer into a phrase for a message, while linkedDatabaseFault()
 * looks at the link count alone and does not consult the list.
 */
#include "DatabaseFiles.h"

#include "platform/text/PolishPlural.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <sys/stat.h>

namespace platform::files {

namespace {

QMutex g_mutex;
QStringList g_held; // one entry per holder

bool sameFile(const struct stat &a, const QString &path)
{
    struct stat b {};
    // A side file that does not exist makes stat() fail and so matches nothing.
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void holdDatabaseFile(const QString &path)
{
    const QMutexLocker lock(&g_mutex);
    g_held << path;
}

void releaseDatabaseFile(const QString &path)
{
    const QMutexLocker lock(&g_mutex);
    // Drops a single entry, so a path held twice stays on the list until its second release. The
    // text must equal the registered one: paths are compared here as strings, not as files.
    g_held.removeOne(path);
}

bool isDatabaseFile(const QString &path)
{
    struct stat candidate {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &candidate) != 0 || !S_ISREG(candidate.st_mode))
        return false;
    const QMutexLocker lock(&g_mutex);
    for (const QString &held : std::as_const(g_held))
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (sameFile(candidate, held + QLatin1String(suffix)))
                return true;
    return false;
}

QString databaseFileFault(const QString &path)
{
    if (!isDatabaseFile(path))
        return {};
    return QStringLiteral("to plik bazy danych, na której pracuje program");
}

QString linkedDatabaseFault(const QString &path)
{
    struct stat file {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink < 2)
        return {};
    return QStringLiteral("Plik bazy danych %1 ma %2 %3 (twarde dowiązania): SQLite prowadzi dziennik bazy (pliki -wal i -shm) "
                          "obok nazwy, pod którą ją otwarto, więc program, który otworzy ten sam plik pod inną nazwą, prowadziłby "
                          "własny dziennik bez wspólnej blokady zapisu i dwa programy mogłyby uszkodzić bazę danych. Zostaw plikowi "
                          "jedną nazwę (usuń pozostałe albo zastąp je dowiązaniami symbolicznymi) albo podaj jego kopię.")
        .arg(QDir::toNativeSeparators(path))
        .arg(file.st_nlink)
        .arg(text::pluralForm(qint64(file.st_nlink), QStringLiteral("nazwę"), QStringLiteral("nazwy"), QStringLiteral("nazw")));
}

} // namespace platform::files
