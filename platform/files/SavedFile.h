#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace platform::files {

// A file written for the user, whole or not at all: the bytes go to a
// temporary file beside the target, which takes the target's place only when
// every write and the final flush succeeded. QSaveFile::commit() alone (Qt
// 6.4) reports success when that flush fails on a full disk and puts an empty
// file in place of the old one. On any failure the old file stays as it was.
class SavedFile {
public:
    explicit SavedFile(const QString &path);
    ~SavedFile(); // an uncommitted file is discarded
    SavedFile(const SavedFile &) = delete;
    SavedFile &operator=(const SavedFile &) = delete;

    // False when the temporary file cannot be made; error() says why.
    bool open();
    // The device to write to (a QPdfWriter draws into it); open() first.
    QIODevice &device() { return m_file; }
    // False once any write failed; later writes do nothing.
    bool write(const QByteArray &bytes);
    // Drops what was written; the old file stays. With a reason (lower case,
    // no full stop), error() names the file and it.
    void cancel(const QString &reason = {});
    // Puts the written file in the target's place; false (and error() set)
    // when a write, the flush or the replacement failed, or after cancel().
    bool commit();

    const QString &path() const { return m_path; }
    // "Nie można zapisać pliku „…”: reason." once something failed.
    const QString &error() const { return m_error; }

private:
    bool fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

// The whole file in one step; the error sentence goes to *error.
bool saveFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace platform::files
