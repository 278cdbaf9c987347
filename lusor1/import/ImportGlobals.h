#pragma once

#include <QString>
#include <QStringList>

namespace platform::sql {
class Database;
}

// Library-wide values of the document import (besides the current data
// source, GLO_ID_ZRODLA of the library frame).
namespace lusor1 {

extern int GLO_ID_SCHEMATU;             // the posting schema of the next posting run
extern QString GLO_NAZWA_TRANSAKCJI;    // name of the batch a posting run creates (49 characters)
extern int GLO_TRYB_UPROSZCZONY;        // 1 simplified, 0 basic import mode
extern int GLO_ID_DEFINICJI_PRZELEWOW;  // the bank-statement definition last used by the import wizard
// The owner password of every exchange file; the windows that read or write
// such files may set it when they open.
extern QString GLO_HASLO_PLIKU_WYMIANY;

// The contexts of import batches (TRANSAKCJA.KONTEKST).
enum BatchContext : int {
    ContextServer = 0,          // made by a server procedure from buffered documents
    ContextTradeExchange = 1,   // the trade product's exchange file
    ContextPayroll = 10,        // payroll files
    ContextDosFiles = 20,       // files of the DOS-era predecessor
    ContextOpeningBalance = 31, // opening balance
    ContextFixedAssets = 40,    // the fixed-asset product's exchange file
    ContextExported = 100,      // ledger documents handed to the trade product
    ContextExportedToFile = 101 // the same, also written to an exchange file
};

// The date and time the import wizard's fields give the batches a reader
// makes; a date of 0 leaves both to the reader: the file's own, or the moment
// of the import.
struct BatchStamp {
    int date = 0;
    int time = 0;
    BatchStamp orElse(BatchStamp fallback) const { return date != 0 ? *this : fallback; }
};

// The staging tables of documents: headers, lines, VAT rows.
QStringList stagedDocumentTables();

// After a batch was staged: fresh planner statistics of the staging tables
// (and of any further tables named), so the lists opened next stay fast.
// A failure here costs only speed and is not reported.
void refreshStagingStatistics(platform::sql::Database &db, const QStringList &moreTables = {});

// The rows of a table as the planner counts them (PostgreSQL's pg_class,
// SQLite's sqlite_stat1); negative where it never counted them.
double plannerCount(platform::sql::Database &db, const QString &table);

// Tables new to a firm, or emptied and vacuumed, are empty to PostgreSQL's
// planner, and tables never counted are unknown to it. A run over them then
// keeps plans that read them whole, also where the server checks each new
// row's key, so that every document costs more than the one before. Where
// `probe` holds `rows` rows (those a run has written, or is about to read)
// and the planner counts fewer there, the statistics of `tables` are
// refreshed from a sample, and the session's plans with them; a table whose
// count still holds is left to the server's own refresh. Call outside a
// unit of work or between units; a failure costs only speed.
void refreshUndercountedStatistics(platform::sql::Database &db, const QString &probe, qint64 rows, const QStringList &tables);

} // namespace lusor1
