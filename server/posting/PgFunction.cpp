#include "PgFunction.h"

#include "server/Functions.h"
#include "server/Trust.h"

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
using platform::sql::SeriesResult;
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

using platform::sql::significantTokens;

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

// An INSERT of the series as the proof reads it.
struct InsertShape {
    QString target;          // upper-cased, as the statement names it
    QStringList columns;     // upper-cased
    std::vector<int> values; // per column, the variable given as the value itself; -1 for anything else
    QString returnedKey;     // upper-cased; the key RETURNING gives into returnedVariable
    int returnedVariable = -1;
};

// The variable a list element [from, to) of bulk text is, bare ("zq_d.zq_bN")
// or cast as a statement binds it ("CAST(zq_d.zq_bN AS type)"); -1 for any other element.
int bareVariable(const QString &sql, const std::vector<platform::sql::SqlToken> &t, size_t from, size_t to)
{
    static const QString prefix = QStringLiteral("zq_b");
    auto text = [&](size_t i) { return platform::sql::tokenText(sql, t[i]); };
    if (to >= from + 8 && text(from).toUpper() == QLatin1String("CAST") && text(from + 1) == QLatin1String("(")
        && text(from + 5).toUpper() == QLatin1String("AS") && text(to - 1) == QLatin1String(")")) {
        int depth = 0; // the CAST's own bracket closes the element
        for (size_t i = from + 1; i < to; ++i) {
            if (text(i) == QLatin1String("("))
                ++depth;
            else if (text(i) == QLatin1String(")") && --depth == 0 && i + 1 != to)
                return -1;
        }
        return bareVariable(sql, t, from + 2, from + 5);
    }
    if (to != from + 3 || text(from) != QLatin1String("zq_d") || text(from + 1) != QLatin1String("."))
        return -1;
    const QString column = text(from + 2);
    bool ok = false;
    const int index = column.startsWith(prefix) ? column.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? index : -1;
}

// Per element of the comma list from t[from] up to a stop word or ")" at its own depth, or the end.
std::vector<int> listVariables(const QString &sql, const std::vector<platform::sql::SqlToken> &t, size_t from, size_t end,
                               const QSet<QString> &stops = {})
{
    std::vector<int> result;
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i <= end; ++i) {
        const QString word = i < end ? platform::sql::tokenText(sql, t[i]).toUpper() : QString();
        const bool last = i == end || (depth == 0 && (word == QLatin1String(")") || stops.contains(word)));
        if (last || (depth == 0 && word == QLatin1String(","))) {
            result.push_back(bareVariable(sql, t, start, i));
            start = i + 1;
            if (last)
                break;
        } else if (word == QLatin1String("(")) {
            ++depth;
        } else if (word == QLatin1String(")")) {
            --depth;
        }
    }
    return result;
}

std::vector<int> bareVariables(const QString &sql, const std::vector<platform::sql::SqlToken> &t, size_t from, size_t to)
{
    return listVariables(sql, t, from, to);
}

// The select list's elements after "SELECT" at t[from]; none known after DISTINCT or ALL.
std::vector<int> selectedVariables(const QString &sql, const std::vector<platform::sql::SqlToken> &t, size_t from)
{
    static const QSet<QString> stops{QStringLiteral("FROM"),   QStringLiteral("WHERE"),  QStringLiteral("GROUP"),
                                     QStringLiteral("HAVING"), QStringLiteral("ORDER"),  QStringLiteral("LIMIT"),
                                     QStringLiteral("OFFSET"), QStringLiteral("UNION"),  QStringLiteral("INTERSECT"),
                                     QStringLiteral("EXCEPT"), QStringLiteral("WINDOW"), QStringLiteral("FETCH"),
                                     QStringLiteral("FOR"),    QStringLiteral("INTO")};
    if (from >= t.size())
        return {};
    const QString first = platform::sql::tokenText(sql, t[from]).toUpper();
    if (first == QLatin1String("DISTINCT") || first == QLatin1String("ALL"))
        return {};
    return listVariables(sql, t, from, t.size(), stops);
}

// The start of every handler of a function: a unit the server broke off for
// another session's work at the same moment (a deadlock, a serialization
// failure) goes to the caller as it came, whose run takes the whole unit back
// and goes again, instead of being taken for a call's own failure and tried
// again or handed on here.
QString onFailure() { return QStringLiteral("EXCEPTION WHEN deadlock_detected OR serialization_failure THEN\nRAISE;\nWHEN OTHERS THEN\n"); }

// Whether the error just caught (SQLSTATE, SQLERRM) is a call's own refusal
// of its values: a raised message of the procedure's, a value out of its
// type, a broken check or NOT NULL, a row in place of one, a key another row
// holds. Never the series' own hand-back, nor what befalls the whole server
// (locks, room, memory, cancelling).
QString refusalCondition()
{
    return QStringLiteral("(LEFT(SQLSTATE, 2) IN ('21', '22', '23') OR (SQLSTATE = 'P0001' AND SQLERRM NOT LIKE 'zq: %'))");
}

// A unique or exclusion key another row holds: that row may be another
// call's, so calls that fail by it together may each pass alone.
QString keyConflict() { return QStringLiteral("SQLSTATE IN ('23505', '23P01')"); }

// The first mark of a failed statement's sifting (see siftingLoop).
QString failedMark() { return QStringLiteral("CASE WHEN %1 THEN 3 ELSE 1 END").arg(keyConflict()); }

// The sifting of one statement: ranges of the calls' positions on a stack
// (zq_lows, zq_highs, zq_marks: 0 to try; 2 to try and, should it pass, its
// sibling beneath fails alone; 1 known to hold a call that fails alone; 3
// known to fail, perhaps only by a key two of its calls share). A range is
// tried alone (restriction takes its other calls' rows out of the series'
// tables) under a savepoint taken back whatever came of it; a failing one is
// halved, a failing single call is refused. A call is refused only where it
// fails alone, which it then does whatever the calls before it wrote. Raises
// ZQ003 where a part fails otherwise than by a refusal (the calls then go
// one by one).
QString siftingLoop(const QString &restriction, const QString &statement)
{
    return (QStringLiteral(
               "LOOP\nzq_top := CARDINALITY(zq_lows);\nEXIT WHEN zq_top = 0;\n"
               "zq_low := zq_lows[zq_top];\nzq_high := zq_highs[zq_top];\nzq_mark := zq_marks[zq_top];\n"
               "zq_lows := zq_lows[1:zq_top - 1];\nzq_highs := zq_highs[1:zq_top - 1];\nzq_marks := zq_marks[1:zq_top - 1];\n"
               "IF zq_mark IN (0, 2) THEN\nBEGIN\n%1%2"
               "RAISE EXCEPTION USING ERRCODE = 'ZQ001';\n") + onFailure() + QStringLiteral(
               "zq_mark := CASE WHEN SQLSTATE = 'ZQ001' THEN -zq_mark WHEN %3 THEN 3 WHEN %4 THEN 1 END;\nEND;\n"
               "IF zq_mark IS NULL THEN\nRAISE EXCEPTION USING ERRCODE = 'ZQ003';\nEND IF;\n"
               "IF zq_mark = -2 THEN\nzq_marks[zq_top - 1] := 1;\nEND IF;\nCONTINUE WHEN zq_mark <= 0;\nEND IF;\n"
               "IF zq_low = zq_high THEN\nzq_refused := zq_refused || zq_low;\nELSE\nzq_top := (zq_low + zq_high) / 2;\n"
               "zq_lows := zq_lows || ARRAY[zq_top + 1, zq_low];\nzq_highs := zq_highs || ARRAY[zq_high, zq_top];\n"
               "zq_marks := zq_marks || ARRAY[0, CASE WHEN zq_mark = 3 THEN 0 ELSE 2 END];\nEND IF;\nEND LOOP;\n"))
            .arg(restriction, statement, keyConflict(), refusalCondition());
}

// A table whose key several INSERTs draw from a sequence: the series holds
// their rows aside and draws the keys at its end, in the order of the calls,
// then of the statements, then of each statement's rows, as the calls one by
// one draw them.
struct StagedKey {
    QString column;   // upper-cased
    QString sequence; // its name as the server prints it
};

// The whole series at once: each statement runs one time over all the
// series' calls, held as the rows of a temporary table with a column per
// variable, instead of once per call. Only where IndependenceProof shows that
// the calls cannot see each other. Every INSERT holds its rows in a staging
// table and the firm's tables are written after the statements, so that a
// call refused at any statement or write leaves nothing there; each call's
// rows keep their order, and a key returned into a variable is drawn for all
// calls in their order before its INSERT. Whatever a call would hand back
// makes the whole attempt step aside for the calls one by one, which then
// find the same rows and errors as before.
class BulkWriter {
public:
    // staged: the tables, by the upper-cased name INSERT gives them, whose drawn keys wait for the end.
    BulkWriter(Database &db, Descriptions &descriptions, const Procedure &procedure, QString table,
               QHash<QString, StagedKey> staged = {})
        : m_db(db), m_descriptions(descriptions), m_procedure(procedure), m_table(std::move(table)), m_staged(std::move(staged))
    {
        readVariables(procedure.body, m_read);
    }

    // The tables holding staged rows (one per table written and list of
    // columns), made and emptied before the statements.
    QString stagingTables() const
    {
        QString out;
        for (const Stage &stage : m_stages)
            out += QStringLiteral("IF TO_REGCLASS('pg_temp.%1') IS NULL THEN\nCREATE TEMPORARY TABLE %1 ON COMMIT DELETE ROWS AS "
                                  "SELECT CAST(0 AS INTEGER) AS zq_i, CAST(0 AS INTEGER) AS zq_st, CAST(0 AS BIGINT) AS zq_o, %2 "
                                  "FROM %3 WITH NO DATA;\nEND IF;\nDELETE FROM %1;\n")
                       .arg(stage.table, stage.columns.join(QStringLiteral(", ")), stage.target);
        return out;
    }

    // The procedure's statements set-based, after the staging tables are made
    // and emptied: in segments (see add), then the firm's tables written.
    // False when a statement has no set-based form here.
    bool write(QString &out)
    {
        QString statements = openSegment();
        if (!block(m_procedure.body, QString(), statements))
            return false;
        statements += closeSegment();
        out = stagingTables() + statements + finalWrites();
        return true;
    }

