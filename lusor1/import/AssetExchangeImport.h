#pragma once

#include "TradeExchangeImport.h"

#include "platform/files/ExchangeFile.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The fixed-asset product's exchange file: transactions, the assets, and the
// depreciation documents with their lines.
namespace assetfile {

using platform::files::ExchangeLayout;

QString family();
const ExchangeLayout &transakcja();
const ExchangeLayout &nagDok();
const ExchangeLayout &pozDok();
const ExchangeLayout &majatek();

// A writer of such a file with its four tables made empty.
std::unique_ptr<platform::files::ExchangeFileWriter> newFile(const QString &path, const QString &password);

} // namespace assetfile

// Stages the fixed-asset exchange file as new batches of context 40, one per
// transaction record, each with every asset of the file and only its own
// documents, all in one unit of work.
class AssetExchangeImport {
public:
    struct Target {
        QString password; // the file's owner password
        int firm = 0;     // TRANSAKCJA.ID_FIRMY
        int source = 0;   // TRANSAKCJA.ID_QJ_ZRDANYCH
        QString name;     // TRANSAKCJA.NAZWA of every batch; empty: the file's name of its transaction
        BatchStamp stamp; // TRANSAKCJA.DATA and CZAS of every batch; no date: the file's of its transaction
    };

    AssetExchangeImport(platform::sql::Database &db, ImportProgress &progress, Target target);

    // True when the file was staged. A file that cannot be opened is refused
    // in a warning with its message before the progress opens, and
    // fileRefused() tells it; a failed insert is shown in a warning and
    // leaves nothing of the file in the database.
    bool run(const QString &path);
    const QList<qint64> &batches() const { return m_batches; }
    // The last run refused the file itself: the user may pick another.
    bool fileRefused() const { return m_fileRefused; }
    // What the last run staged: "Zaimportowano 3 dokumenty i 5 środków trwałych."
    QString summary() const;

private:
    platform::sql::Database &m_db;
    ImportProgress &m_progress;
    Target m_target;
    QList<qint64> m_batches;
    bool m_fileRefused = false;
    qint64 m_documents = 0;
    qint64 m_assets = 0; // of the file: every batch gets each of them
};

// The exported reader: the exchange file's full name. The batches are named
// transactionName and dated by the stamp, or as the file names and dates them
// when they are empty. False when the file itself was refused
// (AssetExchangeImport::fileRefused).
bool IMPORT_VASPIA(const QString &path, const QString &transactionName = {}, BatchStamp stamp = {});

} // namespace lusor1
