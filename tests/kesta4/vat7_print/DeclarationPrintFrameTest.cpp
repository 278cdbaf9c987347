/*
 * Prints a small two-page declaration, and then the real forms, and checks what reaches the PDF
 * file, the preview or the printer. The route is chosen through global settings in vessa, so a
 * test sets those and queues the dialogs it expects before it calls the print. The results are
 * then read from the return value, from GLOBALRESPONSE, from the dialogs shown and from the words
 * and positions in the PDF. The layout and its values come from one helper, which lets the tests
 * compare against fixed texts and coordinates.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/declarations/AnnexPrintFrame.h"
#include "kesta4/declarations/VatZdPrint.h"
#include "kesta4/declarations/VatZtPrint.h"
#include "kesta4/vat7_print/DeclarationPrintFrame.h"
#include "kesta4/vat7_print/Vat7Prints.h"
#include "kesta4/vat7_print/Vat7dPrints.h"
#include "kesta4/vatue/VatUePrintFrame.h"
#include "kesta4/vatue/VatUePrints.h"

#include <QDir>

using namespace platform::report;
using kesta4::DeclarationPrint;
using kesta4::printDeclaration;
using testsupport::dialogs;
using testsupport::milsToPoints;
using testsupport::PdfPrinter;
using testsupport::readPdf;

namespace {

// A two-band test layout of the declaration shape: page 1 in Courier 9, page 2 in Arial 6 bold.
DeclarationPrint twoPageDeclaration()
{
    DeclarationPrint print;
    print.jobName = QStringLiteral("Prn_Test_Deklaracji");
    ReportLayout &layout = print.layout;
    layout.unit = Unit::Mil;
    // The origin of 396, 396 is what the tests expect the offsets to replace: positions are later
    // measured from 472.2 and 314.8, not from those added to 396.
    layout.detail = QRectF(396, 396, 7438, 10875);
    Band page1{QStringLiteral("STRONA1"), 10917, FontSpec{QStringLiteral("Courier"), 9}};
    // TXT_SYMBOL carries its own font over the band's, and its name is the key for the VAT-7K
    // wording below. The two V7 radios share a name and differ in the value they stand for, so the
    // value "2" belongs to the second.
    page1.controls = {
        Control{ControlKind::Text, QStringLiteral("TXT_SYMBOL"), QStringLiteral("VAT-7"), {}, QRectF(0, 0, 2000, 0),
                FontSpec{QStringLiteral("Arial"), 14, true}},
        field(QStringLiteral("V1"), 1958, 396, 1125, QStringLiteral("@s13")),
        field(QStringLiteral("V4"), 2563, 1042, 0, QStringLiteral("@s2")),
        field(QStringLiteral("V5"), 3563, 1042, 0, QStringLiteral("@s4")),
        radio(QStringLiteral("V7"), 1198, 2875, 120, QStringLiteral("1")),
        radio(QStringLiteral("V7"), 3198, 2875, 120, QStringLiteral("2")),
        field(QStringLiteral("V19"), 4240, 5802, 0, QStringLiteral("@n-14"), Qt::AlignRight),
    };
    Band page2{QStringLiteral("STRONA2"), 10604, FontSpec{QStringLiteral("Arial"), 6, true}};
    page2.controls = {text(0, 0, 3000, QStringLiteral("D. ROZLICZENIE PODATKU NALICZONEGO")),
                      withFont(field(QStringLiteral("V41"), 4198, 677, 0, QStringLiteral("@n-14"), Qt::AlignRight),
                               FontSpec{QStringLiteral("Courier"), 9}),
                      checkBox(QStringLiteral("V67"), 500, 1200, 150)};
    layout.bands = {page1, page2};
    print.pageBands = {QStringLiteral("STRONA1"), QStringLiteral("STRONA2")};
    // Replacement texts by control name: with the kind VAT-7K the heading reads "VAT-7K" in place
    // of the designed "VAT-7".
    print.vat7kTexts = {{QStringLiteral("TXT_SYMBOL"), QStringLiteral("VAT-7K")}};
    // Answers a box by its name; a name missing from the table gives an invalid QVariant. V19 has
    // a fraction on purpose: 1234567.49 under @n-14 has to print as 1 234 567.
    print.values = [](const QString &name) -> QVariant {
        static const QHash<QString, QVariant> boxes{
            {QStringLiteral("V1"), QStringLiteral("1234563218")}, {QStringLiteral("V4"), QStringLiteral("03")},
            {QStringLiteral("V5"), QStringLiteral("2024")},       {QStringLiteral("V7"), QStringLiteral("2")},
            {QStringLiteral("V19"), QStringLiteral("1234567.49")}, {QStringLiteral("V41"), QStringLiteral("-5000")},
            {QStringLiteral("V67"), QStringLiteral("1")}};
        return boxes.value(name);
    };
    return print;
}

} // namespace

class DeclarationPrintFrameTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    // The tests change the vessa settings and do not put them back themselves. Googletest builds a
    // new fixture for every test, so this member is constructed afresh each time.
    testsupport::PrintGlobals globals;
};

TEST_F(DeclarationPrintFrameTest, TheOffsetsReplaceTheDesignedOrigin)
{
    // A mil layout takes 39.35 mils per offset unit: 12 gives 472.2 and 8 gives 314.8. A
    // millimetre layout takes the offsets as they are. Offsets of 0 give the sheet's corner here,
    // not the designed origin.
    struct Case {
        Unit unit;
        int x, y;
        QPointF origin;
    } cases[] = {
        {Unit::Mil, 10, 10, {393.5, 393.5}}, {Unit::Mil, 12, 8, {472.2, 314.8}}, {Unit::Mil, 0, 0, {0, 0}},
        {Unit::Millimetre, 10, 10, {10, 10}}, {Unit::Millimetre, 12, 8, {12, 8}},
    };
    for (const Case &c : cases) {
        const QPointF origin = kesta4::declarationOrigin(c.unit, c.x, c.y);
        EXPECT_DOUBLE_EQ(origin.x(), c.origin.x()) << c.x;
        EXPECT_DOUBLE_EQ(origin.y(), c.origin.y()) << c.y;
    }
}

TEST_F(DeclarationPrintFrameTest, ThePdfStepSavesTwoPagesAtTheOffsetsWithoutPreview)
{
    vessa::DEKLARACJE_XPOS = 12;
    vessa::DEKLARACJE_YPOS = 8;
    // With the setting at 2 the print first reports that e-mail is unavailable and then asks for a
    // file. Both dialogs are queued before the call because they open while it runs.
    vessa::GGG_EMAILPDFSAVEAS = 2;
    const QString file = path(QStringLiteral("deklaracja.pdf"));
    dialogs().expectMessage(QStringLiteral("Wysyłanie wydruku pocztą elektroniczną nie jest dostępne"));
    dialogs().expectFile(file);
    // The kind has a trailing blank and must still select the VAT-7K wording. Saving the PDF
    // returns 2, the same answer as a declined preview, and sets the setting back to 0.
    EXPECT_EQ(printDeclaration(twoPageDeclaration(), QStringLiteral("VAT-7K ")), 2);
    EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 0);
    EXPECT_EQ(vessa::GLOBALRESPONSE, 2);

    const auto pages = readPdf(file);
    ASSERT_EQ(pages.size(), 2);
    // The option marks V7 and V67 add no words to the text, so just the heading and the field
    // values appear.
    EXPECT_EQ(pages[0].text(), QStringLiteral("VAT-7K 1234563218 03 2024 1 234 567"));
    EXPECT_EQ(pages[1].text(), QStringLiteral("D. ROZLICZENIE PODATKU NALICZONEGO -5 000"));
    // The detail area starts at 12 × 39.35 and 8 × 39.35 thousandths of an inch.
    const auto nip = pages[0].find(QStringLiteral("1234563218"));
    ASSERT_TRUE(nip);
    // 472.2 + 1958 is 2430.2 mils, or about 175 points. Had the offset been added to the designed
    // 396, the word would stand some 28.5 points further right, far outside the tolerance.
    EXPECT_NEAR(nip->xMin, milsToPoints(472.2 + 1958), 1.5);
    EXPECT_NEAR(nip->yMin, milsToPoints(314.8 + 396), 2.5);
    const auto symbol = pages[0].find(QStringLiteral("VAT-7K"));
    ASSERT_TRUE(symbol);
    EXPECT_NEAR(symbol->xMin, milsToPoints(472.2), 1.5);
    // The thousands blank splits "-5 000" into two words, so the search is for the first of them.
    // Its height shows that page 2 starts from the same offset as page 1.
    const auto amount = pages[1].find(QStringLiteral("-5"));
    ASSERT_TRUE(amount);
    EXPECT_NEAR(amount->yMin, milsToPoints(314.8 + 677), 2.5);
}

TEST_F(DeclarationPrintFrameTest, TheKindIsComparedAsTextWithoutTrailingBlanks)
{
    // The lower-case "vat-7k" must keep the VAT-7 heading, since the comparison respects case. The
    // setting is given again in each round because the PDF step clears it.
    for (const QString &kind : {QStringLiteral("vat-7k"), QStringLiteral("VAT-7")}) {
        vessa::GGG_EMAILPDFSAVEAS = 1;
        const QString file = path(kind + QStringLiteral(".pdf"));
        dialogs().expectFile(file);
        printDeclaration(twoPageDeclaration(), kind);
        // value(0) gives an empty page or word when there is none, so an unreadable file fails the
        // comparison instead of indexing past the end.
        EXPECT_EQ(readPdf(file).value(0).words.value(0).text, QStringLiteral("VAT-7")) << kind.toStdString();
    }
}

TEST_F(DeclarationPrintFrameTest, APrintWithoutThePdfStepShowsThePreviewAndLeavesTheSetting)
{
    PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    DeclarationPrint print = twoPageDeclaration();
    // Without the PDF step the setting of 1 is ignored and must still be 1 afterwards; no file
    // dialog is queued for it.
    print.pdfStep = false;
    vessa::GGG_EMAILPDFSAVEAS = 1;
    vessa::GGG_NUMCOPY = 2;
    // An accepted preview goes on to the printer and returns 1; the declined one at the end of the
    // test returns 2.
    dialogs().expectPreview(true);
    EXPECT_EQ(printDeclaration(print), 1);
    EXPECT_EQ(vessa::GLOBALRESPONSE, 1);
    EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 1);
    EXPECT_EQ(dialogs().shown().last().preview.pageCount, 2);
    EXPECT_EQ(dialogs().shown().last().preview.zoomPercent, 120);
    EXPECT_EQ(printer.pages().size(), 4); // two copies made by sending the pages again

    dialogs().expectPreview(false);
    EXPECT_EQ(printDeclaration(print), 2);
}

TEST_F(DeclarationPrintFrameTest, PrintModeSendsThePagesToThePrinterWithTheirCopies)
{
    PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    // 0 sends the pages straight to the printer, so no preview is queued.
    vessa::DANE_DRUKARKA_EKRAN = 0;
    vessa::GGG_EMAILPDFSAVEAS = 1; // no PDF outside the preview
    vessa::GGG_NUMCOPY = 3;
    EXPECT_EQ(printDeclaration(twoPageDeclaration()), 1);
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_Test_Deklaracji"));
    // The first word tells the pages apart: "VAT-7" opens page 1 and "D." page 2. The alternating
    // list shows that the copies come as whole sets, 1 2 1 2 1 2, and not as 1 1 1 2 2 2.
    QStringList first;
    for (const auto &page : printer.pages())
        first << page.words.value(0).text;
    EXPECT_EQ(first, QStringList({"VAT-7", "D.", "VAT-7", "D.", "VAT-7", "D."}));
}

TEST_F(DeclarationPrintFrameTest, ACancelledPrintPrintsNothingAndTheFolderIsRestored)
{
    PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    QDir(dir.path()).mkdir(QStringLiteral("temp"));
    vessa::GLO_CUTEMP = path(QStringLiteral("temp"));
    // Starts in a folder other than GLO_CUTEMP, so that ending up there is the print's doing. The
    // paths are compared in canonical form because a temporary folder may be reached through a
    // symbolic link.
    QDir::setCurrent(QDir::tempPath());
    // 0 is the printer route and 1 the preview route; a cancel has to end both alike, with 2 and
    // without a print job.
    for (int screen : {0, 1}) {
        vessa::DANE_DRUKARKA_EKRAN = screen;
        dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1);
        testsupport::cancelProgressWhenItOpens();
        EXPECT_EQ(printDeclaration(twoPageDeclaration()), 2);
        EXPECT_EQ(vessa::GLOBALRESPONSE, 2);
        EXPECT_EQ(QDir::current().canonicalPath(), QDir(vessa::GLO_CUTEMP).canonicalPath());
    }
    EXPECT_EQ(printer.jobs, 0);
}

// A preview is titled with the form's name and version, of the kind printed;
// the spooler still gets the print's job name.
TEST_F(DeclarationPrintFrameTest, APreviewIsTitledWithTheFormsName)
{
    using namespace kesta4::vatue;
    const auto handOf = [](int templateNumber) {
        kesta4::vat7::ReturnInHand hand;
        hand.startNew(templateNumber);
        return hand;
    };
    const auto statementOf = [](int templateId) {
        VatUeDeclaration d;
        d.form.startNew(templateId);
        return d;
    };
    // The number in brackets is the form's version, not the template's: template 17 is VAT-7 (13),
    // VAT-7K (7) and VAT-7D (4). Overprints add "– nadruk". The lambdas capture by reference, so
    // they must run while handOf and statementOf are in scope.
    const struct {
        std::function<void()> print;
        const char *title;
    } cases[] = {
        {[&] { kesta4::PRN_VAT7_17(handOf(17), QStringLiteral("VAT-7")); }, "Deklaracja VAT-7 (13)"},
        {[&] { kesta4::PRN_VAT7_17(handOf(17), QStringLiteral("VAT-7K ")); }, "Deklaracja VAT-7K (7)"},
        {[&] { kesta4::PRN_VAT7_12(handOf(12), QStringLiteral("VAT-7K")); }, "Deklaracja VAT-7K (2)"},
        {[&] { kesta4::PRN_VAT7(handOf(1)); }, "Deklaracja VAT-7 (6)"},
        {[&] { kesta4::PRN_VAT7_NADRUK_13(handOf(13)); }, "Deklaracja VAT-7 (9) / VAT-7K (3) – nadruk"},
        {[&] { kesta4::PRN_VAT7D_17(handOf(17)); }, "Deklaracja VAT-7D (4)"},
        {[&] { kesta4::PRN_VAT7D_NADRUK_15(handOf(15)); }, "Deklaracja VAT-7D (2) – nadruk"},
        {[&] { printVatUe(vatUeFormPrint(statementOf(kTemplate42), kTemplate42, false)); }, "Informacja podsumowująca VAT-UE (2)"},
        {[&] { printVatUe(*vatUeAnnexPrint(statementOf(kTemplate42), kTemplate42, QStringLiteral("C"), 1, false)); },
         "Załącznik VAT-UE/C (2)"},
        {[&] { printVatUe(vatUekPrint(statementOf(kTemplate41), kTemplate41, 1, 1, true)); },
         "Korekta informacji podsumowującej VAT-UEK (1) – nadruk"},
        {[&] { kesta4::printAnnex(kesta4::declarations::vatZtPrint()); }, "Wniosek VAT-ZT (4)"},
        {[&] { kesta4::printAnnex(kesta4::declarations::vatZdPrint(1, 1)); }, "Zawiadomienie VAT-ZD (1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Declining the preview ends the print there, and the empty queue checked below shows that
        // the preview really opened.
        dialogs().expectPreview(false);
        c.print();
        // Stops the test before last() is called on an empty list.
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_TRUE(dialogs().shown().last().isPreview);
        EXPECT_EQ(dialogs().shown().last().preview.title, QString::fromUtf8(c.title));
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }

    // The printer's job keeps the print's own name.
    PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    vessa::DANE_DRUKARKA_EKRAN = 0;
    kesta4::PRN_VAT7_17(handOf(17), QStringLiteral("VAT-7"));
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_VAT7_17"));
}
