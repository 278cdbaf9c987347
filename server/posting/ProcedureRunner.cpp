#include "ProcedureRunner.h"

#include "platform/sql/SqliteStatement.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QVarLengthArray>

#include <optional>

#include <sqlite3.h>

namespace server::posting {

using platform::sql::Database;
using platform::sql::Rows;
using platform::sql::SqlError;
using platform::text::Decimal;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("server", text); }

thread_local int t_nesting = 0;

struct Nesting {
    Nesting()
    {
        if (t_nesting >= ProcedureRunner::kMaxNesting)
            throw SqlError(tr("Przekroczono dopuszczalne zagnieżdżenie wywołań procedur (%1).").arg(ProcedureRunner::kMaxNesting));
        ++t_nesting;
    }
    ~Nesting() { --t_nesting; }
};

QString errorText(const QSqlError &error)
{
    return error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
}

bool sameValue(const QVariant &value, const Statement::QuickTest &test)
{
    if (test.numeric) {
        const auto a = Decimal::parse(value.toString());
        const auto b = Decimal::parse(test.literal.toString());
        if (a && b)
            return *a == *b;
    }
    return value.toString() == test.literal.toString();
}

bool quickResult(const Statement::QuickTest &test, const QVariant &value)
{
    switch (test.op) {
    case Statement::QuickTest::IsNull:
        return value.isNull();
    case Statement::QuickTest::IsNotNull:
        return !value.isNull();
    case Statement::QuickTest::Equal:
        return !value.isNull() && sameValue(value, test);
    case Statement::QuickTest::NotEqual:
        return !value.isNull() && !sameValue(value, test);
    }
    return false;
}

// The driver's message of a failed statement, with the engine's code of the
// failure kept for the caller (a full disk stops a whole run).
[[noreturn]] void throwDriverMessage(const SqlError &error)
{
    if (const auto *engine = dynamic_cast<const platform::sql::EngineError *>(&error))
        throw platform::sql::EngineError(driverMessage(error.text()), engine->state());
    throw SqlError(driverMessage(error.text()));
}

} // namespace

// One statement as the connection keeps it prepared: on SQLite through the
// library's own interface (Qt names every bound value anew on each run, which
// costs more than most statements of a posting procedure), elsewhere a
// forward-only QSqlQuery. Read the same way on both.
class KeptStatement {
public:
    KeptStatement(Database &db, const QString &sql)
    {
        if (db.isSqlite()) {
            try {
                m_sqlite = &db.sqliteStatement(sql);
            } catch (const SqlError &e) {
                throwDriverMessage(e);
            }
            return;
        }
        m_query = std::make_unique<QSqlQuery>(db.connection());
        m_query->setForwardOnly(true);
        if (!m_query->prepare(sql))
            throw SqlError(driverMessage(errorText(m_query->lastError())));
    }

    void run(const QVariant *values, qsizetype count)
    {
        try {
            if (m_sqlite) {
                m_sqlite->run(values, count);
                return;
            }
            for (qsizetype i = 0; i < count; ++i)
                m_query->bindValue(int(i), values[i]);
            platform::sql::execPrepared(*m_query);
        } catch (const SqlError &e) {
            throwDriverMessage(e);
        }
    }

    bool next()
    {
        if (!m_sqlite)
            return m_query->next();
        try {
            return m_sqlite->next();
        } catch (const SqlError &e) {
            throwDriverMessage(e);
        }
    }

    QVariant value(int column) const { return m_sqlite ? m_sqlite->value(column) : m_query->value(column); }

    QStringList columns() const
    {
        QStringList names;
        if (m_sqlite) {
            for (int i = 0; i < m_sqlite->columnCount(); ++i)
                names << m_sqlite->columnName(i);
        } else {
            const QSqlRecord record = m_query->record();
            for (int i = 0; i < record.count(); ++i)
                names << record.fieldName(i);
        }
        return names;
    }

    void finish()
    {
        if (m_sqlite)
            m_sqlite->finish();
        else
            m_query->finish();
    }

private:
    // Kept by the connection, which finalizes it before it closes; a kept
    // procedure of a closed connection is never run again.
    platform::sql::SqliteStatement *m_sqlite = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
};

namespace {

class Frame {
public:
    Frame(Database &db, PreparedProcedure &prepared) : m_db(db), m_prepared(prepared), m_procedure(*prepared.procedure)
    {
        m_values.resize(int(m_procedure.variables.size()));
    }

