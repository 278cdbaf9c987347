#pragma once

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A folder on a file system with no room left. Where mounting is allowed, a
// small tmpfs filled to the last byte (writes fail with "No space left on
// device"); elsewhere the process may not grow any file while full() is on
// (RLIMIT_FSIZE: writes fail with "File too large"). Either way a write that
// Qt buffers fails only at the final flush, unless the file outgrows the room
// left (fillLeaving).
class FullDisk {
public:
    // EveryFile: always the second kind, which also stops the temporary files
    // SQLite keeps wherever it keeps them.
    enum class Reach { Folder, EveryFile };

    explicit FullDisk(Reach reach = Reach::Folder)
    {
        m_mounted = reach == Reach::Folder && mount("size=64k");
    }
    // Only a small tmpfs mounted with these options ("size=…,uid=…"); mounted() tells whether it is.
    explicit FullDisk(const QByteArray &mountOptions) { m_mounted = mount(mountOptions); }
    ~FullDisk()
    {
        empty();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // Files put before the disk is full.
    void put(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray contents(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // No room from here on, until empty().
    void fill() { fillLeaving(0); }
    // Room for about `room` bytes more (whole pages of the small file system),
    // so that a larger file meets the full disk part way through a write.
    void fillLeaving(qint64 room)
    {
        if (m_mounted) {
            const int fd = ::open(QFile::encodeName(path(QStringLiteral(".filler"))).constData(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            const QByteArray chunk(512, 'x');
            while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
            }
            if (room > 0) {
                const off_t size = ::lseek(fd, 0, SEEK_END);
                ASSERT_GE(size, room);
                ASSERT_EQ(::ftruncate(fd, size - room), 0);
            }
            ::close(fd);
        } else {
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
            m_previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit none = m_saved;
            none.rlim_cur = rlim_t(room);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
            m_limited = true;
        }
    }
    // The reason the program gives for this full disk.
    QString reason() const
    {
        return m_mounted ? QStringLiteral("brak wolnego miejsca na urządzeniu") : QStringLiteral("plik przekroczył dozwolony rozmiar");
    }
    void empty()
    {
        if (m_limited) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_previous);
            m_limited = false;
        }
        QFile::remove(path(QStringLiteral(".filler")));
    }
    // The files of the folder apart from the filler.
    QStringList written() const
    {
        QStringList names = files();
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    bool mount(const QByteArray &options)
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_saved{};
    void (*m_previous)(int) = SIG_DFL;
};

// PostgreSQL: a tablespace on a small tmpfs of its own, `megabytes` in
// size (the server on this machine, the test allowed to mount, its
// connection a superuser's); reason() says why it could not be made. moveTables()
// puts the tables and indexes of the test's database in it, so that
// disk().fillLeaving() leaves the server only so much room for them:
// extending a table fails with "could not extend file …: No space left on
// device". At the end everything goes back and the tablespace is dropped.
class FullTablespace {
public:
    FullTablespace(platform::sql::Database &db, qint64 megabytes) : m_db(db)
    {
        try {
            // The server's own user owns its data directory, and must own the tablespace's.
            struct stat data {};
            const QString dataDirectory = db.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
            if (::stat(QFile::encodeName(dataDirectory).constData(), &data) != 0) {
                m_reason = QStringLiteral("the server's data directory is not on this machine");
                return;
            }
            m_disk = std::make_unique<FullDisk>(QByteArrayLiteral("size=") + QByteArray::number(megabytes) + QByteArrayLiteral("m,mode=0700,uid=")
                                                + QByteArray::number(data.st_uid) + QByteArrayLiteral(",gid=") + QByteArray::number(data.st_gid));
            if (!m_disk->mounted()) {
                m_reason = QStringLiteral("mounting a tmpfs is not allowed here");
                return;
            }
            m_name = QStringLiteral("zq_pelny_%1").arg(QCoreApplication::applicationPid());
            db.exec(QStringLiteral("CREATE TABLESPACE %1 LOCATION %2").arg(m_name, platform::sql::sqlLiteral(m_disk->folder())));
            m_created = true;
        } catch (const platform::sql::SqlError &e) {
            m_reason = QStringLiteral("the server made no tablespace: ") + e.text();
        }
    }
    ~FullTablespace()
    {
        if (m_disk)
            m_disk->empty();
        if (!m_created)
            return;
        try {
            if (m_moved) {
                m_db.exec(QStringLiteral("ALTER TABLE ALL IN TABLESPACE %1 SET TABLESPACE pg_default").arg(m_name));
                m_db.exec(QStringLiteral("ALTER INDEX ALL IN TABLESPACE %1 SET TABLESPACE pg_default").arg(m_name));
            }
            m_db.exec(QStringLiteral("DROP TABLESPACE %1").arg(m_name));
        } catch (const platform::sql::SqlError &e) {
            ADD_FAILURE() << "tablespace " << m_name.toStdString() << " left behind: " << e.text().toStdString();
        }
    }
    FullTablespace(const FullTablespace &) = delete;
    FullTablespace &operator=(const FullTablespace &) = delete;

    // Empty when the tablespace is there.
    const QString &reason() const { return m_reason; }
    const QString &name() const { return m_name; }
    FullDisk &disk() { return *m_disk; }
    void moveTables()
    {
        m_moved = true;
        m_db.exec(QStringLiteral("ALTER TABLE ALL IN TABLESPACE pg_default SET TABLESPACE %1").arg(m_name));
        m_db.exec(QStringLiteral("ALTER INDEX ALL IN TABLESPACE pg_default SET TABLESPACE %1").arg(m_name));
    }

private:
    platform::sql::Database &m_db;
    std::unique_ptr<FullDisk> m_disk;
    QString m_name;
    QString m_reason;
    bool m_created = false;
    bool m_moved = false;
};

// A statement that writes (event: INSERT, UPDATE or DELETE) a row of `table`
// for which `condition` (on NEW or OLD) holds meets a disk without room, and
// fails as a full disk makes it fail; the statement alone is taken back and
// the room is there again for what follows. On SQLite a trigger writes more
// than the database may still grow by (its page limit: "database or disk is
// full"); on PostgreSQL it sorts more than the small tmpfs of a FullTablespace
// holds for temporary files ("could not write to file …: No space left on
// device"). reason() says why it could not be made.
class NoRoomWhen {
public:
    NoRoomWhen(platform::sql::Database &db, const QString &event, const QString &table, const QString &condition) : m_db(db)
    {
        if (db.isSqlite()) {
            const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
            const qint64 room = 4000; // pages, for the other writes of a run
            db.exec(QStringLiteral("CREATE TABLE ZZ_PELNO (B BLOB)"));
            db.exec(QStringLiteral("CREATE TRIGGER ZZ_PELNO AFTER %1 ON %2 WHEN %3 BEGIN INSERT INTO ZZ_PELNO VALUES (ZEROBLOB(%4)); END")
                        .arg(event, table, condition)
                        .arg((room + db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong() + 16) * pageSize));
            db.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + room + 16));
            return;
        }
        constexpr qint64 kMegabytes = 8;
        m_space = std::make_unique<FullTablespace>(db, kMegabytes);
        if (!m_space->reason().isEmpty())
            return;
        // One megabyte per row to sort, and a sort that has no memory keeps each in the temporary file.
        db.exec(QStringLiteral("CREATE FUNCTION ZZ_PELNO() RETURNS TRIGGER LANGUAGE plpgsql SET temp_tablespaces = '%1' SET work_mem = '64kB' AS $$\n"
                               "BEGIN\nIF %2 THEN\nPERFORM MAX(T) FROM (SELECT REPEAT('x', 1048576) || G AS T FROM GENERATE_SERIES(1, %3) G "
                               "ORDER BY 1 OFFSET 0) S;\nEND IF;\nRETURN NULL;\nEND $$")
                    .arg(m_space->name(), condition)
                    .arg(2 * kMegabytes));
        db.exec(QStringLiteral("CREATE TRIGGER ZZ_PELNO AFTER %1 ON %2 FOR EACH ROW EXECUTE FUNCTION ZZ_PELNO()").arg(event, table));
        m_table = table;
    }
    ~NoRoomWhen() { makeRoomAgain(); }
    NoRoomWhen(const NoRoomWhen &) = delete;
    NoRoomWhen &operator=(const NoRoomWhen &) = delete;

    QString reason() const { return m_space ? m_space->reason() : QString(); }
    // The writes fit again.
    void makeRoomAgain()
    {
        if (m_done || !reason().isEmpty())
            return;
        m_done = true;
        try {
            if (m_db.isSqlite()) {
                m_db.exec(QStringLiteral("DROP TRIGGER ZZ_PELNO"));
                m_db.exec(QStringLiteral("DROP TABLE ZZ_PELNO"));
                m_db.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            } else {
                m_db.exec(QStringLiteral("DROP TRIGGER ZZ_PELNO ON %1").arg(m_table));
                m_db.exec(QStringLiteral("DROP FUNCTION ZZ_PELNO()"));
            }
        } catch (const platform::sql::SqlError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }

private:
    platform::sql::Database &m_db;
    std::unique_ptr<FullTablespace> m_space;
    QString m_table;
    bool m_done = false;
};

// As NoRoomWhen, for what else an engine runs short of: such a write is
// refused as the engine refuses it. On SQLite a lack of memory, an I/O error
// or a damaged file, with SQLite's own code and words (the program keeps no
// count of SQLite's memory, which a heap limit would need); on PostgreSQL a
// temporary file over temp_file_limit met for real (the connection a
// superuser's), and the server's memory, its connections, its resources, an
// I/O error or damaged data in the server's own code and words. The statement
// alone is refused; the writes go through again at the end.
class ShortageWhen {
public:
    using Kind = platform::sql::Shortage::Kind;

    ShortageWhen(platform::sql::Database &db, const QString &event, const QString &table, const QString &condition, Kind kind)
        : m_db(db), m_table(table)
    {
        if (db.isSqlite()) {
            EXPECT_TRUE(kind == Kind::Memory || kind == Kind::InputOutput || kind == Kind::Damaged) << "a full disk is NoRoomWhen's";
            EXPECT_EQ(sqlite3_create_function_v2(static_cast<sqlite3 *>(db.sqliteHandle()), "ZZ_BRAK", 1, SQLITE_UTF8, nullptr,
                                                 &ShortageWhen::refuse, nullptr, nullptr, nullptr),
                      SQLITE_OK);
            db.exec(QStringLiteral("CREATE TRIGGER ZZ_BRAK AFTER %1 ON %2 WHEN %3 BEGIN SELECT ZZ_BRAK(%4); END")
                        .arg(event, table, condition)
                        .arg(kind == Kind::Memory ? SQLITE_NOMEM : kind == Kind::Damaged ? SQLITE_CORRUPT : SQLITE_IOERR_READ));
            return;
        }
        QString body;
        QString settings;
        switch (kind) {
        case Kind::Limit:
            settings = QStringLiteral("SET temp_file_limit = '64kB' SET work_mem = '64kB'");
            body = QStringLiteral("PERFORM MAX(T) FROM (SELECT REPEAT('x', 1000) || G AS T FROM GENERATE_SERIES(1, 1000) G ORDER BY 1 OFFSET 0) S;");
            break;
        case Kind::Memory:
            body = raise("53200", "out of memory");
            break;
        case Kind::Connections:
            body = raise("53300", "sorry, too many clients already");
            break;
        case Kind::Resources:
            body = raise("53000", "insufficient resources");
            break;
        case Kind::InputOutput:
            body = raise("58030", "could not read block 0 in file \"base/1/1\": Input/output error");
            break;
        case Kind::Damaged:
            body = raise("XX001", "invalid page in block 0 of relation base/1/1");
            break;
        default:
            m_ended = true;
            ADD_FAILURE() << "a full disk is NoRoomWhen's";
            return;
        }
        db.exec(QStringLiteral("CREATE FUNCTION ZZ_BRAK() RETURNS TRIGGER LANGUAGE plpgsql %1 AS $$\nBEGIN\nIF %2 THEN\n%3\nEND IF;\n"
                               "RETURN NULL;\nEND $$")
                    .arg(settings, condition, body));
        db.exec(QStringLiteral("CREATE TRIGGER ZZ_BRAK AFTER %1 ON %2 FOR EACH ROW EXECUTE FUNCTION ZZ_BRAK()").arg(event, table));
    }
    ~ShortageWhen() { end(); }
    ShortageWhen(const ShortageWhen &) = delete;
    ShortageWhen &operator=(const ShortageWhen &) = delete;

    void end()
    {
        if (std::exchange(m_ended, true))
            return;
        try {
            if (m_db.isSqlite()) {
                m_db.exec(QStringLiteral("DROP TRIGGER ZZ_BRAK"));
            } else {
                m_db.exec(QStringLiteral("DROP TRIGGER ZZ_BRAK ON %1").arg(m_table));
                m_db.exec(QStringLiteral("DROP FUNCTION ZZ_BRAK()"));
            }
        } catch (const platform::sql::SqlError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }

private:
    static void refuse(sqlite3_context *context, int, sqlite3_value **arguments)
    {
        const int code = sqlite3_value_int(arguments[0]);
        if (code == SQLITE_NOMEM) {
            sqlite3_result_error_nomem(context);
            return;
        }
        sqlite3_result_error(context, code == SQLITE_CORRUPT ? "database disk image is malformed" : "disk I/O error", -1);
        sqlite3_result_error_code(context, code);
    }
    static QString raise(const char *state, const char *message)
    {
        return QStringLiteral("RAISE EXCEPTION USING ERRCODE = '%1', MESSAGE = '%2';").arg(QLatin1String(state), QString::fromUtf8(message));
    }

    platform::sql::Database &m_db;
    QString m_table;
    bool m_ended = false;
};

// SQLite: the first page of the table overwritten in the open database's
// file, through SQLite's own descriptor (closing another one would end the
// process's locks of the file), and the pages SQLite keeps in memory dropped:
// the next statement on the table meets the damage as a failing disk, or two
// programs writing through two names of the file, would leave it.
inline void damageTableInFile(platform::sql::Database &db, const QString &table)
{
    auto *handle = static_cast<sqlite3 *>(db.sqliteHandle());
    const qint64 page = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table}).toLongLong();
    const int size = db.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    sqlite3_file *file = nullptr;
    ASSERT_GT(page, 1);
    ASSERT_EQ(sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file), SQLITE_OK);
    const QByteArray garbage(size, '\xa5');
    ASSERT_EQ(file->pMethods->xWrite(file, garbage.constData(), size, (page - 1) * size), SQLITE_OK);
    sqlite3_db_release_memory(handle);
}

