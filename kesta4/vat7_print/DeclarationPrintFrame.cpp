/*
 * Turns a filled-in DeclarationPrint and a kind into finished pages, or into a run with its window
 * and output. Both ways share two steps: openReport sets the origin and the texts, then printBody
 * prints the bands, so a text has to be set before its band goes out. The run takes these steps
 * from callbacks, and its answer goes to vessa::GLOBALRESPONSE as well as to the caller.
 */
#include "DeclarationPrintFrame.h"

#include "lusor1/common/ReportSettings.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/report/ReportRun.h"
#include "platform/text/Decimal.h"

#include <QDir>

namespace kesta4 {

using platform::report::Report;
using platform::report::ReportRun;
using platform::report::RunOutcome;
using platform::text::Decimal;

namespace {

// The product is rounded to hundredths as a decimal before it becomes a double: an offset of 3
// gives 3 × 39.35 = 118.05, read as 11805 units and divided by 100.
double scaled(int offset, const Decimal &factor)
{
    const Decimal value = (Decimal(offset) * factor).rounded(2);
    return double(value.unitsAt(2)) / 100.0;
}

} // namespace

QPointF declarationOrigin(platform::report::Unit unit, int xpos, int ypos)
{
    if (unit == platform::report::Unit::Millimetre)
        return QPointF(xpos, ypos);
    const Decimal factor = Decimal::fromText(QString::fromLatin1(kOffsetFactor));
    return QPointF(scaled(xpos, factor), scaled(ypos, factor));
}

QPointF printOrigin(const platform::report::ReportLayout &layout, bool overprint, int xpos, int ypos)
{
    // One set offset is enough to give up the designed corner on both axes: in thousandths of an
    // inch, 5 and 0 give (196.75, 0). An overprint with none set starts at (0, 0).
    if (!overprint && xpos == 0 && ypos == 0)
        return layout.detail.topLeft();
    return declarationOrigin(layout.unit, xpos, ypos);
}

namespace {

// The open step: the origin from the offsets, the texts of the open step and those of the kind.
void openReport(const DeclarationPrint &print, Report &report, const QString &kind)
{
    report.setOrigin(printOrigin(print.layout, print.overprint, vessa::DEKLARACJE_XPOS, vessa::DEKLARACJE_YPOS));
    for (auto it = print.openTexts.cbegin(); it != print.openTexts.cend(); ++it)
        report.setValue(it.key(), it.value());
    if (lusor1::clipped(kind) == QLatin1String("VAT-7K"))
        for (auto it = print.vat7kTexts.cbegin(); it != print.vat7kTexts.cend(); ++it)
            report.setValue(it.key(), it.value());
}

void printBody(const DeclarationPrint &print, Report &report)
{
    if (print.body) {
        print.body(report);
        return;
    }
    for (const QString &band : print.pageBands) {
        report.print(band);
        report.endPage();
    }
}

} // namespace

QList<platform::report::Page> declarationPages(const DeclarationPrint &print, const QString &kind)
{
    Report report(print.layout);
    if (print.values)
        report.setValueSource(print.values);
    openReport(print, report, kind);
    printBody(print, report);
    // A body callback may leave its last page open; it is ended before the pages are taken.
    report.endPage();
    return report.takePages();
}

int printDeclaration(const DeclarationPrint &print, const QString &kind)
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;

    Report report(print.layout);
    if (print.values)
        report.setValueSource(print.values);

    platform::report::RunSettings settings = lusor1::reportSettings(print.jobName);
    settings.pdf = settings.pdf && print.pdfStep;
    const bool vat7k = lusor1::clipped(kind) == QLatin1String("VAT-7K");
    settings.title = vat7k && !print.vat7kTitle.isEmpty() ? print.vat7kTitle : print.layout.title;
    settings.askPartialPreview = print.askPartialPreview;
    if (print.keepWorkingFolder)
        settings.workingFolder = QDir::currentPath();

    ReportRun run(report, settings);
    qsizetype stepCount = 0;
    // Reads the count when asked: 0 until open has run, print.steps from then on. The callbacks
    // hold locals of this function by reference, so they are good only while it runs.
    run.entries = [&stepCount] { return stepCount; };
    run.open = [&] {
        stepCount = print.steps;
        openReport(print, report, kind);
    };
    run.finish = [&](RunOutcome outcome) {
        // The bands are laid nowhere else in the run, so another outcome leaves the report without
        // them.
        if (outcome != RunOutcome::Completed && outcome != RunOutcome::Partial)
            return;
        printBody(print, report);
    };
    run.pdf = lusor1::pdfStep(print.documentName.isEmpty() ? settings.title : print.documentName);
    const int response = run.exec();

    vessa::GLOBALRESPONSE = response;
    return response;
}

} // namespace kesta4
