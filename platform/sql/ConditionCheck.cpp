#include "ConditionCheck.h"

#include "Database.h"
#include "PgConnection.h"
#include "ProgramObjects.h"
#include "SqlLexer.h"
#include "TypedSql.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

#include <sqlite3.h>

namespace platform::sql {

namespace {

// Words that start a statement and have no place inside an expression. SELECT
// is not among them: a condition may hold a subquery.
const QSet<QString> &statementWords()
{
    static const QSet<QString> words{
        QStringLiteral("ALTER"),    QStringLiteral("ANALYZE"),  QStringLiteral("ATTACH"),    QStringLiteral("BEGIN"),
        QStringLiteral("CALL"),     QStringLiteral("CHECKPOINT"), QStringLiteral("CLUSTER"), QStringLiteral("COMMIT"),
        QStringLiteral("COPY"),     QStringLiteral("CREATE"),   QStringLiteral("DEALLOCATE"), QStringLiteral("DECLARE"),
        QStringLiteral("DELETE"),   QStringLiteral("DETACH"),   QStringLiteral("DISCARD"),   QStringLiteral("DO"),
        QStringLiteral("DROP"),     QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"),   QStringLiteral("GRANT"),
        QStringLiteral("INSERT"),   QStringLiteral("INTO"),     QStringLiteral("LISTEN"),    QStringLiteral("LOAD"),
        QStringLiteral("LOCK"),     QStringLiteral("MERGE"),    QStringLiteral("NOTIFY"),    QStringLiteral("PRAGMA"),
        QStringLiteral("PREPARE"),  QStringLiteral("REINDEX"),  QStringLiteral("RELEASE"),   QStringLiteral("RESET"),
        QStringLiteral("REVOKE"),   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("SET"),
        QStringLiteral("TRUNCATE"), QStringLiteral("UPDATE"),   QStringLiteral("VACUUM"),
    };
    return words;
}

// Key words that a bracket may follow without calling anything: "IN (", "EXISTS (",
// "AS (" of a WITH, "FROM (" of EXTRACT, "GROUP (" of WITHIN GROUP …
const QSet<QString> &bracketWords()
{
    static const QSet<QString> words{
        QStringLiteral("ALL"),       QStringLiteral("AND"),       QStringLiteral("ANY"),       QStringLiteral("ARRAY"),
        QStringLiteral("AS"),        QStringLiteral("BETWEEN"),   QStringLiteral("BY"),        QStringLiteral("CASE"),
        QStringLiteral("CONFLICT"),  QStringLiteral("DISTINCT"),  QStringLiteral("ELSE"),      QStringLiteral("END"),
        QStringLiteral("ESCAPE"),    QStringLiteral("EXCEPT"),    QStringLiteral("EXISTS"),    QStringLiteral("FILTER"),
        QStringLiteral("FOR"),       QStringLiteral("FROM"),      QStringLiteral("GLOB"),      QStringLiteral("GROUP"),
        QStringLiteral("HAVING"),    QStringLiteral("ILIKE"),     QStringLiteral("IN"),        QStringLiteral("INTERSECT"),
        QStringLiteral("IS"),        QStringLiteral("JOIN"),      QStringLiteral("LATERAL"),   QStringLiteral("LIKE"),
        QStringLiteral("LIMIT"),     QStringLiteral("NOT"),       QStringLiteral("OFFSET"),    QStringLiteral("ON"),
        QStringLiteral("OR"),        QStringLiteral("OVER"),      QStringLiteral("RECURSIVE"), QStringLiteral("ROW"),
        QStringLiteral("SELECT"),    QStringLiteral("SOME"),      QStringLiteral("THEN"),      QStringLiteral("TO"),
        QStringLiteral("UNION"),     QStringLiteral("USING"),     QStringLiteral("VALUES"),    QStringLiteral("WHEN"),
        QStringLiteral("WHERE"),     QStringLiteral("WITH"),      QStringLiteral("ZONE"),
    };
    return words;
}

// Names of both engines' own catalogs; none of the program's tables or columns begins so. SQLite's
// table-valued pragmas (pragma_database_list: the database file's path) are read as tables.
bool isCatalogName(const QString &name)
{
    return name.startsWith(QLatin1String("PG_"), Qt::CaseInsensitive) || name.startsWith(QLatin1String("SQLITE_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("PRAGMA_"), Qt::CaseInsensitive)
        || name.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0;
}

bool isName(const SqlToken &t) { return t.is(SqlToken::Word) || t.is(SqlToken::QuotedName); }

bool isSymbol(const QString &text, const SqlToken &t, QChar c) { return t.is(SqlToken::Symbol) && text[t.start] == c; }

bool isKeyWord(const QString &text, const SqlToken &t, QLatin1String word)
{
    return t.is(SqlToken::Word) && tokenText(text, t).compare(word, Qt::CaseInsensitive) == 0;
}

// The tokens of common table expressions that a bracket follows without
// calling anything: a name with its columns ("WITH RECURSIVE R(N) AS (…),
// S(M) AS MATERIALIZED (…)") and MATERIALIZED before the query. Brackets are
// known to pair up.
QSet<size_t> tableExpressionWords(const QString &text, const std::vector<SqlToken> &tokens)
{
    std::vector<size_t> closing(tokens.size(), tokens.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isSymbol(text, tokens[i], QLatin1Char('('))) {
            open.push_back(i);
        } else if (isSymbol(text, tokens[i], QLatin1Char(')')) && !open.empty()) {
            closing[open.back()] = i;
            open.pop_back();
        }
    }
    const auto word = [&](size_t j, const char *keyWord) { return j < tokens.size() && isKeyWord(text, tokens[j], QLatin1String(keyWord)); };
    const auto symbol = [&](size_t j, char c) { return j < tokens.size() && isSymbol(text, tokens[j], QLatin1Char(c)); };
    QSet<size_t> names;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!word(i, "WITH"))
            continue;
        size_t j = word(i + 1, "RECURSIVE") ? i + 2 : i + 1;
        while (j < tokens.size() && isName(tokens[j])) {
            if (symbol(j + 1, '(')) {
                names.insert(j);
                j = closing[j + 1];
            }
            if (!word(++j, "AS"))
                break;
            if (word(++j, "NOT"))
                ++j;
            if (word(j, "MATERIALIZED"))
                names.insert(j++);
            if (!symbol(j, '(') || !symbol(closing[j] + 1, ','))
                break;
            j = closing[j] + 2;
        }
    }
    return names;
}

// What a text is checked as: a typed condition, or a statement of a stored procedure.
enum class Subject { Condition, Statement };

QString noun(Subject subject) { return subject == Subject::Condition ? QStringLiteral("warunek") : QStringLiteral("procedura"); }

// The functions a text may call.
const QSet<QString> &functionsOf(Subject subject) { return subject == Subject::Condition ? conditionFunctions() : statementFunctions(); }

// The refusal of a condition, for a reason that follows "bo".
QString conditionRefusal(const QString &reason) { return QStringLiteral("Warunek nie został użyty, bo %1.").arg(reason); }

QString callReason(Subject subject, const QString &function)
{
    return QStringLiteral("wywołuje funkcję „%1”, której %2 nie może używać").arg(function, noun(subject));
}

QString typeReason(Subject subject, const QString &type, bool built)
{
    return QStringLiteral("%1 typu „%2”, a %3 może budować tylko teksty, liczby, daty i wartości logiczne")
        .arg(built ? QStringLiteral("buduje wartość") : QStringLiteral("używa"), type, noun(subject));
}

// Types whose values the engines' operators and functions build to any
// length (|| of bytea or jsonb), which no stand-in of a read caps.
const QSet<QString> &uncappedTypes()
{
    static const QSet<QString> names{QStringLiteral("BYTEA"), QStringLiteral("JSON"), QStringLiteral("JSONB"), QStringLiteral("JSONPATH")};
    return names;
}

// Type names that take a length, which a cast pads a text to (CHAR(n)).
const QSet<QString> &characterTypes()
{
    static const QSet<QString> names{QStringLiteral("BPCHAR"), QStringLiteral("CHAR"),     QStringLiteral("CHARACTER"), QStringLiteral("NCHAR"),
                                     QStringLiteral("NVARCHAR"), QStringLiteral("VARCHAR"), QStringLiteral("VARYING")};
    return names;
}

// The first value built beyond any cap: an uncapped type named, a character
// type longer than the cap, TO_CHAR with a format that is not a literal (a
// format of a few letters writes many: 'RN' fifteen). Why, or empty.
QString valueFault(const QString &text, const std::vector<SqlToken> &tokens, Subject subject)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isName(tokens[i]))
            continue;
        const QString name = unquoted(text, tokens[i]).toUpper();
        if (uncappedTypes().contains(name))
            return typeReason(subject, name.toLower(), false);
        if (i + 1 >= tokens.size() || !isSymbol(text, tokens[i + 1], QLatin1Char('(')))
            continue;
        if (characterTypes().contains(name)) {
            for (size_t j = i + 2; j < tokens.size() && !isSymbol(text, tokens[j], QLatin1Char(')')); ++j) {
                bool number = false;
                const double length = tokenText(text, tokens[j]).toDouble(&number);
                if (tokens[j].is(SqlToken::Number) && (!number || length > ReadOnlyScope::kLengthLimit))
                    return QStringLiteral("zamienia wartość na tekst długości %1 znaków, a tekst może mieć najwyżej %2 znaków")
                        .arg(tokenText(text, tokens[j]), QStringLiteral("10 000 000"));
            }
        }
        if (name == QLatin1String("TO_CHAR")) {
            size_t comma = 0, close = 0;
            int depth = 0;
            for (size_t j = i + 2; j < tokens.size() && close == 0; ++j) {
                if (isSymbol(text, tokens[j], QLatin1Char('(')))
                    ++depth;
                else if (isSymbol(text, tokens[j], QLatin1Char(')')) && depth-- == 0)
                    close = j;
                else if (isSymbol(text, tokens[j], QLatin1Char(',')) && depth == 0 && comma == 0)
                    comma = j;
            }
            if (comma != 0 && !(close == comma + 2 && tokens[comma + 1].is(SqlToken::String)))
                return QStringLiteral("wywołuje TO_CHAR ze wzorcem, który nie jest stałym tekstem w apostrofach, a długość wyniku takiego "
                                      "wzorca nie ma ograniczenia");
        }
    }
    return {};
}

