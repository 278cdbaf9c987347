/*
 * Checks the printed list of invoices and their payments, from the entries to the finished pages.
 * Two tests fill the shared list GLO_ZAPLATY_Q, print through the file dialog and read the PDF
 * back; the paging test lays the entries straight into a Report, where the font of each text can
 * be seen. The description lines in DANE_OPIS_PRN have to be set before printing, and the print
 * empties them. The fixture clears the shared list after each test.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/vat7_print/PaymentListReport.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/text/Date.h"

using namespace kesta4::vat7;
using kesta4::vat7_print::Prn_Raport_Lista_zaplat;
using platform::report::Report;
using platform::text::Date;
using testsupport::dialogs;

namespace {

// Fills the entry by position, so the order must follow the fields of PaymentListEntry. The two
// dates go in as day numbers in text form and are expected in print as 05-03-2010 and 08-03-2010.
PaymentListEntry invoiceLine(int n, const QString &gross, const QString &paid, const QString &vat)
{
    return {QStringLiteral("FZ/%1").arg(n), QString::number(Date::fromYmd(2010, 3, 5)), QStringLiteral("R/%1").arg(n),
            QString::number(Date::fromYmd(2010, 3, 8)), gross, paid, QStringLiteral("Towary"), QStringLiteral("S"), vat,
            QStringLiteral("Hurtownia %1").arg(n)};
}

// A payment under an invoice: most fields stay empty, and the date stands where an invoice has its
// description, already formatted as dd-MM-yyyy.
PaymentListEntry paymentLine(const QString &paid, int day)
{
    return {{}, {}, {}, {}, {}, paid, Date::toQDate(Date::fromYmd(2010, 4, day)).toString(QStringLiteral("dd-MM-yyyy")),
            QStringLiteral("A"), {}, {}};
}

class PaymentListReportTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The globals are created after the database fixture is up and released before it goes down,
    // which is why they are held by pointer and not as a plain member.
    void SetUp() override
    {
        DbTest::SetUp();
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    void TearDown() override
    {
        // The list outlives the test object, so entries left in it would show up in the next test
        // that prints.
        GLO_ZAPLATY_Q().clear();
        globals.reset();
        DbTest::TearDown();
    }
    // Prints the current GLO_ZAPLATY_Q and returns the pages read back. The file dialog must be
    // queued before the call, since the print asks for the name while it runs.
    QList<testsupport::PdfPage> printToPdf()
    {
        vessa::GGG_EMAILPDFSAVEAS = 1;
        const QString file = path(QStringLiteral("zaplaty.pdf"));
        dialogs().expectFile(file);
        Prn_Raport_Lista_zaplat(QStringLiteral("Faktury zakupu  "));
        return testsupport::readPdf(file);
    }
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

TEST_F(PaymentListReportTest, InvoiceLinesAreNumberedAndSummedPaymentLinesAreNot)
{
    useDemoFirm();
    // VAT adds up to 230.85 + 0 - 11.50 = 219.35. The second total is 1234.56 + 0 - 61.50 =
    // 1173.06, which fits gross and paid alike because they are equal in each invoice. The
    // payments of 1000.00 and 234.56 repeat what invoice 1 already shows as paid, so they must not
    // be added.
    GLO_ZAPLATY_Q() = {invoiceLine(1, QStringLiteral("1234.56"), QStringLiteral("1234.56"), QStringLiteral("230.85")),
                       paymentLine(QStringLiteral("1000.00"), 10), paymentLine(QStringLiteral("234.56"), 20),
                       invoiceLine(2, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")),
                       invoiceLine(3, QStringLiteral("-61.50"), QStringLiteral("-61.50"), QStringLiteral("-11.50"))};
    vessa::DANE_OPIS_PRN = {QStringLiteral("Okres dla VAT: Marzec"), QStringLiteral("Zapłaty do dnia: 25-04-2010")};
    const auto pages = printToPdf();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_GT(pages[0].width, pages[0].height); // landscape
    const QString shown = testsupport::pdfLines(pages[0]).join(QLatin1Char('\n'));
    for (const QString &expected :
         {vessa::DANE_NAZWA_FIRMY, QStringLiteral("Rok obrotowy: ") + vessa::DANE_LATA_OBROT_NAZWA, QStringLiteral("Faktury zakupu"),
          QStringLiteral("Okres dla VAT: Marzec"), QStringLiteral("Zapłaty do dnia: 25-04-2010"),
          QStringLiteral("Lp Nr dokumentu Data dok. Nr ewidencyjny Data księg. Kwota VAT Kwota brutto Zapłacono Opis / Data "
                         "rozliczenia Kontrahent"),
          QStringLiteral("1 FZ/1 05-03-2010 R/1 08-03-2010 230,85 1 234,56 1 234,56 Towary Hurtownia 1"),
          QStringLiteral("1 000,00 10-04-2010"), QStringLiteral("234,56 20-04-2010"),
          // Gross and VAT of 0 blank, paid 0 printed; a negative amount with its minus.
          QStringLiteral("2 FZ/2 05-03-2010 R/2 08-03-2010 0,00 Towary"),
          QStringLiteral("3 FZ/3 05-03-2010 R/3 08-03-2010 -11,50 -61,50 -61,50"),
          QStringLiteral("Razem na stronie 219,35 1 173,06"), QStringLiteral("Razem narastająco 219,35 1 173,06"),
          QStringLiteral("Koniec wydruku"), QStringLiteral("Strona 1 / 1")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << " in " << shown.toStdString();
    // If payment lines took numbers, the two after invoice 1 would be 2 and 3, and FZ/2 would
    // print as number 4.
    EXPECT_FALSE(shown.contains(QStringLiteral("4 FZ")));
    // The description lines are used up by one print, while the list of entries is left as it was.
    EXPECT_TRUE(vessa::DANE_OPIS_PRN.isEmpty());
    EXPECT_EQ(GLO_ZAPLATY_Q().size(), 5);
}

TEST_F(PaymentListReportTest, PagesBreakWithTotalsAndPaymentLinesPrintInItalics)
{
    QList<PaymentListEntry> entries;
    for (int n = 1; n <= 60; ++n)
        entries << invoiceLine(n, QStringLiteral("10.00"), QStringLiteral("10.00"), QStringLiteral("1.00"));
    // Placed right after the first invoice, so page 1 holds 26 invoices and this payment: 27 lines
    // with a total of 260,00, not 270,00.
    entries.insert(1, paymentLine(QStringLiteral("10.00"), 10));
    vessa::DANE_OPIS_PRN = {QStringLiteral("Okres dla VAT: Marzec"), QStringLiteral("Zapłaty do dnia: 25-04-2010")};
    Report report(kesta4::vat7_print::paymentListLayout());
    kesta4::vat7_print::layPaymentList(entries, QStringLiteral("Faktury zakupu"), report);
    const auto &pages = report.pages();
    ASSERT_EQ(pages.size(), 2);
    // 27 lines under the header and the two description lines, the rest on the next page.
    const QList<int> perPage{27, 34};
    for (int p = 0; p < pages.size(); ++p) {
        int lines = 0;
        QStringList totals;
        // Each entry has exactly one text that matches here, its document number or the payment's
        // date, so counting them counts the lines.
        for (const auto &item : pages[p].items) {
            if (item.text == QStringLiteral("10-04-2010") || item.text.startsWith(QStringLiteral("FZ/")))
                ++lines;
            if (item.text == QStringLiteral("10-04-2010") || item.text == QStringLiteral("FZ/1")) {
                EXPECT_EQ(item.font.italic, item.text == QStringLiteral("10-04-2010")) << item.text.toStdString();
            }
            // The comma also picks up the amounts of the single rows, so the totals are looked for
            // as one unbroken run within the joined text.
            if (item.text.contains(QStringLiteral("Razem")) || item.text.contains(QLatin1Char(',')))
                totals << item.text;
        }
        EXPECT_EQ(lines, perPage[p]) << p;
        const QString all = totals.join(QLatin1Char(' '));
        // Page 1: 26 invoices; page 2: the other 34, running total all 60.
        EXPECT_TRUE(all.contains(p == 0 ? QStringLiteral("Razem na stronie 26,00 260,00 Razem narastająco 26,00 260,00")
                                        : QStringLiteral("Razem na stronie 34,00 340,00 Razem narastająco 60,00 600,00")))
            << all.toStdString();
    }
}

TEST_F(PaymentListReportTest, AnEmptyListStillPrintsTheFrameWithZeroTotals)
{
    // With no entries there is still one page with its header and totals. The totals print 0,00,
    // unlike the gross and VAT of an invoice line, which stay blank at zero.
    GLO_ZAPLATY_Q().clear();
    const auto pages = printToPdf();
    ASSERT_EQ(pages.size(), 1);
    const QString shown = testsupport::pdfLines(pages[0]).join(QLatin1Char('\n'));
    for (const char *expected : {"Faktury zakupu", "Nr dokumentu", "Razem na stronie 0,00 0,00", "Razem narastająco 0,00 0,00",
                                 "Koniec wydruku"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << " in " << shown.toStdString();
}

} // namespace