// What ShortageWhen makes the engine run short of, and how the program tells
// it: what ran short, and when the work may be done again.
struct ShortageTold {
    ShortageWhen::Kind kind;
    QString what;
    QString remedy;
};

// A damaged database is told naming the program's database (Database::current()).
inline QList<ShortageTold> shortagesTold(bool postgres)
{
    using Kind = ShortageWhen::Kind;
    const QString inputOutput = QStringLiteral("zapis lub odczyt pliku bazy danych nie powiódł się (błąd wejścia-wyjścia)");
    const QString disk = QStringLiteral("po usunięciu przyczyny błędu dysku");
    const platform::sql::Database *current = platform::sql::Database::current();
    const QString database = current ? current->info().displayText() : QString();
    const QString mend = QStringLiteral("po naprawie bazy danych albo odtworzeniu jej z kopii zapasowej");
    if (!postgres)
        return {{Kind::Memory, QStringLiteral("zabrakło pamięci operacyjnej na pracę bazy danych"), QStringLiteral("po zwolnieniu pamięci komputera")},
                {Kind::InputOutput, inputOutput, disk},
                {Kind::Damaged, QStringLiteral("plik bazy danych %1 jest uszkodzony").arg(database), mend}};
    return {
        {Kind::Memory, QStringLiteral("serwerowi bazy danych zabrakło pamięci"), QStringLiteral("po zwolnieniu pamięci serwera")},
        {Kind::Connections, QStringLiteral("serwer bazy danych nie przyjmuje więcej połączeń"), QStringLiteral("po zwolnieniu połączeń z serwerem")},
        {Kind::Resources, QStringLiteral("serwerowi bazy danych zabrakło zasobów"), QStringLiteral("po zwolnieniu zasobów serwera")},
        {Kind::Limit, QStringLiteral("przekroczono ograniczenie ustawione przez administratora serwera bazy danych (temp_file_limit)"),
         QStringLiteral("po podniesieniu tego ograniczenia przez administratora")},
        {Kind::InputOutput, inputOutput, disk},
        {Kind::Damaged, QStringLiteral("serwer znalazł uszkodzone dane w bazie danych %1").arg(database), mend},
    };
}

} // namespace testsupport
