#pragma once

#include "VatUeDeclaration.h"

// How many pages the declaration in hand needs beyond one form. Both only
// count rows; they read nothing from the database.
namespace kesta4::vatue {

inline constexpr int kAnnexRowsPerPage = 53;

// Rows of a part that the form itself shows: template 41 12 deliveries and 9
// acquisitions; template 42 6, 6 and 5 services.
int rowsOnForm(int templateId, Part part);
// Before/after rows of a part on one VAT-UEK form: 12 (template 41) or 8 (42).
int correctionRowsPerForm(int templateId);

// Annex pages of a part ("A" deliveries, "B" acquisitions, "C" services of
// template 42); any other letter or template gives 0.
int annexPages(const EuStatementRows &rows, const QString &part, int templateId);
// VAT-UEK forms the largest part's before/after rows fill; 0 when nothing changed.
int correctionForms(const EuStatementRows &rows, int templateId);

// The exported counts, on the declaration in hand (the forms by the template in hand).
int USTAL_LICZBE_ZALACZNIKOW(const QString &part, int templateId);
int USTAL_LICZBE_DEKLARACJI_VATUE();

} // namespace kesta4::vatue
