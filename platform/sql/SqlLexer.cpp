/*
 * Cuts SQL text into tokens and answers questions about them without running anything. Scanner
 * goes through the text once: run() skips blanks, token() tells the kind from the first characters
 * and finds the end, and an unclosed quote or comment records a fault that stops the scan. Tokens
 * hold positions and not text, so unquoted() and portabilityFault() must be given the same string
 * that was scanned. splitTopLevel() stands apart and goes by single characters.
 */
#include "SqlLexer.h"

namespace platform::sql {

namespace {

bool isAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// As PostgreSQL: any character beyond ASCII belongs to a name, so does "$" after its first character.
bool isNameStart(QChar c) { return isAsciiLetter(c) || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isNamePart(QChar c) { return isNameStart(c) || isAsciiDigit(c) || c == QLatin1Char('$'); }
// Without "$", which closes the tag.
bool isTagPart(QChar c) { return isNameStart(c) || isAsciiDigit(c); }
// Only these six characters separate tokens. A no-break space is not among them and, being beyond
// ASCII, starts a name.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// Good for one run, which moves the collected scan out. It keeps a reference to the text, which
// must outlive it.
class Scanner {
public:
    explicit Scanner(const QString &text) : m_text(text), m_size(text.size()) {}

    SqlScan run()
    {
        while (m_pos < m_size && m_scan.ok()) {
            const QChar c = m_text[m_pos];
            if (isBlank(c)) {
                advanceTo(m_pos + 1);
                continue;
            }
            SqlToken t;
            t.start = m_pos;
            t.line = m_line;
            const qsizetype end = token(t);
            // After a fault the unfinished token is dropped; the tokens before it stay in the
            // scan.
            if (!m_scan.ok())
                break;
            t.end = end;
            // Walks through the token to count the line breaks inside it, so the token after a
            // string of three lines gets the right line, while t.line remains the line where this
            // one began.
            advanceTo(end);
            m_scan.tokens.push_back(t);
        }
        return std::move(m_scan);
    }

private:
    // Past the end it answers a null character, which lets the lookahead below go one or two
    // places on without checking bounds.
    QChar at(qsizetype i) const { return i < m_size ? m_text[i] : QChar(); }

    void advanceTo(qsizetype end)
    {
        for (; m_pos < end; ++m_pos)
            if (m_text[m_pos] == QLatin1Char('\n'))
                ++m_line;
    }

    qsizetype fail(qsizetype at, int line, const QString &why)
    {
        m_scan.fault = why;
        m_scan.faultAt = at;
        m_scan.faultLine = line;
        // The end of the text serves as a token end, so token() can return fail() directly; run()
        // looks at the fault before using it.
        return m_size;
    }

    // The end of a quoted run opening at `open` (the quote character itself),
    // doubled quotes inside; with backslashes escaping the next character when asked.
    qsizetype quoted(qsizetype open, QChar quote, bool backslashes, const SqlToken &t)
    {
        for (qsizetype k = open + 1; k < m_size; ++k) {
            const QChar c = m_text[k];
            if (backslashes && c == QLatin1Char('\\')) {
                // Skips the escaped character, so in E'a\'b' the middle apostrophe does not close
                // the text. A backslash at the very end runs out of the loop and is reported as
                // unclosed.
                ++k;
            } else if (c == quote) {
                // A quote closes the run only when no second one follows. In 'it''s' the quotes at
                // 3 and 4 are passed as a pair and the one at 6 closes, giving the end 7.
                if (at(k + 1) != quote)
                    return k + 1;
                ++k;
            }
        }
        return fail(t.start, t.line,
                    quote == QLatin1Char('"') ? QStringLiteral("cudzysłów nie został zamknięty.")
                                              : QStringLiteral("apostrof otwierający tekst nie został zamknięty."));
    }

    // The length of a dollar-quote delimiter ($$ or $tag$) at i; 0 when there is none.
    qsizetype delimiterAt(qsizetype i) const
    {
        if (at(i) != QLatin1Char('$'))
            return 0;
        qsizetype k = i + 1;
        // A tag may not begin with a digit: "$$" gives 2, "$tag$" gives 5 and "$1$" gives 0.
        if (k < m_size && isNameStart(m_text[k]))
            while (k < m_size && isTagPart(m_text[k]))
                ++k;
        return at(k) == QLatin1Char('$') ? k + 1 - i : 0;
    }

    qsizetype token(SqlToken &t)
    {
        const qsizetype i = m_pos;
        const QChar c = m_text[i];
        const QChar next = at(i + 1);
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            t.kind = SqlToken::Comment;
            qsizetype k = i + 2;
            while (k < m_size && m_text[k] != QLatin1Char('\n') && m_text[k] != QLatin1Char('\r'))
                ++k;
            // PostgreSQL ends the comment at a lone carriage return, while SQLite reads on to the
            // line feed, so what follows would be code to one and comment to the other. CR LF is
            // no such case.
            t.readDifferently = at(k) == QLatin1Char('\r') && at(k + 1) != QLatin1Char('\n');
            return k;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            t.kind = SqlToken::Comment;
            int depth = 1;
            qsizetype k = i + 2;
            while (k < m_size) {
                if (m_text[k] == QLatin1Char('/') && at(k + 1) == QLatin1Char('*')) {
                    ++depth;
                    t.readDifferently = true;
                    k += 2;
                } else if (m_text[k] == QLatin1Char('*') && at(k + 1) == QLatin1Char('/')) {
                    k += 2;
                    if (--depth == 0)
                        return k;
                } else {
                    ++k;
                }
            }
            return fail(i, t.line, QStringLiteral("komentarz „/*” nie został zamknięty."));
        }
        if (c == QLatin1Char('\'')) {
            t.kind = SqlToken::String;
            return quoted(i, c, false, t);
        }
        if (c == QLatin1Char('"')) {
            t.kind = SqlToken::QuotedName;
            return quoted(i, c, false, t);
        }
        // This and the U& form are tested before names; otherwise the prefix would become a Word
        // and the rest a plain string, in which a backslash escapes nothing.
        if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && next == QLatin1Char('\'')) {
            t.kind = SqlToken::EscapeString;
            return quoted(i + 1, next, true, t);
        }
        if ((c == QLatin1Char('u') || c == QLatin1Char('U')) && next == QLatin1Char('&')
            && (at(i + 2) == QLatin1Char('\'') || at(i + 2) == QLatin1Char('"'))) {
            t.kind = SqlToken::UnicodeString;
            return quoted(i + 2, at(i + 2), false, t);
        }
        if (c == QLatin1Char('$')) {
            if (isAsciiDigit(next)) {
                qsizetype k = i + 1;
                while (k < m_size && isAsciiDigit(m_text[k]))
                    ++k;
                t.kind = SqlToken::Parameter;
                return k;
            }
            if (const qsizetype length = delimiterAt(i)) {
                t.kind = SqlToken::DollarString;
                const QString delimiter = m_text.mid(i, length);
                // The text runs to the next exact copy of the delimiter; quotes, comments and
                // other tags inside have no meaning. A "$" that opens neither a parameter nor such
                // a text falls through to Symbol.
                const qsizetype close = m_text.indexOf(delimiter, i + length);
                if (close < 0)
                    return fail(i, t.line, QStringLiteral("tekst w znakach dolara „%1” nie został zamknięty.").arg(delimiter));
                return close + length;
            }
        }
        if (isNameStart(c)) {
            t.kind = SqlToken::Word;
            qsizetype k = i + 1;
            // Takes "$" along, so "a$1" is one word and not a name followed by a parameter.
            while (k < m_size && isNamePart(m_text[k]))
                ++k;
            return k;
        }
        if (c == QLatin1Char('@') && (isNameStart(next) || next == QLatin1Char('@'))) {
            t.kind = SqlToken::Variable;
            qsizetype k = i + 1;
            while (k < m_size && (isNamePart(m_text[k]) || m_text[k] == QLatin1Char('@') || m_text[k] == QLatin1Char('#')))
                ++k;
            return k;
        }
        if (isAsciiDigit(c) || (c == QLatin1Char('.') && isAsciiDigit(next))) {
            t.kind = SqlToken::Number;
            qsizetype k = i;
            while (k < m_size && isAsciiDigit(m_text[k]))
                ++k;
            // A dot followed by another dot is left alone: "1..10" gives "1", "." and ".10",
            // whereas "1." keeps its dot.
            if (at(k) == QLatin1Char('.') && at(k + 1) != QLatin1Char('.'))
                for (++k; k < m_size && isAsciiDigit(m_text[k]);)
                    ++k;
            const QChar sign = at(k + 1);
            // The letter belongs to the number only when digits follow: "1e5" and "1e-5" are
            // whole, but "1ex" is the number 1 and the word "ex".
            if ((at(k) == QLatin1Char('e') || at(k) == QLatin1Char('E'))
                && (isAsciiDigit(sign)
                    || ((sign == QLatin1Char('+') || sign == QLatin1Char('-')) && isAsciiDigit(at(k + 2))))) {
                k += 2;
                while (k < m_size && isAsciiDigit(m_text[k]))
                    ++k;
            }
            return k;
        }
        if (c == QLatin1Char('?')) {
            t.kind = SqlToken::Parameter;
            return i + 1;
        }
        t.kind = SqlToken::Symbol;
        static const char *const pairs[] = {"<>", "!=", "<=", ">=", "||", "::"};
        // Only these pairs form one token; other operators come apart, "->" as "-" and ">".
        for (const char *pair : pairs)
            if (c == QLatin1Char(pair[0]) && next == QLatin1Char(pair[1]))
                return i + 2;
        return i + 1;
    }

