#include "ProcedureCheck.h"

#include "server/Trust.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/SqlLexer.h"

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

// No ":" or "?" in a mark: the driver takes them for places of values even
// inside a comment. An earlier version's marks ("/*ZQ_AUTOR:…*/") hold too.
const QString kMarkHead = QStringLiteral("/*ZQ_AUTOR=");
const QString kEarlierMarkHead = QStringLiteral("/*ZQ_AUTOR:");

// The roles a statement is held to besides the one running it: the text's
// writer and those marked in it, "" for a writer not known.
QStringList writersOf(const QString &statement, const TextWriter &writer)
{
    QStringList roles;
    if (writer)
        roles << *writer;
    for (const platform::sql::SqlToken &t : platform::sql::scanSql(statement).tokens) {
        const QString comment = platform::sql::tokenText(statement, t);
        if (t.is(platform::sql::SqlToken::Comment) && (comment.startsWith(kMarkHead) || comment.startsWith(kEarlierMarkHead))
            && comment.endsWith(QLatin1String("*/"))) {
            const QString role = QString::fromUtf8(QByteArray::fromHex(comment.mid(kMarkHead.size(), comment.size() - kMarkHead.size() - 2).toLatin1()));
            if (!roles.contains(role))
                roles << role;
        }
    }
    return roles;
}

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

QString writerMark(const QString &role) { return kMarkHead + QString::fromLatin1(role.toUtf8().toHex()) + QStringLiteral("*/"); }

ProcedureFault procedureFault(Database &db, const Procedure &procedure, const TextWriter &writer, platform::sql::WriterRights *rights)
{
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    if (statements.empty())
        return {};
    // Where the server parses the statements, it tells the schema of every
    // table they name; elsewhere their text has to, so no name of another
    // schema may stand before a ".".
    if (ProcedureFault fault = procedureTextFault(db, procedure); !fault.isEmpty())
        return fault;
    QStringList texts;
    std::vector<QStringList> writers;
    for (const Statement *s : statements) {
        texts << s->sql.sql;
        writers.push_back(db.isPostgres() ? writersOf(s->sql.sql, writer) : QStringList());
    }
    const platform::sql::ParsedStatements parsed = platform::sql::parsedStatementsFault(db, texts, writers);
    if (rights)
        *rights = parsed.rights;
    if (!parsed.parsed) {
        // Another's text is held to its writer's rights only where the server
        // parses it; a trusted role's rights take in every table of the program.
        const platform::sql::SchemaTrust trust = server::schemaTrust(db);
        QSet<QString> trusted{trust.role};
        for (const QVariantList &row :
             db.select(QStringLiteral("SELECT ROLNAME FROM PG_ROLES WHERE OID = ANY(CAST(? AS OID[]))"), {trust.trustedRoles}).rows)
            trusted.insert(row.value(0).toString());
        const QString &runner = trust.role;
        const QString cannotAsk = tr("a rola „%1” nie może sprawdzić, czy sięga ono tylko tam, dokąd %2: nie ma prawa TEMPORARY w bazie danych");
        for (size_t i = 0; i < writers.size(); ++i)
            for (const QString &role : writers[i])
                if (role.isEmpty())
                    return faultOf(*statements[i], tr("zapisano, zanim program zapisywał autorów tekstów, ") + cannotAsk.arg(runner, tr("ma prawo każda rola używająca programu")));
                else if (!trusted.contains(role))
                    return faultOf(*statements[i], tr("napisała rola „%1”, ").arg(role) + cannotAsk.arg(runner, tr("rola „%1” ma prawo").arg(role)));
        return textFault(statements, platform::sql::otherSchemaNames(db));
    }
    if (parsed.statement < 0)
        return {};
    const Statement &at = *statements[size_t(parsed.statement)];
    if (!parsed.reason.isEmpty())
        return faultOf(at, parsed.reason);
    return faultOf(at, tr("nie daje się sprawdzić, bo baza danych go nie przyjmuje: %1").arg(driverMessage(parsed.serverError)));
}

ProcedureFault writerRightsFault(Database &db, const Procedure &procedure, const platform::sql::WriterRights &rights)
{
    const platform::sql::WriterRights::Lack lack = rights.lacking(db);
    if (lack.statement < 0)
        return {};
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    return faultOf(*statements.at(size_t(lack.statement)), lack.reason);
}

} // namespace server::posting
