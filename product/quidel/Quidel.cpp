/*
 * Both entries pass a fixed label to the shared sibling-call log; the start entry adds its two
 * pointers.
 */
#include "Quidel.h"

namespace quidel {

void QUIDEL_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("QUIDEL:INIT"), errors, settings);
}

void QUIDEL_KILL() { product::recordSiblingCall(QStringLiteral("QUIDEL:KILL")); }

} // namespace quidel
