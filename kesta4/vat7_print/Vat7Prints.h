#pragma once

#include "DeclarationPrintFrame.h"

#include "kesta4/vat7/ReturnInHand.h"

#include <optional>

// The VAT-7 and VAT-7K prints of every template: the whole form on blank paper
// (PRN_VAT7…) or the values alone on the pre-printed form (PRN_VAT7_NADRUK…).
// The layouts are the files of layouts/, read by the report engine; a print
// takes a copy of the return, so the window or the register may go on with
// theirs while it prints.
namespace kesta4::vat7 {
struct EntryTemplate;
}

namespace kesta4 {

// Templates with a VAT-7 print: 1 and 11 to 17.
bool hasVat7Print(int templateNumber);
// Template 17 has no overprint.
bool hasVat7Overprint(int templateNumber);

// A print of the return on the layout file of that name (vat7_17,
// vat7d_15_nadruk…): its bands, job name, kind texts and the return's values.
// A layout that cannot be read is a fault of the build: `error` names it.
// The captions of the form's rows, from its entry window, into the label cells of the plain print.
void addRowCaptions(DeclarationPrint &print, const vat7::EntryTemplate &entry);

std::optional<DeclarationPrint> formPrint(const QString &layout, const vat7::ReturnInHand &declaration,
                                          QString *error = nullptr);

// The print of the return: its layout, job name and values. Nothing for a
// template without such a print. A layout that cannot be read is a fault of
// the build: the answer names it in `error`.
std::optional<DeclarationPrint> vat7Print(int templateNumber, bool overprint, const vat7::ReturnInHand &declaration,
                                          QString *error = nullptr);

// The report procedures. Each prints a copy of the return it is given and
// answers GLOBALRESPONSE (1 printed, 2 cancelled or nothing printed). Templates
// 1 and 11 know one overprint for both kinds; the kind of 14 to 16's overprints
// is taken and not used.
int PRN_VAT7(const vat7::ReturnInHand &declaration);
int PRN_VAT7_NADRUK(const vat7::ReturnInHand &declaration);
int PRN_VAT7_11(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_11(const vat7::ReturnInHand &declaration);
int PRN_VAT7_12(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_12(const vat7::ReturnInHand &declaration);
int PRN_VAT7_13(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_13(const vat7::ReturnInHand &declaration);
int PRN_VAT7_14(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_14(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_15(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_15(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_16(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_NADRUK_16(const vat7::ReturnInHand &declaration, const QString &kind);
int PRN_VAT7_17(const vat7::ReturnInHand &declaration, const QString &kind);

// The choice of the entry windows and the register's print dispatcher: the
// overprint when it is asked for and the template has one, else the plain
// print with the kind (trailing blanks do not count). 2 for a template
// without a VAT-7 print.
int printVat7Return(const vat7::ReturnInHand &declaration, const QString &kind, bool overprint);

} // namespace kesta4
