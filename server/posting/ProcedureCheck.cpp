#include "ProcedureCheck.h"

#include "platform/sql/ConditionCheck.h"

#include <QCoreApplication>

namespace server::posting {

using platform::sql::Database;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("server", text); }

// The statements that reach the engine as SQL, in the order of the text.
void collect(const std::vector<Statement> &block, std::vector<const Statement *> &into)
{
    for (const Statement &s : block) {
        if (!s.sql.sql.isEmpty())
            into.push_back(&s);
        collect(s.thenBranch, into);
        collect(s.elseBranch, into);
    }
}

ProcedureFault faultOf(const Statement &statement, const QString &reason) { return {statement.line, shortened(statement.source), reason}; }

// The first statement whose text alone may not run.
ProcedureFault textFault(const std::vector<const Statement *> &statements, const QSet<QString> &otherSchemas)
{
    for (const Statement *s : statements)
        if (const QString reason = platform::sql::statementFault(s->sql.sql, otherSchemas); !reason.isEmpty())
            return faultOf(*s, reason);
    return {};
}

} // namespace

QString ProcedureFault::runText(const QString &procedure) const
{
    return tr("Procedura %1 nie została uruchomiona, bo jej polecenie w linii %2 („%3”) %4.").arg(procedure, QString::number(line), statement, reason);
}

ProcedureError ProcedureFault::editorError() const { return ProcedureError(line, tr("polecenie „%1” %2.").arg(statement, reason)); }

ProcedureFault procedureTextFault(Database &db, const Procedure &procedure)
{
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    return textFault(statements, db.isSqlite() ? platform::sql::otherSchemaNames(db) : QSet<QString>());
}

ProcedureFault procedureFault(Database &db, const Procedure &procedure)
{
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    if (statements.empty())
        return {};
    // Where the server parses the statements, it tells the schema of every
    // table they name; elsewhere their text has to, so no name of another
    // schema may stand before a ".".
    if (ProcedureFault fault = procedureTextFault(db, procedure); !fault.isEmpty() || db.isSqlite())
        return fault;
    QStringList texts;
    for (const Statement *s : statements)
        texts << s->sql.sql;
    const platform::sql::ParsedStatements parsed = platform::sql::parsedStatementsFault(db, texts);
    if (!parsed.parsed)
        return textFault(statements, platform::sql::otherSchemaNames(db));
    if (parsed.statement < 0)
        return {};
    const Statement &at = *statements[size_t(parsed.statement)];
    if (!parsed.reason.isEmpty())
        return faultOf(at, parsed.reason);
    return faultOf(at, tr("nie daje się sprawdzić, bo baza danych go nie przyjmuje: %1").arg(driverMessage(parsed.serverError)));
}

} // namespace server::posting
