#pragma once

#include "kesta4/common/LibraryFrame.h"

#include "platform/sql/Database.h"

#include <QString>
#include <QStringList>

namespace kesta4::declarations {

// The taxpayer block of a firm for a declaration period (day 2 of its month):
// the firm's NIP and kind, the owner of a business run by a natural person or
// the company's names, the address in force on the first day of the period's
// month and the tax office in force on the period. Kind "VAT-UE" for the
// recapitulative statements, anything else for the VAT-7 forms. A statement
// that fails adds the driver's text to failures and the rest is read all the
// same; a missing row leaves its fields empty.
TaxpayerBlock readTaxpayer(platform::sql::Database &db, int firm, int period, const QString &kind, QStringList *failures);

// Fills the library's taxpayer block for the signed-in firm; each failed
// statement is shown in a warning box.
void USTAL_DANE_PODATNIKA(int period, const QString &kind);

} // namespace kesta4::declarations
