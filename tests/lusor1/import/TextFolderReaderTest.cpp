/*
 * Drives the import of a folder of semicolon-separated text files from end to end. Except for the
 * last one, which fills the work tables by hand, each test writes files into a folder, reads it
 * and checks the result, the message boxes or the tables. Rows go through the user's work tables
 * (QJ_TXT_...) before they become a batch, a TRANSAKCJA row with its QJ_ rows, so a check on one
 * stage says nothing about the other. The boxes a read will show are scripted before that read.
 * Tests that loop share one folder, database and dialog script between runs, and so clear or
 * overwrite what the previous run left.
 */
#include "ReaderFixtures.h"
#include "ReaderTestSupport.h"

#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportWizard.h"
#include "lusor1/import/TextFolderReader.h"
#include "platform/files/LineReader.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <string>
#include <vector>

using lusor1::TextFolderKind;
using lusor1::TextFolderReader;
using lusor1::TextFolderResult;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

// Fixture for the reader tests. It builds the folder's contents and keeps the line errors of the
// latest read, while the database, the folder and the file helpers come from ReaderTest.
class TextFolderReaderTest : public ReaderTest {
protected:
    // Each call uses a new reader, so a second read in the same test starts with no errors of the
    // first. The errors are copied into m_errors because the reader is gone when this returns;
    // they describe the last read only.
    TextFolderResult read(TextFolderKind kind = TextFolderKind::Full)
    {
        TextFolderReader reader(db());
        const TextFolderResult result = reader.ReadTextFolder(dir.path(), kind);
        m_errors = reader.errors();
        return result;
    }
    // The smallest full set: one document with its line, and the rest empty.
    void minimalSet()
    {
        // Document 1, the id the posting line below repeats in its first field. That is how the
        // reader ties lines of other files to a header, so a test that replaces nag_dok.txt has to
        // keep the ids in step with the files it leaves alone.
        writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013")});
        // One line carries an account and 100.00 on both sides, so the document balances without a
        // second line.
        writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;")});
        // These are written empty rather than left out: a full set lacking one of them is refused
        // before anything is staged, as the test of incomplete folders shows for prac.txt.
        for (const char *name : {"vat.txt", "kontrah.txt", "prac.txt"})
            writeLines(QString::fromLatin1(name), {});
    }
    // Counts the rows of the current user only. It suits the work tables, which hold
    // ID_UZYTKOWNIKA; compare it with a plain count to see whether another user's rows are still
    // there.
    qint64 userRows(const QString &table) { return count(table, QStringLiteral("ID_UZYTKOWNIKA = ?"), {vessa::DANE_ID_UZYTKOWNIKA_NR}); }
    // A folder of 20 documents whose vat.txt lines first to last (from 1) give
    // a year that is no number ("Pole 13: "20x3" nie jest liczbą.").
    void faultyVatLines(int first, int last)
    {
        fixtures::writeTextFolder(dir.path(), {20, 5, 3});
        QFile vat(path(QStringLiteral("vat.txt")));
        ASSERT_TRUE(vat.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = vat.readAll().split('\n');
        vat.close();
        // Guards the indexing below. The ASSERT_ macros return from the function they stand in, so
        // this helper has to be void, and a failure here ends the helper but not the test that
        // called it.
        ASSERT_GE(lines.size(), last);
        // Both bounds are inclusive and count from 1, so they become indexes first - 1 to last -
        // 1: (7, 7) touches index 6 alone, (1, 12) touches indexes 0 to 11. The semicolons in the
        // pattern keep a 2013 inside a longer field, such as the number FV/7/2013, from being
        // changed.
        for (int i = first - 1; i < last; ++i)
            lines[i] = lines[i].replace(";2013;", ";20x3;");
        // Split and joined on the same byte without text translation, so the line count and the
        // numbering used in the error messages stay as they were written.
        put(path(QStringLiteral("vat.txt")), lines.join('\n'));
    }

    // Errors of the latest read(), not a running total.
    platform::files::LineErrors m_errors;
};

TEST_F(TextFolderReaderTest, AFolderOfTwoHundredDocumentsBecomesOneBatch)
{
    // The expected counts come from what the writer returns, so the checks below follow the
    // fixture if its size changes.
    const auto fixture = fixtures::writeTextFolder(dir.path());
    const TextFolderResult result = read();
    ASSERT_NE(result.batch, 0);
    EXPECT_FALSE(result.interrupted || result.failed || result.refused);

    // The whole folder makes a single batch row, whatever the number of documents. Its KONTEKST is
    // 30 for the full set; the opening balance below gets 31.
    const auto batch = db().select(QStringLiteral("SELECT NAZWA, KONTEKST, ID_FIRMY FROM TRANSAKCJA"));
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch.value(0, 0).toString(), QStringLiteral("Plik tekstowy"));
    EXPECT_EQ(batch.value(0, 1).toInt(), 30);
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), fixture.documents);
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), fixture.postingLines);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), fixture.vatRows);
    EXPECT_EQ(count(QStringLiteral("QJ_KONTRAHENT")), fixture.contractors);
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK")), fixture.employees);
    // One settlement a document reached the work table. A full set with ver.txt needs rozrach.txt
    // too, so these rows depend on that file being present.
    EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_ROZRACH")), fixture.documents); // ver.txt holds a version
    // Each settlement on the gross line it names.
    EXPECT_EQ(count(QStringLiteral("QJ_ROZRACHUNEK R JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = R.ID_POZ_DOK"),
                    QStringLiteral("P.ID_ROZRACHUNKU_NOX IS NOT NULL AND R.KWOTA = P.KWOTA_WN + P.KWOTA_MA")),
              fixture.documents);
    EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_VER")), 1);

    // Every document balances, also where an amount was written with a blank between thousands.
    EXPECT_EQ(count(QStringLiteral("(SELECT ID_NAG_DOK, SUM(KWOTA_WN) - SUM(KWOTA_MA) AS R FROM QJ_POZ_DOK GROUP BY ID_NAG_DOK) X"),
                    QStringLiteral("X.R <> 0")),
              0);
    const auto tenth = db().select(QStringLiteral("SELECT OPIS, ID_PACZKA, KOD_TYPU_DOK, DATA_DOK_ORG FROM QJ_NAG_DOK WHERE "
                                                  "NR_DOK_ORG = 'FV/10/2013'"));
    ASSERT_EQ(tenth.size(), 1);
    EXPECT_EQ(tenth.value(0, 0).toString(), QStringLiteral("Usługa `serwis` nr 10"));
    // The file names the journal by its symbol, SPR, while the header row holds the id found for
    // it.
    EXPECT_EQ(tenth.value(0, 1).toLongLong(), journalId(QStringLiteral("SPR")));
    EXPECT_EQ(tenth.value(0, 2).toString(), QStringLiteral("FS"));
    EXPECT_EQ(tenth.value(0, 3).toInt(), Date::fromYmd(2013, 11, 11));

    // The digits alone are kept as the tax number and PL as the country, for every contractor of
    // the fixture.
    EXPECT_EQ(count(QStringLiteral("QJ_KONTRAHENT"), QStringLiteral("SYM_KRAJU = 'PL' AND NIPL = '1234563218'")), fixture.contractors);
    // Sales at "22" (found as "22%") and purchases at "7%" in the older layout, all of 2013 and
    // without a group in the file, take the groups of their registers after April 2004.
    EXPECT_EQ(count(QStringLiteral("QJ_VAT"), QStringLiteral("TYP_REJESTRU = 'S' AND ID_STAWKI = 1 AND ID_GRUPY = 101")),
              fixture.documents - fixture.documents / 3);
    // The division is an integer one, so a third rounded down are purchases and the rest are
    // sales: 20 documents would give 6 and 14. Both expectations must use the same rounding, or
    // they would no longer add up to one register row for each document.
    EXPECT_EQ(count(QStringLiteral("QJ_VAT"), QStringLiteral("TYP_REJESTRU = 'Z' AND ID_STAWKI = 2 AND ID_GRUPY = 130")),
              fixture.documents / 3);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT V JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK"),
                    QStringLiteral("N.NR_DOK_ORG = 'FV/5/2013' AND V.DATA_OKRESU = ?"), {Date::fromYmd(2013, 6, 2)}),
              1);
    // Blanks between thousands and the older register layout are accepted input, not faults that
    // were passed over.
    EXPECT_TRUE(m_errors.isEmpty());
}

