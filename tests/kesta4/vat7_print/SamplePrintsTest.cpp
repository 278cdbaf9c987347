/*
 * Runs the two sample prints from end to end and reads back the PDF they leave. One print is
 * reached by name through the host's exports and saved to a file, the other is called directly and
 * lands on the test printer. Each call asks for its parameters in a dialog, so the answer has to
 * be arranged before the call.
 */
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/PrintGlobals.h"
#include "support/PrintParameters.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/declarations/SampleAnnexPrint.h"
#include "kesta4/vat7_print/SamplePrints.h"
#include "product/morlen/DeclarationPrintParameters.h"

#include <QApplication>
#include <QTimer>

using testsupport::dialogs;
using testsupport::readPdf;

// The sample prints the host offers, on the demonstration firm.
class SamplePrintsTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        globals = std::make_unique<testsupport::PrintGlobals>();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp: the print globals go while the database
        // fixture still stands.
        globals.reset();
        DbTest::TearDown();
    }
    static void acceptParameters(const morlen::DeclarationPrintSettings &settings) { testsupport::acceptPrintParameters(settings); }

    std::unique_ptr<testsupport::PrintGlobals> globals;
};

TEST_F(SamplePrintsTest, TheHostPrintsTheSampleDeclarationThroughItsParameters)
{
    const auto *procedure = kesta4::exports().find(QStringLiteral("PRN_PROBNY_DEKLARACJI"));
    ASSERT_TRUE(procedure);
    const QString file = path(QStringLiteral("probny.pdf"));
    acceptParameters({1, 10, 10, true, false, 1});
    dialogs().expectFile(file);
    procedure->call({QStringLiteral("VAT-7K")});
    const auto pages = readPdf(file);
    ASSERT_EQ(pages.size(), 2);
    for (const QString &text : {QStringLiteral("VAT-7K"), vessa::DANE_NIP_FIRMY, vessa::DANE_NAZWA_FIRMY, QStringLiteral("1 234 568")})
        EXPECT_TRUE(pages[0].text().contains(text)) << text.toStdString();
    const auto symbol = pages[0].find(QStringLiteral("VAT-7K"));
    ASSERT_TRUE(symbol);
    // 543.5 mils at 0.072 points each make about 39.1 points from the left edge of the page.
    EXPECT_NEAR(symbol->xMin, testsupport::milsToPoints(393.5 + 150), 1.5);
}

TEST_F(SamplePrintsTest, TheSampleAnnexGoesToThePrinterOrNowhere)
{
    testsupport::PdfPrinter printer(path(QStringLiteral("printer.pdf")));
    acceptParameters({2, 0, 0, false, false, 0});
    kesta4::PRN_PROBNY_ZALACZNIKA();
    const auto pages = printer.pages();
    ASSERT_EQ(pages.size(), 2); // two copies
    EXPECT_TRUE(pages[0].text().contains(vessa::DANE_NAZWA_FIRMY));
    EXPECT_TRUE(pages[0].text().contains(QStringLiteral("zawija się w swoim polu.")));

    // The timer fires when the next print runs its dialog's event loop, so it must be armed before
    // that call, which does not return until the dialog closes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Without the first job's file, a PDF found afterwards could come only from the second call.
    QFile::remove(path(QStringLiteral("printer.pdf")));
    kesta4::PRN_PROBNY_ZALACZNIKA();
    EXPECT_FALSE(printer.printed());
}
