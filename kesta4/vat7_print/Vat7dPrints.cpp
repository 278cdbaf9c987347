/*
 * Builds and starts the VAT-7D prints on top of formPrint, which supplies the cached layout and
 * the return's values. vat7dPrint adds the settings special to this form, and the PRN_ procedures,
 * printVat7dReturn and the host's exports reach it through runPrint. The outcome travels in
 * vessa::GLOBALRESPONSE, set to RequestCancelled here when there is nothing to print.
 */
#include "Vat7dPrints.h"

#include "Vat7Prints.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7d/Vat7dEntryWindows.h"
#include "product/vessa/Vessa.h"

namespace kesta4 {

using vat7::ReturnInHand;

bool hasVat7dPrint(int templateNumber)
{
    return templateNumber >= 14 && templateNumber <= 17;
}

bool hasVat7dOverprint(int templateNumber)
{
    return hasVat7dPrint(templateNumber) && templateNumber != 17;
}

std::optional<DeclarationPrint> vat7dPrint(int templateNumber, bool overprint, const ReturnInHand &declaration, QString *error)
{
    // A template that lacks the wanted mode ends here with `error` untouched; a layout that cannot
    // be read fails in formPrint below, which is given `error` to fill.
    if (overprint ? !hasVat7dOverprint(templateNumber) : !hasVat7dPrint(templateNumber))
        return std::nullopt;
    // Template 15 as an overprint gives vat7d_15_nadruk, as a plain print vat7d_15. The number
    // needs no padding, since the check above lets through 14 to 17 only.
    std::optional<DeclarationPrint> print =
        formPrint(QStringLiteral("vat7d_%1%2").arg(templateNumber).arg(overprint ? QStringLiteral("_nadruk") : QString()),
                  declaration, error);
    if (print) {
        // A cancel with pages made offers them for preview; a print leaves the
        // working folder as it found it.
        print->askPartialPreview = true;
        print->keepWorkingFolder = true;
        print->overprint = overprint;
        if (!overprint)
            addRowCaptions(*print, vat7d::vat7dEntryTemplate(templateNumber));
    }
    return print;
}

namespace {

// Shares its name with the helper of the VAT-7 prints; the unnamed namespaces keep the two apart.
// This one has no kind to pass on.
int runPrint(int templateNumber, bool overprint, const ReturnInHand &declaration)
{
    QString error;
    const std::optional<DeclarationPrint> print = vat7dPrint(templateNumber, overprint, declaration, &error);
    if (!print) {
        qWarning("VAT-7D print of template %d: %s", templateNumber, qPrintable(error));
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        return vessa::GLOBALRESPONSE;
    }
    return printDeclaration(*print);
}

} // namespace

int PRN_VAT7D_14(const ReturnInHand &declaration) { return runPrint(14, false, declaration); }
int PRN_VAT7D_NADRUK_14(const ReturnInHand &declaration) { return runPrint(14, true, declaration); }
int PRN_VAT7D_15(const ReturnInHand &declaration) { return runPrint(15, false, declaration); }
int PRN_VAT7D_NADRUK_15(const ReturnInHand &declaration) { return runPrint(15, true, declaration); }
int PRN_VAT7D_16(const ReturnInHand &declaration) { return runPrint(16, false, declaration); }
int PRN_VAT7D_NADRUK_16(const ReturnInHand &declaration) { return runPrint(16, true, declaration); }
int PRN_VAT7D_17(const ReturnInHand &declaration) { return runPrint(17, false, declaration); }

int printVat7dReturn(const ReturnInHand &declaration, bool overprint)
{
    const int templateNumber = declaration.GLO_ID_DEKLARACJE_WZORZEC;
    if (!hasVat7dPrint(templateNumber)) {
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
        return vessa::GLOBALRESPONSE;
    }
    // An overprint wanted for template 17 turns into the plain print instead of being refused.
    return runPrint(templateNumber, overprint && hasVat7dOverprint(templateNumber), declaration);
}

namespace {

// The host opens each print on the return in hand.
const std::vector<ExportRegistrar> printExports = [] {
    std::vector<ExportRegistrar> registered;
    // Gives seven exports: a plain print for each of the four templates and an overprint for 14,
    // 15 and 16.
    for (int templateNumber = 14; templateNumber <= 17; ++templateNumber)
        for (bool overprint : {false, true}) {
            if (overprint && !hasVat7dOverprint(templateNumber))
                continue;
            // Template 14 yields PRN_VAT7D_14 and PRN_VAT7D_NADRUK_14, the names of the procedures
            // above.
            const QString name = QStringLiteral("PRN_VAT7D_%1%2").arg(overprint ? QStringLiteral("NADRUK_") : QString()).arg(templateNumber);
            // The template and mode are captured by value because the loop variables are gone when
            // the host calls. The return in hand is looked up at that call, not at registration.
            registered.emplace_back(name, [templateNumber, overprint] {
                if (vat7::kindForPrint(overprint, {templateNumber}, {vat7::kKindVat7D}))
                    runPrint(templateNumber, overprint, vat7::returnInHand());
            });
        }
    return registered;
}();

} // namespace

} // namespace kesta4
