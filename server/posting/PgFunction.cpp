#include "PgFunction.h"

#include "platform/sql/PgConnection.h"
#include "platform/sql/SqlLexer.h"

#include <QSet>
#include <QSqlError>

namespace server::posting {

using platform::sql::Database;
using platform::sql::PgColumn;
using platform::sql::PgConnection;
using platform::sql::Rows;
using platform::sql::SqlError;

namespace {

QString variableName(int index) { return QStringLiteral("zq_v%1").arg(index); }

// The statement's text with each "?" replaced by what the function gives it.
QString substituted(const BoundSql &sql, const std::function<QString(int)> &placeholder)
{
    QString text;
    qsizetype copied = 0;
    for (int i = 0; i < sql.marks.size(); ++i) {
        text += QStringView(sql.sql).mid(copied, sql.marks[i] - copied);
        text += placeholder(i);
        copied = sql.marks[i] + 1;
    }
    text += QStringView(sql.sql).mid(copied);
    return text;
}

QString quotedName(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// A column's value as the statement language assigns it to a variable of the type.
QString assigned(const QString &value, unsigned source, const VariableType &type)
{
    constexpr unsigned kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
    const QString cast = type.castType();
    switch (type.kind) {
    case VariableType::Varchar:
    case VariableType::Text:
        if (source == kBool) // a truth value reads as 1 or 0
            return QStringLiteral("CAST(CAST(%1 AS INTEGER) AS %2)").arg(value, cast);
        return QStringLiteral("CAST(%1 AS %2)").arg(value, cast);
    case VariableType::Integer:
    case VariableType::BigInt:
        if (source == kInt2 || source == kInt4 || source == kInt8 || source == kBool)
            return QStringLiteral("CAST(%1 AS %2)").arg(value, cast);
        if (source == kNumeric || source == kFloat4 || source == kFloat8) // towards zero
            return QStringLiteral("CAST(TRUNC(%1) AS %2)").arg(value, cast);
        return QStringLiteral("CAST(TRUNC(CAST(TRIM(CAST(%1 AS TEXT)) AS NUMERIC)) AS %2)").arg(value, cast);
    case VariableType::Numeric:
        if (source == kInt2 || source == kInt4 || source == kInt8 || source == kNumeric || source == kFloat4 || source == kFloat8)
            return QStringLiteral("CAST(%1 AS %2)").arg(value, cast);
        return QStringLiteral("CAST(TRIM(CAST(%1 AS TEXT)) AS %2)").arg(value, cast);
    }
    return value;
}

bool startsWithWord(const QString &text, QLatin1String word)
{
    return text.startsWith(word, Qt::CaseInsensitive)
           && (text.size() == word.size() || !(text[word.size()].isLetterOrNumber() || text[word.size()] == QLatin1Char('_')));
}

// Whether assigning a column of the source type to a variable of the type
// always succeeds: texts take any value, integers the narrower integers.
bool cannotFail(unsigned source, const VariableType &type)
{
    constexpr unsigned kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23;
    switch (type.kind) {
    case VariableType::Varchar:
    case VariableType::Text:
        return true;
    case VariableType::Integer:
        return source == kInt2 || source == kInt4 || source == kBool;
    case VariableType::BigInt:
        return source == kInt2 || source == kInt4 || source == kInt8 || source == kBool;
    case VariableType::Numeric:
        break;
    }
    return false;
}

// "INSERT … VALUES (…) RETURNING …" of one row: PL/pgSQL reads its row
// straight, without a common table expression around it.
bool isSingleRowInsert(const QString &sql)
{
    const platform::sql::SqlScan scan = platform::sql::scanSql(sql);
    if (!scan.ok())
        return false;
    std::vector<QString> words; // the significant tokens, key words upper-cased
    for (const platform::sql::SqlToken &t : scan.tokens)
        if (!t.is(platform::sql::SqlToken::Comment))
            words.push_back(t.is(platform::sql::SqlToken::Word) ? platform::sql::tokenText(sql, t).toUpper() : platform::sql::tokenText(sql, t));
    if (words.empty() || words.front() != QLatin1String("INSERT"))
        return false;
    // VALUES at the top level, one parenthesised row after it, RETURNING straight after that.
    int depth = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == QLatin1String("("))
            ++depth;
        else if (words[i] == QLatin1String(")"))
            --depth;
        else if (depth == 0 && words[i] == QLatin1String("VALUES")) {
            if (i + 1 >= words.size() || words[i + 1] != QLatin1String("("))
                return false;
            for (size_t j = i + 1; j < words.size(); ++j) {
                if (words[j] == QLatin1String("("))
                    ++depth;
                else if (words[j] == QLatin1String(")") && --depth == 0)
                    return j + 1 < words.size() && words[j + 1] == QLatin1String("RETURNING");
            }
            return false;
        }
    }
    return false;
}

class Writer {
public:
    Writer(PgConnection &connection, const Procedure &procedure) : m_connection(connection), m_procedure(procedure)
    {
        readVariables(procedure.body);
    }

