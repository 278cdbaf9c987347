/*
 * Works out how many extra pages contractor rows need: annex pages for the rows a statement's form
 * has no room for, and the forms that a correction's before/after rows fill. Both counts round up
 * through one helper. The exported functions apply them to the library's row lists in hand, so the
 * result follows whatever those lists hold at the call.
 */
#include "VatUeCounts.h"

#include "kesta4/common/Exports.h"

#include <algorithm>

namespace kesta4::vatue {

int rowsOnForm(int templateId, Part part)
{
    // Services give 0 on template 41, whose form lacks that part; any other id takes the figures
    // of template 42.
    if (templateId == kTemplate41)
        return part == Part::Deliveries ? 12 : part == Part::Acquisitions ? 9 : 0;
    return part == Part::Services ? 5 : 6;
}

int correctionRowsPerForm(int templateId) { return templateId == kTemplate41 ? 12 : 8; }

namespace {

// Rounds up: 54 rows at 53 a page give (54 + 52) / 53 = 2. The zero or negative count of a part
// that fits on its form gives 0.
int pagesOf(qsizetype rows, int perPage) { return rows <= 0 ? 0 : int((rows + perPage - 1) / perPage); }

} // namespace

int annexPages(const EuStatementRows &rows, const QString &part, int templateId)
{
    if (templateId != kTemplate41 && templateId != kTemplate42)
        return 0;
    qsizetype count = 0;
    Part which = Part::Deliveries;
    if (part == QLatin1String("A")) {
        which = Part::Deliveries;
        count = rows.GWDT.size();
    } else if (part == QLatin1String("B")) {
        which = Part::Acquisitions;
        count = rows.GWNT.size();
    } else if (part == QLatin1String("C") && templateId == kTemplate42) {
        which = Part::Services;
        count = rows.GWSU.size();
    } else {
        return 0;
    }
    // On template 41, 65 deliveries leave 65 - 12 = 53, one page; a 66th needs a second.
    return pagesOf(count - rowsOnForm(templateId, which), kAnnexRowsPerPage);
}

int correctionForms(const EuStatementRows &rows, int templateId)
{
    // The parts share each form, so the longest list decides: 13, 4 and 0 rows at 12 a form need 2
    // forms.
    const qsizetype largest = std::max({rows.GWDTK.size(), rows.GWNTK.size(), rows.GWSUK.size()});
    return pagesOf(largest, correctionRowsPerForm(templateId));
}

int USTAL_LICZBE_ZALACZNIKOW(const QString &part, int templateId) { return annexPages(euStatementRows(), part, templateId); }

int USTAL_LICZBE_DEKLARACJI_VATUE()
{
    return correctionForms(euStatementRows(), vat7::returnInHand().GLO_ID_DEKLARACJE_WZORZEC);
}

namespace {

const ExportRegistrar annexCount(QStringLiteral("USTAL_LICZBE_ZALACZNIKOW"), {QStringLiteral("Część"), QStringLiteral("Wzorzec")},
                                 [](const QStringList &arguments) {
                                     return QString::number(USTAL_LICZBE_ZALACZNIKOW(arguments.value(0), arguments.value(1).toInt()));
                                 });
const ExportRegistrar formCount(QStringLiteral("USTAL_LICZBE_DEKLARACJI_VATUE"), QStringList{},
                                [](const QStringList &) { return QString::number(USTAL_LICZBE_DEKLARACJI_VATUE()); });

} // namespace

} // namespace kesta4::vatue
