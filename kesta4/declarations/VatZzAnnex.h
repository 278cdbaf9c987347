#pragma once

#include "AnnexWindow.h"

namespace kesta4::declarations {

// The refund request with the reasons of templates 14 and 15 (newer false) or
// 16 and 17 (newer true); the refund preset from the return in hand.
AnnexSpec vatZzSpec(bool newer);
const QStringList &vatZzReasons(bool newer);
// ZZ9 from the refund-to-account box of the return's own form, in whole
// złoty; on opening (always false) only while ZZ9 reads as zero.
void fillVatZzRefund(vat7::ReturnInHand &r, bool always);

void VAT_ZZ(int period, const QString &kind);
void VAT_ZZ_16(int period, const QString &kind);

} // namespace kesta4::declarations
