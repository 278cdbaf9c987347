#pragma once

#include "VatUeDeclaration.h"

#include "kesta4/common/DeclarationStore.h"

// The VAT-UE rows from the VAT register: intra-community deliveries (part C),
// acquisitions (D) and, in template 42, services (E), summed per country code
// and VAT number over the period's months; and the VAT-UEK pairs of a stored
// statement against what the register gives now.
namespace kesta4::vatue {

// The periods summed: the period itself (monthly), or the quarter's three
// months; the quarter ending March 2004 sums January to April 2004, the one
// ending June 2004 only May and June (the first months after accession).
QList<int> monthList(int period, bool monthly);

enum class Rounding {
    Truncate,         // the fraction dropped
    HalfAwayFromZero, // to whole złoty
};
// Amounts of periods up to December 2005 are truncated, later ones rounded.
Rounding roundingOf(int period);
Decimal wholeUnits(const Decimal &amount, Rounding rounding);

// What a computation tells the user: failed queries and codes or numbers cut to their widths.
struct ComputeResult {
    QStringList messages;
};

// Empties the template's part lists and fills them from the register, sorted
// by country code, then VAT number.
ComputeResult sumRegister(platform::sql::Database &db, VatUeDeclaration &declaration, int templateId, int period, bool monthly,
                          Rounding rounding, int firm);

// A VAT-UE of the template (41 always quarterly): the part lists, the annex
// counts, the signatory boxes taken from the previous statement when empty,
// and today's date.
ComputeResult computeVatUe(platform::sql::Database &db, VatUeDeclaration &declaration, int templateId, int period, bool monthly,
                           const SaveContext &context);

// Pairs one part: for each stored row, in its order, the current row of the
// same code, number (and triangular flag) is looked up; a changed amount gives
// a "Było"/"Jest" pair, a missing one a pair with an empty "Jest", and current
// rows left over pairs with an empty "Było". Matched current rows are removed.
void pairPart(const QList<EuStatementRow> &stored, QList<EuStatementRow> &current, QList<EuCorrectionRow> &pairs, bool withFlag);

// A VAT-UEK of the template correcting the stored VAT-UE `correctedId`: the
// header boxes and rows of that statement, the current rows, the pairs of
// every part and today's date.
ComputeResult computeVatUek(platform::sql::Database &db, VatUeDeclaration &declaration, int templateId, int period,
                            qint64 correctedId, bool monthly, const SaveContext &context);

// The exported computations, on the declaration in hand and the current database.
ComputeResult OBLICZ_VATUE_41(int period);
ComputeResult OBLICZ_VATUE_42(int period, bool monthly);
ComputeResult OBLICZ_VATUEK_41(int period, qint64 correctedId);
ComputeResult OBLICZ_VATUEK_42(int period, qint64 correctedId, bool monthly);

} // namespace kesta4::vatue
