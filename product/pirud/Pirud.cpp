/*
 * Passes the start and stop calls to the sibling log, the start with both pointers.
 */
#include "Pirud.h"

namespace pirud {

void PIRUD_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("PIRUD:INIT"), errors, settings);
}

void PIRUD_KILL() { product::recordSiblingCall(QStringLiteral("PIRUD:KILL")); }

} // namespace pirud
