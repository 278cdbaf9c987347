#include "ConditionCheck.h"

#include "SqlLexer.h"

#include <QSet>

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

// Names of both engines' own catalogs; none of the program's tables or columns begins so.
bool isCatalogName(const QString &name)
{
    return name.startsWith(QLatin1String("PG_"), Qt::CaseInsensitive) || name.startsWith(QLatin1String("SQLITE_"), Qt::CaseInsensitive)
        || name.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0;
}

bool isName(const SqlToken &t) { return t.is(SqlToken::Word) || t.is(SqlToken::QuotedName); }

bool isSymbol(const QString &text, const SqlToken &t, QChar c) { return t.is(SqlToken::Symbol) && text[t.start] == c; }

// The first function called or catalog named that a condition may not use: why, or empty.
QString reachFault(const QString &text, const SqlScan &scan)
{
    const auto &tokens = scan.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (!isSymbol(text, t, QLatin1Char('(')) || i == 0 || !isName(tokens[i - 1]))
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
            return QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.").arg(function);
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

} // namespace platform::sql
