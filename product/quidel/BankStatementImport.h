#pragma once

#include <QString>

namespace platform::sql {
class Database;
}

namespace quidel {

// Reads an electronic bank statement into a new import batch of the data
// source, by a definition of MC_IMPORT_DEF_NAG: one line per operation,
// four fields split by the definition's separator (a separator inside quotes
// stays in its field, the quotes are dropped): the date as YYYYMMDD, the
// amount in grosze (digits, negative for a payment out, within the ledger's
// NUMERIC(15,2)), the counterparty and the title. A line of more or fewer
// fields is faulty.
// Each operation becomes a staged document of the definition's type and
// journal with one line between the bank account and the counter account.
// The whole file is one unit of work: a file that cannot be read or any
// faulty line is told, each faulty line by its number, and leaves nothing
// staged. Operations that a statement import brought onto the same bank
// account before (staged or in the ledger) are told and staged again only on
// the user's word; the import ends with its counts.
class BankStatementImport {
public:
    explicit BankStatementImport(platform::sql::Database &db);
    // The new batch's id; 0 when nothing was staged (the user has been told why).
    qint64 run(const QString &path, qint64 source, qint64 definition);

private:
    platform::sql::Database &m_db;
};

// The name of the batch of a statement file read by a definition:
// "Wyciąg wyciag.txt (Elixir)", at most 49 characters.
QString statementTransactionName(const QString &path, const QString &definitionName);

// The exported entry: the statement file, the data source, the definition.
void MC_IMPORT_EPP(const QString &path, qint64 source, qint64 definition);

} // namespace quidel
