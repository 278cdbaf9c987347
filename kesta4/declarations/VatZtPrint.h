#pragma once

#include "AnnexPrintFrame.h"

namespace kesta4::declarations {

// The one-page print of the annex fields as they stand in the return in hand.
AnnexPrint vatZtPrint();
void PRN_VAT_ZT();

} // namespace kesta4::declarations
