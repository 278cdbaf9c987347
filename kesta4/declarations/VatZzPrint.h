#pragma once

#include "AnnexPrintFrame.h"

namespace kesta4::declarations {

// The one-page print of the annex fields as they stand in the return in hand.
AnnexPrint vatZzPrint();
void PRN_VAT_ZZ();

} // namespace kesta4::declarations