// Every work table of the user is emptied, also of files absent this time; other users' rows stay.
TEST_F(TextFolderReaderTest, EarlierWorkRowsNeverComeBack)
{
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    // One old row is planted for the current user and one for the next id, so that clearing the
    // whole table and clearing nothing would both fail the checks below.
    for (const int owner : {user, user + 1})
        db().exec(QStringLiteral("INSERT INTO QJ_TXT_MAJATEK (ID_UZYTKOWNIKA, NR_LINII, NRINWENT, NAZWA) VALUES (?, 1, 'ST/1', 'Stary')"),
                  {owner});
    minimalSet();
    ASSERT_NE(read().batch, 0);
    // Of the two planted rows the user's own is gone although the folder has no file for this
    // table, and the one row left is the other user's. The zero in QJ_MAJATEK shows that the old
    // row was not staged on the way either.
    EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_MAJATEK")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_TXT_MAJATEK")), 1);
    EXPECT_EQ(count(QStringLiteral("QJ_MAJATEK")), 0);
}

// Checks how a register line's text becomes a rate id, a group and a flag in the work table. Each
// case is one line of vat.txt, so case i stands on line i + 1, and that number is the key by which
// results are matched.
TEST_F(TextFolderReaderTest, VatLinesFindTheirRateAndGroup)
{
    // rate text; type; group; fixed asset; export; art. 21d → rate id, group, art. 21d (no row: skipped)
    const struct {
        const char *rate, *type, *group, *fixedAsset, *exportSale, *art21d;
        // A negative rateId marks a line that must leave no work row, here only the one of type X.
        // Zero is a real result: the rate 99% is unknown and still stored with rate 0 and group 0,
        // and 23% finds rate 11 but no group. A group of 0 in the file is computed just as a blank
        // is, giving 13 for 7% purchases, while 9 is kept.
        int rateId, groupId, art21dFlag;
    } cases[] = {
        {"22%", "S", "", "0", "0", "0", 1, 8, 0},  {"22", "s", "", "0", "0", "0", 1, 8, 0},
        {"0", "S", "", "0", "1", "1", 3, 2, 1},    {"0%", "S", "", "0", "0", "1", 3, 4, 0},
        {"zw", "S", "", "0", "0", "0", 4, 1, 0},   {"NP", "S", "", "0", "0", "0", 10, 15, 0},
        {"NP", "Z", "", "1", "0", "0", 10, 16, 0}, {"7%", "Z", "", "1", "0", "0", 2, 11, 0},
        {"7%", "Z", "0", "0", "0", "0", 2, 13, 0}, {"23%", "S", "", "0", "0", "0", 11, 0, 0},
        {"99%", "Z", "", "0", "0", "0", 0, 0, 0},  {"22%", "S", "9", "0", "0", "1", 1, 9, 1},
        {"22%", "U", "", "0", "0", "0", 1, 0, 0},  {"22%", "X", "", "0", "0", "0", -1, -1, -1},
    };
    QStringList lines;
    // The several-argument arg() fills its places in one pass, so a percent sign brought in by a
    // rate such as 22% cannot be taken for a placeholder of the next value.
    for (const auto &c : cases)
        lines << QStringLiteral("%1;1;%2;%3;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2013;%4;%5;%6;;;;;;;;;;;;")
                     .arg(QLatin1String(c.rate), QLatin1String(c.type), QLatin1String(c.group), QLatin1String(c.fixedAsset),
                          QLatin1String(c.exportSale), QLatin1String(c.art21d));
    minimalSet();
    // Has to follow minimalSet(), which leaves vat.txt empty.
    writeLines(QStringLiteral("vat.txt"), lines);
    dialogs().expectMessage(QStringLiteral("Pominięto 1 wiersz pliku vat.txt bez typu rejestru S, Z, U, N lub D."));
    ASSERT_NE(read().batch, 0);
    // These are work rows, not staged ones. A 22% sale of March 2013 has group 8 here, while
    // QJ_VAT gives the same kind of row group 101: the change to the register's group by period is
    // seen only in the staged table, as the next test shows.
    const auto rows = db().select(QStringLiteral("SELECT NR_LINII, ID_STAWKI, ID_GRUPY, CZY_SPRZEDAZ_ART21D, DATA_OKRESU FROM "
                                                 "QJ_TXT_VAT ORDER BY NR_LINII"));
    // Walks the results beside the cases and moves on only for a line that should have been kept.
    // NR_LINII is the line number in the file, so a skipped line leaves a gap instead of shifting
    // the numbers after it.
    int row = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i + 1);
        if (cases[i].rateId < 0) {
            // The skipped line is proved absent by the next row being of another line, or by there
            // being no next row, as here where X comes last.
            EXPECT_TRUE(row >= rows.size() || rows.value(row, 0).toInt() != i + 1);
            continue;
        }
        // Without this stop a row too few would make the reads below go past the end of the
        // result.
        ASSERT_LT(row, rows.size());
        EXPECT_EQ(rows.value(row, 0).toInt(), i + 1);
        EXPECT_EQ(rows.value(row, 1).toInt(), cases[i].rateId);
        EXPECT_EQ(rows.value(row, 2).toInt(), cases[i].groupId);
        EXPECT_EQ(rows.value(row, 3).toInt(), cases[i].art21dFlag);
        // Month 3 and year 2013 of the line are stored as one date, the second day of that month.
        // The same form explains 2 June for FV/5/2013 in the first test.
        EXPECT_EQ(rows.value(row, 4).toInt(), Date::fromYmd(2013, 3, 2));
        ++row;
    }
    // Catches rows beyond the expected ones, which the loop alone would not notice.
    EXPECT_EQ(row, rows.size());
}

