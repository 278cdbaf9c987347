#include "ProcedureCheck.h"

#include "server/Procedures.h"
#include "server/Trust.h"
#include "server/schema/TextWriters.h"
#include "server/schema/WrittenTextList.h"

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
const QString kOriginHead = QStringLiteral("/*ZQ_MIEJSCE=");

// A listed text of a row, as an origin mark names it.
struct Origin {
    QString role;
    QString table;
    QString column;
    QString key;
};

QString hex(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); }
QString unhex(const QString &text) { return QString::fromUtf8(QByteArray::fromHex(text.toLatin1())); }

std::optional<Origin> originOf(const QString &comment)
{
    if (!comment.startsWith(kOriginHead) || !comment.endsWith(QLatin1String("*/")))
        return std::nullopt;
    const QStringList parts = comment.mid(kOriginHead.size(), comment.size() - kOriginHead.size() - 2).split(QLatin1Char('-'));
    bool number = false;
    const int index = parts.value(1).toInt(&number);
    const QList<schema::StoredText> &texts = schema::storedTexts();
    if (parts.size() != 3 || !number || index < 0 || index >= texts.size())
        return std::nullopt;
    return Origin{unhex(parts[0]), texts[index].table, texts[index].column, unhex(parts[2])};
}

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

// Where the owner finds the listed text of a row and whose it is, as the
// list of texts of other writers reads it now; empty where it is not listed
// as that role's (a text the role does not hold, or of a trusted writer).
QString placeOf(Database &db, const Origin &origin, bool anyUser)
{
    if (!db.isPostgres() || !db.tableExists(schema::kWrittenTextList))
        return {};
    const QVariantList row = db.select(QStringLiteral("SELECT POLE, MIEJSCE, SCHEMAT, ZRODLO, AUTOR FROM %1 WHERE TABELA = ? AND KOLUMNA = ? "
                                                      "AND KLUCZ = ?")
                                           .arg(schema::kWrittenTextList),
                                       {origin.table, origin.column, origin.key})
                                 .rows.value(0);
    if (row.isEmpty() || row.value(4).toString() != (anyUser ? QString() : origin.role))
        return {};
    QString place = tr("pole „%1” (%2)").arg(row.value(0).toString(), row.value(1).toString());
    if (!row.value(2).toString().isEmpty())
        place += tr(" schematu „%1”").arg(row.value(2).toString());
    if (!row.value(3).toString().isEmpty())
        place += tr(" źródła danych „%1”").arg(row.value(3).toString());
    return place;
}

// The first origin of the role's text among the comments.
std::optional<Origin> firstOrigin(const QStringList &comments, const QString &role)
{
    for (const QString &comment : comments)
        if (const std::optional<Origin> origin = originOf(comment); origin && origin->role == role)
            return origin;
    return std::nullopt;
}

QStringList commentsOf(const QString &statement)
{
    QStringList comments;
    for (const platform::sql::SqlToken &t : platform::sql::scanSql(statement).tokens)
        if (t.is(platform::sql::SqlToken::Comment))
            comments << platform::sql::tokenText(statement, t);
    return comments;
}

// What lies behind a role's missing right, as the owner finds it in the
// windows, and what to do: the text or choice of the role (or of no known
// writer) that holds the statement to that role, by the origin marks of the
// statement, then of the procedure, else the procedure's own text or the
// procedure it calls.
QString adviceFor(Database &db, const Procedure &procedure, const Statement &statement, const TextWriter &writer,
                  const platform::sql::WriterRights::Lack &lack, const CalleeRoles &callees)
{
    using Held = platform::sql::WriterRights::Held;
    if (lack.reason.isEmpty() || lack.held == Held::Calls)
        return {};
    const QString role = lack.anyUser ? QString() : lack.role;
    std::optional<Origin> origin;
    if (lack.held == Held::Called) {
        origin = Origin{role, QStringLiteral("ZQ_PROCEDURA"), QStringLiteral("TEKST"), callees.procedureOf.value(role)};
    } else {
        origin = firstOrigin(commentsOf(statement.sql.sql), role);
        if (!origin)
            origin = firstOrigin(procedure.marks, role);
        if (!origin && writer && *writer == role)
            origin = Origin{role, QStringLiteral("ZQ_PROCEDURA"), QStringLiteral("TEKST"), procedure.name.trimmed().toUpper()};
    }
    const QString place = origin ? placeOf(db, *origin, lack.anyUser) : QString();
    const QString window = tr("w oknie „Autorzy tekstów schematów” (Schematy księgowania → Autorzy tekstów)");
    if (lack.anyUser)
        return (place.isEmpty() ? tr("Nie wiadomo, kto napisał tekst albo wybór tej procedury.")
                                : tr("Nie wiadomo, kto napisał %1.").arg(place))
               + QLatin1Char(' ')
               + tr("Właściciel tabel programu może go przeczytać %1 i przejąć jako własny albo poprawić w jego oknie.").arg(window);
    return (place.isEmpty() ? tr("Tekst albo wybór roli „%1” jest w tej procedurze.").arg(lack.role)
                            : tr("Rola „%1” napisała albo wybrała %2.").arg(lack.role, place))
           + QLatin1Char(' ')
           + tr("Popraw go albo, jeśli po przeczytaniu ma zostać, niech właściciel tabel programu przejmie go jako własny %1; "
                "inaczej administrator bazy danych musi nadać roli „%2” brakujące prawo.")
                 .arg(window, lack.role);
}

} // namespace

