#include "DeclarationPrintFrame.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/kesta1/PdfAndSend.h"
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

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

double scaled(int offset, const Decimal &factor)
{
    const Decimal value = (Decimal(offset) * factor).rounded(2);
    return double(value.unitsAt(2)) / 100.0;
}

// A print leaves the temporary folder as the working folder, whatever a file dialog did.
void restoreWorkingFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return;
    if (QDir::current().canonicalPath().compare(QDir(folder).canonicalPath(), Qt::CaseInsensitive) != 0)
        QDir::setCurrent(folder);
}

} // namespace

QPointF declarationOrigin(platform::report::Unit unit, int xpos, int ypos)
{
    if (unit == platform::report::Unit::Millimetre)
        return QPointF(xpos, ypos);
    const Decimal factor = Decimal::fromText(QString::fromLatin1(kOffsetFactor));
    return QPointF(scaled(xpos, factor), scaled(ypos, factor));
}

int printDeclaration(const DeclarationPrint &print, const QString &kind)
{
    const QString folderToRestore = vessa::GLO_CUTEMP;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;

    Report report(print.layout);
    if (print.values)
        report.setValueSource(print.values);

    platform::report::RunSettings settings;
    settings.jobName = print.jobName;
    settings.preview = vessa::DANE_DRUKARKA_EKRAN != 0;
    settings.pdf = print.pdfStep && (vessa::GGG_EMAILPDFSAVEAS == 1 || vessa::GGG_EMAILPDFSAVEAS == 2);
    settings.copies = qMax(1, vessa::GGG_NUMCOPY);
    settings.askPartialPreview = print.askPartialPreview;
    settings.texts = platform::report::ReportTexts::read(vessa::GGG_PROGRAMPATH);
    settings.settings = lusor1::IniManager;

    ReportRun run(report, settings);
    qsizetype stepCount = 0;
    run.entries = [&stepCount] { return stepCount; };
    run.open = [&] {
        report.setOrigin(declarationOrigin(print.layout.unit, vessa::DEKLARACJE_XPOS, vessa::DEKLARACJE_YPOS));
        stepCount = print.steps;
        if (withoutTrailingBlanks(kind) == QLatin1String("VAT-7K"))
            for (auto it = print.vat7kTexts.cbegin(); it != print.vat7kTexts.cend(); ++it)
                report.setValue(it.key(), it.value());
    };
    run.finish = [&](RunOutcome outcome) {
        if (outcome != RunOutcome::Completed && outcome != RunOutcome::Partial)
            return;
        for (const QString &band : print.pageBands) {
            report.print(band);
            report.endPage();
        }
    };
    run.pdf = [&](const QList<platform::report::Page> &pages) {
        kesta1::MAKEPDFANDSEND(pages, print.jobName);
        vessa::GGG_EMAILPDFSAVEAS = 0;
    };
    const int response = run.exec();

    vessa::GLOBALRESPONSE = response;
    restoreWorkingFolder(folderToRestore);
    return response;
}

} // namespace kesta4
