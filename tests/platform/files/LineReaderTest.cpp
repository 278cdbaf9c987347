/*
 * Runs the line reader, the field splitters, the error list and the amount parser over small
 * inputs, comparing whole results. The reader tests go through one helper, which writes the bytes
 * to a scratch file, opens a reader on it and pulls lines until there are no more, so file content
 * goes in and a list of lines comes out. The splitters and the amount parser take strings directly
 * and need no file. Expected faults are matched as Polish text, so rewording a message means
 * changing the tables here.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"

#include "platform/files/LineReader.h"

using platform::files::LineReader;

class LineReaderTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    // Collects every line of the given bytes. The flags and heads are appended, not replaced, so a
    // caller passes empty lists if their indexes are to match those of the returned lines.
    QList<QByteArray> lines(const QByteArray &bytes, qsizetype limit = LineReader::kDefaultLineLimit, QList<bool> *tooLong = nullptr,
                            QList<QByteArray> *heads = nullptr)
    {
        put(path(QStringLiteral("f.txt")), bytes);
        LineReader reader(path(QStringLiteral("f.txt")), limit);
        EXPECT_TRUE(reader.open());
        QList<QByteArray> result;
        QByteArray line;
        while (reader.next(line)) {
            result << line;
            // Compared after the append, so the first line is number 1, and blank and overlong
            // lines count too.
            EXPECT_EQ(reader.lineNumber(), result.size());
            // The flag and the head describe the line that next() has just given, so they are read
            // before the next turn of the loop.
            if (tooLong)
                *tooLong << reader.lineTooLong();
            if (heads)
                *heads << reader.tooLongHead();
        }
        return result;
    }
};

TEST_F(LineReaderTest, LinesEndAtAnyBreak)
{
    // A break ends a line and does not open another: "a\n" is one line, "\n\n" is two empty ones
    // and an empty file has none. The last case gives its length, 5, because a plain literal would
    // be cut at the NUL; without CR and LF, 3 bytes remain.
    const struct {
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"\n\n", {"", ""}},
        {QByteArray("x\0y\r\n", 5), {QByteArray("x\0y", 3)}},
    };
    // Hex keeps CR, LF and NUL readable in a failure message.
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.bytes), c.lines) << c.bytes.toHex().constData();
}

TEST_F(LineReaderTest, LongLinesAcrossChunksAndOverTheLimit)
{
    // Must stay below the default limit, as the line is expected back whole.
    const QByteArray longLine(200000, 'a');
    EXPECT_EQ(lines(longLine + "\r\nb"), (QList<QByteArray>{longLine, "b"}));

    // A CR at the end of one chunk and its LF at the start of the next make one break.
    const QByteArray edge = QByteArray(65535, 'c') + "\r\nd";
    // 65535 letters and the CR fill exactly 65536 bytes, so the LF is the first byte after them.
    // Taken as a break of its own, it would put an empty line between the two.
    EXPECT_EQ(lines(edge), (QList<QByteArray>{QByteArray(65535, 'c'), "d"}));

    // A line over the limit comes back empty, with its first bytes kept apart
    // (across chunks, within one chunk, at the end of the file).
    QList<bool> tooLong;
    QList<QByteArray> heads;
    // The leading digit tells the three heads apart. With the limit at 1000, the first line runs
    // over several 64 KiB blocks. The second starts at offset 300006, which is 37862 bytes into
    // the fifth block, and its 1502 bytes end inside that block. The third has no break after it.
    const QByteArray across = "1;" + QByteArray(300000, 'z'), within = "2;" + QByteArray(1500, 'w'), last = "3;" + QByteArray(300000, 'y');
    const auto read = lines(across + "\nok\n" + within + "\n" + last, 1000, &tooLong, &heads);
    // An overlong line still takes its place in the list, and its remainder is skipped up to the
    // break, so "ok" follows intact.
    EXPECT_EQ(read, (QList<QByteArray>{"", "ok", "", ""}));
    EXPECT_EQ(tooLong, (QList<bool>{true, false, true, true}));
    const qsizetype kept = LineReader::kTooLongHead;
    // The empty second entry shows that the head of one long line does not linger on the normal
    // line after it.
    EXPECT_EQ(heads, (QList<QByteArray>{across.left(kept), "", within.left(kept), last.left(kept)}));
}

TEST_F(LineReaderTest, MissingFileAndFields)
{
    LineReader missing(path(QStringLiteral("none.txt")));
    EXPECT_FALSE(missing.open());
    EXPECT_TRUE(missing.errorText().contains(QStringLiteral("none.txt")));
    // A folder is refused by open() already, not by the first read.
    LineReader folder(dir.path());
    EXPECT_FALSE(folder.open());

    // The number is a minimum: missing fields are filled with empty strings up to 4, while the
    // next case keeps its third field although only 2 were asked for.
    EXPECT_EQ(platform::files::splitFields(QStringLiteral("a;b;"), 4), (QStringList{"a", "b", "", ""}));
    EXPECT_EQ(platform::files::splitFields(QStringLiteral("a;;c"), 2), (QStringList{"a", "", "c"}));
    // A separator at the end closes the last field and does not start another, so "a;b;" and "a;b"
    // both count 2.
    EXPECT_EQ(platform::files::fieldCount(QStringLiteral("a;b;")), 2);
    EXPECT_EQ(platform::files::fieldCount(QStringLiteral("a;b")), 2);
    EXPECT_EQ(platform::files::fieldCount(QString()), 0);

    put(path(QStringLiteral("NAG_DOK.TXT")), "1");
    // The name is asked for in lower case and must come back as spelled on disk, which the
    // case-sensitive comparison of QString checks.
    EXPECT_EQ(platform::files::findInFolder(dir.path(), QStringLiteral("nag_dok.txt")), path(QStringLiteral("NAG_DOK.TXT")));
}

TEST_F(LineReaderTest, ErrorsKeepTheFirstThousand)
{
    platform::files::LineErrors errors;
    for (int i = 1; i <= 1500; ++i)
        errors.add(QStringLiteral("vat.txt"), i, QStringLiteral("zła kwota"));
    EXPECT_EQ(errors.list().size(), platform::files::LineErrors::kKept);
    EXPECT_EQ(errors.total(), 1500);
    // The summary lists the first 2 errors, each closed by a bar, and then gives the number of all
    // those added, not of those kept.
    const QString summary = errors.summary(2);
    EXPECT_EQ(summary, QStringLiteral("Plik \"vat.txt\" - błąd w linii nr: 1: zła kwota|Plik \"vat.txt\" - błąd w linii nr: 2: zła kwota|"
                                      "… (wszystkich błędów: 1500)"));
}

// A separator inside quotes stays in its field and the quotes go; a quote
// that does not enclose a whole field is text, so names written without
// quoting keep their quotes.
TEST(LineFieldsTest, QuotesKeepSeparatorsInTheirField)
{
    // Blanks around a quoted field go with its quotes, and a doubled quote inside stands for one.
    // In "Delta" s.c. text follows the closing quote, so the quotes stay; an unclosed quote is
    // text too, and the comma after it still splits. Here a separator at the end does give an
    // empty last field.
    const struct {
        const char *line;
        QStringList fields;
    } cases[] = {
        {R"(20130320,"Kowalski, Jan",Tytuł)", {"20130320", "Kowalski, Jan", "Tytuł"}},
        {R"(1, "a,b" ,c)", {"1", "a,b", "c"}},
        {R"("say ""hi"", Jan",x)", {R"(say "hi", Jan)", "x"}},
        {R"(Firma "Delta" s.c.,x)", {R"(Firma "Delta" s.c.)", "x"}},
        {R"("Delta" s.c.,x)", {R"("Delta" s.c.)", "x"}},
        {R"("open,x)", {R"("open)", "x"}},
        {R"(a,,"")", {"a", "", ""}},
        {"a,b,", {"a", "b", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::files::splitQuoted(QString::fromUtf8(c.line), QLatin1Char(',')), c.fields) << c.line;
    // Of the four semicolons one is inside quotes and one closes the last field, which leaves 3
    // fields.
    EXPECT_EQ(platform::files::fieldCount(QStringLiteral("1;\"a;b\";c;")), 3);
    EXPECT_EQ(platform::files::splitFields(QStringLiteral("1;\"a;b\";"), 3), (QStringList{"1", "a;b", ""}));
}

// An amount is a sign, digits and at most the form's decimals after its
// point, within the column: nothing is rounded, guessed or read as 0.
TEST(LineFieldsTest, AnAmountIsReadWholeOrRefused)
{
    using platform::files::AmountForm;
    using platform::text::Decimal;
    // The cases below rely on the defaults: a point as the mark, 2 decimals, an empty text read as
    // 0 and no blanks between digits. Blanks around the whole amount are accepted even so.
    AmountForm point;
    AmountForm required = point;
    required.required = true;
    AmountForm blanks = point;
    blanks.blanks = true;
    // Whole hundredths with no decimal mark: "-12345" is -12345 units, or -123.45.
    AmountForm grosze;
    grosze.point = QChar();
    grosze.places = 0;
    grosze.grosze = true;
    AmountForm comma = point;
    comma.point = QLatin1Char(',');
    // The size limit counts digits without leading zeros: 13 nines before the point pass, 14
    // digits do not, and 17 digits that are zeros up to the last read as 1.00. In grosze the limit
    // is 15 digits, the same 13 plus 2.
    const struct {
        const char *text;
        const AmountForm *form;
        qint64 units; // hundredths
        const char *fault;
    } cases[] = {
        {"4200.50", &point, 420050, ""},
        {" -0.5 ", &point, -50, ""},
        {"+007", &point, 700, ""},
        {"", &point, 0, ""},
        {"  ", &required, 0, "brak kwoty"},
        {"abc", &point, 0, "błędna kwota „abc” (cyfry, przed nimi może stać znak, najwyżej 2 miejsca po kropce)"},
        {"4200.505", &point, 0, "błędna kwota „4200.505”"},
        {"1e3", &point, 0, "błędna kwota „1e3”"},
        {"4200,50", &point, 0, "błędna kwota „4200,50”"},
        {"4 200.50", &point, 0, "błędna kwota „4 200.50”"},
        {"4 200.50", &blanks, 420050, ""},
        {"12.", &point, 0, "błędna kwota „12.”"},
        {".5", &point, 0, "błędna kwota „.5”"},
        {"--5", &point, 0, "błędna kwota „--5”"},
        {"9999999999999.99", &point, 999999999999999, ""},
        {"10000000000000", &point, 0, "kwota „10000000000000” jest za duża (najwyżej 13 cyfr przed kropką)"},
        {"00000000000000001.00", &point, 100, ""},
        {"4200,5", &comma, 420050, ""},
        {"4200.5", &comma, 0, "najwyżej 2 miejsca po przecinku"},
        {"-12345", &grosze, -12345, ""},
        {"123.45", &grosze, 0, "błędna kwota „123.45” (kwota w groszach: cyfry, przed nimi może stać znak)"},
        {"1000000000000000", &grosze, 0, "kwota „1000000000000000” jest za duża (najwyżej 15 cyfr groszy)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const platform::files::AmountRead read = platform::files::readAmount(QString::fromUtf8(c.text), *c.form);
        // An empty expected fault needs its own branch, since contains() is true for an empty
        // string. On a fault the value is not compared, so the 0 in those rows only fills the
        // column.
        if (*c.fault) {
            EXPECT_TRUE(read.fault.contains(QString::fromUtf8(c.fault))) << read.fault.toStdString();
        } else {
            EXPECT_TRUE(read.fault.isEmpty()) << read.fault.toStdString();
            EXPECT_EQ(read.value, Decimal::fromUnits(c.units, 2));
        }
    }
}
