/*
 * Checks the VAT-7 prints and overprints on two levels. Where the content of a page matters, the
 * print is built from a return and laid into page items, whose texts, fonts and places are
 * compared in layout units. Where the way to the printer matters, the print runs against a test
 * printer and the words are read back from its PDF in points. The prints called by name work on
 * the one shared return in hand, so those tests start it anew first; the other tests pass a return
 * of their own.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "PrintChecks.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "kesta4/vat7_print/Vat7Prints.h"
#include "platform/report/Report.h"
#include "server/demo/Demo.h"

#include <QRegularExpression>

using namespace platform::report;
using kesta4::DeclarationPrint;
using kesta4::vat7::ReturnInHand;
using testsupport::dialogs;
using testsupport::PdfPage;
using testsupport::PdfPrinter;
using testsupport::filledReturn;
using testsupport::nearest;

namespace {

// One print and what it must leave behind: the form template, plain print or overprint, the job
// name and the number of pages. The job name is compared letter for letter, so the small "nadruk"
// of template 13 counts.
struct PrintCase {
    int templateNumber;
    bool overprint;
    const char *job;
    int pages;
};
// The fifteen prints.
constexpr PrintCase kPrints[] = {
    {1, false, "Prn_VAT7", 2},         {1, true, "Prn_VAT7_Nadruk", 2},        {11, false, "Prn_VAT7_11", 2},
    {11, true, "Prn_VAT7_Nadruk_11", 2}, {12, false, "Prn_VAT7_12", 2},        {12, true, "Prn_VAT7_Nadruk_12", 2},
    {13, false, "Prn_VAT7_13", 2},     {13, true, "Prn_VAT7_nadruk_13", 2},    {14, false, "Prn_VAT7_14", 2},
    {14, true, "Prn_VAT7_Nadruk_14", 2}, {15, false, "Prn_VAT7_15", 3},        {15, true, "Prn_VAT7_Nadruk_15", 3},
    {16, false, "Prn_VAT7_16", 2},     {16, true, "Prn_VAT7_Nadruk_16", 2},    {17, false, "Prn_VAT7_17", 2},
};

// Names the case in failure traces: "13" for the plain print of template 13, "13 nadruk" for its
// overprint.
QString caseName(const PrintCase &c)
{
    return QStringLiteral("%1%2").arg(c.templateNumber).arg(c.overprint ? QStringLiteral(" nadruk") : QString());
}

// Joins the database fixture with the two ways of getting pages, printed() through the test
// printer and laid() without output. The scratch folder for PDF files comes in through
// PrintedPages.
class Vat7PrintsTest : public testsupport::DbTest, protected testsupport::PrintedPages {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    void TearDown() override
    {
        globals.reset();
        DbTest::TearDown();
    }
    // Builds a print, by default from an empty return, which is enough where just the layout is
    // wanted. A print that cannot be built fails the test with the builder's error text, and the
    // caller goes on with an empty print that has no pages.
    static DeclarationPrint printOf(int templateNumber, bool overprint, const ReturnInHand &hand = {})
    {
        QString error;
        const auto print = kesta4::vat7Print(templateNumber, overprint, hand, &error);
        EXPECT_TRUE(print) << error.toStdString();
        return print.value_or(DeclarationPrint{});
    }
    // The texts of a page in the order of its items. Choices and ticks are left out, and each
    // entry is a whole item, so a later contains() on the list asks for an equal text and not for
    // a part of one.
    static QStringList texts(const Page &page)
    {
        QStringList all;
        for (const PageItem &item : page.items)
            if (item.kind == ControlKind::Text)
                all << item.text;
        return all;
    }

    // Held by pointer so that it can be made after the database is set up and dropped before the
    // database is taken down.
    std::unique_ptr<testsupport::PrintGlobals> globals;
};

} // namespace

// Each print of a filled return: every value on its page where the layout puts
// it, moved by the offsets (12 and 8 mm), under the print's job name.
TEST_F(Vat7PrintsTest, EveryValueOfEveryPrintStandsWhereItsLayoutPutsIt)
{
    // The same 12 and 8 go to declarationOrigin below; change them together, or every value will
    // seem to be misplaced.
    vessa::DEKLARACJE_XPOS = 12;
    vessa::DEKLARACJE_YPOS = 8;
    for (const PrintCase &c : kPrints) {
        SCOPED_TRACE(caseName(c).toStdString());
        // Serves as the list of fields: filledReturn takes the box names and pictures from it, and
        // the later check takes the places.
        const DeclarationPrint layoutOnly = printOf(c.templateNumber, c.overprint);
        const ReturnInHand hand = filledReturn(layoutOnly, c.templateNumber);
        const QList<PdfPage> pages = printed([&] {
            EXPECT_EQ(kesta4::printVat7Return(hand, QStringLiteral("VAT-7"), c.overprint), 1);
        });
        EXPECT_EQ(lastJob, QString::fromLatin1(c.job));
        // A wrong page count ends the whole test and not just this case, since the check of the
        // places below pairs pages with bands by index.
        ASSERT_EQ(pages.size(), c.pages);

        const QPointF origin = kesta4::declarationOrigin(layoutOnly.layout.unit, 12, 8);
        const int checked = testsupport::expectValuesWhereLaid(layoutOnly, hand, pages, origin);
        // The count holds the values really found on the pages. Without this floor a layout that
        // lost its bands would pass, because there would be nothing to compare.
        EXPECT_GT(checked, 40);
    }
}

// The kind texts of the plain prints: "VAT-7K" with trailing blanks gives them,
// any other kind the monthly form's; the overprints are the same for both.
TEST_F(Vat7PrintsTest, TheQuarterlyKindPutsItsTextsIntoThePlainPrints)
{
    // The number in brackets runs with the template: template minus 10 on the quarterly form and
    // minus 4 on the monthly one, so template 12 shows (2) or (8).
    const struct {
        int templateNumber;
        QStringList quarterly;
        QStringList monthly;
    } cases[] = {
        {11, {"VAT-7K", "4. Kwartał", "Min. Fin. 2215", "(1)"}, {"VAT-7", "4. Miesiąc", "Min. fin. 2209/IIIB", "(7)"}},
        {12, {"VAT-7K", "4. Kwartał", "(2)"}, {"VAT-7", "4. Miesiąc", "(8)"}},
        {13, {"VAT-7K", "4. Kwartał", "(3)"}, {"VAT-7", "4. Miesiąc", "(9)"}},
        {14, {"VAT-7K", "4. Kwartał", "(4)"}, {"VAT-7", "4. Miesiąc", "(10)"}},
        {15, {"VAT-7K", "4. Kwartał", "(5)"}, {"VAT-7", "4. Miesiąc", "(11)"}},
        {16, {"VAT-7K", "4. Kwartał", "(6)"}, {"VAT-7", "4. Miesiąc", "(12)"}},
        {17, {"VAT-7K", "4. Kwartał", "(7)"}, {"VAT-7", "4. Miesiąc", "(13)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateNumber);
        const DeclarationPrint print = printOf(c.templateNumber, false);
        // Just the first kind is quarterly. The small letters of "vat-7k" make it another kind,
        // and so does an empty one, so the comparison must keep the case while it ignores trailing
        // blanks.
        for (const QString &kind : {QStringLiteral("VAT-7K "), QStringLiteral("VAT-7"), QStringLiteral("vat-7k"), QString()}) {
            const QList<PdfPage> pages = printed([&] {
                ReturnInHand hand;
                hand.startNew(c.templateNumber);
                kesta4::printVat7Return(hand, kind, false);
            });
            // At least two and not exactly two, because template 15 runs to three pages.
            ASSERT_GE(pages.size(), 2);
            const bool quarterly = kind == QLatin1String("VAT-7K ");
            const QString page1 = pages[0].text();
            // "VAT-7" is also found inside "VAT-7K", so on the monthly side the symbol proves
            // little; the caption of box 4 and the number in brackets tell the forms apart.
            for (const QString &expected : quarterly ? c.quarterly : c.monthly)
                EXPECT_TRUE(page1.contains(expected)) << kind.toStdString() << " " << expected.toStdString();
            // Checked both ways: the second page must carry the quarterly symbol for the quarterly
            // kind and must not carry it for the others.
            EXPECT_EQ(pages[1].text().contains(QLatin1String("VAT-7K")), quarterly) << kind.toStdString();
        }
        EXPECT_EQ(print.vat7kTexts.value(QStringLiteral("SYMBOL")), QStringLiteral("VAT-7K"));
    }
    // The legal lines of the quarterly forms.
    const QList<Page> t17 = laid(printOf(17, false), QStringLiteral("VAT-7K"));
    // value(0) gives an empty page if nothing was laid, so the check below fails instead of
    // reading past the end of the list.
    const QStringList page1 = texts(t17.value(0));
    // Compared with a whole item, so the run of blanks after the colon and the spelling must match
    // the print exactly.
    EXPECT_TRUE(page1.contains(QStringLiteral("Podstawa prawna:        Art.99 ust.2 lub 3 ustawy z dnia 11 marca 2004r. o podatku "
                                              "od towarów i usług (Dz.U. z 2011r. Nr177, poz.1054, z poźn. zm.), zwanej dalej "
                                              "\"ustawą\".")));
    for (int t : {12, 13, 14, 15, 16}) {
        const DeclarationPrint over = printOf(t, true);
        EXPECT_TRUE(over.vat7kTexts.isEmpty()) << t;
    }
}

// The pictures: amounts whole and grouped with the minus in front (an empty
// amount 0), day numbers as dates (0 nothing), texts cut to their picture,
// the long name of template 17 in the smaller font, choices and ticks marked.
TEST_F(Vat7PrintsTest, ValuesPrintThroughTheirPictures)
{
    ReturnInHand hand;
    hand.startNew(17);
    // Longer than the field on purpose: 200 letters go in and the table below expects 150 of them.
    hand.setText(QStringLiteral("6"), QString(200, QLatin1Char('I')));
    // One letter more than the normal font takes; the end of this test tries 60.
    hand.setText(QStringLiteral("9"), QString(61, QLatin1Char('N')));
    // Together with box 45 this shows both directions of rounding: 1234567.49 goes down to 1 234
    // 567 and 1234.50 goes up to 1 235.
    hand.setText(QStringLiteral("20"), QStringLiteral("1234567.49"));
    hand.setText(QStringLiteral("21"), QStringLiteral("-15"));
    hand.setText(QStringLiteral("22"), QString());
    hand.setText(QStringLiteral("45"), QStringLiteral("1234.50"));
    hand.setText(QStringLiteral("79"), QStringLiteral("0"));
    hand.setText(QStringLiteral("8"), QStringLiteral("1"));
    hand.setText(QStringLiteral("7"), QStringLiteral("3"));
    hand.setText(QStringLiteral("66"), QStringLiteral("1"));
    hand.setText(QStringLiteral("67"), QStringLiteral("0"));
    hand.setText(QStringLiteral("74"), QString());
    const QList<Page> pages = laid(printOf(17, false, hand));
    ASSERT_EQ(pages.size(), 2);
    // Finds the text item at a place given in layout coordinates. Laid items are shifted by the
    // origin of 396 on both axes, so x 260 in the table is 656 on the page; less than one unit of
    // difference is allowed. The pointer leads into pages, and a null one means that no text
    // stands there.
    const auto itemAt = [&](int page, double x, double y) -> const PageItem * {
        for (const PageItem &item : pages[page].items)
            if (qAbs(item.rect.x() - 396 - x) < 1 && qAbs(item.rect.y() - 396 - y) < 1 && item.kind == ControlKind::Text)
                return &item;
        return nullptr;
    };
    // Pages count from 0, x and y are the layout's own coordinates, and the text and font size
    // must match exactly.
    struct Case {
        int page;
        double x, y;
        QString text;
        double points;
    } cases[] = {
        {0, 260, 1875, QString(150, QLatin1Char('I')), 7},
        {0, 250, 2823, QString(61, QLatin1Char('N')), 7},
        {0, 4188, 4375, QStringLiteral("1 234 567"), 10},
        {0, 4188, 4698, QStringLiteral("-15"), 10},
        {0, 4188, 4990, QStringLiteral("0"), 10},
        {0, 4188, 9771, QStringLiteral("1 235"), 10},
        {1, 5354, 8125, QStringLiteral("0"), 10},
    };
    for (const Case &c : cases) {
        const PageItem *item = itemAt(c.page, c.x, c.y);
        ASSERT_TRUE(item) << c.x << "," << c.y;
        EXPECT_EQ(item->text, c.text) << c.x << "," << c.y;
        EXPECT_EQ(item->font.points, c.points) << c.x << "," << c.y;
    }
    EXPECT_FALSE(itemAt(1, 3906, 9125)); // day 0 prints nothing

    // Each marked choice or tick is noted as page and x without the origin: an item at x 1975 on
    // the first page becomes "0:1579". Comparing the whole list also catches a mark that should
    // not be there.
    QStringList marked;
    for (int page = 0; page < 2; ++page)
        for (const PageItem &item : pages[page].items)
            if ((item.kind == ControlKind::Radio || item.kind == ControlKind::CheckBox) && item.checked)
                marked << QStringLiteral("%1:%2").arg(page).arg(item.rect.x() - 396);
    // Box 8's first mark and box 66's tick; box 7 holds neither choice, 67 holds 0.
    EXPECT_EQ(marked, QStringList({"0:1579", "1:2038"}));

    // The other side of the limit: 60 letters stay in the 10 point font, while the 61 above
    // dropped to 7.
    hand.setText(QStringLiteral("9"), QString(60, QLatin1Char('N')));
    const QList<Page> again = laid(printOf(17, false, hand));
    const auto name = std::find_if(again[0].items.cbegin(), again[0].items.cend(),
                                   [](const PageItem &item) { return item.text == QString(60, QLatin1Char('N')); });
    // Must stop the test here, because the next line reads through the iterator.
    ASSERT_NE(name, again[0].items.cend());
    EXPECT_EQ(name->font.points, 10);
}

// Template 1's plain print writes the fixed 0 in the tax cells of rows 2, 2a and
// 3, its overprint does not, and template 11 hides them and drops row 7.
TEST_F(Vat7PrintsTest, TheFixedNoughtsAndTheRenumberedForm)
{
    ReturnInHand hand;
    // The return stays one of template 1 and is laid into the prints of template 11 too. The print
    // is chosen by the number given to printOf, so the same values can be compared on both forms.
    hand.startNew(1);
    hand.setText(QStringLiteral("34"), QStringLiteral("3434"));
    hand.setText(QStringLiteral("35"), QStringLiteral("3535"));
    hand.setText(QStringLiteral("20a"), QStringLiteral("2020"));
    // The font is part of the match, so a "0" written in another font is not taken for one of the
    // fixed noughts.
    const auto noughts = [](const Page &page) {
        int count = 0;
        for (const PageItem &item : page.items)
            if (item.text == QLatin1String("0") && item.font == FontSpec{QStringLiteral("Courier"), 10, true})
                ++count;
        return count;
    };
    const QList<Page> t1 = laid(printOf(1, false, hand));
    EXPECT_EQ(noughts(t1[0]), 3);
    EXPECT_TRUE(texts(t1[0]).contains(QStringLiteral("3 434")));
    EXPECT_EQ(noughts(laid(printOf(1, true, hand))[0]), 0);

    for (bool over : {false, true}) {
        const QList<Page> t11 = laid(printOf(11, over, hand));
        const QStringList page1 = texts(t11[0]);
        EXPECT_EQ(noughts(t11[0]), 0) << over;
        EXPECT_FALSE(page1.contains(QStringLiteral("3 434"))) << over;
        EXPECT_FALSE(page1.contains(QStringLiteral("3 535"))) << over;
        // Box 20a must still print; otherwise the missing 3 434 and 3 535 could just as well mean
        // that no values reached the page.
        EXPECT_TRUE(page1.contains(QStringLiteral("2 020"))) << over;
    }
    const QStringList plain11 = texts(laid(printOf(11, false, hand))[0]);
    // The number on paper and the name in the return part here: the value is still stored under
    // "20a", while the form calls the box 21.
    EXPECT_TRUE(plain11.contains(QStringLiteral("21."))); // box of V20A
    EXPECT_TRUE(plain11.contains(QStringLiteral("23. Stawka")));
    EXPECT_FALSE(plain11.contains(QStringLiteral("20a.")));
}

// The paper forms of templates 15 and 16 have boxes 62 and 63: their overprints
// print them where the plain prints do, and nothing else of the plain form.
TEST_F(Vat7PrintsTest, TheOverprintsOf15And16PrintTheRefundTerms)
{
    for (int t : {15, 16}) {
        ReturnInHand hand;
        hand.startNew(t);
        hand.setText(QStringLiteral("62"), QStringLiteral("6200"));
        hand.setText(QStringLiteral("63"), QStringLiteral("6300"));
        // A choice is set as well, so that the last loop can show that the overprint draws no
        // choice control for it.
        hand.setText(QStringLiteral("7"), QStringLiteral("1"));
        const QList<Page> plain = laid(printOf(t, false, hand));
        const QList<Page> over = laid(printOf(t, true, hand));
        for (const QString &amount : {QStringLiteral("6 200"), QStringLiteral("6 300")}) {
            // The top left corner of the amount on the second page, or -1/-1 if it is not there.
            const auto at = [&](const QList<Page> &pages) {
                for (const PageItem &item : pages[1].items)
                    if (item.text == amount)
                        return item.rect.topLeft();
                return QPointF(-1, -1);
            };
            // Needed before the comparison below: an amount missing from both prints would give
            // -1/-1 twice and pass as equal.
            EXPECT_NE(at(over), QPointF(-1, -1)) << t;
            EXPECT_EQ(at(over), at(plain)) << t;
        }
        // Anything but plain text, such as a choice or a tick, fails here, and so does a text with
        // the form's symbol in it.
        for (const Page &page : over)
            for (const PageItem &item : page.items)
                EXPECT_TRUE(item.kind == ControlKind::Text && !item.text.contains(QLatin1String("VAT-7"))) << t;
    }
}

// Template 14's overprint marks the chosen boxes with an X alone.
TEST_F(Vat7PrintsTest, TheOverprintOf14MarksTheChoices)
{
    ReturnInHand hand;
    hand.startNew(14);
    hand.setText(QStringLiteral("7"), QStringLiteral("2"));
    hand.setText(QStringLiteral("63"), QStringLiteral("1"));
    const QList<Page> pages = laid(printOf(14, true, hand));
    // The marks are ordinary text items on this overprint, so they are sought by their text and
    // not by the kind of control. Box 7 holds the second choice and box 63 the first, one mark on
    // each page.
    QStringList marks;
    for (int page = 0; page < pages.size(); ++page)
        for (const PageItem &item : pages[page].items)
            if (item.text == QLatin1String("X"))
                marks << QStringLiteral("%1:%2").arg(page).arg(item.rect.x() - 396);
    EXPECT_EQ(marks, QStringList({"0:6173", "1:267"}));
    EXPECT_TRUE(texts(pages[0]).contains(QStringLiteral(" 1) ")));
}

// The register and the windows call one dispatcher: template 17 has no
// overprint, a template without a print answers cancelled; the host opens the
// prints by name on the return in hand.
TEST_F(Vat7PrintsTest, TheDispatcherAndTheHostReachEveryPrint)
{
    ReturnInHand hand;
    hand.startNew(17);
    // The overprint is asked for but the plain print of template 17 comes out, and it still
    // answers 1 for printed; the job name shows which one ran.
    printed([&] { EXPECT_EQ(kesta4::printVat7Return(hand, QStringLiteral("VAT-7"), true), 1); });
    EXPECT_EQ(lastJob, QStringLiteral("Prn_VAT7_17"));
    hand.startNew(16);
    printed([&] { kesta4::printVat7Return(hand, QStringLiteral("VAT-7K"), true); });
    EXPECT_EQ(lastJob, QStringLiteral("Prn_VAT7_Nadruk_16"));
    hand.startNew(41);
    // The answer 2 is the cancelled one.
    EXPECT_EQ(kesta4::printVat7Return(hand, QStringLiteral("VAT-7"), false), 2);

    for (const PrintCase &c : kPrints) {
        // The host's names carry no number for template 1, as in PRN_VAT7_NADRUK. The others put
        // the number last, as in PRN_VAT7_NADRUK_13.
        const QString name = c.templateNumber == 1 ? (c.overprint ? QStringLiteral("PRN_VAT7_NADRUK") : QStringLiteral("PRN_VAT7"))
                                                   : QStringLiteral("PRN_VAT7_%1%2")
                                                         .arg(c.overprint ? QStringLiteral("NADRUK_") : QString())
                                                         .arg(c.templateNumber);
        const auto *procedure = kesta4::exports().find(name);
        ASSERT_TRUE(procedure) << name.toStdString();
        // The procedure gets just the kind and reads the shared return, which must be of the same
        // template or the print would be refused.
        kesta4::vat7::returnInHand().startNew(c.templateNumber, QStringLiteral("VAT-7K"));
        const QList<PdfPage> pages = printed([&] { procedure->call({QStringLiteral("VAT-7K")}); });
        EXPECT_EQ(lastJob, QString::fromLatin1(c.job));
        EXPECT_EQ(pages.size(), c.pages) << name.toStdString();
    }
}

// A print from the menu takes only a return of its own form: the VAT-7
// prints and overprints and another template's VAT-7D print refuse a VAT-7D
// of the quarter, naming both, and print nothing; its own print prints it; a
// VAT-7K prints as one whatever kind the menu names.
TEST_F(Vat7PrintsTest, AMenuPrintTakesOnlyAReturnOfItsOwnForm)
{
    // A reference and not a copy: the procedures called below read this very object.
    ReturnInHand &hand = kesta4::vat7::returnInHand();
    hand.startNew(17, QStringLiteral("VAT-7D"));
    hand.setText(QStringLiteral("61"), QStringLiteral("5598"));
    // The first half is the same for every refusal, since it names the return in hand; the table
    // adds the half that names the form of the print asked for.
    const QString inHand = QStringLiteral("W pamięci programu jest deklaracja VAT-7D(4) (wzór 17), a ");
    // The second half says "wydruk" for a print and "nadruk" for an overprint. The last row has
    // the right kind but the wrong template, so both have to agree.
    const struct {
        const char *procedure;
        const char *told;
    } refused[] = {
        {"PRN_VAT7", "ten wydruk dotyczy deklaracji VAT-7(6) (wzór 1)."},
        {"PRN_VAT7_NADRUK", "ten nadruk dotyczy deklaracji VAT-7(6) (wzór 1)."},
        {"PRN_VAT7_17", "ten wydruk dotyczy deklaracji VAT-7(13) lub VAT-7K(7) (wzór 17)."},
        {"PRN_VAT7_NADRUK_16", "ten nadruk dotyczy deklaracji VAT-7(12) lub VAT-7K(6) (wzór 16)."},
        {"PRN_VAT7D_16", "ten wydruk dotyczy deklaracji VAT-7D(3) (wzór 16)."},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.procedure);
        dialogs().expectMessage(inHand + QString::fromUtf8(r.told));
        // Set to 1 beforehand so that the 2 checked below must have been written by the refusal.
        vessa::GLOBALRESPONSE = 1;
        EXPECT_TRUE(printed([&] { kesta4::exports().find(QString::fromLatin1(r.procedure))->call({QStringLiteral("VAT-7")}); }).isEmpty());
        EXPECT_EQ(jobs, 0);
        EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
        // No expected message is left over, so the refusal was really shown.
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
    EXPECT_EQ(printed([] { kesta4::exports().find(QStringLiteral("PRN_VAT7D_17"))->call({}); }).size(), 3);

    // The kind of the return and the kind handed over by the menu differ on purpose; the return's
    // own kind has to win.
    hand.startNew(17, QStringLiteral("VAT-7K"));
    const QList<PdfPage> quarterly =
        printed([] { kesta4::exports().find(QStringLiteral("PRN_VAT7_17"))->call({QStringLiteral("VAT-7")}); });
    ASSERT_EQ(quarterly.size(), 2);
    EXPECT_TRUE(quarterly[0].find(QStringLiteral("Kwartał")));
    EXPECT_FALSE(quarterly[0].find(QStringLiteral("Miesiąc")));
}

// No printer: the preview and the PDF still work; a cancelled print prints nothing.
TEST_F(Vat7PrintsTest, WithoutAPrinterThePdfIsMadeAndACancelPrintsNothing)
{
    // A test printer without a file stands for a machine that has no printer.
    PdfPrinter none{QString()};
    ReturnInHand hand;
    hand.startNew(17);
    hand.setText(QStringLiteral("46"), QStringLiteral("3223"));
    // Sends the print to a PDF file instead of the printer. The print clears the flag itself, as
    // checked below, so it holds for one print.
    vessa::GGG_EMAILPDFSAVEAS = 1;
    const QString file = path(QStringLiteral("vat7.pdf"));
    dialogs().expectFile(file);
    // Answers 2 although the PDF is written, so this result alone does not tell that nothing was
    // made.
    EXPECT_EQ(kesta4::PRN_VAT7_17(hand, QStringLiteral("VAT-7")), 2);
    EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 0);
    const auto pages = testsupport::readPdf(file);
    ASSERT_EQ(pages.size(), 2);
    // The amount prints as 3 223, and the blank splits it into two words in the PDF; the last
    // group is the one to look for.
    EXPECT_TRUE(pages[0].find(QStringLiteral("223")));

    dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1);
    // The cancel and the answer to its question are both arranged first, because the progress
    // window opens and closes within the print call.
    testsupport::cancelProgressWhenItOpens();
    EXPECT_EQ(kesta4::PRN_VAT7_NADRUK_16(hand, QStringLiteral("VAT-7")), 2);
    EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
    EXPECT_EQ(none.jobs, 0);
}

// A return the computation filled from the demonstration firm's register
// prints its boxes where the form has them.
TEST_F(Vat7PrintsTest, AComputedReturnPrintsItsBoxes)
{
    useDemoFirm();
    ReturnInHand hand;
    hand.startNew(17);
    hand.GLO_PROPORCJA_NALICZONEGO = 80;
    kesta4::vat7::ComputeContext context;
    context.firm = server::demo::kDemoFirm;
    // The day number of 20 January 2014. A fixed day keeps the result independent of the date on
    // which the test runs.
    context.today = 77820;
    context.dashRate = 13;
    // Answers the question about the method with 2 straight away, so the computation does not wait
    // for a dialog.
    context.askMethod = [](int, const QString &, const QString &) { return 2; };
    kesta4::vat7::computeReturn(db(), hand, *kesta4::vat7::vatTemplateNamed(QStringLiteral("OBLICZ_VAT7_17")),
                                kesta4::vat7::periodOf(2013, 3), context);
    // Checked before printing, so that a wrong computation is not mistaken for a misplaced value.
    ASSERT_EQ(hand.amount(QStringLiteral("46")).toString(0), QStringLiteral("3223"));
    const QList<PdfPage> pages = printed([&] { kesta4::PRN_VAT7_17(hand, QStringLiteral("VAT-7")); });
    ASSERT_EQ(pages.size(), 2);
    // The total of the output tax (3 223) and the input tax to deduct (2 507), on
    // their lines; with no offsets set the form sits at its designed origin of 396/396.
    const auto total = nearest(pages[0], QStringLiteral("223"), (396 + 9771) * 0.072);
    ASSERT_TRUE(total);
    // 10167 mils at 0.072 points each put the line about 732 points down the page.
    EXPECT_NEAR(total->yMin, (396 + 9771) * 0.072, 3);
    // The field has no width of its own, so its right edge is worked out: 14 digits of a 10 point
    // font at 0.556 of its size are 77.8 points, added to the left edge at 474.8, which makes
    // about 552.6.
    EXPECT_NEAR(total->xMax, (396 + 6198) * 0.072 + 14 * 10 * 0.556, 2.5);
    // The last group of 2 507, sought by height because the same digits may stand elsewhere on the
    // page.
    const auto second = nearest(pages[1], QStringLiteral("507"), (396 + 3406) * 0.072);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->yMin, (396 + 3406) * 0.072, 3);
}

// Saved as a PDF, each print of the return in hand is proposed under the
// return's form and period (and the annex's or part's name), not under the
// print's internal job name.
TEST_F(Vat7PrintsTest, ThePdfIsProposedUnderTheFormAndPeriodOfTheReturn)
{
    // A monthly return is named by month and year, as in 07.2013, and a quarterly one by quarter
    // and year, as in 2 kwartał 2012. Annexes and parts put their own name in front of the form's.
    const struct {
        int templateNumber;
        const char *kind;
        int period;
        const char *month; // VAT-UE box 4
        const char *procedure;
        QStringList arguments;
        const char *proposed;
    } cases[] = {
        {17, "VAT-7", kesta4::vat7::periodOf(2013, 7), "", "PRN_VAT7_17", {QStringLiteral("VAT-7")}, "VAT-7(13) 07.2013.pdf"},
        {16, "VAT-7K", kesta4::vat7::quarterPeriod(2012, 2), "", "PRN_VAT7_16", {QStringLiteral("VAT-7K")}, "VAT-7K(6) 2 kwartał 2012.pdf"},
        {17, "VAT-7D", kesta4::vat7::quarterPeriod(2013, 3), "", "PRN_VAT7D_17", {}, "VAT-7D(4) 3 kwartał 2013.pdf"},
        {17, "VAT-7", kesta4::vat7::periodOf(2013, 7), "", "PRN_VAT_ZZ", {}, "Wniosek VAT-ZZ (5) do VAT-7(13) 07.2013.pdf"},
        {42, "VAT-UE", kesta4::vat7::periodOf(2013, 7), "07", "PRN_VATUE_42", {}, "VAT-UE(2) 07.2013.pdf"},
        {42, "VAT-UE", kesta4::vat7::periodOf(2013, 7), "07", "PRN_VATUE_A_B_C_42", {QStringLiteral("C"), QStringLiteral("1")},
         "Załącznik C do VAT-UE(2) 07.2013.pdf"},
        {42, "VAT-UE", kesta4::vat7::quarterPeriod(2013, 1), "", "PRN_VATUE_42", {}, "VAT-UE(2) 1 kwartał 2013.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        ReturnInHand &hand = kesta4::vat7::returnInHand();
        hand.startNew(c.templateNumber, QString::fromLatin1(c.kind), c.period);
        hand.setText(QStringLiteral("4"), QString::fromLatin1(c.month));
        // Set again for each case, because a print clears the flag.
        vessa::GGG_EMAILPDFSAVEAS = 1;
        dialogs().reset();
        dialogs().expectFile(QString());
        kesta4::exports().find(QString::fromLatin1(c.procedure))->call(c.arguments);
        EXPECT_EQ(dialogs().pendingCount(), 0);
        // Guards the constLast below, which needs at least one dialog in the list.
        ASSERT_FALSE(dialogs().shown().isEmpty());
        // Just the file name is compared; the folder proposed with it is left out.
        EXPECT_EQ(QFileInfo(dialogs().shown().constLast().file.path).fileName().toStdString(), c.proposed);
    }
}
