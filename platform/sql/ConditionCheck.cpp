#include "ConditionCheck.h"

#include "Database.h"
#include "PgConnection.h"
#include "SqlLexer.h"
#include "TypedSql.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <optional>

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
        QStringLiteral("ALL"),     QStringLiteral("AND"),       QStringLiteral("ANY"),     QStringLiteral("ARRAY"),
        QStringLiteral("AS"),      QStringLiteral("BETWEEN"),   QStringLiteral("BY"),      QStringLiteral("CASE"),
        QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),     QStringLiteral("END"),     QStringLiteral("ESCAPE"),
        QStringLiteral("EXCEPT"),  QStringLiteral("EXISTS"),    QStringLiteral("FILTER"),  QStringLiteral("FOR"),
        QStringLiteral("FROM"),    QStringLiteral("GLOB"),      QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
        QStringLiteral("ILIKE"),   QStringLiteral("IN"),        QStringLiteral("INTERSECT"), QStringLiteral("IS"),
        QStringLiteral("JOIN"),    QStringLiteral("LATERAL"),   QStringLiteral("LIKE"),    QStringLiteral("LIMIT"),
        QStringLiteral("NOT"),     QStringLiteral("OFFSET"),    QStringLiteral("ON"),      QStringLiteral("OR"),
        QStringLiteral("OVER"),    QStringLiteral("RECURSIVE"), QStringLiteral("ROW"),     QStringLiteral("SELECT"),
        QStringLiteral("SOME"),    QStringLiteral("THEN"),      QStringLiteral("TO"),      QStringLiteral("UNION"),
        QStringLiteral("USING"),   QStringLiteral("VALUES"),    QStringLiteral("WHEN"),    QStringLiteral("WHERE"),
        QStringLiteral("WITH"),    QStringLiteral("ZONE"),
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

QString callFault(const QString &function)
{
    return QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.").arg(function);
}

// The first function called or catalog named that a condition may not use: why, or empty.
QString reachFault(const QString &text, const SqlScan &scan)
{
    const auto &tokens = scan.tokens;
    const QSet<size_t> noCalls = tableExpressionWords(text, tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (!isSymbol(text, t, QLatin1Char('(')) || i == 0 || !isName(tokens[i - 1]) || noCalls.contains(i - 1))
            continue;
        const SqlToken &name = tokens[i - 1];
        if (name.is(SqlToken::Word) && bracketWords().contains(tokenText(text, name).toUpper()))
            continue;
        // A schema before the name ("pg_catalog.x(", "public"."x"() is never one of the listed functions.
        size_t first = i - 1;
        while (first >= 2 && isSymbol(text, tokens[first - 1], QLatin1Char('.')) && isName(tokens[first - 2]))
            first -= 2;
        const QString function = text.mid(tokens[first].start, name.end - tokens[first].start);
        if (first != i - 1 || !conditionFunctions().contains(unquoted(text, name).toUpper()))
            return callFault(function);
    }
    for (const SqlToken &t : tokens)
        if (isName(t) && isCatalogName(unquoted(text, t)))
            return QStringLiteral("Warunek nie został użyty, bo sięga do katalogu systemowego bazy danych („%1”).").arg(tokenText(text, t));
    return {};
}

QString refused(const QString &reason)
{
    return QStringLiteral("Warunek nie został użyty, bo nie jest pojedynczym wyrażeniem: %1").arg(reason);
}

// The functions and operators of a query as PostgreSQL stores it parsed (the
// text of a pg_node_tree: "{NODE :field value …}", lists in brackets, a
// datum as its length and "[ bytes ]", backslash escapes in names). It is
// read field by field, so no name or value in it is taken for a field.
class ParsedQuery {
public:
    struct Call {
        qint64 function = 0;
        int form = 0;    // how the parser wrote it (funcformat): 0 a call, 1 and 2 a cast, 3 a key-word form
        qint64 type = 0; // the type of the node's value, where the node gives it
    };

    bool read(const QString &text)
    {
        m_text = text;
        m_at = 0;
        return readValue({}, {}) && !next() && m_at >= m_text.size();
    }

