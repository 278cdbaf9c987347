/*
 * Checks the XML export of budget reports and report packages against a small ledger whose sums
 * are known in advance. The fixture fills the database, signs a firm in through the vessa globals
 * and puts a handler in place of the message viewer. The report tests follow one path: validation
 * writes messages, the viewer decides whether to go on, the report is written or refused, and a
 * dialog tells the outcome. Dialogs have to be announced before the call that shows them. The
 * package tests press the window's buttons in place of a user.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/export/BudgetReportXml.h"
#include "lusor1/export/MessageViewer.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

using platform::text::Date;
using testsupport::dialogs;

constexpr int kFirm = 77;
constexpr int kYear = 9;
constexpr int kUser = 5;

// A unit with budget-classified ledger lines of 2026: expenses in January,
// February and July, revenue in March and April, and a line of another unit.
class BudgetReportXmlTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The base set-up runs first because the inserts below need its database. The amounts are
    // chosen so that a wrong month, firm or flag changes a figure the tests compare.
    void SetUp() override
    {
        DbTest::SetUp();
        vessa::DANE_ID_FIRMY = kFirm; // signed out again when the test ends
        vessa::DANE_ID_UZYTKOWNIKA_NR = kUser;
        // Stands in for the viewer during an export. The messages are read at the moment it opens,
        // since a later validation replaces them, and the returned m_goOn decides about the file:
        // 1 goes on, 0 stops.
        lusor1::setServerMessagesHandler([this](lusor1::MessageViewerKind kind, const QString &context) {
            EXPECT_EQ(kind, lusor1::MessageViewerKind::BudgetExport);
            EXPECT_EQ(context, QStringLiteral("SprBtXML"));
            m_shownMessages = messages();
            ++m_viewerOpened;
            return m_goOn;
        });
        // Both firms carry the same data, so a mix-up of firms shows in the amounts and not in the
        // unit's name. The ampersand and the Polish letter in the full name test XML escaping and
        // the windows-1250 encoding.
        for (const int firm : {kFirm, 78})
            db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, NAZWA_PELNA, NIP, REGON) VALUES (?, 'Gmina', ?, '1234563218', '123456785')"),
                      {firm, QStringLiteral("Gmina Próbna & Okolice")});
        db().exec(QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_LATA_OBROT, ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU) "
                                 "VALUES (?, ?, '2026', ?, ?)"),
                  {kYear, kFirm, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 31)});
        // Twelve periods, each dated on the first of its month; line() dates its document headers
        // the same way.
        for (int month = 1; month <= 12; ++month)
            db().exec(QStringLiteral("INSERT INTO OKRESY_OBROTOWE (ID_LATA_OBROT, NR_OKRESU, DATA_OKRESU) VALUES (?, ?, ?)"),
                      {kYear, month, Date::fromYmd(2026, month, 1)});
        // A flag puts the amount under one heading of the report: RODZAJ_WY under Wydatki,
        // RODZAJ_Z under Zaangazowanie, RODZAJ_K under Koszty, RODZAJ_D under Dochody and
        // RODZAJ_WP under Wplywy. A line with two flags counts under both.
        line(1, "750-75023-4210", "100.10", "w", {"RODZAJ_WY", "RODZAJ_Z"});
        // Committed but not spent: this is the 50.00 that Rb-Z shows as Zobowiazania.
        line(2, "750-75023-4300-01", "50.00", "w", {"RODZAJ_Z"});
        line(2, "750-75023-4300-02", "25.50", "w", {"RODZAJ_WY", "RODZAJ_Z", "RODZAJ_K"});
        // Same classification as the January line. It must stay out of a report up to June, and by
        // December it raises 100.10 to 1099.10.
        line(7, "750-75023-4210", "999.00", "w", {"RODZAJ_WY", "RODZAJ_Z"});
        line(3, "700-70005-0830", "200.00", "d", {"RODZAJ_D", "RODZAJ_WP"});
        // Without RODZAJ_WP this income is still open, so in April Naleznosci is 280.00 - 200.00 =
        // 80.00.
        line(4, "700-70005-0830", "80.00", "d", {"RODZAJ_D"});
        // Posted for firm 78 on the classification of the first line; if it leaked in, Wydatki for
        // January would be 5100.10 instead of 100.10.
        line(1, "750-75023-4210", "5000.00", "w", {"RODZAJ_WY"}, 78);
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture and a driver may refer to a test's locals,
        // so both are cleared before those go away.
        lusor1::setServerMessagesHandler({});
        lusor1::setBudgetPackageDriver({});
        DbTest::TearDown();
    }
    // Adds one ledger line as three linked rows: a document header, a posting under it and the
    // budget classification under the posting. Each insert needs the id returned by the one
    // before, which fixes their order. The classification and amount are bound as text.
    void line(int month, const char *classification, const char *amount, const char *type, std::initializer_list<const char *> flags,
              int firm = kFirm)
    {
        const qint64 header = db().insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, DATA_OKRESU) VALUES (?, ?, ?) RETURNING ID_NAG_DOK"),
            {firm, kYear, Date::fromYmd(2026, month, 1)});
        const qint64 posting = db().insertReturningId(
            QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN, KWOTA_WN) VALUES (?, '401', ?) RETURNING ID_POZ_DOK"),
            {header, QString::fromLatin1(amount)});
        QStringList columns{"ID_POZ_DOK", "BT_KLASYFIKACJA", "KWOTA", "TYP"};
        QStringList places{"?", "?", "?", "?"};
        // Column names and placeholders grow in step: four bound values, then a literal 1 for each
        // flag. Flags not named are left to the column's default. The names go into the statement
        // as text, so they must be real columns of BT_DANE.
        for (const char *flag : flags) {
            columns << QString::fromLatin1(flag);
            places << QStringLiteral("1");
        }
        db().exec(QStringLiteral("INSERT INTO BT_DANE (%1) VALUES (%2)").arg(columns.join(','), places.join(',')),
                  {posting, QString::fromLatin1(classification), QString::fromLatin1(amount), QString::fromLatin1(type)});
    }
    // The user's validation messages as "severity: text".
    QStringList messages()
    {
        // Sorted by ID_KOMUNIKATU, so the tests can compare the list in a fixed order. Rows of
        // other users or contexts are left out.
        QStringList result;
        for (const QVariantList &row : db().select(QStringLiteral("SELECT TEKST6, TEKST1 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? "
                                                                  "AND KONTEKST = 'SprBtXML' ORDER BY ID_KOMUNIKATU"),
                                                   {kUser})
                                           .rows)
            result << row[0].toString() + QStringLiteral(": ") + row[1].toString();
        return result;
    }
    // The file's XML on one line, without the declaration.
    QString document(const QString &file)
    {
        // Decoding from windows-1250 makes a file in another encoding fail on its Polish letters.
        // A declaration worded differently would stay in the text and fail the comparison too.
        QString text = platform::text::fromWindows1250(contents(file));
        text.remove(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"));
        return text.remove(QStringLiteral("\r\n"));
    }
    // The defaults describe a plain report: no correction, sub-analytics kept apart, a named
    // preparer and the fixture's year. The year comes last here but second in EXPORTXMLSPRBUDZET,
    // because few calls change it.
    bool exportReport(const QString &file, qint64 period, const QString &form, int correction = 0, qint64 number = 0, int sub = 1,
                      const QString &preparedBy = QStringLiteral("Jan Nowak"), qint64 year = kYear)
    {
        return lusor1::EXPORTXMLSPRBUDZET(file, year, period, form, correction, number, sub, preparedBy);
    }
    // A report that is written ends with the count of its elements.
    bool writtenReport(const QString &file, qint64 period, const QString &form, int correction = 0, qint64 number = 0, int sub = 1,
                       const QString &preparedBy = QStringLiteral("Jan Nowak"))
    {
        // Just the tail of the message is given, so the element count in front of it is left to
        // the tests that know it.
        dialogs().expectMessage(QStringLiteral(" XML do pliku „%1”.").arg(file));
        return exportReport(file, period, form, correction, number, sub, preparedBy);
    }

    int m_goOn = 1;
    // Tells whether an export got as far as the viewer; it adds up over the exports of one test.
    int m_viewerOpened = 0;
    QStringList m_shownMessages;
};

// Builds one expected Pozycja. The classification is cut at the hyphens: 750-75023-4300-01 gives
// Dzial 750, Rozdzial 75023, Paragraf 4300 and Subanalityka 01. With three parts Subanalityka is
// left out; fewer than three must not be passed.
QString position(const char *classification, const QStringList &amounts)
{
    const QStringList parts = QString::fromLatin1(classification).split('-');
    QString text = QStringLiteral("<Pozycja><Dzial>%1</Dzial><Rozdzial>%2</Rozdzial><Paragraf>%3</Paragraf>").arg(parts[0], parts[1], parts[2]);
    if (parts.size() > 3)
        text += QStringLiteral("<Subanalityka>%1</Subanalityka>").arg(parts[3]);
    return text + amounts.join(QString()) + QStringLiteral("</Pozycja>");
}

TEST_F(BudgetReportXmlTest, OneReportIsTheFormsAmountsByClassificationUpToThePeriod)
{
    const QString file = path(QStringLiteral("rb28s.xml"));
    ASSERT_TRUE(writtenReport(file, 6, QStringLiteral("Rb-28S"), 1, 2, 1, QStringLiteral("Jan O'Brien")));
    // The count is that of opening tags: 13 for the root, header and unit, 1 for Pozycje, 8 + 9 +
    // 9 for the three positions, 5 for Razem and 1 for Sporzadzil, which makes 46.
    EXPECT_EQ(dialogs().shown().last().message.text, QStringLiteral("Zapisano 46 elementów XML do pliku „%1”.").arg(file));
    EXPECT_EQ(document(file).count(QRegularExpression(QStringLiteral("<[A-Za-z]"))), 46);
    // The totals add up the positions: Wydatki 100.10 + 0.00 + 25.50 = 125.60 and Zaangazowanie
    // 100.10 + 50.00 + 25.50 = 175.60. DataDo is the last day of period 6, and the ampersand and
    // apostrophe must come out as entities.
    EXPECT_EQ(document(file),
              QStringLiteral("<Sprawozdanie><Naglowek><Formularz>Rb-28S</Formularz><Rok>2026</Rok><Okres>6</Okres>"
                             "<DataOd>2026-01-01</DataOd><DataDo>2026-06-30</DataDo><Korekta>1</Korekta><NrKorekty>2</NrKorekty>"
                             "</Naglowek><Jednostka><Nazwa>Gmina Próbna &amp; Okolice</Nazwa><NIP>1234563218</NIP><REGON>123456785</REGON>"
                             "</Jednostka><Pozycje>")
                  + position("750-75023-4210", {"<Wydatki>100.10</Wydatki>", "<Koszty>0.00</Koszty>", "<Zaangazowanie>100.10</Zaangazowanie>",
                                                "<SrodkiPieniezne>0.00</SrodkiPieniezne>"})
                  + position("750-75023-4300-01", {"<Wydatki>0.00</Wydatki>", "<Koszty>0.00</Koszty>", "<Zaangazowanie>50.00</Zaangazowanie>",
                                                   "<SrodkiPieniezne>0.00</SrodkiPieniezne>"})
                  + position("750-75023-4300-02", {"<Wydatki>25.50</Wydatki>", "<Koszty>25.50</Koszty>", "<Zaangazowanie>25.50</Zaangazowanie>",
                                                   "<SrodkiPieniezne>0.00</SrodkiPieniezne>"})
                  + QStringLiteral("</Pozycje><Razem><Wydatki>125.60</Wydatki><Koszty>25.50</Koszty><Zaangazowanie>175.60</Zaangazowanie>"
                                   "<SrodkiPieniezne>0.00</SrodkiPieniezne></Razem><Sporzadzil>Jan O&apos;Brien</Sporzadzil></Sprawozdanie>"));
    EXPECT_EQ(m_viewerOpened, 1);
    EXPECT_EQ(m_shownMessages, QStringList{QStringLiteral("Informacja: Sprawozdanie Rb-28S za okres 6/2026: pozycji klasyfikacji 3.")});

    // The other forms: their own amounts, differences where they report what is still open.
    const struct {
        // The lower-case rb-n is there because a form's name is accepted in that spelling too.
        const char *form;
        int period;
        // 0 merges the sub-analytics of a paragraph: 4300-01 and 4300-02 become one position with
        // Zaangazowanie 50.00 + 25.50 = 75.50.
        int sub;
        // A part of the document, not the whole. For Rb-50W it runs on to the closing Pozycje tag,
        // to prove that no position follows.
        QString expected;
    } cases[] = {
        {"Rb-28S", 6, 0,
         position("750-75023-4300", {"<Wydatki>25.50</Wydatki>", "<Koszty>25.50</Koszty>", "<Zaangazowanie>75.50</Zaangazowanie>",
                                     "<SrodkiPieniezne>0.00</SrodkiPieniezne>"})},
        {"Rb-Z", 12, 1,
         position("750-75023-4210", {"<Zaangazowanie>1099.10</Zaangazowanie>", "<Wydatki>1099.10</Wydatki>", "<Zobowiazania>0.00</Zobowiazania>"})
             + position("750-75023-4300-01", {"<Zaangazowanie>50.00</Zaangazowanie>", "<Wydatki>0.00</Wydatki>",
                                              "<Zobowiazania>50.00</Zobowiazania>"})},
        {"rb-n", 3, 1, position("700-70005-0830", {"<Dochody>200.00</Dochody>", "<Wplywy>200.00</Wplywy>", "<Naleznosci>0.00</Naleznosci>"})},
        {"Rb-N", 4, 1, position("700-70005-0830", {"<Dochody>280.00</Dochody>", "<Wplywy>200.00</Wplywy>", "<Naleznosci>80.00</Naleznosci>"})},
        {"Rb-50W", 1, 1, position("750-75023-4210", {"<Wydatki>100.10</Wydatki>", "<Zaangazowanie>100.10</Zaangazowanie>"}) + "</Pozycje>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(writtenReport(file, c.period, QString::fromLatin1(c.form), 0, 0, c.sub));
        const QString xml = document(file);
        EXPECT_TRUE(xml.contains(c.expected)) << xml.toStdString();
        // Without a correction the header ends right after Korekta, so NrKorekty is absent and not
        // written as 0.
        EXPECT_TRUE(xml.contains(QStringLiteral("<Korekta>0</Korekta></Naglowek>")));
    }
}

// The viewer decides: going on writes the file, declining leaves an earlier
// file of that name as it was.
TEST_F(BudgetReportXmlTest, TheFileIsWrittenOnlyWhenTheViewerSaysToGoOn)
{
    // Two classifications wrong in different ways: the first has three parts of the wrong form,
    // the second a chapter from outside its division. Both still count as positions, hence 3 + 2 =
    // 5 in the information message.
    line(5, "75-123-1", "10.00", "w", {"RODZAJ_WY"});
    line(5, "750-80101-4210", "1.00", "w", {"RODZAJ_WY"});
    const QString file = path(QStringLiteral("rb28s.xml"));
    put(file, "earlier");
    m_goOn = 0;
    // The empty preparer brings the warning that heads the list. No dialog is announced, as
    // declining ends the export quietly.
    EXPECT_FALSE(exportReport(file, 6, QStringLiteral("Rb-28S"), 0, 0, 1, QString()));
    EXPECT_EQ(contents(file), QByteArray("earlier"));
    EXPECT_EQ(m_shownMessages,
              (QStringList{QStringLiteral("Ostrzeżenie: Nie podano osoby sporządzającej sprawozdanie."),
                           QStringLiteral("Błąd: Klasyfikacja budżetowa „75-123-1” nie ma postaci dział-rozdział-paragraf (np. 750-75023-4300)."),
                           QStringLiteral("Błąd: Rozdział 80101 klasyfikacji budżetowej „750-80101-4210” nie należy do działu 750."),
                           QStringLiteral("Informacja: Sprawozdanie Rb-28S za okres 6/2026: pozycji klasyfikacji 5.")}));

    // The next validation replaces the messages; the user goes on in spite of the errors.
    m_goOn = 1;
    EXPECT_TRUE(writtenReport(file, 6, QStringLiteral("Rb-28S")));
    // A preparer is named this time, so the warning is gone; two errors and the information
    // remain.
    EXPECT_EQ(m_shownMessages.size(), 3);
    EXPECT_TRUE(document(file).contains(QStringLiteral("<Dzial>75</Dzial><Rozdzial>123</Rozdzial><Paragraf>1</Paragraf>")));
    EXPECT_EQ(m_viewerOpened, 2);
}

// A header the server cannot report on: the viewer lists the error, and a
// user who goes on all the same gets the server's refusal and no file.
TEST_F(BudgetReportXmlTest, AWrongHeaderIsReportedAndNeverWritten)
{
    const struct {
        qint64 year;
        qint64 period;
        // One name carries a quote and a comment mark, to show that it is handled as a value and
        // reported as an unknown form.
        const char *form;
        int correction;
        const char *error;
    } cases[] = {
        {99, 6, "Rb-28S", 0, "Rok obrotowy 99 nie należy do firmy."},
        {kYear, 13, "Rb-28S", 0, "Okres sprawozdawczy 13 nie jest miesiącem roku obrotowego 2026."},
        {kYear, 6, "Rb-28S'; --", 0, "Nieznany formularz sprawozdania „Rb-28S'; --”."},
        {kYear, 6, "Rb-27S", 1, "Korekta sprawozdania wymaga numeru korekty."},
    };
    const QString file = path(QStringLiteral("zly.xml"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // The same wording is expected twice, in the viewer's list and in the dialog after going
        // on, so validation and export must describe an error alike.
        dialogs().expectMessage(QString::fromUtf8(c.error));
        EXPECT_FALSE(exportReport(file, c.period, QString::fromUtf8(c.form), c.correction, 0, 1, QStringLiteral("Jan Nowak"), c.year));
        EXPECT_EQ(m_shownMessages, QStringList{QStringLiteral("Błąd: ") + QString::fromUtf8(c.error)});
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(BudgetReportXmlTest, FailuresAreReportedAndLeaveNoFile)
{
    const QString file = path(QStringLiteral("rb.xml"));
    // No file name: nothing is validated.
    dialogs().expectMessage(QStringLiteral("Proszę wskazać plik!"));
    EXPECT_FALSE(exportReport(QStringLiteral("  "), 6, QStringLiteral("Rb-28S")));
    EXPECT_EQ(m_viewerOpened, 0);

    // A folder that cannot be written: the writer's message.
    dialogs().expectMessage(QStringLiteral("Wystąpił błąd otwarcia pliku."));
    EXPECT_FALSE(exportReport(path(QStringLiteral("brak/rb.xml")), 6, QStringLiteral("Rb-28S")));

    // A failed validation call shows the server's text; the viewer still opens.
    db().exec(QStringLiteral("DROP TABLE BT_DANE"));
    // The export before this one may have opened the viewer, so the count starts over.
    m_viewerOpened = 0;
    // PostgreSQL folds unquoted names to lower case, so its error text spells the table
    // differently.
    const QString table = onPostgres() ? QStringLiteral("bt_dane") : QStringLiteral("BT_DANE");
    // Two dialogs: one from the failed validation and, since the viewer answers 1, one from the
    // export that follows.
    dialogs().expectMessage(table);
    dialogs().expectMessage(table);
    EXPECT_FALSE(exportReport(file, 6, QStringLiteral("Rb-28S")));
    EXPECT_EQ(m_viewerOpened, 1);
    EXPECT_FALSE(QFile::exists(file));
}

// The package: the firm and one flag per report in the window's order, the
// reports of the whole latest year; nothing ticked still makes a package.
TEST_F(BudgetReportXmlTest, ThePackageWindowSendsTheTickedReports)
{
    const QString file = path(QStringLiteral("paczka.xml"));
    lusor1::BudgetPackageWindow window(QStringLiteral("xml_PaczkaSprBudzet_1_0"), file, lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Paczka sprawozdań"));
    for (int i = 0; i < lusor1::kBudgetReportCount; ++i)
        EXPECT_FALSE(window.reportBox(i)->isChecked());
    EXPECT_EQ(window.reportBox(6)->text(), QStringLiteral("Rb-Z"));
    window.reportBox(2)->setChecked(true);
    window.reportBox(6)->setChecked(true);
    // The firm comes first, so box i sits at index i + 1: boxes 2 and 6 set the values at 3 and 7.
    EXPECT_EQ(window.packageArguments(), (QVariantList{kFirm, 0, 0, 1, 0, 0, 0, 1}));
    dialogs().expectMessage(QStringLiteral(" XML do pliku „%1”.").arg(file));
    window.confirmButton()->click();
    EXPECT_EQ(window.result(), 1);
    const QString xml = document(file);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<PaczkaSprawozdan><Wersja>1.0</Wersja><Sprawozdanie><Naglowek><Formularz>Rb-28S</Formularz>"
                                              "<Rok>2026</Rok><Okres>12</Okres>")))
        << xml.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<Sprawozdanie>")), 2);
    EXPECT_LT(xml.indexOf(QStringLiteral("Rb-28S")), xml.indexOf(QStringLiteral("<Formularz>Rb-Z</Formularz>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Wydatki>1099.10</Wydatki>"))) << "July counts in the whole year";

    const struct {
        bool confirm;
        const char *code;
        int result;
        // The bytes left in the file. Each round first puts "earlier" there, so a cancelled or
        // refused package is seen to leave an existing file alone. With nothing ticked the package
        // has two elements, the root and Wersja.
        QByteArray file;
    } cases[] = {
        {true, "xml_PaczkaSprBudzet_1_0", 1, "<PaczkaSprawozdan>\r\n<Wersja>1.0</Wersja>\r\n</PaczkaSprawozdan>\r\n"},
        {false, "xml_PaczkaSprBudzet_1_0", 0, "earlier"},
        {true, "xml_Paczka; DROP TABLE FIRMA", 0, "earlier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        put(file, "earlier");
        // Installed anew in each round because the lambda refers to the current case; it presses a
        // button in the window that SPRBUDZETPARAMS opens.
        lusor1::setBudgetPackageDriver([&](lusor1::BudgetPackageWindow &w) { (c.confirm ? w.confirmButton() : w.cancelButton())->click(); });
        if (c.result == 0 && c.confirm)
            dialogs().expectMessage(QStringLiteral("nie może być nazwą procedury eksportu"));
        if (c.result == 1)
            dialogs().expectMessage(QStringLiteral("Zapisano 2 elementy XML do pliku „%1”.").arg(file));
        EXPECT_EQ(lusor1::SPRBUDZETPARAMS(QString::fromLatin1(c.code), file), c.result);
        QByteArray written = contents(file);
        // Unlike document(), this keeps the line breaks, so the CRLF endings are compared as well.
        written.replace(QByteArray(R"(<?xml version="1.0" encoding="windows-1250"?>)") + "\r\n", QByteArray());
        EXPECT_EQ(written, c.file);
    }
}

} // namespace
