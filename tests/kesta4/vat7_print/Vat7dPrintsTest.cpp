/*
 * Checks the printed VAT-7D at two levels: as laid-out pages, whose items are inspected for marks,
 * fonts and text, and as PDF pages captured while a print call runs. The layout checks pass a
 * template and a return through printOf and laid, then markedAt where ticks matter. The other
 * checks call the print functions, directly or by exported name, and look at pages, job name and
 * return code. One table of prints drives the tests that loop over them. Offsets and PDF settings
 * are vessa globals, so a test sets them before it prints.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "PrintChecks.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7_print/Vat7dPrints.h"

#include <QDir>

using namespace platform::report;
using kesta4::DeclarationPrint;
using kesta4::vat7::ReturnInHand;
using testsupport::dialogs;
using testsupport::PdfPage;
using testsupport::PdfPrinter;

namespace {

// Ties a template and its overprint flag to the exported procedure that prints it and the job name
// the print must carry.
struct PrintCase {
    int templateNumber;
    bool overprint;
    const char *procedure;
    const char *job;
};
// Template 17 has no overprint row; asking for one gives its plain print, as the last test checks.
constexpr PrintCase kPrints[] = {
    {14, false, "PRN_VAT7D_14", "Prn_VAT7D_14"}, {14, true, "PRN_VAT7D_NADRUK_14", "Prn_VAT7D_Nadruk_14"},
    {15, false, "PRN_VAT7D_15", "Prn_VAT7D_15"}, {15, true, "PRN_VAT7D_NADRUK_15", "Prn_VAT7D_Nadruk_15"},
    {16, false, "PRN_VAT7D_16", "Prn_VAT7D_16"}, {16, true, "PRN_VAT7D_NADRUK_16", "Prn_VAT7D_Nadruk_16"},
    {17, false, "PRN_VAT7D_17", "Prn_VAT7D_17"},
};

class Vat7dPrintsTest : public testsupport::ZqTest, protected testsupport::PrintedPages {
protected:
    // A refused layout fails the test but does not stop it: the caller goes on with an empty
    // DeclarationPrint. Without a hand the layout is built from an empty return.
    static DeclarationPrint printOf(int templateNumber, bool overprint, const ReturnInHand &hand = {})
    {
        QString error;
        const auto print = kesta4::vat7dPrint(templateNumber, overprint, hand, &error);
        EXPECT_TRUE(print) << error.toStdString();
        return print.value_or(DeclarationPrint{});
    }
    // Lists marks as "page:x,y" in page and item order, with pages counted from 1. A checked
    // control and a text of exactly "X" count alike, so plain forms and overprints can be
    // compared.
    static QStringList markedAt(const QList<Page> &pages)
    {
        QStringList marked;
        for (int page = 0; page < pages.size(); ++page)
            for (const PageItem &item : pages[page].items)
                if (((item.kind == ControlKind::Radio || item.kind == ControlKind::CheckBox) && item.checked) ||
                    item.text == QLatin1String("X"))
                    marked << QStringLiteral("%1:%2,%3").arg(page + 1).arg(item.rect.x() - 396).arg(item.rect.y() - 396);
        return marked;
    }

    testsupport::PrintGlobals globals;
};

} // namespace

// Each of the seven prints, three pages under its job name without a message,
// every value where its layout puts it, moved by the offsets.
TEST_F(Vat7dPrintsTest, EveryValueOfEveryPrintStandsWhereItsLayoutPutsIt)
{
    // The offsets differ, so swapped axes would show; the same 12 and 8 must go to
    // declarationOrigin below.
    vessa::DEKLARACJE_XPOS = 12;
    vessa::DEKLARACJE_YPOS = 8;
    for (const PrintCase &c : kPrints) {
        SCOPED_TRACE(c.procedure);
        // Built from an empty return, this layout serves both to fill the boxes and to tell where
        // their values belong.
        const DeclarationPrint layoutOnly = printOf(c.templateNumber, c.overprint);
        const ReturnInHand hand = testsupport::filledReturn(layoutOnly, c.templateNumber);
        const QList<PdfPage> pages = printed([&] { EXPECT_EQ(kesta4::printVat7dReturn(hand, c.overprint), 1); });
        EXPECT_EQ(lastJob, QString::fromLatin1(c.job));
        ASSERT_EQ(pages.size(), 3);
        // The lower bound keeps the check from passing when hardly any values were compared.
        EXPECT_GT(testsupport::expectValuesWhereLaid(layoutOnly, hand, pages, kesta4::declarationOrigin(Unit::Mil, 12, 8)), 50);
    }
}

// Box numbers: template 16 prints V73 in box 72 and never V72; template 17
// counts its VAT-ZD annexes in V81; the long name prints smaller in 16 and 17.
TEST_F(Vat7dPrintsTest, TheBoxesOfEachTemplate)
{
    ReturnInHand hand;
    hand.startNew(16);
    // Both boxes are set, so a print that also used V72 would give a second mark and fail the
    // comparison.
    hand.setText(QStringLiteral("72"), QStringLiteral("1"));
    hand.setText(QStringLiteral("73"), QStringLiteral("1"));
    hand.setText(QStringLiteral("9"), QString(61, QLatin1Char('N')));
    const QList<Page> t16 = laid(printOf(16, false, hand));
    // Box 72, the first check of section F ("art.86 ust.8 pkt 1 ustawy" at 625), ticked by V73.
    EXPECT_EQ(markedAt(t16), QStringList({"2:625,9499"}));
    // Looks for the whole name on the first page; a missing or shortened name gives 0, which
    // matches neither expected size.
    const auto fontOfName = [](const QList<Page> &pages, int length) {
        for (const PageItem &item : pages[0].items)
            if (item.text == QString(length, QLatin1Char('N')))
                return item.font.points;
        return 0.0;
    };
    for (int t : {14, 15, 16, 17}) {
        hand.startNew(t);
        hand.setText(QStringLiteral("9"), QString(61, QLatin1Char('N')));
        EXPECT_EQ(fontOfName(laid(printOf(t, false, hand)), 61), t >= 16 ? 7 : 10) << t;
        if (t != 17) {
            EXPECT_EQ(fontOfName(laid(printOf(t, true, hand)), 61), t >= 16 ? 7 : 10) << t;
        }
        // 60 characters is the last length at full size: in templates 16 and 17, 60 print at 10
        // points and 61 at 7.
        hand.setText(QStringLiteral("9"), QString(60, QLatin1Char('N')));
        EXPECT_EQ(fontOfName(laid(printOf(t, false, hand)), 60), 10) << t;
    }
    hand.startNew(17);
    hand.setText(QStringLiteral("81"), QStringLiteral("3"));
    hand.setText(QStringLiteral("80"), QStringLiteral("1"));
    const QList<Page> t17 = laid(printOf(17, false, hand));
    QStringList page3;
    for (const PageItem &item : t17[2].items)
        page3 << item.text;
    // Compares whole items, so a 3 inside a longer text does not count.
    EXPECT_TRUE(page3.contains(QStringLiteral("3")));
    EXPECT_EQ(markedAt(t17), QStringList({"3:4235,1431"}));
}

// The overprint of 14 marks its choices and ticks with an X; those of 15 and
// 16 print no mark at all, and print their values where 15 has them.
TEST_F(Vat7dPrintsTest, TheOverprintsMarkOnlyInTemplate14)
{
    ReturnInHand hand;
    hand.startNew(14);
    hand.setText(QStringLiteral("74"), QStringLiteral("2"));
    hand.setText(QStringLiteral("69"), QStringLiteral("1"));
    hand.setText(QStringLiteral("7"), QStringLiteral("2"));
    // The boxes are filled in another order than the marks are listed, since markedAt goes by
    // page. The plain form must give the same three positions.
    EXPECT_EQ(markedAt(laid(printOf(14, true, hand))), QStringList({"1:6173,1900", "2:417,8812", "3:4131,1004"}));
    EXPECT_EQ(markedAt(laid(printOf(14, false, hand))), QStringList({"1:6173,1900", "2:417,8812", "3:4131,1004"}));
    for (int t : {15, 16}) {
        hand.startNew(t);
        for (const char *box : {"7", "8", "63", "72", "73", "77", "78", "79"})
            hand.setText(QString::fromLatin1(box), QStringLiteral("2"));
        hand.setText(QStringLiteral("64"), QStringLiteral("6400"));
        const QList<Page> pages = laid(printOf(t, true, hand));
        EXPECT_TRUE(markedAt(pages).isEmpty()) << t;
        for (const Page &page : pages)
            for (const PageItem &item : page.items)
                EXPECT_EQ(item.kind, ControlKind::Text) << t;
    }
    EXPECT_EQ(printOf(16, true).layout.jobName, QStringLiteral("Prn_VAT7D_Nadruk_16"));
}

// The frame: the PDF step sets its setting back; a print leaves the working
// folder as it found it; a cancel prints nothing; the host opens every print.
TEST_F(Vat7dPrintsTest, TheFrameAndTheHost)
{
    ReturnInHand hand;
    hand.startNew(15);
    vessa::GGG_EMAILPDFSAVEAS = 2;
    vessa::GLO_CUTEMP = QDir::tempPath();
    // The working folder is set apart from GLO_CUTEMP, so a print that stayed in another folder
    // would be noticed.
    QDir::setCurrent(dir.path());
    const QString file = path(QStringLiteral("vat7d.pdf"));
    dialogs().expectMessage(QStringLiteral("Wysyłanie wydruku pocztą elektroniczną nie jest dostępne"));
    dialogs().expectFile(file);
    kesta4::PRN_VAT7D_15(hand);
    EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 0);
    EXPECT_EQ(testsupport::readPdf(file).size(), 3);
    // Canonical paths keep a symbolic link in the temporary folder's path from making equal
    // folders look different.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(dir.path()).canonicalPath());

    printed([&] {
        // The answer and the cancel are set up first because the print call returns only when it
        // is over. It then gives 2, where a finished print gives 1.
        dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1);
        testsupport::cancelProgressWhenItOpens();
        EXPECT_EQ(kesta4::PRN_VAT7D_17(hand), 2);
    });
    EXPECT_EQ(jobs, 0);

    for (const PrintCase &c : kPrints) {
        const auto *procedure = kesta4::exports().find(QString::fromLatin1(c.procedure));
        ASSERT_TRUE(procedure) << c.procedure;
        // The exported procedures are called without arguments, so the shared return must first be
        // started for the template being printed.
        kesta4::vat7::returnInHand().startNew(c.templateNumber, QStringLiteral("VAT-7D"));
        EXPECT_EQ(printed([&] { procedure->call({}); }).size(), 3) << c.procedure;
        EXPECT_EQ(lastJob, QString::fromLatin1(c.job));
    }
    hand.startNew(17);
    printed([&] { kesta4::printVat7dReturn(hand, true); });
    EXPECT_EQ(lastJob, QStringLiteral("Prn_VAT7D_17"));
}