    // False when a statement has no set-based form here.
    bool block(const std::vector<Statement> &statements, const QString &active, QString &out)
    {
        // A block that always hands back leaves its calls to the statement language.
        if (alwaysHandsBack(statements)) {
            add(out, handBackAny(active), Effect::None);
            return true;
        }
        for (const Statement &s : statements)
            if (!statement(s, active, out))
                return false;
        return true;
    }

    int conditions() const { return m_conditions; }
    // What IndependenceProof reads.
    const QStringList &probes() const { return m_probes; }
    const std::vector<InsertShape> &inserts() const { return m_shapes; }
    // The variables a SELECT assigns (by its columns' names).
    const QSet<int> &selected() const { return m_selected; }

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

    // What a statement of the set-based form writes.
    enum class Effect {
        None,  // nothing: a check, values computed for their faults
        Held,  // rows of the series' own tables only
        Drawn, // keys from a sequence, which a part of the series must not draw again
    };

    // A statement under its number, which the series keeps in zq_at while it
    // runs. Where one fails with a refusal (refusalCondition), the series
    // sifts it: the calls it fails for are sought by halves, each half tried
    // alone and taken back, as the statements before it left the calls (per
    // call, so a half fails exactly when a call in it fails alone); the
    // refused calls' rows leave the series' tables and the series goes on
    // without them. A statement that writes nothing is sifted where it fails:
    // its savepoint holds no transaction of its own, which a server counts
    // for each open unit. Any other fails its segment (the statements between
    // two draws of keys, under one savepoint), which runs again from its start
    // and sifts the statement there, so that keys are drawn once.
    void add(QString &out, const QString &statement, Effect effect)
    {
        if (effect == Effect::Drawn) {
            out += closeSegment() + QStringLiteral("zq_at := 0;\n") + statement + openSegment();
            return;
        }
        const QString number = QString::number(++m_numbered);
        const QString sifting =
            QStringLiteral("IF zq_sift = %1 THEN\n%2%3END IF;\n")
                .arg(number, siftingLoop(deleteFrom({m_table}, kOutsideRange), statement), takeOutRefused());
        if (effect == Effect::None)
            out += (QStringLiteral("zq_at := %1;\nLOOP\n%2BEGIN\n%3EXIT;\n") + onFailure() + QStringLiteral("IF zq_sift <> 0 OR NOT %4 THEN\nRAISE;\nEND IF;\n"
                                  "%5END;\nEND LOOP;\n"))
                       .arg(number, sifting, statement, refusalCondition(), startSifting(number));
        else
            out += QStringLiteral("zq_at := %1;\n%2%3").arg(number, sifting, statement);
    }

    // Sifting the statement of the number from all the calls, the whole known to fail.
    static QString startSifting(const QString &number)
    {
        return QStringLiteral("zq_sift := %1;\nzq_seen := CARDINALITY(zq_refused);\nzq_lows := ARRAY[1];\nzq_highs := ARRAY[zq_n];\n"
                              "zq_marks := ARRAY[%2];\n")
            .arg(number, failedMark());
    }

    // After a sifting: the refused calls' rows out of the series' tables.
    // Where it found no call to refuse, unrefused runs (by default the calls
    // then go one by one).
    QString takeOutRefused(const QString &unrefused = QStringLiteral("RAISE EXCEPTION USING ERRCODE = 'ZQ003';\n")) const
    {
        return QStringLiteral("IF CARDINALITY(zq_refused) = zq_seen THEN\n%1END IF;\n").arg(unrefused) + refusedOut()
               + QStringLiteral("zq_sift := 0;\n");
    }

    // Where no call fails alone, calls fail only together, by a key two of
    // them share: the first call whose write fails after those before it
    // (sought by halves over the leading calls, each part written and taken
    // back) is the one the calls one by one refuse. Calls that each pass
    // alone still do without it, so the next such sifting of the write
    // (zq_inorder) seeks in order straight away.
    static QString firstRefusedInOrder(const QStringList &tables, const QString &statement)
    {
        return (QStringLiteral("zq_low := 1;\nzq_high := zq_n;\nWHILE zq_low < zq_high LOOP\nzq_top := (zq_low + zq_high) / 2;\nBEGIN\n%1%2"
                              "RAISE EXCEPTION USING ERRCODE = 'ZQ001';\n") + onFailure() + QStringLiteral("IF SQLSTATE = 'ZQ001' THEN\n"
                              "zq_low := zq_top + 1;\nELSIF %3 THEN\nzq_high := zq_top;\nELSE\nRAISE EXCEPTION USING ERRCODE = 'ZQ003';\nEND IF;\n"
                              "END;\nEND LOOP;\nzq_refused := zq_refused || zq_low;\n"))
            .arg(deleteFrom(tables, QStringLiteral("zq_i > zq_top")), statement, refusalCondition());
    }

    static constexpr QLatin1String kOutsideRange{"zq_i < zq_low OR zq_i > zq_high"};

    static QString deleteFrom(const QStringList &tables, const QString &condition)
    {
        QString out;
        for (const QString &table : tables)
            out += QStringLiteral("DELETE FROM %1 WHERE %2;\n").arg(table, condition);
        return out;
    }

    QString refusedOut() const
    {
        QStringList tables{m_table};
        for (const Stage &stage : m_stages)
            tables << stage.table;
        return deleteFrom(tables, QStringLiteral("zq_i = ANY(zq_refused)"));
    }

    // A segment starts without the calls refused so far, whose rows a segment
    // that ran again took back.
    QString openSegment() const
    {
        return QStringLiteral("LOOP\nBEGIN\nzq_at := 0;\nIF CARDINALITY(zq_refused) > zq_kept THEN\n%1END IF;\n").arg(refusedOut());
    }

    static QString closeSegment()
    {
        return (QStringLiteral("EXIT;\n") + onFailure() + QStringLiteral("IF zq_sift <> 0 OR zq_at = 0 OR NOT %1 THEN\nRAISE;\nEND IF;\n%2END;\nEND LOOP;\n"
                              "zq_kept := CARDINALITY(zq_refused);\n"))
            .arg(refusalCondition(), startSifting(QStringLiteral("zq_at")));
    }

    // The staged rows into the firm's tables, a table at a time in the order
    // the statements first write them, as the last segment. A table refused is
    // sifted before the writes, each part written with the tables before it
    // (whose rows it may refer to) and taken back.
    QString finalWrites()
    {
        QString sifting, writes, tried;
        QStringList tables;
        for (const TargetWrite &write : targetWrites()) {
            tables << write.tables;
            tried += write.text;
            const QString number = QString::number(++m_numbered);
            sifting += QStringLiteral("IF zq_sift = %1 THEN\nIF zq_inorder < %1 THEN\n%2END IF;\n%3END IF;\n")
                           .arg(number, siftingLoop(deleteFrom(tables, kOutsideRange), tried),
                                takeOutRefused(QStringLiteral("zq_inorder := %1;\n").arg(number) + firstRefusedInOrder(tables, tried)));
            writes += QStringLiteral("zq_at := %1;\n%2").arg(number, write.text);
        }
        return writes.isEmpty() ? QString() : openSegment() + sifting + writes + closeSegment();
    }

    // Each target's staged rows written: keys drawn in the order of the
    // calls, then of the statements, then of each statement's rows; where
    // several INSERTs draw the keys (a staged key), by one statement for them all.
    struct TargetWrite {
        QString text;
        QStringList tables; // the staging tables read
    };
    std::vector<TargetWrite> targetWrites() const
    {
        std::vector<TargetWrite> result;
        QStringList done;
        auto values = [](const Stage &stage) {
            QStringList list;
            for (const QString &column : stage.columns)
                list << QStringLiteral("zq_s.") + column;
            return list.join(QStringLiteral(", "));
        };
        for (const Stage &first : m_stages) {
            const QString target = first.target.toUpper();
            if (done.contains(target))
                continue;
            done << target;
            const auto key = m_staged.constFind(target);
            TargetWrite write;
            std::vector<const Stage *> drawing;
            for (const Stage &stage : m_stages) {
                if (stage.target.toUpper() != target)
                    continue;
                write.tables << stage.table;
                if (key != m_staged.constEnd() && !stage.columns.contains(key->column)) {
                    drawing.push_back(&stage);
                    continue;
                }
                write.text += QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 AS zq_s ORDER BY zq_s.zq_i, zq_s.zq_st, zq_s.zq_o;\n")
                                  .arg(stage.target, stage.columns.join(QStringLiteral(", ")), values(stage), stage.table);
            }
            if (drawing.size() == 1) { // one list of columns: the rows in order draw their keys
                const Stage &stage = *drawing.front();
                write.text += QStringLiteral("INSERT INTO %1 (%2, %3) SELECT NEXTVAL(%4), %5 FROM (SELECT * FROM %6 ORDER BY zq_i, zq_st, zq_o) AS zq_s;\n")
                                  .arg(stage.target, key->column, stage.columns.join(QStringLiteral(", ")),
                                       platform::sql::sqlLiteral(key->sequence), values(stage), stage.table);
            } else if (!drawing.empty()) {
                QStringList order, inserts;
                for (const Stage *stage : drawing) {
                    order << QStringLiteral("SELECT zq_st, zq_i, zq_o FROM %1").arg(stage->table);
                    inserts << QStringLiteral("INSERT INTO %1 (%2, %3) SELECT zq_k.zq_key, %4 FROM %5 AS zq_s JOIN zq_k ON zq_k.zq_st = zq_s.zq_st "
                                              "AND zq_k.zq_i = zq_s.zq_i AND zq_k.zq_o = zq_s.zq_o")
                                   .arg(stage->target, key->column, stage->columns.join(QStringLiteral(", ")), values(*stage), stage->table);
                }
                QString statement = QStringLiteral("WITH zq_k AS MATERIALIZED (SELECT zq_u.zq_st, zq_u.zq_i, zq_u.zq_o, NEXTVAL(%1) AS zq_key FROM (\n%2\n"
                                                   "ORDER BY 2, 1, 3) AS zq_u)")
                                        .arg(platform::sql::sqlLiteral(key->sequence), order.join(QStringLiteral("\nUNION ALL\n")));
                for (qsizetype i = 0; i + 1 < inserts.size(); ++i)
                    statement += QStringLiteral(",\nzq_w%1 AS (%2)").arg(QString::number(i), inserts[i]);
                write.text += statement + QLatin1Char('\n') + inserts.last() + QStringLiteral(";\n");
            }
            result.push_back(write);
        }
        return result;
    }

