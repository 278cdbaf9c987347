/*
 * Turns the shared print settings into one report run and supplies its PDF step, which clears the
 * PDF choice once the pages have been handed over.
 */
#include "ReportSettings.h"

#include "LibraryFrame.h"

#include "product/kesta1/PdfAndSend.h"
#include "product/vessa/Vessa.h"

namespace lusor1 {

platform::report::RunSettings reportSettings(const QString &jobName)
{
    platform::report::RunSettings settings;
    settings.jobName = jobName;
    settings.preview = vessa::DANE_DRUKARKA_EKRAN != 0;
    settings.pdf = vessa::GGG_EMAILPDFSAVEAS == 1 || vessa::GGG_EMAILPDFSAVEAS == 2;
    // A count of 0 or below still gives one copy.
    settings.copies = qMax(1, vessa::GGG_NUMCOPY);
    settings.texts = platform::report::ReportTexts::read(vessa::GGG_PROGRAMPATH);
    settings.settings = IniManager;
    settings.workingFolder = vessa::GLO_CUTEMP;
    return settings;
}

std::function<void(const QList<platform::report::Page> &)> pdfStep(const QString &title)
{
    // The title is captured by value, so the step can run after this function has returned.
    return [title](const QList<platform::report::Page> &pages) {
        kesta1::MAKEPDFANDSEND(pages, title);
        vessa::GGG_EMAILPDFSAVEAS = 0;
    };
}

} // namespace lusor1
