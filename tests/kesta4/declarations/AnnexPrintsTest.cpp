/*
 * Fills the return in hand with annex fields, prints the annexes to PDF and reads back what stands
 * where. The tests share returnInHand(), which outlives a single test, so the fixture empties it
 * on both sides. The path is the same in most tests: values go into the return, a print such as
 * vatZtPrint() is built, printed() sends it to a scratch file, and expectAt() or a text search
 * judges the pages. The last test takes the fonts away and expects a message in place of a file.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/declarations/OrdZuAnnex.h"
#include "kesta4/declarations/OrdZuPrint.h"
#include "kesta4/declarations/VatZdPrint.h"
#include "kesta4/declarations/VatZtAnnex.h"
#include "kesta4/declarations/VatZtPrint.h"
#include "kesta4/declarations/VatZzAnnex.h"
#include "kesta4/declarations/VatZzPrint.h"
#include "kesta4/vat7/ReturnInHand.h"

#include "platform/report/ReportFonts.h"
#include "platform/text/Date.h"

#include <QDir>
#include <QFile>

using namespace kesta4::declarations;
using kesta4::vat7::returnInHand;
using kesta4::vat7::VatZdEntry;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;
using testsupport::milsToPoints;
using testsupport::PdfPage;

namespace {

class AnnexPrintsTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        // Emptied before the test as well as after it, so that values left by an earlier test
        // cannot reach the printed page.
        returnInHand().clearValues();
    }
    void TearDown() override
    {
        returnInHand().clearValues();
        ZqTest::TearDown();
    }
    QList<PdfPage> printed(const kesta4::AnnexPrint &print, const QString &name)
    {
        const QString file = path(name);
        vessa::GGG_EMAILPDFSAVEAS = 1; // the frame puts it back after each print
        // The answer has to be queued before printAnnex runs, since the file is asked for during
        // that call.
        dialogs().expectFile(file);
        kesta4::printAnnex(print);
        return testsupport::readPdf(file);
    }
    // The word with its left edge near x and its top near y, in thousandths of an inch
    // from the designed origin of 396/396, where the forms print when no offsets are set.
    static void expectAt(const PdfPage &page, const QString &word, double x, double y, double slackY = 60)
    {
        const auto found = page.find(word);
        // ASSERT leaves only this helper, not the calling test; it keeps the lines below from
        // reading a position that was not found.
        ASSERT_TRUE(found) << word.toStdString() << " in " << page.text().toStdString();
        // The left edge may differ by 2.5 points. The top has its own slack in mils, because a
        // word's box depends on its font: the default 60 mils are about 4.3 points.
        EXPECT_NEAR(found->xMin, milsToPoints(396 + x), 2.5) << word.toStdString();
        EXPECT_NEAR(found->yMin, milsToPoints(396 + y), milsToPoints(slackY)) << word.toStdString();
    }

    testsupport::PrintGlobals globals;
};

TEST_F(AnnexPrintsTest, TheOnePageAnnexesPrintTheirFieldsAtTheirPlaces)
{
    auto &r = returnInHand();
    // Fifteen characters for a box that prints thirteen: the page must show 1234563218XYZ, and the
    // W after it must be gone.
    r.setAnnex(QStringLiteral("VAT-ZT"), 1, QStringLiteral("1234563218XYZWV"));
    r.setAnnex(QStringLiteral("VAT-ZT"), 4, QStringLiteral("KOWALSKI"));
    r.setAnnex(QStringLiteral("VAT-ZT"), 8, QStringLiteral("1234567"));
    r.setAnnex(QStringLiteral("VAT-ZT"), 11, QStringLiteral("Prosimy o szybszy zwrot."));
    r.setAnnex(QStringLiteral("VAT-ZZ"), 1, QStringLiteral("5260001246"));
    r.setAnnex(QStringLiteral("VAT-ZZ"), 9, QStringLiteral("7500"));
    r.setAnnex(QStringLiteral("VAT-ZZ"), 10, QStringLiteral("Nadwyżka"));
    r.setAnnex(QStringLiteral("ORD-ZU"), 1, QStringLiteral("1234563218XYZWV"));
    // Unlike box 1, this number is twenty digits long and is looked for whole on the page.
    r.setAnnex(QStringLiteral("ORD-ZU"), 2, QStringLiteral("98765432101234567890"));
    r.setAnnex(QStringLiteral("ORD-ZU"), 9, QStringLiteral("BETA"));

    const auto zt = printed(vatZtPrint(), QStringLiteral("zt.pdf"));
    ASSERT_EQ(zt.size(), 1);
    const QString ztText = zt[0].text();
    EXPECT_TRUE(ztText.contains(QStringLiteral("1234563218XYZ"))) << ztText.toStdString();
    EXPECT_FALSE(ztText.contains(QStringLiteral("1234563218XYZW")));
    EXPECT_TRUE(ztText.contains(QStringLiteral("1 234 567")));
    EXPECT_TRUE(ztText.contains(QStringLiteral("11. Uzasadnienie wniosku")));
    expectAt(zt[0], QStringLiteral("KOWALSKI"), 260, 1677);
    expectAt(zt[0], QStringLiteral("WNIOSEK"), 1417, 823);
    expectAt(zt[0], QStringLiteral("Prosimy"), 365, 3646);

    const auto zz = printed(vatZzPrint(), QStringLiteral("zz.pdf"));
    ASSERT_EQ(zz.size(), 1);
    EXPECT_TRUE(zz[0].text().contains(QStringLiteral("7 500")));
    EXPECT_TRUE(zz[0].text().contains(QStringLiteral("10. Uzasadnienie złożenia wniosku")));
    expectAt(zz[0], QStringLiteral("5260001246"), 1958, 438);
    expectAt(zz[0], QStringLiteral("Nadwyżka"), 365, 3646);

    const auto zu = printed(ordZuPrint(), QStringLiteral("zu.pdf"));
    ASSERT_EQ(zu.size(), 1);
    EXPECT_TRUE(zu[0].find(QStringLiteral("1234563218XYZ")));
    expectAt(zu[0], QStringLiteral("98765432101234567890"), 4771, 438);
    expectAt(zu[0], QStringLiteral("BETA"), 260, 2885);
}

// The window and the print of an annex label its boxes with the same words.
TEST_F(AnnexPrintsTest, EachAnnexPrintsTheCaptionsItsWindowShows)
{
    const struct {
        const char *file;
        AnnexSpec window;
        kesta4::AnnexPrint print;
    } annexes[] = {
        {"zz.pdf", vatZzSpec(true), vatZzPrint()},
        {"zt.pdf", vatZtSpec(), vatZtPrint()},
        {"zu.pdf", ordZuSpec(), ordZuPrint()},
    };
    for (const auto &annex : annexes) {
        const auto pages = printed(annex.print, QString::fromLatin1(annex.file));
        ASSERT_EQ(pages.size(), 1) << annex.file;
        // A caption may wrap on the form; simplified() turns line breaks and runs of spaces into
        // single spaces, so it can be compared with the window's one-line caption.
        const QString text = pages[0].text().simplified();
        for (const auto &field : annex.window.fields)
            EXPECT_TRUE(text.contains(field.caption)) << annex.file << ": " << field.caption.toStdString();
    }
}

TEST_F(AnnexPrintsTest, TheVatZdAttachmentPrintsItsEightRowsAndTotalsOnTheLastOnly)
{
    auto &r = returnInHand();
    r.setAnnex(QStringLiteral("VAT-ZD"), 1, QStringLiteral("1234563218"));
    r.setAnnex(QStringLiteral("VAT-ZD"), 8, QStringLiteral("2"));
    r.setAnnex(QStringLiteral("VAT-ZD"), 9, QString(61, QLatin1Char('N')));
    r.setAnnex(QStringLiteral("VAT-ZD"), 10, QStringLiteral("-1235"));
    r.setAnnex(QStringLiteral("VAT-ZD"), 11, QStringLiteral("4321"));
    // Nineteen debtors at eight to an attachment make three: rows 1 to 8, 9 to 16, and 17 to 19
    // followed by five empty ones. Entry 17 has a name of 58 characters for the two-line case, and
    // entry 18 has date 0 for the empty date.
    for (int i = 1; i <= 19; ++i) {
        VatZdEntry e;
        e.LP = i;
        e.NAZWA_PODATNIKA = i == 17 ? QStringLiteral("Przedsiębiorstwo Produkcyjno Handlowe Usługowe Gamma Delta")
                                    : QStringLiteral("Dłużnik%1").arg(i);
        e.NIP = QStringLiteral("NIP%1").arg(i);
        e.NR_DOK = QStringLiteral("FV%1").arg(i);
        e.DATA_DOK = i == 18 ? 0 : Date::fromYmd(2013, 5, 6);
        e.KWOTA_KOREKTY_PODSTAWY = Decimal::fromText(QStringLiteral("-1234.56"));
        e.KWOTA_KOREKTY_PODATKU = Decimal::fromText(QStringLiteral("0"));
        r.GVZDQ << e;
    }

    // Attachment 2 of 3 takes the list from entry 9 to entry 16. Its first page is the upright
    // head, its second the table of rows.
    const auto second = printed(vatZdPrint(2, 3), QStringLiteral("zd2.pdf"));
    ASSERT_EQ(second.size(), 2);
    EXPECT_GT(second[1].width, second[1].height); // section B on a landscape sheet
    EXPECT_LT(second[0].width, second[0].height);
    const QString head = second[0].text();
    EXPECT_TRUE(head.contains(QStringLiteral("02"))) << head.toStdString();
    const QString rows = second[1].text();
    EXPECT_TRUE(rows.contains(QStringLiteral("Dłużnik9")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Dłużnik16")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Dłużnik8 ")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Dłużnik17")));
    // Field 11 holds 4321, but this is not the last attachment. On attachment 3 the same value
    // prints with decimals, as 4 321,00.
    EXPECT_FALSE(rows.contains(QStringLiteral("4 321"))); // no totals before the last attachment
    EXPECT_TRUE(rows.contains(QStringLiteral("-1 234,56")));
    EXPECT_TRUE(rows.contains(QStringLiteral("06-05-2013")));

    const auto last = printed(vatZdPrint(3, 3), QStringLiteral("zd3.pdf"));
    ASSERT_EQ(last.size(), 2);
    const QString lastRows = last[1].text();
    EXPECT_TRUE(lastRows.contains(QStringLiteral("4 321,00"))) << lastRows.toStdString();
    EXPECT_TRUE(lastRows.contains(QStringLiteral("-1 235,00")));
    // A name over 45 characters takes two lines, the upper one first.
    const auto upper = last[1].find(QStringLiteral("Przedsiębiorstwo"));
    const auto lower = last[1].find(QStringLiteral("Delta"));
    ASSERT_TRUE(upper && lower);
    // Tops grow downwards on the page, so the upper line has the smaller yMin; 5 points apart
    // rules out two words of one line.
    EXPECT_LT(upper->yMin + 5, lower->yMin);
    // A name of exactly 45 characters still fits one line and goes into the lower one, leaving the
    // upper empty.
    EXPECT_EQ(vatZdNameLines(QString(45, QLatin1Char('a'))), (QStringList{QString(), QString(45, QLatin1Char('a'))}));
    // Rows beyond the list are numbered and empty; row 18 has no invoice date.
    EXPECT_TRUE(last[1].find(QStringLiteral("8")));
    // Entries 17 and 19 carry the date and entry 18 has none, which makes two.
    EXPECT_EQ(lastRows.count(QStringLiteral("06-05-2013")), 2);
}

// A debtor's name as long as the row editor takes prints whole in its cell,
// as the e-declaration files it: the rest after the upper line wraps, smaller
// where it must, never cut.
TEST_F(AnnexPrintsTest, ALongDebtorsNamePrintsWholeInItsCell)
{
    QString name;
    // One round adds 45 characters, so the loop stops after five with 225, and the cut to 200 ends
    // in the middle of a word. The branch numbers make the rounds differ, so a lost or swapped
    // piece shows in the comparison.
    for (int i = 1; name.size() < 200; ++i)
        name += QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe Oddział %1 ").arg(i);
    name = name.left(200).trimmed();
    VatZdEntry e;
    e.LP = 1;
    e.NAZWA_PODATNIKA = name;
    e.NIP = QStringLiteral("5260001246");
    e.NR_DOK = QStringLiteral("FV1");
    e.DATA_DOK = Date::fromYmd(2013, 5, 6);
    returnInHand().GVZDQ << e;

    const auto pages = printed(vatZdPrint(1, 1), QStringLiteral("zd-long.pdf"));
    ASSERT_EQ(pages.size(), 2);
    // Column b of the first row, from the designed origin of 396/396.
    const QRectF cell(milsToPoints(396 + 281), milsToPoints(396 + 1552), milsToPoints(2948), milsToPoints(604));
    PdfPage inCell;
    for (const auto &w : pages[1].words)
        if (cell.contains(QPointF(w.xMin, w.yMin))) {
            // A word is collected by its upper left corner, so its lower right corner is checked
            // too: text running over the cell's edge fails here, and text starting outside it is
            // missing from the comparison below.
            EXPECT_TRUE(cell.contains(QPointF(w.xMax, w.yMax))) << w.text.toStdString();
            inCell.words << w;
        }
    EXPECT_EQ(testsupport::pdfLines(inCell).join(QLatin1Char(' ')), name.simplified());
    // The character is the ellipsis, the usual mark of a text that was cut to fit.
    EXPECT_FALSE(pages[1].text().contains(QChar(0x2026)));
}

// Without the fonts the forms are laid out for, an annex prints nothing and
// the user is told which package brings them.
TEST_F(AnnexPrintsTest, WithoutTheFormsFontsNothingIsPrinted)
{
    // The font folders are set for the whole process. Restoring them in a destructor also works
    // when an ASSERT leaves the test early, so later prints find their fonts.
    struct Restore {
        ~Restore() { platform::report::setReportFontFolders({}); }
    } restore;
    const QString noFonts = path(QStringLiteral("bez-czcionek"));
    QDir().mkpath(noFonts);
    platform::report::setReportFontFolders({noFonts});
    returnInHand().setAnnex(QStringLiteral("VAT-ZD"), 1, QStringLiteral("1234563218"));
    vessa::GGG_EMAILPDFSAVEAS = 1;
    dialogs().expectMessage(QStringLiteral("Nie można wykonać wydruku: brak czcionek Liberation Sans, Liberation Mono, Liberation Serif"));
    kesta4::printAnnex(vatZdPrint(1, 1));
    EXPECT_TRUE(dialogs().shown().last().text().contains(QStringLiteral("pakiet fonts-liberation2")));
    // The scripted message was used up, so the user was told.
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // The PDF setting was on, yet no file landed in the folder without fonts.
    EXPECT_TRUE(QDir(noFonts).isEmpty());
}

} // namespace