// The first function called, catalog or other schema named, or value built
// beyond a cap that the text may not hold: why, as a reason that follows
// "bo", or empty. otherSchemas: names (upper-case) that may not stand before
// a "."; insertTarget: the token of an INSERT's table, whose column list is no call.
QString reachFault(const QString &text, const std::vector<SqlToken> &tokens, Subject subject, const QSet<QString> &otherSchemas = {},
                   size_t insertTarget = size_t(-1))
{
    const QSet<size_t> noCalls = tableExpressionWords(text, tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (!isSymbol(text, t, QLatin1Char('(')) || i == 0 || !isName(tokens[i - 1]) || noCalls.contains(i - 1) || i - 1 == insertTarget)
            continue;
        const SqlToken &name = tokens[i - 1];
        if (name.is(SqlToken::Word) && bracketWords().contains(tokenText(text, name).toUpper()))
            continue;
        // A schema before the name ("pg_catalog.x(", "public"."x"() is never one of the listed functions.
        size_t first = i - 1;
        while (first >= 2 && isSymbol(text, tokens[first - 1], QLatin1Char('.')) && isName(tokens[first - 2]))
            first -= 2;
        const QString function = text.mid(tokens[first].start, name.end - tokens[first].start);
        if (first != i - 1 || !functionsOf(subject).contains(unquoted(text, name).toUpper()))
            return callReason(subject, function);
    }
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (isName(tokens[i]) && isSymbol(text, tokens[i + 1], QLatin1Char('.')) && otherSchemas.contains(unquoted(text, tokens[i]).toUpper()))
            return QStringLiteral("sięga do schematu „%1”, innego niż schemat programu").arg(unquoted(text, tokens[i]));
    for (const SqlToken &t : tokens)
        if (isName(t) && isCatalogName(unquoted(text, t)))
            return QStringLiteral("sięga do katalogu systemowego bazy danych („%1”)").arg(tokenText(text, t));
    return valueFault(text, tokens, subject);
}

QString refused(const QString &reason)
{
    return QStringLiteral("Warunek nie został użyty, bo nie jest pojedynczym wyrażeniem: %1").arg(reason);
}

// The functions, operators, types and tables of a query as PostgreSQL stores
// it parsed (the text of a pg_node_tree: "{NODE :field value …}", lists in
// brackets, a datum as its length and "[ bytes ]", backslash escapes in
// names). It is read field by field, so no name or value in it is taken for
// a field. A list of queries (a function's body) counts its statements from 0.
class ParsedQuery {
public:
    struct Call {
        qint64 function = 0;
        int form = 0;    // how the parser wrote it (funcformat): 0 a call, 1 and 2 a cast, 3 a key-word form
        qint64 type = 0; // the type of the node's value, where the node gives it
        int statement = 0;
        // Of a table or view the query names: the rights its statement needs
        // (the server's bits: 1 INSERT, 2 SELECT, 4 UPDATE, 8 DELETE) and the
        // columns (attribute numbers) it reads, inserts and updates.
        qint64 relation = 0;
        int rights = 0;
        QList<int> columns[3];
    };
    struct Found {
        qint64 id = 0;
        int statement = 0;
    };

    bool read(const QString &text)
    {
        m_text = text;
        m_at = 0;
        m_peeked.reset();
        m_unescaped.clear();
        return readValue({}, {}) && !next() && m_at >= m_text.size();
    }

