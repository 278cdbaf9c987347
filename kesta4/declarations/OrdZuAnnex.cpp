/*
 * Describes the ORD-ZU annex as data and hands it to the annex window shared with other forms,
 * which does the editing. ordZuSpec builds the description afresh on each call. The direct call
 * ORD_ZU and the registered export both use it, so they differ only in where the period comes from
 * and which road they name.
 */
#include "OrdZuAnnex.h"

#include "AnnexCaptions.h"
#include "OrdZuPrint.h"

#include "kesta4/common/Exports.h"

namespace kesta4::declarations {

AnnexSpec ordZuSpec()
{
    using F = AnnexFieldSpec;
    AnnexSpec definition;
    definition.annex = vat7::kAnnexZU;
    definition.procedureName = QStringLiteral("ORD_ZU");
    definition.symbol = QStringLiteral("ORD-ZU");
    definition.title = QStringLiteral("UZASADNIENIE PRZYCZYN KOREKTY DEKLARACJI");
    // The numbers are the form's box numbers and reappear after "ZU" in the field names of
    // ordZuPrint. Boxes 3 and 4 are the office's own and have no entry here.
    definition.fields = {
        {1, QStringLiteral("1. Numer Identyfikacji Podatkowej podmiotu 1"), F::Entry},
        {2, QStringLiteral("2. Numer Identyfikacji Podatkowej podmiotu 2"), F::Entry},
        {5, QString::fromUtf8(captions::kFullName5), F::Entry},
        {6, QString::fromUtf8(captions::kShortName6), F::Entry},
        {7, QStringLiteral("7. Data urodzenia **"), F::Entry, 20},
        {8, QStringLiteral("8. REGON*/ PESEL **"), F::Entry},
        {9, QString::fromUtf8(captions::kFullName9), F::Entry},
        {10, QString::fromUtf8(captions::kShortName10), F::Entry},
        {11, QStringLiteral("11. Data urodzenia **"), F::Entry, 20},
        {12, QStringLiteral("12. REGON*/ PESEL **"), F::Entry},
        {13, QStringLiteral("13. Treść uzasadnienia"), F::LongText},
    };
    definition.firstIdentityField = 5;
    definition.templates = {14, 15, 16, 17};
    definition.print = [] { PRN_ORD_ZU(); };
    return definition;
}

void ORD_ZU(int period)
{
    runAnnexWindow(ordZuSpec(), period);
}

namespace {
const ExportRegistrar ordZuExport(QStringLiteral("ORD_ZU"), {QStringLiteral("Okres (numer dnia)")},
                                  [](const QStringList &arguments) {
                                      // A missing argument or one that is no number becomes period
                                      // 0.
                                      runAnnexWindow(ordZuSpec(), arguments.value(0).trimmed().toInt(), AnnexRoad::Menu);
                                      return QString();
                                  });
} // namespace

} // namespace kesta4::declarations
