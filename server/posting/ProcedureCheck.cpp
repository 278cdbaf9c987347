#include "ProcedureCheck.h"

#include "server/Procedures.h"
#include "server/Trust.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/SqlLexer.h"

#include <QCoreApplication>
#include <QCryptographicHash>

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
const QString kChoiceHead = QStringLiteral("/*ZQ_WYBOR=");

// The role of a mark (a comment), and whether it marks a text the role wrote.
std::optional<std::pair<QString, bool>> markedRole(const QString &comment)
{
    if (!comment.endsWith(QLatin1String("*/")))
        return std::nullopt;
    for (const QString &head : {kMarkHead, kEarlierMarkHead, kChoiceHead})
        if (comment.startsWith(head))
            return std::pair{QString::fromUtf8(QByteArray::fromHex(comment.mid(head.size(), comment.size() - head.size() - 2).toLatin1())),
                             head != kChoiceHead};
    return std::nullopt;
}

// The roles a statement's own words were written by, besides the one running
// it: the text's writer and those whose writer's marks it holds, "" for a
// writer not known.
QStringList writersOf(const QString &statement, const TextWriter &writer)
{
    QStringList roles;
    if (writer)
        roles << *writer;
    for (const platform::sql::SqlToken &t : platform::sql::scanSql(statement).tokens)
        if (t.is(platform::sql::SqlToken::Comment))
            if (const auto marked = markedRole(platform::sql::tokenText(statement, t)); marked && marked->second && !roles.contains(marked->first))
                roles << marked->first;
    return roles;
}

// The rule (ProcedureCheck.h): the roles every statement of the procedure is
// held to besides the one running it, whatever statement their text or
// choice landed in: the text's writer and every role marked anywhere in it;
// with those of the procedures calling it (callerRoles()) besides.
QStringList holdersOf(const Procedure &procedure, const TextWriter &writer)
{
    QStringList roles;
    if (writer)
        roles << *writer;
    for (const QString &comment : procedure.marks)
        if (const auto marked = markedRole(comment); marked && !roles.contains(marked->first))
            roles << marked->first;
    return roles;
}

// What the procedure holds of a role, as a refusal tells it.
QString heldText(const QString &role)
{
    return role.isEmpty() ? tr("tekst, o którym nie wiadomo, kto go napisał") : tr("tekst albo wybór roli „%1”").arg(role);
}

// The first call of a procedure of the server, which runs no text of the program.
const Statement *calledServerProcedure(const Procedure &procedure, const std::vector<Statement> &block)
{
    for (const Statement &s : block) {
        if (s.kind == Statement::Kind::Call && s.callee.compare(procedure.name, Qt::CaseInsensitive) != 0
            && ProcedureRegistry::instance().find(s.callee))
            return &s;
        if (const Statement *inside = calledServerProcedure(procedure, s.thenBranch))
            return inside;
        if (const Statement *inside = calledServerProcedure(procedure, s.elseBranch))
            return inside;
    }
    return nullptr;
}

thread_local QStringList t_callerRoles;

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

QString choiceMark(const QString &role) { return kChoiceHead + QString::fromLatin1(role.toUtf8().toHex()) + QStringLiteral("*/"); }

const QStringList &callerRoles() { return t_callerRoles; }

CallerRoles::CallerRoles(const QStringList &roles) : m_before(t_callerRoles) { t_callerRoles = roles; }

CallerRoles::~CallerRoles() { t_callerRoles = m_before; }

QStringList calleeRoles(const Procedure &procedure, const std::function<std::optional<CalledText>(const QString &)> &read, QString *signature)
{
    QStringList roles, seen{procedure.name.toUpper()}, signatureParts;
    std::vector<std::shared_ptr<const Procedure>> pending;
    const auto visit = [&](const Procedure &caller) {
        std::vector<const Statement *> calls;
        std::function<void(const std::vector<Statement> &)> gather = [&](const std::vector<Statement> &block) {
            for (const Statement &s : block) {
                if (s.kind == Statement::Kind::Call)
                    calls.push_back(&s);
                gather(s.thenBranch);
                gather(s.elseBranch);
            }
        };
        gather(caller.body);
        for (const Statement *call : calls) {
            const QString name = call->callee.trimmed().toUpper();
            if (seen.contains(name))
                continue;
            seen << name;
            const std::optional<CalledText> called = read(name);
            if (!called)
                continue;
            signatureParts << name << QString::fromLatin1(QCryptographicHash::hash(called->text.toUtf8(), QCryptographicHash::Sha256).toHex())
                  << called->writer.value_or(QStringLiteral("-"));
            std::shared_ptr<const Procedure> parsed;
            try {
                parsed = parseProcedure(called->text);
            } catch (const ProcedureError &) {
                continue; // refused where it is called
            }
            for (const QString &role : holdersOf(*parsed, called->writer))
                if (!roles.contains(role))
                    roles << role;
            pending.push_back(parsed);
        }
    };
    visit(procedure);
    // Breadth first, each procedure once, however deep the chain (a call goes as deep as the runner lets it).
    for (size_t i = 0; i < pending.size(); ++i)
        visit(*pending[i]);
    if (signature)
        *signature = signatureParts.join(QLatin1Char('\n'));
    return roles;
}

