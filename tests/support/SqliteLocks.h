#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The POSIX locks this process holds on an SQLite database and its -shm, as
// the kernel tells another process that asks for each lock in turn (F_GETLK
// from a child: this process may not open and close the files itself, which
// would drop those very locks, and /proc/locks is written page by page while
// other processes change their locks). -1 when the child cannot ask.
inline int sqliteLocksHeld(const QString &database)
{
    QList<QByteArray> files;
    for (const char *suffix : {"", "-shm"})
        if (QFile::exists(database + QLatin1String(suffix)))
            files << QFile::encodeName(database + QLatin1String(suffix));
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t owner = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in the child of a process with threads.
        int held = 0;
        for (const QByteArray &file : std::as_const(files)) {
            const int fd = ::open(file.constData(), O_RDWR);
            if (fd < 0) {
                held = -1;
                break;
            }
            // The kernel answers with the first lock in the way; the next question starts where it ends.
            for (off_t start = 0;;) {
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = start;
                if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
                    break;
                if (lock.l_pid == owner)
                    ++held;
                if (lock.l_len == 0)
                    break;
                start = lock.l_start + lock.l_len;
            }
            ::close(fd);
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &held, sizeof held);
        ::_exit(0);
    }
    ::close(channel[1]);
    int held = -1;
    if (child < 0 || ::read(channel[0], &held, sizeof held) != ssize_t(sizeof held))
        held = -1;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return held;
}

} // namespace testsupport