// A group the file leaves blank is computed for its row's period: the
// computation's group before May 2004, the group of the register and rate
// after it; a group the file gives stays as it is.
TEST_F(TextFolderReaderTest, AComputedGroupFollowsThePeriodOfItsRow)
{
    minimalSet();
    // The first two lines differ in the year alone, 2003 against 2013, and get 8 and 101. The
    // third repeats the second but names group 8, so it keeps 8 where a computed one would be 101.
    // The fourth leaves month and year blank.
    writeLines(QStringLiteral("vat.txt"), {QStringLiteral("22%;1;S;;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2003;0;0;0;;;;;;;;;;;;"),
                                           QStringLiteral("22%;1;S;;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2013;0;0;0;;;;;;;;;;;;"),
                                           QStringLiteral("22%;1;S;8;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2013;0;0;0;;;;;;;;;;;;"),
                                           QStringLiteral("7%;1;Z;;1;Nazwa;Adres;NIP;100.00;107.00;7.00;;;0;0;0;;;;;;;;;;;;")});
    ASSERT_NE(read().batch, 0);
    QList<int> groups;
    // Ordered by the id given on staging, so the list below relies on rows being staged in file
    // order.
    for (const auto &row : db().select(QStringLiteral("SELECT ID_GRUPY FROM QJ_VAT ORDER BY ID_VAT")).rows)
        groups << row[0].toInt();
    // The last row has no period of its own: its document's posting day (March 2013) places it.
    EXPECT_EQ(groups, (QList<int>{8, 101, 8, 130}));
}

// Lines that cannot be staged for what they name are counted at the end, and
// each is named in the import log by its file and line; a document that
// loses a line is refused whole, named and counted; the rest is staged.
TEST_F(TextFolderReaderTest, RowsLeftOutAreCountedAndNamedInTheImportLog)
{
    minimalSet();
    writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013"),
                                               QStringLiteral("2;1;FV/2;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013")});
    writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;"),
                                               QStringLiteral("2;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;")});
    // The line of type X belongs to document 2 and the good one to document 1. Losing a register
    // line therefore costs document 2 its header and its posting line too, although both are
    // correct.
    writeLines(QStringLiteral("vat.txt"), {QStringLiteral("22%;2;X;;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2013;0;0;0;;;;;;;;;;;;"),
                                           QStringLiteral("22%;1;S;;1;Nazwa;Adres;NIP;100.00;122.00;22.00;3;2013;0;0;0;;;;;;;;;;;;")});
    // Names employee 55 while prac.txt is empty. No document hangs on this line, so it is left out
    // and counted without any document being refused.
    writeLines(QStringLiteral("prac_adresy.txt"), {QStringLiteral("01-01-2013;;;;Warszawa;00-001;;Polna;1;;;;;;1;PL;M;55")});
    // An entry left from an earlier import of the same firm. The exact comparison of the log at
    // the end fails if it is still there, so the log must hold the latest import only.
    db().exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES ('X', 'dawny wpis', ?)"),
              {vessa::DANE_ID_FIRMY});
    // All the counts come in one box at the end, with no question for these lines: unlike an
    // unreadable field, an unknown register type or employee does not stop the read.
    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument, 0 kontrahentów i 0 pracowników.|"
                                           "Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.|"
                                           "Pominięto 1 wiersz pliku vat.txt bez typu rejestru S, Z, U, N lub D.|"
                                           "Pominięto 1 wiersz plików tekstowych bez dokumentu lub pracownika, którego dotyczą.|"
                                           "Szczegóły w oknie „Informacje z procesu importu”."));
    const TextFolderResult result = read();
    ASSERT_NE(result.batch, 0);
    // The three counts overlap on purpose of meaning: the X line is counted as skipped and its
    // document as refused, while withoutHeader holds only the employee's address line.
    EXPECT_EQ(result.skippedVatLines, 1);
    EXPECT_EQ(result.withoutHeader, 1);
    EXPECT_EQ(result.refusedDocuments, 1);
    EXPECT_EQ(result.documents, 1);
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 1);
    // One posting line and one register row remain, both of document 1.
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), 1);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 1);
    QStringList log;
    for (const auto &row : db().select(QStringLiteral("SELECT NUMER_DOKUMENTU, KOMUNIKAT FROM QJ_LOG_IMPORTU WHERE ID_FIRMY = ? "
                                                      "ORDER BY ID_LOG_IMPORTU"),
                                       {vessa::DANE_ID_FIRMY})
                           .rows)
        log << row[0].toString() + QLatin1Char('|') + row[1].toString();
    // The part before the bar is the document number, blank for the entries about lines and FV/2
    // for the refusal. Line entries come first and the refusal after them, because a document is
    // refused for lines already known to be left out.
    EXPECT_EQ(log.join(QLatin1Char('\n')).toStdString(),
              "|vat.txt, linia 1: pominięto zapis rejestru VAT dokumentu o identyfikatorze 2 – typ rejestru „X” nie jest żadnym z "
              "S, Z, U, N, D.\n"
              "|prac_adresy.txt, linia 1: pominięto wiersz – pracownika o kodzie 55 nie ma w pliku prac.txt.\n"
              "FV/2|Odrzucono dokument o identyfikatorze 2: pominięto jego wiersz w pliku vat.txt, linia 1.");
}

// The layouts are told apart by the number of fields. The first line has 23 fields and its
// contractor in the fourth; the second has 28, with the group fourth and the contractor fifth, and
// all later fields one place further on.
TEST_F(TextFolderReaderTest, OldVatLayoutLeavesTheNewFieldsEmpty)
{
    minimalSet();
    writeLines(QStringLiteral("vat.txt"),
               {QStringLiteral("22%;1;S;7;Kontrahent;Adres;NIP;100.00;122.00;22.00;;;0;0;0;A;B;C;D;1.00;2.00;3.00;EUR"),
                QStringLiteral("22%;1;S;;;Bez kodu;Adres;NIP;100.00;122.00;22.00;;;0;0;0;;;;;0;0;0;;5.00;1;1;Marża")});
    ASSERT_NE(read().batch, 0);
    const auto rows = db().select(QStringLiteral("SELECT KOD_KONTRAHENTA, NAZWA, WYROZNIK4, SYM_WAL, KW_NABYCIA, MARZA, OPIS, "
                                                 "DATA_OKRESU, KW_PODATKU_W FROM QJ_TXT_VAT ORDER BY NR_LINII"));
    ASSERT_EQ(rows.size(), 2);
    // Read by the newer layout, this 7 would be taken for a group and the name for a contractor
    // code.
    EXPECT_EQ(rows.value(0, 0).toInt(), 7);
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("Kontrahent"));
    EXPECT_EQ(rows.value(0, 2).toString(), QStringLiteral("D"));
    EXPECT_EQ(rows.value(0, 3).toString(), QStringLiteral("EUR"));
    // Fields that only the longer layout has come out as zero or empty, not as values shifted in
    // from their neighbours.
    EXPECT_TRUE(Decimal::fromVariant(rows.value(0, 4)).isZero());
    EXPECT_EQ(rows.value(0, 5).toInt(), 0);
    EXPECT_EQ(rows.value(0, 6).toString(), QString());
    EXPECT_EQ(rows.value(0, 7).toInt(), -1); // no period given
    EXPECT_EQ(Decimal::fromVariant(rows.value(0, 8)).toString(2), QStringLiteral("3.00"));
    // An empty contractor code in a 28-field line keeps the new layout.
    EXPECT_EQ(rows.value(1, 1).toString(), QStringLiteral("Bez kodu"));
    EXPECT_EQ(Decimal::fromVariant(rows.value(1, 4)).toString(2), QStringLiteral("5.00"));
    EXPECT_EQ(rows.value(1, 6).toString(), QStringLiteral("Marża"));
}

