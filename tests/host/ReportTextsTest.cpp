/*
 * Compares the texts read from the program's folder with a default-constructed ReportTexts, one
 * member at a time. A text that is empty or still equal to the built-in one fails. The list of
 * member pointers is kept by hand, so a new text is covered only once it is added there.
 */
#include "support/Fixtures.h"

#include "platform/report/ReportTexts.h"

#include <QCoreApplication>

using platform::report::ReportTexts;

// The program ships the report pack's texts in Polish; every key must be read.
TEST(ShippedReportTexts, EveryKeyIsTranslated)
{
    const ReportTexts english;
    const ReportTexts shipped = ReportTexts::read(QCoreApplication::applicationDirPath());
    const QString ReportTexts::*texts[] = {
        &ReportTexts::progressTitlePreview, &ReportTexts::progressTitlePrint, &ReportTexts::progressPercent,
        &ReportTexts::cancelTitle,          &ReportTexts::cancelText,         &ReportTexts::partialTitle,
        &ReportTexts::partialText,          &ReportTexts::nothingToPreviewTitle, &ReportTexts::nothingToPreviewText,
        &ReportTexts::nothingToPrintTitle,  &ReportTexts::nothingToPrintText, &ReportTexts::buttonYesNo,
        &ReportTexts::buttonYesNoIgnore,    &ReportTexts::buttonOk};
    for (const auto text : texts) {
        EXPECT_NE(shipped.*text, english.*text);
        EXPECT_FALSE((shipped.*text).isEmpty());
    }
    EXPECT_EQ(shipped.cancelText, QStringLiteral("Czy na pewno przerwać wydruk?"));
    // The labels share one string parted by bars, so a translation has to keep three parts.
    EXPECT_EQ(shipped.buttonYesNoIgnore.split(QLatin1Char('|')).size(), 3);
}
