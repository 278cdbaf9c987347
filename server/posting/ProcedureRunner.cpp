#include "ProcedureRunner.h"

#include "ProcedureCheck.h"

#include "platform/sql/SqlLexer.h"
#include "platform/sql/SqliteStatement.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
    // A whole variable against a whole literal (an IF on a type or a mode) needs no reading as decimals.
    if (test.numeric && value.typeId() == QMetaType::LongLong && test.literal.typeId() == QMetaType::LongLong)
        return value.toLongLong() == test.literal.toLongLong();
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
        throw platform::sql::EngineError(driverMessage(error.text()), engine->state(), error.detail());
    throw SqlError(driverMessage(error.text()), error.detail());
}

// "INSERT INTO t (…) VALUES (…) RETURNING k [[AS] name]" of one row where k
// is the rowid of table t (its INTEGER PRIMARY KEY, as SQLite itself reads
// it): the text without its RETURNING clause, and the name of the one column
// returned. SQLite would gather the returned row in a table of its own made
// for each run; the connection already knows the key it gave the row.
struct RowidReturning {
    QString insert;
    QString column;
};

std::optional<RowidReturning> rowidReturning(void *handle, const QString &sql)
{
    using platform::sql::SqlToken;
    const auto tokens = platform::sql::significantTokens(sql);
    if (!tokens)
        return std::nullopt;
    std::vector<SqlToken> t = std::move(*tokens);
    if (!t.empty() && platform::sql::tokenText(sql, t.back()) == QLatin1String(";"))
        t.pop_back();
    const auto word = [&](size_t i, QLatin1String w) {
        return i < t.size() && t[i].is(SqlToken::Word) && platform::sql::tokenText(sql, t[i]).compare(w, Qt::CaseInsensitive) == 0;
    };
    const auto symbol = [&](size_t i, QLatin1String c) { return i < t.size() && t[i].is(SqlToken::Symbol) && platform::sql::tokenText(sql, t[i]) == c; };
    const auto name = [&](size_t i) -> QString {
        if (i >= t.size())
            return {};
        if (t[i].is(SqlToken::Word))
            return platform::sql::tokenText(sql, t[i]);
        return t[i].is(SqlToken::QuotedName) ? platform::sql::unquoted(sql, t[i]) : QString();
    };
    // The parenthesised list opening at t[i]: the index past its ")".
    const auto pastList = [&](size_t i) -> size_t {
        if (!symbol(i, QLatin1String("(")))
            return 0;
        for (int depth = 0; i < t.size(); ++i) {
            if (symbol(i, QLatin1String("(")))
                ++depth;
            else if (symbol(i, QLatin1String(")")) && --depth == 0)
                return i + 1;
        }
        return 0;
    };
    const QString table = name(2);
    if (!word(0, QLatin1String("INSERT")) || !word(1, QLatin1String("INTO")) || table.isEmpty())
        return std::nullopt;
    const size_t values = pastList(3);
    if (values == 0 || !word(values, QLatin1String("VALUES")))
        return std::nullopt;
    const size_t returning = pastList(values + 1);
    const QString key = name(returning + 1);
    if (returning == 0 || !word(returning, QLatin1String("RETURNING")) || key.isEmpty())
        return std::nullopt;
    QString column = key;
    size_t end = returning + 2;
    if (word(end, QLatin1String("AS")))
        ++end;
    if (end < t.size()) {
        column = name(end);
        if (column.isEmpty() || end + 1 != t.size())
            return std::nullopt;
    }
    // A table (not a view) whose column is the rowid itself.
    auto *db = static_cast<sqlite3 *>(handle);
    const QByteArray tableName = table.toUtf8(), keyName = key.toUtf8();
    if (sqlite3_table_column_metadata(db, nullptr, tableName.constData(), keyName.constData(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr)
        != SQLITE_OK)
        return std::nullopt;
    const auto quoted = [](const QString &n) { return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); };
    const QByteArray explain = QStringLiteral("EXPLAIN SELECT %1 FROM %2").arg(quoted(key), quoted(table)).toUtf8();
    sqlite3_stmt *program = nullptr;
    if (sqlite3_prepare_v2(db, explain.constData(), int(explain.size()), &program, nullptr) != SQLITE_OK) {
        sqlite3_finalize(program);
        return std::nullopt;
    }
    bool rowid = false; // read as the rowid, from the table or from an index
    while (sqlite3_step(program) == SQLITE_ROW) {
        const char *opcode = reinterpret_cast<const char *>(sqlite3_column_text(program, 1));
        rowid = rowid || qstrcmp(opcode, "Rowid") == 0 || qstrcmp(opcode, "IdxRowid") == 0;
    }
    sqlite3_finalize(program);
    if (!rowid)
        return std::nullopt;
    return RowidReturning{sql.left(t[returning].start).trimmed(), column};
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
                m_handle = db.sqliteHandle();
                const std::optional<RowidReturning> plain = rowidReturning(m_handle, sql);
                if (plain)
                    m_rowidColumn = plain->column;
                m_sqlite = &db.sqliteStatement(plain ? plain->insert : sql);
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

    // Binds the variables of the pool at the picked places, in order.
    void run(const QVariant *pool, const int *picks, qsizetype count)
    {
        try {
            if (m_sqlite) {
                m_sqlite->run(pool, picks, count);
                if (!m_rowidColumn.isEmpty()) {
                    auto *db = static_cast<sqlite3 *>(m_handle);
                    m_rowid = sqlite3_changes(db) > 0 ? std::optional<qint64>(sqlite3_last_insert_rowid(db)) : std::nullopt;
                    m_rowShown = false;
                }
                return;
            }
            for (qsizetype i = 0; i < count; ++i)
                m_query->bindValue(int(i), pool[picks[i]]);
            platform::sql::execPrepared(*m_query);
        } catch (const SqlError &e) {
            throwDriverMessage(e);
        }
    }

    bool next()
    {
        if (!m_sqlite)
            return m_query->next();
        if (!m_rowidColumn.isEmpty()) {
            const bool row = m_rowid && !m_rowShown;
            m_rowShown = true;
            return row;
        }
        try {
            return m_sqlite->next();
        } catch (const SqlError &e) {
            throwDriverMessage(e);
        }
    }

    QVariant value(int column) const
    {
        if (!m_rowidColumn.isEmpty())
            return column == 0 && m_rowid && m_rowShown ? QVariant(qlonglong(*m_rowid)) : QVariant();
        return m_sqlite ? m_sqlite->value(column) : m_query->value(column);
    }

    QVariant keptText(int column, qsizetype maxBytes) const
    {
        return m_sqlite && m_rowidColumn.isEmpty() ? m_sqlite->keptText(column, maxBytes) : QVariant();
    }

    // Read once: a query of no rows, as most checks of a procedure are, still
    // hands back its columns, and building their names costs more than its run.
    const QStringList &columns()
    {
        if (m_columns)
            return *m_columns;
        QStringList &names = m_columns.emplace();
        if (!m_rowidColumn.isEmpty()) {
            names << m_rowidColumn;
        } else if (m_sqlite) {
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
        m_rowid.reset();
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
    // SQLite: an INSERT returning its rowid runs without RETURNING, and its row is this.
    void *m_handle = nullptr;
    QString m_rowidColumn;
    std::optional<qint64> m_rowid;
    bool m_rowShown = false;
    std::optional<QStringList> m_columns;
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
    bool handsBack() const { return !m_result.rows.isEmpty(); }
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
        // The variables stay put while the statement runs: texts are bound without a copy.
        kept->run(m_values.constData(), sql.binds.constData(), sql.binds.size());
        return *kept;
    }

    // A column into a variable no statement reads: only its refusal counts (a
    // number variable given what is no number), and a text or a whole number has none.
    void checkUnread(int index, const KeptStatement &query, int column) const
    {
        const Variable &v = m_procedure.variables[size_t(index)];
        if (v.type.kind == VariableType::Varchar || v.type.kind == VariableType::Text)
            return;
        const QVariant value = query.value(column);
        if (!value.isNull() && value.typeId() != QMetaType::LongLong)
            v.type.coerce(value, v.name);
    }

    // A column into a variable only bound again: a text its type takes whole
    // stays as SQLite gave it, the rest is coerced.
    void passOn(int index, const KeptStatement &query, int column)
    {
        const VariableType &type = m_procedure.variables[size_t(index)].type;
        if (type.kind == VariableType::Varchar || type.kind == VariableType::Text) {
            // A text of no more bytes than the length has no more characters either.
            QVariant text = query.keptText(column, type.kind == VariableType::Varchar ? type.length : -1);
            if (text.isValid()) {
                m_values[index] = std::move(text);
                return;
            }
        }
        assign(index, query.value(column));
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
                for (int i = 0; i < map->size(); ++i) {
                    const int variable = (*map)[i];
                    if (variable < 0)
                        continue;
                    switch (m_prepared.uses[size_t(variable)]) {
                    case PreparedProcedure::Use::Unread:
                        checkUnread(variable, query, i);
                        break;
                    case PreparedProcedure::Use::BoundOnly:
                        passOn(variable, query, i);
                        break;
                    case PreparedProcedure::Use::Read:
                        assign(variable, query.value(i));
                        break;
                    }
                }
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
        const CallerRoles held(m_prepared.heldRoles);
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

// The call's own savepoint (or a series' one). Inside an open transaction it
// is one statement each way, kept prepared on SQLite (PostgreSQL prepares no
// SAVEPOINT); the caller's Transaction objects nest around it unchanged.
class CallSavepoint {
public:
    explicit CallSavepoint(Database &db, const QString &name = QStringLiteral("ZQ_PROC")) : m_db(db), m_name(name)
    {
        if (db.transactionDepth() == 0)
            m_transaction.emplace(db);
        else
            run(QStringLiteral("SAVEPOINT ") + m_name);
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
            run(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    }
    void rollback()
    {
        m_open = false;
        if (m_transaction) {
            m_transaction->rollback();
        } else {
            m_db.noteRollback();
            run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
            run(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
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
    const QString m_name;
    std::optional<platform::sql::Transaction> m_transaction;
    bool m_open = false;
};

// A statement the role lacks a right for, as a bookkeeper reads it: the
// object and the right, where the server names the object; the server's own
// words are of its language and name no right.
QString missingRight(const Statement &s, const QString &driverText)
{
    static const QRegularExpression denied(QStringLiteral("permission denied for (schema|table|view|sequence|function|column) (\\S+)"));
    const auto match = denied.match(driverText);
    const QString statement = shortened(s.source);
    const QString kind = match.captured(1);
    const QString head = s.source.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    const QString written = head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE")
                                ? tr("%1 lub SELECT").arg(head)
                                : QStringLiteral("SELECT");
    const struct {
        const char *kind;
        const char *object;
        QString right;
    } objects[] = {
        {"schema", "schematu", QStringLiteral("USAGE")}, {"table", "tabeli", written},     {"view", "widoku", written},
        {"sequence", "sekwencji", QStringLiteral("USAGE")}, {"function", "funkcji", QStringLiteral("EXECUTE")}, {"column", "kolumny", written},
    };
    for (const auto &o : objects)
        if (kind == QLatin1String(o.kind))
            return tr("polecenie „%1” wymaga prawa %2 do %3 „%4”, którego nie masz.").arg(statement, o.right, tr(o.object), match.captured(2));
    return tr("polecenie „%1” sięga do obiektu bazy danych, do którego nie masz prawa.").arg(statement);
}

void prepareBlock(Database &db, const Procedure &procedure, const std::vector<Statement> &block)
{
    for (const Statement &s : block) {
        if (!s.sql.sql.isEmpty()) {
            try {
                platform::sql::prepareOnly(db, s.sql.sql);
            } catch (const platform::sql::EngineError &e) {
                if (e.state() != QLatin1String("42501"))
                    throw ProcedureError(faultLine(db, s.sql, e.text(), s.line), driverMessage(e.text()));
                throw ProcedureError(s.line, missingRight(s, e.text()));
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

void markUses(const std::vector<Statement> &block, std::vector<PreparedProcedure::Use> &uses)
{
    using Use = PreparedProcedure::Use;
    for (const Statement &s : block) {
        for (int variable : s.sql.binds)
            uses[size_t(variable)] = std::max(uses[size_t(variable)], Use::BoundOnly);
        if (s.quick && s.quick->variable >= 0)
            uses[size_t(s.quick->variable)] = Use::Read;
        for (const Statement::Argument &a : s.arguments)
            if (a.variable >= 0)
                uses[size_t(a.variable)] = Use::Read;
        markUses(s.thenBranch, uses);
        markUses(s.elseBranch, uses);
    }
}

} // namespace

PreparedProcedure::PreparedProcedure(std::shared_ptr<const Procedure> parsed)
    : procedure(std::move(parsed)), columnVariables(size_t(procedure->statementCount)), uses(procedure->variables.size(), Use::Unread)
{
    queries.resize(size_t(procedure->statementCount));
    markUses(procedure->body, uses);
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

platform::sql::SeriesResult ProcedureRunner::runSeries(Database &db, PreparedProcedure &procedure, const QList<QVariantList> &argumentLists)
{
    if (!db.isSqlite() || db.transactionDepth() == 0 || argumentLists.isEmpty())
        return {};
    const int count = int(argumentLists.size());
    int stopped = count;
    {
        Nesting nesting;
        CallSavepoint series(db, QStringLiteral("ZQ_SERIES"));
        for (int i = 0; i < count && stopped == count; ++i) {
            Frame frame(db, procedure);
            try {
                frame.setArguments(argumentLists[i], {});
                frame.runBlock(procedure.procedure->body);
                if (frame.discarded() || frame.handsBack())
                    stopped = i;
            } catch (const SqlError &) {
                if (db.unitLost()) // the engine took the whole unit back: nothing is left to sort out
                    throw;
                stopped = i;
            }
        }
        if (stopped == count) {
            series.release();
            return {count, {}};
        }
        series.rollback();
    }
    // The calls before the one that stopped the series, again, each as alone;
    // that one is the caller's to call alone, for its own error, rows or preview.
    for (int i = 0; i < stopped; ++i) {
        try {
            run(db, procedure, argumentLists[i]);
        } catch (const SqlError &) {
            if (db.unitLost())
                throw;
            return {i, {}};
        }
    }
    return {stopped, {}};
}

void ProcedureRunner::prepareAll(Database &db, const Procedure &procedure)
{
    // A statement that fails to prepare spoils an open PostgreSQL transaction: try them under a savepoint.
    platform::sql::Transaction transaction(db);
    prepareBlock(db, procedure, procedure.body);
    transaction.rollback();
}

} // namespace server::posting
