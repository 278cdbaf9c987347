/*
 * Checks how queues of records are written to semicolon-separated files in Windows-1250 and read
 * back. A record type lists its columns in queueFields(), and their order is the order of the
 * fields in both directions. An export replaces the old file only when it succeeds, while an
 * import always discards the old records and leaves the queue empty when it fails. Failures are
 * told in a message, which a test announces to the dialog script before the call.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/QueueFiles.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QDir>
#include <QFile>

using namespace lusor1;
using platform::runtime::Queue;
using platform::runtime::QueueField;
using platform::text::Decimal;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// One column of each kind: a whole number, a text of limited length, an amount with two decimal
// places and a day number. The zero defaults are also what fields missing from a line come back
// as.
struct Contractor {
    qint32 code = 0;
    QString name;
    Decimal balance;
    int since = 0;

    static const QList<QueueField<Contractor>> &queueFields()
    {
        using namespace platform::runtime;
        static const QList<QueueField<Contractor>> fields{
            numberField("KOD", &Contractor::code), textField("NAZWA", &Contractor::name, 100),
            decimalField("SALDO", &Contractor::balance, 2), dayField("OD", &Contractor::since)};
        return fields;
    }
};

// Five texts of up to 999 characters can pass the limit for a whole line while each field stays
// within its own: 5 × 999 and five semicolons make 5,000.
struct Wide {
    QString a, b, c, d, e;

    static const QList<QueueField<Wide>> &queueFields()
    {
        using platform::runtime::textField;
        static const QList<QueueField<Wide>> fields{textField("A", &Wide::a), textField("B", &Wide::b),
                                                    textField("C", &Wide::c), textField("D", &Wide::d),
                                                    textField("E", &Wide::e)};
        return fields;
    }
};

} // namespace

class QueueFilesTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:

};

TEST_F(QueueFilesTest, AQueueGoesToAFileAndBackFieldByField)
{
    const int day = platform::text::Date::fromYmd(2013, 5, 1);
    // The values include what a line cannot hold as it is: a semicolon, both kinds of line break
    // and trailing blanks. The amount of -5 units checks that the sign and the leading zero
    // survive in -0.05.
    Queue<Contractor> written{
        {1, u("Kowalski; Jan"), Decimal::fromUnits(1250, 2), day},
        {2, u("Zakład \"Łąka\" sp. z o.o.\r\nul. Źródlana 5\nGdańsk  "), Decimal::fromUnits(-5, 2), 0},
        {-3, QString(), Decimal(), 0},
    };
    const QString file = path(u("kontrah.txt"));
    ASSERT_TRUE(EXPORTQUEUETOFILE(written, file));

    // The format has no quoting, so a semicolon inside a text becomes a comma and each line break
    // one blank, CR LF counting as one. Trailing blanks are dropped. Each field ends with a
    // semicolon, the last one too, and there is no heading line.
    const QString expected = u("1;Kowalski, Jan;12.50;%1;\r\n"
                               "2;Zakład \"Łąka\" sp. z o.o. ul. Źródlana 5 Gdańsk;-0.05;0;\r\n"
                               "-3;;0.00;0;\r\n")
                                 .arg(day);
    // Comparing bytes pins the code page and the CR LF line ends as well as the text.
    EXPECT_EQ(contents(file), platform::text::toWindows1250(expected));

    // Starts with an old record to show that an import replaces the content instead of adding to
    // it.
    Queue<Contractor> read{{9, u("stary rekord"), Decimal(), 0}};
    ASSERT_TRUE(IMPORTFILETOQUEUE(read, file));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].code, 1);
    // The round trip is not exact: the comma written in place of the semicolon stays a comma.
    EXPECT_EQ(read[0].name, u("Kowalski, Jan"));
    EXPECT_EQ(read[0].balance, Decimal::fromUnits(1250, 2));
    EXPECT_EQ(read[0].since, day);
    EXPECT_EQ(read[1].name, u("Zakład \"Łąka\" sp. z o.o. ul. Źródlana 5 Gdańsk"));
    EXPECT_EQ(read[1].balance, Decimal::fromUnits(-5, 2));
    EXPECT_EQ(read[2].code, -3);
    EXPECT_TRUE(read[2].name.isEmpty());
}

TEST_F(QueueFilesTest, AnEmptyQueueReplacesTheFileWithAnEmptyOne)
{
    const QString file = path(u("pusty.txt"));
    put(file, "1;stara zawartosc;\r\n");
    ASSERT_TRUE(EXPORTQUEUETOFILE(Queue<Contractor>(), file));
    EXPECT_EQ(contents(file), QByteArray());

    Queue<Contractor> read{{9, u("stary rekord"), Decimal(), 0}};
    // A file of no bytes gives no records, whereas a blank line inside a file gives one empty
    // record.
    ASSERT_TRUE(IMPORTFILETOQUEUE(read, file));
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(QueueFilesTest, ShortAndUnterminatedLinesGiveEmptyOrZeroFields)
{
    const QString file = path(u("krotkie.txt"));
    // The lines end in CR LF, in a bare LF and, for the last, in nothing, and each still counts as
    // a record. In the third, 1,5 with a decimal comma reads as 1.50, and the fifth field is
    // dropped because the record has only four columns.
    put(file, platform::text::toWindows1250(u("5;Nowak\r\n"
                                              "\r\n"
                                              "7;Zięba;1,5;74000;nadmiarowe;\n"
                                              "8")));
    Queue<Contractor> read;
    ASSERT_TRUE(IMPORTFILETOQUEUE(read, file));
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0].code, 5);
    EXPECT_EQ(read[0].name, u("Nowak"));
    EXPECT_EQ(read[0].balance, Decimal());
    EXPECT_EQ(read[0].since, 0);
    EXPECT_EQ(read[1].code, 0); // an empty line is an empty record
    EXPECT_TRUE(read[1].name.isEmpty());
    EXPECT_EQ(read[2].name, u("Zięba"));
    EXPECT_EQ(read[2].balance, Decimal::fromUnits(150, 2));
    EXPECT_EQ(read[2].since, 74000);
    EXPECT_EQ(read[3].code, 8);
}

TEST_F(QueueFilesTest, AFileThatCannotBeReadLeavesTheQueueEmptyAndSaysSo)
{
    Queue<Contractor> read{{9, u("stary rekord"), Decimal(), 0}};
    testsupport::dialogs().expectMessage(u("Nie można otworzyć pliku"));
    // The old record goes even though the file cannot be opened, so a caller that ignores the
    // result finds no stale data.
    EXPECT_FALSE(IMPORTFILETOQUEUE(read, path(u("nie_ma.txt"))));
    EXPECT_TRUE(read.isEmpty());

    // A line longer than the reader takes would lose its last fields: nothing is read.
    const QString file = path(u("dlugi.txt"));
    Queue<Wide> wide;
    // The 2,998 characters and their semicolon make 2,999, the longest line accepted; the line end
    // is not counted.
    put(file, "a;b;\r\n" + QByteArray(2998, 'x') + ";\r\n");
    ASSERT_TRUE(IMPORTFILETOQUEUE(wide, file));
    EXPECT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[1].a.size(), 2998);

    // One character more makes 3,000 and the whole file is refused. The first line was good, yet
    // it is not kept either, and the message counts lines from 1.
    put(file, "a;b;\r\n" + QByteArray(2999, 'x') + ";\r\n");
    testsupport::dialogs().expectMessage(u("Wiersz nr 2 pliku"));
    EXPECT_FALSE(IMPORTFILETOQUEUE(wide, file));
    EXPECT_TRUE(wide.isEmpty());
}

TEST_F(QueueFilesTest, ARecordOverTheLimitsWritesNothingAndKeepsTheOldFile)
{
    const QString v999(999, QLatin1Char('x'));
    const QString v998(998, QLatin1Char('x'));
    const struct {
        Wide record;
        const char *message; // none: the line fits
        qsizetype fileSize;
    } cases[] = {
        {{v999, v999, v999, v999, v998}, nullptr, 8 + 4999 + 2}, // 4,999 characters with the separators
        {{v999, v999, v999, v999, v999}, "Rekord nr 2 nie mieści się", 0},
        {{v999 + u("x"), {}, {}, {}, {}}, "Pole A rekordu nr 2 ma więcej niż 999 znaków", 0},
        {{v999 + u("   "), {}, {}, {}, {}}, nullptr, 8 + 1004 + 2}, // trailing blanks do not count
    };
    const QString file = path(u("limit.txt"));
    for (const auto &c : cases) {
        put(file, "stary plik\r\n");
        // The record under test comes second, after one that fits, so a refusal also proves that
        // no part of the queue reached the file.
        Queue<Wide> queue{{u("1"), {}, {}, {}, {}}, c.record};
        if (c.message)
            testsupport::dialogs().expectMessage(u(c.message));
        EXPECT_EQ(EXPORTQUEUETOFILE(queue, file), c.message == nullptr) << (c.message ? c.message : "fits");
        if (c.message)
            EXPECT_EQ(contents(file), QByteArray("stary plik\r\n"));
        else
            EXPECT_EQ(contents(file).size(), c.fileSize);
    }

    // The folder does not exist, and the writer has to report that instead of creating it.
    testsupport::dialogs().expectMessage(u("Nie można zapisać pliku"));
    EXPECT_FALSE(EXPORTQUEUETOFILE(Queue<Wide>{{u("a")}}, path(u("nie_ma/plik.txt"))));
    EXPECT_FALSE(QFile::exists(path(u("nie_ma/plik.txt"))));
}

TEST_F(QueueFilesTest, SplitStringPicksOneField)
{
    // Fields count from 1; zero and negative numbers pick the first, and a number past the end
    // gives empty text. Blanks at the end of the line are dropped, so "abc;de  " gives "de", but
    // those before a separator stay, as in "b  ". A separator of two characters is not matched as
    // a whole: ",;" still splits a,b,c at its commas.
    const struct {
        const char *line;
        int n;
        const char *separator;
        const char *expected;
    } cases[] = {
        {"abc;de;", 1, ";", "abc"}, {"abc;de;", 2, ";", "de"},   {"abc;de;", 3, ";", ""},
        {"abc;de", 2, ";", "de"},   {"abc;de  ", 2, ";", "de"},  {"abc", 1, ";", "abc"},
        {"abc", 2, ";", ""},        {"abc;de;", 0, ";", "abc"},  {"abc;de;", -4, ";", "abc"},
        {";;x;", 3, ";", "x"},      {";;x;", 2, ";", ""},        {"a,b,c", 3, ",;", "c"},
        {"", 1, ";", ""},           {"a;b  ;", 2, ";", "b  "},   {"a;b", 2, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SPLITSTRING(u(c.line), c.n, u(c.separator)), u(c.expected))
            << "'" << c.line << "', " << c.n << ", '" << c.separator << "'";
}

TEST_F(QueueFilesTest, TheMenuExchangesALibraryQueueWithAFile)
{
    // These queues belong to the library and outlive the test, so they are emptied before use and
    // again at the end.
    LibraryQueue &source = libraryQueue(u("QST"));
    LibraryQueue &target = libraryQueue(u("QBTW"));
    source.free();
    target.free();
    source.records = {{u("ST/1"), 1, u("Koparka; żółta"), 74000, 74010, 15}, {u("ST/2"), 2, u("Dźwig"), 0, 0, 16}};
    const QString file = path(u("majatek.txt"));

    const auto *exportEntry = exports().find(u("EXPORTQUEUETOFILE"));
    const auto *importEntry = exports().find(u("IMPORTFILETOQUEUE"));
    ASSERT_TRUE(exportEntry && importEntry);
    EXPECT_EQ(exportEntry->parameters.size(), 2);
    // The name is given in lower case to show that queues are found whatever the case of the
    // letters.
    exportEntry->call({u("qst"), file});
    EXPECT_EQ(contents(file), platform::text::toWindows1250(u("ST/1;1;Koparka, żółta;74000;74010;15;\r\n"
                                                              "ST/2;2;Dźwig;0;0;16;\r\n")));

    importEntry->call({u("QBTW"), file}); // three fields: the rest of each line is left out
    ASSERT_EQ(target.records.size(), 2);
    EXPECT_EQ(target.records[0], (QVariantList{u("ST/1"), u("1"), u("Koparka, żółta")}));
    EXPECT_EQ(target.records[1], (QVariantList{u("ST/2"), u("2"), u("Dźwig")}));

    testsupport::dialogs().expectMessage(u("Nie ma kolejki \"QXX\""));
    exportEntry->call({u("QXX"), file});
    // Arguments reach an exported entry as texts, so the field number is passed as "2" and
    // converted on the way.
    EXPECT_EQ(exports().find(u("SPLITSTRING"))->call({u("a;b;c;"), u("2"), u(";")}), u("b"));

    source.free();
    target.free();
}
