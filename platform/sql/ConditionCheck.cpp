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

QString refused(const QString &reason)
{
    return QStringLiteral("Warunek nie został użyty, bo nie jest pojedynczym wyrażeniem: %1").arg(reason);
}

} // namespace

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
    return {};
}

} // namespace platform::sql