    // A SELECT with the same reads as a statement, over the variables' row.
    void probe(const QString &select) { m_probes << select; }
    static QString probeFrom() { return QStringLiteral("zq_vars AS zq_d"); }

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
                    add(out, handBackAny(active), Effect::None);
                    return true;
                }
            } else {
                condition = QStringLiteral("(%1\n) = 1").arg(sqlOf(s.sql));
                probe(QStringLiteral("SELECT %1 FROM %2").arg(condition, probeFrom()));
            }
            // Decided once where the IF is reached, as a call decides it; NULL where it is not.
            const int n = ++m_conditions;
            add(out, QStringLiteral("UPDATE %1 SET zq_c%2 = COALESCE(%3, FALSE)%4;\n").arg(from(), QString::number(n), condition, where(active)),
                Effect::Held);
            return block(s.thenBranch, QStringLiteral("zq_d.zq_c%1").arg(n), out)
                   && block(s.elseBranch, QStringLiteral("zq_d.zq_c%1 IS FALSE").arg(n), out);
        }
        case Statement::Kind::Call:
        case Statement::Kind::Discard:
            add(out, handBackAny(active), Effect::None);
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
        if (!columns)
            return false;
        probe(QStringLiteral("SELECT 1 FROM %1 CROSS JOIN LATERAL (\n%2\n) AS zq_x").arg(probeFrom(), sqlOf(s.sql)));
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
            m_selected.insert(index);
            if (!m_read.contains(index) && cannotFail(c.type, m_procedure.variables[size_t(index)].type))
                continue; // a value nothing reads, and its assignment cannot fail
            assignments << QStringLiteral("%1 = %2").arg(bulkColumn(index), assigned(QStringLiteral("zq_x.zq_x%1").arg(i), c.type,
                                                                                       m_procedure.variables[size_t(index)].type));
        }
        // The whole row is read, so that every column is computed as a call computes it.
        if (!assignments.isEmpty()) {
            add(out, QStringLiteral("UPDATE %1 AS zq_t SET %2 FROM %3 CROSS JOIN LATERAL (SELECT * FROM (\n%4\n) AS zq_q LIMIT 1) AS zq_x(%5)\n"
                                    "WHERE zq_t.zq_i = zq_d.zq_i AND NUM_NONNULLS(zq_x) >= 0%6;\n")
                         .arg(m_table, assignments.join(QStringLiteral(", ")), from(), sqlOf(s.sql), aliases.join(QStringLiteral(", ")),
                              also(active)),
                Effect::Held);
        } else if (!names.isEmpty()) { // only values nothing reads: computed all the same, for their faults
            add(out, QStringLiteral("PERFORM 1 FROM %1 CROSS JOIN LATERAL (SELECT * FROM (\n%2\n) AS zq_q LIMIT 1) AS zq_x "
                                    "WHERE NUM_NONNULLS(zq_x) >= 0%3;\n")
                         .arg(from(), sqlOf(s.sql), also(active)),
                Effect::None);
        } else if (s.isQuery) {
            add(out, QStringLiteral("IF EXISTS (SELECT 1 FROM %1 CROSS JOIN LATERAL (\n%2\n) AS zq_x WHERE NUM_NONNULLS(zq_x) >= 0%3) THEN\n"
                                    "RAISE EXCEPTION 'zq: one call at a time';\nEND IF;\n")
                         .arg(from(), sqlOf(s.sql), also(active)),
                Effect::None);
        }
        return true;
    }

    // "INSERT INTO t (columns) VALUES (…) [RETURNING key]" or "INSERT INTO t (columns) SELECT …".
    bool insert(const Statement &s, const QString &active, QString &out)
    {
        const QString sql = sqlOf(s.sql);
        auto tokens = significantTokens(sql);
        if (!tokens)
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
        const QString columns = sql.mid(t[4].start, t[columnsEnd].start - t[4].start);
        QStringList columnNames; // upper-cased
        for (size_t i = 4; i < columnsEnd; ++i) {
            if (t[i].is(platform::sql::SqlToken::Word))
                columnNames << text(i);
            else if (text(i) != QLatin1String(","))
                return false;
        }
        InsertShape shape{target.toUpper(), columnNames, {}, {}, -1};

        if (text(columnsEnd + 1) == QLatin1String("VALUES")) {
            const size_t open = columnsEnd + 2;
            if (text(open) != QLatin1String("("))
                return false;
            const size_t close = closing(open);
            if (close >= t.size())
                return false;
            const QString values = sql.mid(t[open].end, t[close].start - t[open].end);
            shape.values = bareVariables(sql, t, open + 1, close);
            probe(QStringLiteral("SELECT %1 FROM %2").arg(values, probeFrom()));
            const size_t rest = close + 1;
            if (rest == t.size()) {
                if (s.returnsRows)
                    return false;
                m_shapes.push_back(shape);
                const auto [staging, place] = stage(target, columnNames);
                add(out, QStringLiteral("INSERT INTO %1 (zq_i, zq_st, zq_o, %2)\nSELECT zq_d.zq_i, %3, 1, %4\nFROM %5%6;\n")
                             .arg(staging, columns, QString::number(place), values, from(), where(active)),
                    Effect::Held);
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
            shape.returnedKey = key.toUpper();
            shape.returnedVariable = index;
            m_shapes.push_back(shape);
            add(out,
                QStringLiteral("UPDATE %1 AS zq_t SET %2 = %3 FROM (SELECT zq_o.zq_i, NEXTVAL(%4) AS zq_key FROM "
                               "(SELECT zq_d.zq_i FROM %5%6 ORDER BY zq_d.zq_i) AS zq_o) AS zq_n WHERE zq_t.zq_i = zq_n.zq_i;\n")
                    .arg(m_table, bulkColumn(index), assigned(QStringLiteral("zq_n.zq_key"), 20, m_procedure.variables[size_t(index)].type),
                         platform::sql::sqlLiteral(sequence), from(), where(active)),
                Effect::Drawn);
            const auto [staging, place] = stage(target, QStringList{key.toUpper()} + columnNames);
            add(out, QStringLiteral("INSERT INTO %1 (zq_i, zq_st, zq_o, %2, %3)\nSELECT zq_d.zq_i, %4, 1, zq_d.%5, %6\nFROM %7%8;\n")
                         .arg(staging, key, columns, QString::number(place), bulkColumn(index), values, from(), where(active)),
                Effect::Held);
            return true;
        }
        // INSERT … SELECT: each call's rows in the order its own SELECT gives them.
        if (s.returnsRows || text(columnsEnd + 1) != QLatin1String("SELECT"))
            return false;
        const QString select = sql.mid(t[columnsEnd + 1].start);
        shape.values = selectedVariables(sql, t, columnsEnd + 2);
        m_shapes.push_back(shape);
        probe(QStringLiteral("SELECT 1 FROM %1 CROSS JOIN LATERAL (\n%2\n) AS zq_x").arg(probeFrom(), select));
        QStringList outputs, aliases;
        for (qsizetype i = 0; i < columnNames.size(); ++i) {
            aliases << QStringLiteral("zq_x%1").arg(i);
            outputs << QStringLiteral("zq_x.zq_x%1").arg(i);
        }
        const auto [staging, place] = stage(target, columnNames);
        add(out, QStringLiteral("INSERT INTO %1 (zq_i, zq_st, zq_o, %2)\nSELECT zq_d.zq_i, %3, zq_x.zq_o, %4 FROM (SELECT * FROM %5%6) AS zq_d "
                                "CROSS JOIN LATERAL (SELECT zq_q.*, ROW_NUMBER() OVER () FROM (\n%7\n) AS zq_q) AS zq_x(%8, zq_o);\n")
                     .arg(staging, columns, QString::number(place), outputs.join(QStringLiteral(", ")), from(), where(active), select,
                          aliases.join(QStringLiteral(", "))),
            Effect::Held);
        return true;
    }

    // Where an INSERT holds its rows: the staging table of its table and
    // columns, and the statement's place among the INSERTs.
    std::pair<QString, int> stage(const QString &target, const QStringList &columns)
    {
        const int place = ++m_stagedStatements;
        for (const Stage &stage : m_stages)
            if (stage.target.toUpper() == target.toUpper() && stage.columns == columns)
                return {stage.table, place};
        const QString table = QStringLiteral("%1_s%2").arg(m_table, QString::number(m_stages.size()));
        m_stages.push_back({table, target, columns});
        return {table, place};
    }

    struct Stage {
        QString table, target;
        QStringList columns; // upper-cased
    };

    Database &m_db;
    Descriptions &m_descriptions;
    const Procedure &m_procedure;
    QString m_table;
    QHash<QString, StagedKey> m_staged;
    std::vector<Stage> m_stages;
    int m_stagedStatements = 0;
    int m_numbered = 0;
    QSet<int> m_read;
    int m_conditions = 0;
    QStringList m_probes;
    std::vector<InsertShape> m_shapes;
    QSet<int> m_selected;
};

QString arrayLiteral(const QVariantList &values);

