#pragma once

#include "DeclarationPrintFrame.h"

#include "kesta4/vat7/ReturnInHand.h"

#include <optional>

// The VAT-7D prints of templates 14 to 17: three pages of the whole form on
// blank paper (PRN_VAT7D_…) or the values on the pre-printed form
// (PRN_VAT7D_NADRUK_…, none for template 17). Layouts in layouts/, like the
// VAT-7 prints'; each print takes a copy of the return.
namespace kesta4 {

bool hasVat7dPrint(int templateNumber);
bool hasVat7dOverprint(int templateNumber);

std::optional<DeclarationPrint> vat7dPrint(int templateNumber, bool overprint, const vat7::ReturnInHand &declaration,
                                           QString *error = nullptr);

// Each answers GLOBALRESPONSE: 1 printed, 2 cancelled or nothing printed.
int PRN_VAT7D_14(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_NADRUK_14(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_15(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_NADRUK_15(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_16(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_NADRUK_16(const vat7::ReturnInHand &declaration);
int PRN_VAT7D_17(const vat7::ReturnInHand &declaration);

// The choice of the VAT-7D windows and of the register's print dispatcher: the
// overprint when asked for and the template has one, else the plain print.
int printVat7dReturn(const vat7::ReturnInHand &declaration, bool overprint);

} // namespace kesta4
