/*
 * Passes the library's start and stop on to the shared call log under KESTA4C names.
 */
#include "Kesta4c.h"

namespace kesta4c {

void KESTA4C_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("KESTA4C:INIT"), errors, settings);
}

void KESTA4C_KILL() { product::recordSiblingCall(QStringLiteral("KESTA4C:KILL")); }

} // namespace kesta4c
