/*
 * Stores and reads texts by section and key through QSettings, for a named INI file and for the
 * user's native settings. Both classes build their keys with keyOf, so names are treated alike in
 * each. An INIClass needs init first: before that, and again after kill, reads return the default
 * and writes are dropped. The window methods sit on top of fetch and update and keep a window's
 * geometry as separate keys in the section named after the procedure.
 */
#include "INIClass.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace platform::settings {

namespace {
// Section "A/B" with key "C" becomes "A_B/C", so the sections "A/B" and "A_B" share their entries.
QString keyOf(const QString &section, const QString &key)
{
    // QSettings reads "/" as a group separator; section and key names never nest here.
    QString s = section, k = key;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    k.replace(QLatin1Char('/'), QLatin1Char('_'));
    return s + QLatin1Char('/') + k;
}
} // namespace

INIClass::INIClass() = default;
INIClass::~INIClass() = default;

// Only remembers the name; the file is opened by the next access. Destroying the previous
// QSettings writes its pending changes to the old file.
void INIClass::init(const QString &fileName, int, int)
{
    m_settings.reset();
    m_fileName = fileName;
}

void INIClass::kill()
{
    // Tests the member and not settings(), which would open a file that was never used just to
    // close it.
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
    m_fileName.clear();
}

// Returns null while no file name is set, which is why the callers test the result before using
// it.
QSettings *INIClass::settings() const
{
    if (!m_settings && !m_fileName.isEmpty())
        m_settings = std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
    return m_settings.get();
}

QString INIClass::fetch(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (!settings())
        return defaultValue;
    return settings()->value(keyOf(section, key), defaultValue).toString();
}

bool INIClass::contains(const QString &section, const QString &key) const
{
    return settings() && settings()->contains(keyOf(section, key));
}

void INIClass::update(const QString &section, const QString &key, const QString &value)
{
    if (settings())
        settings()->setValue(keyOf(section, key), value);
}

void INIClass::remove(const QString &section, const QString &key)
{
    if (settings())
        settings()->remove(keyOf(section, key));
}

void INIClass::deleteSection(const QString &section)
{
    // Removing a group name removes the keys below it. The slash is replaced just as in keyOf,
    // otherwise the name would not match what update stored. With an empty name QSettings clears
    // the whole file.
    if (settings())
        settings()->remove(QString(section).replace(QLatin1Char('/'), QLatin1Char('_')));
}

void INIClass::sync()
{
    if (settings())
        settings()->sync();
}

void INIClass::fetchWindow(const QString &procedure, QWidget *window) const
{
    // A stored "Width" is the sign that this window was saved before; without it the window keeps
    // the geometry it has.
    if (!settings() || !window || !contains(procedure, QStringLiteral("Width")))
        return;
    const int x = fetch(procedure, QStringLiteral("XPos")).toInt();
    const int y = fetch(procedure, QStringLiteral("YPos")).toInt();
    const int width = fetch(procedure, QStringLiteral("Width")).toInt();
    const int height = fetch(procedure, QStringLiteral("Height")).toInt();
    if (width <= 0 || height <= 0)
        return;
    QRect rect(x, y, width, height);
    // A position saved on a screen that is gone would hide the window.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // This area spans the whole virtual desktop, and a partial overlap is enough to keep the
        // position. With a desktop from 0 to 1919, a window saved at x = 2000 does not overlap and
        // moves to the top left corner.
        const QRect available = screen->availableVirtualGeometry();
        if (!available.intersects(rect))
            rect.moveTopLeft(available.topLeft());
    }
    window->resize(rect.size());
    window->move(rect.topLeft());
    // Comes after resize and move, so the window has its saved normal geometry to return to. The
    // OR keeps the other state flags.
    if (fetch(procedure, QStringLiteral("Maximize")) == QLatin1String("1"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void INIClass::updateWindow(const QString &procedure, const QWidget *window)
{
    if (!settings() || !window)
        return;
    const bool maximized = window->isMaximized();
    // For a maximized window the geometry to restore later is saved; geometry() would store the
    // maximized size as the normal one.
    const QRect rect = maximized ? window->normalGeometry() : window->geometry();
    update(procedure, QStringLiteral("XPos"), QString::number(rect.x()));
    update(procedure, QStringLiteral("YPos"), QString::number(rect.y()));
    update(procedure, QStringLiteral("Width"), QString::number(rect.width()));
    update(procedure, QStringLiteral("Height"), QString::number(rect.height()));
    update(procedure, QStringLiteral("Maximize"), maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {
// QSettings cannot be copied; returning the temporary directly works because C++17 constructs it
// in the caller's place.
QSettings registrySettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZQ-Telvo"), QStringLiteral("ZQ-Telvo"));
}
} // namespace

QString Registry::fetch(const QString &section, const QString &key, const QString &defaultValue)
{
    return registrySettings().value(keyOf(section, key), defaultValue).toString();
}

void Registry::update(const QString &section, const QString &key, const QString &value)
{
    // The object lives only for this call, and its destructor writes the change out.
    QSettings settings = registrySettings();
    settings.setValue(keyOf(section, key), value);
}

void Registry::remove(const QString &section, const QString &key)
{
    QSettings settings = registrySettings();
    settings.remove(keyOf(section, key));
}

} // namespace platform::settings