ProcedureFault procedureFault(Database &db, const Procedure &procedure, const TextWriter &writer, platform::sql::WriterRights *rights,
                              const QStringList &callers, QStringList *handedOn, const QStringList &callees)
{
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    const QStringList held = db.isPostgres() ? holdersOf(procedure, writer) : QStringList();
    QStringList heldForCallers, heldForCallees;
    for (const QString &role : db.isPostgres() ? callers : QStringList())
        if (!held.contains(role) && !heldForCallers.contains(role))
            heldForCallers << role;
    for (const QString &role : db.isPostgres() ? callees : QStringList())
        if (!held.contains(role) && !heldForCallers.contains(role) && !heldForCallees.contains(role))
            heldForCallees << role;
    const QStringList holders = held + heldForCallers + heldForCallees;
    if (handedOn)
        *handedOn = holders;
    // Where the server parses the statements, it tells the schema of every
    // table they name; elsewhere their text has to, so no name of another
    // schema may stand before a ".".
    if (ProcedureFault fault = procedureTextFault(db, procedure); !fault.isEmpty())
        return fault;
    // Whom the schema trusts, asked only where another role is held to.
    std::optional<QSet<QString>> trusted;
    QString runner;
    const auto trustedRoles = [&]() -> const QSet<QString> & {
        if (!trusted) {
            const platform::sql::SchemaTrust trust = server::schemaTrust(db);
            runner = trust.role;
            trusted.emplace(QSet<QString>{trust.role});
            for (const QVariantList &row :
                 db.select(QStringLiteral("SELECT ROLNAME FROM PG_ROLES WHERE OID = ANY(CAST(? AS OID[]))"), {trust.trustedRoles}).rows)
                trusted->insert(row.value(0).toString());
        }
        return *trusted;
    };
    // A procedure of the server runs with the rights of whoever runs it, and
    // no check reads what it reads.
    if (const Statement *called = calledServerProcedure(procedure, procedure.body))
        for (const QString &role : holders)
            if (role.isEmpty() || !trustedRoles().contains(role))
                return faultOf(*called, tr("wywołuje procedurę serwera %1, której nic nie ogranicza do praw innych ról, a procedura zawiera %2")
                                            .arg(called->callee, heldText(role)));
    if (statements.empty())
        return {};
    QStringList texts;
    std::vector<QStringList> writers;
    for (const Statement *s : statements) {
        texts << s->sql.sql;
        writers.push_back(db.isPostgres() ? writersOf(s->sql.sql, writer) : QStringList());
    }
    const platform::sql::ParsedStatements parsed = platform::sql::parsedStatementsFault(db, texts, writers, held, heldForCallers, heldForCallees);
    if (rights)
        *rights = parsed.rights;
    if (!parsed.parsed) {
        // Another's text is held to its writer's rights only where the server
        // parses it; a trusted role's rights take in every table of the program.
        trustedRoles();
        const QString cannotAsk = tr("należy do procedury, która zawiera %1, a rola „%2” nie może sprawdzić, czy sięga ono tylko tam, "
                                     "dokąd %3: nie ma prawa TEMPORARY w bazie danych");
        for (const QString &role : holders)
            if (role.isEmpty())
                return faultOf(*statements.front(), cannotAsk.arg(heldText(role), runner, tr("ma prawo każda rola używająca programu")));
            else if (!trustedRoles().contains(role))
                return faultOf(*statements.front(), cannotAsk.arg(heldText(role), runner, tr("rola „%1” ma prawo").arg(role)));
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
