#pragma once

#include "AnnexWindow.h"

namespace kesta4::declarations {

// The request to speed up the refund: the fields, and the refunds taken from
// the return of that kind ("VAT-7" for VAT-7 and VAT-7K, "VAT-7D").
AnnexSpec vatZtSpec(const QString &kind);
// ZT9 and ZT10 from the 60-day and 25-day refund boxes of the return, ZT8 their
// sum; on opening (always false) only while ZT8 reads as zero.
void fillVatZtRefunds(vat7::ReturnInHand &r, const QString &kind, bool always);

void VAT_ZT(int period, const QString &kind);

} // namespace kesta4::declarations
