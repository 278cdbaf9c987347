#pragma once

#include <QString>

namespace platform::sql {
class Database;
}

namespace quidel {

// Reads an electronic bank statement into a new import batch of the data
// source, by a definition of MC_IMPORT_DEF_NAG: one line per operation,
// fields split by the definition's separator (quotes around a field dropped):
// the date as YYYYMMDD, the amount in grosze (negative for a payment out),
// the counterparty and the title. Each operation becomes a staged document of
// the definition's type and journal with one line between the bank account and
// the counter account. The whole file is one unit of work: a file that cannot
// be read or a faulty line is told and leaves nothing staged.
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
