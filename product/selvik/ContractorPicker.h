#pragma once

#include <QString>

namespace selvik {

// Browser id under which the chosen contractor is marked.
inline constexpr int kContractorBrowser = 5;

// The firm's contractor browser (mode "1": choose one), the contractor of that
// code shown selected: the chosen contractor is marked for the signed-in user
// under browser 5 and its id left in DANE_ID_KARTOTEKI (0 when nothing was chosen).
void SELVIK(const QString &filter, const QString &mode, const QString &code);

} // namespace selvik
