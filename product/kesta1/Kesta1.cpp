/*
 * Passes the library's start and stop on to the shared call log under KESTA1 names.
 */
#include "Kesta1.h"

namespace kesta1 {

void KESTA1_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("KESTA1:INIT"), errors, settings);
}

void KESTA1_KILL() { product::recordSiblingCall(QStringLiteral("KESTA1:KILL")); }

} // namespace kesta1
