/*
 * Maps each part to its row lists and moves the declaration between the library's shared state and
 * a value of its own. The ids, boxes and rows live in the library's globals, and only the annex
 * page number is kept here. A caller takes a copy, changes it and puts it back whole; until then
 * the shared state does not see the changes.
 */
#include "VatUeDeclaration.h"

namespace kesta4::vatue {

namespace {
QString g_annexNumber;
}

QString kindText(Kind kind) { return kind == Kind::Statement ? QStringLiteral("VAT-UE") : QStringLiteral("VAT-UEK"); }

QList<Part> partsOf(int templateId)
{
    if (templateId == kTemplate42)
        return {Part::Deliveries, Part::Acquisitions, Part::Services};
    return {Part::Deliveries, Part::Acquisitions};
}

bool hasTriangularFlag(Part part) { return part != Part::Services; }

QList<EuStatementRow> &VatUeDeclaration::statement(Part part)
{
    // Services is the fallthrough, and the template is not checked, so callers go by partsOf to
    // stay within the form's parts.
    return part == Part::Deliveries ? rows.GWDT : part == Part::Acquisitions ? rows.GWNT : rows.GWSU;
}

const QList<EuStatementRow> &VatUeDeclaration::statement(Part part) const
{
    return part == Part::Deliveries ? rows.GWDT : part == Part::Acquisitions ? rows.GWNT : rows.GWSU;
}

QList<EuStatementRow> &VatUeDeclaration::corrected(Part part)
{
    return part == Part::Deliveries ? rows.GWDTB : part == Part::Acquisitions ? rows.GWNTB : rows.GWSUB;
}

QList<EuCorrectionRow> &VatUeDeclaration::correction(Part part)
{
    return part == Part::Deliveries ? rows.GWDTK : part == Part::Acquisitions ? rows.GWNTK : rows.GWSUK;
}

const QList<EuCorrectionRow> &VatUeDeclaration::correction(Part part) const
{
    return part == Part::Deliveries ? rows.GWDTK : part == Part::Acquisitions ? rows.GWNTK : rows.GWSUK;
}

QList<int> headerBoxes(int templateId)
{
    // Boxes 2 and 3 are left out: template 41 gives 1 and 4 to 24, 22 boxes in all.
    QList<int> boxes{1};
    for (int n = 4; n <= (templateId == kTemplate42 ? 26 : 24); ++n)
        boxes << n;
    return boxes;
}

QString statusAt(qsizetype position) { return position % 2 == 0 ? kBefore : kAfter; }

EuStatementRow fitted(EuStatementRow row, bool *cut)
{
    // Measured before the cuts below, which would hide the loss. The flag is written for every
    // row, false included, so a caller checking several rows has to collect it itself.
    const bool tooLong = row.KOD.size() > kCountryWidth || row.NIP.size() > kNipWidth;
    if (cut)
        *cut = tooLong;
    row.KOD = row.KOD.left(kCountryWidth);
    row.NIP = row.NIP.left(kNipWidth);
    return row;
}

// The initializers follow the member order of VatUeDeclaration: form, rows, VV6.
VatUeDeclaration declarationInHand() { return {vat7::returnInHand(), euStatementRows(), g_annexNumber}; }

void keepInHand(const VatUeDeclaration &declaration)
{
    vat7::returnInHand() = declaration.form;
    euStatementRows() = declaration.rows;
    g_annexNumber = declaration.VV6;
}

QString &annexNumberInHand() { return g_annexNumber; }

} // namespace kesta4::vatue
