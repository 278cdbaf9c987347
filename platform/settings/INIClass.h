#pragma once

#include <QString>

#include <memory>

class QSettings;
class QWidget;

namespace platform::settings {

// The settings manager: one INI file of sections and keys. Windows keep their
// positions under their procedure name; lists keep their sort orders.
class INIClass {
public:
    INIClass();
    virtual ~INIClass();
    INIClass(const INIClass &) = delete;
    INIClass &operator=(const INIClass &) = delete;

    // The two further numbers of the runtime's call are kept for its callers; they change nothing here.
    void init(const QString &fileName, int mode = 0, int reserved = 0);
    void kill();
    bool isInitialised() const { return !m_fileName.isEmpty(); }
    QString fileName() const { return m_fileName; }

    QString fetch(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool contains(const QString &section, const QString &key) const;
    void update(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    void deleteSection(const QString &section);
    void sync();

    // Window position and size under the procedure's name.
    void fetchWindow(const QString &procedure, QWidget *window) const;
    void updateWindow(const QString &procedure, const QWidget *window);

private:
    // Opened on first use: the library frame sets the file up before the application exists.
    QSettings *settings() const;

    QString m_fileName;
    mutable std::unique_ptr<QSettings> m_settings;
};

// The registry of the product: native settings under the product's name.
class Registry {
public:
    static QString fetch(const QString &section, const QString &key, const QString &defaultValue = {});
    static void update(const QString &section, const QString &key, const QString &value);
    static void remove(const QString &section, const QString &key);
};

} // namespace platform::settings