    QList<Call> calls;
    QList<qint64> operators;
    // The types of what is turned into text through its type's output (a
    // cast without a function of its own): 0 where the value's node gives none.
    QList<qint64> outputs;

private:
    struct Token {
        QString text;
        QChar bracket; // "{", "}", "(" or ")" when the token is one, unescaped
    };

    std::optional<Token> next()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
        if (m_at >= m_text.size())
            return std::nullopt;
        const QChar c = m_text[m_at];
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('(') || c == QLatin1Char(')')) {
            ++m_at;
            return Token{QString(c), c};
        }
        Token token;
        while (m_at < m_text.size()) {
            QChar d = m_text[m_at];
            if (d.isSpace() || d == QLatin1Char('{') || d == QLatin1Char('}') || d == QLatin1Char('(') || d == QLatin1Char(')'))
                break;
            if (d == QLatin1Char('\\') && m_at + 1 < m_text.size())
                d = m_text[++m_at];
            token.text += d;
            ++m_at;
        }
        return token;
    }

    std::optional<Token> peek()
    {
        const qsizetype at = m_at;
        auto token = next();
        m_at = at;
        return token;
    }

    void note(const QString &node, const QString &field, const QString &value, Call &call)
    {
        bool number = false;
        const qint64 id = value.toLongLong(&number);
        if (!number || id <= 0)
            return;
        static const QSet<QString> operatorFields{QStringLiteral(":opno"), QStringLiteral(":opnos"), QStringLiteral(":eqop"),
                                                  QStringLiteral(":sortop"), QStringLiteral(":cycle_mark_neop")};
        if (operatorFields.contains(field))
            operators << id;
        else if ((node == QLatin1String("FUNCEXPR") && field == QLatin1String(":funcid"))
                 || (node == QLatin1String("AGGREF") && field == QLatin1String(":aggfnoid"))
                 || (node == QLatin1String("WINDOWFUNC") && field == QLatin1String(":winfnoid")))
            call.function = id;
        else if (node == QLatin1String("FUNCEXPR") && field == QLatin1String(":funcformat"))
            call.form = int(id);
        static const QSet<QString> typeFields{QStringLiteral(":vartype"),       QStringLiteral(":consttype"),     QStringLiteral(":paramtype"),
                                              QStringLiteral(":aggtype"),       QStringLiteral(":wintype"),       QStringLiteral(":funcresulttype"),
                                              QStringLiteral(":opresulttype"),  QStringLiteral(":resulttype"),    QStringLiteral(":row_typeid"),
                                              QStringLiteral(":array_typeid"),  QStringLiteral(":casetype"),      QStringLiteral(":coalescetype"),
                                              QStringLiteral(":minmaxtype")};
        if (call.type == 0 && typeFields.contains(field))
            call.type = id;
    }

    // One value of a field: a node, a list, or a scalar (a datum with its bytes).
    bool readValue(const QString &node, const QString &field)
    {
        Call unused;
        return readValue(node, field, unused);
    }

    bool readValue(const QString &node, const QString &field, Call &call)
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
        Call call;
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
                outputs << qMax<qint64>(m_lastType, 0);
        }
        if (call.function > 0)
            calls << call;
        m_lastType = call.type;
        return true;
    }

    QString m_text;
    qsizetype m_at = 0;
    qint64 m_lastType = -1; // the type of the node read last
};

QString oidArray(const QList<qint64> &oids)
{
    QStringList texts;
    for (qint64 oid : oids)
        texts << QString::number(oid);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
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
        QStringLiteral("ZQ_NIP_KLUCZ"), QStringLiteral("ZQ_UDZIAL"),
    };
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
    return reachFault(text, scan);
}

