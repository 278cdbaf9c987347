#pragma once

#include <QString>

namespace platform::sql {
class Database;
}

namespace lusor1 {

class ImportProgress;

// Writes one staged batch (its TRANSAKCJA row, documents, settlements,
// contractors and employees) into a document exchange file for the trade
// product. The file is put in place only when all five tables were written;
// on any failure the user is told why and no file is left at the path.
class DocumentFileExport {
public:
    DocumentFileExport(platform::sql::Database &db, ImportProgress &progress, QString password);

    // True when the file holds the batch.
    bool write(const QString &path, qint64 batch);

private:
    platform::sql::Database &m_db;
    ImportProgress &m_progress;
    QString m_password;
};

// The exported writer: the file's name and the batch id, with its own progress window.
void EKSPORT_DOK_TEKST(const QString &file, qint64 batch);

} // namespace lusor1
