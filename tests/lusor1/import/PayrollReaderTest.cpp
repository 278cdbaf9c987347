/*
 * Runs the payroll import from text files to the staging tables and checks what is stored or
 * refused. A part of the payroll, list or contracts, is a postings file handed to the reader and
 * an employee file that the reader finds in the same folder, so a test writes the employee file
 * before it reads. The parts chosen together become one batch with a document for each part. The
 * reader answers the batch's key, or 0 when it refuses the input, and then nothing of either part
 * may stay in the tables.
 */
#include "ReaderFixtures.h"
#include "ReaderTestSupport.h"

#include "support/ScriptedDialogs.h"

#include "lusor1/import/PayrollReader.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

using lusor1::PayrollFiles;
using lusor1::PayrollReader;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

// Just the postings files have constants, as their paths are what the reader is given. Their
// employee files, Zqpeltpl.trw for the list and Zqpeltpu.trw for the contracts, are found by name
// beside them.
const QString kListFile = QStringLiteral("zqpeltli.trw");
const QString kContractFile = QStringLiteral("zqpeltum.trw");

QString employee(const QString &code, const QString &sex, const QString &surname, const QString &birth = QStringLiteral("05-11-1970"))
{
    // The positions matter, since error messages count fields from 1: the code is field 1, the sex
    // field 2 and the date of birth field 10. The surname fills fields 3 and 4. Passing all values
    // to one arg call replaces the markers in a single pass, so a value containing a percent sign
    // would not be taken for a marker.
    return QStringLiteral("%1;%2;%3;%3;Jan;;Adam;Ewa;Kraków;%4;Kraków;ul. Długa 1;70110512345;5260250995;12 3456789;")
        .arg(code, sex, surname, birth);
}

} // namespace

class PayrollReaderTest : public ReaderTest {
protected:
    qint64 read(const PayrollFiles &files)
    {
        PayrollReader reader(db());
        const qint64 batch = reader.read(files);
        // The reader ends with this method, so its errors are copied out for the test. A new
        // reading replaces those of the one before.
        m_errors = reader.errors();
        return batch;
    }
    // The empty second path leaves the contracts part out. The employee file is written but not
    // returned, because the reader has to find it by itself.
    PayrollFiles listOnly(const QStringList &employees, const QStringList &postings)
    {
        writeLines(QStringLiteral("Zqpeltpl.trw"), employees, true);
        return {writeLines(kListFile, postings, true), {}};
    }
    QVariant employeeValue(const QString &column, int code)
    {
        // A column name cannot be bound as a parameter, so it is put into the text of the
        // statement; the callers pass literals. The employee's code is bound as usual.
        return db().scalar(QStringLiteral("SELECT %1 FROM QJ_PRACOWNIK WHERE KOD_PRACOWNIKA = ?").arg(column), {code});
    }
    // Adds up one column over the lines of the documents with this number. A database may sum
    // amounts as floating-point numbers, so the result is rounded to two places before it is
    // compared exactly.
    Decimal documentSum(const QString &number, const QString &column)
    {
        return Decimal::fromVariant(db().scalar(QStringLiteral("SELECT SUM(P.%1) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON "
                                                               "N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.NR_DOK_ORG = ?")
                                                    .arg(column),
                                                {number}))
            .rounded(2);
    }

    platform::files::LineErrors m_errors;
};

