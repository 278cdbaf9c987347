/*
 * Tests the import of a chart of accounts from a semicolon-separated text file into KONTA_SYNT and
 * WARTOSCI_KONT. A test writes the file into a scratch folder, runs the import on it, then
 * compares the returned result and the rows left in the database. The fixture points two
 * process-wide vessa globals at firm 3 and year 12; the SQL in the helpers and tests repeats those
 * numbers, so they have to change together. Messages are scripted through dialogs() before the run
 * that shows them.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/import/ChartImport.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"

using lusor1::ChartImport;
using lusor1::ChartImportResult;
using testsupport::dialogs;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

class ChartImportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The base comes first because addAccount needs its database. The old globals are kept before
    // they are overwritten, so that TearDown can put them back for tests that follow in the same
    // process.
    void SetUp() override
    {
        DbTest::SetUp();
        m_firm = vessa::DANE_ID_FIRMY;
        m_year = vessa::DANE_LATA_OBROTOWE;
        vessa::DANE_ID_FIRMY = 3;
        vessa::DANE_LATA_OBROTOWE = 12;
        // The chart of another year of the firm stays whatever happens.
        addAccount(11, QStringLiteral("100"), u("Kasa zeszłoroczna"));
    }
    void TearDown() override
    {
        vessa::DANE_ID_FIRMY = m_firm;
        vessa::DANE_LATA_OBROTOWE = m_year;
        DbTest::TearDown();
    }
    // Writes an account as its own synthetic at level 1, in both tables. The number must be plain
    // digits: "100" goes in as the text 100 and the integer 100, while "100-1" would give the
    // integer 0.
    void addAccount(int year, const QString &number, const QString &name)
    {
        db().exec(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN) VALUES (3, ?, ?)"),
                  {year, number.toInt()});
        db().exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, "
                                 "NAZWA_KONTA) VALUES (3, ?, ?, ?, 1, ?)"),
                  {year, number, number.toInt(), name});
    }
    // The chart of the current year as "number level synthetic name" lines.
    QStringList chart()
    {
        // An account without a symbol still gets the separator, so its line ends in a space: "100
        // 1 100 Kasa ".
        QStringList lines;
        const auto rows = db().select(QStringLiteral("SELECT NR_KONTA, POZIOM_ANAL, NR_KONTA_SYN, NAZWA_KONTA, SYMBOL_KARTOTEKI "
                                                     "FROM WARTOSCI_KONT WHERE ID_FIRMY = 3 AND ID_LATA_OBROT = 12 ORDER BY NR_KONTA"));
        for (int r = 0; r < rows.size(); ++r)
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(rows.value(r, 0).toString(), rows.value(r, 1).toString(), rows.value(r, 2).toString(),
                              rows.value(r, 3).toString(), rows.value(r, 4).toString());
        return lines;
    }
    // Encodes the text as Windows-1250, so letters such as Ł and ą reach the import as single
    // bytes.
    QString file(const QString &text)
    {
        const QString name = path(QStringLiteral("plan.txt"));
        put(name, platform::text::toWindows1250(text));
        return name;
    }
    ChartImportResult run(const QString &name)
    {
        ChartImport import(db());
        return import.run(name);
    }

    int m_firm = 0, m_year = 0;
};

TEST_F(ChartImportTest, SyntheticAndAnalyticLinesBecomeTheChartOfTheYear)
{
    // Two of the four lines become accounts. The lower-case "s" and the unknown "X" are passed
    // over without making the file faulty.
    const QString name = file(u("S;201;Rozrachunki z odbiorcami;;R;1;0;1;0;1;0;\r\n"
                                "A;201-01-02;Odbiorca Łąka;KH;;0;0;0;0;0;0;\r\n"
                                "s;202;małe litery nie są kontem;;A;0;0;0;0;0;0;\r\n"
                                "X;203;inny rodzaj;;A;0;0;0;0;0;0;\r\n"));
    ASSERT_EQ(run(name), ChartImportResult::Imported);
    // 201-01-02 has three parts, hence level 3, and its first part makes it belong to synthetic
    // 201.
    EXPECT_EQ(chart(), (QStringList{u("201 1 201 Rozrachunki z odbiorcami "), u("201-01-02 3 201 Odbiorca Łąka KH")}));
    const auto synthetic = db().select(QStringLiteral("SELECT NR_KONTA_SYN, TYP_KONTA, CZY_ROZRACH, CZY_WALUTOWE, CZY_DWUSALDOWE, "
                                                      "CZY_MPK, CZY_BLOKADA FROM KONTA_SYNT WHERE ID_FIRMY = 3 AND ID_LATA_OBROT = 12"));
    // The analytic line adds no row here; it exists in WARTOSCI_KONT alone.
    ASSERT_EQ(synthetic.size(), 1);
    EXPECT_EQ(synthetic.value(0, 0).toInt(), 201);
    EXPECT_EQ(synthetic.value(0, 1).toString(), u("R"));
    EXPECT_EQ(synthetic.value(0, 2).toInt(), 1);
    EXPECT_EQ(synthetic.value(0, 3).toInt(), 1);
    EXPECT_EQ(synthetic.value(0, 4).toInt(), 1);
    EXPECT_EQ(synthetic.value(0, 5).toInt(), 0);
    EXPECT_EQ(synthetic.value(0, 6).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM WARTOSCI_KONT WHERE ID_LATA_OBROT = 11")).toInt(), 1);
}

TEST_F(ChartImportTest, AnExistingChartIsReplacedOnlyWhenTheUserAgrees)
{
    addAccount(12, QStringLiteral("100"), u("Kasa"));
    const QString name = file(u("S;130;Bank;;A;0;0;0;0;0;0;\r\n"));

    // Button 2 declines and 1 agrees. Declining is tried first, since the old chart must still be
    // there for the second question.
    dialogs().expectMessage(u("istnieje zdefioniowany plan kont"), 2);
    EXPECT_EQ(run(name), ChartImportResult::Declined);
    EXPECT_EQ(chart(), QStringList{u("100 1 100 Kasa ")});

    dialogs().expectMessage(u("istnieje zdefioniowany plan kont"), 1);
    EXPECT_EQ(run(name), ChartImportResult::Imported);
    EXPECT_EQ(chart(), QStringList{u("130 1 130 Bank ")});
    // chart() does not read KONTA_SYNT, so this count is what shows that the old synthetic 100
    // went too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTA_SYNT WHERE ID_FIRMY = 3 AND ID_LATA_OBROT = 12")).toInt(), 1);
}

TEST_F(ChartImportTest, AFaultyFileOrAYearWithPostingsLeavesTheChartAsItWas)
{
    addAccount(12, QStringLiteral("100"), u("Kasa"));
    struct Case {
        const char *name;
        const char *text;
        const char *message;
    };
    // Any fault rejects the whole file: the valid account 130 before the orphan 131-01 is not kept
    // either. The second case counts 13 fields because the closing semicolon does not open another
    // one; a chart line has 11 by the same count.
    const Case cases[] = {
        {"flag that is no number", "S;130;Bank;;A;tak;0;0;0;0;0;\r\n", "CZYROZRACH"},
        {"file of another layout", "PL;Firma;Firma sp. z o.o.;1;0;123;456;1;1;00-001;Warszawa;Ulica 1;www;\r\n", "13 pól"},
        {"analytic account without its synthetic", "S;130;Bank;;A;0;0;0;0;0;0;\r\nA;131-01;Bank 2;;;0;0;0;0;0;0;\r\n",
         "Brak konta syntetycznego 131"},
        {"account twice", "S;130;Bank;;A;0;0;0;0;0;0;\r\nS;130;Bank;;A;0;0;0;0;0;0;\r\n", "więcej niż raz"},
        {"synthetic that is no number", "S;13x;Bank;;A;0;0;0;0;0;0;\r\n", "nie jest numerem konta"},
        {"Mazovia letters", "S;130;Bank \x86l\xa4ski;;A;0;0;0;0;0;0;\r\n", "Mazovia"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QStringLiteral("plan.txt"));
        // The bytes go in as they stand, not through file(): those of the last case are not valid
        // UTF-8 and would not survive the conversion.
        put(name, QByteArray(c.text));
        dialogs().expectMessage(u(c.message));
        EXPECT_EQ(run(name), ChartImportResult::FileRejected);
        EXPECT_EQ(chart(), QStringList{u("100 1 100 Kasa ")});
    }

    dialogs().expectMessage(u("Nie można otworzyć"));
    EXPECT_EQ(run(path(QStringLiteral("brak.txt"))), ChartImportResult::FileRejected);

    // A posted line on account 100 closes the year to imports. This comes last because the cases
    // above need a year without postings to reach their own messages.
    const qint64 document = db().insertReturningId(
        QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT) VALUES (3, 12) RETURNING ID_NAG_DOK"));
    db().exec(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN) VALUES (?, '100')"), {document});
    dialogs().expectMessage(u("Nie można wykonać importu ponieważ w bieżącym roku obrotowym istnieją zapisy."));
    // The file itself is well formed, so the postings are the sole reason for refusing it.
    EXPECT_EQ(run(file(u("S;130;Bank;;A;0;0;0;0;0;0;\r\n"))), ChartImportResult::YearHasPostings);
    EXPECT_EQ(chart(), QStringList{u("100 1 100 Kasa ")});
}