    QList<Call> calls;
    QList<Found> operators;
    // The types of what is turned into text through its type's output (a
    // cast without a function of its own): 0 where the value's node gives none.
    QList<Found> outputs;
    // The types of what an operator, a function or a cast builds.
    QList<Found> built;
    // The tables and views read or written.
    struct Relation {
        qint64 id = 0;
        int statement = 0;
        int rights = 0;
        QList<int> columns[3]; // read, inserted, updated
    };
    QList<Relation> relations;

private:
    // A column set is written as bits from the lowest system column on.
    static constexpr int kFirstColumnBit = -7;
    static const QStringList &columnFields()
    {
        static const QStringList fields{QStringLiteral(":selectedCols"), QStringLiteral(":insertedCols"), QStringLiteral(":updatedCols")};
        return fields;
    }

    // A view into the text read, or into the token's unescaped copy: a
    // function's body runs to tens of thousands of tokens.
    struct Token {
        QStringView text;
        QChar bracket; // "{", "}", "(" or ")" when the token is one, unescaped
    };

    static bool oneOf(QStringView text, std::initializer_list<QLatin1StringView> names)
    {
        return std::any_of(names.begin(), names.end(), [&](QLatin1StringView name) { return text == name; });
    }

    std::optional<Token> next()
    {
        if (m_peeked && m_peekedAt == m_at) {
            m_at = m_peekedEnd;
            std::optional<Token> token = std::move(*m_peeked);
            m_peeked.reset();
            return token;
        }
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
        if (m_at >= m_text.size())
            return std::nullopt;
        const QChar c = m_text[m_at];
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('(') || c == QLatin1Char(')')) {
            ++m_at;
            return Token{QStringView(m_text).mid(m_at - 1, 1), c};
        }
        const qsizetype start = m_at;
        bool escaped = false;
        while (m_at < m_text.size()) {
            const QChar d = m_text[m_at];
            if (d.isSpace() || d == QLatin1Char('{') || d == QLatin1Char('}') || d == QLatin1Char('(') || d == QLatin1Char(')'))
                break;
            if (d == QLatin1Char('\\') && m_at + 1 < m_text.size()) {
                escaped = true;
                ++m_at;
            }
            ++m_at;
        }
        if (!escaped)
            return Token{QStringView(m_text).mid(start, m_at - start), QChar()};
        QString &unescaped = m_unescaped.emplace_back();
        for (qsizetype i = start; i < m_at; ++i) {
            if (m_text[i] == QLatin1Char('\\') && i + 1 < m_at)
                ++i;
            unescaped += m_text[i];
        }
        return Token{unescaped, QChar()};
    }

    // The next token, kept for the next() that takes it.
    std::optional<Token> peek()
    {
        if (!m_peeked || m_peekedAt != m_at) {
            const qsizetype at = m_at;
            m_peeked.reset();
            std::optional<Token> token = next();
            m_peeked.emplace(std::move(token));
            m_peekedEnd = m_at;
            m_peekedAt = m_at = at;
        }
        return *m_peeked;
    }

    void note(QStringView node, QStringView field, QStringView value, Call &call)
    {
        bool number = false;
        const qint64 id = value.toLongLong(&number);
        if (!number || id <= 0)
            return;
        if (oneOf(field, {QLatin1StringView(":opno"), QLatin1StringView(":opnos"), QLatin1StringView(":eqop"), QLatin1StringView(":sortop"),
                          QLatin1StringView(":cycle_mark_neop")}))
            operators << Found{id, m_statement};
        else if ((node == QLatin1String("FUNCEXPR") && field == QLatin1String(":funcid"))
                 || (node == QLatin1String("AGGREF") && field == QLatin1String(":aggfnoid"))
                 || (node == QLatin1String("WINDOWFUNC") && field == QLatin1String(":winfnoid")))
            call.function = id;
        else if (node == QLatin1String("FUNCEXPR") && field == QLatin1String(":funcformat"))
            call.form = int(id);
        else if (node == QLatin1String("RANGETBLENTRY") && field == QLatin1String(":relid"))
            call.relation = id;
        else if (node == QLatin1String("RANGETBLENTRY") && field == QLatin1String(":requiredPerms"))
            call.rights = int(id);
        else if (node == QLatin1String("RANGETBLENTRY")) {
            for (int set = 0; set < 3; ++set)
                if (field == columnFields()[set])
                    call.columns[set] << int(id) + kFirstColumnBit;
        }
        if ((node == QLatin1String("FUNCEXPR") && field == QLatin1String(":funcresulttype"))
            || (node == QLatin1String("OPEXPR") && field == QLatin1String(":opresulttype"))
            || (field == QLatin1String(":resulttype")
                && oneOf(node, {QLatin1StringView("COERCEVIAIO"), QLatin1StringView("RELABELTYPE"), QLatin1StringView("ARRAYCOERCEEXPR"),
                                QLatin1StringView("COERCETODOMAIN")})))
            built << Found{id, m_statement};
        if (call.type == 0
            && oneOf(field, {QLatin1StringView(":vartype"), QLatin1StringView(":consttype"), QLatin1StringView(":paramtype"),
                             QLatin1StringView(":aggtype"), QLatin1StringView(":wintype"), QLatin1StringView(":funcresulttype"),
                             QLatin1StringView(":opresulttype"), QLatin1StringView(":resulttype"), QLatin1StringView(":row_typeid"),
                             QLatin1StringView(":array_typeid"), QLatin1StringView(":casetype"), QLatin1StringView(":coalescetype"),
                             QLatin1StringView(":minmaxtype")}))
            call.type = id;
    }

    // One value of a field: a node, a list, or a scalar (a datum with its bytes).
    bool readValue(QStringView node, QStringView field)
    {
        Call unused;
        return readValue(node, field, unused);
    }

    bool readValue(QStringView node, QStringView field, Call &call)
    {
        const auto token = next();
        if (!token)
            return false;
        if (token->bracket == QLatin1Char('{'))
            return readNode();
        if (token->bracket == QLatin1Char('(')) {
            for (;;) {
                const auto ahead = peek();
                if (!ahead)
                    return false;
                if (ahead->bracket == QLatin1Char(')')) {
                    next();
                    return true;
                }
                if (!readValue(node, field, call))
                    return false;
            }
        }
        if (!token->bracket.isNull())
            return false;
        note(node, field, token->text, call);
        if (const auto ahead = peek(); ahead && ahead->bracket.isNull() && ahead->text == QLatin1String("[")) {
            for (auto byte = next(); byte && byte->text != QLatin1String("]"); byte = next())
                if (!byte->bracket.isNull())
                    return false;
        }
        return true;
    }

    bool readNode()
    {
        const auto name = next();
        if (!name || !name->bracket.isNull())
            return false;
        if (m_depth == 0 && name->text == QLatin1String("QUERY"))
            m_statement = m_queries++;
        ++m_depth;
        Call call;
        call.statement = m_statement;
        for (;;) {
            const auto field = next();
            if (!field)
                return false;
            if (field->bracket == QLatin1Char('}'))
                break;
            m_lastType = -1;
            if (!field->bracket.isNull() || !field->text.startsWith(QLatin1Char(':')) || !readValue(name->text, field->text, call))
                return false;
            if (name->text == QLatin1String("COERCEVIAIO") && field->text == QLatin1String(":arg"))
                outputs << Found{qMax<qint64>(m_lastType, 0), m_statement};
        }
        --m_depth;
        if (call.function > 0)
            calls << call;
        if (name->text == QLatin1String("RANGETBLENTRY") && call.relation > 0)
            relations << Relation{call.relation, m_statement, call.rights, {call.columns[0], call.columns[1], call.columns[2]}};
        m_lastType = call.type;
        return true;
    }

    QString m_text;
    std::deque<QString> m_unescaped; // what the escaped tokens' views look at
    qsizetype m_at = 0;
    std::optional<std::optional<Token>> m_peeked; // the token peek() read at m_peekedAt, ending at m_peekedEnd
    qsizetype m_peekedAt = 0, m_peekedEnd = 0;
    qint64 m_lastType = -1; // the type of the node read last
    int m_depth = 0;        // of the node being read
    int m_queries = 0, m_statement = 0;
};

