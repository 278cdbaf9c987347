#include "ConditionCheck.h"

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

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

QString refused(const QString &reason)
{
    return QStringLiteral("Warunek nie został użyty, bo nie jest pojedynczym wyrażeniem: %1").arg(reason);
}

} // namespace

QString conditionFault(const QString &condition)
{
    const QString &text = condition;
    const qsizetype size = text.size();
    auto at = [&](qsizetype i) { return i < size ? text[i] : QChar(); };
    int depth = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // PostgreSQL reads E'…' with backslash escapes: where the quote
            // ends would depend on the engine.
            if (c == QLatin1Char('\'') && i > 0 && (text[i - 1] == QLatin1Char('E') || text[i - 1] == QLatin1Char('e'))
                && (i < 2 || !(text[i - 2].isLetter() || text[i - 2] == QLatin1Char('_'))))
                return refused(QStringLiteral("napis z sekwencjami ucieczki (E'…') nie jest dozwolony."));
            qsizetype j = i + 1;
            for (; j < size; ++j) {
                if (text[j] == c) {
                    if (at(j + 1) != c)
                        break;
                    ++j; // a doubled quote stays inside
                }
            }
            if (j >= size)
                return refused(c == QLatin1Char('\'') ? QStringLiteral("apostrof otwierający tekst nie został zamknięty.")
                                                      : QStringLiteral("cudzysłów nie został zamknięty."));
            i = j;
            continue;
        }
        if (c == QLatin1Char(';'))
            return refused(QStringLiteral("średnik poza apostrofami zaczyna drugie polecenie."));
        if ((c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) || (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*'))
            || (c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')))
            return refused(QStringLiteral("znacznik komentarza „%1” ucina dalszą część tekstu.").arg(text.mid(i, 2)));
        if (c == QLatin1Char('$') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('`')
            || c == QLatin1Char('\\'))
            return refused(QStringLiteral("znak „%1” poza apostrofami jest niedozwolony.").arg(c));
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return refused(QStringLiteral("nawias zamykający nie ma pary."));
        } else if (isWordCharacter(c)) {
            qsizetype end = i + 1;
            while (end < size && isWordCharacter(text[end]))
                ++end;
            const QString word = text.mid(i, end - i).toUpper();
            if (statementWords().contains(word))
                return refused(QStringLiteral("słowo „%1” zaczyna osobne polecenie.").arg(word));
            i = end - 1;
        }
    }
    if (depth > 0)
        return refused(QStringLiteral("nawias otwierający nie został zamknięty."));
    return {};
}

} // namespace platform::sql