TEST_F(PayrollReaderTest, AMonthsPayrollBecomesOneBatchContractsFirst)
{
    // The documents are dated on the last day of the month the bookkeeper works in.
    vessa::DANE_DATA_OKRESU = Date::fromYmd(2013, 3, 1);
    // The fixture writes the files and also gives the counts and sums to expect from them, so the
    // figures below are not repeated by hand.
    const auto fixture = fixtures::writePayroll(dir.path());
    const qint64 batch = read({fixture.listPostings, fixture.contractPostings});
    ASSERT_NE(batch, 0);

    // The query has no condition, so a single row also proves that the two parts did not get a
    // batch each.
    const auto transaction = db().select(QStringLiteral("SELECT NAZWA, KONTEKST, ID_FIRMY, DATA FROM TRANSAKCJA"));
    ASSERT_EQ(transaction.size(), 1);
    EXPECT_EQ(transaction.value(0, 0).toString(), QStringLiteral("ZQ-PELT"));
    EXPECT_EQ(transaction.value(0, 1).toInt(), 10);
    EXPECT_EQ(transaction.value(0, 2).toInt(), vessa::DANE_ID_FIRMY);
    EXPECT_EQ(transaction.value(0, 3).toInt(), Date::today());

    // Sorting by key shows the order of writing: the contracts document is first although the
    // list's file was passed first.
    const auto documents = db().select(QStringLiteral("SELECT NR_DOK_ORG, OPIS, KOD_TYPU_DOK, KOD_PACZKI, ID_PACZKA, SYM_WALUTY, "
                                                      "DATA_DOK_ORG, ID_TRANSAKCJI FROM QJ_NAG_DOK ORDER BY ID_NAG_DOK"));
    ASSERT_EQ(documents.size(), 2);
    const QStringList expected[] = {{"PK", "Umowy", "UM"}, {"LP", "Lista płac", "LP"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(documents.value(i, 0).toString(), expected[i][0]);
        EXPECT_EQ(documents.value(i, 1).toString(), expected[i][1]);
        EXPECT_EQ(documents.value(i, 2).toString(), expected[i][2]);
        EXPECT_EQ(documents.value(i, 3).toString(), QStringLiteral("PLA"));
        EXPECT_EQ(documents.value(i, 4).toLongLong(), journalId(QStringLiteral("PLA")));
        EXPECT_EQ(documents.value(i, 5).toString(), QStringLiteral("PLN"));
        // The working period was set to 1 March 2013, so both documents carry 31 March 2013,
        // whatever day the test runs.
        EXPECT_EQ(documents.value(i, 6).toInt(), Date::fromYmd(2013, 3, 31));
        EXPECT_EQ(documents.value(i, 7).toLongLong(), batch);
    }
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")), fixture.listLines + fixture.contractLines);
    EXPECT_EQ(documentSum(QStringLiteral("LP"), QStringLiteral("KWOTA_WN")), fixture.listDebit);
    // Debit and credit of the list are compared with the same figure, which checks that the
    // document balances.
    EXPECT_EQ(documentSum(QStringLiteral("LP"), QStringLiteral("KWOTA_MA")), fixture.listDebit);
    EXPECT_EQ(documentSum(QStringLiteral("PK"), QStringLiteral("KWOTA_WN")), fixture.contractDebit);

    // 40 + 6 employees, two of them in both files: stored once, with the contract file's data.
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK")), fixture.employees);
    EXPECT_EQ(count(QStringLiteral("QJ_ADRESY_PRACOWNIKA")), fixture.employees);
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK"), QStringLiteral("KOD_PRACOWNIKA = 1001")), 1);
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK"), QStringLiteral("NAZWISKO = 'O_Brien'")), 1);
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK"), QStringLiteral("PLEC NOT IN ('Kobieta', 'Mężczyzna')")), 0);
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(PayrollReaderTest, EmployeeFieldsAreDecodedAndStoredWhole)
{
    // With a surname of 250 characters, the fields after it all begin beyond the 199th character
    // of the line. The surname itself is cut to 40 characters when stored, while the town in field
    // 11 and the phone in field 15 must arrive complete.
    const QString longText = QString(250, QLatin1Char('x'));
    const auto files = listOnly(
        {employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Żółkiewska")),
         employee(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("Ćwikła"), QStringLiteral("05.11.1970")),
         employee(QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("D'Arc")),
         // Past the 199th character the fields are still read.
         QStringLiteral("4;1;%1;;Jan;;;;;05/11/1970;Łódź;Piotrkowska 1;;;601 234 567;").arg(longText)},
        {QStringLiteral("404;100.00;231;100.00;Wynagrodzenie;")});
    ASSERT_NE(read(files), 0);

    EXPECT_EQ(employeeValue(QStringLiteral("NAZWISKO"), 1).toString(), QStringLiteral("Żółkiewska"));
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 1).toString(), QStringLiteral("Kobieta"));
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 2).toString(), QStringLiteral("Mężczyzna"));
    // Code 0 becomes Kobieta and 1 becomes Mężczyzna; a code with no word of its own, here 2, is
    // stored as it was read.
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 3).toString(), QStringLiteral("2"));
    // An apostrophe is stored as an underscore, so a search for the surname has to use the changed
    // form.
    EXPECT_EQ(employeeValue(QStringLiteral("NAZWISKO"), 3).toString(), QStringLiteral("D_Arc"));
    // The four employees give the same day with dashes, dots and slashes. The day comes first, so
    // 05-11-1970 is 5 November and not 11 May.
    const int birth = Date::fromYmd(1970, 11, 5);
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(employeeValue(QStringLiteral("DATA_URODZENIA"), code).toInt(), birth) << code;
    EXPECT_EQ(employeeValue(QStringLiteral("NAZWISKO"), 4).toString(), QString(40, QLatin1Char('x')));
    // The address is a row of its own, tied to the employee by key. It is valid from the day of
    // the import, as the file has no date for it.
    const auto address = db().select(QStringLiteral("SELECT A.MIEJSCOWOSC, A.TELEFON, A.DATA_OD FROM QJ_ADRESY_PRACOWNIKA A "
                                                    "JOIN QJ_PRACOWNIK P ON P.ID_PRACOWNIKA = A.ID_PRACOWNIKA "
                                                    "WHERE P.KOD_PRACOWNIKA = 4"));
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(address.value(0, 0).toString(), QStringLiteral("Łódź"));
    EXPECT_EQ(address.value(0, 1).toString(), QStringLiteral("601 234 567"));
    EXPECT_EQ(address.value(0, 2).toInt(), Date::today());
}

