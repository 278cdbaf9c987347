/*
 * Checks the text and date helpers against tables of inputs and expected outputs, run in loops
 * that print the failing input. The rows fix the edges callers meet: length limits, trailing
 * blanks, empty arguments and dates that do not exist. Most tests call the functions directly. The
 * last one looks them up by name through exports() and passes texts only, so a changed name or
 * parameter list has to be followed there as well.
 */
#include "support/Fixtures.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/TextUtilities.h"

#include "platform/text/Date.h"

using namespace lusor1;
using platform::text::Date;

namespace {
// The literals hold Polish letters as UTF-8, where one letter takes two bytes. Decoding them here
// keeps the sizes in the tables counted in characters.
QString u(const char *text) { return QString::fromUtf8(text); }
// Counts repeats of the whole text, not characters: times(150, "a b") is 450 characters long.
QString times(int n, const char *text) { return u(text).repeated(n); }
} // namespace

TEST(TextUtilitiesTest, MazoviaBytesBecomeTheirLettersOnce)
{
    // The bytes stand in the same order as the letters of the first row, nine capitals and then
    // nine small ones, so a new byte needs its letter at the same place.
    const QByteArray letters("\x8f\x95\x90\x9c\xa5\xa3\x98\xa0\xa1\x86\x8d\x91\x92\xa4\xa2\x9e\xa6\xa7");
    const struct {
        QByteArray bytes;
        // A byte that is no Mazovia letter is read as Windows-1250, which is why "\xa3" and "\xd3"
        // both give "Ó" in the second row. An apostrophe comes out as an underscore.
        QString text;
    } cases[] = {
        {letters, u("ĄĆĘŁŃÓŚŹŻąćęłńóśźż")},
        // 143 becomes 165, which must not be taken again for Mazovia "Ń".
        {QByteArray("\x8f\xa5\xa3\xd3"), u("ĄŃÓÓ")},
        {QByteArray("O'Brien;12,50\r"), u("O_Brien;12,50\r")},
        {QByteArray(250, '\x86'), times(250, "ą")},
        {QByteArray(300, '\xa7') + "'", times(300, "ż") + u("_")}, // the whole text, not a first part
        {QByteArray(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MAZOVIATOWINDOWS(c.bytes), c.text) << c.bytes.toHex().left(40).constData();

    // A field buffer of a record file: pointer and length.
    const char field[] = {'\x9c', '\xa2', 'd', '\x9f', ' ', ' '};
    // The array has no terminating zero, so the length alone ends the read. Passing 4 of its 6
    // bytes leaves the two padding blanks out of the result.
    EXPECT_EQ(MAZOVIATOWINDOWS(QByteArrayView(field, 4)), u("Łódź"));
}

// OPUSC_SKOBKI drops apostrophes and trailing blanks but keeps leading and inner blanks, while
// OPUSC_SPACJE drops blanks and no-break spaces wherever they stand. The limit counts what is left
// after the removal: 150 times "a b" is 450 characters, 300 without the blanks, and the first 254
// of those are 127 pairs.
TEST(TextUtilitiesTest, CleaningFunctionsDropWhatTheyRemoveAndKeep254Characters)
{
    const struct {
        QString (*function)(const QString &);
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {OPUSC_SKOBKI, "OPUSC_SKOBKI", u("O'Brien's  "), u("OBriens")},
        {OPUSC_SKOBKI, "OPUSC_SKOBKI", u("  a ' b"), u("  a  b")},
        {OPUSC_SKOBKI, "OPUSC_SKOBKI", u("''"), u("")},
        {OPUSC_SKOBKI, "OPUSC_SKOBKI", times(300, "a"), times(254, "a")},
        {OPUSC_SPACJE, "OPUSC_SPACJE", u("12 345\u00a0678,90  "), u("12345678,90")},
        {OPUSC_SPACJE, "OPUSC_SPACJE", u(" \u00a0 "), u("")},
        {OPUSC_SPACJE, "OPUSC_SPACJE", u(""), u("")},
        {OPUSC_SPACJE, "OPUSC_SPACJE", times(150, "a b"), times(127, "ab")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.function(c.text), c.expected) << c.name << "('" << c.text.left(40).toStdString() << "')";
}

// The result holds at most 999 characters, and a doubled apostrophe enters it whole or not at all.
// After 997 letters the pair ends at 999 and fits; after 998 it does not, so the result stays at
// 998. With 500 letters, 249 pairs reach 998 and the next would end at 1,000.
TEST(TextUtilitiesTest, ApostrophesAreDoubledAndAPairIsNeverCut)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u("O'Brien"), u("O''Brien")},
        {u("a''b"), u("a''''b")},
        {u("'"), u("''")},
        {u("bez"), u("bez")},
        {u(""), u("")},
        {times(1200, "x"), times(999, "x")},
        {times(997, "x") + u("'"), times(997, "x") + u("''")},
        {times(998, "x") + u("'"), times(998, "x")},      // the pair would end at 1,000
        {times(999, "'"), times(998, "'")},               // 499 pairs, none split
        {times(500, "x") + times(600, "'"), times(500, "x") + times(498, "'")},
    };
    for (const auto &c : cases) {
        const QString result = DODAWANIECIAPKOW(c.text);
        EXPECT_EQ(result, c.expected) << c.text.left(40).toStdString() << " (" << c.text.size() << ")";
        // Whatever is cut, the literal must not be left open.
        EXPECT_EQ(result.count(QLatin1Char('\'')) % 2, 0);
    }
}