QString ProcedureFault::runText(const QString &procedure) const
{
    const QString text =
        tr("Procedura %1 nie została uruchomiona, bo jej polecenie w linii %2 („%3”) %4.").arg(procedure, QString::number(line), statement, reason);
    return advice.isEmpty() ? text : text + QLatin1Char(' ') + advice;
}

ProcedureError ProcedureFault::editorError() const
{
    const QString text = tr("polecenie „%1” %2.").arg(statement, reason);
    return ProcedureError(line, advice.isEmpty() ? text : text + QLatin1Char(' ') + advice);
}

QString originMark(const QString &role, const QString &table, const QString &column, const QString &key)
{
    return kOriginHead + hex(role) + QLatin1Char('-') + QString::number(schema::storedTextIndex(table, column)) + QLatin1Char('-') + hex(key)
           + QStringLiteral("*/");
}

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

CalleeRoles calleeRoles(const Procedure &procedure, const std::function<std::optional<CalledText>(const QString &)> &read)
{
    CalleeRoles found;
    QStringList seen{procedure.name.toUpper()}, signature;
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
            signature << name << QString::fromLatin1(QCryptographicHash::hash(called->text.toUtf8(), QCryptographicHash::Sha256).toHex())
                      << called->writer.value_or(QStringLiteral("-"));
            std::shared_ptr<const Procedure> parsed;
            try {
                parsed = parseProcedure(called->text);
            } catch (const ProcedureError &) {
                continue; // refused where it is called
            }
            for (const QString &role : holdersOf(*parsed, called->writer))
                if (!found.roles.contains(role)) {
                    found.roles << role;
                    found.procedureOf.insert(role, name);
                }
            pending.push_back(parsed);
        }
    };
    visit(procedure);
    // Breadth first, each procedure once, however deep the chain (a call goes as deep as the runner lets it).
    for (size_t i = 0; i < pending.size(); ++i)
        visit(*pending[i]);
    found.signature = signature.join(QLatin1Char('\n'));
    return found;
}

ProcedureFault procedureFault(Database &db, const Procedure &procedure, const TextWriter &writer, platform::sql::WriterRights *rights,
                              const QStringList &callers, QStringList *handedOn, const CalleeRoles &callees)
{
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    const QStringList held = db.isPostgres() ? holdersOf(procedure, writer) : QStringList();
    QStringList heldForCallers, heldForCallees;
    for (const QString &role : db.isPostgres() ? callers : QStringList())
        if (!held.contains(role) && !heldForCallers.contains(role))
            heldForCallers << role;
    for (const QString &role : db.isPostgres() ? callees.roles : QStringList())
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
    if (!parsed.reason.isEmpty()) {
        ProcedureFault fault = faultOf(at, parsed.reason);
        fault.advice = adviceFor(db, procedure, at, writer, parsed.lack, callees);
        return fault;
    }
    return faultOf(at, tr("nie daje się sprawdzić, bo baza danych go nie przyjmuje: %1").arg(driverMessage(parsed.serverError)));
}

ProcedureFault writerRightsFault(Database &db, const Procedure &procedure, const platform::sql::WriterRights &rights, const TextWriter &writer,
                                 const CalleeRoles &callees)
{
    const platform::sql::WriterRights::Lack lack = rights.lacking(db);
    if (lack.statement < 0)
        return {};
    std::vector<const Statement *> statements;
    collect(procedure.body, statements);
    const Statement &at = *statements.at(size_t(lack.statement));
    ProcedureFault fault = faultOf(at, lack.reason);
    fault.advice = adviceFor(db, procedure, at, writer, lack, callees);
    return fault;
}

} // namespace server::posting