// Each identity once: a body names the same operators and types thousands of times.
template <typename T>
QString oidArray(const QList<T> &found)
{
    std::vector<qint64> ids;
    ids.reserve(size_t(found.size()));
    for (const T &f : found)
        ids.push_back(f.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The text with each "?" read as an untyped NULL, as an untyped parameter
// would be: a view or a function body takes no parameters.
QString withNullParameters(const QString &statement, const SqlScan &scan)
{
    QString text;
    qsizetype copied = 0;
    for (const SqlToken &t : scan.tokens) {
        if (t.is(SqlToken::Parameter)) {
            text += statement.mid(copied, t.start - copied) + QStringLiteral("NULL");
            copied = t.end;
        }
    }
    return text + statement.mid(copied);
}

// Where the checking object goes: the program's own schema, where only the
// owner of the program's tables may make one (a server may take the right
// to temporary tables from everyone), else among the session's temporary
// objects, where no other session looks. Named after the session, so that
// no other session's check waits for this one's name.
struct CheckPlace {
    bool inSchema = false;
    bool temporary = false;
    QString name;
    QString role;
    QString database;
};

CheckPlace checkPlace(const SchemaTrust &trust, const QString &prefix)
{
    return {trust.mayCreate, trust.mayTemporary, prefix + QString::number(trust.session), trust.role, trust.database};
}

// What in a parsed query its text may not do, and in which statement.
struct TreeFault {
    int statement = 0;
    QString reason; // follows "bo"; empty when there is nothing
    WriterRights::Lack lack; // where a role the statement is held to lacks a right
};

// What each statement of the parsed query needs of the roles it is held
// to: a table's right, or that right on every column the statement uses, as
// the server itself grants it (read for what it reads, write for what it
// writes). Not of the role running it, which the server holds itself.
WriterRights writerRights(const ParsedQuery &query, const std::vector<QStringList> &writers, const QStringList &held, const QStringList &callers,
                          const QStringList &callees, const QString &runner)
{
    static const struct {
        int bit;
        const char *right;
        int columns; // which column set of the relation the right covers; -1 none
    } kRights[] = {{2, "SELECT", 0}, {1, "INSERT", 1}, {4, "UPDATE", 2}, {8, "DELETE", -1}};
    WriterRights rights;
    for (const ParsedQuery::Relation &relation : query.relations) {
        if (relation.statement < 0 || size_t(relation.statement) >= writers.size())
            continue;
        const QStringList &wrote = writers[size_t(relation.statement)];
        for (const QString &role : wrote + held + callers + callees) {
            if (role == runner)
                continue;
            const WriterRights::Held why = wrote.contains(role) ? WriterRights::Held::Wrote
                : held.contains(role)                            ? WriterRights::Held::Holds
                : callers.contains(role)                         ? WriterRights::Held::Calls
                                                                 : WriterRights::Held::Called;
            for (const auto &right : kRights) {
                if (!(relation.rights & right.bit))
                    continue;
                rights.add(relation.statement, role, why, relation.id, QLatin1String(right.right),
                           right.columns < 0 ? QList<int>() : relation.columns[right.columns]);
            }
        }
    }
    return rights;
}

// Every function and operator of the parsed query looked up by its identity,
// what it builds and turns into text by its type, and every table it reads
// or writes by its schema and by whether the program made it (self: the
// checking view, whose rule names it); with writers (the roles each
// statement is held to besides the one running it), every table and column
// by the rights those roles hold on it. Inside the scope that made the parsed object.
TreeFault treeFault(Database &db, const ParsedQuery &query, Subject subject, const SchemaTrust &trust, qint64 self = 0,
                    const WriterRights &rights = {})
{
    TreeFault fault;
    const auto consider = [&fault](int statement, const QString &reason) {
        if (fault.reason.isEmpty() || statement < fault.statement)
            fault = {statement, reason};
    };
    if (!query.outputs.isEmpty()) {
        // A row or an array turned into text builds a text no stand-in caps.
        QSet<qint64> plain;
        for (const QVariantList &row : db.select(QStringLiteral("SELECT CAST(T.OID AS BIGINT) FROM PG_TYPE T WHERE T.OID = ANY(CAST(? AS OID[])) "
                                                                "AND T.TYPTYPE NOT IN ('c', 'p') AND T.TYPCATEGORY <> 'A'"),
                                          {oidArray(query.outputs)})
                                          .rows)
            plain.insert(row.value(0).toLongLong());
        for (const ParsedQuery::Found &output : query.outputs)
            if (!plain.contains(output.id))
                consider(output.statement, QStringLiteral("zamienia na tekst wiersz albo tablicę (lub wartość, której rodzaju nie widać), a tak "
                                                          "budowany tekst nie ma ograniczenia długości"));
    }
    // A function is the one the list means where it stands: the server's
    // own in its catalogue, the program's own in the program's schema,
    // made by the owner of the program's tables (or a role that may act
    // as it), never one of that name made by anyone else.
    QList<ParsedQuery::Found> functionIds;
    for (const ParsedQuery::Call &call : query.calls)
        functionIds << ParsedQuery::Found{call.function, call.statement};
    const Rows found = db.select(QStringLiteral("WITH TRUSTED AS (SELECT UNNEST(CAST(? AS OID[])) AS OID) "
                                                "SELECT 'f', CAST(P.OID AS BIGINT), P.PRONAME, N.NSPNAME = 'pg_catalog', "
                                                "N.NSPNAME = CURRENT_SCHEMA() AND P.PROOWNER IN (SELECT OID FROM TRUSTED), '' FROM PG_PROC P "
                                                "JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE WHERE P.OID = ANY(CAST(? AS OID[])) "
                                                "UNION ALL SELECT 'o', CAST(O.OID AS BIGINT), P.PRONAME, N.NSPNAME = 'pg_catalog', "
                                                "N.NSPNAME = CURRENT_SCHEMA() AND O.OPROWNER IN (SELECT OID FROM TRUSTED) "
                                                "AND P.PROOWNER IN (SELECT OID FROM TRUSTED), '' FROM PG_OPERATOR O "
                                                "JOIN PG_NAMESPACE N ON N.OID = O.OPRNAMESPACE JOIN PG_PROC P ON P.OID = O.OPRCODE "
                                                "WHERE O.OID = ANY(CAST(? AS OID[])) "
                                                "UNION ALL SELECT 't', CAST(T.OID AS BIGINT), FORMAT_TYPE(T.OID, NULL), T.TYPCATEGORY IN ('B', 'D', 'N', 'S', 'T'), "
                                                "FALSE, '' FROM PG_TYPE T WHERE T.OID = ANY(CAST(? AS OID[])) "
                                                "UNION ALL SELECT 'r', CAST(C.OID AS BIGINT), N.NSPNAME || '.' || C.RELNAME, FALSE, "
                                                "N.NSPNAME = CURRENT_SCHEMA(), C.RELNAME FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE "
                                                "WHERE C.OID = ANY(CAST(? AS OID[]))"),
                                 {trust.trustedRoles, oidArray(functionIds), oidArray(query.operators), oidArray(query.built),
                                  oidArray(query.relations)});
    struct Known {
        QString name;
        bool builtIn = false;  // the catalog's own; of a type, one a text may build
        bool programs = false; // the program's own; of a table, one in the program's schema
        QString relation;      // of a table, its name in its schema
    };
    QHash<qint64, Known> functions, operators, types, relations;
    for (const QVariantList &row : found.rows) {
        const QString kind = row.value(0).toString();
        auto &into = kind == QLatin1String("f") ? functions : kind == QLatin1String("o") ? operators : kind == QLatin1String("t") ? types : relations;
        into.insert(row.value(1).toLongLong(), Known{row.value(2).toString(), row.value(3).toBool(), row.value(4).toBool(), row.value(5).toString()});
    }
    // What the parser itself writes as a call for LIKE … ESCAPE and SIMILAR TO.
    static const QSet<QString> grammarCalls{QStringLiteral("LIKE_ESCAPE"), QStringLiteral("SIMILAR_TO_ESCAPE"),
                                            QStringLiteral("SIMILAR_ESCAPE")};
    for (const ParsedQuery::Call &call : query.calls) {
        const Known function = functions.value(call.function);
        const QString name = function.name.toUpper();
        // Parsed as the read parses it, a text function of the catalog that the
        // read's capped stand-in did not take would build a text of any length.
        if (subject == Subject::Condition && function.builtIn && standInNames().contains(name))
            consider(call.statement, QStringLiteral("wywołuje funkcję „%1” w postaci, w której nie ogranicza ona długości budowanego tekstu: jej "
                                                    "argumenty muszą być tekstami (np. CAST(… AS VARCHAR(…))), a OVERLAY trzeba zapisać z "
                                                    "przecinkami: OVERLAY(tekst, wstawka, od, ile)")
                                         .arg(function.name));
        // Casts and key-word forms (EXTRACT, TRIM, AT TIME ZONE …) of the server's own catalog call what the parser chose.
        else if ((function.builtIn || function.programs) && functionsOf(subject).contains(name))
            continue;
        else if (function.builtIn && (call.form != 0 || grammarCalls.contains(name)))
            continue;
        else
            consider(call.statement, callReason(subject, function.name.isEmpty() ? QString::number(call.function) : function.name));
    }
    // The catalog's operators are the server's own, and || of the read is the
    // program's capped stand-in, made by the owner; any other may stand for any function.
    for (const ParsedQuery::Found &op : query.operators)
        if (const Known known = operators.value(op.id); !known.builtIn && !(known.programs && standInNames().contains(known.name.toUpper())))
            consider(op.statement, callReason(subject, known.name.isEmpty() ? QString::number(op.id) : known.name));
    // An array, a bit string, a bytea or a json value grows by || and kin beyond any cap.
    for (const ParsedQuery::Found &type : query.built)
        if (const Known known = types.value(type.id); !known.builtIn)
            consider(type.statement, typeReason(subject, known.name.isEmpty() ? QString::number(type.id) : known.name, true));
    for (const ParsedQuery::Relation &relation : query.relations)
        if (const Known known = relations.value(relation.id); relation.id != self && !known.programs)
            consider(relation.statement, QStringLiteral("sięga do obiektu „%1” spoza schematu programu")
                                             .arg(known.name.isEmpty() ? QString::number(relation.id) : known.name));
    // Where the writer lacks a right, that is told before the table's maker: it names the writer. A
    // condition runs for the one who typed it: only a stored text is held to the tables the program made.
    if (const WriterRights::Lack lacking = rights.lacking(db); !lacking.reason.isEmpty()) {
        consider(lacking.statement, lacking.reason);
        fault.lack = lacking;
    }
    for (const ParsedQuery::Relation &relation : query.relations)
        if (const Known known = relations.value(relation.id);
            subject == Subject::Statement && relation.id != self && known.programs && !isProgramRelation(known.relation))
            consider(relation.statement, QStringLiteral("sięga do tabeli „%1”, której nie założył program").arg(known.relation));
    return fault;
}

// SQLite tells the tables a statement reads or writes to an authorizer while
// it prepares the statement, running nothing: each must be one the program
// made in its own database.
ParsedStatements sqliteStatementsFault(Database &db, const QStringList &statements)
{
    struct Reach {
        QString table;
        QString database;
    };
    const auto note = [](void *into, int action, const char *table, const char *, const char *database, const char *) -> int {
        if ((action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && table)
            static_cast<std::vector<Reach> *>(into)->push_back({QString::fromUtf8(table), QString::fromUtf8(database ? database : "")});
        return SQLITE_OK;
    };
    auto *handle = static_cast<sqlite3 *>(db.sqliteHandle());
    ParsedStatements result;
    result.parsed = true;
    for (qsizetype i = 0; i < statements.size() && result.statement < 0; ++i) {
        std::vector<Reach> reached;
        const QByteArray text = statements[i].toUtf8();
        sqlite3_stmt *statement = nullptr;
        sqlite3_set_authorizer(handle, note, &reached);
        // One the engine does not take is refused by it where the run meets it.
        sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr);
        sqlite3_finalize(statement);
        sqlite3_set_authorizer(handle, nullptr, nullptr);
        for (const Reach &reach : reached) {
            // A copy the engine makes of a table it reads while writing it names no database.
            if (!reach.database.isEmpty() && reach.database != QLatin1String("main"))
                result.reason = QStringLiteral("sięga do schematu „%1”, innego niż schemat programu").arg(reach.database);
            else if (!isProgramRelation(reach.table))
                result.reason = QStringLiteral("sięga do tabeli „%1”, której nie założył program").arg(reach.table);
            if (!result.reason.isEmpty()) {
                result.statement = int(i);
                break;
            }
        }
    }
    return result;
}

// Words a statement of a procedure may hold where its own form has them: INSERT INTO,
// UPDATE … SET, INSERT … ON CONFLICT … DO NOTHING or DO UPDATE SET. Why not, or empty.
QString statementWordFault(const QString &text, const std::vector<SqlToken> &tokens)
{
    const QString head = tokenText(text, tokens.front()).toUpper();
    static const QSet<QString> heads{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                     QStringLiteral("DELETE")};
    if (!tokens.front().is(SqlToken::Word) || !heads.contains(head))
        return QStringLiteral("nie jest poleceniem SELECT, INSERT, UPDATE ani DELETE");
    const auto word = [&](size_t i) { return i < tokens.size() && tokens[i].is(SqlToken::Word) ? tokenText(text, tokens[i]).toUpper() : QString(); };
    int depth = 0;
    bool conflict = false, set = false;
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (isSymbol(text, tokens[i], QLatin1Char('(')))
            ++depth;
        else if (isSymbol(text, tokens[i], QLatin1Char(')')))
            --depth;
        else if (isSymbol(text, tokens[i], QLatin1Char(';')))
            return QStringLiteral("zawiera średnik, który zaczyna drugie polecenie");
        const QString w = word(i);
        if (w.isEmpty())
            continue;
        if (w == QLatin1String("CONFLICT") && depth == 0 && head == QLatin1String("INSERT"))
            conflict = true;
        if (!statementWords().contains(w))
            continue;
        const bool doUpdate = conflict && word(i - 1) == QLatin1String("DO");
        const bool allowed = (w == QLatin1String("INTO") && i == 1 && head == QLatin1String("INSERT"))
                             || (w == QLatin1String("DO") && conflict && depth == 0
                                 && (word(i + 1) == QLatin1String("NOTHING") || word(i + 1) == QLatin1String("UPDATE")))
                             || (w == QLatin1String("UPDATE") && doUpdate)
                             || (w == QLatin1String("SET") && depth == 0 && !set
                                 && (head == QLatin1String("UPDATE") || (conflict && word(i - 1) == QLatin1String("UPDATE") && word(i - 2) == QLatin1String("DO"))));
        if (!allowed)
            return w == QLatin1String("INTO") ? QStringLiteral("zakłada tabelę (SELECT … INTO)")
                                              : QStringLiteral("zawiera słowo „%1”, które zaczyna osobne polecenie").arg(w);
        set = set || w == QLatin1String("SET");
    }
    return {};
}

} // namespace