    // False when a statement has no faithful PL/pgSQL form.
    bool block(const std::vector<Statement> &statements, QString &out)
    {
        for (const Statement &s : statements)
            if (!statement(s, out))
                return false;
        return true;
    }

    const QStringList &records() const { return m_records; }

private:
    static QString handBack() { return QStringLiteral("RAISE EXCEPTION 'zq: statement language';\n"); }

    QString sqlOf(const BoundSql &sql) const
    {
        return substituted(sql, [&sql](int i) { return variableName(sql.binds[i]); });
    }

    bool statement(const Statement &s, QString &out)
    {
        switch (s.kind) {
        case Statement::Kind::Sql:
            return sqlStatement(s, out);
        case Statement::Kind::If: {
            QString condition;
            if (s.quick) {
                condition = quickCondition(*s.quick);
                if (condition.isEmpty()) {
                    out += handBack();
                    return true;
                }
            } else {
                condition = QStringLiteral("(%1\n) = 1").arg(sqlOf(s.sql));
            }
            out += QStringLiteral("IF %1 THEN\n").arg(condition);
            if (!block(s.thenBranch, out))
                return false;
            if (!s.elseBranch.empty()) {
                out += QStringLiteral("ELSE\n");
                if (!block(s.elseBranch, out))
                    return false;
            }
            out += QStringLiteral("END IF;\n");
            return true;
        }
        case Statement::Kind::Call:
        case Statement::Kind::Discard:
            out += handBack();
            return true;
        }
        return false;
    }

    // "@v = literal" and kin as the statement language decides them; empty when
    // only the statement language can (a text compared with a number).
    QString quickCondition(const Statement::QuickTest &test) const
    {
        const QString v = variableName(test.variable);
        switch (test.op) {
        case Statement::QuickTest::IsNull:
            return v + QStringLiteral(" IS NULL");
        case Statement::QuickTest::IsNotNull:
            return v + QStringLiteral(" IS NOT NULL");
        case Statement::QuickTest::Equal:
        case Statement::QuickTest::NotEqual:
            break;
        }
        const QString op = test.op == Statement::QuickTest::Equal ? QStringLiteral("=") : QStringLiteral("<>");
        const VariableType &type = m_procedure.variables[size_t(test.variable)].type;
        const QString literal = test.literal.toString();
        if (test.numeric) {
            const bool number = type.kind == VariableType::Integer || type.kind == VariableType::BigInt || type.kind == VariableType::Numeric;
            if (!number || literal.contains(QLatin1Char('e'), Qt::CaseInsensitive))
                return {};
            return QStringLiteral("(%1 IS NOT NULL AND %1 %2 %3)").arg(v, op, literal);
        }
        return QStringLiteral("(%1 IS NOT NULL AND CAST(%1 AS TEXT) %2 %3)").arg(v, op, platform::sql::sqlLiteral(literal));
    }