TEST_F(TextFolderReaderTest, EmployeeSexAndContractorCountry)
{
    minimalSet();
    // Text in the file, first name, expected result. A readable sex wins over the name: 0 with Jan
    // gives Kobieta and 1 with Anna gives Mężczyzna. When the text is blank or unknown, such as x,
    // the first name decides, in capitals as well.
    const char *sexes[][3] = {{"Kobieta", "Jan", "Kobieta"}, {"Mężczyzna", "Anna", "Mężczyzna"}, {"0", "Jan", "Kobieta"},
                              {"1", "Anna", "Mężczyzna"},    {"", "Joanna", "Kobieta"},         {"x", "BARBARA", "Kobieta"},
                              {"", "Piotr", "Mężczyzna"}};
    QStringList employees;
    for (int i = 0; i < int(std::size(sexes)); ++i)
        employees << QStringLiteral("%1;Nowak;;%2;;;;;;%3;;;;;;").arg(i + 1).arg(QString::fromUtf8(sexes[i][1]), QString::fromUtf8(sexes[i][0]));
    writeLines(QStringLiteral("prac.txt"), employees);
    // A blank country becomes PL and a blank tax number stays blank. From DE-123/45 the country
    // prefix and the punctuation are dropped, leaving 12345. The codes 5 and 6 fix the order in
    // which the rows are read back.
    writeLines(QStringLiteral("kontrah.txt"), {QStringLiteral(";Firma;;1;0;0;;1;5;;;;"), QStringLiteral("DE;Firma;;1;0;DE-123/45;;1;6;;;;")});
    ASSERT_NE(read().batch, 0);
    for (int i = 0; i < int(std::size(sexes)); ++i)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT PLEC FROM QJ_TXT_PRACOWNIK WHERE KOD_PRACOWNIKA = ?"), {i + 1}).toString(),
                  QString::fromUtf8(sexes[i][2]))
            << i;
    const auto contractors = db().select(QStringLiteral("SELECT SYM_KRAJU, NIPL FROM QJ_KONTRAHENT ORDER BY KOD_KONTRAHENTA"));
    ASSERT_EQ(contractors.size(), 2);
    EXPECT_EQ(contractors.value(0, 0).toString(), QStringLiteral("PL"));
    EXPECT_EQ(contractors.value(0, 1).toString(), QString());
    EXPECT_EQ(contractors.value(1, 0).toString(), QStringLiteral("DE"));
    EXPECT_EQ(contractors.value(1, 1).toString(), QStringLiteral("12345"));
}

// Runs the same faulty folder twice, first stopping at the bad line and then going on past it, to
// show what each answer leaves behind.
TEST_F(TextFolderReaderTest, StoppingAtAFaultyLineLeavesNoBatch)
{
    faultyVatLines(7, 7);

    // The second argument is the button pressed, counted from 1 in the order listed below: 2 is
    // Przerwij, while the later 1 is Kontynuuj.
    dialogs().expectMessage(QStringLiteral("Pole 13: \"20x3\" nie jest liczbą.|Plik \"vat.txt\" - błąd w linii nr: 7"), 2);
    const TextFolderResult stopped = read();
    EXPECT_TRUE(stopped.interrupted);
    EXPECT_EQ(stopped.batch, 0);
    const auto &shown = dialogs().shown().last().message;
    EXPECT_EQ(shown.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("&Kontynuuj"), QStringLiteral("&Przerwij")}));
    EXPECT_EQ(shown.defaultButton, 1);
    expectNothingStaged();
    // The contractors are gone from the work table too: stopping undoes the reading itself. A
    // refusal by the server is different and leaves the work rows in place.
    EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_KONTRAHENT")), 0);

    // Going on past it: the document of that line is refused whole, the rest staged.
    dialogs().expectMessage(QStringLiteral("Plik \"vat.txt\" - błąd w linii nr: 7"), 1);
    dialogs().expectMessage(QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.|Pominięto 1 wiersz z błędami."));
    const TextFolderResult continued = read();
    ASSERT_NE(continued.batch, 0);
    EXPECT_EQ(continued.refusedDocuments, 1);
    // Document 7 is lost with its header and register row, so 19 of 20 remain in both tables. The
    // five contractors are untouched, since a refused document does not take its contractor with
    // it.
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 19);
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_DOKUMENTU_NOX = 7")), 0);
    EXPECT_EQ(count(QStringLiteral("QJ_VAT")), 19);
    EXPECT_EQ(count(QStringLiteral("QJ_KONTRAHENT")), 5);
    // The error list keeps the file and line of what was passed over, so a caller can name it
    // after the read has succeeded.
    ASSERT_EQ(m_errors.total(), 1);
    EXPECT_EQ(m_errors.list().first().file, QStringLiteral("vat.txt"));
    EXPECT_EQ(m_errors.list().first().line, 7);
    EXPECT_EQ(count(QStringLiteral("QJ_LOG_IMPORTU"), QStringLiteral("KOMUNIKAT LIKE 'vat.txt, linia 7: %'")), 1);
}

// A file of many faulty lines asks about the first few only: the rest are
// gone past without a box, and every one of them is named with its line in
// the import log and counted at the end.
TEST_F(TextFolderReaderTest, AFileOfManyFaultyLinesAsksAboutTheFirstFewOnly)
{
    // Twelve faults are well past the number asked about and still leave documents without a
    // fault, so a batch can be made.
    faultyVatLines(1, 12);

    // Only three answers are scripted; a fourth question would have no answer waiting for it.
    for (int line = 1; line <= 3; ++line)
        dialogs().expectMessage(QStringLiteral("Plik \"vat.txt\" - błąd w linii nr: %1").arg(line), 1);
    dialogs().expectMessage(QStringLiteral("Pominięto 12 wierszy z błędami."));
    const TextFolderResult result = read();
    ASSERT_NE(result.batch, 0);
    // Three questions and the closing summary. The third question, at index 2, announces that
    // later lines will not be shown one by one, and the second must not say so yet.
    ASSERT_EQ(dialogs().shown().size(), 4);
    EXPECT_TRUE(dialogs().shown().at(2).message.text.endsWith(
        QStringLiteral("Kolejne błędne linie nie będą pokazywane pojedynczo: wymienia je okno „Informacje z procesu importu”.")));
    EXPECT_FALSE(dialogs().shown().at(1).message.text.contains(QStringLiteral("Kolejne")));
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    EXPECT_EQ(result.faultyLines, 12);
    for (int line = 1; line <= 12; ++line)
        EXPECT_EQ(count(QStringLiteral("QJ_LOG_IMPORTU"), QStringLiteral("KOMUNIKAT LIKE ?"), {QStringLiteral("vat.txt, linia %1: %").arg(line)}), 1)
            << line;
}

