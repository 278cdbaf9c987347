#pragma once

#include "ImportGlobals.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// How a long import shows its progress: the import wizard's window or the
// reader's own progress window implement it, tests record it.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void open(const QString &caption, const QString &text) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void close() = 0;
};

// The progress window of a reader or writer of exchange files: a text,
// "Wykonano n%" and a bar; the name is the window's object name.
std::unique_ptr<ImportProgress> newProgressWindow(const QString &name);

// Copies the trade product's document exchange file into new import batches
// of context 1, one per transaction record of the file, all in one unit of
// work. Call sequence: construct, run(path), read batches().
class TradeExchangeImport {
public:
    struct Target {
        QString password; // the file's owner password
        int firm = 0;     // TRANSAKCJA.ID_FIRMY
        int source = 0;   // TRANSAKCJA.ID_QJ_ZRDANYCH, the current data source
        QString name;     // TRANSAKCJA.NAZWA of every batch; empty: the file's name of its transaction
        BatchStamp stamp; // TRANSAKCJA.DATA and CZAS of every batch; no date: the file's of its transaction
    };

    TradeExchangeImport(platform::sql::Database &db, ImportProgress &progress, Target target);

    // True when the file was copied. A file that cannot be read (none at the
    // path, not an exchange file of the trade product, another owner's
    // password, damaged) is refused in a warning before the progress opens,
    // and fileRefused() tells it; a failed insert is shown in a warning and
    // leaves nothing of the file in the database.
    bool run(const QString &path);
    // The last run refused the file itself: the user may pick another.
    bool fileRefused() const { return m_fileRefused; }

    // TRANSAKCJA ids of the batches made by the last successful run.
    const QList<qint64> &batches() const { return m_batches; }
    // The documents the last successful run staged.
    qint64 documentCount() const { return m_documentCount; }

private:
    class Copier;

    platform::sql::Database &m_db;
    ImportProgress &m_progress;
    Target m_target;
    QList<qint64> m_batches;
    qint64 m_documentCount = 0;
    bool m_fileRefused = false;
};

// The exported reader: the file's full path; its own progress window. The
// batches are named transactionName and dated by the stamp, or as the file
// names and dates them when they are empty. False when the file itself was
// refused (TradeExchangeImport::fileRefused).
bool IMPORT_TEKST(const QString &path, const QString &transactionName = {}, BatchStamp stamp = {});

} // namespace lusor1
