/*
 * Checks how records of the text exchange travel between a RecordQueue and a line file of fields
 * closed by ";". Tests put a file into a scratch folder, through EXPORTQUEUETOFILE or as raw
 * bytes, let readRecords fill a queue from it, then compare the queue and the collected LineErrors
 * with what the layout allows. The accessors QPK(), QPD() and the others hand out the same queue
 * on each call, so records stay in it between calls and a test that appends by hand clears it
 * first. Refused lines are told by number and message, and the lines around them still have to
 * arrive.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/QueueFiles.h"
#include "lusor1/import/TextExchangeRecords.h"

#include "platform/text/Codepage.h"

#include <random>

using namespace lusor1::textexchange;
using platform::files::LineErrors;
using platform::text::Decimal;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

class TextExchangeRecordsTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {};

TEST_F(TextExchangeRecordsTest, TheTenLayoutsHaveTheirFieldsAndFiles)
{
    // The row ties a layout to its queue name, its fixed file name and its number of fields. The
    // chart's file name is empty, so whoever exports or reads a chart must name the file, as the
    // tests below do with plan.txt.
    struct Case {
        const RecordLayout &layout;
        const char *queue;
        const char *file;
        int fields;
    };
    const Case cases[] = {
        {chartLayout(), "QPK", "", 11},           {contractorLayout(), "QKH", "kontrah.txt", 13},
        {employeeLayout(), "QPRAC", "prac.txt", 16}, {assetLayout(), "QST", "majatek.txt", 6},
        {headerLayout(), "QND", "nag_dok.txt", 13},  {postingLayout(), "QPD", "poz_dok.txt", 11},
        {budgetLayout(), "QBT", "bt_klasyf.txt", 10}, {cardCodeLayout(), "QBTW", "bt_klasyf_wielowym.txt", 3},
        {vatLayout(), "QV", "vat.txt", 28},          {costCentreLayout(), "QMPK", "mpk.txt", 9},
    };
    // The count makes a layout added to allLayouts() fail here until the table above is looked at
    // again; without it the loop would pass over the new one in silence.
    ASSERT_EQ(allLayouts().size(), 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue);
        EXPECT_EQ(c.layout.queue, QLatin1String(c.queue));
        EXPECT_EQ(c.layout.fileName, QLatin1String(c.file));
        EXPECT_EQ(c.layout.fields.size(), c.fields);
    }
    // Indexes start at 0, so 27 is the last of the 28 VAT fields and 8 the last of the nine
    // cost-centre fields. A field inserted in the middle of either layout moves them and shows
    // here.
    EXPECT_EQ(vatLayout().indexOf(u("OPIS")), 27);
    EXPECT_EQ(QMPK().fieldName(8), u("QMPK:WSKAZNIKKOD5"));
}

TEST_F(TextExchangeRecordsTest, RecordsGoToTheLineFileAndBackUnchanged)
{
    RecordQueue &chart = QPK();
    chart.clearRecords();
    qsizetype r = chart.appendRecord();
    chart.set(r, u("RODZAJKONTA"), u("S"));
    chart.set(r, u("NRKONTA"), u("201"));
    // The text holds both characters that would break the format: a ";" would start a new field
    // and a line break a new record.
    chart.set(r, u("NAZWAKONTA"), u("Rozrachunki; z odbiorcami\r\nkrajowymi"));
    chart.set(r, u("TYPKONTA"), u("R"));
    chart.set(r, u("CZYROZRACH"), 1);
    r = chart.appendRecord();
    chart.set(r, u("RODZAJKONTA"), u("A"));
    chart.set(r, u("NRKONTA"), u("201-01-02"));
    chart.set(r, u("NAZWAKONTA"), u("Zakład Łąka"));
    chart.set(r, u("SYMBOLKARTOTEKI"), u("KH"));

    const QString file = path(u("plan.txt"));
    ASSERT_TRUE(lusor1::EXPORTQUEUETOFILE(chart, file));
    // Each field is closed by its own ";", the last one too, so eleven fields give eleven
    // separators. The ";" in the name has become "," and CR LF one blank; flags that were not set
    // are written as 0, texts that were not set stay empty.
    EXPECT_EQ(contents(file), platform::text::toWindows1250(u("S;201;Rozrachunki, z odbiorcami krajowymi;;R;1;0;0;0;0;0;\r\n"
                                                              "A;201-01-02;Zakład Łąka;KH;;0;0;0;0;0;0;\r\n")));

    LineErrors errors;
    // Reading replaces what the queue held: two records are expected afterwards, not the two
    // written plus the two read.
    ASSERT_TRUE(readRecords(chart, file, errors));
    EXPECT_TRUE(errors.isEmpty()) << errors.summary().toStdString();
    ASSERT_EQ(chart.recordCount(), 2);
    EXPECT_EQ(chart.text(0, u("NAZWAKONTA")), u("Rozrachunki, z odbiorcami krajowymi"));
    EXPECT_EQ(chart.number(0, u("CZYROZRACH")), 1);
    EXPECT_EQ(chart.text(1, u("NRKONTA")), u("201-01-02"));
    EXPECT_EQ(chart.text(1, u("NAZWAKONTA")), u("Zakład Łąka"));

    // Amounts keep their places, dates their text form, texts their width.
    RecordQueue &lines = QPD();
    lines.clearRecords();
    r = lines.appendRecord();
    lines.set(r, u("IDNAGDOK"), 7);
    // The units are hundredths here: -123456 with 2 places is -1234.56.
    lines.set(r, u("KWOTADT"), Decimal::fromUnits(-123456, 2));
    lines.set(r, u("OPIS"), QString(80, QLatin1Char('x')));
    const QString postings = path(u("poz_dok.txt"));
    ASSERT_TRUE(lusor1::EXPORTQUEUETOFILE(lines, postings));
    ASSERT_TRUE(readRecords(lines, postings, errors));
    ASSERT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.amount(0, u("KWOTADT")), Decimal::fromUnits(-123456, 2));
    // An amount that was not set comes back as a zero with its two places, not as an empty text.
    EXPECT_EQ(lines.text(0, u("KWOTACT")), u("0.00"));
    // Of the 80 characters set, the 50 that the field is wide are left, and the cut is not
    // reported as an error.
    EXPECT_EQ(lines.text(0, u("OPIS")).size(), 50);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TextExchangeRecordsTest, AFaultyLineIsReportedWithItsLineAndLeftOut)
{
    const QByteArray good = "S;201;Rozrachunki;;R;1;0;0;0;0;0;";
    struct Case {
        const char *name;
        QByteArray line;
        const char *message; // empty: the line is read
    };
    // The messages are fragments to be found in the reported text. Eleven good fields and two more
    // make the 13 of "ma 13 pól". The line of 3100 characters has no separator either, yet its
    // length is what gets reported. In the Mazovia case the literal is split before "d", because
    // that letter is a hexadecimal digit and would be taken into the escape \x86.
    const Case cases[] = {
        {"fewer fields", "A;201-01;Analityka;", ""},
        {"blank line", "   ", ""},
        {"no field separator at all", "CCCCCCCCCC", "nie zawiera rekordu"},
        {"more fields (another layout)", good + "1;2;", "ma 13 pól"},
        {"flag that is no number", "S;202;Nazwa;;R;tak;0;0;0;0;0;", "Pole 6 (CZYROZRACH)"},
        {"flag out of range", "S;202;Nazwa;;R;0;300;0;0;0;0;", "poza zakresem"},
        {"Mazovia letter", "S;202;Zak\x92\x86" "d;;R;0;0;0;0;0;0;", "Mazovia"},
        {"line over the limit", QByteArray(3100, 'x'), "więcej niż 3000"},
    };
    const QString file = path(u("plan.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(file, good + "\r\n" + c.line + "\r\n" + good + "\r\n");
        LineErrors errors;
        ASSERT_TRUE(readRecords(QPK(), file, errors));
        if (*c.message == 0) {
            EXPECT_TRUE(errors.isEmpty()) << errors.summary().toStdString();
            // A blank line is passed over without a record or an error, which leaves the two good
            // lines. The short line is a record of its own and makes three.
            EXPECT_EQ(QPK().recordCount(), QByteArray(c.line).trimmed().isEmpty() ? 2 : 3);
            continue;
        }
        ASSERT_EQ(errors.total(), 1);
        EXPECT_EQ(errors.list()[0].line, 2);
        // The error carries the bare file name, without the scratch folder in front of it.
        EXPECT_EQ(errors.list()[0].file, u("plan.txt"));
        EXPECT_TRUE(errors.list()[0].message.contains(u(c.message))) << errors.list()[0].message.toStdString();
        EXPECT_EQ(QPK().recordCount(), 2);
    }

    // A date of nag_dok.txt is DD-MM-YYYY, empty, or 0 for a due date without settlement.
    put(file, "1;5;FV 1;01-02-2013;;;0;Opis;;0;FZ;ZAK;01-02-2013;\r\n"
              "2;5;FV 2;2013-02-01;;;0;Opis;;0;FZ;ZAK;;\r\n");
    // The first line is taken, with 0 as its due date in field 7 and two empty dates before it.
    // The second writes the year first in field 4 and is refused for that alone.
    LineErrors errors;
    ASSERT_TRUE(readRecords(QND(), file, errors));
    EXPECT_EQ(QND().recordCount(), 1);
    ASSERT_EQ(errors.total(), 1);
    EXPECT_TRUE(errors.list()[0].message.contains(u("Pole 4 (DATADOK)")));
}

// A field that ties a record to its document, posting line or contractor is
// read as every reader reads a key: a whole number in digits, blanks around
// them only, or the line is refused with its number ("+2" is not document 2,
// "-7" no contractor); a contractor's code or a line's own id may be blank or
// 0 for none, a document's or a posting line's link may not.
TEST_F(TextExchangeRecordsTest, AKeyFieldIsReadWholeOrItsLineIsRefused)
{
    // The tail starts with the ";" that closes field 5 and adds 22 fields, so a line has 27 of the
    // 28 fields. The absent last one is no fault, since a line may have fewer fields than its
    // layout.
    const QString vatTail = QStringLiteral(";Hurtownia;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;");
    struct Case {
        RecordQueue &queue;
        QString line;
        const char *fault; // empty: the line is read
    };
    // Here the whole message is compared, not a fragment: the field's number counted from 1, its
    // name, and the text as it stood in the file. Blanks around "2" pass while the blank inside "3
    // 4" does not, and eleven digits are refused as too large although each is a digit.
    const Case cases[] = {
        {QV(), QStringLiteral("23%;2;S;0;1") + vatTail, ""},
        {QV(), QStringLiteral("23%; 2 ;S;0;") + vatTail, ""},
        {QV(), QStringLiteral("23%;+2;S;0;1") + vatTail, "Pole 2 (IDNAGDOK): \"+2\" zawiera znaki inne niż cyfry."},
        {QV(), QStringLiteral("23%;;S;0;1") + vatTail, "Pole 2 (IDNAGDOK): brak wartości."},
        {QV(), QStringLiteral("23%;0;S;0;1") + vatTail, "Pole 2 (IDNAGDOK): \"0\" nie jest liczbą większą od zera."},
        {QV(), QStringLiteral("23%;2;S;0;+7") + vatTail, "Pole 5 (KODKONTRAH): \"+7\" zawiera znaki inne niż cyfry."},
        {QV(), QStringLiteral("23%;2;S;0;-7") + vatTail, "Pole 5 (KODKONTRAH): \"-7\" zawiera znaki inne niż cyfry."},
        {QND(), QStringLiteral("2;-7;FV 2;01-02-2013;;;0;Opis;;0;FS;SPR;01-02-2013;"),
         "Pole 2 (KODKONTRAH): \"-7\" zawiera znaki inne niż cyfry."},
        {QND(), QStringLiteral("2x;7;FV 2;01-02-2013;;;0;Opis;;0;FS;SPR;01-02-2013;"), "Pole 1 (IDNAGDOK): \"2x\" zawiera znaki inne niż cyfry."},
        {QPD(), QStringLiteral("2;201;;100.00;;0;0;;;Opis;+3;"), "Pole 11 (IDPOZ): \"+3\" zawiera znaki inne niż cyfry."},
        {QPD(), QStringLiteral("2;201;;100.00;;0;0;;;Opis;;"), ""},
        {QBT(), QStringLiteral("-3;600-1;100.00;W;1;0;0;0;0;0;"), "Pole 1 (IDPOZDOK): \"-3\" zawiera znaki inne niż cyfry."},
        {QBTW(), QStringLiteral("3 4;KOD;SYM;"), "Pole 1 (IDPOZDOK): \"3 4\" zawiera znaki inne niż cyfry."},
        {QMPK(), QStringLiteral("99999999999;WN;100.00;MPK;;;;;;"), "Pole 1 (IDPOZDOK): liczba \"99999999999\" jest za duża."},
    };
    const QString file = path(u("klucze.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        put(file, platform::text::toWindows1250(c.line + QStringLiteral("\r\n")));
        LineErrors errors;
        ASSERT_TRUE(readRecords(c.queue, file, errors));
        if (*c.fault == 0) {
            EXPECT_TRUE(errors.isEmpty()) << errors.summary().toStdString();
            EXPECT_EQ(c.queue.recordCount(), 1);
            continue;
        }
        // The file has one line, so a refusal has to leave the queue empty; this also shows that
        // records of the case before are gone.
        EXPECT_EQ(c.queue.recordCount(), 0);
        ASSERT_EQ(errors.total(), 1);
        EXPECT_EQ(errors.list()[0].line, 1);
        EXPECT_EQ(errors.list()[0].message, u(c.fault));
    }
    // Read, the keys are their digits.
    put(file, platform::text::toWindows1250(QStringLiteral("23%; 2 ;S;0; 7 ") + vatTail + QStringLiteral("\r\n")));
    LineErrors errors;
    ASSERT_TRUE(readRecords(QV(), file, errors));
    ASSERT_EQ(QV().recordCount(), 1);
    EXPECT_EQ(QV().key(0, u("IDNAGDOK")), 2);
    EXPECT_EQ(QV().key(0, u("KODKONTRAH")), 7);
}

TEST_F(TextExchangeRecordsTest, AMissingFileOrUnwritableFolderChangesNothing)
{
    RecordQueue &assets = QST();
    assets.clearRecords();
    assets.set(assets.appendRecord(), u("NAZWA"), u("Samochód"));
    LineErrors errors;
    EXPECT_FALSE(readRecords(assets, path(u("nie_ma.txt")), errors));
    // The record appended above is gone: readRecords empties the queue even when it cannot open
    // the file, so a caller does not go on with old records.
    EXPECT_EQ(assets.recordCount(), 0);
    ASSERT_EQ(errors.total(), 1);
    EXPECT_EQ(errors.list()[0].line, 0);

    assets.set(assets.appendRecord(), u("NAZWA"), u("Samochód"));
    // The export itself tells the user about the failure and returns false, so a caller needs no
    // second message.
    testsupport::dialogs().expectMessage(u("Nie można zapisać pliku"));
    EXPECT_FALSE(lusor1::EXPORTQUEUETOFILE(assets, path(u("nie_ma_katalogu/majatek.txt"))));
    EXPECT_FALSE(QFile::exists(path(u("nie_ma_katalogu/majatek.txt"))));
}

// Damaged files of every layout from a fixed seed: no crash, and every record
// taken fits its layout while every refused line is named with its number.
TEST_F(TextExchangeRecordsTest, DamagedFilesOfEveryLayoutNeverGiveABadRecord)
{
    // The standard fixes the number sequence of mt19937 for a given seed, so a failing file comes
    // out the same in the next run.
    std::mt19937 random(20131);
    const QString file = path(u("fuzz.txt"));
    constexpr int kCases = 30;
    for (const RecordLayout *layout : allLayouts()) {
        RecordQueue queue(*layout);
        for (int n = 0; n < kCases; ++n) {
            QByteArray bytes;
            const int lines = int(random() % 20);
            for (int l = 0; l < lines; ++l) {
                // The remainder reaches the field count plus 2, so some lines are longer than the
                // layout allows: up to 13 fields for the chart's 11.
                const int parts = int(random() % (layout->fields.size() + 3));
                for (int p = 0; p < parts; ++p) {
                    const int kind = int(random() % 6);
                    // Kinds 0 to 2 give a whole number from -50 to 349, an amount and a date,
                    // which some fields accept; the other half of the draws are up to 11 arbitrary
                    // bytes.
                    if (kind == 0)
                        bytes += QByteArray::number(int(random() % 400) - 50);
                    else if (kind == 1)
                        bytes += "12.34";
                    else if (kind == 2)
                        bytes += "01-02-2013";
                    else
                        for (int c = int(random() % 12); c > 0; --c) {
                            const char b = char(random() % 256);
                            bytes += b == '\r' || b == '\n' ? 'x' : b; // line breaks are the lines' own
                        }
                    bytes += ';';
                }
                bytes += random() % 3 ? "\r\n" : "\n";
            }
            put(file, bytes);
            LineErrors errors;
            ASSERT_TRUE(readRecords(queue, file, errors));
            for (qsizetype r = 0; r < queue.recordCount(); ++r)
                for (int f = 0; f < queue.fieldCount(); ++f)
                    ASSERT_TRUE(fieldFault(layout->fields[f], queue.fieldText(r, f)).isEmpty())
                        << layout->queue.toStdString() << " " << queue.fieldText(r, f).toStdString();
            // The limit is one above the lines written, which leaves room for the empty rest after
            // the last line break being counted as a line.
            for (const auto &error : errors.list())
                ASSERT_TRUE(error.line >= 1 && error.line <= lines + 1) << error.message.toStdString();
            // This is a limit and not an equality, because a blank line gives neither a record nor
            // an error.
            EXPECT_LE(queue.recordCount() + errors.total(), lines + 1);
        }
    }
}