// A faulty posting line passed with "Kontynuuj" takes its document out of
// the batch, in the full set as in the opening balance; the other document
// is staged whole.
TEST_F(TextFolderReaderTest, APassedFaultyPostingLineRefusesItsDocument)
{
    // A faulty amount, and a line longer than the reader takes: its document
    // is told by the line's first fields all the same.
    const QString faultyLines[] = {QStringLiteral("2;;130;;12x0.00;0;0;;;Bank;3;"),
                                   QStringLiteral("2;;130;;1200.00;0;0;;;%1;3;").arg(QString(platform::files::LineReader::kDefaultLineLimit, QLatin1Char('x')))};
    // Two kinds of import and two kinds of fault make four runs over one database and folder.
    for (const TextFolderKind kind : {TextFolderKind::Full, TextFolderKind::OpeningBalance}) {
        for (const QString &faulty : faultyLines) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(int(kind)).arg(faulty.left(20)).toStdString());
            // The faulty line is the third and belongs to document 2, whose fourth line is sound.
            // Document 1 has two good lines, 500.00 on each side.
            const QStringList lines{QStringLiteral("1;;010;;500.00;0;0;;;Środki trwałe;1;"), QStringLiteral("1;080;;500.00;;0;0;;;Fundusz;2;"),
                                    faulty, QStringLiteral("2;800;;1200.00;;0;0;;;Kapitał;4;")};
            // The counts below cover whole tables, so the batch of the run before has to go first;
            // they rely on its staged rows going with it.
            db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
            minimalSet();
            writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;BO/1;01-01-2013;;;;A;;0;FS;SPR;"), QStringLiteral("2;1;BO/2;01-01-2013;;;;B;;0;FS;SPR;")});
            writeLines(QStringLiteral("poz_dok.txt"), lines);
            // The opening balance is refused without rozrach.txt, so it is written even though
            // there is nothing to settle.
            writeLines(QStringLiteral("rozrach.txt"), {});
            dialogs().expectMessage(QStringLiteral("Plik \"poz_dok.txt\" - błąd w linii nr: 3"), 1);
            dialogs().expectMessage(QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt."));
            const TextFolderResult result = read(kind);
            ASSERT_NE(result.batch, 0);
            EXPECT_EQ(result.refusedDocuments, 1);
            EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 1);
            EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_DOKUMENTU_NOX = 1")), 1);
            // Only the two lines of document 1. The good line of document 2 is left out as well,
            // since staging it alone would leave that document out of balance by 1200.00.
            EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), 2);
            // The newest entry is the refusal of the document, because it is logged after the
            // faulty line itself.
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT KOMUNIKAT FROM QJ_LOG_IMPORTU ORDER BY ID_LOG_IMPORTU DESC LIMIT 1")).toString(),
                      QStringLiteral("Odrzucono dokument o identyfikatorze 2: pominięto jego wiersz w pliku poz_dok.txt, linia 3."));
            EXPECT_EQ(dialogs().pendingCount(), 0);
        }
    }
}

TEST_F(TextFolderReaderTest, AFolderWithoutTheSetStagesNothing)
{
    // Each row gives the files present and the one file the message names. With ver.txt in the
    // folder rozrach.txt becomes part of a full set, and it is named although poz_dok.txt is
    // absent as well. The opening balance does not ask for nag_dok.txt.
    const struct {
        TextFolderKind kind;
        QStringList files;
        const char *message;
    } cases[] = {
        {TextFolderKind::Full, {}, "Podany katalog plików nie zawiera pliku nag_dok.txt"},
        {TextFolderKind::Full, {"nag_dok.txt", "poz_dok.txt", "vat.txt", "kontrah.txt"}, "Podany katalog plików nie zawiera pliku prac.txt"},
        {TextFolderKind::Full, {"ver.txt", "nag_dok.txt"}, "Podany katalog plików nie zawiera pliku rozrach.txt"},
        {TextFolderKind::OpeningBalance, {"poz_dok.txt"}, "Podany katalog plików nie zawiera pliku rozrach.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The folder serves all the cases, so a file left from one would complete the set of the
        // next.
        for (const QString &file : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(file));
        for (const QString &file : c.files)
            writeLines(file, {QStringLiteral("1;")});
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_TRUE(read(c.kind).refused);
        expectNothingStaged();
        dialogs().reset();
    }
    // An empty path gets a text of its own. The check is static and returns the message instead of
    // showing it, so no box is scripted for it.
    EXPECT_EQ(TextFolderReader::checkFolder(QString(), TextFolderKind::Full), QStringLiteral("Proszę wybrać katalog plików tekstowych."));
}

TEST_F(TextFolderReaderTest, OpeningBalanceBuildsItsHeadersOnTheServer)
{
    // There is no nag_dok.txt here. Document ids 1 and 2 of the posting lines are all the server
    // has to build two headers from, and each pair of lines balances: 5000.00 and 1200.00.
    writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;;010;;5000.00;0;0;;;Środki trwałe;1;"),
                                               QStringLiteral("1;080;;5000.00;;0;0;;;Fundusz;2;"),
                                               QStringLiteral("2;;130;;1200.00;0;0;;;Bank;3;"),
                                               QStringLiteral("2;800;;1200.00;;0;0;;;Kapitał;4;")});
    writeLines(QStringLiteral("rozrach.txt"), {});
    const TextFolderResult result = read(TextFolderKind::OpeningBalance);
    ASSERT_NE(result.batch, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT KONTEKST FROM TRANSAKCJA")).toInt(), 31);
    // Type and date cannot come from the files, so the headers get type BO and the first day of
    // the firm's year.
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("KOD_TYPU_DOK = 'BO' AND DATA_DOK_ORG = ?"), {vessa::DANE_POCZATEK_ROKU}), 2);
    // The currency fields are blank in all four lines, and each line gets PLN.
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("SYM_WALUTY_WN = 'PLN' OR SYM_WALUTY_MA = 'PLN'")), 4);

    // Without posting lines the header step fails: its message, no batch.
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    writeLines(QStringLiteral("poz_dok.txt"), {});
    dialogs().expectMessage(QStringLiteral("Brak pozycji bilansu otwarcia"));
    const TextFolderResult failed = read(TextFolderKind::OpeningBalance);
    // This outcome has its own flag, apart from a refused folder or an interrupted read: the files
    // were complete and readable, but the header step had nothing to work on.
    EXPECT_TRUE(failed.headerStepFailed);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
    expectNothingStaged();
}

TEST_F(TextFolderReaderTest, AServerRefusalKeepsTheWorkRowsAndMakesNoBatch)
{
    minimalSet();
    // Both lines are readable and differ in number and description, yet share id 1, so posting
    // lines of document 1 would fit either. Neither is picked.
    writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;;;;A;;0;FS;SPR;"), QStringLiteral("1;1;FV/2;05-03-2013;;;;B;;0;FS;SPR;")});
    dialogs().expectMessage(QStringLiteral("Dokument o identyfikatorze 1 występuje w pliku nag_dok.txt więcej niż raz (linie nr: 1 i 2)."));
    EXPECT_EQ(read().batch, 0);
    expectNothingStaged();
    // Both headers stay in the work table, unlike after a stopped read, which leaves none.
    EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_NAGDOK")), 2);
}

