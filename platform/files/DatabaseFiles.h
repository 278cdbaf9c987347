#pragma once

#include <QString>

// While the program works on an SQLite database, the file and its -wal, -shm
// and -journal are opened by SQLite alone. SQLite's locks are POSIX locks:
// closing any other descriptor of the file ends them for the whole process,
// and another program on the file then takes it for unused, checkpoints and
// deletes the live WAL. Readers and writers of files the user names ask here
// before they open anything; the check compares device and inode by stat(),
// which opens nothing.
namespace platform::files {

// Counted: every holder of the database registers and releases it once.
void holdDatabaseFile(const QString &path);
void releaseDatabaseFile(const QString &path);

bool isDatabaseFile(const QString &path);
// Why the path may not be opened, in Polish, to follow "Nie można … pliku
// „…”: " ("to plik bazy danych, …"), when it is one of those files under any
// name; empty otherwise.
QString databaseFileFault(const QString &path);

// Why SQLite may not open the file as the program's database, as a whole
// Polish sentence naming it: a file with more than one hard link, since SQLite
// keeps its log (-wal, -shm) beside the name it was given, and a program
// reaching the file by another name would keep a log and a write lock of its
// own. A symbolic link is no second name: SQLite resolves it. Empty otherwise,
// also for a file that does not exist yet. Asks stat() only.
QString linkedDatabaseFault(const QString &path);

} // namespace platform::files
