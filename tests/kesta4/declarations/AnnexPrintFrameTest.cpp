/*
 * Prints a small hand-built annex through printAnnex and reads the resulting PDF back to check
 * words, positions and return codes. The first test sends the page to a file with and without
 * print offsets, then shows that the following print previews again. The second adds another page
 * and prints from the preview. Both script the dialog's answer before the call, because printAnnex
 * asks for it while it runs, and both steer it through the global settings in vessa or the fields
 * of AnnexPrint.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/declarations/AnnexPrintFrame.h"

using namespace platform::report;
using kesta4::AnnexPrint;
using kesta4::printAnnex;
using testsupport::dialogs;
using testsupport::milsToPoints;
using testsupport::readPdf;

namespace {

// A one-page test annex: a framed title, a text field, an amount in złoty and a justification.
AnnexPrint oneAnnexPage()
{
    AnnexPrint print;
    print.jobName = QStringLiteral("Prn_VAT_Test");
    print.layout.unit = Unit::Mil;
    print.layout.detail = QRectF(396, 396, 7438, 10875);
    Band page{QStringLiteral("STRONA1"), 10917, FontSpec{QStringLiteral("Arial"), 8}};
    page.controls = {
        box(0, 0, 7438, 500, QColor(222, 222, 222)),
        withFont(text(0, 120, 7438, QStringLiteral("WNIOSEK PRÓBNY"), Qt::AlignHCenter), FontSpec{QStringLiteral("Arial"), 12, true}),
        text(0, 800, 2000, QStringLiteral("4. Nazwa pełna")),
        field(QStringLiteral("ZT4"), 2000, 800, 5000, QStringLiteral("@s200")),
        text(0, 1100, 2000, QStringLiteral("8. Kwota")),
        field(QStringLiteral("ZT8"), 2000, 1100, 0, QStringLiteral("@n-14"), Qt::AlignRight),
        text(3500, 1100, 300, QStringLiteral("zł")),
        multiLineField(QStringLiteral("ZT11"), 0, 1500, 7438, 1000),
    };
    print.layout.bands = {page};
    // The report asks for a field's value by name, and a name not listed here gets an invalid
    // QVariant. ZT8 is held as bare digits; its picture @n-14 makes 1250000 print as 1 250 000.
    print.values = [](const QString &name) -> QVariant {
        if (name == QLatin1String("ZT4"))
            return QStringLiteral("Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o.");
        if (name == QLatin1String("ZT8"))
            return QStringLiteral("1250000");
        if (name == QLatin1String("ZT11"))
            return QStringLiteral("Zwrot jest potrzebny na zakup środków trwałych, których faktury zostały już zapłacone "
                                  "w całości przelewem z rachunku firmy.");
        return {};
    };
    return print;
}

} // namespace

class AnnexPrintFrameTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {
protected:
    testsupport::PrintGlobals globals;
};

TEST_F(AnnexPrintFrameTest, TheAnnexPageGoesToThePdfAtTheOffsetsAndTheNextPrintPreviews)
{
    struct Case {
        int x, y;
        // An offset of 10 takes 2.5 mils off the origin on each axis: 396 - 2.5 = 393.5.
        double originX, originY;
    } cases[] = {{0, 0, 396, 396}, {10, 10, 393.5, 393.5}}; // no offsets: the designed origin
    for (const Case &c : cases) {
        vessa::DEKLARACJE_XPOS = c.x;
        vessa::DEKLARACJE_YPOS = c.y;
        // Set again in each pass: printAnnex puts it back to 0, as checked below, and the next
        // print would preview instead of asking for a file.
        vessa::GGG_EMAILPDFSAVEAS = 1;
        const QString file = path(QStringLiteral("zalacznik-%1.pdf").arg(c.x));
        dialogs().expectFile(file);
        EXPECT_EQ(printAnnex(oneAnnexPage()), 2);
        EXPECT_EQ(vessa::GGG_EMAILPDFSAVEAS, 0);

        const auto pages = readPdf(file);
        ASSERT_EQ(pages.size(), 1);
        const QString shown = pages[0].text();
        for (const char *expected : {"WNIOSEK PRÓBNY", "4. Nazwa pełna", "Przedsiębiorstwo Handlowe „Żuraw” Sp. z o.o.",
                                     "8. Kwota", "1 250 000 zł", "Zwrot jest potrzebny", "z rachunku firmy."})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << " in " << shown.toStdString();
        const auto label = pages[0].find(QStringLiteral("4."));
        ASSERT_TRUE(label);
        // The label stands at 0/800 in its band, so without offsets its top is looked for at 396 +
        // 800 = 1196 mils, about 86.1 points.
        EXPECT_NEAR(label->xMin, milsToPoints(c.originX), 1.5);
        EXPECT_NEAR(label->yMin, milsToPoints(c.originY + 800), 2.5);
    }
    // The setting was put back: the next print previews.
    dialogs().expectPreview(false);
    // A declined preview returns 2, as a print to a file does; a print made from the preview
    // returns 1, as the next test shows.
    EXPECT_EQ(printAnnex(oneAnnexPage()), 2);
}

TEST_F(AnnexPrintFrameTest, TheTwoPageAnnexWalksItsStepsAndPrintsFromThePreview)
{
    testsupport::PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    AnnexPrint print = oneAnnexPage();
    Band second = print.layout.bands.first();
    second.name = QStringLiteral("STRONA2");
    print.layout.bands << second;
    // The second band is a copy under its own name, so the print has to name it as a page band and
    // count two steps.
    print.pageBands << QStringLiteral("STRONA2");
    print.steps = 2;
    dialogs().expectPreview(true);
    EXPECT_EQ(printAnnex(print), 1);
    EXPECT_EQ(dialogs().shown().last().preview.pageCount, 2);
    EXPECT_EQ(printer.pages().size(), 2);
    EXPECT_EQ(printer.lastJob, QStringLiteral("Prn_VAT_Test"));
}