// Two March invoices to contractor 1, each with its three posting lines and
// its register row, read with the import window's defaults. A field that ties
// a line to a document, a contractor or an employee and is no whole number
// written in digits (blanks around them aside), or is blank, 0 or too large
// for a document's id, makes the line a faulty one: it is never filed under
// the record its digits would name. Where the line's own document cannot be
// told, or is none of nag_dok.txt's, the folder is refused whole, naming the
// file and line; otherwise the line goes as any faulty line does, and FV/1
// keeps exactly its own register row.
TEST_F(TextFolderReaderTest, ALineIsNeverFiledUnderARecordItsKeyDoesNotName)
{
    // Builds a register line in the newer layout, where the document is field 2 and the contractor
    // field 5, the numbers the messages quote. The values go to the places by number, not by their
    // order in the text: type fills the second place and contractor the third.
    const auto vat = [](const char *document, const char *contractor, const char *type = "S") {
        return QStringLiteral("23%;%1;%2;;%3;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;;0;0;0;")
            .arg(QLatin1String(document), QLatin1String(type), QLatin1String(contractor));
    };
    // Ends the message whenever the owner of a line cannot be told. Going on would leave a
    // document short of a line without anyone knowing which, so no button to continue is offered.
    const QString unknown = QStringLiteral("Nie można ustalić, do którego dokumentu należy ta linia: nie zaimportowano żadnego dokumentu z katalogu.");
    const QString firstAlone = QStringLiteral("Zaimportowano 1 dokument, 1 kontrahenta i 0 pracowników.|");
    // Each entry is a document number and its count of register rows, so a row filed under the
    // wrong document would show as FV/1 2.
    const QStringList both{QStringLiteral("FV/1 1"), QStringLiteral("FV/2 1")}, first{QStringLiteral("FV/1 1")};
    struct Case {
        std::string name;
        const char *file;
        int line; // replaced, or added after the last
        QString text;
        QStringList messages; // a faulty line's box is answered "Kontynuuj"
        QStringList staged;   // document number and its register rows; empty: nothing staged
    };
    // An unreadable document id outweighs a wrong register type, which alone would only skip the
    // line. The overlong posting line has its blanks before the first separator, so its document
    // cannot be found, unlike the long line in the earlier test. The old-layout line is reported
    // as field 5 although its contractor stands fourth: messages count by the newer layout. A bad
    // header of document 2 drops 4 further lines, three postings and one register row. In the last
    // case the blanks around 2 are ignored and contractor 0 means none.
    std::vector<Case> cases = {
        {"a document of a letter and a digit", "vat.txt", 2, vat("1x", "1"),
         {QStringLiteral("Pole 2: \"1x\" zawiera znaki inne niż cyfry.|Plik \"vat.txt\" - błąd w linii nr: 2|") + unknown}, {}},
        {"a letter before the digit", "vat.txt", 2, vat("x2", "1"), {QStringLiteral("Pole 2: \"x2\"")}, {}},
        {"a letter O for a zero", "vat.txt", 2, vat("O2", "1"), {QStringLiteral("Pole 2: \"O2\"")}, {}},
        {"a letter between digits", "vat.txt", 2, vat("1x2", "1"), {QStringLiteral("Pole 2: \"1x2\"")}, {}},
        {"a register row of no register type", "vat.txt", 2, vat("1x", "1", "X"), {QStringLiteral("Pole 2: \"1x\"")}, {}},
        {"a posting line", "poz_dok.txt", 6, QStringLiteral("2x;221-1;;230.00;;0;0;PLN;;VAT należny;;"),
         {QStringLiteral("Pole 1: \"2x\" zawiera znaki inne niż cyfry.|Plik \"poz_dok.txt\" - błąd w linii nr: 6|") + unknown}, {}},
        {"a posting line too long to find its document", "poz_dok.txt", 6,
         QStringLiteral("2") + QString(platform::files::LineReader::kDefaultLineLimit, QLatin1Char(' ')) + QStringLiteral(";221-1;;230.00;;0;0;;;;;"),
         {QStringLiteral("linia jest za długa.|Plik \"poz_dok.txt\" - błąd w linii nr: 6|") + unknown}, {}},
        {"a contractor of the old register layout", "vat.txt", 2,
         QStringLiteral("23%;2;S;1x;Hurtownia Wisła;Warszawa;5260001246;1000.00;1230.00;230.00;3;2013;0;0;0;;;;;0;0;0;"),
         {QStringLiteral("Pole 5: \"1x\" zawiera znaki inne niż cyfry.|Plik \"vat.txt\" - błąd w linii nr: 2"),
          firstAlone + QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.|Pominięto 1 wiersz z błędami.")},
         first},
        {"a contractor of the new register layout", "vat.txt", 2, vat("2", "1x"),
         {QStringLiteral("Pole 5: \"1x\" zawiera znaki inne niż cyfry.|Plik \"vat.txt\" - błąd w linii nr: 2"),
          firstAlone + QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.|Pominięto 1 wiersz z błędami.")},
         first},
        {"a document's contractor", "nag_dok.txt", 2,
         QStringLiteral("2;1x;FV/2;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013"),
         {QStringLiteral("Pole 2: \"1x\" zawiera znaki inne niż cyfry.|Plik \"nag_dok.txt\" - błąd w linii nr: 2"),
          firstAlone + QStringLiteral("Pominięto 1 wiersz z błędami.|Pominięto 4 wiersze plików poz_dok.txt, vat.txt i rozrach.txt dokumentów z błędem "
                                      "w pliku nag_dok.txt.")},
         first},
        {"a second contractor's code", "kontrah.txt", 2, QStringLiteral("PL;Inna;Inna firma;1;0;;;1;1x;;;;"),
         {QStringLiteral("Pole 9: \"1x\" zawiera znaki inne niż cyfry.|Plik \"kontrah.txt\" - błąd w linii nr: 2"),
          QStringLiteral("Zaimportowano 2 dokumenty, 1 kontrahenta i 0 pracowników.|Pominięto 1 wiersz z błędami.")},
         both},
        {"a contractor signed", "vat.txt", 2, vat("2", "+1"),
         {QStringLiteral("Pole 5: \"+1\" zawiera znaki inne niż cyfry.|Plik \"vat.txt\" - błąd w linii nr: 2"),
          firstAlone + QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.|Pominięto 1 wiersz z błędami.")},
         first},
        {"a document's contractor with a blank between digits", "nag_dok.txt", 2,
         QStringLiteral("2;1 2;FV/2;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013"),
         {QStringLiteral("Pole 2: \"1 2\" zawiera znaki inne niż cyfry.|Plik \"nag_dok.txt\" - błąd w linii nr: 2"),
          firstAlone + QStringLiteral("Pominięto 1 wiersz z błędami.|Pominięto 4 wiersze plików poz_dok.txt, vat.txt i rozrach.txt dokumentów z błędem "
                                      "w pliku nag_dok.txt.")},
         first},
        {"an employee's code of 0", "prac.txt", 1, QStringLiteral("0;Nowak;;Jan;;;;;;1;;;;;;"),
         {QStringLiteral("Pole 1: \"0\" nie jest liczbą większą od zera.|Plik \"prac.txt\" - błąd w linii nr: 1"),
          QStringLiteral("Zaimportowano 2 dokumenty, 1 kontrahenta i 0 pracowników.|Pominięto 1 wiersz z błędami.")},
         both},
        {"blanks around digits, a register row of no contractor of its own", "vat.txt", 2, vat(" 2 ", " 0 "),
         {QStringLiteral("Zaimportowano 2 dokumenty, 1 kontrahenta i 0 pracowników.")}, both},
    };
    // FV/2's register row and its 221 line naming their document by no id at
    // all, or by one nag_dok.txt lacks: FV/2 would go without them.
    const struct {
        // Each id would pass for a document under loose reading: "2 2" and "+2" hold the digit of
        // document 2, and 18446744073709551618 is 2 to the 64th plus 2, which wraps round to 2 in
        // 64 bits. The 3 is well formed but names no header.
        const char *id;
        const char *fault;
    } documents[] = {
        {"", "brak wartości."},
        {"0", "\"0\" nie jest liczbą większą od zera."},
        {"2 2", "\"2 2\" zawiera znaki inne niż cyfry."},
        {"+2", "\"+2\" zawiera znaki inne niż cyfry."},
        {"18446744073709551618", "liczba \"18446744073709551618\" jest za duża."},
        {"3", "dokumentu o identyfikatorze 3 nie ma w pliku nag_dok.txt."},
    };
    for (const auto &d : documents) {
        const QString fault = QString::fromUtf8(d.fault);
        cases.push_back({std::string("a register row of document \"") + d.id + "\"", "vat.txt", 2, vat(d.id, "1"),
                         {QStringLiteral("Pole 2: %1|Plik \"vat.txt\" - błąd w linii nr: 2|").arg(fault) + unknown}, {}});
        cases.push_back({std::string("a posting line of document \"") + d.id + "\"", "poz_dok.txt", 6,
                         QStringLiteral("%1;221-1;;230.00;;0;0;PLN;;VAT należny;;").arg(QLatin1String(d.id)),
                         {QStringLiteral("Pole 1: %1|Plik \"poz_dok.txt\" - błąd w linii nr: 6|").arg(fault) + unknown}, {}});
    }
    // The import window works from a chosen source, so the id of the text-file source is looked up
    // once for all the cases.
    const qint64 source = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND NAZWA = 'Pliki tekstowe'"),
                                      {vessa::DANE_ID_FIRMY})
                              .toLongLong();
    ASSERT_NE(source, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so a line changed by one case is whole again in the next.
        QMap<QString, QStringList> files;
        for (const char *document : {"1", "2"}) {
            files[QStringLiteral("nag_dok.txt")]
                << QStringLiteral("%1;1;FV/%1;15-03-2013;15-03-2013;15-03-2013;29-03-2013;Sprzedaż;;0;FS;SPR;15-03-2013").arg(QLatin1String(document));
            files[QStringLiteral("poz_dok.txt")] << QStringLiteral("%1;;201;;1230.00;0;0;;PLN;Należność;;").arg(QLatin1String(document))
                                                 << QStringLiteral("%1;700;;1000.00;;0;0;PLN;;Sprzedaż;;").arg(QLatin1String(document))
                                                 << QStringLiteral("%1;221-1;;230.00;;0;0;PLN;;VAT należny;;").arg(QLatin1String(document));
            files[QStringLiteral("vat.txt")] << vat(document, "1");
        }
        files[QStringLiteral("kontrah.txt")] << QStringLiteral("PL;Hurtownia Wisła;Hurtownia Wisła Sp. z o.o.;1;0;526-000-12-46;;1;1;00-120;Warszawa;ul. Złota 5;");
        // Not a leftover expression: operator[] adds an empty list under this name, so the loop
        // below writes an empty prac.txt. Without it the full set would be incomplete.
        files[QStringLiteral("prac.txt")];
        QStringList &changed = files[QLatin1String(c.file)];
        if (c.line > changed.size())
            changed << c.text;
        else
            changed[c.line - 1] = c.text;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeLines(it.key(), it.value());
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        // The log check below expects exactly one matching entry, so those of earlier cases must
        // go.
        db().exec(QStringLiteral("DELETE FROM QJ_LOG_IMPORTU"));
        db().exec(QStringLiteral("DELETE FROM QJ_TXT_NAGDOK")); // an earlier case's work rows

        // Has to be set before the window is built and run: it tells the import which source to
        // use.
        lusor1::GLO_ID_ZRODLA = int(source);
        // Goes through the window rather than read(), so the defaults of the import window and its
        // summary box are part of what is tested.
        lusor1::ImportWizardWindow window(lusor1::windowServices());
        window.fileEntry()->setText(dir.path());
        for (const QString &message : c.messages)
            dialogs().expectMessage(message, 1);
        window.executeClicked();
        // Together these two say that each scripted box appeared and no other did.
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(dialogs().shown().size(), c.messages.size());

        QStringList staged;
        for (const auto &row : db().select(QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM QJ_VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK) "
                                                          "FROM QJ_NAG_DOK N ORDER BY N.NR_DOK_ORG"))
                                   .rows)
            staged << row[0].toString().trimmed() + QLatin1Char(' ') + row[1].toString();
        EXPECT_EQ(staged, c.staged);
        // Three outcomes: nothing staged means a refused folder, whose work rows are gone too; two
        // messages mean a line passed over and a summary, so the log must name that line; a single
        // message with documents staged is the fault-free case, which has nothing to look up.
        if (c.staged.isEmpty()) {
            expectNothingStaged();
            EXPECT_EQ(userRows(QStringLiteral("QJ_TXT_NAGDOK")), 0);
            for (const auto &shown : dialogs().shown()) {
                EXPECT_EQ(shown.message.kind, platform::ui::MessageKind::Warning);
                EXPECT_EQ(shown.message.buttons.size(), 0) << "nothing to go on with";
            }
        } else if (c.messages.size() > 1) {
            // The faulty line is named in the import log.
            EXPECT_EQ(count(QStringLiteral("QJ_LOG_IMPORTU"), QStringLiteral("KOMUNIKAT LIKE ?"),
                            {QStringLiteral("%1, linia %2: pominięto linię z błędem – Pole %").arg(QLatin1String(c.file)).arg(c.line)}),
                      1);
        }
        // Clears the record of shown boxes, which the size check counts from zero in the next
        // case.
        dialogs().reset();
    }
}