    bool sqlStatement(const Statement &s, QString &out)
    {
        const QString sql = sqlOf(s.sql);
        if (!s.returnsRows) {
            out += sql + QStringLiteral("\n;\n");
            return true;
        }
        const auto columns = m_connection.describe(substituted(s.sql, [](int i) { return QStringLiteral("$%1").arg(i + 1); }));
        if (!columns)
            return false;
        // The first row's columns go to the declared variables of their names.
        QStringList assignments;
        QSet<QString> assignedNames;
        for (const PgColumn &c : *columns) {
            const int index = m_procedure.variableIndex(c.name);
            if (index < m_procedure.parameterCount)
                continue;
            if (assignedNames.contains(c.name))
                return false; // a record cannot tell two fields of one name apart
            assignedNames.insert(c.name);
            if (!m_read.contains(index) && cannotFail(c.type, m_procedure.variables[size_t(index)].type))
                continue; // a value nothing reads, and its assignment cannot fail
            assignments << QStringLiteral("%1 := %2;\n")
                               .arg(variableName(index), assigned(QStringLiteral("%1.%2").arg(record(s), quotedName(c.name)), c.type,
                                                                  m_procedure.variables[size_t(index)].type));
        }
        // A SELECT takes its first row; rows a data change returns are read the same way.
        if (startsWithWord(s.sql.sql, QLatin1String("SELECT")) || isSingleRowInsert(s.sql.sql))
            out += QStringLiteral("%1\nINTO %2;\n").arg(sql, record(s));
        else
            out += QStringLiteral("WITH zq_changed AS (\n%1\n) SELECT * FROM zq_changed LIMIT 1 INTO %2;\n").arg(sql, record(s));
        if (!assignments.isEmpty()) {
            out += QStringLiteral("IF FOUND THEN\n") + assignments.join(QString()) + QStringLiteral("END IF;\n");
        } else if (s.isQuery && assignedNames.isEmpty()) {
            // Result rows are the statement language's to hand over; none: the caller sees the columns.
            QStringList names;
            for (const PgColumn &c : *columns)
                names << c.name;
            out += QStringLiteral("IF FOUND THEN\n") + handBack() + QStringLiteral("END IF;\n");
            out += QStringLiteral("zq_columns := %1;\n").arg(platform::sql::sqlLiteral(names.join(QLatin1Char('\t'))));
        }
        return true;
    }

    QString record(const Statement &s)
    {
        const QString name = QStringLiteral("zq_r%1").arg(s.index);
        if (!m_records.contains(name))
            m_records << name;
        return name;
    }

    // The variables some statement reads (or hands to a call).
    void readVariables(const std::vector<Statement> &statements)
    {
        for (const Statement &s : statements) {
            for (int index : s.sql.binds)
                m_read.insert(index);
            if (s.quick)
                m_read.insert(s.quick->variable);
            for (const Statement::Argument &a : s.arguments)
                m_read.insert(a.variable);
            readVariables(s.thenBranch);
            readVariables(s.elseBranch);
        }
    }

    PgConnection &m_connection;
    const Procedure &m_procedure;
    QStringList m_records;
    QSet<int> m_read;
};

// A statement that always runs hands the whole call back: no use translating then.
bool alwaysHandsBack(const std::vector<Statement> &body)
{
    return std::any_of(body.begin(), body.end(), [](const Statement &s) {
        return s.kind == Statement::Kind::Call || s.kind == Statement::Kind::Discard;
    });
}

// The open transaction is never spoiled: what may fail runs under a savepoint of its own.
class Guard {
public:
    explicit Guard(PgConnection &connection) : m_connection(connection)
    {
        m_usable = connection.isUsable();
        m_savepoint = connection.inTransaction();
        if (m_savepoint)
            m_usable = connection.command(QStringLiteral("SAVEPOINT ZQ_PL"));
    }
    ~Guard()
    {
        if (m_savepoint && m_usable) {
            if (!m_kept)
                m_connection.command(QStringLiteral("ROLLBACK TO SAVEPOINT ZQ_PL"));
            m_connection.command(QStringLiteral("RELEASE SAVEPOINT ZQ_PL"));
        }
    }
    bool usable() const { return m_usable; }
    void keep() { m_kept = true; }

private:
    PgConnection &m_connection;
    bool m_usable = false, m_savepoint = false, m_kept = false;
};

} // namespace

QString pgFunctionName(qint64 version) { return QStringLiteral("zq_pl_%1").arg(version); }
QString pgSeriesFunctionName(qint64 version) { return QStringLiteral("zq_ps_%1").arg(version); }

