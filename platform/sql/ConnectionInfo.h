#pragma once

#include <QString>

#include <optional>

namespace platform::sql {

enum class Engine { SQLite, PostgreSQL };

// Where the database is: an SQLite file, or a server given as
// postgresql://user:password@host:port/database?host=/socket/folder
struct ConnectionInfo {
    Engine engine = Engine::SQLite;
    QString sqlitePath;
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;

    static std::optional<ConnectionInfo> parse(const QString &location, QString *error = nullptr);
    // The location without the password, fit for messages and logs.
    QString displayText() const;
    // The same server with another database.
    ConnectionInfo withDatabase(const QString &name) const;
    QString toUrl() const;
};

} // namespace platform::sql
