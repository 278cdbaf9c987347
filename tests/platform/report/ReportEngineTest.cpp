/*
 * Checks a report engine from the formatting of single values to finished output. Bands of a
 * ReportLayout are placed by Report::print() with the values set beforehand, endPage() closes the
 * page, and the finished pages go to writePdf, printPages or renderPage. PDFs are read back and
 * their words compared with the layout's coordinates, converted to points. ReportRun drives the
 * same steps from a list of entries, and its questions and previews get scripted answers, which
 * must be queued before the call that raises them.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "platform/report/Report.h"
#include "platform/report/ReportFonts.h"
#include "platform/settings/INIClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportRun.h"
#include "platform/report/ReportTexts.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

using namespace platform::report;
using testsupport::dialogs;
using testsupport::milsToPoints;
using testsupport::PdfPrinter;
using testsupport::readPdf;

namespace {

// Two bands on a sheet, in thousandths of an inch: a heading and a row of values.
ReportLayout twoBandLayout()
{
    ReportLayout layout;
    layout.unit = Unit::Mil;
    // The detail area starts half an inch from the left and one inch from the top. Control
    // positions are relative to their band, and bands stack downwards from here, so a change to
    // these numbers moves the expected positions in several tests.
    layout.detail = QRectF(500, 1000, 7000, 9000);
    Band heading{QStringLiteral("HEADING"), 600};
    heading.controls = {text(0, 0, 4000, QStringLiteral("Zażółć gęślą jaźń")),
                        box(0, 300, 7000, 250, QColor(222, 222, 222))};
    Band row{QStringLiteral("ROW"), 400};
    // The amount is aligned to the right edge of its control, 4000 + 2000 = 6000 from the left of
    // the band, which is the number the PDF test checks. Neither this band nor the heading sets a
    // page break, so a page ends when the next band does not fit or when endPage() is called.
    row.controls = {field(QStringLiteral("NAME"), 1000, 100, 2000, QStringLiteral("@s10")),
                    field(QStringLiteral("AMOUNT"), 4000, 100, 2000, QStringLiteral("@n-14.2"), Qt::AlignRight),
                    checkBox(QStringLiteral("TICK"), 6500, 100, 150)};
    layout.bands = {heading, row};
    return layout;
}

} // namespace

// One formatting example: a value, the picture it is shown with, and the expected text. The
// expected text is read as UTF-8 because it holds Polish letters, while the pictures are plain
// Latin-1.
struct PictureCase {
    QVariant value;
    const char *picture;
    const char *shown;
};

class ReportPictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(ReportPictureTest, ShowsTheValueAsItsPictureSays)
{
    const PictureCase &c = GetParam();
    EXPECT_EQ(formatValue(c.value, QString::fromLatin1(c.picture)), QString::fromUtf8(c.shown));
}

// The "s" pictures cut text by characters and not bytes: "@s5" leaves the five letters "Zażół".
// The "n" pictures round to the decimals they name, so 1234567.50 under "@n-14" becomes 1 234 568.
// A number with too many characters is not cut, which would show a wrong amount: 1234567 under
// "@n-6" gives six "#". With "@n_9" the digits are not grouped.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ReportPictureTest,
    testing::Values(PictureCase{QStringLiteral("1234567890123456"), "@s13", "1234567890123"},
                    PictureCase{QStringLiteral("Zażółć gęślą"), "@s5", "Zażół"},
                    PictureCase{QStringLiteral("1234567.50"), "@n-14", "1 234 568"},
                    PictureCase{QStringLiteral("-1234"), "@n-14", "-1 234"},
                    PictureCase{qlonglong(1234), "@n-14.2", "1 234,00"},
                    PictureCase{QStringLiteral(" 1234.5 "), "@n-14.2", "1 234,50"},
                    PictureCase{QStringLiteral(""), "@n-14", "0"},
                    PictureCase{QStringLiteral("0.00"), "@n-14b", ""},
                    PictureCase{QStringLiteral("1234567"), "@n-6", "######"},
                    PictureCase{QStringLiteral("1234567"), "@n_9", "1234567"},
                    PictureCase{platform::text::Date::fromYmd(2024, 12, 31), "@d6-", "31-12-2024"},
                    PictureCase{QStringLiteral("0"), "@d6-", ""}));

class ReportEngineTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {};

TEST_F(ReportEngineTest, BandsThatDoNotFitStartANewPageWithItsHeaderAndFooter)
{
    ReportLayout layout = twoBandLayout();
    // A detail area 2000 high takes the heading and three rows, 600 + 3 × 400 = 1800. The 200 left
    // over cannot hold a fourth row of 400.
    layout.detail.setHeight(2000);
    layout.pageHeader.top = 300;
    layout.pageHeader.controls = {text(0, 0, 3000, QStringLiteral("Nagłówek"))};
    layout.pageFooter.top = 10500;
    // The page number and page count go into the text as markers, because the total is not known
    // while the pages are being made. assignPageOfPages() replaces them later.
    layout.pageFooter.controls = {text(0, 0, 3000, QStringLiteral("Strona %1 z %2").arg(kPageNumber, kPageCount))};
    layout.bands[1].pageBreakAfter = false;
    Band last{QStringLiteral("LAST"), 100};
    // The break after this band closes the second page without a call to endPage().
    last.pageBreakAfter = true;
    last.controls = {text(0, 0, 1000, QStringLiteral("koniec"))};
    layout.bands << last;

    Report report(layout);
    report.print(QStringLiteral("HEADING")); // 600
    for (int i = 0; i < 4; ++i)               // 600 + 3 × 400 = 1800 fit, the fourth starts page 2
        report.print(QStringLiteral("ROW"));
    // pages() holds finished pages only. The fourth row has closed page 1 and opened page 2, which
    // is not counted yet, and the used height is that single row's 400.
    EXPECT_EQ(report.pages().size(), 1);
    EXPECT_DOUBLE_EQ(report.usedHeight(), 400);
    report.print(QStringLiteral("LAST"));
    // An unknown band name is reported by the return value and must not open a page, or the
    // endPage() below would add a third one.
    EXPECT_FALSE(report.print(QStringLiteral("NO_SUCH_BAND")));
    report.endPage(); // nothing open: nothing more
    ASSERT_EQ(report.pages().size(), 2);
    // Must come after the last page is closed, since each footer needs the final count.
    report.assignPageOfPages();

    // Collects the texts of a page in the order they were placed, leaving out boxes and other
    // kinds of items. The checks below rely on that order: the header's text comes first and the
    // footer's last.
    const auto texts = [](const Page &page) {
        QStringList list;
        for (const PageItem &item : page.items)
            if (item.kind == ControlKind::Text)
                list << item.text;
        return list;
    };
    EXPECT_EQ(texts(report.pages()[0]).first(), QStringLiteral("Nagłówek"));
    EXPECT_EQ(texts(report.pages()[0]).last(), QStringLiteral("Strona 1 z 2"));
    EXPECT_EQ(texts(report.pages()[1]).last(), QStringLiteral("Strona 2 z 2"));
    EXPECT_TRUE(texts(report.pages()[1]).contains(QStringLiteral("koniec")));
    // The fourth row sits at the top of page 2's detail area.
    const PageItem &firstOnPage2 = report.pages()[1].items.at(1);
    EXPECT_DOUBLE_EQ(firstOnPage2.rect.top(), 1000 + 100);
}

TEST_F(ReportEngineTest, ThePdfShowsEveryTextWhereTheLayoutPutsIt)
{
    Report report(twoBandLayout());
    // The origin replaces the top left corner of the layout's detail area, so the expected
    // positions below start from 472.2 and 314.8 and not from 500 and 1000.
    report.setOrigin(QPointF(472.2, 314.8));
    report.print(QStringLiteral("HEADING"));
    // Values have to be set before the band that shows them is printed.
    report.setValues({{QStringLiteral("NAME"), QStringLiteral("Kowalski Jan Łukasz")},
                      {QStringLiteral("AMOUNT"), QStringLiteral("-98765.4")},
                      {QStringLiteral("TICK"), QStringLiteral("1")}});
    report.print(QStringLiteral("ROW"));
    report.endPage();
    const QString file = path(QStringLiteral("page.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(report.pages(), file, QStringLiteral("Próba"), &error)) << error.toStdString();

    const auto pages = readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].width, 595.3, 0.5); // A4
    // "@s10" keeps ten characters of the name, "Kowalski J", and "@n-14.2" groups the amount and
    // fills up its decimals. The tick adds no word to the text.
    EXPECT_EQ(pages[0].text(), QStringLiteral("Zażółć gęślą jaźń Kowalski J -98 765,40"));
    const auto first = pages[0].find(QStringLiteral("Zażółć"));
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->xMin, milsToPoints(472.2), 1.5);
    EXPECT_NEAR(first->yMin, milsToPoints(314.8), 2.5);
    const auto name = pages[0].find(QStringLiteral("Kowalski"));
    ASSERT_TRUE(name);
    EXPECT_NEAR(name->xMin, milsToPoints(472.2 + 1000), 1.5);
    // The row starts below the heading's 600 and the name lies 100 further down, so its top is at
    // 314.8 + 700 = 1014.8 mils, about 73 points.
    EXPECT_NEAR(name->yMin, milsToPoints(314.8 + 600 + 100), 2.5);
    // Right-aligned: the amount ends at the control's right edge.
    const auto amount = pages[0].find(QStringLiteral("765,40"));
    ASSERT_TRUE(amount);
    EXPECT_NEAR(amount->xMax, milsToPoints(472.2 + 6000), 1.5);
}

// A text stays inside its box and the band: a caption of no width ends at the
// edge of the box it starts in (or of the band), a value at its own width, a
// wrapped value within its height; each prints smaller, down to half its size (4
// points at least), and only past that is cut.
TEST_F(ReportEngineTest, ALongTextPrintsSmallerToStayInItsBox)
{
    const QString sentence = QStringLiteral("W wypadku niewpłacenia w obowiązującym terminie kwoty z poz.58 lub wpłacenia jej "
                                            "w niepełnej wysokości niniejsza deklaracja stanowi podstawę do wystawienia tytułu");
    const QString dateCaption = QStringLiteral("79. Data wypełnienia (dzień - miesiąc - rok)");
    ReportLayout layout;
    layout.unit = Unit::Mil;
    layout.detail = QRectF(396, 396, 7438, 10000);
    Band band{QStringLiteral("STRONA"), 3000, FontSpec{QStringLiteral("Arial"), 7}};
    // The order of the controls matters, because the checks below pick the items by index. The
    // first sentence starts at 1100 in a box that ends at 1000 + 5000 = 6000, which leaves it
    // 4900. The second starts at 1400 outside any box and may run to the band's edge at 7438,
    // which leaves 6038. A width of 0 means that the control has no width of its own.
    band.controls = {box(1000, 0, 5000, 400),
                     text(1100, 50, 0, sentence),
                     text(1400, 500, 0, sentence),
                     text(100, 900, 0, QStringLiteral("Krótki")),
                     field(QStringLiteral("NAME"), 100, 1200, 1500, {}),
                     field(QStringLiteral("FAR_TOO_LONG"), 100, 1500, 500, {}),
                     multiLineField(QStringLiteral("NOTE"), 100, 1800, 3000, 300),
                     box(1000, 2200, 1000, 340),
                     text(1040, 2215, 0, dateCaption),
                     box(3000, 2200, 1000, 100),
                     text(3040, 2215, 0, dateCaption),
                     field(QStringLiteral("AMOUNT"), 100, 2600, 0, QStringLiteral("@n-14")),
                     field(QStringLiteral("HUGE"), 100, 2800, 0, QStringLiteral("@n-4"))};
    layout.bands = {band};
    Report report(layout);
    report.setValue(QStringLiteral("NAME"), QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe ALFA-BIS"));
    report.setValue(QStringLiteral("FAR_TOO_LONG"), sentence);
    report.setValue(QStringLiteral("NOTE"), sentence + QLatin1Char(' ') + sentence);
    report.setValue(QStringLiteral("AMOUNT"), QStringLiteral("-123456789012"));
    report.setValue(QStringLiteral("HUGE"), QStringLiteral("123456789012"));
    report.print(QStringLiteral("STRONA"));
    report.endPage();
    // If no page was made, value(0) gives an empty page and the size check fails instead of an
    // index going out of range. Binding the reference to a member of the returned page keeps that
    // temporary page alive to the end of the test.
    const QList<PageItem> &items = report.pages().value(0).items;
    // Each of the 13 controls gives exactly one item, boxes included, so an item has the index of
    // its control in the list above.
    ASSERT_EQ(items.size(), 13);
    const QPointF origin(396, 396);

    const PageItem &inBox = items[1];
    EXPECT_EQ(inBox.text, sentence);
    EXPECT_LT(inBox.font.points, 7);
    EXPECT_LE(inBox.rect.right(), origin.x() + 6000 + 0.5);
    const PageItem &onBand = items[2];
    EXPECT_EQ(onBand.text, sentence);
    EXPECT_LE(onBand.rect.right(), origin.x() + 7438 + 0.5);
    // The sentence on the band has more room than the one in the box, 6038 against 4900, so it
    // needs less shrinking.
    EXPECT_GT(onBand.font.points, inBox.font.points);
    EXPECT_EQ(items[3].font.points, 7); // a text that fits keeps its size

    EXPECT_EQ(items[4].text, QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe ALFA-BIS"));
    EXPECT_LT(items[4].font.points, 7);
    // Half of 7 would be 3.5, so for this value the limit of 4 points applies first. A width of
    // 500 cannot hold the sentence even then, and the cut text ends in an ellipsis character.
    EXPECT_DOUBLE_EQ(items[5].font.points, 4); // never under 4 points
    EXPECT_TRUE(items[5].text.endsWith(QChar(0x2026))) << items[5].text.toStdString();

    EXPECT_LT(items[6].font.points, 7);
    EXPECT_GE(items[6].font.points, 4);

    // A caption too long for one line even at half its size takes two where its box is tall
    // enough, whole; in a box one line tall it is cut.
    const PageItem &twoLines = items[8];
    EXPECT_EQ(twoLines.text, dateCaption);
    EXPECT_TRUE(twoLines.multiLine);
    EXPECT_GE(twoLines.font.points, 3.5);
    EXPECT_LE(twoLines.rect.right(), origin.x() + 2000 + 0.5);
    EXPECT_LE(twoLines.rect.bottom(), origin.y() + 2200 + 340 + 0.5);
    EXPECT_TRUE(items[10].text.endsWith(QChar(0x2026))) << items[10].text.toStdString();
    EXPECT_FALSE(items[10].multiLine);

    // An amount wider than its picture prints whole and smaller in the picture's width;
    // only one that cannot fit even so shows the picture's "#".
    EXPECT_EQ(items[11].text, QStringLiteral("-123 456 789 012"));
    EXPECT_LT(items[11].font.points, 7);
    EXPECT_EQ(items[12].text, QStringLiteral("####"));

    // What the PDF shows stays inside the sheet and the boxes.
    const QString file = path(QStringLiteral("fit.pdf"));
    ASSERT_TRUE(writePdf(report.pages(), file, {}));
    const auto pages = readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    // Gives the right edge, in points, of the rightmost word on the line whose top lies near the
    // given height in mils. The tolerance of 4 points is about 55 mils, enough for the gap between
    // a text's box and its glyphs and much less than the distance between the lines checked here.
    const auto last = [&](double top) {
        double right = 0;
        for (const auto &w : pages[0].words)
            if (qAbs(w.yMin - milsToPoints(top)) < 4)
                right = qMax(right, w.xMax);
        return right;
    };
    EXPECT_LE(last(396 + 50), milsToPoints(396 + 6000) + 0.5);
    EXPECT_LE(last(396 + 500), milsToPoints(396 + 7438) + 0.5);
    EXPECT_TRUE(pages[0].find(QStringLiteral("tytułu")));
    // This is the last word of the caption. The copy in the low box was cut before its end, so the
    // word found belongs to the caption on two lines, and its bottom edge shows that the second
    // line is still inside the box.
    const auto rok = pages[0].find(QStringLiteral("rok)"));
    ASSERT_TRUE(rok);
    EXPECT_LE(rok->xMax, milsToPoints(396 + 2000) + 0.5);
    EXPECT_LE(rok->yMax, milsToPoints(396 + 2200 + 340) + 0.5);
}

TEST_F(ReportEngineTest, MillimetreReportsAreMeasuredInMillimetres)
{
    ReportLayout layout;
    layout.unit = Unit::Millimetre;
    layout.detail = QRectF(10, 10, 186, 272);
    // The band is 273 high in a detail area of 272, so it would not fit even on an empty page. It
    // still has to print, at the top of the first page, and must not wait for a page with more
    // room.
    Band band{QStringLiteral("STRONA1"), 273};
    band.controls = {field(QStringLiteral("V1"), 49, 7, 28, QStringLiteral("@s13"))};
    layout.bands = {band};
    Report report(layout);
    report.setValue(QStringLiteral("V1"), QStringLiteral("1234567890"));
    report.print(QStringLiteral("STRONA1"));
    report.endPage();
    const QString file = path(QStringLiteral("mm.pdf"));
    ASSERT_TRUE(writePdf(report.pages(), file, {}));
    const auto word = readPdf(file).value(0).find(QStringLiteral("1234567890"));
    ASSERT_TRUE(word);
    // A point is 1/72 inch and an inch is 25.4 mm, so 59 mm from the left is about 167.2 points
    // and 17 mm from the top is about 48.2.
    EXPECT_NEAR(word->xMin, (10 + 49) * 72 / 25.4, 1.5);
    EXPECT_NEAR(word->yMin, (10 + 7) * 72 / 25.4, 2.5);
}

TEST_F(ReportEngineTest, ThePrinterAndThePdfGetTheSamePage)
{
    Report report(twoBandLayout());
    report.print(QStringLiteral("HEADING"));
    report.setValue(QStringLiteral("NAME"), QStringLiteral("Nowak"));
    report.print(QStringLiteral("ROW"));
    report.endPage();
    const QString pdf = path(QStringLiteral("direct.pdf"));
    ASSERT_TRUE(writePdf(report.pages(), pdf, {}));
    // The scripted printer has to exist before printPages() is called and stay alive until its
    // pages have been read.
    PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    ASSERT_TRUE(printPages(report.pages(), QStringLiteral("Prn_Test"), 1, false));

    const auto direct = readPdf(pdf).value(0);
    const auto printed = printer.pages().value(0);
    // The loop indexes both lists together, so it may only run when they have the same length.
    ASSERT_EQ(direct.words.size(), printed.words.size());
    for (int i = 0; i < direct.words.size(); ++i) {
        EXPECT_EQ(direct.words[i].text, printed.words[i].text);
        EXPECT_NEAR(direct.words[i].xMin, printed.words[i].xMin, 0.5);
        EXPECT_NEAR(direct.words[i].yMin, printed.words[i].yMin, 0.5);
    }
    // The preview draws the same page: the grey box shows where the layout puts it.
    const QImage image = renderPage(report.pages()[0], 100);
    // The box starts at 500 mils from the left and 1000 + 300 = 1300 from the top, that is pixel
    // (50, 130) at 100 dpi. The extra 35 and 1 pixels place the sample inside the box and away
    // from its edge.
    EXPECT_EQ(image.pixelColor(qRound(0.5 * 100 + 35), qRound(1.3 * 100 + 1)), QColor(222, 222, 222));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(ReportEngineTest, CopiesAreMadeByThePrinterOrBySendingThePagesAgain)
{
    struct Case {
        int copies;
        bool collate;
        bool device;
        QList<int> order; // of two pages
    } cases[] = {
        {3, false, true, {0, 1}},
        {3, true, false, {0, 1, 0, 1, 0, 1}},
        {3, false, false, {0, 0, 0, 1, 1, 1}},
        {0, false, false, {0, 1}},
    };
    for (const Case &c : cases) {
        const CopyPlan plan = planCopies(c.copies, c.collate, c.device);
        EXPECT_EQ(pageOrder(2, plan), c.order) << c.copies << c.collate << c.device;
        EXPECT_EQ(plan.deviceCopies, c.device ? c.copies : 1);
    }

    // The PDF printer cannot make copies: three collated sets arrive as six pages.
    ReportLayout layout = twoBandLayout();
    // The break puts the heading and the row on separate pages. Their first words differ, so the
    // order in which the pages arrive can be read from those words.
    layout.bands[0].pageBreakAfter = true;
    Report report(layout);
    report.print(QStringLiteral("HEADING"));
    report.setValue(QStringLiteral("NAME"), QStringLiteral("Druga"));
    report.print(QStringLiteral("ROW"));
    report.endPage();
    PdfPrinter printer(path(QStringLiteral("copies.pdf")));
    ASSERT_TRUE(printPages(report.pages(), QStringLiteral("Prn_Kopie"), 3, true));
    QStringList firstWords;
    for (const auto &page : printer.pages())
        firstWords << page.words.value(0).text;
    EXPECT_EQ(firstWords, QStringList({"Zażółć", "Druga", "Zażółć", "Druga", "Zażółć", "Druga"}));
}

TEST_F(ReportEngineTest, NoPrinterAndAnUnwritablePdfAreToldAndLeaveNothing)
{
    Report report(twoBandLayout());
    report.print(QStringLiteral("HEADING"));
    report.endPage();

    // An empty path sets up the case where no printer is installed. printPages() then has to show
    // the message queued below and return false.
    PdfPrinter none{QString()};
    dialogs().expectMessage(QStringLiteral("Nie zainstalowano żadnej drukarki"));
    EXPECT_FALSE(printPages(report.pages(), QStringLiteral("Prn_Test"), 1, false));

    const QString blocked = path(QStringLiteral("no-such-folder/out.pdf"));
    QString error;
    EXPECT_FALSE(writePdf(report.pages(), blocked, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write must not leave a partial or temporary file in the scratch folder either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A report without pages is refused before a file is created, so no empty PDF appears.
    EXPECT_FALSE(writePdf({}, path(QStringLiteral("empty.pdf")), {}, &error));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("empty.pdf"))));
}

TEST_F(ReportEngineTest, TheReportPacksTextsComeFromItsFileOrTheDefaults)
{
    const ReportTexts defaults;
    EXPECT_EQ(ReportTexts::read(path(QStringLiteral("missing"))).cancelText, defaults.cancelText);
    EXPECT_EQ(defaults.partialText, QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?"));

    // The old installer wrote the file in Windows-1250.
    const QString ini = QStringLiteral("[OTHER]\r\nProgWinTitlePrvw=Nie ta sekcja\r\n"
                                       "[Display Strings 2.0]\r\n"
                                       "ProgWinTitlePrvw=Przygotowanie wydruku\r\n"
                                       "this line is no key\r\n"
                                       "CancelAreYouSureText=\"Czy przerwać wydruk?\"\r\n"
                                       "ButtonYesNo=&Tak|&Nie\r\n"
                                       "ProgWinPctText=% ukończono, żółw\r\n"
                                       "NothingToPrvwText=")
        + QString(80, QLatin1Char('x'));
    put(path(ReportTexts::fileName()), platform::text::toWindows1250(ini));
    const ReportTexts texts = ReportTexts::read(dir.path());
    EXPECT_EQ(texts.progressTitlePreview, QStringLiteral("Przygotowanie wydruku"));
    EXPECT_EQ(texts.cancelText, QStringLiteral("Czy przerwać wydruk?"));
    EXPECT_EQ(texts.buttonYesNo, QStringLiteral("&Tak|&Nie"));
    EXPECT_EQ(texts.progressPercent, QStringLiteral("% ukończono, żółw"));
    EXPECT_EQ(texts.nothingToPreviewText.size(), ReportTexts::kMaxLength);
    // A key that the file does not contain keeps its default, even though other keys were read
    // from it.
    EXPECT_EQ(texts.progressTitlePrint, defaults.progressTitlePrint);
}

// The run of a report: a list of entries fed 25 per tick, one band each.
class ReportRunTest : public ReportEngineTest {
protected:
    // Runs a whole report of the given number of rows and returns the response of exec(): 1 when
    // the report was printed, 2 when it was not, whether by cancelling, closing the preview,
    // writing a PDF or having nothing to print. The hook "during" is called after each row is
    // printed and can cancel the run from there. The callbacks must be set before exec(), and the
    // outcome is copied out because the ReportRun ends with this call.
    int run(RunSettings settings, int rows, std::function<void(ReportRun &, qsizetype)> during = {})
    {
        // Each call starts with a new report, but "stepped" keeps counting over several calls, so
        // a test that checks it after more than one run has to reset it.
        report = std::make_unique<Report>(twoBandLayout());
        ReportRun run(*report, settings);
        run.entries = [rows] { return qsizetype(rows); };
        run.open = [this] { report->print(QStringLiteral("HEADING")); };
        run.step = [&](qsizetype row) {
            report->setValue(QStringLiteral("NAME"), QString::number(row + 1));
            report->print(QStringLiteral("ROW"));
            ++stepped;
            if (during)
                during(run, row);
        };
        run.pdf = [this](const QList<Page> &pages) { pdfPages = int(pages.size()); };
        const int response = run.exec();
        outcome = run.outcome();
        return response;
    }
    static RunSettings toPrinter()
    {
        RunSettings s;
        s.jobName = QStringLiteral("Prn_Test");
        s.preview = false;
        return s;
    }
    static RunSettings toPreview(bool partial = true)
    {
        RunSettings s = toPrinter();
        s.preview = true;
        s.askPartialPreview = partial;
        return s;
    }

    // Kept in the fixture so that the pages outlive the run and a preview can still be rendered
    // after it.
    std::unique_ptr<Report> report;
    RunOutcome outcome = RunOutcome::Running;
    int stepped = 0;
    // Stays at -1 as long as the PDF callback has not been called, which tells that case from a
    // PDF of no pages.
    int pdfPages = -1;
};

TEST_F(ReportRunTest, TwentySixEntriesTakeTwoTicksAndPrint)
{
    report = std::make_unique<Report>(twoBandLayout());
    ReportRun run(*report, toPrinter());
    run.entries = [] { return qsizetype(26); };
    int steps = 0;
    run.step = [&](qsizetype) { ++steps; };
    // The first tick takes 25 of the 26 entries and returns true because one is left. 25 / 26 is
    // 96.15 %, shown as 96. The second tick takes the last entry, returns false and completes the
    // run.
    EXPECT_TRUE(run.tick());
    EXPECT_EQ(steps, 25);
    EXPECT_EQ(run.percentText(), QStringLiteral(" 96% Completed"));
    EXPECT_FALSE(run.tick());
    EXPECT_EQ(steps, 26);
    EXPECT_EQ(run.outcome(), RunOutcome::Completed);

    PdfPrinter printer(path(QStringLiteral("run.pdf")));
    // The local variable "run" hides the fixture's method, hence "this->". The method replaces the
    // report that the local run was built on, so that run must not be ticked after this point.
    EXPECT_EQ(this->run(toPrinter(), 30), 1);
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_Test"));
    const auto pages = printer.pages();
    ASSERT_EQ(pages.size(), 2); // 600 + 30 × 400 does not fit in 9000
    // Page 1 has room for (9000 - 600) / 400 = 21 rows, so rows 22 to 30 go to page 2. The amount
    // was not set and adds no text, which is why the last two names stand next to each other.
    EXPECT_TRUE(pages[1].text().endsWith(QStringLiteral(" 29 30")));
}

TEST_F(ReportRunTest, ACancelInTheMiddlePrintsNothing)
{
    PdfPrinter printer(path(QStringLiteral("cancelled.pdf")));
    dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 2); // No: go on
    dialogs().expectMessage(QStringLiteral("Are you sure you want to CANCEL this Report?"), 1); // Yes
    const int response = run(toPrinter(), 100, [](ReportRun &run, qsizetype row) {
        if (row == 10 || row == 40)
            run.requestCancel();
    });
    EXPECT_EQ(response, 2);
    EXPECT_EQ(outcome, RunOutcome::Cancelled);
    // Rows count from 0, so a cancel at row 40 leaves 41 rows done. That is in the middle of the
    // second tick, rows 25 to 49: the run stops at once and does not finish the tick. Page 1 was
    // already complete by then, and still nothing may reach the printer.
    EXPECT_EQ(stepped, 41);
    EXPECT_EQ(printer.jobs, 0);
    EXPECT_FALSE(printer.printed());
}

TEST_F(ReportRunTest, ACancelInPreviewOffersWhatWasMadeSoFar)
{
    PdfPrinter printer(path(QStringLiteral("partial.pdf")));
    // The position is captured by value, because the returned function is used after this call has
    // ended.
    const auto cancelAt = [](qsizetype at) {
        return [at](ReportRun &run, qsizetype row) {
            if (row == at)
                run.requestCancel();
        };
    };
    // Ignore goes on; then Yes shows the pages made so far, and the user prints them.
    dialogs().expectMessage(QStringLiteral("CANCEL"), 1);
    // The answers are used up in the order they are queued, two for each cancel. At row 5 the 3
    // ignores the request and the run goes on; at row 30 the 1 ends it, with 31 rows done.
    dialogs().expectMessage(QStringLiteral("Preview Report generated so far?"), 3);
    dialogs().expectMessage(QStringLiteral("CANCEL"), 1);
    dialogs().expectMessage(QStringLiteral("Preview Report generated so far?"), 1);
    dialogs().expectPreview(true);
    int calls = 0;
    EXPECT_EQ(run(toPreview(), 100, [&](ReportRun &r, qsizetype row) {
                  if (row == 5 || row == 30) {
                      ++calls;
                      r.requestCancel();
                  }
              }),
              1);
    EXPECT_EQ(outcome, RunOutcome::Partial);
    EXPECT_EQ(stepped, 31);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(dialogs().shown().last().preview.zoomPercent, 120);
    EXPECT_TRUE(printer.printed());

    // No: nothing is shown.
    dialogs().expectMessage(QStringLiteral("CANCEL"), 1);
    dialogs().expectMessage(QStringLiteral("Preview Report generated so far?"), 2);
    EXPECT_EQ(run(toPreview(), 100, cancelAt(3)), 2);
    EXPECT_EQ(outcome, RunOutcome::Cancelled);

    // A frame without the second question stops at once.
    dialogs().expectMessage(QStringLiteral("CANCEL"), 1);
    // Only one answer is queued here, as the second question must not appear. The run ends as
    // cancelled without offering its pages.
    EXPECT_EQ(run(toPreview(false), 100, cancelAt(3)), 2);
}

TEST_F(ReportRunTest, ThePreviewThePdfAndTheEmptyNotes)
{
    PdfPrinter printer(path(QStringLiteral("preview.pdf")));
    dialogs().expectPreview(false);
    // Three rows and the heading take 1800 of 9000, so there is one page. Closing the preview
    // without printing counts as not printed, response 2.
    EXPECT_EQ(run(toPreview(), 3), 2);
    EXPECT_FALSE(printer.printed());
    const auto &shown = dialogs().shown().last();
    ASSERT_TRUE(shown.isPreview);
    EXPECT_EQ(shown.preview.pageCount, 1);
    EXPECT_FALSE(shown.preview.render(0, 50).isNull());

    RunSettings pdf = toPreview();
    // The PDF setting wins over the preview setting: no preview is queued, and the pages go to the
    // callback instead.
    pdf.pdf = true;
    EXPECT_EQ(run(pdf, 3), 2);
    EXPECT_EQ(pdfPages, 1);

    // Nothing made: the notes of the pack, by the output route.
    for (bool preview : {true, false}) {
        report = std::make_unique<Report>(twoBandLayout());
        RunSettings s = preview ? toPreview() : toPrinter();
        // No entries, opening or step are given to this run, so it makes no page and exec() has to
        // cope with the unset callbacks.
        ReportRun empty(*report, s);
        dialogs().expectMessage(preview ? QStringLiteral("Nothing to Preview.") : QStringLiteral("Nothing to Print."));
        EXPECT_EQ(empty.exec(), 2);
        EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("NOTE..."));
    }
}

TEST_F(ReportEngineTest, ThePreviewWindowShowsThePagesAndKeepsItsZoom)
{
    platform::settings::INIClass settings;
    settings.init(path(QStringLiteral("preview.ini")));
    Report report(twoBandLayout());
    report.print(QStringLiteral("HEADING"));
    report.endPage();
    const auto pick = [](const QString &button, int zoomIndex) {
        // showPrintPreview() blocks until its window closes, so the click is queued beforehand and
        // carried out by the window's own event loop. The arguments are captured by value because
        // "pick" has returned by then. The zoom is chosen before the click, which closes the
        // window; an index of -1 leaves it as it is.
        QTimer::singleShot(0, [button, zoomIndex] {
            QWidget *window = QApplication::activeModalWidget();
            ASSERT_TRUE(window);
            auto *zoom = window->findChild<QComboBox *>();
            ASSERT_TRUE(zoom);
            if (zoomIndex >= 0)
                zoom->setCurrentIndex(zoomIndex);
            for (auto *b : window->findChildren<QPushButton *>())
                if (b->text() == button)
                    b->click();
        });
    };
    platform::ui::PreviewRequest request;
    request.title = QStringLiteral("Prn_Test");
    request.pageCount = 1;
    request.render = [&](int page, double dpi) { return renderPage(report.pages().at(page), dpi); };
    request.settings = &settings;

    pick(QStringLiteral("&Drukuj"), 5); // 200 %
    EXPECT_TRUE(platform::ui::showPrintPreview(request));
    EXPECT_EQ(settings.fetch(QStringLiteral("PrintPreview"), QStringLiteral("Zoom")), QStringLiteral("200"));
    // Queued ahead of the click on the closing button, so the zoom is read while the second window
    // is still open. It has to start at the 200 saved by the first one.
    QTimer::singleShot(0, [] {
        auto *zoom = QApplication::activeModalWidget()->findChild<QComboBox *>();
        EXPECT_EQ(zoom->currentData().toInt(), 200);
    });
    pick(QStringLiteral("&Zamknij"), -1);
    EXPECT_FALSE(platform::ui::showPrintPreview(request));
}

// Without the faces the forms are laid out for, a print is refused, naming the
// fonts and their package, before anything is made; with only some of them,
// the missing ones are named.
TEST_F(ReportRunTest, WithoutItsFontsAPrintIsRefusedNamingThePackage)
{
    const QString sansFile = reportFontFile(QStringLiteral("LiberationSans-Regular.ttf"));
    ASSERT_FALSE(sansFile.isEmpty()) << "the test machine has the fonts";
    // Puts the font folders back even when an ASSERT leaves the test early. The setting is global,
    // and later tests in the same process would otherwise run without their fonts.
    struct Restore {
        ~Restore() { setReportFontFolders({}); }
    } restore;
    const QString partial = path(QStringLiteral("fonts/truetype/liberation2"));
    QDir().mkpath(partial);
    // Copies the complete Sans family, so that exactly the Mono and Serif families are missing in
    // the second case. The files lie two levels below the folder given there, so the search has to
    // reach into it.
    for (const char *style : {"Regular", "Bold", "Italic", "BoldItalic"})
        ASSERT_TRUE(QFile::copy(QFileInfo(sansFile).dir().filePath(QStringLiteral("LiberationSans-%1.ttf").arg(QLatin1String(style))),
                                QDir(partial).filePath(QStringLiteral("LiberationSans-%1.ttf").arg(QLatin1String(style)))));
    const QString empty = path(QStringLiteral("bez-czcionek"));
    QDir().mkpath(empty);
    const struct {
        QString folder;
        QStringList missing;
    } cases[] = {
        {empty, {QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Mono"), QStringLiteral("Liberation Serif")}},
        {path(QStringLiteral("fonts")), {QStringLiteral("Liberation Mono"), QStringLiteral("Liberation Serif")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        setReportFontFolders({c.folder});
        EXPECT_EQ(missingReportFamilies(), c.missing);
        for (bool preview : {false, true}) {
            PdfPrinter printer(path(QStringLiteral("bez-czcionek.pdf")));
            // run() adds to this count, so it is cleared to show that the refusal comes before the
            // first row.
            stepped = 0;
            dialogs().expectMessage(QStringLiteral("Nie można wykonać wydruku: brak czcionek %1, którymi program drukuje formularze")
                                        .arg(c.missing.join(QStringLiteral(", "))));
            EXPECT_EQ(run(preview ? toPreview() : toPrinter(), 3), 2);
            EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning);
            EXPECT_TRUE(dialogs().shown().last().message.text.contains(QStringLiteral("Proszę zainstalować pakiet fonts-liberation2")));
            EXPECT_EQ(stepped, 0);
            EXPECT_FALSE(printer.printed());
            // Shows that the queued message was really used, and not just that the run returned 2
            // for some other reason.
            EXPECT_EQ(dialogs().pendingCount(), 0);
        }
    }
    // The machine's folders again: every face, and the print is made.
    setReportFontFolders({});
    EXPECT_TRUE(missingReportFamilies().isEmpty());
    PdfPrinter printer(path(QStringLiteral("z-czcionkami.pdf")));
    EXPECT_EQ(run(toPrinter(), 3), 1);
    EXPECT_TRUE(printer.printed());
}

// A wrapped text is as tall as its own font, text and width make it, whatever
// was measured just before: a row's height is measured first and its texts
// laid after, and neither may take the other's answer.
TEST(ReportMeasureTest, AWrappedTextIsMeasuredForItsOwnFontTextAndWidth)
{
    const QString longText = QStringLiteral("Brak konta księgowego kontrahenta w planie kont firmy na rok obrotowy 2024");
    const FontSpec arial8{QStringLiteral("Arial"), 8};
    struct Case {
        FontSpec font;
        QString text;
        double width;
    };
    const QList<Case> cases = {
        {arial8, longText, 3000},
        {arial8, longText, 1000},
        {FontSpec{QStringLiteral("Arial"), 12}, longText, 3000},
        {arial8, QStringLiteral("FV/00001/24"), 3000},
    };
    QList<double> first;
    for (const Case &c : cases)
        first << wrappedHeight(Unit::Mil, c.font, c.text, c.width);
    // Measures the same cases in reverse, so that most of them follow a different one than before.
    // The second case came after the first and now comes after the third, which has another font
    // and width. A result carried over from the call before would show up as a difference here.
    for (qsizetype i = cases.size() - 1; i >= 0; --i)
        EXPECT_DOUBLE_EQ(wrappedHeight(Unit::Mil, cases[i].font, cases[i].text, cases[i].width), first[i]) << i;

    EXPECT_GT(first[1], first[0]); // narrower, more lines
    EXPECT_GT(first[2], first[0]); // larger, taller lines
    EXPECT_LT(first[3], first[0]); // one line
    // The same width in millimetres: a thousandth of an inch is 0.0254 mm.
    EXPECT_NEAR(wrappedHeight(Unit::Millimetre, arial8, longText, 3000 * 0.0254), first[0] * 0.0254, 0.01);
}
