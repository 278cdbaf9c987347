/*
 * Prints EU statements, annexes and corrections to PDF and reads the words back to check their
 * text and position. A test builds a declaration, passes it to a function that prepares an
 * optional print, and printed() sends that to a scratch file and returns its pages. expectAt then
 * compares a word with coordinates in thousandths of an inch. Output mode, offsets and the
 * response code are program globals, so they must be set before the print starts. The PRN_
 * procedures take no declaration and print the one given to keepInHand.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vatue/VatUeComputation.h"
#include "kesta4/vatue/VatUePrints.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

using namespace kesta4::vatue;
using kesta4::DeclarationPrint;
using kesta4::EuCorrectionRow;
using kesta4::EuStatementRow;
using platform::text::Date;
using testsupport::dialogs;
using testsupport::milsToPoints;
using testsupport::PdfPage;

namespace {

// The amount is taken as written, without rounding, so the layout can be tested with values such
// as -1234.5.
EuStatementRow row(const QString &kod, const QString &nip, const char *amount, bool triangular = false)
{
    return {kod, nip, Decimal::fromText(QString::fromLatin1(amount)), triangular};
}

// n rows whose numbers tell their part and place: "C1", "C2" …
QList<EuStatementRow> rows(const QString &part, int n)
{
    // Counting from 1 makes the suffix equal to the row's place in the list, so a printed number
    // shows which row landed where. The amount 100 is never zero, which lets "0,00" identify blank
    // rows.
    QList<EuStatementRow> list;
    for (int i = 1; i <= n; ++i)
        list << row(QStringLiteral("DE"), QStringLiteral("%1NIP%2").arg(part).arg(i), "100");
    return list;
}

// n counts correction rows and not pairs, so an odd n leaves the last pair without its second row.
// The status stays empty, which means that "Było" and "Jest" on paper must come from a row's
// position. Every fourth row is triangular.
QList<EuCorrectionRow> pairs(const QString &part, int n)
{
    QList<EuCorrectionRow> list;
    for (int i = 1; i <= n; ++i)
        list << EuCorrectionRow{{}, row(QStringLiteral("FR"), QStringLiteral("%1NIP%2").arg(part).arg(i), "10", i % 4 == 0)};
    return list;
}

// Builds a statement for the first quarter's end, with the same contents on either template.
// Template 42 has a separate month box, so the quarter moves from box 4 to 5, the year from 5 to 6
// and the later boxes shift too. The date box takes a day number, which prints as 10-04-2013.
VatUeDeclaration declaration(int templateId)
{
    VatUeDeclaration d;
    d.form.startNew(templateId, kesta4::vat7::kKindVatUe);
    d.setBox(1, QStringLiteral("5260001246"));
    const bool second = templateId == kTemplate42;
    d.setBox(4, second ? QStringLiteral("") : QStringLiteral("3"));
    d.setBox(5, second ? QStringLiteral("3") : QStringLiteral("2013"));
    if (second)
        d.setBox(6, QStringLiteral("2013"));
    d.setBox(second ? 9 : 8, QStringLiteral("ALFA"));
    d.setBox(second ? 23 : 21, QStringLiteral("Jan"));
    d.setBox(second ? 26 : 24, QString::number(Date::fromYmd(2013, 4, 10)));
    return d;
}

// Gives the tests a scratch folder, scripted dialogs and the helpers that turn a print into pages
// of positioned words.
class VatUePrintsTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    QList<PdfPage> printed(const std::optional<DeclarationPrint> &print, const QString &name)
    {
        const QString file = path(name);
        // The flag has to be set again for each print, and the file name has to be queued before
        // printing starts, since the print asks for it along the way.
        vessa::GGG_EMAILPDFSAVEAS = 1; // the frame puts it back after each print
        dialogs().expectFile(file);
        // A function that returns a value cannot use ASSERT, so a missing print is reported here
        // and the test below keeps it from being dereferenced.
        EXPECT_TRUE(print.has_value());
        if (print)
            printVatUe(*print);
        return testsupport::readPdf(file);
    }
    // With no offsets set the plain forms print at their designed origin.
    static constexpr double kOrigin = 396;
    // The word with its left edge near x (or its right edge, for right-aligned
    // values) and its top near y, in thousandths of an inch from the designed origin.
    static void expectAt(const PdfPage &page, const QString &word, double x, double y, bool right = false)
    {
        // Callers give coordinates as on the designed form; the origin of 396 is added here. A
        // test that prints with offsets has to subtract it again.
        x += kOrigin;
        y += kOrigin;
        // The nearest of the words with that text: numbers and marks recur on a page.
        std::optional<testsupport::PdfWord> found;
        // Adds the horizontal and vertical gaps in points. For right-aligned values the right edge
        // is used, because the left one moves with the number of digits.
        const auto distance = [&](const testsupport::PdfWord &w) {
            return std::abs((right ? w.xMax : w.xMin) - milsToPoints(x)) + std::abs(w.yMin - milsToPoints(y));
        };
        for (const auto &w : page.words)
            if (w.text == word && (!found || distance(w) < distance(*found)))
                found = w;
        // Leaves the helper when the word is missing, but the calling test goes on.
        ASSERT_TRUE(found) << word.toStdString() << " in " << page.text().toStdString();
        // The tolerance is 2.5 points sideways and 60 thousandths of an inch, or 4.32 points,
        // downwards.
        EXPECT_NEAR(right ? found->xMax : found->xMin, milsToPoints(x), 2.5) << word.toStdString();
        EXPECT_NEAR(found->yMin, milsToPoints(y), milsToPoints(60)) << word.toStdString();
    }
    // Compares whole words, so "0,00" is not counted inside "100,00".
    static int count(const PdfPage &page, const QString &word)
    {
        int n = 0;
        for (const auto &w : page.words)
            n += w.text == word;
        return n;
    }

    testsupport::PrintGlobals globals;
};

// Template 41 holds 12 deliveries (ten on page 1, the last two under the column
// heads again on page 2) and 9 acquisitions; template 42 6, 6 (two on page 1)
// and 5 services. Rows past the form are not printed.
TEST_F(VatUePrintsTest, TheFormsPrintTheirRowsAtTheirPlacesOnTwoPages)
{
    // Rows are 313 high, and the tops on page 2 follow from what is printed above them. On
    // template 41 two deliveries remain, so the acquisitions start at 281 + 402 + 626 + 625 = 1934
    // and the last band at 1934 + 9 * 313 = 4751. On template 42 four acquisitions and five
    // services put the band at 281 + 406 + 1252 + 625 + 1565 = 4129.
    const struct {
        int templateId;
        int deliveries, deliveriesOnPage1, acquisitions, acquisitionsOnPage1, services;
        double acquisitionsTopOnPage2; // where the acquisitions' rows start on page 2
        double nipX, amountRight, markX;
        double lastBandTop; // of the statement's band on page 2
    } cases[] = {
        {kTemplate41, 12, 10, 9, 0, 0, 281 + 402 + 2 * 313 + 625, 1083, 4677 + 1771, 6938, 281 + 402 + 2 * 313 + 625 + 9 * 313},
        {kTemplate42, 6, 6, 6, 2, 5, 281 + 406, 1083, 4677 + 1771, 6969, 281 + 406 + 4 * 313 + 625 + 5 * 313},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId);
        VatUeDeclaration d = declaration(c.templateId);
        // Fifteen deliveries overfill both forms, which hold 12 and 6, so the first row past the
        // end can be checked as absent.
        d.rows.GWDT = rows(QStringLiteral("C"), 15);
        d.rows.GWDT[0] = row(QStringLiteral("AT"), QStringLiteral("CNIP1"), "-1234.5", true);
        d.rows.GWNT = rows(QStringLiteral("D"), 2);
        d.rows.GWNT[1].CZY_TROJSTRONNA = true;
        d.rows.GWSU = rows(QStringLiteral("E"), 1);
        const auto pages = printed(vatUeFormPrint(d, c.templateId, false), QStringLiteral("form.pdf"));
        ASSERT_EQ(pages.size(), 2);
        const PdfPage &p1 = pages[0], &p2 = pages[1];

        expectAt(p1, QStringLiteral("5260001246"), 2135, 417);
        expectAt(p1, QStringLiteral("PL"), 1906, 417);
        expectAt(p1, QStringLiteral("ALFA"), 250, 5156);
        expectAt(p1, QStringLiteral("CNIP1"), c.nipX, 7302 + 104);
        expectAt(p1, QStringLiteral("CNIP2"), c.nipX, 7302 + 313 + 104);
        // The blank between thousands splits the amount into two words. The position is therefore
        // checked on "234,50" by its right edge, and the whole amount, with its sign, in the page
        // text.
        expectAt(p1, QStringLiteral("234,50"), c.amountRight, 7302 + 104, true);
        EXPECT_TRUE(p1.text().contains(QStringLiteral("-1 234,50")));
        expectAt(p1, QStringLiteral("x"), c.markX, 7302 + 63);
        EXPECT_EQ(count(p1, QStringLiteral("x")) + count(p2, QStringLiteral("x")), 2); // the triangular delivery and acquisition
        // The last delivery is on page 2 for template 41 (row 12 of 12, ten on page 1) and on page
        // 1 for template 42.
        const PdfPage &lastDeliveries = c.deliveries > c.deliveriesOnPage1 ? p2 : p1;
        EXPECT_TRUE(lastDeliveries.find(QStringLiteral("CNIP%1").arg(c.deliveries)));
        EXPECT_FALSE(p1.find(QStringLiteral("CNIP%1").arg(c.deliveries + 1)) || p2.find(QStringLiteral("CNIP%1").arg(c.deliveries + 1)));
        if (c.acquisitionsOnPage1 == 0)
            expectAt(p2, QStringLiteral("DNIP1"), c.nipX, c.acquisitionsTopOnPage2 + 104);
        else
            EXPECT_TRUE(p1.find(QStringLiteral("DNIP2")));
        // Blank rows show a zero amount.
        const int amounts = c.deliveries + c.acquisitions + c.services;
        // Template 41 has 12 + 9 = 21 rows with 12 + 2 filled, so 7 show zero. Template 42 has 6 +
        // 6 + 5 = 17 rows with 6 + 2 + 1 filled, so 8 do.
        const int filled = c.deliveries + 2 + (c.services ? 1 : 0);
        EXPECT_EQ(count(p1, QStringLiteral("0,00")) + count(p2, QStringLiteral("0,00")), amounts - filled);
        EXPECT_TRUE(p1.text().contains(QStringLiteral("VAT-UE")));
        expectAt(p2, QStringLiteral("Jan"), 260, c.lastBandTop + 1135);
        EXPECT_TRUE(p2.find(QStringLiteral("10-04-2013")));
        if (c.templateId == kTemplate42) {
            EXPECT_TRUE(p2.find(QStringLiteral("ENIP1")));
            expectAt(p1, QStringLiteral("3"), 4125, 1281); // the quarter; the month box stays empty
        }
    }
}

TEST_F(VatUePrintsTest, TheOverprintPrintsTheSameValuesInTheSamePlacesAndNothingElse)
{
    for (int templateId : {kTemplate41, kTemplate42}) {
        SCOPED_TRACE(templateId);
        VatUeDeclaration d = declaration(templateId);
        d.rows.GWDT = {row(QStringLiteral("AT"), QStringLiteral("CNIP1"), "-1234.5", true)};
        const auto plain = printed(vatUeFormPrint(d, templateId, false), QStringLiteral("plain.pdf"));
        const auto over = printed(vatUeFormPrint(d, templateId, true), QStringLiteral("over.pdf"));
        ASSERT_EQ(over.size(), 2);
        for (const char *value : {"5260001246", "ALFA", "CNIP1", "234,50", "x", "Jan", "10-04-2013"}) {
            const QString word = QString::fromUtf8(value);
            // The signatory and the date stand at the foot of page 2, the other values on page 1.
            const int page = word == QLatin1String("Jan") || word == QLatin1String("10-04-2013") ? 1 : 0;
            const auto a = plain[page].find(word), b = over[page].find(word);
            // Both words must exist before their positions are compared, since the optionals are
            // dereferenced below.
            ASSERT_TRUE(a && b) << value;
            // The overprint keeps the offsets of 0; the plain form sits at its designed origin.
            // Template 41's plain page 2 repeats part C's column heads, which the pre-printed page has not.
            const double heads = page == 1 && templateId == kTemplate41 ? 402 : 0;
            EXPECT_NEAR(a->xMin, b->xMin + milsToPoints(kOrigin), 0.5) << value;
            EXPECT_NEAR(a->yMin, b->yMin + milsToPoints(kOrigin + heads), 1) << value;
        }
        // These words belong to the form itself. An overprint goes onto paper that already carries
        // them, so none may appear.
        for (const char *text : {"PL", "POLA", "VAT-UE", "Objaśnienia:", "Kod"})
            EXPECT_FALSE(over[0].find(QString::fromUtf8(text)) || over[1].find(QString::fromUtf8(text))) << text;
        // Template 41's overprint has no row numbers; 42's has them.
        EXPECT_EQ(bool(over[0].find(QStringLiteral("12")) || over[1].find(QStringLiteral("12"))), false);
        // Row numbers start again in each part: template 42 has 17 rows in all, so numbering
        // straight through would have printed the 12 ruled out above.
        EXPECT_EQ(bool(over[0].find(QStringLiteral("6"))), templateId == kTemplate42);
    }
}

// An annex holds 53 rows and continues where the form, or the annex before it, ended. The first
// row of annex k is the form's own rows + 53 * (k - 1) + 1.
TEST_F(VatUePrintsTest, AnnexesTakeTheirRowsFromTheirNumberAndLetter)
{
    VatUeDeclaration d = declaration(kTemplate41);
    d.rows.GWDT = rows(QStringLiteral("C"), 20);
    d.rows.GWNT = rows(QStringLiteral("D"), 70);
    d.VV6 = QStringLiteral("1");
    const auto first = printed(vatUeAnnexPrint(d, kTemplate41, QStringLiteral("A"), 1, false), QStringLiteral("a1.pdf"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_FALSE(first[0].find(QStringLiteral("CNIP12")));
    expectAt(first[0], QStringLiteral("CNIP13"), 1052, 3698 + 94);
    expectAt(first[0], QStringLiteral("CNIP20"), 1052, 3698 + 7 * 313 + 94);
    // The form takes 12 of the 20 deliveries, so rows 13 to 20 fill eight lines of the annex and
    // the other 45 show a zero amount.
    EXPECT_EQ(count(first[0], QStringLiteral("0,00")) + count(first[1], QStringLiteral("0,00")), 53 - 8);
    EXPECT_TRUE(first[0].find(QStringLiteral("VAT-UE/A")) && first[0].find(QStringLiteral("(1)")));
    EXPECT_TRUE(first[0].text().contains(QStringLiteral("DOSTAWACH TOWARÓW")));
    EXPECT_TRUE(first[1].find(QStringLiteral("VAT-UE/A")));

    // Any letter but "A" is part D on template 41; annex 2 starts at row 63.
    const auto second = printed(vatUeAnnexPrint(d, kTemplate41, QStringLiteral("b"), 2, false), QStringLiteral("b2.pdf"));
    ASSERT_EQ(second.size(), 2);
    // The form holds 9 acquisitions and annex 1 the next 53, up to row 62. The lower-case letter
    // is accepted and the title still prints a capital B.
    expectAt(second[0], QStringLiteral("DNIP63"), 1052, 3698 + 94);
    EXPECT_TRUE(second[0].find(QStringLiteral("VAT-UE/B")));
    EXPECT_FALSE(second[0].find(QStringLiteral("DNIP62")));

    VatUeDeclaration d42 = declaration(kTemplate42);
    d42.rows.GWSU = rows(QStringLiteral("E"), 30);
    d42.rows.GWNT = rows(QStringLiteral("D"), 70);
    // The letter is passed with a trailing blank, which must not keep it from being recognised as
    // part C. The form holds five services, so the annex begins with the sixth.
    const auto services = printed(vatUeAnnexPrint(d42, kTemplate42, QStringLiteral("C "), 1, false), QStringLiteral("c1.pdf"));
    ASSERT_EQ(services.size(), 2);
    expectAt(services[0], QStringLiteral("ENIP6"), 1052, 3083 + 615 + 94);
    EXPECT_FALSE(services[0].find(QStringLiteral("x")));
    EXPECT_TRUE(services[1].find(QStringLiteral("VAT-UE/C")) && services[1].find(QStringLiteral("(1)")));
    EXPECT_FALSE(services[1].find(QStringLiteral("(2)")));
    EXPECT_TRUE(services[0].text().contains(QStringLiteral("ŚWIADCZENIU USŁUG")));
    const auto acquisitions = printed(vatUeAnnexPrint(d42, kTemplate42, QStringLiteral("B"), 2, false), QStringLiteral("b42.pdf"));
    // Six acquisitions on the form and 53 on annex 1 make 59, so annex 2 begins with row 60.
    expectAt(acquisitions[0], QStringLiteral("DNIP60"), 1052, 3083 + 615 + 94);

    // A letter the form does not know: the page-1 head and the page-2 foot only.
    const auto unknown = printed(vatUeAnnexPrint(d42, kTemplate42, QStringLiteral("a"), 1, false), QStringLiteral("x.pdf"));
    // With no rows between them, the head and the foot fit on a single page.
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_FALSE(unknown[0].find(QStringLiteral("0,00")));
    EXPECT_TRUE(unknown[0].find(QStringLiteral("VAT-UE/")) && unknown[0].find(QStringLiteral("(2)")) && unknown[0].find(QStringLiteral("/2")))
        << unknown[0].text().toStdString();

    // The overprint: values and row numbers, no titles or feet.
    const auto over = printed(vatUeAnnexPrint(d42, kTemplate42, QStringLiteral("B"), 1, true), QStringLiteral("over.pdf"));
    ASSERT_EQ(over.size(), 2);
    EXPECT_TRUE(over[0].find(QStringLiteral("DNIP7")));
    EXPECT_TRUE(over[0].find(QStringLiteral("21")));
    EXPECT_FALSE(over[0].find(QStringLiteral("VAT-UE/B")) || over[1].find(QStringLiteral("VAT-UE/B")));
}

// The limit is tested at both levels: preparing the print returns nothing for 0, and the PRN_
// procedure shows a message for -1, answers 2 and sends no job.
TEST_F(VatUePrintsTest, AnAnnexNumberBelowOneIsRefused)
{
    EXPECT_FALSE(vatUeAnnexPrint(declaration(kTemplate41), kTemplate41, QStringLiteral("A"), 0, false));
    testsupport::PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    vessa::DANE_DRUKARKA_EKRAN = 0;
    keepInHand(declaration(kTemplate42));
    dialogs().expectMessage(QStringLiteral("Numer załącznika musi być większy od zera."));
    PRN_VATUE_A_B_C_42(QStringLiteral("A"), -1);
    EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
    EXPECT_EQ(printer.jobs, 0);
}

TEST_F(VatUePrintsTest, CorrectionsPrintTheirFormsPairsByPosition)
{
    // A correction form takes 12 rows of each part on template 41 and 8 on template 42. The first
    // row is (form - 1) * rows per form + 1: form 2 starts at 13 and at 9.
    const struct {
        int templateId, form, forms;
        int firstRow;           // the queue row the form starts with
        double firstRowY;       // top of the first row on page 1
    } cases[] = {
        {kTemplate41, 1, 1, 1, 6667},
        {kTemplate41, 2, 2, 13, 6667},
        {kTemplate42, 2, 3, 9, 6667},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateId * 100 + c.form);
        VatUeDeclaration d = declaration(c.templateId);
        d.rows.GWDTK = pairs(QStringLiteral("C"), c.firstRow + 4); // two and a half pairs on this form
        // Thirty rows reach past the end of each form tested, so the cut after a form's last row
        // shows in this part.
        d.rows.GWNTK = pairs(QStringLiteral("D"), 30);
        const auto pages = printed(vatUekPrint(d, c.templateId, c.form, c.forms, false), QStringLiteral("uek.pdf"));
        ASSERT_EQ(pages.size(), 2);
        const PdfPage &p1 = pages[0], &p2 = pages[1];
        expectAt(p1, QStringLiteral("CNIP%1").arg(c.firstRow), 1740, c.firstRowY + 83);
        expectAt(p1, QStringLiteral("CNIP%1").arg(c.firstRow + 1), 1740, c.firstRowY + 313 + 83);
        // A strip of 271 follows each pair, so the third row lies 2 * 313 + 271 = 897 below the
        // first.
        expectAt(p1, QStringLiteral("CNIP%1").arg(c.firstRow + 2), 1740, c.firstRowY + 2 * 313 + 271 + 83); // after a strip
        // The first name is past the end of the list. The second belongs to the form before,
        // except on form 1, where no such row exists.
        EXPECT_FALSE(p1.find(QStringLiteral("CNIP%1").arg(c.firstRow + 5)));
        EXPECT_FALSE(p1.find(QStringLiteral("CNIP%1").arg(c.firstRow - 1)));
        const int perForm = c.templateId == kTemplate41 ? 12 : 8;
        // Statuses print for empty pairs as well. Template 41 has 6 pairs in 2 parts and template
        // 42 has 4 pairs in 3 parts, so both show 12 "Było" and 12 "Jest".
        const int partsOnForm = c.templateId == kTemplate41 ? 2 : 3;
        const int before = count(p1, QStringLiteral("Było")) + count(p2, QStringLiteral("Było"));
        EXPECT_EQ(before, perForm / 2 * partsOnForm);
        EXPECT_EQ(count(p1, QStringLiteral("Jest")) + count(p2, QStringLiteral("Jest")), before);
        EXPECT_TRUE(p2.find(QStringLiteral("DNIP%1").arg(c.firstRow + perForm - 1)));
        EXPECT_FALSE(p2.find(QStringLiteral("DNIP%1").arg(c.firstRow + perForm)));
        // The form's number and the number of forms in its box.
        EXPECT_TRUE(p1.text().contains(QStringLiteral("%1 / %2").arg(c.form).arg(c.forms))) << p1.text().toStdString();
        // Pair numbers in the number cell of each "Było" row: 1, then 2 after a pair and a strip.
        for (const auto &[number, y] : {std::pair{1, c.firstRowY}, std::pair{2, c.firstRowY + 2 * 313 + 271}}) {
            // Small numbers recur on the page, so a word counts just when it ends within 218 of
            // the left origin and lies less than 5 points from the expected height.
            const auto isNumber = [&](const testsupport::PdfWord &w) {
                return w.text == QString::number(number) && w.xMax < milsToPoints(kOrigin + 218) &&
                       std::abs(w.yMin - milsToPoints(kOrigin + y + 156)) < 5;
            };
            EXPECT_TRUE(std::any_of(p1.words.begin(), p1.words.end(), isNumber)) << number;
        }
    }
    // The overprint prints statuses and pair numbers too, and no " / " on template 42.
    VatUeDeclaration d = declaration(kTemplate42);
    d.rows.GWDTK = pairs(QStringLiteral("C"), 3);
    const auto over = printed(vatUekPrint(d, kTemplate42, 1, 1, true), QStringLiteral("over.pdf"));
    ASSERT_EQ(over.size(), 2);
    // Three rows fill a pair and a half, yet the statuses of all four pairs of the part appear on
    // the page.
    EXPECT_EQ(count(over[0], QStringLiteral("Było")), 4);
    EXPECT_FALSE(over[0].find(QStringLiteral("/")));
    EXPECT_FALSE(over[0].find(QStringLiteral("VAT-UEK")));
    EXPECT_TRUE(over[0].find(QStringLiteral("CNIP3")));
}

// The frame: offsets move plain prints and overprints alike; a cancel stops
// the output in printer mode too.
TEST_F(VatUePrintsTest, OffsetsShiftBothPrintsAndACancelPrintsNothing)
{
    const VatUeDeclaration d = declaration(kTemplate41);
    vessa::DEKLARACJE_XPOS = 10;
    vessa::DEKLARACJE_YPOS = 5;
    // One unit of offset moves the print by 39.35 thousandths of an inch, about a millimetre, so
    // 10 and 5 give 393.5 and 196.75. expectAt adds the designed origin, which is taken off here
    // because the offsets replace it.
    for (bool overprint : {false, true}) {
        const auto pages = printed(vatUeFormPrint(d, kTemplate41, overprint), QStringLiteral("shifted.pdf"));
        ASSERT_EQ(pages.size(), 2);
        // The offsets take the place of the designed origin.
        expectAt(pages[0], QStringLiteral("5260001246"), 2135 + 393.5 - kOrigin, 417 + 196.75 - kOrigin);
    }
    // With the offsets back at 0 the plain form returns to its designed origin for the prints that
    // follow.
    vessa::DEKLARACJE_XPOS = 0;
    vessa::DEKLARACJE_YPOS = 0;

    testsupport::PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    vessa::DANE_DRUKARKA_EKRAN = 0;
    // Both the answer 1, which confirms the cancel, and the cancel itself are arranged beforehand,
    // because printVatUe does not return until the print has ended. It then answers 2, as a
    // refused annex does.
    dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1);
    testsupport::cancelProgressWhenItOpens();
    EXPECT_EQ(printVatUe(vatUekPrint(d, kTemplate41, 1, 1, false)), 2);
    EXPECT_EQ(printer.jobs, 0);
    EXPECT_FALSE(printer.printed());

    // Uncancelled, the same print of the statement in hand goes to the printer under its job name.
    keepInHand(d);
    PRN_VATUE_NADRUK_41();
    EXPECT_EQ(vessa::GLOBALRESPONSE, 1);
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_VATUE_Nadruk_41"));
    EXPECT_EQ(printer.pages().size(), 2);
}

// A statement computed from the register prints what the computation found.
TEST_F(VatUePrintsTest, AComputedStatementPrintsItsRows)
{
    useDemoFirm();
    // The firm's own register is emptied, so the computation sees the three entries below and
    // nothing else.
    db().exec(QStringLiteral("DELETE FROM VAT"));
    const struct {
        const char *type;
        int group, rate, month;
        const char *kod, *nip, *net;
        int mark;
    } entries[] = {
        {"D", 151, 3, 7, "DE", "DE111", "1000.25", 1},
        {"D", 153, 3, 8, "AT", "AT999", "250", 1},
        {"N", 170, 11, 9, "FR", "FR1", "499.60", 0},
    };
    for (const auto &e : entries)
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KOD_KRAJU, NIP, "
                                 "ZNACZNIK_1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {server::demo::kDemoFirm, e.group, e.rate, QString::fromLatin1(e.type), kesta4::vat7::periodOf(2005, e.month),
                   QString::fromLatin1(e.net), QString::fromLatin1(e.kod), QString::fromLatin1(e.nip), e.mark});
    // Goes the whole way from register to paper: the computed declaration is printed as it is,
    // with no boxes set by hand.
    VatUeDeclaration d;
    d.form.startNew(kTemplate41);
    // This day goes into the date box during the computation and is looked for on page 2 as
    // 20-10-2005.
    const kesta4::SaveContext context{server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2005, 10, 20),
                                      Date::fromYmd(2005, 10, 20)};
    const ComputeResult result = computeVatUe(db(), d, kTemplate41, kesta4::vat7::periodOf(2005, 9), false, context);
    ASSERT_TRUE(result.messages.isEmpty()) << result.messages.join(QLatin1Char('\n')).toStdString();
    // Without this the loop over the deliveries would pass on an empty list.
    ASSERT_GE(d.rows.GWDT.size(), 2);
    const auto pages = printed(vatUeFormPrint(d, kTemplate41, false), QStringLiteral("computed.pdf"));
    ASSERT_EQ(pages.size(), 2);
    for (const EuStatementRow &r : d.rows.GWDT)
        EXPECT_TRUE(pages[0].find(r.NIP)) << r.NIP.toStdString();
    // Template 41 prints its acquisitions on page 2, below the end of the deliveries.
    EXPECT_TRUE(pages[1].find(QStringLiteral("FR1")));
    EXPECT_TRUE(pages[1].find(QStringLiteral("20-10-2005")));
}

} // namespace