// An OID[] literal.
QString oidArray(const QSet<qint64> &oids)
{
    QStringList texts;
    for (qint64 oid : oids)
        texts << QString::number(oid);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A name token as the server looks it up: a bare name folded to lower case
// (ASCII letters only), a quoted one as written, both cut to 63 bytes.
QString serverName(const QString &sql, const platform::sql::SqlToken &t)
{
    QString name;
    if (t.is(platform::sql::SqlToken::QuotedName)) {
        name = platform::sql::unquoted(sql, t);
    } else if (t.is(platform::sql::SqlToken::Word)) {
        name = platform::sql::tokenText(sql, t);
        for (QChar &c : name)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
    }
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > 63) {
        qsizetype cut = 63;
        while (cut > 0 && (quint8(bytes[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        name = QString::fromUtf8(bytes.left(cut));
    }
    return name;
}

// What texts make the server look up by name when they run, each name as it
// looks it up: functions (a name before "("), types (a name after "::" or
// after the AS of a CAST) and schemas named before a ".".
struct LookedUpNames {
    QSet<QString> functions, types, schemas;

    // False when a text does not read to its end.
    bool add(const QString &text)
    {
        const auto tokens = significantTokens(text);
        if (!tokens)
            return false;
        std::vector<int> casts; // the depths of the open CASTs' brackets
        int depth = 0;
        bool typeNext = false;
        for (size_t i = 0; i < tokens->size(); ++i) {
            const platform::sql::SqlToken &t = (*tokens)[i];
            const QString word = platform::sql::tokenText(text, t);
            const QString next = i + 1 < tokens->size() ? platform::sql::tokenText(text, (*tokens)[i + 1]) : QString();
            if (t.is(platform::sql::SqlToken::Symbol)) {
                if (word == QLatin1String("(")) {
                    ++depth;
                } else if (word == QLatin1String(")")) {
                    if (!casts.empty() && casts.back() == depth)
                        casts.pop_back();
                    --depth;
                } else if (word == QLatin1String("::")) {
                    typeNext = true;
                }
                continue;
            }
            const QString name = serverName(text, t);
            if (name.isEmpty())
                continue;
            if (typeNext) {
                types.insert(name);
                typeNext = false;
            } else if (t.is(platform::sql::SqlToken::Word) && name == QLatin1String("as") && !casts.empty() && casts.back() == depth) {
                typeNext = true;
                continue;
            }
            if (next == QLatin1String("(")) {
                functions.insert(name);
                if (t.is(platform::sql::SqlToken::Word) && name == QLatin1String("cast"))
                    casts.push_back(depth + 1);
            } else if (next == QLatin1String(".")) {
                schemas.insert(name);
            }
        }
        return true;
    }

    static QString array(const QSet<QString> &names)
    {
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        return QStringLiteral("CAST(%1 AS NAME[])").arg(platform::sql::sqlLiteral(arrayLiteral(QVariantList(sorted.begin(), sorted.end()))));
    }
};

// Whether the series set-based gives each call exactly what the calls one by
// one give. It holds only for what the server shows whole, from its own
// catalogue: the objects each statement reads as the server resolved them
// (through views, search_path and schema names alike), built-in functions that
// read no rows, the system's own functions with their own unchanged texts,
// and written tables that are plain tables with nothing that runs on an INSERT
// beyond built-in checks and key defaults. Anything else, or anything that
// does not answer, goes one call at a time.
class IndependenceProof {
public:
    IndependenceProof(Database &db, const Procedure &procedure, const BulkWriter &writer, qint64 version)
        : m_db(db), m_procedure(procedure), m_writer(writer), m_version(version)
    {
    }

    bool holds() { return writtenTables() && tablesTakeInsertsAlone() && keysInCallOrder() && foreignKeysOwnKeys() && readsApart(); }

    // A condition true while the catalogue rows the proof relied on are as it
    // saw them and the names that the series' text and the system's own
    // functions it runs use resolve as they did: a trigger, rule, policy,
    // inheritance, constraint, default, column or index of a written table
    // added or changed since, a view or function read replaced or dropped; a
    // function or type of a name they use, a relation of the name of one read
    // or written, or any operator, made, dropped or changed in a schema of the
    // search path beyond pg_catalog (pg_temp too for relations and types, as
    // the server looks there for them) or a schema the texts name; or the
    // search path changed: any of these makes it false. One query with
    // indexed lookups, as it runs before each series. Throws SqlError.
    QString unchanged(LookedUpNames names)
    {
        for (const QString &body : std::as_const(m_bodies))
            if (!names.add(body))
                throw SqlError(QStringLiteral("zq: function text"));
        const QString written = oidArray(m_written), all = oidArray(m_written + m_read), functions = oidArray(m_functions);
        // The relations by the names they were found by; a view's text is kept resolved.
        QSet<QString> relations;
        for (const QVariantList &row : m_db.select(QStringLiteral("SELECT RELNAME FROM PG_CLASS WHERE OID = ANY(CAST(? AS OID[]))"), {all}).rows)
            relations.insert(row.value(0).toString());
        // The schemas looked in, as the proof finds them; another search path
        // is told by the path itself. The session's pg_temp, where the server
        // looks for relations and types but never for a bare function or
        // operator name, is read when the series runs.
        QSet<qint64> schemas;
        for (const QVariantList &row : m_db.select(QStringLiteral("SELECT CAST(OID AS BIGINT) FROM PG_NAMESPACE WHERE (NSPNAME = ANY(CURRENT_SCHEMAS(TRUE)) "
                                                                  "OR NSPNAME = ANY(%1)) AND NSPNAME NOT LIKE 'pg\\_temp\\_%'")
                                                       .arg(LookedUpNames::array(names.schemas)))
                                     .rows)
            schemas.insert(row.value(0).toLongLong());
        const qint64 catalogue = m_db.scalar(QStringLiteral("SELECT CAST(CAST('pg_catalog' AS REGNAMESPACE) AS BIGINT)")).toLongLong();
        const QString fixed = oidArray(schemas), beyond = oidArray(schemas - QSet<qint64>{catalogue});
        // The objects of the names, each name looked up by the catalogue's
        // index, each kind counted and summed (a changed function is written
        // anew, with a new XMIN). The catalogue's own functions and operators
        // are the server's: what the firm makes goes elsewhere on the path.
        const auto named = [](QChar kind, const QString &table, const QString &column, const QSet<QString> &names, const QString &where,
                              bool changes) {
            return QStringLiteral("UNION ALL SELECT '%1' || COUNT(*) || ':' || COALESCE(SUM(CAST(X.OID AS BIGINT)), 0)%2 FROM UNNEST(%3) AS zq_m(zq_n) "
                                  "CROSS JOIN LATERAL (SELECT X.OID, X.XMIN FROM %4 X WHERE X.%5 = zq_m.zq_n AND %6 OFFSET 0) AS X\n")
                .arg(kind, changes ? QStringLiteral(" || ':' || COALESCE(SUM(CAST(CAST(X.XMIN AS TEXT) AS BIGINT)), 0)") : QString(),
                     LookedUpNames::array(names), table, column, where);
        };
        const QString resolution =
            QStringLiteral("UNION ALL SELECT 's' || CURRENT_SETTING('search_path') || '|' || ARRAY_TO_STRING(ARRAY(SELECT zq_s FROM "
                           "UNNEST(CURRENT_SCHEMAS(TRUE)) WITH ORDINALITY AS zq_u(zq_s, zq_o) WHERE zq_s NOT LIKE 'pg\\_temp\\_%' ORDER BY zq_o), ',')\n"
                           "UNION ALL SELECT 'o' || OID || ':' || XMIN FROM PG_OPERATOR WHERE OPRNAMESPACE = ANY('%1')\n")
                .arg(beyond)
            + named(QLatin1Char('n'), QStringLiteral("PG_PROC"), QStringLiteral("PRONAME"), names.functions,
                    QStringLiteral("X.PRONAMESPACE = ANY('%1')").arg(beyond), true)
            + named(QLatin1Char('l'), QStringLiteral("PG_CLASS"), QStringLiteral("RELNAME"), relations,
                    QStringLiteral("(X.RELNAMESPACE = ANY('%1') OR X.RELNAMESPACE = PG_MY_TEMP_SCHEMA())").arg(fixed), false)
            + named(QLatin1Char('t'), QStringLiteral("PG_TYPE"), QStringLiteral("TYPNAME"), names.types,
                    QStringLiteral("(X.TYPNAMESPACE = ANY('%1') OR X.TYPNAMESPACE = PG_MY_TEMP_SCHEMA())").arg(fixed), false);
        const QString rows = QStringLiteral(
            "SELECT 'c' || OID || ':' || CAST(RELKIND AS TEXT) || RELISPARTITION || RELROWSECURITY FROM PG_CLASS WHERE OID = ANY('%2')\n"
            "UNION ALL SELECT 'g' || OID || ':' || XMIN FROM PG_TRIGGER WHERE TGRELID = ANY('%1')\n"
            "UNION ALL SELECT 'r' || OID || ':' || XMIN FROM PG_REWRITE WHERE EV_CLASS = ANY('%2')\n"
            "UNION ALL SELECT 'p' || OID FROM PG_POLICY WHERE POLRELID = ANY('%1')\n"
            "UNION ALL SELECT 'i' || INHRELID || ':' || INHPARENT FROM PG_INHERITS WHERE INHRELID = ANY('%1')\n"
            "UNION ALL SELECT 'h' || INHRELID || ':' || INHPARENT FROM PG_INHERITS WHERE INHPARENT = ANY('%2')\n"
            "UNION ALL SELECT 'k' || OID || ':' || XMIN FROM PG_CONSTRAINT WHERE CONRELID = ANY('%1')\n"
            "UNION ALL SELECT 'd' || OID || ':' || XMIN FROM PG_ATTRDEF WHERE ADRELID = ANY('%1')\n"
            "UNION ALL SELECT 'a' || ATTRELID || ':' || ATTNUM || ':' || XMIN FROM PG_ATTRIBUTE WHERE ATTRELID = ANY('%1') AND ATTNUM > 0\n"
            "UNION ALL SELECT 'x' || INDEXRELID FROM PG_INDEX WHERE INDRELID = ANY('%1')\n"
            "UNION ALL SELECT 'f' || OID || ':' || XMIN FROM PG_PROC WHERE OID = ANY('%3')\n")
                                 .arg(written, all, functions) + resolution;
        const QString digest = QStringLiteral("(SELECT MD5(COALESCE(STRING_AGG(zq_g.zq_f, ',' ORDER BY zq_g.zq_f), '')) FROM (\n%1\n) AS zq_g(zq_f))").arg(rows);
        const QString seen = m_db.scalar(QStringLiteral("SELECT ") + digest).toString();
        if (seen.isEmpty())
            throw SqlError(QStringLiteral("zq: catalogue digest"));
        return QStringLiteral("%1 = '%2'").arg(digest, seen);
    }

    // The tables whose keys wait for the end of the series, by the name INSERT gives them.
    const QHash<QString, StagedKey> &staged() const { return m_staged; }

private:
    enum class Function { Builtin, Own, Unknown };

    // Each INSERT's table as the server resolves it.
    bool writtenTables()
    {
        for (const InsertShape &shape : m_writer.inserts()) {
            if (m_oids.contains(shape.target))
                continue;
            const QVariant oid = m_db.scalar(QStringLiteral("SELECT CAST(TO_REGCLASS(?) AS BIGINT)"), {shape.target});
            if (oid.isNull())
                return false;
            m_oids.insert(shape.target, oid.toLongLong());
            m_written.insert(oid.toLongLong());
        }
        return true;
    }

    // Plain tables, neither inherited nor partitioned, with no trigger on an
    // INSERT or UPDATE (the series only inserts into them), no rule or
    // policy, no constraint other than keys, foreign keys and checks, columns of
    // built-in types, and defaults, checks and indexes that call only built-in
    // functions that read no rows, a default that is NEXTVAL and nothing else aside.
    bool tablesTakeInsertsAlone()
    {
        if (m_written.isEmpty())
            return true;
        const QString tables = oidArray(m_written);
        const Rows facts = m_db.select(
            QStringLiteral("SELECT C.RELKIND = 'r' AND NOT C.RELISPARTITION AND NOT C.RELROWSECURITY "
                           "AND NOT EXISTS (SELECT 1 FROM PG_INHERITS I WHERE I.INHRELID = C.OID OR I.INHPARENT = C.OID) "
                           "AND NOT EXISTS (SELECT 1 FROM PG_TRIGGER G WHERE G.TGRELID = C.OID AND NOT G.TGISINTERNAL AND (G.TGTYPE & 20) <> 0) "
                           "AND NOT EXISTS (SELECT 1 FROM PG_REWRITE R WHERE R.EV_CLASS = C.OID) "
                           "AND NOT EXISTS (SELECT 1 FROM PG_POLICY P WHERE P.POLRELID = C.OID) "
                           "AND NOT EXISTS (SELECT 1 FROM PG_CONSTRAINT K WHERE K.CONRELID = C.OID AND K.CONTYPE NOT IN ('p', 'u', 'f', 'c', 'n')) "
                           "AND NOT EXISTS (SELECT 1 FROM PG_ATTRIBUTE A JOIN PG_TYPE T ON T.OID = A.ATTTYPID WHERE A.ATTRELID = C.OID "
                           "AND A.ATTNUM > 0 AND NOT A.ATTISDROPPED AND (T.TYPTYPE = 'd' OR T.TYPNAMESPACE <> CAST('pg_catalog' AS REGNAMESPACE) "
                           "OR A.ATTIDENTITY = 'a')) FROM PG_CLASS C WHERE C.OID = ANY(CAST(? AS OID[]))"),
            {tables});
        if (facts.rows.size() != m_written.size())
            return false;
        for (const QVariantList &row : facts.rows)
            if (!row.value(0).toBool())
                return false;
        const Rows dependencies = m_db.select(
            QStringLiteral("SELECT CAST(CAST(D.REFCLASSID AS REGCLASS) AS TEXT), CAST(D.REFOBJID AS BIGINT) FROM PG_DEPEND D WHERE "
                           "(D.CLASSID = CAST('pg_attrdef' AS REGCLASS) AND D.OBJID IN (SELECT F.OID FROM PG_ATTRDEF F WHERE F.ADRELID = ANY(CAST(? AS OID[])))) "
                           "OR (D.CLASSID = CAST('pg_constraint' AS REGCLASS) AND D.OBJID IN (SELECT K.OID FROM PG_CONSTRAINT K "
                           "WHERE K.CONRELID = ANY(CAST(? AS OID[])) AND K.CONTYPE = 'c')) "
                           "OR (D.CLASSID = CAST('pg_class' AS REGCLASS) AND D.OBJID IN (SELECT X.INDEXRELID FROM PG_INDEX X "
                           "WHERE X.INDRELID = ANY(CAST(? AS OID[]))))"),
            {tables, tables, tables});
        QSet<qint64> relations, functions;
        Others others;
        for (const QVariantList &row : dependencies.rows) {
            const QString kind = row.value(0).toString();
            const qint64 oid = row.value(1).toLongLong();
            if (kind == QLatin1String("pg_class"))
                relations.insert(oid);
            else if (kind == QLatin1String("pg_proc"))
                functions.insert(oid);
            else if (!others.add(kind, oid))
                return false;
        }
        if (!others.clear(m_db))
            return false;
        m_functions += functions;
        relations -= m_written;
        if (!relations.isEmpty()
            && m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_CLASS WHERE OID = ANY(CAST(? AS OID[])) AND RELKIND = 'S'"),
                           {oidArray(relations)})
                       .toInt()
                   != relations.size())
            return false; // a default drawing from a sequence is the only other object
        QStringList texts;
        for (const QVariantList &row :
             m_db.select(QStringLiteral("SELECT PG_GET_EXPR(F.ADBIN, F.ADRELID) FROM PG_ATTRDEF F WHERE F.ADRELID = ANY(CAST(? AS OID[])) "
                                        "AND PG_GET_EXPR(F.ADBIN, F.ADRELID) !~* '^nextval\\(''[^'']*''::regclass\\)$' "
                                        "UNION ALL SELECT PG_GET_CONSTRAINTDEF(K.OID) FROM PG_CONSTRAINT K WHERE K.CONRELID = ANY(CAST(? AS OID[])) AND K.CONTYPE = 'c' "
                                        "UNION ALL SELECT PG_GET_INDEXDEF(X.INDEXRELID) FROM PG_INDEX X WHERE X.INDRELID = ANY(CAST(? AS OID[]))"),
                         {tables, tables, tables})
                 .rows)
            texts << row.value(0).toString();
        if (callsUnsafeBuiltin(texts))
            return false;
        const auto kinds = functionKinds(functions);
        return std::all_of(functions.begin(), functions.end(),
                           [&kinds](qint64 oid) { return kinds.value(oid, Function::Unknown) == Function::Builtin; });
    }

    // Keys drawn from a sequence (a column's identity, or a default that is
    // NEXTVAL and nothing else) keep the order of the calls one by one: drawn
    // by one statement, in the calls' order; drawn by several, where none
    // returns the key, staged and drawn at the end (StagedKey). Two columns
    // drawing from one sequence would interleave.
    bool keysInCallOrder()
    {
        if (m_written.isEmpty())
            return true;
        const QString tables = oidArray(m_written);
        const Rows drawn = m_db.select(
            QStringLiteral("SELECT CAST(F.ADRELID AS BIGINT), UPPER(A.ATTNAME), CAST(D.REFOBJID AS BIGINT), (SELECT QUOTE_IDENT(N.NSPNAME) || '.' || QUOTE_IDENT(S.RELNAME) FROM PG_NAMESPACE N WHERE N.OID = S.RELNAMESPACE), "
                           "PG_GET_EXPR(F.ADBIN, F.ADRELID) ~* '^nextval\\(''[^'']*''::regclass\\)$' FROM PG_ATTRDEF F "
                           "JOIN PG_ATTRIBUTE A ON A.ATTRELID = F.ADRELID AND A.ATTNUM = F.ADNUM "
                           "JOIN PG_DEPEND D ON D.CLASSID = CAST('pg_attrdef' AS REGCLASS) AND D.OBJID = F.OID AND D.REFCLASSID = CAST('pg_class' AS REGCLASS) "
                           "JOIN PG_CLASS S ON S.OID = D.REFOBJID AND S.RELKIND = 'S' WHERE F.ADRELID = ANY(CAST(? AS OID[])) "
                           "UNION SELECT CAST(A.ATTRELID AS BIGINT), UPPER(A.ATTNAME), CAST(D.OBJID AS BIGINT), (SELECT QUOTE_IDENT(N.NSPNAME) || '.' || QUOTE_IDENT(S.RELNAME) FROM PG_NAMESPACE N WHERE N.OID = S.RELNAMESPACE), TRUE "
                           "FROM PG_ATTRIBUTE A JOIN PG_DEPEND D ON D.CLASSID = CAST('pg_class' AS REGCLASS) AND D.REFCLASSID = CAST('pg_class' AS REGCLASS) "
                           "AND D.REFOBJID = A.ATTRELID AND D.REFOBJSUBID = A.ATTNUM AND D.DEPTYPE = 'i' "
                           "JOIN PG_CLASS S ON S.OID = D.OBJID AND S.RELKIND = 'S' WHERE A.ATTRELID = ANY(CAST(? AS OID[])) AND A.ATTIDENTITY <> ''"),
            {tables, tables});
        QSet<qint64> sequences, staged;
        for (const QVariantList &row : drawn.rows) {
            const qint64 table = row.value(0).toLongLong(), sequence = row.value(2).toLongLong();
            const QString column = row.value(1).toString();
            if (sequences.contains(sequence))
                return false;
            sequences.insert(sequence);
            const bool plain = row.value(4).toBool();
            int draws = 0;
            bool returned = false;
            for (const InsertShape &shape : m_writer.inserts()) {
                if (m_oids.value(shape.target) != table)
                    continue;
                returned = returned || !shape.returnedKey.isEmpty();
                if (shape.returnedKey == column && !plain)
                    return false; // the series draws a returned key itself, as the default would only if it is NEXTVAL alone
                if (shape.returnedKey == column || !shape.columns.contains(column))
                    ++draws;
            }
            if (draws <= 1)
                continue;
            if (returned || !plain || staged.contains(table))
                return false;
            staged.insert(table);
            for (auto it = m_oids.cbegin(); it != m_oids.cend(); ++it)
                if (it.value() == table)
                    m_staged.insert(it.key(), StagedKey{column, row.value(3).toString()});
        }
        return true;
    }

    // A foreign key from one written table to another holds alike only where
    // each row refers to a key its own call drew: the value is a variable that
    // only RETURNING of that key ever sets, so it is the call's own row or NULL.
    bool foreignKeysOwnKeys()
    {
        if (m_written.isEmpty())
            return true;
        const QString tables = oidArray(m_written);
        const Rows keys = m_db.select(
            QStringLiteral("SELECT CAST(K.CONRELID AS BIGINT), CAST(K.CONFRELID AS BIGINT), ARRAY_LENGTH(K.CONKEY, 1), "
                           "(SELECT UPPER(A.ATTNAME) FROM PG_ATTRIBUTE A WHERE A.ATTRELID = K.CONRELID AND A.ATTNUM = K.CONKEY[1]), "
                           "(SELECT UPPER(A.ATTNAME) FROM PG_ATTRIBUTE A WHERE A.ATTRELID = K.CONFRELID AND A.ATTNUM = K.CONFKEY[1]) "
                           "FROM PG_CONSTRAINT K WHERE K.CONTYPE = 'f' AND K.CONRELID = ANY(CAST(? AS OID[])) AND K.CONFRELID = ANY(CAST(? AS OID[]))"),
            {tables, tables});
        for (const QVariantList &key : keys.rows) {
            const qint64 referring = key.value(0).toLongLong(), referred = key.value(1).toLongLong();
            const QString column = key.value(3).toString(), referredColumn = key.value(4).toString();
            if (key.value(2).toInt() != 1)
                return false;
            for (const InsertShape &shape : m_writer.inserts()) {
                if (m_oids.value(shape.target) != referring)
                    continue;
                const qsizetype at = shape.columns.indexOf(column);
                const int variable = at >= 0 && size_t(at) < shape.values.size() ? shape.values[size_t(at)] : -1;

                if (variable < m_procedure.parameterCount || m_writer.selected().contains(variable))
                    return false;
                bool set = false;
                for (const InsertShape &setter : m_writer.inserts()) {
                    if (setter.returnedVariable != variable)
                        continue;
                    if (m_oids.value(setter.target) != referred || setter.returnedKey != referredColumn)
                        return false;
                    set = true;
                }
                if (!set)
                    return false;
            }
        }
        return true;
    }

    // What the statements read, as the server resolves it in a view of them:
    // no written table, through views alike; only built-in functions that read
    // no rows and the system's own; objects of built-in kinds.
    bool readsApart()
    {
        QStringList columns{QStringLiteral("CAST(NULL AS INTEGER) AS zq_i")};
        for (size_t i = 0; i < m_procedure.variables.size(); ++i)
            columns << QStringLiteral("CAST(NULL AS %1) AS %2").arg(m_procedure.variables[i].type.castType(), bulkColumn(int(i)));
        QStringList parts{QStringLiteral("SELECT 1 AS zq_p")};
        for (qsizetype i = 0; i < m_writer.probes().size(); ++i)
            parts << QStringLiteral("SELECT 1 FROM (\n%1\n) AS zq_p%2").arg(m_writer.probes()[i], QString::number(i));
        const QString view = QStringLiteral("zq_probe_%1").arg(m_version);
        m_db.exec(QStringLiteral("DROP VIEW IF EXISTS pg_temp.%1").arg(view));
        m_db.exec(QStringLiteral("CREATE TEMPORARY VIEW %1 AS WITH zq_vars AS (SELECT %2)\n%3")
                      .arg(view, columns.join(QStringLiteral(", ")), parts.join(QStringLiteral("\nUNION ALL\n"))));
        const Rows dependencies = m_db.select(
            QStringLiteral("WITH RECURSIVE zq_r(RULE) AS (SELECT R.OID FROM PG_REWRITE R WHERE R.EV_CLASS = CAST(? AS REGCLASS) "
                           "AND R.RULENAME = '_RETURN' UNION SELECT W.OID FROM zq_r JOIN PG_DEPEND D ON D.CLASSID = CAST('pg_rewrite' AS REGCLASS) "
                           "AND D.OBJID = zq_r.RULE JOIN PG_CLASS C ON D.REFCLASSID = CAST('pg_class' AS REGCLASS) AND C.OID = D.REFOBJID "
                           "AND C.RELKIND = 'v' JOIN PG_REWRITE W ON W.EV_CLASS = C.OID AND W.RULENAME = '_RETURN') "
                           "SELECT DISTINCT CAST(CAST(D.REFCLASSID AS REGCLASS) AS TEXT), CAST(D.REFOBJID AS BIGINT) FROM zq_r "
                           "JOIN PG_DEPEND D ON D.CLASSID = CAST('pg_rewrite' AS REGCLASS) AND D.OBJID = zq_r.RULE "
                           "WHERE NOT (D.REFCLASSID = CAST('pg_class' AS REGCLASS) AND D.REFOBJID = CAST(? AS REGCLASS))"),
            {view, view});
        m_db.exec(QStringLiteral("DROP VIEW %1").arg(view));
        QSet<qint64> relations, functions;
        Others others;
        for (const QVariantList &row : dependencies.rows) {
            const QString kind = row.value(0).toString();
            const qint64 oid = row.value(1).toLongLong();
            if (kind == QLatin1String("pg_class"))
                relations.insert(oid);
            else if (kind == QLatin1String("pg_proc"))
                functions.insert(oid);
            else if (!others.add(kind, oid))
                return false;
        }
        if (!others.clear(m_db) || !relationsRead(relations, true))
            return false;
        m_read += relations;
        QStringList texts = m_writer.probes();
        if (!relations.isEmpty())
            for (const QVariantList &row : m_db.select(QStringLiteral("SELECT PG_GET_VIEWDEF(C.OID) FROM PG_CLASS C WHERE C.OID = ANY(CAST(? AS OID[])) "
                                                                      "AND C.RELKIND = 'v'"),
                                                       {oidArray(relations)})
                                         .rows)
                texts << row.value(0).toString();
        if (callsUnsafeBuiltin(texts))
            return false;
        // The system's own functions, and what their texts name, to the end.
        QSet<qint64> looked;
        while (!functions.isEmpty()) {
            const auto kinds = functionKinds(functions);
            looked += functions;
            QStringList names;
            for (qint64 oid : functions) {
                const Function kind = kinds.value(oid, Function::Unknown);
                if (kind == Function::Unknown)
                    return false;
                if (kind == Function::Own) {
                    const QString body = m_bodies.value(oid);
                    const auto tokens = significantTokens(body);
                    if (!tokens)
                        return false;
                    for (const platform::sql::SqlToken &t : *tokens)
                        if (const QString name = upperName(body, t); !name.isEmpty())
                            names << name;
                }
            }
            functions.clear();
            if (names.isEmpty())
                break;
            names.removeDuplicates();
            const QString array = arrayLiteral(QVariantList(names.begin(), names.end()));
            // Any relation or function outside the catalogue such a name may reach through search_path.
            QSet<qint64> named;
            for (const QVariantList &row : m_db.select(QStringLiteral("SELECT CAST(C.OID AS BIGINT) FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE "
                                                                      "WHERE UPPER(C.RELNAME) = ANY(CAST(? AS TEXT[])) AND N.NSPNAME = ANY(CURRENT_SCHEMAS(TRUE)) "
                                                                      "AND N.NSPNAME <> 'pg_catalog' AND C.RELKIND IN ('r', 'p', 'v', 'm', 'f', 'S')"),
                                                       {array})
                                         .rows)
                named.insert(row.value(0).toLongLong());
            if (!relationsRead(named, false))
                return false;
            m_read += named;
            for (const QVariantList &row : m_db.select(QStringLiteral("SELECT CAST(P.OID AS BIGINT) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                                                      "WHERE UPPER(P.PRONAME) = ANY(CAST(? AS TEXT[])) AND N.NSPNAME = ANY(CURRENT_SCHEMAS(TRUE)) "
                                                                      "AND N.NSPNAME <> 'pg_catalog'"),
                                                       {array})
                                         .rows)
                if (const qint64 oid = row.value(0).toLongLong(); !looked.contains(oid))
                    functions.insert(oid);
        }
        m_functions += looked;
        return true;
    }

    // Whether a text calls a built-in function that is volatile or reads what
    // it is named (the *_to_xml family): the server records no dependency on
    // built-in objects, so their calls are read from the text, any overload counting.
    bool callsUnsafeBuiltin(const QStringList &texts)
    {
        QVariantList names;
        for (const QString &text : texts) {
            const auto tokens = significantTokens(text);
            if (!tokens)
                return true;
            for (size_t i = 0; i + 1 < tokens->size(); ++i)
                if (platform::sql::tokenText(text, (*tokens)[i + 1]) == QLatin1String("("))
                    if (const QString name = upperName(text, (*tokens)[i]); !name.isEmpty() && !names.contains(name))
                        names << name;
        }
        return !names.isEmpty()
               && m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_PROC WHERE PRONAMESPACE = CAST('pg_catalog' AS REGNAMESPACE) "
                                             "AND UPPER(PRONAME) = ANY(CAST(? AS TEXT[])) AND (PROVOLATILE = 'v' OR POSITION('_to_xml' IN PRONAME) > 0)"),
                              {arrayLiteral(names)})
                          .toInt()
                      > 0;
    }

    // Tables read must be plain (no inherited rows, no policy) and not written;
    // views only where the server has shown what they read (viewsShown).
    bool relationsRead(const QSet<qint64> &relations, bool viewsShown)
    {
        if (relations.isEmpty())
            return true;
        if (relations.intersects(m_written))
            return false;
        const Rows facts = m_db.select(
            QStringLiteral("SELECT C.RELKIND, C.RELROWSECURITY, EXISTS (SELECT 1 FROM PG_INHERITS I WHERE I.INHPARENT = C.OID) "
                           "FROM PG_CLASS C WHERE C.OID = ANY(CAST(? AS OID[]))"),
            {oidArray(relations)});
        if (facts.rows.size() != relations.size())
            return false;
        for (const QVariantList &row : facts.rows) {
            const QString kind = row.value(0).toString();
            const bool plain = (kind == QLatin1String("r") || kind == QLatin1String("m")) && !row.value(1).toBool() && !row.value(2).toBool();
            if (!plain && !(kind == QLatin1String("c") || (viewsShown && kind == QLatin1String("v"))))
                return false;
        }
        return true;
    }

    // Functions the server records a dependency on (not those built in at its
    // making: see callsUnsafeBuiltin) as the proof knows them: catalogue ones
    // that are immutable or stable and run no query of their own, and the
    // system's own functions in the current schema whose text is the system's.
    QHash<qint64, Function> functionKinds(const QSet<qint64> &oids)
    {
        static const QHash<QString, QStringList> own = [] {
            QHash<QString, QStringList> bodies;
            for (const server::SqlFunction &f : server::sqlFunctions()) {
                const qsizetype open = f.postgres.indexOf(QLatin1String("$$")), close = f.postgres.lastIndexOf(QLatin1String("$$"));
                if (open >= 0 && close > open)
                    bodies[f.name.toUpper()] << f.postgres.mid(open + 2, close - open - 2);
            }
            return bodies;
        }();
        QHash<qint64, Function> kinds;
        if (oids.isEmpty())
            return kinds;
        const Rows rows = m_db.select(
            QStringLiteral("SELECT CAST(P.OID AS BIGINT), N.NSPNAME = 'pg_catalog', UPPER(P.PRONAME), P.PROVOLATILE IN ('i', 's'), "
                           "L.LANNAME = 'plpgsql' AND NOT P.PROSECDEF AND P.PROCONFIG IS NULL AND N.NSPNAME = CURRENT_SCHEMA(), "
                           "P.PROSRC FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE JOIN PG_LANGUAGE L ON L.OID = P.PROLANG "
                           "WHERE P.OID = ANY(CAST(? AS OID[]))"),
            {oidArray(oids)});
        for (const QVariantList &row : rows.rows) {
            const qint64 oid = row.value(0).toLongLong();
            const QString name = row.value(2).toString();
            Function kind = Function::Unknown;
            if (row.value(1).toBool()) {
                if (row.value(3).toBool() && !name.contains(QLatin1String("_TO_XML")))
                    kind = Function::Builtin; // the *_to_xml family reads a table, schema or database it is named
            } else if (row.value(4).toBool() && own.value(name).contains(row.value(5).toString())) {
                kind = Function::Own;
                m_bodies.insert(oid, row.value(5).toString());
            }
            kinds.insert(oid, kind);
        }
        return kinds;
    }

    // The other objects an expression depends on: built-in operators, types,
    // operator classes; collations and constraints say nothing of rows.
    class Others {
    public:
        bool add(const QString &kind, qint64 oid)
        {
            if (kind == QLatin1String("pg_operator"))
                m_operators.insert(oid);
            else if (kind == QLatin1String("pg_type"))
                m_types.insert(oid);
            else if (kind == QLatin1String("pg_opclass"))
                m_classes.insert(oid);
            else if (kind != QLatin1String("pg_collation") && kind != QLatin1String("pg_constraint"))
                return false;
            return true;
        }
        bool clear(Database &db) const
        {
            const QString catalogue = QStringLiteral("CAST('pg_catalog' AS REGNAMESPACE)");
            return outside(db, QStringLiteral("PG_OPERATOR WHERE OPRNAMESPACE <> %1").arg(catalogue), m_operators)
                   && outside(db, QStringLiteral("PG_TYPE WHERE (TYPTYPE = 'd' OR (TYPNAMESPACE <> %1 AND TYPRELID = 0))").arg(catalogue), m_types)
                   && outside(db, QStringLiteral("PG_OPCLASS WHERE OPCNAMESPACE <> %1").arg(catalogue), m_classes);
        }

    private:
        static bool outside(Database &db, const QString &where, const QSet<qint64> &oids)
        {
            return oids.isEmpty()
                   || db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 AND OID = ANY(CAST(? AS OID[]))").arg(where), {oidArray(oids)}).toInt() == 0;
        }
        QSet<qint64> m_operators, m_types, m_classes;
    };

    Database &m_db;
    const Procedure &m_procedure;
    const BulkWriter &m_writer;
    qint64 m_version;
    QHash<QString, qint64> m_oids; // written tables by the name INSERT gives them
    QSet<qint64> m_written;
    QHash<qint64, QString> m_bodies; // the system's own functions' texts
    QSet<qint64> m_read, m_functions;  // relations and functions read, for unchanged()
    QHash<QString, StagedKey> m_staged;
};

// The series' set-based attempt, to run before its calls one by one; empty
// where the procedure has no set-based form. Throws SqlError.
QString bulkBlock(Database &db, Descriptions &descriptions, const Procedure &procedure, qint64 version)
{
    if (procedure.parameterCount == 0)
        return {};
    const QString table = QStringLiteral("zq_b_%1").arg(version);
    BulkWriter writer(db, descriptions, procedure, table);
    QString body;
    if (!writer.write(body))
        return {};
    IndependenceProof proof(db, procedure, writer, version);
    if (!proof.holds())
        return {};
    if (!proof.staged().isEmpty()) {
        BulkWriter staging(db, descriptions, procedure, table, proof.staged());
        if (!staging.write(body))
            return {};
    }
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
    // Refusals are sifted out where they come (BulkWriter::add); anything
    // else sends the calls one by one, none of them refused yet.
    const QString attempt =
        (QStringLiteral("BEGIN\nzq_at := 0;\nIF TO_REGCLASS('pg_temp.%1') IS NULL THEN\nCREATE TEMPORARY TABLE %1 (%2) ON COMMIT DELETE ROWS;\nEND IF;\n"
                       "DELETE FROM %1;\nINSERT INTO %1 (%3, zq_i) SELECT * FROM UNNEST(%4) WITH ORDINALITY;\n"
                       "%5RETURN ARRAY[zq_n] || ARRAY(SELECT UNNEST(zq_refused) ORDER BY 1);\n") + onFailure()
                       + QStringLiteral("zq_refused := '{}'; -- the calls one by one below\nEND;\n"))
            .arg(table, columns.join(QStringLiteral(", ")), filled.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")), body);
    LookedUpNames names;
    if (!names.add(attempt))
        return {};
    for (const Variable &v : procedure.variables) // the types of the table of calls' columns
        names.types.insert(v.type.castType().section(QLatin1Char('('), 0, 0).toLower());
    // What the firm changed since the proof sends the calls one at a time, and
    // tells the caller to prove the series again.
    return QStringLiteral("IF zq_n > 1 THEN\nIF %1 THEN\n%2ELSE\nzq_stale := TRUE;\nEND IF;\nEND IF;\n").arg(proof.unchanged(names), attempt);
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
QString pgSeriesFunctionName(qint64 version) { return QStringLiteral("zq_pr_%1").arg(version); }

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
// prefix: "pg_temp." for a function of the session's own.
QString createFunction(const QString &name, const QStringList &parameters, const QString &returns, const QString &function,
                       const QString &prefix)
{
    QString tag = QStringLiteral("$zq$");
    for (int n = 1; function.contains(tag); ++n)
        tag = QStringLiteral("$zq%1$").arg(n);
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS %3 LANGUAGE plpgsql AS %4\n%5%4")
        .arg(prefix + name, parameters.join(QStringLiteral(", ")), returns, tag, function);
}

QString functionText(const Procedure &procedure, const QString &name, const FunctionParts &parts, const QString &prefix = {})
{
    QStringList parameters;
    for (int i = 0; i < procedure.parameterCount; ++i)
        parameters << QStringLiteral("%1 %2").arg(variableName(i), procedure.variables[size_t(i)].type.castType());
    // Any fault takes back what the function wrote and hands the call to the statement language.
    return createFunction(name, parameters, QStringLiteral("TEXT"),
                          (QStringLiteral("DECLARE\n%1BEGIN\n%2RETURN zq_columns;\n") + onFailure() + QStringLiteral("RETURN NULL;\nEND\n"))
                              .arg(parts.declarations, parts.body),
                          prefix);
}

// The calls one by one share a subtransaction a chunk at a time: a call
// that fails sends back only the chunk's calls before it, and a unit of
// work keeps few subtransactions open, which a server counts for it.
constexpr int kCallsInChunk = 16;

// The series answers an array: the calls it went through, then those of
// them it refused (by position from 1). The set-based attempt (bulk), where
// there is one, comes first and goes through every call, setting the refused
// aside. Otherwise the calls' statements run one call after another, a chunk
// of calls in one block; when a call fails, the chunk is taken back, its
// calls before that one run again, and the caller goes on from it: such a
// procedure may read what the calls before it wrote, so the failing call is
// the caller's to call alone in its place. Where the catalogue no longer is
// as its proof saw it, the series answers -1 - the calls done, so that the
// caller proves it again.
QString seriesText(const Procedure &procedure, const QString &name, const FunctionParts &parts, const QString &bulk, const QString &prefix)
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
    return createFunction(name, parameters, QStringLiteral("INTEGER[]"),
                          (QStringLiteral("DECLARE\nzq_n INTEGER := COALESCE(ARRAY_LENGTH(%1, 1), 0);\nzq_last INTEGER := zq_n;\n"
                                         "zq_from INTEGER := 1;\nzq_to INTEGER;\nzq_k INTEGER := 0;\nzq_stale BOOLEAN := FALSE;\nzq_at INTEGER := 0;\n"
                                         "zq_sift INTEGER := 0;\nzq_seen INTEGER := 0;\nzq_kept INTEGER := 0;\nzq_inorder INTEGER := 0;\nzq_refused INTEGER[] := '{}';\n"
                                         "zq_lows INTEGER[];\nzq_highs INTEGER[];\nzq_marks INTEGER[];\nzq_low INTEGER;\nzq_high INTEGER;\n"
                                         "zq_mark INTEGER;\nzq_top INTEGER;\n"
                                         "BEGIN\n%5LOOP\nzq_to := LEAST(zq_from + %6, zq_last);\nBEGIN\nFOR zq_i IN zq_from .. zq_to LOOP\nzq_k := zq_i;\n"
                                         "DECLARE\n%2%3BEGIN\n%4END;\nEND LOOP;\n") + onFailure()
                                         + QStringLiteral("IF zq_k = zq_from THEN\n"
                                         "RETURN ARRAY[CASE WHEN zq_stale THEN -zq_from ELSE zq_from - 1 END];\nEND IF;\n"
                                         "zq_last := zq_k - 1;\nCONTINUE;\nEND;\nEXIT WHEN zq_to = zq_last;\nzq_from := zq_to + 1;\nEND LOOP;\n"
                                         "RETURN ARRAY[CASE WHEN zq_stale THEN -1 - zq_last ELSE zq_last END];\nEND\n"))
                              .arg(variableName(0), arguments, parts.declarations, parts.body, bulk, QString::number(kCallsInChunk - 1)),
                          prefix);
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

namespace {

// A twin is trusted for what it was made from, never for its name: the name
// is a short key of a text that anyone can work out, and earlier versions
// named it after a stamp any user may write. So the program that makes a
// twin from a checked text writes that text's full SHA-256 into the
// function's comment, and a call goes to a twin only when its comment is
// that of the very text about to run (pgFunctionCall).
QString twinMark(const Procedure &procedure) { return QStringLiteral("zq-sha256:") + procedure.fingerprint; }

// The program's schema, or with the session prefix the session's own temporary objects.
QString twinNamespace(const QString &prefix)
{
    return prefix.isEmpty() ? QStringLiteral("(SELECT N.OID FROM PG_CATALOG.PG_NAMESPACE N WHERE N.NSPNAME = PG_CATALOG.CURRENT_SCHEMA())")
                            : QStringLiteral("PG_CATALOG.PG_MY_TEMP_SCHEMA()");
}

// The comment of a function just made, which ties it to the procedure's text;
// suffix "[]" for the series companion's array parameters.
bool markTwin(PgConnection &connection, const Procedure &procedure, const QString &function, const QString &suffix)
{
    QStringList types;
    for (int i = 0; i < procedure.parameterCount; ++i)
        types << procedure.variables[size_t(i)].type.castType() + suffix;
    return connection.command(QStringLiteral("COMMENT ON FUNCTION %1(%2) IS %3")
                                  .arg(function, types.join(QStringLiteral(", ")), platform::sql::sqlLiteral(twinMark(procedure))));
}

// Every function of the procedure's names in the namespace, whoever made it from whatever.
bool dropTwins(Database &db, PgConnection &connection, qint64 version, const QString &prefix)
{
    const Rows found = db.select(QStringLiteral("SELECT CAST(CAST(P.OID AS PG_CATALOG.REGPROCEDURE) AS TEXT) FROM PG_CATALOG.PG_PROC P "
                                                "WHERE P.PRONAME IN (?, ?, ?) AND P.PRONAMESPACE = %1")
                                     .arg(twinNamespace(prefix)),
                                 {pgFunctionName(version), pgSeriesFunctionName(version), QStringLiteral("zq_ps_%1").arg(version)});
    for (const QVariantList &row : found.rows)
        if (!connection.command(QStringLiteral("DROP FUNCTION %1").arg(row.value(0).toString())))
            return false;
    return true;
}

// What holds the procedure's two names in one namespace: whether the function
// and its series companion carry the mark of the procedure's text, and
// whether anything there of those names does not.
struct Twins {
    bool function = false;
    bool series = false;
    bool foreign = false;
    bool usable() const { return function && !foreign; }
};

Twins twinsOf(Database &db, const Procedure &procedure, qint64 version, const QString &prefix)
{
    const QString function = pgFunctionName(version);
    // Asked again at every unit of a run: kept prepared on the connection.
    const Rows found = db.selectKept(QStringLiteral("SELECT P.PRONAME, PG_CATALOG.OBJ_DESCRIPTION(P.OID, 'pg_proc') FROM PG_CATALOG.PG_PROC P "
                                                    "WHERE P.PRONAME IN (?, ?) AND P.PRONAMESPACE = %1")
                                         .arg(twinNamespace(prefix)),
                                     {function, pgSeriesFunctionName(version)});
    Twins twins;
    const QString mark = twinMark(procedure);
    for (const QVariantList &row : found.rows) {
        bool &made = row.value(0).toString() == function ? twins.function : twins.series;
        if (row.value(1).toString() != mark || made)
            twins.foreign = true;
        made = true;
    }
    return twins;
}

// The series companion with its set-based attempt where the proof holds; what
// fails there only leaves the attempt out, or, with provedOnly, the companion
// as it was. False when the companion could not be made.
bool installSeries(Database &db, PgConnection &connection, Descriptions &descriptions, const Procedure &procedure,
                   const FunctionParts &parts, qint64 version, bool provedOnly, const QString &prefix)
{
    const QString name = pgSeriesFunctionName(version);
    {
        Guard attempt(connection);
        QString bulk;
        try {
            bulk = attempt.usable() ? bulkBlock(db, descriptions, procedure, version) : QString();
        } catch (const SqlError &) {
            bulk.clear();
        }
        if (!bulk.isEmpty() && connection.command(seriesText(procedure, name, parts, bulk, prefix))
            && markTwin(connection, procedure, prefix + name, QStringLiteral("[]"))) {
            attempt.keep();
            return true;
        }
    }
    if (provedOnly)
        return false;
    const QString series = seriesText(procedure, name, parts, {}, prefix);
    return series.isEmpty() || (connection.command(series) && markTwin(connection, procedure, prefix + name, QStringLiteral("[]")));
}

// The function and its series companion made for the procedure; with
// reproving, only the companion, proved again where its proof went stale and
// replaced only where the set-based form holds now, so that a session that
// sees the catalogue otherwise (its own temporary objects, its search path)
// takes the set-based road from no other session.
void install(Database &db, const Procedure &procedure, qint64 version, bool reproving, const QString &prefix)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return;
    if (!reproving) {
        // Whatever holds the names now goes first, even where no twin can be made.
        Guard clearing(connection);
        if (!clearing.usable() || !dropTwins(db, connection, version, prefix))
            return;
        clearing.keep();
    }
    Guard guard(connection);
    if (!guard.usable())
        return;
    Descriptions descriptions(connection);
    const auto parts = functionParts(descriptions, procedure);
    if (parts
        && (reproving
            || (connection.command(functionText(procedure, pgFunctionName(version), *parts, prefix))
                && markTwin(connection, procedure, prefix + pgFunctionName(version), {})))
        && installSeries(db, connection, descriptions, procedure, *parts, version, reproving, prefix))
        guard.keep();
}

// Only the owner of the program's tables may make objects in the program's
// schema, where every session's statements look for names; any other role
// makes its own among the session's temporary objects, where only its own look.
struct TwinRights {
    bool schema = false;
    bool temporary = false;
};

TwinRights twinRights(Database &db)
{
    const platform::sql::SchemaTrust trust = server::schemaTrust(db);
    return {trust.mayCreate, trust.mayTemporary};
}

const QString kSessionPrefix = QStringLiteral("pg_temp.");

} // namespace

void installPgFunction(Database &db, const Procedure &procedure, qint64 version)
{
    if (db.isPostgres() && twinRights(db).schema)
        install(db, procedure, version, false, {});
}

void dropPgFunction(Database &db, qint64 version)
{
    PgConnection connection(db);
    if (!connection.isValid())
        return;
    Guard guard(connection);
    if (guard.usable() && dropTwins(db, connection, version, {}))
        guard.keep();
}

namespace {

// In the program's schema, or with the session prefix among the session's own temporary objects.
bool functionExists(Database &db, const QString &name, const QString &prefix = {})
{
    return db.isPostgres()
           && db.scalar(prefix.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM PG_PROC P JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE "
                                                          "WHERE P.PRONAME = ? AND N.NSPNAME = CURRENT_SCHEMA()")
                                         : QStringLiteral("SELECT COUNT(*) FROM PG_PROC P WHERE P.PRONAME = ? AND P.PRONAMESPACE = PG_MY_TEMP_SCHEMA()"),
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

// "SELECT function(CAST(? AS type)…)" prepared on the connection; suffix "[]"
// takes arrays of the parameters' types. A forward-only query leaves its
// result's end unread on the connection until the next statement through Qt;
// whole, the connection is free for the server's own commands straight after.
std::unique_ptr<QSqlQuery> preparedCall(Database &db, const Procedure &procedure, const QString &function, const QString &suffix,
                                        bool forwardOnly)
{
    QStringList marks;
    for (int i = 0; i < procedure.parameterCount; ++i)
        marks << QStringLiteral("CAST(? AS %1%2)").arg(procedure.variables[size_t(i)].type.castType(), suffix);
    auto query = std::make_unique<QSqlQuery>(db.connection());
    query->setForwardOnly(forwardOnly);
    if (!query->prepare(QStringLiteral("SELECT %1(%2)").arg(function, marks.join(QStringLiteral(", ")))))
        throw SqlError(query->lastError().databaseText());
    return query;
}

} // namespace

bool pgFunctionExists(Database &db, qint64 version) { return functionExists(db, pgFunctionName(version)); }
bool pgSeriesFunctionExists(Database &db, qint64 version) { return functionExists(db, pgSeriesFunctionName(version)); }

std::unique_ptr<PgFunctionCall> pgFunctionCall(Database &db, const Procedure &procedure, qint64 version)
{
    if (!db.isPostgres())
        return nullptr;
    // Only a twin that carries the mark of this very text is called (twinMark):
    // one of the program's schema, else one the owner makes from the text
    // now, else the session's own temporary one; none, and the statement
    // language runs the text.
    const auto made = [&](const QString &prefix) -> std::unique_ptr<PgFunctionCall> {
        const Twins twins = twinsOf(db, procedure, version, prefix);
        if (!twins.usable())
            return nullptr;
        return std::make_unique<PgFunctionCall>(version, twins.series, prefix);
    };
    if (auto call = made({}))
        return call;
    const TwinRights rights = twinRights(db);
    if (!rights.schema && !rights.temporary)
        return nullptr;
    const QString prefix = rights.schema ? QString() : kSessionPrefix;
    if (!prefix.isEmpty()) {
        if (auto call = made(prefix))
            return call;
    }
    install(db, procedure, version, false, prefix);
    return made(prefix);
}

bool PgFunctionCall::stillThere(Database &db, const Procedure &procedure) const
{
    // A rollback takes back a twin made inside it, of the session's or of the schema.
    const Twins twins = twinsOf(db, procedure, m_version, m_prefix);
    return twins.usable() && (m_seriesName.isEmpty() || twins.series);
}

std::optional<Rows> PgFunctionCall::run(Database &db, const Procedure &procedure, const QVariantList &arguments,
                                        const QStringList &argumentNames)
{
    // A function that hands back most calls only adds a round trip, as does
    // a call the last series refused, which the statement language names.
    if ((m_declined > 16 && m_declined * 2 > m_calls) || m_refusedCalls.removeOne(arguments))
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
        m_query = preparedCall(db, procedure, m_name, QString(), true);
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

SeriesResult PgFunctionCall::runSeries(Database &db, const Procedure &procedure, const QList<QVariantList> &argumentLists)
{
    m_refusedCalls.clear();
    if (m_seriesName.isEmpty() || (m_declined > 16 && m_declined * 2 > m_calls))
        return {};
    std::vector<QVariantList> columns(size_t(procedure.parameterCount));
    for (const QVariantList &arguments : argumentLists) {
        if (arguments.size() > procedure.parameterCount)
            return {0, {}}; // the statement language names the fault
        for (int slot = 0; slot < procedure.parameterCount; ++slot) {
            try {
                const Variable &v = procedure.variables[size_t(slot)];
                columns[size_t(slot)] << v.type.coerce(arguments.value(slot), v.name);
            } catch (const SqlError &) {
                return {0, {}};
            }
        }
    }
    if (!m_seriesQuery)
        m_seriesQuery = preparedCall(db, procedure, m_seriesName, QStringLiteral("[]"), false); // a stale proof is proved again after it
    for (int i = 0; i < procedure.parameterCount; ++i)
        m_seriesQuery->bindValue(i, arrayLiteral(columns[size_t(i)]));
    platform::sql::execPrepared(*m_seriesQuery);
    // "{done,refused…}", the refused by position from 1.
    const QString answer = m_seriesQuery->next() ? m_seriesQuery->value(0).toString() : QString();
    m_seriesQuery->finish();
    SeriesResult result{0, {}};
    const QStringList numbers = answer.mid(1, answer.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const int number = numbers[i].toInt();
        if (i == 0) {
            result.done = number;
        } else {
            result.refused << number - 1;
            m_refusedCalls << argumentLists.value(number - 1);
        }
    }
    if (result.done < 0) { // the set-based form's proof went stale
        result.done = -1 - result.done;
        if (!m_proved) {
            m_proved = true;
            install(db, procedure, m_version, true, m_prefix);
        }
    }
    // A call handed back or refused is counted when it is run alone.
    m_calls += result.done - int(result.refused.size());
    return result;
}

} // namespace server::posting
