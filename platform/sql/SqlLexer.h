#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Splits SQL text into tokens the way PostgreSQL reads it, knowing every
// quoting form it has: '…' with '' inside, "…", E'…' with backslash escapes,
// U&'…' and U&"…", $tag$…$tag$, -- comments to the end of the line and
// /* comments */ that nest. SQLite reads some of these differently (it has no
// dollar quoting, no escape strings and no nested comments, and takes […]
// and `…` for names), so text that is to mean the same on both engines is
// checked with portabilityFault() before anything else looks at it.
namespace platform::sql {

struct SqlToken {
    enum Kind {
        Word,          // a name or key word; letters, digits, "_" and "$", any non-ASCII character
        Variable,      // "@name" of our statement and formula languages
        Number,
        String,        // '…' (also B'…', X'…', N'…': the letter is a word before it)
        QuotedName,    // "…"
        EscapeString,  // E'…'
        UnicodeString, // U&'…' or U&"…"
        DollarString,  // $tag$…$tag$ or $$…$$
        Parameter,     // "?", or "$n" of PostgreSQL
        Comment,       // -- … or /* … */
        Symbol,        // one character, or one of <> != <= >= || ::
    };
    Kind kind = Symbol;
    qsizetype start = 0; // in the text
    qsizetype end = 0;   // one past the token
    int line = 1;        // where the token starts (from 1)
    // Comment: a /* inside it (PostgreSQL nests, SQLite does not), or "--" ended
    // by a lone carriage return (PostgreSQL ends it there, SQLite reads on).
    bool readDifferently = false;

    bool is(Kind k) const { return kind == k; }
};

struct SqlScan {
    std::vector<SqlToken> tokens;
    // Empty when the text reads to its end; else why not (a quote, a dollar
    // quote or a comment never closed), as a Polish sentence, and where.
    QString fault;
    qsizetype faultAt = -1;
    int faultLine = 0;

    bool ok() const { return fault.isEmpty(); }
};

SqlScan scanSql(const QString &text);
// The text's tokens, comments left out; nullopt when it does not read to its end.
std::optional<std::vector<SqlToken>> significantTokens(const QString &text);

// The token's text as written.
inline QString tokenText(const QString &text, const SqlToken &token) { return text.mid(token.start, token.end - token.start); }
// A String's or QuotedName's content with its doubled quotes made single.
QString unquoted(const QString &text, const SqlToken &token);

// The parts of a list (a select list, an ORDER BY) split at its commas
// outside parentheses and quotes.
QStringList splitTopLevel(const QString &text);

// The first token that SQLite and PostgreSQL would not read alike (dollar
// quotes, escape and Unicode strings, $n, […], `…`, a backslash outside
// quotes, a nested comment): why, as a Polish sentence; empty when there is
// none. *at receives that token's index.
QString portabilityFault(const QString &text, const SqlScan &scan, size_t *at = nullptr);

} // namespace platform::sql
