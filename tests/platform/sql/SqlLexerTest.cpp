/*
 * Checks how SQL text is split into tokens and which texts are reported as unfit for both engines.
 * scanSql() comes first and yields the tokens, or a fault when a quoted form or comment never
 * ends; portabilityFault() then takes the text together with that scan and names a form the
 * engines read differently. The last test sends texts that passed both steps to the database and
 * looks at the value returned.
 */
#include "support/Fixtures.h"

#include "platform/sql/SqlLexer.h"

#include <gtest/gtest.h>

using platform::sql::portabilityFault;
using platform::sql::scanSql;
using platform::sql::SqlToken;

namespace {

// Each token as "kind:text", comments included.
QStringList tokensOf(const QString &text)
{
    // Indexed by the token's kind, so the order must match the enumeration in SqlToken. A kind
    // inserted there without a name here would shift the labels or read past the end of the array.
    static const char *const names[] = {"word", "var", "num", "str", "name", "estr", "ustr", "dstr", "par", "rem", "sym"};
    QStringList out;
    for (const SqlToken &t : scanSql(text).tokens)
        out << QStringLiteral("%1:%2").arg(QLatin1String(names[t.kind]), platform::sql::tokenText(text, t));
    return out;
}

} // namespace

// Where each quoting form ends is where PostgreSQL ends it, so no quote or
// comment can hide a ";" from the code that looks for one.
TEST(SqlLexerTest, EveryQuotingFormEndsWherePostgresEndsIt)
{
    // In the first case the dollar quote closes at the second $a$, so the lone apostrophe inside
    // is plain text and both semicolons come out as symbols. If the apostrophe opened a string,
    // they would vanish into it. Backslashes are doubled for C++ only: the lexer sees one.
    const struct {
        const char *text;
        const char *tokens; // joined by " "
    } cases[] = {
        {"SELECT $a$'$a$ AS X; COMMIT;", "word:SELECT dstr:$a$'$a$ word:AS word:X sym:; word:COMMIT sym:;"},
        {"$$a;b$$||$x$ $$ $x$", "dstr:$$a;b$$ sym:|| dstr:$x$ $$ $x$"},
        {"a$b$'c'", "word:a$b$ str:'c'"},
        {"$1 + ?", "par:$1 sym:+ par:?"},
        {"E'a\\';b' x", "estr:E'a\\';b' word:x"},
        {"1e'x''y'", "num:1 estr:e'x''y'"},
        {"1e5 .5 2.", "num:1e5 num:.5 num:2."},
        {"U&'d\\0061t' u&\"n;\"", "ustr:U&'d\\0061t' ustr:u&\"n;\""},
        {"n'x' B'01' x'41'", "word:n str:'x' word:B str:'01' word:x str:'41'"},
        {"'a''b;' \"c\"\"d;\"", "str:'a''b;' name:\"c\"\"d;\""},
        {"'C:\\dir\\' || 'x'", "str:'C:\\dir\\' sym:|| str:'x'"},
        {"a--b;\nc", "word:a rem:--b; word:c"},
        {"/* a /* b; */ c; */ d", "rem:/* a /* b; */ c; */ word:d"},
        {"'/*' || 1 */ 2", "str:'/*' sym:|| num:1 sym:* sym:/ num:2"},
        {"@p_vat*2 <> @@x", "var:@p_vat sym:* num:2 sym:<> var:@@x"},
        {"zażółć$1", "word:zażółć$1"},
        {"A::TEXT [1] `b` \\", "word:A sym::: word:TEXT sym:[ num:1 sym:] sym:` word:b sym:` sym:\\"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_TRUE(scanSql(text).ok()) << c.text;
        // A token may contain blanks itself, as $x$ $$ $x$ does, so the joined text is compared
        // whole and never split again.
        EXPECT_EQ(tokensOf(text).join(QLatin1Char(' ')), QString::fromUtf8(c.tokens)) << c.text;
    }
    EXPECT_EQ(scanSql(QStringLiteral("SELECT 1,\n'a\nb',\n/*\n*/ x")).tokens.back().line, 5);
}

// What the two engines read apart, or what never ends, is named; nothing after it is read.
TEST(SqlLexerTest, FormsTheEnginesReadApartOrThatNeverEndAreNamed)
{
    // In the carriage return case PostgreSQL ends the -- comment at the \r and would run the DROP,
    // while SQLite reads on to a line feed and sees only a comment. In E'abc\' the backslash takes
    // the apostrophe as text, so the string stays open and the scan itself fails.
    const struct {
        const char *text;
        const char *named;
        bool readable; // the scan reaches the end; only the engines disagree
    } cases[] = {
        {"SELECT $a$'$a$ AS X", "„$”", true},
        {"$$x$$", "„$”", true},
        {"$1", "„$”", true},
        {"$ 1", "„$”", true},
        {"E'a\\'b'", "E'…'", true},
        {"x = e'x'", "E'…'", true},
        {"U&'\\0041'", "U&'…'", true},
        {"/* a /* b */ c */", "komentarz wewnątrz komentarza", true},
        {"1 --x\r; DROP TABLE T", "powrotu karetki", true},
        {"[a;b]", "„[”", true},
        {"`a`", "„`”", true},
        {"a \\ b", "„\\”", true},
        {"'abc", "apostrof", false},
        {"\"abc", "cudzysłów", false},
        {"E'abc\\'", "apostrof", false},
        {"$a$abc$b$", "„$a$”", false},
        {"/* a /* b */", "„/*”", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const auto scan = scanSql(text);
        EXPECT_EQ(scan.ok(), c.readable) << c.text;
        // The message has two sources: a scan that broke off carries its own fault, while one that
        // reached the end has to be passed to portabilityFault().
        const QString fault = c.readable ? portabilityFault(text, scan) : scan.fault;
        EXPECT_TRUE(fault.contains(QString::fromUtf8(c.named))) << c.text << " → " << fault.toStdString();
    }
    // Near misses of the faults above: a \r directly followed by \n, a dollar or backslash within
    // plain quotes, a dollar inside a word and a comment that is not nested must all pass.
    const char *portable[] = {"'a''b' || \"c\" -- x\r\n", "1 /* x */ + 2", "'$a$' || '\\'", "a$b", "x::TEXT"};
    for (const char *text : portable) {
        const auto scan = scanSql(QString::fromUtf8(text));
        EXPECT_TRUE(scan.ok()) << text;
        EXPECT_EQ(portabilityFault(QString::fromUtf8(text), scan), QString()) << text;
    }
}

// Texts the lexer passes as portable give the same value on the engine as the
// lexer's reading says: quotes, comments and backslashes end where it ends them.
class SqlLexerEngineTest : public testsupport::DbTest {};

TEST_F(SqlLexerEngineTest, ThePortableReadingIsTheEnginesReading)
{
    // The values show where each form ends. In the case with -- the comment takes the apostrophe,
    // the semicolon and SELECT 2 up to the line break, so the expression goes on with || 'y' and
    // gives xy.
    const struct {
        const char *expression;
        const char *value;
    } cases[] = {
        {"'a''b;' || 'c'", "a'b;c"},
        {"'--' || '/*'", "--/*"},
        {"'C:\\dir\\' || 'x'", "C:\\dir\\x"},
        {"'$a$' || '$$'", "$a$$$"},
        {"'x' /* ' */ || 'y'", "xy"},
        {"'x' -- ' ; SELECT 2\n || 'y'", "xy"},
        {"CAST(1 + .5e1 AS TEXT)", "6"},
        {"UPPER('zażółć')", "ZAŻÓŁĆ"},
    };
    for (const auto &c : cases) {
        const QString expression = QString::fromUtf8(c.expression);
        const auto scan = scanSql(expression);
        // Asserted, not merely expected: an expression that fails to scan or is not portable ends
        // the test before it is sent to the engine.
        ASSERT_TRUE(scan.ok()) << c.expression;
        ASSERT_EQ(portabilityFault(expression, scan), QString()) << c.expression;
        // Semicolons do occur in these texts, but only within a string or a comment. One seen as a
        // symbol would mean that the lexer ended that form too early.
        for (const SqlToken &t : scan.tokens)
            EXPECT_FALSE(t.kind == SqlToken::Symbol && expression[t.start] == QLatin1Char(';')) << c.expression;
        const QString value = db().scalar(QStringLiteral("SELECT ") + expression).toString();
        EXPECT_TRUE(value == QString::fromUtf8(c.value) || value.toDouble() == QString::fromUtf8(c.value).toDouble())
            << c.expression << " → " << value.toStdString();
    }
}
