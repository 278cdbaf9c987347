#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace platform::sql {

class Database;

struct PgColumn {
    QString name;
    unsigned type = 0; // the server's type id
};

// What Qt's driver cannot do on a PostgreSQL connection of this thread, done
// through the connection itself: describe a statement's result columns without
// running it, and run a command whose failure is answered rather than thrown.
// Invalid on SQLite.
class PgConnection {
public:
    explicit PgConnection(Database &db);
    bool isValid() const { return m_connection != nullptr; }
    // Inside an open transaction that is still usable.
    bool inTransaction() const;
    // Inside a transaction that an error spoiled: it can only be rolled back.
    bool inFailedTransaction() const;
    // Idle or inside a usable transaction.
    bool isUsable() const;
    // The columns of a statement with "$n" parameters as the server plans it;
    // nullopt when it does not prepare (which spoils an open transaction:
    // describe under a savepoint).
    std::optional<QList<PgColumn>> describe(const QString &sql);
    // False when the command failed.
    bool command(const QString &sql);
    // Runs one statement through the extended protocol, which refuses a text
    // of several (a simple query runs them all). Throws EngineError.
    void execOne(const QString &sql);

private:
    void *m_connection = nullptr;
};

} // namespace platform::sql
