#pragma once

#include "AnnexWindow.h"

namespace kesta4::declarations {

// The request to speed up the refund: the fields, and the refunds taken from
// the return in hand.
AnnexSpec vatZtSpec();
// ZT9 and ZT10 from the 60-day and 25-day refund boxes of the return's own
// form (a VAT-7K's are a VAT-7's), ZT8 their sum, in whole złoty; on opening
// (always false) only while ZT8 reads as zero.
void fillVatZtRefunds(vat7::ReturnInHand &r, bool always);

void VAT_ZT(int period, const QString &kind);

} // namespace kesta4::declarations