// A settlement of rozrach.txt stands on exactly one line of poz_dok.txt, the
// one giving itself the id the settlement names, in the full set (with a
// version in ver.txt) as in the opening balance. One that names no line, an
// id two lines give or no readable id refuses the folder whole, naming its
// line; a faulty one passed with "Kontynuuj" takes its document out, as does
// a faulty line it stands on.
TEST_F(TextFolderReaderTest, ASettlementStandsOnExactlyOnePostingLine)
{
    // The id fills both the first field, which names the posting line, and the document number.
    // The side is a parameter so that odd spellings and wrong values can be tried.
    const auto settlement = [](const char *line, const char *side = "WN") {
        return QStringLiteral("%1;FV/%1;Sprzedaż;N;01-12-2012;15-12-2012;%2;100.00;0.00;PLN;0;0;;").arg(QLatin1String(line), QLatin1String(side));
    };
    const QString whole = QStringLiteral("Nie można ustalić, do której pozycji dokumentu należy ten rozrachunek: nie zaimportowano żadnego "
                                         "dokumentu z katalogu.");
    const QString passed = QStringLiteral("Odrzucono 1 dokument z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.");
    struct Case {
        std::string name;
        // Put in the eleventh field of the posting lines, in file order: the first two belong to
        // document 1, the last two to document 2.
        QStringList lineIds; // of the four posting lines: document 1's receivable and sale, then document 2's
        QStringList settlements;
        QStringList messages; // a faulty line's box is answered "Kontynuuj"
        QStringList staged;   // "document line-id side amount" of each staged settlement; empty: nothing staged
        bool faultyReceivable = false;
    };
    const QStringList ids{"11", "12", "21", "22"};
    const std::vector<Case> cases = {
        {"each on its line", ids, {settlement("11"), settlement("21", " ma ")}, {}, {"1 11 WN 100.00", "2 21 MA 100.00"}},
        {"a line the set lacks", ids, {settlement("11"), settlement("31")},
         {QStringLiteral("Pole 1: pozycji o identyfikatorze 31 nie ma w pliku poz_dok.txt.|Plik \"rozrach.txt\" - błąd w linii nr: 2|") + whole}, {}},
        {"an id two lines give", {"11", "12", "21", "11"}, {settlement("11")},
         {QStringLiteral("Pole 1: pozycja o identyfikatorze 11 występuje w pliku poz_dok.txt więcej niż raz (linie nr: 1 i 4).|"
                         "Plik \"rozrach.txt\" - błąd w linii nr: 1|") + whole},
         {}},
        {"an id two lines give that no settlement names", {"11", "12", "21", "12"}, {settlement("11")}, {}, {"1 11 WN 100.00"}},
        {"a signed id", ids, {settlement("+11")},
         {QStringLiteral("Pole 1: \"+11\" zawiera znaki inne niż cyfry.|Plik \"rozrach.txt\" - błąd w linii nr: 1|") + whole}, {}},
        {"no id", ids, {settlement("21"), settlement("")},
         {QStringLiteral("Pole 1: brak wartości.|Plik \"rozrach.txt\" - błąd w linii nr: 2|") + whole}, {}},
        {"a side that is neither", ids, {settlement("11", "XX"), settlement("21")},
         {QStringLiteral("Pole 7: \"XX\" nie jest stroną rozrachunku (WN lub MA).|Plik \"rozrach.txt\" - błąd w linii nr: 1"), passed},
         {"2 21 WN 100.00"}},
        {"on a faulty posting line", ids, {settlement("11"), settlement("21")},
         {QStringLiteral("Plik \"poz_dok.txt\" - błąd w linii nr: 1"), passed}, {"2 21 WN 100.00"}, true},
    };
    for (const TextFolderKind kind : {TextFolderKind::Full, TextFolderKind::OpeningBalance}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name + (kind == TextFolderKind::Full ? " (full set)" : " (opening balance)"));
            minimalSet();
            // Makes rozrach.txt part of the full set, so both kinds read the settlements.
            writeLines(QStringLiteral("ver.txt"), {QStringLiteral("2;")});
            writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;;;;A;;0;FS;SPR;"), QStringLiteral("2;1;FV/2;05-03-2013;;;;B;;0;FS;SPR;")});
            writeLines(QStringLiteral("poz_dok.txt"),
                       {QStringLiteral("1;;201-1;;%1;0;0;;;Należność;%2;").arg(c.faultyReceivable ? QStringLiteral("1x0.00") : QStringLiteral("100.00"), c.lineIds[0]),
                        QStringLiteral("1;700;;100.00;;0;0;;;Sprzedaż;%1;").arg(c.lineIds[1]),
                        QStringLiteral("2;;201-1;;100.00;0;0;;;Należność;%1;").arg(c.lineIds[2]),
                        QStringLiteral("2;700;;100.00;;0;0;;;Sprzedaż;%1;").arg(c.lineIds[3])});
            writeLines(QStringLiteral("rozrach.txt"), c.settlements);
            db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
            for (const QString &message : c.messages)
                dialogs().expectMessage(message, 1);
            const TextFolderResult result = read(kind);
            EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QStringLiteral(" / ")).toStdString();

            QStringList staged;
            for (const auto &row : db().select(QStringLiteral("SELECT N.ID_DOKUMENTU_NOX, P.ID_ROZRACHUNKU_NOX, R.STRONA, R.KWOTA FROM QJ_ROZRACHUNEK R "
                                                              "JOIN QJ_POZ_DOK P ON P.ID_POZ_DOK = R.ID_POZ_DOK JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                                              "ORDER BY R.ID_QJ_ROZRACHUNKU"))
                                       .rows)
                staged << QStringLiteral("%1 %2 %3 %4").arg(row[0].toString(), row[1].toString(), row[2].toString(), Decimal::fromVariant(row[3]).toString(2));
            EXPECT_EQ(staged, c.staged);
            if (c.staged.isEmpty()) {
                // The same flag covers a settlement whose posting line cannot be told, since its
                // document then cannot be told either.
                EXPECT_TRUE(result.unknownDocument);
                expectNothingStaged();
            } else {
                EXPECT_EQ(result.settlements, c.staged.size());
                // Only the lines settled carry the id they gave themselves.
                EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK"), QStringLiteral("ID_ROZRACHUNKU_NOX IS NOT NULL")), c.staged.size());
            }
            dialogs().reset();
        }
    }
}

