#pragma once

#include "platform/sql/Database.h"

#include <QString>

namespace testsupport {

// An SQLite database with room for `room` more pages while this connection
// lasts, where each row of `table` that `condition` picks needs more than
// that: writing such a row meets a full database ("database or disk is
// full"), as on a full disk, and SQLite then rolls back the whole transaction
// of a one-row INSERT. The other rows fit as before.
inline void fillDatabaseAt(platform::sql::Database &db, const QString &table, const QString &condition, int room = 64)
{
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    db.exec(QStringLiteral("CREATE INDEX ZZ_PELNA_BAZA ON %1 (ZEROBLOB(CASE WHEN %2 THEN %3 ELSE 0 END))")
                .arg(table, condition)
                .arg((room + freePages + 16) * pageSize));
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    db.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + room));
}

// Room again after fillDatabaseAt: the row that needed too much needs none,
// and the database may grow as before.
inline void makeRoomAgain(platform::sql::Database &db)
{
    db.exec(QStringLiteral("DROP INDEX ZZ_PELNA_BAZA"));
    db.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
}

// SQLite's work files of this connection (a sort, the rows of a subquery) go
// to disk in `folder` once they outgrow a few pages of memory, while this
// lasts; the connection keeps them in memory again afterwards.
class WorkFilesIn {
public:
    WorkFilesIn(platform::sql::Database &db, const QString &folder)
        : m_db(db), m_store(db.scalar(QStringLiteral("PRAGMA temp_store")).toInt()),
          m_cache(db.scalar(QStringLiteral("PRAGMA cache_size")).toInt())
    {
        db.exec(QStringLiteral("PRAGMA temp_store = FILE"));
        db.exec(QStringLiteral("PRAGMA cache_size = 5"));
        // The folder is the process's: SQLite keeps it in one global setting.
        db.exec(QStringLiteral("PRAGMA temp_store_directory = %1").arg(platform::sql::sqlLiteral(folder)));
    }
    ~WorkFilesIn()
    {
        try {
            m_db.exec(QStringLiteral("PRAGMA temp_store_directory = ''"));
            m_db.exec(QStringLiteral("PRAGMA temp_store = %1").arg(m_store));
            m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cache));
        } catch (const platform::sql::SqlError &) {
            // The next test has a connection of its own.
        }
    }
    WorkFilesIn(const WorkFilesIn &) = delete;
    WorkFilesIn &operator=(const WorkFilesIn &) = delete;

private:
    platform::sql::Database &m_db;
    int m_store;
    int m_cache;
};

} // namespace testsupport
