#include "support/Fixtures.h"
#include "support/ScratchFiles.h"

#include "platform/files/LineReader.h"

using platform::files::LineReader;

class LineReaderTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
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
            EXPECT_EQ(reader.lineNumber(), result.size());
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
    for (const auto &c : cases)
        EXPECT_EQ(lines(c.bytes), c.lines) << c.bytes.toHex().constData();
}

TEST_F(LineReaderTest, LongLinesAcrossChunksAndOverTheLimit)
{
    const QByteArray longLine(200000, 'a');
    EXPECT_EQ(lines(longLine + "\r\nb"), (QList<QByteArray>{longLine, "b"}));

    // A CR at the end of one chunk and its LF at the start of the next make one break.
    const QByteArray edge = QByteArray(65535, 'c') + "\r\nd";
    EXPECT_EQ(lines(edge), (QList<QByteArray>{QByteArray(65535, 'c'), "d"}));

    // A line over the limit comes back empty, with its first bytes kept apart
    // (across chunks, within one chunk, at the end of the file).
    QList<bool> tooLong;
    QList<QByteArray> heads;
    const QByteArray across = "1;" + QByteArray(300000, 'z'), within = "2;" + QByteArray(1500, 'w'), last = "3;" + QByteArray(300000, 'y');
    const auto read = lines(across + "\nok\n" + within + "\n" + last, 1000, &tooLong, &heads);
    EXPECT_EQ(read, (QList<QByteArray>{"", "ok", "", ""}));
    EXPECT_EQ(tooLong, (QList<bool>{true, false, true, true}));
    const qsizetype kept = LineReader::kTooLongHead;
    EXPECT_EQ(heads, (QList<QByteArray>{across.left(kept), "", within.left(kept), last.left(kept)}));
}

TEST_F(LineReaderTest, MissingFileAndFields)
{
    LineReader missing(path(QStringLiteral("none.txt")));
    EXPECT_FALSE(missing.open());
    EXPECT_TRUE(missing.errorText().contains(QStringLiteral("none.txt")));
    LineReader folder(dir.path());
    EXPECT_FALSE(folder.open());

    EXPECT_EQ(platform::files::splitFields(QStringLiteral("a;b;"), 4), (QStringList{"a", "b", "", ""}));
    EXPECT_EQ(platform::files::splitFields(QStringLiteral("a;;c"), 2), (QStringList{"a", "", "c"}));
    EXPECT_EQ(platform::files::fieldCount(QStringLiteral("a;b;")), 2);
    EXPECT_EQ(platform::files::fieldCount(QStringLiteral("a;b")), 2);
    EXPECT_EQ(platform::files::fieldCount(QString()), 0);

    put(path(QStringLiteral("NAG_DOK.TXT")), "1");
    EXPECT_EQ(platform::files::findInFolder(dir.path(), QStringLiteral("nag_dok.txt")), path(QStringLiteral("NAG_DOK.TXT")));
}

TEST_F(LineReaderTest, ErrorsKeepTheFirstThousand)
{
    platform::files::LineErrors errors;
    for (int i = 1; i <= 1500; ++i)
        errors.add(QStringLiteral("vat.txt"), i, QStringLiteral("zła kwota"));
    EXPECT_EQ(errors.list().size(), platform::files::LineErrors::kKept);
    EXPECT_EQ(errors.total(), 1500);
    const QString summary = errors.summary(2);
    EXPECT_EQ(summary, QStringLiteral("Plik \"vat.txt\" - błąd w linii nr: 1: zła kwota|Plik \"vat.txt\" - błąd w linii nr: 2: zła kwota|"
                                      "… (wszystkich błędów: 1500)"));
}