TEST_F(PayrollReaderTest, ContractSexIsStoredAsReadLikeTheList)
{
    writeLines(QStringLiteral("Zqpeltpu.trw"),
               {employee(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Nowak")),
                employee(QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("Kowalska")),
                employee(QStringLiteral("3"), QString(), QStringLiteral("Wójcik"))},
               true);
    const QString contracts = writeLines(kContractFile, {QStringLiteral("403;10.00;234;10.00;Umowa;")}, true);
    // The list's path is empty this time, so the reader must manage with the contracts alone and
    // look for their own employee file.
    ASSERT_NE(read({{}, contracts}), 0);
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 1).toString(), QStringLiteral("Mężczyzna"));
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 2).toString(), QStringLiteral("7"));
    // An empty sex field gives the same word as code 0, while the unknown code 7 above stays as it
    // is.
    EXPECT_EQ(employeeValue(QStringLiteral("PLEC"), 3).toString(), QStringLiteral("Kobieta"));
    // Only the contracts part was chosen: one document.
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK")), 1);
}

TEST_F(PayrollReaderTest, PostingLinesTakeAccountsAmountsAndCurrencies)
{
    // Four lines go in and three come out, as the empty one is passed over and is no error. The
    // second has a semicolon inside quotation marks, which belongs to the text and does not end
    // the field.
    const auto files = listOnly({employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Nowak"))},
                                {QStringLiteral("201;100.50;;;Wynagrodzenie 'premia';"),
                                 QStringLiteral(";;231;-7;\"Potrącenie; zaliczka\""), QStringLiteral(""),
                                 QStringLiteral("404;+100.5;231;007.01;Premia;")});
    ASSERT_NE(read(files), 0);
    const auto lines = db().select(QStringLiteral("SELECT KONTO_WN, KWOTA_WN, KONTO_MA, KWOTA_MA, SYM_WALUTY_WN, SYM_WALUTY_MA, "
                                                  "TRESC_POZ_DOK, CZY_VAT FROM QJ_POZ_DOK ORDER BY ID_POZ_DOK"));
    ASSERT_EQ(lines.size(), 3);
    // An empty amount is stored as 0.00, "-7" as -7.00, "+100.5" as 100.50 and "007.01" as 7.01. A
    // side gets the currency PLN when it has an account and an empty one otherwise, so the first
    // line has a currency on the debit side alone.
    const struct {
        const char *debitAccount, *debit, *creditAccount, *credit, *debitCurrency, *creditCurrency, *text;
    } expected[] = {
        {"201", "100.50", "", "0.00", "PLN", "", "Wynagrodzenie _premia_"},
        {"", "0.00", "231", "-7.00", "", "PLN", "Potrącenie; zaliczka"},
        {"404", "100.50", "231", "7.01", "PLN", "PLN", "Premia"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(lines.value(i, 0).toString(), QString::fromUtf8(e.debitAccount)) << i;
        // Going through Decimal with two places gives the same text whatever numeric form the
        // database returns.
        EXPECT_EQ(Decimal::fromVariant(lines.value(i, 1)).toString(2), QString::fromUtf8(e.debit)) << i;
        EXPECT_EQ(lines.value(i, 2).toString(), QString::fromUtf8(e.creditAccount)) << i;
        EXPECT_EQ(Decimal::fromVariant(lines.value(i, 3)).toString(2), QString::fromUtf8(e.credit)) << i;
        EXPECT_EQ(lines.value(i, 4).toString(), QString::fromUtf8(e.debitCurrency)) << i;
        EXPECT_EQ(lines.value(i, 5).toString(), QString::fromUtf8(e.creditCurrency)) << i;
        EXPECT_EQ(lines.value(i, 6).toString(), QString::fromUtf8(e.text)) << i;
        EXPECT_EQ(lines.value(i, 7).toInt(), 0) << i;
    }
}

// A missing configuration removes the whole batch, also what the other part wrote.
TEST_F(PayrollReaderTest, MissingConfigurationStagesNothing)
{
    const struct {
        int kind;
        const char *journal;
        const char *type;
        const char *message;
    } cases[] = {
        {6, "", "UM", "W konfiguracji importu z programu ZQ-PELT brak definicji dziennika dla umów."},
        {6, "PLA", "", "W konfiguracji importu z programu ZQ-PELT brak definicji typu dokumentu dla umów."},
        {1, "", "LP", "W konfiguracji importu z programu ZQ-PELT brak definicji dziennika dla listy płac."},
        {1, "PLA", "", "W konfiguracji importu z programu ZQ-PELT brak definicji typu dokumentu dla listy płac."},
    };
    // The files are written once for all four rows, because the rows differ in configuration and
    // not in input.
    const auto fixture = fixtures::writePayroll(dir.path(), {10, 3, 1, 5});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        configurePayroll(1, QStringLiteral("PLA"), QStringLiteral("LP"));
        configurePayroll(6, QStringLiteral("PLA"), QStringLiteral("UM"));
        // Both kinds are first set up in full and then one is replaced, so a row has exactly one
        // gap, and the gap left by the row before is filled again. Contracts are written first, so
        // in the two rows of kind 1 a contracts document may already be staged when the gap is
        // found, and it has to go as well.
        configurePayroll(c.kind, QString::fromLatin1(c.journal), QString::fromLatin1(c.type));
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(read({fixture.listPostings, fixture.contractPostings}), 0);
        EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
        expectNothingStaged();
        dialogs().reset();
    }
}

// Any faulty line or unreadable file refuses the payroll whole: a document
// without some of its postings would not balance.
TEST_F(PayrollReaderTest, BadInputNamesFileAndLineAndStagesNothing)
{
    const QString good = employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Nowak"));
    const struct {
        const char *name;
        QStringList employees;
        QStringList postings;
        const char *shown;
    } cases[] = {
        {"code not a number", {good, employee(QStringLiteral("x7"), QStringLiteral("1"), QStringLiteral("Kos"))},
         {QStringLiteral("404;1.00;231;1.00;a;")}, "Plik \"Zqpeltpl.trw\" - błąd w linii nr: 2: Pole 1: \"x7\" zawiera znaki inne niż cyfry."},
        {"code signed", {good, employee(QStringLiteral("+7"), QStringLiteral("1"), QStringLiteral("Kos"))},
         {QStringLiteral("404;1.00;231;1.00;a;")}, "Plik \"Zqpeltpl.trw\" - błąd w linii nr: 2: Pole 1: \"+7\" zawiera znaki inne niż cyfry."},
        {"code 0", {good, employee(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("Kos"))},
         {QStringLiteral("404;1.00;231;1.00;a;")}, "Plik \"Zqpeltpl.trw\" - błąd w linii nr: 2: Pole 1: \"0\" nie jest liczbą większą od zera."},
        {"date not a date", {employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Nowak"), QStringLiteral("31-02-1970"))},
         {QStringLiteral("404;1.00;231;1.00;a;")}, "Plik \"Zqpeltpl.trw\" - błąd w linii nr: 1: Pole 10:"},
        {"too few fields", {good}, {QStringLiteral("404;1.00;231;1.00;a;"), QStringLiteral("nag_dok;1;2")},
         "Plik \"zqpeltli.trw\" - błąd w linii nr: 2: za mało pól (3 zamiast 5)."},
        {"amount too large", {good}, {QStringLiteral("404;99999999999999.00;231;1.00;a;")},
         "Plik \"zqpeltli.trw\" - błąd w linii nr: 1: Pole 2 (kwota Wn): kwota „99999999999999.00” jest za duża (najwyżej 13 cyfr przed kropką)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = listOnly(c.employees, c.postings);
        dialogs().expectMessage(QString::fromUtf8(c.shown));
        EXPECT_EQ(read(files), 0);
        // One fault must give one error: the reader may not add others that merely follow from it.
        EXPECT_EQ(m_errors.total(), 1);
        expectNothingStaged();
        dialogs().reset();
    }
}

TEST_F(PayrollReaderTest, MissingFilesStageNothing)
{
    // The list postings without the employee file beside them, then the other way round.
    const QString postings = writeLines(kListFile, {QStringLiteral("404;1.00;231;1.00;a;")}, true);
    // The message names the employee file, although the test passed just the path of the postings.
    dialogs().expectMessage(QStringLiteral("Plik \"Zqpeltpl.trw\": Nie można otworzyć pliku"));
    EXPECT_EQ(read({postings, {}}), 0);
    expectNothingStaged();

    writeLines(QStringLiteral("Zqpeltpu.trw"), {employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Nowak"))}, true);
    dialogs().expectMessage(QStringLiteral("Plik \"zqpeltum.trw\": Nie można otworzyć pliku"));
    // The path is built for a file that was never written, while its employee file now exists. The
    // list's postings are still in the folder but are not passed, so they play no part.
    EXPECT_EQ(read({{}, path(kContractFile)}), 0);
    expectNothingStaged();
}

TEST_F(PayrollReaderTest, EmployeeFileNameIgnoresCase)
{
    // On a file system that tells upper case from lower case, opening the usual spelling would not
    // find this file, so the reader has to compare names without regard to case.
    writeLines(QStringLiteral("ZQPELTPL.TRW"), {employee(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("Nowak"))}, true);
    const QString postings = writeLines(kListFile, {QStringLiteral("404;1.00;231;1.00;a;")}, true);
    ASSERT_NE(read({postings, {}}), 0);
    // The stored employee shows that the file was really read, and not just that its absence was
    // overlooked.
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK")), 1);
}
