#pragma once

#include "AnnexPrintFrame.h"

namespace kesta4 {

// A one-page sample on the annex frame with the signed-in firm's data.
AnnexPrint sampleAnnexPrint();

// The print-parameters dialog, then the sample annex page.
void PRN_PROBNY_ZALACZNIKA();

} // namespace kesta4
