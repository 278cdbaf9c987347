#include "PgFunction.h"

#include "platform/sql/PgConnection.h"
#include "platform/sql/SqlLexer.h"

#include <QHash>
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
// A variable's column in the table of a series' calls.
QString bulkColumn(int index) { return QStringLiteral("zq_b%1").arg(index); }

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

// The text's tokens, comments left out; nullopt when it does not read to its end.
std::optional<std::vector<platform::sql::SqlToken>> significantTokens(const QString &sql)
{
    const platform::sql::SqlScan scan = platform::sql::scanSql(sql);
    if (!scan.ok())
        return std::nullopt;
    std::vector<platform::sql::SqlToken> tokens;
    for (const platform::sql::SqlToken &t : scan.tokens)
        if (!t.is(platform::sql::SqlToken::Comment))
            tokens.push_back(t);
    return tokens;
}

// A name token's name upper-cased (a quoted one without its quotes); empty for any other token.
QString upperName(const QString &sql, const platform::sql::SqlToken &t)
{
    if (t.is(platform::sql::SqlToken::Word))
        return platform::sql::tokenText(sql, t).toUpper();
    if (t.is(platform::sql::SqlToken::QuotedName))
        return platform::sql::unquoted(sql, t).toUpper();
    return {};
}

// "INSERT … VALUES (…) RETURNING …" of one row: PL/pgSQL reads its row
// straight, without a common table expression around it.
bool isSingleRowInsert(const QString &sql)
{
    const auto tokens = significantTokens(sql);
    if (!tokens)
        return false;
    std::vector<QString> words; // key words upper-cased
    for (const platform::sql::SqlToken &t : *tokens)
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

// "@v = literal" and kin as the statement language decides them, the variable
// read as name; empty when only the statement language can (a text compared with a number).
QString quickCondition(const Procedure &procedure, const Statement::QuickTest &test, const QString &name)
{
    switch (test.op) {
    case Statement::QuickTest::IsNull:
        return name + QStringLiteral(" IS NULL");
    case Statement::QuickTest::IsNotNull:
        return name + QStringLiteral(" IS NOT NULL");
    case Statement::QuickTest::Equal:
    case Statement::QuickTest::NotEqual:
        break;
    }
    const QString op = test.op == Statement::QuickTest::Equal ? QStringLiteral("=") : QStringLiteral("<>");
    const VariableType &type = procedure.variables[size_t(test.variable)].type;
    const QString literal = test.literal.toString();
    if (test.numeric) {
        const bool number = type.kind == VariableType::Integer || type.kind == VariableType::BigInt || type.kind == VariableType::Numeric;
        if (!number || literal.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return {};
        return QStringLiteral("(%1 IS NOT NULL AND %1 %2 %3)").arg(name, op, literal);
    }
    return QStringLiteral("(%1 IS NOT NULL AND CAST(%1 AS TEXT) %2 %3)").arg(name, op, platform::sql::sqlLiteral(literal));
}

// The variables some statement reads (or hands to a call).
void readVariables(const std::vector<Statement> &statements, QSet<int> &read)
{
    for (const Statement &s : statements) {
        for (int index : s.sql.binds)
            read.insert(index);
        if (s.quick)
            read.insert(s.quick->variable);
        for (const Statement::Argument &a : s.arguments)
            read.insert(a.variable);
        readVariables(s.thenBranch, read);
        readVariables(s.elseBranch, read);
    }
}

// The statements' result columns as the server plans them, each asked once
// for both forms of a procedure's function.
class Descriptions {
public:
    explicit Descriptions(PgConnection &connection) : m_connection(connection) {}
    // nullopt when the statement does not prepare (which spoils an open transaction).
    std::optional<QList<PgColumn>> of(const Statement &s)
    {
        auto it = m_columns.find(s.index);
        if (it == m_columns.end())
            it = m_columns.insert(s.index, m_connection.describe(substituted(s.sql, [](int i) { return QStringLiteral("$%1").arg(i + 1); })));
        return *it;
    }

private:
    PgConnection &m_connection;
    QHash<int, std::optional<QList<PgColumn>>> m_columns;
};

class Writer {
public:
    Writer(Descriptions &descriptions, const Procedure &procedure) : m_descriptions(descriptions), m_procedure(procedure)
    {
        readVariables(procedure.body, m_read);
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
                condition = quickCondition(m_procedure, *s.quick, variableName(s.quick->variable));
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

    bool sqlStatement(const Statement &s, QString &out)
    {
        const QString sql = sqlOf(s.sql);
        if (!s.returnsRows) {
            out += sql + QStringLiteral("\n;\n");
            return true;
        }
        const auto columns = m_descriptions.of(s);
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

    Descriptions &m_descriptions;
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

// The whole series at once: each statement runs one time over all the
// series' calls, held as the rows of a temporary table with a column per
// variable, instead of once per call. Only where the calls cannot see each
// other: no statement (nor a view or function it reads) reads a table the
// procedure writes or draws from a sequence, and the tables written have no
// triggers. Each call's rows keep their order, and a key returned into a
// variable is drawn for all calls in their order before its INSERT, so only
// where that INSERT is the one writing its table. Whatever a call would hand
// back or fail at makes the whole attempt step aside for the calls one by
// one, which then find the same rows and errors as before.
class BulkWriter {
public:
    BulkWriter(Database &db, Descriptions &descriptions, const Procedure &procedure, QString table)
        : m_db(db), m_descriptions(descriptions), m_procedure(procedure), m_table(std::move(table))
    {
        readVariables(procedure.body, m_read);
    }

    // False when a statement has no set-based form here.
    bool block(const std::vector<Statement> &statements, const QString &active, QString &out)
    {
        // A block that always hands back leaves its calls to the statement language.
        if (alwaysHandsBack(statements)) {
            out += handBackAny(active);
            return true;
        }
        for (const Statement &s : statements)
            if (!statement(s, active, out))
                return false;
        return true;
    }

    int conditions() const { return m_conditions; }
    // Keys drawn by one INSERT alone follow the calls' order; two statements
    // drawing from one table's keys would draw them statement by statement.
    bool keysInCallOrder() const
    {
        return std::all_of(m_keyed.begin(), m_keyed.end(), [this](const QString &table) { return m_inserts.value(table) == 1; });
    }
    const QSet<QString> &words() const { return m_words; }
    QSet<QString> written() const { return QSet<QString>(m_inserts.keyBegin(), m_inserts.keyEnd()); }

private:
    QString from() const { return m_table + QStringLiteral(" AS zq_d"); }
    static QString where(const QString &active) { return active.isEmpty() ? QString() : QStringLiteral(" WHERE ") + active; }
    static QString also(const QString &active) { return active.isEmpty() ? QString() : QStringLiteral(" AND ") + active; }

    QString handBackAny(const QString &active) const
    {
        return QStringLiteral("IF EXISTS (SELECT 1 FROM %1%2) THEN\nRAISE EXCEPTION 'zq: one call at a time';\nEND IF;\n")
            .arg(from(), where(active));
    }

    QString sqlOf(const BoundSql &sql) const
    {
        return substituted(sql, [&sql](int i) { return QStringLiteral("zq_d.") + bulkColumn(sql.binds[i]); });
    }

    // The names a statement's text reads, upper-cased; skip: the index among
    // its tokens (comments aside) of one to leave out, an INSERT's target.
    // False when the text does not read to its end: no table is known not to be named.
    bool collectWords(const QString &sql, int skip = -1)
    {
        const auto tokens = significantTokens(sql);
        if (!tokens)
            return false;
        for (size_t i = 0; i < tokens->size(); ++i)
            if (const QString name = upperName(sql, (*tokens)[i]); int(i) != skip && !name.isEmpty())
                m_words.insert(name);
        return true;
    }

    bool statement(const Statement &s, const QString &active, QString &out)
    {
        switch (s.kind) {
        case Statement::Kind::Sql:
            return sqlStatement(s, active, out);
        case Statement::Kind::If: {
            QString condition;
            if (s.quick) {
                condition = quickCondition(m_procedure, *s.quick, QStringLiteral("zq_d.") + bulkColumn(s.quick->variable));
                if (condition.isEmpty()) {
                    out += handBackAny(active);
                    return true;
                }
            } else {
                condition = QStringLiteral("(%1\n) = 1").arg(sqlOf(s.sql));
                if (!collectWords(s.sql.sql))
                    return false;
            }
            // Decided once where the IF is reached, as a call decides it; NULL where it is not.
            const int n = ++m_conditions;
            out += QStringLiteral("UPDATE %1 SET zq_c%2 = COALESCE(%3, FALSE)%4;\n").arg(from(), QString::number(n), condition, where(active));
            return block(s.thenBranch, QStringLiteral("zq_d.zq_c%1").arg(n), out)
                   && block(s.elseBranch, QStringLiteral("zq_d.zq_c%1 IS FALSE").arg(n), out);
        }
        case Statement::Kind::Call:
        case Statement::Kind::Discard:
            out += handBackAny(active);
            return true;
        }
        return false;
    }

    bool sqlStatement(const Statement &s, const QString &active, QString &out)
    {
        if (startsWithWord(s.sql.sql, QLatin1String("SELECT")))
            return query(s, active, out);
        if (startsWithWord(s.sql.sql, QLatin1String("INSERT")))
            return insert(s, active, out);
        return false; // an UPDATE or DELETE may meet rows of other calls
    }

    // A SELECT's first row assigns the variables of its columns' names; one
    // that assigns none and returns a row is handed back.
    bool query(const Statement &s, const QString &active, QString &out)
    {
        const auto columns = m_descriptions.of(s);
        if (!columns || !collectWords(s.sql.sql))
            return false;
        QStringList aliases, assignments;
        QSet<QString> names;
        for (int i = 0; i < columns->size(); ++i) {
            const PgColumn &c = columns->at(i);
            aliases << QStringLiteral("zq_x%1").arg(i);
            const int index = m_procedure.variableIndex(c.name);
            if (index < m_procedure.parameterCount)
                continue;
            if (names.contains(c.name))
                return false;
            names.insert(c.name);
            if (!m_read.contains(index) && cannotFail(c.type, m_procedure.variables[size_t(index)].type))
                continue; // a value nothing reads, and its assignment cannot fail
            assignments << QStringLiteral("%1 = %2").arg(bulkColumn(index), assigned(QStringLiteral("zq_x.zq_x%1").arg(i), c.type,
                                                                                       m_procedure.variables[size_t(index)].type));
        }
        // The whole row is read, so that every column is computed as a call computes it.
        if (!assignments.isEmpty()) {
            out += QStringLiteral("UPDATE %1 AS zq_t SET %2 FROM %3 CROSS JOIN LATERAL (SELECT * FROM (\n%4\n) AS zq_q LIMIT 1) AS zq_x(%5)\n"
                                  "WHERE zq_t.zq_i = zq_d.zq_i AND NUM_NONNULLS(zq_x) >= 0%6;\n")
                       .arg(m_table, assignments.join(QStringLiteral(", ")), from(), sqlOf(s.sql), aliases.join(QStringLiteral(", ")),
                            also(active));
        } else if (!names.isEmpty()) { // only values nothing reads: computed all the same, for their faults
            out += QStringLiteral("PERFORM 1 FROM %1 CROSS JOIN LATERAL (SELECT * FROM (\n%2\n) AS zq_q LIMIT 1) AS zq_x "
                                  "WHERE NUM_NONNULLS(zq_x) >= 0%3;\n")
                       .arg(from(), sqlOf(s.sql), also(active));
        } else if (s.isQuery) {
            out += QStringLiteral("IF EXISTS (SELECT 1 FROM %1 CROSS JOIN LATERAL (\n%2\n) AS zq_x WHERE NUM_NONNULLS(zq_x) >= 0%3) THEN\n"
                                  "RAISE EXCEPTION 'zq: one call at a time';\nEND IF;\n")
                       .arg(from(), sqlOf(s.sql), also(active));
        }
        return true;
    }

    // "INSERT INTO t (columns) VALUES (…) [RETURNING key]" or "INSERT INTO t (columns) SELECT …".
    bool insert(const Statement &s, const QString &active, QString &out)
    {
        const QString sql = sqlOf(s.sql);
        auto tokens = significantTokens(sql);
        if (!tokens || !collectWords(s.sql.sql, 2))
            return false;
        std::vector<platform::sql::SqlToken> &t = *tokens;
        while (!t.empty() && platform::sql::tokenText(sql, t.back()) == QLatin1String(";"))
            t.pop_back();
        auto text = [&](size_t i) { return i < t.size() ? platform::sql::tokenText(sql, t[i]).toUpper() : QString(); };
        auto closing = [&](size_t open) -> size_t { // the ")" that closes t[open]
            int depth = 0;
            for (size_t i = open; i < t.size(); ++i) {
                if (text(i) == QLatin1String("("))
                    ++depth;
                else if (text(i) == QLatin1String(")") && --depth == 0)
                    return i;
            }
            return t.size();
        };
        if (text(1) != QLatin1String("INTO") || !(t.size() > 3 && t[2].is(platform::sql::SqlToken::Word)) || text(3) != QLatin1String("("))
            return false;
        const QString target = platform::sql::tokenText(sql, t[2]);
        const size_t columnsEnd = closing(3);
        if (columnsEnd + 1 >= t.size())
            return false;
        const QString head = sql.left(t[2].start) + target;
        const QString columns = sql.mid(t[4].start, t[columnsEnd].start - t[4].start);
        QStringList columnNames; // upper-cased
        for (size_t i = 4; i < columnsEnd; ++i) {
            if (t[i].is(platform::sql::SqlToken::Word))
                columnNames << text(i);
            else if (text(i) != QLatin1String(","))
                return false;
        }
        ++m_inserts[target.toUpper()];

        if (text(columnsEnd + 1) == QLatin1String("VALUES")) {
            const size_t open = columnsEnd + 2;
            if (text(open) != QLatin1String("("))
                return false;
            const size_t close = closing(open);
            if (close >= t.size())
                return false;
            const QString values = sql.mid(t[open].end, t[close].start - t[open].end);
            const size_t rest = close + 1;
            if (rest == t.size()) {
                if (s.returnsRows)
                    return false;
                out += QStringLiteral("%1 (%2)\nSELECT %3\nFROM %4%5 ORDER BY zq_d.zq_i;\n").arg(head, columns, values, from(), where(active));
                return true;
            }
            // RETURNING the table's key into a variable: the keys are drawn first, in the calls' order.
            const bool named = rest + 4 == t.size() && text(rest + 2) == QLatin1String("AS"); // RETURNING key AS variable
            if (text(rest) != QLatin1String("RETURNING") || !s.returnsRows || (rest + 2 != t.size() && !named)
                || !t[rest + 1].is(platform::sql::SqlToken::Word))
                return false;
            const QString key = platform::sql::tokenText(sql, t[rest + 1]);
            const auto described = m_descriptions.of(s);
            if (!described || described->size() != 1)
                return false;
            const int index = m_procedure.variableIndex(described->first().name);
            if (index < m_procedure.parameterCount)
                return false;
            if (columnNames.contains(key.toUpper()))
                return false;
            // The statement described, so the table and its column exist.
            const QString sequence = m_db.scalar(QStringLiteral("SELECT PG_GET_SERIAL_SEQUENCE(?, ?)"), {target, key.toLower()}).toString();
            if (sequence.isEmpty())
                return false;
            m_keyed.insert(target.toUpper());
            out += QStringLiteral("UPDATE %1 AS zq_t SET %2 = %3 FROM (SELECT zq_o.zq_i, NEXTVAL(%4) AS zq_key FROM "
                                  "(SELECT zq_d.zq_i FROM %5%6 ORDER BY zq_d.zq_i) AS zq_o) AS zq_n WHERE zq_t.zq_i = zq_n.zq_i;\n")
                       .arg(m_table, bulkColumn(index),
                            assigned(QStringLiteral("zq_n.zq_key"), 20, m_procedure.variables[size_t(index)].type),
                            platform::sql::sqlLiteral(sequence), from(), where(active));
            out += QStringLiteral("%1 (%2, %3)\nSELECT zq_d.%4, %5\nFROM %6%7 ORDER BY zq_d.zq_i;\n")
                       .arg(head, key, columns, bulkColumn(index), values, from(), where(active));
            return true;
        }
        // INSERT … SELECT: each call's rows in the order its own SELECT gives them.
        if (s.returnsRows || text(columnsEnd + 1) != QLatin1String("SELECT"))
            return false;
        const QString select = sql.mid(t[columnsEnd + 1].start);
        QStringList outputs, aliases;
        for (qsizetype i = 0; i < columnNames.size(); ++i) {
            aliases << QStringLiteral("zq_x%1").arg(i);
            outputs << QStringLiteral("zq_x.zq_x%1").arg(i);
        }
        out += QStringLiteral("%1 (%2)\nSELECT %3 FROM (SELECT * FROM %4%5) AS zq_d CROSS JOIN LATERAL "
                              "(SELECT zq_q.*, ROW_NUMBER() OVER () FROM (\n%6\n) AS zq_q) AS zq_x(%7, zq_o)\nORDER BY zq_d.zq_i, zq_x.zq_o;\n")
                   .arg(head, columns, outputs.join(QStringLiteral(", ")), from(), where(active), select, aliases.join(QStringLiteral(", ")));
        return true;
    }

    Database &m_db;
    Descriptions &m_descriptions;
    const Procedure &m_procedure;
    QString m_table;
    QSet<int> m_read;
    int m_conditions = 0;
    QSet<QString> m_words, m_keyed;
    QHash<QString, int> m_inserts; // the INSERTs per table written
};

QString arrayLiteral(const QVariantList &values);

// Whether the calls of a series cannot see each other: nothing the statements
// read, themselves or through the schema's views and functions, names a table
// they write or draws from a sequence, no function they reach writes, and the
// tables written have no triggers or rules.
bool callsApart(Database &db, const QSet<QString> &words, const QSet<QString> &written)
{
    static const QSet<QString> drawing{QStringLiteral("NEXTVAL"), QStringLiteral("SETVAL"), QStringLiteral("CURRVAL"),
                                       QStringLiteral("LASTVAL"), QStringLiteral("RANDOM"), QStringLiteral("CLOCK_TIMESTAMP"),
                                       QStringLiteral("TIMEOFDAY")};
    static const QSet<QString> writing{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                       QStringLiteral("TRUNCATE"), QStringLiteral("EXECUTE"), QStringLiteral("COPY")};
    QSet<QString> reached = words, looked;
    QVariantList frontier;
    for (const QString &w : words)
        frontier << w;
    while (!frontier.isEmpty()) {
        for (const QVariant &w : frontier)
            looked.insert(w.toString());
        const Rows definitions = db.select(
            QStringLiteral("SELECT DEFINITION FROM PG_VIEWS WHERE SCHEMANAME = CURRENT_SCHEMA() AND UPPER(VIEWNAME) = ANY(CAST(? AS TEXT[])) "
                           "UNION ALL SELECT PROSRC FROM PG_PROC WHERE PRONAMESPACE = CAST(CURRENT_SCHEMA() AS REGNAMESPACE) "
                           "AND UPPER(PRONAME) = ANY(CAST(? AS TEXT[]))"),
            {arrayLiteral(frontier), arrayLiteral(frontier)});
        frontier.clear();
        for (const QVariantList &row : definitions.rows) {
            const QString text = row.value(0).toString();
            const auto tokens = significantTokens(text);
            if (!tokens)
                return false;
            for (const platform::sql::SqlToken &t : *tokens) {
                const QString word = upperName(text, t);
                if (word.isEmpty())
                    continue;
                if (writing.contains(word))
                    return false;
                reached.insert(word);
                if (!looked.contains(word)) {
                    looked.insert(word);
                    frontier << word;
                }
            }
        }
    }
    if (reached.intersects(written) || reached.intersects(drawing))
        return false;
    QVariantList tables;
    for (const QString &table : written)
        tables << table;
    return db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM PG_TRIGGER G JOIN PG_CLASS C ON C.OID = G.TGRELID WHERE NOT G.TGISINTERNAL "
                                    "AND C.RELNAMESPACE = CAST(CURRENT_SCHEMA() AS REGNAMESPACE) AND UPPER(C.RELNAME) = ANY(CAST(? AS TEXT[]))) "
                                    "+ (SELECT COUNT(*) FROM PG_RULES WHERE SCHEMANAME = CURRENT_SCHEMA() AND UPPER(TABLENAME) = ANY(CAST(? AS TEXT[])))"),
                     {arrayLiteral(tables), arrayLiteral(tables)})
               .toInt()
           == 0;
}

// The series' set-based attempt, to run before its calls one by one; empty
// where the procedure has no set-based form. Throws SqlError.
QString bulkBlock(Database &db, Descriptions &descriptions, const Procedure &procedure, qint64 version)
{
    if (procedure.parameterCount == 0)
        return {};
    const QString table = QStringLiteral("zq_b_%1").arg(version);
    BulkWriter writer(db, descriptions, procedure, table);
    QString body;
    if (!writer.block(procedure.body, QString(), body) || !writer.keysInCallOrder() || !callsApart(db, writer.words(), writer.written()))
        return {};
    QStringList columns{QStringLiteral("zq_i INTEGER")}, parameters, filled;
    for (size_t i = 0; i < procedure.variables.size(); ++i) {
        const QString type = procedure.variables[i].type.castType();
        const bool parameter = int(i) < procedure.parameterCount;
        columns << QStringLiteral("%1 %2").arg(bulkColumn(int(i)), parameter ? type.section(QLatin1Char('('), 0, 0) : type);
        if (parameter) {
            parameters << variableName(int(i));
            filled << bulkColumn(int(i));
        }
    }
    for (int n = 1; n <= writer.conditions(); ++n)
        columns << QStringLiteral("zq_c%1 BOOLEAN").arg(n);
    return QStringLiteral("IF zq_n > 1 THEN\nBEGIN\nIF TO_REGCLASS('pg_temp.%1') IS NULL THEN\nCREATE TEMPORARY TABLE %1 (%2) ON COMMIT DELETE ROWS;\nEND IF;\n"
                          "DELETE FROM %1;\nINSERT INTO %1 (%3, zq_i) SELECT * FROM UNNEST(%4) WITH ORDINALITY;\n%5RETURN zq_n;\n"
                          "EXCEPTION WHEN OTHERS THEN\nNULL; -- the calls one by one below\nEND;\nEND IF;\n")
        .arg(table, columns.join(QStringLiteral(", ")), filled.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")), body);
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

std::optional<FunctionParts> functionParts(Descriptions &descriptions, const Procedure &procedure)
{
    if (alwaysHandsBack(procedure.body))
        return std::nullopt;
    Writer writer(descriptions, procedure);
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
// the calls before it run again without it; the caller goes on from it. The
// set-based attempt (bulk), where there is one, comes first.
QString seriesText(const Procedure &procedure, const QString &name, const FunctionParts &parts, const QString &bulk = {})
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
                                         "zq_k INTEGER := 0;\nBEGIN\n%5LOOP\nBEGIN\nFOR zq_i IN 1 .. zq_last LOOP\nzq_k := zq_i;\n"
                                         "DECLARE\n%2%3BEGIN\n%4END;\nEND LOOP;\nRETURN zq_last;\n"
                                         "EXCEPTION WHEN OTHERS THEN\nIF zq_k <= 1 THEN\nRETURN 0;\nEND IF;\nEND;\n"
                                         "zq_last := zq_k - 1;\nEND LOOP;\nEND\n")
                              .arg(variableName(0), arguments, parts.declarations, parts.body, bulk));
}

} // namespace

QString pgFunctionText(Database &db, const Procedure &procedure, const QString &name)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return {};
    Descriptions descriptions(connection);
    const auto parts = functionParts(descriptions, procedure);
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
    Descriptions descriptions(connection);
    const auto parts = functionParts(descriptions, procedure);
    if (!parts || !connection.command(functionText(procedure, pgFunctionName(version), *parts)))
        return;
    const QString name = pgSeriesFunctionName(version);
    {
        // The series with its set-based attempt where there is one; what fails here only leaves it out.
        Guard attempt(connection);
        QString bulk;
        try {
            bulk = attempt.usable() ? bulkBlock(db, descriptions, procedure, version) : QString();
        } catch (const SqlError &) {
            bulk.clear();
        }
        if (!bulk.isEmpty() && connection.command(seriesText(procedure, name, *parts, bulk))) {
            attempt.keep();
            guard.keep();
            return;
        }
    }
    const QString series = seriesText(procedure, name, *parts);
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
