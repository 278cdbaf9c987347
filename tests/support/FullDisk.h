#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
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
        m_mounted = reach == Reach::Folder
            && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk()
    {
        empty();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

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
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_saved{};
    void (*m_previous)(int) = SIG_DFL;
};

} // namespace testsupport
