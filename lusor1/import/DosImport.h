#pragma once

#include "ImportGlobals.h"

#include <QString>

namespace platform::sql {
class Database;
}

namespace lusor1 {

class ImportProgress;

// Reads the DOS trade program's interface files of one folder (NAG_XV.DBF,
// POZ_XV.DBF, REJ_XV.DBF, K_KONTR.DBF) into one new batch of context 20: its
// contractors, employees, documents with their posting lines and VAT-register
// rows; every VAT combination met is kept for the firm in
// LUSORDOS_SCHEMAT_VAT, where the VAT schema window gives it a group. The
// whole import is one database transaction: a file that cannot be opened, a
// record that cannot be read or a refused statement leaves nothing staged.
// The headers take the journal of their type and the ledger period of their
// date, and the batch the source of the DOS program when it is given none.
class DosImport {
public:
    struct Target {
        int firm = 0;   // TRANSAKCJA.ID_FIRMY and the firm of every staged row
        int year = 0;   // the fiscal year of the documents and of the journals looked up
        int user = 0;   // the user's number that keeps the user's work rows apart
        int source = 0; // TRANSAKCJA.ID_QJ_ZRDANYCH, the current data source
        QString name;   // TRANSAKCJA.NAZWA; empty: "ZQ-NOX DOS"
        BatchStamp stamp; // TRANSAKCJA.DATA and CZAS; no date: the moment of the import
    };

    // The header records of NAG_XV.DBF by what became of them. A document is
    // staged whole or not at all: one with a register row the register cannot
    // take is refused, and each refusal is named in the import log
    // (QJ_LOG_IMPORTU). A line or register row whose header link names no
    // record of NAG_XV.DBF refuses the files whole, naming file, record and field.
    struct Counts {
        int imported = 0;     // staged with their posting lines and register rows
        int withoutLines = 0; // left: no posting line names them
        int deleted = 0;      // left: marked deleted in the file
        int refusedUnknownContractor = 0; // refused: a register row names a contractor K_KONTR.DBF lacks
        int refusedWithoutRate = 0;       // refused: a register row has amounts but no rate
        // "Zaimportowano 5 dokumentów, pominięto 0 (bez dekretów) i 1 (…)." and, when
        // documents were refused for their register rows, a line for each kind.
        QString summary() const;
    };

    DosImport(platform::sql::Database &db, ImportProgress &progress, Target target);

    // True when the files were staged. A file that cannot be opened is named
    // in a warning before anything is written; any later fault is shown in a
    // warning once the work has been undone.
    bool run(const QString &folder);
    // The new batch and the counts of the last successful run.
    qint64 batch() const { return m_batch; }
    const Counts &counts() const { return m_counts; }

private:
    class Run;

    platform::sql::Database &m_db;
    ImportProgress &m_progress;
    Target m_target;
    qint64 m_batch = 0;
    Counts m_counts;
};

// The VAT combination key: the register letter (a blank when the document
// type has none), the rate id, and the four features each padded to their
// full width of 10, so that different features never give one key.
QString dosVatKey(const QString &registerLetter, int rateId, const QString (&features)[4]);

// The exported procedure: the folder of the four files; a run that staged
// them ends with its counts. The batch is named transactionName, or
// "ZQ-NOX DOS" when it is empty, and dated by the stamp.
void IMPORT_LUSOR_DOS(const QString &folder, const QString &transactionName = {}, BatchStamp stamp = {});

} // namespace lusor1
