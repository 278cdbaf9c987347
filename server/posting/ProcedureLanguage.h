#pragma once

#include "platform/sql/SqlError.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

// The statement language of stored procedures: statements of our SQL dialect
// plus DECLARE, IF … THEN … [ELSE …] END IF, CALL and SELECT into variables.
//
//   CREATE PROCEDURE NAME (@p INTEGER, @q VARCHAR(30)) AS
//   DECLARE @v NUMERIC(15,2), @w INTEGER;
//   SELECT SUM(KWOTA) AS V FROM T WHERE ID = @p;      -- first row's columns → declared variables of that name
//   INSERT INTO T (A) VALUES (@v) RETURNING ID AS W;  -- RETURNING assigns the same way
//   IF @w = 1 THEN CALL OTHER(@p, 'x'); ELSE DISCARD CHANGES; END IF;
//   SELECT A, B FROM T WHERE ID = @w;                 -- names no declared variable: the result rows
//
// A @variable in SQL becomes CAST(? AS <type>) with its value bound, so neither
// engine has to guess a type. Only SELECT, WITH, INSERT, UPDATE and DELETE reach
// the driver: DDL, PRAGMA, ATTACH and transaction control are refused.
namespace server::posting {

// A fault in a procedure text, with the line it was found on (from 1).
class ProcedureError : public platform::sql::SqlError {
public:
    // statement: the refused statement as written, where the fault is one of a whole statement.
    ProcedureError(int line, const QString &message, const QString &statement = {});
    int line() const { return m_line; }
    // The message alone, without "Linia n: ".
    const QString &message() const { return m_message; }
    const QString &statement() const { return m_statement; }

private:
    int m_line;
    QString m_message;
    QString m_statement;
};

struct VariableType {
    enum Kind { Varchar, Integer, BigInt, Numeric, Text };
    Kind kind = Integer;
    int length = 0; // VARCHAR
    int precision = 0, scale = 0; // NUMERIC

    QString castType() const;
    // A value as a variable of this type holds it: integers as qlonglong,
    // numbers as exact decimal text, texts cut to their length. Throws SqlError.
    QVariant coerce(const QVariant &value, const QString &variable) const;
};

struct Variable {
    QString name; // without "@", as declared
    VariableType type;
    bool parameter = false;
};

// SQL text with "?" where variables were, and the variables bound there in order.
struct BoundSql {
    QString sql;
    QVector<int> binds;
    QVector<qsizetype> marks; // where each "?" of binds stands in sql
};

struct Statement {
    enum class Kind { Sql, If, Call, Discard };
    Kind kind = Kind::Sql;
    int line = 0;  // where the statement starts
    int index = 0; // among all statements of the procedure, for per-connection caches
    QString source; // as written (of an IF its condition), for messages

    // Sql: the statement. If: SELECT CASE WHEN (cond) THEN 1 ELSE 0 END. Call: the
    // arguments that are expressions, in one SELECT (empty when there are none).
    BoundSql sql;
    bool returnsRows = false; // SELECT/WITH or RETURNING: the first row assigns variables
    bool isQuery = false;     // SELECT/WITH: when it assigns nothing, its rows are the result

    // If: "@v = literal", "@v <> literal", "@v IS [NOT] NULL" are decided without the server.
    struct QuickTest {
        enum Op { Equal, NotEqual, IsNull, IsNotNull };
        Op op = Equal;
        int variable = -1;
        QVariant literal;
        bool numeric = false; // a number literal: compared as numbers
    };
    std::optional<QuickTest> quick;
    std::vector<Statement> thenBranch, elseBranch;

    // Call: the procedure and, per argument, a variable (>= 0), a literal, or the
    // column of the argument query (expression).
    QString callee;
    struct Argument {
        int variable = -1;
        int expression = -1;
        QVariant literal;
    };
    std::vector<Argument> arguments;
};

struct Procedure {
    QString name;
    std::vector<Variable> variables; // the parameters first, in order
    int parameterCount = 0;
    std::vector<Statement> body;
    int statementCount = 0;
    // The full SHA-256 of the text it was parsed from, in hex: what its
    // PostgreSQL function must carry to be called for it (PgFunction.h).
    QString fingerprint;
    // The comments of the text that may be writers' marks, wherever they
    // stand (ProcedureCheck.h): a statement's own, and those of its parts
    // that parse into no SQL (a variable given to a call).
    QStringList marks;

    int variableIndex(const QString &name) const; // -1 when there is none
};

// Parses "CREATE PROCEDURE NAME … AS …" (also "ALTER PROCEDURE"); throws ProcedureError.
std::shared_ptr<const Procedure> parseProcedure(const QString &text);

// The name in the header of a procedure text, or empty when the text has none.
QString procedureNameOf(const QString &text);

// A statement as a message quotes it: on one line, long ones shortened.
QString shortened(const QString &statement);

// A driver's error text as one line, the same on both engines.
QString driverMessage(const QString &text);

} // namespace server::posting
