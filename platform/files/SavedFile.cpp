/*
 * Writes a file through QSaveFile and turns its failures into one Polish sentence. The calls run
 * open(), write() as often as needed, then commit(). The failing steps go through fail(), which
 * cancels the device and sets m_failed; from then on write() refuses and commit() discards the
 * temporary file.
 */
#include "SavedFile.h"

#include "DatabaseFiles.h"
#include "SystemReason.h"

#include <QDir>
#include <QFileInfo>

namespace platform::files {

SavedFile::SavedFile(const QString &path) : m_path(path), m_file(path) {}

SavedFile::~SavedFile()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool SavedFile::fail(const QString &reason)
{
    if (m_file.isOpen())
        m_file.cancelWriting();
    m_failed = true;
    // The first failure wins: a later one, often just its consequence, leaves the sentence
    // unchanged.
    if (m_error.isEmpty()) {
        QString why = reason.trimmed();
        // The sentence brings its own full stop, so "Disk full." goes in as "Disk full".
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        m_error = QStringLiteral("Nie można zapisać pliku „%1”: %2.")
                      .arg(QDir::toNativeSeparators(m_path), why.isEmpty() ? QStringLiteral("nieznany błąd zapisu") : why);
    }
    return false;
}

bool SavedFile::open()
{
    // These checks precede the opening, so a refused path creates no temporary file.
    if (m_path.trimmed().isEmpty())
        return fail(QStringLiteral("nie podano nazwy pliku"));
    if (QFileInfo(m_path).isDir())
        return fail(QStringLiteral("to jest folder"));
    if (const QString fault = databaseFileFault(m_path); !fault.isEmpty())
        return fail(fault);
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(deviceFailureReason(m_file));
    return true;
}

bool SavedFile::write(const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (m_file.write(bytes) != bytes.size())
        return fail(deviceFailureReason(m_file));
    return true;
}

void SavedFile::cancel(const QString &reason)
{
    if (!reason.isEmpty())
        fail(reason);
    if (m_file.isOpen())
        m_file.cancelWriting();
    m_failed = true;
}

bool SavedFile::commit()
{
    if (!m_file.isOpen()) {
        if (!m_failed)
            fail(QStringLiteral("plik nie został otwarty"));
        return false;
    }
    if (m_failed) {
        m_file.cancelWriting();
        m_file.commit(); // removes the temporary file
        return false;
    }
    // The buffered rest reaches the disk here, where a full disk shows; commit()
    // would report success whatever this flush answered.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        // fail() has to come before commit(): its cancelWriting() makes the commit() below discard
        // the temporary file instead of replacing the target.
        fail(deviceFailureReason(m_file));
        m_file.commit();
        return false;
    }
    if (!m_file.commit())
        return fail(deviceFailureReason(m_file));
    return true;
}

bool saveFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SavedFile file(path);
    const bool saved = file.open() && file.write(bytes) && file.commit();
    if (!saved && error)
        *error = file.error();
    return saved;
}

} // namespace platform::files
