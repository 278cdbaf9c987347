/*
 * Locates the font files of the faces that stand in for the layouts' families, registers them with
 * Qt and answers lookups from one cached result. A query goes through loaded(), which runs load()
 * under the lock when the cache is empty and otherwise reads what is there. Changing the folders
 * empties the cache, so the next query searches again.
 */
#include "ReportFonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <mutex>
#include <optional>

namespace platform::report {

namespace {

// Rows that share a family must share the file prefix too: load() looks for a family's files once,
// with the prefix of the first row naming it.
struct Face {
    const char *layoutFamily; // as the layouts name it
    const char *family;       // the face drawn in its place
    const char *filePrefix;   // its files: prefix-Regular.ttf, -Bold, -Italic, -BoldItalic
};

// The metric-compatible faces of fonts-liberation2 (install-deps.sh).
constexpr Face kFaces[] = {
    {"Arial", "Liberation Sans", "LiberationSans"},
    {"Helvetica", "Liberation Sans", "LiberationSans"},
    {"Courier", "Liberation Mono", "LiberationMono"},
    {"Courier New", "Liberation Mono", "LiberationMono"},
    {"Times New Roman", "Liberation Serif", "LiberationSerif"},
};
constexpr const char *kStyles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
// The package's folder first; the older package's next.
constexpr const char *kKnownFolders[] = {"truetype/liberation2", "truetype/liberation"};

QStringList &chosenFolders()
{
    static QStringList folders;
    return folders;
}

QStringList fontRoots()
{
    // Chosen folders replace the machine's folders instead of adding to them.
    if (!chosenFolders().isEmpty())
        return chosenFolders();
    QStringList roots;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots << data + QStringLiteral("/fonts");
    roots << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts");
    // The two fixed folders are often among the standard locations already; the first occurrence
    // stays, so the search order holds.
    roots.removeDuplicates();
    return roots;
}

// Tries the exact known paths under all roots before any recursive walk, so a file in a package
// folder of a later root wins over a stray copy in an earlier one.
QString findFile(const QString &fileName)
{
    const QStringList roots = fontRoots();
    for (const QString &root : roots)
        for (const char *folder : kKnownFolders) {
            const QString path = root + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + fileName;
            if (QFileInfo::exists(path))
                return path;
        }
    for (const QString &root : roots) {
        QDirIterator it(root, {fileName}, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        if (it.hasNext())
            return it.next();
    }
    return {};
}

struct Loaded {
    QHash<QString, QString> files;    // file name → path
    QHash<QString, QString> families; // layout family → family drawn
    QStringList missing;              // families not all of whose faces were found
};

// Not recursive: code run by load() must not call the public lookups, or it would wait for itself.
std::mutex &loadLock()
{
    static std::mutex lock;
    return lock;
}

// Empty means "not loaded yet", which differs from a load that found nothing: that result is kept
// and not retried until the folders are set again.
std::optional<Loaded> &state()
{
    static std::optional<Loaded> loaded;
    return loaded;
}

Loaded load()
{
    Loaded loaded;
    QHash<QString, bool> familyLoaded;
    for (const Face &face : kFaces) {
        const QString family = QLatin1String(face.family);
        if (!familyLoaded.contains(family)) {
            bool all = true;
            for (const char *style : kStyles) {
                const QString name = QStringLiteral("%1-%2.ttf").arg(QLatin1String(face.filePrefix), QLatin1String(style));
                const QString path = findFile(name);
                // addApplicationFont returns -1 for a file it cannot load, so an unreadable file
                // counts as missing. The loop goes on, and the family's other styles are still
                // registered.
                if (path.isEmpty() || QFontDatabase::addApplicationFont(path) < 0) {
                    all = false;
                    continue;
                }
                loaded.files.insert(name, path);
            }
            if (!all)
                loaded.missing << family;
            familyLoaded.insert(family, all);
        }
        // Mapped even when faces are missing. The key is in lower case because reportFamily()
        // looks it up that way: " ARIAL " becomes "arial" and gives "Liberation Sans".
        loaded.families.insert(QString::fromLatin1(face.layoutFamily).toLower(), family);
    }
    return loaded;
}

const Loaded &loaded()
{
    std::lock_guard guard(loadLock());
    if (!state())
        state() = load();
    return *state();
}

} // namespace

QString reportFamily(const QString &layoutFamily)
{
    return loaded().families.value(layoutFamily.trimmed().toLower(), layoutFamily);
}

QString reportFontFile(const QString &fileName)
{
    return loaded().files.value(fileName);
}

QStringList missingReportFamilies()
{
    return loaded().missing;
}

QString missingReportFontsMessage()
{
    const QStringList missing = missingReportFamilies();
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Nie można wykonać wydruku: brak czcionek %1, którymi program drukuje formularze (bez nich teksty "
                          "wychodzą poza swoje pola).|Proszę zainstalować pakiet %2 i uruchomić program ponownie.")
        .arg(missing.join(QStringLiteral(", ")), kReportFontPackage);
}

// List and cache change under one lock, so no load can run between the two. Faces already
// registered with Qt stay registered.
void setReportFontFolders(const QStringList &folders)
{
    std::lock_guard guard(loadLock());
    chosenFolders() = folders;
    state().reset();
}

} // namespace platform::report