    void setArguments(const QVariantList &arguments, const QStringList &names)
    {
        int position = 0;
        for (int i = 0; i < arguments.size(); ++i) {
            int slot = position;
            const QString name = names.value(i);
            if (!name.isEmpty()) {
                slot = m_procedure.variableIndex(name);
                if (slot < 0 || slot >= m_procedure.parameterCount)
                    throw SqlError(QStringLiteral("@%1 is not a parameter for procedure %2.").arg(name, m_procedure.name));
            } else {
                ++position;
            }
            if (slot >= m_procedure.parameterCount)
                throw SqlError(QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(m_procedure.name));
            assign(slot, arguments[i]);
        }
    }

    void runBlock(const std::vector<Statement> &block)
    {
        for (const Statement &s : block)
            runStatement(s);
    }

    bool discarded() const { return m_discard; }
    Rows takeResult() { return std::move(m_result); }

private:
    void assign(int index, const QVariant &value)
    {
        const Variable &v = m_procedure.variables[size_t(index)];
        m_values[index] = v.type.coerce(value, v.name);
    }

    KeptStatement &execute(const Statement &statement)
    {
        const BoundSql &sql = statement.sql;
        auto &kept = m_prepared.queries[size_t(statement.index)];
        if (!kept)
            kept = std::make_unique<KeptStatement>(m_db, sql.sql);
        // Copies share the texts with the variables, which stay put while the statement runs.
        QVarLengthArray<QVariant, 32> values;
        for (int variable : sql.binds)
            values.append(m_values[variable]);
        kept->run(values.constData(), values.size());
        return *kept;
    }

    // The first row's columns into the variables of their names.
    void assignRow(const QVector<int> &columns, const QVariantList &row)
    {
        for (int i = 0; i < columns.size() && i < row.size(); ++i)
            if (columns[i] >= 0)
                assign(columns[i], row[i]);
    }

    QVector<int> columnVariables(const QStringList &columns) const
    {
        QVector<int> map;
        for (const QString &column : columns) {
            const int index = m_procedure.variableIndex(column);
            map << (index >= m_procedure.parameterCount ? index : -1);
        }
        return map;
    }

    static bool assignsAny(const QVector<int> &map)
    {
        return std::any_of(map.begin(), map.end(), [](int v) { return v >= 0; });
    }

    void runStatement(const Statement &s)
    {
        switch (s.kind) {
        case Statement::Kind::Sql:
            runSql(s);
            break;
        case Statement::Kind::If: {
            bool holds;
            if (s.quick) {
                holds = quickResult(*s.quick, m_values[s.quick->variable]);
            } else {
                KeptStatement &query = execute(s);
                holds = query.next() && query.value(0).toInt() == 1;
                query.finish();
            }
            runBlock(holds ? s.thenBranch : s.elseBranch);
            break;
        }
        case Statement::Kind::Call:
            runCall(s);
            break;
        case Statement::Kind::Discard:
            m_discard = true;
            break;
        }
    }

    void runSql(const Statement &s)
    {
        KeptStatement &query = execute(s);
        if (!s.returnsRows) {
            query.finish();
            return;
        }
        auto &map = m_prepared.columnVariables[size_t(s.index)];
        if (!map)
            map = columnVariables(query.columns());
        if (assignsAny(*map)) {
            if (query.next())
                for (int i = 0; i < map->size(); ++i)
                    if ((*map)[i] >= 0)
                        assign((*map)[i], query.value(i));
        } else if (s.isQuery) {
            Rows rows;
            rows.columns = query.columns();
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < rows.columns.size(); ++i)
                    row << query.value(i);
                rows.rows << row;
            }
            if (!rows.rows.isEmpty() || m_result.rows.isEmpty())
                m_result = std::move(rows);
        }
        query.finish();
    }

    void runCall(const Statement &s)
    {
        QVariantList expressions;
        if (!s.sql.sql.isEmpty()) {
            KeptStatement &query = execute(s);
            if (query.next())
                for (int i = 0; i < query.columns().size(); ++i)
                    expressions << query.value(i);
            query.finish();
        }
        QVariantList arguments;
        for (const Statement::Argument &a : s.arguments) {
            if (a.variable >= 0)
                arguments << m_values[a.variable];
            else if (a.expression >= 0)
                arguments << expressions.value(a.expression);
            else
                arguments << a.literal;
        }
        const Rows rows = m_db.call(s.callee, arguments);
        if (!rows.rows.isEmpty())
            assignRow(columnVariables(rows.columns), rows.rows.first());
    }

    Database &m_db;
    PreparedProcedure &m_prepared;
    const Procedure &m_procedure;
    QVariantList m_values;
    Rows m_result;
    bool m_discard = false;
};