const QSet<QString> &conditionFunctions()
{
    static const QSet<QString> names{
        // Text.
        QStringLiteral("ASCII"), QStringLiteral("BTRIM"), QStringLiteral("CHAR_LENGTH"), QStringLiteral("CHARACTER_LENGTH"),
        QStringLiteral("CHR"), QStringLiteral("CONCAT"), QStringLiteral("CONCAT_WS"), QStringLiteral("INITCAP"),
        QStringLiteral("INSTR"), QStringLiteral("LEFT"), QStringLiteral("LENGTH"), QStringLiteral("LOWER"),
        QStringLiteral("LTRIM"), QStringLiteral("OCTET_LENGTH"), QStringLiteral("OVERLAY"), QStringLiteral("POSITION"),
        QStringLiteral("REPLACE"), QStringLiteral("REVERSE"), QStringLiteral("RIGHT"), QStringLiteral("RTRIM"),
        QStringLiteral("SPLIT_PART"), QStringLiteral("STRPOS"), QStringLiteral("SUBSTR"), QStringLiteral("SUBSTRING"),
        QStringLiteral("TRANSLATE"), QStringLiteral("TRIM"), QStringLiteral("UNICODE"), QStringLiteral("UPPER"),
        // Null and choice.
        QStringLiteral("COALESCE"), QStringLiteral("GREATEST"), QStringLiteral("IFNULL"), QStringLiteral("IIF"),
        QStringLiteral("LEAST"), QStringLiteral("NULLIF"),
        // Number.
        QStringLiteral("ABS"), QStringLiteral("CEIL"), QStringLiteral("CEILING"), QStringLiteral("DIV"),
        QStringLiteral("FLOOR"), QStringLiteral("MOD"), QStringLiteral("POWER"), QStringLiteral("ROUND"),
        QStringLiteral("SIGN"), QStringLiteral("SQRT"), QStringLiteral("TRUNC"),
        // Date.
        QStringLiteral("AGE"), QStringLiteral("DATE"), QStringLiteral("DATE_PART"), QStringLiteral("DATE_TRUNC"),
        QStringLiteral("DATETIME"), QStringLiteral("EXTRACT"), QStringLiteral("JULIANDAY"), QStringLiteral("MAKE_DATE"),
        QStringLiteral("STRFTIME"), QStringLiteral("TIME"), QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"),
        QStringLiteral("TO_NUMBER"), QStringLiteral("TO_TIMESTAMP"),
        // Types, with their size in a cast.
        QStringLiteral("CAST"), QStringLiteral("CHAR"), QStringLiteral("CHARACTER"), QStringLiteral("DECIMAL"),
        QStringLiteral("FLOAT"), QStringLiteral("NUMERIC"), QStringLiteral("TIMESTAMP"), QStringLiteral("VARCHAR"),
        QStringLiteral("VARYING"),
        // Aggregates of a subquery.
        QStringLiteral("AVG"), QStringLiteral("COUNT"), QStringLiteral("MAX"), QStringLiteral("MIN"),
        QStringLiteral("SUM"), QStringLiteral("TOTAL"),
        // The program's own (server/…: C++ on SQLite, PL/pgSQL on PostgreSQL); they only read.
        QStringLiteral("FN_QJ_ZWROCKURSWALUTY"), QStringLiteral("FN_XV_GETMPK_DRZEWOID_KOD"),
        QStringLiteral("KB_LUSORUSTALANALITYKE"), QStringLiteral("KB_LUSORUSTALKONTOODCHYLKI"),
        QStringLiteral("KB_OKRESTELVOAZDATY"), QStringLiteral("ZQ_KONTO_WALUTOWE"), QStringLiteral("ZQ_KWOTA"),
        QStringLiteral("ZQ_NIP_KLUCZ"), QStringLiteral("ZQ_NUMER_KLUCZ"), QStringLiteral("ZQ_UDZIAL"),
    };
    return names;
}

