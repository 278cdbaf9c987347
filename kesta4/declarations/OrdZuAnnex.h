#pragma once

#include "AnnexWindow.h"

namespace kesta4::declarations {

// The justification of a correction: entity 1 refreshed from the taxpayer
// block, entity 2 and the justification as typed.
AnnexSpec ordZuSpec();

void ORD_ZU(int period);

} // namespace kesta4::declarations
