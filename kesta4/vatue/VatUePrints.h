#pragma once

#include "VatUePrintFrame.h"

// The VAT-UE and VAT-UEK prints of templates 41 and 42, plain and overprint:
// each builds its print from a copy of a declaration; the exported procedures
// take the declaration in hand when they start.
namespace kesta4::vatue {

DeclarationPrint vatUeFormPrint(const VatUeDeclaration &declaration, int templateId, bool overprint);
// One annex page pair; nullopt for an annex number below 1. Template 41 takes
// "A" for deliveries and anything else for acquisitions; template 42 "A", "B"
// or "C" (case counts, trailing blanks do not), and any other letter prints
// only the head of page 1 and the foot of page 2.
std::optional<DeclarationPrint> vatUeAnnexPrint(const VatUeDeclaration &declaration, int templateId, const QString &part,
                                                int annexNumber, bool overprint);
// Form `form` of `forms`: the before/after rows of that form in each part.
DeclarationPrint vatUekPrint(const VatUeDeclaration &declaration, int templateId, int form, int forms, bool overprint);

void PRN_VATUE_41();
void PRN_VATUE_NADRUK_41();
void PRN_VATUE_A_B_41(const QString &part, int annexNumber);
void PRN_VATUE_A_B_NADRUK_41(const QString &part, int annexNumber);
void PRN_VATUEK_41(int form, int forms);
void PRN_VATUEK_NADRUK_41(int form, int forms);
void PRN_VATUE_42();
void PRN_VATUE_NADRUK_42();
void PRN_VATUE_A_B_C_42(const QString &letter, int annexNumber);
void PRN_VATUE_A_B_C_NADRUK_42(const QString &letter, int annexNumber);
void PRN_VATUEK_42(int form, int forms);
void PRN_VATUEK_NADRUK_42(int form, int forms);

} // namespace kesta4::vatue
