/*
 * Resolves a program name to an executable in one folder, runs it while the calling thread waits,
 * and turns the outcome into a status with a message in Polish. The methods build on each other:
 * run asks locate, and locate asks folder. The folder is worked out anew on each call, so a change
 * made through setFolder takes effect with the next one.
 */
#include "OutsidePrograms.h"

#include "platform/settings/INIClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace platform::runtime {

namespace {
// Empty means that no override is set, so setFolder with an empty text brings the configured
// folder back.
QString &folderOverride()
{
    static QString folder;
    return folder;
}

const QString kSection = QStringLiteral("ProgramyZewnetrzne");
const QString kKey = QStringLiteral("Folder");
} // namespace

QString OutsidePrograms::folder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString configured = settings::Registry::fetch(kSection, kKey);
    // A setting of blanks only counts as not set and falls through to the default folder.
    if (!configured.trimmed().isEmpty())
        return configured.trimmed();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("programy"));
}

void OutsidePrograms::setFolder(const QString &folder) { folderOverride() = folder; }

// Leaves the override alone: while one is set, folder() goes on returning it and not the value
// stored here.
void OutsidePrograms::saveFolder(const QString &folder) { settings::Registry::update(kSection, kKey, folder.trimmed()); }

QString OutsidePrograms::locate(const QString &program)
{
    // For example, "../x/tool.exe" is reduced to "tool.exe", while a name ending in a slash
    // becomes empty and is not found.
    const QString name = QFileInfo(program.trimmed()).fileName(); // a name, never a path of its own
    if (name.isEmpty())
        return {};
    const QDir dir(folder());
    QStringList candidates{name};
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        candidates << name.left(name.size() - 4);
    for (const QString &candidate : candidates) {
        const QFileInfo file(dir.filePath(candidate));
        // Both tests are needed, since on Unix a directory can carry the executable permission
        // too.
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

OutsidePrograms::Result OutsidePrograms::run(const QString &program, const QStringList &arguments)
{
    Result result;
    // Filled in before the search so that a NotInstalled result still shows where the program was
    // expected. Once found, the real path replaces it, possibly without ".exe".
    result.path = QDir(folder()).filePath(QFileInfo(program.trimmed()).fileName());
    const QString path = locate(program);
    if (path.isEmpty()) {
        result.status = Status::NotInstalled;
        result.message = QStringLiteral("Program %1 nie jest zainstalowany (folder programów: %2).")
                             .arg(QFileInfo(program.trimmed()).fileName(), QDir::toNativeSeparators(folder()));
        return result;
    }
    result.path = path;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    // The program writes straight to this process's own output channels, so there is no captured
    // output to read while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        result.status = Status::FailedToStart;
        result.message = QStringLiteral("Nie udało się uruchomić programu %1: %2").arg(path, process.errorString());
        return result;
    }
    process.waitForFinished(-1);
    // Only an abnormal end counts as Crashed. A program that returns a non-zero code is still
    // Finished, so callers have to look at exitCode as well.
    if (process.exitStatus() != QProcess::NormalExit) {
        result.status = Status::Crashed;
        result.message = QStringLiteral("Program %1 zakończył się nieprawidłowo.").arg(path);
        return result;
    }
    result.status = Status::Finished;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace platform::runtime