const QSet<QString> &statementFunctions()
{
    static const QSet<QString> names = conditionFunctions() + QSet<QString>{QStringLiteral("ZQ_BLAD")};
    return names;
}

QString conditionFault(const QString &condition)
{
    const QString &text = condition;
    const SqlScan scan = scanSql(text);
    size_t unportable = scan.tokens.size();
    const QString portability = portabilityFault(text, scan, &unportable);
    int depth = 0;
    for (size_t i = 0; i < scan.tokens.size(); ++i) {
        const SqlToken &t = scan.tokens[i];
        if (i == unportable)
            return refused(portability);
        const QChar c = text[t.start];
        const QChar next = t.end < text.size() ? text[t.end] : QChar();
        switch (t.kind) {
        case SqlToken::Comment:
            return refused(QStringLiteral("znacznik komentarza „%1” ucina dalszą część tekstu.").arg(text.mid(t.start, 2)));
        case SqlToken::Word: {
            const QString word = tokenText(text, t).toUpper();
            if (statementWords().contains(word))
                return refused(QStringLiteral("słowo „%1” zaczyna osobne polecenie.").arg(word));
            break;
        }
        case SqlToken::Symbol:
            if (c == QLatin1Char(';'))
                return refused(QStringLiteral("średnik poza apostrofami zaczyna drugie polecenie."));
            if (c == QLatin1Char('*') && next == QLatin1Char('/'))
                return refused(QStringLiteral("znacznik komentarza „*/” ucina dalszą część tekstu."));
            if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                if (--depth < 0)
                    return refused(QStringLiteral("nawias zamykający nie ma pary."));
            }
            break;
        default:
            break;
        }
    }
    if (!scan.ok()) {
        const QChar c = text[scan.faultAt];
        if (c == QLatin1Char('/'))
            return refused(QStringLiteral("znacznik komentarza „/*” ucina dalszą część tekstu."));
        if (c == QLatin1Char('$'))
            return refused(QStringLiteral("znak „$” poza apostrofami jest niedozwolony."));
        if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
            return refused(text[scan.faultAt + 1] == QLatin1Char('\'') ? QStringLiteral("napis z sekwencjami ucieczki (E'…') nie jest dozwolony.")
                                                                       : QStringLiteral("napis w zapisie Unicode (U&'…') nie jest dozwolony."));
        return refused(scan.fault);
    }
    if (depth > 0)
        return refused(QStringLiteral("nawias otwierający nie został zamknięty."));
    const QString reason = reachFault(text, scan.tokens, Subject::Condition);
    return reason.isEmpty() ? QString() : conditionRefusal(reason);
}

