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

} // namespace testsupport
