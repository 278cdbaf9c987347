/*
 * Both entries pass a fixed label to the shared sibling-call log; the start entry adds its two
 * pointers.
 */
#include "Selvik.h"

namespace selvik {

void SELVIK_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("SELVIK:INIT"), errors, settings);
}

void SELVIK_KILL() { product::recordSiblingCall(QStringLiteral("SELVIK:KILL")); }

} // namespace selvik
