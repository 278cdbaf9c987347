/*
 * Builds the purchases of March 2010 in a test database and checks how much of them was paid by a
 * chosen day, with the VAT that falls to the paid part. calculate() replaces the user's list in
 * KOMUNIKAT and fills the global queue GLO_ZAPLATY_Q; setShowPayments() then changes which lines
 * of that list the queue holds. The window tests drive the same logic through two steps, the table
 * and the print. The queue, the scripted report answer and the calendar picker outlive a single
 * test, so the fixture resets them. A last test runs the sum over the demonstration firm.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/RefundPaymentWindow.h"
#include "product/kesta1/ReportParameters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kesta4::vat7;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

// Firm 7 and user 3 own the rows under test. The neighbours kFirm + 1 and kUser + 1 own rows that
// must stay out of the sum, or must still be there after it.
constexpr int kFirm = 7;
constexpr int kUser = 3;

// Dates are plain day numbers, so an offset is ordinary addition: 2 March 2010 plus 5 is 7 March
// 2010.
int day(int y, int m, int d) { return Date::fromYmd(y, m, d); }
// A month is named by its second day, the form in which DATA_OKRESU is stored here.
int march2010() { return day(2010, 3, 2); }

// Purchases of March 2010 of one firm: A paid in full before the day, B half
// paid before it and half on the day itself, C paid in cash after it, D not
// paid; beside them a sale, a purchase of April and another firm's invoice.
class RefundPaymentFixture : public testsupport::DbTest {
protected:
    // The three invoices beside A to D each miss one condition of the sum: FS/1 the register type,
    // FZ/5 the period, FZ/9 the firm. They were all paid before 25 April, so a condition dropped
    // from the sum would raise it by 500 or by 100 and show at once.
    void SetUp() override
    {
        DbTest::SetUp();
        const qint64 a = invoice(kFirm, march2010(), "FZ/1", "Hurtownia Alfa", "Towary", "1230.00", "230.00");
        pay(a, day(2010, 4, 10), "1230.00");
        const qint64 b = invoice(kFirm, march2010(), "FZ/2", "Beta S.A.", "Usługi", "615.00", "115.00");
        pay(b, day(2010, 4, 20), "300.00");
        // Falls on the very day the tests use as the limit, 25 April. Only earlier payments count,
        // so these 315.00 stay out.
        pay(b, day(2010, 4, 25), "315.00");
        const qint64 c = invoice(kFirm, march2010(), "FZ/3", "Gamma", "Paliwo", "246.00", "46.00");
        // Paid ten days after the limit, but marked as cash, and a cash payment counts although it
        // is late.
        pay(c, day(2010, 5, 5), "246.00", true);
        invoice(kFirm, march2010(), "FZ/4", "Delta", "Czynsz", "123.00", "23.00");
        pay(invoice(kFirm, march2010(), "FS/1", "Odbiorca", "Sprzedaż", "500.00", "100.00", "S"), day(2010, 4, 1), "500.00");
        pay(invoice(kFirm, day(2010, 4, 2), "FZ/5", "Alfa", "Kwiecień", "100.00", "20.00"), day(2010, 4, 3), "100.00");
        pay(invoice(kFirm + 1, march2010(), "FZ/9", "Obca", "Inna firma", "100.00", "20.00"), day(2010, 4, 3), "100.00");
        // Another user's list and a stale list of this user.
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST6) VALUES (?, 'L_ZAPLAT', 'obcy', 'S')"),
                  {kUser + 1});
        // After a calculation for user 3 this line has to be gone, while the one of user 4 above
        // has to stay.
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST6) VALUES (?, 'L_ZAPLAT', 'stary', 'S')"),
                  {kUser});
    }

    // Writes the three rows an invoice needs: the document head, its VAT row with the net taken as
    // gross less VAT (1230.00 - 230.00 = 1000.00), and the ledger entry that payments are booked
    // to. It is issued at period + 5 and booked a day later, which the list test finds again in P2
    // and P4. Returns the id of the head, which pay() expects.
    qint64 invoice(int firm, int period, const char *number, const char *partner, const char *description, const char *gross,
                   const char *vat, const char *registerType = "Z")
    {
        const int issued = period + 5;
        const qint64 header = db().insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, NR_DOK_ORG, NR_EWIDENCYJNY, DATA_DOK_ORG, DATA_KSIEG, DATA_OKRESU, OPIS_DOK) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID_NAG_DOK"),
            {firm, QString::fromUtf8(number), QStringLiteral("R-") + QString::fromUtf8(number), issued, issued + 1, period,
             QString::fromUtf8(description)});
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_NAG_DOK, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, KW_BRUTTO, NAZWA) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {firm, header, QString::fromLatin1(registerType), period,
                   (Decimal::fromText(QString::fromLatin1(gross)) - Decimal::fromText(QString::fromLatin1(vat))).toString(2),
                   QString::fromLatin1(vat), QString::fromLatin1(gross), QString::fromUtf8(partner)});
        m_entries[header] = db().insertReturningId(
            QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, NR_DOK, DATA_DOK, STRONA, KWOTA) "
                           "VALUES (?, ?, ?, ?, 'MA', ?) RETURNING ID_ROZRACHUNKU"),
            {firm, header, QString::fromUtf8(number), issued, QString::fromLatin1(gross)});
        return header;
    }

    // Books a payment on the ledger entry that invoice() noted for this head. The head must come
    // from invoice() in the same test: QMap::value gives 0 for an unknown key, and the payment
    // would then belong to entry 0.
    void pay(qint64 header, int date, const char *amount, bool cash = false)
    {
        db().exec(QStringLiteral("INSERT INTO ROZLICZENIE (ID_ROZRACHUNKU, DATA_ROZLICZENIA, KWOTA, GOTOWKA) VALUES (?, ?, ?, ?)"),
                  {m_entries.value(header), date, QString::fromLatin1(amount), cash ? 1 : 0});
    }

    // From the id of a document head to the id of its ledger entry; payments refer to the entry,
    // not to the document.
    QMap<qint64, qint64> m_entries;
};

class RefundPaymentSumTest : public RefundPaymentFixture {
protected:
    // The scripted answer can hold a reference to a local variable of the test that has just
    // ended, as the counter in the failure test does, so it must be replaced before anything can
    // call it again.
    void TearDown() override
    {
        GLO_ZAPLATY_Q().clear();
        kesta1::setReportParametersAnswer({});
        ormit::setCalendarPicker({});
        RefundPaymentFixture::TearDown();
    }
};

TEST_F(RefundPaymentSumTest, TheDayDefaultsToThe25thOfTheNextMonthAndFollowsThePickedMonth)
{
    // December 2009 gives 25 January 2010, so the step to the next month also has to carry the
    // year.
    const struct {
        int period;
        int expected;
    } cases[] = {{day(2009, 12, 2), day(2010, 1, 25)}, {march2010(), day(2010, 4, 25)}, {day(2010, 1, 1), day(2010, 2, 25)}};
    for (const auto &c : cases)
        EXPECT_EQ(RefundPaymentSum::defaultDay(c.period), c.expected) << Date::toIso(c.period).toStdString();

    RefundPaymentSum logic(db(), kFirm, kUser, march2010());
    ASSERT_EQ(logic.periods().size(), 12);
    EXPECT_EQ(logic.periods()[9].NAZWA_OKRESU, QStringLiteral("Październik"));
    EXPECT_EQ(logic.periods()[9].DATA_OKRESU, day(2010, 10, 2));
    EXPECT_EQ(logic.currentPeriod(), 2);
    // Choosing a month overwrites a day set by hand: 2 April gives way to 25 January 2011 once
    // December is chosen. Indexes run from 0, so March is 2, October 9 and December 11.
    logic.setDay(day(2010, 4, 2));
    logic.choosePeriod(11);
    EXPECT_EQ(logic.period(), day(2010, 12, 2));
    EXPECT_EQ(logic.day(), day(2011, 1, 25));

    // A period of no year offers no months.
    RefundPaymentSum none(db(), kFirm, kUser, 0);
    EXPECT_TRUE(none.periods().isEmpty());
    EXPECT_EQ(none.currentPeriod(), -1);
}

TEST_F(RefundPaymentSumTest, ListLinesSplitTheContractorAndShowASettlementDate)
{
    // Each case starts from the seven texts of one stored line. On an invoice line the first two
    // open with a five-digit day number, which is split off: 76000FV 12/2010 gives P1 "FV 12/2010"
    // and P2 "76000". On a line marked A the fifth text is a day number and comes out in P7 as
    // 20-04-2010. In the last case "B***" and 46 of the 60 letters make up the 50 characters that
    // are kept.
    const struct {
        QStringList texts;
        PaymentListEntry expected;
    } cases[] = {
        {{QStringLiteral("76000FV 12/2010"), QStringLiteral("76001R-7"), QStringLiteral("123.00"), QStringLiteral("100.00"),
          QStringLiteral("Hurtownia Alfa***Towary do sklepu"), QStringLiteral("S"), QStringLiteral("23.00")},
         {QStringLiteral("FV 12/2010"), QStringLiteral("76000"), QStringLiteral("R-7"), QStringLiteral("76001"),
          QStringLiteral("123.00"), QStringLiteral("100.00"), QStringLiteral("Towary do sklepu"), QStringLiteral("S"),
          QStringLiteral("23.00"), QStringLiteral("Hurtownia Alfa")}},
        {{QString(), QString(), QString(), QStringLiteral("40.00"), QString::number(day(2010, 4, 20)), QStringLiteral("A"), QString()},
         {{}, {}, {}, {}, {}, QStringLiteral("40.00"), QStringLiteral("20-04-2010"), QStringLiteral("A"), {}, {}}},
        // No mark: the whole text is the contractor, no description.
        {{QString(), QString(), QString(), QString(), QStringLiteral("Sam kontrahent"), QStringLiteral("S"), QString()},
         {{}, {}, {}, {}, {}, {}, {}, QStringLiteral("S"), {}, QStringLiteral("Sam kontrahent")}},
        // Only the first mark splits; the description is cut to 50.
        {{QString(), QString(), QString(), QString(), QStringLiteral("A***B***") + QString(60, QLatin1Char('x')), QStringLiteral("S"), QString()},
         {{}, {}, {}, {}, {}, {}, (QStringLiteral("B***") + QString(60, QLatin1Char('x'))).left(50), QStringLiteral("S"), {}, QStringLiteral("A")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RefundPaymentSum::entryOf(c.texts), c.expected) << c.texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(RefundPaymentSumTest, TheServerSumsPaymentsBeforeTheDayAndCashAndListsThemUnderTheirInvoices)
{
    // setDay() is not called, so the limit is the default for March, 25 April 2010.
    RefundPaymentSum logic(db(), kFirm, kUser, march2010());
    ASSERT_TRUE(logic.calculate()) << logic.error().toStdString();
    // A 1230 + half of B 300 + C in cash 246; VAT 230 + 115 * 300 / 615 + 46.
    EXPECT_EQ(logic.gross(), Decimal::fromText(u"1776.00"));
    // B's part is 115 x 300 / 615 = 56.0975..., which brings the sum to 332.0975 and, rounded once
    // at the end, to 332.10.
    EXPECT_EQ(logic.vat(), Decimal::fromText(u"332.10"));

    QStringList invoices;
    for (const PaymentListEntry &e : GLO_ZAPLATY_Q()) {
        EXPECT_TRUE(e.isInvoice());
        invoices << e.P1 + QLatin1Char(':') + e.P6;
    }
    // FZ/4 stays on the list with 0.00 paid, and FZ/2 shows only the 300.00 that counts, not the
    // 315.00 of the 25th.
    EXPECT_EQ(invoices, (QStringList{"FZ/1:1230.00", "FZ/2:300.00", "FZ/3:246.00", "FZ/4:0.00"}));
    const PaymentListEntry &first = GLO_ZAPLATY_Q().first();
    EXPECT_EQ(first.P3, QStringLiteral("R-FZ/1"));
    EXPECT_EQ(first.P2.toInt(), march2010() + 5);
    EXPECT_EQ(first.P4.toInt(), march2010() + 6);
    EXPECT_EQ(first.P5, QStringLiteral("1230.00"));
    EXPECT_EQ(first.P9, QStringLiteral("230.00"));
    EXPECT_EQ(first.P10, QStringLiteral("Hurtownia Alfa"));
    EXPECT_EQ(first.P7, QStringLiteral("Towary"));

    // The payments, each under its invoice, without a new call.
    db().exec(QStringLiteral("DELETE FROM ROZLICZENIE"));
    // The payments were just deleted from their table, so the lines shown now can only come from
    // what the earlier calculation stored.
    ASSERT_TRUE(logic.setShowPayments(true));
    QStringList lines;
    for (const PaymentListEntry &e : GLO_ZAPLATY_Q())
        lines << (e.isInvoice() ? e.P1 : QStringLiteral("  ") + e.P7 + QLatin1Char(' ') + e.P6 + QLatin1Char('|') + e.P10);
    EXPECT_EQ(lines, (QStringList{"FZ/1", "  10-04-2010 1230.00|", "FZ/2", "  20-04-2010 300.00|", "FZ/3", "  05-05-2010 246.00|",
                                  "FZ/4"}));

    // Only this user's list was replaced.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND TEKST1 = 'obcy'"), {kUser + 1}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE TEKST1 = 'stary'")).toInt(), 0);
}

TEST_F(RefundPaymentSumTest, NoPurchasesGiveZeroAndAFailedCallLeavesNothingToPrint)
{
    // No invoice lies in June 2010. The call still succeeds with zero sums, which keeps an empty
    // month apart from a failure.
    RefundPaymentSum empty(db(), kFirm, kUser, day(2010, 6, 2));
    ASSERT_TRUE(empty.calculate());
    EXPECT_TRUE(empty.gross().isZero());
    EXPECT_TRUE(empty.vat().isZero());
    EXPECT_TRUE(GLO_ZAPLATY_Q().isEmpty());

    RefundPaymentSum logic(db(), kFirm, kUser, march2010());
    ASSERT_TRUE(logic.calculate());
    ASSERT_FALSE(GLO_ZAPLATY_Q().isEmpty());
    db().exec(QStringLiteral("DROP TABLE ROZLICZENIE"));
    int asked = 0;
    // Counts how often the report parameters are asked for. A print after a failed calculation
    // must stop before that question, so the counter has to stay at 0.
    kesta1::setReportParametersAnswer([&asked](int) { return ++asked, 1; });
    EXPECT_FALSE(logic.calculate());
    EXPECT_FALSE(logic.error().isEmpty());
    EXPECT_TRUE(logic.gross().isZero());
    EXPECT_TRUE(GLO_ZAPLATY_Q().isEmpty());
    EXPECT_FALSE(logic.print());
    EXPECT_EQ(asked, 0);
    // The call left nothing half-written: the last list stands.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ?"), {kUser}).toInt(), 0);
}

// Takes the invoices and the resetting of the globals from the sum tests, and adds scratch files
// for the printed PDF.
class RefundPaymentWindowTest : public RefundPaymentSumTest, protected testsupport::ScratchFiles {};

TEST_F(RefundPaymentWindowTest, TwoStepsShowTheSumsTheListAndPrintIt)
{
    testsupport::PrintGlobals globals;
    RefundPaymentSum logic(db(), kFirm, kUser, march2010());
    RefundPaymentWindow window(logic, kesta4::windowServices());
    EXPECT_EQ(window.step(), 1);
    EXPECT_EQ(window.dayEdit()->date(), QDate(2010, 4, 25));
    // This day is typed only to be overwritten: selecting row 4, May, moves it to 25 June.
    window.dayEdit()->setDate(QDate(2010, 4, 2));
    window.periodList()->setCurrentRow(4);
    EXPECT_EQ(window.dayEdit()->date(), QDate(2010, 6, 25));
    // Back to March, where the invoices are; this also resets the day to 25 April before the
    // calendar sets 10 May.
    window.periodList()->setCurrentRow(2);
    ormit::setCalendarPicker([](int, int, const QString &) { return QString::number(day(2010, 5, 10)); });
    window.calendar();
    EXPECT_EQ(window.dayEdit()->date(), QDate(2010, 5, 10));

    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(window.step(), 2);
    EXPECT_FALSE(window.nextButton()->isEnabled());
    EXPECT_TRUE(window.backButton()->isEnabled());
    // By 10 May B is paid in full: 1230 + 615 + 246.
    EXPECT_EQ(window.grossLabel()->text(), QStringLiteral("2 091,00"));
    // The VAT of the three invoices now paid in full: 230 + 115 + 46.
    EXPECT_EQ(window.vatLabel()->text(), QStringLiteral("391,00"));
    ASSERT_EQ(window.table()->rowCount(), 4);
    EXPECT_EQ(window.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Nr dokumentu"));
    EXPECT_EQ(window.table()->item(3, 4)->text(), QStringLiteral("")); // nothing paid, no VAT paid
    EXPECT_EQ(window.table()->item(3, 5)->text(), QStringLiteral("123,00"));
    EXPECT_EQ(window.table()->item(3, 6)->text(), QStringLiteral("0,00"));
    EXPECT_EQ(window.table()->item(0, 8)->text(), QStringLiteral("Hurtownia Alfa"));
    window.showPaymentsBox()->setChecked(true);
    // Four invoices and four payments, one of A, two of B and one of C. The first payment
    // therefore stands in row 1, right under A.
    ASSERT_EQ(window.table()->rowCount(), 8);
    EXPECT_EQ(window.table()->item(1, 7)->text(), QStringLiteral("10-04-2010"));
    EXPECT_EQ(window.table()->item(1, 8)->text(), QString());

    // The print: the parameters refused, nothing; accepted, the list as the window shows it.
    kesta1::setReportParametersAnswer([](int kind) { return kind == 2 ? 2 : 0; });
    window.printList();
    EXPECT_TRUE(vessa::DANE_OPIS_PRN.isEmpty());
    kesta1::setReportParametersAnswer([](int) { return 1; });
    // Sends the print to a PDF whose name the scripted file dialog supplies, so that the text can
    // be read back and compared.
    vessa::GGG_EMAILPDFSAVEAS = 1;
    const QString file = path(QStringLiteral("zaplaty.pdf"));
    dialogs().expectFile(file);
    QTest::keyClick(&window, Qt::Key_F3);
    const auto pages = testsupport::readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    const QString shown = testsupport::pdfLines(pages[0]).join(QLatin1Char('\n'));
    for (const char *expected : {"Faktury zakupu", "Okres dla VAT: Marzec", "Zapłaty do dnia: 10-05-2010", "FZ/2", "10-04-2010",
                                 "Razem narastająco 391,00 2 091,00", "Koniec wydruku"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << " in " << shown.toStdString();
    // Printing leaves the queue as the window shows it, with the four payment lines still in it.
    EXPECT_EQ(GLO_ZAPLATY_Q().size(), 8);

    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(window.step(), 1);
    EXPECT_TRUE(window.nextButton()->isEnabled());
}

TEST_F(RefundPaymentWindowTest, AFailedCallShowsTheDriversTextAndAnEmptyList)
{
    db().exec(QStringLiteral("DROP TABLE ROZRACHUNEK"));
    RefundPaymentSum logic(db(), kFirm, kUser, march2010());
    RefundPaymentWindow window(logic, kesta4::windowServices());
    dialogs().expectMessage(QString()); // the driver's own wording differs by engine
    // The window goes on to step 2 even though the calculation fails, but with zero sums, no rows,
    // printing disabled and a note in place of the list.
    window.next();
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(window.step(), 2);
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_EQ(window.grossLabel()->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(window.printButton()->isEnabled());
    EXPECT_FALSE(window.noteLabel()->text().isEmpty());
}

} // namespace

namespace {

class RefundPaymentDemoTest : public testsupport::DbTest {
protected:
    void TearDown() override
    {
        GLO_ZAPLATY_Q().clear();
        DbTest::TearDown();
    }
};

TEST_F(RefundPaymentDemoTest, TheDemoFirmHasPaidPartlyPaidAndUnpaidPurchases)
{
    useDemoFirm();
    RefundPaymentSum logic(db(), vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, Date::fromYmd(2013, 3, 2));
    ASSERT_TRUE(logic.calculate()) << logic.error().toStdString();
    EXPECT_GT(logic.gross(), Decimal());
    int full = 0, partly = 0, unpaid = 0;
    for (const PaymentListEntry &e : GLO_ZAPLATY_Q()) {
        // An invoice is unpaid at 0, full when the paid sum equals the gross, and partly paid
        // otherwise. The demonstration data must hold at least one of each.
        const Decimal gross = Decimal::fromText(e.P5), paid = Decimal::fromText(e.P6);
        (paid.isZero() ? unpaid : paid == gross ? full : partly) += 1;
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(partly, 0);
    EXPECT_GT(unpaid, 0);
}

} // namespace