QString parsedConditionFault(Database &db, const QString &statement)
{
    if (!db.isPostgres())
        return {};
    const SqlScan scan = scanSql(statement);
    if (!scan.ok())
        return refused(scan.fault);
    // A view takes no parameters: each "?" is read as an untyped NULL, as an untyped parameter would be.
    QString text;
    qsizetype copied = 0;
    for (const SqlToken &t : scan.tokens) {
        if (t.is(SqlToken::Parameter)) {
            text += statement.mid(copied, t.start - copied) + QStringLiteral("NULL");
            copied = t.end;
        }
    }
    text += statement.mid(copied);

    ParsedQuery query;
    Rows found;
    {
        Transaction scope(db);
        // The view goes where the role may make one: the program's own schema,
        // where only the owner of the program's tables may (a server may take
        // the right to temporary tables from everyone), else among the
        // session's temporary objects, where no other session looks. Named
        // after the session, so that no other session's check waits for this
        // one's name.
        const Rows rights = db.select(QStringLiteral(
            "SELECT COALESCE((SELECT HAS_SCHEMA_PRIVILEGE(N.OID, 'CREATE') FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()), FALSE), "
            "HAS_DATABASE_PRIVILEGE((SELECT D.OID FROM PG_DATABASE D WHERE D.DATNAME = CURRENT_DATABASE()), 'TEMPORARY'), "
            "PG_BACKEND_PID(), CURRENT_USER, COALESCE(CURRENT_SCHEMA(), ''), CURRENT_DATABASE()"));
        const QVariantList &right = rights.rows.first();
        const bool inSchema = right.value(0).toBool();
        if (!inSchema && !right.value(1).toBool())
            return QCoreApplication::translate("sql", "Warunek nie został użyty, bo nie można go sprawdzić: rola „%1” nie ma prawa TEMPORARY "
                                                      "w bazie danych „%2”, a program sprawdza w niej warunki w widoku tymczasowym.")
                .arg(right.value(3).toString(), right.value(5).toString());
        const QString view = QStringLiteral("zq_sprawdzany_warunek_%1").arg(right.value(2).toLongLong());
        // Parsed as the read parses it; the catalog is looked up first again afterwards.
        const QVariant searchPath = db.scalar(QStringLiteral("SELECT current_setting('search_path')"));
        db.exec(QStringLiteral("SELECT ") + ReadOnlyScope::readSearchPath());
        PgConnection(db).execOne(QStringLiteral("CREATE %1VIEW %2 AS SELECT 1 AS ZQ_JEDEN FROM (\n")
                                     .arg(inSchema ? QString() : QStringLiteral("TEMPORARY "), view)
                                 + text + QStringLiteral("\n) ZQ_WARUNEK"));
        db.scalar(QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"), {searchPath});
        const QString tree = db.scalar(QStringLiteral("SELECT CAST(R.EV_ACTION AS TEXT) FROM PG_REWRITE R JOIN PG_CLASS C ON C.OID = R.EV_CLASS "
                                                      "WHERE C.RELNAME = ? AND C.RELNAMESPACE IN (PG_MY_TEMP_SCHEMA(), "
                                                      "(SELECT N.OID FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()))"),
                                       {view})
                                 .toString();
        if (!query.read(tree))
            return QCoreApplication::translate("sql", "Warunek nie został użyty, bo nie udało się odczytać, co serwer z niego zrozumiał.");
        // A function is the one the list means where it stands: the server's
        // own in its catalogue, the program's own in the program's schema,
        // made by the owner of the program's tables (or a role that may act
        // as it), never one of that name made by anyone else.
        found = db.select(QStringLiteral("WITH OWNER AS (SELECT C.RELOWNER AS OID FROM PG_CLASS C WHERE C.RELNAME = 'zq_wersja_schematu' "
                                         "AND C.RELKIND = 'r' AND C.RELNAMESPACE = (SELECT N.OID FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA())) "
                                         "SELECT 'f', CAST(P.OID AS BIGINT), P.PRONAME, N.NSPNAME = 'pg_catalog', "
                                         "N.NSPNAME = CURRENT_SCHEMA() AND (SELECT R.ROLSUPER OR PG_HAS_ROLE(R.OID, (SELECT OID FROM OWNER), 'MEMBER') "
                                         "FROM PG_ROLES R WHERE R.OID = P.PROOWNER) FROM PG_PROC P "
                                         "JOIN PG_NAMESPACE N ON N.OID = P.PRONAMESPACE WHERE P.OID = ANY(CAST(? AS OID[])) "
                                         "UNION ALL SELECT 'o', CAST(O.OID AS BIGINT), P.PRONAME, N.NSPNAME = 'pg_catalog', "
                                         "N.NSPNAME = CURRENT_SCHEMA() AND (SELECT BOOL_AND(R.ROLSUPER OR PG_HAS_ROLE(R.OID, (SELECT OID FROM OWNER), 'MEMBER')) "
                                         "FROM PG_ROLES R WHERE R.OID IN (O.OPROWNER, P.PROOWNER)) FROM PG_OPERATOR O "
                                         "JOIN PG_NAMESPACE N ON N.OID = O.OPRNAMESPACE JOIN PG_PROC P ON P.OID = O.OPRCODE "
                                         "WHERE O.OID = ANY(CAST(? AS OID[]))"),
                          {oidArray([&] {
                               QList<qint64> functions;
                               for (const ParsedQuery::Call &call : query.calls)
                                   functions << call.function;
                               return functions;
                           }()),
                           oidArray(query.operators)});
        if (!query.outputs.isEmpty()) {
            // A row or an array turned into text builds a text no stand-in caps.
            QSet<qint64> plain;
            for (const QVariantList &row : db.select(QStringLiteral("SELECT CAST(T.OID AS BIGINT) FROM PG_TYPE T WHERE T.OID = ANY(CAST(? AS OID[])) "
                                                                    "AND T.TYPTYPE NOT IN ('c', 'p') AND T.TYPCATEGORY <> 'A'"),
                                              {oidArray(query.outputs)})
                                              .rows)
                plain.insert(row.value(0).toLongLong());
            for (qint64 type : std::as_const(query.outputs))
                if (!plain.contains(type))
                    return QCoreApplication::translate("sql", "Warunek nie został użyty, bo zamienia na tekst wiersz albo tablicę (lub wartość, "
                                                              "której rodzaju nie widać), a tak budowany tekst nie ma ograniczenia długości.");
        }
        scope.rollback();
    }
    struct Known {
        QString name;
        bool builtIn = false;
        bool programs = false;
    };
    QHash<qint64, Known> functions, operators;
    for (const QVariantList &row : found.rows)
        (row.value(0).toString() == QLatin1String("f") ? functions : operators)
            .insert(row.value(1).toLongLong(), Known{row.value(2).toString(), row.value(3).toBool(), row.value(4).toBool()});
    // What the parser itself writes as a call for LIKE … ESCAPE and SIMILAR TO.
    static const QSet<QString> grammarCalls{QStringLiteral("LIKE_ESCAPE"), QStringLiteral("SIMILAR_TO_ESCAPE"),
                                            QStringLiteral("SIMILAR_ESCAPE")};
    for (const ParsedQuery::Call &call : query.calls) {
        const Known function = functions.value(call.function);
        const QString name = function.name.toUpper();
        // Parsed as the read parses it, a text function of the catalog that the
        // read's capped stand-in did not take would build a text of any length.
        if (function.builtIn && ReadOnlyScope::standInNames().contains(name))
            return QCoreApplication::translate("sql", "Warunek nie został użyty, bo wywołuje funkcję „%1” w postaci, w której nie ogranicza ona "
                                                      "długości budowanego tekstu: jej argumenty muszą być tekstami (np. CAST(… AS VARCHAR(…))), "
                                                      "a OVERLAY trzeba zapisać z przecinkami: OVERLAY(tekst, wstawka, od, ile).")
                .arg(function.name);
        // Casts and key-word forms (EXTRACT, TRIM, AT TIME ZONE …) of the server's own catalog call what the parser chose.
        if ((function.builtIn || function.programs) && conditionFunctions().contains(name))
            continue;
        if (function.builtIn && (call.form != 0 || grammarCalls.contains(name)))
            continue;
        return callFault(function.name.isEmpty() ? QString::number(call.function) : function.name);
    }
    // The catalog's operators are the server's own, and || of the read is the
    // program's capped stand-in, made by the owner; any other may stand for any function.
    for (qint64 op : query.operators)
        if (const Known known = operators.value(op); !known.builtIn && !(known.programs && ReadOnlyScope::standInNames().contains(known.name.toUpper())))
            return callFault(known.name.isEmpty() ? QString::number(op) : known.name);
    return {};
}

} // namespace platform::sql