    const QString &m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    int m_line = 1;
    SqlScan m_scan;
};

} // namespace

SqlScan scanSql(const QString &text) { return Scanner(text).run(); }

std::optional<std::vector<SqlToken>> significantTokens(const QString &text)
{
    const SqlScan scan = scanSql(text);
    // nullopt means that the text could not be scanned; an empty text or one of comments alone
    // gives an empty list.
    if (!scan.ok())
        return std::nullopt;
    std::vector<SqlToken> tokens;
    for (const SqlToken &t : scan.tokens)
        if (!t.is(SqlToken::Comment))
            tokens.push_back(t);
    return tokens;
}

QString unquoted(const QString &text, const SqlToken &token)
{
    if (token.kind != SqlToken::String && token.kind != SqlToken::QuotedName)
        return tokenText(text, token);
    const QChar quote = text[token.start];
    // Leaves out both quotes, then halves the doubled ones: 'it''s' with start 0 and end 7 takes
    // five characters, it''s, and gives it's.
    QString inner = text.mid(token.start + 1, token.end - token.start - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

// Reports the first token that is refused and answers an empty text when there is none. *at
// receives the token's index in scan.tokens, not a position in the text, and is left untouched
// when nothing is found.
QString portabilityFault(const QString &text, const SqlScan &scan, size_t *at)
{
    for (size_t i = 0; i < scan.tokens.size(); ++i) {
        const SqlToken &t = scan.tokens[i];
        QString why;
        switch (t.kind) {
        case SqlToken::EscapeString:
            why = QStringLiteral("napis z sekwencjami ucieczki (E'…') nie jest dozwolony.");
            break;
        case SqlToken::UnicodeString:
            why = QStringLiteral("napis w zapisie Unicode (U&'…') nie jest dozwolony.");
            break;
        case SqlToken::DollarString:
            why = QStringLiteral("znak „$” poza apostrofami jest niedozwolony (tekst w znakach dolara).");
            break;
        case SqlToken::Parameter:
            // Parameter covers both spellings: "?" passes and "$1" is refused.
            if (text[t.start] == QLatin1Char('$'))
                why = QStringLiteral("znak „$” poza apostrofami jest niedozwolony.");
            break;
        case SqlToken::Comment:
            if (t.readDifferently)
                why = text[t.start] == QLatin1Char('/') ? QStringLiteral("komentarz wewnątrz komentarza nie jest dozwolony.")
                                                        : QStringLiteral("komentarz zakończony samym znakiem powrotu karetki nie jest dozwolony.");
            break;
        case SqlToken::Symbol: {
            const QChar c = text[t.start];
            if (c == QLatin1Char('$') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('`')
                || c == QLatin1Char('\\'))
                why = QStringLiteral("znak „%1” poza apostrofami jest niedozwolony.").arg(c);
            break;
        }
        default:
            break;
        }
        if (!why.isEmpty()) {
            if (at)
                *at = i;
            return why;
        }
    }
    return {};
}

// Cuts at commas outside apostrophes and parentheses, keeping blanks: "a, f(b, c), 'x,y'" gives
// "a", " f(b, c)" and " 'x,y'". An empty text gives one empty part.
QStringList splitTopLevel(const QString &text)
{
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled apostrophe flips the flag twice, so the text around it still counts as quoted.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            --depth;
        else if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part has no comma after it, so it is added here.
    parts << current;
    return parts;
}

} // namespace platform::sql