TEST(TextUtilitiesTest, ZmienZnakiReplacesOneCharacterByUpToTwo)
{
    const struct {
        // The third row has an empty from, which is taken as a blank; an empty to deletes the
        // matched character.
        const char *text, *from, *to, *expected;
    } cases[] = {
        {"O'Brien'", "'", "''", "O''Brien''"},
        {"a b  c   ", " ", "", "abc"},   // trailing blanks go first, a blank from matches blanks
        {"a b", "", "_", "a_b"},         // so does an empty one
        {"a-b-c", "-  ", "xyz", "axybxyc"}, // from and to lose trailing blanks, to keeps two characters
        {"abc", "xy", "z", "abc"},       // from is its first character only
        {"", "'", "''", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZMIEN_ZNAKI(u(c.text), u(c.from), u(c.to)), u(c.expected)) << c.text << " / " << c.from << " / " << c.to;

    // Nothing matches here, so the limit of 500 characters is seen to hold for plain text too.
    EXPECT_EQ(ZMIEN_ZNAKI(times(600, "a"), u("b"), u("c")), times(500, "a"));
    // 499 characters and an apostrophe that would double past 500: the pair is dropped whole.
    EXPECT_EQ(ZMIEN_ZNAKI(times(499, "a") + u("'"), u("'"), u("''")), times(499, "a"));
}

TEST(TextUtilitiesTest, ReplacingSubstrings)
{
    const struct {
        // Searching from the right decides overlapping matches: in "aaa" the last two letters are
        // replaced, giving "ab", where a search from the left would give "ba". An empty find
        // leaves the text as it is.
        const char *text, *find, *repl, *expected;
    } all[] = {
        {"", "a", "b", ""},
        {"call X; call Y", "call", "exec", "exec X; exec Y"},
        {"Call x call", "call", "EXEC", "Call x EXEC"}, // case counts
        {"aab", "ab", "b", "ab"},                       // a replacement is not searched again
        {"aaa", "aa", "b", "ab"},                       // found from the right
        {"abc", "", "x", "abc"},
        {"a.b.c", ".", "", "abc"},
    };
    for (const auto &c : all)
        EXPECT_EQ(REPLACEPROCALL(u(c.text), u(c.find), u(c.repl)), u(c.expected)) << c.text << " / " << c.find;

    const struct {
        const char *text, *find, *repl;
        // When false, Polish letters are matched without regard to case too: "ŻÓŁ" is found inside
        // "zażółć".
        bool caseSensitive;
        const char *expected;
    } inPlace[] = {
        {"a;b;c", ";", ",", false, "a,b,c"},
        {";x;y", ";", " ", false, " x y"},
        {"x;y;", ";", " ", false, "x y"}, // the result loses its trailing blanks
        {"Ala ALA ala", "ala", "x", false, "x x x"},
        {"Ala ALA ala", "ala", "x", true, "Ala ALA x"},
        {"aa", "a", "aa", false, "aaaa"}, // the search goes on after the replacement
        {"abc  ", "", "x", false, "abc"},
        {"zażółć", "ŻÓŁ", "zol", false, "zazolć"},
    };
    for (const auto &c : inPlace) {
        // REPLACETEXT changes its first argument in place, so it needs a variable of its own.
        // Trailing blanks go even when find is empty, as "abc  " shows.
        QString buffer = u(c.text);
        REPLACETEXT(buffer, u(c.find), u(c.repl), c.caseSensitive);
        EXPECT_EQ(buffer, u(c.expected)) << c.text << " / " << c.find;
    }
}

TEST(TextUtilitiesTest, CountingAndTestingCharacters)
{
    const struct {
        // An empty character counts blanks, and a text of two characters matches nothing, even
        // where the pair occurs.
        const char *text, *character;
        int count;
    } counts[] = {
        {"1;Kowalski;2,50;", ";", 3},
        {"a b  c", " ", 3},
        {"a b  c", "", 3},
        {"aab", "ab", 0},
        {"", ";", 0},
    };
    for (const auto &c : counts)
        EXPECT_EQ(CHARINSTRING(u(c.text), u(c.character)), c.count) << c.text << " / " << c.character;
    // A long line of fields: the count does not wrap at 256.
    EXPECT_EQ(CHARINSTRING(times(300, "x;"), u(";")), 300);

    const QString forbidden = u("!#$%^&*()-+=[]|\\:;,.?/");
    const struct {
        // A null pointer selects the forbidden list above, while "" is passed on as a real empty
        // list, in which nothing can be found.
        const char *chars, *text;
        int expected;
    } contains[] = {
        {nullptr, "kwota.netto", 1}, {nullptr, "KwotaNetto2", 0}, {nullptr, "a\\b", 1}, {nullptr, "", 0},
        {"xyz", "abz", 1},           {"", "abc", 0},
    };
    for (const auto &c : contains)
        EXPECT_EQ(CONTAINS(c.chars ? u(c.chars) : forbidden, u(c.text)), c.expected) << c.text;
}

// Days are counted so that 01-01-1801 is 4, and 0 stands for no date. Reading takes day, month and
// year from the first ten characters, accepts "-", "." or "/" between them and ignores a time that
// follows. A blank may stand for a leading zero, but a shortened "5-3-2005" gives 0.
TEST(TextUtilitiesTest, DatesBetweenDayNumbersAndText)
{
    const struct {
        const char *text;
        int day;
    } reads[] = {
        {"05-03-2005", Date::fromYmd(2005, 3, 5)},
        {"05.03.2005 12:30:45 i dalej", Date::fromYmd(2005, 3, 5)},
        {"31/12/1900", Date::fromYmd(1900, 12, 31)},
        {"01-01-1801", 4},
        {"29-02-2004", Date::fromYmd(2004, 2, 29)},
        {" 5- 3-2005", Date::fromYmd(2005, 3, 5)},
        // No valid date gives no date, never a rolled-over day.
        {"05-13-2005", 0},
        {"32-01-2005", 0},
        {"29-02-2005", 0},
        {"00-01-2005", 0},
        {"ab-cd-efgh", 0},
        {"5-3-2005", 0},
        {"05-03-20x5", 0},
        {"01-01-0000", 0},
        {"", 0},
        {"          ", 0},
    };
    for (const auto &c : reads)
        EXPECT_EQ(DEFORMAT_DATY(u(c.text)), c.day) << c.text;

    // Qt treats a null and an empty QString as equal, so these checks accept either.
    EXPECT_EQ(FORMAT_DATY(0), QString());
    EXPECT_EQ(FORMAT_DATY(-5), QString());
    EXPECT_EQ(FORMAT_DATY(Date::fromYmd(2005, 3, 5)), u("05-03-2005"));
    EXPECT_EQ(FORMAT_DATY(4), u("01-01-1801"));
    EXPECT_EQ(FORMAT_DATY(Date::fromYmd(2013, 12, 31)), u("31-12-2013"));
    // The range runs over two year ends and 29 February 2012, where a slip in the day arithmetic
    // would show. ASSERT stops at the first bad day instead of reporting all that follow.
    for (int day = Date::fromYmd(2011, 12, 25); day < Date::fromYmd(2013, 1, 10); ++day)
        ASSERT_EQ(DEFORMAT_DATY(FORMAT_DATY(day)), day) << FORMAT_DATY(day).toStdString();
}

TEST(TextUtilitiesTest, TheMenuReachesEveryFunctionWithTexts)
{
    const struct {
        const char *name;
        // Mazovia bytes travel as Latin-1 characters, which keep the byte values. That literal is
        // split before "d" because "d" is a hex digit and would otherwise be read as part of the
        // escape "\xa2".
        QStringList arguments;
        // Numbers come back as decimal text, and for REPLACETEXT the result is the changed buffer,
        // since a caller with texts has no variable to change.
        QString result;
    } cases[] = {
        {"MAZOVIATOWINDOWS", {QString::fromLatin1("\x9c\xa2" "d\xa6")}, u("Łódź")},
        {"OPUSC_SKOBKI", {u("O'Brien ")}, u("OBrien")},
        {"OPUSC_SPACJE", {u(" 1 2 ")}, u("12")},
        {"DODAWANIECIAPKOW", {u("O'Brien")}, u("O''Brien")},
        {"ZMIEN_ZNAKI", {u("a'b"), u("'"), u("''")}, u("a''b")},
        {"REPLACEPROCALL", {u("a-b-c"), u("-"), u("+")}, u("a+b+c")},
        {"REPLACETEXT", {u("Ala ala"), u("ALA"), u("x"), u("0")}, u("x x")},
        {"REPLACETEXT", {u("Ala ala"), u("ala"), u("x"), u("1")}, u("Ala x")},
        {"CHARINSTRING", {u("a;b;"), u(";")}, u("2")},
        {"CONTAINS", {u(".,"), u("a.b")}, u("1")},
        {"DEFORMAT_DATY", {u("05-03-2005")}, QString::number(Date::fromYmd(2005, 3, 5))},
        {"FORMAT_DATY", {QString::number(Date::fromYmd(2005, 3, 5))}, u("05-03-2005")},
    };
    for (const auto &c : cases) {
        const platform::runtime::ExportedProcedure *procedure = exports().find(u(c.name));
        // Must stop the test, because the next lines dereference the pointer.
        ASSERT_NE(procedure, nullptr) << c.name;
        EXPECT_EQ(procedure->parameters.size(), c.arguments.size()) << c.name;
        EXPECT_EQ(procedure->call(c.arguments), c.result) << c.name;
    }
}