namespace {

// The statements of the function and what they declare.
struct FunctionParts {
    QString declarations;
    QString body;
};

std::optional<FunctionParts> functionParts(PgConnection &connection, const Procedure &procedure)
{
    if (alwaysHandsBack(procedure.body))
        return std::nullopt;
    Writer writer(connection, procedure);
    FunctionParts parts;
    if (!writer.block(procedure.body, parts.body))
        return std::nullopt;
    for (size_t i = size_t(procedure.parameterCount); i < procedure.variables.size(); ++i)
        parts.declarations += QStringLiteral("%1 %2;\n").arg(variableName(int(i)), procedure.variables[i].type.castType());
    for (const QString &record : writer.records())
        parts.declarations += record + QStringLiteral(" RECORD;\n");
    parts.declarations += QStringLiteral("zq_columns TEXT := '';\n");
    return parts;
}

// "CREATE OR REPLACE FUNCTION name(parameters) RETURNS type …" with the body dollar-quoted.
QString createFunction(const QString &name, const QStringList &parameters, const QString &returns, const QString &function)
{
    QString tag = QStringLiteral("$zq$");
    for (int n = 1; function.contains(tag); ++n)
        tag = QStringLiteral("$zq%1$").arg(n);
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS %3 LANGUAGE plpgsql AS %4\n%5%4")
        .arg(name, parameters.join(QStringLiteral(", ")), returns, tag, function);
}

QString functionText(const Procedure &procedure, const QString &name, const FunctionParts &parts)
{
    QStringList parameters;
    for (int i = 0; i < procedure.parameterCount; ++i)
        parameters << QStringLiteral("%1 %2").arg(variableName(i), procedure.variables[size_t(i)].type.castType());
    // Any fault takes back what the function wrote and hands the call to the statement language.
    return createFunction(name, parameters, QStringLiteral("TEXT"),
                          QStringLiteral("DECLARE\n%1BEGIN\n%2RETURN zq_columns;\nEXCEPTION WHEN OTHERS THEN\nRETURN NULL;\nEND\n")
                              .arg(parts.declarations, parts.body));
}

// The series runs every call's statements in one block of its own, so the
// calls share one subtransaction. When a call fails, all are taken back and
// the calls before it run again without it; the caller goes on from it.
QString seriesText(const Procedure &procedure, const QString &name, const FunctionParts &parts)
{
    if (procedure.parameterCount == 0)
        return {};
    QStringList parameters;
    QString arguments;
    for (int i = 0; i < procedure.parameterCount; ++i) {
        const QString type = procedure.variables[size_t(i)].type.castType();
        parameters << QStringLiteral("%1 %2[]").arg(variableName(i), type);
        // A parameter holds its value as given, as the function's own parameter does (no length or scale).
        arguments += QStringLiteral("%1 %2 := %3.%1[zq_i];\n").arg(variableName(i), type.section(QLatin1Char('('), 0, 0), name);
    }
    return createFunction(name, parameters, QStringLiteral("INTEGER"),
                          QStringLiteral("DECLARE\nzq_n INTEGER := COALESCE(ARRAY_LENGTH(%1, 1), 0);\nzq_last INTEGER := zq_n;\n"
                                         "zq_k INTEGER := 0;\nBEGIN\nLOOP\nBEGIN\nFOR zq_i IN 1 .. zq_last LOOP\nzq_k := zq_i;\n"
                                         "DECLARE\n%2%3BEGIN\n%4END;\nEND LOOP;\nRETURN zq_last;\n"
                                         "EXCEPTION WHEN OTHERS THEN\nIF zq_k <= 1 THEN\nRETURN 0;\nEND IF;\nEND;\n"
                                         "zq_last := zq_k - 1;\nEND LOOP;\nEND\n")
                              .arg(variableName(0), arguments, parts.declarations, parts.body));
}

} // namespace

QString pgFunctionText(Database &db, const Procedure &procedure, const QString &name)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return {};
    const auto parts = functionParts(connection, procedure);
    return parts ? functionText(procedure, name, *parts) : QString();
}

void installPgFunction(Database &db, const Procedure &procedure, qint64 version)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return;
    Guard guard(connection);
    if (!guard.usable())
        return;
    const auto parts = functionParts(connection, procedure);
    if (!parts || !connection.command(functionText(procedure, pgFunctionName(version), *parts)))
        return;
    const QString series = seriesText(procedure, pgSeriesFunctionName(version), *parts);
    if (series.isEmpty() || connection.command(series))
        guard.keep();
}

void dropPgFunction(Database &db, qint64 version)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return;
    Guard guard(connection);
    if (guard.usable() && connection.command(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(pgSeriesFunctionName(version)))
        && connection.command(QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(pgFunctionName(version))))
        guard.keep();
}

namespace {

bool functionExists(Database &db, const QString &name)
{
    return db.isPostgres()
           && db.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAME = ? AND PRONAMESPACE = CAST(CURRENT_SCHEMA() AS REGNAMESPACE)"),
                        {name})
                      .toInt()
                  > 0;
}

