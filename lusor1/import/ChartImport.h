#pragma once

#include "platform/files/LineReader.h"

#include <QString>

namespace platform::sql {
class Database;
}

namespace lusor1 {

enum class ChartImportResult {
    Imported,
    YearHasPostings, // the year already has postings: nothing changed
    Declined,        // the user kept the existing chart
    FileRejected,    // the file cannot be read or holds faulty lines: nothing changed
    Failed,          // the database refused a statement: nothing changed
};

// Replaces the chart of accounts of the current firm and fiscal year with the
// one of a text file (layout QPK). The file is read and checked whole before
// anything is deleted, and the old chart goes and the new one comes in one
// transaction, so a fault anywhere leaves the chart as it was. Lines of a kind
// other than "S" and "A" are not stored.
class ChartImport {
public:
    explicit ChartImport(platform::sql::Database &db);

    ChartImportResult run(const QString &path);

    // Faults of the lines of the last run.
    const platform::files::LineErrors &errors() const { return m_errors; }

private:
    bool checkRecords(const QString &file);

    platform::sql::Database &m_db;
    platform::files::LineErrors m_errors;
};

} // namespace lusor1