QString statementFault(const QString &statement, const QSet<QString> &otherSchemas)
{
    const SqlScan scan = scanSql(statement);
    if (!scan.ok())
        return scan.fault;
    if (const QString portability = portabilityFault(statement, scan); !portability.isEmpty())
        return portability;
    std::vector<SqlToken> tokens;
    for (const SqlToken &t : scan.tokens)
        if (!t.is(SqlToken::Comment))
            tokens.push_back(t);
    if (tokens.empty())
        return QStringLiteral("nie jest poleceniem SELECT, INSERT, UPDATE ani DELETE");
    if (const QString fault = statementWordFault(statement, tokens); !fault.isEmpty())
        return fault;
    // "INSERT INTO T (A, B)": the column list of the table is no call.
    const bool insert = tokenText(statement, tokens.front()).compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0;
    return reachFault(statement, tokens, Subject::Statement, otherSchemas, insert ? 2 : size_t(-1));
}

QSet<QString> otherSchemaNames(Database &db)
{
    QSet<QString> names;
    const Rows rows = db.isPostgres() ? db.select(QStringLiteral("SELECT NSPNAME FROM PG_NAMESPACE WHERE NSPNAME <> CURRENT_SCHEMA()"))
                                      : db.select(QStringLiteral("SELECT NAME FROM PRAGMA_DATABASE_LIST WHERE NAME <> 'main' UNION SELECT 'temp'"));
    for (const QVariantList &row : rows.rows)
        names.insert(row.value(0).toString().toUpper());
    return names;
}