// The line of the text where the driver found the fault, counted from the statement's first line.
int faultLine(Database &db, const BoundSql &sql, const QString &error, int statementLine)
{
    if (db.isSqlite()) {
        auto *handle = static_cast<sqlite3 *>(db.sqliteHandle());
        const int offset = handle ? sqlite3_error_offset(handle) : -1;
        if (offset > 0)
            return statementLine + int(sql.sql.toUtf8().left(offset).count('\n'));
        return statementLine;
    }
    static const QRegularExpression position(QStringLiteral("\\bLINE (\\d+):"));
    const auto match = position.match(error);
    if (match.hasMatch())
        return statementLine + match.captured(1).toInt() - 1;
    return statementLine;
}

// The call's own savepoint. Inside an open transaction it is one statement
// each way, kept prepared on SQLite (PostgreSQL prepares no SAVEPOINT); the
// caller's Transaction objects nest around it unchanged.
class CallSavepoint {
public:
    explicit CallSavepoint(Database &db) : m_db(db)
    {
        if (db.transactionDepth() == 0)
            m_transaction.emplace(db);
        else
            run(QStringLiteral("SAVEPOINT ZQ_PROC"));
        m_open = true;
    }
    ~CallSavepoint()
    {
        if (m_open) {
            try {
                rollback();
            } catch (const SqlError &) {
                // The connection reports the failure on its next statement.
            }
        }
    }
    void release()
    {
        m_open = false;
        if (m_transaction)
            m_transaction->commit();
        else
            run(QStringLiteral("RELEASE SAVEPOINT ZQ_PROC"));
    }
    void rollback()
    {
        m_open = false;
        if (m_transaction) {
            m_transaction->rollback();
        } else {
            m_db.noteRollback();
            run(QStringLiteral("ROLLBACK TO SAVEPOINT ZQ_PROC"));
            run(QStringLiteral("RELEASE SAVEPOINT ZQ_PROC"));
        }
    }

private:
    // Through the library's own interface on SQLite: Qt's query costs more than the savepoint.
    void run(const QString &sql)
    {
        if (!m_db.isSqlite()) {
            m_db.exec(sql);
            return;
        }
        platform::sql::SqliteStatement &statement = m_db.sqliteStatement(sql);
        statement.run(nullptr, 0);
        statement.finish();
    }

    Database &m_db;
    std::optional<platform::sql::Transaction> m_transaction;
    bool m_open = false;
};

void prepareBlock(Database &db, const Procedure &procedure, const std::vector<Statement> &block)
{
    for (const Statement &s : block) {
        if (!s.sql.sql.isEmpty()) {
            try {
                platform::sql::prepareOnly(db, s.sql.sql);
            } catch (const SqlError &e) {
                throw ProcedureError(faultLine(db, s.sql, e.text(), s.line), driverMessage(e.text()));
            }
        }
        if (s.kind == Statement::Kind::Call && s.callee.compare(procedure.name, Qt::CaseInsensitive) != 0) {
            auto *resolver = db.procedureResolver();
            if (!resolver || !resolver->hasProcedure(db, s.callee))
                throw ProcedureError(s.line, tr("Nie znaleziono procedury %1.").arg(s.callee));
        }
        prepareBlock(db, procedure, s.thenBranch);
        prepareBlock(db, procedure, s.elseBranch);
    }
}

} // namespace

PreparedProcedure::PreparedProcedure(std::shared_ptr<const Procedure> parsed)
    : procedure(std::move(parsed)), columnVariables(size_t(procedure->statementCount))
{
    queries.resize(size_t(procedure->statementCount));
}

PreparedProcedure::~PreparedProcedure() = default;
PreparedProcedure::PreparedProcedure(PreparedProcedure &&) noexcept = default;
PreparedProcedure &PreparedProcedure::operator=(PreparedProcedure &&) noexcept = default;

Rows ProcedureRunner::run(Database &db, PreparedProcedure &procedure, const QVariantList &arguments,
                          const QStringList &argumentNames)
{
    Nesting nesting;
    if (procedure.pgFunction) {
        if (auto rows = procedure.pgFunction->run(db, *procedure.procedure, arguments, argumentNames))
            return std::move(*rows);
    }
    Frame frame(db, procedure);
    frame.setArguments(arguments, argumentNames);
    CallSavepoint savepoint(db);
    frame.runBlock(procedure.procedure->body);
    if (frame.discarded())
        savepoint.rollback();
    else
        savepoint.release();
    return frame.takeResult();
}

void ProcedureRunner::prepareAll(Database &db, const Procedure &procedure)
{
    // A statement that fails to prepare spoils an open PostgreSQL transaction: try them under a savepoint.
    platform::sql::Transaction transaction(db);
    prepareBlock(db, procedure, procedure.body);
    transaction.rollback();
}

} // namespace server::posting