// An array's text form of the values, each quoted as an element.
QString arrayLiteral(const QVariantList &values)
{
    QStringList elements;
    elements.reserve(values.size());
    for (const QVariant &value : values) {
        if (value.isNull()) {
            elements << QStringLiteral("NULL");
            continue;
        }
        QString text = value.toString();
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        text.replace(QLatin1Char('"'), QLatin1String("\\\""));
        elements << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}');
}

// "SELECT function(CAST(? AS type)…)" prepared on the connection; suffix "[]" takes arrays of the parameters' types.
std::unique_ptr<QSqlQuery> preparedCall(Database &db, const Procedure &procedure, const QString &function, const QString &suffix)
{
    QStringList marks;
    for (int i = 0; i < procedure.parameterCount; ++i)
        marks << QStringLiteral("CAST(? AS %1%2)").arg(procedure.variables[size_t(i)].type.castType(), suffix);
    auto query = std::make_unique<QSqlQuery>(db.connection());
    query->setForwardOnly(true);
    if (!query->prepare(QStringLiteral("SELECT %1(%2)").arg(function, marks.join(QStringLiteral(", ")))))
        throw SqlError(query->lastError().databaseText());
    return query;
}

} // namespace

bool pgFunctionExists(Database &db, qint64 version) { return functionExists(db, pgFunctionName(version)); }
bool pgSeriesFunctionExists(Database &db, qint64 version) { return functionExists(db, pgSeriesFunctionName(version)); }

std::optional<Rows> PgFunctionCall::run(Database &db, const Procedure &procedure, const QVariantList &arguments,
                                        const QStringList &argumentNames)
{
    // A function that hands back most calls only adds a round trip.
    if (m_declined > 16 && m_declined * 2 > m_calls)
        return std::nullopt;
    QVariantList values(procedure.parameterCount);
    int position = 0;
    for (int i = 0; i < arguments.size(); ++i) {
        int slot = position;
        const QString name = argumentNames.value(i);
        if (!name.isEmpty())
            slot = procedure.variableIndex(name);
        else
            ++position;
        if (slot < 0 || slot >= procedure.parameterCount)
            return std::nullopt; // the statement language names the fault
        try {
            const Variable &v = procedure.variables[size_t(slot)];
            values[slot] = v.type.coerce(arguments[i], v.name);
        } catch (const SqlError &) {
            return std::nullopt;
        }
    }
    if (!m_query)
        m_query = preparedCall(db, procedure, m_name, QString());
    for (int i = 0; i < values.size(); ++i)
        m_query->bindValue(i, values[i]);
    platform::sql::execPrepared(*m_query);
    ++m_calls;
    std::optional<Rows> result;
    if (m_query->next() && !m_query->value(0).isNull()) {
        result.emplace();
        const QString columns = m_query->value(0).toString();
        if (!columns.isEmpty())
            result->columns = columns.split(QLatin1Char('\t'));
    } else {
        ++m_declined;
    }
    m_query->finish();
    return result;
}

int PgFunctionCall::runSeries(Database &db, const Procedure &procedure, const QList<QVariantList> &argumentLists)
{
    if (m_seriesName.isEmpty() || (m_declined > 16 && m_declined * 2 > m_calls))
        return -1;
    std::vector<QVariantList> columns(size_t(procedure.parameterCount));
    for (const QVariantList &arguments : argumentLists) {
        if (arguments.size() > procedure.parameterCount)
            return 0; // the statement language names the fault
        for (int slot = 0; slot < procedure.parameterCount; ++slot) {
            try {
                const Variable &v = procedure.variables[size_t(slot)];
                columns[size_t(slot)] << v.type.coerce(arguments.value(slot), v.name);
            } catch (const SqlError &) {
                return 0;
            }
        }
    }
    if (!m_seriesQuery)
        m_seriesQuery = preparedCall(db, procedure, m_seriesName, QStringLiteral("[]"));
    for (int i = 0; i < procedure.parameterCount; ++i)
        m_seriesQuery->bindValue(i, arrayLiteral(columns[size_t(i)]));
    platform::sql::execPrepared(*m_seriesQuery);
    const int done = m_seriesQuery->next() ? m_seriesQuery->value(0).toInt() : 0;
    m_seriesQuery->finish();
    m_calls += done; // a call handed back is counted when it is run alone
    return done;
}

} // namespace server::posting