// The server stages a settlement only on the one line it names: work rows
// that name no line, or an id two lines give, are refused with the file's
// line, nothing of them staged.
TEST_F(TextFolderReaderTest, TheServerRefusesASettlementOfNoSingleLine)
{
    // Bypasses the reader and fills the work tables directly, so that the server's own check is
    // met by rows the reader would have refused.
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    // The loop value gives only the line number, 1 and 2; both rows carry the id 11. So 11 is
    // given twice and 12 by no line.
    for (const int id : {11, 12})
        db().exec(QStringLiteral("INSERT INTO QJ_TXT_POZDOK (ID_UZYTKOWNIKA, NR_LINII, ID_NAG_DOK, KONTO_WN, KWOTA_WN, KWOTA_MA, ID_POZ_DOK) "
                                 "VALUES (?, ?, 1, '201-1', 100, 0, 11)"),
                  {user, id - 10});
    db().exec(QStringLiteral("INSERT INTO QJ_TXT_ROZRACH (ID_UZYTKOWNIKA, NR_LINII, ID_QJ_TXT_POZDOK, STRONA, KWOTA) VALUES (?, 4, 11, 'WN', 100)"), {user});
    db().exec(QStringLiteral("INSERT INTO QJ_TXT_ROZRACH (ID_UZYTKOWNIKA, NR_LINII, ID_QJ_TXT_POZDOK, STRONA, KWOTA) VALUES (?, 3, 12, 'WN', 100)"), {user});
    // Headers first, then staging, since the work rows here have no headers of their own and
    // staging needs them.
    const auto stage = [&] {
        db().call(QStringLiteral("pr_qj_GenNagBOTxt"), {user});
        db().call(QStringLiteral("QJ_TXT_DO_QJ"), {vessa::DANE_ID_FIRMY, user, QStringLiteral("Plik tekstowy"), 81600, 1, 0, 1});
    };
    for (const char *refusal : {"Plik \"rozrach.txt\", linia nr 3: pozycji o identyfikatorze 12 nie ma w pliku poz_dok.txt.",
                                "Plik \"rozrach.txt\", linia nr 4: pozycja o identyfikatorze 11 występuje w pliku poz_dok.txt więcej niż raz."}) {
        try {
            // Nothing commits this transaction, and the refusal leaves its scope by an exception.
            // The second attempt then starts from the same work rows.
            platform::sql::Transaction work(db());
            stage();
            // Reached only when staging raised no error, which is the failure here.
            ADD_FAILURE() << "staged: " << refusal;
        } catch (const platform::sql::SqlError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(refusal));
        }
        db().exec(QStringLiteral("DELETE FROM QJ_TXT_ROZRACH WHERE NR_LINII = 3"));
    }
    expectNothingStaged();
}
