#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace testsupport {

// The POSIX locks this process holds on an SQLite database and its -shm, as
// the kernel lists them in /proc/locks ("1: POSIX ADVISORY READ pid maj:min:inode start end").
inline int sqliteLocksHeld(const QString &database)
{
    QStringList files;
    for (const char *suffix : {"", "-shm"}) {
        struct stat info {};
        if (::stat(QFile::encodeName(database + QLatin1String(suffix)).constData(), &info) == 0)
            files << QStringLiteral("%1:%2:%3")
                         .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                         .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                         .arg(info.st_ino);
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    int held = 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (fields.size() >= 6 && fields[1] == QLatin1String("POSIX") && fields[4] == pid && files.contains(fields[5]))
            ++held;
    }
    return held;
}

} // namespace testsupport
