#include "ReportFonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <mutex>

namespace platform::report {

namespace {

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

QStringList fontRoots()
{
    QStringList roots;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots << data + QStringLiteral("/fonts");
    roots << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts");
    roots.removeDuplicates();
    return roots;
}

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
};

const Loaded &loaded()
{
    static Loaded state;
    static std::once_flag once;
    std::call_once(once, [] {
        QHash<QString, bool> familyLoaded;
        for (const Face &face : kFaces) {
            const QString family = QLatin1String(face.family);
            if (!familyLoaded.contains(family)) {
                bool all = true;
                for (const char *style : kStyles) {
                    const QString name = QStringLiteral("%1-%2.ttf").arg(QLatin1String(face.filePrefix), QLatin1String(style));
                    const QString path = findFile(name);
                    if (path.isEmpty() || QFontDatabase::addApplicationFont(path) < 0) {
                        all = false;
                        continue;
                    }
                    state.files.insert(name, path);
                }
                if (!all)
                    qWarning("Report fonts: some faces of %s were not found; install fonts-liberation2.", face.family);
                familyLoaded.insert(family, all);
            }
            state.families.insert(QString::fromLatin1(face.layoutFamily).toLower(), family);
        }
    });
    return state;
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

} // namespace platform::report
