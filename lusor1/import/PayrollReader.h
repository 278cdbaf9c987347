#pragma once

#include "ImportGlobals.h"
#include "LineFields.h"

#include "platform/files/LineReader.h"

#include <QSet>

#include <optional>
#include <QString>

namespace platform::sql {
class Database;
}

namespace lusor1 {

// The files of one payroll import as the import wizard chose them; an empty
// name means the part was not chosen. Each postings file has its employee
// file beside it (employeesFile()).
struct PayrollFiles {
    QString listPostings;     // "zqpeltli.trw"
    QString contractPostings; // "zqpeltum.trw"
};

// Reads the payroll product's Mazovia-coded files into one new import batch
// (context 10): the contract employees and the contracts document
// "PK"/"Umowy", then the list employees not already there and the list
// document "LP"/"Lista płac". An employee in both files is stored once, with
// the contract file's data. The whole import is one database transaction: a
// missing file, a faulty line, a missing journal or document type in the
// payroll configuration, or a refused statement leaves nothing staged. Faults
// of lines are collected per file and line and shown in one message.
class PayrollReader {
public:
    static constexpr int kListKind = 1;     // G_TYPY_DOK of the payroll list
    static constexpr int kContractKind = 6; // G_TYPY_DOK of the contracts

    explicit PayrollReader(platform::sql::Database &db);

    // The new batch's id; 0 when nothing was staged (the user has been told why).
    // The batch is named transactionName and dated by the stamp.
    qint64 read(const PayrollFiles &files, const QString &transactionName = QStringLiteral("ZQ-PELT"), BatchStamp stamp = {});
    const platform::files::LineErrors &errors() const { return m_errors; }

    // "Zqpeltpl.trw" (list) or "Zqpeltpu.trw" (contracts) in the folder of the postings file.
    static QString employeesFile(const QString &postingsFile, int kind);
    // The date of the staged documents: a payroll is the period's, so the last
    // day of the month the bookkeeper works in (the working date without one).
    static int documentDate();
    // What the last successful read staged: "Zaimportowano 2 dokumenty z dniem 31-03-2013 i 5 pracowników."
    QString summary() const;
    // The employees of the last read whose code the firm gives to someone of
    // another name or PESEL, one line each; empty when there are none.
    const QString &differingEmployees() const { return m_differing; }

private:
    void ReadPayrollEmployees(const QString &file, int kind, bool createBatch);
    void ReadPayrollPostings(const QString &file, int kind);
    void DeletePayrollBatch();

    void createBatch();
    QString findDifferingEmployees();
    bool configuration(int kind, qint64 *journal, QString *journalCode, qint64 *type, QString *typeSymbol);
    // Opens the file; a file that cannot be read is a fault of the import.
    bool openFile(platform::files::LineReader &reader);
    void lineError(const platform::files::LineReader &reader, const QString &message);
    // The next line that holds its fields; faulty lines are noted and passed over.
    std::optional<LineFields> nextLine(platform::files::LineReader &reader, int fields);

    platform::sql::Database &m_db;
    QString m_transactionName;
    BatchStamp m_stamp;
    qint64 m_batch = 0;
    int m_documents = 0;
    bool m_refused = false; // the configuration is missing: the batch is gone
    QSet<qint64> m_employeeCodes;
    QString m_differing;
    platform::files::LineErrors m_errors;
};

} // namespace lusor1