QString parsedConditionFault(Database &db, const QString &statement)
{
    if (!db.isPostgres())
        return {};
    const SqlScan scan = scanSql(statement);
    if (!scan.ok())
        return refused(scan.fault);
    const QString text = withNullParameters(statement, scan);

    TreeFault fault;
    {
        Transaction scope(db);
        const SchemaTrust trust = askTrust(db);
        const CheckPlace place = checkPlace(trust, QStringLiteral("zq_sprawdzany_warunek_"));
        if (!place.inSchema && !place.temporary)
            return QCoreApplication::translate("sql", "Warunek nie został użyty, bo nie można go sprawdzić: rola „%1” nie ma prawa TEMPORARY "
                                                      "w bazie danych „%2”, a program sprawdza w niej warunki w widoku tymczasowym.")
                .arg(place.role, place.database);
        // Parsed as the read parses it; the catalog is looked up first again afterwards.
        const QVariant searchPath = db.scalar(QStringLiteral("SELECT current_setting('search_path')"));
        db.exec(QStringLiteral("SELECT ") + ReadOnlyScope::readSearchPath());
        PgConnection(db).execOne(QStringLiteral("CREATE %1VIEW %2 AS SELECT 1 AS ZQ_JEDEN FROM (\n")
                                     .arg(place.inSchema ? QString() : QStringLiteral("TEMPORARY "), place.name)
                                 + text + QStringLiteral("\n) ZQ_WARUNEK"));
        db.scalar(QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"), {searchPath});
        const QVariantList view = db.select(QStringLiteral("SELECT CAST(R.EV_ACTION AS TEXT), CAST(C.OID AS BIGINT) FROM PG_REWRITE R "
                                                           "JOIN PG_CLASS C ON C.OID = R.EV_CLASS WHERE C.RELNAME = ? AND C.RELNAMESPACE IN "
                                                           "(PG_MY_TEMP_SCHEMA(), (SELECT N.OID FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()))"),
                                            {place.name})
                                      .rows.value(0);
        ParsedQuery query;
        if (!query.read(view.value(0).toString()))
            return QCoreApplication::translate("sql", "Warunek nie został użyty, bo nie udało się odczytać, co serwer z niego zrozumiał.");
        fault = treeFault(db, query, Subject::Condition, trust, view.value(1).toLongLong());
        scope.rollback();
    }
    return fault.reason.isEmpty() ? QString() : conditionRefusal(fault.reason);
}

void WriterRights::add(int statement, const QString &role, Held held, qint64 relation, const QString &right, const QList<int> &columns)
{
    QList<int> sorted = columns;
    std::sort(sorted.begin(), sorted.end());
    QStringList key{role, QString::number(int(held)), QString::number(relation), right};
    for (int column : std::as_const(sorted))
        key << QString::number(column);
    const QString known = key.join(QLatin1Char(','));
    if (m_known.contains(known))
        return;
    m_known.insert(known);
    m_needs.append({statement, role, held, relation, right, sorted});
}

WriterRights::Lack WriterRights::lacking(Database &db) const
{
    if (isEmpty())
        return {};
    // A row of its own for each column, one without any where the right is the table's alone.
    QStringList statements, roles, held, relations, rights, columns;
    bool anyUser = false;
    for (const Need &need : m_needs) {
        anyUser = anyUser || need.role.isEmpty();
        for (qsizetype i = 0; i < qMax<qsizetype>(1, need.columns.size()); ++i) {
            statements << QString::number(need.statement);
            roles << QLatin1Char('"') + QString(need.role).replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""))
                         + QLatin1Char('"');
            held << QString::number(int(need.held));
            relations << QString::number(need.relation);
            rights << need.right;
            columns << (need.columns.isEmpty() ? QStringLiteral("NULL") : QString::number(need.columns[i]));
        }
    }
    const auto array = [](const QStringList &items) { return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}'); };
    // A role that no longer exists holds no right. A whole row or a system
    // column needs the table's right. "" stands for every role that uses the
    // program, asked only where a text of no known writer is there.
    const QString users = anyUser ? userRoles(db) : QStringLiteral("{}");
    const QVariantList lacking =
        db.select(QStringLiteral("WITH X AS (SELECT * FROM UNNEST(CAST(? AS INTEGER[]), CAST(? AS TEXT[]), CAST(? AS INTEGER[]), CAST(? AS OID[]), "
                                 "CAST(? AS TEXT[]), CAST(? AS INTEGER[])) AS X (I, W, HELD, REL, P, COL) WHERE X.W <> CURRENT_USER), "
                                 "H AS (SELECT X.I, X.W AS NAME, X.HELD, FALSE AS ANY_USER, R.OID AS ROID, X.REL, X.P, X.COL FROM X "
                                 "LEFT JOIN PG_ROLES R ON R.ROLNAME = X.W WHERE X.W <> '' "
                                 "UNION ALL SELECT X.I, U.ROLNAME, X.HELD, TRUE, U.OID, X.REL, X.P, X.COL FROM X JOIN PG_ROLES U "
                                 "ON U.OID = ANY(CAST(? AS OID[])) AND U.ROLNAME <> CURRENT_USER WHERE X.W = '') "
                                 "SELECT H.I, H.NAME, H.P, C.RELNAME, H.ANY_USER, H.HELD FROM H JOIN PG_CLASS C ON C.OID = H.REL "
                                 "GROUP BY H.I, H.NAME, H.HELD, H.ANY_USER, H.ROID, H.REL, H.P, C.RELNAME "
                                 "HAVING NOT COALESCE(HAS_TABLE_PRIVILEGE(H.ROID, H.REL, H.P), FALSE) AND NOT COALESCE(CASE "
                                 "WHEN COUNT(H.COL) = 0 THEN H.P = 'SELECT' AND HAS_ANY_COLUMN_PRIVILEGE(H.ROID, H.REL, 'SELECT') "
                                 "ELSE BOOL_AND(H.COL > 0 AND HAS_COLUMN_PRIVILEGE(H.ROID, H.REL, CAST(H.COL AS SMALLINT), H.P)) END, FALSE) "
                                 "ORDER BY H.I, H.HELD, H.ANY_USER, H.NAME LIMIT 1"),
                  {array(statements), array(roles), array(held), array(relations), array(rights), array(columns), users})
            .rows.value(0);
    if (lacking.isEmpty())
        return {};
    const QString right = lacking.value(2).toString();
    const QString does = right == QLatin1String("SELECT") ? QStringLiteral("czyta") : QStringLiteral("zmienia");
    const bool anyRole = lacking.value(4).toBool();
    const auto why = Held(lacking.value(5).toInt());
    // Whose text or choice the statement is held to, and who of them lacks the right.
    QString whose;
    if (anyRole) {
        const QString unknown = QStringLiteral("tekst, o którym nie wiadomo, kto go napisał");
        whose = (why == Held::Wrote    ? QStringLiteral("a nie wiadomo, kto je napisał")
                 : why == Held::Holds ? QStringLiteral("a procedura zawiera ") + unknown
                 : why == Held::Calls ? QStringLiteral("a wywołała ją procedura zawierająca ") + unknown
                                      : QStringLiteral("a procedura przekazuje wartości procedurze zawierającej ") + unknown)
                + QStringLiteral(", więc sięga tylko tam, dokąd ma prawo każda rola używająca programu, a rola „%1”");
    } else {
        whose = why == Held::Wrote   ? QStringLiteral("a rola „%1”, która je napisała,")
                : why == Held::Holds ? QStringLiteral("a procedura zawiera tekst albo wybór roli „%1”, która")
                : why == Held::Calls ? QStringLiteral("a wywołała ją procedura zawierająca tekst albo wybór roli „%1”, która")
                                     : QStringLiteral("a procedura przekazuje wartości procedurze zawierającej tekst albo wybór roli „%1”, która");
    }
    return {lacking.value(0).toInt(),
            QStringLiteral("%1 tabelę „%2”, %3 nie ma do niej prawa %4").arg(does, lacking.value(3).toString(), whose.arg(lacking.value(1).toString()), right),
            anyRole ? QString() : lacking.value(1).toString(), why, anyRole};
}

ParsedStatements parsedStatementsFault(Database &db, const QStringList &statements, const std::vector<QStringList> &writers,
                                       const QStringList &held, const QStringList &callers, const QStringList &callees)
{
    ParsedStatements result;
    if (db.isSqlite())
        return sqliteStatementsFault(db, statements);
    if (statements.isEmpty())
        return result;
    QStringList texts;
    for (const QString &statement : statements) {
        const SqlScan scan = scanSql(statement);
        if (!scan.ok())
            return result;
        texts << withNullParameters(statement, scan);
    }
    Transaction scope(db);
    const SchemaTrust trust = askTrust(db);
    const CheckPlace place = checkPlace(trust, QStringLiteral("zq_sprawdzana_procedura_"));
    if (!place.inSchema && !place.temporary)
        return result;
    result.parsed = true;
    // A function's body is parsed whole as it is written, and kept parsed:
    // one round trip for every statement. A line break before each ";" ends a
    // comment at the end of a statement.
    const auto function = [&](const QStringList &body) {
        return QStringLiteral("CREATE FUNCTION %1%2() RETURNS VOID LANGUAGE SQL BEGIN ATOMIC\n%3\n;\nEND")
            .arg(place.inSchema ? QString() : QStringLiteral("pg_temp."), place.name, body.join(QStringLiteral("\n;\n")));
    };
    try {
        PgConnection(db).execOne(function(texts));
    } catch (const SqlError &whole) {
        scope.rollback();
        // The first statement the server does not take, alone.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            Transaction one(db);
            try {
                PgConnection(db).execOne(function({texts[i]}));
            } catch (const SqlError &e) {
                result.statement = int(i);
                result.serverError = e.text();
                return result;
            }
        }
        result.statement = 0;
        result.serverError = whole.text();
        return result;
    }
    ParsedQuery query;
    if (!query.read(db.scalar(QStringLiteral("SELECT CAST(P.PROSQLBODY AS TEXT) FROM PG_PROC P WHERE P.PRONAME = ? AND P.PRONAMESPACE IN "
                                             "(PG_MY_TEMP_SCHEMA(), (SELECT N.OID FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()))"),
                                  {place.name})
                            .toString())) {
        result.statement = 0;
        result.reason = QStringLiteral("nie udało się odczytać, co serwer z niej zrozumiał");
        return result;
    }
    result.rights = writerRights(query, writers, held, callers, callees, trust.role);
    const TreeFault fault = treeFault(db, query, Subject::Statement, trust, 0, result.rights);
    scope.rollback();
    if (!fault.reason.isEmpty()) {
        result.statement = fault.statement;
        result.reason = fault.reason;
        if (fault.lack.reason == fault.reason)
            result.lack = fault.lack;
    }
    return result;
}

} // namespace platform::sql
